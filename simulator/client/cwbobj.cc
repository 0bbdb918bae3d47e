// cwbobj: network print objects. The simulated host has none; the library
// exists so that a client that looks it up finds it.
#include "cwb/cwb.h"

extern "C" {

// Drops the connections kept for print objects: there are none.
CWB_EXPORT cwb_RC CWB_API cwbOBJ_DropConnections(void) { return CWB_RC_OK; }

}  // extern "C"

// cwbsoapi: system object access. Not offered by the simulated host; the
// library exists so that a client that looks it up finds it.
#include "cwb/cwb.h"

extern "C" {

// Deleting an error handle of this family: there are none to delete.
CWB_EXPORT cwb_RC CWB_API CWBSO_DeleteErrorHandle(uint32_t handle) {
  return handle == 0 ? CWB_RC_OK : CWB_RC_INVALID_HANDLE;
}

}  // extern "C"

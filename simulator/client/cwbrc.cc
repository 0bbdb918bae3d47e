// cwbrc: remote commands and program calls. Not offered by the simulated
// host; the library exists so that a client that looks it up finds it.
#include "cwb/cwb.h"

extern "C" {

// The client CCSID of remote command text: the simulator's 1252 default.
CWB_EXPORT cwb_RC CWB_API cwbRC_GetClientCCSID(uint32_t request, uint32_t* ccsid) {
  (void)request;
  if (ccsid == nullptr) return CWB_RC_INVALID_POINTER;
  *ccsid = 1252;
  return CWB_RC_OK;
}

}  // extern "C"

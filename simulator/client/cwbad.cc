// cwbad: the client's version.
#include "cwb/cwb.h"

extern "C" {

// Version 5.4.0: above the 5.1 level at which clients offer the newer entries.
CWB_EXPORT cwb_RC CWB_API cwbAD_GetClientVersion(uint32_t* version, uint32_t* release,
                                                 uint32_t* modification) {
  if (version == nullptr || release == nullptr || modification == nullptr) {
    return CWB_RC_INVALID_POINTER;
  }
  *version = 5;
  *release = 4;
  *modification = 0;
  return CWB_RC_OK;
}

}  // extern "C"

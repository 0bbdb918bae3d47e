// cwbsv: error handles. Every other library appends its texts to them.
#include "cwb/cwb.h"
#include "simulator/core/entry.h"

using cwbsim::ErrorList;
using cwbsim::Kind;
using cwbsim::Registry;

extern "C" {

CWB_EXPORT cwb_RC CWB_API cwbSV_CreateErrHandle(cwb_Handle* handle) {
  if (handle == nullptr) return CWB_RC_INVALID_POINTER;
  *handle = 0;
  try {
    *handle = Registry::Get().Add(Kind::kError, std::make_shared<ErrorList>());
  } catch (...) {
    return CWB_RC_NOT_ENOUGH_MEMORY;
  }
  return CWB_RC_OK;
}

CWB_EXPORT cwb_RC CWB_API cwbSV_DeleteErrHandle(cwb_Handle handle) {
  return Registry::Get().Remove(handle, Kind::kError) ? CWB_RC_OK : CWB_RC_INVALID_HANDLE;
}

CWB_EXPORT cwb_RC CWB_API cwbSV_GetErrCount(cwb_Handle handle, uint32_t* count) {
  if (count == nullptr) return CWB_RC_INVALID_POINTER;
  auto list = Registry::Get().Find<ErrorList>(handle, Kind::kError);
  if (!list) return CWB_RC_INVALID_HANDLE;
  try {
    *count = static_cast<uint32_t>(list->Texts().size());
  } catch (...) {
    return CWB_RC_NOT_ENOUGH_MEMORY;
  }
  return CWB_RC_OK;
}

CWB_EXPORT cwb_RC CWB_API cwbSV_GetErrTextIndexed(cwb_Handle handle, uint32_t index, char* buffer,
                                                  uint32_t bufferSize, uint32_t* length) {
  if (buffer == nullptr) return CWB_RC_INVALID_POINTER;
  auto list = Registry::Get().Find<ErrorList>(handle, Kind::kError);
  if (!list) return CWB_RC_INVALID_HANDLE;
  try {
    const auto texts = list->Texts();
    if (index == 0 || index > texts.size()) return CWB_RC_INVALID_PARAMETER;
    const std::string& text = texts[index - 1];
    if (length != nullptr) *length = static_cast<uint32_t>(text.size());
    return cwbsim::CopyText(text, buffer, bufferSize) ? CWB_RC_OK : CWB_RC_BUFFER_OVERFLOW;
  } catch (...) {
    return CWB_RC_NOT_ENOUGH_MEMORY;
  }
}

}  // extern "C"

// cwbnl: national language support, over the host's CCSID tables and ICU.
#include <cstring>

#include "cwb/cwb.h"
#include "simulator/common/ccsid.h"
#include "simulator/core/entry.h"
#include "simulator/core/objects.h"

using namespace cwbsim;

namespace {

void CheckCcsid(uint32_t ccsid) {
  if (FindCcsid(ccsid) == nullptr) {
    Fail(CWB_RC_INVALID_PARAMETER, "CCSID " + std::to_string(ccsid) + " is not supported.");
  }
}

// Runs one conversion into `target`, reporting as cwbNL_Convert does.
cwb_RC ConvertInto(ConverterObject& c, uint32_t sourceLength, uint32_t targetLength,
                   const char* source, char* target, uint32_t* errors, uint32_t* firstError,
                   uint32_t* requiredLength) {
  if (source == nullptr && sourceLength > 0) FailNull("source");
  if (target == nullptr && targetLength > 0) FailNull("target");
  std::span<const uint8_t> in(reinterpret_cast<const uint8_t*>(source), sourceLength);
  std::span<uint8_t> out(reinterpret_cast<uint8_t*>(target), targetLength);
  const ConvertResult r = c.converter->Convert(in, out);
  if (errors != nullptr) *errors = r.substitutions;
  if (firstError != nullptr)
    *firstError = r.substitutions > 0 ? static_cast<uint32_t>(r.first_error + 1) : 0;
  if (requiredLength != nullptr) *requiredLength = static_cast<uint32_t>(r.required);
  if (r.status == ConvertStatus::kInvalid) {
    Fail(CWB_RC_NL_CONVERSION_ERROR, "The text cannot be converted from CCSID " +
                                         std::to_string(c.converter->source_ccsid()) + " to " +
                                         std::to_string(c.converter->target_ccsid()) + ".");
  }
  if (r.status == ConvertStatus::kTargetTooSmall) {
    Fail(CWB_RC_BUFFER_OVERFLOW, "The target buffer of " + std::to_string(targetLength) +
                                     " bytes is too small: " + std::to_string(r.required) +
                                     " bytes are needed.");
  }
  // A fixed-length target is filled up with the pad.
  if (!c.pad.empty()) {
    for (size_t i = r.written, k = 0; i < targetLength; ++i, k = (k + 1) % c.pad.size()) {
      target[i] = c.pad[k];
    }
  }
  return CWB_RC_OK;
}

}  // namespace

extern "C" {

CWB_EXPORT cwb_RC CWB_API cwbNL_GetANSICodePage(uint32_t* codePage, cwb_Handle E) {
  return RunEntry("cwbNL_GetANSICodePage", E, [&](Errors&) -> cwb_RC {
    if (codePage == nullptr) FailNull("code page");
    auto cfg = DefaultSystem();
    *codePage = cfg ? cfg->code_page : 1252;
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbNL_CodePageToCCSID(uint32_t codePage, uint32_t* ccsid, cwb_Handle E) {
  return RunEntry("cwbNL_CodePageToCCSID", E, [&](Errors&) -> cwb_RC {
    if (ccsid == nullptr) FailNull("CCSID");
    auto c = CodePageToCcsid(codePage);
    if (!c)
      Fail(CWB_RC_INVALID_PARAMETER,
           "Code page " + std::to_string(codePage) + " is not supported.");
    *ccsid = *c;
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbNL_CCSIDToCodePage(uint32_t ccsid, uint32_t* codePage, cwb_Handle E) {
  return RunEntry("cwbNL_CCSIDToCodePage", E, [&](Errors&) -> cwb_RC {
    if (codePage == nullptr) FailNull("code page");
    // CCSID 0 (a value that is not text, e.g. a number column) has code page 0.
    if (ccsid == 0) {
      *codePage = 0;
      return CWB_RC_OK;
    }
    auto c = CcsidToCodePage(ccsid);
    if (!c) Fail(CWB_RC_INVALID_PARAMETER, "CCSID " + std::to_string(ccsid) + " is not supported.");
    *codePage = *c;
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbNL_CreateConverter(uint32_t sourceCcsid, uint32_t targetCcsid,
                                                cwb_Handle* converter, cwb_Handle E,
                                                uint32_t shiftState, uint32_t padLength,
                                                const char* pad) {
  return RunEntry("cwbNL_CreateConverter", E, [&](Errors&) -> cwb_RC {
    if (converter == nullptr) FailNull("converter handle");
    *converter = 0;
    (void)shiftState;  // every conversion starts in the single-byte state
    CheckCcsid(sourceCcsid);
    CheckCcsid(targetCcsid);
    if (padLength > 0 && pad == nullptr) FailNull("pad");
    std::string error;
    auto conv = Converter::Create(sourceCcsid, targetCcsid, &error);
    if (!conv) Fail(CWB_RC_INVALID_PARAMETER, error);
    auto obj = std::make_shared<ConverterObject>();
    obj->converter = std::move(conv);
    if (padLength > 0) obj->pad.assign(pad, padLength);
    *converter = Registry::Get().Add(Kind::kConverter, obj);
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbNL_Convert(cwb_Handle converter, uint32_t sourceLength,
                                        uint32_t targetLength, const char* source, char* target,
                                        uint32_t* errors, uint32_t* firstError,
                                        uint32_t* requiredLength, cwb_Handle E) {
  return RunEntry("cwbNL_Convert", E, [&](Errors&) -> cwb_RC {
    auto c = Need<ConverterObject>(converter, Kind::kConverter);
    return ConvertInto(*c, sourceLength, targetLength, source, target, errors, firstError,
                       requiredLength);
  });
}

CWB_EXPORT cwb_RC CWB_API cwbNL_DeleteConverter(cwb_Handle converter, cwb_Handle E) {
  return RunEntry("cwbNL_DeleteConverter", E, [&](Errors&) -> cwb_RC {
    if (!Registry::Get().Remove(converter, Kind::kConverter)) {
      FailHandle(converter, Kind::kConverter);
    }
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbNL_ConvertCodePages(uint32_t sourceCodePage, uint32_t targetCodePage,
                                                 uint32_t sourceLength, uint32_t targetLength,
                                                 const char* source, char* target, uint32_t* errors,
                                                 uint32_t* firstError, uint32_t* requiredLength,
                                                 cwb_Handle E) {
  return RunEntry("cwbNL_ConvertCodePages", E, [&](Errors&) -> cwb_RC {
    auto from = CodePageToCcsid(sourceCodePage);
    auto to = CodePageToCcsid(targetCodePage);
    if (!from || !to) {
      Fail(CWB_RC_INVALID_PARAMETER, "Code page " +
                                         std::to_string(!from ? sourceCodePage : targetCodePage) +
                                         " is not supported.");
    }
    std::string error;
    ConverterObject c;
    c.converter = Converter::Create(*from, *to, &error);
    if (!c.converter) Fail(CWB_RC_INVALID_PARAMETER, error);
    return ConvertInto(c, sourceLength, targetLength, source, target, errors, firstError,
                       requiredLength);
  });
}

}  // extern "C"

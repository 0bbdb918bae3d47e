// cwbsy: security objects, sign-on path B.
//
// cwbSY_LogonUserA checks the password by signing on; the session waits for
// the next cwbDB_CreateConnectionHandleA of that system, which then runs as
// this user. The password itself is never kept.
#include "cwb/cwb.h"
#include "simulator/core/entry.h"
#include "simulator/core/objects.h"

using namespace cwbsim;

extern "C" {

CWB_EXPORT cwb_RC CWB_API cwbSY_CreateSecurityObj(cwb_Handle* sec, cwb_Handle E) {
  return RunEntry("cwbSY_CreateSecurityObj", E, [&](Errors&) -> cwb_RC {
    if (sec == nullptr) FailNull("security object handle");
    *sec = 0;
    *sec = Registry::Get().Add(Kind::kSecurity, std::make_shared<SecurityObject>());
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbSY_DeleteSecurityObj(cwb_Handle sec, cwb_Handle E) {
  return RunEntry("cwbSY_DeleteSecurityObj", E, [&](Errors&) -> cwb_RC {
    if (!Registry::Get().Remove(sec, Kind::kSecurity)) FailHandle(sec, Kind::kSecurity);
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbSY_SetSysA(cwb_Handle sec, const char* system, cwb_Handle E) {
  return RunEntry("cwbSY_SetSysA", E, [&](Errors&) -> cwb_RC {
    auto s = Need<SecurityObject>(sec, Kind::kSecurity);
    if (system == nullptr) FailNull("system name");
    std::string name = NormalizeName(system);
    if (name.empty()) Fail(CWB_RC_INVALID_PARAMETER, "The system name is empty.");
    if (name != s->system) s->user.clear();
    s->system = std::move(name);
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbSY_LogonUserA(cwb_Handle sec, const char* user, const char* password,
                                           cwb_Handle E) {
  return RunEntry("cwbSY_LogonUserA", E, [&](Errors&) -> cwb_RC {
    auto s = Need<SecurityObject>(sec, Kind::kSecurity);
    if (user == nullptr) FailNull("user ID");
    if (password == nullptr) FailNull("password");
    if (s->system.empty()) {
      Fail(CWB_RC_INVALID_PARAMETER, "No system is set for the security object.");
    }
    auto cfg = FindSystem(s->system);
    if (!cfg) {
      Fail(CWB_RC_COMMUNICATIONS_ERROR,
           "System " + s->system + " is not configured (" + SystemsPath() + ").");
    }
    Secret secret(password);
    auto result = remote::SignOn(*cfg, user, &secret);
    secret.Clear();
    if (result.code != 0) Fail(result.code, result.text);
    s->user = result.user;
    ParkSignOn(s->system, result.user, std::move(result.session));
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbSY_GetUserIDA(cwb_Handle sec, const char* system, char* buffer,
                                           cwb_Handle E) {
  return RunEntry("cwbSY_GetUserIDA", E, [&](Errors&) -> cwb_RC {
    auto s = Need<SecurityObject>(sec, Kind::kSecurity);
    if (buffer == nullptr) FailNull("buffer");
    const std::string name = system != nullptr ? NormalizeName(system) : s->system;
    std::string user = name == s->system ? s->user : std::string();
    if (user.empty()) {
      if (auto cfg = FindSystem(name)) user = cfg->default_user;
    }
    if (user.empty()) {
      buffer[0] = '\0';
      Fail(CWB_RC_INVALID_PARAMETER, "No user is signed on to system " + name + ".");
    }
    CopyText(user, buffer, 128);
    return CWB_RC_OK;
  });
}

}  // extern "C"

// cwbco: system objects, sign-on path A.
//
// A system object names a configured system and carries the user and password
// of its sign-on. cwbCO_Connect signs on (the engine checks the password) and
// keeps the signed-on session for the database connection created from the
// object; the password is wiped as soon as the sign-on used it.
#include "cwb/cwb.h"
#include "simulator/core/entry.h"
#include "simulator/core/objects.h"

using namespace cwbsim;

namespace {

std::shared_ptr<SystemObject> NeedSystem(cwb_Handle sys) {
  return Need<SystemObject>(sys, Kind::kSystem);
}

// The profile the object signs on (or signed on) as.
std::string UserOf(const SystemObject& s) {
  if (!s.signed_on_user.empty()) return s.signed_on_user;
  if (!s.user.empty()) return s.user;
  if (auto cfg = FindSystem(s.name)) return cfg->default_user;
  return {};
}

}  // namespace

extern "C" {

CWB_EXPORT cwb_RC CWB_API cwbCO_CreateSystemA(const char* system, cwb_Handle* sys, cwb_Handle E) {
  return RunEntry("cwbCO_CreateSystemA", E, [&](Errors&) -> cwb_RC {
    if (sys == nullptr) FailNull("system object handle");
    *sys = 0;
    if (system == nullptr) FailNull("system name");
    auto obj = std::make_shared<SystemObject>();
    obj->name = NormalizeName(system);
    if (obj->name.empty()) Fail(CWB_RC_INVALID_PARAMETER, "The system name is empty.");
    *sys = Registry::Get().Add(Kind::kSystem, obj);
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbCO_DeleteSystem(cwb_Handle sys, cwb_Handle E) {
  return RunEntry("cwbCO_DeleteSystem", E, [&](Errors&) -> cwb_RC {
    if (!Registry::Get().Remove(sys, Kind::kSystem)) FailHandle(sys, Kind::kSystem);
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbCO_SetUserIDExA(cwb_Handle sys, const char* user, cwb_Handle E) {
  return RunEntry("cwbCO_SetUserIDExA", E, [&](Errors&) -> cwb_RC {
    auto s = NeedSystem(sys);
    if (user == nullptr) FailNull("user ID");
    std::string u = NormalizeName(user);
    if (u.size() > 128)
      Fail(CWB_RC_INVALID_PARAMETER, "The user ID is longer than 128 characters.");
    if (s->connected && u != s->signed_on_user) {
      Fail(CWB_RC_INVALID_PARAMETER,
           "The user ID cannot change while system " + s->name + " is connected.");
    }
    s->user = std::move(u);
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbCO_SetPasswordA(cwb_Handle sys, const char* password, cwb_Handle E) {
  return RunEntry("cwbCO_SetPasswordA", E, [&](Errors&) -> cwb_RC {
    auto s = NeedSystem(sys);
    if (password == nullptr) FailNull("password");
    s->password.Set(password);
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbCO_SetPromptMode(cwb_Handle sys, uint32_t mode, cwb_Handle E) {
  return RunEntry("cwbCO_SetPromptMode", E, [&](Errors&) -> cwb_RC {
    auto s = NeedSystem(sys);
    if (mode > 2)
      Fail(CWB_RC_INVALID_PARAMETER,
           "Prompt mode " + std::to_string(mode) + " is not valid (0, 1 or 2).");
    s->prompt_mode = mode;  // the simulator never prompts
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbCO_Connect(cwb_Handle sys, uint32_t service, cwb_Handle E) {
  return RunEntry("cwbCO_Connect", E, [&](Errors&) -> cwb_RC {
    auto s = NeedSystem(sys);
    (void)service;  // every service signs on the same way
    if (s->connected) return CWB_RC_OK;
    auto cfg = FindSystem(s->name);
    if (!cfg) {
      s->password.Clear();
      Fail(CWB_RC_COMMUNICATIONS_ERROR,
           "System " + s->name + " is not configured (" + SystemsPath() + ").");
    }
    auto result = remote::SignOn(*cfg, s->user, s->password.set() ? &s->password : nullptr);
    s->password.Clear();
    if (result.code != 0) Fail(result.code, result.text);
    s->session = std::move(result.session);
    s->signed_on_user = result.user;
    s->connected = true;
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbCO_Disconnect(cwb_Handle sys, uint32_t service, cwb_Handle E) {
  return RunEntry("cwbCO_Disconnect", E, [&](Errors&) -> cwb_RC {
    auto s = NeedSystem(sys);
    (void)service;
    s->session.reset();
    s->connected = false;
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbCO_GetUserIDExA(cwb_Handle sys, char* buffer, uint32_t* length,
                                             cwb_Handle E) {
  return RunEntry("cwbCO_GetUserIDExA", E, [&](Errors&) -> cwb_RC {
    auto s = NeedSystem(sys);
    if (buffer == nullptr) FailNull("buffer");
    if (length == nullptr) FailNull("length");
    const std::string user = UserOf(*s);
    const uint32_t room = *length;
    *length = static_cast<uint32_t>(user.size());
    if (!CopyText(user, buffer, room)) {
      *length = static_cast<uint32_t>(user.size() + 1);
      Fail(CWB_RC_BUFFER_OVERFLOW, "The buffer is too small for the user ID.");
    }
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbCO_GetDefaultSysNameA(char* buffer, uint32_t bufferSize,
                                                   uint32_t* needed, cwb_Handle E) {
  return RunEntry("cwbCO_GetDefaultSysNameA", E, [&](Errors&) -> cwb_RC {
    if (buffer == nullptr) FailNull("buffer");
    auto cfg = DefaultSystem();
    if (!cfg) {
      Fail(CWB_RC_COMMUNICATIONS_ERROR, "No default system is configured (" + SystemsPath() + ").");
    }
    if (needed != nullptr) *needed = static_cast<uint32_t>(cfg->name.size() + 1);
    if (!CopyText(cfg->name, buffer, bufferSize)) {
      Fail(CWB_RC_BUFFER_OVERFLOW, "The buffer is too small for the system name.");
    }
    return CWB_RC_OK;
  });
}

}  // extern "C"

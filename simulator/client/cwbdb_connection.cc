// cwbdb: database connections, their attributes and the server job.
//
// Attribute setters only record their value; cwbDB_StartServer signs on (or
// takes the session a sign-on left) and starts the job with all of them.
#include "simulator/client/cwbdb_internal.h"
#include "simulator/common/ccsid.h"

using namespace cwbsim;

namespace {

// The entry points hold the returned shared pointer for the whole call, so the connection object
// stays alive even after its handle is removed from the registry.
std::shared_ptr<ConnectionObject> NeedConnection(cwb_Handle conn) {
  return Need<ConnectionObject>(conn, Kind::kConnection);
}

// Runs a setter: checks the handle and the value, then stores it.
template <class Apply>
cwb_RC SetAttribute(const char* entry, cwb_Handle conn, cwb_Handle E, Apply&& apply) {
  // The checks inside apply raise their error before the assignment, so a rejected value leaves
  // the old one in place. An accepted value reaches the server job only through Job::Start or
  // Job::Apply; with a job already running, cwbDB_ApplyAttributes must follow.
  return RunEntry(entry, E, [&](Errors&) -> cwb_RC {
    auto c = NeedConnection(conn);
    apply(c->attributes);
    return CWB_RC_OK;
  });
}

// Both bounds are allowed. The text in what completes the message, so 9 for a date format reads "9
// is not a valid date format (0 to 7)."
void CheckRange(uint32_t value, uint32_t low, uint32_t high, const char* what) {
  if (value < low || value > high) {
    Fail(CWB_RC_INVALID_PARAMETER, std::to_string(value) + " is not a valid " + what + ".");
  }
}

void CheckCcsid(uint16_t ccsid) {
  // A CCSID is refused when it is set, so that an unknown one does not surface later when data is
  // converted.
  if (FindCcsid(ccsid) == nullptr) {
    Fail(CWB_RC_INVALID_PARAMETER, "CCSID " + std::to_string(ccsid) + " is not supported.");
  }
}

cwb_RC StartServer(ConnectionObject& c) {
  // Starting twice is harmless: the running job is kept, and no second sign-on takes place.
  if (c.job) return CWB_RC_OK;
  // The session is used up by the attempt, whether or not the job starts. A later start, for
  // instance after cwbDB_StopServer, finds none here and signs on again.
  remote::SessionPtr session = std::move(c.session);
  std::string user = c.user;
  if (!session) {
    // Signs on again with the password file of the system (default sign-on).
    auto result = remote::SignOn(c.system, c.user, nullptr);
    // A failed sign-on is reported as a server that cannot be contacted; its own code is dropped
    // and only its text is kept.
    if (result.code != 0) {
      Fail(CWB_RC_CANNOT_CONTACT_SERVER,
           "The database server of system " + c.system.name + " cannot be started: " + result.text);
    }
    session = std::move(result.session);
    user = result.user;
  }
  // The name is still empty when neither the connection nor the sign-on supplied one. Only the
  // local copy changes; the connection keeps the user it was created with.
  if (user.empty()) user = c.system.default_user;
  host::Outcome outcome;
  c.job =
      remote::Job::Start(std::move(session), c.system, NormalizeName(user), c.attributes, &outcome);
  // A null job is the sign of failure, and the reason is then in the outcome's two texts.
  if (!c.job) {
    Fail(CWB_RC_CANNOT_CONTACT_SERVER, "The database server of system " + c.system.name +
                                           " cannot be started: " + outcome.text1 + " " +
                                           outcome.text2);
  }
  return CWB_RC_OK;
}

}  // namespace

extern "C" {

// Makes a connection from a system object and signs that system on first if this has not been
// done. The server job is not started here. The output handle is set to 0 before any check that
// can fail and filled in last, so after an error the caller never holds a half-built connection.
CWB_EXPORT cwb_RC CWB_API cwbDB_CreateConnectionHandleEx(cwb_Handle sys, cwb_Handle* conn,
                                                         cwb_Handle E) {
  return RunEntry("cwbDB_CreateConnectionHandleEx", E, [&](Errors&) -> cwb_RC {
    if (conn == nullptr) FailNull("connection handle");
    *conn = 0;
    auto s = Need<SystemObject>(sys, Kind::kSystem);
    // The configuration is looked up again by name and copied into the connection, which
    // afterwards works from its own copy.
    auto cfg = FindSystem(s->name);
    if (!cfg) {
      Fail(CWB_RC_COMMUNICATIONS_ERROR,
           "System " + s->name + " is not configured (" + SystemsPath() + ").");
    }
    auto c = std::make_shared<ConnectionObject>();
    c->system = *cfg;
    if (!s->connected) {
      // A password that was not set is passed as null, as in the default sign-on of StartServer.
      auto result = remote::SignOn(*cfg, s->user, s->password.set() ? &s->password : nullptr);
      // The password is wiped before the result is examined, so it is gone after a failed sign-on
      // too.
      s->password.Clear();
      if (result.code != 0) Fail(result.code, result.text);
      s->signed_on_user = result.user;
      s->connected = true;
      c->session = std::move(result.session);
    } else {
      // The system object has one session to give away. The first connection made from it takes
      // that session, and a second one gets null and signs on for itself in StartServer.
      c->session = std::move(s->session);  // null when an earlier connection took it
    }
    c->user = s->signed_on_user;
    // All three client CCSIDs start from the system's configured code page, or 1252 if that has no
    // matching CCSID. The setters below can then change each of them separately.
    c->attributes.data_ccsid = c->attributes.host_error_ccsid = c->attributes.input_ccsid =
        static_cast<uint16_t>(CodePageToCcsid(cfg->code_page).value_or(1252));
    *conn = Registry::Get().Add(Kind::kConnection, c);
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbDB_CreateConnectionHandleA(const char* system, cwb_Handle* conn,
                                                        cwb_Handle E) {
  // Works from a system name instead of a system object and does no sign-on of its own. The new
  // connection is registered only once it is complete.
  return RunEntry("cwbDB_CreateConnectionHandleA", E, [&](Errors&) -> cwb_RC {
    if (conn == nullptr) FailNull("connection handle");
    *conn = 0;
    if (system == nullptr) FailNull("system name");
    auto cfg = FindSystem(system);
    if (!cfg) {
      Fail(CWB_RC_COMMUNICATIONS_ERROR,
           "System " + NormalizeName(system) + " is not configured (" + SystemsPath() + ").");
    }
    auto c = std::make_shared<ConnectionObject>();
    c->system = *cfg;
    // User and session may both remain empty here; StartServer then signs on itself and falls back
    // to the default user of the system.
    TakeSignOn(cfg->name, &c->user, &c->session);
    c->attributes.data_ccsid = c->attributes.host_error_ccsid = c->attributes.input_ccsid =
        static_cast<uint16_t>(CodePageToCcsid(cfg->code_page).value_or(1252));
    *conn = Registry::Get().Add(Kind::kConnection, c);
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbDB_DeleteConnectionHandle(cwb_Handle conn, cwb_Handle E) {
  return RunEntry("cwbDB_DeleteConnectionHandle", E, [&](Errors&) -> cwb_RC {
    auto c = NeedConnection(conn);
    c->job.reset();  // requests still holding the connection find no server
    // The connection object can outlive its handle while something still refers to it, so the
    // session is released now and not left to the destructor.
    c->session.reset();
    Registry::Get().Remove(conn, Kind::kConnection);
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbDB_StartServer(cwb_Handle conn, cwb_Handle E) {
  // The connection pointer is a temporary that lives until StartServer returns, so passing a plain
  // reference is enough.
  return RunEntry("cwbDB_StartServer", E,
                  [&](Errors&) -> cwb_RC { return StartServer(*NeedConnection(conn)); });
}

CWB_EXPORT cwb_RC CWB_API cwbDB_StartServerDetailed(cwb_Handle conn, uint32_t* detail,
                                                    cwb_Handle E) {
  return RunEntry("cwbDB_StartServerDetailed", E, [&](Errors& errors) -> cwb_RC {
    // The detail is cleared first and remains 0 on success. It also remains 0 for a bad connection
    // handle, because that lookup is outside the try block.
    if (detail != nullptr) *detail = 0;
    auto c = NeedConnection(conn);
    try {
      return StartServer(*c);
    } catch (const EntryError& e) {
      // Copies the code of the failure and rethrows, so that RunEntry handles the error just as it
      // does for cwbDB_StartServer.
      if (detail != nullptr) *detail = e.code();
      throw;
    }
  });
}

CWB_EXPORT cwb_RC CWB_API cwbDB_StopServer(cwb_Handle conn, cwb_Handle E) {
  return RunEntry("cwbDB_StopServer", E, [&](Errors&) -> cwb_RC {
    auto c = NeedConnection(conn);
    // The connection and its recorded attributes survive, so the server can be started again
    // through the same handle.
    c->job.reset();  // a server that never started has nothing to stop
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbDB_ApplyAttributes(cwb_Handle conn, cwb_Handle E) {
  return RunEntry("cwbDB_ApplyAttributes", E, [&](Errors&) -> cwb_RC {
    auto c = NeedConnection(conn);
    // Needs a started job. All recorded attributes are sent together, not just those changed since
    // the last call.
    remote::Job& job = NeedJob(*c);
    host::Outcome outcome;
    // On failure the recorded values are not put back, so the connection may then hold settings
    // the job did not accept.
    if (!job.Apply(c->attributes, &outcome)) {
      Fail(CWB_RC_ATTRIBUTES_FAILURE, "The attributes could not be applied: " + outcome.text1);
    }
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbDB_GetServerFunctionalLevel(cwb_Handle conn, char* buffer,
                                                         uint32_t bufferSize, cwb_Handle E) {
  return RunEntry("cwbDB_GetServerFunctionalLevel", E, [&](Errors&) -> cwb_RC {
    auto c = NeedConnection(conn);
    if (buffer == nullptr) FailNull("buffer");
    // The level itself does not depend on the job, but the call still requires a started server,
    // and this line enforces it.
    NeedJob(*c);
    if (!CopyText(remote::Job::FunctionalLevel(), buffer, bufferSize)) {
      Fail(CWB_RC_BUFFER_OVERFLOW, "The buffer is too small for the functional level.");
    }
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbDB_SetClientDataCCSID(cwb_Handle conn, uint16_t ccsid, cwb_Handle E) {
  return SetAttribute("cwbDB_SetClientDataCCSID", conn, E, [&](host::JobAttributes& a) {
    CheckCcsid(ccsid);
    a.data_ccsid = ccsid;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbDB_SetClientHostErrorCCSID(cwb_Handle conn, uint16_t ccsid,
                                                        cwb_Handle E) {
  return SetAttribute("cwbDB_SetClientHostErrorCCSID", conn, E, [&](host::JobAttributes& a) {
    CheckCcsid(ccsid);
    a.host_error_ccsid = ccsid;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbDB_SetClientInputCCSID(cwb_Handle conn, uint16_t ccsid, cwb_Handle E) {
  return SetAttribute("cwbDB_SetClientInputCCSID", conn, E, [&](host::JobAttributes& a) {
    CheckCcsid(ccsid);
    a.input_ccsid = ccsid;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbDB_SetNamingConvention(cwb_Handle conn, uint16_t naming,
                                                    cwb_Handle E) {
  return SetAttribute("cwbDB_SetNamingConvention", conn, E, [&](host::JobAttributes& a) {
    // The parameter is wider than the range it accepts, so each setter of this kind tests the
    // number before storing it.
    CheckRange(naming, 0, 1, "naming convention (0 SQL, 1 system)");
    a.naming = naming;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbDB_SetDateFormat(cwb_Handle conn, uint16_t format, cwb_Handle E) {
  return SetAttribute("cwbDB_SetDateFormat", conn, E, [&](host::JobAttributes& a) {
    // This has to come before the cast, which would accept any number and produce a value outside
    // the enumeration.
    CheckRange(format, 0, 7, "date format (0 to 7)");
    a.formats.date = static_cast<DateFormat>(format);
  });
}

CWB_EXPORT cwb_RC CWB_API cwbDB_SetTimeFormat(cwb_Handle conn, uint16_t format, cwb_Handle E) {
  return SetAttribute("cwbDB_SetTimeFormat", conn, E, [&](host::JobAttributes& a) {
    CheckRange(format, 0, 4, "time format (0 to 4)");
    a.formats.time = static_cast<TimeFormat>(format);
  });
}

CWB_EXPORT cwb_RC CWB_API cwbDB_SetCommitmentControl(cwb_Handle conn, uint16_t level,
                                                     cwb_Handle E) {
  return SetAttribute("cwbDB_SetCommitmentControl", conn, E, [&](host::JobAttributes& a) {
    CheckRange(level, 0, 3, "commitment control level (0 to 3)");
    a.commitment = level;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbDB_GetCommitmentControl(cwb_Handle conn, uint16_t* level,
                                                     cwb_Handle E) {
  return RunEntry("cwbDB_GetCommitmentControl", E, [&](Errors&) -> cwb_RC {
    auto c = NeedConnection(conn);
    // Returns the value recorded on the connection, so it works without a started server and may
    // differ from what a running job uses until the attributes are applied.
    if (level == nullptr) FailNull("level");
    *level = c->attributes.commitment;
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbDB_SetAutoCommit(cwb_Handle conn, uint16_t on, cwb_Handle E) {
  return SetAttribute("cwbDB_SetAutoCommit", conn, E, [&](host::JobAttributes& a) {
    CheckRange(on, 0, 1, "auto-commit setting (0 or 1)");
    a.auto_commit = on;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbDB_SetAmbiguousSelectOption(cwb_Handle conn, uint16_t option,
                                                         cwb_Handle E) {
  return SetAttribute("cwbDB_SetAmbiguousSelectOption", conn, E, [&](host::JobAttributes& a) {
    CheckRange(option, 0, 2, "ambiguous select option");
    a.ambiguous_select = option;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbDB_SetLOBFieldThreshold(cwb_Handle conn, uint32_t bytes,
                                                     cwb_Handle E) {
  return SetAttribute("cwbDB_SetLOBFieldThreshold", conn, E, [&](host::JobAttributes& a) {
    // The upper limit is 16 * 1024 * 1024 bytes and is itself allowed; 16777217 is refused.
    CheckRange(bytes, 0, 16777216, "LOB field threshold (0 to 16777216 bytes)");
    a.lob_threshold = bytes;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbDB_SetDefaultSQLLibraryNameA(cwb_Handle conn, const char* library,
                                                          cwb_Handle E) {
  return SetAttribute("cwbDB_SetDefaultSQLLibraryNameA", conn, E, [&](host::JobAttributes& a) {
    if (library == nullptr) FailNull("library name");
    // The name is stored as given, without normalizing its case. An empty string is accepted, 128
    // characters still pass and 129 are refused.
    std::string lib(library);
    if (lib.size() > 128) Fail(CWB_RC_STRING_ARG_TOO_LONG, "The library name is too long.");
    a.default_library = std::move(lib);
  });
}

CWB_EXPORT cwb_RC CWB_API cwbDB_SetNLSSA(cwb_Handle conn, uint16_t sortType, const char* sortTable,
                                         const char* sortLibrary, cwb_Handle E) {
  return SetAttribute("cwbDB_SetNLSSA", conn, E, [&](host::JobAttributes& a) {
    // Only the type is checked. A null table or library is stored as an empty string, which also
    // clears one set earlier; whether the names suit the type is not tested here.
    CheckRange(sortType, 0, 3, "sort sequence type (0 to 3)");
    a.sort_type = sortType;
    a.sort_table = sortTable != nullptr ? sortTable : "";
    a.sort_library = sortLibrary != nullptr ? sortLibrary : "";
  });
}

}  // extern "C"

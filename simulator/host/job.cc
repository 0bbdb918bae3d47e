#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <utility>

#include "simulator/common/host_names.h"
#include "simulator/common/sql_translate.h"
#include "simulator/common/sqlcode.h"
#include "simulator/host/call.h"
#include "simulator/host/datetime_constants.h"
#include "simulator/host/drop_default.h"
#include "simulator/host/job_internal.h"

namespace cwbsim::host {

class Session {
 public:
  Session(PGconn* conn, std::string role) : conn_(conn), role_(std::move(role)) {}
  ~Session() {
    if (conn_ != nullptr) PQfinish(conn_);
  }
  PGconn* conn() const { return conn_; }
  // The engine role it signed on as; the role's library is the search
  // path the session was given when it was made.
  const std::string& role() const { return role_; }

 private:
  PGconn* conn_;
  std::string role_;
};

void SessionDeleter::operator()(Session* s) const { delete s; }

namespace {

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

std::string FirstLine(const char* text) {
  std::string s = text != nullptr ? text : "";
  if (auto nl = s.find('\n'); nl != std::string::npos) s.resize(nl);
  return s;
}

std::string_view Field(const PGresult* r, int code) {
  const char* v = PQresultErrorField(r, code);
  return v != nullptr ? std::string_view(v) : std::string_view();
}

Outcome FromHostError(const HostError& e) {
  Outcome o = SqlOutcome(e.sqlcode, e.sqlstate, e.first_level, e.second_level);
  if (!e.message_id.empty()) o.message_id = e.message_id;
  return o;
}

// Host errors the runtime raises itself, texts from the shared table.
Outcome HostErr(int32_t sqlcode, std::string_view token, std::string_view detail) {
  return FromHostError(MakeHostError(sqlcode, token, "", "", detail));
}

// SQL0802's error type for a value the host cannot put in its host form.
std::string_view MappingErrorType(CodecStatus status) {
  switch (status) {
    case CodecStatus::kInvalid:
      return "6";  // numeric data that is not valid
    case CodecStatus::kConversion:
      return "7";  // DBCS or UTF-8 data that is not valid
    default:
      return "1";  // arithmetic overflow: the value does not fit
  }
}

Outcome MappingError(CodecStatus status, std::string_view name) {
  return FromHostError(MakeHostError(-802, MappingErrorType(status), name.empty() ? "*N" : name, "",
                                     CodecStatusText(status)));
}

bool IsQueryKind(StatementKind kind) {
  return kind == StatementKind::kSelect || kind == StatementKind::kValues;
}

// ---- Sign-on -----------------------------------------------------------------

void PrepareSignOns() {
  // A connection object that never reaches a server (its options do not
  // parse) is all libpq needs to build a password's SCRAM secret.
  PGconn* conn = PQconnectStart("cwbsim_prepare=1");
  if (conn == nullptr) return;
  if (char* secret = PQencryptPasswordConn(conn, "x", "x", "scram-sha-256")) PQfreemem(secret);
  PQfinish(conn);
}

namespace {

// Appends "-c name=value" to a startup options text, the value's blanks and
// backslashes escaped as libpq splits that text.
void AddStartupSetting(std::string* options, std::string_view name, std::string_view value) {
  if (!options->empty()) *options += ' ';
  *options += "-c ";
  *options += name;
  *options += '=';
  for (char c : value) {
    if (c == '\\' || std::isspace(static_cast<unsigned char>(c)) != 0) *options += '\\';
    *options += c;
  }
}

// The settings of a job with the default attributes, as startup options of
// its engine session.
std::string SessionSettings(const SystemConfig& system, std::string_view role) {
  std::string options;
  AddStartupSetting(&options, "DateStyle", "ISO, YMD");
  AddStartupSetting(&options, "IntervalStyle", "sql_standard");
  AddStartupSetting(&options, "bytea_output", "hex");
  AddStartupSetting(&options, "extra_float_digits", "1");
  AddStartupSetting(&options, "statement_timeout", "0");
  AddStartupSetting(&options, "lock_timeout",
                    std::to_string(LockTimeoutMs(system.lock_wait_seconds)));
  AddStartupSetting(&options, "default_transaction_isolation", "read committed");
  // As the engine writes the path a SET gives it.
  AddStartupSetting(&options, "search_path", QuotePgIdentifier(role));
  // CURRENT SERVER answers the local relational database name.
  const std::string& rdb = system.rdb_name.empty() ? system.name : system.rdb_name;
  if (!rdb.empty()) AddStartupSetting(&options, "cwbsim.rdb_name", rdb);
  // The job's own registers start empty.
  AddStartupSetting(&options, "cwbsim.default_schema", "");
  AddStartupSetting(&options, "cwbsim.identity_val_local", "");
  return options;
}

}  // namespace

SignOnResult SignOn(const SystemConfig& system, std::string_view user, const Secret* password) {
  SignOnResult r;
  r.user = NormalizeName(user.empty() ? std::string_view(system.default_user) : user);
  if (r.user.empty()) {
    r.code = 8002;
    r.text = "No user profile was given for system " + system.name +
             " and the system has no default user.";
    return r;
  }
  const std::string role = HostToPgRole(r.user);
  // The settings of a job that starts with the default attributes go with
  // the engine's connect, so that such a start needs no exchange of its own;
  // a setting the engine refuses fails the sign-on.
  const std::string options = SessionSettings(system, role);
  const char* keys[] = {"dbname",          "user",    "password",         "connect_timeout",
                        "client_encoding", "options", "application_name", nullptr};
  const char* values[] = {system.conninfo.c_str(),
                          role.c_str(),
                          password != nullptr && password->set() ? password->c_str() : nullptr,
                          "10",
                          "UTF8",
                          options.c_str(),
                          "cwbsim",
                          nullptr};
  PGconn* conn = PQconnectdbParams(keys, values, 1);
  if (conn == nullptr) {
    r.code = 8;
    r.text = "Not enough memory to sign on to system " + system.name + ".";
    return r;
  }
  if (PQstatus(conn) == CONNECTION_OK) {
    // The engine's notices are not the host's messages: never printed.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    r.session.reset(new Session(conn, role));
    return r;
  }
  const std::string message = FirstLine(PQerrorMessage(conn));
  PQfinish(conn);
  if (Contains(message, "authentication failed") || Contains(message, "no password supplied") ||
      Contains(message, "password is required")) {
    // The engine answers alike for an unknown profile and a wrong password.
    r.code = 8002;
    r.text = "The user profile or the password is not correct for system " + system.name + ".";
  } else if (Contains(message, "not permitted to log in")) {
    r.code = 8011;
    r.text = "User profile " + r.user + " is disabled on system " + system.name + ".";
  } else {
    r.code = 4019;
    r.text = "System " + system.name + " cannot be reached: " + message;
  }
  return r;
}

// ---- Job state ---------------------------------------------------------------

Job::Job(SessionPtr session, SystemConfig system, std::string user, JobAttributes attributes)
    : session_(std::move(session)),
      conn_(session_->conn()),
      system_(std::move(system)),
      user_(std::move(user)),
      attributes_(std::move(attributes)) {}

// Reads libpq's protocol trace line by line: a line of the client's
// ("F") that is a Query or a Sync is one exchange.
struct Job::ExchangeCounter {
  std::string line;
  uint64_t count = 0;
  FILE* trace = nullptr;

  static ssize_t Write(void* cookie, const char* data, size_t size) {
    auto* self = static_cast<ExchangeCounter*>(cookie);
    for (size_t i = 0; i < size; ++i) {
      if (data[i] != '\n') {
        self->line += data[i];
        continue;
      }
      const std::string_view l(self->line);
      if (l.starts_with("F\t") &&
          (l.find("\tQuery\t") != std::string_view::npos || l.ends_with("\tSync"))) {
        ++self->count;
      }
      self->line.clear();
    }
    return static_cast<ssize_t>(size);
  }
};

void Job::CountEngineExchanges() {
  if (exchanges_) return;
  auto counter = std::make_unique<ExchangeCounter>();
  cookie_io_functions_t io{};
  io.write = &ExchangeCounter::Write;
  counter->trace = fopencookie(counter.get(), "w", io);
  if (counter->trace == nullptr) return;
  PQtrace(conn_, counter->trace);
  PQsetTraceFlags(conn_, PQTRACE_SUPPRESS_TIMESTAMPS);
  exchanges_ = std::move(counter);
}

uint64_t Job::EngineExchanges() const {
  if (!exchanges_) return 0;
  std::fflush(exchanges_->trace);
  return exchanges_->count;
}

Job::~Job() {
  cursors_.clear();
  statements_.clear();
  if (exchanges_) {
    PQuntrace(conn_);
    std::fclose(exchanges_->trace);
  }
}

std::function<void()> Job::Canceller() const {
  // The cancel handle holds the engine's address and the session's key, not
  // the connection; PQcancel may run on any thread.
  std::shared_ptr<PGcancel> cancel(PQgetCancel(conn_), [](PGcancel* c) {
    if (c != nullptr) PQfreeCancel(c);
  });
  return [cancel] {
    char error[256];
    if (cancel) (void)PQcancel(cancel.get(), error, sizeof error);
  };
}

std::string Job::QuoteIdent(std::string_view name) const {
  char* q = PQescapeIdentifier(conn_, name.data(), name.size());
  if (q == nullptr) throw std::bad_alloc();
  std::string out(q);
  PQfreemem(q);
  return out;
}

std::string Job::QuoteLiteral(std::string_view text) const {
  char* q = PQescapeLiteral(conn_, text.data(), text.size());
  if (q == nullptr) throw std::bad_alloc();
  std::string out(q);
  PQfreemem(q);
  return out;
}

// The engine name of a library the client named: "x" quoted keeps its case,
// anything else folds to upper case first.
std::string LibraryPgName(std::string_view given) {
  std::string_view s = given;
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
    return std::string(s.substr(1, s.size() - 2));
  }
  return HostToPgName(NormalizeName(s));
}

std::unique_ptr<Job> Job::Start(SessionPtr session, const SystemConfig& system, std::string user,
                                const JobAttributes& attributes, Outcome* outcome) {
  std::unique_ptr<Job> job(new Job(std::move(session), system, std::move(user), attributes));
  if (!job->Apply(attributes, outcome)) return nullptr;
  return job;
}

bool Job::Apply(const JobAttributes& attributes, Outcome* outcome) {
  Absorb();
  if (tx_ != TxState::kNone) {
    *outcome = HostErr(-7007);  // not inside a unit of work
    return false;
  }
  // The sort sequence: hexadecimal (the engine's own order), or the
  // operators of a weighted sequence ahead of the engine's (010_host_schemas.sql).
  uint16_t weight = 0;  // 0 hex, 1 shared, 2 unique
  if (attributes.sort_type == 1 || attributes.sort_type == 2) {
    weight = attributes.sort_type;
  } else if (attributes.sort_type == 3) {
    // Of the sort sequence tables only the special values exist here.
    std::string table = NormalizeName(attributes.sort_table);
    if (table == "*LANGIDSHR") {
      weight = 1;
    } else if (table == "*LANGIDUNQ") {
      weight = 2;
    } else if (table != "*HEX") {
      const std::string lib =
          attributes.sort_library.empty() ? "*LIBL" : NormalizeName(attributes.sort_library);
      // A sort sequence table is an object of type *TBL.
      *outcome = FromHostError(MakeHostError(-204, table, lib, "TBL",
                                             "The host has the sort sequences *HEX, *LANGIDSHR "
                                             "and *LANGIDUNQ, no sort sequence tables"));
      return false;
    }
  }
  const std::string sort_schemas = weight == 1   ? ", cwbsim_shared, pg_catalog"
                                   : weight == 2 ? ", cwbsim_unique, pg_catalog"
                                                 : "";
  const std::string own = HostToPgRole(user_);
  const std::string current =
      attributes.default_library.empty() ? own : LibraryPgName(attributes.default_library);
  std::string path;
  // Added libraries that exist, around the user part.
  JobAttributes applied = attributes;
  applied.added_front = ExistingLibraries(attributes.added_front);
  applied.added_end = ExistingLibraries(attributes.added_end);
  // System naming puts the library list on the path, so it is read first.
  // Under SQL naming nothing the job starts with depends on it: it is asked
  // for after the settings and read while the client goes on, collected by
  // the first operation that needs the engine or the list.
  const bool list_first = attributes.naming == 1;
  if (list_first) LoadUserLibraries();
  if (list_first) {
    // Unqualified objects are created in the current library, so it leads;
    // the library list follows in its order.
    path = QuoteIdent(current) + sort_schemas + ", qsys, qsys2, qhlpsys, qusrsys";
    for (const auto* part : {&applied.added_front, &user_libraries_, &applied.added_end}) {
      for (const auto& lib : *part) {
        path += ", " + (lib == "QTEMP" ? std::string("pg_temp") : QuoteIdent(HostToPgName(lib)));
      }
    }
  } else {
    path = QuoteIdent(current) + sort_schemas;
  }
  const char* isolation = attributes.commitment == 3 ? "repeatable read" : "read committed";
  // A job's first settings may be those its session was made with.
  const bool in_force = std::exchange(first_apply_, false) && applied.added_front.empty() &&
                        applied.added_end.empty() && !list_first && weight == 0 &&
                        attributes.commitment != 3 && current == session_->role();
  std::string setup =
      "SET client_encoding TO 'UTF8'; SET DateStyle TO 'ISO, YMD'; "
      "SET IntervalStyle TO 'sql_standard'; SET bytea_output TO 'hex'; "
      "SET extra_float_digits TO 1; SET statement_timeout TO 0; SET lock_timeout TO " +
      std::to_string(LockTimeoutMs(system_.lock_wait_seconds)) +
      "; "
      "SET default_transaction_isolation TO '" +
      std::string(isolation) + "'; SET search_path TO " + path;
  // CURRENT SERVER answers the local relational database name.
  const std::string& rdb = system_.rdb_name.empty() ? system_.name : system_.rdb_name;
  if (!rdb.empty()) setup += "; SET cwbsim.rdb_name TO " + QuoteLiteral(rdb);
  // The job's own registers start empty.
  setup += "; SET cwbsim.default_schema TO ''; SET cwbsim.identity_val_local TO ''";
  if (!in_force && !Run(setup, outcome)) return false;
  timeout_ms_ = 0;
  attributes_ = std::move(applied);
  sort_weight_ = weight;
  if (!list_first) {
    // The first query of a new engine session pays for every catalog entry
    // it touches; the profile is compared as text, so that the engine reads
    // the small table without planning its index as well.
    const std::string user = QuoteLiteral(user_);
    const std::string lookup =
        "SELECT library FROM cwbsim.library_lists WHERE profile::text = " + user +
        " ORDER BY position; SELECT 1 FROM pg_namespace WHERE nspname = " +
        QuoteLiteral(HostToPgRole(user_));
    libraries_pending_ = PQsendQuery(conn_, lookup.c_str()) != 0;
    if (!libraries_pending_) LoadUserLibraries();
  }
  return true;
}

void Job::SendAhead(const std::string& sql) {
  SettlePending();
  if (PQsendQuery(conn_, sql.c_str()) != 0) {
    ahead_pending_ = true;
  } else {
    Run(sql, nullptr);
  }
}

void Job::SettlePending() {
  if (ahead_pending_) {
    ahead_pending_ = false;
    while (PGresult* r = PQgetResult(conn_)) PQclear(r);
  }
  if (!libraries_pending_) return;
  libraries_pending_ = false;
  std::vector<ResultPtr> results;
  while (PGresult* r = PQgetResult(conn_)) results.emplace_back(r);
  // Answers another query took (libpq drops a pending answer when a
  // statement is run synchronously) or a failed look-up: read again.
  if (results.size() != 2 || PQresultStatus(results[0].get()) != PGRES_TUPLES_OK ||
      PQresultStatus(results[1].get()) != PGRES_TUPLES_OK) {
    LoadUserLibraries();
    return;
  }
  user_libraries_.clear();
  const PGresult* lists = results[0].get();
  for (int i = 0; i < PQntuples(lists); ++i) user_libraries_.push_back(PQgetvalue(lists, i, 0));
  if (!user_libraries_.empty()) return;
  // The shipped user part: QGPL, QTEMP and the profile's own library.
  user_libraries_ = {"QGPL", "QTEMP"};
  if (PQntuples(results[1].get()) > 0) user_libraries_.push_back(user_);
}

std::vector<std::string> Job::ExistingLibraries(const std::vector<std::string>& libraries) const {
  std::vector<std::string> out;
  for (const std::string& lib : libraries) {
    if (lib == "QTEMP") {
      out.push_back(lib);
      continue;
    }
    const std::string pg = HostToPgName(lib);
    const char* values[] = {pg.c_str()};
    ResultPtr r(PQexecParams(conn_, "SELECT 1 FROM pg_namespace WHERE nspname = $1", 1, nullptr,
                             values, nullptr, nullptr, 0));
    if (r && PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) > 0) {
      out.push_back(lib);
    }
  }
  return out;
}

std::vector<std::string> Job::LibraryList(bool user_part_only) {
  SettlePending();
  std::vector<std::string> list;
  if (!user_part_only) {
    list = {"QSYS", "QSYS2", "QHLPSYS", "QUSRSYS"};
    // A default library stands where the current library does.
    if (!attributes_.default_library.empty()) {
      list.push_back(PgToHostName(LibraryPgName(attributes_.default_library)));
    }
  }
  list.insert(list.end(), attributes_.added_front.begin(), attributes_.added_front.end());
  list.insert(list.end(), user_libraries_.begin(), user_libraries_.end());
  list.insert(list.end(), attributes_.added_end.begin(), attributes_.added_end.end());
  return list;
}

void Job::LoadUserLibraries() {
  SettlePending();
  user_libraries_.clear();
  const char* values[] = {user_.c_str()};
  ResultPtr r(PQexecParams(conn_,
                           "SELECT library FROM cwbsim.library_lists WHERE profile = $1 "
                           "ORDER BY position",
                           1, nullptr, values, nullptr, nullptr, 0));
  if (r && PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) > 0) {
    for (int i = 0; i < PQntuples(r.get()); ++i)
      user_libraries_.push_back(PQgetvalue(r.get(), i, 0));
    return;
  }
  // The shipped user part: QGPL, QTEMP and the profile's own library.
  user_libraries_ = {"QGPL", "QTEMP"};
  const std::string own = HostToPgRole(user_);
  const char* own_values[] = {own.c_str()};
  ResultPtr o(PQexecParams(conn_, "SELECT 1 FROM pg_namespace WHERE nspname = $1", 1, nullptr,
                           own_values, nullptr, nullptr, 0));
  if (o && PQresultStatus(o.get()) == PGRES_TUPLES_OK && PQntuples(o.get()) > 0) {
    user_libraries_.push_back(user_);
  }
}

DescribeOptions Job::Options() const {
  DescribeOptions o;
  o.system_ccsid = system_.ccsid;
  o.lob_threshold = attributes_.lob_threshold;
  // A DATE or TIME value takes the length of its text in the job's formats.
  o.date_length = DateTextLength(attributes_.formats);
  o.time_length = TimeTextLength(attributes_.formats);
  return o;
}

bool Job::autocommit_mode() const {
  return attributes_.commitment == 0 || attributes_.auto_commit != 0;
}

void Job::DeallocateUnused() {
  std::string sql;
  for (const std::string& name : unused_prepared_) sql += "DEALLOCATE " + QuoteIdent(name) + "; ";
  unused_prepared_.clear();
  if (!sql.empty()) Run(sql, nullptr);
}

void Job::Pipelined(const std::vector<std::function<int()>>& sends,
                    std::vector<ResultPtr>* results) {
  results->clear();
  SettlePending();
  if (PQenterPipelineMode(conn_) == 0) return;
  // The engine's statements dropped since the last exchange go first.
  std::vector<std::string> unused;
  unused.swap(unused_prepared_);
  size_t dropped = 0;
  for (const std::string& name : unused) {
    const std::string sql = "DEALLOCATE " + QuoteIdent(name);
    if (PQsendQueryParams(conn_, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 0) {
      break;
    }
    ++dropped;
  }
  size_t sent = dropped;
  for (const auto& send : sends) {
    if (send() == 0) break;
    ++sent;
  }
  if (sent > 0) PQpipelineSync(conn_);
  // Each statement's result is followed by a null; the sync's result ends
  // the answers. A lost connection gives nulls only: no more than the
  // statements' own are awaited.
  size_t nulls = 0;
  while (sent > 0) {
    PGresult* r = PQgetResult(conn_);
    if (r == nullptr) {
      if (++nulls > sent || PQstatus(conn_) != CONNECTION_OK) break;
      continue;
    }
    if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
      PQclear(r);
      break;
    }
    results->emplace_back(r);
  }
  PQexitPipelineMode(conn_);
  if (dropped == 0) return;
  bool deallocated = results->size() >= dropped;
  for (size_t k = 0; deallocated && k < dropped; ++k) {
    deallocated = PQresultStatus((*results)[k].get()) == PGRES_COMMAND_OK;
  }
  if (!deallocated) {
    // A deallocation failed (the transaction had already failed, or the
    // session ended) and the engine skipped what followed: the statements
    // run again on their own, and what their answers say stands.
    Pipelined(sends, results);
    return;
  }
  results->erase(results->begin(), results->begin() + static_cast<std::ptrdiff_t>(dropped));
}

bool Job::Run(const std::string& sql, Outcome* outcome) {
  ResultPtr r(PQexec(conn_, sql.c_str()));
  return Check(r.get(), outcome);
}

bool Job::Check(const PGresult* r, Outcome* outcome) const {
  const ExecStatusType st = r != nullptr ? PQresultStatus(r) : PGRES_FATAL_ERROR;
  if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return true;
  if (outcome == nullptr) return false;
  if (r == nullptr || PQstatus(conn_) != CONNECTION_OK) {
    *outcome = Outcome{};
    outcome->error_class = kClassGeneral;
    outcome->return_code = -1;
    outcome->connection_lost = PQstatus(conn_) != CONNECTION_OK;
    outcome->text1 = "The connection to the database server job was lost.";
    outcome->text2 = FirstLine(PQerrorMessage(conn_));
    return false;
  }
  PgError e;
  e.sqlstate = Field(r, PG_DIAG_SQLSTATE);
  e.message = Field(r, PG_DIAG_MESSAGE_PRIMARY);
  e.detail = Field(r, PG_DIAG_MESSAGE_DETAIL);
  e.hint = Field(r, PG_DIAG_MESSAGE_HINT);
  e.schema = Field(r, PG_DIAG_SCHEMA_NAME);
  e.table = Field(r, PG_DIAG_TABLE_NAME);
  e.column = Field(r, PG_DIAG_COLUMN_NAME);
  e.constraint = Field(r, PG_DIAG_CONSTRAINT_NAME);
  e.datatype = Field(r, PG_DIAG_DATATYPE_NAME);
  e.position = Field(r, PG_DIAG_STATEMENT_POSITION);
  // A lock wait that ran out names no object: a row lock's context names the
  // table ("while updating tuple (0,1) in relation "t""); the statement that
  // waited names the library, and the object of a lock on a whole table.
  std::string locked_schema, locked_table;
  if (e.sqlstate == "55P03" && e.table.empty()) {
    if (running_sql_ != nullptr) LockedObject(*running_sql_, &locked_schema, &locked_table);
    const std::string_view context = Field(r, PG_DIAG_CONTEXT);
    if (const size_t at = context.find(" in relation \""); at != std::string_view::npos) {
      std::string_view name = context.substr(at + 14);
      name = name.substr(0, name.find('"'));
      if (name != locked_table) locked_schema.clear();
      locked_table = std::string(name);
    }
    e.schema = locked_schema;
    e.table = locked_table;
  }
  // Where an unqualified name was looked for: the library list under system
  // naming; the default schema (the default library, else the user profile's
  // name) under SQL naming.
  const std::string lib = attributes_.naming == 1 ? std::string("*LIBL")
                          : !attributes_.default_library.empty()
                              ? PgToHostName(LibraryPgName(attributes_.default_library))
                              : user_;
  HostErrorContext ctx;
  ctx.default_library = lib;
  std::string object_schema = statement_library_;
  if (object_schema.empty() && running_sql_ != nullptr) {
    // The library of the object a CREATE or DROP names, when the engine's
    // message is about that object (its name in quotes).
    std::string made;
    DdlObject(*running_sql_, &object_schema, &made);
    if (made.empty() || e.message.find("\"" + made + "\"") == std::string_view::npos) {
      object_schema.clear();
    }
  }
  const std::string object_library = object_schema == "pg_temp" ? std::string("QTEMP")
                                     : object_schema.empty()    ? std::string()
                                                                : PgToHostName(object_schema);
  ctx.object_library = object_library;
  if (running_sql_ != nullptr) ctx.statement = *running_sql_;
  *outcome = FromHostError(MapPgError(e, ctx));
  return false;
}

// The table a statement names first after the words that lead to it (DROP
// TABLE, UPDATE, DELETE FROM, INSERT INTO, FROM ...), in the engine's form:
// unquoted names folded to lower case. Empty when there is none.
void LockedObject(std::string_view sql, std::string* schema, std::string* table) {
  schema->clear();
  table->clear();
  size_t i = 0;
  auto skip_blanks = [&] {
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
  };
  // One name part at i: "quoted" as written, else folded to lower case.
  auto name_part = [&](std::string* out) {
    out->clear();
    if (i < sql.size() && sql[i] == '"') {
      for (++i; i < sql.size(); ++i) {
        if (sql[i] == '"') {
          if (i + 1 < sql.size() && sql[i + 1] == '"') {
            *out += '"';
            ++i;
            continue;
          }
          ++i;
          break;
        }
        *out += sql[i];
      }
      return;
    }
    while (i < sql.size()) {
      const unsigned char c = static_cast<unsigned char>(sql[i]);
      if (!(std::isalnum(c) || c == '_' || c == '$' || c == '#' || c == '@')) break;
      *out += static_cast<char>(std::tolower(c));
      ++i;
    }
  };
  static constexpr std::string_view kLeads[] = {"table", "view", "update",  "from",
                                                "into",  "only", "truncate"};
  static constexpr std::string_view kSkipped[] = {"if", "exists", "only", "table"};
  bool after_lead = false;
  std::string word;
  char quote = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
      ++i;
      continue;
    }
    if (c == '\'') {
      quote = c;
      ++i;
      continue;
    }
    if (after_lead && (c == '"' || std::isalpha(static_cast<unsigned char>(c)))) {
      const size_t start = i;
      name_part(&word);
      if (sql[start] != '"' &&
          std::find(std::begin(kSkipped), std::end(kSkipped), word) != std::end(kSkipped)) {
        skip_blanks();
        continue;
      }
      std::string first = word;
      skip_blanks();
      if (i < sql.size() && sql[i] == '.') {
        ++i;
        skip_blanks();
        name_part(table);
        *schema = std::move(first);
      } else {
        *table = std::move(first);
      }
      return;
    }
    if (std::isalpha(static_cast<unsigned char>(c))) {
      name_part(&word);
      after_lead = std::find(std::begin(kLeads), std::end(kLeads), word) != std::end(kLeads);
      skip_blanks();
      continue;
    }
    after_lead = false;
    ++i;
  }
}

int32_t LockTimeoutMs(uint32_t seconds) {
  // The engine's 0 waits for ever; a wait of 0 seconds (*IMMED) ends at once.
  if (seconds == 0) return 1;
  return seconds > 2000000 ? 2000000000 : static_cast<int32_t>(seconds * 1000);
}

// ---- Statement frame -----------------------------------------------------------

std::vector<std::string> FrameCommands(const Frame& frame) {
  std::vector<std::string> commands;
  const std::string& prefix = frame.prefix;
  for (size_t at = 0; at < prefix.size();) {
    const size_t end = prefix.find("; ", at);
    commands.push_back(prefix.substr(at, end - at));
    at = end == std::string::npos ? prefix.size() : end + 2;
  }
  return commands;
}

// Builds the commands that go before a statement (sent with it when the
// statement uses the simple protocol, else on their own).
Frame MakeFrame(bool savepoint_open, bool in_tx, bool begin, int32_t current_timeout_ms,
                int32_t timeout_seconds) {
  Frame f;
  if (savepoint_open) f.prefix += "RELEASE SAVEPOINT cwbsim_stmt; ";
  if (begin) {
    f.prefix += "BEGIN; ";
    f.begins = true;
  }
  f.timeout_ms =
      timeout_seconds > 0 ? (timeout_seconds > 2000000 ? 2000000000 : timeout_seconds * 1000) : 0;
  if (f.timeout_ms != current_timeout_ms) {
    f.prefix += "SET statement_timeout TO " + std::to_string(f.timeout_ms) + "; ";
  }
  if (in_tx || begin) {
    f.prefix += "SAVEPOINT cwbsim_stmt; ";
    f.savepoint = true;
  }
  return f;
}

void Job::AddCommandSends(const std::vector<std::string>& commands,
                          std::vector<std::function<int()>>* sends) {
  for (const std::string& command : commands) {
    sends->emplace_back([this, &command] {
      return PQsendQueryParams(conn_, command.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    });
  }
}

bool Job::CheckEach(const std::vector<ResultPtr>& results, size_t count, Outcome* outcome) const {
  for (size_t k = 0; k < count; ++k) {
    if (!Check(k < results.size() ? results[k].get() : nullptr, outcome)) return false;
  }
  return true;
}

void Job::EnterFrame(const Frame& f) {
  if (f.begins) {
    tx_ = autocommit_mode() ? TxState::kCursors : TxState::kExplicit;
    ++tx_generation_;
    cursors_in_tx_ = 0;
  }
  timeout_ms_ = f.timeout_ms;
  statement_savepoint_ = f.savepoint;
}

bool Job::BeginStatement(bool for_cursor, int32_t timeout_seconds, Outcome* outcome) {
  const bool begin = tx_ == TxState::kNone && (!autocommit_mode() || for_cursor);
  Frame f = MakeFrame(savepoint_open_, tx_ != TxState::kNone, begin, timeout_ms_, timeout_seconds);
  if (f.prefix.empty()) {
    statement_savepoint_ = false;
    return true;
  }
  f.prefix.resize(f.prefix.size() - 2);  // the last "; "
  savepoint_open_ = false;
  if (!Run(f.prefix, outcome)) {
    timeout_ms_ = -1;
    statement_savepoint_ = false;
    return false;
  }
  EnterFrame(f);
  return true;
}

bool Job::RunFramed(bool for_cursor, int32_t timeout_seconds, const std::function<int()>& send,
                    ResultPtr* result, Outcome* outcome) {
  const bool begin = tx_ == TxState::kNone && (!autocommit_mode() || for_cursor);
  if (tx_ == TxState::kNone && !begin) {
    // Outside a transaction the frame (a timeout at most) stands on its
    // own: in one pipeline it would share the statement's implicit
    // transaction and go with it when the statement fails.
    if (!BeginStatement(for_cursor, timeout_seconds, outcome)) return false;
    std::vector<ResultPtr> results;
    Pipelined({send}, &results);
    if (!results.empty()) *result = std::move(results[0]);
    return true;
  }
  const Frame f =
      MakeFrame(savepoint_open_, tx_ != TxState::kNone, begin, timeout_ms_, timeout_seconds);
  // Inside a transaction the frame's commands (each on its own in the
  // pipeline) and the statement go in one exchange; after a failing
  // command the engine skips the rest.
  const std::vector<std::string> frame = FrameCommands(f);
  std::vector<std::function<int()>> sends;
  AddCommandSends(frame, &sends);
  sends.push_back(send);
  savepoint_open_ = false;
  std::vector<ResultPtr> results;
  Pipelined(sends, &results);
  if (!CheckEach(results, frame.size(), outcome)) {
    timeout_ms_ = -1;
    statement_savepoint_ = false;
    return false;
  }
  EnterFrame(f);
  if (frame.size() < results.size()) *result = std::move(results[frame.size()]);
  return true;
}

void Job::EndStatement(bool ok) {
  if (statement_savepoint_) {
    if (ok) {
      savepoint_open_ = true;
    } else {
      Run("ROLLBACK TO SAVEPOINT cwbsim_stmt; RELEASE SAVEPOINT cwbsim_stmt", nullptr);
      timeout_ms_ = -1;  // a SET inside the savepoint was undone
    }
    statement_savepoint_ = false;
  }
  if (tx_ == TxState::kCursors && cursors_in_tx_ == 0) {
    // The transaction only existed for cursors and none is left.
    savepoint_open_ = false;
    Run("COMMIT", nullptr);
    tx_ = TxState::kNone;
    timeout_ms_ = -1;
  }
}

// ---- Prepare and describe --------------------------------------------------------
namespace {

// The host name of result column `index` (from 0). A column DB2 leaves
// unnamed (an expression without AS, marked by the translation; every column
// of VALUES) is named by its position, five digits: 00001.
std::string ColumnName(const char* pg_name, int index, bool values) {
  std::string_view n = pg_name != nullptr ? pg_name : "";
  if (values || n == kUnnamedColumn || n == "?column?") {
    char position[16];
    std::snprintf(position, sizeof position, "%05d", index + 1);
    return position;
  }
  return PgToHostName(n);
}

}  // namespace

void Layout(std::vector<ItemDescription>* items, uint32_t* size) {
  uint32_t offset = 0;
  for (auto& item : *items) {
    item.offset = offset;
    offset += item.host.RowBytes();
  }
  *size = offset;
}

Outcome Job::Prepare(std::string_view statement_name, std::string_view text, Description* out,
                     bool labels) {
  describe_labels_ = labels;
  Absorb();
  Outcome outcome;
  auto st = std::make_shared<Statement>();
  TranslateOptions options;
  options.system_naming = attributes_.naming == 1;
  options.sort_sequence = sort_weight_ != 0;
  TranslateError terror;
  if (!TranslateSql(text, options, &st->translated, &terror)) {
    return FromHostError(MakeHostError(terror.sqlcode, terror.token, "", "", terror.message));
  }
  if (st->translated.kind == StatementKind::kDdl) AddDropDefault(&st->translated.sql);
  const TranslatedStatement& tr = st->translated;
  if (tr.kind == StatementKind::kEmpty) {
    return HostErr(-198);
  }
  // Drop a statement of that name first: its cursors keep running.
  FreeInputLocators(statement_name);
  FreeCallLocators(statement_name);
  if (auto old = statements_.find(statement_name); old != statements_.end()) {
    if (!old->second->pg_name.empty()) Deallocate(old->second->pg_name);
    statements_.erase(old);
    DropResultSets(statement_name);
  }

  st->pg_name = "cwbsim_s" + std::to_string(++statement_counter_);
  const bool transaction_control =
      tr.kind == StatementKind::kCommit || tr.kind == StatementKind::kRollback;
  // Statements the host accepts with nothing for the engine to do (SET PATH).
  const bool nothing_to_run = tr.sql.empty();
  if (!transaction_control && !nothing_to_run) {
    const bool in_tx = tx_ != TxState::kNone;
    if (in_tx && !BeginStatement(false, 0, &outcome)) return outcome;
    std::string sql = tr.sql;
    bool ok = tr.kind != StatementKind::kCall || ShapeCall(st.get(), &sql, &outcome);
    ResultPtr r, d;
    // The text read these tables when it was last prepared: their column
    // lookups go in the same exchange, and serve if the tables are the same.
    const auto known = tables_of_text_.find(sql);
    const std::string text_key = sql;
    // A date or time constant in a form DB2 reads and the engine does not
    // is written in the engine's form and the statement prepared again.
    for (int rewrites = 0; ok; ++rewrites) {
      // Prepared and described in one exchange with the engine.
      std::vector<ResultPtr> results;
      std::vector<std::function<int()>> sends = {
          [&] { return PQsendPrepare(conn_, st->pg_name.c_str(), sql.c_str(), 0, nullptr); },
          [&] { return PQsendDescribePrepared(conn_, st->pg_name.c_str()); }};
      lookahead_.reset();
      if (rewrites == 0 && known != tables_of_text_.end() && !known->second.empty()) {
        lookahead_ = std::make_unique<ColumnLookups>();
        PlanColumnLookups(known->second, describe_labels_, lookahead_.get());
        sends.insert(sends.end(), lookahead_->sends.begin(), lookahead_->sends.end());
      }
      Pipelined(sends, &results);
      r.reset(results.empty() ? nullptr : results[0].release());
      d.reset(results.size() > 1 ? results[1].release() : nullptr);
      if (lookahead_ != nullptr) {
        for (size_t k = 2; k < results.size(); ++k) {
          lookahead_->results.push_back(std::move(results[k]));
        }
        NoteColumnLookups(lookahead_.get());
      }
      running_sql_ = &sql;
      const bool prepared_now = Check(r.get(), &outcome);
      running_sql_ = nullptr;
      if (prepared_now || rewrites == 32 || r == nullptr ||
          !RewriteDatetimeConstant(Field(r.get(), PG_DIAG_SQLSTATE),
                                   Field(r.get(), PG_DIAG_MESSAGE_PRIMARY),
                                   Field(r.get(), PG_DIAG_STATEMENT_POSITION), attributes_.formats,
                                   &sql, &st->translated)) {
        // A constant the engine read as a date or time in a form DB2 does
        // not read ('03/04/24') is refused, or written in the engine's form
        // when it is one of the job's formats.
        if (prepared_now && rewrites < 32) {
          const std::string marked = MarkGuessableDatetimeConstants(sql);
          ResultPtr probe(marked.empty() ? nullptr
                                         : PQprepare(conn_, "", marked.c_str(), 0, nullptr));
          if (probe != nullptr && PQresultStatus(probe.get()) != PGRES_COMMAND_OK) {
            const std::string sqlstate(Field(probe.get(), PG_DIAG_SQLSTATE));
            std::string message;
            const bool refused = RefusedMarkedConstant(
                sqlstate, Field(probe.get(), PG_DIAG_MESSAGE_PRIMARY), &message);
            if (in_tx) {
              EndStatement(false);
              if (!BeginStatement(false, 0, &outcome)) {
                Deallocate(st->pg_name);
                return outcome;
              }
            }
            if (refused) {
              Deallocate(st->pg_name);
              if (RewriteDatetimeConstant(sqlstate, message, "", attributes_.formats, &sql,
                                          &st->translated)) {
                continue;
              }
              outcome = FromHostError(MakeHostError(
                  DatetimeConstantOutOfRange(sqlstate, message, attributes_.formats) ? -181
                                                                                     : -180));
              ok = false;
              break;
            }
          }
        }
        // A constant of DB2's form whose value is no date or time.
        if (!prepared_now && r != nullptr &&
            DatetimeConstantOutOfRange(Field(r.get(), PG_DIAG_SQLSTATE),
                                       Field(r.get(), PG_DIAG_MESSAGE_PRIMARY),
                                       attributes_.formats)) {
          outcome = FromHostError(MakeHostError(-181));
        }
        ok = prepared_now;
        break;
      }
      outcome = Outcome{};
      if (in_tx) {
        EndStatement(false);
        if (!BeginStatement(false, 0, &outcome)) return outcome;
      }
    }
    const bool prepared = ok;
    if (ok) ok = Check(d.get(), &outcome);
    if (ok) ok = DescribeResult(d.get(), st.get(), &outcome);
    lookahead_.reset();
    if (ok) {
      if (tables_of_text_.size() >= kMaxRememberedTexts) tables_of_text_.clear();
      std::set<uint32_t> tables;
      for (int i = 0; i < PQnfields(d.get()); ++i) {
        if (PQftable(d.get(), i) != InvalidOid && PQftablecol(d.get(), i) > 0) {
          tables.insert(PQftable(d.get(), i));
        }
      }
      tables_of_text_[text_key].assign(tables.begin(), tables.end());
    }
    if (ok && (tr.kind == StatementKind::kInsert || tr.kind == StatementKind::kUpdate)) {
      DescribeInsertMarkers(st.get());
    }
    if (ok && tr.kind == StatementKind::kCall) DescribeCallMarkers(st.get());
    if (ok && !st->rebuilt_sql.empty()) {
      // Columns whose values DB2 computes otherwise than the engine: the
      // statement is prepared again with them rewritten, keeping its
      // description; should that fail, the first form stays.
      const std::string name = "cwbsim_s" + std::to_string(++statement_counter_);
      ResultPtr again(PQprepare(conn_, name.c_str(), st->rebuilt_sql.c_str(), 0, nullptr));
      if (again && PQresultStatus(again.get()) == PGRES_COMMAND_OK) {
        Deallocate(st->pg_name);
        st->pg_name = name;
        st->translated.sql = std::move(st->rebuilt_sql);
      }
      st->rebuilt_sql.clear();
    }
    if (in_tx) EndStatement(ok);
    if (!ok) {
      if (prepared) Deallocate(st->pg_name);
      return outcome;
    }
  }
  st->description.is_query = !st->description.columns.empty();
  if (tr.kind == StatementKind::kCall) {
    // A call returns no rows of its own: its output parameters travel in the
    // parameter buffer and its result sets open one by one.
    st->description.columns.clear();
    st->description.row_size = 0;
    st->description.is_query = false;
    st->description.is_call = true;
    for (size_t k = 0; k < st->param_marker.size(); ++k) {
      const int m = st->param_marker[k];
      if (m < 0 || static_cast<size_t>(m) >= st->description.markers.size()) continue;
      const char mode = st->proc_params[k].mode;
      st->description.markers[static_cast<size_t>(m)].input = mode != 'o';
      st->description.markers[static_cast<size_t>(m)].output = mode != 'i';
    }
  }
  if (out != nullptr) *out = st->description;
  statements_.emplace(std::string(statement_name), std::move(st));
  return outcome;
}

namespace {

// The column lookups, engine statements prepared once a session. Each reads
// one catalog table by its index (a plan made in microseconds, where a join
// of the three took the engine a quarter of a millisecond to plan at every
// prepare), and all go in one exchange. Every name is qualified, as the
// job's search path may put a library ahead of the engine's catalog.
constexpr const char* kNullabilityLookup = "cwbsim_nullability";
constexpr const char* kNullabilitySql =
    "SELECT attrelid, attnum, attnotnull FROM pg_catalog.pg_attribute "
    "WHERE attrelid OPERATOR(pg_catalog.=) ANY ($1::pg_catalog.oid[]) "
    "AND attnum OPERATOR(pg_catalog.>) 0";
constexpr const char* kLabelsLookup = "cwbsim_labels";
constexpr const char* kLabelsSql =
    "SELECT objoid, objsubid, description FROM pg_catalog.pg_description "
    "WHERE objoid OPERATOR(pg_catalog.=) ANY ($1::pg_catalog.oid[]) "
    "AND classoid OPERATOR(pg_catalog.=) 'pg_catalog.pg_class'::pg_catalog.regclass "
    "AND objsubid OPERATOR(pg_catalog.>) 0";
constexpr const char* kDeclaredLookup = "cwbsim_declared";

std::string DeclaredSql() {
  return std::string("SELECT table_oid, attnum, db2_type, length, precision, scale, ccsid FROM ") +
         kDeclaredTypesTable + " WHERE table_oid OPERATOR(pg_catalog.=) ANY ($1::pg_catalog.oid[])";
}

}  // namespace

namespace {
enum Lookup : uint8_t { kNullability = 1, kLabels = 2, kDeclared = 4 };
}  // namespace

void Job::PlanColumnLookups(std::vector<uint32_t> tables, bool labels, ColumnLookups* l) {
  l->tables = std::move(tables);
  l->labels = labels;
  l->declared = has_declared_types_;
  l->relations = "{";
  for (uint32_t t : l->tables) {
    l->relations += (l->relations.size() > 1 ? "," : "") + std::to_string(t);
  }
  l->relations += "}";
  l->values[0] = l->relations.c_str();
  l->declared_sql = DeclaredSql();
  l->answers.clear();
  l->sends.clear();
  // Each lookup is prepared with its first use (bit `lookup` of
  // prepared_lookups_ once that succeeded); the recorded types go last, as a
  // host catalog without them (an older system) fails there and the engine
  // skips only what follows.
  const auto add = [&](Lookup lookup, const char* name, const char* sql) {
    if ((prepared_lookups_ & lookup) == 0) {
      l->answers.push_back({lookup, true});
      l->sends.emplace_back(
          [this, name, sql] { return PQsendPrepare(conn_, name, sql, 1, nullptr); });
    }
    l->answers.push_back({lookup, false});
    l->sends.emplace_back([this, name, l] {
      return PQsendQueryPrepared(conn_, name, 1, l->values, nullptr, nullptr, 0);
    });
  };
  add(kNullability, kNullabilityLookup, kNullabilitySql);
  if (labels) add(kLabels, kLabelsLookup, kLabelsSql);
  if (l->declared) add(kDeclared, kDeclaredLookup, l->declared_sql.c_str());
}

void Job::NoteColumnLookups(ColumnLookups* lookups) {
  const ColumnLookups& l = *lookups;
  const std::vector<ResultPtr>& results = l.results;
  bool all_ran = true;
  for (size_t k = 0; k < l.answers.size(); ++k) {
    const ExecStatusType st =
        k < results.size() && results[k] ? PQresultStatus(results[k].get()) : PGRES_FATAL_ERROR;
    if (st == PGRES_PIPELINE_ABORTED) {
      all_ran = false;  // skipped for a failure before it: says nothing
      continue;
    }
    const Lookup lookup = static_cast<Lookup>(l.answers[k].lookup);
    if (l.answers[k].prepare && st == PGRES_COMMAND_OK) prepared_lookups_ |= lookup;
    const ExecStatusType good = l.answers[k].prepare ? PGRES_COMMAND_OK : PGRES_TUPLES_OK;
    if (lookup == kDeclared && st != good) has_declared_types_ = false;
  }
  lookups->ran = all_ran && results.size() >= l.answers.size();
}

bool Job::ReadColumnLookups(const ColumnLookups& l,
                            const std::set<std::pair<uint32_t, int>>& wanted, Origins* origins,
                            std::map<std::pair<uint32_t, int>, std::string>* labels,
                            Outcome* outcome) {
  for (size_t k = 0; k < l.answers.size(); ++k) {
    if (l.answers[k].prepare) continue;
    const PGresult* r = k < l.results.size() ? l.results[k].get() : nullptr;
    const auto key = [&](int row) {
      return std::pair<uint32_t, int>(
          static_cast<uint32_t>(std::strtoul(PQgetvalue(r, row, 0), nullptr, 10)),
          std::atoi(PQgetvalue(r, row, 1)));
    };
    switch (l.answers[k].lookup) {
      case kNullability:
      case kLabels:
        // Without these the columns cannot be described.
        if (!Check(r, outcome)) return false;
        for (int row = 0; row < PQntuples(r); ++row) {
          const auto at = key(row);
          if (wanted.count(at) == 0) continue;
          if (l.answers[k].lookup == kNullability) {
            (*origins)[at].first = PQgetvalue(r, row, 2)[0] == 't';
          } else if (PQgetlength(r, row, 2) > 0) {
            (*labels)[at] = PQgetvalue(r, row, 2);
          }
        }
        break;
      case kDeclared:
        if (r == nullptr || PQresultStatus(r) != PGRES_TUPLES_OK) break;
        for (int row = 0; row < PQntuples(r); ++row) {
          const auto at = key(row);
          if (wanted.count(at) == 0) continue;
          (*origins)[at].second = Db2TypeFromCatalog(
              PQgetvalue(r, row, 2),
              static_cast<uint32_t>(std::strtoul(PQgetvalue(r, row, 3), nullptr, 10)),
              static_cast<uint16_t>(std::atoi(PQgetvalue(r, row, 4))),
              static_cast<uint16_t>(std::atoi(PQgetvalue(r, row, 5))),
              static_cast<uint16_t>(std::atoi(PQgetvalue(r, row, 6))));
        }
        break;
    }
  }
  return true;
}

bool Job::ColumnOrigins(const PGresult* d, Origins* origins,
                        std::map<std::pair<uint32_t, int>, std::string>* labels, Outcome* outcome) {
  std::set<std::pair<uint32_t, int>> wanted;
  std::set<uint32_t> tables;
  for (int i = 0; i < PQnfields(d); ++i) {
    if (PQftable(d, i) != InvalidOid && PQftablecol(d, i) > 0) {
      wanted.emplace(PQftable(d, i), PQftablecol(d, i));
      tables.insert(PQftable(d, i));
    }
  }
  // Lookups sent ahead with the prepare serve when they read every table
  // wanted here, as asked now.
  std::unique_ptr<ColumnLookups> ahead = std::move(lookahead_);
  if (tables.empty()) return true;
  const bool want_labels = labels != nullptr && describe_labels_;
  if (ahead != nullptr && ahead->ran && ahead->labels == want_labels &&
      ahead->declared == has_declared_types_ &&
      std::includes(ahead->tables.begin(), ahead->tables.end(), tables.begin(), tables.end())) {
    return ReadColumnLookups(*ahead, wanted, origins, labels, outcome);
  }
  ColumnLookups lookups;
  PlanColumnLookups({tables.begin(), tables.end()}, want_labels, &lookups);
  Pipelined(lookups.sends, &lookups.results);
  NoteColumnLookups(&lookups);
  return ReadColumnLookups(lookups, wanted, origins, labels, outcome);
}

bool Job::DescribeResult(const PGresult* d, Statement* st, Outcome* outcome) {
  const DescribeOptions options = Options();
  Description& desc = st->description;
  const int nparams = PQnparams(d);
  const int nfields = PQnfields(d);
  // Nullability (and recorded DB2 types) of columns that come from tables.
  Origins origins;
  std::map<std::pair<uint32_t, int>, std::string> labels;
  if (!ColumnOrigins(d, &origins, &labels, outcome)) return false;
  desc.columns.resize(static_cast<size_t>(nfields));
  for (int i = 0; i < nfields; ++i) {
    ItemDescription& c = desc.columns[static_cast<size_t>(i)];
    c.name = ColumnName(PQfname(d, i), i, st->translated.kind == StatementKind::kValues);
    if (auto l = labels.find({PQftable(d, i), PQftablecol(d, i)}); l != labels.end()) {
      c.name = l->second.substr(0, 60);  // a column label has at most 60 characters
    }
    bool not_null = false;
    const std::optional<Db2DeclaredType>* declared = nullptr;
    auto it = origins.find({PQftable(d, i), PQftablecol(d, i)});
    if (it != origins.end()) {
      not_null = it->second.first;
      declared = &it->second.second;
    }
    if (declared != nullptr && declared->has_value()) {
      c.host = DescribeDeclared(**declared, !not_null, options);
    } else {
      c.host = DescribePg(PQftype(d, i), PQfmod(d, i), !not_null, options);
    }
  }
  ApplyResultShapes(d, *st, &desc.columns, options, &st->rebuilt_sql);
  Layout(&desc.columns, &desc.row_size);
  desc.markers.resize(static_cast<size_t>(nparams));
  st->param_oids.resize(static_cast<size_t>(nparams));
  for (int i = 0; i < nparams; ++i) {
    ItemDescription& m = desc.markers[static_cast<size_t>(i)];
    st->param_oids[static_cast<size_t>(i)] = PQparamtype(d, i);
    m.host = DescribePg(PQparamtype(d, i), -1, true, options);
    if (m.host.is_locator() || m.host.host_type == HostType::kBlob ||
        m.host.host_type == HostType::kClob) {
      // A LOB marker's value travels in the parameter buffer: at most the
      // longest VARCHAR (FOR BIT DATA for binary LOBs).
      Db2DeclaredType t;
      t.type = Db2Type::kVarchar;
      t.length = kMaxVarcharLength;
      t.ccsid = m.host.host_type == HostType::kBlobLocator || m.host.host_type == HostType::kBlob
                    ? static_cast<uint16_t>(kBinaryCcsid)
                    : 0;
      m.host = DescribeDeclared(t, true, options);
    }
    m.input = true;
    m.output = false;
  }
  Layout(&desc.markers, &desc.param_size);
  return true;
}

// Result columns of a known shape (SUM(C), C * 2, CASE ... END ...) take
// the type DB2 derives from their operands, which the engine does not give
// (its sums and products are numbers of any precision, its CASE of a CHAR
// column and a constant a text of any length). The operands the engine
// must describe (columns, other expressions) are prepared over the query's
// FROM clause, with their tables' nullability and recorded DB2 types; a
// shape whose operands cannot be described keeps the engine's type. The
// values are converted to the described type as any value is (decimals
// truncated); where DB2's value itself differs from the engine's (a decimal
// quotient, DIGITS, LENGTH of a graphic string), *rebuilt receives the
// statement with those columns rewritten (empty when none is).
void Job::ApplyResultShapes(const PGresult* described, const Statement& st,
                            std::vector<ItemDescription>* columns, const DescribeOptions& options,
                            std::string* rebuilt) {
  rebuilt->clear();
  const TranslatedStatement& tr = st.translated;
  if (tr.result_shapes.empty()) return;
  // Each SELECT's operand texts the engine describes, each once, are
  // described over that SELECT's FROM clause.
  const size_t queries = std::max<size_t>(tr.probe_froms.size(), 1);
  std::vector<std::map<std::string, ShapeType>> probed(queries);
  for (size_t q = 0; q < queries; ++q) {
    std::vector<std::string> probes;
    for (const ResultShape& shape : tr.result_shapes) {
      if (shape.query != q) continue;
      for (const ShapeNode& node : shape.nodes) {
        if (node.op != ShapeOp::kProbe) continue;
        if (std::find(probes.begin(), probes.end(), node.text) == probes.end()) {
          probes.push_back(node.text);
        }
      }
    }
    if (probes.empty()) continue;
    std::string sql = tr.probe_with.empty() ? "SELECT " : tr.probe_with + " SELECT ";
    for (size_t k = 0; k < probes.size(); ++k) sql += (k ? ", " : "") + probes[k];
    if (q < tr.probe_froms.size() && !tr.probe_froms[q].empty()) sql += " " + tr.probe_froms[q];
    sql += " LIMIT 0";
    // A probe that fails must not end a unit of work in progress.
    const bool in_tx = tx_ != TxState::kNone;
    if (in_tx) Run("SAVEPOINT cwbsim_probe", nullptr);
    ResultPtr prepared(PQprepare(conn_, "cwbsim_probe", sql.c_str(), 0, nullptr));
    bool ok = prepared && PQresultStatus(prepared.get()) == PGRES_COMMAND_OK;
    if (ok) {
      ResultPtr d(PQdescribePrepared(conn_, "cwbsim_probe"));
      Origins origins;
      ok = d && PQresultStatus(d.get()) == PGRES_COMMAND_OK &&
           PQnfields(d.get()) == static_cast<int>(probes.size()) &&
           ColumnOrigins(d.get(), &origins, nullptr, nullptr);
      for (int i = 0; ok && i < PQnfields(d.get()); ++i) {
        ShapeType t;
        auto it = origins.find({PQftable(d.get(), i), PQftablecol(d.get(), i)});
        if (it != origins.end()) t.nullable = !it->second.first;
        if (it != origins.end() && it->second.second) {
          t.type = *it->second.second;
        } else {
          const uint32_t oid = PQftype(d.get(), i);
          if (oid == pg_oid::kNumeric && PQfmod(d.get(), i) < 0) continue;  // any precision
          t.type = Db2TypeForPg(oid, PQfmod(d.get(), i), options);
        }
        probed[q][probes[static_cast<size_t>(i)]] = t;
      }
      Run("DEALLOCATE cwbsim_probe", nullptr);
    }
    if (in_tx) {
      Run(ok ? "RELEASE SAVEPOINT cwbsim_probe"
             : "ROLLBACK TO SAVEPOINT cwbsim_probe; RELEASE SAVEPOINT cwbsim_probe",
          nullptr);
    }
  }
  // The type of each position: of its item, or in a set operation its
  // items' types combined by the rules for result data types (null when
  // any can be), known only when every SELECT's item has one.
  struct Position {
    std::optional<ShapeType> type;
    size_t items = 0;
    bool failed = false;
    bool null_item = false;  // a NULL, which takes the others' type
    std::vector<std::pair<const ResultShape*, std::vector<std::optional<ShapeType>>>> shapes;
  };
  std::map<uint32_t, Position> positions;
  for (const ResultShape& shape : tr.result_shapes) {
    if (shape.position >= columns->size() || shape.query >= queries) continue;
    Position& p = positions[shape.position];
    auto types = ShapeTypes(shape, probed[shape.query]);
    ++p.items;
    if (types.empty() || !types.back()) {
      p.failed = true;
      continue;
    }
    if (types.back()->typeless) {
      p.null_item = true;
    } else if (!p.type) {
      p.type = *types.back();
    } else {
      const auto combined = CombinedType(p.type->type, types.back()->type);
      if (!combined) p.failed = true;
      if (combined) p.type->type = *combined;
      p.type->nullable = p.type->nullable || types.back()->nullable;
    }
    p.shapes.emplace_back(&shape, std::move(types));
  }
  for (auto& [position, p] : positions) {
    if (p.type && p.null_item) p.type->nullable = true;
  }
  // Rewritten columns, by their place in the statement.
  std::vector<std::pair<const ResultShape*, std::string>> rewrites;
  for (auto& [position, p] : positions) {
    if (p.failed || p.items != queries || !p.type) continue;
    const ShapeType& result = *p.type;
    const ResultShape& first = *p.shapes.front().first;
    // Only a type of the engine's kind of value (a number for a number ...).
    const uint32_t oid = PQftype(described, static_cast<int>(first.position));
    const bool number = oid == pg_oid::kNumeric || oid == pg_oid::kInt8 || oid == pg_oid::kInt4 ||
                        oid == pg_oid::kInt2 || oid == pg_oid::kFloat8 || oid == pg_oid::kFloat4;
    const bool text = oid == pg_oid::kText || oid == pg_oid::kVarchar || oid == pg_oid::kBpchar;
    bool fits = false;
    switch (result.type.type) {
      case Db2Type::kSmallint:
      case Db2Type::kInteger:
      case Db2Type::kBigint:
      case Db2Type::kDecimal:
      case Db2Type::kNumeric:
      case Db2Type::kReal:
      case Db2Type::kDouble:
        fits = number;
        break;
      case Db2Type::kChar:
      case Db2Type::kVarchar:
      case Db2Type::kGraphic:
      case Db2Type::kVargraphic:
      case Db2Type::kClob:
      case Db2Type::kDbclob:
        fits = result.type.ccsid == kBinaryCcsid ? oid == pg_oid::kBytea : text;
        break;
      case Db2Type::kBlob:
        fits = oid == pg_oid::kBytea;
        break;
      case Db2Type::kDate:
        fits = oid == pg_oid::kDate;
        break;
      case Db2Type::kTime:
        fits = oid == pg_oid::kTime;
        break;
      case Db2Type::kTimestamp:
        fits = oid == pg_oid::kTimestamp;
        break;
    }
    if (!fits) continue;
    // A text in the system CCSID holds the engine's characters: in a mixed
    // or UTF-8 system CCSID they may take more bytes than characters.
    Db2DeclaredType type = result.type;
    if ((type.type == Db2Type::kChar || type.type == Db2Type::kVarchar) && type.ccsid == 0) {
      type.length = TextBytes(type.length, options.system_ccsid);
    }
    ItemDescription& c = (*columns)[first.position];
    c.host = DescribeDeclared(type, result.nullable, options);
    for (const auto& [shape, types] : p.shapes) {
      if (shape->sql_begin == ResultShape::kNoText || shape->sql_end > tr.sql.size()) continue;
      std::string text_now = RebuiltShapeText(*shape, types);
      if (!text_now.empty()) rewrites.emplace_back(shape, std::move(text_now));
    }
  }
  if (rewrites.empty()) return;
  std::sort(rewrites.begin(), rewrites.end(),
            [](const auto& a, const auto& b) { return a.first->sql_begin > b.first->sql_begin; });
  *rebuilt = tr.sql;
  for (const auto& [shape, text_now] : rewrites) {
    rebuilt->replace(shape->sql_begin, shape->sql_end - shape->sql_begin, text_now);
  }
}

void Job::LookupDeclaredTypes(const std::string& ids, Origins* origins) {
  if (!has_declared_types_) return;
  ResultPtr r(
      PQexec(conn_, ("SELECT d.table_oid, d.attnum, d.db2_type, d.length, d.precision, d.scale, "
                     "d.ccsid FROM " +
                     std::string(kDeclaredTypesTable) + " d JOIN (VALUES " + ids +
                     ") v(r, n) ON d.table_oid = v.r::oid AND d.attnum = v.n")
                        .c_str()));
  if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
    has_declared_types_ = false;  // a host catalog without the table
    return;
  }
  for (int i = 0; i < PQntuples(r.get()); ++i) {
    const Oid rel = static_cast<Oid>(std::strtoul(PQgetvalue(r.get(), i, 0), nullptr, 10));
    const int num = std::atoi(PQgetvalue(r.get(), i, 1));
    auto t = Db2TypeFromCatalog(
        PQgetvalue(r.get(), i, 2),
        static_cast<uint32_t>(std::strtoul(PQgetvalue(r.get(), i, 3), nullptr, 10)),
        static_cast<uint16_t>(std::atoi(PQgetvalue(r.get(), i, 4))),
        static_cast<uint16_t>(std::atoi(PQgetvalue(r.get(), i, 5))),
        static_cast<uint16_t>(std::atoi(PQgetvalue(r.get(), i, 6))));
    auto it = origins->find({rel, num});
    if (it != origins->end()) it->second.second = t;
  }
}

void Job::DropStatement(std::string_view statement_name) {
  Absorb();
  FreeInputLocators(statement_name);
  FreeCallLocators(statement_name);
  auto it = statements_.find(statement_name);
  if (it == statements_.end()) return;
  if (!it->second->pg_name.empty()) Deallocate(it->second->pg_name);
  statements_.erase(it);
  DropResultSets(statement_name);
}

Outcome Job::Describe(std::string_view statement_name, Description* out) const {
  auto it = statements_.find(statement_name);
  if (it == statements_.end()) {
    return HostErr(-518, statement_name);
  }
  if (out != nullptr) *out = it->second->description;
  return Outcome{};
}

bool Job::BlocksAtOpen(std::string_view cursor_name) const {
  auto it = cursors_.find(cursor_name);
  if (it == cursors_.end()) return false;
  const Cursor& c = *it->second;
  return c.alive && c.engine_hold && c.statement && !c.statement->description.is_call;
}

bool Job::IsSpent(std::string_view cursor_name) const {
  auto it = cursors_.find(cursor_name);
  if (it == cursors_.end()) return false;
  const Cursor& c = *it->second;
  const bool rows_left = c.pending && c.pending_pos < PQntuples(c.pending.get());
  return c.alive && c.done && !rows_left && !c.in_engine && !c.in_cursor_tx && inflight_ != &c &&
         !c.prefetched && !c.prefetch_error;
}

// ---- Execute ---------------------------------------------------------------------

bool Job::DecodeParams(const Statement& st, std::span<const uint8_t> params,
                       std::span<const int16_t> indicators, std::vector<std::string>* texts,
                       std::vector<const char*>* values, Outcome* outcome) {
  const auto& markers = st.description.markers;
  texts->assign(markers.size(), std::string());
  values->assign(markers.size(), nullptr);
  if (params.size() < st.description.param_size) {
    *outcome = HostErr(-313);
    return false;
  }
  for (size_t i = 0; i < markers.size(); ++i) {
    if (i < indicators.size() && indicators[i] < 0) continue;  // NULL
    const ItemDescription& m = markers[i];
    if (m.host.is_locator()) {
      if (!LocatorValue(m, params.subspan(m.offset, 4), i + 1, &(*texts)[i], outcome)) {
        return false;
      }
      continue;
    }
    const CodecStatus cs = DecodeValue(m.host, params.subspan(m.offset, m.host.RowBytes()),
                                       attributes_.formats, codecs_, &(*texts)[i]);
    if (cs != CodecStatus::kOk) {
      const std::string n = std::to_string(i + 1);
      *outcome = FromHostError(MakeHostError(-302, n, "", "", CodecStatusText(cs)));
      return false;
    }
  }
  for (size_t i = 0; i < markers.size(); ++i) {
    if (!(i < indicators.size() && indicators[i] < 0)) (*values)[i] = (*texts)[i].c_str();
  }
  return true;
}

Outcome Job::Execute(std::string_view statement_name, std::span<const uint8_t> params,
                     std::span<const int16_t> indicators, int32_t timeout_seconds,
                     std::vector<uint8_t>* out_params, std::vector<uint8_t>* out_indicators) {
  Absorb();
  auto it = statements_.find(statement_name);
  if (it == statements_.end()) return HostErr(-518, statement_name);
  const Statement& st = *it->second;
  if (st.translated.kind == StatementKind::kCommit) return Commit(st.translated.hold);
  if (st.translated.kind == StatementKind::kRollback) return Rollback(st.translated.hold);
  if (st.translated.sql.empty()) return Outcome{};
  const bool is_call = st.description.is_call;
  if (is_call) {
    DropResultSets(statement_name);
    FreeCallLocators(statement_name);  // the outputs of the last run
  }

  Outcome outcome;
  std::vector<std::string> texts;
  std::vector<const char*> values;
  const bool decoded = DecodeParams(st, params, indicators, &texts, &values, &outcome);
  // The statement's input locators served this run, whatever its outcome.
  FreeInputLocators(statement_name);
  if (!decoded) return outcome;
  // A call that can return result sets runs in a transaction, where they live.
  ResultPtr r;
  if (!RunFramed(
          st.result_set_params > 0, timeout_seconds,
          [&] {
            return PQsendQueryPrepared(conn_, st.pg_name.c_str(), static_cast<int>(values.size()),
                                       values.data(), nullptr, nullptr, 0);
          },
          &r, &outcome)) {
    return outcome;
  }
  running_sql_ = &st.translated.sql;
  // A failure names the library the statement's object is made in.
  statement_library_ = st.translated.table_schema;
  bool ok = Check(r.get(), &outcome);
  running_sql_ = nullptr;
  statement_library_.clear();
  if (ok && is_call) {
    ok = CallOutputs(st, r.get(), statement_name, out_params, out_indicators, &outcome);
  } else if (ok) {
    const char* n = PQcmdTuples(r.get());
    outcome.rows_affected = (n != nullptr && *n != '\0') ? std::atoi(n) : 0;
    if (PQresultStatus(r.get()) == PGRES_TUPLES_OK) outcome.rows_affected = PQntuples(r.get());
  }
  EndStatement(ok);
  if (!ok) return outcome;
  if (st.translated.kind == StatementKind::kDdl && !st.translated.declared_columns.empty()) {
    RecordDeclaredTypes(st.translated);
  }
  if (st.translated.kind == StatementKind::kDdl && !st.translated.table_name.empty()) {
    // A table with an identity column keeps IDENTITY_VAL_LOCAL's value.
    std::string upper = st.translated.sql;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (upper.find("IDENTITY") != std::string::npos) {
      const std::string table =
          (st.translated.table_schema.empty() ? std::string()
                                              : QuoteIdent(st.translated.table_schema) + ".") +
          QuoteIdent(st.translated.table_name);
      (void)Run("SELECT cwbsim.track_identity(" + QuoteLiteral(table) + ")", nullptr);
    }
  }
  if (st.translated.creates_procedure) RecordDeclaredParameters(st.translated);
  if (st.translated.kind == StatementKind::kSetSchema) {
    // The new default library, as the library list and messages show it.
    attributes_.default_library = "\"" + HostToPgName(st.translated.set_schema) + "\"";
    // What CURRENT SCHEMA answers under system naming in place of *LIBL.
    if (attributes_.naming == 1) {
      (void)Run("SET cwbsim.default_schema TO " + QuoteLiteral(st.translated.set_schema), nullptr);
    }
  }
  if (tx_ == TxState::kCursors && !IsQueryKind(st.translated.kind)) {
    // Each statement stands alone: commit now, a call with result sets too.
    // The open cursors were declared WITH HOLD and stay open; what the engine
    // cannot hold (a call's result sets, cursors that lock rows) is read into
    // the job first, so that it reads on after the commit.
    KeepUnheldCursors();
    savepoint_open_ = false;
    Outcome commit;
    if (!Run("COMMIT", &commit)) return commit;
    tx_ = TxState::kNone;
    cursors_in_tx_ = 0;
    for (auto& [name, c] : cursors_) c->in_cursor_tx = false;
  }
  return outcome;
}

void Job::RecordDeclaredTypes(const TranslatedStatement& tr) {
  if (!has_declared_types_) return;
  // The table as the engine resolved it, found the same way the statement did.
  std::string table = tr.table_schema.empty() ? QuotePgIdentifier(tr.table_name)
                                              : QuotePgIdentifier(tr.table_schema) + "." +
                                                    QuotePgIdentifier(tr.table_name);
  std::vector<std::string> texts;
  for (const auto& col : tr.declared_columns) {
    const std::string type_name(col.type.TypeName());
    texts = {table,
             col.pg_name,
             type_name,
             std::to_string(col.type.length),
             std::to_string(col.type.precision),
             std::to_string(col.type.scale),
             std::to_string(col.type.ccsid)};
    const char* v[7];
    for (int i = 0; i < 7; ++i) v[i] = texts[static_cast<size_t>(i)].c_str();
    ResultPtr r(
        PQexecParams(conn_,
                     ("INSERT INTO " + std::string(kDeclaredTypesTable) +
                      " (table_oid, attnum, db2_type, length, precision, scale, ccsid) "
                      "SELECT a.attrelid, a.attnum, $3, $4::int, $5::int, $6::int, $7::int "
                      "FROM pg_attribute a WHERE a.attrelid = $1::regclass AND a.attname = $2 "
                      "ON CONFLICT (table_oid, attnum) DO UPDATE SET db2_type = EXCLUDED.db2_type, "
                      "length = EXCLUDED.length, precision = EXCLUDED.precision, "
                      "scale = EXCLUDED.scale, ccsid = EXCLUDED.ccsid")
                         .c_str(),
                     7, nullptr, v, nullptr, nullptr, 0));
    if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
      has_declared_types_ = false;
      return;
    }
  }
}

}  // namespace cwbsim::host

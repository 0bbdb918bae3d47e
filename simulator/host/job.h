// The database server job of the simulated host: one PostgreSQL session that
// signs on as the user profile and runs the SQL requests of one connection.
//
// Everything the host does lives behind this class (sign-on, attributes,
// prepare, describe, execute, cursors, block fetch, commit and rollback); the
// client libraries only hold handles and request attributes and call it. The
// interface uses plain values so that it can later move behind a socket.
//
// Units of work. With commitment control *NONE or auto-commit on, every
// statement stands alone; cursors then run in a transaction of their own that
// ends when the last of them closes (they are declared WITH HOLD, so a
// statement that must commit meanwhile keeps them open; a call's result sets
// and cursors that lock rows, which the engine cannot hold, are read into the
// job before that commit). Under commitment
// control with auto-commit off, the first statement begins a transaction that
// Commit or Rollback ends. Each statement inside a transaction runs under a
// savepoint, so a failing statement undoes only itself, as on DB2.
//
// Thread safety: one thread at a time per job (the connection rule).
#ifndef CWBSIM_HOST_JOB_H_
#define CWBSIM_HOST_JOB_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/common/db2_types.h"
#include "simulator/common/encoding.h"
#include "simulator/common/sql_translate.h"
#include "simulator/host/outcome.h"
#include "simulator/host/secret.h"
#include "simulator/host/systems.h"

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace cwbsim::host {

// An authenticated session to the host, not yet running a job.
class Session;
struct SessionDeleter {
  void operator()(Session* s) const;
};
using SessionPtr = std::unique_ptr<Session, SessionDeleter>;

struct SignOnResult {
  uint32_t code = 0;  // 0, 8002 (profile or password not correct), 8011, 4019
  std::string text;
  std::string user;  // the profile signed on, upper case
  SessionPtr session;
};

// Readies this process for sign-ons: the engine's password exchange
// (SCRAM) uses the crypto library's digests and random source, which are
// set up on their first use. A server that forks a process per connection
// calls this once before forking, so that no sign-on pays for it.
void PrepareSignOns();

// Signs on to `system` as `user` (empty: the system's default user). Without
// a password, libpq's password file supplies it. The password is only handed
// to the engine's authentication.
[[nodiscard]] SignOnResult SignOn(const SystemConfig& system, std::string_view user,
                                  const Secret* password);

// Attributes of the job, applied when it starts.
struct JobAttributes {
  uint16_t naming = 0;      // 0 SQL, 1 system
  DateTimeFormats formats;  // date and time formats of DATE/TIME values
  uint16_t commitment = 0;  // 0 *NONE, 1 *CS, 2 *CHG, 3 *ALL
  uint16_t auto_commit = 1;
  uint16_t ambiguous_select = 1;
  uint32_t lob_threshold = 32768;
  std::string default_library;  // as the client gave it (DB2 case rules)
  uint16_t sort_type = 0;
  std::string sort_table, sort_library;
  uint16_t data_ccsid = 1252;        // client text (names) CCSID
  uint16_t host_error_ccsid = 1252;  // client CCSID of message texts
  uint16_t input_ccsid = 1252;
  // Libraries added to the library list (cwbDB_AddLibraryToList), ahead of
  // and after its user part, in list order; host names. Those that do not
  // exist are left out when the job applies the attributes.
  std::vector<std::string> added_front, added_end;
};

// A column or parameter marker as the host describes it.
struct ItemDescription {
  std::string name;  // UTF-8, DB2 case; empty when the engine gave none
  HostDescription host;
  uint32_t offset = 0;  // in a row or parameter buffer
  bool input = true;
  bool output = false;
};

struct Description {
  std::vector<ItemDescription> columns;
  std::vector<ItemDescription> markers;
  uint32_t row_size = 0;    // sum of the columns' row bytes
  uint32_t param_size = 0;  // sum of the markers' row bytes
  bool is_query = false;
  bool is_call = false;  // a procedure call: result sets open after Execute
};

// A block of rows in host format.
struct Block {
  std::vector<uint8_t>* rows = nullptr;        // row bytes, back to back
  std::vector<uint8_t>* indicators = nullptr;  // 16-bit indicators, native order
  uint32_t row_count = 0;
};

struct ResultDeleter;  // job_internal.h
struct Frame;          // job_internal.h

class Job {
 public:
  // Starts the job on an authenticated session. On failure returns null and
  // describes the failure in *outcome.
  static std::unique_ptr<Job> Start(SessionPtr session, const SystemConfig& system,
                                    std::string user, const JobAttributes& attributes,
                                    Outcome* outcome);
  ~Job();
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  // Applies changed attributes to the running job (naming, default library,
  // formats, commitment control). False with *outcome on failure.
  bool Apply(const JobAttributes& attributes, Outcome* outcome);

  // "VxRyMz" and a four-digit functional level.
  [[nodiscard]] static std::string FunctionalLevel() { return "V7R5M00016"; }
  [[nodiscard]] const std::string& user() const { return user_; }
  [[nodiscard]] const JobAttributes& attributes() const { return attributes_; }
  [[nodiscard]] const SystemConfig& system() const { return system_; }

  // The library list in search order, host names: the system part, the
  // default library (where the current library stands) when one is set, then
  // the user part. `user_part_only`: the user part alone (*USRLIBL).
  [[nodiscard]] std::vector<std::string> LibraryList(bool user_part_only);

  // Prepares `text` (UTF-8, DB2 SQL) under `statement_name`, replacing a
  // statement of that name, and describes its columns and markers. With
  // `labels` the columns are named by their labels (LABEL ON), where a column
  // has one.
  Outcome Prepare(std::string_view statement_name, std::string_view text, Description* out,
                  bool labels = false);
  // Forgets a prepared statement (its open cursors go on); nothing when there
  // is none of that name.
  void DropStatement(std::string_view statement_name);

  // The description of a prepared statement.
  Outcome Describe(std::string_view statement_name, Description* out) const;

  // Runs a prepared statement that is not a query (or discards the rows of
  // one). `params` and `indicators` hold the marker values in host format.
  // For a procedure call, `out_params` / `out_indicators` (when given)
  // receive the parameter buffer with the output values and one indicator
  // per marker, and the outcome counts the result sets it returned.
  Outcome Execute(std::string_view statement_name, std::span<const uint8_t> params,
                  std::span<const int16_t> indicators, int32_t timeout_seconds,
                  std::vector<uint8_t>* out_params = nullptr,
                  std::vector<uint8_t>* out_indicators = nullptr);

  // Opens a cursor over a prepared query, or over the next result set of the
  // last execution of a procedure call. *opened (when given) receives the
  // cursor's description. With `first_block` (the rows the first fetch will
  // ask for), a query's cursor that locks no rows asks the engine for that
  // block in the exchange of its open; the first Fetch delivers it, or the
  // failure reading it met.
  Outcome Open(std::string_view statement_name, std::string_view cursor_name,
               std::span<const uint8_t> params, std::span<const int16_t> indicators, bool hold,
               int32_t timeout_seconds, Description* opened = nullptr,
               std::optional<uint32_t> first_block = std::nullopt);

  // Fetches the next block: at most `max_rows` rows (0: as many as the byte
  // budget allows) and never more bytes than the budget unless one row is
  // larger. Class 2 / 701 when this block holds the last row, class 1 / +100
  // when no row was left.
  Outcome Fetch(std::string_view cursor_name, uint32_t max_rows, int32_t timeout_seconds,
                Block* block);

  Outcome Close(std::string_view cursor_name);

  // Reads up to `max_length` bytes from `offset` of the LOB behind a locator
  // handed out by the last fetch of its cursor. Locators live until the next
  // fetch or close of that cursor, or the end of the unit of work.
  Outcome RetrieveLob(uint32_t locator, uint32_t offset, uint32_t max_length,
                      std::vector<uint8_t>* out) const;

  // Hands out a fresh, empty, writable locator for locator marker `marker`
  // (from 1) of a prepared statement; it replaces one handed out earlier for
  // that marker. Input locators live until the statement runs (Execute or
  // Open), is prepared again or dropped, or the unit of work ends.
  Outcome NewInputLocator(std::string_view statement_name, uint32_t marker, uint32_t* locator);
  // Writes `bytes` at `offset` of an input locator's value (the marker's own
  // form: text in its CCSID). The offset may not lie beyond the value's end,
  // nor the value grow beyond the marker's LOB maximum.
  Outcome WriteLob(uint32_t locator, uint32_t offset, std::span<const uint8_t> bytes);
  // Input locators alive now (for tests of their lifetime).
  [[nodiscard]] size_t InputLocatorCount() const { return input_lobs_.size(); }

  // End the unit of work (nothing to do without commitment control). With
  // `hold` every open cursor stays open; otherwise only those opened with
  // hold do. A cursor opened in the unit of work a rollback undoes ends.
  Outcome Commit(bool hold);
  Outcome Rollback(bool hold);

  // Keeps a prepared statement's text in SQL package `package` of `library`
  // (the host catalog's package store). Best effort: false when the store
  // refused it.
  bool StoreInPackage(std::string_view library, std::string_view package,
                      std::string_view statement_name, std::string_view text);

  // A catalog answer: runs `sql` (markers $1..$n bound to `params`) and
  // returns all its rows in host format, described by `columns` in order
  // (every result column of `sql` must be one of them, in the same order).
  struct CatalogColumn {
    std::string name;
    Db2DeclaredType type;
    bool nullable = false;
  };
  Outcome Catalog(const std::string& sql, const std::vector<std::string>& params,
                  const std::vector<CatalogColumn>& columns, Description* description,
                  Block* block);

  // True while a cursor of that name is open.
  [[nodiscard]] bool IsOpen(std::string_view cursor_name) const;
  // True when the open cursor of that name may read its first block with
  // its open: a query's cursor that locks no rows (a call's result sets and
  // cursors that lock rows read when they are fetched).
  [[nodiscard]] bool BlocksAtOpen(std::string_view cursor_name) const;
  // True when the open cursor of that name has delivered its last row and
  // holds nothing of the engine: closing it cannot fail and asks the engine
  // nothing.
  [[nodiscard]] bool IsSpent(std::string_view cursor_name) const;

  // From now on, counts the job's exchanges with the engine: each simple
  // query and each sync of the extended protocol, one wait for the engine's
  // answer apiece (through libpq's protocol trace; for tests, which compare
  // what operations cost).
  void CountEngineExchanges();
  // The exchanges counted so far (0 when not counting).
  [[nodiscard]] uint64_t EngineExchanges() const;

  // Something that asks the engine to cancel the statement the job's
  // session runs at the time it is called: safe to call from another
  // thread, and still harmless once the job has ended.
  [[nodiscard]] std::function<void()> Canceller() const;

  // Bytes one block may take.
  static constexpr uint32_t kBlockByteBudget = 256 * 1024;

 private:
  struct Statement;
  struct Cursor;

  Job(SessionPtr session, SystemConfig system, std::string user, JobAttributes attributes);

  bool autocommit_mode() const;
  // How the job describes columns and markers (CCSID, LOB threshold, the
  // lengths of DATE and TIME text in its formats).
  [[nodiscard]] DescribeOptions Options() const;
  // Reads the user part of the library list (waits for one asked for).
  void LoadUserLibraries();
  // Takes in the engine's answers nobody waited for: a statement sent
  // ahead (SendAhead), then the library list asked for at the start.
  void SettlePending();
  // The libraries of `libraries` that exist (QTEMP always does), in order.
  [[nodiscard]] std::vector<std::string> ExistingLibraries(
      const std::vector<std::string>& libraries) const;
  // Runs `sql` (simple protocol); on failure fills *outcome.
  bool Run(const std::string& sql, Outcome* outcome);
  // Sends the statements the `sends` queue (each one PQsend* call of the
  // extended protocol) in one pipeline with one sync, one exchange with the
  // engine, and collects a result for each in order (PGRES_PIPELINE_ABORTED
  // for those after a failure); fewer when the connection broke.
  // REQUIRES: nothing under way (Absorb() first).
  void Pipelined(const std::vector<std::function<int()>>& sends,
                 std::vector<std::unique_ptr<PGresult, ResultDeleter>>* results);
  // True for a successful result; otherwise fills *outcome (when given).
  bool Check(const PGresult* result, Outcome* outcome) const;
  // Appends a send of each command, each a statement of its own of the
  // extended protocol (text results). The commands must outlive the sends.
  void AddCommandSends(const std::vector<std::string>& commands,
                       std::vector<std::function<int()>>* sends);
  // Checks the first `count` results of a pipeline (a missing one: the
  // connection broke); false and *outcome at the first that failed.
  bool CheckEach(const std::vector<std::unique_ptr<PGresult, ResultDeleter>>& results, size_t count,
                 Outcome* outcome) const;
  // What the job holds once a frame's commands ran: the transaction the
  // frame began, its timeout and its savepoint.
  void EnterFrame(const Frame& frame);
  // Enters the transaction a statement needs and sets its savepoint.
  bool BeginStatement(bool for_cursor, int32_t timeout_seconds, Outcome* outcome);
  // BeginStatement and the statement `send` sends, in one exchange with the
  // engine; false (and *outcome) when the frame failed, else *result holds
  // the statement's result (null when the connection broke).
  bool RunFramed(bool for_cursor, int32_t timeout_seconds, const std::function<int()>& send,
                 std::unique_ptr<PGresult, ResultDeleter>* result, Outcome* outcome);
  // Ends the statement's savepoint: released on success, rolled back on failure.
  void EndStatement(bool ok);
  bool DescribeResult(const PGresult* described, Statement* statement, Outcome* outcome);
  void ApplyResultShapes(const PGresult* described, const Statement& statement,
                         std::vector<ItemDescription>* columns, const DescribeOptions& options,
                         std::string* rebuilt);
  // Lines a CALL up with its procedure; *sql receives the call the engine runs.
  bool ShapeCall(Statement* statement, std::string* sql, Outcome* outcome);
  // Closes the result sets of a call that were never opened.
  void DropResultSets(std::string_view statement_name);
  bool CallOutputs(const Statement& statement, const PGresult* result,
                   std::string_view statement_name, std::vector<uint8_t>* out_params,
                   std::vector<uint8_t>* out_indicators, Outcome* outcome);
  Outcome OpenResultSet(std::string_view statement_name, std::string_view cursor_name, bool hold,
                        Description* opened);
  void EndOfUnit();
  using Origins =
      std::map<std::pair<uint32_t, int>, std::pair<bool, std::optional<Db2DeclaredType>>>;
  void LookupDeclaredTypes(const std::string& ids, Origins* origins);
  // The nullability, labels (when `labels` is given and labels are asked
  // for) and recorded DB2 types of the described columns that come from
  // tables; false (with *outcome filled, when given) when the engine fails.
  bool ColumnOrigins(const PGresult* described, Origins* origins,
                     std::map<std::pair<uint32_t, int>, std::string>* labels, Outcome* outcome);
  // The column lookups of a set of tables as one pipeline's sends, and which
  // answer is whose. The sends point into the object: it must stay put.
  struct ColumnLookups {
    std::vector<uint32_t> tables;  // ascending
    bool labels = false;
    bool declared = false;
    std::string relations;  // the tables as the engine's oid[] literal
    const char* values[1] = {nullptr};
    std::string declared_sql;
    struct Answer {
      uint8_t lookup;
      bool prepare;
    };
    std::vector<Answer> answers;
    std::vector<std::function<int()>> sends;
    // The engine's answers, and whether every lookup ran (NoteColumnLookups).
    std::vector<std::unique_ptr<PGresult, ResultDeleter>> results;
    bool ran = false;
  };
  void PlanColumnLookups(std::vector<uint32_t> tables, bool labels, ColumnLookups* lookups);
  // Takes in what the engine said to the lookups' prepares and to the
  // recorded types (bits of prepared_lookups_, has_declared_types_), and
  // whether every lookup ran.
  void NoteColumnLookups(ColumnLookups* lookups);
  bool ReadColumnLookups(const ColumnLookups& lookups,
                         const std::set<std::pair<uint32_t, int>>& wanted, Origins* origins,
                         std::map<std::pair<uint32_t, int>, std::string>* labels, Outcome* outcome);
  // Lookups sent with a statement's prepare for the tables the same text
  // read at its last prepare, with their answers; ColumnOrigins takes them
  // when they cover the described columns' tables, else asks on its own.
  std::unique_ptr<ColumnLookups> lookahead_;
  std::map<std::string, std::vector<uint32_t>, std::less<>> tables_of_text_;
  static constexpr size_t kMaxRememberedTexts = 1024;
  void RecordDeclaredTypes(const TranslatedStatement& translated);
  void DescribeInsertMarkers(Statement* statement);
  // Describes the markers of a call with the recorded types of the
  // parameters they stand for.
  void DescribeCallMarkers(Statement* statement);
  void RecordDeclaredParameters(const TranslatedStatement& translated);
  // True when the host catalog records the types of procedure parameters.
  bool HasDeclaredParameters();
  std::optional<bool> has_declared_parameters_;
  void CloseCursorsAtEnd(bool commit, bool hold);
  bool DecodeParams(const Statement& st, std::span<const uint8_t> params,
                    std::span<const int16_t> indicators, std::vector<std::string>* texts,
                    std::vector<const char*>* values, Outcome* outcome);
  std::string QuoteIdent(std::string_view name) const;
  std::string QuoteLiteral(std::string_view text) const;

  SessionPtr session_;
  PGconn* conn_;  // owned by session_
  struct ExchangeCounter;
  std::unique_ptr<ExchangeCounter> exchanges_;  // while counting
  SystemConfig system_;
  std::string user_;
  // While a statement runs: the engine name of the library its own object
  // is named in (CREATE TABLE LIB.T), for the texts of its failures.
  std::string statement_library_;
  JobAttributes attributes_;
  TextCodecs codecs_;
  std::vector<std::string> user_libraries_;  // user part of the library list
  bool libraries_pending_ = false;           // its look-up is under way
  // Sends `sql`, whose answer nobody waits for (the end of a transaction
  // that existed for one spent cursor): the engine runs it while the client
  // reads its answer, and the job takes the engine's answer in before it
  // asks the engine anything else (SettlePending).
  void SendAhead(const std::string& sql);
  bool ahead_pending_ = false;

  enum class TxState : uint8_t { kNone, kCursors, kExplicit };
  TxState tx_ = TxState::kNone;
  uint64_t tx_generation_ = 0;
  uint32_t cursors_in_tx_ = 0;        // kCursors: open cursors of the transaction
  bool savepoint_open_ = false;       // a statement savepoint waits for release
  bool statement_savepoint_ = false;  // the running statement has a savepoint
  bool has_declared_types_ = true;    // the host catalog records DB2 types
  uint8_t prepared_lookups_ = 0;      // the column lookups prepared (bits)
  // Prepared statements of the engine no longer used, deallocated with the
  // next pipeline, or on their own once there are kMaxUnusedPrepared.
  std::vector<std::string> unused_prepared_;
  static constexpr size_t kMaxUnusedPrepared = 64;
  void DeallocateUnused();
  bool describe_labels_ = false;              // the statement being prepared wants labels
  int32_t timeout_ms_ = -1;                   // statement_timeout as last set; -1 unknown
  const std::string* running_sql_ = nullptr;  // the engine text of the running statement
  bool first_apply_ = true;                   // the start's settings may be the session's own
  uint16_t sort_weight_ = 0;                  // sort sequence: 0 hex, 1 shared, 2 unique weight

  // Cursors share their statement's description, so a statement prepared
  // again under the same name leaves open cursors intact.
  std::map<std::string, std::shared_ptr<Statement>, std::less<>> statements_;
  std::map<std::string, std::unique_ptr<Cursor>, std::less<>> cursors_;
  uint64_t statement_counter_ = 0;
  Cursor* inflight_ = nullptr;  // the cursor whose FETCH is under way
  uint32_t next_locator_ = 1;
  std::map<uint32_t, std::string> lobs_;  // locator -> value in host form
  // Locators the client writes for the locator markers of a statement.
  struct InputLob {
    std::string statement;
    uint32_t marker = 0;  // 0-based
    uint32_t max_length = 0;
    std::string bytes;  // the marker's host form (text in its CCSID)
  };
  std::map<uint32_t, InputLob> input_lobs_;
  uint32_t NextLocator();
  // Ends the input locators of one statement (all when empty).
  void FreeInputLocators(std::string_view statement_name);
  // The value behind the locator in a locator marker's slot, as the engine
  // takes it; false with *outcome for a locator that names nothing.
  bool LocatorValue(const ItemDescription& marker, std::span<const uint8_t> slot, size_t number,
                    std::string* text, Outcome* outcome);
  // Result sets of the last execution of each call statement, not yet opened.
  struct ResultSet;
  std::map<std::string, std::vector<ResultSet>, std::less<>> result_sets_;
  // Reads what is left of every cursor the engine cannot hold past a commit
  // (a call's result sets, cursors that lock rows) into the job, so that the
  // statement that ran meanwhile can commit and they still read on.
  void KeepUnheldCursors();
  // Reads the rest of the engine cursor `quoted` into out->rows, or its
  // failure into out->error; a failure leaves the transaction usable.
  void ReadRest(const std::string& quoted, ResultSet* out);
  void FreeLocators(Cursor* cursor);
  // Ends a cursor in the engine and in the unit of work; it stays listed,
  // closed, until the client closes it or opens the name again.
  void Discard(Cursor* cursor);
  // Closes the engine's portal of a cursor (when it still has one). A
  // cursor that has delivered every row keeps answering +100 without it,
  // and the engine's work per statement grows with its open portals.
  void ClosePortal(Cursor* cursor);
  // True when `cursor`, which has delivered its last row, is the only thing
  // left in a transaction that exists for cursors alone (without commitment
  // control): the transaction may then end with its portal.
  [[nodiscard]] bool EndsItsTransaction(const Cursor& cursor) const;
  void Deallocate(const std::string& pg_name);
  // Sends the cursor's next FETCH without waiting, so the engine works while
  // the client reads the block just delivered. Absorb() collects the answer
  // into the cursor before anything else is sent; every entry point that
  // talks to the engine calls it first.
  void Prefetch(Cursor* cursor, uint32_t chunk, int32_t timeout_seconds);
  void Absorb();
  // Keeps a LOB value behind a new locator, noted in *owner, and puts the
  // locator in the slot.
  CodecStatus StoreLob(const HostDescription& desc, std::string_view value,
                       std::vector<uint32_t>* owner, std::span<uint8_t> slot);
  // Locators of the LOB output values of each call statement's last run.
  std::map<std::string, std::vector<uint32_t>, std::less<>> call_locators_;
  void FreeCallLocators(std::string_view statement_name);
};

}  // namespace cwbsim::host

#endif  // CWBSIM_HOST_JOB_H_

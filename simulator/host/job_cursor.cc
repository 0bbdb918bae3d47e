#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "simulator/common/host_names.h"
#include "simulator/common/pg_binary.h"
#include "simulator/common/sql_translate.h"
#include "simulator/common/sqlcode.h"
#include "simulator/host/call.h"
#include "simulator/host/job_internal.h"

namespace cwbsim::host {

// ---- Cursors ---------------------------------------------------------------------

Outcome Job::Open(std::string_view statement_name, std::string_view cursor_name,
                  std::span<const uint8_t> params, std::span<const int16_t> indicators, bool hold,
                  int32_t timeout_seconds, Description* opened,
                  std::optional<uint32_t> first_block) {
  Absorb();
  auto it = statements_.find(statement_name);
  if (it == statements_.end()) return HostErr(-518, statement_name);
  const Statement& st = *it->second;
  if (st.description.is_call) return OpenResultSet(statement_name, cursor_name, hold, opened);
  if (!st.description.is_query) return HostErr(-507, cursor_name);
  std::shared_ptr<const Statement> keep = it->second;
  if (opened != nullptr) *opened = st.description;
  if (auto c = cursors_.find(cursor_name); c != cursors_.end()) {
    if (c->second->alive) return HostErr(-502, cursor_name);
    cursors_.erase(c);  // closed by a commit, rollback or failure: the name is free
  }
  Outcome outcome;
  std::vector<std::string> texts;
  std::vector<const char*> values;
  const bool decoded = DecodeParams(st, params, indicators, &texts, &values, &outcome);
  FreeInputLocators(statement_name);  // they served this open
  if (!decoded) return outcome;
  auto cursor = std::make_unique<Cursor>();
  cursor->hold = hold;
  cursor->statement = std::move(keep);
  cursor->quoted = QuoteIdent(cursor_name);
  // Every cursor is WITH HOLD to the engine: whether it survives a commit is
  // decided here (its own hold, or the hold of the commit). The engine cannot
  // hold a cursor that locks rows (FOR UPDATE): that one ends with its unit
  // of work, which then lasts until it is closed.
  cursor->engine_hold = !LocksRows(st.translated.sql);
  const std::string sql = "DECLARE " + cursor->quoted + " NO SCROLL CURSOR " +
                          (cursor->engine_hold ? "WITH HOLD " : "") + "FOR " + st.translated.sql;
  // The statement's frame (the transaction, timeout and savepoint it needs,
  // as BeginStatement makes them) and the DECLARE go in one exchange.
  const bool begin = tx_ == TxState::kNone;  // a cursor always runs in a transaction
  Frame f = MakeFrame(savepoint_open_, tx_ != TxState::kNone, begin, timeout_ms_, timeout_seconds);
  // A cursor that begins a transaction of cursors of its own needs no
  // savepoint: nothing else is in that transaction to keep when it fails.
  const bool own_transaction = begin && autocommit_mode();
  constexpr std::string_view kSavepoint = "SAVEPOINT cwbsim_stmt; ";
  if (own_transaction && f.savepoint && f.prefix.ends_with(kSavepoint)) {
    f.prefix.resize(f.prefix.size() - kSavepoint.size());
    f.savepoint = false;
  }
  const std::vector<std::string> frame = FrameCommands(f);
  std::vector<std::function<int()>> sends;
  AddCommandSends(frame, &sends);
  sends.emplace_back([&] {
    return PQsendQueryParams(conn_, sql.c_str(), static_cast<int>(values.size()),
                             st.param_oids.data(), values.data(), nullptr, nullptr, 0);
  });
  // The first block, asked for in the same exchange under a savepoint of
  // its own (the frame a fetch after the open would send; none in a
  // transaction of its own), as Fetch asks: one row more than the block
  // takes tells whether it holds the last.
  const bool fetch_first = first_block.has_value() && cursor->engine_hold;
  const Frame ff =
      MakeFrame(f.savepoint, !own_transaction, false, f.timeout_ms, timeout_seconds);
  std::vector<std::string> fetch_frame;
  uint32_t chunk = 0;
  if (fetch_first) {
    uint32_t wanted =
        std::max<uint32_t>(1, kBlockByteBudget / std::max<uint32_t>(st.description.row_size, 1));
    if (*first_block > 0) wanted = std::min(wanted, *first_block);
    chunk = wanted + 1;
    fetch_frame = FrameCommands(ff);
    fetch_frame.push_back("FETCH FORWARD " + std::to_string(chunk) + " FROM " + cursor->quoted);
    AddCommandSends(fetch_frame, &sends);
  }
  savepoint_open_ = false;
  std::vector<ResultPtr> results;
  Pipelined(sends, &results);
  if (!CheckEach(results, frame.size(), &outcome)) {
    timeout_ms_ = -1;
    statement_savepoint_ = false;
    return outcome;
  }
  EnterFrame(f);
  running_sql_ = &st.translated.sql;
  const bool ok =
      Check(frame.size() < results.size() ? results[frame.size()].get() : nullptr, &outcome);
  running_sql_ = nullptr;
  Cursor* opened_cursor = cursor.get();
  if (ok) {
    cursor->generation = tx_generation_;
    cursor->in_cursor_tx = tx_ == TxState::kCursors;
    if (cursor->in_cursor_tx) ++cursors_in_tx_;
    cursors_.emplace(std::string(cursor_name), std::move(cursor));
  }
  EndStatement(ok);
  if (ok && fetch_first) {
    // What the first block's fetch met, as Absorb takes in a block asked for
    // ahead: its frame ran (the open's savepoint released, its own set).
    const size_t at = frame.size() + 1;
    bool fetched = true;
    for (size_t k = 0; fetched && k + 1 < fetch_frame.size(); ++k) {
      fetched = at + k < results.size() &&
                PQresultStatus(results[at + k].get()) == PGRES_COMMAND_OK;
    }
    const size_t rows_at = at + fetch_frame.size() - 1;
    if (fetched) {
      savepoint_open_ = false;
      statement_savepoint_ = ff.savepoint;
      timeout_ms_ = ff.timeout_ms;
      Outcome read;
      running_sql_ = &st.translated.sql;
      const bool read_ok =
          Check(rows_at < results.size() ? results[rows_at].get() : nullptr, &read);
      running_sql_ = nullptr;
      if (!read_ok && !ff.savepoint) {
        // The transaction existed for this cursor alone and the failure
        // ended it in the engine: it goes, and the cursor with it.
        Run("ROLLBACK", nullptr);
        tx_ = TxState::kNone;
        cursors_in_tx_ = 0;
        timeout_ms_ = -1;
        opened_cursor->in_engine = false;
        opened_cursor->in_cursor_tx = false;
      } else {
        EndStatement(read_ok);
      }
      if (read_ok) {
        opened_cursor->prefetched = std::move(results[rows_at]);
        opened_cursor->prefetch_chunk = chunk;
      } else {
        opened_cursor->prefetch_error = std::move(read);
      }
    } else {
      // The frame did not run (the transaction went wrong meanwhile): the
      // first fetch asks on its own and meets what is wrong there.
      timeout_ms_ = -1;
    }
  }
  return outcome;
}

bool LocksRows(std::string_view sql) {
  // Outside literals and quoted names, a FOR UPDATE / FOR SHARE / FOR NO KEY
  // UPDATE / FOR KEY SHARE clause.
  std::string words;
  char quote = 0;
  for (char c : sql) {
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    const bool blank = c == '\'' || c == '"' || std::isspace(static_cast<unsigned char>(c));
    if (c == '\'' || c == '"') quote = c;
    if (blank) {
      if (!words.empty() && words.back() != ' ') words += ' ';
      continue;
    }
    words += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  for (const char* clause : {" FOR UPDATE", " FOR SHARE", " FOR NO KEY UPDATE", " FOR KEY SHARE"}) {
    const size_t p = words.find(clause);
    if (p == std::string::npos) continue;
    const size_t e = p + std::strlen(clause);
    if (e == words.size() || words[e] == ' ' || words[e] == ';') return true;
  }
  return false;
}

bool Job::IsOpen(std::string_view cursor_name) const {
  auto it = cursors_.find(cursor_name);
  return it != cursors_.end() && it->second->alive;
}

void Job::FreeLocators(Cursor* cursor) {
  for (uint32_t l : cursor->locators) lobs_.erase(l);
  cursor->locators.clear();
}

namespace {

// Makes room for `rows` rows in the block (never less than it holds): just
// that much, so a block holds no more memory than the rows it will carry.
// Rows encoded between two reads of what the engine sent (a power of two less one).
constexpr uint32_t kDrainInterval = 255;

void ReserveRows(Block* block, size_t rows, size_t row_size, size_t ncols) {
  const size_t bytes = rows * row_size;
  if (block->rows->size() >= bytes) return;
  block->rows->reserve(bytes);
  block->rows->resize(bytes);
  const size_t indicator_bytes = rows * ncols * sizeof(int16_t);
  block->indicators->reserve(indicator_bytes);
  block->indicators->resize(indicator_bytes);
}

// Gives back what a block holds beyond its bytes: the last, short block of
// a cursor (or an empty one) must not keep the capacity of the full blocks
// before it for as long as the client keeps its data handles.
void ReleaseSpare(std::vector<uint8_t>* bytes) {
  constexpr size_t kKeptSpare = 4096;
  if (bytes->capacity() - bytes->size() > kKeptSpare && bytes->capacity() > 2 * bytes->size()) {
    bytes->shrink_to_fit();
  }
}

void EndBlock(Block* block, size_t rows, size_t row_size, size_t ncols) {
  block->rows->resize(rows * row_size);
  block->indicators->resize(rows * ncols * sizeof(int16_t));
  ReleaseSpare(block->rows);
  ReleaseSpare(block->indicators);
}

}  // namespace

Outcome Job::Fetch(std::string_view cursor_name, uint32_t max_rows, int32_t timeout_seconds,
                   Block* block) {
  Absorb();
  block->row_count = 0;
  block->rows->clear();
  block->indicators->clear();
  auto it = cursors_.find(cursor_name);
  if (it == cursors_.end() || !it->second->alive) {
    EndBlock(block, 0, 0, 0);
    return HostErr(-501, cursor_name);
  }
  Cursor& c = *it->second;
  FreeLocators(&c);
  const Description& desc = c.statement->description;
  const uint32_t row_size = std::max<uint32_t>(desc.row_size, 1);
  uint32_t wanted = std::max<uint32_t>(1, kBlockByteBudget / row_size);
  if (max_rows > 0) wanted = std::min(wanted, max_rows);
  const size_t ncols = desc.columns.size();
  Outcome outcome;
  uint32_t count = 0;
  std::string binary_text;  // a binary value as text
  // How each column of the engine's current answer reaches its slot.
  enum class Route : uint8_t { kText, kBinary, kLocator };
  const PGresult* routed = nullptr;
  std::vector<Route> routes(ncols);
  std::vector<BinaryRoute> binary_routes(ncols);
  std::vector<uint32_t> oids(ncols);
  while (count < wanted) {
    if (!c.pending || c.pending_pos >= PQntuples(c.pending.get())) {
      if (c.done) break;
      c.pending.reset();
      c.pending_pos = 0;
      if (inflight_ == &c) Absorb();  // the rows asked for while the last ones were encoded
      ResultPtr r;
      uint32_t chunk = 0;
      bool ok = true;
      if (c.prefetch_error) {
        outcome = std::move(*c.prefetch_error);
        c.prefetch_error.reset();
        ok = false;
      } else if (c.prefetched) {
        r = std::move(c.prefetched);  // asked for while the client worked
        chunk = c.prefetch_chunk;
      } else {
        // One row more than this block needs: tells whether it is the last.
        chunk = wanted - count + 1;
        Frame f =
            MakeFrame(savepoint_open_, tx_ != TxState::kNone, false, timeout_ms_, timeout_seconds);
        savepoint_open_ = false;
        const std::string fetch = "FETCH FORWARD " + std::to_string(chunk) + " FROM " + c.quoted;
        bool framed = true;
        if (c.binary) {
          // The rows' format is the extended protocol's to say: the frame's
          // commands and the FETCH go as one pipeline.
          const std::vector<std::string> commands = FrameCommands(f);
          std::vector<std::function<int()>> sends;
          AddCommandSends(commands, &sends);
          sends.emplace_back([&] {
            return PQsendQueryParams(conn_, fetch.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1);
          });
          std::vector<ResultPtr> results;
          Pipelined(sends, &results);
          framed = CheckEach(results, commands.size(), &outcome);
          if (framed && commands.size() < results.size()) r = std::move(results[commands.size()]);
        } else {
          r.reset(PQexec(conn_, (f.prefix + fetch).c_str()));
        }
        statement_savepoint_ = f.savepoint;
        running_sql_ = &c.statement->translated.sql;
        ok = framed && Check(r.get(), &outcome);
        running_sql_ = nullptr;
        if (ok) timeout_ms_ = f.timeout_ms;
        EndStatement(ok);
      }
      if (!ok) {
        // The engine cannot continue a cursor whose query failed.
        Discard(&c);
        EndBlock(block, 0, 0, 0);
        return outcome;
      }
      const auto received = static_cast<uint32_t>(PQntuples(r.get()));
      if (received < chunk) c.done = true;
      if (!c.binary && PQnfields(r.get()) > 0) {
        c.binary = true;
        for (int col = 0; col < PQnfields(r.get()); ++col) {
          c.binary = c.binary && ReadsBinary(PQftype(r.get(), col));
        }
      }
      c.pending = std::move(r);
      routed = nullptr;  // a new answer (perhaps where the last one lay)
      if (received == 0) break;
      if (!c.done && inflight_ == nullptr) {
        // The engine produces the next rows while these are encoded: as many
        // as the next block takes beyond what is left of these, and one more
        // to tell whether it holds the last row.
        const uint32_t used = std::min(received, wanted - count);
        const uint32_t left = received - used;
        Prefetch(&c, left < wanted ? wanted - left + 1 : 1, timeout_seconds);
      }
    }
    if (inflight_ != nullptr && (count & kDrainInterval) == kDrainInterval) {
      // Take in what the engine has sent so far, so that it never waits for
      // room in the socket while the block is encoded.
      PQconsumeInput(conn_);
    }
    const PGresult* r = c.pending.get();
    if (r != routed) {
      // Each column's way into its slot, once for each answer of the engine
      // (the first comes as text, the later ones in binary).
      routed = r;
      for (size_t col = 0; col < ncols; ++col) {
        const auto field = static_cast<int>(col);
        const HostDescription& host = desc.columns[col].host;
        oids[col] = PQftype(r, field);
        routes[col] = host.is_locator()          ? Route::kLocator
                      : PQfformat(r, field) != 1 ? Route::kText
                                                 : Route::kBinary;
        binary_routes[col] = routes[col] == Route::kBinary
                                 ? ChooseBinaryRoute(host, oids[col])
                                 : BinaryRoute::kViaText;
      }
    }
    // Room for this row and the rest of the engine's answer, up to the block.
    const auto in_answer = static_cast<uint32_t>(PQntuples(r) - c.pending_pos);
    ReserveRows(block, std::min<size_t>(wanted, static_cast<size_t>(count) + in_answer),
                desc.row_size, ncols);
    const int row = c.pending_pos++;
    uint8_t* row_out = block->rows->data() + static_cast<size_t>(count) * desc.row_size;
    int16_t* ind = reinterpret_cast<int16_t*>(block->indicators->data()) + count * ncols;
    for (size_t col = 0; col < ncols; ++col) {
      const ItemDescription& item = desc.columns[col];
      const auto field = static_cast<int>(col);
      std::span<uint8_t> slot(row_out + item.offset, item.host.RowBytes());
      // Only an empty value can be a null.
      const int length = PQgetlength(r, row, field);
      if (length == 0 && PQgetisnull(r, row, field)) {
        ind[col] = -1;
        std::memset(slot.data(), 0, slot.size());
        continue;
      }
      ind[col] = 0;
      std::string_view value(PQgetvalue(r, row, field), static_cast<size_t>(length));
      CodecStatus cs;
      switch (routes[col]) {
        case Route::kBinary:
          cs = EncodeBinaryValue(binary_routes[col], item.host, oids[col], value,
                                 attributes_.formats, codecs_, slot, &binary_text);
          break;
        case Route::kText:
          cs = EncodeValue(item.host, value, attributes_.formats, codecs_, slot);
          break;
        case Route::kLocator:
          if (PQfformat(r, field) == 1 && oids[col] != kOidText && oids[col] != kOidVarchar &&
              oids[col] != kOidBpchar) {
            cs = BinaryToText(oids[col], value, &binary_text);
            if (cs != CodecStatus::kOk) break;
            value = binary_text;
          }
          cs = StoreLob(item.host, value, &c.locators, slot);
          break;
      }
      if (cs != CodecStatus::kOk) {
        EndBlock(block, 0, 0, 0);
        return MappingError(cs, item.name);
      }
    }
    ++count;
  }
  EndBlock(block, count, desc.row_size, ncols);
  block->row_count = count;
  int left = c.pending ? PQntuples(c.pending.get()) - c.pending_pos : 0;
  if (left <= 0 && !c.done && count > 0 && inflight_ == &c) {
    // The block ended with the rows at hand (the client changed its block
    // size): whether it holds the last row is in the rows asked for next.
    Absorb();
    if (c.prefetched && PQntuples(c.prefetched.get()) == 0) {
      c.prefetched.reset();
      c.done = true;
    }
  }
  const bool last = c.done && left <= 0;
  if (last && c.engine_hold) {
    if (EndsItsTransaction(c)) {
      // The only cursor of a transaction that exists for cursors alone:
      // its portal goes back and the transaction ends in one exchange, so
      // that closing it later asks nothing of the engine. It holds no locks
      // others wait for (a cursor that locks rows is not held), so the
      // answer goes to the client without waiting for the engine's.
      std::string sql = savepoint_open_ ? "RELEASE SAVEPOINT cwbsim_stmt; " : "";
      savepoint_open_ = false;
      SendAhead(sql + "CLOSE " + c.quoted + "; COMMIT");
      c.in_engine = false;
      c.in_cursor_tx = false;
      cursors_in_tx_ = 0;
      tx_ = TxState::kNone;
      timeout_ms_ = -1;
    } else {
      ClosePortal(&c);
    }
  }
  if (!c.done && count == wanted && inflight_ == nullptr && !c.prefetched && !c.prefetch_error) {
    // The engine produces the next block while the client reads this one.
    Prefetch(&c, wanted - static_cast<uint32_t>(std::max(left, 0)) + 1, timeout_seconds);
  }
  if (count == 0) {
    Outcome o = FromHostError(NoDataWarning(cursor_name));
    o.error_class = kClassSql;
    o.return_code = 100;
    o.sqlcode = 100;
    return o;
  }
  if (last) {
    outcome = Outcome{};
    outcome.error_class = kClassSqlParameter;
    outcome.return_code = 701;
  }
  return outcome;
}

CodecStatus Job::StoreLob(const HostDescription& desc, std::string_view value,
                          std::vector<uint32_t>* owner, std::span<uint8_t> slot) {
  std::string bytes;
  if (desc.host_type == HostType::kBlobLocator) {
    const CodecStatus cs = ByteaTextToBytes(value, &bytes);
    if (cs != CodecStatus::kOk) return cs;
  } else {
    Converter* conv = codecs_.ToHost(desc.ccsid);
    if (conv == nullptr) return CodecStatus::kConversion;
    ConvertResult cr;
    bytes = conv->ConvertToString(value, &cr);
    if (cr.status != ConvertStatus::kOk) return CodecStatus::kConversion;
  }
  if (desc.lob_max_length > 0 && bytes.size() > desc.lob_max_length) return CodecStatus::kTooLong;
  const uint32_t locator = NextLocator();
  lobs_.emplace(locator, std::move(bytes));
  owner->push_back(locator);
  std::memcpy(slot.data(), &locator, sizeof(locator));  // the client's byte order
  return CodecStatus::kOk;
}

Outcome Job::RetrieveLob(uint32_t locator, uint32_t offset, uint32_t max_length,
                         std::vector<uint8_t>* out) const {
  out->clear();
  auto it = lobs_.find(locator);
  if (it == lobs_.end()) return HostErr(-423, std::to_string(locator));
  const std::string& v = it->second;
  if (offset < v.size()) {
    const size_t n = std::min<size_t>(max_length, v.size() - offset);
    out->assign(v.begin() + offset, v.begin() + static_cast<std::ptrdiff_t>(offset + n));
  }
  return Outcome{};
}

Outcome Job::Close(std::string_view cursor_name) {
  Absorb();
  auto it = cursors_.find(cursor_name);
  if (it == cursors_.end()) return HostErr(-501, cursor_name);
  const bool was_open = it->second->alive;
  Discard(it->second.get());
  cursors_.erase(it);
  if (!was_open) return HostErr(-501, cursor_name);
  return Outcome{};
}

bool Job::EndsItsTransaction(const Cursor& cursor) const {
  if (!cursor.in_engine || !cursor.in_cursor_tx || tx_ != TxState::kCursors ||
      cursors_in_tx_ != 1 || !result_sets_.empty() || inflight_ != nullptr) {
    return false;
  }
  for (const auto& [name, c] : cursors_) {
    if (c.get() != &cursor && c->alive && (c->in_cursor_tx || !c->engine_hold)) return false;
  }
  return true;
}

void Job::Prefetch(Cursor* c, uint32_t chunk, int32_t timeout_seconds) {
  Frame f = MakeFrame(savepoint_open_, tx_ != TxState::kNone, false, timeout_ms_, timeout_seconds);
  const std::string sql =
      f.prefix + "FETCH FORWARD " + std::to_string(chunk) + " FROM " + c->quoted;
  c->prefetch_pipelined = 0;
  if (c->binary) {
    // The rows' format is the extended protocol's to say: the frame's
    // commands and the FETCH go as one pipeline, collected by Absorb.
    if (PQenterPipelineMode(conn_) == 0) return;
    const std::string fetch = "FETCH FORWARD " + std::to_string(chunk) + " FROM " + c->quoted;
    size_t sent = 0;
    bool all = true;
    for (const std::string& command : FrameCommands(f)) {
      all = all && PQsendQueryParams(conn_, command.c_str(), 0, nullptr, nullptr, nullptr, nullptr,
                                     0) != 0;
      if (all) ++sent;
    }
    all = all && PQsendQueryParams(conn_, fetch.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1) != 0;
    if (all) ++sent;
    if (sent == 0 || PQpipelineSync(conn_) == 0) {
      PQexitPipelineMode(conn_);
      return;  // the next fetch asks itself
    }
    c->prefetch_pipelined = sent;
  } else if (PQsendQuery(conn_, sql.c_str()) == 0) {
    return;  // the next fetch asks itself
  }
  savepoint_open_ = false;
  c->prefetch_chunk = chunk;
  c->prefetch_savepoint = f.savepoint;
  c->prefetch_timeout_ms = f.timeout_ms;
  inflight_ = c;
}

void Job::Absorb() {
  SettlePending();
  if (inflight_ == nullptr) return;
  Cursor* c = inflight_;
  inflight_ = nullptr;
  ResultPtr rows, error;
  // The last good answer is the FETCH's; the first failure stands. A
  // pipeline's answers end with its sync (a null after each statement's).
  const size_t pipelined = c->prefetch_pipelined;
  c->prefetch_pipelined = 0;
  size_t nulls = 0;
  for (;;) {
    PGresult* r = PQgetResult(conn_);
    if (r == nullptr) {
      if (pipelined == 0 || ++nulls > pipelined || PQstatus(conn_) != CONNECTION_OK) break;
      continue;
    }
    const ExecStatusType st = PQresultStatus(r);
    if (st == PGRES_PIPELINE_SYNC) {
      PQclear(r);
      break;
    }
    if (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK) {
      rows.reset(r);
    } else if (!error) {
      error.reset(r);
    } else {
      PQclear(r);
    }
  }
  if (pipelined > 0) PQexitPipelineMode(conn_);
  Outcome outcome;
  if (c->statement) running_sql_ = &c->statement->translated.sql;
  const bool ok = error ? Check(error.get(), &outcome) : Check(rows.get(), &outcome);
  running_sql_ = nullptr;
  statement_savepoint_ = c->prefetch_savepoint;
  if (ok) timeout_ms_ = c->prefetch_timeout_ms;
  EndStatement(ok);
  if (ok) {
    c->prefetched = std::move(rows);
  } else {
    c->prefetch_error = std::move(outcome);
  }
}

void Job::Deallocate(const std::string& pg_name) {
  // Not transactional in the engine, and never fails for a prepared name:
  // it goes with the next pipeline (Pipelined).
  unused_prepared_.push_back(pg_name);
  if (unused_prepared_.size() >= kMaxUnusedPrepared) DeallocateUnused();
}

void Job::ClosePortal(Cursor* c) {
  if (!c->in_engine) return;
  if (inflight_ == c) Absorb();
  std::string sql;
  if (savepoint_open_) sql = "RELEASE SAVEPOINT cwbsim_stmt; ";
  savepoint_open_ = false;
  Run(sql + "CLOSE " + c->quoted, nullptr);
  c->in_engine = false;
}

void Job::Discard(Cursor* c) {
  if (inflight_ == c) Absorb();
  FreeLocators(c);
  c->pending.reset();
  c->prefetched.reset();
  c->prefetch_error.reset();
  c->alive = false;
  ClosePortal(c);
  if (c->in_cursor_tx) {
    c->in_cursor_tx = false;
    if (tx_ == TxState::kCursors && cursors_in_tx_ > 0 && --cursors_in_tx_ == 0) {
      // The transaction only existed for cursors and none is left.
      Run("COMMIT", nullptr);
      tx_ = TxState::kNone;
      timeout_ms_ = -1;
    }
  }
}

// ---- Units of work ---------------------------------------------------------------

void Job::CloseCursorsAtEnd(bool /*commit*/, bool hold) {
  for (auto it = cursors_.begin(); it != cursors_.end();) {
    Cursor& c = *it->second;
    if (!c.alive || c.hold || hold) {
      ++it;
      continue;
    }
    Discard(&c);
    ++it;
  }
}

Outcome Job::Commit(bool hold) {
  Absorb();
  FreeInputLocators({});  // input locators end with the unit of work
  Outcome outcome;
  if (tx_ != TxState::kExplicit) return outcome;  // nothing uncommitted
  savepoint_open_ = false;
  CloseCursorsAtEnd(true, hold);
  if (!Run("COMMIT", &outcome)) return outcome;
  EndOfUnit();
  return outcome;
}

Outcome Job::Rollback(bool hold) {
  Absorb();
  FreeInputLocators({});  // input locators end with the unit of work
  Outcome outcome;
  if (tx_ != TxState::kExplicit) return outcome;
  savepoint_open_ = false;
  CloseCursorsAtEnd(false, hold);
  if (!Run("ROLLBACK", &outcome)) return outcome;
  // The engine drops cursors declared in the transaction it rolled back.
  for (auto& [name, c] : cursors_) {
    if (c->alive && c->generation == tx_generation_) {
      c->in_engine = false;
      Discard(c.get());
    }
  }
  EndOfUnit();
  timeout_ms_ = -1;
  return outcome;
}

void Job::EndOfUnit() {
  tx_ = TxState::kNone;
  for (auto& [name, locators] : call_locators_) {
    for (uint32_t l : locators) lobs_.erase(l);
  }
  call_locators_.clear();
  // A call's result sets end with their unit of work.
  for (auto& [name, c] : cursors_) {
    if (c->alive && !c->engine_hold) {
      c->in_engine = false;
      Discard(c.get());
    }
  }
  result_sets_.clear();
}

}  // namespace cwbsim::host

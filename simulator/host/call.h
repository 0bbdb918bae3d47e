// Procedure calls: the shape of a CALL in the engine's SQL and how its
// arguments line up with the procedure's parameters.
//
// The host's rule: a procedure's refcursor OUT/INOUT parameters are its result
// sets, not markers, so the caller leaves them out; the host puts NULL in their
// places before the engine sees the call (the engine wants every argument).
#ifndef CWBSIM_HOST_CALL_H_
#define CWBSIM_HOST_CALL_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cwbsim::host {

struct CallShape {
  std::string schema;             // engine name, empty when unqualified
  std::string proc;               // engine name
  std::string head;               // "CALL name" as written
  std::vector<std::string> args;  // the caller's arguments, as written
  std::string tail;               // what follows the closing parenthesis
};

// Reads "CALL name[(args)]..." (names plain or double-quoted, arguments split
// at top-level commas, outside literals and parentheses). False when the text
// is not a call of that form.
[[nodiscard]] bool ParseCall(std::string_view sql, CallShape* out);

// A parameter of the procedure: mode 'i', 'o' or 'b' (INOUT), and type OID.
struct ProcParam {
  char mode = 'i';
  uint32_t type = 0;
};

inline constexpr uint32_t kRefcursorOid = 1790;

[[nodiscard]] inline bool IsResultSet(const ProcParam& p) {
  return p.type == kRefcursorOid && (p.mode == 'o' || p.mode == 'b');
}

// Parses the engine's proargmodes text ("{i,o,b}", empty for all IN) and the
// comma-separated type OIDs into parameters; false when they disagree.
[[nodiscard]] bool ParseProcParams(std::string_view modes, std::string_view types,
                                   std::vector<ProcParam>* out);

// An INSERT in the engine's SQL: "INSERT INTO table [(columns)] VALUES (args)".
struct InsertShape {
  std::string table;                 // as written (qualified and quoted as in the SQL)
  std::vector<std::string> columns;  // engine names; empty when none are listed
  std::vector<std::string> args;     // the values of the first row, as written
};

// False when the text is not an INSERT of one VALUES row of that form.
[[nodiscard]] bool ParseInsert(std::string_view sql, InsertShape* out);

// An UPDATE in the engine's SQL: "UPDATE table [[AS] alias] SET col = value,
// ... [WHERE|FROM|RETURNING ...]", read into the table, the assigned columns
// and their values (`columns` and `args` side by side). False when the text
// is not an UPDATE of that form (SET (a, b) = (...) included).
[[nodiscard]] bool ParseUpdate(std::string_view sql, InsertShape* out);

// The marker number ($n) when `arg` is exactly one marker, else 0.
[[nodiscard]] int MarkerOf(std::string_view arg);

}  // namespace cwbsim::host

#endif  // CWBSIM_HOST_CALL_H_

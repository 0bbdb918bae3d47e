// Reading the driver's failure texts: the SQL message a server sent (message
// id, SQLSTATE, first- and second-level text) apart from the Client Access
// entry and return code around it.
#ifndef DBXSQL_DRIVER_MESSAGE_H_
#define DBXSQL_DRIVER_MESSAGE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dbxsql {

struct SqlMessage {
  std::string message_id;    // "SQL0204"
  std::string sqlstate;      // "42704"; empty when the code is not one dbxsql knows
  std::string text;          // the first-level text
  std::string second_level;  // cause and recovery; may be empty
  std::optional<int32_t> sqlcode;

  // "SQL0204 [42704] CUSTOMERS in SAMPLE type *FILE not found."
  [[nodiscard]] std::string Headline() const;
};

// The server's message in a failure text of the driver, when it holds one
// (a "Message id:" line followed by the texts).
[[nodiscard]] std::optional<SqlMessage> FindSqlMessage(std::string_view driver_text);

// DB2 for i's SQLSTATE for an SQLCODE; empty for a code not in the table.
[[nodiscard]] std::string_view SqlStateOf(int32_t sqlcode);

}  // namespace dbxsql

#endif  // DBXSQL_DRIVER_MESSAGE_H_

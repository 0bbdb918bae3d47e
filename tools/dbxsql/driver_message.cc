#include "driver_message.h"

#include <algorithm>
#include <vector>

#include "value_text.h"

namespace dbxsql {
namespace {

struct StateOfCode {
  int32_t sqlcode;
  const char* sqlstate;
};

// From the SQL messages and codes of DB2 for i, in the order of the codes.
constexpr StateOfCode kStates[] = {
    {-7008, "55019"}, {-7007, "51021"}, {-952, "57014"}, {-913, "57033"}, {-904, "57011"},
    {-901, "58004"},  {-811, "21000"},  {-803, "23505"}, {-802, "22003"}, {-666, "57005"},
    {-612, "42711"},  {-601, "42710"},  {-551, "42501"}, {-545, "23513"}, {-532, "23504"},
    {-530, "23503"},  {-518, "07003"},  {-507, "24501"}, {-504, "34000"}, {-502, "24502"},
    {-501, "24501"},  {-478, "42893"},  {-440, "42884"}, {-423, "0F001"}, {-420, "22018"},
    {-418, "42610"},  {-408, "42821"},  {-407, "23502"}, {-404, "22001"}, {-401, "42818"},
    {-330, "22021"},  {-313, "07001"},  {-302, "22001"}, {-206, "42703"}, {-204, "42704"},
    {-203, "42702"},  {-199, "42601"},  {-198, "42617"}, {-181, "22007"}, {-180, "22007"},
    {-122, "42803"},  {-117, "42802"},  {-104, "42601"}, {-84, "42612"},  {100, "02000"},
};

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return lines;
}

}  // namespace

std::string_view SqlStateOf(int32_t sqlcode) {
  for (const auto& s : kStates) {
    if (s.sqlcode == sqlcode) return s.sqlstate;
  }
  return {};
}

std::string SqlMessage::Headline() const {
  std::string line = message_id;
  if (!sqlstate.empty()) line += " [" + sqlstate + "]";
  if (!text.empty()) line += " " + text;
  return line;
}

std::optional<SqlMessage> FindSqlMessage(std::string_view driver_text) {
  const std::vector<std::string_view> lines = Lines(driver_text);
  constexpr std::string_view kId = "Message id: ";
  constexpr std::string_view kServer = "Server error class ";
  SqlMessage m;
  size_t at = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = Trimmed(lines[i]);
    if (line.rfind(kServer, 0) == 0) {
      const size_t code = line.find(" code ");
      if (code != std::string_view::npos) {
        if (auto n = ParseInt64(std::string(Trimmed(line.substr(code + 6))))) {
          m.sqlcode = static_cast<int32_t>(*n);
        }
      }
    } else if (line.rfind(kId, 0) == 0) {
      m.message_id = std::string(Trimmed(line.substr(kId.size())));
      at = i;
      break;
    }
  }
  if (at == lines.size() || m.message_id.empty()) return std::nullopt;
  size_t i = at + 1;
  while (i < lines.size() && Trimmed(lines[i]).empty()) ++i;
  if (i < lines.size()) m.text = std::string(Trimmed(lines[i++]));
  for (; i < lines.size(); ++i) {
    const std::string_view line = Trimmed(lines[i]);
    if (line.empty()) continue;
    if (!m.second_level.empty()) m.second_level += "\n";
    m.second_level += std::string(line);
  }
  if (m.sqlcode && *m.sqlcode != 0) {
    m.sqlstate = std::string(SqlStateOf(*m.sqlcode));
  } else if (m.message_id.size() == 7 && m.message_id.rfind("SQL", 0) == 0) {
    // The id names the code when the server line is missing: SQL0204 is -204.
    if (auto n = ParseInt64(m.message_id.substr(3))) {
      m.sqlstate = std::string(SqlStateOf(static_cast<int32_t>(-*n)));
    }
  }
  return m;
}

}  // namespace dbxsql

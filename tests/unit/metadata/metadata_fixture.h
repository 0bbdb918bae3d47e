// Fixture of the metadata tests against the scripted fake: a connection, a
// metadata object of it, the catalog statements the driver sends, and
// builders for the rows the scripted server returns.
#ifndef DBX_TESTS_UNIT_METADATA_METADATA_FIXTURE_H_
#define DBX_TESTS_UNIT_METADATA_METADATA_FIXTURE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "metadata/metadata.h"
#include "statement_fixture.h"

namespace dbx::test {

// One cell of a scripted row: NULL, a number or a text.
using Cell = std::variant<std::monostate, int32_t, std::string>;

inline FakeColumn IntColumn(std::string name) {
  return FakeColumn{.name = std::move(name), .sql_type = 497};
}
inline FakeColumn ShortColumn(std::string name) {
  return FakeColumn{.name = std::move(name),
                    .host_type = CWB_PC_SHORT,
                    .sql_type = 501,
                    .host_length = 2,
                    .sql_length = 2};
}
inline FakeColumn TextColumn(std::string name, uint32_t length = 20) {
  return FakeColumn{.name = std::move(name),
                    .host_type = CWB_PC_VARSTRING,
                    .sql_type = 449,
                    .host_length = length + 2,
                    .sql_length = length,
                    .ccsid = 37};
}

// The rows in host format with their indicators, as one block.
inline FakeBlock Rows(const std::vector<FakeColumn>& columns,
                      const std::vector<std::vector<Cell>>& rows) {
  std::string data;
  std::string indicators;
  for (const auto& row : rows) {
    for (size_t i = 0; i < columns.size(); ++i) {
      const FakeColumn& c = columns[i];
      const Cell cell = i < row.size() ? row[i] : Cell{};
      const int16_t indicator = std::holds_alternative<std::monostate>(cell) ? -1 : 0;
      indicators.append(reinterpret_cast<const char*>(&indicator), 2);
      std::string value;
      if (c.host_type == CWB_PC_VARSTRING) {
        const std::string text =
            std::holds_alternative<std::string>(cell) ? std::get<std::string>(cell) : std::string();
        value = Be16(static_cast<uint16_t>(text.size())) + Ebcdic(text);
      } else if (std::holds_alternative<int32_t>(cell)) {
        const auto n = static_cast<uint32_t>(std::get<int32_t>(cell));
        value = c.host_type == CWB_PC_SHORT ? Be16(static_cast<uint16_t>(n)) : Be32(n);
      }
      value.resize(c.RowLength(), '\0');
      data += value;
    }
  }
  return FakeBlock{data, indicators};
}

class MetaDataTest : public StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    fake_.On("cwbDB_SetStatementText", [this](FakeCall& c) {
      statements_.emplace_back(c.Arg<const char*>(1));
      return c.Default();
    });
  }
  void TearDown() override {
    cursor_.Reset();
    if (metadata_ != nullptr) metadata_->Release();
    metadata_ = nullptr;
    StatementTest::TearDown();
  }
  // Connects with `parameters` and makes the metadata object.
  void Open(const char* parameters = nullptr) {
    Connect(parameters);
    ISQLMetaData* metadata = nullptr;
    ASSERT_EQ(connection_->getSQLMetaData(&metadata), DBXERR_NONE);
    metadata_ = static_cast<TTarnSQLMetaData*>(metadata);
  }
  // The next prepare describes `columns` and delivers `blocks`.
  void Script(std::vector<FakeColumn> columns, std::vector<FakeBlock> blocks = {}) {
    FakeResultSet set{std::move(columns), {}};
    for (FakeBlock& b : blocks) set.blocks.push_back(std::move(b));
    server_->result_sets.push_back(std::move(set));
  }
  // The statement text sent by the latest catalog query.
  std::string LastStatement() const { return statements_.empty() ? "" : statements_.back(); }
  // Reads text column `column` of the cursor's current row.
  std::string Text(uint16_t column) {
    char buffer[512];
    int32_t blank = 0;
    const SQLResult r = cursor_->getString(column, buffer, &blank);
    if (r != DBXERR_NONE) return "<" + std::to_string(r) + ">";
    return blank != 0 ? "<null>" : buffer;
  }
  std::optional<int32_t> Long(uint16_t column) {
    int32_t value = 0;
    int32_t blank = 0;
    EXPECT_EQ(cursor_->getLong(column, &value, &blank), DBXERR_NONE);
    if (blank != 0) return std::nullopt;
    return value;
  }

  TTarnSQLMetaData* metadata_ = nullptr;
  CursorRef cursor_;
  std::vector<std::string> statements_;
};

}  // namespace dbx::test

#endif  // DBX_TESTS_UNIT_METADATA_METADATA_FIXTURE_H_

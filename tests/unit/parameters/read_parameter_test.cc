// getParameter and ReadParameter: output and input/output values after a
// procedure call, refusals for input-only markers and numbers outside the
// markers, blank before any execution, and reads shorter than the value.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "parameter_test_support.h"

namespace dbx::test {
namespace {

class ReadParameterTest : public StatementTest {
 protected:
  // CALL P1(?, ?, ?): an INTEGER output, a CHAR(10) input/output and an
  // INTEGER input marker; the call returns `indicators` for them.
  TTarnSQLCommand& Called(std::string_view indicators, bool execute = true) {
    server_->result_sets.push_back({});
    FakeColumn out = Integer();
    out.input = false;
    FakeColumn in_out = Char(10);
    in_out.input_output = true;
    server_->markers = {out, in_out, Integer()};
    server_->output_data = Be32(42) + Ebcdic("HELLO     ") + Be32(0);
    server_->output_indicators = Indicators(indicators);
    TTarnSQLCommand& command = NewCommand();
    EXPECT_EQ(command.SetOption(kCommandStoredProc, 1), DBXERR_NONE);
    EXPECT_EQ(command.prepare("P1", 3), DBXERR_NONE) << TakeError();
    if (execute) {
      CursorRef cursor;
      EXPECT_EQ(command.execute(cursor.out()), DBXERR_NONE) << TakeError();
    }
    return command;
  }
};

TEST_F(ReadParameterTest, OutputAndInputOutputValuesAfterTheCall) {
  Connect();
  TTarnSQLCommand& command = Called("000");
  int32_t number = 0;
  int32_t blank = 7;
  EXPECT_EQ(command.getParameter(1, 0, &number, 4, &blank), DBXERR_NONE) << TakeError();
  EXPECT_EQ(number, 42);
  EXPECT_EQ(blank, 0);
  std::array<char, 16> text{};
  EXPECT_EQ(command.getParameter(2, 0, text.data(), 16, &blank), DBXERR_NONE) << TakeError();
  EXPECT_STREQ(text.data(), "HELLO     ");
  // The flat API's path: another field type than the marker's own.
  double real = 0;
  EXPECT_EQ(command.ReadParameter(1, 0, fldFLOAT, &real, 8, &blank), DBXERR_INVALIDXLATION);
  int64_t wide = 0;
  EXPECT_EQ(command.ReadParameter(1, 0, fldINT64, &wide, 8, &blank), DBXERR_NONE);
  EXPECT_EQ(wide, 42);
}

TEST_F(ReadParameterTest, InputOnlyMarkersAndOtherNumbersAre9) {
  Connect();
  TTarnSQLCommand& command = Called("000");
  int32_t number = 0;
  int32_t blank = 0;
  EXPECT_EQ(command.getParameter(3, 0, &number, 4, &blank), DBXERR_INVALIDPARAM);
  EXPECT_EQ(command.getParameter(0, 0, &number, 4, &blank), DBXERR_INVALIDPARAM);
  EXPECT_EQ(command.getParameter(4, 0, &number, 4, &blank), DBXERR_INVALIDPARAM);
  EXPECT_EQ(command.ReadParameter(3, 0, fldINT32, &number, 4, &blank), DBXERR_INVALIDPARAM);
  EXPECT_EQ(command.ReadParameter(1, 0, fldINT32, &number, 4, nullptr), DBXERR_INVALIDPARAM);
}

TEST_F(ReadParameterTest, BeforeAnyExecutionTheValueIsBlank) {
  Connect();
  TTarnSQLCommand& command = Called("000", /*execute=*/false);
  int32_t number = 5;
  int32_t blank = 0;
  EXPECT_EQ(command.getParameter(1, 0, &number, 4, &blank), DBXERR_NONE);
  EXPECT_EQ(blank, -1);
  EXPECT_EQ(number, 5);
}

TEST_F(ReadParameterTest, AShortReadWritesExactlyLengthBytes) {
  Connect();
  TTarnSQLCommand& command = Called("000");
  std::array<char, 8> text;
  text.fill('#');
  int32_t blank = 0;
  EXPECT_EQ(command.ReadParameter(2, 0, fldZSTRING, text.data(), 4, &blank), DBXERR_NONE);
  EXPECT_EQ(std::string(text.data(), 8), "HELL####");
  // Exactly the host length: the terminating zero still needs room.
  std::array<char, 12> exact;
  exact.fill('#');
  EXPECT_EQ(command.ReadParameter(2, 0, fldZSTRING, exact.data(), 10, &blank), DBXERR_NONE);
  EXPECT_EQ(std::string(exact.data(), 12), "HELLO     ##");
}

TEST_F(ReadParameterTest, AShortReadOfNullGivesZerosNotEarlierMemory) {
  Connect();
  TTarnSQLCommand& command = Called("010");
  std::array<char, 6> text;
  text.fill('#');
  int32_t blank = 0;
  EXPECT_EQ(command.ReadParameter(2, 0, fldZSTRING, text.data(), 4, &blank), DBXERR_NONE);
  EXPECT_EQ(blank, -1);
  EXPECT_EQ(std::string(text.data(), 6), std::string(4, '\0') + "##");
}

}  // namespace
}  // namespace dbx::test

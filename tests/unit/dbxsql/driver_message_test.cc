#include "driver_message.h"

#include <gtest/gtest.h>

#include <string>

namespace dbxsql {
namespace {

// The shape the driver gives a database failure: lines ended by carriage
// returns, the server's class and code, then the message id and its texts.
const std::string kPrepareFailure =
    "cwbDB_PrepareDescribe returned error code 6036.\r\rServer error class 1 code -204\r\r"
    "Message id: SQL0204\rCUSTOMERS in SAMPLE type *FILE not found.\r"
    "Cause . . . . . :   CUSTOMERS in SAMPLE type *FILE was not found.";

TEST(DriverMessage, ServerMessageWithItsSqlstate) {
  const auto m = FindSqlMessage(kPrepareFailure);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->Headline(), "SQL0204 [42704] CUSTOMERS in SAMPLE type *FILE not found.");
  EXPECT_EQ(m->sqlcode, -204);
  EXPECT_EQ(m->second_level, "Cause . . . . . :   CUSTOMERS in SAMPLE type *FILE was not found.");
}

TEST(DriverMessage, SqlstateFromTheIdWhenTheCodeLineIsMissing) {
  const auto m = FindSqlMessage("x returned error code 6036.\nMessage id: SQL0803\nDuplicate key.");
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->Headline(), "SQL0803 [23505] Duplicate key.");
}

TEST(DriverMessage, UnknownCodesAndOtherFailures) {
  // A code outside the table keeps its id and text, without a state.
  const auto odd =
      FindSqlMessage("Server error class 1 code -9999\rMessage id: SQL9999\rSomething odd.");
  ASSERT_TRUE(odd.has_value());
  EXPECT_EQ(odd->Headline(), "SQL9999 Something odd.");
  // A failure of Client Access itself holds no server message.
  EXPECT_FALSE(FindSqlMessage("cwbCO_Connect returned error code 4019.\r\rSystem X cannot be "
                              "reached")
                   .has_value());
  EXPECT_FALSE(FindSqlMessage("").has_value());
  EXPECT_FALSE(FindSqlMessage("Message id: ").has_value());
}

}  // namespace
}  // namespace dbxsql

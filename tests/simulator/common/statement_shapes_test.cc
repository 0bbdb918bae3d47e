// The host's reading of the engine's INSERT, UPDATE and CALL texts: which
// column or parameter each marker stands for.
#include <gtest/gtest.h>

#include "simulator/host/call.h"
#include "param_name.h"

namespace cwbsim::host {
namespace {

struct UpdateCase {
  const char* sql;
  bool ok;
  const char* table;
  std::vector<std::string> columns, args;
};

class UpdateShape : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(UpdateShape, ReadsTheAssignments) {
  const UpdateCase& c = GetParam();
  InsertShape shape;
  ASSERT_EQ(ParseUpdate(c.sql, &shape), c.ok) << c.sql;
  if (!c.ok) return;
  EXPECT_EQ(shape.table, c.table);
  EXPECT_EQ(shape.columns, c.columns);
  EXPECT_EQ(shape.args, c.args);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, UpdateShape,
    ::testing::Values(
        UpdateCase{"UPDATE t SET c = $1 WHERE id = $2", true, "t", {"c"}, {"$1"}},
        UpdateCase{"update lib.\"T x\" as q set a = $1, \"B\" = coalesce($2, 'x,y') where q.a = 1",
                   true,
                   "lib.\"T x\"",
                   {"a", "B"},
                   {"$1", "coalesce($2, 'x,y')"}},
        UpdateCase{"UPDATE t SET a = 'WHERE', b = (SELECT 1 FROM u WHERE u.x = 2) FROM u",
                   true,
                   "t",
                   {"a", "b"},
                   {"'WHERE'", "(SELECT 1 FROM u WHERE u.x = 2)"}},
        UpdateCase{"UPDATE t SET a = $1 RETURNING a", true, "t", {"a"}, {"$1"}},
        // Forms the host leaves to the engine's inference.
        UpdateCase{"UPDATE t SET (a, b) = ($1, $2)", false, "", {}, {}},
        UpdateCase{"UPDATE t SET a = 'open", false, "", {}, {}},
        UpdateCase{"UPDATE t SET", false, "", {}, {}}, UpdateCase{"UPDATE", false, "", {}, {}},
        UpdateCase{"DELETE FROM t WHERE a = $1", false, "", {}, {}}),
                         ::dbxtest::CaseName());

TEST(InsertShape, ColumnsAndValues) {
  InsertShape shape;
  ASSERT_TRUE(ParseInsert("INSERT INTO lib.t (a, \"B\") VALUES ($1, 'a)b')", &shape));
  EXPECT_EQ(shape.table, "lib.t");
  EXPECT_EQ(shape.columns, (std::vector<std::string>{"a", "B"}));
  EXPECT_EQ(shape.args, (std::vector<std::string>{"$1", "'a)b'"}));
  EXPECT_EQ(MarkerOf(shape.args[0]), 1);
  EXPECT_EQ(MarkerOf(shape.args[1]), 0);
  EXPECT_FALSE(ParseInsert("INSERT INTO t SELECT * FROM u", &shape));
}

}  // namespace
}  // namespace cwbsim::host

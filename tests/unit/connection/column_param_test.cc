#include "statements/column_param.h"

#include <gtest/gtest.h>

namespace dbx {
namespace {

TEST(ColumnParamsTest, NewEntriesAreZeroAndKeptEntriesKeepTheirValues) {
  TColumnParams params;
  params.SetCount(2);
  params[0].Name = "A";
  params[0].HostLength = 4;
  params.SetCount(3);
  EXPECT_EQ(params[0].Name, "A");
  const TColumnParam& fresh = params[2];
  EXPECT_EQ(fresh.Name, "");
  EXPECT_EQ(fresh.FieldType, 0);
  EXPECT_EQ(fresh.LobData, nullptr);
  EXPECT_EQ(fresh.LobDataHandle, 0u);
  EXPECT_FALSE(fresh.IsParam);
  params.Clear();
  EXPECT_TRUE(params.Empty());
}

TEST(ColumnParamsTest, OffsetsFollowTheHostLengths) {
  TColumnParams columns;
  columns.SetCount(4);
  const uint32_t lengths[] = {4, 10, 0, 8};
  for (size_t i = 0; i < columns.Count(); ++i) columns[i].HostLength = lengths[i];
  EXPECT_EQ(columns.AssignOffsets(), 22u);
  EXPECT_EQ(columns[0].Offset, 0u);
  EXPECT_EQ(columns[1].Offset, 4u);
  EXPECT_EQ(columns[2].Offset, 14u);
  EXPECT_EQ(columns[3].Offset, 14u);
  EXPECT_EQ(columns[3].Index, 3);
}

}  // namespace
}  // namespace dbx

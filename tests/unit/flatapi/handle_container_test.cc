// THandleContainer: numbering, reuse of emptied slots, registering nothing,
// handles outside the table, and several threads at once.
#include "flatapi/handle_container.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace dbx {
namespace {

TEST(HandleContainerTest, HandlesCountFromZeroAndEmptiedSlotsAreReused) {
  THandleContainer<int> table;
  int a = 1, b = 2, c = 3;
  EXPECT_EQ(table.Register(&a), 0);
  EXPECT_EQ(table.Register(&b), 1);
  table.Unregister(0);
  EXPECT_EQ(table.Lookup(0), nullptr);
  EXPECT_EQ(table.Lookup(1), &b) << "handles are never renumbered";
  EXPECT_EQ(table.Register(&c), 0);
  EXPECT_EQ(table.Register(&a), 2);
  EXPECT_EQ(table.SlotCount(), 3u);
}

// The lowest empty slot is always the one handed out, however slots were
// emptied (Unregister, Take, TakeIf) and in whatever order.
TEST(HandleContainerTest, TheLowestEmptySlotComesFirst) {
  THandleContainer<int> table;
  int v[8] = {};
  for (int i = 0; i < 8; ++i) ASSERT_EQ(table.Register(&v[i]), i);
  table.Unregister(5);
  (void)table.Take(2);
  std::vector<int*> taken;
  table.TakeIf([&v](const int& x) { return &x == &v[6] || &x == &v[4]; }, &taken);
  for (int32_t want : {2, 4, 5, 6, 8, 9}) EXPECT_EQ(table.Register(&v[0]), want);
  table.Unregister(9);
  table.Unregister(0);
  EXPECT_EQ(table.Register(nullptr), 0);
  EXPECT_EQ(table.Register(&v[1]), 0) << "registering nothing kept the slot free";
  EXPECT_EQ(table.Register(&v[1]), 9);
}

TEST(HandleContainerTest, RegisteringNothingLeavesTheSlotFree) {
  THandleContainer<int> table;
  int a = 1;
  EXPECT_EQ(table.Register(nullptr), 0);
  EXPECT_EQ(table.Lookup(0), nullptr);
  EXPECT_EQ(table.Register(&a), 0) << "the same handle is handed out again";
}

TEST(HandleContainerTest, HandlesOutsideTheTableNameNothing) {
  THandleContainer<int> table;
  int a = 1;
  ASSERT_EQ(table.Register(&a), 0);
  for (int32_t h : {-1, 1, 99, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(table.Lookup(h), nullptr) << h;
    EXPECT_EQ(table.Take(h), nullptr) << h;
    table.Unregister(h);
  }
  EXPECT_EQ(table.Lookup(0), &a);
  EXPECT_EQ(table.SlotCount(), 1u);
}

TEST(HandleContainerTest, TakeAndTakeIfEmptyTheirSlots) {
  THandleContainer<int> table;
  int v[4] = {10, 11, 12, 13};
  for (int& x : v) (void)table.Register(&x);
  EXPECT_EQ(table.Take(1), &v[1]);
  EXPECT_EQ(table.Take(1), nullptr) << "a second free finds nothing";
  std::vector<int*> taken;
  table.TakeIf([](const int& x) { return x % 2 == 0; }, &taken);
  EXPECT_EQ(taken, (std::vector<int*>{&v[0], &v[2]}));
  std::vector<int*> found;
  table.FindIf([](const int&) { return true; }, &found);
  EXPECT_EQ(found, (std::vector<int*>{&v[3]}));
  EXPECT_EQ(table.Lookup(3), &v[3]);
}

TEST(HandleContainerTest, ThreadsRegisteringAtOnceGetDistinctHandles) {
  THandleContainer<int> table;
  constexpr int kThreads = 8;
  constexpr int kEach = 500;
  std::vector<int> objects(kThreads * kEach);
  std::vector<std::vector<int32_t>> handles(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        const int32_t h = table.Register(&objects[t * kEach + i]);
        handles[t].push_back(h);
        if (i % 3 == 0) {
          table.Unregister(h);
          handles[t].back() = table.Register(&objects[t * kEach + i]);
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  std::set<int32_t> all;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kEach; ++i) {
      EXPECT_EQ(table.Lookup(handles[t][i]), &objects[t * kEach + i]);
      all.insert(handles[t][i]);
    }
  }
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
  EXPECT_EQ(table.SlotCount(), static_cast<size_t>(kThreads * kEach));
}

}  // namespace
}  // namespace dbx

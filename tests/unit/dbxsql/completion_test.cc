#include "completion.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace dbxsql {
namespace {

// A catalog of two libraries; it counts what it is asked.
struct FakeCatalog {
  std::vector<std::string> libraries = {"SAMPLE", "SALES"};
  std::vector<std::string> tables = {"CUSTOMERS", "ORDERS"};
  std::map<std::string, std::vector<std::string>> tables_of = {
      {"SAMPLE", {"CUSTOMERS", "CUSTOMER_TOTALS", "ORDERS"}}, {"SALES", {}}};
  std::map<std::string, std::vector<std::string>> columns_of = {
      {"SAMPLE.CUSTOMERS", {"CUSTNO", "CITY"}}};
  std::vector<std::string> none;
  std::vector<std::string> asked_columns;

  CompletionSource Source() {
    CompletionSource s;
    s.libraries = [this]() -> const std::vector<std::string>& { return libraries; };
    s.tables = [this]() -> const std::vector<std::string>& { return tables; };
    s.tables_of = [this](const std::string& l) -> const std::vector<std::string>& {
      auto it = tables_of.find(l);
      return it == tables_of.end() ? none : it->second;
    };
    s.columns_of = [this](const std::string& t) -> const std::vector<std::string>& {
      asked_columns.push_back(t);
      auto it = columns_of.find(t);
      return it == columns_of.end() ? none : it->second;
    };
    return s;
  }
};

TEST(Completion, WhatCompletesWhere) {
  const struct {
    const char* before;
    const char* word;
    std::vector<std::string> expected;
  } kCases[] = {
      {"\\ta", "\\ta", {"\\tables"}},
      {"  \\c", "\\c", {"\\call", "\\columns", "\\commit"}},
      {"select \\d", "\\d", {}},  // a command only at the start of a line
      {"select * from sample.cust", "sample.cust", {"sample.CUSTOMERS", "sample.CUSTOMER_TOTALS"}},
      {"select * from SALES.", "SALES.", {}},
      {"sel", "sel", {"select"}},
      {"SEL", "SEL", {"SELECT"}},
      {"select * from SA", "SA", {"SAMPLE", "SALES"}},
      {"select * from ORD", "ORD", {"ORDER", "ORDERS"}},
      {"select C from SAMPLE.CUSTOMERS where C", "C",
       {"CALL", "CASE", "CAST", "COMMIT", "COUNT", "CREATE", "CUSTNO", "CITY", "CUSTOMERS"}},
  };
  for (const auto& c : kCases) {
    FakeCatalog catalog;
    EXPECT_EQ(CompletionCandidates(catalog.Source(), c.before, c.before, c.word), c.expected)
        << c.before;
  }
}

TEST(Completion, ColumnsOfTheTablesTheLineNamesAfterTheCursorToo) {
  FakeCatalog catalog;
  const std::string line = "select CU from SAMPLE.ORDERS o, sample.customers c";
  EXPECT_EQ(CompletionCandidates(catalog.Source(), "select CU", line, "CU"),
            (std::vector<std::string>{"CUSTNO", "CUSTOMERS"}));
  EXPECT_EQ(catalog.asked_columns,
            (std::vector<std::string>{"SAMPLE.ORDERS", "SAMPLE.CUSTOMERS"}));
  // The word being typed is no table to ask about.
  catalog.asked_columns.clear();
  (void)CompletionCandidates(catalog.Source(), "select SAMPLE.ORD", "select SAMPLE.ORD", "SAMPLE.ORD");
  EXPECT_TRUE(catalog.asked_columns.empty());
}

}  // namespace
}  // namespace dbxsql

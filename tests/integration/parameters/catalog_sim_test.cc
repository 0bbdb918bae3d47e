// Catalog requests through the built driver against the simulated host:
// each kind through prepare, execute and next.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "query_host.h"

namespace dbx::query_test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

class CatalogSimTest : public QueryTest {
 protected:
  // The first column of every row of catalog request `text`, or the
  // prepare result and error text when it fails.
  std::vector<std::string> FirstColumn(const std::string& text, uint16_t column = 1) {
    std::vector<std::string> values;
    Ref<ISQLCommand> command;
    EXPECT_EQ(connection_->getSQLCommand(command.Out()), DBXERR_NONE);
    const SQLResult r = command->prepare(text.c_str(), 0);
    if (r != DBXERR_NONE) return {"prepare " + std::to_string(r) + ": " + ErrorText(command.get())};
    Ref<ISQLCursor> cursor;
    const SQLResult e = command->execute(cursor.Out());
    if (e != DBXERR_NONE) return {"execute " + std::to_string(e) + ": " + ErrorText(command.get())};
    if (!cursor) return {"no cursor"};
    SQLResult n;
    while ((n = cursor->next()) == DBXERR_NONE)
      values.push_back(ReadAs(cursor.get(), column, fldZSTRING));
    EXPECT_EQ(n, DBXERR_EOF) << ErrorText(command.get());
    return values;
  }
  void MakeFiles() {
    Exec("CREATE TABLE " + Table("ORDERS") + " (ORDERNO INTEGER NOT NULL, ITEM VARCHAR(20))");
    Exec("CREATE TABLE " + Table("ITEMS") + " (ITEM VARCHAR(20))");
  }
};

TEST_F(CatalogSimTest, LibraryInLowerCaseKeywords) {
  EXPECT_THAT(FirstColumn("catalog library Retrieve(library) Library(QGPL)"),
              ElementsAre("0:QGPL      "));
  // The library name is a CHAR(10) of the host: the test library's name
  // is longer and comes back cut.
  EXPECT_THAT(FirstColumn("CATALOG Retrieve(LIBRARY) Library( " + library_ + " )"),
              ElementsAre("0:" + library_.substr(0, 10)));
}

TEST_F(CatalogSimTest, FilesOfALibrary) {
  MakeFiles();
  EXPECT_THAT(FirstColumn("CATALOG Retrieve(File) Library(" + library_ + ") File(*ALL)", 2),
              ::testing::UnorderedElementsAre("0:ITEMS", "0:ORDERS"));
  // FILE( found inside LongFile(: the long name restricts the file too.
  EXPECT_THAT(FirstColumn("CATALOG Retrieve(File) Library(" + library_ + ") LongFile(ORD*)", 2),
              ElementsAre("0:ORDERS"));
}

TEST_F(CatalogSimTest, FieldsAndMembersOfAFile) {
  MakeFiles();
  EXPECT_THAT(
      FirstColumn("CATALOG Retrieve(Field) Library(" + library_ + ") File(ORDERS) Field(*ALL)", 3),
      ElementsAre("0:ORDERNO", "0:ITEM"));
  EXPECT_THAT(FirstColumn("CATALOG Retrieve(Member) Library(" + library_ + ") File(ORDERS)", 2),
              ElementsAre("0:ORDERS"));
}

TEST_F(CatalogSimTest, KindsTheHostKeepsNothingForGiveNoRows) {
  for (const char* kind : {"SQLPackage", "PackageStatement", "PrimaryKey", "RDB", "RecordFormat",
                           "SpecialColumn", "Index", "ForeignKey"}) {
    SCOPED_TRACE(kind);
    const auto rows = FirstColumn(std::string("CATALOG Retrieve(") + kind + ") Library(" +
                                  library_ + ") File(ORDERS)");
    // No rows, or a clear failure (the request has no described answer to
    // run); never a crash.
    if (!rows.empty()) {
      EXPECT_THAT(rows[0], ::testing::AnyOf(::testing::StartsWith("prepare 256: "),
                                            ::testing::StartsWith("execute 256: ")));
    }
  }
}

TEST_F(CatalogSimTest, WithoutRetrieveIs5) {
  EXPECT_THAT(FirstColumn("CATALOG Library(QGPL)"),
              ElementsAre(::testing::StartsWith("prepare 5")));
  EXPECT_THAT(FirstColumn("CATALOG Retrieve(library Library(QGPL)"),
              ElementsAre(::testing::StartsWith("prepare 5")));
}

}  // namespace
}  // namespace dbx::query_test

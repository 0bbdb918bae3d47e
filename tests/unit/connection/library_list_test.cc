// The library list connect builds: *LIBL and *USRLIBL replaced by the
// server's lists, read through a catalog request in CCSID 37.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "unit/connection/connection_fixture.h"

namespace dbx::test {
namespace {

using Strings = std::vector<std::string>;
using ::testing::IsEmpty;

constexpr uint32_t kRowSize = 12;  // CHAR(10) library name and two more bytes

// A host that answers library list requests: rows of CHAR(10) names in
// CCSID 37, each padded to kRowSize bytes.
class LibraryListTest : public ConnectionTest {
 protected:
  void SetUp() override {
    Bind();
    fake_.On("cwbDB_SetLibraryNameA", [this](FakeCall& call) {
      requested_[call.Arg<cwb_Handle>(0)] = call.Arg<const char*>(1);
      return 0u;
    });
    fake_.On("cwbDB_ReturnData", [this](FakeCall& call) {
      data_[call.Arg<cwb_Handle>(0)] = call.Arg<cwb_Handle>(1);
      return 0u;
    });
    fake_.On("cwbDB_GetRowSize", [](FakeCall& call) {
      call.SetOut<uint32_t>(2, kRowSize);
      return 0u;
    });
    fake_.On("cwbDB_RetrieveLibraryInformation", [this](FakeCall& call) {
      const cwb_Handle request = call.Arg<cwb_Handle>(0);
      EXPECT_EQ(call.Arg<uint32_t>(1), 0x01000000u);
      const std::string& name = requested_[request];
      if (failing_ == name) {
        call.AddErrorText("Library list not available.");
        return 6040u;
      }
      const Strings& list = name == "*LIBL" ? libl_ : usrlibl_;
      std::string rows;
      for (const std::string& library : list) {
        std::string row = library;
        row.resize(kRowSize, ' ');
        for (char& c : row) {
          c = static_cast<char>(FakeClientAccess::Latin1ToEbcdic37()[static_cast<uint8_t>(c)]);
        }
        rows += row;
      }
      fake_.SetData(data_[request], rows);
      return 0u;
    });
  }

  std::map<cwb_Handle, std::string> requested_;
  std::map<cwb_Handle, cwb_Handle> data_;
  Strings libl_ = {"QSYS", "QSYS2", "QHLPSYS", "QUSRSYS", "QGPL", "QTEMP", "USER1"};
  Strings usrlibl_ = {"QGPL", "QTEMP", "USER1"};
  std::string failing_;
};

TEST_F(LibraryListTest, SystemNamingWithoutLibsTakesTheWholeList) {
  ASSERT_EQ(SetText(31, "SYSNAMING=TRUE"), DBXERR_NONE);
  ASSERT_EQ(Connect(), DBXERR_NONE);
  EXPECT_EQ(conn().Libraries(), libl_);
  EXPECT_EQ(fake_.CallCount("cwbDB_RetrieveLibraryInformation"), 1);
  // The retrieval's temporary objects are gone again.
  EXPECT_EQ(fake_.LiveCount(FakeHandleKind::kCatalogRequest), 0);
  EXPECT_EQ(fake_.LiveCount(FakeHandleKind::kDataFormat), 0);
  EXPECT_EQ(fake_.LiveCount(FakeHandleKind::kData), 3);  // the handler's own three
}

TEST_F(LibraryListTest, UserPartAfterAGivenLibrary) {
  ASSERT_EQ(SetText(31, "LIBS=MYLIB,*USRLIBL"), DBXERR_NONE);
  ASSERT_EQ(Connect(), DBXERR_NONE);
  EXPECT_EQ(conn().Libraries(), (Strings{"MYLIB", "QGPL", "QTEMP", "USER1"}));
}

TEST_F(LibraryListTest, BothSpecialValuesAnyCase) {
  ASSERT_EQ(SetText(31, "LIBS=*usrlibl,X,*Libl"), DBXERR_NONE);
  ASSERT_EQ(Connect(), DBXERR_NONE);
  Strings expected = usrlibl_;
  expected.push_back("X");
  expected.insert(expected.end(), libl_.begin(), libl_.end());
  EXPECT_EQ(conn().Libraries(), expected);
}

TEST_F(LibraryListTest, SqlNamingWithoutLibsAsksForNothing) {
  ASSERT_EQ(Connect(), DBXERR_NONE);
  EXPECT_THAT(conn().Libraries(), IsEmpty());
  EXPECT_EQ(fake_.CallCount("cwbDB_CreateCatalogRequestHandle"), 0);
}

TEST_F(LibraryListTest, FailedRetrievalDropsTheSpecialValueAndLeavesNoEmptyItem) {
  failing_ = "*LIBL";
  ASSERT_EQ(SetText(31, "LIBS=A,*LIBL,B"), DBXERR_NONE);
  ASSERT_EQ(Connect(), DBXERR_NONE);
  EXPECT_EQ(conn().Libraries(), (Strings{"A", "B"}));
  EXPECT_EQ(TakeError(), "");
  EXPECT_EQ(fake_.LiveCount(FakeHandleKind::kCatalogRequest), 0);
}

TEST_F(LibraryListTest, BlankRowsAddNothing) {
  libl_ = {"QSYS", "", "QGPL"};
  ASSERT_EQ(SetText(31, "SYSNAMING"), DBXERR_NONE);
  ASSERT_EQ(Connect(), DBXERR_NONE);
  EXPECT_EQ(conn().Libraries(), (Strings{"QSYS", "QGPL"}));
}

TEST_F(LibraryListTest, ReconnectExpandsTheConfiguredListAgain) {
  ASSERT_EQ(SetText(31, "LIBS=MYLIB,*USRLIBL"), DBXERR_NONE);
  ASSERT_EQ(Connect(), DBXERR_NONE);
  ASSERT_EQ(conn().disconnect(), DBXERR_NONE);
  usrlibl_ = {"QGPL", "QTEMP", "USER2"};
  ASSERT_EQ(Connect(), DBXERR_NONE);
  EXPECT_EQ(conn().Libraries(), (Strings{"MYLIB", "QGPL", "QTEMP", "USER2"}));
}

// The libraries LIBS names go into the server job's list: those before the
// special value ahead of its user part in their order (each added to the
// front, so the last first), those after it at its end. A refused addition
// (a library that does not exist) fails nothing; the metadata list is LIBS.
TEST_F(LibraryListTest, LibsAreAddedToTheServerJobsList) {
  std::vector<std::string> added;
  std::map<cwb_Handle, std::string> names;
  std::map<cwb_Handle, uint16_t> positions;
  fake_.On("cwbDB_SetAddLibraryNameA", [&](FakeCall& call) {
    names[call.Arg<cwb_Handle>(0)] = call.Arg<const char*>(1);
    return 0u;
  });
  fake_.On("cwbDB_SetAddLibraryPosition", [&](FakeCall& call) {
    positions[call.Arg<cwb_Handle>(0)] = call.Arg<uint16_t>(1);
    return 0u;
  });
  fake_.On("cwbDB_AddLibraryToList", [&](FakeCall& call) {
    const cwb_Handle request = call.Arg<cwb_Handle>(0);
    added.push_back(names[request] + (positions[request] == 0 ? "@front" : "@end"));
    return names[request] == "NOLIB" ? 6043u : 0u;
  });
  ASSERT_EQ(SetText(31, "LIBS=A,NOLIB,B,*LIBL,C;SYSNAMING"), DBXERR_NONE);
  ASSERT_EQ(Connect(), DBXERR_NONE);
  EXPECT_EQ(added, (Strings{"B@front", "NOLIB@front", "A@front", "C@end"}));
  EXPECT_EQ(TakeError(), "");
  EXPECT_EQ(fake_.LiveCount(FakeHandleKind::kNdbRequest), 0);
  EXPECT_EQ(conn().Libraries().front(), "A");

  // Without LIBS nothing is added.
  ASSERT_EQ(conn().disconnect(), DBXERR_NONE);
  added.clear();
  fake_.ClearCalls();
  ASSERT_EQ(SetText(31, "LIBS=;SYSNAMING"), DBXERR_NONE);
  ASSERT_EQ(Connect(), DBXERR_NONE);
  EXPECT_THAT(added, IsEmpty());
  EXPECT_EQ(fake_.CallCount("cwbDB_CreateNDBRequestHandle"), 0);
}

TEST_F(LibraryListTest, NamesAreConvertedToTheClientCodePage) {
  fake_.AddSingleByteConverter(37, 850, FakeClientAccess::Ebcdic37ToLatin1());
  libl_ = {"LIB\xe9"};  // e acute: 0x51 in CCSID 37
  ASSERT_EQ(SetText(31, "SYSNAMING;SERVERCHARSET=37,850"), DBXERR_NONE);
  ASSERT_EQ(Connect(), DBXERR_NONE);
  EXPECT_EQ(conn().Libraries(), (Strings{"LIB\xe9"}));
}

}  // namespace
}  // namespace dbx::test

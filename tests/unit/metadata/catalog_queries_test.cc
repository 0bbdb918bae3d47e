// The five catalog statements: their exact texts, the filters in order and
// the type masks.
#include "metadata/catalog_queries.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include "param_name.h"

namespace dbx {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

TEST(CatalogStatementsTest, TablesExactText) {
  EXPECT_EQ(TablesStatement("'LIB'", "'T%'", 2),
            "select 1, dbxdic, dbxlib, dbxlfi, case dbxatr when 'PF' then 'TABLE' when 'VW' then "
            "'VIEW' else 'SYSTEM TABLE' end from QSYS.QADBXATR where dbxrel='Y' and dbxatr = 'VW' "
            "and dbxlib = 'LIB' and dbxlfi like 'T%' order by dbxlib, dbxlfi");
}

struct MaskCase {
  uint32_t mask;
  const char* condition;  // "" for none
};

class TableMaskTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(TableMaskTest, TypeCondition) {
  const std::string statement = TablesStatement("", "", GetParam().mask);
  if (*GetParam().condition == '\0') {
    // No type asked for: every file but the indexes.
    EXPECT_THAT(statement, HasSubstr("where dbxrel='Y' and dbxatr<>'IX' order by"));
    EXPECT_THAT(statement, Not(HasSubstr("dbxatr =")));
    EXPECT_THAT(statement, Not(HasSubstr("dbxatr in")));
  } else {
    EXPECT_THAT(statement, HasSubstr(GetParam().condition));
    EXPECT_THAT(statement, Not(HasSubstr("dbxatr<>")));
  }
}

INSTANTIATE_TEST_SUITE_P(Masks, TableMaskTest,
                         ::testing::Values(MaskCase{0, ""}, MaskCase{8, ""}, MaskCase{0x100, ""},
                                           MaskCase{1, "dbxatr in ('TB','PF')"},
                                           MaskCase{4, "dbxatr in ('TB','PF')"},
                                           MaskCase{2, "dbxatr = 'VW'"},
                                           MaskCase{7, "dbxatr in ('TB','PF','VW')"},
                                           MaskCase{0x102, "dbxatr = 'VW'"}),
                         ::dbxtest::CaseName());

TEST(CatalogStatementsTest, ColumnsExactText) {
  EXPECT_EQ(ColumnsStatement("'A','B'", "'T'", "'C_%'"),
            "select 1, ' ',dbilib,dbilfi,dbilfl,dbipos,0,0,dbityp,0,dbifln,cast(dbinln as "
            "integer),cast(dbinsc as smallint), case dbinul when 'N' then 0 else 1 end from "
            "QSYS.QADBILFI where dbirel='Y' and dbiatr<>'IX' and dbilib in ('A','B') and dbilfi = "
            "'T' and dbilfl like 'C_%'");
}

TEST(CatalogStatementsTest, IndicesExactText) {
  // The primary key: the keys of the matching files that are not indexes.
  // Each index: its own catalog row (i) gives its uniqueness, the row of the
  // file it depends on (t) the table it belongs to.
  EXPECT_EQ(IndicesStatement("'LIB'", "'T'", 0),
            "select 1,' ',dbxlib,dbxlfi, 'PRIMARY',dbilfl,integer(dbkpos),' ',case dbxunq when "
            "'D' then 5 when 'U' then 6 else 4 end,dbkord, ' ' from QSYS.QADBIATR, QSYS.QADBKATR, "
            "QSYS.QADBXATR where dbxlib=dbilib and dbxfil=dbifil and dbilib=dbklib and "
            "dbifil=dbkfil and dbkfld=dbifld and dbxatr<>'IX' and dbxlib = 'LIB' and dbxlfi = 'T' "
            "union "
            "select 1,' ',t.dbxlib,t.dbxlfi,dbifil,dbilfl,integer(dbkpos),' ',case i.dbxunq when "
            "'D' then 1 when 'U' then 2 when 'V' then 2 else 0 end,dbkord, ' ' from QSYS.QADBIATR, "
            "QSYS.QADBKATR, QSYS.QADBXATR t, QSYS.QADBLDEP, QSYS.QADBXATR i where t.dbxlib=dbflib "
            "and t.dbxfil=dbffil and dbfldp=dbilib and dbffdp=dbifil and i.dbxlib=dbfldp and "
            "i.dbxfil=dbffdp and dbilib=dbklib and dbifil=dbkfil and dbkfld=dbifld and t.dbxlib = "
            "'LIB' and t.dbxlfi = 'T' and i.dbxunq in ('U','V','D')");
}

struct IndexMaskCase {
  uint32_t mask;
  bool primary_key_part;
  const char* uniqueness;  // the end of the index part
};

class IndexMaskTest : public ::testing::TestWithParam<IndexMaskCase> {};

TEST_P(IndexMaskTest, PartsAndUniquenessList) {
  const IndexMaskCase& c = GetParam();
  const std::string statement = IndicesStatement("'LIB'", "'T%'", c.mask);
  EXPECT_EQ(statement.find(" union ") != std::string::npos, c.primary_key_part) << statement;
  EXPECT_THAT(statement, StartsWith(c.primary_key_part ? "select 1,' ',dbxlib,dbxlfi, 'PRIMARY'"
                                                       : "select 1,' ',t.dbxlib,t.dbxlfi,dbifil"));
  EXPECT_THAT(statement, EndsWith(std::string("dbkfld=dbifld and t.dbxlib = 'LIB' and t.dbxlfi "
                                              "like 'T%'") +
                                  c.uniqueness));
  // The table's own dbxunq never types or filters an index.
  EXPECT_THAT(statement, Not(HasSubstr("and dbxunq")));
  EXPECT_THAT(statement, Not(HasSubstr("t.dbxunq")));
}

INSTANTIATE_TEST_SUITE_P(
    Masks, IndexMaskTest,
    ::testing::Values(IndexMaskCase{0, true, " and i.dbxunq in ('U','V','D')"},
                      IndexMaskCase{1, false, " and i.dbxunq = 'D'"},
                      IndexMaskCase{2, false, " and i.dbxunq in ('U','V')"},
                      IndexMaskCase{3, false, " and i.dbxunq in ('U','V','D')"},
                      IndexMaskCase{4, true, ""}, IndexMaskCase{5, true, " and i.dbxunq = 'D'"},
                      IndexMaskCase{7, true, " and i.dbxunq in ('U','V','D')"},
                      IndexMaskCase{0x100, false, ""}),
                         ::dbxtest::CaseName());

TEST(CatalogStatementsTest, ProceduresKindsAndFirstWhere) {
  EXPECT_EQ(ProceduresStatement("'LIB'", "'P'", 1),
            "select 1,' ',specschema,specname,case rtntype when 'FUNCTION' then 2 else 1 "
            "end,in_parms,out_parms from QSYS2.SYSROUTINES where rtntype = 'PROCEDURE' and "
            "specschema = 'LIB' and specname = 'P'");
  EXPECT_THAT(ProceduresStatement("'LIB'", "", 3),
              HasSubstr("rtntype in ('PROCEDURE','FUNCTION')"));
  EXPECT_THAT(ProceduresStatement("'LIB'", "", 8), HasSubstr("rtntype = 'PROCEDURE'"));
  EXPECT_THAT(ProceduresStatement("'LIB'", "", 2), HasSubstr("rtntype = 'FUNCTION'"));
  // Packages: no kind condition, and the schema brings the where.
  EXPECT_THAT(ProceduresStatement("'LIB'", "", 4),
              EndsWith("from QSYS2.SYSROUTINES where specschema = 'LIB'"));
}

TEST(CatalogStatementsTest, ProcedureParamsOrderedByTheRoutinesSchema) {
  EXPECT_EQ(ProcedureParamsStatement("'A','B'", "'P'", "'X'"),
            "select 1,' ',p.specschema,p.specname,parmname,parmno,case parmmode when 'IN' then 1 "
            "when 'OUT' then 2 else 3 end,0,data_type,0,case when charlen is not null then charlen "
            "when data_type='INTEGER' then 4 when data_type='SMALLINT' then 2 when "
            "data_type='BIGINT' then 8 else precision end,cast(precision as "
            "integer),cast(scale as smallint),case nulls when 'NO' then 0 else 1 end, cast(case "
            "s.specschema  when 'A' then 1 when 'B' then 2 else -1 end as integer) as ord from "
            "QSYS2.SYSROUTINES s left outer join QSYS2.SYSPARMS p on s.specname=p.specname and "
            "s.specschema=p.specschema where s.specschema in ('A','B') and s.specname = 'P' and "
            "parmname = 'X' order by ord, parmno");
}

TEST(CatalogStatementsTest, SystemNamingRewritesTheFileNamesOnly) {
  EXPECT_THAT(ApplyNameSeparator(IndicesStatement("", "", 1), "/"),
              HasSubstr("from QSYS/QADBIATR, QSYS/QADBKATR, QSYS/QADBXATR t, QSYS/QADBLDEP, "
                        "QSYS/QADBXATR i where"));
  const std::string tables = ApplyNameSeparator(TablesStatement("'QSYS.X'", "", 0), "/");
  EXPECT_THAT(tables, HasSubstr("from QSYS/QADBXATR"));
  EXPECT_THAT(tables, HasSubstr("dbxlib = 'QSYS.X'"));
  const std::string params = ApplyNameSeparator(ProcedureParamsStatement("'A'", "", ""), "/");
  EXPECT_THAT(params, HasSubstr("from QSYS2/SYSROUTINES s left outer join QSYS2/SYSPARMS p"));
  EXPECT_THAT(ApplyNameSeparator(ProceduresStatement("", "", 0), "/"),
              HasSubstr("from QSYS2/SYSROUTINES"));
}

}  // namespace
}  // namespace dbx

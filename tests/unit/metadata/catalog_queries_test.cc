// The five catalog statements: their exact texts, the filters in order and
// the type masks.
#include "metadata/catalog_queries.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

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
    EXPECT_THAT(statement, Not(HasSubstr("dbxatr =")));
    EXPECT_THAT(statement, Not(HasSubstr("dbxatr in")));
  } else {
    EXPECT_THAT(statement, HasSubstr(GetParam().condition));
  }
}

INSTANTIATE_TEST_SUITE_P(Masks, TableMaskTest,
                         ::testing::Values(MaskCase{0, ""}, MaskCase{8, ""}, MaskCase{0x100, ""},
                                           MaskCase{1, "dbxatr in ('TB','PF')"},
                                           MaskCase{4, "dbxatr in ('TB','PF')"},
                                           MaskCase{2, "dbxatr = 'VW'"},
                                           MaskCase{7, "dbxatr in ('TB','PF','VW')"},
                                           MaskCase{0x102, "dbxatr = 'VW'"}));

TEST(CatalogStatementsTest, ColumnsExactText) {
  EXPECT_EQ(ColumnsStatement("'A','B'", "'T'", "'C_%'"),
            "select 1, ' ',dbilib,dbilfi,dbilfl,dbipos,0,0,dbityp,0,dbifln,cast(dbinln as "
            "integer),cast(dbinsc as smallint), case dbinul when 'N' then 0 else 1 end from "
            "QSYS.QADBILFI where dbirel='Y' and dbiatr<>'IX' and dbilib in ('A','B') and dbilfi = "
            "'T' and dbilfl like 'C_%'");
}

TEST(CatalogStatementsTest, IndicesPrimaryKeyAndIndexParts) {
  const std::string all = IndicesStatement("'LIB'", "'T'", 0);
  EXPECT_THAT(all, StartsWith("select 1,' ',dbxlib,dbxlfi, 'PRIMARY',dbilfl,integer(dbkpos),' ',"
                              "case dbxunq when 'D' then 5 when 'U' then 6 else 4 end,dbkord, ' ' "
                              "from QSYS.QADBIATR, QSYS.QADBKATR, QSYS.QADBXATR where "
                              "dbxlib=dbilib and dbxfil=dbifil and dbilib=dbklib and dbifil=dbkfil "
                              "and dbkfld=dbifld and dbxlib = 'LIB' and dbxlfi = 'T' union select "
                              "1,' ',dbxlib,dbxlfi,dbifil,"));
  EXPECT_THAT(all, EndsWith("and dbxlib = 'LIB' and dbxlfi = 'T' and dbfunq in ('U','V','D')"));
  // The index's own uniqueness decides its type.
  EXPECT_THAT(all, HasSubstr("case dbfunq when 'D' then 1 when 'U' then 2 when 'V' then 2 else 0 "
                             "end"));

  const std::string primary_and_every_index = IndicesStatement("'LIB'", "'T'", 4);
  EXPECT_THAT(primary_and_every_index, HasSubstr(" union "));
  EXPECT_THAT(primary_and_every_index, Not(HasSubstr("dbfunq in")));
  EXPECT_THAT(primary_and_every_index, Not(HasSubstr("dbfunq =")));

  const std::string non_unique = IndicesStatement("'LIB'", "'T'", 1);
  EXPECT_THAT(non_unique, Not(HasSubstr(" union ")));
  EXPECT_THAT(non_unique, EndsWith("and dbfunq = 'D'"));

  EXPECT_THAT(IndicesStatement("", "", 2), EndsWith(" where dbxlib=dbflib and dbxfil=dbffil and "
                                                    "dbfldp=dbilib and dbffdp=dbifil and "
                                                    "dbilib=dbklib and dbifil=dbkfil and "
                                                    "dbkfld=dbifld and dbfunq in ('U','V')"));
  EXPECT_THAT(IndicesStatement("", "", 7), HasSubstr(" union "));
}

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

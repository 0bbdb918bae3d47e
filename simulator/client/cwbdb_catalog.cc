// cwbdb: catalog (list) requests. Each Retrieve*Information call answers all
// its rows at once into the registered data handles, described by the
// registered data format. The information mask picks the columns of the
// kind's table below: bit 0x01000000 the first, 0x02000000 the second, and so
// on up to 0x80000000; a mask selecting none gives the first column.
//
//   LIBRARY  LIBRARY_NAME CHAR(10), LIBRARY_TEXT CHAR(50)
//   FILE     LIBRARY_NAME, FILE_NAME VARCHAR(128), FILE_TEXT VARCHAR(50),
//            FILE_ATTRIBUTE CHAR(2) (TB, VW, IX), SQL_TYPE CHAR(10)
//   MEMBER   LIBRARY_NAME, FILE_NAME, MEMBER_NAME VARCHAR(128)
//   FIELD    LIBRARY_NAME, FILE_NAME, FIELD_NAME VARCHAR(128), DATA_TYPE
//            VARCHAR(30), LENGTH INTEGER, SCALE INTEGER, NULLABLE CHAR(1) (Y/N),
//            FIELD_TEXT VARCHAR(50)
//   SQLPACKAGE        LIBRARY_NAME VARCHAR(128), PACKAGE_NAME CHAR(10),
//                     STATEMENTS INTEGER
//   PACKAGESTATEMENT  LIBRARY_NAME, PACKAGE_NAME, STATEMENT_NAME VARCHAR(128),
//                     STATEMENT_TEXT VARCHAR(32739)
//   PRIMARYKEY  LIBRARY_NAME, FILE_NAME, FIELD_NAME VARCHAR(128), KEY_POSITION
//               INTEGER, CONSTRAINT_NAME VARCHAR(128)
//   FOREIGNKEY  PK_LIBRARY_NAME, PK_FILE_NAME, PK_FIELD_NAME, FK_LIBRARY_NAME,
//               FK_FILE_NAME, FK_FIELD_NAME VARCHAR(128), KEY_POSITION INTEGER,
//               CONSTRAINT_NAME VARCHAR(128)
//   INDEX       LIBRARY_NAME, FILE_NAME, INDEX_NAME VARCHAR(128), UNIQUE CHAR(1)
//               (U/D), FIELD_NAME VARCHAR(128), KEY_POSITION INTEGER,
//               ORDERING CHAR(1) (A/D)
//   RECORDFORMAT  LIBRARY_NAME, FILE_NAME, FORMAT_NAME VARCHAR(128) (named like
//                 the file), FIELDS INTEGER, FORMAT_TEXT VARCHAR(50)
//   SPECIALCOLUMN FIELD_NAME VARCHAR(128), KEY_POSITION INTEGER, LIBRARY_NAME,
//                 FILE_NAME VARCHAR(128): the primary key's columns
// (Keys: the primary key library/file names when set, else the request's.)
//
// Names are host names in
// CCSID 37; a name ending in * is generic, *ALL matches every name, and the
// library *LIBL / *USRLIBL stands for the job's library list. Packages hold
// the statements prepared into them (prepare option 1). The RDB directory
// answers warning 6039 with no rows: the simulated host keeps none.
#include <cstring>

#include "simulator/client/cwbdb_internal.h"
#include "simulator/common/db2_types.h"
#include "simulator/common/host_names.h"

using namespace cwbsim;

namespace {

using Column = host::Job::CatalogColumn;

// The type is CHAR(n) tagged with CCSID 37, so values of this column go out as host characters.
// The name is taken by value and moved in, as in the two helpers below.
Column Char(std::string name, uint32_t n) {
  return {std::move(name), Db2DeclaredType{Db2Type::kChar, n, 0, 0, 37}, false};
}
Column Varchar(std::string name, uint32_t n) {
  return {std::move(name), Db2DeclaredType{Db2Type::kVarchar, n, 0, 0, 37}, false};
}
// Length and CCSID stay zero because an INTEGER has neither a declared length nor a character set.
Column Integer(std::string name) {
  return {std::move(name), Db2DeclaredType{Db2Type::kInteger, 0, 0, 0, 0}, true};
}

// The SQL LIKE pattern, in host (upper) case, of a catalog name.
std::string Pattern(const std::string& given) {
  // An empty name and *ALL both become the pattern that matches everything, so a filter that was
  // left out never narrows the list.
  std::string s = NormalizeName(given);
  if (s.empty() || s == "*ALL") return "%";
  // A quoted name keeps its case, so the text between the quotes is cut from the name as given and
  // not from the normalized copy. The outer find and rfind drop whatever surrounds the quotes.
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
    s = given.substr(given.find('"') + 1);
    s = s.substr(0, s.rfind('"'));
  }
  std::string out;
  // LIKE wildcards inside a name are escaped so that they match themselves. The normalized name
  // QA_T* becomes QA\_T%, which finds QA_T1 but not QAXT1.
  for (char c : s) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  // Only a trailing asterisk is generic; one further left stays a plain character. The test for
  // empty is needed because a pair of quotes with nothing between them leaves no last character to
  // look at.
  if (!out.empty() && out.back() == '*') out.back() = '%';
  return out;
}

// PostgreSQL folds unquoted names to lower case while the host folds them to upper. A name that is
// all lower case is therefore shown in upper case, and one holding capitals is kept: orders
// becomes ORDERS, MyTab stays MyTab.
constexpr const char* kHostName = "CASE WHEN %s = lower(%s) THEN upper(%s) ELSE %s END";

// Builds the SQL expression that turns a catalog column into its host name. The argument goes into
// the SQL text as it is and appears four times, so pass only short, fixed column references; the
// caller's names belong in Query::params.
std::string HostNameOf(const std::string& column) {
  char buf[256];
  std::snprintf(buf, sizeof buf, kHostName, column.c_str(), column.c_str(), column.c_str(),
                column.c_str());
  return buf;
}

// One catalog SELECT in pieces. Entry i of columns describes the value of entry i of expressions,
// so the two must have the same length and order. from holds everything after the word FROM, with
// the joins, WHERE and ORDER BY, and params binds to $1, $2 and so on by position.
struct Query {
  std::vector<Column> columns;
  std::vector<std::string> expressions;
  std::string from;
  std::vector<std::string> params;
};

// Keeps the columns the mask picks (bit 24 is the first column).
void Pick(uint32_t mask, Query* q) {
  // Both lists are filtered together to keep them parallel, and the order stays that of the table
  // whatever the mask. The loop ends at eight columns because the eighth uses the top bit of the
  // mask. Mask 0x05000000 keeps the first and third columns; bits below 0x01000000 have no effect.
  std::vector<Column> cols;
  std::vector<std::string> exprs;
  for (size_t i = 0; i < q->columns.size() && i < 8; ++i) {
    if (mask & (0x01000000u << i)) {
      cols.push_back(q->columns[i]);
      exprs.push_back(q->expressions[i]);
    }
  }
  // A SELECT needs at least one expression, so an empty choice falls back to the first column.
  // Each builder must therefore supply at least one.
  if (cols.empty()) {
    cols.push_back(q->columns[0]);
    exprs.push_back(q->expressions[0]);
  }
  q->columns = std::move(cols);
  q->expressions = std::move(exprs);
}

// Hides PostgreSQL's own schemas and the cwbsim schema, which holds the simulator's package table,
// so that they do not show up as libraries. It refers to the alias n, which every FROM clause
// using it must give to pg_namespace.
const char* kSchemaFilter =
    "n.nspname !~ '^pg_' AND n.nspname NOT IN ('information_schema', 'cwbsim')";

// Lists libraries either from the job's library list or from the schemas of the database. An empty
// library name matches all schemas here, whereas FileFrom reads it as the library list.
Query LibraryQuery(RequestObject& r, remote::Job& job) {
  Query q;
  q.columns = {Char("LIBRARY_NAME", 10), Char("LIBRARY_TEXT", 50)};
  const std::string lib = NormalizeName(r.library_name);
  if (lib == "*LIBL" || lib == "*USRLIBL") {
    // The library list is answered from the job alone, without looking at pg_namespace, so an
    // entry is listed even if no schema of that name exists. The names travel as one
    // comma-separated parameter, and the ordinality keeps them in search order: for A,B the rows
    // are A, then B. An empty list gives no rows.
    std::string list;
    for (const auto& l : job.LibraryList(lib == "*USRLIBL")) list += (list.empty() ? "" : ",") + l;
    q.expressions = {"t.x", "''"};
    q.from = "unnest(string_to_array($1, ',')) WITH ORDINALITY AS t(x, n) ORDER BY t.n";
    q.params = {list};
    return q;
  }
  // The library text is the comment stored on the schema. A schema without one gives an empty
  // string instead of NULL.
  q.expressions = {HostNameOf("n.nspname"), "coalesce(obj_description(n.oid, 'pg_namespace'), '')"};
  q.from = std::string("pg_namespace n WHERE ") + kSchemaFilter + " AND " +
           HostNameOf("n.nspname") + " LIKE $1 ORDER BY n.nspname";
  q.params = {Pattern(r.library_name)};
  return q;
}

// Tables, views and indexes in the libraries matching the request.
std::string FileFrom(RequestObject& r, remote::Job& job, Query* q, const std::string& extra) {
  // Returns joins and WHERE without an ORDER BY, so callers can append further conditions and then
  // the sort. It pushes the library as $1 and the file as $2, so it must run on a Query whose
  // params are still empty; a caller's own filter then starts at $3. The extra text is placed
  // between the joins and WHERE.
  const std::string lib = NormalizeName(r.library_name);
  std::string libs;
  // The library list is compared by equality against an array, since its entries are whole names.
  // Any other library name goes through Pattern and LIKE, so it may be generic.
  if (lib.empty() || lib == "*LIBL" || lib == "*USRLIBL") {
    std::string list;
    for (const auto& l : job.LibraryList(lib == "*USRLIBL")) list += (list.empty() ? "" : ",") + l;
    q->params.push_back(list);
    libs = HostNameOf("n.nspname") + " = ANY (string_to_array($1, ','))";
  } else {
    q->params.push_back(Pattern(r.library_name));
    libs = HostNameOf("n.nspname") + " LIKE $1";
  }
  q->params.push_back(Pattern(r.file_name));
  // The relation kinds are ordinary tables (r), views (v), materialized views (m), indexes (i) and
  // partitioned tables (p). Sequences, composite types and the like are left out.
  return "pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace " + extra +
         " WHERE c.relkind IN ('r', 'v', 'm', 'i', 'p') AND " + kSchemaFilter + " AND " + libs +
         " AND " + HostNameOf("c.relname") + " LIKE $2";
}

// Materialized views count as views. Ordinary and partitioned tables both reach the ELSE branch,
// so a new kind added to FileFrom would be reported as a table unless it gets a branch here and in
// kSqlType.
constexpr const char* kAttribute =
    "CASE c.relkind WHEN 'v' THEN 'VW' WHEN 'm' THEN 'VW' WHEN 'i' THEN 'IX' ELSE 'TB' END";
constexpr const char* kSqlType =
    "CASE c.relkind WHEN 'v' THEN 'VIEW' WHEN 'm' THEN 'VIEW' WHEN 'i' THEN 'INDEX' "
    "ELSE 'TABLE' END";

Query FileQuery(RequestObject& r, remote::Job& job) {
  Query q;
  q.columns = {Varchar("LIBRARY_NAME", 128), Varchar("FILE_NAME", 128), Varchar("FILE_TEXT", 50),
               Char("FILE_ATTRIBUTE", 2), Char("SQL_TYPE", 10)};
  // The texts come from the relation's comment, empty if there is none. The attribute and the SQL
  // type are two spellings of the same relkind and have to agree.
  q.expressions = {HostNameOf("n.nspname"), HostNameOf("c.relname"),
                   "coalesce(obj_description(c.oid, 'pg_class'), '')", kAttribute, kSqlType};
  q.from = FileFrom(r, job, &q, "") + " ORDER BY n.nspname, c.relname";
  return q;
}

Query MemberQuery(RequestObject& r, remote::Job& job) {
  Query q;
  q.columns = {Varchar("LIBRARY_NAME", 128), Varchar("FILE_NAME", 128),
               Varchar("MEMBER_NAME", 128)};
  // A table is shown with a single member that bears its own name, so the file name is selected
  // twice.
  q.expressions = {HostNameOf("n.nspname"), HostNameOf("c.relname"), HostNameOf("c.relname")};
  // Narrows the kinds FileFrom allows to tables, because views and indexes hold no data members.
  // This works only because FileFrom ends inside its WHERE clause.
  q.from = FileFrom(r, job, &q, "") + " AND c.relkind IN ('r', 'p') ORDER BY n.nspname, c.relname";
  return q;
}

Query FieldQuery(RequestObject& r, remote::Job& job) {
  Query q;
  q.columns = {Varchar("LIBRARY_NAME", 128), Varchar("FILE_NAME", 128), Varchar("FIELD_NAME", 128),
               Varchar("DATA_TYPE", 30),     Integer("LENGTH"),         Integer("SCALE"),
               Char("NULLABLE", 1),          Varchar("FIELD_TEXT", 50)};
  // Length and scale are unpacked from atttypmod. For CHAR and VARCHAR (1042, 1043) it is the
  // length plus 4, so VARCHAR(20) stores 24. For NUMERIC (1700) it is precision * 65536 + scale +
  // 4: NUMERIC(9,2) stores 589830, and taking off 4 leaves 9 in the upper half and 2 in the lower.
  // Other types give their storage size, or NULL when it varies (attlen -1). Scale is NULL for
  // everything but a NUMERIC with declared precision.
  q.expressions = {
      HostNameOf("n.nspname"),
      HostNameOf("c.relname"),
      HostNameOf("a.attname"),
      "upper(format_type(a.atttypid, NULL))",
      "CASE WHEN a.atttypmod > 4 AND a.atttypid IN (1042, 1043) THEN a.atttypmod - 4 "
      "WHEN a.atttypid = 1700 AND a.atttypmod > 4 THEN ((a.atttypmod - 4) >> 16) "
      "ELSE nullif(a.attlen, -1)::int END",
      "CASE WHEN a.atttypid = 1700 AND a.atttypmod > 4 THEN ((a.atttypmod - 4) & 65535) "
      "END",
      "CASE WHEN a.attnotnull THEN 'N' ELSE 'Y' END",
      "coalesce(col_description(c.oid, a.attnum), '')"};
  // Positive attnum values are the user's columns; system columns have negative ones. Dropped
  // columns keep their row in pg_attribute and must be skipped. Sorting by attnum returns the
  // fields in the order they were defined.
  q.from = FileFrom(r, job, &q, "JOIN pg_attribute a ON a.attrelid = c.oid") +
           " AND a.attnum > 0 AND NOT a.attisdropped AND " + HostNameOf("a.attname") +
           " LIKE $3 ORDER BY n.nspname, c.relname, a.attnum";
  // Must come after FileFrom has pushed its two parameters, since the text above refers to the
  // field name as $3.
  q.params.push_back(Pattern(r.field_name));
  return q;
}

Query PackageQuery(RequestObject& r, remote::Job&) {
  Query q;
  q.columns = {Varchar("LIBRARY_NAME", 128), Char("PACKAGE_NAME", 10), Integer("STATEMENTS")};
  // The count relies on the GROUP BY below, which stays in place whichever columns are picked. A
  // mask that selects only the library still returns one row per package.
  q.expressions = {"p.library", "p.package", "count(*)::integer"};
  q.from =
      "cwbsim.sql_packages p WHERE p.library LIKE $1 AND p.package LIKE $2 "
      "GROUP BY p.library, p.package ORDER BY p.library, p.package";
  // Package and library names are matched as they are stored in cwbsim.sql_packages, without
  // HostNameOf. A name that was not set lists all of them.
  q.params = {Pattern(r.library_name.empty() ? "*ALL" : r.library_name),
              Pattern(r.package_name.empty() ? "*ALL" : r.package_name)};
  return q;
}

Query PackageStatementQuery(RequestObject& r, remote::Job& job) {
  // Reuses the library and package patterns, which are still $1 and $2, and replaces the rest. The
  // new FROM text has no GROUP BY, so each statement gives a row of its own.
  Query q = PackageQuery(r, job);
  q.columns = {Varchar("LIBRARY_NAME", 128), Char("PACKAGE_NAME", 10),
               Varchar("STATEMENT_NAME", 128), Varchar("STATEMENT_TEXT", 32739)};
  q.expressions = {"p.library", "p.package", "p.statement_name", "p.statement_text"};
  q.from =
      "cwbsim.sql_packages p WHERE p.library LIKE $1 AND p.package LIKE $2 "
      "ORDER BY p.library, p.package, p.statement_name";
  return q;
}

// Library and file filters of a key request: the key's own names when set,
// else the request's library and file.
void KeyFilter(const std::string& lib, const std::string& file, Query* q, const char* ns,
               const char* rel) {
  // Appends to a FROM text that must already contain WHERE and must not yet have its ORDER BY. The
  // placeholder numbers come from the size of params after the two pushes, so a first call writes
  // $1 and $2, and a second call on the same query writes $3 and $4.
  q->params.push_back(Pattern(lib));
  q->params.push_back(Pattern(file));
  const size_t n = q->params.size();
  q->from += " AND " + HostNameOf(ns) + " LIKE $" + std::to_string(n - 1) + " AND " +
             HostNameOf(rel) + " LIKE $" + std::to_string(n);
}

Query PrimaryKeyQuery(RequestObject& r, remote::Job&) {
  Query q;
  q.columns = {Varchar("LIBRARY_NAME", 128), Varchar("FILE_NAME", 128), Varchar("FIELD_NAME", 128),
               Integer("KEY_POSITION"), Varchar("CONSTRAINT_NAME", 128)};
  q.expressions = {HostNameOf("n.nspname"), HostNameOf("c.relname"), HostNameOf("a.attname"),
                   "k.pos::integer", HostNameOf("o.conname")};
  // conkey holds the column numbers in key order, and unnesting it with ordinality gives one row
  // per key column with its position from 1. For a key on (b, a) in a table declared (a, b),
  // conkey is {2,1}, so b gets position 1 and a position 2.
  q.from =
      "pg_constraint o JOIN pg_class c ON c.oid = o.conrelid "
      "JOIN pg_namespace n ON n.oid = c.relnamespace "
      "CROSS JOIN LATERAL unnest(o.conkey) WITH ORDINALITY AS k(attnum, pos) "
      "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = k.attnum "
      "WHERE o.contype = 'p'";
  // Library and file fall back independently: a request that sets only the key's file still takes
  // its own library name.
  KeyFilter(r.pk_lib.empty() ? r.library_name : r.pk_lib,
            r.pk_file.empty() ? r.file_name : r.pk_file, &q, "n.nspname", "c.relname");
  // The sort can only be added now, after KeyFilter has extended the WHERE clause.
  q.from += " ORDER BY n.nspname, c.relname, k.pos";
  return q;
}

Query ForeignKeyQuery(RequestObject& r, remote::Job&) {
  Query q;
  q.columns = {Varchar("PK_LIBRARY_NAME", 128), Varchar("PK_FILE_NAME", 128),
               Varchar("PK_FIELD_NAME", 128),   Varchar("FK_LIBRARY_NAME", 128),
               Varchar("FK_FILE_NAME", 128),    Varchar("FK_FIELD_NAME", 128),
               Integer("KEY_POSITION"),         Varchar("CONSTRAINT_NAME", 128)};
  q.expressions = {HostNameOf("pn.nspname"), HostNameOf("pc.relname"), HostNameOf("pa.attname"),
                   HostNameOf("fn.nspname"), HostNameOf("fc.relname"), HostNameOf("fa.attname"),
                   "k.pos::integer",         HostNameOf("o.conname")};
  // The referencing table is read through the f aliases and the referenced one through the p
  // aliases. Unnesting conkey and confkey together pairs them by index, so {3,4} and {1,2} give
  // the pairs 3 with 1 and 4 with 2.
  q.from =
      "pg_constraint o "
      "JOIN pg_class fc ON fc.oid = o.conrelid "
      "JOIN pg_namespace fn ON fn.oid = fc.relnamespace "
      "JOIN pg_class pc ON pc.oid = o.confrelid "
      "JOIN pg_namespace pn ON pn.oid = pc.relnamespace "
      "CROSS JOIN LATERAL unnest(o.conkey, o.confkey) WITH ORDINALITY AS k(fk, pk, pos) "
      "JOIN pg_attribute fa ON fa.attrelid = fc.oid AND fa.attnum = k.fk "
      "JOIN pg_attribute pa ON pa.attrelid = pc.oid AND pa.attnum = k.pk "
      "WHERE o.contype = 'f'";
  // With either primary key name set, the referenced side is filtered, and a name left empty
  // matches everything.
  if (!r.pk_lib.empty() || !r.pk_file.empty()) {
    KeyFilter(r.pk_lib, r.pk_file, &q, "pn.nspname", "pc.relname");
  }
  // The referencing side is filtered when a foreign key name is set, or when no key name is set at
  // all and the request's library and file must serve. With only primary key names given this is
  // skipped, which lists every foreign key that points at that table. If both filters apply, they
  // use $1 to $4.
  if (!r.fk_lib.empty() || !r.fk_file.empty() || (r.pk_lib.empty() && r.pk_file.empty())) {
    KeyFilter(r.fk_lib.empty() ? r.library_name : r.fk_lib,
              r.fk_file.empty() ? r.file_name : r.fk_file, &q, "fn.nspname", "fc.relname");
  }
  q.from += " ORDER BY fn.nspname, fc.relname, o.conname, k.pos";
  return q;
}

Query IndexQuery(RequestObject& r, remote::Job&) {
  Query q;
  q.columns = {Varchar("LIBRARY_NAME", 128), Varchar("FILE_NAME", 128),
               Varchar("INDEX_NAME", 128),   Char("UNIQUE", 1),
               Varchar("FIELD_NAME", 128),   Integer("KEY_POSITION"),
               Char("ORDERING", 1)};
  // indoption counts from 0 while k.pos counts from 1, hence the subtraction. Its lowest bit marks
  // a descending key column.
  q.expressions = {HostNameOf("n.nspname"),
                   HostNameOf("c.relname"),
                   HostNameOf("ic.relname"),
                   "CASE WHEN x.indisunique THEN 'U' ELSE 'D' END",
                   HostNameOf("a.attname"),
                   "k.pos::integer",
                   "CASE WHEN (x.indoption[k.pos - 1] & 1) = 1 THEN 'D' ELSE 'A' END"};
  // Entries past indnkeyatts are INCLUDE columns and not part of the key, so they are cut off. A
  // key entry that is an expression has column number 0, finds no match in pg_attribute and yields
  // no row; the positions of the other columns do not shift.
  q.from =
      "pg_index x JOIN pg_class c ON c.oid = x.indrelid "
      "JOIN pg_class ic ON ic.oid = x.indexrelid "
      "JOIN pg_namespace n ON n.oid = c.relnamespace "
      "CROSS JOIN LATERAL unnest(x.indkey::int2[]) WITH ORDINALITY AS k(attnum, pos) "
      "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = k.attnum "
      "WHERE k.pos <= x.indnkeyatts";
  KeyFilter(r.library_name, r.file_name, &q, "n.nspname", "c.relname");
  q.from += " ORDER BY n.nspname, c.relname, ic.relname, k.pos";
  return q;
}

Query RecordFormatQuery(RequestObject& r, remote::Job& job) {
  // A file has one record format, named like the file.
  Query q;
  q.columns = {Varchar("LIBRARY_NAME", 128), Varchar("FILE_NAME", 128), Varchar("FORMAT_NAME", 128),
               Integer("FIELDS"), Varchar("FORMAT_TEXT", 50)};
  // The field count uses the same test as FieldQuery, so it equals the number of rows that query
  // gives for the file when no field filter is set.
  q.expressions = {HostNameOf("n.nspname"), HostNameOf("c.relname"), HostNameOf("c.relname"),
                   "(SELECT count(*)::integer FROM pg_attribute a WHERE a.attrelid = c.oid AND "
                   "a.attnum > 0 AND NOT a.attisdropped)",
                   "coalesce(obj_description(c.oid, 'pg_class'), '')"};
  // File name and format name are both tested against the relation name, so a row must satisfy $2
  // and $3 together. Indexes are dropped because they have no record format here.
  q.from = FileFrom(r, job, &q, "") + " AND c.relkind IN ('r', 'p', 'v', 'm') AND " +
           HostNameOf("c.relname") + " LIKE $3 ORDER BY n.nspname, c.relname";
  q.params.push_back(Pattern(r.format_name));
  return q;
}

Query SpecialColumnQuery(RequestObject& r, remote::Job& job) {
  // The columns that identify a row: those of the primary key.
  Query q = PrimaryKeyQuery(r, job);
  q.columns = {Varchar("FIELD_NAME", 128), Integer("KEY_POSITION"), Varchar("LIBRARY_NAME", 128),
               Varchar("FILE_NAME", 128)};
  q.expressions = {HostNameOf("a.attname"), "k.pos::integer", HostNameOf("n.nspname"),
                   HostNameOf("c.relname")};
  return q;
}

// Common path of the catalog calls: checks the request, has build compose the query, trims it to
// the mask, runs it through the job and hands the outcome to Finish. A null build stands for a
// list the host does not keep.
cwb_RC Retrieve(const char* entry, cwb_Handle req, uint32_t mask, cwb_Handle E,
                Query (*build)(RequestObject&, remote::Job&)) {
  return RunEntry(entry, E, [&](Errors& errors) -> cwb_RC {
    auto r = NeedRequest(req);
    if (r->kind != Kind::kCatalogRequest) {
      Fail(CWB_RC_INVALID_HANDLE, std::string(entry) + " needs a catalog request.");
    }
    // The registered return handles serve one call only. They are copied and then cleared before
    // the job is looked up, so a call that fails from here on leaves none of them behind for the
    // next request.
    const cwb_Handle data_format = r->return_data_format;
    const cwb_Handle data = r->return_data, indicators = r->return_indicators;
    void* sqlca = r->return_sqlca;
    r->return_data_format = r->return_data = r->return_indicators = r->return_data_fmt = 0;
    r->return_param_format = 0;
    r->return_sqlca = nullptr;
    remote::Job& job = NeedJob(*r->connection);
    host::Outcome o;
    // Answers without asking the job. Both buffers are emptied so that rows of an earlier call
    // cannot be taken for this one's, while the data format is left as it was.
    if (build == nullptr) {
      host::Outcome none;
      none.error_class = host::kClassList;
      none.return_code = 1;
      none.message_id = "CPF9899";
      none.text1 = std::string("The simulated host keeps no information for ") + entry + ".";
      if (auto d = Registry::Get().Find<DataObject>(data, Kind::kData)) d->bytes.clear();
      if (auto d = Registry::Get().Find<DataObject>(indicators, Kind::kData)) d->bytes.clear();
      return Finish(*r, std::move(none), sqlca, errors);
    }
    Query q = build(*r, job);
    // Only the select list shrinks. The FROM text and its parameters stay whole, so filters and
    // sorting still work on columns the mask leaves out, and the number of rows does not depend on
    // the mask.
    Pick(mask, &q);
    std::string sql = "SELECT ";
    for (size_t i = 0; i < q.expressions.size(); ++i) {
      sql += (i ? ", " : "") + q.expressions[i];
    }
    sql += " FROM " + q.from;
    // Either handle may be absent. The rows or indicators then go to a local buffer that is thrown
    // away, and the caller still gets the return code and messages.
    std::vector<uint8_t> rows_tmp, ind_tmp;
    auto d = Registry::Get().Find<DataObject>(data, Kind::kData);
    auto i = Registry::Get().Find<DataObject>(indicators, Kind::kData);
    host::Block block;
    block.rows = d ? &d->bytes : &rows_tmp;
    block.indicators = i ? &i->bytes : &ind_tmp;
    host::Description desc;
    o = job.Catalog(sql, q.params, q.columns, &desc, &block);
    // The format is described only after a successful query, and this has to happen before the
    // outcome is moved into Finish.
    if (!o.failed()) FillFormat(data_format, false, desc.columns, *r->connection);
    return Finish(*r, std::move(o), sqlca, errors);
  });
}

}  // namespace

extern "C" {

// Defines one exported entry point. The name is also turned into a string, so messages carry the
// name the caller used. All of these functions share one signature and differ only in the builder.
#define CWBSIM_RETRIEVE(Entry, build)                                            \
  CWB_EXPORT cwb_RC CWB_API Entry(cwb_Handle req, uint32_t mask, cwb_Handle E) { \
    return Retrieve(#Entry, req, mask, E, build);                                \
  }

// To add a list, write a builder with at most eight columns, since the mask has no bits for more,
// and bind it to its entry point here.
CWBSIM_RETRIEVE(cwbDB_RetrieveLibraryInformation, LibraryQuery)
CWBSIM_RETRIEVE(cwbDB_RetrieveFileInformation, FileQuery)
CWBSIM_RETRIEVE(cwbDB_RetrieveMemberInformation, MemberQuery)
CWBSIM_RETRIEVE(cwbDB_RetrieveFieldInformation, FieldQuery)
CWBSIM_RETRIEVE(cwbDB_RetrieveSQLPackageInformation, PackageQuery)
CWBSIM_RETRIEVE(cwbDB_RetrievePackageStatementInformation, PackageStatementQuery)
CWBSIM_RETRIEVE(cwbDB_RetrievePrimaryKeyInformation, PrimaryKeyQuery)
CWBSIM_RETRIEVE(cwbDB_RetrieveRDBInformation, nullptr)
CWBSIM_RETRIEVE(cwbDB_RetrieveRecordFormatInformation, RecordFormatQuery)
CWBSIM_RETRIEVE(cwbDB_RetrieveSpecialColumnInformation, SpecialColumnQuery)
CWBSIM_RETRIEVE(cwbDB_RetrieveIndexInformation, IndexQuery)
CWBSIM_RETRIEVE(cwbDB_RetrieveForeignKeyInformation, ForeignKeyQuery)

}  // extern "C"

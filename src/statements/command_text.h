// The text routines of statement preparation: flattening line breaks, the
// procedure-call text, request kinds, the package comment and the names the
// driver gives statements and cursors on the server.
//
// Pure routines over 8-bit text in the client code page: no Client Access,
// no state, safe from any thread.
#ifndef DBX_STATEMENTS_COMMAND_TEXT_H_
#define DBX_STATEMENTS_COMMAND_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "statements/command.h"

namespace dbx {

// `text` sent as one line: every CR LF outside string literals ('...'),
// quoted names ("..."), line comments (-- up to the line end) and block
// comments becomes two blanks, then blanks and control characters are
// trimmed from both ends. A CR LF inside a literal or a quoted name is data
// and stays; the line end that ends a line comment stays too, since joining
// the next line to the comment would comment out the statement's rest. A
// line comment ends at the first CR or LF (a CR LF is one line end, ended at
// its CR), as the server reads it; a CR that ends one alone is sent as LF,
// which every server reads as a line end. Any other lone CR or LF stays.
// No text moves into or out of a comment, literal or quoted name: the
// tokens outside comments are the same before and after. A pure function,
// safe from any thread.
[[nodiscard]] std::string FlattenSqlText(std::string_view text);

// The call of procedure `text` ("lib.proc", "lib/proc", "proc"; each part
// normalized) with `parameter_count` markers: CALL "LIB"<sep>"PROC"(?,?).
// `separator` is the connection's name separator. A double quote inside a
// name is doubled, so that the name stays one quoted identifier.
[[nodiscard]] std::string BuildProcedureCall(std::string_view text, std::string_view separator,
                                             uint16_t parameter_count);

// The kind of request a statement text makes: "CATALOG " (first 8
// characters, any case) a catalog request, "NATIVE " a native one, anything
// else SQL.
[[nodiscard]] RequestKind ClassifyRequest(std::string_view statement_text);

// The package a statement asks for in a comment /* PKG = lib.package */
// within the 40 characters after the first "/*" (upper-cased, trimmed).
struct PackageComment {
  std::string library;  // empty: none
  std::string name;     // empty: no package is used
};
[[nodiscard]] PackageComment ParsePackageComment(std::string_view statement_text);

// "DBXSTM<request>" with statement reuse, else "DBXSTM<request>-<count>".
[[nodiscard]] std::string StatementName(cwb_Handle request, int32_t statement_count,
                                        bool reuse_statements);
// "DBXCRS<request>-<count>".
[[nodiscard]] std::string CursorNameFor(cwb_Handle request, int32_t statement_count);

// The describe option value for the connection's DescribeOption (1: 0xE2,
// 2: 0xD3, anything else 0xD5).
[[nodiscard]] uint16_t DescribeOptionValue(int32_t describe_option) noexcept;

}  // namespace dbx

#endif  // DBX_STATEMENTS_COMMAND_TEXT_H_

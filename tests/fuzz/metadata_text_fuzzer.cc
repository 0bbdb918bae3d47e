// The catalog statements' text routines over any name or pattern: whatever
// the host passes, it reaches the statement only inside complete literals.
// The oracle removes every literal from the built text and checks that what
// is left is exactly the statement's own words.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "metadata/metadata_text.h"

namespace {

// `text` with each single-quoted literal replaced by L; nullopt when a
// literal is not closed.
std::optional<std::string> WithoutLiterals(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\'') {
      out += text[i];
      continue;
    }
    size_t j = i + 1;
    for (;; ++j) {
      if (j >= text.size()) return std::nullopt;
      if (text[j] == '\'') {
        if (j + 1 < text.size() && text[j + 1] == '\'') {
          ++j;
          continue;
        }
        break;
      }
    }
    out += 'L';
    i = j;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dbx::fuzz::Input in(data, size);
  const uint8_t split = in.Take<uint8_t>();
  const std::string_view rest = in.Rest();
  const size_t at = rest.empty() ? 0 : split % (rest.size() + 1);
  const std::string_view first = rest.substr(0, at);
  const std::string_view second = rest.substr(at);

  const std::string quoted = dbx::QuoteLiteral(first);
  if (!quoted.empty()) {
    DBX_FUZZ_CHECK(dbx::SplitLiteralList(quoted).has_value(), first, quoted);
  }

  std::string list = quoted;
  dbx::AppendListItem(list, dbx::QuoteLiteral(second));

  for (const std::string* value : {&quoted, static_cast<const std::string*>(&list)}) {
    std::string statement = "select a from t";
    dbx::AddFilter(statement, "COL", *value);
    const auto skeleton = WithoutLiterals(statement);
    DBX_FUZZ_CHECK(skeleton.has_value(), rest, statement);
    // What stays outside the literals is one of the condition's forms.
    const std::string& s = *skeleton;
    bool sound = s == "select a from t";
    if (!sound && s.starts_with("select a from t where COL ")) {
      const std::string_view cond = std::string_view(s).substr(26);
      sound = cond == "= L" || cond == "like L";
      if (!sound && cond.starts_with("in (") && cond.ends_with(")")) {
        const std::string_view items = cond.substr(4, cond.size() - 5);
        sound = true;
        for (char c : items) sound &= c == 'L' || c == ',' || c == ' ';
      }
    }
    DBX_FUZZ_CHECK(sound, rest, statement);

    const std::string ordinal = dbx::BuildOrdinalCase("EXPR", *value);
    const auto words = WithoutLiterals(ordinal);
    DBX_FUZZ_CHECK(words.has_value(), rest, ordinal);
    for (char c : *words) {
      const bool own = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       (c >= '0' && c <= '9') || c == ' ' || c == '-';
      DBX_FUZZ_CHECK(own, rest, ordinal);
    }
  }

  // The rewrite and the search outside literals never touch a literal.
  const std::string statement = "select " + quoted + " from QSYS2.SYSTABLES";
  const std::string rewritten = dbx::ReplaceOutsideLiterals(statement, "QSYS2.", "QSYS2/");
  DBX_FUZZ_CHECK(rewritten == "select " + quoted + " from QSYS2/SYSTABLES", rest, rewritten);
  DBX_FUZZ_CHECK(!dbx::ContainsOutsideLiterals(statement, " where "), rest, statement);
  return 0;
}

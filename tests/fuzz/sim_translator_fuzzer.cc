// The simulated host's translation of DB2 for i SQL into the engine's, over
// any text and under each naming and sort option: it answers a statement or
// an error, never anything else. Every marker of the answer is one the text
// wrote, and an error always says what is wrong.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "simulator/common/sql_tokens.h"
#include "simulator/common/sql_translate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  cwbsim::TranslateOptions options;
  options.system_naming = (flags & 1) != 0;
  options.sort_sequence = (flags & 2) != 0;
  cwbsim::TranslatedStatement out;
  cwbsim::TranslateError error;
  (void)cwbsim::ClassifySql(text);
  if (!cwbsim::TranslateSql(text, options, &out, &error)) {
    DBX_FUZZ_CHECK(!error.message.empty(), text);
    return 0;
  }
  std::vector<cwbsim::Token> tokens;
  cwbsim::TokenizeError token_error;
  if (cwbsim::Tokenize(text, &tokens, &token_error)) {
    uint32_t markers = 0;
    for (const cwbsim::Token& t : tokens) markers += t.kind == cwbsim::TokenKind::kMarker;
    DBX_FUZZ_CHECK(out.marker_count <= markers, text, out.sql);
  }
  return 0;
}

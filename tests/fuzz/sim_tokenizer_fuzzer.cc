// The simulated host's SQL tokenizer over any text: tokens are pieces of
// the text, in order and without overlap; a string or quoted name keeps its
// quotes; HostValue of every token can be taken.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/common/sql_tokens.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<cwbsim::Token> tokens;
  cwbsim::TokenizeError error;
  if (!cwbsim::Tokenize(text, &tokens, &error)) {
    DBX_FUZZ_CHECK(error.offset <= text.size() && !error.message.empty(), text);
    return 0;
  }
  const char* end = text.data();
  for (const cwbsim::Token& t : tokens) {
    DBX_FUZZ_CHECK(!t.text.empty(), text);
    DBX_FUZZ_CHECK(t.text.data() >= end && t.text.data() + t.text.size() <= text.data() + size,
                   text, t.text);
    end = t.text.data() + t.text.size();
    if (t.kind == cwbsim::TokenKind::kQuotedIdent) {
      DBX_FUZZ_CHECK(t.text.size() >= 2 && t.text.front() == '"' && t.text.back() == '"', text,
                     t.text);
    }
    (void)t.HostValue();
  }
  return 0;
}

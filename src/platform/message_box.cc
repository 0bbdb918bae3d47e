#include "platform/message_box.h"

#include <cstdio>
#include <string>
#include <utility>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace dbx::platform {
namespace {

MessageBoxSink& TestSink() {
  static MessageBoxSink sink;
  return sink;
}

#if !defined(_WIN32)
// One line on standard error: line breaks inside the text become blanks.
void WriteLine(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 1);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      line.push_back(' ');
    } else {
      line.push_back(c);
    }
  }
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
}
#endif

}  // namespace

void ShowMessageBox(std::string_view caption, std::string_view text) {
  if (const MessageBoxSink& sink = TestSink()) {
    sink(caption, text);
    return;
  }
#if defined(_WIN32)
  const std::string caption_z(caption);
  const std::string text_z(text);
  MessageBoxA(nullptr, text_z.c_str(), caption_z.c_str(), MB_OK);
#else
  WriteLine(caption);
  WriteLine(text);
  std::fflush(stderr);
#endif
}

void SetMessageBoxSinkForTesting(MessageBoxSink sink) { TestSink() = std::move(sink); }

}  // namespace dbx::platform

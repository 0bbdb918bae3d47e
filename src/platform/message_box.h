// Modal message boxes shown to the user.
#ifndef DBX_PLATFORM_MESSAGE_BOX_H_
#define DBX_PLATFORM_MESSAGE_BOX_H_

#include <functional>
#include <string_view>

namespace dbx::platform {

// Shows `text` under `caption` and returns when the user has dismissed it.
// On Windows: MessageBoxA with MB_OK and no owner window. Elsewhere: the
// caption and the text are written to standard error, one line each (line
// breaks inside either are written as blanks so each stays one line).
void ShowMessageBox(std::string_view caption, std::string_view text);

// Replaces where ShowMessageBox sends its boxes; an empty function restores
// the platform's own. For tests; not thread-safe against concurrent boxes.
using MessageBoxSink = std::function<void(std::string_view caption, std::string_view text)>;
void SetMessageBoxSinkForTesting(MessageBoxSink sink);

}  // namespace dbx::platform

#endif  // DBX_PLATFORM_MESSAGE_BOX_H_

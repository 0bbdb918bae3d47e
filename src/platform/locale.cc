#include "platform/locale.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <clocale>
#endif

namespace dbx::platform {

char UserDecimalSeparator() noexcept {
#if defined(_WIN32)
  // LOCALE_SDECIMAL holds up to three characters and the NUL.
  char separator[8] = {};
  const int written = GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator,
                                     static_cast<int>(sizeof(separator)));
  // `written` counts the NUL: exactly one character gives 2.
  if (written != 2 || separator[0] == '\0') return '.';
  return separator[0];
#else
  const std::lconv* conventions = std::localeconv();
  if (conventions == nullptr || conventions->decimal_point == nullptr) return '.';
  const char* point = conventions->decimal_point;
  if (point[0] == '\0' || point[1] != '\0') return '.';
  return point[0];
#endif
}

}  // namespace dbx::platform

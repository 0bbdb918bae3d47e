// What the user's locale says about number formatting.
#ifndef DBX_PLATFORM_LOCALE_H_
#define DBX_PLATFORM_LOCALE_H_

namespace dbx::platform {

// The decimal separator of the user's locale, read on every call so that a
// changed setting takes effect without restarting the host. On Windows it is
// the user default locale's LOCALE_SDECIMAL; elsewhere the C library's
// current locale (localeconv). A separator that is not exactly one byte, or
// one that cannot be read, gives '.'.
[[nodiscard]] char UserDecimalSeparator() noexcept;

}  // namespace dbx::platform

#endif  // DBX_PLATFORM_LOCALE_H_

// Folding of names between the host (DB2 for i) and the engine (PostgreSQL).
//
// DB2 folds unquoted names to upper case, PostgreSQL to lower case. A host
// name without lower-case letters is the engine's name in lower case; any
// other host name is the engine's name exactly as written. So host MYLIB is
// engine mylib, host "MyLib" is engine "MyLib", host "my lib" stays "my lib".

#ifndef CWBSIM_COMMON_HOST_NAMES_H_
#define CWBSIM_COMMON_HOST_NAMES_H_

#include <string>
#include <string_view>

namespace cwbsim {

// Host name (already unquoted, as DB2 resolved it) -> engine name.
[[nodiscard]] std::string HostToPgName(std::string_view host_name);

// Engine name -> host name: upper-cased when it has no upper-case letters,
// kept otherwise.
[[nodiscard]] std::string PgToHostName(std::string_view pg_name);

// The engine name written so that the engine reads exactly that name: plain
// when it is a lower-case identifier that is not a keyword, else in double
// quotes with embedded quotes doubled.
[[nodiscard]] std::string QuotePgIdentifier(std::string_view pg_name);

// A host user profile (QSECOFR) <-> engine role (qsecofr); same rule.
[[nodiscard]] inline std::string HostToPgRole(std::string_view profile) {
  return HostToPgName(profile);
}

}  // namespace cwbsim

#endif  // CWBSIM_COMMON_HOST_NAMES_H_

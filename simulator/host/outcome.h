// What the host answers for one server operation.
//
// The host speaks in DB2 terms: a host error class and return code (for SQL,
// class 1 with the SQLCODE), the DB2 message id, its first-level text and the
// engine's own detail as second-level text, and the SQLCA counters. The client
// libraries turn this into their return codes.
#ifndef CWBSIM_HOST_OUTCOME_H_
#define CWBSIM_HOST_OUTCOME_H_

#include <cstdint>
#include <string>

namespace cwbsim::host {

// Host error classes, as the real platform numbers them.
inline constexpr uint16_t kClassNone = 0;
inline constexpr uint16_t kClassSql = 1;
inline constexpr uint16_t kClassSqlParameter = 2;
inline constexpr uint16_t kClassList = 3;
inline constexpr uint16_t kClassGeneral = 7;

struct Outcome {
  uint16_t error_class = kClassNone;
  int32_t return_code = 0;
  std::string message_id;  // "SQL0204"; empty when clean
  std::string text1;       // first-level text, UTF-8
  std::string text2;       // second-level text (the engine's detail), UTF-8
  int32_t sqlcode = 0;
  std::string sqlstate = "00000";
  int32_t rows_affected = 0;     // SQLERRD(3)
  int32_t result_sets = 0;       // SQLERRD(2)
  bool connection_lost = false;  // the job's session to the engine ended

  [[nodiscard]] bool failed() const { return return_code < 0; }
};

// An SQL outcome with SQLCODE, state, message id and texts.
Outcome SqlOutcome(int32_t sqlcode, std::string sqlstate, std::string text1,
                   std::string text2 = {});

}  // namespace cwbsim::host

#endif  // CWBSIM_HOST_OUTCOME_H_

#include "simulator/host/outcome.h"

#include "simulator/common/sqlcode.h"

namespace cwbsim::host {

Outcome SqlOutcome(int32_t sqlcode, std::string sqlstate, std::string text1, std::string text2) {
  Outcome o;
  o.error_class = kClassSql;
  o.return_code = sqlcode;
  o.sqlcode = sqlcode;
  o.sqlstate = std::move(sqlstate);
  o.message_id = MessageIdForSqlcode(sqlcode);
  o.text1 = std::move(text1);
  o.text2 = std::move(text2);
  return o;
}

}  // namespace cwbsim::host

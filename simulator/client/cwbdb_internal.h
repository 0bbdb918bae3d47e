// What the cwbdb entry files share: finding requests and their server job,
// and reporting a server operation's outcome the way Client Access does.
#ifndef CWBSIM_CLIENT_CWBDB_INTERNAL_H_
#define CWBSIM_CLIENT_CWBDB_INTERNAL_H_

#include <memory>
#include <vector>

#include "cwb/cwb.h"
#include "simulator/core/entry.h"
#include "simulator/core/objects.h"

namespace cwbsim {

// A request of any of the three kinds, or fails with 6.
std::shared_ptr<RequestObject> NeedRequest(cwb_Handle req);

// The connection's running job, or fails with 6007.
remote::Job& NeedJob(ConnectionObject& connection);

// The return code of a server outcome: 0, 6035/6036 (SQL), 6037/6038 (SQL
// parameter), 6039/6040 (catalog), 6047/6048 (general).
[[nodiscard]] cwb_RC CodeFor(const host::Outcome& outcome);

// Ends a server operation: records the outcome as the request's host error
// information, writes the SQLCA registered for it (`sqlca`, may be null),
// adds the message texts to `errors` when the code is not 0, and returns the
// code.
cwb_RC Finish(RequestObject& request, host::Outcome outcome, void* sqlca, Errors& errors);

// Fills a registered format handle (0: nothing) with a description.
void FillFormat(cwb_Handle format, bool is_param, const std::vector<host::ItemDescription>& items,
                ConnectionObject& connection);

// Fills a registered parameter marker format with the markers of the
// statement `request` prepared, remembering the statement for locators.
void FillMarkerFormat(cwb_Handle format, const std::vector<host::ItemDescription>& markers,
                      RequestObject& request);

}  // namespace cwbsim

#endif  // CWBSIM_CLIENT_CWBDB_INTERNAL_H_

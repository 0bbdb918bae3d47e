// Internal to the fake: the addresses of its C entry points.
#ifndef DBX_TESTS_FAKE_FAKE_THUNKS_H_
#define DBX_TESTS_FAKE_FAKE_THUNKS_H_

#include <string_view>

namespace dbx::test {

// The thunk of cwb.h entry `name`; a placeholder address for other rows of
// the entry table; nullptr for names the table does not have.
void* ThunkAddress(std::string_view name);

// True when `name` is a cwb.h entry (it has a thunk and can be scripted).
bool HasThunk(std::string_view name);

}  // namespace dbx::test

#endif  // DBX_TESTS_FAKE_FAKE_THUNKS_H_

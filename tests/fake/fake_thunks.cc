// The C entry points of the fake: one thunk per entry of include/cwb/cwb.h,
// with the entry's exact signature, generated from the X-macro lists.
#include "fake/fake_thunks.h"

#include <gtest/gtest.h>

#include <any>
#include <exception>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "binding/cwb_entries.h"
#include "binding/entry_table.h"
#include "fake/fake_client_access.h"

namespace dbx::test {
namespace {

// How the arguments of an entry are printed in the call record.
struct PrintRules {
  bool raw_strings = false;  // const char* arguments are byte buffers, not texts
  int secret_argument = -1;  // printed as "***"
};

PrintRules RulesFor(std::string_view name) {
  PrintRules rules;
  if (name == "cwbNL_Convert" || name == "cwbNL_ConvertCodePages" ||
      name == "cwbNL_CreateConverter") {
    rules.raw_strings = true;
  }
  if (name == "cwbCO_SetPasswordA") rules.secret_argument = 1;
  if (name == "cwbSY_LogonUserA") rules.secret_argument = 2;
  return rules;
}

template <typename T>
void PrintArg(std::string& out, T value, const PrintRules& rules, int position) {
  if (!out.empty()) out += ", ";
  if constexpr (std::is_integral_v<T>) {
    out += std::to_string(value);
  } else if constexpr (std::is_same_v<T, const char*>) {
    if (value == nullptr) {
      out += "null";
    } else if (position == rules.secret_argument) {
      out += "\"***\"";
    } else if (rules.raw_strings) {
      out += "*";
    } else {
      out += '"';
      out += value;
      out += '"';
    }
  } else {
    static_assert(std::is_pointer_v<T>);
    out += value == nullptr ? "null" : "*";
  }
}

template <int32_t kIndex, typename Function>
struct Thunk;

template <int32_t kIndex, typename... Args>
struct Thunk<kIndex, cwb_RC(CWB_API*)(Args...)> {
  static_assert(kIndex >= 0, "cwb.h entry not in the entry table");

  static cwb_RC CWB_API Call(Args... args) {
    const char* name = ClientAccess::kEntryDefinitions[kIndex].name;
    FakeClientAccess* fake = FakeClientAccess::Instance();
    if (fake == nullptr) {
      ADD_FAILURE() << name << " called with no FakeClientAccess alive";
      return CWB_RC_INVALID_HANDLE;
    }
    std::string printed;
    const PrintRules rules = RulesFor(name);
    int position = 0;
    (PrintArg(printed, args, rules, position++), ...);
    try {
      return fake->Dispatch(kIndex, std::vector<std::any>{std::any(args)...}, std::move(printed));
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the fake's " << name << " threw: " << e.what();
      return CWB_RC_INVALID_PARAMETER;
    }
  }
};

// Rows of the table that have no C shape: only their presence matters.
void UncallableEntry() {}

const std::map<std::string_view, void*>& Thunks() {
#define DBX_FAKE_THUNK(name) \
  {#name,                    \
   reinterpret_cast<void*>(&Thunk<ClientAccess::EntryIndexOf(#name), decltype(&::name)>::Call)},
  static const std::map<std::string_view, void*> thunks = {
      DBX_CWB_WRAPPED_ENTRIES(DBX_FAKE_THUNK) DBX_CWB_BOUND_ONLY_ENTRIES(DBX_FAKE_THUNK)};
#undef DBX_FAKE_THUNK
  return thunks;
}

}  // namespace

void* ThunkAddress(std::string_view name) {
  const auto& thunks = Thunks();
  auto it = thunks.find(name);
  if (it != thunks.end()) return it->second;
  if (ClientAccess::EntryIndexOf(name) >= 0) return reinterpret_cast<void*>(&UncallableEntry);
  return nullptr;
}

bool HasThunk(std::string_view name) { return Thunks().count(name) != 0; }

}  // namespace dbx::test

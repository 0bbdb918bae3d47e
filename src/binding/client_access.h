// The Client Access binding (module ClientAccess): the entry table, loading
// and unloading the nine Client Access libraries, the binding report, the
// client version, and one checked wrapper per Client Access entry the driver
// calls.
//
// The driver never links the Client Access functions: it takes only their
// types from include/cwb/cwb.h and calls them through the addresses bound by
// LoadClientAccess.
//
// Threads: LoadClientAccess and UnloadClientAccess run while nothing else uses
// the driver (library start and stop). In between the table is read-only and
// every function here may be called from any thread.
#ifndef DBX_BINDING_CLIENT_ACCESS_H_
#define DBX_BINDING_CLIENT_ACCESS_H_

#include <cstdint>
#include <string>

#include "binding/cwb_entries.h"
#include "binding/entry_table.h"
#include "binding/error_handler.h"
#include "cwb/cwb.h"
#include "platform/loader.h"

namespace dbx::ClientAccess {

// One row of the entry table. `address` is null while the entry is not bound.
struct EntryRecord {
  int32_t library;  // index into kLibraryFileNames
  const char* name;
  void* address;
  uint32_t flags;  // bit 0 (kOptional) set = optional
};

// Loads the libraries and binds every row of the table through `loader`, then
// creates the initial text conversions (conversion_cache.h). A missing library
// or entry is never an error here: a missing required row sets BindingFailed.
// Whatever an earlier call bound is released first, so the binding may be run
// again (tests do). `loader` must outlive the binding (until UnloadClientAccess).
void LoadClientAccess(platform::Loader& loader = platform::SystemLoader());

// Empties the conversion cache (releasing its converters while their library
// is still loaded), frees every loaded library once, and unbinds every row.
// Harmless when nothing is bound.
void UnloadClientAccess();

// True when the last LoadClientAccess missed a required row.
bool BindingFailed();

// The comma-joined list of what is missing: "<file> not found" for each
// library that could not be loaded (in list order, under the file name that
// was tried), then "<entry> missing" for each unbound required row (in table
// order). Empty when nothing required is missing and every library loaded.
std::string BindingReport();

// True when 0 <= index < kEntryCount and the row is bound.
bool IsEntryBound(int32_t index);

// version * 100 + release * 10 + modification, asked of cwbAD_GetClientVersion
// once and cached; 320 (3.2.0) when that call fails or is not bound.
int32_t ClientVersion();

// The row `index`. For out-of-range indices a row with library -1, an empty
// name and no address.
const EntryRecord& Entry(int32_t index);

// The trace hook slot: a procedure called with its context and one text per
// trace line ("calling <entry>", "<entry> not available", "<entry> returned
// <code>"). Empty by default; the driver itself never sets it, and with it
// empty no trace text is formatted.
using TraceProc = void (*)(void* context, const char* text);
void SetTraceHook(TraceProc proc, void* context);

namespace internal {

// The bound address of row `index` (null when unbound), tracing the lookup
// when a trace hook is set.
void* EntryAddressForCall(int32_t index);

// Traces a non-zero code and hands it to `handler` (when not null), which may
// throw EcwbError. Returns the code when it is not raised.
uint32_t CheckResult(int32_t index, uint32_t code, TCustomcwbErrorHandler* handler);

template <int32_t kIndex, typename Function>
struct Wrapper;

// Calls the entry bound at row kIndex with the Client Access function's own
// arguments; returns its code, or 1 (CWB_RC_NOT_BOUND) when the row is not
// bound. A non-zero code goes to `handler` (nullptr = returned unchecked).
template <int32_t kIndex, typename... Args>
struct Wrapper<kIndex, cwb_RC(CWB_API*)(Args...)> {
  static_assert(kIndex >= 0 && kIndex < kEntryCount, "entry not in the table");
  using Function = cwb_RC(CWB_API*)(Args...);

  static uint32_t Call(Args... args, TCustomcwbErrorHandler* handler) {
    void* address = EntryAddressForCall(kIndex);
    const uint32_t code = address == nullptr ? uint32_t{CWB_RC_NOT_BOUND}
                                             : reinterpret_cast<Function>(address)(args...);
    return code == 0 ? 0 : CheckResult(kIndex, code, handler);
  }
};

}  // namespace internal

// For every entry the driver calls: its index kEntry_<name> and its wrapper
// <name>(Client Access arguments..., handler), e.g.
//   uint32_t cwbDB_Fetch(cwb_Handle request, cwb_Handle E, TCustomcwbErrorHandler* handler);
#define DBX_DECLARE_CWB_WRAPPER(name)                           \
  inline constexpr int32_t kEntry_##name = EntryIndexOf(#name); \
  inline constexpr auto& name = internal::Wrapper<kEntry_##name, decltype(&::name)>::Call;
DBX_CWB_WRAPPED_ENTRIES(DBX_DECLARE_CWB_WRAPPER)
#undef DBX_DECLARE_CWB_WRAPPER

// Rows that callers test with IsEntryBound or that the handlers treat specially.
static_assert(kEntry_cwbCO_CreateSystemA == 10);
static_assert(kEntry_cwbCO_GetDefaultSysNameA == 15);
static_assert(kEntry_cwbDB_Fetch == 86);
static_assert(kEntry_cwbDB_GetLOBMaxSize == 109);
static_assert(kEntry_cwbDB_GetParameterName == 115);
static_assert(kEntry_cwbDB_GetSizeOfParameters == 124);
static_assert(kEntry_cwbDB_SetCursorReuse == 177);
static_assert(kEntry_cwbDB_SetDefaultSQLLibraryNameA == 181);
static_assert(kEntry_cwbDB_SetLOBFieldThreshold == 198);
static_assert(kEntry_cwbDB_SetQueryTimeoutValue == 214);
static_assert(kEntry_cwbDB_StartServer == 226);

}  // namespace dbx::ClientAccess

#endif  // DBX_BINDING_CLIENT_ACCESS_H_

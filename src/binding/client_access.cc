#include "binding/client_access.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <string>

#include "binding/conversion_cache.h"

namespace dbx::ClientAccess {
namespace {

constexpr std::array<EntryRecord, kEntryCount> MakeEntryRecords() {
  std::array<EntryRecord, kEntryCount> records{};
  for (int32_t i = 0; i < kEntryCount; ++i) {
    const EntryDefinition& d = kEntryDefinitions[i];
    records[i] = EntryRecord{d.library, d.name, nullptr, d.flags};
  }
  return records;
}

// Binding state. Written only by LoadClientAccess / UnloadClientAccess, which
// run while nothing else uses the driver; read-only in between.
constinit std::array<EntryRecord, kEntryCount> g_entries = MakeEntryRecords();
constinit std::array<platform::LibraryHandle, kLibraryCount> g_libraries{};
constinit platform::Loader* g_loader = nullptr;
constinit bool g_binding_failed = false;

// Filled on first use, possibly by several threads at once: each writes the
// same value.
constinit std::atomic<int32_t> g_client_version{0};

constinit TraceProc g_trace_proc = nullptr;
constinit void* g_trace_context = nullptr;

constexpr EntryRecord kNoEntry{-1, "", nullptr, 0};

bool IsRequired(const EntryRecord& e) { return (e.flags & kOptional) == 0; }

template <typename... Args>
void Trace(const char* format, Args... args) {
  char line[256];
  std::snprintf(line, sizeof line, format, args...);
  g_trace_proc(g_trace_context, line);
}

}  // namespace

void LoadClientAccess(platform::Loader& loader) {
  UnloadClientAccess();
  g_loader = &loader;
  g_binding_failed = false;
  g_client_version.store(0, std::memory_order_relaxed);
  g_libraries.fill(nullptr);

  std::array<std::string, kLibraryCount> file_names;
  for (int32_t lib = 0; lib < kLibraryCount; ++lib) {
    file_names[lib] = platform::PlatformLibraryName(kLibraryFileNames[lib]);
  }
  for (EntryRecord& entry : g_entries) {
    entry.address = nullptr;
    platform::LibraryHandle& lib = g_libraries[entry.library];
    // A library that failed to load is tried again at each of its rows.
    if (lib == nullptr) lib = loader.Load(file_names[entry.library]);
    if (lib != nullptr) entry.address = loader.Lookup(lib, entry.name);
    if (entry.address == nullptr && IsRequired(entry)) g_binding_failed = true;
  }
  BuildInitialConversions();
}

void UnloadClientAccess() {
  // Converters are deleted through their library, so the cache goes first.
  ClearConversions();
  for (EntryRecord& entry : g_entries) {
    platform::LibraryHandle& lib = g_libraries[entry.library];
    if (lib != nullptr) {
      g_loader->Free(lib);
      lib = nullptr;
    }
    // The addresses point into freed libraries: never call them again.
    entry.address = nullptr;
  }
  g_loader = nullptr;
  g_client_version.store(0, std::memory_order_relaxed);
}

bool BindingFailed() { return g_binding_failed; }

std::string BindingReport() {
  std::string report;
  auto append = [&report](std::string_view item, std::string_view suffix) {
    if (!report.empty()) report.push_back(',');
    report.append(item);
    report.append(suffix);
  };
  for (int32_t lib = 0; lib < kLibraryCount; ++lib) {
    if (g_libraries[lib] == nullptr) {
      append(platform::PlatformLibraryName(kLibraryFileNames[lib]), " not found");
    }
  }
  for (const EntryRecord& entry : g_entries) {
    if (entry.address == nullptr && IsRequired(entry)) append(entry.name, " missing");
  }
  return report;
}

bool IsEntryBound(int32_t index) {
  return index >= 0 && index < kEntryCount && g_entries[index].address != nullptr;
}

int32_t ClientVersion() {
  int32_t cached = g_client_version.load(std::memory_order_relaxed);
  if (cached != 0) return cached;
  uint32_t version = 0, release = 0, modification = 0;
  if (cwbAD_GetClientVersion(&version, &release, &modification, nullptr) != 0) {
    version = 3;
    release = 2;
    modification = 0;
  }
  cached = static_cast<int32_t>(version * 100 + release * 10 + modification);
  g_client_version.store(cached, std::memory_order_relaxed);
  return cached;
}

const EntryRecord& Entry(int32_t index) {
  if (index < 0 || index >= kEntryCount) return kNoEntry;
  return g_entries[index];
}

void SetTraceHook(TraceProc proc, void* context) {
  g_trace_proc = proc;
  g_trace_context = context;
}

namespace internal {

void* EntryAddressForCall(int32_t index) {
  void* address = g_entries[index].address;
  if (g_trace_proc != nullptr) {
    Trace(address != nullptr ? "calling %s" : "%s not available", g_entries[index].name);
  }
  return address;
}

uint32_t CheckResult(int32_t index, uint32_t code, TCustomcwbErrorHandler* handler) {
  if (g_trace_proc != nullptr) {
    Trace("%s returned %u", g_entries[index].name, static_cast<unsigned>(code));
  }
  if (handler == nullptr) return code;
  return handler->Check(index, code);
}

}  // namespace internal
}  // namespace dbx::ClientAccess

// A scripted, in-memory Client Access for unit tests.
//
// FakeClientAccess is a platform::Loader: bind the driver to it with
// ClientAccess::LoadClientAccess(fake) (or fake.Bind()). Every entry of
// include/cwb/cwb.h is a C thunk with the entry's exact signature that
// records the call and dispatches to the one live fake instance.
//
// By default all nine libraries load and every row of the entry table is
// present; a test removes libraries or entries before binding. Each entry has
// a built-in behaviour that covers what most tests need:
//   - handle creation (one counter from 1 for every kind, never reused) and
//     deletion (6 for a handle that names nothing or the wrong kind);
//   - cwbSV error handles holding texts (PushErrorText); a call that takes an
//     error handle first empties it, as Client Access does;
//   - cwbDB data handles holding bytes (SetData), host error information
//     registered with cwbDB_ReturnHostErrorInfo (SetHostError, cwbDB_GetData);
//   - cwbNL: code page 1252, CCSID <-> code page as the same number, and
//     single-byte converters for 37 <-> 1252 (EBCDIC 037 against Latin-1);
//     others with AddConverter;
//   - cwbAD_GetClientVersion 5.4.0; a default system "FAKESYS";
//   - every other entry returns 0 and leaves its outputs alone.
// A script set with On() replaces the built-in behaviour of an entry; it can
// still run it with FakeCall::Default().
//
// Only one instance may exist at a time. Destroying it unloads the binding
// when the binding is bound to it. Not thread-safe.
//
// Example:
//   FakeClientAccess fake;
//   fake.RemoveEntry("cwbDB_SetNLSSA");            // an optional entry absent
//   fake.Bind();
//   fake.On("cwbDB_Fetch", [](FakeCall& call) -> uint32_t {
//     call.fake().SetHostError(call.Arg<cwb_Handle>(0), 2, 701);
//     return 6037;                                  // last block delivered
//   });
//   ... run the code under test ...
//   EXPECT_THAT(fake.CallTexts("cwbDB_Set"),
//               ElementsAre("cwbDB_SetNamingConvention(5, 1, 3)", ...));
#ifndef DBX_TESTS_FAKE_FAKE_CLIENT_ACCESS_H_
#define DBX_TESTS_FAKE_FAKE_CLIENT_ACCESS_H_

#include <any>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cwb/cwb.h"
#include "platform/loader.h"

namespace dbx::test {

class FakeClientAccess;

// The kinds of handle the fake hands out.
enum class FakeHandleKind {
  kSystem,
  kSecurity,
  kError,
  kConverter,
  kConnection,
  kSqlRequest,
  kCatalogRequest,
  kNdbRequest,
  kDataFormat,
  kParameterFormat,
  kData,
};

// One call of an entry, as a script sees it.
class FakeCall {
 public:
  FakeCall(FakeClientAccess& fake, int32_t entry_index, std::vector<std::any> args);

  const char* name() const;
  int32_t entry_index() const { return entry_index_; }
  size_t arg_count() const { return args_.size(); }

  // Argument `i` (from 0) with its exact C type, e.g. Arg<cwb_Handle*>(1) or
  // Arg<const char*>(0). A wrong type throws std::bad_any_cast.
  template <typename T>
  T Arg(size_t i) const {
    return std::any_cast<T>(args_.at(i));
  }
  // Writes `value` through the pointer argument `i` when it is not null.
  template <typename T>
  void SetOut(size_t i, T value) const {
    if (T* out = Arg<T*>(i)) *out = value;
  }

  // The call's cwbSV error handle argument (0 when the entry takes none).
  cwb_Handle error_handle() const;
  // Appends a message text to the call's error handle (if it has a live one).
  void AddErrorText(std::string text) const;

  // Runs the entry's built-in behaviour and returns its code.
  uint32_t Default();

  FakeClientAccess& fake() const { return fake_; }

 private:
  FakeClientAccess& fake_;
  int32_t entry_index_;
  std::vector<std::any> args_;
};

class FakeClientAccess : public platform::Loader {
 public:
  using Script = std::function<uint32_t(FakeCall& call)>;
  // Converts `source` for a target of `target_length` bytes into *out; returns
  // the Client Access code (111 when it does not fit: *out then holds what fits
  // and *required the full length).
  using ConvertFunction = std::function<uint32_t(std::string_view source, uint32_t target_length,
                                                 std::string* out, uint32_t* required)>;

  // One recorded call: the entry name and its arguments, printed as numbers,
  // quoted strings ("..."), `null` or `*` (any other non-null address).
  struct CallRecord {
    std::string name;
    std::string args;
    std::string ToString() const { return name + "(" + args + ")"; }
  };

  FakeClientAccess();
  ~FakeClientAccess() override;
  FakeClientAccess(const FakeClientAccess&) = delete;
  FakeClientAccess& operator=(const FakeClientAccess&) = delete;

  // The live instance (nullptr when none).
  static FakeClientAccess* Instance();

  // ---- Which libraries and entries exist (set before binding) -----------
  // `dll_name` as in the library list, e.g. "cwbsy.dll".
  void RemoveLibrary(std::string_view dll_name);
  // Any row name of the entry table; throws std::invalid_argument for others.
  void RemoveEntry(std::string_view name);

  // LoadClientAccess(*this), then forgets the calls made while binding.
  void Bind();

  // ---- Scripts -----------------------------------------------------------
  // Replaces the built-in behaviour of entry `name` (a cwb.h entry; throws
  // std::invalid_argument for unknown names). An empty script restores it.
  void On(std::string_view name, Script script);
  // Shorthand: entry `name` returns `code` without doing anything else.
  void Return(std::string_view name, uint32_t code);

  // ---- Recorded calls ----------------------------------------------------
  const std::vector<CallRecord>& Calls() const { return calls_; }
  // "name(args)" for every call, or only for calls whose name starts with `prefix`.
  std::vector<std::string> CallTexts(std::string_view prefix = {}) const;
  int CallCount(std::string_view name) const;
  void ClearCalls() { calls_.clear(); }

  // ---- Loader observations ------------------------------------------------
  int LoadAttempts(std::string_view dll_name) const;
  int LoadCount(std::string_view dll_name) const;
  int FreeCount(std::string_view dll_name) const;
  // File names passed to Load, in order.
  const std::vector<std::string>& LoadedFileNames() const { return load_requests_; }

  // ---- Handles -------------------------------------------------------------
  cwb_Handle NewHandle(FakeHandleKind kind);
  bool IsLive(cwb_Handle handle) const { return handles_.count(handle) != 0; }
  // Number of live handles of `kind`.
  int LiveCount(FakeHandleKind kind) const;
  std::optional<FakeHandleKind> KindOf(cwb_Handle handle) const;

  // ---- cwbSV error handles ---------------------------------------------------
  cwb_Handle CreateErrorHandle() { return NewHandle(FakeHandleKind::kError); }
  void PushErrorText(cwb_Handle error_handle, std::string text);
  std::vector<std::string> ErrorTexts(cwb_Handle error_handle) const;
  // Whether a call taking an error handle empties it first (default true).
  void set_empty_error_handle_on_call(bool empty) { empty_error_handle_on_call_ = empty; }

  // ---- cwbDB data handles and host error information -------------------------
  cwb_Handle CreateDataHandle() { return NewHandle(FakeHandleKind::kData); }
  void SetData(cwb_Handle data, std::string_view bytes);
  void SetData(cwb_Handle data, std::span<const uint8_t> bytes);
  std::string Data(cwb_Handle data) const;
  // The outcome of the last server operation on `request`: written at once
  // to the addresses registered with cwbDB_ReturnHostErrorInfo (and at each
  // later registration); cwbDB_GetData fills the registered data handles with
  // the three texts.
  void SetHostError(cwb_Handle request, uint16_t error_class, int32_t return_code,
                    std::string message_id = {}, std::string first_text = {},
                    std::string second_text = {});

  // ---- cwbNL ------------------------------------------------------------------
  void SetAnsiCodePage(uint32_t code_page) { ansi_code_page_ = code_page; }
  // Makes cwbNL_CreateConverter accept (source, target) and convert with `convert`.
  void AddConverter(uint32_t source, uint32_t target, ConvertFunction convert);
  // The same for a single-byte pair converting byte b to table[b].
  void AddSingleByteConverter(uint32_t source, uint32_t target,
                              const std::array<uint8_t, 256>& table);
  // The built-in tables: EBCDIC 037 to Latin-1 (used for 37 -> 1252) and back.
  static const std::array<uint8_t, 256>& Ebcdic37ToLatin1();
  static const std::array<uint8_t, 256>& Latin1ToEbcdic37();

  // ---- Other built-in values ------------------------------------------------
  void SetClientVersion(uint32_t version, uint32_t release, uint32_t modification) {
    client_version_ = {version, release, modification};
  }
  void SetDefaultSystemName(std::string name) { default_system_ = std::move(name); }

  // ---- platform::Loader ---------------------------------------------------------
  platform::LibraryHandle Load(const std::string& file_name) override;
  void* Lookup(platform::LibraryHandle lib, const char* name) override;
  void Free(platform::LibraryHandle lib) override;

  // Called by the thunks.
  uint32_t Dispatch(int32_t entry_index, std::vector<std::any> args, std::string printed_args);

 private:
  friend class FakeCall;
  struct Library {
    int32_t index = 0;
    bool present = true;
    int load_attempts = 0;
    int loads = 0;
    int frees = 0;
  };
  struct HostErrorInfo {
    uint16_t* error_class = nullptr;
    int32_t* return_code = nullptr;
    std::array<cwb_Handle, 3> data{};
  };
  struct HostError {
    uint16_t error_class = 0;
    int32_t return_code = 0;
    std::array<std::string, 3> texts;
  };
  struct Converter {
    ConvertFunction convert;
  };

  uint32_t RunDefault(FakeCall& call);
  uint32_t DeleteHandle(cwb_Handle handle, FakeHandleKind kind);
  Library* FindLibrary(std::string_view name);
  const Library* FindLibrary(std::string_view name) const;

  std::array<Library, 9> libraries_;
  std::set<std::string, std::less<>> removed_entries_;
  std::map<std::string, Script, std::less<>> scripts_;
  std::vector<CallRecord> calls_;
  std::vector<std::string> load_requests_;

  cwb_Handle next_handle_ = 1;
  std::map<cwb_Handle, FakeHandleKind> handles_;
  std::map<cwb_Handle, std::vector<std::string>> error_texts_;
  bool empty_error_handle_on_call_ = true;
  std::map<cwb_Handle, std::string> data_;
  std::map<cwb_Handle, HostErrorInfo> host_error_info_;
  std::map<cwb_Handle, HostError> host_errors_;
  std::map<std::pair<uint32_t, uint32_t>, ConvertFunction> converter_kinds_;
  std::map<cwb_Handle, ConvertFunction> converters_;
  std::map<cwb_Handle, std::string> users_;  // system or security object -> user

  uint32_t ansi_code_page_ = 1252;
  std::array<uint32_t, 3> client_version_ = {5, 4, 0};
  std::string default_system_ = "FAKESYS";
};

}  // namespace dbx::test

#endif  // DBX_TESTS_FAKE_FAKE_CLIENT_ACCESS_H_

#include "fake/fake_client_access.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "binding/client_access.h"
#include "binding/entry_table.h"
#include "fake/fake_thunks.h"

namespace dbx::test {
namespace {

FakeClientAccess* g_instance = nullptr;

using ClientAccess::kEntryDefinitions;

// Copies `text` with its NUL into `buffer` of `size` bytes; 111 when it had
// to be cut (the cut text is still terminated).
uint32_t CopyText(std::string_view text, char* buffer, uint32_t size) {
  if (buffer == nullptr) return CWB_RC_INVALID_POINTER;
  if (size == 0) return CWB_RC_BUFFER_OVERFLOW;
  const size_t n = std::min<size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return n < text.size() ? CWB_RC_BUFFER_OVERFLOW : CWB_RC_OK;
}

FakeClientAccess::ConvertFunction TableConverter(const std::array<uint8_t, 256>& table) {
  return [table](std::string_view source, uint32_t target_length, std::string* out,
                 uint32_t* required) -> uint32_t {
    *required = static_cast<uint32_t>(source.size());
    const size_t n = std::min<size_t>(source.size(), target_length);
    out->resize(n);
    for (size_t i = 0; i < n; ++i)
      (*out)[i] = static_cast<char>(table[static_cast<uint8_t>(source[i])]);
    return n < source.size() ? CWB_RC_BUFFER_OVERFLOW : CWB_RC_OK;
  };
}

}  // namespace

// ---- FakeCall -----------------------------------------------------------------

FakeCall::FakeCall(FakeClientAccess& fake, int32_t entry_index, std::vector<std::any> args)
    : fake_(fake), entry_index_(entry_index), args_(std::move(args)) {}

const char* FakeCall::name() const { return kEntryDefinitions[entry_index_].name; }

cwb_Handle FakeCall::error_handle() const {
  const std::string_view n = name();
  if (n.starts_with("cwbSV_") || n == "cwbAD_GetClientVersion") return 0;
  if (n == "cwbNL_CreateConverter") return Arg<cwb_Handle>(3);
  return Arg<cwb_Handle>(args_.size() - 1);
}

void FakeCall::AddErrorText(std::string text) const {
  const cwb_Handle e = error_handle();
  if (fake_.KindOf(e) == FakeHandleKind::kError) fake_.PushErrorText(e, std::move(text));
}

uint32_t FakeCall::Default() { return fake_.RunDefault(*this); }

// ---- FakeClientAccess: set-up -----------------------------------------------------

FakeClientAccess::FakeClientAccess() {
  if (g_instance != nullptr) ADD_FAILURE() << "two FakeClientAccess instances alive";
  g_instance = this;
  for (int32_t i = 0; i < static_cast<int32_t>(libraries_.size()); ++i) libraries_[i].index = i;
  AddSingleByteConverter(37, 1252, Ebcdic37ToLatin1());
  AddSingleByteConverter(1252, 37, Latin1ToEbcdic37());
}

FakeClientAccess::~FakeClientAccess() {
  const bool bound = std::any_of(libraries_.begin(), libraries_.end(),
                                 [](const Library& l) { return l.loads > l.frees; });
  if (bound) ClientAccess::UnloadClientAccess();
  if (g_instance == this) g_instance = nullptr;
}

FakeClientAccess* FakeClientAccess::Instance() { return g_instance; }

FakeClientAccess::Library* FakeClientAccess::FindLibrary(std::string_view name) {
  for (Library& lib : libraries_) {
    const char* dll = ClientAccess::kLibraryFileNames[lib.index];
    if (name == dll || name == platform::PlatformLibraryName(dll)) return &lib;
  }
  return nullptr;
}

const FakeClientAccess::Library* FakeClientAccess::FindLibrary(std::string_view name) const {
  return const_cast<FakeClientAccess*>(this)->FindLibrary(name);
}

void FakeClientAccess::RemoveLibrary(std::string_view dll_name) {
  Library* lib = FindLibrary(dll_name);
  if (lib == nullptr) throw std::invalid_argument("no such library: " + std::string(dll_name));
  lib->present = false;
}

void FakeClientAccess::RemoveEntry(std::string_view name) {
  if (ClientAccess::EntryIndexOf(name) < 0) {
    throw std::invalid_argument("no such entry: " + std::string(name));
  }
  removed_entries_.emplace(name);
}

void FakeClientAccess::Bind() {
  ClientAccess::LoadClientAccess(*this);
  ClearCalls();
}

void FakeClientAccess::On(std::string_view name, Script script) {
  if (!HasThunk(name)) throw std::invalid_argument("no cwb.h entry: " + std::string(name));
  if (script) {
    scripts_[std::string(name)] = std::move(script);
  } else {
    scripts_.erase(std::string(name));
  }
}

void FakeClientAccess::Return(std::string_view name, uint32_t code) {
  On(name, [code](FakeCall&) { return code; });
}

// ---- Recorded calls ----------------------------------------------------------------

std::vector<std::string> FakeClientAccess::CallTexts(std::string_view prefix) const {
  std::vector<std::string> texts;
  for (const CallRecord& c : calls_) {
    if (std::string_view(c.name).starts_with(prefix)) texts.push_back(c.ToString());
  }
  return texts;
}

int FakeClientAccess::CallCount(std::string_view name) const {
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(),
                                        [&](const CallRecord& c) { return c.name == name; }));
}

// ---- Loader ----------------------------------------------------------------------------

int FakeClientAccess::LoadAttempts(std::string_view dll_name) const {
  const Library* lib = FindLibrary(dll_name);
  return lib != nullptr ? lib->load_attempts : 0;
}

int FakeClientAccess::LoadCount(std::string_view dll_name) const {
  const Library* lib = FindLibrary(dll_name);
  return lib != nullptr ? lib->loads : 0;
}

int FakeClientAccess::FreeCount(std::string_view dll_name) const {
  const Library* lib = FindLibrary(dll_name);
  return lib != nullptr ? lib->frees : 0;
}

platform::LibraryHandle FakeClientAccess::Load(const std::string& file_name) {
  load_requests_.push_back(file_name);
  Library* lib = FindLibrary(file_name);
  if (lib == nullptr) return nullptr;
  ++lib->load_attempts;
  if (!lib->present) return nullptr;
  ++lib->loads;
  return lib;
}

void* FakeClientAccess::Lookup(platform::LibraryHandle handle, const char* name) {
  const Library* lib = static_cast<const Library*>(handle);
  const int32_t index = ClientAccess::EntryIndexOf(name);
  if (index < 0 || kEntryDefinitions[index].library != lib->index) return nullptr;
  if (removed_entries_.count(std::string_view(name)) != 0) return nullptr;
  return ThunkAddress(name);
}

void FakeClientAccess::Free(platform::LibraryHandle handle) {
  Library* lib = static_cast<Library*>(handle);
  ++lib->frees;
  if (lib->frees > lib->loads) ADD_FAILURE() << "library freed more often than loaded";
}

// ---- Handles and state ----------------------------------------------------------------------

cwb_Handle FakeClientAccess::NewHandle(FakeHandleKind kind) {
  const cwb_Handle h = next_handle_++;
  handles_[h] = kind;
  if (kind == FakeHandleKind::kError) error_texts_[h];
  if (kind == FakeHandleKind::kData) data_[h];
  return h;
}

int FakeClientAccess::LiveCount(FakeHandleKind kind) const {
  return static_cast<int>(std::count_if(handles_.begin(), handles_.end(),
                                        [kind](const auto& h) { return h.second == kind; }));
}

std::optional<FakeHandleKind> FakeClientAccess::KindOf(cwb_Handle handle) const {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return std::nullopt;
  return it->second;
}

uint32_t FakeClientAccess::DeleteHandle(cwb_Handle handle, FakeHandleKind kind) {
  if (KindOf(handle) != kind) return CWB_RC_INVALID_HANDLE;
  handles_.erase(handle);
  error_texts_.erase(handle);
  data_.erase(handle);
  host_error_info_.erase(handle);
  host_errors_.erase(handle);
  converters_.erase(handle);
  users_.erase(handle);
  return CWB_RC_OK;
}

void FakeClientAccess::PushErrorText(cwb_Handle error_handle, std::string text) {
  error_texts_[error_handle].push_back(std::move(text));
}

std::vector<std::string> FakeClientAccess::ErrorTexts(cwb_Handle error_handle) const {
  auto it = error_texts_.find(error_handle);
  return it != error_texts_.end() ? it->second : std::vector<std::string>{};
}

void FakeClientAccess::SetData(cwb_Handle data, std::string_view bytes) {
  data_[data].assign(bytes.data(), bytes.size());
}

void FakeClientAccess::SetData(cwb_Handle data, std::span<const uint8_t> bytes) {
  data_[data].assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string FakeClientAccess::Data(cwb_Handle data) const {
  auto it = data_.find(data);
  return it != data_.end() ? it->second : std::string();
}

void FakeClientAccess::SetHostError(cwb_Handle request, uint16_t error_class, int32_t return_code,
                                    std::string message_id, std::string first_text,
                                    std::string second_text) {
  HostError& e = host_errors_[request];
  e.error_class = error_class;
  e.return_code = return_code;
  e.texts = {std::move(message_id), std::move(first_text), std::move(second_text)};
  auto it = host_error_info_.find(request);
  if (it != host_error_info_.end()) {
    if (it->second.error_class != nullptr) *it->second.error_class = error_class;
    if (it->second.return_code != nullptr) *it->second.return_code = return_code;
  }
}

void FakeClientAccess::AddConverter(uint32_t source, uint32_t target, ConvertFunction convert) {
  converter_kinds_[{source, target}] = std::move(convert);
}

void FakeClientAccess::AddSingleByteConverter(uint32_t source, uint32_t target,
                                              const std::array<uint8_t, 256>& table) {
  AddConverter(source, target, TableConverter(table));
}

// ---- Dispatch
// ------------------------------------------------------------------------------------

uint32_t FakeClientAccess::Dispatch(int32_t entry_index, std::vector<std::any> args,
                                    std::string printed_args) {
  FakeCall call(*this, entry_index, std::move(args));
  calls_.push_back(CallRecord{call.name(), std::move(printed_args)});
  const cwb_Handle e = call.error_handle();
  if (empty_error_handle_on_call_ && KindOf(e) == FakeHandleKind::kError) error_texts_[e].clear();
  auto it = scripts_.find(std::string_view(call.name()));
  if (it != scripts_.end()) {
    // A copy: the script may replace itself.
    Script script = it->second;
    return script(call);
  }
  return RunDefault(call);
}

uint32_t FakeClientAccess::RunDefault(FakeCall& c) {
  using K = FakeHandleKind;
  const std::string_view n = c.name();

  // Creation: the out handle argument and the kind it names.
  struct Creation {
    std::string_view name;
    size_t out;
    K kind;
  };
  static constexpr Creation kCreations[] = {
      {"cwbCO_CreateSystemA", 1, K::kSystem},
      {"cwbSY_CreateSecurityObj", 0, K::kSecurity},
      {"cwbSV_CreateErrHandle", 0, K::kError},
      {"cwbDB_CreateConnectionHandleEx", 1, K::kConnection},
      {"cwbDB_CreateConnectionHandleA", 1, K::kConnection},
      {"cwbDB_CreateSQLRequestHandle", 1, K::kSqlRequest},
      {"cwbDB_CreateCatalogRequestHandle", 1, K::kCatalogRequest},
      {"cwbDB_CreateNDBRequestHandle", 1, K::kNdbRequest},
      {"cwbDB_CreateDataFormatHandle", 1, K::kDataFormat},
      {"cwbDB_CreateParameterMarkerFormatHandle", 1, K::kParameterFormat},
      {"cwbDB_CreateDataHandle", 0, K::kData},
  };
  for (const Creation& cr : kCreations) {
    if (n != cr.name) continue;
    cwb_Handle* out = c.Arg<cwb_Handle*>(cr.out);
    if (out == nullptr) return CWB_RC_INVALID_POINTER;
    *out = NewHandle(cr.kind);
    return CWB_RC_OK;
  }
  static constexpr std::pair<std::string_view, K> kDeletions[] = {
      {"cwbCO_DeleteSystem", K::kSystem},
      {"cwbSY_DeleteSecurityObj", K::kSecurity},
      {"cwbSV_DeleteErrHandle", K::kError},
      {"cwbNL_DeleteConverter", K::kConverter},
      {"cwbDB_DeleteConnectionHandle", K::kConnection},
      {"cwbDB_DeleteSQLRequestHandle", K::kSqlRequest},
      {"cwbDB_DeleteCatalogRequestHandle", K::kCatalogRequest},
      {"cwbDB_DeleteNDBRequestHandle", K::kNdbRequest},
      {"cwbDB_DeleteDataFormatHandle", K::kDataFormat},
      {"cwbDB_DeleteParameterMarkerFormatHandle", K::kParameterFormat},
      {"cwbDB_DeleteDataHandle", K::kData},
  };
  for (const auto& [name, kind] : kDeletions) {
    if (n == name) return DeleteHandle(c.Arg<cwb_Handle>(0), kind);
  }

  // ---- cwbSV
  if (n == "cwbSV_GetErrCount") {
    const cwb_Handle h = c.Arg<cwb_Handle>(0);
    uint32_t* count = c.Arg<uint32_t*>(1);
    if (KindOf(h) != K::kError) return CWB_RC_INVALID_HANDLE;
    if (count == nullptr) return CWB_RC_INVALID_POINTER;
    *count = static_cast<uint32_t>(error_texts_[h].size());
    return CWB_RC_OK;
  }
  if (n == "cwbSV_GetErrTextIndexed") {
    const cwb_Handle h = c.Arg<cwb_Handle>(0);
    const uint32_t index = c.Arg<uint32_t>(1);
    char* buffer = c.Arg<char*>(2);
    const uint32_t size = c.Arg<uint32_t>(3);
    uint32_t* length = c.Arg<uint32_t*>(4);
    if (KindOf(h) != K::kError) return CWB_RC_INVALID_HANDLE;
    const auto& texts = error_texts_[h];
    if (index == 0 || index > texts.size()) return CWB_RC_INVALID_PARAMETER;
    const std::string& text = texts[index - 1];
    if (length != nullptr) *length = static_cast<uint32_t>(text.size());
    return CopyText(text, buffer, size);
  }

  // ---- cwbAD, cwbCO, cwbSY
  if (n == "cwbAD_GetClientVersion") {
    for (size_t i = 0; i < 3; ++i) c.SetOut<uint32_t>(i, client_version_[i]);
    return CWB_RC_OK;
  }
  if (n == "cwbCO_GetDefaultSysNameA") {
    char* buffer = c.Arg<char*>(0);
    const uint32_t size = c.Arg<uint32_t>(1);
    c.SetOut<uint32_t>(2, static_cast<uint32_t>(default_system_.size() + 1));
    return CopyText(default_system_, buffer, size);
  }
  if (n == "cwbCO_SetUserIDExA") {
    const char* user = c.Arg<const char*>(1);
    users_[c.Arg<cwb_Handle>(0)] = user != nullptr ? user : "";
    return CWB_RC_OK;
  }
  if (n == "cwbCO_GetUserIDExA") {
    uint32_t* length = c.Arg<uint32_t*>(2);
    if (length == nullptr) return CWB_RC_INVALID_POINTER;
    const std::string& user = users_[c.Arg<cwb_Handle>(0)];
    const uint32_t room = *length;
    *length = static_cast<uint32_t>(user.size());
    return CopyText(user, c.Arg<char*>(1), room);
  }
  if (n == "cwbSY_LogonUserA") {
    const char* user = c.Arg<const char*>(1);
    users_[c.Arg<cwb_Handle>(0)] = user != nullptr ? user : "";
    return CWB_RC_OK;
  }
  if (n == "cwbSY_GetUserIDA") {
    return CopyText(users_[c.Arg<cwb_Handle>(0)], c.Arg<char*>(2), 128);
  }

  // ---- cwbNL
  if (n == "cwbNL_GetANSICodePage") {
    c.SetOut<uint32_t>(0, ansi_code_page_);
    return CWB_RC_OK;
  }
  if (n == "cwbNL_CodePageToCCSID" || n == "cwbNL_CCSIDToCodePage") {
    c.SetOut<uint32_t>(1, c.Arg<uint32_t>(0));
    return CWB_RC_OK;
  }
  if (n == "cwbNL_CreateConverter") {
    const uint32_t source = c.Arg<uint32_t>(0);
    const uint32_t target = c.Arg<uint32_t>(1);
    cwb_Handle* out = c.Arg<cwb_Handle*>(2);
    if (out == nullptr) return CWB_RC_INVALID_POINTER;
    auto it = converter_kinds_.find({source, target});
    if (it == converter_kinds_.end()) {
      c.AddErrorText("Conversion from CCSID " + std::to_string(source) + " to CCSID " +
                     std::to_string(target) + " is not supported.");
      return 6101;
    }
    *out = NewHandle(K::kConverter);
    converters_[*out] = it->second;
    return CWB_RC_OK;
  }
  if (n == "cwbNL_Convert") {
    auto it = converters_.find(c.Arg<cwb_Handle>(0));
    if (it == converters_.end()) return CWB_RC_INVALID_HANDLE;
    const uint32_t source_length = c.Arg<uint32_t>(1);
    const uint32_t target_length = c.Arg<uint32_t>(2);
    const char* source = c.Arg<const char*>(3);
    char* target = c.Arg<char*>(4);
    if ((source == nullptr && source_length != 0) || (target == nullptr && target_length != 0)) {
      return CWB_RC_INVALID_POINTER;
    }
    std::string out;
    uint32_t required = 0;
    const uint32_t rc = it->second(std::string_view(source != nullptr ? source : "", source_length),
                                   target_length, &out, &required);
    const size_t n_out = std::min<size_t>(out.size(), target_length);
    if (n_out != 0) std::memcpy(target, out.data(), n_out);
    c.SetOut<uint32_t>(5, 0);
    c.SetOut<uint32_t>(6, 0);
    c.SetOut<uint32_t>(7, required);
    if (rc != CWB_RC_OK) c.AddErrorText("The converted text does not fit its buffer.");
    return rc;
  }

  // ---- cwbDB data handles and host errors
  if (n == "cwbDB_GetDataPointer") {
    auto it = data_.find(c.Arg<cwb_Handle>(0));
    if (it == data_.end() || KindOf(it->first) != K::kData) return CWB_RC_INVALID_HANDLE;
    c.SetOut<unsigned char*>(1, reinterpret_cast<unsigned char*>(it->second.data()));
    return CWB_RC_OK;
  }
  if (n == "cwbDB_GetDataLength") {
    auto it = data_.find(c.Arg<cwb_Handle>(0));
    if (it == data_.end() || KindOf(it->first) != K::kData) return CWB_RC_INVALID_HANDLE;
    c.SetOut<uint32_t>(1, static_cast<uint32_t>(it->second.size()));
    return CWB_RC_OK;
  }
  if (n == "cwbDB_ReturnHostErrorInfo") {
    const cwb_Handle request = c.Arg<cwb_Handle>(0);
    HostErrorInfo& info = host_error_info_[request];
    info.error_class = c.Arg<uint16_t*>(1);
    info.return_code = c.Arg<int32_t*>(2);
    info.data = {c.Arg<cwb_Handle>(3), c.Arg<cwb_Handle>(4), c.Arg<cwb_Handle>(5)};
    auto e = host_errors_.find(request);
    if (e != host_errors_.end()) {
      if (info.error_class != nullptr) *info.error_class = e->second.error_class;
      if (info.return_code != nullptr) *info.return_code = e->second.return_code;
    }
    return CWB_RC_OK;
  }
  if (n == "cwbDB_GetData") {
    const cwb_Handle request = c.Arg<cwb_Handle>(0);
    auto info = host_error_info_.find(request);
    if (info == host_error_info_.end()) return CWB_RC_OK;
    auto e = host_errors_.find(request);
    for (size_t i = 0; i < 3; ++i) {
      const cwb_Handle data = info->second.data[i];
      if (KindOf(data) != K::kData) continue;
      SetData(data,
              e != host_errors_.end() ? std::string_view(e->second.texts[i]) : std::string_view());
    }
    return CWB_RC_OK;
  }
  if (n == "cwbDB_GetServerFunctionalLevel") {
    return CopyText("V7R5M00016", c.Arg<char*>(1), c.Arg<uint32_t>(2));
  }
  return CWB_RC_OK;
}

}  // namespace dbx::test

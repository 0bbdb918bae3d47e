#include "binding/error_handler.h"

#include <cstdio>
#include <cstring>

#include "binding/client_access.h"

namespace dbx {
namespace {

// Room for one cwbSV message text; longer texts are cut to this many bytes.
constexpr uint32_t kErrorTextSize = 1024;

// Reads the text held by a data handle (its bytes up to the first NUL).
// False when the handle holds no bytes or cannot be read.
bool ReadDataText(cwb_Handle data, cwb_Handle error_handle, std::string* text) {
  unsigned char* address = nullptr;
  uint32_t length = 0;
  ClientAccess::cwbDB_GetDataPointer(data, &address, error_handle, nullptr);
  ClientAccess::cwbDB_GetDataLength(data, &length, error_handle, nullptr);
  if (address == nullptr || length == 0) return false;
  const char* bytes = reinterpret_cast<const char*>(address);
  const void* nul = std::memchr(bytes, '\0', length);
  text->assign(bytes, nul != nullptr ? static_cast<const char*>(nul) - bytes : length);
  return true;
}

}  // namespace

uint32_t TCustomcwbErrorHandler::Check(int32_t entry_index, uint32_t code) {
  if (code == CWB_RC_OK || !IsError(entry_index, code)) return code;
  throw EcwbError(BuildMessage(code, ClientAccess::Entry(entry_index).name), code, entry_index);
}

TcwbErrorHandler::TcwbErrorHandler() { ClientAccess::cwbSV_CreateErrHandle(&error_handle_, this); }

TcwbErrorHandler::~TcwbErrorHandler() {
  if (error_handle_ != 0) {
    ClientAccess::cwbSV_DeleteErrHandle(error_handle_, nullptr);
    error_handle_ = 0;
  }
}

bool TcwbErrorHandler::IsError(int32_t /*entry_index*/, uint32_t /*code*/) { return true; }

std::string TcwbErrorHandler::BuildMessage(uint32_t code, std::string_view entry_name) {
  std::string text;
  if (!entry_name.empty()) {
    text.append(entry_name);
    text.append(" returned error code ");
    text.append(std::to_string(code));
    text.append(".\r");
  }
  uint32_t count = 0;
  ClientAccess::cwbSV_GetErrCount(error_handle_, &count, nullptr);
  for (uint32_t index = 1; index <= count && index != 0; ++index) {
    // Cleared so that a text Client Access leaves unterminated still ends
    // inside the buffer.
    char buffer[kErrorTextSize] = {};
    uint32_t length = 0;
    const uint32_t rc = ClientAccess::cwbSV_GetErrTextIndexed(error_handle_, index, buffer,
                                                              kErrorTextSize, &length, nullptr);
    if (rc != CWB_RC_OK && rc != CWB_RC_BUFFER_OVERFLOW) continue;
    text.push_back('\r');
    text.append(buffer, strnlen(buffer, kErrorTextSize));
  }
  return text;
}

TcwbDBErrorHandler::TcwbDBErrorHandler(cwb_Handle request_handle)
    : request_handle_(request_handle) {
  try {
    ClientAccess::cwbDB_CreateDataHandle(&message_id_data_, ErrorHandle(), this);
    ClientAccess::cwbDB_CreateDataHandle(&first_text_data_, ErrorHandle(), this);
    ClientAccess::cwbDB_CreateDataHandle(&second_text_data_, ErrorHandle(), this);
  } catch (...) {
    // The destructor does not run for an object whose constructor threw.
    DeleteDataHandles();
    throw;
  }
}

TcwbDBErrorHandler::~TcwbDBErrorHandler() {
  request_handle_ = 0;
  DeleteDataHandles();
}

void TcwbDBErrorHandler::DeleteDataHandles() {
  for (cwb_Handle* data : {&message_id_data_, &first_text_data_, &second_text_data_}) {
    if (*data != 0) {
      ClientAccess::cwbDB_DeleteDataHandle(*data, ErrorHandle(), nullptr);
      *data = 0;
    }
  }
}

bool TcwbDBErrorHandler::IsError(int32_t entry_index, uint32_t code) {
  if (entry_index == ClientAccess::kEntry_cwbDB_Fetch) {
    return code != CWB_RC_SQL_WARNING && code != CWB_RC_SQL_PARAMETER_WARNING;
  }
  if (entry_index == ClientAccess::kEntry_cwbDB_StartServer) {
    return code == CWB_RC_CANNOT_CONTACT_SERVER;
  }
  // The warnings: 6035, 6037, ..., 6049.
  const bool warning = code >= CWB_RC_SQL_WARNING && code <= CWB_RC_EXIT_PROGRAM_WARNING &&
                       (code - CWB_RC_SQL_WARNING) % 2 == 0;
  return !warning;
}

void TcwbDBErrorHandler::RegisterHostErrorInfo() noexcept {
  if (request_handle_ == 0 || host_error_registered_) return;
  // The fields are not cleared: whatever Client Access wrote last stays
  // until it writes again.
  if (ClientAccess::cwbDB_ReturnHostErrorInfo(
          request_handle_, &host_error_class_, &host_return_code_, message_id_data_,
          first_text_data_, second_text_data_, ErrorHandle(), nullptr) == CWB_RC_OK) {
    host_error_registered_ = true;
  }
}

std::string TcwbDBErrorHandler::BuildMessage(uint32_t code, std::string_view entry_name) {
  std::string text = TcwbErrorHandler::BuildMessage(code, entry_name);
  if (code <= 6034) return text;

  const cwb_Handle error_handle = ErrorHandle();
  if (request_handle_ != 0) {
    host_error_class_ = 0;
    host_return_code_ = 0;
    if (ClientAccess::cwbDB_ReturnHostErrorInfo(
            request_handle_, &host_error_class_, &host_return_code_, message_id_data_,
            first_text_data_, second_text_data_, error_handle, nullptr) == CWB_RC_OK) {
      host_error_registered_ = true;
    }
    ClientAccess::cwbDB_GetData(request_handle_, error_handle, nullptr);
  }
  text.append("\rServer error class ");
  text.append(std::to_string(host_error_class_));
  text.append(" code ");
  text.append(std::to_string(host_return_code_));
  text.append("\r");

  std::string data_text;
  if (ReadDataText(message_id_data_, error_handle, &data_text)) {
    text.append("\rMessage id: ");
    text.append(data_text);
  }
  for (cwb_Handle data : {first_text_data_, second_text_data_}) {
    if (ReadDataText(data, error_handle, &data_text)) {
      text.push_back('\r');
      text.append(data_text);
    }
  }
  return text;
}

}  // namespace dbx

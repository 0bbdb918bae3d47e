// The command object: creation, destruction, options, close, error texts and
// the release of a request. Preparation and execution are not part of this
// build yet and answer with a clear failure.
#include "statements/command.h"

#include <string>
#include <utility>

#include "binding/client_access.h"
#include "binding/error_handler.h"
#include "binding/errors.h"
#include "driver/connection.h"

namespace dbx {

namespace CA = ClientAccess;

namespace {

// Command option numbers (the host's numbering).
constexpr int32_t kOptionRowsetSize = 0;
constexpr int32_t kOptionBlobSize = 1;
constexpr int32_t kOptionNativeHandle = 5;
constexpr int32_t kOptionStoredProc = 7;
constexpr int32_t kOptionPackageName = 10;

[[noreturn]] void NotAvailable(const char* operation) {
  throw EDriverError(std::string(operation) + " is not available in this build of the driver");
}

}  // namespace

TTarnSQLCommand::TTarnSQLCommand(TTarnSQLConnection* connection) : connection_(connection) {
  if (connection_ != nullptr) connection_->AddCommand(this);
}

TTarnSQLCommand::~TTarnSQLCommand() {
  // A destructor cannot report: a failure to close the server cursor is
  // dropped, and the request is released regardless.
  if (cursor_open_) {
    try {
      (void)Close();
    } catch (...) {
    }
  }
  ReleaseRequest();
  if (connection_ != nullptr) connection_->RemoveCommand(this);
}

template <class Body>
SQLResult TTarnSQLCommand::Run(Body&& body) noexcept {
  return Guard(
      [this]() -> std::string* {
        return connection_ != nullptr ? connection_->KeptError() : nullptr;
      },
      std::forward<Body>(body));
}

TTarnSQLConnection* TTarnSQLCommand::GetConnection() const {
  if (connection_ == nullptr) throw ETarnInvalidConnection();
  return connection_;
}

cwb_Handle TTarnSQLCommand::ErrorHandle() const noexcept {
  return connection_ != nullptr ? connection_->ErrorHandle() : 0;
}

SQLResult DBXAPI TTarnSQLCommand::SetOption(int32_t option, intptr_t value) {
  return Run([&]() -> SQLResult {
    (void)GetConnection();
    switch (option) {
      case kOptionRowsetSize:
        rowset_size_ = OptionNumber(value);
        return DBXERR_NONE;
      case kOptionBlobSize:
      case kOptionPackageName:
        return DBXERR_NONE;
      case kOptionStoredProc:
        is_stored_proc_ = OptionNumber(value) == 1;
        return DBXERR_NONE;
      default:
        return DBXERR_NOTSUPPORTED;
    }
  });
}

SQLResult DBXAPI TTarnSQLCommand::GetOption(int32_t option, void* value, int16_t max_length,
                                            int16_t* length) {
  return Run([&]() -> SQLResult {
    (void)GetConnection();
    if (option != kOptionNativeHandle) return DBXERR_NOTSUPPORTED;
    const SQLResult result = ReturnNumberOption(static_cast<int32_t>(request_handle_), value);
    if (result == DBXERR_NONE && length != nullptr) *length = 4;
    return result;
  });
}

SQLResult DBXAPI TTarnSQLCommand::setParameter(uint16_t, uint16_t, int32_t, uint16_t, uint16_t,
                                               int32_t, int32_t, uint32_t, void*, int32_t) {
  return Run([&]() -> SQLResult {
    (void)GetConnection();
    NotAvailable("setParameter");
  });
}

SQLResult DBXAPI TTarnSQLCommand::getParameter(uint16_t, uint16_t, void*, int32_t, int32_t*) {
  return Run([&]() -> SQLResult {
    (void)GetConnection();
    NotAvailable("getParameter");
  });
}

SQLResult DBXAPI TTarnSQLCommand::prepare(const char*, uint16_t) {
  return Run([&]() -> SQLResult {
    (void)GetConnection();
    NotAvailable("prepare");
  });
}

SQLResult DBXAPI TTarnSQLCommand::execute(ISQLCursor** cursor) {
  if (cursor != nullptr) *cursor = nullptr;
  return Run([&]() -> SQLResult {
    (void)GetConnection();
    NotAvailable("execute");
  });
}

SQLResult DBXAPI TTarnSQLCommand::executeImmediate(const char*, ISQLCursor** cursor) {
  if (cursor != nullptr) *cursor = nullptr;
  return Run([&]() -> SQLResult {
    (void)GetConnection();
    NotAvailable("executeImmediate");
  });
}

SQLResult DBXAPI TTarnSQLCommand::getNextCursor(ISQLCursor** cursor) {
  if (cursor != nullptr) *cursor = nullptr;
  return Run([&]() -> SQLResult {
    (void)GetConnection();
    NotAvailable("getNextCursor");
  });
}

SQLResult DBXAPI TTarnSQLCommand::getRowsAffected(uint32_t* rows) {
  return Run([&]() -> SQLResult {
    (void)GetConnection();
    if (rows == nullptr) return DBXERR_INVALIDPARAM;
    *rows = static_cast<uint32_t>(rows_affected_);
    return DBXERR_NONE;
  });
}

SQLResult DBXAPI TTarnSQLCommand::close() {
  return Run([&] {
    (void)GetConnection();
    return Close();
  });
}

SQLResult TTarnSQLCommand::Close() {
  if (cursor_open_) {
    if (request_kind_ == RequestKind::kSql) {
      TcwbDBErrorHandler* const handler = error_handler_.get();
      if (is_stored_proc_ && CA::IsEntryBound(CA::kEntry_cwbDB_SetCursorReuse)) {
        CA::cwbDB_SetCursorReuse(request_handle_, 0xF2, ErrorHandle(), handler);
      }
      CA::cwbDB_SetCursorNameA(request_handle_, cursor_name_.c_str(), ErrorHandle(), handler);
      CA::cwbDB_Close(request_handle_, ErrorHandle(), handler);
    }
    cursor_open_ = false;
    if (CA::ClientVersion() < 510) {
      // Older clients cannot reuse the formats of a closed cursor: the next
      // open describes again.
      if (data_format_handle_ != 0) {
        CA::cwbDB_DeleteDataFormatHandle(data_format_handle_, ErrorHandle(), nullptr);
      }
      if (param_format_handle_ != 0) {
        CA::cwbDB_DeleteParameterMarkerFormatHandle(param_format_handle_, ErrorHandle(),
                                                    nullptr);
      }
      data_format_handle_ = 0;
      param_format_handle_ = 0;
    }
  }
  if (free_on_close_) ReleaseRequest();
  block_row_count_ = 0;
  block_row_index_ = 0;
  return DBXERR_NONE;
}

void TTarnSQLCommand::ReleaseRequest(bool for_prepare) noexcept {
  statement_text_.clear();
  row_data_ = nullptr;
  row_indicators_ = nullptr;
  out_data_ = nullptr;
  out_indicators_ = nullptr;
  block_data_ = nullptr;
  block_indicators_ = nullptr;
  block_row_index_ = 0;
  block_row_count_ = 0;
  row_size_ = 0;
  indicators_per_row_ = 0;
  more_blocks_ = false;
  if (!for_prepare) free_on_close_ = false;
  param_data_ = {};
  param_indicators_ = {};
  columns_.Clear();
  params_.Clear();
  param_count_ = 0;
  column_count_ = 0;
  // Deletions are not checked: a handle that cannot be deleted is gone for
  // this command either way.
  const cwb_Handle error_handle = ErrorHandle();
  auto drop = [](cwb_Handle& handle, auto deleter, cwb_Handle e) {
    if (handle != 0) deleter(handle, e, nullptr);
    handle = 0;
  };
  drop(param_format_handle_, CA::cwbDB_DeleteParameterMarkerFormatHandle, error_handle);
  drop(data_format_handle_, CA::cwbDB_DeleteDataFormatHandle, error_handle);
  drop(row_indicator_handle_, CA::cwbDB_DeleteDataHandle, error_handle);
  drop(row_data_handle_, CA::cwbDB_DeleteDataHandle, error_handle);
  drop(out_indicator_handle_, CA::cwbDB_DeleteDataHandle, error_handle);
  drop(out_data_handle_, CA::cwbDB_DeleteDataHandle, error_handle);
  if (request_handle_ != 0) {
    switch (request_kind_) {
      case RequestKind::kSql:
        CA::cwbDB_DeleteSQLRequestHandle(request_handle_, error_handle, nullptr);
        break;
      case RequestKind::kCatalog:
        CA::cwbDB_DeleteCatalogRequestHandle(request_handle_, error_handle, nullptr);
        break;
      case RequestKind::kNative:
        CA::cwbDB_DeleteNDBRequestHandle(request_handle_, error_handle, nullptr);
        break;
    }
    request_handle_ = 0;
  }
  error_handler_.reset();
}

SQLResult DBXAPI TTarnSQLCommand::getErrorMessage(char* buffer) {
  if (connection_ == nullptr) return DBXERR_INVALIDHNDL;
  return connection_->getErrorMessage(buffer);
}

SQLResult DBXAPI TTarnSQLCommand::getErrorMessageLen(int16_t* length) {
  if (connection_ == nullptr) return DBXERR_INVALIDHNDL;
  return connection_->getErrorMessageLen(length);
}

}  // namespace dbx

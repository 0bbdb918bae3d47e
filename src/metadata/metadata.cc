// The metadata object: creation and destruction, error texts. The catalog
// queries are not part of this build yet and answer with a clear failure.
#include "metadata/metadata.h"

#include <string>
#include <utility>

#include "binding/errors.h"
#include "driver/connection.h"

namespace dbx {

namespace {

[[noreturn]] void NotAvailable(const char* operation) {
  throw EDriverError(std::string(operation) + " is not available in this build of the driver");
}

}  // namespace

TTarnSQLMetaData::TTarnSQLMetaData(TTarnSQLConnection* connection) : connection_(connection) {
  if (connection_ != nullptr) connection_->AddMetaData(this);
}

TTarnSQLMetaData::~TTarnSQLMetaData() {
  if (connection_ != nullptr) connection_->RemoveMetaData(this);
}

template <class Body>
SQLResult TTarnSQLMetaData::Run(Body&& body) noexcept {
  return Guard(
      [this]() -> std::string* {
        return connection_ != nullptr ? connection_->KeptError() : nullptr;
      },
      std::forward<Body>(body));
}

TTarnSQLConnection* TTarnSQLMetaData::GetConnection() const {
  if (connection_ == nullptr) throw ETarnInvalidConnection();
  return connection_;
}

SQLResult DBXAPI TTarnSQLMetaData::SetOption(int32_t, intptr_t) {
  return Run([&]() -> SQLResult {
    (void)GetConnection();
    NotAvailable("Metadata SetOption");
  });
}

SQLResult DBXAPI TTarnSQLMetaData::GetOption(int32_t, void*, int16_t, int16_t*) {
  return Run([&]() -> SQLResult {
    (void)GetConnection();
    NotAvailable("Metadata GetOption");
  });
}

SQLResult DBXAPI TTarnSQLMetaData::getObjectList(int32_t, ISQLCursor** cursor) {
  if (cursor != nullptr) *cursor = nullptr;
  return Run([&]() -> SQLResult {
    (void)GetConnection();
    NotAvailable("getObjectList");
  });
}

SQLResult DBXAPI TTarnSQLMetaData::getTables(const char*, uint32_t, ISQLCursor** cursor) {
  if (cursor != nullptr) *cursor = nullptr;
  return Run([&]() -> SQLResult {
    (void)GetConnection();
    NotAvailable("getTables");
  });
}

SQLResult DBXAPI TTarnSQLMetaData::getProcedures(const char*, uint32_t, ISQLCursor** cursor) {
  if (cursor != nullptr) *cursor = nullptr;
  return Run([&]() -> SQLResult {
    (void)GetConnection();
    NotAvailable("getProcedures");
  });
}

SQLResult DBXAPI TTarnSQLMetaData::getColumns(const char*, const char*, uint32_t,
                                              ISQLCursor** cursor) {
  if (cursor != nullptr) *cursor = nullptr;
  return Run([&]() -> SQLResult {
    (void)GetConnection();
    NotAvailable("getColumns");
  });
}

SQLResult DBXAPI TTarnSQLMetaData::getProcedureParams(const char*, const char*,
                                                      ISQLCursor** cursor) {
  if (cursor != nullptr) *cursor = nullptr;
  return Run([&]() -> SQLResult {
    (void)GetConnection();
    NotAvailable("getProcedureParams");
  });
}

SQLResult DBXAPI TTarnSQLMetaData::getIndices(const char*, uint32_t, ISQLCursor** cursor) {
  if (cursor != nullptr) *cursor = nullptr;
  return Run([&]() -> SQLResult {
    (void)GetConnection();
    NotAvailable("getIndices");
  });
}

SQLResult DBXAPI TTarnSQLMetaData::getErrorMessage(char* buffer) {
  if (connection_ == nullptr) return DBXERR_INVALIDHNDL;
  return connection_->getErrorMessage(buffer);
}

SQLResult DBXAPI TTarnSQLMetaData::getErrorMessageLen(int16_t* length) {
  if (connection_ == nullptr) return DBXERR_INVALIDHNDL;
  return connection_->getErrorMessageLen(length);
}

}  // namespace dbx

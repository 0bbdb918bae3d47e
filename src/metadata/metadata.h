// TTarnSQLMetaData: the driver's ISQLMetaData. A connection hands one out
// from getSQLMetaData; the object answers the host's catalog questions with
// SQL over the server's catalog files, each on a command of its own.
//
// Ownership: the connection is a plain, uncounted reference. The object
// registers with its connection and leaves on destruction; should the
// connection go first, it detaches the object, whose operations then answer
// 4 ("Invalid connection").
//
// Thread safety: used by one thread at a time, with its connection.
#ifndef DBX_METADATA_METADATA_H_
#define DBX_METADATA_METADATA_H_

#include <cstdint>
#include <string>

#include "dbexptarn/dbxinterfaces.h"
#include "driver/contract.h"

namespace dbx {

class TTarnSQLConnection;

class TTarnSQLMetaData final : public TInterfacedObject<ISQLMetaData> {
 public:
  // Registers with `connection` (may be null only for a flat-API object
  // made from a handle that names no connection).
  explicit TTarnSQLMetaData(TTarnSQLConnection* connection);
  ~TTarnSQLMetaData() override;

  // ---- ISQLMetaData -------------------------------------------------------
  SQLResult DBXAPI SetOption(int32_t option, intptr_t value) override;
  SQLResult DBXAPI GetOption(int32_t option, void* value, int16_t max_length,
                             int16_t* length) override;
  SQLResult DBXAPI getObjectList(int32_t object_type, ISQLCursor** cursor) override;
  SQLResult DBXAPI getTables(const char* table_pattern, uint32_t table_types,
                             ISQLCursor** cursor) override;
  SQLResult DBXAPI getProcedures(const char* procedure_pattern, uint32_t procedure_types,
                                 ISQLCursor** cursor) override;
  SQLResult DBXAPI getColumns(const char* table_name, const char* column_pattern,
                              uint32_t column_types, ISQLCursor** cursor) override;
  SQLResult DBXAPI getProcedureParams(const char* procedure_name, const char* parameter_pattern,
                                      ISQLCursor** cursor) override;
  SQLResult DBXAPI getIndices(const char* table_name, uint32_t index_types,
                              ISQLCursor** cursor) override;
  // Forwarded to the connection's kept error text.
  SQLResult DBXAPI getErrorMessage(char* buffer) override;
  SQLResult DBXAPI getErrorMessageLen(int16_t* length) override;

  // ---- Internal operations -------------------------------------------------
  // The owning connection; raises ETarnInvalidConnection ("Invalid
  // connection") when there is none.
  [[nodiscard]] TTarnSQLConnection* GetConnection() const;
  // Called by the connection's destructor.
  void DetachConnection() noexcept { connection_ = nullptr; }

 private:
  template <class Body>
  SQLResult Run(Body&& body) noexcept;

  // Fields in the documented order (the current cursor joins with the
  // catalog queries).
  TTarnSQLConnection* connection_;
  std::string meta_catalog_name_;
  std::string meta_schema_name_;
  std::string meta_package_name_;
};

}  // namespace dbx

#endif  // DBX_METADATA_METADATA_H_

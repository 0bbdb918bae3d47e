// The five dbExpress interfaces the driver implements, in slot order.
//
// Each interface is a struct of pure virtual functions laid out as a COM
// vtable: QueryInterface, AddRef and Release in slots 0 to 2, then the
// operations in the order the host calls them by slot. No other virtual
// function and no virtual destructor may be added: it would take a slot.
//
// Objects are reference counted and destroyed by their last Release. An
// interface handed out through an out argument carries one reference that the
// caller owns; the out argument is cleared before anything can fail.
//
// Arguments that may carry an address (option values, transaction
// descriptors) are intptr_t: 32 bits on 32-bit Windows, 64 bits here.
#ifndef DBEXPTARN_DBXINTERFACES_H_
#define DBEXPTARN_DBXINTERFACES_H_

#include <cstdint>

#include "dbexptarn/dbxtypes.h"

namespace dbx {

// COM-style result of QueryInterface.
constexpr int32_t kS_OK = 0;
constexpr int32_t kE_NOINTERFACE = static_cast<int32_t>(0x80004002u);

struct IDbxUnknown {
  virtual int32_t DBXAPI QueryInterface(const DbxGuid& iid, void** object) = 0;
  virtual uint32_t DBXAPI AddRef() = 0;
  virtual uint32_t DBXAPI Release() = 0;
};

struct ISQLCursor;
struct ISQLCommand;
struct ISQLMetaData;
struct ISQLConnection;

struct ISQLDriver : IDbxUnknown {
  virtual SQLResult DBXAPI getSQLConnection(ISQLConnection** connection) = 0;         // 3
  virtual SQLResult DBXAPI SetOption(int32_t option, intptr_t value) = 0;              // 4
  virtual SQLResult DBXAPI GetOption(int32_t option, void* value, int16_t max_length,
                                     int16_t* length) = 0;                             // 5
};

struct ISQLConnection : IDbxUnknown {
  virtual SQLResult DBXAPI connect(const char* server_name, const char* user_name,
                                   const char* password) = 0;                          // 3
  virtual SQLResult DBXAPI disconnect() = 0;                                           // 4
  virtual SQLResult DBXAPI getSQLCommand(ISQLCommand** command) = 0;                   // 5
  virtual SQLResult DBXAPI getSQLMetaData(ISQLMetaData** metadata) = 0;                // 6
  virtual SQLResult DBXAPI SetOption(int32_t option, intptr_t value) = 0;              // 7
  virtual SQLResult DBXAPI GetOption(int32_t option, void* value, int16_t max_length,
                                     int16_t* length) = 0;                             // 8
  virtual SQLResult DBXAPI beginTransaction(intptr_t transaction_desc) = 0;            // 9
  virtual SQLResult DBXAPI commit(intptr_t transaction_desc) = 0;                      // 10
  virtual SQLResult DBXAPI rollback(intptr_t transaction_desc) = 0;                    // 11
  virtual SQLResult DBXAPI getErrorMessage(char* buffer) = 0;                          // 12
  virtual SQLResult DBXAPI getErrorMessageLen(int16_t* length) = 0;                    // 13
};

struct ISQLCommand : IDbxUnknown {
  virtual SQLResult DBXAPI SetOption(int32_t option, intptr_t value) = 0;              // 3
  virtual SQLResult DBXAPI GetOption(int32_t option, void* value, int16_t max_length,
                                     int16_t* length) = 0;                             // 4
  virtual SQLResult DBXAPI setParameter(uint16_t parameter_number, uint16_t child_position,
                                        int32_t direction, uint16_t logical_type,
                                        uint16_t subtype, int32_t precision, int32_t scale,
                                        uint32_t length, void* buffer,
                                        int32_t null_indicator) = 0;                   // 5
  virtual SQLResult DBXAPI getParameter(uint16_t parameter_number, uint16_t child_position,
                                        void* value, int32_t length,
                                        int32_t* is_blank) = 0;                        // 6
  virtual SQLResult DBXAPI prepare(const char* sql, uint16_t parameter_count) = 0;     // 7
  virtual SQLResult DBXAPI execute(ISQLCursor** cursor) = 0;                           // 8
  virtual SQLResult DBXAPI executeImmediate(const char* sql, ISQLCursor** cursor) = 0; // 9
  virtual SQLResult DBXAPI getNextCursor(ISQLCursor** cursor) = 0;                     // 10
  virtual SQLResult DBXAPI getRowsAffected(uint32_t* rows) = 0;                        // 11
  virtual SQLResult DBXAPI close() = 0;                                                // 12
  virtual SQLResult DBXAPI getErrorMessage(char* buffer) = 0;                          // 13
  virtual SQLResult DBXAPI getErrorMessageLen(int16_t* length) = 0;                    // 14
};

struct ISQLCursor : IDbxUnknown {
  virtual SQLResult DBXAPI SetOption(int32_t option, intptr_t value) = 0;              // 3
  virtual SQLResult DBXAPI GetOption(int32_t option, void* value, int16_t max_length,
                                     int16_t* length) = 0;                             // 4
  virtual SQLResult DBXAPI getErrorMessage(char* buffer) = 0;                          // 5
  virtual SQLResult DBXAPI getErrorMessageLen(int16_t* length) = 0;                    // 6
  virtual SQLResult DBXAPI getColumnCount(uint16_t* count) = 0;                        // 7
  virtual SQLResult DBXAPI getColumnNameLength(uint16_t column, uint16_t* length) = 0; // 8
  virtual SQLResult DBXAPI getColumnName(uint16_t column, char* buffer) = 0;           // 9
  virtual SQLResult DBXAPI getColumnType(uint16_t column, uint16_t* logical_type,
                                         uint16_t* subtype) = 0;                       // 10
  virtual SQLResult DBXAPI getColumnLength(uint16_t column, uint32_t* length) = 0;     // 11
  virtual SQLResult DBXAPI getColumnPrecision(uint16_t column, int16_t* precision) = 0;// 12
  virtual SQLResult DBXAPI getColumnScale(uint16_t column, int16_t* scale) = 0;        // 13
  virtual SQLResult DBXAPI isNullable(uint16_t column, int32_t* flag) = 0;             // 14
  virtual SQLResult DBXAPI isAutoIncrement(uint16_t column, int32_t* flag) = 0;        // 15
  virtual SQLResult DBXAPI isReadOnly(uint16_t column, int32_t* flag) = 0;             // 16
  virtual SQLResult DBXAPI isSearchable(uint16_t column, int32_t* flag) = 0;           // 17
  virtual SQLResult DBXAPI isBlobSizeExact(uint16_t column, int32_t* flag) = 0;        // 18
  virtual SQLResult DBXAPI next() = 0;                                                 // 19
  virtual SQLResult DBXAPI getString(uint16_t column, char* value, int32_t* is_blank) = 0;   // 20
  virtual SQLResult DBXAPI getShort(uint16_t column, void* value, int32_t* is_blank) = 0;    // 21
  virtual SQLResult DBXAPI getLong(uint16_t column, void* value, int32_t* is_blank) = 0;     // 22
  virtual SQLResult DBXAPI getDouble(uint16_t column, void* value, int32_t* is_blank) = 0;   // 23
  virtual SQLResult DBXAPI getBcd(uint16_t column, void* value, int32_t* is_blank) = 0;      // 24
  virtual SQLResult DBXAPI getTimeStamp(uint16_t column, void* value, int32_t* is_blank) = 0;// 25
  virtual SQLResult DBXAPI getTime(uint16_t column, void* value, int32_t* is_blank) = 0;     // 26
  virtual SQLResult DBXAPI getDate(uint16_t column, void* value, int32_t* is_blank) = 0;     // 27
  virtual SQLResult DBXAPI getBytes(uint16_t column, void* value, int32_t* is_blank) = 0;    // 28
  virtual SQLResult DBXAPI getBlobSize(uint16_t column, uint32_t* size,
                                       int32_t* is_blank) = 0;                         // 29
  virtual SQLResult DBXAPI getBlob(uint16_t column, void* value, int32_t* is_blank,
                                   uint32_t length) = 0;                               // 30
};

struct ISQLMetaData : IDbxUnknown {
  virtual SQLResult DBXAPI SetOption(int32_t option, intptr_t value) = 0;              // 3
  virtual SQLResult DBXAPI GetOption(int32_t option, void* value, int16_t max_length,
                                     int16_t* length) = 0;                             // 4
  virtual SQLResult DBXAPI getObjectList(int32_t object_type, ISQLCursor** cursor) = 0;// 5
  virtual SQLResult DBXAPI getTables(const char* table_pattern, uint32_t table_types,
                                     ISQLCursor** cursor) = 0;                         // 6
  virtual SQLResult DBXAPI getProcedures(const char* procedure_pattern,
                                         uint32_t procedure_types,
                                         ISQLCursor** cursor) = 0;                     // 7
  virtual SQLResult DBXAPI getColumns(const char* table_name, const char* column_pattern,
                                      uint32_t column_types, ISQLCursor** cursor) = 0; // 8
  virtual SQLResult DBXAPI getProcedureParams(const char* procedure_name,
                                              const char* parameter_pattern,
                                              ISQLCursor** cursor) = 0;                // 9
  virtual SQLResult DBXAPI getIndices(const char* table_name, uint32_t index_types,
                                      ISQLCursor** cursor) = 0;                        // 10
  virtual SQLResult DBXAPI getErrorMessage(char* buffer) = 0;                          // 11
  virtual SQLResult DBXAPI getErrorMessageLen(int16_t* length) = 0;                    // 12
};

// The project's own interface identifiers.
inline constexpr DbxGuid IID_IDbxUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr DbxGuid IID_ISQLDriver = {
    0x7a1c3e10, 0x5d2b, 0x4c8e, {0x9a, 0x41, 0x3b, 0x6d, 0x0e, 0x21, 0x7f, 0x01}};
inline constexpr DbxGuid IID_ISQLConnection = {
    0x7a1c3e10, 0x5d2b, 0x4c8e, {0x9a, 0x41, 0x3b, 0x6d, 0x0e, 0x21, 0x7f, 0x02}};
inline constexpr DbxGuid IID_ISQLCommand = {
    0x7a1c3e10, 0x5d2b, 0x4c8e, {0x9a, 0x41, 0x3b, 0x6d, 0x0e, 0x21, 0x7f, 0x03}};
inline constexpr DbxGuid IID_ISQLCursor = {
    0x7a1c3e10, 0x5d2b, 0x4c8e, {0x9a, 0x41, 0x3b, 0x6d, 0x0e, 0x21, 0x7f, 0x04}};
inline constexpr DbxGuid IID_ISQLMetaData = {
    0x7a1c3e10, 0x5d2b, 0x4c8e, {0x9a, 0x41, 0x3b, 0x6d, 0x0e, 0x21, 0x7f, 0x05}};

}  // namespace dbx

// The library's front door: vendor library and resource file are ignored.
extern "C" DBX_EXPORT SQLResult DBXAPI getSQLDriverTARN(const char* vendor_library,
                                                         const char* resource_file,
                                                         dbx::ISQLDriver** driver);

#endif  // DBEXPTARN_DBXINTERFACES_H_

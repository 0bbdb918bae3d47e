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
//
// Ownership: the driver hands out connections, a connection commands and
// metadata objects, a command and a metadata object cursors. A child holds
// its parent by a plain, uncounted pointer: the host releases cursors before
// their command and commands and metadata objects before their connection.
// A child whose parent went first is detached and answers 4
// (DBXERR_INVALIDHNDL) to every call but Release. The driver object keeps
// nothing and may go before its connections.
//
// Results: every operation returns one of the DBXERR_ codes of dbxtypes.h and
// never lets a failure out. Beside the results each method lists:
//   0    success;
//   2    out of memory;
//   4    the object has lost its connection or command;
//   5    an option number the object does not handle, or a transaction call
//        in the wrong state; nothing is changed;
//   9    a null out argument or a bad parameter or column request;
//   256  any other failure (a Client Access or server error among them).
// A failure that becomes 2, 4 or 256 keeps its text on the connection;
// getErrorMessageLen and getErrorMessage of any object of that connection
// read it. Results an operation decides by itself (5, 7, 8, 9, 10, 16, 100)
// keep no text.
//
// Buffers the driver writes (the caller owns each and sizes it):
//   GetOption of a text option writes at most max_length bytes, its NUL
//     included, and always sets *length to the text's length plus 1, so a
//     host that finds *length above its max_length has a cut text and can
//     ask again with a buffer that big; max_length 0 or a null value writes
//     nothing. A numeric option writes one int32_t (an intptr_t where it is
//     an address) and leaves *length alone unless the option says so.
//   getErrorMessage writes the whole kept text and a NUL:
//     getErrorMessageLen + 1 bytes. It then empties the kept text.
//   getColumnName writes getColumnNameLength bytes (the name and a NUL).
//   getString and getBytes write at most getColumnLength bytes; getBlob at
//     most its length argument when that is not 0, else the column's length.
// Texts passed in are NUL-terminated 8-bit strings in the client code page;
// the driver copies what it keeps and holds no caller pointer after a call.
//
// Threads: the objects hold no locks. A connection and all its children
// (commands, cursors, metadata objects) must be used by one thread at a time;
// the host serialises the calls. Different connections may be used from
// different threads at once. Reference counts are atomic, so a Release may
// come from another thread than the object's other calls.
#ifndef DBEXPTARN_DBXINTERFACES_H_
#define DBEXPTARN_DBXINTERFACES_H_

#include <cstdint>

#include "dbexptarn/dbxtypes.h"

namespace dbx {

// COM-style result of QueryInterface.
constexpr int32_t kS_OK = 0;
constexpr int32_t kE_NOINTERFACE = static_cast<int32_t>(0x80004002u);

// Slots 0 to 2 of every interface. QueryInterface answers kS_OK (with one
// more reference in *object) for IID_IDbxUnknown and the object's own
// interface identifier, kE_NOINTERFACE for any other and E_POINTER
// (0x80004003) for a null object argument; AddRef and Release return the
// new count.
struct IDbxUnknown {
  virtual int32_t DBXAPI QueryInterface(const DbxGuid& iid, void** object) = 0;
  virtual uint32_t DBXAPI AddRef() = 0;
  virtual uint32_t DBXAPI Release() = 0;
};

struct ISQLCursor;
struct ISQLCommand;
struct ISQLMetaData;
struct ISQLConnection;

// The driver (getSQLDriverTARN). It has no state of its own.
//   getSQLConnection: *connection (cleared first) receives a new, unconnected
//     connection with one reference; 0, 9 for a null argument, 2 for any
//     failure (no text is kept: there is no connection yet).
//   SetOption: option 3 (restrict) is accepted and ignored, 0; every other
//     option, the callback options among them, 5.
//   GetOption: option 3 answers 0 and writes nothing; every other option 5.
struct ISQLDriver : IDbxUnknown {
  virtual SQLResult DBXAPI getSQLConnection(ISQLConnection** connection) = 0;         // 3
  virtual SQLResult DBXAPI SetOption(int32_t option, intptr_t value) = 0;              // 4
  virtual SQLResult DBXAPI GetOption(int32_t option, void* value, int16_t max_length,
                                     int16_t* length) = 0;                             // 5
};

// A connection to one IBM i system through Client Access.
//   connect: signs on to the system server_name ("*" for Client Access's
//     default system) as user_name with password, starts the database
//     server job and applies the options and keyword parameters set before
//     it; 0, or 256 with the failure's text. The password is handed to the
//     sign-on and never kept, copied or shown.
//   disconnect: ends the server job and frees the connection's Client Access
//     objects; 0, also when not connected. A connection released while
//     connected is disconnected on the way (failures ignored).
//   getSQLCommand, getSQLMetaData: *command or *metadata (cleared first)
//     receives a new child with one reference; 0, 9 for a null argument.
//   SetOption, GetOption: the connection options of the host's numbering,
//     0 (auto commit) to 33 (connection string); keyword parameters
//     (SYSNAMING, LIBS, ...) come through option 31 (custom info) or after
//     the role name of option 3. 0, 5 for a number not handled, 256 for a
//     keyword text that cannot be applied (the keywords before it stay
//     applied). Text values are passed as the address of a NUL-terminated
//     text (null for an empty one).
//   beginTransaction: remembers the transaction id, the first 32-bit field
//     of the host's descriptor at transaction_desc; 0, 5 while a transaction
//     is open or for a null descriptor. The commitment control chosen at
//     connect (isolation level) stays; nothing goes to the server.
//   commit, rollback: end the open transaction on the server; 0, 5 when none
//     is open or for a null descriptor, 16 (DBXERR_INVALIDTXNID) when the
//     descriptor's id is not the open one, 256 when the server fails (the
//     transaction then stays open, to retry or roll back). Without
//     commitment control they change nothing on the server.
//   getErrorMessage: copies the kept text and a NUL into buffer (which must
//     hold getErrorMessageLen + 1 bytes), then empties the text; with
//     nothing kept it writes a single NUL. 0, 9 for a null buffer.
//   getErrorMessageLen: *length := the kept text's length without its NUL;
//     the text is not changed. 0, 9 for a null argument.
// The children's getErrorMessage and getErrorMessageLen read the same text.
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

// One SQL statement (or catalog or native request) on its connection.
// Parameter numbers count from 1.
//   SetOption: rowset size 0, blob size 1 and package name 10 are accepted;
//     stored procedure 7 (value 1) makes the next prepared text the name of
//     a procedure to call; 0, 5 for every other number.
//   GetOption: option 5 writes the Client Access request handle as an
//     int32_t and sets *length to 4 whatever max_length says; 5 otherwise.
//   setParameter: writes one client value from buffer (length bytes of the
//     given logical type and subtype) into its marker's slot, or marks it
//     NULL (null_indicator not 0); the value is copied, buffer is not kept.
//     0, 7 (DBXERR_INVALIDXLATION) when the value does not fit the marker,
//     9 for a marker number or field type that is not handled. A marker
//     whose last set failed is refused: execute sends no statement (256,
//     with a text naming the marker) until it is set again.
//   getParameter: after execute, reads an output parameter's returned value
//     as the marker's own field type into value, writing at most length
//     bytes; *is_blank -1 for NULL (value untouched), else 0. 0, 9 for a
//     number outside the markers or an input-only marker.
//   prepare: sends the text to the server to prepare and describe it
//     (parameter_count is not compared with the markers found); 0, 8
//     (DBXERR_OUTOFRANGE) for a text of 32766 bytes or more, 9 for a null
//     text, 5 for a CATALOG request without its Retrieve part, 256 when the
//     server refuses it. A refused text leaves the earlier statement as it
//     was.
//   execute: runs the prepared statement; *cursor (cleared first) receives
//     a new cursor with one reference when it yields a result set (a query,
//     or a procedure's first result set), else stays null. 0, 256 on
//     failure.
//   executeImmediate: prepare and execute of sql in one; the statement is
//     freed by close. Results as theirs.
//   getNextCursor: *cursor (cleared first) receives the procedure call's next
//     result set; 0, or 100 (DBX_NO_MORE_RESULTS) when none is left.
//   getRowsAffected: *rows := the rows the last statement changed (all bits
//     set while it is unknown, as for a query); 0, 9 for a null argument.
//   close: closes the server cursor (and frees a statement of
//     executeImmediate); 0.
//   getErrorMessage, getErrorMessageLen: the connection's kept text, as
//     ISQLConnection's.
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

// The result set of one execution. Column numbers count from 1; a number
// of 0 or above getColumnCount answers 8 (DBXERR_OUTOFRANGE), a null out
// argument 9. A cursor holds its command without a reference; releasing the
// command's current cursor closes its server cursor. A cursor of an earlier
// execution of the same command has no rows left: next answers 10 and every
// value reads as blank.
//   SetOption, GetOption: nothing is read or written; 0.
//   getErrorMessage, getErrorMessageLen: the connection's kept text.
//   getColumnCount: the columns of the result set.
//   getColumnNameLength: the name's length plus 1 (room for its NUL);
//   getColumnName writes the name and a NUL into that many bytes.
//   getColumnType: logical type and subtype (fld* and fldst* of dbxtypes.h).
//     A 64-bit integer column is fldINT64 only right after getColumnName of
//     the same column, otherwise fldINT32.
//   getColumnLength: the bytes a value of the column takes in a caller's
//     buffer; getColumnPrecision, getColumnScale: the declared ones.
//   isNullable ... isBlobSizeExact: 32-bit booleans, -1 true, 0 false.
//   next: makes the next row current; 0, 10 (DBXERR_EOF) after the last row,
//     256 when the fetch fails.
//   getString ... getBytes: the current row's value of the column converted
//     to the getter's type; *is_blank -1 for NULL (value untouched), else 0.
//     0, 7 when the column's value cannot be given as that type, 9 for a
//     null value address. getString writes a NUL-terminated text of at most
//     getColumnLength bytes (in the client code page, blanks of a fixed
//     column trimmed when the connection says TRIMCHAR); getShort an
//     int16_t, getLong an int32_t, getDouble a double, getBcd a TBcd,
//     getTimeStamp a TSQLTimeStamp, getTime an int32_t of milliseconds since
//     midnight, getDate an int32_t day number (0001-01-01 is day 1);
//     getBytes getColumnLength bytes (a varying column: its length as a
//     native uint16_t, the bytes, then zeros).
//   getBlobSize: *size := the size of the LOB value; *is_blank -1 for NULL
//     (size untouched). 0, 7 for a column that is not a LOB.
//   getBlob: a BLOB up to the column's length, a CLOB up to the length - 1
//     and a NUL; a length other than 0 is the size of value, beyond which
//     nothing is written (the NUL then only when there is room for it).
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

// Catalog questions over the server's catalog files, each answered by a
// cursor of dbExpress's metadata layout (column 1 RECNO, then the catalog,
// schema and object columns) that owns the query's command.
//   SetOption: catalog name 0, schema name 1 and package name 16 are kept
//     (normalised); every other number is accepted and ignored. Always 0.
//   GetOption: the metadata options of the host's numbering (catalog and
//     schema name, database name and version, isolation level, the
//     supports and maximum answers, quote character, package name, default
//     schema); 5 for a number not handled.
//   getObjectList: runs no query; *cursor := null, 0.
//   getTables, getProcedures, getColumns, getProcedureParams, getIndices:
//     the name or pattern (% and _ as in LIKE; optionally qualified by a
//     schema with ".", "/" or "!") selects the objects; *cursor (cleared
//     first) receives the query's cursor with one reference, or stays null
//     when the query made none. A null cursor argument runs the query and
//     drops its cursor. 0, 256 when the server fails. getColumns does not
//     use its type mask; getIndices always asks for every kind of index.
//   getErrorMessage, getErrorMessageLen: the connection's kept text; 4
//     without a connection.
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
// *driver receives a new driver with one reference; 0. While a required
// Client Access entry failed to bind when the library was loaded, it shows
// the list of what is missing in a message box (on standard error outside
// Windows), leaves *driver untouched and returns 4.
extern "C" DBX_EXPORT SQLResult DBXAPI getSQLDriverTARN(const char* vendor_library,
                                                         const char* resource_file,
                                                         dbx::ISQLDriver** driver);

#endif  // DBEXPTARN_DBXINTERFACES_H_

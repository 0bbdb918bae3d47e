/*
 * The flat API: the driver's objects named by 32-bit integer handles, for
 * callers that cannot use reference-counted interfaces.
 *
 * Plain C (C11 or C++). Every function returns a 32-bit result whose value is
 * one of the DBXERR_ result codes of dbxtypes.h (0 on success) and never lets
 * a failure out: a failure inside becomes 4 (DBXERR_INVALIDHNDL), in MetNext
 * 10 (DBXERR_EOF). A handle that names no object gives 4, except that ConFree
 * and MetFree then do nothing and return 0 and MetNext returns 10.
 *
 * Handles count from 0; a freed handle is reused by the next registration of
 * the same kind. Column numbers count from 1, parameter numbers from 0.
 *
 * Lifetimes: a connection handle lives from ConAlloc to ConFree, and its
 * command and cursor handles go with it; CmdFree frees a command and its
 * cursor handle before that. A command keeps one cursor handle
 * for all its executions: each CmdExecute puts its result set under that
 * handle in place of the one before. A metadata handle lives until MetFree;
 * after ConFree of its connection it answers 4 (MetNext 10).
 * Column, parameter and option numbers travel in 32-bit arguments of which
 * only the low 16 bits are used where the operation takes 16 bits. Texts are
 * NUL-terminated 8-bit strings in the client code page. Out arguments ("var")
 * are written only on success unless a function says otherwise.
 *
 * Threads: the handle tables are locked; the objects behind the handles are
 * not, so all calls that touch one connection (and its commands, cursors and
 * metadata objects) must be serialised by the caller.
 */
#ifndef DBEXPTARN_DBXFLAT_H_
#define DBEXPTARN_DBXFLAT_H_

#include <stdint.h>

#include "dbexptarn/dbxtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Flat field type codes (CurGetColumnType, MetGetType, CmdSetParameter*). */
enum {
  DBXFLAT_UNKNOWN = 0,
  DBXFLAT_STRING = 1,
  DBXFLAT_BOOL = 2,
  DBXFLAT_INT16 = 3,
  DBXFLAT_INT32 = 4,
  DBXFLAT_INT64 = 5,
  DBXFLAT_DOUBLE = 6,
  DBXFLAT_FLOAT = 7,
  DBXFLAT_DECIMAL = 8,
  DBXFLAT_DATE = 9,
  DBXFLAT_TIME = 10,
  DBXFLAT_TIMESTAMP = 11,
  DBXFLAT_BYTES = 12,
  DBXFLAT_VARBYTES = 13,
  DBXFLAT_BLOB = 14,
  DBXFLAT_CURSOR = 15,
  DBXFLAT_ADT = 17,
  DBXFLAT_ARRAY = 18,
  DBXFLAT_REF = 19,
  DBXFLAT_TABLE = 20
};

/* Flat field subtype codes. */
enum {
  DBXFLAT_SUB_NONE = 0,
  DBXFLAT_SUB_FIXED = 51,
  DBXFLAT_SUB_BINARY = 52,
  DBXFLAT_SUB_MEMO = 53,
  DBXFLAT_SUB_HBINARY = 54,
  DBXFLAT_SUB_HMEMO = 55,
  DBXFLAT_SUB_BFILE = 56
};

/* ConTransact kinds. */
enum { DBXFLAT_TXN_BEGIN = 1, DBXFLAT_TXN_COMMIT = 2, DBXFLAT_TXN_ROLLBACK = 4 };

/* CmdSetOption: marks the next prepared text as a stored-procedure name. */
enum { DBXFLAT_CMD_STOREDPROC = 19 };

/* Bytes of the longest decimal text CurGetDecimalAsString writes, its NUL
 * included: a sign, a leading zero, the decimal separator and 64 digits. A
 * buffer of this size holds the text of every decimal value; a column of
 * precision p needs at most p + 4 bytes. */
enum { DBXFLAT_DECIMAL_TEXT_SIZE = 68 };

/* MetOpenSchema kinds. */
enum {
  DBXFLAT_SCHEMA_TABLES = 0,
  DBXFLAT_SCHEMA_COLUMNS = 1,
  DBXFLAT_SCHEMA_PROCEDURES = 2,
  DBXFLAT_SCHEMA_PROCEDURE_PARAMS = 3,
  DBXFLAT_SCHEMA_INDICES = 4,
  DBXFLAT_SCHEMA_INDICES2 = 5
};

/* ---- Connections ---- */

/* 4 when a required Client Access entry failed to bind when the library was
 * loaded, else 0. Both arguments are ignored. */
DBX_EXPORT int32_t DBXAPI ConInit(intptr_t reserved1, intptr_t reserved2);
/* Does nothing; 0. */
DBX_EXPORT int32_t DBXAPI ConExit(void);
/* Creates a connection object (not yet connected); *handle on success. */
DBX_EXPORT int32_t DBXAPI ConAlloc(int32_t* handle);
/* Destroys the connection object together with its commands and their
 * cursors, whose handles then name nothing; its metadata handles stay until
 * MetFree and answer 4. A connection still signed on is disconnected first
 * (failures ignored), so its server job ends. 0 always, also for a handle
 * that names no connection. */
DBX_EXPORT int32_t DBXAPI ConFree(int32_t handle);
DBX_EXPORT int32_t DBXAPI ConConnect(int32_t handle, const char* server_name, const char* user_name,
                                     const char* password);
DBX_EXPORT int32_t DBXAPI ConDisConnect(int32_t handle);
/* Applies keyword parameters separated by ";" or "/": the connection's own
 * (SYSNAMING, LIBS, SERVERCHARSET, ...) and two more that only this function
 * takes, both read at the next ConConnect:
 *   COMMIT=*NONE | *CHG | *CS | *ALL  commitment control (default *NONE);
 *   AUTOCOMMIT=TRUE | FALSE           each statement commits itself
 *                                     (default TRUE; FALSE only as "FALSE").
 * Without commitment control (*NONE), or with auto-commit on, every
 * statement is final when it ends, so ConTransact's commit and rollback
 * change nothing; for a rollback that undoes work, connect with
 * COMMIT=*CS;AUTOCOMMIT=FALSE (or *CHG, *ALL). A bad value (SERVERCHARSET,
 * COMMIT) ends the parse with 4, keeping what came before and the text for
 * ConGetConnError. */
DBX_EXPORT int32_t DBXAPI ConSetOptions(int32_t handle, const char* parameters);
/* kind: DBXFLAT_TXN_*; any other kind returns 16 (DBXERR_INVALIDTXNID). */
DBX_EXPORT int32_t DBXAPI ConTransact(int32_t handle, int32_t kind, int32_t transaction_id);
/* Copies at most max_length characters of the connection's kept error text
 * and a NUL into buffer (which must hold max_length + 1 bytes), then empties
 * the kept text. */
DBX_EXPORT int32_t DBXAPI ConGetConnError(int32_t handle, char* buffer, int32_t max_length);
DBX_EXPORT int32_t DBXAPI ConGetCommand(int32_t handle, int32_t* command_handle);
DBX_EXPORT int32_t DBXAPI ConGetMetadata(int32_t handle, int32_t* metadata_handle);

/* ---- Commands ---- */

DBX_EXPORT int32_t DBXAPI CmdSetOption(int32_t handle, int32_t option, intptr_t value);
/* *column_count is written only on success. */
DBX_EXPORT int32_t DBXAPI CmdPrepare(int32_t handle, const char* sql, int32_t parameter_count,
                                     int32_t* column_count);
/* On success *cursor_handle names the result set's cursor (or no cursor when
 * the statement has no result set); -1 when the execution returned a code.
 * Every execution of one command gives the same cursor handle; the result
 * set it named before is closed. A failure inside the execution (a statement
 * the server rejects among them) returns 4 and leaves *cursor_handle
 * unwritten; its text is kept for CmdGetError and ConGetConnError. */
DBX_EXPORT int32_t DBXAPI CmdExecute(int32_t handle, int32_t* cursor_handle);
/* An extension beyond the flat API's 52 functions: destroys the command and
 * the result set of its cursor handle, and frees both handles for reuse
 * (they name nothing afterwards). The connection stays as it is. A caller
 * that makes commands for as long as it runs frees each one it no longer
 * needs, or its memory grows with every command. 0 always, also for a
 * handle that names no command. */
DBX_EXPORT int32_t DBXAPI CmdFree(int32_t handle);
DBX_EXPORT int32_t DBXAPI CmdRowsAffected(int32_t handle, uint32_t* rows);
/* As ConGetConnError, for the command's connection. */
DBX_EXPORT int32_t DBXAPI CmdGetError(int32_t handle, char* buffer, int32_t max_length);

/* Parameter setters: number counts from 0; type and subtype are flat codes.
 * Each setter converts its own value (a 32-bit integer for Int16, Bool and
 * Int32, a 64-bit integer, a double for Float and Double, a text, a decimal
 * text) to the flat type given, and never reads more than that value:
 *   integers  to STRING, INT16, INT32, INT64 (7 outside the range), DOUBLE
 *             and FLOAT (7 unless exact), DECIMAL, DATE (a day number,
 *             0001-01-01 = 1) and TIME (milliseconds since midnight);
 *   doubles   to STRING, INT16 to INT64 (fraction dropped; 7 outside the
 *             range or for NaN), DOUBLE, FLOAT, DECIMAL;
 *   texts     to STRING, DATE, TIME and TIMESTAMP (the text itself), INT16
 *             to INT64, DOUBLE, FLOAT, DECIMAL (7 unless the whole text is
 *             such a number), BYTES and BLOB (its bytes);
 *   decimals  to DECIMAL, INT16 to INT64 (fraction dropped; 7 outside the
 *             range), DOUBLE, FLOAT and STRING (the text as given).
 * Any other pair gives 9. A value that does not fit the marker gives 7. A
 * marker whose last set failed is not sent: CmdExecute then returns 256 and
 * runs nothing, its text (CmdGetError) naming the marker, until the marker
 * is set again (a NULL included). null_indicator != 0 sets NULL and needs no
 * value. precision and scale describe the marker, not the value. */
DBX_EXPORT int32_t DBXAPI CmdSetParameterInt16(int32_t handle, int32_t number, int32_t child,
                                               int32_t direction, int32_t flat_type,
                                               int32_t flat_subtype, int32_t precision,
                                               int32_t scale, int32_t length, int32_t value,
                                               int32_t null_indicator);
DBX_EXPORT int32_t DBXAPI CmdSetParameterBool(int32_t handle, int32_t number, int32_t child,
                                              int32_t direction, int32_t flat_type,
                                              int32_t flat_subtype, int32_t precision,
                                              int32_t scale, int32_t length, int32_t value,
                                              int32_t null_indicator);
DBX_EXPORT int32_t DBXAPI CmdSetParameterInt32(int32_t handle, int32_t number, int32_t child,
                                               int32_t direction, int32_t flat_type,
                                               int32_t flat_subtype, int32_t precision,
                                               int32_t scale, int32_t length, int32_t value,
                                               int32_t null_indicator);
DBX_EXPORT int32_t DBXAPI CmdSetParameterInt64(int32_t handle, int32_t number, int32_t child,
                                               int32_t direction, int32_t flat_type,
                                               int32_t flat_subtype, int32_t precision,
                                               int32_t scale, int32_t length, int64_t value,
                                               int32_t null_indicator);
DBX_EXPORT int32_t DBXAPI CmdSetParameterFloat(int32_t handle, int32_t number, int32_t child,
                                               int32_t direction, int32_t flat_type,
                                               int32_t flat_subtype, int32_t precision,
                                               int32_t scale, int32_t length, double value,
                                               int32_t null_indicator);
DBX_EXPORT int32_t DBXAPI CmdSetParameterDouble(int32_t handle, int32_t number, int32_t child,
                                                int32_t direction, int32_t flat_type,
                                                int32_t flat_subtype, int32_t precision,
                                                int32_t scale, int32_t length, double value,
                                                int32_t null_indicator);
/* value: a NUL-terminated text; with length > 0, the text of that many bytes
 * (it then needs no NUL). Precision does not limit the text: a text longer
 * than its marker gives 7 and is not sent. */
DBX_EXPORT int32_t DBXAPI CmdSetParameterString(int32_t handle, int32_t number, int32_t child,
                                                int32_t direction, int32_t flat_type,
                                                int32_t flat_subtype, int32_t precision,
                                                int32_t scale, int32_t length, const char* value,
                                                int32_t null_indicator);
/* value: a decimal text (optional sign, digits, the client locale's decimal
 * separator); 4 when it is no valid decimal. A NULL (null_indicator != 0)
 * needs no text. */
DBX_EXPORT int32_t DBXAPI CmdSetParameterDecimal(int32_t handle, int32_t number, int32_t child,
                                                 int32_t direction, int32_t flat_type,
                                                 int32_t flat_subtype, int32_t precision,
                                                 int32_t scale, int32_t length, const char* value,
                                                 int32_t null_indicator);

/* Parameter getters: number counts from 0. null_scratch only receives the
 * null flag inside the call; it never reaches the caller. */
DBX_EXPORT int32_t DBXAPI CmdGetParameterInt16(int32_t handle, int32_t number, int32_t child,
                                               int16_t* value, int32_t null_scratch);
DBX_EXPORT int32_t DBXAPI CmdGetParameterBool(int32_t handle, int32_t number, int32_t child,
                                              int32_t* value, int32_t null_scratch);
DBX_EXPORT int32_t DBXAPI CmdGetParameterInt32(int32_t handle, int32_t number, int32_t child,
                                               int32_t* value, int32_t null_scratch);
DBX_EXPORT int32_t DBXAPI CmdGetParameterInt64(int32_t handle, int32_t number, int32_t child,
                                               int64_t* value, int32_t null_scratch);
DBX_EXPORT int32_t DBXAPI CmdGetParameterFloat(int32_t handle, int32_t number, int32_t child,
                                               double* value, int32_t null_scratch);
DBX_EXPORT int32_t DBXAPI CmdGetParameterDouble(int32_t handle, int32_t number, int32_t child,
                                                double* value, int32_t null_scratch);
/* A text longer than buffer_length - 1 bytes is cut; the buffer always ends
 * in a NUL within buffer_length bytes. */
DBX_EXPORT int32_t DBXAPI CmdGetParameterString(int32_t handle, int32_t number, int32_t child,
                                                char* buffer, int32_t buffer_length,
                                                int32_t null_scratch);
/* Copies at most max_length characters of the decimal text and a NUL. */
DBX_EXPORT int32_t DBXAPI CmdGetParameterDecimal(int32_t handle, int32_t number, int32_t child,
                                                 char* buffer, int32_t max_length,
                                                 int32_t null_scratch);

/* ---- Cursors ---- */

/* 10 (DBXERR_EOF) after the last row. */
DBX_EXPORT int32_t DBXAPI CurNext(int32_t handle);
/* Copy at most max_length characters and a NUL; 8 for a column outside the
 * result set. */
DBX_EXPORT int32_t DBXAPI CurGetColumnName(int32_t handle, int32_t column, char* buffer,
                                           int32_t max_length);
DBX_EXPORT int32_t DBXAPI CurGetColumnTypeName(int32_t handle, int32_t column, char* buffer,
                                               int32_t max_length);
/* Flat type and subtype codes; a BIGINT column is DBXFLAT_INT64. */
DBX_EXPORT int32_t DBXAPI CurGetColumnType(int32_t handle, int32_t column, uint16_t* flat_type,
                                           uint16_t* flat_subtype);
/* The size of the buffer CurGetString needs for the column, its NUL
 * included: the column's length, which for these columns is that of their
 * whole text rather than of their dbExpress value:
 *   CHAR(n) FOR BIT DATA   n + 1 (the n bytes as they are, then a NUL)
 *   DATE                   11 ("2024-02-29")
 *   TIME                   9  ("13.45.30")
 *   TIMESTAMP              27 ("2024-02-29-13.45.30.123456") */
DBX_EXPORT int32_t DBXAPI CurGetColumnLength(int32_t handle, int32_t column, uint32_t* length);
/* The column's nullability: -1 when it accepts nulls, else 0. */
DBX_EXPORT int32_t DBXAPI CurGetIsNull(int32_t handle, int32_t column, int32_t* flag);
DBX_EXPORT int32_t DBXAPI CurGetInt16(int32_t handle, int32_t column, int16_t* value,
                                      int32_t* is_null);
DBX_EXPORT int32_t DBXAPI CurGetInt32(int32_t handle, int32_t column, int32_t* value,
                                      int32_t* is_null);
DBX_EXPORT int32_t DBXAPI CurGetInt64(int32_t handle, int32_t column, int64_t* value,
                                      int32_t* is_null);
DBX_EXPORT int32_t DBXAPI CurGetDouble(int32_t handle, int32_t column, double* value,
                                       int32_t* is_null);
/* Writes a 64-bit double, as CurGetDouble. */
DBX_EXPORT int32_t DBXAPI CurGetFloat(int32_t handle, int32_t column, double* value,
                                      int32_t* is_null);
/* The value as text and a NUL, never more than CurGetColumnLength bytes,
 * which hold the whole value; buffer must hold that length. A DATE, TIME or
 * TIMESTAMP comes in the connection's ISO text; the bytes of a FOR BIT DATA
 * column come as they are (a byte 0 among them ends the text early; a
 * CHAR(n) FOR BIT DATA value always has n). */
DBX_EXPORT int32_t DBXAPI CurGetString(int32_t handle, int32_t column, char* buffer,
                                       int32_t* is_null);
/* Writes the decimal text ("-12.50": sign, digits, the client locale's
 * decimal separator) and a NUL, never more than DBXFLAT_DECIMAL_TEXT_SIZE
 * bytes; nothing for a NULL value (*is_null says so). */
DBX_EXPORT int32_t DBXAPI CurGetDecimalAsString(int32_t handle, int32_t column, char* buffer,
                                                int32_t* is_null);

/* ---- Metadata ---- */

/* Destroys the metadata object and its open result. 0 always. */
DBX_EXPORT int32_t DBXAPI MetFree(int32_t handle);
/* kind: DBXFLAT_SCHEMA_*; any other kind returns 4. A failure while the
 * query runs returns 4 with its text kept for ConGetConnError. */
DBX_EXPORT int32_t DBXAPI MetOpenSchema(int32_t handle, int32_t kind, const char* catalog,
                                        const char* schema, const char* object_name,
                                        const char* second_name, uint32_t type_mask);
DBX_EXPORT int32_t DBXAPI MetCloseSchema(int32_t handle);
/* 10 after the last row, and for any failure. */
DBX_EXPORT int32_t DBXAPI MetNext(int32_t handle);
DBX_EXPORT int32_t DBXAPI MetGetInt32(int32_t handle, int32_t column, int32_t* value,
                                      int32_t* is_null);
/* The text is trimmed of characters of code 32 or less at both ends. */
DBX_EXPORT int32_t DBXAPI MetGetString(int32_t handle, int32_t column, char* buffer,
                                       int32_t* is_null);
DBX_EXPORT int32_t DBXAPI MetGetType(int32_t handle, uint16_t* flat_type, uint16_t* flat_subtype,
                                     int32_t* is_null);

#ifdef __cplusplus
}
#endif

#endif /* DBEXPTARN_DBXFLAT_H_ */

/*
 * Client Access C API as the driver binds it and the simulated IBM i offers it.
 *
 * One header for all nine libraries, shared by the driver's binding (which only
 * takes the types of these functions: it never links against them) and by the
 * simulator (which defines them). Every handle is a 32-bit unsigned value, 0
 * names nothing; every entry returns a 32-bit unsigned code, 0 on success.
 * `E` in the comments is the trailing cwbSV error handle argument.
 *
 * Plain C so that C programs and both sides of the contract can include it.
 */
#ifndef CWB_CWB_H_
#define CWB_CWB_H_

#include <stdint.h>

/* Calling convention of every Client Access entry. */
#if defined(_WIN32) && !defined(_WIN64)
#define CWB_API __stdcall
#else
#define CWB_API
#endif

/* The simulator builds with CWB_BUILDING_SIMULATOR so that its definitions
 * are exported; everyone else sees plain declarations. */
#if defined(CWB_BUILDING_SIMULATOR)
#if defined(_WIN32)
#define CWB_EXPORT __declspec(dllexport)
#else
/* Keeps the definitions visible to a loader that looks them up by name, even when the simulator is
   compiled with hidden visibility as the default. */
#define CWB_EXPORT __attribute__((visibility("default")))
#endif
#else
#define CWB_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* System, connection, request, format, data and error handles share this one type, so the compiler
   accepts a format where a request belongs. The parameter names (sys, conn, req, fmt, data, E) are
   the only hint of the kind expected. */
typedef uint32_t cwb_Handle;  /* every handle kind */
/* A fixed 32-bit integer rather than an enum type, so the width of a return value does not depend
   on how a compiler sizes enums. It is the same type as cwb_Handle, and mixing up the two compiles
   as well. */
typedef uint32_t cwb_RC;      /* every return code */

/* ---- Return codes -------------------------------------------------------- */
enum {
  /* Zero is the only plain success. A warning such as 6035 is also non-zero, so a bare test
     against 0 treats warnings like errors. */
  CWB_RC_OK = 0,
  CWB_RC_NOT_BOUND = 1, /* used by the driver only: entry not bound */
  /* This code and 8, 87 and 111 below carry the same numbers as the Windows system errors for the
     same conditions. */
  CWB_RC_INVALID_HANDLE = 6,
  CWB_RC_NOT_ENOUGH_MEMORY = 8,
  CWB_RC_INVALID_PARAMETER = 87,
  /* Tells of a result that did not fit. The required length that comes with it in cwbNL_Convert
     lets a caller enlarge the target and repeat the call. */
  CWB_RC_BUFFER_OVERFLOW = 111,
  CWB_RC_INVALID_POINTER = 4014,
  CWB_RC_COMMUNICATIONS_ERROR = 4019,
  CWB_RC_CANNOT_CONTACT_SERVER = 6001,
  CWB_RC_ATTRIBUTES_FAILURE = 6002,
  CWB_RC_SERVER_ALREADY_STARTED = 6003,
  CWB_RC_SERVER_NOT_ACTIVE = 6007,
  CWB_RC_STRING_ARG_TOO_LONG = 6013,
  CWB_RC_INVALID_ARG = 6016,
  CWB_RC_STMT_NOT_SELECT = 6017,
  CWB_RC_INVALID_COLUMN_POSITION = 6028,
  CWB_RC_INVALID_COLUMN_TYPE = 6029,
  CWB_RC_INVALID_CONVERSION = 6033,
  /* From here to 6050 the codes come in pairs, an odd number for the warning and the next even
     number for the error of the same source: 6047 is a general server warning, 6048 the error. */
  CWB_RC_SQL_WARNING = 6035,
  CWB_RC_SQL_ERROR = 6036,
  CWB_RC_SQL_PARAMETER_WARNING = 6037,
  CWB_RC_SQL_PARAMETER_ERROR = 6038,
  CWB_RC_LIST_SERVER_WARNING = 6039,
  CWB_RC_LIST_SERVER_ERROR = 6040,
  CWB_RC_LIST_PARAMETER_WARNING = 6041,
  CWB_RC_LIST_PARAMETER_ERROR = 6042,
  CWB_RC_NDB_FILE_SERVER_WARNING = 6043,
  CWB_RC_NDB_FILE_SERVER_ERROR = 6044,
  CWB_RC_FILE_PARAMETER_WARNING = 6045,
  CWB_RC_FILE_PARAMETER_ERROR = 6046,
  CWB_RC_GENERAL_SERVER_WARNING = 6047,
  CWB_RC_GENERAL_SERVER_ERROR = 6048,
  CWB_RC_EXIT_PROGRAM_WARNING = 6049,
  CWB_RC_EXIT_PROGRAM_ERROR = 6050,
  CWB_RC_DATA_BUFFER_TOO_SMALL = 6051,
  CWB_RC_NL_CONVERSION_ERROR = 6052,
  CWB_RC_SIGNON_REFUSED = 8001,
  CWB_RC_SIGNON_INVALID = 8002, /* unknown user or wrong password */
  CWB_RC_PASSWORD_EXPIRED = 8003,
  CWB_RC_USER_PROFILE_DISABLED = 8011
};

/* ---- Host error classes (cwbDB_ReturnHostErrorInfo) ---------------------- */
enum {
  /* The class says how the return code delivered beside it is to be read, so neither value means
     much alone. The two are written through the pointers given to cwbDB_ReturnHostErrorInfo, the
     class as 16 bits and the code as a signed 32-bit value. */
  CWB_HOSTCLASS_NONE = 0,
  CWB_HOSTCLASS_SQL = 1,           /* return code is the SQLCODE */
  /* Codes 700 and 701 of this class mark the end of the rows rather than a failure. The same
     number under CWB_HOSTCLASS_SQL would be an SQLCODE instead. */
  CWB_HOSTCLASS_SQL_PARAMETER = 2, /* 701: last block; 700: last block, closed */
  CWB_HOSTCLASS_LIST = 3,
  CWB_HOSTCLASS_LIST_PARAMETER = 4,
  CWB_HOSTCLASS_NDB = 5,
  CWB_HOSTCLASS_NDB_PARAMETER = 6,
  CWB_HOSTCLASS_GENERAL = 7
};

/* ---- Host column and parameter types (selector 1) ------------------------ */
enum {
  /* These numbers have nothing in common with the SQLDA numbers below: an integer column is
     CWB_PC_LONG, 2, in the host view and CWB_SQL_INTEGER, 496, in the SQL view. Compare a type
     only with the list that belongs to the selector it was asked with. */
  CWB_PC_NOCONVERSION = 0,
  CWB_PC_STRING = 1,
  CWB_PC_LONG = 2,
  CWB_PC_SHORT = 3,
  CWB_PC_FLOAT = 4,
  CWB_PC_DOUBLE = 5,
  /* Packed puts two digits in a byte with the sign in the last half byte; zoned uses a byte for
     each digit. Five bytes therefore hold 9 packed digits but 5 zoned ones. */
  CWB_PC_PACKED = 6,
  CWB_PC_ZONED = 7,
  CWB_PC_INVALIDTYPE = 8,
  CWB_PC_VARSTRING = 9,
  CWB_PC_GRAPHIC = 10,
  CWB_PC_VARGRAPHIC = 11,
  CWB_PC_VARDATALINK = 12,
  CWB_PC_BLOB = 13,
  CWB_PC_CLOB = 14,
  CWB_PC_DBCLOB = 15,
  /* A locator type means that the row holds a 32-bit reference and not the data itself, which is
     then read with cwbDB_RetrieveLOBData. Each locator number is its LOB type plus 3: BLOB 13 and
     16, CLOB 14 and 17, DBCLOB 15 and 18. */
  CWB_PC_BLOB_LOCATOR = 16,
  CWB_PC_CLOB_LOCATOR = 17,
  CWB_PC_DBCLOB_LOCATOR = 18,
  CWB_PC_UNSUPPORTED = 19,
  CWB_PC_BIGINT = 20,
  CWB_PC_ROWID = 21
};

/* ---- SQLDA type numbers (selector 0; odd = nullable) --------------------- */
enum {
  /* The values listed are even, and the low bit carries nullability. Clear that bit before
     comparing: 497 is 496 with the bit set, a nullable INTEGER. */
  CWB_SQL_DATE = 384,
  CWB_SQL_TIME = 388,
  CWB_SQL_TIMESTAMP = 392,
  CWB_SQL_DATALINK = 396,
  CWB_SQL_BLOB = 404,
  CWB_SQL_CLOB = 408,
  CWB_SQL_DBCLOB = 412,
  CWB_SQL_VARCHAR = 448,
  CWB_SQL_CHAR = 452,
  CWB_SQL_LONG_VARCHAR = 456,
  CWB_SQL_VARGRAPHIC = 464,
  CWB_SQL_GRAPHIC = 468,
  CWB_SQL_LONG_VARGRAPHIC = 472,
  /* One number serves both floating-point sizes, and the column length tells them apart: 4 bytes
     for single, 8 for double. */
  CWB_SQL_FLOAT = 480,
  /* DECIMAL is stored packed and NUMERIC zoned, so two columns of equal precision and scale differ
     in byte length and need different decoders. */
  CWB_SQL_DECIMAL = 484,
  CWB_SQL_NUMERIC = 488,
  CWB_SQL_BIGINT = 492,
  CWB_SQL_INTEGER = 496,
  CWB_SQL_SMALLINT = 500,
  CWB_SQL_ROWID = 904,
  CWB_SQL_BLOB_LOCATOR = 960,
  CWB_SQL_CLOB_LOCATOR = 964,
  CWB_SQL_DBCLOB_LOCATOR = 968
};

/* ---- Attribute values ---------------------------------------------------- */
enum {
  /* Several unrelated sets share this enum, and their numbers overlap: 0 is SQL naming, no
     commitment control, hexadecimal sorting and CWB_HOLD_WORK. The compiler will not notice a
     constant from the wrong set. */
  CWB_NAMING_SQL = 0,
  CWB_NAMING_SYSTEM = 1,
  /* Date and time formats are numbered separately, which is why ISO is 5 for dates and 2 for
     times. */
  CWB_DATE_FORMAT_ISO = 5,
  CWB_TIME_FORMAT_ISO = 2,
  CWB_COMMIT_NONE = 0,
  CWB_COMMIT_CURSOR_STABILITY = 1,
  /* The numbers do not rank the levels by strictness. The change level allows uncommitted reads
     and so isolates less than cursor stability, although its number is higher. */
  CWB_COMMIT_CHANGE = 2,
  CWB_COMMIT_ALL = 3,
  CWB_SORT_HEX = 0,
  CWB_SORT_SHARED_WEIGHT = 1,
  CWB_SORT_UNIQUE_WEIGHT = 2,
  CWB_SORT_TABLE = 3,
  CWB_DESCRIBE_ALIAS = 0xD5,
  CWB_DESCRIBE_NAMES = 0xE2,
  CWB_DESCRIBE_LABELS = 0xD3,
  CWB_OPEN_READ = 0x80,
  CWB_HOLD_WORK = 0,
  CWB_HOLD_HOLD = 1,
  CWB_SERVICE_DATABASE = 4,
  CWB_PROMPT_NEVER = 2,
  /* The largest value that 16 bits can hold, so it still fits the uint16_t CCSID parameters of
     cwbDB. It marks data as plain bytes that take part in no character conversion. */
  CWB_CCSID_BINARY = 65535
};

/* The SQL communication area: 136 bytes in the client's byte order. */
#define CWB_SQLCA_SIZE 136
/* The SQLCODE follows an 8-byte identifier and a 4-byte length, 8 + 4 = 12. It is a signed 32-bit
   value: negative for an error, 100 for no row found. */
#define CWB_SQLCA_SQLCODE_OFFSET 12
/* SQLERRD(n) counts from 1 and lies at 96 + 4 * (n - 1), so SQLERRD(3), the number of rows
   changed, is at 104. The six values end at 120, leaving 16 bytes for the warning flags and the
   SQLSTATE. */
#define CWB_SQLCA_SQLERRD_OFFSET 96 /* six 32-bit values; SQLERRD(2) at 100 */

/* ---- cwbad --------------------------------------------------------------- */
CWB_EXPORT cwb_RC CWB_API cwbAD_GetClientVersion(uint32_t* version, uint32_t* release,
                                                 uint32_t* modification);

/* ---- cwbco: system objects (sign-on path A) ----------------------------- */
CWB_EXPORT cwb_RC CWB_API cwbCO_CreateSystemA(const char* system, cwb_Handle* sys,
                                              cwb_Handle E);
/* Ends the life of the system object made by cwbCO_CreateSystemA. A connection created from it
   with cwbDB_CreateConnectionHandleEx refers to it, so release the connection first. */
CWB_EXPORT cwb_RC CWB_API cwbCO_DeleteSystem(cwb_Handle sys, cwb_Handle E);
/* User and password are kept on the system object and used when it connects, so both have to be
   set before cwbCO_Connect, which takes no credentials itself. */
CWB_EXPORT cwb_RC CWB_API cwbCO_SetUserIDExA(cwb_Handle sys, const char* user, cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbCO_SetPasswordA(cwb_Handle sys, const char* password,
                                             cwb_Handle E);
/* With CWB_PROMPT_NEVER a refused sign-on comes back as a return code instead of opening a dialog,
   which a process without a user at the screen could never answer. Set it before connecting. */
CWB_EXPORT cwb_RC CWB_API cwbCO_SetPromptMode(cwb_Handle sys, uint32_t mode, cwb_Handle E);
/* A system object connects to one service at a time, here CWB_SERVICE_DATABASE. This is the step
   at which wrong credentials show up, with codes such as 8002. */
CWB_EXPORT cwb_RC CWB_API cwbCO_Connect(cwb_Handle sys, uint32_t service, cwb_Handle E);
/* Takes the same service number that was given to cwbCO_Connect. The system object remains and
   still has to be deleted. */
CWB_EXPORT cwb_RC CWB_API cwbCO_Disconnect(cwb_Handle sys, uint32_t service, cwb_Handle E);
/* length in: room in buffer; out: length of the text. */
CWB_EXPORT cwb_RC CWB_API cwbCO_GetUserIDExA(cwb_Handle sys, char* buffer, uint32_t* length,
                                             cwb_Handle E);
/* Room and needed length are separate parameters here, unlike cwbCO_GetUserIDExA, where one
   variable carries both. */
CWB_EXPORT cwb_RC CWB_API cwbCO_GetDefaultSysNameA(char* buffer, uint32_t bufferSize,
                                                   uint32_t* needed, cwb_Handle E);

/* ---- cwbsy: security objects (sign-on path B) --------------------------- */
CWB_EXPORT cwb_RC CWB_API cwbSY_CreateSecurityObj(cwb_Handle* sec, cwb_Handle E);
/* The security object is a handle of its own kind and needs this entry; cwbCO_DeleteSystem is for
   the objects of path A. */
CWB_EXPORT cwb_RC CWB_API cwbSY_DeleteSecurityObj(cwb_Handle sec, cwb_Handle E);
/* Has to come before cwbSY_LogonUserA, whose parameters name a user and a password but no system. */
CWB_EXPORT cwb_RC CWB_API cwbSY_SetSysA(cwb_Handle sec, const char* system, cwb_Handle E);
/* The connection is not made from the security object: cwbDB_CreateConnectionHandleA, which fits
   this path, takes the system by name. */
CWB_EXPORT cwb_RC CWB_API cwbSY_LogonUserA(cwb_Handle sec, const char* user,
                                           const char* password, cwb_Handle E);
/* buffer: 128 bytes. */
CWB_EXPORT cwb_RC CWB_API cwbSY_GetUserIDA(cwb_Handle sec, const char* system, char* buffer,
                                           cwb_Handle E);

/* ---- cwbsv: error handles ------------------------------------------------ */
CWB_EXPORT cwb_RC CWB_API cwbSV_CreateErrHandle(cwb_Handle* handle);
/* Messages collected in the handle go with it, so read the texts before this call. */
CWB_EXPORT cwb_RC CWB_API cwbSV_DeleteErrHandle(cwb_Handle handle);
/* Gives the upper limit for the index of cwbSV_GetErrTextIndexed, counted from 1: with a count of
   2 the texts are 1 and 2, and index 0 names none. */
CWB_EXPORT cwb_RC CWB_API cwbSV_GetErrCount(cwb_Handle handle, uint32_t* count);
/* index from 1; 111 when the text was cut to fit (NUL-terminated either way). */
CWB_EXPORT cwb_RC CWB_API cwbSV_GetErrTextIndexed(cwb_Handle handle, uint32_t index,
                                                  char* buffer, uint32_t bufferSize,
                                                  uint32_t* length);

/* ---- cwbnl: national language -------------------------------------------- */
CWB_EXPORT cwb_RC CWB_API cwbNL_GetANSICodePage(uint32_t* codePage, cwb_Handle E);
/* Converters are created from CCSIDs, not code pages, so the ANSI code page of the client passes
   through here first. The result is 32 bits wide, while the cwbDB entries take a CCSID as 16 bits. */
CWB_EXPORT cwb_RC CWB_API cwbNL_CodePageToCCSID(uint32_t codePage, uint32_t* ccsid,
                                                cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbNL_CCSIDToCodePage(uint32_t ccsid, uint32_t* codePage,
                                                cwb_Handle E);
/* Note: the error handle is the fourth argument here. */
CWB_EXPORT cwb_RC CWB_API cwbNL_CreateConverter(uint32_t sourceCcsid, uint32_t targetCcsid,
                                                cwb_Handle* converter, cwb_Handle E,
                                                uint32_t shiftState, uint32_t padLength,
                                                const char* pad);
/* requiredLength receives the converted length; 111 when the target is too small. */
CWB_EXPORT cwb_RC CWB_API cwbNL_Convert(cwb_Handle converter, uint32_t sourceLength,
                                        uint32_t targetLength, const char* source,
                                        char* target, uint32_t* errors, uint32_t* firstError,
                                        uint32_t* requiredLength, cwb_Handle E);
/* A converter works in one direction, from its source to its target CCSID. Code that converts both
   ways holds two of them and deletes each. */
CWB_EXPORT cwb_RC CWB_API cwbNL_DeleteConverter(cwb_Handle converter, cwb_Handle E);
/* Bound by the driver, never called: a one-shot conversion between code pages. */
CWB_EXPORT cwb_RC CWB_API cwbNL_ConvertCodePages(uint32_t sourceCodePage,
                                                 uint32_t targetCodePage,
                                                 uint32_t sourceLength, uint32_t targetLength,
                                                 const char* source, char* target,
                                                 uint32_t* errors, uint32_t* firstError,
                                                 uint32_t* requiredLength, cwb_Handle E);

/* ---- cwbdb: connections --------------------------------------------------- */
CWB_EXPORT cwb_RC CWB_API cwbDB_CreateConnectionHandleEx(cwb_Handle sys, cwb_Handle* conn,
                                                         cwb_Handle E);
/* Takes a system name and no system object, whereas the Ex form starts from a cwbCO handle. Both
   give the same kind of connection handle, deleted by the same entry. */
CWB_EXPORT cwb_RC CWB_API cwbDB_CreateConnectionHandleA(const char* system,
                                                        cwb_Handle* conn, cwb_Handle E);
/* Requests and formats are created on a connection; deleting those first leaves no handle that
   refers to a connection already gone. */
CWB_EXPORT cwb_RC CWB_API cwbDB_DeleteConnectionHandle(cwb_Handle conn, cwb_Handle E);
/* Settings such as CCSIDs, naming, formats and commitment level belong before this call. A change
   made afterwards takes effect only through cwbDB_ApplyAttributes. */
CWB_EXPORT cwb_RC CWB_API cwbDB_StartServer(cwb_Handle conn, cwb_Handle E);
/* Bound, never called by the driver: StartServer with a detailed reason code. */
CWB_EXPORT cwb_RC CWB_API cwbDB_StartServerDetailed(cwb_Handle conn, uint32_t* detail,
                                                    cwb_Handle E);
/* Ends the server side only; the connection handle stays allocated until it is deleted. */
CWB_EXPORT cwb_RC CWB_API cwbDB_StopServer(cwb_Handle conn, cwb_Handle E);
/* Bound, never called: applies attributes changed after StartServer. */
CWB_EXPORT cwb_RC CWB_API cwbDB_ApplyAttributes(cwb_Handle conn, cwb_Handle E);
/* buffer of bufferSize (64) bytes: "VxRyMz9999". */
CWB_EXPORT cwb_RC CWB_API cwbDB_GetServerFunctionalLevel(cwb_Handle conn, char* buffer,
                                                         uint32_t bufferSize, cwb_Handle E);
/* Data, host error texts and input have a CCSID entry each, so choosing a client character set
   takes three calls. The parameter is 16 bits wide, and 65535 asks for unconverted bytes. */
CWB_EXPORT cwb_RC CWB_API cwbDB_SetClientDataCCSID(cwb_Handle conn, uint16_t ccsid,
                                                   cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_SetClientHostErrorCCSID(cwb_Handle conn, uint16_t ccsid,
                                                        cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_SetClientInputCCSID(cwb_Handle conn, uint16_t ccsid,
                                                    cwb_Handle E);
/* Decides how a qualified name is written in statements: LIB.TABLE with CWB_NAMING_SQL, LIB/TABLE
   with CWB_NAMING_SYSTEM. */
CWB_EXPORT cwb_RC CWB_API cwbDB_SetNamingConvention(cwb_Handle conn, uint16_t naming,
                                                    cwb_Handle E);
/* Dates and times travel as text, so code that decodes them by position relies on the format set
   here. An ISO date such as 2024-03-05 takes 10 characters. */
CWB_EXPORT cwb_RC CWB_API cwbDB_SetDateFormat(cwb_Handle conn, uint16_t format, cwb_Handle E);
/* Uses the time numbering, where ISO is 2. The ISO form separates with periods, as in 13.45.07,
   and takes 8 characters. */
CWB_EXPORT cwb_RC CWB_API cwbDB_SetTimeFormat(cwb_Handle conn, uint16_t format, cwb_Handle E);
/* Takes a CWB_COMMIT_ value. With CWB_COMMIT_NONE changes are made outside a transaction, and a
   later rollback does not undo them. */
CWB_EXPORT cwb_RC CWB_API cwbDB_SetCommitmentControl(cwb_Handle conn, uint16_t level,
                                                     cwb_Handle E);
/* Bound, never called. */
CWB_EXPORT cwb_RC CWB_API cwbDB_GetCommitmentControl(cwb_Handle conn, uint16_t* level,
                                                     cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_SetAutoCommit(cwb_Handle conn, uint16_t on, cwb_Handle E);
/* An ambiguous SELECT is one that says neither that it only reads nor that it updates; this option
   settles how its cursor is treated. */
CWB_EXPORT cwb_RC CWB_API cwbDB_SetAmbiguousSelectOption(cwb_Handle conn, uint16_t option,
                                                         cwb_Handle E);
/* LOB columns whose maximum size is within the threshold arrive inside the row, larger ones as
   locators. With a threshold of 32768, a CLOB(1000) comes as data and a CLOB(1M) as a locator, so
   this setting changes the column types a reader must handle. */
CWB_EXPORT cwb_RC CWB_API cwbDB_SetLOBFieldThreshold(cwb_Handle conn, uint32_t bytes,
                                                     cwb_Handle E);
/* Names written in a statement without a library are looked up in this one. */
CWB_EXPORT cwb_RC CWB_API cwbDB_SetDefaultSQLLibraryNameA(cwb_Handle conn,
                                                          const char* library, cwb_Handle E);
/* CWB_SORT_HEX needs no table, since it compares raw bytes. In EBCDIC this puts lower-case letters
   before upper-case ones and digits last. */
CWB_EXPORT cwb_RC CWB_API cwbDB_SetNLSSA(cwb_Handle conn, uint16_t sortType,
                                         const char* sortTable, const char* sortLibrary,
                                         cwb_Handle E);

/* ---- cwbdb: requests ------------------------------------------------------ */
CWB_EXPORT cwb_RC CWB_API cwbDB_CreateSQLRequestHandle(cwb_Handle conn, cwb_Handle* req,
                                                       cwb_Handle E);
/* The three kinds of request share the handle type but not the delete entry. Remember how a
   request was created, because the handle itself does not show it. */
CWB_EXPORT cwb_RC CWB_API cwbDB_CreateCatalogRequestHandle(cwb_Handle conn, cwb_Handle* req,
                                                           cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_CreateNDBRequestHandle(cwb_Handle conn, cwb_Handle* req,
                                                       cwb_Handle E);
/* Variables registered with cwbDB_ReturnHostErrorInfo stay in use for the life of the request, so
   they must outlive this call. */
CWB_EXPORT cwb_RC CWB_API cwbDB_DeleteSQLRequestHandle(cwb_Handle req, cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_DeleteCatalogRequestHandle(cwb_Handle req, cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_DeleteNDBRequestHandle(cwb_Handle req, cwb_Handle E);

/* The job's library list, through an NDB request: name the library and where
   it goes (ahead of the user part of the list, or after it), then add it. */
enum { CWB_ADD_LIBRARY_FRONT = 0, CWB_ADD_LIBRARY_END = 1 };
/* Names one library for the next cwbDB_AddLibraryToList; a list of several takes one round of
   calls for each. */
CWB_EXPORT cwb_RC CWB_API cwbDB_SetAddLibraryNameA(cwb_Handle req, const char* library,
                                                   cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_SetAddLibraryPosition(cwb_Handle req, uint16_t position,
                                                      cwb_Handle E);
/* Library and position come from the two setters above. At the front each addition goes ahead of
   the earlier ones: adding A and then B gives B, A, so a list that must keep its order is added
   from the last name to the first. */
CWB_EXPORT cwb_RC CWB_API cwbDB_AddLibraryToList(cwb_Handle req, cwb_Handle E);

/* The name identifies the prepared statement on the server, so a later execute or open on the
   request can refer to it without sending the text again. */
CWB_EXPORT cwb_RC CWB_API cwbDB_SetStatementNameA(cwb_Handle req, const char* name,
                                                  cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_SetStatementText(cwb_Handle req, const char* text,
                                                 cwb_Handle E);
/* Open, fetch and close have no cursor parameter, and work on the cursor named here. Two cursors
   open at once on a connection need different names. */
CWB_EXPORT cwb_RC CWB_API cwbDB_SetCursorNameA(cwb_Handle req, const char* name,
                                               cwb_Handle E);
/* A package is found by its name together with its library, set by cwbDB_SetLibraryNameA. */
CWB_EXPORT cwb_RC CWB_API cwbDB_SetPackageNameA(cwb_Handle req, const char* name,
                                                cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_SetLibraryNameA(cwb_Handle req, const char* name,
                                                cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_SetFileNameA(cwb_Handle req, const char* name, cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_SetMemberNameA(cwb_Handle req, const char* name,
                                               cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_SetFieldNameA(cwb_Handle req, const char* name, cwb_Handle E);
/* A foreign key joins two files, so the primary-key side and the foreign-key side have name and
   library setters of their own, apart from cwbDB_SetFileNameA. */
CWB_EXPORT cwb_RC CWB_API cwbDB_SetPrimaryKeyFileNameA(cwb_Handle req, const char* name,
                                                       cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_SetPrimaryKeyLibNameA(cwb_Handle req, const char* name,
                                                      cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_SetForeignKeyFileNameA(cwb_Handle req, const char* name,
                                                       cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_SetForeignKeyLibNameA(cwb_Handle req, const char* name,
                                                      cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_SetFormatNameA(cwb_Handle req, const char* name,
                                               cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_SetLongFileNameA(cwb_Handle req, const char* name,
                                                 cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_SetRDBNameA(cwb_Handle req, const char* name, cwb_Handle E);

/* The number of rows asked for in one fetch. A larger block means fewer round trips but more
   memory: 100 rows of 50 bytes come to 5000 bytes. The last block may hold fewer rows than this. */
CWB_EXPORT cwb_RC CWB_API cwbDB_SetBlockCount(cwb_Handle req, uint32_t rows, cwb_Handle E);
/* seconds; -1 or 0 = no limit. */
CWB_EXPORT cwb_RC CWB_API cwbDB_SetQueryTimeoutValue(cwb_Handle req, int32_t seconds,
                                                     cwb_Handle E);
/* Takes a CWB_DESCRIBE_ value and decides which text a later describe returns for the columns, so
   it has to be set before cwbDB_PrepareDescribe. */
CWB_EXPORT cwb_RC CWB_API cwbDB_SetDescribeOption(cwb_Handle req, uint16_t option,
                                                  cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_SetPrepareOption(cwb_Handle req, uint16_t option,
                                                 cwb_Handle E);
/* Says whether work such as an open cursor outlives a commit or rollback; takes CWB_HOLD_WORK or
   CWB_HOLD_HOLD. */
CWB_EXPORT cwb_RC CWB_API cwbDB_SetHoldIndicator(cwb_Handle req, uint16_t hold,
                                                 cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_SetCursorReuse(cwb_Handle req, uint16_t reuse, cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_SetFileType(cwb_Handle req, uint16_t type, cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_SetFileAttributes(cwb_Handle req, uint16_t attributes,
                                                  cwb_Handle E);

CWB_EXPORT cwb_RC CWB_API cwbDB_StoreRequestParameters(cwb_Handle req, cwb_Handle E);
/* Only the request is passed, so the package and library names have to be set on it beforehand. */
CWB_EXPORT cwb_RC CWB_API cwbDB_CreatePackage(cwb_Handle req, cwb_Handle E);

/* One-shot registrations for the next server operation on the request. */
CWB_EXPORT cwb_RC CWB_API cwbDB_ReturnParameterMarkerFormat(cwb_Handle req, cwb_Handle fmt,
                                                            cwb_Handle E);
/* Being used up by one operation, the registration has to be repeated before the next describe. It
   does not replace the parameter marker format, which is registered by its own call. */
CWB_EXPORT cwb_RC CWB_API cwbDB_ReturnDataFormat(cwb_Handle req, cwb_Handle fmt,
                                                 cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_ReturnData(cwb_Handle req, cwb_Handle data,
                                           cwb_Handle indicators, cwb_Handle fmt,
                                           cwb_Handle E);
/* sqlca: CWB_SQLCA_SIZE bytes. */
CWB_EXPORT cwb_RC CWB_API cwbDB_ReturnSQLCA(cwb_Handle req, void* sqlca, cwb_Handle E);
/* Persistent for the life of the request. */
CWB_EXPORT cwb_RC CWB_API cwbDB_ReturnHostErrorInfo(cwb_Handle req, uint16_t* errorClass,
                                                    int32_t* returnCode, cwb_Handle msgIdData,
                                                    cwb_Handle text1Data,
                                                    cwb_Handle text2Data, cwb_Handle E);
/* Has no destination parameter: what arrives goes to the handles and variables registered with the
   cwbDB_Return entries. */
CWB_EXPORT cwb_RC CWB_API cwbDB_GetData(cwb_Handle req, cwb_Handle E);

/* Bound, never called: prepare without describe. */
CWB_EXPORT cwb_RC CWB_API cwbDB_Prepare(cwb_Handle req, cwb_Handle E);
/* Statement name, text and describe option are set first, and a format handle registered to
   receive the columns. One call does both steps and saves a round trip compared with preparing and
   describing separately. */
CWB_EXPORT cwb_RC CWB_API cwbDB_PrepareDescribe(cwb_Handle req, cwb_Handle E);
/* For a statement that is already prepared; the answer goes to the format registered just before. */
CWB_EXPORT cwb_RC CWB_API cwbDB_Describe(cwb_Handle req, cwb_Handle E);
/* Fills the handle given to cwbDB_ReturnParameterMarkerFormat, whose types and lengths then tell
   how to lay out the values for cwbDB_SetParameterMarkers. */
CWB_EXPORT cwb_RC CWB_API cwbDB_DescribeParameterMarkers(cwb_Handle req, cwb_Handle E);
/* The values lie in one buffer arranged as the format describes, with a 16-bit indicator for each
   marker. A negative indicator means null, whatever bytes the buffer has in that place. */
CWB_EXPORT cwb_RC CWB_API cwbDB_SetParameterMarkers(cwb_Handle req, cwb_Handle fmt,
                                                    const void* data,
                                                    const int16_t* indicators, cwb_Handle E);
/* Runs a prepared statement that opens no cursor; a query is read through cwbDB_Open and
   cwbDB_Fetch. */
CWB_EXPORT cwb_RC CWB_API cwbDB_Execute(cwb_Handle req, cwb_Handle E);
/* options: CWB_OPEN_READ. */
CWB_EXPORT cwb_RC CWB_API cwbDB_Open(cwb_Handle req, uint16_t options, cwb_Handle E);
/* Brings the next block, up to the block count, into the data and indicator handles registered for
   this one operation. Host class 2 with 701 or 700 tells that no further block follows, so a
   reader looks at it even when rows have arrived. */
CWB_EXPORT cwb_RC CWB_API cwbDB_Fetch(cwb_Handle req, cwb_Handle E);
/* Not needed after host code 700, which reports the cursor as already closed; after 701 it is
   still open. */
CWB_EXPORT cwb_RC CWB_API cwbDB_Close(cwb_Handle req, cwb_Handle E);
/* The request only carries the call. The transaction belongs to the connection's server job, so
   changes made through its other requests are committed too. */
CWB_EXPORT cwb_RC CWB_API cwbDB_Commit(cwb_Handle req, cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_Rollback(cwb_Handle req, cwb_Handle E);

/* Catalog requests: the mask picks the columns returned. */
CWB_EXPORT cwb_RC CWB_API cwbDB_RetrieveSQLPackageInformation(cwb_Handle req, uint32_t mask,
                                                              cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_RetrieveLibraryInformation(cwb_Handle req, uint32_t mask,
                                                           cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_RetrievePackageStatementInformation(cwb_Handle req,
                                                                    uint32_t mask,
                                                                    cwb_Handle E);
/* Like its neighbours, returns its answer as rows, read with the same formats and data handles as
   a query. The setters on the request narrow the search before the call. */
CWB_EXPORT cwb_RC CWB_API cwbDB_RetrievePrimaryKeyInformation(cwb_Handle req, uint32_t mask,
                                                              cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_RetrieveRDBInformation(cwb_Handle req, uint32_t mask,
                                                       cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_RetrieveRecordFormatInformation(cwb_Handle req,
                                                                uint32_t mask, cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_RetrieveSpecialColumnInformation(cwb_Handle req,
                                                                 uint32_t mask, cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_RetrieveMemberInformation(cwb_Handle req, uint32_t mask,
                                                          cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_RetrieveIndexInformation(cwb_Handle req, uint32_t mask,
                                                         cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_RetrieveForeignKeyInformation(cwb_Handle req, uint32_t mask,
                                                              cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_RetrieveFileInformation(cwb_Handle req, uint32_t mask,
                                                        cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_RetrieveFieldInformation(cwb_Handle req, uint32_t mask,
                                                         cwb_Handle E);

/* ---- cwbdb: formats ------------------------------------------------------- */
CWB_EXPORT cwb_RC CWB_API cwbDB_CreateDataFormatHandle(cwb_Handle conn, cwb_Handle* fmt,
                                                       cwb_Handle E);
/* A format belongs to a connection and not to a request, so one that has been filled can be kept
   after the request is deleted. */
CWB_EXPORT cwb_RC CWB_API cwbDB_DeleteDataFormatHandle(cwb_Handle fmt, cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_CreateParameterMarkerFormatHandle(cwb_Handle conn,
                                                                  cwb_Handle* fmt,
                                                                  cwb_Handle E);
/* Formats for parameter markers have their own delete entry, apart from that for data formats,
   although the handles look alike. */
CWB_EXPORT cwb_RC CWB_API cwbDB_DeleteParameterMarkerFormatHandle(cwb_Handle fmt,
                                                                  cwb_Handle E);
/* Decides whether values pass between host and client form on the way. Unconverted integers are
   big-endian and text stays in the host's CCSID, so the code that reads the rows must agree with
   this setting. */
CWB_EXPORT cwb_RC CWB_API cwbDB_SetConversionIndicator(cwb_Handle fmt, uint16_t indicator,
                                                       cwb_Handle E);
/* Bound, never called. */
CWB_EXPORT cwb_RC CWB_API cwbDB_GetConversionIndicator(cwb_Handle fmt, uint16_t* indicator,
                                                       cwb_Handle E);

/* Columns are numbered from 1; selector 0 = SQL view, 1 = host view. */
CWB_EXPORT cwb_RC CWB_API cwbDB_GetColumnCount(cwb_Handle fmt, uint32_t* count,
                                               cwb_Handle E);
/* Fills the data handle with the name in the client's code page. */
CWB_EXPORT cwb_RC CWB_API cwbDB_GetColumnName(cwb_Handle fmt, uint32_t column,
                                              cwb_Handle data, cwb_Handle E);
/* The selector chooses the list for the answer: a nullable INTEGER gives 497 with selector 0 and
   CWB_PC_LONG, 2, with selector 1. */
CWB_EXPORT cwb_RC CWB_API cwbDB_GetColumnType(cwb_Handle fmt, uint16_t selector,
                                              uint32_t column, uint16_t* type, cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_GetColumnLength(cwb_Handle fmt, uint16_t selector,
                                                uint32_t column, uint32_t* length,
                                                cwb_Handle E);
/* For a packed column the digits determine the bytes: precision 11 takes 11 / 2 + 1 = 6, with the
   division rounded down. */
CWB_EXPORT cwb_RC CWB_API cwbDB_GetColumnPrecision(cwb_Handle fmt, uint16_t selector,
                                                   uint32_t column, uint16_t* precision,
                                                   cwb_Handle E);
/* The scale is not stored in the row, so a decoder has to get it from here: the digits 12345 at
   scale 2 mean 123.45. */
CWB_EXPORT cwb_RC CWB_API cwbDB_GetColumnScale(cwb_Handle fmt, uint16_t selector,
                                               uint32_t column, uint16_t* scale,
                                               cwb_Handle E);
/* A value of 65535 marks a character column as binary, whose bytes must not go through a
   converter. */
CWB_EXPORT cwb_RC CWB_API cwbDB_GetColumnCCSID(cwb_Handle fmt, uint16_t selector,
                                               uint32_t column, uint16_t* ccsid,
                                               cwb_Handle E);
/* Ask with the selector of the view in which the rows are read, since a value can have different
   lengths in the two. */
CWB_EXPORT cwb_RC CWB_API cwbDB_GetRowSize(cwb_Handle fmt, uint16_t selector, uint32_t* size,
                                           cwb_Handle E);
/* For a column delivered as a locator, the length of the field in the row is that of the locator;
   the declared limit of the data comes from here. */
CWB_EXPORT cwb_RC CWB_API cwbDB_GetLOBMaxSize(cwb_Handle fmt, uint32_t column,
                                              uint32_t* size, cwb_Handle E);

/* Parameter markers are numbered from 1. */
CWB_EXPORT cwb_RC CWB_API cwbDB_GetParameterCount(cwb_Handle fmt, uint32_t* count,
                                                  cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_GetParameterName(cwb_Handle fmt, uint32_t marker,
                                                 cwb_Handle data, cwb_Handle E);
/* Selector and type numbers work as for columns, so the low bit of an answer from selector 0 again
   shows nullability. */
CWB_EXPORT cwb_RC CWB_API cwbDB_GetParameterType(cwb_Handle fmt, uint16_t selector,
                                                 uint32_t marker, uint16_t* type,
                                                 cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_GetParameterLength(cwb_Handle fmt, uint16_t selector,
                                                   uint32_t marker, uint32_t* length,
                                                   cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_GetParameterPrecision(cwb_Handle fmt, uint16_t selector,
                                                      uint32_t marker, uint16_t* precision,
                                                      cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_GetParameterScale(cwb_Handle fmt, uint16_t selector,
                                                  uint32_t marker, uint16_t* scale,
                                                  cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_GetParameterCCSID(cwb_Handle fmt, uint16_t selector,
                                                  uint32_t marker, uint16_t* ccsid,
                                                  cwb_Handle E);
/* Together with cwbDB_IsParameterInputOutput this sorts the markers of a procedure call; one for
   which both answer 0 is output only. */
CWB_EXPORT cwb_RC CWB_API cwbDB_IsParameterInput(cwb_Handle fmt, uint32_t marker,
                                                 int32_t* yes, cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_IsParameterInputOutput(cwb_Handle fmt, uint32_t marker,
                                                       int32_t* yes, cwb_Handle E);
CWB_EXPORT cwb_RC CWB_API cwbDB_GetSizeOfParameters(cwb_Handle fmt, uint32_t* size,
                                                    cwb_Handle E);
/* Gives the room that the input values take in the buffer for cwbDB_SetParameterMarkers, in the
   view picked by the selector. */
CWB_EXPORT cwb_RC CWB_API cwbDB_GetSizeOfInputParameters(cwb_Handle fmt, uint16_t selector,
                                                         uint32_t* size, cwb_Handle E);
/* Bound, never called. */
CWB_EXPORT cwb_RC CWB_API cwbDB_GetSizeOfOutputParameters(cwb_Handle fmt, uint16_t selector,
                                                          uint32_t* size, cwb_Handle E);
/* Gives the locator under which a LOB parameter is sent: cwbDB_WriteLOBData stores the bytes under
   it before the statement is executed. It is a plain number and not a handle, so no delete entry
   goes with it. */
CWB_EXPORT cwb_RC CWB_API cwbDB_GetLOBLocator(cwb_Handle fmt, uint32_t marker,
                                              uint32_t* locator, cwb_Handle E);

/* ---- cwbdb: data handles and LOBs ----------------------------------------- */
CWB_EXPORT cwb_RC CWB_API cwbDB_CreateDataHandle(cwb_Handle* data, cwb_Handle E);
/* Pointers obtained with cwbDB_GetDataPointer end here, so copy what is still needed first. Data
   handles are created without a connection and are released on their own. */
CWB_EXPORT cwb_RC CWB_API cwbDB_DeleteDataHandle(cwb_Handle data, cwb_Handle E);
/* The bytes stay valid until the handle is filled again or deleted. */
CWB_EXPORT cwb_RC CWB_API cwbDB_GetDataPointer(cwb_Handle data, unsigned char** address,
                                               cwb_Handle E);
/* Read together with the pointer, as the content may include zero bytes and its end cannot be
   found by looking for one. */
CWB_EXPORT cwb_RC CWB_API cwbDB_GetDataLength(cwb_Handle data, uint32_t* length,
                                              cwb_Handle E);
/* column from 1. */
CWB_EXPORT cwb_RC CWB_API cwbDB_RetrieveLOBData(cwb_Handle req, cwb_Handle data,
                                                uint32_t locator, uint32_t maxLength,
                                                uint32_t offset, uint32_t column,
                                                cwb_Handle E);
/* ccsid: 65535 for bytes. */
CWB_EXPORT cwb_RC CWB_API cwbDB_WriteLOBData(cwb_Handle req, const void* bytes,
                                             uint32_t locator, uint16_t ccsid,
                                             uint32_t length, uint32_t offset, cwb_Handle E);

#ifdef __cplusplus
}
#endif

#endif /* CWB_CWB_H_ */

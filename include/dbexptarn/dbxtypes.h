/*
 * The dbExpress host contract: result codes, field types and subtypes, the
 * binary records for decimals and time stamps, and the calling convention.
 *
 * Plain C so that the flat API header and C callers can share it. Every width
 * is fixed; values that may carry an address are pointer-sized (intptr_t), so
 * they are exactly 32 bits in the 32-bit Windows build and 64 bits here.
 */
#ifndef DBEXPTARN_DBXTYPES_H_
#define DBEXPTARN_DBXTYPES_H_

#include <stdint.h>

/* Calling convention of every interface method and export. */
#if defined(_WIN32) && !defined(_WIN64)
#define DBXAPI __stdcall
#else
#define DBXAPI
#endif

/* Marks the library's exports. On Windows the driver's module-definition
 * file names them (undecorated, without the __stdcall "@n" suffix that
 * __declspec(dllexport) would add beside them), so inside the driver the
 * mark is empty, as it is for programs that link the driver's code itself
 * (DBX_DRIVER_STATIC); callers of the DLL see dllimport. */
#if defined(_WIN32)
#if defined(DBX_BUILDING_DRIVER) || defined(DBX_DRIVER_STATIC)
#define DBX_EXPORT
#else
#define DBX_EXPORT __declspec(dllimport)
#endif
#else
#define DBX_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result of every interface operation. */
typedef uint16_t SQLResult;

enum {
  DBXERR_NONE = 0,
  DBXERR_NOMEMORY = 2,
  DBXERR_INVALIDHNDL = 4,
  DBXERR_NOTSUPPORTED = 5,
  DBXERR_INVALIDXLATION = 7,
  DBXERR_OUTOFRANGE = 8,
  DBXERR_INVALIDPARAM = 9,
  DBXERR_EOF = 10,
  DBXERR_INVALIDTXNID = 16,
  DBX_NO_MORE_RESULTS = 100, /* getNextCursor: no further result set */
  DBXERR_DRIVERERROR = 256   /* any other failure: ask getErrorMessage */
};

/* Logical field types. */
enum {
  fldUNKNOWN = 0,
  fldZSTRING = 1,
  fldDATE = 2,
  fldBLOB = 3,
  fldBOOL = 4,
  fldINT16 = 5,
  fldINT32 = 6,
  fldFLOAT = 7,
  fldBCD = 8,
  fldBYTES = 9,
  fldTIME = 10,
  fldTIMESTAMP = 11,
  fldUINT16 = 12,
  fldUINT32 = 13,
  fldFLOATIEEE = 14,
  fldVARBYTES = 15,
  fldLOCKINFO = 16,
  fldCURSOR = 17,
  fldINT64 = 18,
  fldUINT64 = 19,
  fldADT = 20,
  fldARRAY = 21,
  fldREF = 22,
  fldTABLE = 23,
  fldDATETIME = 24,
  fldFMTBCD = 25
};

/* Field subtypes. */
enum {
  fldstNONE = 0,
  fldstMEMO = 22,
  fldstBINARY = 23,
  fldstFIXED = 31,
  fldstHMEMO = 33,
  fldstHBINARY = 34,
  fldstBFILE = 36
};

/* Booleans handed to a client. */
enum { DBX_TRUE = -1, DBX_FALSE = 0 };

#pragma pack(push, 1)

/* Binary-coded decimal: Precision digits in Fraction, two per byte, most
 * significant first. SignSpecialPlaces: bit 7 = negative, bits 0-5 = digits
 * after the decimal point. */
typedef struct TBcd {
  uint8_t Precision;
  uint8_t SignSpecialPlaces;
  uint8_t Fraction[32];
} TBcd;

/* Fractions: low 16 bits = first three fractional digits of the seconds
 * (milliseconds), high 16 bits = the next three. */
typedef struct TSQLTimeStamp {
  int16_t Year;
  uint16_t Month;
  uint16_t Day;
  uint16_t Hour;
  uint16_t Minute;
  uint16_t Second;
  uint32_t Fractions;
} TSQLTimeStamp;

#pragma pack(pop)

/* fldDATE: days on which 0001-01-01 is day 1 (1899-12-30 is 693594).
 * fldTIME: milliseconds since midnight. */
typedef int32_t TDbxDate;
typedef int32_t TDbxTime;

/* Interface identity (COM layout). */
typedef struct DbxGuid {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
} DbxGuid;

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(TBcd) == 34, "TBcd is 34 bytes");
static_assert(sizeof(TSQLTimeStamp) == 16, "TSQLTimeStamp is 16 bytes");
#endif

#endif /* DBEXPTARN_DBXTYPES_H_ */

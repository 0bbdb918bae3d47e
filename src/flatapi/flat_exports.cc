// The flat API's exports.
//
// Only ConInit and ConExit do their work yet; every other export answers 4
// (DBXERR_INVALIDHNDL), which is what a caller gets for a handle that names
// no object, until the handle tables and the objects behind them are wired in.
#include "binding/client_access.h"
#include "dbexptarn/dbxflat.h"

namespace {

constexpr int32_t kNoObject = DBXERR_INVALIDHNDL;

}  // namespace

extern "C" {

DBX_EXPORT int32_t DBXAPI ConInit(intptr_t, intptr_t) {
  try {
    return dbx::ClientAccess::BindingFailed() ? DBXERR_INVALIDHNDL : DBXERR_NONE;
  } catch (...) {
    return DBXERR_INVALIDHNDL;
  }
}

DBX_EXPORT int32_t DBXAPI ConExit(void) { return DBXERR_NONE; }
DBX_EXPORT int32_t DBXAPI ConAlloc(int32_t*) { return kNoObject; }
// ConFree of a handle that names no connection does nothing and succeeds.
DBX_EXPORT int32_t DBXAPI ConFree(int32_t) { return DBXERR_NONE; }
DBX_EXPORT int32_t DBXAPI ConConnect(int32_t, const char*, const char*, const char*) {
  return kNoObject;
}
DBX_EXPORT int32_t DBXAPI ConDisConnect(int32_t) { return kNoObject; }
DBX_EXPORT int32_t DBXAPI ConSetOptions(int32_t, const char*) { return kNoObject; }
DBX_EXPORT int32_t DBXAPI ConTransact(int32_t, int32_t, int32_t) { return kNoObject; }
DBX_EXPORT int32_t DBXAPI ConGetConnError(int32_t, char*, int32_t) { return kNoObject; }
DBX_EXPORT int32_t DBXAPI ConGetCommand(int32_t, int32_t*) { return kNoObject; }
DBX_EXPORT int32_t DBXAPI ConGetMetadata(int32_t, int32_t*) { return kNoObject; }

DBX_EXPORT int32_t DBXAPI CmdSetOption(int32_t, int32_t, intptr_t) { return kNoObject; }
DBX_EXPORT int32_t DBXAPI CmdPrepare(int32_t, const char*, int32_t, int32_t*) { return kNoObject; }
DBX_EXPORT int32_t DBXAPI CmdExecute(int32_t, int32_t*) { return kNoObject; }
DBX_EXPORT int32_t DBXAPI CmdRowsAffected(int32_t, uint32_t*) { return kNoObject; }
DBX_EXPORT int32_t DBXAPI CmdGetError(int32_t, char*, int32_t) { return kNoObject; }

DBX_EXPORT int32_t DBXAPI CmdSetParameterInt16(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                               int32_t, int32_t, int32_t, int32_t, int32_t) {
  return kNoObject;
}
DBX_EXPORT int32_t DBXAPI CmdSetParameterBool(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                              int32_t, int32_t, int32_t, int32_t, int32_t) {
  return kNoObject;
}
DBX_EXPORT int32_t DBXAPI CmdSetParameterInt32(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                               int32_t, int32_t, int32_t, int32_t, int32_t) {
  return kNoObject;
}
DBX_EXPORT int32_t DBXAPI CmdSetParameterInt64(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                               int32_t, int32_t, int32_t, int64_t, int32_t) {
  return kNoObject;
}
DBX_EXPORT int32_t DBXAPI CmdSetParameterFloat(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                               int32_t, int32_t, int32_t, double, int32_t) {
  return kNoObject;
}
DBX_EXPORT int32_t DBXAPI CmdSetParameterDouble(int32_t, int32_t, int32_t, int32_t, int32_t,
                                                int32_t, int32_t, int32_t, int32_t, double,
                                                int32_t) {
  return kNoObject;
}
DBX_EXPORT int32_t DBXAPI CmdSetParameterString(int32_t, int32_t, int32_t, int32_t, int32_t,
                                                int32_t, int32_t, int32_t, int32_t, const char*,
                                                int32_t) {
  return kNoObject;
}
DBX_EXPORT int32_t DBXAPI CmdSetParameterDecimal(int32_t, int32_t, int32_t, int32_t, int32_t,
                                                 int32_t, int32_t, int32_t, int32_t, const char*,
                                                 int32_t) {
  return kNoObject;
}

DBX_EXPORT int32_t DBXAPI CmdGetParameterInt16(int32_t, int32_t, int32_t, int16_t*, int32_t) {
  return kNoObject;
}
DBX_EXPORT int32_t DBXAPI CmdGetParameterBool(int32_t, int32_t, int32_t, int32_t*, int32_t) {
  return kNoObject;
}
DBX_EXPORT int32_t DBXAPI CmdGetParameterInt32(int32_t, int32_t, int32_t, int32_t*, int32_t) {
  return kNoObject;
}
DBX_EXPORT int32_t DBXAPI CmdGetParameterInt64(int32_t, int32_t, int32_t, int64_t*, int32_t) {
  return kNoObject;
}
DBX_EXPORT int32_t DBXAPI CmdGetParameterFloat(int32_t, int32_t, int32_t, double*, int32_t) {
  return kNoObject;
}
DBX_EXPORT int32_t DBXAPI CmdGetParameterDouble(int32_t, int32_t, int32_t, double*, int32_t) {
  return kNoObject;
}
DBX_EXPORT int32_t DBXAPI CmdGetParameterString(int32_t, int32_t, int32_t, char*, int32_t,
                                                int32_t) {
  return kNoObject;
}
DBX_EXPORT int32_t DBXAPI CmdGetParameterDecimal(int32_t, int32_t, int32_t, char*, int32_t,
                                                 int32_t) {
  return kNoObject;
}

DBX_EXPORT int32_t DBXAPI CurNext(int32_t) { return kNoObject; }
DBX_EXPORT int32_t DBXAPI CurGetColumnName(int32_t, int32_t, char*, int32_t) { return kNoObject; }
DBX_EXPORT int32_t DBXAPI CurGetColumnTypeName(int32_t, int32_t, char*, int32_t) {
  return kNoObject;
}
DBX_EXPORT int32_t DBXAPI CurGetColumnType(int32_t, int32_t, uint16_t*, uint16_t*) {
  return kNoObject;
}
DBX_EXPORT int32_t DBXAPI CurGetColumnLength(int32_t, int32_t, uint32_t*) { return kNoObject; }
DBX_EXPORT int32_t DBXAPI CurGetIsNull(int32_t, int32_t, int32_t*) { return kNoObject; }
DBX_EXPORT int32_t DBXAPI CurGetInt16(int32_t, int32_t, int16_t*, int32_t*) { return kNoObject; }
DBX_EXPORT int32_t DBXAPI CurGetInt32(int32_t, int32_t, int32_t*, int32_t*) { return kNoObject; }
DBX_EXPORT int32_t DBXAPI CurGetInt64(int32_t, int32_t, int64_t*, int32_t*) { return kNoObject; }
DBX_EXPORT int32_t DBXAPI CurGetDouble(int32_t, int32_t, double*, int32_t*) { return kNoObject; }
DBX_EXPORT int32_t DBXAPI CurGetFloat(int32_t, int32_t, double*, int32_t*) { return kNoObject; }
DBX_EXPORT int32_t DBXAPI CurGetString(int32_t, int32_t, char*, int32_t*) { return kNoObject; }
DBX_EXPORT int32_t DBXAPI CurGetDecimalAsString(int32_t, int32_t, char*, int32_t*) {
  return kNoObject;
}

// MetFree of a handle that names no metadata object does nothing and succeeds.
DBX_EXPORT int32_t DBXAPI MetFree(int32_t) { return DBXERR_NONE; }
DBX_EXPORT int32_t DBXAPI MetOpenSchema(int32_t, int32_t, const char*, const char*, const char*,
                                        const char*, uint32_t) {
  return kNoObject;
}
DBX_EXPORT int32_t DBXAPI MetCloseSchema(int32_t) { return kNoObject; }
// MetNext answers 10 for a handle without an open result.
DBX_EXPORT int32_t DBXAPI MetNext(int32_t) { return DBXERR_EOF; }
DBX_EXPORT int32_t DBXAPI MetGetInt32(int32_t, int32_t, int32_t*, int32_t*) { return kNoObject; }
DBX_EXPORT int32_t DBXAPI MetGetString(int32_t, int32_t, char*, int32_t*) { return kNoObject; }
DBX_EXPORT int32_t DBXAPI MetGetType(int32_t, uint16_t*, uint16_t*, int32_t*) { return kNoObject; }

}  // extern "C"

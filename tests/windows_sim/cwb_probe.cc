// The simulated Client Access libraries as the driver uses them: loaded by
// file name, entries taken by their plain names and called through pointers
// of the declared convention (__stdcall on Win32), against the system's host
// server (over TCP from Windows). Signs on, reads a query whole in blocks of
// 4096 rows and reports the columns, bytes and time; exits 0 when every step
// worked.
//
//   cwb_probe SYSTEM USER PASSWORD "SELECT ..." [EXPECTED_ROWS]
#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cwb/cwb.h"

namespace {

#ifdef _WIN32
using Module = HMODULE;
Module Library(const char* family) {
  const std::string name = std::string("cwb") + family + ".dll";
  Module m = LoadLibraryA(name.c_str());
#else
using Module = void*;
Module Library(const char* family) {
  const std::string name = std::string("libcwb") + family + ".so";
  Module m = dlopen(name.c_str(), RTLD_NOW);
#endif
  if (m == nullptr) {
    std::fprintf(stderr, "cannot load %s\n", name.c_str());
    std::exit(1);
  }
  return m;
}

template <class F>
F Entry(Module m, const char* name) {
#ifdef _WIN32
  auto p = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
#else
  auto p = reinterpret_cast<F>(dlsym(m, name));
#endif
  if (p == nullptr) {
    std::fprintf(stderr, "no entry %s\n", name);
    std::exit(1);
  }
  return p;
}

#define ENTRY(module, name) auto name##_ = Entry<decltype(&name)>(module, #name)

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: cwb_probe SYSTEM USER PASSWORD QUERY [ROWS]\n");
    return 2;
  }
  Module co = Library("co"), db = Library("db"), sv = Library("sv");
  ENTRY(sv, cwbSV_CreateErrHandle);
  ENTRY(sv, cwbSV_GetErrTextIndexed);
  ENTRY(sv, cwbSV_GetErrCount);
  ENTRY(co, cwbCO_CreateSystemA);
  ENTRY(co, cwbCO_SetUserIDExA);
  ENTRY(co, cwbCO_SetPasswordA);
  ENTRY(co, cwbCO_SetPromptMode);
  ENTRY(co, cwbCO_Connect);
  ENTRY(db, cwbDB_CreateConnectionHandleEx);
  ENTRY(db, cwbDB_StartServer);
  ENTRY(db, cwbDB_CreateSQLRequestHandle);
  ENTRY(db, cwbDB_CreateDataFormatHandle);
  ENTRY(db, cwbDB_CreateDataHandle);
  ENTRY(db, cwbDB_SetStatementText);
  ENTRY(db, cwbDB_ReturnDataFormat);
  ENTRY(db, cwbDB_PrepareDescribe);
  ENTRY(db, cwbDB_Open);
  ENTRY(db, cwbDB_ReturnData);
  ENTRY(db, cwbDB_Fetch);
  ENTRY(db, cwbDB_GetDataLength);
  ENTRY(db, cwbDB_GetColumnCount);
  ENTRY(db, cwbDB_GetRowSize);
  ENTRY(db, cwbDB_SetBlockCount);
  ENTRY(db, cwbDB_DeleteConnectionHandle);

  cwb_Handle err = 0, sys = 0, conn = 0, req = 0, fmt = 0, rows = 0, inds = 0;
  cwbSV_CreateErrHandle_(&err);
  auto fail = [&](const char* step, uint32_t rc) {
    std::fprintf(stderr, "%s answered %u\n", step, static_cast<unsigned>(rc));
    uint32_t n = 0;
    cwbSV_GetErrCount_(err, &n);
    for (uint32_t i = 1; i <= n; ++i) {
      char text[1024];
      uint32_t length = 0;
      cwbSV_GetErrTextIndexed_(err, i, text, sizeof text, &length);
      std::fprintf(stderr, "  %s\n", text);
    }
    return 1;
  };
  uint32_t rc = cwbCO_CreateSystemA_(argv[1], &sys, err);
  if (rc != 0) return fail("cwbCO_CreateSystemA", rc);
  cwbCO_SetUserIDExA_(sys, argv[2], err);
  cwbCO_SetPasswordA_(sys, argv[3], err);
  cwbCO_SetPromptMode_(sys, CWB_PROMPT_NEVER, err);
  if ((rc = cwbCO_Connect_(sys, CWB_SERVICE_DATABASE, err)) != 0) return fail("cwbCO_Connect", rc);
  if ((rc = cwbDB_CreateConnectionHandleEx_(sys, &conn, err)) != 0) {
    return fail("cwbDB_CreateConnectionHandleEx", rc);
  }
  if ((rc = cwbDB_StartServer_(conn, err)) != 0) return fail("cwbDB_StartServer", rc);
  cwbDB_CreateSQLRequestHandle_(conn, &req, err);
  cwbDB_CreateDataFormatHandle_(conn, &fmt, err);
  cwbDB_CreateDataHandle_(&rows, err);
  cwbDB_CreateDataHandle_(&inds, err);
  const auto start = std::chrono::steady_clock::now();
  cwbDB_SetStatementText_(req, argv[4], err);
  cwbDB_ReturnDataFormat_(req, fmt, err);
  if ((rc = cwbDB_PrepareDescribe_(req, err)) != 0) return fail("cwbDB_PrepareDescribe", rc);
  uint32_t columns = 0, row_size = 0;
  cwbDB_GetColumnCount_(fmt, &columns, err);
  cwbDB_GetRowSize_(fmt, 1, &row_size, err);
  cwbDB_SetBlockCount_(req, 4096, err);
  if ((rc = cwbDB_Open_(req, CWB_OPEN_READ, err)) != 0) return fail("cwbDB_Open", rc);
  uint64_t bytes = 0;
  for (;;) {
    cwbDB_ReturnData_(req, rows, inds, fmt, err);
    rc = cwbDB_Fetch_(req, err);
    uint32_t length = 0;
    cwbDB_GetDataLength_(rows, &length, err);
    bytes += length;
    if (rc != 0) break;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (rc != CWB_RC_SQL_PARAMETER_WARNING && rc != CWB_RC_SQL_WARNING) return fail("cwbDB_Fetch", rc);
  cwbDB_DeleteConnectionHandle_(conn, err);
  const unsigned long long row_count = row_size == 0 ? 0 : bytes / row_size;
  std::printf("%llu rows of %u columns (%llu bytes) in %.3f s\n", row_count,
              static_cast<unsigned>(columns), static_cast<unsigned long long>(bytes), seconds);
  if (argc > 5 && row_count != std::strtoull(argv[5], nullptr, 10)) {
    std::fprintf(stderr, "expected %s rows\n", argv[5]);
    return 1;
  }
  return 0;
}

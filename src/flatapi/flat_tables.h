// The flat API's four handle tables and the records they hold.
//
// Every object behind a handle carries one reference that the table's record
// owns: registering adds it, freeing releases it. Objects are therefore
// destroyed by the flat API exactly when a handle gives them up, and never
// while a host also holds them through an interface.
//
// Which handle gives up what:
//   connection  ConFree; its commands and their cursor handles go with it
//               (see ReleaseConnection)
//   command     CmdFree, or with its connection; its cursor handle goes
//               with it
//   cursor      one handle per command: each successful execution puts its
//               result set into the command's handle in place of the one
//               before, so executions do not add handles without bound
//   metadata    MetFree; ConFree of its connection closes its open result
//               and leaves the object answering 4 until MetFree
//
// Thread safety: each table has its own lock; no code holds two of them at
// once. The records and objects are used by one thread at a time per
// connection, as the objects themselves are.
#ifndef DBX_FLATAPI_FLAT_TABLES_H_
#define DBX_FLATAPI_FLAT_TABLES_H_

#include <cstdint>

#include "dbexptarn/dbxtypes.h"
#include "flatapi/handle_container.h"

namespace dbx {

class TTarnSQLConnection;
class TTarnSQLCommand;
class TTarnSQLCursor;
class TTarnSQLMetaData;
class TTarnSQLMetaDataCursor;

struct FlatCommand {
  TTarnSQLCommand* command = nullptr;  // one reference
  TTarnSQLConnection* connection = nullptr;
  int32_t cursor_handle = -1;  // the command's cursor handle, -1 before
};

struct FlatCursor {
  TTarnSQLCommand* command = nullptr;  // not counted; the command's record owns it
  TTarnSQLCursor* cursor = nullptr;    // one reference; null: no result set
};

struct FlatMetaData {
  TTarnSQLMetaData* object = nullptr;  // one reference
  // Null without (or after ConFree of) one. Read and written only under the
  // metadata table's lock once registered.
  TTarnSQLConnection* connection = nullptr;
  TTarnSQLMetaDataCursor* open_result = nullptr;  // one reference; null: none open
};

struct FlatTables {
  THandleContainer<TTarnSQLConnection> connections;
  THandleContainer<FlatCommand> commands;
  THandleContainer<FlatCursor> cursors;
  THandleContainer<FlatMetaData> metadata;
};

// Creates the four tables (connections, commands, cursors, metadata, in
// that order) once; later calls do nothing. Never throws: without memory the
// tables stay absent and every export answers 4.
void CreateFlatTables() noexcept;

// The tables, or nullptr before CreateFlatTables. They live until the
// process ends.
[[nodiscard]] FlatTables* GetFlatTables() noexcept;

// Releases one reference of an object held by a record (nullptr allowed).
template <class T>
void ReleaseHeld(T* object) noexcept {
  if (object != nullptr) object->Release();
}

// Destroys what a metadata record holds open (its open result), keeping the
// object. Never throws.
void CloseOpenResult(FlatMetaData* record) noexcept;

// CmdFree's body for a command record already taken out of its table:
// takes the command's cursor handle out of the cursor table, then destroys
// the cursor and the command. Never throws.
void ReleaseCommand(FlatTables& tables, FlatCommand* record) noexcept;

// ConFree's body for `connection`, registered under `handle`: closes the
// open results of its metadata handles and detaches them, unregisters and
// destroys its commands with their cursor handles, unregisters the handle
// and releases the connection (whose destructor disconnects it). Raises
// std::bad_alloc only before anything has changed; later shortages leave
// children registered but detached (they answer 4), never dangling.
void ReleaseConnection(FlatTables& tables, int32_t handle, TTarnSQLConnection* connection);

}  // namespace dbx

#endif  // DBX_FLATAPI_FLAT_TABLES_H_

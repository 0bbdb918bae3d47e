// TTarnSQLCommand: the driver's ISQLCommand, one SQL statement (or catalog or
// native request) on one TTarnSQLConnection.
//
// The command owns the Client Access request handle of its statement and
// every companion handle (data formats, parameter marker format, data
// handles), the descriptors of its result columns and parameter markers, the
// parameter buffers and the state of the block of rows being delivered.
//
// Ownership: the connection is a plain, uncounted reference. The command adds
// itself to the connection's command list when created and removes itself
// when destroyed; should the connection go first, it detaches the command,
// whose operations then answer 4 ("Invalid connection"). A cursor refers to
// its command without a reference, so a command must outlive its cursors.
//
// Thread safety: used by one thread at a time, with its connection.
#ifndef DBX_STATEMENTS_COMMAND_H_
#define DBX_STATEMENTS_COMMAND_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cwb/cwb.h"
#include "dbexptarn/dbxinterfaces.h"
#include "driver/contract.h"
#include "statements/column_param.h"

namespace dbx {

class TTarnSQLConnection;
class TcwbDBErrorHandler;

// Kind of the current request (set by prepare).
enum class RequestKind : uint8_t { kSql = 0, kCatalog = 1, kNative = 2 };

class TTarnSQLCommand final : public TInterfacedObject<ISQLCommand> {
 public:
  // Registers the command with `connection` (which must not be null).
  explicit TTarnSQLCommand(TTarnSQLConnection* connection);
  // Closes an open cursor, releases the request, then leaves the
  // connection's command list.
  ~TTarnSQLCommand() override;

  // ---- ISQLCommand ------------------------------------------------------
  SQLResult DBXAPI SetOption(int32_t option, intptr_t value) override;
  SQLResult DBXAPI GetOption(int32_t option, void* value, int16_t max_length,
                             int16_t* length) override;
  SQLResult DBXAPI setParameter(uint16_t parameter_number, uint16_t child_position,
                                int32_t direction, uint16_t logical_type, uint16_t subtype,
                                int32_t precision, int32_t scale, uint32_t length, void* buffer,
                                int32_t null_indicator) override;
  SQLResult DBXAPI getParameter(uint16_t parameter_number, uint16_t child_position,
                                void* value, int32_t length, int32_t* is_blank) override;
  SQLResult DBXAPI prepare(const char* sql, uint16_t parameter_count) override;
  SQLResult DBXAPI execute(ISQLCursor** cursor) override;
  SQLResult DBXAPI executeImmediate(const char* sql, ISQLCursor** cursor) override;
  SQLResult DBXAPI getNextCursor(ISQLCursor** cursor) override;
  SQLResult DBXAPI getRowsAffected(uint32_t* rows) override;
  SQLResult DBXAPI close() override;
  // Forwarded to the connection's kept error text.
  SQLResult DBXAPI getErrorMessage(char* buffer) override;
  SQLResult DBXAPI getErrorMessageLen(int16_t* length) override;

  // ---- Internal operations ---------------------------------------------
  // The owning connection; raises ETarnInvalidConnection ("Invalid
  // connection") when the command has none.
  [[nodiscard]] TTarnSQLConnection* GetConnection() const;
  // Called by the connection's destructor: the command no longer has one.
  void DetachConnection() noexcept { connection_ = nullptr; }
  // The connection's cwbSV error handle (0 without a connection or handler).
  [[nodiscard]] cwb_Handle ErrorHandle() const noexcept;
  // Releases everything that belongs to the current request. `for_prepare`:
  // the release is the first step of a prepare, which keeps FreeOnClose.
  void ReleaseRequest(bool for_prepare = false) noexcept;

  [[nodiscard]] cwb_Handle RequestHandle() const noexcept { return request_handle_; }
  [[nodiscard]] int32_t RowsetSize() const noexcept { return rowset_size_; }
  [[nodiscard]] bool IsStoredProc() const noexcept { return is_stored_proc_; }
  [[nodiscard]] bool CursorOpen() const noexcept { return cursor_open_; }

 private:
  // The guard of every interface operation: failures become result codes and
  // their text goes to the connection (none is kept without a connection).
  template <class Body>
  SQLResult Run(Body&& body) noexcept;
  SQLResult Close();

  // Fields in the documented order.
  TTarnSQLConnection* connection_;
  std::unique_ptr<TcwbDBErrorHandler> error_handler_;
  cwb_Handle request_handle_ = 0;
  cwb_Handle row_data_handle_ = 0;
  cwb_Handle row_indicator_handle_ = 0;
  cwb_Handle out_data_handle_ = 0;
  cwb_Handle out_indicator_handle_ = 0;
  cwb_Handle data_format_handle_ = 0;
  cwb_Handle param_format_handle_ = 0;
  RequestKind request_kind_ = RequestKind::kSql;
  std::string cursor_name_;
  std::string statement_text_;
  const int16_t* row_indicators_ = nullptr;
  const uint8_t* row_data_ = nullptr;
  std::vector<int16_t> param_indicators_;
  std::vector<uint8_t> param_data_;
  const int16_t* out_indicators_ = nullptr;
  const uint8_t* out_data_ = nullptr;
  uint32_t column_count_ = 0;
  uint32_t param_count_ = 0;
  int32_t rowset_size_ = -1;
  bool is_stored_proc_ = false;
  bool cursor_open_ = false;
  TColumnParams columns_;
  TColumnParams params_;
  const uint8_t* block_data_ = nullptr;
  const int16_t* block_indicators_ = nullptr;
  uint32_t row_size_ = 0;
  uint32_t indicators_per_row_ = 0;
  uint32_t block_row_count_ = 0;
  uint32_t block_row_index_ = 0;
  int32_t rows_affected_ = 0;
  int32_t result_sets_left_ = 0;
  bool more_blocks_ = false;
  bool free_on_close_ = false;
};

}  // namespace dbx

#endif  // DBX_STATEMENTS_COMMAND_H_

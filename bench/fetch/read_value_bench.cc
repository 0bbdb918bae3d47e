// ReadValue per host type against copying the same bytes: a block of rows in
// host format (no server; the scripted fake Client Access provides the code
// page tables), every row's value read as its natural client type.
//
// The copy baseline moves the value's HostLength bytes from the row into a
// buffer, the least any driver must do; the ratio says what decoding costs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "binding/client_access.h"
#include "driver/connection.h"
#include "fake/fake_client_access.h"
#include "statements/command.h"

namespace {

using dbx::TColumnParam;
using dbx::TTarnSQLCommand;
using dbx::TTarnSQLConnection;

constexpr int kRows = 1024;

struct Case {
  const char* name;
  uint16_t host_type;
  uint16_t sql_type;
  uint32_t host_length;
  uint16_t precision;
  uint16_t scale;
  uint32_t code_page;
  uint16_t field_type;
  std::string value;  // one host value
};

std::string Ebcdic(std::string_view text) {
  std::string out;
  for (char c : text) {
    out +=
        static_cast<char>(dbx::test::FakeClientAccess::Latin1ToEbcdic37()[static_cast<uint8_t>(c)]);
  }
  return out;
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"SMALLINT/fldINT16", CWB_PC_SHORT, 500, 2, 5, 0, 0, fldINT16, "\x12\x34"},
      {"INTEGER/fldINT32", CWB_PC_LONG, 496, 4, 10, 0, 0, fldINT32, "\x12\x34\x56\x78"},
      {"BIGINT/fldINT64", CWB_PC_BIGINT, 492, 8, 19, 0, 0, fldINT64,
       "\x01\x23\x45\x67\x89\xAB\xCD\xEF"},
      {"DOUBLE/fldFLOAT", CWB_PC_DOUBLE, 480, 8, 53, 0, 0, fldFLOAT,
       "\x40\x09\x21\xFB\x54\x44\x2D\x18"},
      {"DECIMAL(11,2)/fldBCD", CWB_PC_PACKED, 484, 6, 11, 2, 0, fldBCD, "\x01\x23\x45\x67\x89\x1C"},
      {"DECIMAL(11,2)/fldFLOAT", CWB_PC_PACKED, 484, 6, 11, 2, 0, fldFLOAT,
       "\x01\x23\x45\x67\x89\x1C"},
      {"DECIMAL(9,0)/fldINT32", CWB_PC_PACKED, 484, 5, 9, 0, 0, fldINT32, "\x12\x34\x56\x78\x9D"},
      {"NUMERIC(9,0)/fldINT32", CWB_PC_ZONED, 488, 9, 9, 0, 0, fldINT32,
       "\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xD9"},
      {"CHAR(10)/fldZSTRING", CWB_PC_STRING, 453, 10, 0, 0, 37, fldZSTRING, Ebcdic("ABCDEFGHIJ")},
      {"CHAR(100)/fldZSTRING", CWB_PC_STRING, 453, 100, 0, 0, 37, fldZSTRING,
       Ebcdic(std::string(100, 'x'))},
      {"VARCHAR(20)/fldZSTRING", CWB_PC_VARSTRING, 449, 22, 0, 0, 37, fldZSTRING,
       std::string("\x00\x0C", 2) + Ebcdic("name 1234567") + std::string(8, '\x40')},
      {"DATE/fldDATE", CWB_PC_STRING, 385, 10, 0, 0, 37, fldDATE, Ebcdic("2024-02-29")},
      {"TIME/fldTIME", CWB_PC_STRING, 389, 8, 0, 0, 37, fldTIME, Ebcdic("13.45.30")},
      {"TIMESTAMP/fldDATETIME", CWB_PC_STRING, 393, 26, 0, 0, 37, fldDATETIME,
       Ebcdic("2004-02-29-13.45.30.123456")},
  };
  return cases;
}

// One connected connection over the fake, for every benchmark.
struct World {
  dbx::test::FakeClientAccess fake;
  TTarnSQLConnection* connection = nullptr;
  TTarnSQLCommand* command = nullptr;
  World() {
    fake.Bind();
    connection = new TTarnSQLConnection(nullptr);
    connection->AddRef();
    (void)connection->connect("SYS1", "USER1", "secret99");
    command = new TTarnSQLCommand(connection);
    command->AddRef();
  }
  ~World() {
    command->Release();
    connection->Release();
  }
};

World& TheWorld() {
  static World* world = new World;
  return *world;
}

void BM_ReadValue(benchmark::State& state, const Case& c) {
  World& w = TheWorld();
  TTarnSQLCommand& command = *w.command;
  command.Columns().SetCount(1);
  TColumnParam& d = command.Columns()[0];
  d = TColumnParam{};
  d.HostType = c.host_type;
  d.SqlType = c.sql_type;
  d.HostLength = c.host_length;
  d.HostPrecision = c.precision;
  d.HostScale = c.scale;
  d.HostCodePage = c.code_page;
  TTarnSQLCommand::MapColumnType(d, dbx::ColumnMapping{w.connection->ClientCodePage()});
  std::string block;
  for (int i = 0; i < kRows; ++i) block += c.value;
  std::vector<uint8_t> out(std::max<uint32_t>(d.Length, 64) + 16);
  int32_t blank = 0;
  const auto* rows = reinterpret_cast<const uint8_t*>(block.data());
  for (auto _ : state) {
    for (int i = 0; i < kRows; ++i) {
      command.SetCurrentRowForTesting(rows + static_cast<size_t>(i) * c.host_length, nullptr);
      if (command.ReadValue(c.field_type, d, &blank, out.data()) != 0) {
        state.SkipWithError("ReadValue refused the value");
        return;
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Copy(benchmark::State& state, const Case& c) {
  std::string block;
  for (int i = 0; i < kRows; ++i) block += c.value;
  std::vector<uint8_t> out(c.host_length + 16);
  const auto* rows = reinterpret_cast<const uint8_t*>(block.data());
  for (auto _ : state) {
    for (int i = 0; i < kRows; ++i) {
      const uint8_t* p = rows + static_cast<size_t>(i) * c.host_length;
      benchmark::DoNotOptimize(p);
      std::memcpy(out.data(), p, c.host_length);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

const bool kRegistered = [] {
  for (const Case& c : Cases()) {
    benchmark::RegisterBenchmark((std::string("ReadValue/") + c.name).c_str(), BM_ReadValue, c);
    benchmark::RegisterBenchmark((std::string("Copy/") + c.name).c_str(), BM_Copy, c);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();

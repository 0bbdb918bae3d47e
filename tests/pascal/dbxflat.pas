{ The driver's flat API as a Pascal caller declares it: the 52 stdcall
  exports over 32-bit handles and CmdFree, linked from the library by name.
  Every result is a 32-bit value holding a result code.

  The define BROKEN_WIDTH declares one argument too narrow on purpose (the
  64-bit value of CmdSetParameterInt64 as 32 bits), so that the tests can
  show the caller notices. }
unit DbxFlat;

{$mode delphi}

interface

uses
  DbxIntf;

const
  DriverLibrary = 'dbexptarn';

  { The flat API's own type codes. }
  flatUNKNOWN = 0;
  flatSTRING = 1;
  flatBOOL = 2;
  flatINT16 = 3;
  flatINT32 = 4;
  flatINT64 = 5;
  flatDOUBLE = 6;
  flatFLOAT = 7;
  flatDECIMAL = 8;
  flatDATE = 9;
  flatTIME = 10;
  flatTIMESTAMP = 11;
  flatBYTES = 12;
  flatVARBYTES = 13;
  flatBLOB = 14;
  flatCURSOR = 15;

  { Flat subtypes. }
  flatsubFIXED = 51;
  flatsubBINARY = 52;
  flatsubMEMO = 53;
  flatsubHMEMO = 55;

  { ConTransact kinds. }
  flatTxnBegin = 1;
  flatTxnCommit = 2;
  flatTxnRollback = 4;

  { CmdSetOption: marks a stored-procedure call. }
  flatCmdStoredProc = 19;

  { MetOpenSchema kinds. }
  flatMetTables = 0;
  flatMetColumns = 1;
  flatMetProcedures = 2;
  flatMetProcedureParams = 3;
  flatMetIndices = 4;

type
{$ifdef BROKEN_WIDTH}
  TFlatInt64Value = LongInt;  { wrong: the value takes 64 bits }
{$else}
  TFlatInt64Value = Int64;
{$endif}

{ Connections. }
function ConInit(Reserved1, Reserved2: TDbxValue): LongInt; stdcall; external DriverLibrary;
function ConExit: LongInt; stdcall; external DriverLibrary;
function ConAlloc(var Handle: LongInt): LongInt; stdcall; external DriverLibrary;
function ConFree(Handle: LongInt): LongInt; stdcall; external DriverLibrary;
function ConConnect(Handle: LongInt; ServerName, UserName, Password: PAnsiChar): LongInt;
  stdcall; external DriverLibrary;
function ConDisConnect(Handle: LongInt): LongInt; stdcall; external DriverLibrary;
function ConSetOptions(Handle: LongInt; Parameters: PAnsiChar): LongInt; stdcall;
  external DriverLibrary;
function ConTransact(Handle: LongInt; Kind: LongInt; TransactionId: LongInt): LongInt; stdcall;
  external DriverLibrary;
function ConGetConnError(Handle: LongInt; Buffer: PAnsiChar; MaxLength: LongInt): LongInt;
  stdcall; external DriverLibrary;
function ConGetCommand(Handle: LongInt; var Command: LongInt): LongInt; stdcall;
  external DriverLibrary;
function ConGetMetadata(Handle: LongInt; var MetaData: LongInt): LongInt; stdcall;
  external DriverLibrary;

{ Commands. Parameters count from 0. }
function CmdSetOption(Handle: LongInt; Option: LongInt; Value: TDbxValue): LongInt; stdcall;
  external DriverLibrary;
function CmdPrepare(Handle: LongInt; SQL: PAnsiChar; ParamCount: LongInt;
  var ColumnCount: LongInt): LongInt; stdcall; external DriverLibrary;
function CmdExecute(Handle: LongInt; var Cursor: LongInt): LongInt; stdcall;
  external DriverLibrary;
{ Beyond the 52: destroys a command and its cursor and frees both handles. }
function CmdFree(Handle: LongInt): LongInt; stdcall; external DriverLibrary;
function CmdRowsAffected(Handle: LongInt; var Rows: LongWord): LongInt; stdcall;
  external DriverLibrary;
function CmdGetError(Handle: LongInt; Buffer: PAnsiChar; MaxLength: LongInt): LongInt; stdcall;
  external DriverLibrary;
function CmdSetParameterInt16(Handle, Number, Child, Direction, FlatType, FlatSubType,
  Precision, Scale, Length: LongInt; Value: LongInt; IsNull: LongInt): LongInt; stdcall;
  external DriverLibrary;
function CmdSetParameterBool(Handle, Number, Child, Direction, FlatType, FlatSubType,
  Precision, Scale, Length: LongInt; Value: LongInt; IsNull: LongInt): LongInt; stdcall;
  external DriverLibrary;
function CmdSetParameterInt32(Handle, Number, Child, Direction, FlatType, FlatSubType,
  Precision, Scale, Length: LongInt; Value: LongInt; IsNull: LongInt): LongInt; stdcall;
  external DriverLibrary;
function CmdSetParameterInt64(Handle, Number, Child, Direction, FlatType, FlatSubType,
  Precision, Scale, Length: LongInt; Value: TFlatInt64Value; IsNull: LongInt): LongInt;
  stdcall; external DriverLibrary;
function CmdSetParameterFloat(Handle, Number, Child, Direction, FlatType, FlatSubType,
  Precision, Scale, Length: LongInt; Value: Double; IsNull: LongInt): LongInt; stdcall;
  external DriverLibrary;
function CmdSetParameterDouble(Handle, Number, Child, Direction, FlatType, FlatSubType,
  Precision, Scale, Length: LongInt; Value: Double; IsNull: LongInt): LongInt; stdcall;
  external DriverLibrary;
function CmdSetParameterString(Handle, Number, Child, Direction, FlatType, FlatSubType,
  Precision, Scale, Length: LongInt; Value: PAnsiChar; IsNull: LongInt): LongInt; stdcall;
  external DriverLibrary;
function CmdSetParameterDecimal(Handle, Number, Child, Direction, FlatType, FlatSubType,
  Precision, Scale, Length: LongInt; Value: PAnsiChar; IsNull: LongInt): LongInt; stdcall;
  external DriverLibrary;
function CmdGetParameterInt16(Handle, Number, Child: LongInt; Value: Pointer;
  NullScratch: LongInt): LongInt; stdcall; external DriverLibrary;
function CmdGetParameterBool(Handle, Number, Child: LongInt; Value: Pointer;
  NullScratch: LongInt): LongInt; stdcall; external DriverLibrary;
function CmdGetParameterInt32(Handle, Number, Child: LongInt; Value: Pointer;
  NullScratch: LongInt): LongInt; stdcall; external DriverLibrary;
function CmdGetParameterInt64(Handle, Number, Child: LongInt; Value: Pointer;
  NullScratch: LongInt): LongInt; stdcall; external DriverLibrary;
function CmdGetParameterFloat(Handle, Number, Child: LongInt; Value: Pointer;
  NullScratch: LongInt): LongInt; stdcall; external DriverLibrary;
function CmdGetParameterDouble(Handle, Number, Child: LongInt; Value: Pointer;
  NullScratch: LongInt): LongInt; stdcall; external DriverLibrary;
function CmdGetParameterString(Handle, Number, Child: LongInt; Buffer: PAnsiChar;
  BufferLength: LongInt; NullScratch: LongInt): LongInt; stdcall; external DriverLibrary;
function CmdGetParameterDecimal(Handle, Number, Child: LongInt; Buffer: PAnsiChar;
  MaxLength: LongInt; NullScratch: LongInt): LongInt; stdcall; external DriverLibrary;

{ Cursors. Columns count from 1. }
function CurNext(Handle: LongInt): LongInt; stdcall; external DriverLibrary;
function CurGetColumnName(Handle, Column: LongInt; Buffer: PAnsiChar;
  MaxLength: LongInt): LongInt; stdcall; external DriverLibrary;
function CurGetColumnTypeName(Handle, Column: LongInt; Buffer: PAnsiChar;
  MaxLength: LongInt): LongInt; stdcall; external DriverLibrary;
function CurGetColumnType(Handle, Column: LongInt; var FlatType: Word;
  var FlatSubType: Word): LongInt; stdcall; external DriverLibrary;
function CurGetColumnLength(Handle, Column: LongInt; var Length: LongWord): LongInt; stdcall;
  external DriverLibrary;
function CurGetIsNull(Handle, Column: LongInt; var Flag: LongInt): LongInt; stdcall;
  external DriverLibrary;
function CurGetInt16(Handle, Column: LongInt; var Value: SmallInt;
  var IsNull: LongInt): LongInt; stdcall; external DriverLibrary;
function CurGetInt32(Handle, Column: LongInt; var Value: LongInt;
  var IsNull: LongInt): LongInt; stdcall; external DriverLibrary;
function CurGetInt64(Handle, Column: LongInt; var Value: Int64;
  var IsNull: LongInt): LongInt; stdcall; external DriverLibrary;
function CurGetDouble(Handle, Column: LongInt; var Value: Double;
  var IsNull: LongInt): LongInt; stdcall; external DriverLibrary;
function CurGetFloat(Handle, Column: LongInt; var Value: Double;
  var IsNull: LongInt): LongInt; stdcall; external DriverLibrary;
function CurGetString(Handle, Column: LongInt; Buffer: PAnsiChar;
  var IsNull: LongInt): LongInt; stdcall; external DriverLibrary;
function CurGetDecimalAsString(Handle, Column: LongInt; Buffer: PAnsiChar;
  var IsNull: LongInt): LongInt; stdcall; external DriverLibrary;

{ Metadata. }
function MetFree(Handle: LongInt): LongInt; stdcall; external DriverLibrary;
function MetOpenSchema(Handle, Kind: LongInt; Catalog, Schema, ObjectName,
  SecondName: PAnsiChar; TypeMask: LongInt): LongInt; stdcall; external DriverLibrary;
function MetCloseSchema(Handle: LongInt): LongInt; stdcall; external DriverLibrary;
function MetNext(Handle: LongInt): LongInt; stdcall; external DriverLibrary;
function MetGetInt32(Handle, Column: LongInt; var Value: LongInt;
  var IsNull: LongInt): LongInt; stdcall; external DriverLibrary;
function MetGetString(Handle, Column: LongInt; Buffer: PAnsiChar;
  var IsNull: LongInt): LongInt; stdcall; external DriverLibrary;
function MetGetType(Handle: LongInt; var FlatType: Word; var FlatSubType: Word;
  var IsNull: LongInt): LongInt; stdcall; external DriverLibrary;

implementation

end.

{ The host framework contract as a dbExpress host written in Object Pascal
  declares it: result codes, field types and subtypes, option numbers, the
  TBcd and TSQLTimeStamp records, and the five interfaces in slot order with
  stdcall methods after IUnknown's three.

  A value that the contract gives as 32 bits but that may carry an address
  (option values, transaction descriptor addresses) is NativeInt: 32 bits
  on Win32, as a Delphi host has it, and wide enough for an address on a
  64-bit platform. Every other width is the contract's own.

  The defines BROKEN_SLOT and BROKEN_WIDTH build the declarations wrong on
  purpose (two cursor slots swapped; one out argument narrowed), so that the
  tests can show the host notices. }
unit DbxIntf;

{$mode delphi}
{$packrecords 1}

interface

const
  { Result codes (SQLResult). }
  DBXERR_NONE = 0;
  DBXERR_NOMEMORY = 2;
  DBXERR_INVALIDHNDL = 4;
  DBXERR_NOTSUPPORTED = 5;
  DBXERR_INVALIDXLATION = 7;
  DBXERR_OUTOFRANGE = 8;
  DBXERR_INVALIDPARAM = 9;
  DBXERR_EOF = 10;
  DBXERR_INVALIDTXNID = 16;
  { getNextCursor when the statement has no further result set. }
  DBX_NO_MORE_RESULT_SETS = 100;
  { The first driver-specific code: any other failure, with a text. }
  DBXERR_DRIVERERROR = 256;

  { Logical field types. }
  fldUNKNOWN = 0;
  fldZSTRING = 1;
  fldDATE = 2;
  fldBLOB = 3;
  fldBOOL = 4;
  fldINT16 = 5;
  fldINT32 = 6;
  fldFLOAT = 7;
  fldBCD = 8;
  fldBYTES = 9;
  fldTIME = 10;
  fldTIMESTAMP = 11;
  fldUINT16 = 12;
  fldUINT32 = 13;
  fldFLOATIEEE = 14;
  fldVARBYTES = 15;
  fldLOCKINFO = 16;
  fldCURSOR = 17;
  fldINT64 = 18;
  fldUINT64 = 19;
  fldADT = 20;
  fldARRAY = 21;
  fldREF = 22;
  fldTABLE = 23;
  fldDATETIME = 24;
  fldFMTBCD = 25;

  { Subtypes. }
  fldstMEMO = 22;
  fldstBINARY = 23;
  fldstFIXED = 31;
  fldstHMEMO = 33;
  fldstHBINARY = 34;
  fldstBFILE = 36;

  { Driver options. }
  eDrvBlobSize = 0;
  eDrvCallBack = 1;
  eDrvCallBackInfo = 2;
  eDrvRestrict = 3;

  { Connection options. }
  eConnAutoCommit = 0;
  eConnBlockingMode = 1;
  eConnBlobSize = 2;
  eConnRoleName = 3;
  eConnWaitOnLocks = 4;
  eConnCommitRetain = 5;
  eConnTxnIsoLevel = 6;
  eConnNativeHandle = 7;
  eConnServerVersion = 8;
  eConnCallBack = 9;
  eConnHostName = 10;
  eConnDatabaseName = 11;
  eConnCallBackInfo = 12;
  eConnObjectMode = 13;
  eConnMaxActiveComm = 14;
  eConnServerCharSet = 15;
  eConnTrimChar = 25;
  eConnQualifiedName = 26;
  eConnCatalogName = 27;
  eConnSchemaName = 28;
  eConnObjectName = 29;
  eConnQuotedObjectName = 30;
  eConnCustomInfo = 31;
  eConnTimeOut = 32;
  eConnConnectionString = 33;

  { Command options. }
  eCommRowsetSize = 0;
  eCommBlobSize = 1;
  eCommNativeHandle = 5;
  eCommStoredProc = 7;
  eCommPackageName = 10;

  { Metadata options. }
  eMetaCatalogName = 0;
  eMetaSchemaName = 1;
  eMetaDatabaseName = 2;
  eMetaDatabaseVersion = 3;
  eMetaTransactionIsoLevel = 4;
  eMetaSupportsTransaction = 5;
  eMetaMaxObjectNameLength = 6;
  eMetaObjectQuoteChar = 11;
  eMetaProcSupportsCursor = 13;
  eMetaPackageName = 16;
  eMetaDefaultSchemaName = 17;

  { Transaction isolation levels of the host. }
  xilREADCOMMITTED = 0;
  xilREPEATABLEREAD = 1;
  xilDIRTYREAD = 2;
  xilCUSTOM = 3;

  { Parameter directions. }
  paramUNKNOWN = 0;
  paramIN = 1;
  paramOUT = 2;
  paramINOUT = 3;

  { Metadata type masks. }
  eSQLTable = 1;
  eSQLView = 2;
  eSQLSystemTable = 4;
  eSQLProcedure = 1;

type
  SQLResult = Word;
  { A 32-bit value that may carry an address. }
  TDbxValue = NativeInt;

  { A decimal: Precision digits, two per byte of Fraction, high nibble first;
    bit 7 of SignSpecialPlaces is the sign, bits 0 to 5 the scale. }
  TBcd = packed record
    Precision: Byte;
    SignSpecialPlaces: Byte;
    Fraction: packed array[0..31] of Byte;
  end;
  PBcd = ^TBcd;

  { Fractions: milliseconds in the low 16 bits, the next three digits of the
    seconds in the high 16 bits. }
  TSQLTimeStamp = packed record
    Year: SmallInt;
    Month: Word;
    Day: Word;
    Hour: Word;
    Minute: Word;
    Second: Word;
    Fractions: LongWord;
  end;
  PSQLTimeStamp = ^TSQLTimeStamp;

  { The host's transaction descriptor; the driver reads its first field. }
  TTransactionDesc = packed record
    TransactionID: LongWord;
    GlobalID: LongWord;
    IsolationLevel: LongInt;
    CustomIsolation: LongWord;
  end;

  { Widths of the out arguments that the tests guard byte for byte. }
{$ifdef BROKEN_WIDTH}
  TColumnLength = Word;     { wrong: the contract says 32 bits }
{$else}
  TColumnLength = LongWord;
{$endif}
  TColumnPrecision = SmallInt;
  TColumnScale = SmallInt;

  ISQLCursor = interface;
  ISQLCommand = interface;
  ISQLMetaData = interface;
  ISQLConnection = interface;

  ISQLDriver = interface(IUnknown)
    function getSQLConnection(out pConn: ISQLConnection): SQLResult; stdcall;
    function SetOption(eDOption: LongInt; PropValue: TDbxValue): SQLResult; stdcall;
    function GetOption(eDOption: LongInt; PropValue: Pointer; MaxLength: SmallInt;
      out Length: SmallInt): SQLResult; stdcall;
  end;

  ISQLConnection = interface(IUnknown)
    function connect(ServerName: PAnsiChar; UserName: PAnsiChar;
      Password: PAnsiChar): SQLResult; stdcall;
    function disconnect: SQLResult; stdcall;
    function getSQLCommand(out pComm: ISQLCommand): SQLResult; stdcall;
    function getSQLMetaData(out pMetaData: ISQLMetaData): SQLResult; stdcall;
    function SetOption(eConnectOption: LongInt; lValue: TDbxValue): SQLResult; stdcall;
    function GetOption(eDOption: LongInt; PropValue: Pointer; MaxLength: SmallInt;
      out Length: SmallInt): SQLResult; stdcall;
    function beginTransaction(TranID: TDbxValue): SQLResult; stdcall;
    function commit(TranID: TDbxValue): SQLResult; stdcall;
    function rollback(TranID: TDbxValue): SQLResult; stdcall;
    function getErrorMessage(Error: PAnsiChar): SQLResult; stdcall;
    function getErrorMessageLen(out ErrorLen: SmallInt): SQLResult; stdcall;
  end;

  ISQLCommand = interface(IUnknown)
    function SetOption(eSqlCommandOption: LongInt; ulValue: TDbxValue): SQLResult; stdcall;
    function GetOption(eSqlCommandOption: LongInt; PropValue: Pointer;
      MaxLength: SmallInt; out Length: SmallInt): SQLResult; stdcall;
    function setParameter(ulParameter: Word; ulChildPos: Word; eParamType: LongInt;
      uLogType: Word; uSubType: Word; iPrecision: LongInt; iScale: LongInt;
      Length: LongWord; pBuffer: Pointer; lInd: LongInt): SQLResult; stdcall;
    function getParameter(ParameterNumber: Word; ulChildPos: Word; Value: Pointer;
      Length: LongInt; var IsBlank: LongBool): SQLResult; stdcall;
    function prepare(SQL: PAnsiChar; ParamCount: Word): SQLResult; stdcall;
    function execute(out Cursor: ISQLCursor): SQLResult; stdcall;
    function executeImmediate(SQL: PAnsiChar; out Cursor: ISQLCursor): SQLResult; stdcall;
    function getNextCursor(out Cursor: ISQLCursor): SQLResult; stdcall;
    function getRowsAffected(var Rows: LongWord): SQLResult; stdcall;
    function close: SQLResult; stdcall;
    function getErrorMessage(Error: PAnsiChar): SQLResult; stdcall;
    function getErrorMessageLen(out ErrorLen: SmallInt): SQLResult; stdcall;
  end;

  ISQLCursor = interface(IUnknown)
    function SetOption(eOption: LongInt; PropValue: TDbxValue): SQLResult; stdcall;
    function GetOption(eOption: LongInt; PropValue: Pointer; MaxLength: SmallInt;
      out Length: SmallInt): SQLResult; stdcall;
    function getErrorMessage(Error: PAnsiChar): SQLResult; stdcall;
    function getErrorMessageLen(out ErrorLen: SmallInt): SQLResult; stdcall;
    function getColumnCount(var pInt32: Word): SQLResult; stdcall;
    function getColumnNameLength(ColumnNumber: Word; var pLen: Word): SQLResult; stdcall;
    function getColumnName(ColumnNumber: Word; pColumnName: PAnsiChar): SQLResult; stdcall;
    function getColumnType(ColumnNumber: Word; var puType: Word;
      var puSubType: Word): SQLResult; stdcall;
    function getColumnLength(ColumnNumber: Word; var pLength: TColumnLength): SQLResult; stdcall;
{$ifdef BROKEN_SLOT}
    { wrong: slots 12 and 13 swapped }
    function getColumnScale(ColumnNumber: Word; var piScale: TColumnScale): SQLResult; stdcall;
    function getColumnPrecision(ColumnNumber: Word;
      var piPrecision: TColumnPrecision): SQLResult; stdcall;
{$else}
    function getColumnPrecision(ColumnNumber: Word;
      var piPrecision: TColumnPrecision): SQLResult; stdcall;
    function getColumnScale(ColumnNumber: Word; var piScale: TColumnScale): SQLResult; stdcall;
{$endif}
    function isNullable(ColumnNumber: Word; var Nullable: LongBool): SQLResult; stdcall;
    function isAutoIncrement(ColumnNumber: Word; var AutoIncr: LongBool): SQLResult; stdcall;
    function isReadOnly(ColumnNumber: Word; var ReadOnly: LongBool): SQLResult; stdcall;
    function isSearchable(ColumnNumber: Word; var Searchable: LongBool): SQLResult; stdcall;
    function isBlobSizeExact(ColumnNumber: Word; var IsExact: LongBool): SQLResult; stdcall;
    function next: SQLResult; stdcall;
    function getString(ColumnNumber: Word; Value: PAnsiChar;
      var IsBlank: LongBool): SQLResult; stdcall;
    function getShort(ColumnNumber: Word; Value: Pointer; var IsBlank: LongBool): SQLResult; stdcall;
    function getLong(ColumnNumber: Word; Value: Pointer; var IsBlank: LongBool): SQLResult; stdcall;
    function getDouble(ColumnNumber: Word; Value: Pointer; var IsBlank: LongBool): SQLResult; stdcall;
    function getBcd(ColumnNumber: Word; Value: Pointer; var IsBlank: LongBool): SQLResult; stdcall;
    function getTimeStamp(ColumnNumber: Word; Value: Pointer;
      var IsBlank: LongBool): SQLResult; stdcall;
    function getTime(ColumnNumber: Word; Value: Pointer; var IsBlank: LongBool): SQLResult; stdcall;
    function getDate(ColumnNumber: Word; Value: Pointer; var IsBlank: LongBool): SQLResult; stdcall;
    function getBytes(ColumnNumber: Word; Value: Pointer; var IsBlank: LongBool): SQLResult; stdcall;
    function getBlobSize(ColumnNumber: Word; var Length: LongWord;
      var IsBlank: LongBool): SQLResult; stdcall;
    function getBlob(ColumnNumber: Word; Value: Pointer; var IsBlank: LongBool;
      Length: LongWord): SQLResult; stdcall;
  end;

  ISQLMetaData = interface(IUnknown)
    function SetOption(eDOption: LongInt; PropValue: TDbxValue): SQLResult; stdcall;
    function GetOption(eDOption: LongInt; PropValue: Pointer; MaxLength: SmallInt;
      out Length: SmallInt): SQLResult; stdcall;
    function getObjectList(eObjType: LongInt; out Cursor: ISQLCursor): SQLResult; stdcall;
    function getTables(TableName: PAnsiChar; TableType: LongWord;
      out Cursor: ISQLCursor): SQLResult; stdcall;
    function getProcedures(ProcedureName: PAnsiChar; ProcType: LongWord;
      out Cursor: ISQLCursor): SQLResult; stdcall;
    function getColumns(TableName: PAnsiChar; ColumnName: PAnsiChar; ColType: LongWord;
      out Cursor: ISQLCursor): SQLResult; stdcall;
    function getProcedureParams(ProcName: PAnsiChar; ParamName: PAnsiChar;
      out Cursor: ISQLCursor): SQLResult; stdcall;
    function getIndices(TableName: PAnsiChar; IndexType: LongWord;
      out Cursor: ISQLCursor): SQLResult; stdcall;
    function getErrorMessage(Error: PAnsiChar): SQLResult; stdcall;
    function getErrorMessageLen(out ErrorLen: SmallInt): SQLResult; stdcall;
  end;

  { The library's one interface export. }
  TGetSQLDriver = function(VendorLib: PAnsiChar; SResourceFile: PAnsiChar;
    out pDriver: ISQLDriver): SQLResult; stdcall;

implementation

{ The records' sizes are part of the contract. }
{$if SizeOf(TBcd) <> 34}
  {$error TBcd must be 34 bytes}
{$endif}
{$if SizeOf(TSQLTimeStamp) <> 16}
  {$error TSQLTimeStamp must be 16 bytes}
{$endif}

end.

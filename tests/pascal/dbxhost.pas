{ A dbExpress host in Object Pascal, doing what a Delphi data module does
  with the driver: loads it by file name, takes getSQLDriverTARN, sets the
  options a host sets before connecting, runs a prepared query with
  parameters and reads every column with the getter its type names, calls a
  procedure with an output parameter and a result set, lists the catalog,
  and commits and rolls back a transaction that a second connection watches.
  Every object is released by reference counting alone, when the variable
  that holds it goes out of scope.

  Besides BROKEN_SLOT and BROKEN_WIDTH of the declarations (DbxIntf), the
  defines BROKEN_EXTRA_REF and BROKEN_MISSING_REF take one reference too
  many or too few on a cursor, so that the tests can show the run notices.

    dbxhost DRIVER FIXTURE_DIR LIBRARY TAG

  DRIVER is the driver library, FIXTURE_DIR the shared simulated system,
  LIBRARY the sample library made there, TAG a name for this run's own
  table. The exit status is 0 when every check held. }
program DbxHost;

{$mode delphi}

uses
  SysUtils, Math, DynLibs, DbxIntf, HostSupport;

var
  DriverFile, FixtureDir, Lib, Tag: AnsiString;
  Fixture: TFixture;
  GetSQLDriver: TGetSQLDriver;

const
  IID_IUnknownText = '{00000000-0000-0000-C000-000000000046}';
  { Not an interface of the driver's. }
  IID_Foreign: TGUID = '{6B29FC40-CA47-1067-B31D-00DD010662DA}';
  E_NOINTERFACE = LongInt($80004002);

{ ---- Errors and text options ----------------------------------------------- }

function ConnectionError(const C: ISQLConnection): AnsiString;
var
  Len: SmallInt;
  Buf: TGuardedBuffer;
begin
  Result := '';
  if C.getErrorMessageLen(Len) <> DBXERR_NONE then
    Exit('(no error text)');
  Buf.Arm(Len + 1);
  if C.getErrorMessage(Buf.Data) <> DBXERR_NONE then
    Exit('(no error text)');
  CheckGuard(Buf.Intact, 'getErrorMessage');
  Result := Buf.Text;
end;

function CommandError(const C: ISQLCommand): AnsiString;
var
  Len: SmallInt;
  Buf: TGuardedBuffer;
begin
  if C.getErrorMessageLen(Len) <> DBXERR_NONE then
    Exit('(no error text)');
  Buf.Arm(Len + 1);
  if C.getErrorMessage(Buf.Data) <> DBXERR_NONE then
    Exit('(no error text)');
  CheckGuard(Buf.Intact, 'getErrorMessage');
  Result := Buf.Text;
end;

function Ok(R: SQLResult; const What: string; const Error: AnsiString = ''): Boolean;
begin
  if Error <> '' then
    Result := Check(R = DBXERR_NONE, Format('%s: result %d: %s', [What, R,
      Cp1252ToUtf8(StringReplace(Error, #13, ' ', [rfReplaceAll]))]))
  else
    Result := Check(R = DBXERR_NONE, Format('%s: result %d', [What, R]));
end;

function CmdOk(const C: ISQLCommand; R: SQLResult; const What: string): Boolean;
begin
  if R = DBXERR_NONE then
    Result := Ok(R, What)
  else
    Result := Ok(R, What, CommandError(C));
end;

{ Reads a text option by the text-option rule: first its length with max
  length 0 (nothing may be written), then the text itself. }
function TextOption(const C: ISQLConnection; Option: LongInt; const What: string): AnsiString;
var
  Len: TGuarded<SmallInt>;
  Buf: TGuardedBuffer;
  N: SmallInt;
begin
  Result := '';
  Buf.Arm(1);
  Len.Arm;
  if not Ok(C.GetOption(Option, Buf.Data, 0, Len.Value), What + ' length') then
    Exit;
  CheckGuard(Len.Intact, What + ' length');
  Check(Buf.Bytes[0] = GuardByte, What + ': max length 0 wrote into the buffer');
  if not Check(Len.Value >= 1, What + ': length below 1') then
    Exit;
  N := Len.Value;
  Buf.Arm(N);
  Len.Arm;
  { The max length is the buffer's size, the NUL included. }
  if Ok(C.GetOption(Option, Buf.Data, N, Len.Value), What) then
  begin
    CheckGuard(Buf.Intact, What);
    Result := Buf.Text;
    CheckInt(Len.Value, Length(Result) + 1, What + ' length');
  end;
end;

function IntOption(const C: ISQLConnection; Option: LongInt; const What: string): LongInt;
var
  V: TGuarded<LongInt>;
  Len: SmallInt;
begin
  V.Arm;
  Len := 77;
  Result := -1;
  if Ok(C.GetOption(Option, @V.Value, SizeOf(V.Value), Len), What) then
  begin
    CheckGuard(V.Intact, What);
    Result := V.Value;
  end;
end;

procedure SetTextOption(const C: ISQLConnection; Option: LongInt; const Value: AnsiString;
  const What: string);
begin
  Ok(C.SetOption(Option, TDbxValue(PAnsiChar(Value))), What, ConnectionError(C));
end;

{ ---- Statements ------------------------------------------------------------ }

procedure Exec(const C: ISQLConnection; const SQL: AnsiString);
var
  Command: ISQLCommand;
  Cursor: ISQLCursor;
begin
  if not Ok(C.getSQLCommand(Command), 'getSQLCommand') then
    Exit;
  CmdOk(Command, Command.executeImmediate(PAnsiChar(SQL), Cursor), SQL);
  Check(Cursor = nil, SQL + ': a statement without rows handed out a cursor');
end;

{ Runs a statement whose failure does not matter: CREATE of what may be
  there already, DROP of what an earlier run may have left. }
procedure Tolerant(const C: ISQLConnection; const What: AnsiString);
var
  Command: ISQLCommand;
  Cursor: ISQLCursor;
begin
  if C.getSQLCommand(Command) <> DBXERR_NONE then
    Exit;
  if Command.executeImmediate(PAnsiChar(What), Cursor) <> DBXERR_NONE then
    CommandError(Command);
end;

function CountRows(const C: ISQLConnection; const Table: AnsiString): LongInt;
var
  Command: ISQLCommand;
  Cursor: ISQLCursor;
  N: TGuarded<LongInt>;
  Blank: LongBool;
begin
  Result := -1;
  if not Ok(C.getSQLCommand(Command), 'getSQLCommand') then
    Exit;
  if not CmdOk(Command, Command.executeImmediate(PAnsiChar('SELECT COUNT(*) FROM ' + Table),
    Cursor), 'count of ' + Table) then
    Exit;
  if not CmdOk(Command, Cursor.next, 'count row') then
    Exit;
  N.Arm;
  Blank := True;
  if CmdOk(Command, Cursor.getLong(1, @N.Value, Blank), 'count value') then
  begin
    CheckGuard(N.Intact, 'count value');
    Result := N.Value;
  end;
  CheckInt(Cursor.next, DBXERR_EOF, 'count: one row');
end;

{ ---- The driver object ---------------------------------------------------- }

procedure CheckIdentity(const Obj: IUnknown; const What: string);
var
  U: IUnknown;
  P: Pointer;
begin
  { "as IUnknown" asks slot 0 with IUnknown's identifier and takes a reference
    of its own, released when U goes. }
  U := Obj as IUnknown;
  Check(Pointer(U) = Pointer(Obj), What + ': QueryInterface(IUnknown) is the object itself');
  U := nil;
  P := Pointer(1);
  CheckInt(Obj.QueryInterface(IID_Foreign, P), E_NOINTERFACE,
    What + ': QueryInterface of a foreign interface');
  Check(P = nil, What + ': refused QueryInterface clears its out argument');
end;

function NewConnection(const Driver: ISQLDriver; out C: ISQLConnection; const User,
  Password: AnsiString; AutoCommit: Boolean; const What: string): Boolean;
var
  Custom: AnsiString;
begin
  Result := False;
  if not Ok(Driver.getSQLConnection(C), 'getSQLConnection') then
    Exit;
  if not Check(C <> nil, 'getSQLConnection handed out a connection') then
    Exit;
  { What a data module sets before it connects. The host ignores options the
    driver refuses (5), as dbExpress does. }
  CheckInt(C.SetOption(eConnBlockingMode, 1), DBXERR_NOTSUPPORTED, 'blocking mode');
  CheckInt(C.SetOption(eConnWaitOnLocks, 1), DBXERR_NOTSUPPORTED, 'wait on locks');
  SetTextOption(C, eConnHostName, 'PASCAL-HOST', 'host name');
  Ok(C.SetOption(eConnTxnIsoLevel, xilREADCOMMITTED), 'isolation level');
  Ok(C.SetOption(eConnAutoCommit, Ord(AutoCommit)), 'auto-commit');
  Ok(C.SetOption(eConnBlobSize, 64), 'blob size');
  SetTextOption(C, eConnRoleName, Lib, 'role name (default library)');
  Custom := 'LIBS=' + Lib + ';LIMITMD=500';
  SetTextOption(C, eConnCustomInfo, Custom, 'keyword parameters');
  Result := Ok(C.connect(PAnsiChar(Fixture.System), PAnsiChar(User), PAnsiChar(Password)),
    What + ': connect', ConnectionError(C));
end;

procedure ConnectionOptions(const C: ISQLConnection);
var
  Handle: TGuarded<LongWord>;
  Len: TGuarded<SmallInt>;
  Short: TGuardedBuffer;
  Version: AnsiString;
begin
  Section('Connection options read back');
  CheckText(TextOption(C, eConnHostName, 'host name'), 'PASCAL-HOST', 'host name');
  CheckText(TextOption(C, eConnRoleName, 'role name'), Lib, 'role name');
  CheckText(TextOption(C, eConnDatabaseName, 'database name'), Fixture.System, 'system name');
  Version := TextOption(C, eConnServerVersion, 'server version');
  Check((Length(Version) = 10) and (Version[1] = 'V') and (Version[3] = 'R') and
    (Version[5] = 'M'), 'server functional level: ' + Version);
  CheckInt(IntOption(C, eConnTxnIsoLevel, 'isolation level'), xilREADCOMMITTED, 'isolation level');
  CheckInt(IntOption(C, eConnAutoCommit, 'auto-commit'), 0, 'auto-commit');
  CheckInt(IntOption(C, eConnBlobSize, 'blob size'), 64, 'blob size');
  CheckInt(IntOption(C, eConnMaxActiveComm, 'active commands'), 0, 'active commands');
  { A text cut to a buffer of 4 bytes, NUL included, nothing written past
    it, and the whole length told. }
  Short.Arm(4);
  Len.Arm;
  Ok(C.GetOption(eConnHostName, Short.Data, 4, Len.Value), 'host name cut to 4');
  CheckGuard(Short.Intact and Len.Intact, 'host name cut to 4');
  CheckText(Short.Text, 'PAS', 'host name cut to 4');
  CheckInt(Len.Value, Length('PASCAL-HOST') + 1, 'host name cut to 4: length');
  Handle.Arm;
  Len.Arm;
  Ok(C.GetOption(eConnNativeHandle, @Handle.Value, 4, Len.Value), 'native handle');
  CheckGuard(Handle.Intact and Len.Intact, 'native handle');
  Check(Handle.Value <> 0, 'native handle is set');
  CheckInt(Len.Value, 4, 'native handle length');
  CheckInt(C.GetOption(eConnCustomInfo, @Handle.Value, 4, Len.Value), DBXERR_NOTSUPPORTED,
    'custom info cannot be read');
  Say(Format('host name PASCAL-HOST, role %s, system %s, %s, isolation read committed, ' +
    'blob size 64', [Lib, Fixture.System, Version]));
end;

{ ---- A prepared query with parameters, every column read ----------------- }

type
  TColumnWant = record
    Name: AnsiString;
    FieldType, SubType: Word;
    Length: LongWord;
    Precision, Scale: SmallInt;
    Nullable: Boolean;
  end;

const
  DataTypeColumns: array[1..19] of TColumnWant = (
    (Name: 'ID'; FieldType: fldINT32; SubType: 0; Length: 4; Precision: 4; Scale: 0; Nullable: False),
    (Name: 'C_CHAR'; FieldType: fldZSTRING; SubType: fldstFIXED; Length: 11; Precision: 10; Scale: 0; Nullable: True),
    (Name: 'C_VARCHAR'; FieldType: fldZSTRING; SubType: 0; Length: 101; Precision: 0; Scale: 0; Nullable: True),
    (Name: 'C_GRAPHIC'; FieldType: fldZSTRING; SubType: fldstFIXED; Length: 11; Precision: 0; Scale: 0; Nullable: True),
    (Name: 'C_VARGRAPH'; FieldType: fldZSTRING; SubType: 0; Length: 51; Precision: 0; Scale: 0; Nullable: True),
    (Name: 'C_CLOB'; FieldType: fldBLOB; SubType: fldstMEMO; Length: 65536; Precision: 1; Scale: 0; Nullable: True),
    (Name: 'C_BLOB'; FieldType: fldBLOB; SubType: fldstBINARY; Length: 65536; Precision: 1; Scale: 0; Nullable: True),
    (Name: 'C_BINCHAR'; FieldType: fldBYTES; SubType: 0; Length: 8; Precision: 0; Scale: 0; Nullable: True),
    (Name: 'C_BINVAR'; FieldType: fldVARBYTES; SubType: 0; Length: 34; Precision: 32; Scale: 0; Nullable: True),
    (Name: 'C_DECIMAL'; FieldType: fldBCD; SubType: 0; Length: 16; Precision: 31; Scale: 9; Nullable: True),
    (Name: 'C_NUMERIC'; FieldType: fldBCD; SubType: 0; Length: 15; Precision: 15; Scale: 5; Nullable: True),
    (Name: 'C_SMALLINT'; FieldType: fldINT16; SubType: 0; Length: 2; Precision: 2; Scale: 0; Nullable: True),
    (Name: 'C_INTEGER'; FieldType: fldINT32; SubType: 0; Length: 4; Precision: 4; Scale: 0; Nullable: True),
    (Name: 'C_BIGINT'; FieldType: fldINT64; SubType: 0; Length: 8; Precision: 8; Scale: 0; Nullable: True),
    (Name: 'C_REAL'; FieldType: fldFLOAT; SubType: 0; Length: 8; Precision: 4; Scale: 0; Nullable: True),
    (Name: 'C_DOUBLE'; FieldType: fldFLOAT; SubType: 0; Length: 8; Precision: 8; Scale: 0; Nullable: True),
    (Name: 'C_DATE'; FieldType: fldDATE; SubType: fldstFIXED; Length: 4; Precision: 10; Scale: 0; Nullable: True),
    (Name: 'C_TIME'; FieldType: fldTIME; SubType: fldstFIXED; Length: 4; Precision: 8; Scale: 0; Nullable: True),
    (Name: 'C_TIMESTAMP'; FieldType: fldDATETIME; SubType: fldstFIXED; Length: 16; Precision: 26; Scale: 6; Nullable: True));

  Null = #0'NULL';

  { The rows with ID 1, 3 and 4, as the getters render them (text in code
    page 1252). }
  DataTypeRows: array[0..2, 1..19] of AnsiString = (
    ('1', 'ABC       ', 'Hello, world', 'Gr'#$FC#$DF'e     ',
     'Not in CCSID 37: '#$80' '#$8C' '#$9C' '#$8A' '#$9A' '#$8E' '#$9E' '#$9F' '#$99' '#$85' '#$84#$93,
     'A character large object', '000102FF', '0123456789ABCDEF', 'CAFE',
     '12345.678901234', '9876.54321', '42', '123456', '9876543210', '3.25',
     '2.7182818284590451', '2024-02-29', '13:45:30.000', '2024-02-29 13:45:30.123456'),
    ('3', 'ZZZZZZZZZZ', 'L'#$E4'ngster Wert', #$FF#$FF#$FF#$FF#$FF#$FF#$FF#$FF#$FF#$FF, 'Last',
     'Z', 'FF', 'FFFFFFFFFFFFFFFF', 'FF', '9999999999999999999999.999999999',
     '9999999999.99999', '32767', '2147483647', '9223372036854775807',
     '3.3999999521443642E38', '1.7976931348623157E308', '9999-12-31', '23:59:59.000',
     '9999-12-31 23:59:59.999999'),
    ('4', 'NEG       ', 'Negative numbers', Null, Null, Null, Null, Null, Null,
     '-9999999999999999999999.999999999', '-9999999999.99999', '-32768', '-2147483648',
     '-9223372036854775808', '-1.500000042698307E-38', '-2.2250738585072014E-308',
     '1970-01-01', '12:00:00.000', '1970-01-01 00:00:00.000001'));

procedure DescribeColumns(const Cursor: ISQLCursor);
var
  Count: Word;
  Col: Word;
  NameLen: Word;
  Name: TGuardedBuffer;
  FieldType, SubType: Word;
  Len: TGuarded<TColumnLength>;
  Prec: TGuarded<TColumnPrecision>;
  Scale: TGuarded<TColumnScale>;
  Flag: TGuarded<LongBool>;
  W: TColumnWant;
  What: string;
begin
  Count := 0;
  Ok(Cursor.getColumnCount(Count), 'getColumnCount');
  CheckInt(Count, Length(DataTypeColumns), 'column count');
  for Col := 1 to Count do
  begin
    if Col > High(DataTypeColumns) then
      Break;
    W := DataTypeColumns[Col];
    What := Format('column %d (%s)', [Col, W.Name]);
    NameLen := 0;
    Ok(Cursor.getColumnNameLength(Col, NameLen), What + ' name length');
    CheckInt(NameLen, Length(W.Name) + 1, What + ' name length');
    Name.Arm(NameLen);
    Ok(Cursor.getColumnName(Col, Name.Data), What + ' name');
    CheckGuard(Name.Intact, What + ' name');
    CheckText(Name.Text, W.Name, What + ' name');
    { Asked right after the name, as a host that knows 64-bit integers does. }
    Ok(Cursor.getColumnType(Col, FieldType, SubType), What + ' type');
    CheckInt(FieldType, W.FieldType, What + ' type');
    CheckInt(SubType, W.SubType, What + ' subtype');
    Len.Arm;
    Ok(Cursor.getColumnLength(Col, Len.Value), What + ' length');
    CheckGuard(Len.Intact, What + ' length');
    CheckInt(Len.Value, W.Length, What + ' length');
    Prec.Arm;
    Ok(Cursor.getColumnPrecision(Col, Prec.Value), What + ' precision');
    CheckGuard(Prec.Intact, What + ' precision');
    CheckInt(Prec.Value, W.Precision, What + ' precision');
    Scale.Arm;
    Ok(Cursor.getColumnScale(Col, Scale.Value), What + ' scale');
    CheckGuard(Scale.Intact, What + ' scale');
    CheckInt(Scale.Value, W.Scale, What + ' scale');
    Flag.Arm;
    Ok(Cursor.isNullable(Col, Flag.Value), What + ' nullable');
    CheckGuard(Flag.Intact, What + ' nullable');
    if W.Nullable then
      CheckInt(LongInt(Flag.Value), -1, What + ' nullable')
    else
      CheckInt(LongInt(Flag.Value), 0, What + ' nullable');
    Flag.Arm;
    Ok(Cursor.isReadOnly(Col, Flag.Value), What + ' read-only');
    CheckInt(LongInt(Flag.Value), 0, What + ' read-only');
    Flag.Arm;
    Ok(Cursor.isAutoIncrement(Col, Flag.Value), What + ' auto-increment');
    CheckInt(LongInt(Flag.Value), 0, What + ' auto-increment');
    { Large objects are not searchable; these come through locators, whose
      size the row does not tell. }
    Flag.Arm;
    Ok(Cursor.isSearchable(Col, Flag.Value), What + ' searchable');
    CheckGuard(Flag.Intact, What + ' searchable');
    CheckInt(LongInt(Flag.Value), -1 * Ord(W.FieldType <> fldBLOB), What + ' searchable');
    Flag.Arm;
    Ok(Cursor.isBlobSizeExact(Col, Flag.Value), What + ' blob size exact');
    CheckGuard(Flag.Intact, What + ' blob size exact');
    CheckInt(LongInt(Flag.Value), 0, What + ' blob size exact');
  end;
  { The cursor has no options: both answer 0 and write nothing. }
  Ok(Cursor.SetOption(0, 1), 'cursor SetOption');
  Flag.Arm;
  NameLen := 77;
  Ok(Cursor.GetOption(0, @Flag.Value, 4, SmallInt(NameLen)), 'cursor GetOption');
  Check(Flag.Intact and (Cardinal(Flag.Value) = GuardWord) and (NameLen = 77),
    'cursor GetOption writes nothing');
  { A 64-bit column asked without its name first looks like a 32-bit one. }
  Ok(Cursor.getColumnType(14, FieldType, SubType), 'BIGINT type without its name');
  CheckInt(FieldType, fldINT32, 'BIGINT type without its name');
  CheckInt(Cursor.getColumnName(0, Name.Data), DBXERR_OUTOFRANGE, 'column 0');
  CheckInt(Cursor.getColumnType(Count + 1, FieldType, SubType), DBXERR_OUTOFRANGE,
    'column after the last');
end;

{ One value read with the getter its column type names, rendered as text;
  #0'NULL' for a blank value. }
function ReadColumn(const Command: ISQLCommand; const Cursor: ISQLCursor; Col: Word): AnsiString;
var
  FieldType, SubType: Word;
  Len: TColumnLength;
  NameLen: Word;
  Name: array[0..63] of AnsiChar;
  Blank: TGuarded<LongBool>;
  I16: TGuarded<SmallInt>;
  I32: TGuarded<LongInt>;
  F64: TGuarded<Double>;
  Bcd: TGuarded<TBcd>;
  Ts: TGuarded<TSQLTimeStamp>;
  Size: TGuarded<LongWord>;
  Buf: TGuardedBuffer;
  R: SQLResult;
  What: string;
  V64: Int64;
  I: Integer;
begin
  Result := '?';
  What := Format('value of column %d', [Col]);
  Cursor.getColumnNameLength(Col, NameLen);
  Cursor.getColumnName(Col, Name);
  Cursor.getColumnType(Col, FieldType, SubType);
  Cursor.getColumnLength(Col, Len);
  Blank.Arm;
  case FieldType of
    fldZSTRING:
      begin
        Buf.Arm(Len);
        R := Cursor.getString(Col, Buf.Data, Blank.Value);
        if CmdOk(Command, R, What + ' getString') and not Blank.Value then
        begin
          CheckGuard(Buf.Intact, What + ' getString');
          Result := Buf.Text;
        end;
      end;
    fldINT16:
      begin
        I16.Arm;
        if CmdOk(Command, Cursor.getShort(Col, @I16.Value, Blank.Value), What + ' getShort') and
          not Blank.Value then
        begin
          CheckGuard(I16.Intact, What + ' getShort');
          Result := IntToStr(I16.Value);
        end;
      end;
    fldINT32:
      begin
        I32.Arm;
        if CmdOk(Command, Cursor.getLong(Col, @I32.Value, Blank.Value), What + ' getLong') and
          not Blank.Value then
        begin
          CheckGuard(I32.Intact, What + ' getLong');
          Result := IntToStr(I32.Value);
        end;
      end;
    fldINT64:
      begin
        { The interface has no 64-bit getter: getLong refuses a value beyond
          32 bits, and getBytes hands out the server's eight bytes. }
        I32.Arm;
        R := Cursor.getLong(Col, @I32.Value, Blank.Value);
        if not Blank.Value then
          CheckInt(R, DBXERR_INVALIDXLATION, What + ' getLong of a value beyond 32 bits');
        Buf.Arm(Len);
        Blank.Arm;
        if CmdOk(Command, Cursor.getBytes(Col, Buf.Data, Blank.Value), What + ' getBytes') and
          not Blank.Value then
        begin
          CheckGuard(Buf.Intact, What + ' getBytes');
          V64 := 0;
          for I := 0 to 7 do
            V64 := (V64 shl 8) or Buf.Bytes[I];
          Result := IntToStr(V64);
        end;
      end;
    fldFLOAT:
      begin
        F64.Arm;
        if CmdOk(Command, Cursor.getDouble(Col, @F64.Value, Blank.Value), What + ' getDouble') and
          not Blank.Value then
        begin
          CheckGuard(F64.Intact, What + ' getDouble');
          Result := FloatText(F64.Value);
        end;
      end;
    fldBCD:
      begin
        Bcd.Arm;
        if CmdOk(Command, Cursor.getBcd(Col, @Bcd.Value, Blank.Value), What + ' getBcd') and
          not Blank.Value then
        begin
          CheckGuard(Bcd.Intact, What + ' getBcd');
          Result := BcdToText(Bcd.Value);
        end;
      end;
    fldDATE:
      begin
        I32.Arm;
        if CmdOk(Command, Cursor.getDate(Col, @I32.Value, Blank.Value), What + ' getDate') and
          not Blank.Value then
        begin
          CheckGuard(I32.Intact, What + ' getDate');
          Result := DayNumberText(I32.Value);
        end;
      end;
    fldTIME:
      begin
        I32.Arm;
        if CmdOk(Command, Cursor.getTime(Col, @I32.Value, Blank.Value), What + ' getTime') and
          not Blank.Value then
        begin
          CheckGuard(I32.Intact, What + ' getTime');
          Result := TimeText(I32.Value);
        end;
      end;
    fldDATETIME:
      begin
        Ts.Arm;
        if CmdOk(Command, Cursor.getTimeStamp(Col, @Ts.Value, Blank.Value),
          What + ' getTimeStamp') and not Blank.Value then
        begin
          CheckGuard(Ts.Intact, What + ' getTimeStamp');
          Result := TimeStampText(Ts.Value);
        end;
      end;
    fldBYTES:
      begin
        Buf.Arm(Len);
        if CmdOk(Command, Cursor.getBytes(Col, Buf.Data, Blank.Value), What + ' getBytes') and
          not Blank.Value then
        begin
          CheckGuard(Buf.Intact, What + ' getBytes');
          Result := HexOf(Buf.Data, Len);
        end;
      end;
    fldVARBYTES:
      begin
        { A 16-bit length, then the bytes. }
        Buf.Arm(Len);
        if CmdOk(Command, Cursor.getBytes(Col, Buf.Data, Blank.Value), What + ' getBytes') and
          not Blank.Value then
        begin
          CheckGuard(Buf.Intact, What + ' getBytes');
          Result := HexOf(PByte(Buf.Data) + 2, PWord(Buf.Data)^);
        end;
      end;
    fldBLOB:
      begin
        Size.Arm;
        if CmdOk(Command, Cursor.getBlobSize(Col, Size.Value, Blank.Value), What + ' getBlobSize')
          and not Blank.Value then
        begin
          CheckGuard(Size.Intact, What + ' getBlobSize');
          { A CLOB's text is followed by a zero byte: one more than its size. }
          Buf.Arm(Size.Value + 1);
          Blank.Arm;
          if CmdOk(Command, Cursor.getBlob(Col, Buf.Data, Blank.Value, Size.Value + 1),
            What + ' getBlob') and not Blank.Value then
          begin
            CheckGuard(Buf.Intact, What + ' getBlob');
            if SubType = fldstMEMO then
              Result := Buf.Text
            else
              Result := HexOf(Buf.Data, Size.Value);
          end;
        end;
      end;
  else
    Check(False, Format('%s: type %d has no getter', [What, FieldType]));
  end;
  CheckGuard(Blank.Intact, What + ' blank flag');
  if Blank.Value then
  begin
    CheckInt(LongInt(Blank.Value), -1, What + ' blank flag');
    Result := Null;
  end;
end;

procedure PreparedQuery(const C: ISQLConnection);
var
  Command: ISQLCommand;
  Cursor: ISQLCursor;
  SQL: AnsiString;
  Small: SmallInt;
  Int: LongInt;
  Big: Int64;
  Dbl: Double;
  Text: AnsiString;
  Bcd: TBcd;
  Day: LongInt;
  Stamp: TSQLTimeStamp;
  Rows: TGuarded<LongWord>;
  Handle: TGuarded<LongWord>;
  HandleLen: TGuarded<SmallInt>;
  ErrLen: SmallInt;
  Row, Col: Integer;
  Line, Value: AnsiString;
begin
  Section('A prepared query with parameters of eight types; every column read with the getter of its type');
  if not Ok(C.getSQLCommand(Command), 'getSQLCommand') then
    Exit;
  SQL := 'SELECT ID, C_CHAR, C_VARCHAR, C_GRAPHIC, C_VARGRAPH, C_CLOB, C_BLOB, C_BINCHAR, ' +
    'C_BINVAR, C_DECIMAL, C_NUMERIC, C_SMALLINT, C_INTEGER, C_BIGINT, C_REAL, C_DOUBLE, ' +
    'C_DATE, C_TIME, C_TIMESTAMP FROM ' + Lib + '.DATATYPES ' +
    'WHERE C_SMALLINT <> ? AND C_INTEGER <> ? AND C_BIGINT <> ? AND C_VARCHAR <> ? ' +
    'AND C_DOUBLE <= ? AND C_DECIMAL >= ? AND C_DATE > ? AND C_TIMESTAMP >= ? ORDER BY ID';
  if not CmdOk(Command, Command.prepare(PAnsiChar(SQL), 8), 'prepare') then
    Exit;
  Small := 0;
  CmdOk(Command, Command.setParameter(1, 0, paramIN, fldINT16, 0, 0, 0, 2, @Small, 0),
    'parameter 1 (SMALLINT)');
  Int := 7;
  CmdOk(Command, Command.setParameter(2, 0, paramIN, fldINT32, 0, 0, 0, 4, @Int, 0),
    'parameter 2 (INTEGER)');
  Big := 1;
  CmdOk(Command, Command.setParameter(3, 0, paramIN, fldINT64, 0, 0, 0, 8, @Big, 0),
    'parameter 3 (BIGINT)');
  Text := 'nothing of the kind';
  CmdOk(Command, Command.setParameter(4, 0, paramIN, fldZSTRING, 0, Length(Text), 0,
    Length(Text) + 1, PAnsiChar(Text), 0), 'parameter 4 (VARCHAR)');
  Dbl := 1.7976931348623157e308;
  CmdOk(Command, Command.setParameter(5, 0, paramIN, fldFLOAT, 0, 0, 0, 8, @Dbl, 0),
    'parameter 5 (DOUBLE)');
  { Row 4 holds exactly this value: it stays only if the decimal is exact. }
  Bcd := TextToBcd('-9999999999999999999999.999999999');
  CmdOk(Command, Command.setParameter(6, 0, paramIN, fldBCD, 0, Bcd.Precision, 9, SizeOf(TBcd),
    @Bcd, 0), 'parameter 6 (DECIMAL)');
  Day := DayNumber(1, 1, 1);
  CheckInt(Day, 1, 'day number of 0001-01-01');
  CheckInt(DayNumber(1899, 12, 30), 693594, 'day number of 1899-12-30');
  CmdOk(Command, Command.setParameter(7, 0, paramIN, fldDATE, 0, 0, 0, 4, @Day, 0),
    'parameter 7 (DATE)');
  { Row 4 holds 1970-01-01 00:00:00.000001: the microsecond lies in the high
    16 bits of Fractions. }
  Stamp := MakeTimeStamp(1970, 1, 1, 0, 0, 0, 1);
  CmdOk(Command, Command.setParameter(8, 0, paramIN, fldDATETIME, 0, 0, 0, SizeOf(Stamp),
    @Stamp, 0), 'parameter 8 (TIMESTAMP)');
  if not CmdOk(Command, Command.execute(Cursor), 'execute') then
    Exit;
  if not Check(Cursor <> nil, 'execute handed out a cursor') then
    Exit;
{$ifdef BROKEN_EXTRA_REF}
  Cursor._AddRef;  { wrong: a reference that nobody releases }
{$endif}
{$ifdef BROKEN_MISSING_REF}
  Cursor._Release; { wrong: the reference the host owns, given back early }
{$endif}
  Handle.Arm;
  HandleLen.Arm;
  Ok(Command.GetOption(eCommNativeHandle, @Handle.Value, 4, HandleLen.Value),
    'command native handle');
  CheckGuard(Handle.Intact and HandleLen.Intact, 'command native handle');
  Check(Handle.Value <> 0, 'command native handle is set');
  CheckInt(HandleLen.Value, 4, 'command native handle length');
  CheckInt(Command.GetOption(eCommRowsetSize, @Handle.Value, 4, HandleLen.Value),
    DBXERR_NOTSUPPORTED, 'command option 0 cannot be read');
  Rows.Arm;
  Ok(Command.getRowsAffected(Rows.Value), 'getRowsAffected');
  CheckGuard(Rows.Intact, 'getRowsAffected');
  CheckInt(Rows.Value, $FFFFFFFF, 'rows affected by an open query');
  DescribeColumns(Cursor);
  Row := 0;
  while Cursor.next = DBXERR_NONE do
  begin
    if not Check(Row <= High(DataTypeRows), 'more rows than IDs 1, 3 and 4') then
      Break;
    Line := '';
    for Col := 1 to High(DataTypeColumns) do
    begin
      Value := ReadColumn(Command, Cursor, Col);
      CheckText(Value, DataTypeRows[Row, Col], Format('row %d, %s', [Row + 1,
        DataTypeColumns[Col].Name]));
      if Value = Null then
        Value := 'NULL';
      if Length(Value) > 24 then
        Value := Copy(Value, 1, 21) + '...';
      if Line <> '' then
        Line := Line + ' | ';
      Line := Line + Value;
    end;
    Say(Cp1252ToUtf8(Line));
    Inc(Row);
  end;
  CheckInt(Row, 3, 'rows with IDs 1, 3 and 4');
  CheckInt(Cursor.next, DBXERR_EOF, 'next after the last row');
  ErrLen := 77;
  Ok(Cursor.getErrorMessageLen(ErrLen), 'cursor getErrorMessageLen');
  CheckInt(ErrLen, 0, 'no error text after a clean read');
  { Closing the command ends the server cursor; the same prepared query runs
    again with the parameters it holds. }
  Cursor := nil;
  Ok(Command.close, 'close');
  if CmdOk(Command, Command.execute(Cursor), 'execute again') and (Cursor <> nil) then
  begin
    Row := 0;
    while Cursor.next = DBXERR_NONE do
      Inc(Row);
    CheckInt(Row, 3, 'rows of the second execution');
  end;
  Say(Format('(%d rows, %d columns)', [Row, High(DataTypeColumns)]));
end;

{ ---- A procedure with an output parameter and a result set -------------- }

procedure ProcedureCall(const C: ISQLConnection);
var
  Command: ISQLCommand;
  Cursor, Next: ISQLCursor;
  CustNo: LongInt;
  Total: TGuarded<TBcd>;
  Blank: LongBool;
  Orders: AnsiString;
  OrderNo: TGuarded<LongInt>;
  Amount: TGuarded<TBcd>;
  Stamp: TGuarded<TSQLTimeStamp>;
begin
  Section('A procedure call: ' + Lib + '.CUSTOMER_ORDERS(1, ?) with an output and a result set');
  if not Ok(C.getSQLCommand(Command), 'getSQLCommand') then
    Exit;
  Ok(Command.SetOption(eCommStoredProc, 1), 'stored procedure option');
  if not CmdOk(Command, Command.prepare(PAnsiChar(Lib + '.CUSTOMER_ORDERS'), 2),
    'prepare procedure') then
    Exit;
  CustNo := 1;
  CmdOk(Command, Command.setParameter(1, 0, paramIN, fldINT32, 0, 0, 0, 4, @CustNo, 0),
    'P_CUSTNO');
  CmdOk(Command, Command.setParameter(2, 0, paramOUT, fldBCD, 0, 11, 2, SizeOf(TBcd), nil, 1),
    'P_TOTAL (output, no value)');
  if not CmdOk(Command, Command.execute(Cursor), 'execute procedure') then
    Exit;
  Total.Arm;
  Blank := True;
  if CmdOk(Command, Command.getParameter(2, 0, @Total.Value, SizeOf(TBcd), Blank),
    'getParameter P_TOTAL') then
  begin
    CheckGuard(Total.Intact, 'getParameter P_TOTAL');
    Check(not Blank, 'P_TOTAL has a value');
    CheckText(BcdToText(Total.Value), '1979.90', 'P_TOTAL');
    CheckInt(Total.Value.SignSpecialPlaces and $3F, 2, 'P_TOTAL places');
  end;
  CheckInt(Command.getParameter(1, 0, @CustNo, 4, Blank), DBXERR_INVALIDPARAM,
    'getParameter of an input parameter');
  if not Check(Cursor <> nil, 'the call handed out its result set') then
    Exit;
  Orders := '';
  while Cursor.next = DBXERR_NONE do
  begin
    OrderNo.Arm;
    Amount.Arm;
    Stamp.Arm;
    CmdOk(Command, Cursor.getLong(1, @OrderNo.Value, Blank), 'ORDERNO');
    CmdOk(Command, Cursor.getTimeStamp(2, @Stamp.Value, Blank), 'ORDERED');
    CmdOk(Command, Cursor.getBcd(3, @Amount.Value, Blank), 'AMOUNT');
    CheckGuard(OrderNo.Intact and Amount.Intact and Stamp.Intact, 'result set values');
    Orders := Orders + Format('%d %s %s; ', [OrderNo.Value, TimeStampText(Stamp.Value),
      BcdToText(Amount.Value)]);
  end;
  CheckText(Orders, '1001 2024-01-15 09:30:00.000000 1250.00; ' +
    '1002 2024-02-03 14:05:12.250000 89.90; 1005 2024-03-20 11:11:11.000000 640.00; ',
    'orders of customer 1');
  Say('P_TOTAL = ' + BcdToText(Total.Value) + '; orders: ' + Orders);
  CheckInt(Command.getNextCursor(Next), DBX_NO_MORE_RESULT_SETS, 'no second result set');
  Check(Next = nil, 'no second cursor');
end;

procedure TwoResultSets(const C: ISQLConnection);
var
  Command: ISQLCommand;
  First, Second, Third: ISQLCursor;
  CustNo: LongInt;
  Count: Word;
  Lines: LongInt;
  Name: TGuardedBuffer;
  Blank: LongBool;
  Len: TColumnLength;
begin
  Section('A procedure with two result sets: ' + Lib + '.CUSTOMER_REPORT(1)');
  if not Ok(C.getSQLCommand(Command), 'getSQLCommand') then
    Exit;
  Ok(Command.SetOption(eCommStoredProc, 1), 'stored procedure option');
  if not CmdOk(Command, Command.prepare(PAnsiChar(Lib + '.CUSTOMER_REPORT'), 1),
    'prepare procedure') then
    Exit;
  CustNo := 1;
  CmdOk(Command, Command.setParameter(1, 0, paramIN, fldINT32, 0, 0, 0, 4, @CustNo, 0),
    'P_CUSTNO');
  if not CmdOk(Command, Command.execute(First), 'execute procedure') or
    not Check(First <> nil, 'first result set') then
    Exit;
  Count := 0;
  First.getColumnCount(Count);
  CheckInt(Count, 6, 'columns of the customer');
  CmdOk(Command, First.next, 'the customer');
  Len := 0;
  First.getColumnLength(2, Len);
  Name.Arm(Len);
  CmdOk(Command, First.getString(2, Name.Data, Blank), 'NAME');
  CheckGuard(Name.Intact, 'NAME');
  CheckText(Name.Text, 'M'#$FC'ller Werkzeuge', 'customer 1');
  CheckInt(First.next, DBXERR_EOF, 'one customer');
  if not CmdOk(Command, Command.getNextCursor(Second), 'getNextCursor') or
    not Check(Second <> nil, 'second result set') then
    Exit;
  Second.getColumnCount(Count);
  CheckInt(Count, 7, 'columns of the order lines');
  Lines := 0;
  while Second.next = DBXERR_NONE do
    Inc(Lines);
  CheckInt(Lines, 7, 'order lines of customer 1');
  CheckInt(Command.getNextCursor(Third), DBX_NO_MORE_RESULT_SETS, 'no third result set');
  Check(Third = nil, 'no third cursor');
  Say(Format('customer %s, then %d order lines', [Cp1252ToUtf8(Name.Text), Lines]));
end;

{ ---- The catalog ---------------------------------------------------------- }

function ColumnNumber(const Cursor: ISQLCursor; const Name: AnsiString): Word;
var
  Count, Col, Len: Word;
  Buf: TGuardedBuffer;
begin
  Result := 0;
  Count := 0;
  Cursor.getColumnCount(Count);
  for Col := 1 to Count do
  begin
    Cursor.getColumnNameLength(Col, Len);
    Buf.Arm(Len);
    Cursor.getColumnName(Col, Buf.Data);
    CheckGuard(Buf.Intact, 'metadata column name');
    if Buf.Text = Name then
      Exit(Col);
  end;
  Check(False, 'no metadata column ' + Name);
end;

{ The values of one metadata column over all rows, joined by ",". With
  TypeColumn the COLUMN_DATATYPE-like column is appended after a "/". }
function ListColumn(const Cursor: ISQLCursor; const Name: AnsiString;
  const TypeColumn: AnsiString = ''): AnsiString;
var
  Col, TypeCol: Word;
  Buf: TGuardedBuffer;
  Len: TColumnLength;
  Blank: LongBool;
  RecNo, FieldType: TGuarded<LongInt>;
  Rows: LongInt;
begin
  Result := '';
  Col := ColumnNumber(Cursor, Name);
  TypeCol := 0;
  if TypeColumn <> '' then
    TypeCol := ColumnNumber(Cursor, TypeColumn);
  if Col = 0 then
    Exit;
  Len := 0;
  Cursor.getColumnLength(Col, Len);
  Rows := 0;
  while Cursor.next = DBXERR_NONE do
  begin
    Inc(Rows);
    RecNo.Arm;
    Ok(Cursor.getLong(1, @RecNo.Value, Blank), 'RECNO');
    CheckGuard(RecNo.Intact, 'RECNO');
    CheckInt(RecNo.Value, Rows, 'RECNO');
    Buf.Arm(Len);
    Ok(Cursor.getString(Col, Buf.Data, Blank), Name);
    CheckGuard(Buf.Intact, Name);
    if Result <> '' then
      Result := Result + ',';
    Result := Result + TrimRight(Buf.Text);
    if TypeCol <> 0 then
    begin
      FieldType.Arm;
      Ok(Cursor.getLong(TypeCol, @FieldType.Value, Blank), TypeColumn);
      CheckGuard(FieldType.Intact, TypeColumn);
      Result := Result + '/' + IntToStr(FieldType.Value);
    end;
  end;
end;

procedure Catalog(const C: ISQLConnection);
var
  Meta: ISQLMetaData;
  Cursor: ISQLCursor;
  List: AnsiString;
  Quote: TGuarded<AnsiChar>;
  Len: SmallInt;
begin
  Section('The catalog through the metadata object');
  if not Ok(C.getSQLMetaData(Meta), 'getSQLMetaData') then
    Exit;
  CheckIdentity(Meta, 'metadata object');
  Ok(Meta.SetOption(eMetaSchemaName, TDbxValue(PAnsiChar(Lib))), 'metadata schema name');
  Ok(Meta.getObjectList(0, Cursor), 'getObjectList');
  Check(Cursor = nil, 'getObjectList hands out no cursor');
  Quote.Arm;
  Ok(Meta.GetOption(eMetaObjectQuoteChar, @Quote.Value, 1, Len), 'quote character');
  CheckText(Quote.Value, '"', 'quote character');
  CheckInt(Len, 1, 'quote character length');
  if Ok(Meta.getTables(PAnsiChar(Lib + '.%'), eSQLTable, Cursor), 'getTables') then
  begin
    List := ListColumn(Cursor, 'TABLE_NAME');
    CheckText(List, 'CUSTOMERS,DATATYPES,LEDGER,ORDERS,ORDER_LINES,PRODUCTS', 'tables');
    Say('tables: ' + List);
  end;
  Cursor := nil;
  if Ok(Meta.getColumns(PAnsiChar(Lib + '.CUSTOMERS'), nil, 0, Cursor), 'getColumns') then
  begin
    List := ListColumn(Cursor, 'COLUMN_NAME', 'COLUMN_DATATYPE');
    CheckText(List, 'CUSTNO/6,NAME/1,CITY/1,COUNTRY/1,SINCE/2,CREDIT_LIMIT/8',
      'columns of CUSTOMERS');
    Say('columns of CUSTOMERS (name/field type): ' + List);
  end;
  Cursor := nil;
  if Ok(Meta.getIndices(PAnsiChar(Lib + '.ORDERS'), 0, Cursor), 'getIndices') then
  begin
    List := ListColumn(Cursor, 'INDEX_NAME', 'INDEX_TYPE');
    Check(Pos('ORDERS_BY_CUSTOMER/1', List) > 0, 'index ORDERS_BY_CUSTOMER: ' + List);
    Check(Pos('/6', List) > 0, 'primary key of ORDERS: ' + List);
    Say('indices of ORDERS (name/type): ' + List);
  end;
  Cursor := nil;
  if Ok(Meta.getProcedures(PAnsiChar(Lib + '.%'), eSQLProcedure, Cursor), 'getProcedures') then
  begin
    List := ListColumn(Cursor, 'PROC_NAME');
    CheckText(List, 'CUSTOMER_ORDERS,CUSTOMER_REPORT,LEDGER_BALANCE,ORDER_TOTAL', 'procedures');
    Say('procedures: ' + List);
  end;
  Cursor := nil;
  if Ok(Meta.getProcedureParams(PAnsiChar(Lib + '.CUSTOMER_ORDERS'), nil, Cursor),
    'getProcedureParams') then
  begin
    List := ListColumn(Cursor, 'PARAM_NAME', 'PARAM_DATATYPE');
    Check(Pos('P_CUSTNO/6,P_TOTAL/8', List) = 1, 'parameters of CUSTOMER_ORDERS: ' + List);
    Say('parameters of CUSTOMER_ORDERS (name/field type): ' + List);
  end;
end;

{ ---- Transactions seen from a second connection -------------------------- }

procedure Transactions(const Driver: ISQLDriver; const Writer: ISQLConnection);
var
  Reader: ISQLConnection;
  Table: AnsiString;
  Desc: TTransactionDesc;
begin
  Section('Transactions: one rolled back, one committed, watched from a second connection');
  if not NewConnection(Driver, Reader, Fixture.User, Fixture.Password, True, 'reader') then
    Exit;
  { A library of this run's own, so that parallel runs and the catalog lists
    of the sample library never meet it. }
  Table := Tag + '.T';
  Desc := Default(TTransactionDesc);
  Desc.TransactionID := 1;
  Desc.IsolationLevel := xilREADCOMMITTED;
  Ok(Writer.beginTransaction(TDbxValue(@Desc)), 'begin (setup)');
  Tolerant(Writer, 'CREATE SCHEMA ' + Tag);
  Tolerant(Writer, 'DROP TABLE ' + Table);
  Writer.commit(TDbxValue(@Desc));
  Ok(Writer.beginTransaction(TDbxValue(@Desc)), 'begin (setup)');
  Exec(Writer, 'CREATE TABLE ' + Table + ' (N INTEGER NOT NULL, T VARCHAR(20))');
  Ok(Writer.commit(TDbxValue(@Desc)), 'commit (setup)', ConnectionError(Writer));
  CheckInt(CountRows(Reader, Table), 0, 'reader: a new table is empty');

  Desc.TransactionID := 2;
  Ok(Writer.beginTransaction(TDbxValue(@Desc)), 'begin 2');
  CheckInt(Writer.beginTransaction(TDbxValue(@Desc)), DBXERR_NOTSUPPORTED,
    'begin while a transaction is open');
  Exec(Writer, 'INSERT INTO ' + Table + ' VALUES (1, ''rolled back'')');
  CheckInt(CountRows(Writer, Table), 1, 'writer sees its own row');
  CheckInt(CountRows(Reader, Table), 0, 'reader does not see an uncommitted row');
  Desc.TransactionID := 3;
  CheckInt(Writer.rollback(TDbxValue(@Desc)), DBXERR_INVALIDTXNID, 'rollback of another id');
  Desc.TransactionID := 2;
  Ok(Writer.rollback(TDbxValue(@Desc)), 'rollback 2', ConnectionError(Writer));
  CheckInt(CountRows(Writer, Table), 0, 'writer after the rollback');
  CheckInt(CountRows(Reader, Table), 0, 'reader after the rollback');
  Say('rolled back: the writer saw 1 row, the reader 0; after the rollback both see 0');

  Desc.TransactionID := 4;
  Ok(Writer.beginTransaction(TDbxValue(@Desc)), 'begin 4');
  Exec(Writer, 'INSERT INTO ' + Table + ' VALUES (2, ''committed'')');
  CheckInt(CountRows(Reader, Table), 0, 'reader before the commit');
  Ok(Writer.commit(TDbxValue(@Desc)), 'commit 4', ConnectionError(Writer));
  CheckInt(CountRows(Reader, Table), 1, 'reader after the commit');
  CheckInt(Writer.commit(TDbxValue(@Desc)), DBXERR_NOTSUPPORTED, 'commit with none open');
  Say('committed: the reader saw 0 rows before the commit and 1 after');
  Ok(Reader.disconnect, 'reader: disconnect');

  Ok(Writer.beginTransaction(TDbxValue(@Desc)), 'begin (cleanup)');
  Exec(Writer, 'DROP TABLE ' + Table);
  Ok(Writer.commit(TDbxValue(@Desc)), 'commit (cleanup)', ConnectionError(Writer));
end;

{ ---- A failed statement ---------------------------------------------------- }

procedure FailedStatement(const C: ISQLConnection);
var
  Command: ISQLCommand;
  Cursor: ISQLCursor;
  Meta: ISQLMetaData;
  Len: TGuarded<SmallInt>;
  Buf: TGuardedBuffer;
  Text: AnsiString;
begin
  Section('A failed statement: result 256 and the text, read once through any object');
  if not Ok(C.getSQLCommand(Command), 'getSQLCommand') or
    not Ok(C.getSQLMetaData(Meta), 'getSQLMetaData') then
    Exit;
  CheckInt(Command.executeImmediate(PAnsiChar('SELECT * FROM ' + Lib + '.NO_SUCH_TABLE'), Cursor),
    DBXERR_DRIVERERROR, 'a query of a table that does not exist');
  Check(Cursor = nil, 'no cursor for a failed query');
  Len.Arm;
  Ok(C.getErrorMessageLen(Len.Value), 'connection getErrorMessageLen');
  CheckGuard(Len.Intact, 'connection getErrorMessageLen');
  Check(Len.Value > 0, 'the connection keeps the command''s text');
  Len.Arm;
  Ok(Meta.getErrorMessageLen(Len.Value), 'metadata getErrorMessageLen');
  CheckGuard(Len.Intact, 'metadata getErrorMessageLen');
  if not Check(Len.Value > 0, 'the metadata object sees the same text') then
    Exit;
  Buf.Arm(Len.Value + 1);
  Ok(Meta.getErrorMessage(Buf.Data), 'metadata getErrorMessage');
  CheckGuard(Buf.Intact, 'metadata getErrorMessage');
  Text := Buf.Text;
  CheckInt(Length(Text), Len.Value, 'error text length');
  Check(Pos('SQL0204', Text) > 0, 'the server''s message id in the text: ' + Text);
  Len.Arm;
  Ok(Command.getErrorMessageLen(Len.Value), 'command getErrorMessageLen');
  CheckInt(Len.Value, 0, 'the text is gone once read');
  Buf.Arm(1);
  Ok(Command.getErrorMessage(Buf.Data), 'command getErrorMessage of no text');
  CheckGuard(Buf.Intact, 'command getErrorMessage of no text');
  CheckText(Buf.Text, '', 'no text');
  Say(Cp1252ToUtf8(Copy(Text, 1, Pos(#13, Text + #13) - 1)));
end;

{ ---- The data module ------------------------------------------------------ }

procedure DataModule;
var
  Driver: ISQLDriver;
  Conn: ISQLConnection;
  Len: SmallInt;
begin
  Section('Driver: getSQLDriverTARN');
  { As in a Delphi application, invalid operations, division by zero and
    overflow trap (Free Pascal's default too): the driver must not raise
    any of them. valgrind's processor does not trap; run natively, it does. }
  SetExceptionMask([exDenormalized, exUnderflow, exPrecision]);
  if not Ok(GetSQLDriver(nil, nil, Driver), 'getSQLDriverTARN') then
    Exit;
  if not Check(Driver <> nil, 'getSQLDriverTARN handed out a driver') then
    Exit;
  CheckIdentity(Driver, 'driver');
  Ok(Driver.SetOption(eDrvRestrict, 0), 'driver option restrict');
  CheckInt(Driver.SetOption(eDrvBlobSize, 32), DBXERR_NOTSUPPORTED, 'driver option blob size');
  Len := 33;
  Ok(Driver.GetOption(eDrvRestrict, nil, 0, Len), 'driver GetOption restrict');
  CheckInt(Len, 33, 'driver GetOption restrict leaves the length');
  Say('driver object from ' + ExtractFileName(DriverFile));

  Section('Connection: options a data module sets, then connect to ' + Fixture.System);
  if not NewConnection(Driver, Conn, Fixture.User, Fixture.Password, False, 'writer') then
    Exit;
  CheckIdentity(Conn, 'connection');
  Say(Format('connected to %s as %s', [Fixture.System, Fixture.User]));
  ConnectionOptions(Conn);
  PreparedQuery(Conn);
  ProcedureCall(Conn);
  TwoResultSets(Conn);
  Catalog(Conn);
  FailedStatement(Conn);
  Transactions(Driver, Conn);
  Ok(Conn.disconnect, 'disconnect');
  Section('Every object released by reference counting');
end;

var
  Library_: TLibHandle;
begin
  if ParamCount <> 4 then
  begin
    WriteLn(StdErr, 'usage: dbxhost DRIVER FIXTURE_DIR LIBRARY TAG');
    Halt(2);
  end;
  DriverFile := ParamStr(1);
  FixtureDir := ParamStr(2);
  Lib := UpperCase(ParamStr(3));
  Tag := UpperCase(ParamStr(4));
  Fixture := LoadFixture(FixtureDir);
  Library_ := LoadLibrary(DriverFile);
  if Library_ = NilHandle then
  begin
    WriteLn(StdErr, 'cannot load ', DriverFile);
    Halt(2);
  end;
  GetSQLDriver := TGetSQLDriver(GetProcAddress(Library_, 'getSQLDriverTARN'));
  if not Check(Assigned(GetSQLDriver), 'export getSQLDriverTARN') then
    Halt(Finish('dbxhost'));
  DataModule;
  ExitCode := Finish('dbxhost');
  { The library stays loaded until the process ends, as a host keeps it. }
end.

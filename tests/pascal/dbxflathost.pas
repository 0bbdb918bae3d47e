{ The Pascal host's program once more, through the driver's flat API: a
  connection handle with keyword parameters, a prepared query with
  parameters of several types read back with the getter of each column's
  flat type, a procedure with an output parameter and a result set, the
  catalog, and transactions watched from a second connection. Every
  handle is freed at the end, so no object is left.

    dbxflathost FIXTURE_DIR LIBRARY TAG

  The driver is linked by name (dbexptarn) and found on the loader's path. }
program DbxFlatHost;

{$mode delphi}

uses
  SysUtils, Math, DbxIntf, DbxFlat, HostSupport;

var
  FixtureDir, Lib, Tag: AnsiString;
  Fixture: TFixture;

function ConnError(H: LongInt): AnsiString;
var
  Buf: TGuardedBuffer;
begin
  Buf.Arm(1024);
  ConGetConnError(H, Buf.Data, 1023);
  CheckGuard(Buf.Intact, 'ConGetConnError');
  Result := StringReplace(Buf.Text, #13, ' ', [rfReplaceAll]);
end;

function Ok(R: LongInt; const What: string; Connection: LongInt = -1): Boolean;
begin
  if (R <> DBXERR_NONE) and (Connection >= 0) then
    Result := Check(False, Format('%s: result %d: %s', [What, R, Cp1252ToUtf8(ConnError(Connection))]))
  else
    Result := Check(R = DBXERR_NONE, Format('%s: result %d', [What, R]));
end;

{ Connects H, allocating it first when it is -1. }
function NewConnection(var H: LongInt): Boolean;
begin
  Result := False;
  if (H < 0) and not Ok(ConAlloc(H), 'ConAlloc') then
    Exit;
  Ok(ConSetOptions(H, PAnsiChar('LIBS=' + Lib + ';LIMITMD=500;ROLENAME=' + Lib)), 'ConSetOptions');
  Result := Ok(ConConnect(H, PAnsiChar(Fixture.System), PAnsiChar(Fixture.User),
    PAnsiChar(Fixture.Password)), 'ConConnect', H);
end;

{ Statements of a connection run on one command handle of its own, whose
  next preparation closes the cursor of its last query. }
function Exec(Con, Cmd: LongInt; const SQL: AnsiString; Quiet: Boolean = False): Boolean;
var
  Cols, Cur, R: LongInt;
begin
  Result := False;
  Cols := -1;
  if CmdPrepare(Cmd, PAnsiChar(SQL), 0, Cols) <> DBXERR_NONE then
  begin
    if Quiet then
      ConnError(Con)
    else
      Check(False, SQL + ': ' + ConnError(Con));
    Exit;
  end;
  CheckInt(Cols, 0, SQL + ': columns');
  R := CmdExecute(Cmd, Cur);
  if not Quiet then
    Ok(R, SQL);
  Result := R = DBXERR_NONE;
end;

function CountRows(Con, Cmd: LongInt; const Table: AnsiString): LongInt;
var
  Cols, Cur, IsNull: LongInt;
  N: TGuarded<LongInt>;
begin
  Result := -1;
  if not Ok(CmdPrepare(Cmd, PAnsiChar('SELECT COUNT(*) FROM ' + Table), 0, Cols), 'count',
    Con) then
    Exit;
  if not Ok(CmdExecute(Cmd, Cur), 'count') or not Ok(CurNext(Cur), 'count row') then
    Exit;
  N.Arm;
  if Ok(CurGetInt32(Cur, 1, N.Value, IsNull), 'count value') then
  begin
    CheckGuard(N.Intact, 'count value');
    Result := N.Value;
  end;
  CheckInt(CurNext(Cur), DBXERR_EOF, 'count: one row');
end;

{ ---- The query ---------------------------------------------------------- }

type
  TFlatColumn = record
    Name, TypeName: AnsiString;
    FlatType, FlatSub: Word;
    Length: LongWord;
  end;

const
  Columns: array[1..9] of TFlatColumn = (
    (Name: 'ID'; TypeName: 'INTEGER'; FlatType: flatINT32; FlatSub: 0; Length: 4),
    (Name: 'C_CHAR'; TypeName: 'CHAR'; FlatType: flatSTRING; FlatSub: flatsubFIXED; Length: 11),
    (Name: 'C_VARCHAR'; TypeName: 'VARCHAR'; FlatType: flatSTRING; FlatSub: 0; Length: 101),
    (Name: 'C_DECIMAL'; TypeName: 'DECIMAL'; FlatType: flatDECIMAL; FlatSub: 0; Length: 16),
    (Name: 'C_NUMERIC'; TypeName: 'NUMERIC'; FlatType: flatDECIMAL; FlatSub: 0; Length: 15),
    (Name: 'C_SMALLINT'; TypeName: 'SMALLINT'; FlatType: flatINT16; FlatSub: 0; Length: 2),
    (Name: 'C_BIGINT'; TypeName: 'BIGINT'; FlatType: flatINT64; FlatSub: 0; Length: 8),
    (Name: 'C_DOUBLE'; TypeName: 'DOUBLE'; FlatType: flatDOUBLE; FlatSub: 0; Length: 8),
    (Name: 'C_TIMESTAMP'; TypeName: 'TIMESTAMP'; FlatType: flatTIMESTAMP; FlatSub: flatsubFIXED; Length: 27));

  Rows: array[0..2, 1..9] of AnsiString = (
    ('1', 'ABC       ', 'Hello, world', '12345.678901234', '9876.54321', '42',
     '9876543210', '2.7182818284590451', '2024-02-29-13.45.30.123456'),
    ('3', 'ZZZZZZZZZZ', 'L'#$E4'ngster Wert', '9999999999999999999999.999999999',
     '9999999999.99999', '32767', '9223372036854775807', '1.7976931348623157E308',
     '9999-12-31-23.59.59.999999'),
    ('4', 'NEG       ', 'Negative numbers', '-9999999999999999999999.999999999',
     '-9999999999.99999', '-32768', '-9223372036854775808', '-2.2250738585072014E-308',
     '1970-01-01-00.00.00.000001'));

function ReadColumn(Cur, Col: LongInt; const W: TFlatColumn): AnsiString;
var
  IsNull: TGuarded<LongInt>;
  I16: TGuarded<SmallInt>;
  I32: TGuarded<LongInt>;
  I64: TGuarded<Int64>;
  F64: TGuarded<Double>;
  Buf: TGuardedBuffer;
  What: string;
begin
  Result := '?';
  What := 'flat value of ' + W.Name;
  IsNull.Arm;
  case W.FlatType of
    flatSTRING, flatTIMESTAMP:
      begin
        { The buffer holds the column's length, as CurGetString asks. }
        Buf.Arm(W.Length);
        if Ok(CurGetString(Cur, Col, Buf.Data, IsNull.Value), What + ' CurGetString') then
        begin
          CheckGuard(Buf.Intact, What + ' CurGetString');
          Result := Buf.Text;
        end;
      end;
    flatINT16:
      begin
        I16.Arm;
        if Ok(CurGetInt16(Cur, Col, I16.Value, IsNull.Value), What + ' CurGetInt16') then
        begin
          CheckGuard(I16.Intact, What + ' CurGetInt16');
          Result := IntToStr(I16.Value);
        end;
      end;
    flatINT32:
      begin
        I32.Arm;
        if Ok(CurGetInt32(Cur, Col, I32.Value, IsNull.Value), What + ' CurGetInt32') then
        begin
          CheckGuard(I32.Intact, What + ' CurGetInt32');
          Result := IntToStr(I32.Value);
        end;
      end;
    flatINT64:
      begin
        I64.Arm;
        if Ok(CurGetInt64(Cur, Col, I64.Value, IsNull.Value), What + ' CurGetInt64') then
        begin
          CheckGuard(I64.Intact, What + ' CurGetInt64');
          Result := IntToStr(I64.Value);
        end;
      end;
    flatDOUBLE:
      begin
        F64.Arm;
        if Ok(CurGetDouble(Cur, Col, F64.Value, IsNull.Value), What + ' CurGetDouble') then
        begin
          CheckGuard(F64.Intact, What + ' CurGetDouble');
          Result := FloatText(F64.Value);
        end;
        F64.Arm;
        if Ok(CurGetFloat(Cur, Col, F64.Value, IsNull.Value), What + ' CurGetFloat') then
        begin
          CheckGuard(F64.Intact, What + ' CurGetFloat');
          CheckText(FloatText(F64.Value), Result, What + ': CurGetFloat as CurGetDouble');
        end;
      end;
    flatDECIMAL:
      begin
        { Room for the longest decimal text: 64 digits, sign and point. }
        Buf.Arm(67);
        if Ok(CurGetDecimalAsString(Cur, Col, Buf.Data, IsNull.Value),
          What + ' CurGetDecimalAsString') then
        begin
          CheckGuard(Buf.Intact, What + ' CurGetDecimalAsString');
          Result := Buf.Text;
        end;
      end;
  end;
  CheckGuard(IsNull.Intact, What + ' is-null flag');
  CheckInt(IsNull.Value, 0, What + ' is-null flag');
end;

procedure Query(Con, Cmd: LongInt);
var
  Cols, Cur, Col, Row: LongInt;
  SQL, Line, Value: AnsiString;
  Buf: TGuardedBuffer;
  FlatType, FlatSub: TGuarded<Word>;
  Len: TGuarded<LongWord>;
  Flag: TGuarded<LongInt>;
  Rows_: TGuarded<LongWord>;
begin
  Section('Flat API: a prepared query with parameters of seven types');
  SQL := 'SELECT ID, C_CHAR, C_VARCHAR, C_DECIMAL, C_NUMERIC, C_SMALLINT, C_BIGINT, C_DOUBLE, ' +
    'C_TIMESTAMP FROM ' + Lib + '.DATATYPES WHERE C_SMALLINT <> ? AND C_INTEGER <> ? ' +
    'AND C_BIGINT <> ? AND C_VARCHAR <> ? AND C_DOUBLE <= ? AND C_DECIMAL >= ? ' +
    'AND C_DATE > ? AND C_TIMESTAMP >= ? ORDER BY ID';
  Cols := -1;
  if not Ok(CmdPrepare(Cmd, PAnsiChar(SQL), 8, Cols), 'CmdPrepare', Con) then
    Exit;
  CheckInt(Cols, Length(Columns), 'CmdPrepare: column count');
  Ok(CmdSetParameterInt16(Cmd, 0, 0, paramIN, flatINT16, 0, 0, 0, 0, 0, 0), 'parameter 0 (Int16)', Con);
  Ok(CmdSetParameterInt32(Cmd, 1, 0, paramIN, flatINT32, 0, 0, 0, 0, 7, 0), 'parameter 1 (Int32)', Con);
  Ok(CmdSetParameterInt64(Cmd, 2, 0, paramIN, flatINT64, 0, 0, 0, 0, 1, 0),
    'parameter 2 (Int64)', Con);
  Ok(CmdSetParameterString(Cmd, 3, 0, paramIN, flatSTRING, 0, 19, 0, 20, 'nothing of the kind', 0),
    'parameter 3 (String)', Con);
  Ok(CmdSetParameterDouble(Cmd, 4, 0, paramIN, flatFLOAT, 0, 0, 0, 0, 1.7976931348623157e308, 0),
    'parameter 4 (Double)', Con);
  Ok(CmdSetParameterDecimal(Cmd, 5, 0, paramIN, flatDECIMAL, 0, 31, 9, 0,
    '-9999999999999999999999.999999999', 0), 'parameter 5 (Decimal)', Con);
  Ok(CmdSetParameterInt32(Cmd, 6, 0, paramIN, flatDATE, 0, 0, 0, 0, DayNumber(1, 1, 1), 0),
    'parameter 6 (a day number as Int32)', Con);
  Ok(CmdSetParameterString(Cmd, 7, 0, paramIN, flatSTRING, 0, 26, 0, 27,
    '1970-01-01-00.00.00.000001', 0), 'parameter 7 (a time stamp as text)', Con);
  Cur := -1;
  if not Ok(CmdExecute(Cmd, Cur), 'CmdExecute', Con) then
    Exit;
  Rows_.Arm;
  Ok(CmdRowsAffected(Cmd, Rows_.Value), 'CmdRowsAffected');
  CheckGuard(Rows_.Intact, 'CmdRowsAffected');
  for Col := 1 to Length(Columns) do
  begin
    Buf.Arm(31);
    Ok(CurGetColumnName(Cur, Col, Buf.Data, 30), 'CurGetColumnName');
    CheckGuard(Buf.Intact, 'CurGetColumnName');
    CheckText(Buf.Text, Columns[Col].Name, Format('column %d name', [Col]));
    Buf.Arm(31);
    Ok(CurGetColumnTypeName(Cur, Col, Buf.Data, 30), 'CurGetColumnTypeName');
    CheckGuard(Buf.Intact, 'CurGetColumnTypeName');
    CheckText(Buf.Text, Columns[Col].TypeName, Format('column %d type name', [Col]));
    FlatType.Arm;
    FlatSub.Arm;
    Ok(CurGetColumnType(Cur, Col, FlatType.Value, FlatSub.Value), 'CurGetColumnType');
    CheckGuard(FlatType.Intact and FlatSub.Intact, 'CurGetColumnType');
    CheckInt(FlatType.Value, Columns[Col].FlatType, Columns[Col].Name + ' flat type');
    CheckInt(FlatSub.Value, Columns[Col].FlatSub, Columns[Col].Name + ' flat subtype');
    Len.Arm;
    Ok(CurGetColumnLength(Cur, Col, Len.Value), 'CurGetColumnLength');
    CheckGuard(Len.Intact, 'CurGetColumnLength');
    CheckInt(Len.Value, Columns[Col].Length, Columns[Col].Name + ' length');
    Flag.Arm;
    Ok(CurGetIsNull(Cur, Col, Flag.Value), 'CurGetIsNull');
    CheckInt(Flag.Value, -1 * Ord(Col <> 1), Columns[Col].Name + ' accepts nulls');
  end;
  Buf.Arm(8);
  CheckInt(CurGetColumnName(Cur, Length(Columns) + 1, Buf.Data, 7), DBXERR_OUTOFRANGE,
    'column after the last');
  Row := 0;
  while CurNext(Cur) = DBXERR_NONE do
  begin
    if not Check(Row <= High(Rows), 'more rows than IDs 1, 3 and 4') then
      Break;
    Line := '';
    for Col := 1 to Length(Columns) do
    begin
      Value := ReadColumn(Cur, Col, Columns[Col]);
      CheckText(Value, Rows[Row, Col], Format('row %d, %s', [Row + 1, Columns[Col].Name]));
      if Line <> '' then
        Line := Line + ' | ';
      Line := Line + Value;
    end;
    Say(Cp1252ToUtf8(Line));
    Inc(Row);
  end;
  CheckInt(Row, 3, 'rows with IDs 1, 3 and 4');
  CheckInt(CurNext(Cur), DBXERR_EOF, 'CurNext after the last row');
  Say(Format('(%d rows; a time stamp read as text comes whole within its column ' +
    'length 27, NUL included)', [Row]));  { A negative 64-bit value: only row 4 lies below it. Passed as 32 bits it
    would not arrive as -5. }
  if Ok(CmdPrepare(Cmd, PAnsiChar('SELECT COUNT(*) FROM ' + Lib + '.DATATYPES WHERE C_BIGINT < ?'),
    1, Cols), 'CmdPrepare', Con) then
  begin
    Ok(CmdSetParameterInt64(Cmd, 0, 0, paramIN, flatINT64, 0, 0, 0, 0, -5, 0),
      'parameter 0 (Int64 -5)', Con);
    if Ok(CmdExecute(Cmd, Cur), 'CmdExecute', Con) and Ok(CurNext(Cur), 'CurNext') then
    begin
      Flag.Arm;
      Ok(CurGetInt32(Cur, 1, Flag.Value, Row), 'CurGetInt32');
      CheckInt(Flag.Value, 1, 'rows with C_BIGINT below -5');
      Say(Format('%d row with C_BIGINT below the 64-bit parameter -5', [Flag.Value]));
    end;
  end;
end;

{ ---- The procedure -------------------------------------------------------- }

procedure ProcedureCall(Con, Cmd: LongInt);
var
  Cols, Cur, IsNull: LongInt;
  Total: TGuardedBuffer;
  OrderNo: TGuarded<LongInt>;
  Amount: TGuardedBuffer;
  Orders: AnsiString;
begin
  Section('Flat API: ' + Lib + '.CUSTOMER_ORDERS(1, ?) with an output and a result set');
  Ok(CmdSetOption(Cmd, flatCmdStoredProc, 1), 'CmdSetOption stored procedure');
  if not Ok(CmdPrepare(Cmd, PAnsiChar(Lib + '.CUSTOMER_ORDERS'), 2, Cols), 'CmdPrepare call',
    Con) then
    Exit;
  Ok(CmdSetParameterInt32(Cmd, 0, 0, paramIN, flatINT32, 0, 0, 0, 0, 1, 0), 'P_CUSTNO', Con);
  Ok(CmdSetParameterDecimal(Cmd, 1, 0, paramOUT, flatDECIMAL, 0, 11, 2, 0, '0', 1),
    'P_TOTAL (output, no value)', Con);
  Cur := -1;
  if not Ok(CmdExecute(Cmd, Cur), 'CmdExecute call', Con) then
    Exit;
  Total.Arm(40);
  Ok(CmdGetParameterDecimal(Cmd, 1, 0, Total.Data, 39, 0), 'CmdGetParameterDecimal P_TOTAL');
  CheckGuard(Total.Intact, 'CmdGetParameterDecimal');
  CheckText(Total.Text, '1979.90', 'P_TOTAL');
  CheckInt(CmdGetParameterInt32(Cmd, 0, 0, @OrderNo.Value, 0), DBXERR_INVALIDPARAM,
    'an input parameter cannot be read');
  Orders := '';
  while CurNext(Cur) = DBXERR_NONE do
  begin
    OrderNo.Arm;
    Amount.Arm(67);
    Ok(CurGetInt32(Cur, 1, OrderNo.Value, IsNull), 'ORDERNO');
    Ok(CurGetDecimalAsString(Cur, 3, Amount.Data, IsNull), 'AMOUNT');
    CheckGuard(OrderNo.Intact and Amount.Intact, 'result set values');
    Orders := Orders + Format('%d %s; ', [OrderNo.Value, Amount.Text]);
  end;
  CheckText(Orders, '1001 1250.00; 1002 89.90; 1005 640.00; ', 'orders of customer 1');
  Say('P_TOTAL = ' + Total.Text + '; orders: ' + Orders);
  Ok(CmdSetOption(Cmd, flatCmdStoredProc, 0), 'CmdSetOption no stored procedure');
end;

{ Every parameter setter and getter, on a procedure of the run's own:
  inputs of each width in, outputs of each type back. }
procedure EveryParameterType(Con, Cmd: LongInt);
var
  Proc: AnsiString;
  Cols, Cur: LongInt;
  I16: TGuarded<SmallInt>;
  I32: TGuarded<LongInt>;
  I64: TGuarded<Int64>;
  F64: TGuarded<Double>;
  Text: TGuardedBuffer;
  Err: TGuardedBuffer;
  B: LongInt;
  E: AnsiString;
begin
  Section('Flat API: every parameter setter and getter, on ' + Tag + '.EVERY_TYPE');
  Proc := Tag + '.EVERY_TYPE';
  Exec(Con, Cmd, 'CREATE SCHEMA ' + Tag, True);
  Exec(Con, Cmd, 'DROP PROCEDURE ' + Proc, True);
  if not Exec(Con, Cmd, 'CREATE PROCEDURE ' + Proc + ' (IN A INTEGER, IN H BIGINT, ' +
    'IN K SMALLINT, IN X DOUBLE, IN Y DOUBLE, IN S VARCHAR(20), IN C DECIMAL(9,2), ' +
    'OUT B INTEGER, OUT F BIGINT, OUT G SMALLINT, OUT D DOUBLE, OUT E VARCHAR(20), ' +
    'OUT P DECIMAL(11,2)) LANGUAGE plpgsql AS ''BEGIN B := A * 2; F := H * 1000; ' +
    'G := -K; D := X / 4 + Y; E := S || ''''!''''; P := C * 2; END''') then
    Exit;
  Ok(CmdSetOption(Cmd, flatCmdStoredProc, 1), 'CmdSetOption stored procedure');
  if not Ok(CmdPrepare(Cmd, PAnsiChar(Proc), 13, Cols), 'CmdPrepare call', Con) then
    Exit;
  Ok(CmdSetParameterInt32(Cmd, 0, 0, paramIN, flatINT32, 0, 0, 0, 0, 21, 0), 'Int32 in', Con);
  Ok(CmdSetParameterInt64(Cmd, 1, 0, paramIN, flatINT64, 0, 0, 0, 0, 5000000, 0), 'Int64 in', Con);
  Ok(CmdSetParameterInt16(Cmd, 2, 0, paramIN, flatINT16, 0, 0, 0, 0, 300, 0), 'Int16 in', Con);
  Ok(CmdSetParameterFloat(Cmd, 3, 0, paramIN, flatFLOAT, 0, 0, 0, 0, 6.0, 0), 'Float in', Con);
  Ok(CmdSetParameterDouble(Cmd, 4, 0, paramIN, flatFLOAT, 0, 0, 0, 0, 0.125, 0), 'Double in', Con);
  Ok(CmdSetParameterString(Cmd, 5, 0, paramIN, flatSTRING, 0, 2, 0, 3, 'ab', 0), 'String in', Con);
  Ok(CmdSetParameterDecimal(Cmd, 6, 0, paramIN, flatDECIMAL, 0, 9, 2, 0, '-10.25', 0),
    'Decimal in', Con);
  CheckInt(CmdSetParameterBool(Cmd, 0, 0, paramIN, flatBOOL, 0, 0, 0, 0, 1, 0),
    DBXERR_INVALIDPARAM, 'a boolean is not bound');
  Ok(CmdSetParameterInt32(Cmd, 0, 0, paramIN, flatINT32, 0, 0, 0, 0, 21, 0), 'Int32 in', Con);
  if not Ok(CmdExecute(Cmd, Cur), 'CmdExecute call', Con) then
    Exit;
  I32.Arm;
  Ok(CmdGetParameterInt32(Cmd, 7, 0, @I32.Value, 0), 'CmdGetParameterInt32');
  CheckGuard(I32.Intact, 'CmdGetParameterInt32');
  CheckInt(I32.Value, 42, 'B');
  B := I32.Value;
  I64.Arm;
  Ok(CmdGetParameterInt64(Cmd, 8, 0, @I64.Value, 0), 'CmdGetParameterInt64');
  CheckGuard(I64.Intact, 'CmdGetParameterInt64');
  CheckInt(I64.Value, 5000000000, 'F');
  I16.Arm;
  Ok(CmdGetParameterInt16(Cmd, 9, 0, @I16.Value, 0), 'CmdGetParameterInt16');
  CheckGuard(I16.Intact, 'CmdGetParameterInt16');
  CheckInt(I16.Value, -300, 'G');
  F64.Arm;
  Ok(CmdGetParameterDouble(Cmd, 10, 0, @F64.Value, 0), 'CmdGetParameterDouble');
  CheckGuard(F64.Intact, 'CmdGetParameterDouble');
  CheckText(FloatText(F64.Value), '1.625', 'D');
  F64.Arm;
  Ok(CmdGetParameterFloat(Cmd, 10, 0, @F64.Value, 0), 'CmdGetParameterFloat');
  CheckGuard(F64.Intact, 'CmdGetParameterFloat');
  CheckText(FloatText(F64.Value), '1.625', 'D as Float');
  Text.Arm(21);
  Ok(CmdGetParameterString(Cmd, 11, 0, Text.Data, 21, 0), 'CmdGetParameterString');
  CheckGuard(Text.Intact, 'CmdGetParameterString');
  CheckText(Text.Text, 'ab!', 'E');
  E := Text.Text;
  Text.Arm(40);
  Ok(CmdGetParameterDecimal(Cmd, 12, 0, Text.Data, 39, 0), 'CmdGetParameterDecimal');
  CheckGuard(Text.Intact, 'CmdGetParameterDecimal');
  CheckText(Text.Text, '-20.50', 'P');
  I32.Arm;
  CheckInt(CmdGetParameterBool(Cmd, 7, 0, @I32.Value, 0), DBXERR_INVALIDXLATION,
    'an INTEGER is not read as a boolean');
  CheckInt(CmdGetParameterInt32(Cmd, 0, 0, @I32.Value, 0), DBXERR_INVALIDPARAM,
    'an input parameter is not read');
  Say(Format('B = %d, F = %d, G = %d, D = %s, E = %s, P = %s', [B, I64.Value,
    I16.Value, FloatText(F64.Value), E, Text.Text]));
  Ok(CmdSetOption(Cmd, flatCmdStoredProc, 0), 'CmdSetOption no stored procedure');
  { A failure's text through the command handle, once. }
  CheckInt(CmdPrepare(Cmd, PAnsiChar('SELECT * FROM ' + Tag + '.NO_SUCH_TABLE'), 0, Cols),
    DBXERR_DRIVERERROR, 'a query of a table that does not exist');
  Err.Arm(11);
  Ok(CmdGetError(Cmd, Err.Data, 10), 'CmdGetError');
  CheckGuard(Err.Intact, 'CmdGetError');
  CheckInt(Length(Err.Text), 10, 'CmdGetError cut to 10 characters');
  Err.Arm(11);
  Ok(CmdGetError(Cmd, Err.Data, 10), 'CmdGetError once more');
  CheckText(Err.Text, '', 'the text is gone once read');
  Exec(Con, Cmd, 'DROP PROCEDURE ' + Proc);
end;

{ ---- The catalog ---------------------------------------------------------- }

{ One metadata column over the open result, joined by ","; with WithType
  the row's flat type (MetGetType) after a "/". }
function ListColumn(Meta, Col: LongInt; WithType: Boolean = False): AnsiString;
var
  Buf: TGuardedBuffer;
  IsNull: LongInt;
  RecNo: TGuarded<LongInt>;
  FlatType, FlatSub: TGuarded<Word>;
  N: LongInt;
begin
  Result := '';
  N := 0;
  while MetNext(Meta) = DBXERR_NONE do
  begin
    Inc(N);
    RecNo.Arm;
    Ok(MetGetInt32(Meta, 1, RecNo.Value, IsNull), 'MetGetInt32 RECNO');
    CheckGuard(RecNo.Intact, 'MetGetInt32');
    CheckInt(RecNo.Value, N, 'RECNO');
    Buf.Arm(129);
    Ok(MetGetString(Meta, Col, Buf.Data, IsNull), 'MetGetString');
    CheckGuard(Buf.Intact, 'MetGetString');
    if Result <> '' then
      Result := Result + ',';
    Result := Result + Buf.Text;
    if WithType then
    begin
      FlatType.Arm;
      FlatSub.Arm;
      Ok(MetGetType(Meta, FlatType.Value, FlatSub.Value, IsNull), 'MetGetType');
      CheckGuard(FlatType.Intact and FlatSub.Intact, 'MetGetType');
      Result := Result + '/' + IntToStr(FlatType.Value);
      if FlatSub.Value <> 0 then
        Result := Result + '.' + IntToStr(FlatSub.Value);
    end;
  end;
end;

procedure Catalog(Con: LongInt);
var
  Meta: LongInt;
  List: AnsiString;
begin
  Section('Flat API: the catalog');
  if not Ok(ConGetMetadata(Con, Meta), 'ConGetMetadata') then
    Exit;
  if Ok(MetOpenSchema(Meta, flatMetTables, '', PAnsiChar(Lib), '%', '', eSQLTable), 'tables') then
  begin
    List := ListColumn(Meta, 4);
    CheckText(List, 'CUSTOMERS,DATATYPES,LEDGER,ORDERS,ORDER_LINES,PRODUCTS', 'tables');
    Say('tables: ' + List);
  end;
  if Ok(MetOpenSchema(Meta, flatMetColumns, '', PAnsiChar(Lib), 'CUSTOMERS', '', 0), 'columns') then
  begin
    List := ListColumn(Meta, 5, True);
    CheckText(List, 'CUSTNO/4,NAME/1,CITY/1.51,COUNTRY/1.51,SINCE/9,CREDIT_LIMIT/8',
      'columns of CUSTOMERS');
    Say('columns of CUSTOMERS (name/flat type.subtype): ' + List);
  end;
  if Ok(MetOpenSchema(Meta, flatMetIndices, '', PAnsiChar(Lib), 'ORDERS', '', 0), 'indices') then
  begin
    List := ListColumn(Meta, 5);
    CheckText(List, 'ORDERS_BY_CUSTOMER,PRIMARY', 'indices of ORDERS');
    Say('indices of ORDERS: ' + List);
  end;
  if Ok(MetOpenSchema(Meta, flatMetProcedures, '', PAnsiChar(Lib), '%', '', eSQLProcedure),
    'procedures') then
  begin
    List := ListColumn(Meta, 4);
    CheckText(List, 'CUSTOMER_ORDERS,CUSTOMER_REPORT,LEDGER_BALANCE,ORDER_TOTAL', 'procedures');
    Say('procedures: ' + List);
  end;
  if Ok(MetOpenSchema(Meta, flatMetProcedureParams, '', PAnsiChar(Lib), 'CUSTOMER_ORDERS', '', 0),
    'procedure parameters') then
  begin
    List := ListColumn(Meta, 5, True);
    Check(Pos('P_CUSTNO/4,P_TOTAL/8', List) = 1, 'parameters of CUSTOMER_ORDERS: ' + List);
    Say('parameters of CUSTOMER_ORDERS: ' + List);
  end;
  Ok(MetCloseSchema(Meta), 'MetCloseSchema');
  Ok(MetCloseSchema(Meta), 'MetCloseSchema twice');
  CheckInt(MetNext(Meta), DBXERR_EOF, 'MetNext without an open result');
  CheckInt(MetOpenSchema(Meta, 6, '', PAnsiChar(Lib), '%', '', 0), DBXERR_INVALIDHNDL,
    'MetOpenSchema of an unknown kind');
  Ok(MetFree(Meta), 'MetFree');
end;

{ ---- Transactions --------------------------------------------------------- }

procedure Transactions;
var
  Writer, WriterCmd, Reader, ReaderCmd: LongInt;
  Table: AnsiString;
begin
  Section('Flat API: transactions under commitment control, watched from a second connection');
  { The writer works under *CS without auto-commit, as a data module with
    explicit transactions does; the reader keeps the defaults. }
  Writer := -1;
  if not Ok(ConAlloc(Writer), 'ConAlloc') or
    not Ok(ConSetOptions(Writer, 'COMMIT=*CS;AUTOCOMMIT=FALSE'), 'ConSetOptions COMMIT', Writer) or
    not NewConnection(Writer) or not Ok(ConGetCommand(Writer, WriterCmd), 'ConGetCommand') then
    Exit;
  Reader := -1;
  if not NewConnection(Reader) or not Ok(ConGetCommand(Reader, ReaderCmd), 'ConGetCommand') then
    Exit;
  Table := Tag + '.T';
  Ok(ConTransact(Writer, flatTxnBegin, 1), 'begin (setup)', Writer);
  Exec(Writer, WriterCmd, 'CREATE SCHEMA ' + Tag, True);
  Exec(Writer, WriterCmd, 'DROP TABLE ' + Table, True);
  Ok(ConTransact(Writer, flatTxnCommit, 1), 'commit (setup)', Writer);
  Ok(ConTransact(Writer, flatTxnBegin, 1), 'begin (setup)', Writer);
  Exec(Writer, WriterCmd, 'CREATE TABLE ' + Table + ' (N INTEGER NOT NULL)');
  Ok(ConTransact(Writer, flatTxnCommit, 1), 'commit (setup)', Writer);
  CheckInt(CountRows(Reader, ReaderCmd, Table), 0, 'reader: a new table is empty');
  CheckInt(ConTransact(Writer, flatTxnCommit, 5), DBXERR_NOTSUPPORTED, 'commit with none open');
  CheckInt(ConTransact(Writer, 3, 5), DBXERR_INVALIDTXNID, 'ConTransact of an unknown kind');

  Ok(ConTransact(Writer, flatTxnBegin, 5), 'begin 5', Writer);
  Exec(Writer, WriterCmd, 'INSERT INTO ' + Table + ' VALUES (1)');
  CheckInt(CountRows(Writer, WriterCmd, Table), 1, 'writer sees its own row');
  CheckInt(CountRows(Reader, ReaderCmd, Table), 0, 'reader does not see an uncommitted row');
  CheckInt(ConTransact(Writer, flatTxnRollback, 6), DBXERR_INVALIDTXNID, 'rollback of another id');
  Ok(ConTransact(Writer, flatTxnRollback, 5), 'rollback 5', Writer);
  CheckInt(CountRows(Writer, WriterCmd, Table), 0, 'writer after the rollback');
  CheckInt(CountRows(Reader, ReaderCmd, Table), 0, 'reader after the rollback');
  Say('rolled back: the writer saw 1 row, the reader 0; after the rollback both see 0');

  Ok(ConTransact(Writer, flatTxnBegin, 7), 'begin 7', Writer);
  Exec(Writer, WriterCmd, 'INSERT INTO ' + Table + ' VALUES (2)');
  CheckInt(CountRows(Reader, ReaderCmd, Table), 0, 'reader before the commit');
  Ok(ConTransact(Writer, flatTxnCommit, 7), 'commit 7', Writer);
  CheckInt(CountRows(Reader, ReaderCmd, Table), 1, 'reader after the commit');
  Say('committed: the reader saw 0 rows before the commit and 1 after');
  { The reader's last count keeps its cursor open, and with it a lock on the
    table: it goes before the table is dropped. }
  Ok(CmdFree(ReaderCmd), 'reader: CmdFree');
  Ok(ConDisConnect(Reader), 'reader: ConDisConnect');
  Ok(ConFree(Reader), 'reader: ConFree');
  Ok(ConTransact(Writer, flatTxnBegin, 8), 'begin (cleanup)', Writer);
  Exec(Writer, WriterCmd, 'DROP TABLE ' + Table);
  Ok(ConTransact(Writer, flatTxnCommit, 8), 'commit (cleanup)', Writer);
  Ok(CmdFree(WriterCmd), 'writer: CmdFree');
  Ok(ConDisConnect(Writer), 'writer: ConDisConnect');
  Ok(ConFree(Writer), 'writer: ConFree');
end;

var
  Con, Cmd: LongInt;
  Buf: array[0..15] of AnsiChar;
begin
  if ParamCount <> 3 then
  begin
    WriteLn(StdErr, 'usage: dbxflathost FIXTURE_DIR LIBRARY TAG');
    Halt(2);
  end;
  FixtureDir := ParamStr(1);
  Lib := UpperCase(ParamStr(2));
  Tag := UpperCase(ParamStr(3));
  Fixture := LoadFixture(FixtureDir);
  { Floating-point traps as a Delphi application has them. }
  SetExceptionMask([exDenormalized, exUnderflow, exPrecision]);
  Section('Flat API: ConInit, a connection handle with keyword parameters, ConConnect');
  Ok(ConInit(0, 0), 'ConInit');
  Con := -1;
  if NewConnection(Con) then
  begin
    Say(Format('connection handle %d connected to %s as %s', [Con, Fixture.System, Fixture.User]));
    FillChar(Buf, SizeOf(Buf), GuardByte);
    Ok(ConGetConnError(Con, Buf, 10), 'ConGetConnError with nothing kept');
    Check(Buf[0] = #0, 'ConGetConnError with nothing kept writes an empty text');
    if Ok(ConGetCommand(Con, Cmd), 'ConGetCommand') then
    begin
      Query(Con, Cmd);
      ProcedureCall(Con, Cmd);
      EveryParameterType(Con, Cmd);
      Catalog(Con);
      Transactions;
      Ok(CmdFree(Cmd), 'CmdFree');
      Ok(CmdFree(Cmd), 'CmdFree twice');
    end;
    Ok(ConDisConnect(Con), 'ConDisConnect');
    Ok(ConDisConnect(Con), 'ConDisConnect twice');
  end;
  Ok(ConFree(Con), 'ConFree');
  Ok(ConFree(99), 'ConFree of a handle that names nothing');
  CheckInt(ConConnect(99, 'X', 'Y', 'Z'), DBXERR_INVALIDHNDL, 'ConConnect of a handle that names nothing');
  Ok(ConExit, 'ConExit');
  ExitCode := Finish('dbxflathost');
end.

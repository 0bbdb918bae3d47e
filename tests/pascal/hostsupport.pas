{ What both Pascal hosts share: the checks and the transcript, the shared
  simulated system's description, guarded out arguments, and the host-side
  forms of decimals, dates and times. }
unit HostSupport;

{$mode delphi}

interface

uses
  SysUtils, DbxIntf;

type
  { The system the tests share (scripts/sim-fixture writes DIR/fixture.env). }
  TFixture = record
    System, User, Password, User2, Password2: AnsiString;
  end;

  { An out argument with a guard on either side, filled with a pattern before
    the call: a driver that writes more bytes than the declared width damages
    a guard, one that writes fewer leaves pattern bytes in the value. }
  TGuarded<T> = packed record
    Lead: LongWord;
    Value: T;
    Tail: LongWord;
    procedure Arm;
    function Intact: Boolean;
  end;

  { A text buffer of a given size with a guard behind it. }
  TGuardedBuffer = record
    Bytes: array of Byte;
    Size: Integer;
    procedure Arm(ASize: Integer);
    function Data: Pointer;
    function Intact: Boolean;
    function Text: AnsiString;
  end;

const
  GuardByte = $A5;
  GuardWord = LongWord($A5A5A5A5);
  GuardSize = 16;

var
  Checks: Integer = 0;
  Failures: Integer = 0;

procedure Say(const S: string);
procedure Section(const S: string);
{ Records a check; a failed one is printed with "FAIL". }
function Check(Ok: Boolean; const What: string): Boolean;
function CheckInt(Got, Want: Int64; const What: string): Boolean;
function CheckText(const Got, Want: AnsiString; const What: string): Boolean;
function CheckGuard(Ok: Boolean; const What: string): Boolean;
function Finish(const Name: string): Integer;

function LoadFixture(const Dir: string): TFixture;

{ Client text (code page 1252) for the transcript, which is UTF-8. }
function Cp1252ToUtf8(const S: AnsiString): AnsiString;
function HexOf(P: Pointer; N: Integer): AnsiString;

function BcdToText(const B: TBcd): AnsiString;
{ A decimal text (optional sign, digits, optional point) as a TBcd with as
  many digits and places as the text has. }
function TextToBcd(const S: AnsiString): TBcd;
{ The contract's day number: 0001-01-01 is day 1, 1899-12-30 day 693594. }
function DayNumber(Y, M, D: Word): LongInt;
function DayNumberText(Day: LongInt): AnsiString;
function TimeText(Ms: LongInt): AnsiString;
function TimeStampText(const T: TSQLTimeStamp): AnsiString;
function MakeTimeStamp(Y, Mo, D, H, Mi, S: Word; Micro: LongWord): TSQLTimeStamp;
{ IEEE double rendered with all the digits it needs. }
function FloatText(V: Double): AnsiString;

implementation

procedure TGuarded<T>.Arm;
begin
  FillChar(Self, SizeOf(Self), GuardByte);
end;

function TGuarded<T>.Intact: Boolean;
begin
  Result := (Lead = GuardWord) and (Tail = GuardWord);
end;

procedure TGuardedBuffer.Arm(ASize: Integer);
begin
  Size := ASize;
  SetLength(Bytes, ASize + GuardSize);
  FillChar(Bytes[0], Length(Bytes), GuardByte);
end;

function TGuardedBuffer.Data: Pointer;
begin
  Result := @Bytes[0];
end;

function TGuardedBuffer.Intact: Boolean;
var
  I: Integer;
begin
  Result := True;
  for I := Size to Size + GuardSize - 1 do
    if Bytes[I] <> GuardByte then
      Exit(False);
end;

function TGuardedBuffer.Text: AnsiString;
var
  N: Integer;
begin
  N := 0;
  while (N < Size) and (Bytes[N] <> 0) do
    Inc(N);
  SetLength(Result, N);
  if N > 0 then
    Move(Bytes[0], Result[1], N);
end;

procedure Say(const S: string);
begin
  WriteLn(S);
  Flush(Output);
end;

procedure Section(const S: string);
begin
  Say('== ' + S);
end;

function Check(Ok: Boolean; const What: string): Boolean;
begin
  Inc(Checks);
  if not Ok then
  begin
    Inc(Failures);
    Say('FAIL: ' + What);
  end;
  Result := Ok;
end;

function CheckInt(Got, Want: Int64; const What: string): Boolean;
begin
  Result := Check(Got = Want, Format('%s: got %d, want %d', [What, Got, Want]));
end;

function CheckText(const Got, Want: AnsiString; const What: string): Boolean;
begin
  Result := Check(Got = Want, Format('%s: got "%s", want "%s"',
    [What, Cp1252ToUtf8(Got), Cp1252ToUtf8(Want)]));
end;

function CheckGuard(Ok: Boolean; const What: string): Boolean;
begin
  Result := Check(Ok, What + ': the driver wrote outside the declared width');
end;

function Finish(const Name: string): Integer;
begin
  Say(Format('%s: %d checks, %d failed', [Name, Checks, Failures]));
  if Failures = 0 then
    Result := 0
  else
    Result := 1;
end;

function LoadFixture(const Dir: string): TFixture;
var
  F: TextFile;
  Line, Key, Value: AnsiString;
  Eq: Integer;
begin
  Result := Default(TFixture);
  AssignFile(F, IncludeTrailingPathDelimiter(Dir) + 'fixture.env');
  Reset(F);
  try
    while not Eof(F) do
    begin
      ReadLn(F, Line);
      Eq := Pos('=', Line);
      if Eq = 0 then
        Continue;
      Key := Copy(Line, 1, Eq - 1);
      Value := Copy(Line, Eq + 1, MaxInt);
      if Key = 'SYSTEM' then Result.System := Value
      else if Key = 'USER' then Result.User := Value
      else if Key = 'PASSWORD' then Result.Password := Value
      else if Key = 'USER2' then Result.User2 := Value
      else if Key = 'PASSWORD2' then Result.Password2 := Value;
    end;
  finally
    CloseFile(F);
  end;
end;

const
  { Code page 1252 at 0x80 to 0x9F; the rest of the upper half is Latin-1. }
  Cp1252High: array[$80..$9F] of Word = (
    $20AC, $FFFD, $201A, $0192, $201E, $2026, $2020, $2021, $02C6, $2030, $0160,
    $2039, $0152, $FFFD, $017D, $FFFD, $FFFD, $2018, $2019, $201C, $201D, $2022,
    $2013, $2014, $02DC, $2122, $0161, $203A, $0153, $FFFD, $017E, $0178);

function Cp1252ToUtf8(const S: AnsiString): AnsiString;
var
  I: Integer;
  C: Word;
begin
  Result := '';
  for I := 1 to Length(S) do
  begin
    C := Ord(S[I]);
    if C < $20 then
    begin
      Result := Result + '\x' + IntToHex(C, 2);
      Continue;
    end;
    if (C >= $80) and (C <= $9F) then
      C := Cp1252High[C];
    if C < $80 then
      Result := Result + AnsiChar(C)
    else if C < $800 then
      Result := Result + AnsiChar($C0 or (C shr 6)) + AnsiChar($80 or (C and $3F))
    else
      Result := Result + AnsiChar($E0 or (C shr 12)) + AnsiChar($80 or ((C shr 6) and $3F)) +
        AnsiChar($80 or (C and $3F));
  end;
end;

function HexOf(P: Pointer; N: Integer): AnsiString;
var
  I: Integer;
begin
  Result := '';
  for I := 0 to N - 1 do
    Result := Result + IntToHex(PByte(P)[I], 2);
end;

function BcdToText(const B: TBcd): AnsiString;
var
  Places, I, Digit: Integer;
  Digits: AnsiString;
begin
  Places := B.SignSpecialPlaces and $3F;
  Digits := '';
  for I := 0 to B.Precision - 1 do
  begin
    if I mod 2 = 0 then
      Digit := B.Fraction[I div 2] shr 4
    else
      Digit := B.Fraction[I div 2] and $0F;
    Digits := Digits + AnsiChar(Ord('0') + Digit);
  end;
  while Length(Digits) < Places + 1 do
    Digits := '0' + Digits;
  if Places > 0 then
    Insert('.', Digits, Length(Digits) - Places + 1);
  while (Length(Digits) > 1) and (Digits[1] = '0') and (Digits[2] <> '.') do
    Delete(Digits, 1, 1);
  if (B.SignSpecialPlaces and $80) <> 0 then
    Digits := '-' + Digits;
  Result := Digits;
end;

function TextToBcd(const S: AnsiString): TBcd;
var
  I, N, Places: Integer;
  Negative, Seen: Boolean;
  Digits: AnsiString;
begin
  Result := Default(TBcd);
  Negative := (Length(S) > 0) and (S[1] = '-');
  Digits := '';
  Places := 0;
  Seen := False;
  for I := 1 to Length(S) do
    case S[I] of
      '0'..'9':
        begin
          Digits := Digits + S[I];
          if Seen then
            Inc(Places);
        end;
      '.': Seen := True;
    end;
  N := Length(Digits);
  Result.Precision := N;
  Result.SignSpecialPlaces := Places;
  if Negative then
    Result.SignSpecialPlaces := Result.SignSpecialPlaces or $80;
  for I := 0 to N - 1 do
    if I mod 2 = 0 then
      Result.Fraction[I div 2] := (Ord(Digits[I + 1]) - Ord('0')) shl 4
    else
      Result.Fraction[I div 2] := Result.Fraction[I div 2] or (Ord(Digits[I + 1]) - Ord('0'));
end;

function DayNumber(Y, M, D: Word): LongInt;
begin
  { A Delphi host's own numbering: TTimeStamp.Date counts 0001-01-01 as 1. }
  Result := DateTimeToTimeStamp(EncodeDate(Y, M, D)).Date;
end;

function DayNumberText(Day: LongInt): AnsiString;
var
  T: TTimeStamp;
begin
  T.Date := Day;
  T.Time := 0;
  Result := FormatDateTime('yyyy-mm-dd', TimeStampToDateTime(T));
end;

function TimeText(Ms: LongInt): AnsiString;
begin
  Result := Format('%.2d:%.2d:%.2d.%.3d', [Ms div 3600000, Ms div 60000 mod 60,
    Ms div 1000 mod 60, Ms mod 1000]);
end;

function TimeStampText(const T: TSQLTimeStamp): AnsiString;
begin
  Result := Format('%.4d-%.2d-%.2d %.2d:%.2d:%.2d.%.3d%.3d', [T.Year, T.Month, T.Day, T.Hour,
    T.Minute, T.Second, T.Fractions and $FFFF, T.Fractions shr 16]);
end;

function MakeTimeStamp(Y, Mo, D, H, Mi, S: Word; Micro: LongWord): TSQLTimeStamp;
begin
  Result.Year := Y;
  Result.Month := Mo;
  Result.Day := D;
  Result.Hour := H;
  Result.Minute := Mi;
  Result.Second := S;
  Result.Fractions := (Micro div 1000) or ((Micro mod 1000) shl 16);
end;

function FloatText(V: Double): AnsiString;
begin
  Result := FloatToStrF(V, ffGeneral, 17, 0, DefaultFormatSettings);
end;

end.

// The fixed table of Client Access entry points the driver binds by name.
//
// Rows are grouped by library in library-list order and, within a library,
// sorted by name without regard to case. A row's position is its entry index:
// wrappers, IsEntryBound and the error handlers identify entries by it, so the
// order is part of the driver's contract and must never change.
//
// This header is constant data only; the bound addresses live in the binding
// state of client_access.cc.
#ifndef DBX_BINDING_ENTRY_TABLE_H_
#define DBX_BINDING_ENTRY_TABLE_H_

#include <array>
#include <cstdint>
#include <string_view>

namespace dbx::ClientAccess {

inline constexpr int32_t kLibraryCount = 9;
inline constexpr int32_t kEntryCount = 363;

// Indices into the library list.
enum : int32_t {
  kLibCwbad = 0,
  kLibCwbco = 1,
  kLibCwbdb = 2,
  kLibCwbnl = 3,
  kLibCwbobj = 4,
  kLibCwbrc = 5,
  kLibCwbsoapi = 6,
  kLibCwbsv = 7,
  kLibCwbsy = 8,
};

// The Client Access library file names, in list order (Windows names; the
// loader maps them to the platform's own names, see platform::PlatformLibraryName).
inline constexpr std::array<const char*, kLibraryCount> kLibraryFileNames = {
    "cwbad.dll", "cwbco.dll",    "cwbdb.dll", "cwbnl.dll", "cwbobj.dll",
    "cwbrc.dll", "cwbsoapi.dll", "cwbsv.dll", "cwbsy.dll",
};

// Row flags: bit 0 set = optional (its absence never fails the binding).
inline constexpr uint32_t kRequired = 0;
inline constexpr uint32_t kOptional = 1;

struct EntryDefinition {
  int32_t library;
  const char* name;
  uint32_t flags;
};

// clang-format off
inline constexpr std::array<EntryDefinition, kEntryCount> kEntryDefinitions = {{
    // cwbad.dll
    {kLibCwbad, "cwbAD_GetClientVersion", kOptional},  // 0
    {kLibCwbad, "cwbAD_GetProductFixLevel", kOptional},  // 1
    // cwbco.dll
    {kLibCwbco, "cwbCO_CanModifyDefaultUserMode", kOptional},  // 2
    {kLibCwbco, "cwbCO_CanModifyIPAddress", kOptional},  // 3
    {kLibCwbco, "cwbCO_CanModifyIPAddressLookupMode", kOptional},  // 4
    {kLibCwbco, "cwbCO_CanModifyPersistenceMode", kOptional},  // 5
    {kLibCwbco, "cwbCO_CanModifyPortLookupMode", kOptional},  // 6
    {kLibCwbco, "cwbCO_CanModifyUseSecureSockets", kOptional},  // 7
    {kLibCwbco, "cwbCO_ChangePasswordA", kOptional},  // 8
    {kLibCwbco, "cwbCO_Connect", kOptional},  // 9
    {kLibCwbco, "cwbCO_CreateSystemA", kOptional},  // 10
    {kLibCwbco, "cwbCO_CreateSystemLikeA", kOptional},  // 11
    {kLibCwbco, "cwbCO_DeleteSystem", kOptional},  // 12
    {kLibCwbco, "cwbCO_Disconnect", kOptional},  // 13
    {kLibCwbco, "cwbCO_GetConnectTimeout", kOptional},  // 14
    {kLibCwbco, "cwbCO_GetDefaultSysNameA", kOptional},  // 15
    {kLibCwbco, "cwbCO_GetDefaultUserMode", kOptional},  // 16
    {kLibCwbco, "cwbCO_GetDescriptionA", kOptional},  // 17
    {kLibCwbco, "cwbCO_GetFailedSignons", kOptional},  // 18
    {kLibCwbco, "cwbCO_GetHostCCSID", kOptional},  // 19
    {kLibCwbco, "cwbCO_GetHostVersionEx", kOptional},  // 20
    {kLibCwbco, "cwbCO_GetIPAddressA", kOptional},  // 21
    {kLibCwbco, "cwbCO_GetIPAddressLookupMode", kOptional},  // 22
    {kLibCwbco, "cwbCO_GetPasswordExpireDate", kOptional},  // 23
    {kLibCwbco, "cwbCO_GetPersistenceMode", kOptional},  // 24
    {kLibCwbco, "cwbCO_GetPortLookupMode", kOptional},  // 25
    {kLibCwbco, "cwbCO_GetPrevSignonDate", kOptional},  // 26
    {kLibCwbco, "cwbCO_GetPromptMode", kOptional},  // 27
    {kLibCwbco, "cwbCO_GetSignonDate", kOptional},  // 28
    {kLibCwbco, "cwbCO_GetSystemNameA", kOptional},  // 29
    {kLibCwbco, "cwbCO_GetUserIDExA", kOptional},  // 30
    {kLibCwbco, "cwbCO_GetValidateMode", kOptional},  // 31
    {kLibCwbco, "cwbCO_GetWindowHandle", kOptional},  // 32
    {kLibCwbco, "cwbCO_HasSignedOn", kOptional},  // 33
    {kLibCwbco, "cwbCO_IsConnected", kOptional},  // 34
    {kLibCwbco, "cwbCO_IsSecureSockets", kOptional},  // 35
    {kLibCwbco, "cwbCO_SetConnectTimeout", kOptional},  // 36
    {kLibCwbco, "cwbCO_SetDefaultUserMode", kOptional},  // 37
    {kLibCwbco, "cwbCO_SetIPAddressA", kOptional},  // 38
    {kLibCwbco, "cwbCO_SetIPAddressLookupMode", kOptional},  // 39
    {kLibCwbco, "cwbCO_SetPasswordA", kOptional},  // 40
    {kLibCwbco, "cwbCO_SetPersistenceMode", kOptional},  // 41
    {kLibCwbco, "cwbCO_SetPortLookupMode", kOptional},  // 42
    {kLibCwbco, "cwbCO_SetPromptMode", kOptional},  // 43
    {kLibCwbco, "cwbCO_SetUserIDExA", kOptional},  // 44
    {kLibCwbco, "cwbCO_SetValidateMode", kOptional},  // 45
    {kLibCwbco, "cwbCO_SetWindowHandle", kOptional},  // 46
    {kLibCwbco, "cwbCO_Signon", kOptional},  // 47
    {kLibCwbco, "cwbCO_UseSecureSockets", kOptional},  // 48
    {kLibCwbco, "cwbCO_Verify", kOptional},  // 49
    {kLibCwbco, "cwbCO_VerifyUserIDPasswordA", kOptional},  // 50
    // cwbdb.dll
    {kLibCwbdb, "cwbDB_AddLibraryToList", kOptional},  // 51
    {kLibCwbdb, "cwbDB_AddMember", kOptional},  // 52
    {kLibCwbdb, "cwbDB_ApplyAttributes", kRequired},  // 53
    {kLibCwbdb, "cwbDB_ClearMember", kOptional},  // 54
    {kLibCwbdb, "cwbDB_ClearPackage", kOptional},  // 55
    {kLibCwbdb, "cwbDB_Close", kRequired},  // 56
    {kLibCwbdb, "cwbDB_Commit", kRequired},  // 57
    {kLibCwbdb, "cwbDB_ConnectA", kOptional},  // 58
    {kLibCwbdb, "cwbDB_CreateCatalogRequestHandle", kOptional},  // 59
    {kLibCwbdb, "cwbDB_CreateConnectionHandleA", kRequired},  // 60
    {kLibCwbdb, "cwbDB_CreateConnectionHandleEx", kOptional},  // 61
    {kLibCwbdb, "cwbDB_CreateDataFormatHandle", kRequired},  // 62
    {kLibCwbdb, "cwbDB_CreateDataHandle", kRequired},  // 63
    {kLibCwbdb, "cwbDB_CreateDuplicateFile", kOptional},  // 64
    {kLibCwbdb, "cwbDB_CreateNDBRequestHandle", kOptional},  // 65
    {kLibCwbdb, "cwbDB_CreatePackage", kOptional},  // 66
    {kLibCwbdb, "cwbDB_CreateParameterMarkerFormatHandle", kRequired},  // 67
    {kLibCwbdb, "cwbDB_CreateSourcePhysicalFile", kOptional},  // 68
    {kLibCwbdb, "cwbDB_CreateSQLRequestHandle", kRequired},  // 69
    {kLibCwbdb, "cwbDB_DeleteCatalogRequestHandle", kOptional},  // 70
    {kLibCwbdb, "cwbDB_DeleteConnectionHandle", kRequired},  // 71
    {kLibCwbdb, "cwbDB_DeleteDataFormatHandle", kRequired},  // 72
    {kLibCwbdb, "cwbDB_DeleteDataHandle", kRequired},  // 73
    {kLibCwbdb, "cwbDB_DeleteFile", kOptional},  // 74
    {kLibCwbdb, "cwbDB_DeleteNDBRequestHandle", kOptional},  // 75
    {kLibCwbdb, "cwbDB_DeletePackage", kOptional},  // 76
    {kLibCwbdb, "cwbDB_DeleteParameterMarkerFormatHandle", kRequired},  // 77
    {kLibCwbdb, "cwbDB_DeleteSQLRequestHandle", kRequired},  // 78
    {kLibCwbdb, "cwbDB_Describe", kRequired},  // 79
    {kLibCwbdb, "cwbDB_DescribeParameterMarkers", kRequired},  // 80
    {kLibCwbdb, "cwbDB_DynamicStreamFetchA", kOptional},  // 81
    {kLibCwbdb, "cwbDB_EndStreamFetch", kOptional},  // 82
    {kLibCwbdb, "cwbDB_Execute", kRequired},  // 83
    {kLibCwbdb, "cwbDB_ExecuteImmediate", kOptional},  // 84
    {kLibCwbdb, "cwbDB_ExtendedDynamicStreamFetchA", kOptional},  // 85
    {kLibCwbdb, "cwbDB_Fetch", kRequired},  // 86
    {kLibCwbdb, "cwbDB_GetBaseColumnName", kOptional},  // 87
    {kLibCwbdb, "cwbDB_GetBaseSchemaName", kOptional},  // 88
    {kLibCwbdb, "cwbDB_GetBaseTableName", kOptional},  // 89
    {kLibCwbdb, "cwbDB_GetColumnCCSID", kRequired},  // 90
    {kLibCwbdb, "cwbDB_GetColumnCount", kRequired},  // 91
    {kLibCwbdb, "cwbDB_GetColumnLength", kRequired},  // 92
    {kLibCwbdb, "cwbDB_GetColumnName", kRequired},  // 93
    {kLibCwbdb, "cwbDB_GetColumnPrecision", kRequired},  // 94
    {kLibCwbdb, "cwbDB_GetColumnScale", kRequired},  // 95
    {kLibCwbdb, "cwbDB_GetColumnType", kRequired},  // 96
    {kLibCwbdb, "cwbDB_GetCommitmentControl", kRequired},  // 97
    {kLibCwbdb, "cwbDB_GetConversionIndicator", kRequired},  // 98
    {kLibCwbdb, "cwbDB_GetData", kRequired},  // 99
    {kLibCwbdb, "cwbDB_GetDataLength", kRequired},  // 100
    {kLibCwbdb, "cwbDB_GetDataPointer", kRequired},  // 101
    {kLibCwbdb, "cwbDB_GetDateFormat", kOptional},  // 102
    {kLibCwbdb, "cwbDB_GetDateSeparator", kOptional},  // 103
    {kLibCwbdb, "cwbDB_GetDecimalSeparator", kOptional},  // 104
    {kLibCwbdb, "cwbDB_GetExtendedColumnInfo", kOptional},  // 105
    {kLibCwbdb, "cwbDB_GetIgnoreDecimalDataError", kOptional},  // 106
    {kLibCwbdb, "cwbDB_GetLabelName", kOptional},  // 107
    {kLibCwbdb, "cwbDB_GetLOBLocator", kOptional},  // 108
    {kLibCwbdb, "cwbDB_GetLOBMaxSize", kOptional},  // 109
    {kLibCwbdb, "cwbDB_GetNamingConvention", kOptional},  // 110
    {kLibCwbdb, "cwbDB_GetParameterCCSID", kRequired},  // 111
    {kLibCwbdb, "cwbDB_GetParameterCount", kRequired},  // 112
    {kLibCwbdb, "cwbDB_GetParameterDirection", kOptional},  // 113
    {kLibCwbdb, "cwbDB_GetParameterLength", kRequired},  // 114
    {kLibCwbdb, "cwbDB_GetParameterName", kOptional},  // 115
    {kLibCwbdb, "cwbDB_GetParameterPrecision", kRequired},  // 116
    {kLibCwbdb, "cwbDB_GetParameterScale", kRequired},  // 117
    {kLibCwbdb, "cwbDB_GetParameterType", kRequired},  // 118
    {kLibCwbdb, "cwbDB_GetRelationalDBName", kOptional},  // 119
    {kLibCwbdb, "cwbDB_GetRowSize", kRequired},  // 120
    {kLibCwbdb, "cwbDB_GetServerFunctionalLevel", kOptional},  // 121
    {kLibCwbdb, "cwbDB_GetSizeOfInputParameters", kRequired},  // 122
    {kLibCwbdb, "cwbDB_GetSizeOfOutputParameters", kRequired},  // 123
    {kLibCwbdb, "cwbDB_GetSizeOfParameters", kOptional},  // 124
    {kLibCwbdb, "cwbDB_GetTimeFormat", kOptional},  // 125
    {kLibCwbdb, "cwbDB_GetTimeSeparator", kOptional},  // 126
    {kLibCwbdb, "cwbDB_IsParameterInput", kRequired},  // 127
    {kLibCwbdb, "cwbDB_IsParameterInputOutput", kRequired},  // 128
    {kLibCwbdb, "cwbDB_MoreStreamData", kOptional},  // 129
    {kLibCwbdb, "cwbDB_Open", kRequired},  // 130
    {kLibCwbdb, "cwbDB_OpenDescribeFetch", kOptional},  // 131
    {kLibCwbdb, "cwbDB_OverrideFile", kOptional},  // 132
    {kLibCwbdb, "cwbDB_Prepare", kRequired},  // 133
    {kLibCwbdb, "cwbDB_PrepareDescribe", kRequired},  // 134
    {kLibCwbdb, "cwbDB_PrepareDescribeOpenFetch", kOptional},  // 135
    {kLibCwbdb, "cwbDB_RemoveMember", kOptional},  // 136
    {kLibCwbdb, "cwbDB_RemoveOverride", kOptional},  // 137
    {kLibCwbdb, "cwbDB_RetrieveFieldInformation", kOptional},  // 138
    {kLibCwbdb, "cwbDB_RetrieveFileInformation", kOptional},  // 139
    {kLibCwbdb, "cwbDB_RetrieveForeignKeyInformation", kOptional},  // 140
    {kLibCwbdb, "cwbDB_RetrieveIndexInformation", kOptional},  // 141
    {kLibCwbdb, "cwbDB_RetrieveLibraryInformation", kOptional},  // 142
    {kLibCwbdb, "cwbDB_RetrieveLOBData", kOptional},  // 143
    {kLibCwbdb, "cwbDB_RetrieveMemberInformation", kOptional},  // 144
    {kLibCwbdb, "cwbDB_RetrievePackageStatementInformation", kOptional},  // 145
    {kLibCwbdb, "cwbDB_RetrievePrimaryKeyInformation", kOptional},  // 146
    {kLibCwbdb, "cwbDB_RetrieveRDBInformation", kOptional},  // 147
    {kLibCwbdb, "cwbDB_RetrieveRecordFormatInformation", kOptional},  // 148
    {kLibCwbdb, "cwbDB_RetrieveSpecialColumnInformation", kOptional},  // 149
    {kLibCwbdb, "cwbDB_RetrieveSQLPackageInformation", kOptional},  // 150
    {kLibCwbdb, "cwbDB_ReturnData", kRequired},  // 151
    {kLibCwbdb, "cwbDB_ReturnDataFormat", kRequired},  // 152
    {kLibCwbdb, "cwbDB_ReturnExtendedDataFormat", kOptional},  // 153
    {kLibCwbdb, "cwbDB_ReturnHostErrorInfo", kRequired},  // 154
    {kLibCwbdb, "cwbDB_ReturnParameterMarkerFormat", kRequired},  // 155
    {kLibCwbdb, "cwbDB_ReturnSQLCA", kRequired},  // 156
    {kLibCwbdb, "cwbDB_Rollback", kRequired},  // 157
    {kLibCwbdb, "cwbDB_SetAddLibraryNameA", kOptional},  // 158
    {kLibCwbdb, "cwbDB_SetAddLibraryPosition", kOptional},  // 159
    {kLibCwbdb, "cwbDB_SetAllowAddStatementToPackage", kOptional},  // 160
    {kLibCwbdb, "cwbDB_SetAmbiguousSelectOption", kOptional},  // 161
    {kLibCwbdb, "cwbDB_SetAuthority", kOptional},  // 162
    {kLibCwbdb, "cwbDB_SetAutoCommit", kOptional},  // 163
    {kLibCwbdb, "cwbDB_SetBaseFileA", kOptional},  // 164
    {kLibCwbdb, "cwbDB_SetBlockCount", kRequired},  // 165
    {kLibCwbdb, "cwbDB_SetClientColumnToNumeric", kOptional},  // 166
    {kLibCwbdb, "cwbDB_SetClientColumnToString", kOptional},  // 167
    {kLibCwbdb, "cwbDB_SetClientDataCCSID", kRequired},  // 168
    {kLibCwbdb, "cwbDB_SetClientHostErrorCCSID", kRequired},  // 169
    {kLibCwbdb, "cwbDB_SetClientInputCCSID", kRequired},  // 170
    {kLibCwbdb, "cwbDB_SetClientParameterToNumeric", kOptional},  // 171
    {kLibCwbdb, "cwbDB_SetClientParameterToString", kOptional},  // 172
    {kLibCwbdb, "cwbDB_SetCommitmentControl", kRequired},  // 173
    {kLibCwbdb, "cwbDB_SetConversionIndicator", kRequired},  // 174
    {kLibCwbdb, "cwbDB_SetConvert65535", kOptional},  // 175
    {kLibCwbdb, "cwbDB_SetCursorNameA", kRequired},  // 176
    {kLibCwbdb, "cwbDB_SetCursorReuse", kOptional},  // 177
    {kLibCwbdb, "cwbDB_SetDateFormat", kRequired},  // 178
    {kLibCwbdb, "cwbDB_SetDateSeparator", kOptional},  // 179
    {kLibCwbdb, "cwbDB_SetDecimalSeparator", kOptional},  // 180
    {kLibCwbdb, "cwbDB_SetDefaultSQLLibraryNameA", kOptional},  // 181
    {kLibCwbdb, "cwbDB_SetDescribeOption", kRequired},  // 182
    {kLibCwbdb, "cwbDB_SetExtendedDataFormat", kOptional},  // 183
    {kLibCwbdb, "cwbDB_SetFetchScrollOptions", kOptional},  // 184
    {kLibCwbdb, "cwbDB_SetFieldNameA", kOptional},  // 185
    {kLibCwbdb, "cwbDB_SetFileAttributes", kOptional},  // 186
    {kLibCwbdb, "cwbDB_SetFileInfoOrdering", kOptional},  // 187
    {kLibCwbdb, "cwbDB_SetFileNameA", kOptional},  // 188
    {kLibCwbdb, "cwbDB_SetFileTextA", kOptional},  // 189
    {kLibCwbdb, "cwbDB_SetFileType", kOptional},  // 190
    {kLibCwbdb, "cwbDB_SetForeignKeyFileNameA", kOptional},  // 191
    {kLibCwbdb, "cwbDB_SetForeignKeyLibNameA", kOptional},  // 192
    {kLibCwbdb, "cwbDB_SetFormatNameA", kOptional},  // 193
    {kLibCwbdb, "cwbDB_SetHoldIndicator", kRequired},  // 194
    {kLibCwbdb, "cwbDB_SetIgnoreDecimalDataError", kOptional},  // 195
    {kLibCwbdb, "cwbDB_SetIndexType", kOptional},  // 196
    {kLibCwbdb, "cwbDB_SetLibraryNameA", kOptional},  // 197
    {kLibCwbdb, "cwbDB_SetLOBFieldThreshold", kOptional},  // 198
    {kLibCwbdb, "cwbDB_SetLongFileNameA", kOptional},  // 199
    {kLibCwbdb, "cwbDB_SetMaximumMembers", kOptional},  // 200
    {kLibCwbdb, "cwbDB_SetMemberNameA", kOptional},  // 201
    {kLibCwbdb, "cwbDB_SetMemberTextA", kOptional},  // 202
    {kLibCwbdb, "cwbDB_SetNamingConvention", kRequired},  // 203
    {kLibCwbdb, "cwbDB_SetNLSSA", kOptional},  // 204
    {kLibCwbdb, "cwbDB_SetNullable", kOptional},  // 205
    {kLibCwbdb, "cwbDB_SetOverrideInformationA", kOptional},  // 206
    {kLibCwbdb, "cwbDB_SetPackageNameA", kOptional},  // 207
    {kLibCwbdb, "cwbDB_SetParameterMarkerBlock", kOptional},  // 208
    {kLibCwbdb, "cwbDB_SetParameterMarkers", kRequired},  // 209
    {kLibCwbdb, "cwbDB_SetPatternMatching", kOptional},  // 210
    {kLibCwbdb, "cwbDB_SetPrepareOption", kOptional},  // 211
    {kLibCwbdb, "cwbDB_SetPrimaryKeyFileNameA", kOptional},  // 212
    {kLibCwbdb, "cwbDB_SetPrimaryKeyLibNameA", kOptional},  // 213
    {kLibCwbdb, "cwbDB_SetQueryTimeoutValue", kOptional},  // 214
    {kLibCwbdb, "cwbDB_SetRDBNameA", kOptional},  // 215
    {kLibCwbdb, "cwbDB_SetRecordLength", kOptional},  // 216
    {kLibCwbdb, "cwbDB_SetRelationalDBNameA", kOptional},  // 217
    {kLibCwbdb, "cwbDB_SetScrollableCursor", kOptional},  // 218
    {kLibCwbdb, "cwbDB_SetStatementNameA", kRequired},  // 219
    {kLibCwbdb, "cwbDB_SetStatementText", kRequired},  // 220
    {kLibCwbdb, "cwbDB_SetStatementType", kOptional},  // 221
    {kLibCwbdb, "cwbDB_SetStaticCursorResultSetThreshold", kOptional},  // 222
    {kLibCwbdb, "cwbDB_SetStreamFetchSyncCount", kOptional},  // 223
    {kLibCwbdb, "cwbDB_SetTimeFormat", kRequired},  // 224
    {kLibCwbdb, "cwbDB_SetTimeSeparator", kOptional},  // 225
    {kLibCwbdb, "cwbDB_StartServer", kRequired},  // 226
    {kLibCwbdb, "cwbDB_StartServerDetailed", kRequired},  // 227
    {kLibCwbdb, "cwbDB_StopServer", kRequired},  // 228
    {kLibCwbdb, "cwbDB_StoreRequestParameters", kRequired},  // 229
    {kLibCwbdb, "cwbDB_WriteLOBData", kOptional},  // 230
    // cwbnl.dll
    {kLibCwbnl, "cwbNL_CCSIDToCodePage", kOptional},  // 231
    {kLibCwbnl, "cwbNL_CodePageToCCSID", kOptional},  // 232
    {kLibCwbnl, "cwbNL_Convert", kOptional},  // 233
    {kLibCwbnl, "cwbNL_ConvertCodePages", kRequired},  // 234
    {kLibCwbnl, "cwbNL_CreateConverter", kOptional},  // 235
    {kLibCwbnl, "cwbNL_DeleteConverter", kOptional},  // 236
    {kLibCwbnl, "cwbNL_GetANSICodePage", kRequired},  // 237
    {kLibCwbnl, "cwbNL_GetCodePage", kOptional},  // 238
    {kLibCwbnl, "cwbNL_GetHostCCSID", kOptional},  // 239
    // cwbobj.dll
    {kLibCwbobj, "cwbOBJ_AnalyzeSplFData", kOptional},  // 240
    {kLibCwbobj, "cwbOBJ_AnswerSplFMsgA", kOptional},  // 241
    {kLibCwbobj, "cwbOBJ_CallExitPgmForSplF", kOptional},  // 242
    {kLibCwbobj, "cwbOBJ_CloseList", kOptional},  // 243
    {kLibCwbobj, "cwbOBJ_CloseNewSplF", kOptional},  // 244
    {kLibCwbobj, "cwbOBJ_CloseNewSplFAndGetHandle", kOptional},  // 245
    {kLibCwbobj, "cwbOBJ_CloseResource", kOptional},  // 246
    {kLibCwbobj, "cwbOBJ_CloseSplF", kOptional},  // 247
    {kLibCwbobj, "cwbOBJ_CopyObjHandle", kOptional},  // 248
    {kLibCwbobj, "cwbOBJ_CopyParmObjHandle", kOptional},  // 249
    {kLibCwbobj, "cwbOBJ_CreateListHandleA", kOptional},  // 250
    {kLibCwbobj, "cwbOBJ_CreateNewSplFA", kOptional},  // 251
    {kLibCwbobj, "cwbOBJ_CreateParmObjHandle", kOptional},  // 252
    {kLibCwbobj, "cwbOBJ_CreateResourceHandleA", kOptional},  // 253
    {kLibCwbobj, "cwbOBJ_CreateSplFHandleA", kOptional},  // 254
    {kLibCwbobj, "cwbOBJ_CreateSplFHandleExA", kOptional},  // 255
    {kLibCwbobj, "cwbOBJ_DeleteListHandle", kOptional},  // 256
    {kLibCwbobj, "cwbOBJ_DeleteObjHandle", kOptional},  // 257
    {kLibCwbobj, "cwbOBJ_DeleteParmObjHandle", kOptional},  // 258
    {kLibCwbobj, "cwbOBJ_DeleteSplF", kOptional},  // 259
    {kLibCwbobj, "cwbOBJ_DisplayResourceA", kOptional},  // 260
    {kLibCwbobj, "cwbOBJ_DisplaySplFA", kOptional},  // 261
    {kLibCwbobj, "cwbOBJ_DropConnections", kOptional},  // 262
    {kLibCwbobj, "cwbOBJ_EndWriter", kOptional},  // 263
    {kLibCwbobj, "cwbOBJ_GetListSize", kOptional},  // 264
    {kLibCwbobj, "cwbOBJ_GetNPServerAttrA", kOptional},  // 265
    {kLibCwbobj, "cwbOBJ_GetObjAttrA", kOptional},  // 266
    {kLibCwbobj, "cwbOBJ_GetObjAttrsA", kOptional},  // 267
    {kLibCwbobj, "cwbOBJ_GetObjHandle", kOptional},  // 268
    {kLibCwbobj, "cwbOBJ_GetObjHandleFromID", kOptional},  // 269
    {kLibCwbobj, "cwbOBJ_GetObjID", kOptional},  // 270
    {kLibCwbobj, "cwbOBJ_GetParameterA", kOptional},  // 271
    {kLibCwbobj, "cwbOBJ_GetSplFHandleFromNewSplF", kOptional},  // 272
    {kLibCwbobj, "cwbOBJ_GetSplFMsgAttrA", kOptional},  // 273
    {kLibCwbobj, "cwbOBJ_HoldOutputQueue", kOptional},  // 274
    {kLibCwbobj, "cwbOBJ_HoldSplF", kOptional},  // 275
    {kLibCwbobj, "cwbOBJ_IsViewerAvailable", kOptional},  // 276
    {kLibCwbobj, "cwbOBJ_MoveSplF", kOptional},  // 277
    {kLibCwbobj, "cwbOBJ_OpenList", kOptional},  // 278
    {kLibCwbobj, "cwbOBJ_OpenResource", kOptional},  // 279
    {kLibCwbobj, "cwbOBJ_OpenResourceForSplFA", kOptional},  // 280
    {kLibCwbobj, "cwbOBJ_OpenSplF", kOptional},  // 281
    {kLibCwbobj, "cwbOBJ_OpenSplFEx", kOptional},  // 282
    {kLibCwbobj, "cwbOBJ_PurgeOutputQueue", kOptional},  // 283
    {kLibCwbobj, "cwbOBJ_ReadResource", kOptional},  // 284
    {kLibCwbobj, "cwbOBJ_ReadSplF", kOptional},  // 285
    {kLibCwbobj, "cwbOBJ_RefreshObj", kOptional},  // 286
    {kLibCwbobj, "cwbOBJ_ReleaseOutputQueue", kOptional},  // 287
    {kLibCwbobj, "cwbOBJ_ReleaseSplF", kOptional},  // 288
    {kLibCwbobj, "cwbOBJ_ResetListAttrsToRetrieve", kOptional},  // 289
    {kLibCwbobj, "cwbOBJ_ResetListFilter", kOptional},  // 290
    {kLibCwbobj, "cwbOBJ_SeekResource", kOptional},  // 291
    {kLibCwbobj, "cwbOBJ_SeekSplF", kOptional},  // 292
    {kLibCwbobj, "cwbOBJ_SendNetSplF", kOptional},  // 293
    {kLibCwbobj, "cwbOBJ_SendTCPSplF", kOptional},  // 294
    {kLibCwbobj, "cwbOBJ_SetConnectionsToKeepA", kOptional},  // 295
    {kLibCwbobj, "cwbOBJ_SetListAttrsToRetrieve", kOptional},  // 296
    {kLibCwbobj, "cwbOBJ_SetListFilter", kOptional},  // 297
    {kLibCwbobj, "cwbOBJ_SetListFilterWithSplF", kOptional},  // 298
    {kLibCwbobj, "cwbOBJ_SetObjAttrs", kOptional},  // 299
    {kLibCwbobj, "cwbOBJ_SetParameterA", kOptional},  // 300
    {kLibCwbobj, "cwbOBJ_StartWriter", kOptional},  // 301
    {kLibCwbobj, "cwbOBJ_WriteNewSplF", kOptional},  // 302
    // cwbrc.dll
    {kLibCwbrc, "cwbRC_AddParmA", kOptional},  // 303
    {kLibCwbrc, "cwbRC_CallPgm", kOptional},  // 304
    {kLibCwbrc, "cwbRC_CreatePgmA", kOptional},  // 305
    {kLibCwbrc, "cwbRC_DeletePgm", kOptional},  // 306
    {kLibCwbrc, "cwbRC_GetClientCCSID", kOptional},  // 307
    {kLibCwbrc, "cwbRC_GetHostCCSID", kOptional},  // 308
    {kLibCwbrc, "cwbRC_GetLibNameA", kOptional},  // 309
    {kLibCwbrc, "cwbRC_GetParm", kOptional},  // 310
    {kLibCwbrc, "cwbRC_GetParmCount", kOptional},  // 311
    {kLibCwbrc, "cwbRC_GetPgmNameA", kOptional},  // 312
    {kLibCwbrc, "cwbRC_GetSysNameA", kOptional},  // 313
    {kLibCwbrc, "cwbRC_RunCmdA", kOptional},  // 314
    {kLibCwbrc, "cwbRC_SetLibNameA", kOptional},  // 315
    {kLibCwbrc, "cwbRC_SetParm", kOptional},  // 316
    {kLibCwbrc, "cwbRC_SetPgmNameA", kOptional},  // 317
    {kLibCwbrc, "cwbRC_StartSysA", kOptional},  // 318
    {kLibCwbrc, "cwbRC_StartSysExA", kOptional},  // 319
    {kLibCwbrc, "cwbRC_StopSys", kOptional},  // 320
    // cwbsoapi.dll
    {kLibCwbsoapi, "CWBSO_CloseList", kOptional},  // 321
    {kLibCwbsoapi, "CWBSO_CopyObjHandle", kOptional},  // 322
    {kLibCwbsoapi, "CWBSO_CreateErrorHandle", kOptional},  // 323
    {kLibCwbsoapi, "CWBSO_CreateListHandle", kOptional},  // 324
    {kLibCwbsoapi, "CWBSO_CreateListHandleEx", kOptional},  // 325
    {kLibCwbsoapi, "CWBSO_CreateObjHandle", kOptional},  // 326
    {kLibCwbsoapi, "CWBSO_CreateParmObjHandle", kOptional},  // 327
    {kLibCwbsoapi, "CWBSO_DeleteErrorHandle", kOptional},  // 328
    {kLibCwbsoapi, "CWBSO_DeleteListHandle", kOptional},  // 329
    {kLibCwbsoapi, "CWBSO_DeleteObjHandle", kOptional},  // 330
    {kLibCwbsoapi, "CWBSO_DeleteParmObjHandle", kOptional},  // 331
    {kLibCwbsoapi, "CWBSO_DisallowListActions", kOptional},  // 332
    {kLibCwbsoapi, "CWBSO_DisallowListFilter", kOptional},  // 333
    {kLibCwbsoapi, "CWBSO_DisplayErrMsg", kOptional},  // 334
    {kLibCwbsoapi, "CWBSO_DisplayList", kOptional},  // 335
    {kLibCwbsoapi, "CWBSO_DisplayObjAttr", kOptional},  // 336
    {kLibCwbsoapi, "CWBSO_DisplaySplf", kOptional},  // 337
    {kLibCwbsoapi, "CWBSO_GetErrMsgText", kOptional},  // 338
    {kLibCwbsoapi, "CWBSO_GetListSize", kOptional},  // 339
    {kLibCwbsoapi, "CWBSO_GetObjAttr", kOptional},  // 340
    {kLibCwbsoapi, "CWBSO_GetObjHandle", kOptional},  // 341
    {kLibCwbsoapi, "CWBSO_OpenList", kOptional},  // 342
    {kLibCwbsoapi, "CWBSO_ReadListProfile", kOptional},  // 343
    {kLibCwbsoapi, "CWBSO_RefreshObj", kOptional},  // 344
    {kLibCwbsoapi, "CWBSO_ResetParmObj", kOptional},  // 345
    {kLibCwbsoapi, "CWBSO_SetListFilter", kOptional},  // 346
    {kLibCwbsoapi, "CWBSO_SetListProfile", kOptional},  // 347
    {kLibCwbsoapi, "CWBSO_SetListSortFields", kOptional},  // 348
    {kLibCwbsoapi, "CWBSO_SetListTitle", kOptional},  // 349
    {kLibCwbsoapi, "CWBSO_SetObjAttr", kOptional},  // 350
    {kLibCwbsoapi, "CWBSO_SetParameter", kOptional},  // 351
    {kLibCwbsoapi, "CWBSO_WaitForObj", kOptional},  // 352
    {kLibCwbsoapi, "CWBSO_WriteListProfile", kOptional},  // 353
    // cwbsv.dll
    {kLibCwbsv, "cwbSV_CreateErrHandle", kRequired},  // 354
    {kLibCwbsv, "cwbSV_DeleteErrHandle", kRequired},  // 355
    {kLibCwbsv, "cwbSV_GetErrCount", kRequired},  // 356
    {kLibCwbsv, "cwbSV_GetErrTextIndexed", kRequired},  // 357
    // cwbsy.dll
    {kLibCwbsy, "cwbSY_CreateSecurityObj", kRequired},  // 358
    {kLibCwbsy, "cwbSY_DeleteSecurityObj", kRequired},  // 359
    {kLibCwbsy, "cwbSY_GetUserIDA", kRequired},  // 360
    {kLibCwbsy, "cwbSY_LogonUserA", kRequired},  // 361
    {kLibCwbsy, "cwbSY_SetSysA", kRequired},  // 362
}};
// clang-format on

// The entry index of `name` (exact spelling), or -1 when the table has no such row.
constexpr int32_t EntryIndexOf(std::string_view name) {
  for (int32_t i = 0; i < kEntryCount; ++i) {
    if (name == kEntryDefinitions[i].name) return i;
  }
  return -1;
}

}  // namespace dbx::ClientAccess

#endif  // DBX_BINDING_ENTRY_TABLE_H_

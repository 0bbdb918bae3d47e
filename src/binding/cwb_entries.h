// X-macro lists of the Client Access entries that have a C shape in
// include/cwb/cwb.h. Each list calls X(name) once per entry, in table order.
//
// DBX_CWB_WRAPPED_ENTRIES: the 137 entries the driver calls; each gets a
// checked wrapper of the same name in namespace dbx::ClientAccess.
// DBX_CWB_BOUND_ONLY_ENTRIES: entries that are bound (required rows) but never
// called; they have no wrapper.
#ifndef DBX_BINDING_CWB_ENTRIES_H_
#define DBX_BINDING_CWB_ENTRIES_H_

// clang-format off
#define DBX_CWB_WRAPPED_ENTRIES(X) \
  X(cwbAD_GetClientVersion) \
  X(cwbCO_Connect) \
  X(cwbCO_CreateSystemA) \
  X(cwbCO_DeleteSystem) \
  X(cwbCO_Disconnect) \
  X(cwbCO_GetDefaultSysNameA) \
  X(cwbCO_GetUserIDExA) \
  X(cwbCO_SetPasswordA) \
  X(cwbCO_SetPromptMode) \
  X(cwbCO_SetUserIDExA) \
  X(cwbDB_AddLibraryToList) \
  X(cwbDB_Close) \
  X(cwbDB_Commit) \
  X(cwbDB_CreateCatalogRequestHandle) \
  X(cwbDB_CreateConnectionHandleA) \
  X(cwbDB_CreateConnectionHandleEx) \
  X(cwbDB_CreateDataFormatHandle) \
  X(cwbDB_CreateDataHandle) \
  X(cwbDB_CreateNDBRequestHandle) \
  X(cwbDB_CreatePackage) \
  X(cwbDB_CreateParameterMarkerFormatHandle) \
  X(cwbDB_CreateSQLRequestHandle) \
  X(cwbDB_DeleteCatalogRequestHandle) \
  X(cwbDB_DeleteConnectionHandle) \
  X(cwbDB_DeleteDataFormatHandle) \
  X(cwbDB_DeleteDataHandle) \
  X(cwbDB_DeleteNDBRequestHandle) \
  X(cwbDB_DeleteParameterMarkerFormatHandle) \
  X(cwbDB_DeleteSQLRequestHandle) \
  X(cwbDB_Describe) \
  X(cwbDB_DescribeParameterMarkers) \
  X(cwbDB_Execute) \
  X(cwbDB_Fetch) \
  X(cwbDB_GetColumnCCSID) \
  X(cwbDB_GetColumnCount) \
  X(cwbDB_GetColumnLength) \
  X(cwbDB_GetColumnName) \
  X(cwbDB_GetColumnPrecision) \
  X(cwbDB_GetColumnScale) \
  X(cwbDB_GetColumnType) \
  X(cwbDB_GetData) \
  X(cwbDB_GetDataLength) \
  X(cwbDB_GetDataPointer) \
  X(cwbDB_GetLOBLocator) \
  X(cwbDB_GetLOBMaxSize) \
  X(cwbDB_GetParameterCCSID) \
  X(cwbDB_GetParameterCount) \
  X(cwbDB_GetParameterLength) \
  X(cwbDB_GetParameterName) \
  X(cwbDB_GetParameterPrecision) \
  X(cwbDB_GetParameterScale) \
  X(cwbDB_GetParameterType) \
  X(cwbDB_GetRowSize) \
  X(cwbDB_GetServerFunctionalLevel) \
  X(cwbDB_GetSizeOfInputParameters) \
  X(cwbDB_GetSizeOfParameters) \
  X(cwbDB_IsParameterInput) \
  X(cwbDB_IsParameterInputOutput) \
  X(cwbDB_Open) \
  X(cwbDB_PrepareDescribe) \
  X(cwbDB_RetrieveFieldInformation) \
  X(cwbDB_RetrieveFileInformation) \
  X(cwbDB_RetrieveForeignKeyInformation) \
  X(cwbDB_RetrieveIndexInformation) \
  X(cwbDB_RetrieveLibraryInformation) \
  X(cwbDB_RetrieveLOBData) \
  X(cwbDB_RetrieveMemberInformation) \
  X(cwbDB_RetrievePackageStatementInformation) \
  X(cwbDB_RetrievePrimaryKeyInformation) \
  X(cwbDB_RetrieveRDBInformation) \
  X(cwbDB_RetrieveRecordFormatInformation) \
  X(cwbDB_RetrieveSpecialColumnInformation) \
  X(cwbDB_RetrieveSQLPackageInformation) \
  X(cwbDB_ReturnData) \
  X(cwbDB_ReturnDataFormat) \
  X(cwbDB_ReturnHostErrorInfo) \
  X(cwbDB_ReturnParameterMarkerFormat) \
  X(cwbDB_ReturnSQLCA) \
  X(cwbDB_Rollback) \
  X(cwbDB_SetAddLibraryNameA) \
  X(cwbDB_SetAddLibraryPosition) \
  X(cwbDB_SetAmbiguousSelectOption) \
  X(cwbDB_SetAutoCommit) \
  X(cwbDB_SetBlockCount) \
  X(cwbDB_SetClientDataCCSID) \
  X(cwbDB_SetClientHostErrorCCSID) \
  X(cwbDB_SetClientInputCCSID) \
  X(cwbDB_SetCommitmentControl) \
  X(cwbDB_SetConversionIndicator) \
  X(cwbDB_SetCursorNameA) \
  X(cwbDB_SetCursorReuse) \
  X(cwbDB_SetDateFormat) \
  X(cwbDB_SetDefaultSQLLibraryNameA) \
  X(cwbDB_SetDescribeOption) \
  X(cwbDB_SetFieldNameA) \
  X(cwbDB_SetFileAttributes) \
  X(cwbDB_SetFileNameA) \
  X(cwbDB_SetFileType) \
  X(cwbDB_SetForeignKeyFileNameA) \
  X(cwbDB_SetForeignKeyLibNameA) \
  X(cwbDB_SetFormatNameA) \
  X(cwbDB_SetHoldIndicator) \
  X(cwbDB_SetLibraryNameA) \
  X(cwbDB_SetLOBFieldThreshold) \
  X(cwbDB_SetLongFileNameA) \
  X(cwbDB_SetMemberNameA) \
  X(cwbDB_SetNamingConvention) \
  X(cwbDB_SetNLSSA) \
  X(cwbDB_SetPackageNameA) \
  X(cwbDB_SetParameterMarkers) \
  X(cwbDB_SetPrepareOption) \
  X(cwbDB_SetPrimaryKeyFileNameA) \
  X(cwbDB_SetPrimaryKeyLibNameA) \
  X(cwbDB_SetQueryTimeoutValue) \
  X(cwbDB_SetRDBNameA) \
  X(cwbDB_SetStatementNameA) \
  X(cwbDB_SetStatementText) \
  X(cwbDB_SetTimeFormat) \
  X(cwbDB_StartServer) \
  X(cwbDB_StopServer) \
  X(cwbDB_StoreRequestParameters) \
  X(cwbDB_WriteLOBData) \
  X(cwbNL_CCSIDToCodePage) \
  X(cwbNL_CodePageToCCSID) \
  X(cwbNL_Convert) \
  X(cwbNL_CreateConverter) \
  X(cwbNL_DeleteConverter) \
  X(cwbNL_GetANSICodePage) \
  X(cwbSV_CreateErrHandle) \
  X(cwbSV_DeleteErrHandle) \
  X(cwbSV_GetErrCount) \
  X(cwbSV_GetErrTextIndexed) \
  X(cwbSY_CreateSecurityObj) \
  X(cwbSY_DeleteSecurityObj) \
  X(cwbSY_GetUserIDA) \
  X(cwbSY_LogonUserA) \
  X(cwbSY_SetSysA)

#define DBX_CWB_BOUND_ONLY_ENTRIES(X) \
  X(cwbDB_ApplyAttributes) \
  X(cwbDB_GetCommitmentControl) \
  X(cwbDB_GetConversionIndicator) \
  X(cwbDB_GetSizeOfOutputParameters) \
  X(cwbDB_Prepare) \
  X(cwbDB_StartServerDetailed) \
  X(cwbNL_ConvertCodePages)
// clang-format on

#endif  // DBX_BINDING_CWB_ENTRIES_H_

// cwbdb: data formats, parameter marker formats and data handles.
//
// A format handle holds the description the last server operation returned
// into it; the column and parameter entries answer from it with selector 1
// (host view) or 0 (SQL view).
#include <cstring>

#include "simulator/client/cwbdb_internal.h"

using namespace cwbsim;

namespace {

std::shared_ptr<FormatObject> NeedFormat(cwb_Handle fmt, bool is_param) {
  return Need<FormatObject>(fmt, is_param ? Kind::kParamFormat : Kind::kDataFormat);
}

const host::ItemDescription& Item(const FormatObject& f, uint32_t n, bool is_param) {
  if (n == 0 || n > f.items.size()) {
    Fail(CWB_RC_INVALID_COLUMN_POSITION,
         std::string(is_param ? "Parameter marker " : "Column ") + std::to_string(n) +
             " does not exist: the format has " + std::to_string(f.items.size()) + ".");
  }
  return f.items[n - 1];
}

void CheckSelector(uint16_t selector) {
  if (selector > 1) {
    Fail(CWB_RC_INVALID_PARAMETER,
         "Selector " + std::to_string(selector) + " is not valid (0 SQL view, 1 host view).");
  }
}

cwb_RC CreateFormat(const char* entry, cwb_Handle conn, cwb_Handle* fmt, bool is_param,
                    cwb_Handle E) {
  return RunEntry(entry, E, [&](Errors&) -> cwb_RC {
    if (fmt == nullptr) FailNull("format handle");
    *fmt = 0;
    Need<ConnectionObject>(conn, Kind::kConnection);
    auto f = std::make_shared<FormatObject>();
    f->is_param = is_param;
    *fmt = Registry::Get().Add(is_param ? Kind::kParamFormat : Kind::kDataFormat, f);
    return CWB_RC_OK;
  });
}

cwb_RC DeleteFormat(const char* entry, cwb_Handle fmt, bool is_param, cwb_Handle E) {
  return RunEntry(entry, E, [&](Errors&) -> cwb_RC {
    const Kind kind = is_param ? Kind::kParamFormat : Kind::kDataFormat;
    if (!Registry::Get().Remove(fmt, kind)) FailHandle(fmt, kind);
    return CWB_RC_OK;
  });
}

// A column or parameter attribute read by selector.
template <class Out, class Get>
cwb_RC Attribute(const char* entry, cwb_Handle fmt, bool is_param, uint16_t selector, uint32_t n,
                 Out* out, cwb_Handle E, Get&& get) {
  return RunEntry(entry, E, [&](Errors&) -> cwb_RC {
    auto f = NeedFormat(fmt, is_param);
    CheckSelector(selector);
    if (out == nullptr) FailNull("result");
    *out = static_cast<Out>(get(Item(*f, n, is_param).host, selector));
    return CWB_RC_OK;
  });
}

uint32_t TypeOf(const HostDescription& h, uint16_t sel) {
  return sel == 1 ? static_cast<uint32_t>(h.host_type) : h.sql_type;
}
uint32_t LengthOf(const HostDescription& h, uint16_t sel) {
  return sel == 1 ? h.host_length : h.sql_length;
}
// A parameter buffer has the layout of a row: at selector 1 a marker reports
// the bytes it takes there, which for a locator marker is the 4-byte locator
// (a locator column reports its LOB's maximum instead; its row space comes
// from selector 0).
uint32_t MarkerLengthOf(const HostDescription& h, uint16_t sel) {
  return sel == 1 ? h.RowBytes() : h.sql_length;
}
uint32_t PrecisionOf(const HostDescription& h, uint16_t) { return h.precision; }
uint32_t ScaleOf(const HostDescription& h, uint16_t) { return h.scale; }
uint32_t CcsidOf(const HostDescription& h, uint16_t) { return h.ccsid; }

cwb_RC Name(const char* entry, cwb_Handle fmt, bool is_param, uint32_t n, cwb_Handle data,
            cwb_Handle E) {
  return RunEntry(entry, E, [&](Errors&) -> cwb_RC {
    auto f = NeedFormat(fmt, is_param);
    auto d = Need<DataObject>(data, Kind::kData);
    Item(*f, n, is_param);
    const std::string& name = f->client_names[n - 1];
    d->bytes.assign(name.begin(), name.end());
    return CWB_RC_OK;
  });
}

}  // namespace

extern "C" {

CWB_EXPORT cwb_RC CWB_API cwbDB_CreateDataFormatHandle(cwb_Handle conn, cwb_Handle* fmt,
                                                       cwb_Handle E) {
  return CreateFormat("cwbDB_CreateDataFormatHandle", conn, fmt, false, E);
}
CWB_EXPORT cwb_RC CWB_API cwbDB_DeleteDataFormatHandle(cwb_Handle fmt, cwb_Handle E) {
  return DeleteFormat("cwbDB_DeleteDataFormatHandle", fmt, false, E);
}
CWB_EXPORT cwb_RC CWB_API cwbDB_CreateParameterMarkerFormatHandle(cwb_Handle conn, cwb_Handle* fmt,
                                                                  cwb_Handle E) {
  return CreateFormat("cwbDB_CreateParameterMarkerFormatHandle", conn, fmt, true, E);
}
CWB_EXPORT cwb_RC CWB_API cwbDB_DeleteParameterMarkerFormatHandle(cwb_Handle fmt, cwb_Handle E) {
  return DeleteFormat("cwbDB_DeleteParameterMarkerFormatHandle", fmt, true, E);
}

CWB_EXPORT cwb_RC CWB_API cwbDB_SetConversionIndicator(cwb_Handle fmt, uint16_t indicator,
                                                       cwb_Handle E) {
  return RunEntry("cwbDB_SetConversionIndicator", E, [&](Errors&) -> cwb_RC {
    Kind kind;
    auto f =
        Registry::Get().FindAny<FormatObject>(fmt, Kind::kDataFormat, Kind::kParamFormat, &kind);
    if (!f) FailHandle(fmt, Kind::kDataFormat);
    if (indicator != 0) {
      Fail(CWB_RC_INVALID_CONVERSION,
           "Only conversion indicator 0 (data in the host's format) is supported.");
    }
    f->conversion_indicator = indicator;
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbDB_GetConversionIndicator(cwb_Handle fmt, uint16_t* indicator,
                                                       cwb_Handle E) {
  return RunEntry("cwbDB_GetConversionIndicator", E, [&](Errors&) -> cwb_RC {
    Kind kind;
    auto f =
        Registry::Get().FindAny<FormatObject>(fmt, Kind::kDataFormat, Kind::kParamFormat, &kind);
    if (!f) FailHandle(fmt, Kind::kDataFormat);
    if (indicator == nullptr) FailNull("indicator");
    *indicator = f->conversion_indicator;
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbDB_GetColumnCount(cwb_Handle fmt, uint32_t* count, cwb_Handle E) {
  return RunEntry("cwbDB_GetColumnCount", E, [&](Errors&) -> cwb_RC {
    auto f = NeedFormat(fmt, false);
    if (count == nullptr) FailNull("count");
    *count = static_cast<uint32_t>(f->items.size());
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbDB_GetColumnName(cwb_Handle fmt, uint32_t column, cwb_Handle data,
                                              cwb_Handle E) {
  return Name("cwbDB_GetColumnName", fmt, false, column, data, E);
}
CWB_EXPORT cwb_RC CWB_API cwbDB_GetColumnType(cwb_Handle fmt, uint16_t selector, uint32_t column,
                                              uint16_t* type, cwb_Handle E) {
  return Attribute("cwbDB_GetColumnType", fmt, false, selector, column, type, E, TypeOf);
}
CWB_EXPORT cwb_RC CWB_API cwbDB_GetColumnLength(cwb_Handle fmt, uint16_t selector, uint32_t column,
                                                uint32_t* length, cwb_Handle E) {
  return Attribute("cwbDB_GetColumnLength", fmt, false, selector, column, length, E, LengthOf);
}
CWB_EXPORT cwb_RC CWB_API cwbDB_GetColumnPrecision(cwb_Handle fmt, uint16_t selector,
                                                   uint32_t column, uint16_t* precision,
                                                   cwb_Handle E) {
  return Attribute("cwbDB_GetColumnPrecision", fmt, false, selector, column, precision, E,
                   PrecisionOf);
}
CWB_EXPORT cwb_RC CWB_API cwbDB_GetColumnScale(cwb_Handle fmt, uint16_t selector, uint32_t column,
                                               uint16_t* scale, cwb_Handle E) {
  return Attribute("cwbDB_GetColumnScale", fmt, false, selector, column, scale, E, ScaleOf);
}
CWB_EXPORT cwb_RC CWB_API cwbDB_GetColumnCCSID(cwb_Handle fmt, uint16_t selector, uint32_t column,
                                               uint16_t* ccsid, cwb_Handle E) {
  return Attribute("cwbDB_GetColumnCCSID", fmt, false, selector, column, ccsid, E, CcsidOf);
}

CWB_EXPORT cwb_RC CWB_API cwbDB_GetRowSize(cwb_Handle fmt, uint16_t selector, uint32_t* size,
                                           cwb_Handle E) {
  return RunEntry("cwbDB_GetRowSize", E, [&](Errors&) -> cwb_RC {
    auto f = NeedFormat(fmt, false);
    CheckSelector(selector);
    if (size == nullptr) FailNull("size");
    uint32_t total = 0;
    for (const auto& item : f->items) {
      total += selector == 1 ? item.host.RowBytes() : item.host.sql_length;
    }
    *size = total;
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbDB_GetLOBMaxSize(cwb_Handle fmt, uint32_t column, uint32_t* size,
                                              cwb_Handle E) {
  return RunEntry("cwbDB_GetLOBMaxSize", E, [&](Errors&) -> cwb_RC {
    auto f = NeedFormat(fmt, false);
    if (size == nullptr) FailNull("size");
    *size = Item(*f, column, false).host.lob_max_length;
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbDB_GetParameterCount(cwb_Handle fmt, uint32_t* count, cwb_Handle E) {
  return RunEntry("cwbDB_GetParameterCount", E, [&](Errors&) -> cwb_RC {
    auto f = NeedFormat(fmt, true);
    if (count == nullptr) FailNull("count");
    *count = static_cast<uint32_t>(f->items.size());
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbDB_GetParameterName(cwb_Handle fmt, uint32_t marker, cwb_Handle data,
                                                 cwb_Handle E) {
  return Name("cwbDB_GetParameterName", fmt, true, marker, data, E);
}
CWB_EXPORT cwb_RC CWB_API cwbDB_GetParameterType(cwb_Handle fmt, uint16_t selector, uint32_t marker,
                                                 uint16_t* type, cwb_Handle E) {
  return Attribute("cwbDB_GetParameterType", fmt, true, selector, marker, type, E, TypeOf);
}
CWB_EXPORT cwb_RC CWB_API cwbDB_GetParameterLength(cwb_Handle fmt, uint16_t selector,
                                                   uint32_t marker, uint32_t* length,
                                                   cwb_Handle E) {
  return Attribute("cwbDB_GetParameterLength", fmt, true, selector, marker, length, E,
                   MarkerLengthOf);
}
CWB_EXPORT cwb_RC CWB_API cwbDB_GetParameterPrecision(cwb_Handle fmt, uint16_t selector,
                                                      uint32_t marker, uint16_t* precision,
                                                      cwb_Handle E) {
  return Attribute("cwbDB_GetParameterPrecision", fmt, true, selector, marker, precision, E,
                   PrecisionOf);
}
CWB_EXPORT cwb_RC CWB_API cwbDB_GetParameterScale(cwb_Handle fmt, uint16_t selector,
                                                  uint32_t marker, uint16_t* scale, cwb_Handle E) {
  return Attribute("cwbDB_GetParameterScale", fmt, true, selector, marker, scale, E, ScaleOf);
}
CWB_EXPORT cwb_RC CWB_API cwbDB_GetParameterCCSID(cwb_Handle fmt, uint16_t selector,
                                                  uint32_t marker, uint16_t* ccsid, cwb_Handle E) {
  return Attribute("cwbDB_GetParameterCCSID", fmt, true, selector, marker, ccsid, E, CcsidOf);
}

CWB_EXPORT cwb_RC CWB_API cwbDB_IsParameterInput(cwb_Handle fmt, uint32_t marker, int32_t* yes,
                                                 cwb_Handle E) {
  return RunEntry("cwbDB_IsParameterInput", E, [&](Errors&) -> cwb_RC {
    auto f = NeedFormat(fmt, true);
    if (yes == nullptr) FailNull("result");
    const auto& item = Item(*f, marker, true);
    *yes = item.input && !item.output ? 1 : 0;
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbDB_IsParameterInputOutput(cwb_Handle fmt, uint32_t marker,
                                                       int32_t* yes, cwb_Handle E) {
  return RunEntry("cwbDB_IsParameterInputOutput", E, [&](Errors&) -> cwb_RC {
    auto f = NeedFormat(fmt, true);
    if (yes == nullptr) FailNull("result");
    const auto& item = Item(*f, marker, true);
    *yes = item.input && item.output ? 1 : 0;
    return CWB_RC_OK;
  });
}

namespace {

cwb_RC SizeOf(const char* entry, cwb_Handle fmt, bool input, bool output, uint32_t* size,
              cwb_Handle E) {
  return RunEntry(entry, E, [&](Errors&) -> cwb_RC {
    auto f = NeedFormat(fmt, true);
    if (size == nullptr) FailNull("size");
    uint32_t total = 0;
    for (const auto& item : f->items) {
      if ((input && item.input) || (output && item.output)) total += item.host.RowBytes();
    }
    *size = total;
    return CWB_RC_OK;
  });
}

}  // namespace

CWB_EXPORT cwb_RC CWB_API cwbDB_GetSizeOfParameters(cwb_Handle fmt, uint32_t* size, cwb_Handle E) {
  return SizeOf("cwbDB_GetSizeOfParameters", fmt, true, true, size, E);
}
CWB_EXPORT cwb_RC CWB_API cwbDB_GetSizeOfInputParameters(cwb_Handle fmt, uint16_t selector,
                                                         uint32_t* size, cwb_Handle E) {
  (void)selector;
  return SizeOf("cwbDB_GetSizeOfInputParameters", fmt, true, false, size, E);
}
CWB_EXPORT cwb_RC CWB_API cwbDB_GetSizeOfOutputParameters(cwb_Handle fmt, uint16_t selector,
                                                          uint32_t* size, cwb_Handle E) {
  (void)selector;
  return SizeOf("cwbDB_GetSizeOfOutputParameters", fmt, false, true, size, E);
}

CWB_EXPORT cwb_RC CWB_API cwbDB_GetLOBLocator(cwb_Handle fmt, uint32_t marker, uint32_t* locator,
                                              cwb_Handle E) {
  return RunEntry("cwbDB_GetLOBLocator", E, [&](Errors&) -> cwb_RC {
    auto f = NeedFormat(fmt, true);
    if (locator == nullptr) FailNull("locator");
    *locator = 0;
    const auto& item = Item(*f, marker, true);
    if (!item.host.is_locator()) {
      Fail(CWB_RC_INVALID_COLUMN_TYPE,
           "Parameter marker " + std::to_string(marker) + " is not a LOB locator.");
    }
    auto connection = f->connection.lock();
    if (!connection || f->statement.empty()) {
      Fail(CWB_RC_INVALID_PARAMETER,
           "The parameter marker format was not filled by a prepare: "
           "it has no statement to give a locator for.");
    }
    host::Outcome o = NeedJob(*connection).NewInputLocator(f->statement, marker, locator);
    if (o.failed())
      Fail(CWB_RC_INVALID_PARAMETER, "[" + o.message_id + "] " + o.text1 + " " + o.text2);
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbDB_CreateDataHandle(cwb_Handle* data, cwb_Handle E) {
  return RunEntry("cwbDB_CreateDataHandle", E, [&](Errors&) -> cwb_RC {
    if (data == nullptr) FailNull("data handle");
    *data = 0;
    *data = Registry::Get().Add(Kind::kData, std::make_shared<DataObject>());
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbDB_DeleteDataHandle(cwb_Handle data, cwb_Handle E) {
  return RunEntry("cwbDB_DeleteDataHandle", E, [&](Errors&) -> cwb_RC {
    if (!Registry::Get().Remove(data, Kind::kData)) FailHandle(data, Kind::kData);
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbDB_GetDataPointer(cwb_Handle data, unsigned char** address,
                                               cwb_Handle E) {
  return RunEntry("cwbDB_GetDataPointer", E, [&](Errors&) -> cwb_RC {
    auto d = Need<DataObject>(data, Kind::kData);
    if (address == nullptr) FailNull("address");
    *address = d->bytes.empty() ? nullptr : d->bytes.data();
    return CWB_RC_OK;
  });
}

CWB_EXPORT cwb_RC CWB_API cwbDB_GetDataLength(cwb_Handle data, uint32_t* length, cwb_Handle E) {
  return RunEntry("cwbDB_GetDataLength", E, [&](Errors&) -> cwb_RC {
    auto d = Need<DataObject>(data, Kind::kData);
    if (length == nullptr) FailNull("length");
    *length = static_cast<uint32_t>(d->bytes.size());
    return CWB_RC_OK;
  });
}

}  // extern "C"

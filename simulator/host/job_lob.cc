// Input locators: LOB values the client writes piece by piece for the locator
// markers of a prepared statement (cwbDB_GetLOBLocator, cwbDB_WriteLOBData),
// which the statement's next run takes in place of the markers' values.
#include <cstring>

#include "simulator/host/job_internal.h"

namespace cwbsim::host {

uint32_t Job::NextLocator() {
  // Locators of fetched LOBs and input locators share one counter, so a
  // number never names two values; 0 is never handed out.
  for (;;) {
    if (next_locator_ == 0) next_locator_ = 1;
    const uint32_t l = next_locator_++;
    if (lobs_.count(l) == 0 && input_lobs_.count(l) == 0) return l;
  }
}

Outcome Job::NewInputLocator(std::string_view statement_name, uint32_t marker, uint32_t* locator) {
  *locator = 0;
  auto it = statements_.find(statement_name);
  if (it == statements_.end()) return HostErr(-518, statement_name);
  const auto& markers = it->second->description.markers;
  if (marker == 0 || marker > markers.size() || !markers[marker - 1].host.is_locator()) {
    return HostErr(-423, "*N",
                   "Parameter marker " + std::to_string(marker) + " of statement " +
                       std::string(statement_name) + " is not a LOB locator marker.");
  }
  // One locator per marker: a new one replaces the last (its value unused).
  for (auto l = input_lobs_.begin(); l != input_lobs_.end();) {
    if (l->second.statement == statement_name && l->second.marker == marker - 1) {
      l = input_lobs_.erase(l);
    } else {
      ++l;
    }
  }
  InputLob lob;
  lob.statement = std::string(statement_name);
  lob.marker = marker - 1;
  lob.max_length = markers[marker - 1].host.lob_max_length;
  *locator = NextLocator();
  input_lobs_.emplace(*locator, std::move(lob));
  return Outcome{};
}

Outcome Job::WriteLob(uint32_t locator, uint32_t offset, std::span<const uint8_t> bytes) {
  auto it = input_lobs_.find(locator);
  if (it == input_lobs_.end()) {
    const bool fetched = lobs_.count(locator) != 0;
    return HostErr(-423, std::to_string(locator),
                   fetched ? "The locator of a fetched LOB cannot be written."
                           : "The locator was never handed out or has ended: input locators "
                             "end when their statement runs or the unit of work ends.");
  }
  InputLob& lob = it->second;
  if (offset > lob.bytes.size()) {
    return HostErr(-302, std::to_string(lob.marker + 1),
                   "Offset " + std::to_string(offset) + " lies beyond the end of the LOB (" +
                       std::to_string(lob.bytes.size()) + " bytes written).");
  }
  const uint64_t end = uint64_t{offset} + bytes.size();
  if (lob.max_length > 0 && end > lob.max_length) {
    return HostErr(-433, std::to_string(lob.marker + 1),
                   "The LOB would hold " + std::to_string(end) + " bytes; its maximum is " +
                       std::to_string(lob.max_length) + ".");
  }
  if (end > lob.bytes.size()) lob.bytes.resize(static_cast<size_t>(end));
  if (!bytes.empty()) std::memcpy(lob.bytes.data() + offset, bytes.data(), bytes.size());
  return Outcome{};
}

void Job::FreeInputLocators(std::string_view statement_name) {
  for (auto l = input_lobs_.begin(); l != input_lobs_.end();) {
    if (statement_name.empty() || l->second.statement == statement_name) {
      l = input_lobs_.erase(l);
    } else {
      ++l;
    }
  }
}

bool Job::LocatorValue(const ItemDescription& m, std::span<const uint8_t> slot, size_t number,
                       std::string* text, Outcome* outcome) {
  uint32_t locator = 0;
  std::memcpy(&locator, slot.data(), sizeof locator);  // the client's byte order
  const std::string* bytes = nullptr;
  if (auto in = input_lobs_.find(locator); in != input_lobs_.end()) {
    bytes = &in->second.bytes;
  } else if (auto out = lobs_.find(locator); out != lobs_.end()) {
    bytes = &out->second;  // a fetched LOB passed back in
  }
  if (bytes == nullptr) {
    *outcome = HostErr(-423, std::to_string(locator),
                       "Parameter marker " + std::to_string(number) +
                           " holds a locator that was never handed out or has ended.");
    return false;
  }
  const auto data =
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
  if (m.host.lob_max_length > 0 && data.size() > m.host.lob_max_length) {
    *outcome = HostErr(-433, std::to_string(number));
    return false;
  }
  CodecStatus cs = CodecStatus::kOk;
  if (m.host.host_type == HostType::kBlobLocator) {
    BytesToByteaText(data, text);
  } else {
    cs = DecodeText(data, m.host.ccsid, codecs_, text);
  }
  if (cs != CodecStatus::kOk) {
    *outcome =
        FromHostError(MakeHostError(-302, std::to_string(number), "", "", CodecStatusText(cs)));
    return false;
  }
  return true;
}

}  // namespace cwbsim::host

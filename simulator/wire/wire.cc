#include "simulator/wire/wire.h"

#include "simulator/common/ccsid.h"

namespace cwbsim::wire {

void Writer::Raw(const void* data, size_t size) {
  (*this)(static_cast<uint32_t>(size));
  const auto* p = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + size);
}

std::vector<uint8_t>& Writer::Finish() {
  const uint32_t length = static_cast<uint32_t>(bytes_.size() - 4);
  for (int i = 0; i < 4; ++i) bytes_[i] = static_cast<uint8_t>(length >> (8 * i));
  return bytes_;
}

void Writer::Wipe() {
  volatile uint8_t* p = bytes_.data();
  for (size_t i = 0; i < bytes_.size(); ++i) p[i] = 0;
  bytes_.clear();
}

uint64_t Reader::Get(int width) {
  if (!ok_ || bytes_.size() - pos_ < static_cast<size_t>(width)) {
    ok_ = false;
    return 0;
  }
  uint64_t v = 0;
  for (int i = 0; i < width; ++i) v |= static_cast<uint64_t>(bytes_[pos_ + i]) << (8 * i);
  pos_ += static_cast<size_t>(width);
  return v;
}

std::span<const uint8_t> Reader::Raw() {
  const uint32_t size = static_cast<uint32_t>(Get(4));
  if (!ok_ || bytes_.size() - pos_ < size) {
    ok_ = false;
    return {};
  }
  auto out = bytes_.subspan(pos_, size);
  pos_ += size;
  return out;
}

bool MessageType(std::span<const uint8_t> message, uint16_t* type) {
  if (message.size() < 2) return false;
  *type = static_cast<uint16_t>(message[0] | (message[1] << 8));
  return true;
}

namespace {

bool OneOf(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

}  // namespace

// A library list part: at most 250 names (the user part's limit) of at most
// 128 characters.
bool ValidLibraries(const std::vector<std::string>& libraries) {
  if (libraries.size() > 250) return false;
  for (const std::string& l : libraries) {
    if (l.empty() || l.size() > 128) return false;
  }
  return true;
}

bool ValidAttributes(const host::JobAttributes& a) {
  return a.naming <= 1 && static_cast<unsigned>(a.formats.date) <= 7 &&
         static_cast<unsigned>(a.formats.time) <= 4 && OneOf(a.formats.date_separator, "/-., ") &&
         OneOf(a.formats.time_separator, ":., ") && a.commitment <= 3 && a.auto_commit <= 1 &&
         a.ambiguous_select <= 2 && a.lob_threshold <= 16777216 &&
         a.default_library.size() <= 128 && a.sort_type <= 3 && a.sort_table.size() <= 128 &&
         a.sort_library.size() <= 128 && FindCcsid(a.data_ccsid) != nullptr &&
         FindCcsid(a.host_error_ccsid) != nullptr && FindCcsid(a.input_ccsid) != nullptr &&
         ValidLibraries(a.added_front) && ValidLibraries(a.added_end);
}

bool ValidColumn(const host::Job::CatalogColumn& c) {
  return static_cast<unsigned>(c.type.type) <= static_cast<unsigned>(Db2Type::kTimestamp) &&
         c.type.length <= kMaxLobLength && c.type.precision <= kMaxDecimalPrecision &&
         c.type.scale <= c.type.precision;
}

}  // namespace cwbsim::wire

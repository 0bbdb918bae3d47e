#include "statements/column_param.h"

namespace dbx {

uint32_t TColumnParams::AssignOffsets() noexcept {
  uint32_t offset = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    items_[i].Index = static_cast<uint16_t>(i);
    items_[i].Offset = offset;
    offset += items_[i].HostLength;
  }
  return offset;
}

}  // namespace dbx

#include <libpq-fe.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "simulator/common/host_names.h"
#include "simulator/common/sql_translate.h"
#include "simulator/common/sqlcode.h"
#include "simulator/host/call.h"
#include "simulator/host/job_internal.h"

namespace cwbsim::host {

Outcome Job::Catalog(const std::string& sql, const std::vector<std::string>& params,
                     const std::vector<CatalogColumn>& columns, Description* description,
                     Block* block) {
  Absorb();
  DescribeOptions options;
  options.system_ccsid = system_.ccsid;
  options.lob_threshold = attributes_.lob_threshold;
  Description& desc = *description;
  desc = Description{};
  for (const auto& c : columns) {
    ItemDescription item;
    item.name = c.name;
    item.host = DescribeDeclared(c.type, c.nullable, options);
    desc.columns.push_back(std::move(item));
  }
  Layout(&desc.columns, &desc.row_size);
  desc.is_query = true;
  block->rows->clear();
  block->indicators->clear();
  block->row_count = 0;

  Outcome outcome;
  std::vector<const char*> values;
  for (const auto& p : params) values.push_back(p.c_str());
  std::string prefix;
  if (savepoint_open_) {
    Run("RELEASE SAVEPOINT cwbsim_stmt", nullptr);
    savepoint_open_ = false;
  }
  ResultPtr r(PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                           values.data(), nullptr, nullptr, 0));
  if (!Check(r.get(), &outcome)) {
    outcome.error_class = kClassList;
    return outcome;
  }
  const int rows = PQntuples(r.get());
  const size_t ncols = std::min<size_t>(columns.size(), static_cast<size_t>(PQnfields(r.get())));
  block->rows->assign(static_cast<size_t>(rows) * desc.row_size, 0);
  block->indicators->assign(static_cast<size_t>(rows) * columns.size() * sizeof(int16_t), 0);
  for (int row = 0; row < rows; ++row) {
    uint8_t* out = block->rows->data() + static_cast<size_t>(row) * desc.row_size;
    int16_t* ind = reinterpret_cast<int16_t*>(block->indicators->data()) + row * columns.size();
    for (size_t col = 0; col < ncols; ++col) {
      const ItemDescription& item = desc.columns[col];
      std::span<uint8_t> slot(out + item.offset, item.host.RowBytes());
      if (PQgetisnull(r.get(), row, static_cast<int>(col))) {
        ind[col] = -1;
        continue;
      }
      std::string_view v(PQgetvalue(r.get(), row, static_cast<int>(col)),
                         static_cast<size_t>(PQgetlength(r.get(), row, static_cast<int>(col))));
      // Catalog names longer than their column are cut: what fits is written.
      const CodecStatus cs = EncodeValue(item.host, v, attributes_.formats, codecs_, slot);
      if (cs != CodecStatus::kOk && cs != CodecStatus::kTooLong) {
        Outcome o = FromHostError(MakeHostError(-802, item.name, "", "", CodecStatusText(cs)));
        o.error_class = kClassList;
        return o;
      }
    }
  }
  block->row_count = static_cast<uint32_t>(rows);
  return outcome;
}

}  // namespace cwbsim::host

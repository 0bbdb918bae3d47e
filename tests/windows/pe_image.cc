#include "pe_image.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace dbx::pe {
namespace {

class Image {
 public:
  explicit Image(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  bool Has(uint64_t offset, uint64_t size) const {
    return offset <= bytes_.size() && size <= bytes_.size() - offset;
  }
  template <typename T>
  bool Read(uint64_t offset, T* out) const {
    if (!Has(offset, sizeof(T))) return false;
    std::memcpy(out, bytes_.data() + offset, sizeof(T));  // the file is little-endian, as x86
    return true;
  }
  // A NUL-terminated text at `offset`, or nullopt when it runs off the file.
  std::optional<std::string> Text(uint64_t offset) const {
    if (offset >= bytes_.size()) return std::nullopt;
    const auto* begin = reinterpret_cast<const char*>(bytes_.data() + offset);
    const void* nul = std::memchr(begin, 0, bytes_.size() - offset);
    if (nul == nullptr) return std::nullopt;
    return std::string(begin, static_cast<const char*>(nul));
  }

  struct Section {
    uint32_t rva, size, file_offset, file_size;
  };
  std::vector<Section> sections;

  // The file offset of a relative virtual address.
  std::optional<uint64_t> Offset(uint32_t rva) const {
    for (const Section& s : sections) {
      const uint32_t extent = s.size > s.file_size ? s.size : s.file_size;
      if (rva >= s.rva && rva - s.rva < extent) {
        if (rva - s.rva >= s.file_size) return std::nullopt;  // not backed by the file
        return uint64_t{s.file_offset} + (rva - s.rva);
      }
    }
    return std::nullopt;
  }
  std::optional<std::string> TextAt(uint32_t rva) const {
    const auto offset = Offset(rva);
    if (!offset) return std::nullopt;
    return Text(*offset);
  }
  template <typename T>
  bool ReadAt(uint32_t rva, T* out) const {
    const auto offset = Offset(rva);
    return offset && Read(*offset, out);
  }

 private:
  std::vector<uint8_t> bytes_;
};

bool Fail(std::string* error, const char* why) {
  if (error != nullptr) *error = why;
  return false;
}

bool ReadExports(const Image& image, uint32_t rva, PeTables* tables, std::string* error) {
  uint32_t dir[10];  // IMAGE_EXPORT_DIRECTORY as ten 32-bit words
  if (!image.ReadAt(rva, &dir)) return Fail(error, "export directory outside the file");
  const uint32_t name_rva = dir[3], function_count = dir[5], name_count = dir[6],
                 names_rva = dir[8];
  if (auto name = image.TextAt(name_rva)) tables->dll_name = *name;
  if (name_count > function_count || name_count > 65536) {
    return Fail(error, "export directory counts more names than functions");
  }
  for (uint32_t i = 0; i < name_count; ++i) {
    uint32_t entry = 0;
    if (!image.ReadAt(names_rva + 4 * i, &entry)) return Fail(error, "export name table cut off");
    auto name = image.TextAt(entry);
    if (!name) return Fail(error, "export name outside the file");
    tables->exported_names.insert(*name);
  }
  tables->exported_ordinals_without_name = function_count - name_count;
  return true;
}

bool ReadImports(const Image& image, uint32_t rva, PeTables* tables, std::string* error) {
  for (uint32_t d = 0;; ++d) {
    if (d > 4096) return Fail(error, "import directory without its closing entry");
    uint32_t desc[5];  // IMAGE_IMPORT_DESCRIPTOR
    if (!image.ReadAt(rva + 20 * d, &desc)) return Fail(error, "import directory cut off");
    if (desc[0] == 0 && desc[3] == 0 && desc[4] == 0) return true;
    auto dll = image.TextAt(desc[3]);
    if (!dll) return Fail(error, "imported DLL name outside the file");
    std::set<std::string>& names = tables->imports[*dll];
    const uint32_t thunks = desc[0] != 0 ? desc[0] : desc[4];
    const uint32_t width = tables->is_64bit ? 8 : 4;
    for (uint32_t t = 0;; ++t) {
      if (t > 65536) return Fail(error, "import name table without its end");
      uint64_t thunk = 0;
      bool ok = false;
      if (width == 8) {
        ok = image.ReadAt(thunks + width * t, &thunk);
      } else {
        uint32_t narrow = 0;
        ok = image.ReadAt(thunks + width * t, &narrow);
        thunk = narrow;
      }
      if (!ok) return Fail(error, "import name table cut off");
      if (thunk == 0) break;
      const uint64_t ordinal_flag = width == 8 ? (uint64_t{1} << 63) : (uint64_t{1} << 31);
      if (thunk & ordinal_flag) {
        names.insert("#" + std::to_string(thunk & 0xFFFF));
        continue;
      }
      auto name = image.TextAt(static_cast<uint32_t>(thunk) + 2);  // after the 16-bit hint
      if (!name) return Fail(error, "imported function name outside the file");
      names.insert(*name);
    }
  }
}

}  // namespace

std::optional<PeTables> ReadPeTables(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Fail(error, "cannot open the file");
    return std::nullopt;
  }
  Image image(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));

  uint16_t mz = 0;
  uint32_t pe_offset = 0, signature = 0;
  if (!image.Read(0, &mz) || mz != 0x5A4D || !image.Read(0x3C, &pe_offset) ||
      !image.Read(pe_offset, &signature) || signature != 0x00004550) {
    Fail(error, "no PE signature");
    return std::nullopt;
  }
  const uint64_t coff = uint64_t{pe_offset} + 4;
  uint16_t section_count = 0, optional_size = 0, magic = 0;
  if (!image.Read(coff + 2, &section_count) || !image.Read(coff + 16, &optional_size) ||
      !image.Read(coff + 20, &magic)) {
    Fail(error, "COFF header cut off");
    return std::nullopt;
  }
  PeTables tables;
  if (magic != 0x10B && magic != 0x20B) {
    Fail(error, "unknown optional header");
    return std::nullopt;
  }
  tables.is_64bit = magic == 0x20B;
  const uint64_t optional = coff + 20;
  const uint64_t directories = optional + (tables.is_64bit ? 112 : 96);
  uint32_t directory_count = 0;
  if (!image.Read(directories - 4, &directory_count) || directory_count < 2) {
    Fail(error, "no export and import directories");
    return std::nullopt;
  }
  uint32_t export_rva = 0, import_rva = 0;
  image.Read(directories, &export_rva);
  image.Read(directories + 8, &import_rva);
  uint32_t delay_rva = 0;
  if (directory_count > 13) image.Read(directories + 13 * 8, &delay_rva);
  tables.has_delay_imports = delay_rva != 0;

  const uint64_t section_table = optional + optional_size;
  for (uint16_t i = 0; i < section_count; ++i) {
    uint32_t fields[4];  // VirtualSize, VirtualAddress, SizeOfRawData, PointerToRawData
    if (!image.Read(section_table + 40u * i + 8, &fields)) {
      Fail(error, "section table cut off");
      return std::nullopt;
    }
    image.sections.push_back({fields[1], fields[0], fields[3], fields[2]});
  }
  if (export_rva != 0 && !ReadExports(image, export_rva, &tables, error)) return std::nullopt;
  if (import_rva != 0 && !ReadImports(image, import_rva, &tables, error)) return std::nullopt;
  return tables;
}

}  // namespace dbx::pe

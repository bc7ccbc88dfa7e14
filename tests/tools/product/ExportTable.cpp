// Reads only what it needs of the two formats: for ELF the section headers,
// the dynamic symbol table and its strings; for PE the section table and
// the export directory. Every offset is checked against the file's size.
#include "ExportTable.h"

#include <cstring>
#include <fstream>

namespace vyrtest {

namespace {

using Bytes = std::vector<uint8_t>;

// Lists the names a library file exports, for ELF64 and PE32+, without loading the library.
// ReadExportTable reads the whole file into memory and picks ReadElf or ReadPe by the first bytes;
// both walk the headers through ReadAt and StringAt, which return false at the end of the data.
// Broken headers are reported as text in the table's error. ReadAt copies with memcpy because an
// offset need not be aligned for T, and its check subtracts instead of adding so that a large
// offset cannot wrap. Values are taken in the machine's own byte order, which must be
// little-endian.
template <class T>
bool ReadAt(const Bytes& file, uint64_t offset, T& value) {
  if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
  std::memcpy(&value, file.data() + offset, sizeof(T));
  return true;
}

// Fails when no zero byte follows before the end of the file; text is then left as it was.
bool StringAt(const Bytes& file, uint64_t offset, std::string& text) {
  if (offset >= file.size()) return false;
  const void* end = std::memchr(file.data() + offset, 0, file.size() - offset);
  if (end == nullptr) return false;
  text.assign(reinterpret_cast<const char*>(file.data() + offset),
              static_cast<const uint8_t*>(end) - file.data() - offset);
  return true;
}

// ---- ELF64, little-endian
constexpr uint32_t kElfDynSym = 11;
constexpr uint8_t kBindGlobal = 1, kBindWeak = 2;
constexpr uint8_t kVisibilityDefault = 0, kVisibilityProtected = 3;

ExportTable ReadElf(const Bytes& file) {
  ExportTable table;
  uint64_t sectionOffset = 0;
  uint16_t sectionSize = 0, sectionCount = 0;
  if (!ReadAt(file, 0x28, sectionOffset) || !ReadAt(file, 0x3A, sectionSize) || !ReadAt(file, 0x3C, sectionCount) ||
      sectionSize < 64) {
    table.error = "no ELF section headers";
    return table;
  }
  // The type of value sets how many bytes are read, so the variables must keep the widths of the
  // header fields: 4 bytes for type and link, 8 for offset, size and entry size.
  auto section = [&](uint32_t index, uint32_t field, auto& value) {
    return ReadAt(file, sectionOffset + uint64_t{index} * sectionSize + field, value);
  };
  for (uint32_t i = 0; i < sectionCount; ++i) {
    uint32_t type = 0, link = 0;
    uint64_t offset = 0, size = 0, entrySize = 0;
    if (!section(i, 4, type) || type != kElfDynSym) continue;
    uint64_t stringOffset = 0;
    // link is the index of the string section and must be read before it is used, which the
    // left-to-right order of || ensures. The minimum of 24 also rules out an entry size of 0, with
    // which the loop below would not advance.
    if (!section(i, 24, offset) || !section(i, 32, size) || !section(i, 40, link) || !section(i, 56, entrySize) ||
        entrySize < 24 || !section(link, 24, stringOffset)) {
      table.error = "a broken dynamic symbol table";
      return table;
    }
    for (uint64_t at = offset; at + entrySize <= offset + size; at += entrySize) {
      uint32_t nameOffset = 0;
      uint8_t info = 0, other = 0;
      uint16_t sectionIndex = 0;
      if (!ReadAt(file, at, nameOffset) || !ReadAt(file, at + 4, info) || !ReadAt(file, at + 5, other) ||
          !ReadAt(file, at + 6, sectionIndex))
        break;
      // Binding is the upper half of the byte: 0x12 gives 1, a global symbol.
      const uint8_t binding = info >> 4;
      const uint8_t visibility = other & 3;
      // Section index 0 marks a symbol that the library imports.
      const bool defined = sectionIndex != 0;
      const bool seen = binding == kBindGlobal || binding == kBindWeak;
      if (!defined || !seen || (visibility != kVisibilityDefault && visibility != kVisibilityProtected)) continue;
      ExportTable::Entry entry;
      if (StringAt(file, stringOffset + nameOffset, entry.name) && !entry.name.empty()) table.entries.push_back(entry);
    }
    return table;
  }
  table.error = "no dynamic symbol table";
  return table;
}

// ---- PE32+
ExportTable ReadPe(const Bytes& file) {
  ExportTable table;
  table.hasOrdinals = true;
  uint32_t peOffset = 0, signature = 0;
  uint16_t sectionCount = 0, optionalSize = 0, magic = 0;
  // PE32 files, with another magic, are refused because their data directories start at a
  // different place and the fixed 112 below would be wrong.
  if (!ReadAt(file, 0x3C, peOffset) || !ReadAt(file, peOffset, signature) || signature != 0x00004550 ||
      !ReadAt(file, peOffset + 6, sectionCount) || !ReadAt(file, peOffset + 20, optionalSize) ||
      !ReadAt(file, peOffset + 24, magic) || magic != 0x20B) {
    table.error = "not a PE32+ file";
    return table;
  }
  const uint64_t optional = peOffset + 24;
  uint32_t exportRva = 0;
  if (!ReadAt(file, optional + 112, exportRva) || exportRva == 0) {
    table.error = "no export directory";
    return table;
  }
  const uint64_t sections = optional + optionalSize;
  // Turns an address in the loaded image into a place in the file: with a section at 0x2000 stored
  // from 0x600, 0x2010 becomes 0x610.
  auto fileOffset = [&](uint32_t rva, uint64_t& offset) {
    for (uint32_t i = 0; i < sectionCount; ++i) {
      uint32_t virtualSize = 0, virtualAddress = 0, rawSize = 0, rawOffset = 0;
      const uint64_t header = sections + uint64_t{i} * 40;
      if (!ReadAt(file, header + 8, virtualSize) || !ReadAt(file, header + 12, virtualAddress) ||
          !ReadAt(file, header + 16, rawSize) || !ReadAt(file, header + 20, rawOffset))
        return false;
      if (rva >= virtualAddress && rva - virtualAddress < std::max(virtualSize, rawSize)) {
        offset = uint64_t{rva} - virtualAddress + rawOffset;
        return true;
      }
    }
    return false;
  };
  uint64_t directory = 0;
  uint32_t nameCount = 0, namesRva = 0, ordinalsRva = 0;
  uint64_t names = 0, ordinals = 0;
  if (!fileOffset(exportRva, directory) || !ReadAt(file, directory + 16, table.ordinalBase) ||
      !ReadAt(file, directory + 20, table.functionCount) || !ReadAt(file, directory + 24, nameCount) ||
      !ReadAt(file, directory + 32, namesRva) || !ReadAt(file, directory + 36, ordinalsRva) ||
      !fileOffset(namesRva, names) || !fileOffset(ordinalsRva, ordinals)) {
    table.error = "a broken export directory";
    return table;
  }
  // Names and ordinals are parallel arrays of 4 and 2 bytes an entry. Functions exported by
  // ordinal alone count in functionCount but get no entry.
  for (uint32_t i = 0; i < nameCount; ++i) {
    uint32_t nameRva = 0;
    uint16_t index = 0;
    uint64_t nameOffset = 0;
    ExportTable::Entry entry;
    if (!ReadAt(file, names + uint64_t{i} * 4, nameRva) || !ReadAt(file, ordinals + uint64_t{i} * 2, index) ||
        !fileOffset(nameRva, nameOffset) || !StringAt(file, nameOffset, entry.name)) {
      table.error = "a broken export name";
      return table;
    }
    // The stored index starts at 0: with base 1, index 4 is ordinal 5.
    entry.ordinal = table.ordinalBase + index;
    table.entries.push_back(entry);
  }
  return table;
}

}  // namespace

// Opening at the end makes tellg give the size. A file that cannot be opened leaves an empty
// buffer, matches neither format and ends at the last error.
ExportTable ReadExportTable(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  Bytes file(in ? static_cast<size_t>(in.tellg()) : 0);
  in.seekg(0);
  in.read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(file.size()));
  // The literal is split because \x7F directly followed by E would be read as one longer hex
  // escape.
  if (file.size() >= 4 && std::memcmp(file.data(),
                                      "\x7F"
                                      "ELF",
                                      4) == 0)
    return ReadElf(file);
  if (file.size() >= 2 && file[0] == 'M' && file[1] == 'Z') return ReadPe(file);
  ExportTable table;
  table.error = "cannot read " + path;
  return table;
}

}  // namespace vyrtest

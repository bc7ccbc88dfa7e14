// The names a shared library exports, read from its file: the dynamic
// symbol table of an ELF library, the export directory of a PE DLL.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace codectest {

namespace exporttable {

// Copies the bytes with memcpy, so the offset needs no alignment and the value takes the host's
// byte order. On false the value stays as it was, which is why callers preset theirs to 0 where
// they ignore the result.
template <class T>
bool ReadAt(const std::vector<uint8_t>& file, uint64_t offset, T& value) {
  // Comparing against what remains after the offset avoids a sum that could wrap. In a file of 64
  // bytes a uint16_t may start at 62 but not at 63.
  if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
  std::memcpy(&value, file.data() + offset, sizeof(T));
  return true;
}

// Ends at a zero byte or at the end of the file; an offset past the end gives an empty string.
inline std::string StringAt(const std::vector<uint8_t>& file, uint64_t offset) {
  std::string text;
  while (offset < file.size() && file[offset] != 0) text += static_cast<char>(file[offset++]);
  return text;
}

// Defined global symbols of the ELF64 dynamic symbol table.
inline bool ElfExports(const std::vector<uint8_t>& file, std::set<std::string>& names) {
  uint64_t sectionTable = 0;
  uint16_t entrySize = 0, count = 0;
  if (!ReadAt(file, 0x28, sectionTable) || !ReadAt(file, 0x3A, entrySize) || !ReadAt(file, 0x3C, count)) return false;
  for (uint16_t i = 0; i < count; ++i) {
    const uint64_t section = sectionTable + uint64_t(i) * entrySize;
    uint32_t type = 0, link = 0;
    uint64_t offset = 0, size = 0;
    if (!ReadAt(file, section + 4, type) || type != 11 /* SHT_DYNSYM */) continue;
    ReadAt(file, section + 24, offset);
    ReadAt(file, section + 32, size);
    ReadAt(file, section + 40, link);
    uint64_t strings = 0;
    // The link field is the index of the section that holds the symbols' names, and +24 is that
    // section's file offset.
    if (!ReadAt(file, sectionTable + uint64_t(link) * entrySize + 24, strings)) return false;
    // Entries are 24 bytes and the first is the reserved null symbol, so a table of 72 bytes
    // yields the entries at 24 and 48.
    for (uint64_t symbol = offset + 24; symbol + 24 <= offset + size; symbol += 24) {
      uint32_t name = 0;
      uint8_t info = 0;
      uint16_t index = 0;
      ReadAt(file, symbol, name);
      ReadAt(file, symbol + 4, info);
      ReadAt(file, symbol + 6, index);
      const int binding = info >> 4;
      // Section index 0 marks a symbol the library imports. The binding is the high half of the
      // info byte: 0x12 gives 1, global.
      if (index != 0 && binding != 0 /* local */) names.insert(StringAt(file, strings + name));
    }
    return true;
  }
  return false;
}

// Names of the PE32+ export directory.
inline bool PeExports(const std::vector<uint8_t>& file, std::set<std::string>& names) {
  uint32_t pe = 0;
  uint16_t sections = 0, optionalSize = 0;
  if (!ReadAt(file, 0x3C, pe) || !ReadAt(file, pe + 6, sections) || !ReadAt(file, pe + 20, optionalSize)) return false;
  const uint64_t optional = pe + 24;
  uint32_t exportRva = 0;
  if (!ReadAt(file, optional + 112, exportRva) || exportRva == 0) return exportRva == 0;
  const uint64_t table = optional + optionalSize;
  // Turns an address in the loaded image into a file offset through the 40-byte section headers:
  // with a section at 0x1000 stored at 0x400, RVA 0x1234 becomes 0x634.
  const auto toOffset = [&](uint32_t rva, uint64_t& offset) {
    for (uint16_t i = 0; i < sections; ++i) {
      uint32_t virtualSize = 0, address = 0, rawOffset = 0;
      ReadAt(file, table + i * 40u + 8, virtualSize);
      ReadAt(file, table + i * 40u + 12, address);
      ReadAt(file, table + i * 40u + 20, rawOffset);
      if (rva >= address && rva < address + virtualSize) {
        offset = rawOffset + (rva - address);
        return true;
      }
    }
    return false;
  };
  uint64_t directory = 0;
  if (!toOffset(exportRva, directory)) return false;
  uint32_t count = 0, namesRva = 0;
  // This counts names, not functions, so exports by ordinal alone are not listed.
  ReadAt(file, directory + 24, count);
  ReadAt(file, directory + 32, namesRva);
  uint64_t namesOffset = 0;
  // Without names the RVA may be 0 and lie in no section, so it is translated only when it is
  // needed.
  if (count != 0 && !toOffset(namesRva, namesOffset)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t nameRva = 0;
    uint64_t nameOffset = 0;
    if (!ReadAt(file, namesOffset + 4ull * i, nameRva) || !toOffset(nameRva, nameOffset)) return false;
    names.insert(StringAt(file, nameOffset));
  }
  return true;
}

}  // namespace exporttable

// The exported names of the library file, or false when it cannot be read.
inline bool ListExports(const std::string& path, std::set<std::string>& names) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An unopened file reads as empty and fails here; 64 bytes also cover the fixed header fields
  // read next.
  if (file.size() < 64) return false;
  if (file[0] == 0x7F && file[1] == 'E' && file[2] == 'L' && file[3] == 'F')
    return exporttable::ElfExports(file, names);
  if (file[0] == 'M' && file[1] == 'Z') return exporttable::PeExports(file, names);
  return false;
}

}  // namespace codectest

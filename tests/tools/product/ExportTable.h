// The export table of a library file, read from the file itself: the
// dynamic symbols an ELF shared object defines for others, or the export
// directory of a PE DLL with its ordinals.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vyrtest {

struct ExportTable {
  struct Entry {
    std::string name;
    uint32_t ordinal = 0;  // PE only
  };
  std::vector<Entry> entries;
  bool hasOrdinals = false;
  uint32_t ordinalBase = 0;
  uint32_t functionCount = 0;  // PE: entries of the address table, named or not
  std::string error;           // empty when the file was read
};

ExportTable ReadExportTable(const std::string& path);

}  // namespace vyrtest

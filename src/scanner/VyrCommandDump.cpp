/*
 * Writes commands to the log as hex, the CDB first and then any data. VyrDumpCommand asks
 * CVyrHostCdbScope how much of the CDB is readable, while VyrDumpCommandNone works it out from the
 * length it is given; both then bring it into the range 1 to 16 with DumpLength.
 */
#include "scanner/VyrCommandDump.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "foundation/blocks/VyrCommandBlocks.h"
#include "foundation/blocks/VyrRequestSenseData.h"
#include "foundation/diagnostics/LogDump.h"
#include "foundation/log/LogFile.h"
#include "scanner/VyrHostCdb.h"

namespace {

constexpr uint8_t kOpRead = 0x28;
constexpr uint8_t kReadImageData = 0x00;

std::string CommandTitle(const char* title, const uint8_t* cdb) {
  std::string text = (title != nullptr && title[0] != '\0') ? std::string(title) + ": " : std::string();
  return text + GetCdbCommandName(cdb[0]);
}

// At least the operation code, never more than a CDB can be.
uint32_t DumpLength(uint32_t readable) { return std::clamp<uint32_t>(readable, 1, kVyrMaxCdbLength); }

}  // namespace

void VyrDumpCommand(const char* title, const uint8_t* cdb, const uint8_t* data, uint32_t dataLength) {
  // With the information level off, image data is not dumped either.
  if (cdb == nullptr || !CLogFile::IsInfoEnabled()) return;
  const uint32_t readable = CVyrHostCdbScope::ReadableLength(cdb);
  const std::string name = CommandTitle(title, cdb);
  HexDump(name.c_str(), cdb, DumpLength(readable), CLogFile::kLevelInfo);
  if (data == nullptr) return;
  // Byte 2 is looked at only when it is readable: a host CDB of 2 bytes never counts as image
  // data.
  const bool imageData = cdb[0] == kOpRead && readable > 2 && cdb[2] == kReadImageData;
  char dataTitle[64];
  // The longest title is 9 + 16 + 2 + 10 + 1 = 38 characters and its end mark, so 64 bytes hold
  // it.
  std::snprintf(dataTitle, sizeof(dataTitle), ": Data(0x%016" PRIXPTR ", %u)", reinterpret_cast<uintptr_t>(data),
                dataLength);
  HexDump((name + dataTitle).c_str(), data, dataLength, imageData ? CLogFile::kLevelImageData : CLogFile::kLevelInfo);
}

void VyrDumpCommandNone(const char* title, const uint8_t* cdb, uint32_t cdbLength) {
  if (cdb == nullptr || !CLogFile::IsInfoEnabled()) return;
  HexDump(CommandTitle(title, cdb).c_str(), cdb, DumpLength(VyrEffectiveCdbLength(cdb, cdbLength)),
          CLogFile::kLevelInfo);
}

void VyrDumpSense(const char* title, const CVyrRequestSenseData& sense) {
  HexDump(title, sense.GetData(), sense.GetSize(), CLogFile::kLevelInfo);
}

// The frame that the four page steps of the settings translation share.
//
// A step fills window 0 of one SCANNER block (a SET WINDOW block or a
// scan-mode page) of one scanner side from the host's block of the same
// kind: it begins (a scanner side without a SCANNER window is left alone;
// a host block of another size replaces the SCANNER block's bytes), writes
// its fields in order, each traced with its name and value before it is
// written, and ends. The first write the block refuses (empty, too short
// for the field, a value the field cannot hold) is logged with that field's
// error line and fails the step; nothing after it is computed or written.
// The lines read "CVyrVSKorrix::<step>, <text>".
#pragma once

#include <cstdint>

#include "foundation/blocks/VyrCdbData.h"
#include "foundation/log/LogFile.h"

class CVyrKorrixPageStep {
 public:
  enum class EStart { kWrite, kSkip, kFailed };

  // `step` is the operation's name ("SetScannerSettings_SetWindow"),
  // `copyName` the block's name in its copy error line ("setwindow").
  CVyrKorrixPageStep(const char* step, const char* copyName, CVyrCdbData& scannerBlock);

  // The first three steps of the frame. kSkip: nothing to write, the step
  // succeeds; kFailed: the host's bytes could not be taken.
  EStart Begin(uint32_t scannerSide, uint32_t driverSide, uint32_t scannerWindowCount, const CVyrCdbData* hostBlock);
  // "<name>=<value>", then the write; refused: "<setter><value>) is failed"
  // (the setter text holds its opening parenthesis). A value outside the
  // 32 bits of a field (signed or not) is refused without a write.
  bool Number(uint32_t field, const char* name, const char* setter, int64_t value);
  // The same with TRUE or FALSE.
  bool Flag(uint32_t field, const char* name, const char* setter, bool on);
  // A step's own lines, after the prefix.
  void Trace(const char* format, ...) VYR_PRINTF_FORMAT(2, 3);
  bool Fail(const char* format, ...) VYR_PRINTF_FORMAT(2, 3);
  // "<step> end"; true.
  bool End();

  CVyrCdbData& Block() { return m_block; }
  static const char* SideName(uint32_t side);
  static const char* BoolName(bool on) { return on ? "TRUE" : "FALSE"; }

 private:
  bool Write(uint32_t field, int64_t value);

  const char* m_step;
  const char* m_copyName;
  CVyrCdbData& m_block;
};

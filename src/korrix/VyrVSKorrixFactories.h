// What the Korrix scanner object's filter factories need besides the
// scanner object: the filter classes they make, and the reader of the
// shading-line text files that a developer may load in place of the
// calibration's lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "filters/VyrEditPageFilter.h"
#include "filters/VyrKorrixFilter.h"
#include "filters/VyrKorrixFilterForResampling.h"
#include "filters/VyrPreprocFilter.h"

// A shading-line file as the band filter's shading dump writes it: the
// number N of samples on the first line, then one decimal sample a line,
// each kept in its low 16 bits.
struct VyrShadingFile {
  enum class Status {
    kRead,           // `samples` holds N samples, those the file lacks 0
    kCannotOpen,     // no such file, or it cannot be read
    kEmpty,          // not even the first line
    kTooManySamples  // N above the limit: nothing is read
  };
  Status status = Status::kCannotOpen;
  uint32_t declared = 0;  // N as the file states it (0 for a negative N)
  std::vector<uint16_t> samples;
};
// Reads the file, refusing an N above `maxSamples`.
VyrShadingFile ReadShadingFile(const std::string& path, uint32_t maxSamples);

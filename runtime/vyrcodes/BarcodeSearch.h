// The search for codes on a page.
//
// Each reading line is cut into runs and read both ways; at every bar
// after a quiet zone the decoders of the line's symbologies are tried.
// What a decoder reads becomes a read of the type asked for, once that
// type's check and least length are applied: types of one orientation on
// the rows (angle 0) and the columns (angle 90) as the orientation asks,
// types of any angle on lines every 15 degrees, a type of one orientation
// winning over one of any angle where both could read a line. Reads of one
// type and text whose places lie together are one code once two lines
// agree on it; the code's rectangle is the hull of what its lines read,
// and for a code read along rows or columns it is grown line by line
// across the bars to where the bars end. Cost: the lines' samples (an
// eighth on 1-bit rows), a constant per bar met, and twelve angles when
// any-angle types are asked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/vyrcodes/PageLines.h"
#include "runtime/vyrcodes/Symbologies.h"

namespace vyrcodes {

struct TypeRule {
  uint32_t type = 0;
  uint32_t minimumLength = 0;
  uint32_t checkDigit = 0;
};

struct SearchRequest {
  std::vector<TypeRule> rules;  // known types only
  uint32_t orientation = 3;     // bits: 1 rows, 2 columns
  uint32_t count = 0;
  Area area;
  uint32_t rowSpacing = 4;     // pixels between rows read
  uint32_t columnSpacing = 4;  // ... between columns and slanted lines
};

struct FoundCode {
  uint32_t type = 0;
  std::string text;
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;  // exclusive
  int32_t bottom = 0;
};

// Whether the library knows the type, and its symbology.
bool KnownType(uint32_t type);
bool AnyAngleType(uint32_t type);

std::vector<FoundCode> SearchCodes(const PageBits& page, const SearchRequest& request);

// The text a rule makes of a raw read, false when its check or length
// refuses it (or the read is not of the rule's type).
bool ApplyRule(const TypeRule& rule, const RawRead& read, std::string& text);

}  // namespace vyrcodes

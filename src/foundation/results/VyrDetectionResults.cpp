#include "foundation/results/VyrDetectionResults.h"

size_t DETECTMICRRESULT::TextLength() const {
  // The text may only be read as far as the record's size reaches; a writer
  // that left out the NUL must not send the reader past the record.
  const size_t textOffset = offsetof(DETECTMICRRESULT, szText);
  if (cbSize <= textOffset) {
    return 0;
  }
  size_t limit = static_cast<size_t>(cbSize) - textOffset;
  if (limit > kTextCapacity) {
    limit = kTextCapacity;
  }
  size_t length = 0;
  while (length < limit && szText[length] != '\0') {
    ++length;
  }
  return length;
}

size_t MaskBankText(const char* text, size_t length, char* out, size_t outSize) {
  constexpr size_t kKeptCharacters = 4;
  if (out == nullptr || outSize == 0) {
    return 0;
  }
  const size_t written = length < outSize - 1 ? length : outSize - 1;
  // The kept tail is taken from the end of the whole text, so a cut output
  // still never shows more than the last four characters.
  const size_t firstKept = length > kKeptCharacters ? length - kKeptCharacters : length;
  for (size_t i = 0; i < written; ++i) {
    out[i] = i >= firstKept ? text[i] : '*';
  }
  out[written] = '\0';
  return written;
}

size_t MaskMicrText(const DETECTMICRRESULT& record, char* out, size_t outSize) {
  return MaskBankText(record.szText, record.TextLength(), out, outSize);
}

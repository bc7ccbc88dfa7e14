/*
 * Implements the memory handling of result records that carry variable-length data: barcodes,
 * imprinted data, the lamp-off image, the MICR waveform and OCR candidates. Barcode and imprinter
 * records carry a bOwner flag and free their data only when it is set; the other three always free
 * what they point to. Copies are deep and a failed Copy leaves a cleared record, while moves hand
 * over the pointers and empty the source. Clear reads the old pointers before resetting them, so a
 * record must be initialised before any of these methods is used on it.
 */
#include "foundation/results/VyrOwnedResults.h"

#include <cstring>
#include <new>

namespace {

// An owned copy of `size` bytes plus `extra` zero bytes; null when the
// allocation failed.
uint8_t* DuplicateBytes(const void* source, size_t size, size_t extra = 0) {
  // Even a request for 0 bytes yields a non-null pointer from new, so null means a failed
  // allocation and nothing else.
  uint8_t* copy = new (std::nothrow) uint8_t[size + extra];
  if (copy == nullptr) {
    return nullptr;
  }
  // memcpy must not be given a null source even for 0 bytes, so the call is skipped when there is
  // nothing to copy.
  if (size != 0) {
    std::memcpy(copy, source, size);
  }
  if (extra != 0) {
    std::memset(copy + size, 0, extra);
  }
  return copy;
}

}  // namespace

// ------------------------------------------------------------ BARCODEDATA

void BARCODEDATA::Clear() {
  // A text that was only borrowed stays with its real owner and is merely forgotten here.
  if (bOwner != 0) {
    delete[] lpszText;
  }
  // Reset field by field: the record is not trivially copyable, and every
  // padding byte must read as 0.
  cbSize = sizeof(BARCODEDATA);
  nBarcodeType = 0;
  dwPadding = 0;
  lpszText = nullptr;
  rcBarcode = {};
  nOrientation = 0;
  bOwner = 0;
  std::memset(abPadding, 0, sizeof(abPadding));
}

bool BARCODEDATA::SetText(const char* text) {
  // Only the start address is compared, so a caller must not pass a pointer into the middle of the
  // text this record owns.
  if (text == lpszText && text != nullptr) {
    return true;  // freeing first would free the text to be copied
  }
  if (bOwner != 0) {
    delete[] lpszText;
  }
  lpszText = nullptr;
  // The flag is lowered together with the pointer, so a failed allocation below leaves a record
  // without text that claims to own nothing.
  bOwner = 0;
  if (text == nullptr) {
    return true;
  }
  const size_t length = std::strlen(text);
  // One extra zero byte ends the text: "AB12" has length 4 and takes 5 bytes.
  uint8_t* copy = DuplicateBytes(text, length, 1);
  if (copy == nullptr) {
    return false;
  }
  lpszText = reinterpret_cast<char*>(copy);
  bOwner = 1;
  return true;
}

bool BARCODEDATA::Copy(const BARCODEDATA& source) {
  if (&source == this) {
    return true;
  }
  Clear();
  nBarcodeType = source.nBarcodeType;
  rcBarcode = source.rcBarcode;
  nOrientation = source.nOrientation;
  // The copy gets a text of its own even when the source merely borrowed one, so it may outlive
  // the source.
  if (!SetText(source.lpszText)) {
    Clear();
    return false;
  }
  return true;
}

void BARCODEDATA::Take(BARCODEDATA& source) {
  if (&source == this) return;
  Clear();
  nBarcodeType = source.nBarcodeType;
  rcBarcode = source.rcBarcode;
  nOrientation = source.nOrientation;
  lpszText = source.lpszText;
  // The flag travels with the pointer: an owned text changes hands, a borrowed one stays borrowed.
  // The source loses both before its Clear, which would otherwise free the text that this record
  // now holds.
  bOwner = source.bOwner;
  source.lpszText = nullptr;
  source.bOwner = 0;
  source.Clear();
}

// ------------------------------------------------------------ BARCODERESULT

void BARCODERESULT::Clear() {
  // Must run before the pointer and flag are reset below, since they are what tells whether there
  // is an array to free.
  if (bOwner != 0) {
    delete[] lpBarcodeData;
  }
  cbSize = sizeof(BARCODERESULT);
  lpBarcodeData = nullptr;
  nBarcodeCount = 0;
  nUnitX = 0;
  nUnitY = 0;
  bOwner = 0;
  std::memset(abPadding, 0, sizeof(abPadding));
}

bool BARCODERESULT::AllocateEntries(int32_t count) {
  Clear();
  // A count of 0 or less is a valid request for an empty result: the old entries are gone and the
  // call succeeds.
  if (count < 1) {
    return true;
  }
  lpBarcodeData = new (std::nothrow) BARCODEDATA[static_cast<size_t>(count)];
  if (lpBarcodeData == nullptr) {
    return false;
  }
  // Count and ownership are set once the array exists, so a failed allocation leaves the cleared
  // state, with a count of 0.
  nBarcodeCount = count;
  bOwner = 1;
  return true;
}

bool BARCODERESULT::Copy(const BARCODERESULT& source) {
  if (&source == this) {
    return true;
  }
  Clear();
  nUnitX = source.nUnitX;
  nUnitY = source.nUnitY;
  // Without an entry array the copy has no entries, and so a count of 0: a
  // reader walks nBarcodeCount entries of lpBarcodeData.
  if (source.lpBarcodeData == nullptr || source.nBarcodeCount < 1) {
    return true;
  }
  const int32_t count = source.nBarcodeCount;
  // AllocateEntries starts with Clear, which sets the units back to 0, so they are kept aside and
  // restored after it.
  const int32_t unitX = nUnitX;
  const int32_t unitY = nUnitY;
  if (!AllocateEntries(count)) {
    return false;
  }
  nUnitX = unitX;
  nUnitY = unitY;
  for (int32_t i = 0; i < count; ++i) {
    if (!lpBarcodeData[i].Copy(source.lpBarcodeData[i])) {
      // Gives up the entries copied so far as well: a caller gets the whole list or none of it.
      Clear();
      return false;
    }
  }
  return true;
}

// ------------------------------------------------------------ IMPRINTEDDATA

void IMPRINTEDDATA::Clear() {
  if (bOwner != 0) {
    delete[] lpData;
  }
  cbSize = sizeof(IMPRINTEDDATA);
  nValue = 0;
  nLength = 0;
  lpData = nullptr;
  bOwner = 0;
  std::memset(abPadding, 0, sizeof(abPadding));
}

bool IMPRINTEDDATA::SetImprintedData(int32_t value, const void* data, int32_t length) {
  if (data != nullptr && data == lpData) {
    return true;  // the bytes would be freed before they are copied
  }
  Clear();
  // Without bytes the value isn't kept either: the record stays cleared with nValue 0, and the
  // call succeeds.
  if (data == nullptr || length < 1) {
    return true;
  }
  // The zero byte at the end is not counted: 10 bytes of data take 11 in memory and nLength stays
  // 10.
  uint8_t* copy = DuplicateBytes(data, static_cast<size_t>(length), 1);
  if (copy == nullptr) {
    return false;
  }
  lpData = copy;
  bOwner = 1;
  nLength = length;
  nValue = value;
  return true;
}

bool IMPRINTEDDATA::Copy(const IMPRINTEDDATA& source) {
  if (&source == this) {
    return true;
  }
  return SetImprintedData(source.nValue, source.lpData, source.nLength);
}

// ------------------------------------------------------------ tagIMPRINTERRESULT

void tagIMPRINTERRESULT::Clear() {
  if (bOwner != 0 && lppImprintedData != nullptr) {
    // Each head has its own array of layers, so the rows go first and the table of pointers last.
    // countHeadID must match the table's length here, which is why it is reset after the loop.
    for (int32_t head = 0; head < countHeadID; ++head) {
      delete[] lppImprintedData[head];
    }
    delete[] lppImprintedData;
  }
  cbSize = sizeof(tagIMPRINTERRESULT);
  countHeadID = 0;
  countLayer = 0;
  lppImprintedData = nullptr;
  bOwner = 0;
  std::memset(abPadding, 0, sizeof(abPadding));
}

bool tagIMPRINTERRESULT::AllocateAndClearBuffer(int32_t heads, int32_t layers) {
  // Refused before Clear, so a call with bad dimensions leaves the present contents untouched.
  if (heads < 1 || layers < 1) {
    return false;
  }
  Clear();
  // The trailing parentheses set all row pointers to null.
  IMPRINTEDDATA** table = new (std::nothrow) IMPRINTEDDATA*[static_cast<size_t>(heads)]();
  if (table == nullptr) {
    return false;
  }
  // Counted from the start, so the cleanup of a failure below frees exactly
  // the arrays made so far.
  lppImprintedData = table;
  bOwner = 1;
  for (int32_t head = 0; head < heads; ++head) {
    table[head] = new (std::nothrow) IMPRINTEDDATA[static_cast<size_t>(layers)];
    // Raised before the null check so that Clear sees the row just tried. With 3 heads and a
    // failure on the second, the count is 2: row 0 is freed, deleting the null row 1 does nothing,
    // and then the table goes.
    countHeadID = head + 1;
    if (table[head] == nullptr) {
      Clear();
      return false;
    }
  }
  countHeadID = heads;
  // Set last: as long as it is 0, GetEntry finds no valid layer and the loops over layers do
  // nothing.
  countLayer = layers;
  return true;
}

bool tagIMPRINTERRESULT::Copy(const tagIMPRINTERRESULT& source) {
  if (&source == this) {
    return true;
  }
  // An empty imprinter result (no heads, no layers, or no arrays) copies to
  // an empty result: nothing was imprinted, which is not a failure.
  if (source.countHeadID < 1 || source.countLayer < 1) {
    Clear();
    return true;
  }
  if (!AllocateAndClearBuffer(source.countHeadID, source.countLayer)) {
    return false;
  }
  // Counts without a table still give a table of that size here, filled with newly constructed
  // entries.
  if (source.lppImprintedData == nullptr) {
    return true;
  }
  for (int32_t head = 0; head < countHeadID; ++head) {
    const IMPRINTEDDATA* sourceLayers = source.lppImprintedData[head];
    // A missing row in the source leaves the newly constructed entries of this head in place, so
    // the copy has a row for each head.
    if (sourceLayers == nullptr) {
      continue;
    }
    for (int32_t layer = 0; layer < countLayer; ++layer) {
      if (!lppImprintedData[head][layer].Copy(sourceLayers[layer])) {
        Clear();
        return false;
      }
    }
  }
  return true;
}

IMPRINTEDDATA* tagIMPRINTERRESULT::GetEntry(int32_t head, int32_t layer) const {
  if (lppImprintedData == nullptr || head < 0 || head >= countHeadID || layer < 0 || layer >= countLayer ||
      lppImprintedData[head] == nullptr) {
    return nullptr;
  }
  // The pointer leads into the table itself. It is valid until the record is cleared, allocated
  // again or copied over.
  return &lppImprintedData[head][layer];
}

// ------------------------------------------------------------ tagLAMPOFFIMAGERESULT

void tagLAMPOFFIMAGERESULT::Clear() {
  // There is no ownership flag, so lpData must be null or come from new[]. It has to be freed
  // before the memset below wipes the pointer.
  delete[] lpData;
  // The record holds only a pointer that is now freed, and integers.
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  cbSize = sizeof(tagLAMPOFFIMAGERESULT);
}

bool tagLAMPOFFIMAGERESULT::SetImageData(const void* data, uint64_t size) {
  if (data != nullptr && data == lpData) {
    return true;
  }
  delete[] lpData;
  lpData = nullptr;
  // Zeroed together with the pointer, so a failure further down can't leave a size that has no
  // bytes behind it.
  ullDataSize = 0;
  if (data == nullptr || size == 0) {
    return true;
  }
  // Matters where size_t is narrower than 64 bits: with 32 bits, a size of 4294967297 would be cut
  // to 1 by the cast below while the record stated the full number.
  if (size > SIZE_MAX - 1) {
    return false;
  }
  uint8_t* copy = DuplicateBytes(data, static_cast<size_t>(size));
  if (copy == nullptr) {
    return false;
  }
  lpData = copy;
  ullDataSize = size;
  return true;
}

bool tagLAMPOFFIMAGERESULT::Copy(const tagLAMPOFFIMAGERESULT& source) {
  if (source.lpData == lpData) {
    return true;
  }
  delete[] lpData;
  lpData = nullptr;
  const uint64_t stated = source.cbSize;
  // Only as many bytes as the source says it has are read, and never more than this type holds. A
  // source that states 16 bytes gives those 16, and the fields after them become 0.
  const size_t count = stated < sizeof(*this) ? static_cast<size_t>(stated) : sizeof(*this);
  unsigned char* target = reinterpret_cast<unsigned char*>(this);
  std::memcpy(target, &source, count);
  std::memset(target + count, 0, sizeof(*this) - count);
  cbSize = sizeof(tagLAMPOFFIMAGERESULT);
  // The copied pointer is the source's; this record must get its own bytes
  // before it may free anything again.
  const uint8_t* sourceData = count > offsetof(tagLAMPOFFIMAGERESULT, lpData) ? source.lpData : nullptr;
  // Taken from the copied fields, not from the source: if the source's stated size ends before
  // this field, it reads 0 here and the copy ends up without image data.
  const uint64_t size = ullDataSize;
  // The pointer must be cleared before SetImageData is called. That method returns at once when it
  // is given the pointer it already holds, and both records would then free the same bytes.
  lpData = nullptr;
  ullDataSize = 0;
  if (!SetImageData(sourceData, size)) {
    Clear();
    return false;
  }
  return true;
}

void tagLAMPOFFIMAGERESULT::MoveFrom(tagLAMPOFFIMAGERESULT& source) {
  if (&source == this) {
    return;
  }
  Clear();
  // The byte copy takes the pointer along with all other fields. The source is then zeroed without
  // a delete, because its bytes now belong to this record.
  std::memcpy(static_cast<void*>(this), &source, sizeof(*this));
  cbSize = sizeof(tagLAMPOFFIMAGERESULT);
  std::memset(static_cast<void*>(&source), 0, sizeof(source));
  source.cbSize = sizeof(tagLAMPOFFIMAGERESULT);
}

// ------------------------------------------------------------ tagMICRWAVEFORMRESULT

void tagMICRWAVEFORMRESULT::Clear() {
  delete[] lpData;
  cbSize = sizeof(tagMICRWAVEFORMRESULT);
  lpData = nullptr;
  dwDataLength = 0;
  dwPadding = 0;
  WaveformInfo.Clear();
}

bool tagMICRWAVEFORMRESULT::AppendData(const void* bytes, uint32_t count) {
  // Appending nothing counts as a failure, so Copy tests for an empty source before it calls this
  // method.
  if (bytes == nullptr || count == 0) {
    return false;
  }
  // Added in 64 bits, since the length field has 32: 4294967290 + 10 is 4294967300 and is refused,
  // where a 32-bit sum would wrap to 4.
  const uint64_t total = static_cast<uint64_t>(dwDataLength) + count;
  if (total > UINT32_MAX) {
    return false;
  }
  uint8_t* joined = new (std::nothrow) uint8_t[static_cast<size_t>(total)];
  if (joined == nullptr) {
    return false;
  }
  if (dwDataLength != 0 && lpData != nullptr) {
    std::memcpy(joined, lpData, dwDataLength);
  }
  // The old block is freed after both parts are in the new one. A failed allocation therefore
  // keeps the old data, and bytes may point into the present block. Every call copies all earlier
  // data again, so many small appends are costly.
  std::memcpy(joined + dwDataLength, bytes, count);
  delete[] lpData;
  lpData = joined;
  dwDataLength = static_cast<uint32_t>(total);
  return true;
}

bool tagMICRWAVEFORMRESULT::Copy(const tagMICRWAVEFORMRESULT& source) {
  if (&source == this) {
    return true;
  }
  if (source.lpData != lpData) {
    // Once emptied, AppendData starts from length 0 and acts as a plain copy.
    Clear();
    if (source.lpData != nullptr && source.dwDataLength != 0 && !AppendData(source.lpData, source.dwDataLength)) {
      Clear();
      return false;
    }
  }
  WaveformInfo.Assign(&source.WaveformInfo);
  return true;
}

void tagMICRWAVEFORMRESULT::MoveFrom(tagMICRWAVEFORMRESULT& source) {
  if (&source == this) {
    return;
  }
  Clear();
  lpData = source.lpData;
  dwDataLength = source.dwDataLength;
  WaveformInfo.Assign(&source.WaveformInfo);
  // Clear frees lpData without asking for ownership, so the source must let go of the pointer
  // first.
  source.lpData = nullptr;
  source.dwDataLength = 0;
  source.Clear();
}

// ------------------------------------------------------------ OCRRESULT

void OCRRESULT::Clear() {
  // Deleting a null pointer does nothing, so a result that has just some of the five arrays needs
  // no checks.
  delete[] lpFirstCandidate;
  delete[] lpFirstCandidateSub;
  delete[] lpSecondCandidate;
  delete[] lpSecondCandidateSub;
  delete[] lpCharRect;
  cbSize = sizeof(OCRRESULT);
  nCandidateCount = 0;
  nCharCount = 0;
  dwPadding = 0;
  lpFirstCandidate = nullptr;
  lpFirstCandidateSub = nullptr;
  lpSecondCandidate = nullptr;
  lpSecondCandidateSub = nullptr;
  lpCharRect = nullptr;
}

bool OCRRESULT::Copy(const OCRRESULT& source) {
  if (&source == this) {
    return true;
  }
  Clear();
  nCandidateCount = source.nCandidateCount;
  nCharCount = source.nCharCount;
  // With no characters there are no arrays to copy; the candidate count is kept all the same.
  if (nCharCount == 0) {
    return true;
  }
  const size_t count = nCharCount;
  // Only the arrays that exist are copied: a result with one candidate has
  // no second-candidate arrays to read from.
  struct ByteArray {
    uint8_t* OCRRESULT::*field;
  };
  static constexpr ByteArray kByteArrays[] = {{&OCRRESULT::lpFirstCandidate},
                                              {&OCRRESULT::lpFirstCandidateSub},
                                              {&OCRRESULT::lpSecondCandidate},
                                              {&OCRRESULT::lpSecondCandidateSub}};
  // The byte arrays hold one byte per character, so 12 characters mean 12 bytes in each. Going
  // through the table gives them one shared path for allocation and failure; a further byte array
  // needs a row there and a line in Clear and MoveFrom.
  for (const ByteArray& array : kByteArrays) {
    const uint8_t* from = source.*(array.field);
    if (from == nullptr) {
      continue;
    }
    // Stored in the field straight away, so that Clear can free it if a later array fails: when
    // the third allocation fails, the first two are released.
    this->*(array.field) = DuplicateBytes(from, count);
    if (this->*(array.field) == nullptr) {
      Clear();
      return false;
    }
  }
  if (source.lpCharRect != nullptr) {
    lpCharRect = new (std::nothrow) VYRRECT[count];
    if (lpCharRect == nullptr) {
      Clear();
      return false;
    }
    std::memcpy(lpCharRect, source.lpCharRect, count * sizeof(VYRRECT));
  }
  return true;
}

void OCRRESULT::MoveFrom(OCRRESULT& source) {
  if (&source == this) {
    return;
  }
  Clear();
  nCandidateCount = source.nCandidateCount;
  nCharCount = source.nCharCount;
  lpFirstCandidate = source.lpFirstCandidate;
  lpFirstCandidateSub = source.lpFirstCandidateSub;
  lpSecondCandidate = source.lpSecondCandidate;
  lpSecondCandidateSub = source.lpSecondCandidateSub;
  lpCharRect = source.lpCharRect;
  // All five pointers must be dropped before the source's Clear, or it would free the arrays this
  // record has just taken.
  source.lpFirstCandidate = nullptr;
  source.lpFirstCandidateSub = nullptr;
  source.lpSecondCandidate = nullptr;
  source.lpSecondCandidateSub = nullptr;
  source.lpCharRect = nullptr;
  source.Clear();
}

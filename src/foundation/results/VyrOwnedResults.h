// Detection-result records that own memory: barcodes, imprinted strings,
// the lamp-off image, the MICR waveform and the OCR text.
//
// An owning record frees what it owns when it is reset or destroyed, and is
// copied only by its deep copy (a byte copy would leave two records freeing
// one array), so the usual copy operations are deleted. Every deep copy
// answers false only when an allocation failed, and then leaves the
// destination reset: no record keeps a count whose array is missing.
// Allocation and release both happen in this module (new[] / delete[]);
// producers hand their bytes to the setters, which copy them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/results/VyrDetectionResults.h"

// One barcode.
struct BARCODEDATA {
  uint64_t cbSize = 48;
  int32_t nBarcodeType = 0;
  uint32_t dwPadding = 0;
  char* lpszText = nullptr;  // NUL-terminated, null when none
  VYRRECT rcBarcode = {};    // in the units of the result
  int32_t nOrientation = 0;
  uint8_t bOwner = 0;  // the text belongs to this entry
  uint8_t abPadding[3] = {};

  BARCODEDATA() = default;
  ~BARCODEDATA() { Clear(); }
  BARCODEDATA(const BARCODEDATA&) = delete;
  BARCODEDATA& operator=(const BARCODEDATA&) = delete;

  void Clear();
  // Replaces the text by an owned copy; null leaves none.
  bool SetText(const char* text);
  // Type, rectangle, orientation and an own copy of the text.
  bool Copy(const BARCODEDATA& source);
  // The same, taking the source's text (owned or not) with it in place of
  // a copy; the source is left cleared.
  void Take(BARCODEDATA& source);
};

// The barcodes found on the page.
struct BARCODERESULT {
  uint64_t cbSize = 32;
  BARCODEDATA* lpBarcodeData = nullptr;  // nBarcodeCount entries, null when none
  int32_t nBarcodeCount = 0;
  int32_t nUnitX = 0;  // units per inch of the entries' X coordinates
  int32_t nUnitY = 0;
  uint8_t bOwner = 0;  // the entry array belongs to this record
  uint8_t abPadding[3] = {};

  BARCODERESULT() = default;
  ~BARCODERESULT() { Clear(); }
  BARCODERESULT(const BARCODERESULT&) = delete;
  BARCODERESULT& operator=(const BARCODERESULT&) = delete;

  // Frees the entries only when this record owns them.
  void Clear();
  // Own entries and texts; a source without entries gives a result with
  // count 0, never a count without its array.
  bool Copy(const BARCODERESULT& source);
  // Makes `count` empty owned entries (count < 1: none); false when the
  // allocation failed (the record is then reset).
  bool AllocateEntries(int32_t count);
};

// One imprinted string.
struct IMPRINTEDDATA {
  uint64_t cbSize = 32;
  int32_t nValue = 0;   // the kind word the imprinter reports
  int32_t nLength = 0;  // data bytes, without the added NUL
  uint8_t* lpData = nullptr;
  uint8_t bOwner = 0;
  uint8_t abPadding[7] = {};

  IMPRINTEDDATA() = default;
  ~IMPRINTEDDATA() { Clear(); }
  IMPRINTEDDATA(const IMPRINTEDDATA&) = delete;
  IMPRINTEDDATA& operator=(const IMPRINTEDDATA&) = delete;

  void Clear();
  // An owned copy of `length` bytes plus a NUL; no data or a length below 1
  // leaves the entry empty (true).
  bool SetImprintedData(int32_t value, const void* data, int32_t length);
  bool Copy(const IMPRINTEDDATA& source);
};

// The strings the imprinter printed, by head and layer.
struct tagIMPRINTERRESULT {
  uint64_t cbSize = 32;
  int32_t countHeadID = 0;
  int32_t countLayer = 0;
  IMPRINTEDDATA** lppImprintedData = nullptr;  // countHeadID arrays of countLayer entries
  uint8_t bOwner = 0;
  uint8_t abPadding[7] = {};

  tagIMPRINTERRESULT() = default;
  ~tagIMPRINTERRESULT() { Clear(); }
  tagIMPRINTERRESULT(const tagIMPRINTERRESULT&) = delete;
  tagIMPRINTERRESULT& operator=(const tagIMPRINTERRESULT&) = delete;

  void Clear();
  // False, record unchanged, when either count is below 1.
  bool AllocateAndClearBuffer(int32_t heads, int32_t layers);
  // An empty source gives an empty result (true).
  bool Copy(const tagIMPRINTERRESULT& source);
  // The entry of a head and layer, null outside the arrays.
  IMPRINTEDDATA* GetEntry(int32_t head, int32_t layer) const;
};

// An image taken with the lamp off, laid out as the image-information
// record; the record owns the pixel data.
struct tagLAMPOFFIMAGERESULT {
  uint64_t cbSize = 128;
  uint8_t* lpData = nullptr;
  int32_t lExtra1 = 0;
  int32_t lExtra2 = 0;
  int32_t lWidth = 0;
  int32_t lHeight = 0;
  int32_t lSync = 0;
  uint32_t dwPadding = 0;
  uint64_t ullDataSize = 0;
  int32_t lBps = 0;
  int32_t lSpp = 0;
  int32_t lRGBOrder = 0;
  int32_t lXResolution = 0;
  int32_t lYResolution = 0;
  int32_t lFileType = 0;
  int32_t lCompType = 0;
  int32_t lCompArgument = 0;
  int32_t lPixelFlavor = 0;
  int32_t lRealImageHeight = 0;
  uint8_t abReserved[40] = {};

  tagLAMPOFFIMAGERESULT() = default;
  ~tagLAMPOFFIMAGERESULT() { Clear(); }
  tagLAMPOFFIMAGERESULT(const tagLAMPOFFIMAGERESULT&) = delete;
  tagLAMPOFFIMAGERESULT& operator=(const tagLAMPOFFIMAGERESULT&) = delete;

  void Clear();
  // Replaces the pixel data by an owned copy of `size` bytes.
  bool SetImageData(const void* data, uint64_t size);
  // The record and its own copy of the pixel data; nothing when both
  // already share the data.
  bool Copy(const tagLAMPOFFIMAGERESULT& source);
  // Takes the source's fields and data; the source is left reset, owning
  // nothing.
  void MoveFrom(tagLAMPOFFIMAGERESULT& source);
};

// The waveform description that comes with the MICR waveform; carried as a
// unit and not interpreted here.
struct tagMICRWAVEFORMINFO : CVyrPlainResult<tagMICRWAVEFORMINFO> {
  uint64_t cbSize = 304;
  uint8_t abData[296] = {};
};

// The raw MICR waveform.
struct tagMICRWAVEFORMRESULT {
  uint64_t cbSize = 328;
  uint8_t* lpData = nullptr;  // owned
  uint32_t dwDataLength = 0;
  uint32_t dwPadding = 0;
  tagMICRWAVEFORMINFO WaveformInfo;

  tagMICRWAVEFORMRESULT() = default;
  ~tagMICRWAVEFORMRESULT() { Clear(); }
  tagMICRWAVEFORMRESULT(const tagMICRWAVEFORMRESULT&) = delete;
  tagMICRWAVEFORMRESULT& operator=(const tagMICRWAVEFORMRESULT&) = delete;

  void Clear();
  // Adds bytes after the ones held. False for no bytes, for a length the
  // 32-bit field cannot hold, or when the allocation failed; the bytes held
  // are then kept.
  bool AppendData(const void* bytes, uint32_t count);
  bool Copy(const tagMICRWAVEFORMRESULT& source);
  void CopyWaveformInfo(const tagMICRWAVEFORMINFO& info) { WaveformInfo.Assign(&info); }
  void MoveFrom(tagMICRWAVEFORMRESULT& source);
};

// The text read by the OCR, character by character, with up to two
// candidates. Each array holds nCharCount elements; the second candidate's
// arrays are null when only one candidate was read.
struct OCRRESULT {
  uint64_t cbSize = 56;
  uint16_t nCandidateCount = 0;  // 0 to 2
  uint16_t nCharCount = 0;
  uint32_t dwPadding = 0;
  uint8_t* lpFirstCandidate = nullptr;      // one character byte per character
  uint8_t* lpFirstCandidateSub = nullptr;   // the second byte the OCR reports
  uint8_t* lpSecondCandidate = nullptr;     // null when only one candidate
  uint8_t* lpSecondCandidateSub = nullptr;  // null when only one candidate
  VYRRECT* lpCharRect = nullptr;            // one rectangle per character

  OCRRESULT() = default;
  ~OCRRESULT() { Clear(); }
  OCRRESULT(const OCRRESULT&) = delete;
  OCRRESULT& operator=(const OCRRESULT&) = delete;

  void Clear();
  // Copies the counts and every array the source has; arrays the source
  // lacks stay null here.
  bool Copy(const OCRRESULT& source);
  void MoveFrom(OCRRESULT& source);
};

static_assert(sizeof(BARCODEDATA) == 48 && offsetof(BARCODEDATA, nBarcodeType) == 8 &&
              offsetof(BARCODEDATA, lpszText) == 16 && offsetof(BARCODEDATA, rcBarcode) == 24 &&
              offsetof(BARCODEDATA, nOrientation) == 40 && offsetof(BARCODEDATA, bOwner) == 44);
static_assert(sizeof(BARCODERESULT) == 32 && offsetof(BARCODERESULT, lpBarcodeData) == 8 &&
              offsetof(BARCODERESULT, nBarcodeCount) == 16 && offsetof(BARCODERESULT, nUnitX) == 20 &&
              offsetof(BARCODERESULT, nUnitY) == 24 && offsetof(BARCODERESULT, bOwner) == 28);
static_assert(sizeof(IMPRINTEDDATA) == 32 && offsetof(IMPRINTEDDATA, nValue) == 8 &&
              offsetof(IMPRINTEDDATA, nLength) == 12 && offsetof(IMPRINTEDDATA, lpData) == 16 &&
              offsetof(IMPRINTEDDATA, bOwner) == 24);
static_assert(sizeof(tagIMPRINTERRESULT) == 32 && offsetof(tagIMPRINTERRESULT, countHeadID) == 8 &&
              offsetof(tagIMPRINTERRESULT, countLayer) == 12 && offsetof(tagIMPRINTERRESULT, lppImprintedData) == 16 &&
              offsetof(tagIMPRINTERRESULT, bOwner) == 24);
static_assert(sizeof(tagLAMPOFFIMAGERESULT) == 128 && offsetof(tagLAMPOFFIMAGERESULT, lpData) == 8 &&
              offsetof(tagLAMPOFFIMAGERESULT, lWidth) == 24 && offsetof(tagLAMPOFFIMAGERESULT, lSync) == 32 &&
              offsetof(tagLAMPOFFIMAGERESULT, ullDataSize) == 40 && offsetof(tagLAMPOFFIMAGERESULT, lBps) == 48 &&
              offsetof(tagLAMPOFFIMAGERESULT, lYResolution) == 64 &&
              offsetof(tagLAMPOFFIMAGERESULT, lRealImageHeight) == 84 &&
              offsetof(tagLAMPOFFIMAGERESULT, abReserved) == 88);
static_assert(sizeof(tagMICRWAVEFORMINFO) == 304);
static_assert(sizeof(tagMICRWAVEFORMRESULT) == 328 && offsetof(tagMICRWAVEFORMRESULT, lpData) == 8 &&
              offsetof(tagMICRWAVEFORMRESULT, dwDataLength) == 16 &&
              offsetof(tagMICRWAVEFORMRESULT, WaveformInfo) == 24);
static_assert(sizeof(OCRRESULT) == 56 && offsetof(OCRRESULT, nCandidateCount) == 8 &&
              offsetof(OCRRESULT, nCharCount) == 10 && offsetof(OCRRESULT, lpFirstCandidate) == 16 &&
              offsetof(OCRRESULT, lpFirstCandidateSub) == 24 && offsetof(OCRRESULT, lpSecondCandidate) == 32 &&
              offsetof(OCRRESULT, lpSecondCandidateSub) == 40 && offsetof(OCRRESULT, lpCharRect) == 48);

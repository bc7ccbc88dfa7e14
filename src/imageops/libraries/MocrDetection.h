// CMocrDetection: reads a cheque's MICR code line through the reader
// object of vyrmoread.dll into a MOCRLINERESULT. Only the reader's Decode
// runs under the machine-wide lock (shared with the OCR detector); the
// strings and confidences are read after it. The code line is bank data:
// no log line shows it whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/system/VyrLibrary.h"
#include "foundation/system/VyrLockUser.h"
#include "imageops/libraries/RuntimeImageRecord.h"
#include "runtime/vyrmoread/VyrMoReadApi.h"

// The reading of one code line: fields 0 and 1 and a confidence per
// character, at most 70 characters.
struct MOCRLINERESULT {
  static constexpr size_t kMaxCharacters = 70;

  uint64_t cbSize = 304;
  uint8_t bRead = 0;  // 1 when a string was read
  uint8_t nLength = 0;
  char szField0[71] = {};
  uint8_t byConfidence0[71] = {};
  char szField1[71] = {};
  uint8_t byConfidence1[71] = {};
  uint8_t byPadding[10] = {};
};
static_assert(sizeof(MOCRLINERESULT) == 304 && offsetof(MOCRLINERESULT, bRead) == 8 &&
              offsetof(MOCRLINERESULT, nLength) == 9 && offsetof(MOCRLINERESULT, szField0) == 10 &&
              offsetof(MOCRLINERESULT, byConfidence0) == 81 && offsetof(MOCRLINERESULT, szField1) == 152 &&
              offsetof(MOCRLINERESULT, byConfidence1) == 223);

class CMocrDetection : public CVyrLibrary {
 public:
  static constexpr const char* kLibraryName = "vyrmoread.dll";

  CMocrDetection() = default;
  ~CMocrDetection() override;

  virtual bool Init();
  bool Decode(const VYRMOCRREQUEST& request, MOCRLINERESULT& record);

 protected:
  bool decode(const VYRMOCRREQUEST& request);
  bool getResult(MOCRLINERESULT& record);
  bool getStringLength(uint8_t& length);
  bool getString(char* buffer, uint8_t length, uint32_t field);
  bool getConfidenceLength(uint8_t& count);
  bool getConfidence(uint8_t* buffer, uint8_t count, uint32_t field);
  void lock();
  void unlock();

  CVyrLockUser m_lockUser;
  IVyrMocrReader* m_pReader = nullptr;  // the library's own; never deleted here
};

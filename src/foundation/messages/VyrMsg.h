// Messages of the scan pipeline.
//
// Everything that flows from the scanner thread through the stages to the
// output stage is a heap object derived from CVyrMsg; its type code selects
// the receiving stage's handler. A message has exactly one owner at a time
// (a queue, the stage that popped it, or a CVyrAutoPtr) and whoever owns it
// last deletes it; each destructor releases what the message carries.
// Deleting a semaphore message is what frees a page slot of the scan.
#pragma once

#include <cstdint>

#include "foundation/messages/VyrAutoPtr.h"
#include "foundation/results/VyrDetectionResults.h"

// Message type codes.
constexpr uint32_t VYR_MSG_ABORT = 0;
constexpr uint32_t VYR_MSG_BATCH_START = 1;
constexpr uint32_t VYR_MSG_PRE_IMAGE_INFORMATION = 2;
constexpr uint32_t VYR_MSG_IMAGE_START = 3;
constexpr uint32_t VYR_MSG_IMAGE = 4;
constexpr uint32_t VYR_MSG_IMAGE_DONE = 5;
constexpr uint32_t VYR_MSG_NEXT_INFORMATION = 6;
constexpr uint32_t VYR_MSG_NEXT_PAGE = 7;
constexpr uint32_t VYR_MSG_BATCH_DONE = 8;
constexpr uint32_t VYR_MSG_ERROR = 9;
constexpr uint32_t VYR_MSG_TAG_LONG = 10;
constexpr uint32_t VYR_MSG_TAG_ASCII = 11;
constexpr uint32_t VYR_MSG_TAG_RAT = 12;
constexpr uint32_t VYR_MSG_TAG_POINTER = 13;
constexpr uint32_t VYR_MSG_TAG_RASTER = 14;
constexpr uint32_t VYR_MSG_SEMAPHORE = 15;
constexpr uint32_t VYR_MSG_IMAGEINFO_START = 16;
constexpr uint32_t VYR_MSG_IMAGEINFO_END = 17;
constexpr uint32_t VYR_MSG_SCANNING_RESULT = 18;
constexpr uint32_t VYR_MSG_SHADING_DATA = 19;
constexpr uint32_t VYR_MSG_BACKGROUND_IMAGE_DATA = 28;

// Tag of VYR_MSG_TAG_LONG naming the side the following images belong to.
constexpr uint32_t VYR_SCANSIDE = 0;
constexpr uint32_t VYR_SIDE_FRONT = 0;
constexpr uint32_t VYR_SIDE_BACK = 1;
constexpr uint32_t VYR_SIDE_MIX = 2;  // front and back interleaved in one stream

// Tags of VYR_MSG_TAG_POINTER.
constexpr uint32_t VYR_FILTER_OBJECT = 3;
constexpr uint32_t VYR_AUTO_SIZE_RESULT = 4;
constexpr uint32_t VYR_MARGIN_RESULT = 5;
constexpr uint32_t VYR_IMPRINTED_STRING = 8;
constexpr uint32_t VYR_DETECT_COLOR_OR_GRAY_RESULT = 9;
constexpr uint32_t VYR_DETECT_SLANT_RESULT = 10;
constexpr uint32_t VYR_DETECT_PAPER_SIZE_RESULT = 11;
constexpr uint32_t VYR_PREPROC_OBJECT = 12;
constexpr uint32_t VYR_PAGEFILTER_OBJECT = 13;
constexpr uint32_t VYR_DETECT_BLANK_PAPER_RESULT = 14;
constexpr uint32_t VYR_DETECT_PATCHCODE_RESULT = 15;
constexpr uint32_t VYR_LAMP_OFF_IMAGE_RESULT = 16;
constexpr uint32_t VYR_MICR_WAVEFORM_RESULT = 17;
constexpr uint32_t VYR_RESCAN_SET_WINDOW = 20;
constexpr uint32_t VYR_RESCAN_SCAN_PARAM_READ = 21;
constexpr uint32_t VYR_RESCAN_SCAN_PARAM_FILTER = 22;
constexpr uint32_t VYR_RESCAN_GAMMA_RED = 23;
constexpr uint32_t VYR_RESCAN_GAMMA_GREEN = 24;
constexpr uint32_t VYR_RESCAN_GAMMA_BLUE = 25;
constexpr uint32_t VYR_RESCAN_GAMMA_GRAY = 26;
constexpr uint32_t VYR_RESCAN_GAMMA_FULL = 27;

class CVyrMsg {
 public:
  explicit CVyrMsg(uint32_t type) : m_nType(type) {}
  virtual ~CVyrMsg() = default;
  CVyrMsg(const CVyrMsg&) = delete;
  CVyrMsg& operator=(const CVyrMsg&) = delete;

  virtual uint32_t GetType() const { return m_nType; }

 private:
  uint32_t m_nType;
};

class CVyrTagMsg : public CVyrMsg {
 public:
  CVyrTagMsg(uint32_t type, uint32_t tagId) : CVyrMsg(type), m_nTagID(tagId) {}

  virtual uint32_t GetTagID() const { return m_nTagID; }
  virtual void SetTagID(uint32_t tagId) { m_nTagID = tagId; }
  virtual uint32_t GetQualifier() const { return m_nQualifier; }
  virtual void SetQualifier(uint32_t qualifier) { m_nQualifier = qualifier; }

 private:
  uint32_t m_nTagID;
  uint32_t m_nQualifier = 0;
};

class CVyrTagLongMsg : public CVyrTagMsg {
 public:
  CVyrTagLongMsg(uint32_t tagId, uint32_t value) : CVyrTagMsg(VYR_MSG_TAG_LONG, tagId), m_nValue(value) {}

  virtual void SetValue(uint32_t value) { m_nValue = value; }
  virtual uint32_t GetValue() const { return m_nValue; }

 private:
  uint32_t m_nValue;
};

// Payload types whose tag is fixed, whatever tag the sender passes.
struct tagIMPRINTERRESULT;
struct tagLAMPOFFIMAGERESULT;
struct tagMICRWAVEFORMRESULT;
class CVyrWindowData;

template <class T>
struct CVyrTagPtrFixedTag {
  static constexpr bool kFixed = false;
  static constexpr uint32_t kTag = 0;
};
template <>
struct CVyrTagPtrFixedTag<tagIMPRINTERRESULT> {
  static constexpr bool kFixed = true;
  static constexpr uint32_t kTag = VYR_IMPRINTED_STRING;
};
template <>
struct CVyrTagPtrFixedTag<tagLAMPOFFIMAGERESULT> {
  static constexpr bool kFixed = true;
  static constexpr uint32_t kTag = VYR_LAMP_OFF_IMAGE_RESULT;
};
template <>
struct CVyrTagPtrFixedTag<tagMICRWAVEFORMRESULT> {
  static constexpr bool kFixed = true;
  static constexpr uint32_t kTag = VYR_MICR_WAVEFORM_RESULT;
};
template <>
struct CVyrTagPtrFixedTag<CVyrWindowData> {
  static constexpr bool kFixed = true;
  static constexpr uint32_t kTag = VYR_RESCAN_SET_WINDOW;
};

// A tag and an owned object; the destructor of the owning pointer deletes it.
template <class T>
class CVyrTagPtrMsg : public CVyrTagMsg, public CVyrAutoPtr<T> {
 public:
  CVyrTagPtrMsg(uint32_t tagId, T* payload)
      : CVyrTagMsg(VYR_MSG_TAG_POINTER, CVyrTagPtrFixedTag<T>::kFixed ? CVyrTagPtrFixedTag<T>::kTag : tagId),
        CVyrAutoPtr<T>(payload) {}
};

// Ends the detection results of a page; may carry the page's error message.
class CVyrImageInfoEndMsg : public CVyrMsg {
 public:
  explicit CVyrImageInfoEndMsg(CVyrMsg* errorMsg = nullptr) : CVyrMsg(VYR_MSG_IMAGEINFO_END), m_pErrMsg(errorMsg) {}
  ~CVyrImageInfoEndMsg() override { delete m_pErrMsg; }

  CVyrMsg* GetErrMsg() const { return m_pErrMsg; }

 private:
  CVyrMsg* m_pErrMsg;
};

// The continue-scan answer travelling to the output stage.
class CVyrScanningResultMsg : public CVyrMsg {
 public:
  // Copies the size and the answer word of `record`; none gives size 16 and
  // no answer bits.
  explicit CVyrScanningResultMsg(const SCANNINGRESULT* record = nullptr) : CVyrMsg(VYR_MSG_SCANNING_RESULT) {
    if (record != nullptr) {
      m_Result.cbSize = record->cbSize;
      m_Result.dwAnswer = record->dwAnswer;
    }
  }
  ~CVyrScanningResultMsg() override { m_Result.Clear(); }

  const SCANNINGRESULT& GetScanningResult() const { return m_Result; }
  SCANNINGRESULT& GetScanningResult() { return m_Result; }

 private:
  SCANNINGRESULT m_Result;
};

// The MICR detector: Decode under the lock, then the length (cut to 70),
// both fields and the confidences (cut to 70, each stored as a byte,
// values above 255 as 255) read from the reader object.
#include "imageops/libraries/MocrDetection.h"

#include <algorithm>

#include "foundation/log/LogFile.h"

CMocrDetection::~CMocrDetection() {
  // The reader is not deleted here, and the pointer is dropped before the library's code goes
  // away.
  m_pReader = nullptr;  // goes with the library
  m_lockUser.FreeLibrary();
  FreeLibrary();
}

bool CMocrDetection::Init() {
  CLogFile::Printf("CMocrDetection::Init() start");
  if (!LoadLibrary(kLibraryName)) {
    LogError("CMocrDetection::Init this->LoadLibrary(_T(\"vyrmoread.dll\")) == FALSE : %d",
             static_cast<int>(vyr::platform::GetLastErrorValue()));
    return false;
  }
  CLogFile::Printf("CMocrDetection::Init LoadLibrary successed");
  const auto create = reinterpret_cast<PFN_CreateVyrMocrInstance>(GetProcAddress("CreateVyrMocrInstance"));
  if (create == nullptr) {
    LogError("CMocrDetection::Init getproc address failed");
    return false;
  }
  CLogFile::Printf("CMocrDetection::Init GetProcAddress successed");
  // Must come after LoadLibrary(), since the object and its code belong to the library.
  m_pReader = create();
  if (m_pReader == nullptr) {
    CLogFile::Printf("CMocrDetection::Init CreateVyrMocrInstance failed");
    return false;
  }
  CLogFile::Printf("CMocrDetection::Init CreateVyrMocrInstance successed");
  if (!m_lockUser.Init()) {
    CLogFile::Printf("CMocrDetection::Init m_lockUser.Init failed");
    // Without a working lock the reader must not be used; the null pointer makes decode() refuse.
    m_pReader = nullptr;
    return false;
  }
  CLogFile::Printf("CMocrDetection::Init m_lockUser.Init successed");
  CLogFile::Printf("CMocrDetection::Init() end");
  return true;
}

// The order matters: getResult() uses m_pReader without testing it and relies on decode() having
// done so, and it reads what that decode left in the reader.
bool CMocrDetection::Decode(const VYRMOCRREQUEST& request, MOCRLINERESULT& record) {
  CLogFile::Printf("CMocrDetection::Decode start");
  if (!decode(request)) {
    LogError("CMocrDetection::Decode, decode failed");
    return false;
  }
  if (!getResult(record)) {
    LogError("CMocrDetection::Decode, getResult failed");
    return false;
  }
  CLogFile::Printf("CMocrDetection::Decode() end");
  return true;
}

bool CMocrDetection::decode(const VYRMOCRREQUEST& request) {
  CLogFile::Printf("CMocrDetection::decode start");
  if (m_pReader == nullptr) {
    LogError("CMocrDetection::decode, decode failed(%d)", -1);
    return false;
  }
  // Nothing returns between lock() and unlock(), and the code is examined only afterwards, so a
  // failed decode cannot leave the lock held.
  lock();
  CLogFile::Printf("CMocrDetection::decode, call dll's Decode function");
  const int32_t code = m_pReader->Decode(&request);
  unlock();
  if (code != 0) {
    LogError("CMocrDetection::decode, decode failed(%d)", code);
    return false;
  }
  CLogFile::Printf("CMocrDetection::decode end");
  return true;
}

// Fills the record step by step, so a failure partway leaves it partly written, perhaps with bRead
// already set. The return value has to be checked before the record is used.
bool CMocrDetection::getResult(MOCRLINERESULT& record) {
  CLogFile::Printf("CMocrDetection::getResult start");
  if (!getStringLength(record.nLength)) {
    LogError("CMocrDetection::getResult, getLengthResult failed");
    return false;
  }
  // An empty line is still a success, but bRead and both fields are left as they were. The caller
  // should therefore pass in a cleared record.
  if (record.nLength != 0) {
    record.bRead = 1;
    if (!getString(record.szField0, record.nLength, 0) || !getString(record.szField1, record.nLength, 1)) {
      LogError("CMocrDetection::getResult, getLengthResult failed");
      return false;
    }
  }
  // The confidences have a count of their own, taken from field 0 and used for both fields. It is
  // not compared with the text length.
  uint8_t count = 0;
  if (!getConfidenceLength(count)) {
    LogError("CMocrDetection::getResult, getConfidenceLength failed");
    return false;
  }
  if (count != 0 && (!getConfidence(record.byConfidence0, count, 0) || !getConfidence(record.byConfidence1, count, 1))) {
    LogError("CMocrDetection::getResult, getConfidence failed");
    return false;
  }
  // The line itself is bank data: only how much was read is logged.
  CLogFile::Printf("CMocrDetection::getResult end(length=%d, confidences=%d)", record.nLength, count);
  return true;
}

bool CMocrDetection::getStringLength(uint8_t& length) {
  CLogFile::Printf("CMocrDetection::getStringLength start");
  uint32_t value = 0;
  // A null buffer asks for the length only. Field 0 answers for both fields.
  const int32_t code = m_pReader->GetString(nullptr, &value, 0);
  if (code != 0) {
    LogError("CMocrDetection::getStringLength, GetString failed(%d)", code);
    return false;
  }
  // The cap has to come before the cast: a length of 300 becomes 70, while the cast alone would
  // turn it into 44.
  length = static_cast<uint8_t>(std::min<uint32_t>(value, MOCRLINERESULT::kMaxCharacters));
  CLogFile::Printf("CMocrDetection::getStringLength end");
  return true;
}

// The buffer must have room for `length` characters. No terminator is added here, and the size the
// reader hands back is not looked at.
bool CMocrDetection::getString(char* buffer, uint8_t length, uint32_t field) {
  CLogFile::Printf("CMocrDetection::getString start(number=%d)", static_cast<int>(field));
  uint32_t size = length;  // the reader writes no more than this
  const int32_t code = m_pReader->GetString(buffer, &size, field, 1);
  if (code != 0) {
    LogError("CMocrDetection::getString, GetString for %d failed(%d)", static_cast<int>(field), code);
    return false;
  }
  CLogFile::Printf("CMocrDetection::getString end");
  return true;
}

bool CMocrDetection::getConfidenceLength(uint8_t& count) {
  CLogFile::Printf("CMocrDetection::getConfidenceLength start");
  uint32_t bytes = 0;
  const int32_t code = m_pReader->GetConfidential(nullptr, &bytes, 0);
  if (code != 0) {
    LogError("CMocrDetection::getConfidenceLength, GetConfidential failed(%d)", code);
    return false;
  }
  // The reader counts in bytes, four to a confidence: 48 bytes give 12, and 400 bytes give 100,
  // cut to 70.
  count = static_cast<uint8_t>(std::min<uint32_t>(bytes / 4, MOCRLINERESULT::kMaxCharacters));
  CLogFile::Printf("CMocrDetection::getConfidenceLength end");
  return true;
}

bool CMocrDetection::getConfidence(uint8_t* buffer, uint8_t count, uint32_t field) {
  CLogFile::Printf("CMocrDetection::getConfidence start(number=%d)", static_cast<int>(field));
  // The reader delivers 32-bit values, so they land here before being narrowed. The array holds
  // 71, enough for the 70 at most that getConfidenceLength() allows, and any entry the reader
  // leaves unwritten stays zero.
  uint32_t values[MOCRLINERESULT::kMaxCharacters + 1] = {};
  uint32_t bytes = uint32_t{count} * 4;
  const int32_t code = m_pReader->GetConfidential(values, &bytes, field);
  if (code != 0) {
    LogError("CMocrDetection::getConfidence, GetString for %d failed(%d)", static_cast<int>(field), code);
    return false;
  }
  // Capped before narrowing: 97 stays 97 and 300 becomes 255, where a plain cast would give 44.
  for (uint8_t i = 0; i < count; ++i) buffer[i] = static_cast<uint8_t>(std::min<uint32_t>(values[i], 255));
  CLogFile::Printf("CMocrDetection::getConfidence end");
  return true;
}

// Called only from decode(), paired with unlock(). It needs m_lockUser to be initialised, which
// Init() ensures before it returns true.
void CMocrDetection::lock() {
  CLogFile::Printf("CMocrDetection::lock start");
  m_lockUser.Lock();
  CLogFile::Printf("CMocrDetection::lock end");
}

void CMocrDetection::unlock() {
  CLogFile::Printf("CMocrDetection::unlock start");
  m_lockUser.Unlock();
  CLogFile::Printf("CMocrDetection::unlock end");
}

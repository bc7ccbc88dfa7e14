// How many bytes of a host's CDB the library may read.
//
// ExecWrite and ExecRead hand over a CDB without its length: the length
// follows from the operation code. ExecNone gives the length, and the
// library never reads past it: a field beyond it counts as out of range,
// like a field beyond any block. While a host command runs, its CDB and its
// readable length are kept for the calling thread, so handlers deep in the
// dispatch copy no more than that; every other CDB (the library's own
// blocks) is as long as its operation code says.
#pragma once

#include <cstdint>

class CVyrCdbData;

// The longest CDB of the command set (SCSI's own limit).
constexpr uint32_t kVyrMaxCdbLength = 16;

// A given length of 0 stands for the length of the operation code.
uint32_t VyrEffectiveCdbLength(const uint8_t* cdb, uint32_t givenLength);

class CVyrHostCdbScope {
 public:
  // Marks `cdb` as the calling thread's host CDB with `givenLength` bytes
  // (0: the operation code's length). Scopes nest; the inner one wins.
  CVyrHostCdbScope(const uint8_t* cdb, uint32_t givenLength);
  ~CVyrHostCdbScope();
  CVyrHostCdbScope(const CVyrHostCdbScope&) = delete;
  CVyrHostCdbScope& operator=(const CVyrHostCdbScope&) = delete;

  // The bytes of `cdb` that may be read: the scope's length for the host's
  // CDB, the operation code's length for any other; 0 for a null pointer.
  static uint32_t ReadableLength(const uint8_t* cdb);

 private:
  const uint8_t* m_pPreviousCdb;
  uint32_t m_dwPreviousLength;
};

// Takes over the first bytes of a CDB into a block: at most `blockLength`
// and never more than the CDB's readable length. A block that gets no byte
// is left empty, so every field read on it is out of range.
void VyrCopyCdb(CVyrCdbData& block, const uint8_t* cdb, uint32_t blockLength);

/*
 * Keeps one host CDB pointer and its length per thread. Each scope saves the previous pair and
 * puts it back, so scopes must end in reverse order on the thread that made them.
 */
#include "scanner/VyrHostCdb.h"

#include <algorithm>

#include "foundation/blocks/VyrCdbData.h"

namespace {
thread_local const uint8_t* t_hostCdb = nullptr;
thread_local uint32_t t_hostCdbLength = 0;
}  // namespace

uint32_t VyrEffectiveCdbLength(const uint8_t* cdb, uint32_t givenLength) {
  if (cdb == nullptr) return 0;
  return givenLength != 0 ? givenLength : VyrGetCdbLength(cdb[0]);
}

CVyrHostCdbScope::CVyrHostCdbScope(const uint8_t* cdb, uint32_t givenLength)
    : m_pPreviousCdb(t_hostCdb), m_dwPreviousLength(t_hostCdbLength) {
  t_hostCdb = cdb;
  t_hostCdbLength = VyrEffectiveCdbLength(cdb, givenLength);
}

CVyrHostCdbScope::~CVyrHostCdbScope() {
  t_hostCdb = m_pPreviousCdb;
  t_hostCdbLength = m_dwPreviousLength;
}

uint32_t CVyrHostCdbScope::ReadableLength(const uint8_t* cdb) {
  if (cdb == nullptr) return 0;
  // The match is by address, not content: a copy of the host's CDB gets its operation code's
  // length.
  if (cdb == t_hostCdb) return t_hostCdbLength;
  return VyrGetCdbLength(cdb[0]);
}

void VyrCopyCdb(CVyrCdbData& block, const uint8_t* cdb, uint32_t blockLength) {
  // With a blockLength of 10 and 6 readable bytes, 6 are copied.
  const uint32_t count = std::min(blockLength, CVyrHostCdbScope::ReadableLength(cdb));
  if (count == 0 || !block.Copy(cdb, count)) block.SetSize(0);
}

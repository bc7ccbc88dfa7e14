/*
 * Builds tone tables and maps image samples through them. All tables lie in one block, and the
 * record given to the library points into it, so block and pointers are rebuilt and cleared
 * together. Tables start as ramps, are then replaced by the library's curves or by the caller's
 * copies, and serve every Apply until cleared.
 */
#include "imageops/libraries/VyrGamma.h"

#include <cstring>
#include <new>

#include "foundation/log/LogFile.h"

CVyrGamma::CVyrGamma() = default;

CVyrGamma::~CVyrGamma() = default;

bool CVyrGamma::Init() {
  const bool bound = CVyrIpBase::Init();
  m_bTablesMade = false;
  return bound;
}

bool CVyrGamma::raw_GetProcAddress() {
  m_lpfnGetGammaData = Bind<PFN_GetGammaData>("GetGammaData");
  m_lpfnGammaFuncEx = Bind<PFN_GammaFuncEx>("GammaFuncEx");
  return m_lpfnGetGammaData != nullptr && m_lpfnGammaFuncEx != nullptr;
}

bool CVyrGamma::InitTable(uint32_t bpp) {
  const uint32_t tables = bpp == 24 ? 3 : bpp == 8 ? 1 : 0;
  if (tables == 0) return false;
  ClearTables();
  try {
    m_Tables.resize(size_t{tables} * m_nTableLength);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The ramp restarts in each table: with 256 entries a table, index 300 is entry 44 of the second
  // and gets 44.
  for (size_t i = 0; i < m_Tables.size(); ++i) m_Tables[i] = static_cast<uint8_t>(i % 256);
  // For 8 bits only the first pointer is set; the others stay null from ClearTables, which is how
  // later code knows a table is absent.
  for (uint32_t t = 0; t < tables; ++t) m_TableRecord.lpTable[t] = m_Tables.data() + size_t{t} * m_nTableLength;
  return true;
}

bool CVyrGamma::CreateGammaTable(uint32_t bpp, uint32_t kind, int32_t brightness, int32_t level) {
  if ((bpp != 8 && bpp != 24) || !InitTable(bpp) || !CanCall(m_lpfnGetGammaData)) return false;
  for (uint8_t* table : m_TableRecord.lpTable) {
    if (table == nullptr) continue;
    const uint32_t code = m_lpfnGetGammaData(table, m_nTableLength, bpp, kind, brightness, level);
    if (code != VYRPIX_OK) {
      // The library leaves a table it refuses as it was: still a ramp.
      LogError("CVyrGamma::CreateGammaTable, GetGammaData failed (0x%x, kind %u, level %d)", code, kind, level);
      // Resets every table, not just the refused one: if the third curve fails, the first two
      // become ramps again, so channels never mix curves and ramps.
      InitTable(bpp);
      return false;
    }
  }
  m_bTablesMade = true;
  return true;
}

bool CVyrGamma::SetGammaTable(uint32_t channel, const uint8_t* table) {
  size_t index = 0;
  if (channel == 0 || channel == 1) {
    index = 0;
  } else if (channel == 2 || channel == 3) {
    index = channel - 1;
  } else {
    return false;
  }
  uint8_t* target = m_TableRecord.lpTable[index];
  // Tested before the source, so an absent table gives true even for a null source.
  if (target == nullptr) return true;
  if (table == nullptr) return false;
  std::memcpy(target, table, m_nTableLength);
  return true;
}

bool CVyrGamma::Apply(CVyrImageRaster& written, CVyrImageRaster& read) {
  VYRPIXIMAGEINFO to;
  VYRPIXIMAGEINFO from;
  if (!CanCall(m_lpfnGammaFuncEx) || !PrepareImage(written, to, "CVyrGamma::Apply") ||
      !PrepareImage(read, from, "CVyrGamma::Apply")) {
    return false;
  }
  if (const uint32_t code = m_lpfnGammaFuncEx(&to, &from, &m_TableRecord); code != VYRPIX_OK) {
    LogError("CVyrGamma::Apply, GammaFuncEx failed (0x%x)", code);
  }
  return true;
}

bool CVyrGamma::ApplyInPlace(CVyrImageRaster& image) { return Apply(image, image); }

void CVyrGamma::ClearTables() {
  // The record is reset before the storage goes, so it keeps no pointers into freed memory.
  m_TableRecord = VYRPIXGAMMATABLE{};
  m_Tables.clear();
  // clear() alone would keep the capacity; this asks for the memory back.
  m_Tables.shrink_to_fit();
}

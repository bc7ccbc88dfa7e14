/*
 * Filters a colour page to 8-bit gray through a lattice of chosen colour cells. The caller first
 * sets the lattice mode, emphasis and cells in the shared record; FullColorDrop then creates a
 * library handle, filters into a new image, releases the handle and swaps the result in. The entry
 * points are bound on demand if Init has not run.
 */
#include "imageops/libraries/VyrFullColorDrop2.h"

#include <new>

#include "foundation/log/LogFile.h"
#include "imageops/libraries/VyrFullColorDrop.h"

CVyrFullColorDrop2::~CVyrFullColorDrop2() {
  if (m_Record.ullHandle != 0 && CanCall(m_lpfnRelease)) m_lpfnRelease(&m_Record);
}

bool CVyrFullColorDrop2::raw_GetProcAddress() {
  m_lpfnFunc = Bind<PFN_CustomColorProcess>("CustomColorProcess");
  m_lpfnCreate = Bind<PFN_CustomColorHandle>("CreateCustomColorHandle");
  m_lpfnRelease = Bind<PFN_CustomColorHandle>("ReleaseCustomColorHandle");
  return m_lpfnFunc != nullptr && m_lpfnCreate != nullptr && m_lpfnRelease != nullptr;
}

void CVyrFullColorDrop2::PrepareColorLattice() {
  m_pSpare.reset();
  // Added with OR, and SetEmphasis touches only its own bit, so the two may be called in either
  // order.
  m_Record.dwMode |= kVyrPixLatticeMode9;
  for (uint32_t& size : m_Record.dwLatticeSize) size = kVyrPixLatticePoints;
}

void CVyrFullColorDrop2::SetEmphasis(bool emphasis) {
  m_Record.dwMode = emphasis ? m_Record.dwMode | kVyrPixLatticeEmphasis : m_Record.dwMode & ~kVyrPixLatticeEmphasis;
}

bool CVyrFullColorDrop2::SetColorLattice(const void* entries, uint32_t count) {
  // The old cells go first, so a failed call leaves the record with no entries rather than a
  // pointer to freed memory.
  m_pLattice.reset();
  m_Record.lpEntries = nullptr;
  m_Record.dwEntryCount = 0;
  if (entries == nullptr || count == 0) {
    CLogFile::Printf("CVyrFullColorDrop2::SetColorLattice invalid argument");
    return false;
  }
  m_pLattice.reset(new (std::nothrow) uint16_t[count]);
  if (!m_pLattice) {
    LogError("CVyrFullColorDrop2::SetColorLattice memory allocate error!!");
    return false;
  }
  const auto* bytes = static_cast<const uint8_t*>(entries);
  for (uint32_t n = 0; n < count; ++n) {
    // Joined by hand so that the result does not depend on the machine's byte order: bytes 0x01
    // and 0x2C give 0x012C, which is 300. The source must hold 2 x count bytes.
    m_pLattice[n] = static_cast<uint16_t>(bytes[2 * n] << 8 | bytes[2 * n + 1]);
  }
  m_Record.dwEntryCount = count;
  // The record only borrows this buffer, so m_pLattice must stay alive until filtering is done.
  m_Record.lpEntries = m_pLattice.get();
  return true;
}

bool CVyrFullColorDrop2::FullColorDrop(CVyrImageRaster& image) {
  CLogFile::Printf("CVyrFullColorDrop2::FullColorDrop start");
  if ((m_lpfnFunc == nullptr || m_lpfnCreate == nullptr || m_lpfnRelease == nullptr) && !Init()) {
    LogError(
        "CVyrFullColorDrop2::FullColorDrop function address error! m_lpfnFunc = 0x%08x, m_lpfnCreate = 0x%08x,"
        "m_lpfnRelease = 0x%08x",
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_lpfnFunc)),
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_lpfnCreate)),
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_lpfnRelease)));
    return false;
  }
  VYRPIXIMAGEINFO from;
  if (!CanCall(m_lpfnFunc) || !PrepareImage(image, from, "CVyrFullColorDrop2")) return false;
  // Created after the checks above, so their early return has nothing to release; each exit below
  // this block releases it.
  if (m_lpfnCreate(&m_Record) != 0) {
    LogError("CVyrFullColorDrop2::FullColorDrop create handle error!");
    return false;
  }
  CVyrImageRaster result;
  VYRPIXIMAGEINFO to;
  if (!MakeResult(GrayShapeOf(image), static_cast<int32_t>(image.GetHeight()), result) ||
      !PrepareImage(result, to, "CVyrFullColorDrop2")) {
    LogError("CVyrFullColorDrop2::FullColorDrop gray image allocate error");
    m_lpfnRelease(&m_Record);
    return false;
  }
  const uint32_t code = m_lpfnFunc(&to, &from, &m_Record);
  // Released before the code is tested, so success and failure share one release.
  m_lpfnRelease(&m_Record);
  if (code != 0) {
    LogError("CVyrFullColorDrop2::FullColorDrop function error!");
    return false;
  }
  image.Attach(result);
  CLogFile::Printf("CVyrFullColorDrop2::FullColorDrop end");
  return true;
}

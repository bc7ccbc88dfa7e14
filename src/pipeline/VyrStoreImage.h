// CVyrStoreImage: the image of the output stage, a page with a stored flag.
//
// The flag says that the page is complete: every byte of it has arrived.
// A host READ drains the page from the front; the flag then tells the READ
// residue rule apart: a READ that exactly empties a complete page leaves
// the flag set, so the next READ finds a complete, empty page and reports
// a residue of its whole length, which clears the flag; the READ after
// that waits for the next page.
#pragma once

#include <cstdint>

#include "foundation/results/VyrImageRasterAndInformation.h"

class CVyrStoreImage : public CVyrImageRasterAndInformation {
 public:
  CVyrStoreImage() = default;
  ~CVyrStoreImage() override;

  // Reads up to `n` bytes from the front and removes them from the page.
  // Leaves the page empty and not stored when it became empty and its size
  // before the read was not exactly `n`.
  uint32_t ReadAndConsume(void* dst, uint32_t n) override;

  bool IsStored() const { return m_bStored; }
  void SetStored(bool stored) { m_bStored = stored; }
  // Not stored and empty; false when the buffer cannot be emptied.
  bool Discard();
  // An uncompressed page that READs have taken the front of becomes what
  // they left from its next whole line on, its height cut to those lines,
  // so that its size and its lines agree; the part of the line the last
  // READ stopped in goes. A page READ has not begun, a compressed page (the
  // rest of its code) and a page in a file stay as they are. False when the
  // buffer cannot be cut.
  bool KeepWholeLinesLeftByReads();

 private:
  bool m_bStored = false;
};

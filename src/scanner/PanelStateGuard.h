// CPanelStateGuard: the scanner's panel shows that the library waits for
// the user while the guard lives.
//
// The panel's indication bit (the low bit of byte 2 of its 8-byte data) is
// switched on when the guard is made and off when it goes, both through
// CVyrVS::WritePanelData with a mask of that bit alone, so the panel's
// other bits stay as the scanner reports them. The manual-feed wait and
// the continue-scan question hold one. A failed panel write changes
// nothing else: the wait or the question goes on without the indication.
#pragma once

class CVyrVS;

class CPanelStateGuard {
 public:
  // `scanner` may be null: then the guard does nothing.
  explicit CPanelStateGuard(CVyrVS* scanner);
  ~CPanelStateGuard();
  CPanelStateGuard(const CPanelStateGuard&) = delete;
  CPanelStateGuard& operator=(const CPanelStateGuard&) = delete;

 private:
  void SetIndication(bool on);

  CVyrVS* m_pScanner;
};

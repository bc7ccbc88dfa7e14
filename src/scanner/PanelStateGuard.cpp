/*
 * Switches one panel bit on in the constructor and off in the destructor, both through
 * SetIndication, which only logs a failed write, so the code holding the guard is never told.
 */
#include "scanner/PanelStateGuard.h"

#include "foundation/blocks/VyrCdbData.h"
#include "foundation/log/LogFile.h"
#include "scanner/VyrVS.h"

CPanelStateGuard::CPanelStateGuard(CVyrVS* scanner) : m_pScanner(scanner) { SetIndication(true); }

CPanelStateGuard::~CPanelStateGuard() { SetIndication(false); }

void CPanelStateGuard::SetIndication(bool on) {
  if (m_pScanner == nullptr) return;
  uint8_t value[CVyrVS::kPanelDataLength] = {};
  uint8_t mask[CVyrVS::kPanelDataLength] = {};
  mask[CVyrVS::kPanelIndicationByte] = CVyrVS::kPanelIndicationBit;
  // For off, value stays all zero while the mask still names the bit, which clears it.
  if (on) value[CVyrVS::kPanelIndicationByte] = CVyrVS::kPanelIndicationBit;
  CVyrCdbData_ valueBlock;
  CVyrCdbData_ maskBlock;
  if (!valueBlock.Copy(value, sizeof(value)) || !maskBlock.Copy(mask, sizeof(mask))) return;
  if (const int32_t code = m_pScanner->WritePanelData(valueBlock, maskBlock); code != 0) {
    LogError("CPanelStateGuard, the panel's waiting state cannot be set %s (%d)", on ? "on" : "off", code);
  }
}

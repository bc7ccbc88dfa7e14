// The scanner-family layer of the scanner object, with the settings model
// as its second base, so the object is at the same time the model of the
// scan it runs.
//
// The family emulates the host commands it has to answer itself. Those
// handlers are not built yet: each answers -4996, sends nothing to the
// scanner and logs its name, as a command without a handler does. Every
// other handler keeps the pass-through of CVyrVS, and the settings
// operations keep the CVyrVS defaults.
#pragma once

#include <cstdint>

#include "scanner/VyrVS.h"
#include "settings/VyrSetting.h"

class CVyrVSLumo : public CVyrVS, public CVyrSetting {
 public:
  CVyrVSLumo();
  ~CVyrVSLumo() override;

  // ---- setting commands (not built yet) ----
  int32_t OnInquiry(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  int32_t OnModeSelect(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  int32_t OnSetWindow(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  int32_t OnDefineReadControl(const uint8_t* cdb, CVyrDefineScanModeData& data) override;
  int32_t OnDefineFilterControl(const uint8_t* cdb, CVyrDefineScanModeData& data) override;
  int32_t OnDefineOptionControl(const uint8_t* cdb, CVyrDefineScanModeData& data) override;
  int32_t OnImprinterHead(const uint8_t* cdb, CVyrImprinterData& data) override;
  int32_t OnImprinterTextLayer(const uint8_t* cdb, CVyrImprinterData& data) override;
  int32_t OnImprinterBitmapLayer(const uint8_t* cdb, CVyrImprinterData& data) override;
  int32_t OnImprinterBitmapLayerInfo(const uint8_t* cdb, CVyrImprinterData& data) override;

  // ---- gamma, service data and the scanner's results (not built yet) ----
  int32_t OnSendGammaData(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  int32_t OnReadServiceData(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  int32_t OnReadAutoSizeResult(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  int32_t OnReadMarginResult(const uint8_t* cdb, uint8_t* data, uint32_t length) override;

  // ---- the scan and its pages (not built yet) ----
  int32_t OnScan(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  int32_t OnReadImage(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  int32_t OnObjectPositionUnload(const uint8_t* cdb, uint32_t cdbLength) override;
  int32_t OnObjectPositionLoad(const uint8_t* cdb, uint32_t cdbLength) override;

  // ---- scan size, rescan, discard and the next page (not built yet) ----
  int32_t OnCheckScanSize(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  int32_t OnRescan(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  int32_t OnDiscard(const uint8_t* cdb, uint8_t* data, uint32_t length) override;
  int32_t OnObjectPositionNextPage(const uint8_t* cdb, uint32_t cdbLength) override;
  int32_t OnObjectPositionNextPage2(const uint8_t* cdb, uint32_t cdbLength) override;

 protected:
  // The answer of a handler that is not built yet: its name in the log at
  // the error level, -4996, nothing sent.
  static int32_t NotBuiltYet(const char* handler);
};

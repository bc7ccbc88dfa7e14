#include "scanner/VyrVSLumo.h"

#include "foundation/log/LogFile.h"
#include "scanner/VyrResultCodes.h"

CVyrVSLumo::CVyrVSLumo() = default;

CVyrVSLumo::~CVyrVSLumo() = default;

int32_t CVyrVSLumo::NotBuiltYet(const char* handler) {
  LogError("%s:not support command", handler);
  return kVyrErrorFailed;
}

int32_t CVyrVSLumo::OnInquiry(const uint8_t*, uint8_t*, uint32_t) { return NotBuiltYet("CVyrVSLumo::OnInquiry"); }
int32_t CVyrVSLumo::OnModeSelect(const uint8_t*, uint8_t*, uint32_t) { return NotBuiltYet("CVyrVSLumo::OnModeSelect"); }
int32_t CVyrVSLumo::OnSetWindow(const uint8_t*, uint8_t*, uint32_t) { return NotBuiltYet("CVyrVSLumo::OnSetWindow"); }
int32_t CVyrVSLumo::OnDefineReadControl(const uint8_t*, CVyrDefineScanModeData&) {
  return NotBuiltYet("CVyrVSLumo::OnDefineReadControl");
}
int32_t CVyrVSLumo::OnDefineFilterControl(const uint8_t*, CVyrDefineScanModeData&) {
  return NotBuiltYet("CVyrVSLumo::OnDefineFilterControl");
}
int32_t CVyrVSLumo::OnDefineOptionControl(const uint8_t*, CVyrDefineScanModeData&) {
  return NotBuiltYet("CVyrVSLumo::OnDefineOptionControl");
}
int32_t CVyrVSLumo::OnImprinterHead(const uint8_t*, CVyrImprinterData&) {
  return NotBuiltYet("CVyrVSLumo::OnImprinterHead");
}
int32_t CVyrVSLumo::OnImprinterTextLayer(const uint8_t*, CVyrImprinterData&) {
  return NotBuiltYet("CVyrVSLumo::OnImprinterTextLayer");
}
int32_t CVyrVSLumo::OnImprinterBitmapLayer(const uint8_t*, CVyrImprinterData&) {
  return NotBuiltYet("CVyrVSLumo::OnImprinterBitmapLayer");
}
int32_t CVyrVSLumo::OnImprinterBitmapLayerInfo(const uint8_t*, CVyrImprinterData&) {
  return NotBuiltYet("CVyrVSLumo::OnImprinterBitmapLayerInfo");
}

int32_t CVyrVSLumo::OnSendGammaData(const uint8_t*, uint8_t*, uint32_t) {
  return NotBuiltYet("CVyrVSLumo::OnSendGammaData");
}
int32_t CVyrVSLumo::OnReadServiceData(const uint8_t*, uint8_t*, uint32_t) {
  return NotBuiltYet("CVyrVSLumo::OnReadServiceData");
}
int32_t CVyrVSLumo::OnReadAutoSizeResult(const uint8_t*, uint8_t*, uint32_t) {
  return NotBuiltYet("CVyrVSLumo::OnReadAutoSizeResult");
}
int32_t CVyrVSLumo::OnReadMarginResult(const uint8_t*, uint8_t*, uint32_t) {
  return NotBuiltYet("CVyrVSLumo::OnReadMarginResult");
}

int32_t CVyrVSLumo::OnScan(const uint8_t*, uint8_t*, uint32_t) { return NotBuiltYet("CVyrVSLumo::OnScan"); }
int32_t CVyrVSLumo::OnReadImage(const uint8_t*, uint8_t*, uint32_t) { return NotBuiltYet("CVyrVSLumo::OnReadImage"); }
int32_t CVyrVSLumo::OnObjectPositionUnload(const uint8_t*, uint32_t) {
  return NotBuiltYet("CVyrVSLumo::OnObjectPositionUnload");
}
int32_t CVyrVSLumo::OnObjectPositionLoad(const uint8_t*, uint32_t) {
  return NotBuiltYet("CVyrVSLumo::OnObjectPositionLoad");
}

int32_t CVyrVSLumo::OnCheckScanSize(const uint8_t*, uint8_t*, uint32_t) {
  return NotBuiltYet("CVyrVSLumo::OnCheckScanSize");
}
int32_t CVyrVSLumo::OnRescan(const uint8_t*, uint8_t*, uint32_t) { return NotBuiltYet("CVyrVSLumo::OnRescan"); }
int32_t CVyrVSLumo::OnDiscard(const uint8_t*, uint8_t*, uint32_t) { return NotBuiltYet("CVyrVSLumo::OnDiscard"); }
int32_t CVyrVSLumo::OnObjectPositionNextPage(const uint8_t*, uint32_t) {
  return NotBuiltYet("CVyrVSLumo::OnObjectPositionNextPage");
}
int32_t CVyrVSLumo::OnObjectPositionNextPage2(const uint8_t*, uint32_t) {
  return NotBuiltYet("CVyrVSLumo::OnObjectPositionNextPage2");
}

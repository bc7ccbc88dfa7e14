// The setting commands of the family: what the host sends before a scan.
//
// SET WINDOW and the DEFINE SCAN MODE pages only reach the settings model
// (through the family's Change operations); nothing goes to the scanner
// until SCAN translates them. While a batch runs they, and MODE SELECT,
// are refused: the batch's threads read what they would rewrite. MODE SELECT and the imprinter settings are
// kept and passed through. The host's buffers are never written: the blocks
// the handlers change are the library's copies, and the host's CDB goes to
// the scanner as the host sent it.
#include <stdexcept>

#include "foundation/blocks/VyrCommandBlocks.h"
#include "foundation/log/LogFile.h"
#include "scanner/VyrHostCdb.h"
#include "scanner/VyrResultCodes.h"
#include "scanner/VyrVSLumo.h"

namespace {

constexpr uint32_t kInquiryCdbLength = 6;
constexpr uint32_t kImprinterCdbLength = 10;
// Where SET IMPRINTER names its entry: the head in the low four bits of
// byte 4, the layer in byte 5.
constexpr uint32_t kImprinterHeadByte = 4;
constexpr uint8_t kImprinterHeadMask = 0x0F;
constexpr uint32_t kImprinterLayerByte = 5;

}  // namespace

// ---------------------------------------------------------------- INQUIRY and MODE SELECT

int32_t CVyrVSLumo::OnInquiry(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  CVyrInquiryCDB inquiryCdb;
  VyrCopyCdb(inquiryCdb, cdb, kInquiryCdbLength);
  if (inquiryCdb.GetSize() != kInquiryCdbLength) {
    LogError("CVyrVSLumo::OnInquiry tmpInquiryCdb.Copy(lpCDB,tmpInquiryCdb.GetCDBLen() failed");
    return kVyrErrorFailed;
  }
  return DriverExecRead(inquiryCdb.GetData(), data, length);
}

int32_t CVyrVSLumo::OnModeSelect(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  if (IsRefusedDuringBatch("CVyrVSLumo::OnModeSelect")) return RefuseCommandDuringBatch();
  if (data == nullptr || length == 0 || !m_ModeSelect.Copy(data, length)) {
    LogError("CVyrVSLumo::OnModeSelect m_ModeSelect.Copy(lpData, dwDataLen) failed");
    return kVyrErrorFailed;
  }
  return DriverExecWrite(cdb, data, length);
}

// ---------------------------------------------------------------- SET WINDOW and DEFINE SCAN MODE

int32_t CVyrVSLumo::OnSetWindow(const uint8_t* /*cdb*/, uint8_t* data, uint32_t length) {
  if (IsRefusedDuringBatch("CVyrVSLumo::OnSetWindow")) return RefuseCommandDuringBatch();
  CVyrWindowData window;
  if (data == nullptr || length == 0 || !window.Copy(data, length)) {
    LogError("CVyrVSLumo::OnSetWindow tmpSetWindow.Copy(lpData,dwDataLen) failed");
    return kVyrErrorFailed;
  }
  if (ChangeSetWindow(window) != kVyrSuccess) {
    LogError("CVyrVSLumo::OnSetWindow ChangeSetWindow(tmpSetWindow) failed");
    return kVyrErrorFailed;
  }
  return kVyrSuccess;
}

int32_t CVyrVSLumo::OnDefineReadControl(const uint8_t* /*cdb*/, CVyrDefineScanModeData& data) {
  if (IsRefusedDuringBatch("CVyrVSLumo::OnDefineReadControl")) return RefuseCommandDuringBatch();
  if (ChangeReadControlData(data) != kVyrSuccess) {
    LogError("CVyrVSLumo::OnDefineReadControl ChangeReadControlData(defineScanModeData) failed");
    return kVyrErrorFailed;
  }
  return kVyrSuccess;
}

int32_t CVyrVSLumo::OnDefineFilterControl(const uint8_t* /*cdb*/, CVyrDefineScanModeData& data) {
  if (IsRefusedDuringBatch("CVyrVSLumo::OnDefineFilterControl")) return RefuseCommandDuringBatch();
  if (ChangeFilterControlData(data) != kVyrSuccess) {
    // The text names the read-control handler, as the log readers know it.
    LogError("CVyrVSLumo::OnDefineReadControl ChangeFilterControlData(defineScanModeData) failed");
    return kVyrErrorFailed;
  }
  return kVyrSuccess;
}

int32_t CVyrVSLumo::OnDefineOptionControl(const uint8_t* /*cdb*/, CVyrDefineScanModeData& data) {
  if (IsRefusedDuringBatch("CVyrVSLumo::OnDefineOptionControl")) return RefuseCommandDuringBatch();
  if (ChangeOptionControlData(data) != kVyrSuccess) {
    LogError("CVyrVSLumo::OnDefineOptionControl ChangeOptionControlData(defineScanModeData) failed");
    return kVyrErrorFailed;
  }
  return kVyrSuccess;
}

// The default checks and adjusts only its argument, which the caller then
// discards: a family that keeps windows overrides it.
int32_t CVyrVSLumo::ChangeSetWindow(CVyrWindowData& window) {
  if (!window.HasField(CVyrWindowData::Width) || !window.HasField(CVyrWindowData::ImageComposition) ||
      !window.HasField(CVyrWindowData::Bps))
    return kVyrErrorFailed;
  const int64_t maxWidth = GetMaxWidth(CVyrSetting::SCANNER);
  if (int64_t{window.GetValue(CVyrWindowData::Width)} > maxWidth) {
    LogError("ChangeSetWindow(CVyrWindowData &setWindow) error : MaxWindowSize < SetWindow.Width");
    return kVyrErrorFailed;
  }
  const uint32_t composition = window.GetValue(CVyrWindowData::ImageComposition) == CVyrWindowData::kCompositionRGB
                                   ? CVyrWindowData::kCompositionRGB
                                   : CVyrWindowData::kCompositionGray;
  const bool written = window.SetValue(CVyrWindowData::Width, static_cast<uint32_t>(maxWidth)) &&
                       window.SetValue(CVyrWindowData::ImageComposition, composition) &&
                       window.SetValue(CVyrWindowData::Bps, 8);
  return written ? kVyrSuccess : kVyrErrorFailed;
}

int32_t CVyrVSLumo::ChangeReadControlData(CVyrDefineScanModeData& /*page*/) { return kVyrSuccess; }

int32_t CVyrVSLumo::ChangeFilterControlData(CVyrDefineScanModeData& /*page*/) { return kVyrSuccess; }

int32_t CVyrVSLumo::ChangeOptionControlData(CVyrDefineScanModeData& page) {
  if (!page.HasField(CVyrDefineScanModeData::ResamplingOn)) return kVyrErrorFailed;
  return page.SetResamplingOn(false) ? kVyrSuccess : kVyrErrorFailed;
}

// ---------------------------------------------------------------- SET IMPRINTER

bool CVyrVSLumo::ImprinterEntryOf(const uint8_t* cdb, bool withLayer, const char* handler,
                                  ImprinterEntry& entry) const {
  CVyrCdbData_ imprinterCdb;
  VyrCopyCdb(imprinterCdb, cdb, kImprinterCdbLength);
  // The dispatch has read byte 2; a CDB that ends before byte 5 has no entry.
  if (imprinterCdb.GetSize() <= kImprinterLayerByte) throw std::out_of_range("SET IMPRINTER without its entry");
  entry.head = imprinterCdb.At(kImprinterHeadByte) & kImprinterHeadMask;
  entry.layer = withLayer ? imprinterCdb.At(kImprinterLayerByte) : 0;
  entry.withLayer = withLayer;
  entry.index = entry.head + entry.layer;
  if (entry.index < kImprinterHeadCount) return true;
  LogError("%s, no entry %u (head %u, layer %u): nothing kept or sent", handler, entry.index, entry.head, entry.layer);
  return false;
}

int32_t CVyrVSLumo::KeepAndPassImprinter(const uint8_t* cdb, CVyrImprinterData (&store)[2][kImprinterHeadCount],
                                         const ImprinterEntry& entry, const CVyrImprinterData& host,
                                         CVyrImprinterData& sent, const char* handler, const char* member) {
  static constexpr const char* kCopyNames[2] = {"DRIVER", "SCANNER"};
  for (uint32_t copy : {CVyrSetting::DRIVER, CVyrSetting::SCANNER}) {
    if (store[copy][entry.index].Copy(host.GetData(), host.GetSize())) continue;
    if (entry.withLayer) {
      LogError("%s, %s[%s][%d][%d].Copy failed", handler, member, kCopyNames[copy], static_cast<int>(entry.head),
               static_cast<int>(entry.layer));
    } else {
      LogError("%s, %s[%s][%d].Copy failed", handler, member, kCopyNames[copy], static_cast<int>(entry.head));
    }
    return kVyrErrorFailed;
  }
  const int32_t code = DriverExecWrite(cdb, sent.GetPtr(), sent.GetSize());
  if (code != kVyrSuccess) {
    LogError("%s, ExecWrite failed", handler);
    return code;
  }
  return kVyrSuccess;
}

int32_t CVyrVSLumo::OnImprinterHead(const uint8_t* cdb, CVyrImprinterData& data) {
  constexpr const char* kHandler = "CVyrVSLumo::OnImprinterHead";
  ImprinterEntry entry;
  if (!ImprinterEntryOf(cdb, false, kHandler, entry)) return kVyrErrorFailed;
  return KeepAndPassImprinter(cdb, m_ImprinterHead, entry, data, data, kHandler, "m_ImprinterHead");
}

int32_t CVyrVSLumo::OnImprinterTextLayer(const uint8_t* cdb, CVyrImprinterData& data) {
  constexpr const char* kHandler = "CVyrVSLumo::OnImprinterTextLayer";
  ImprinterEntry entry;
  if (!ImprinterEntryOf(cdb, true, kHandler, entry)) return kVyrErrorFailed;
  // The scanner prints at 600 dpi with the two fields cleared, whatever the
  // host asked; the kept copies hold what the host sent. A layer that ends
  // inside a field keeps the host's bytes from that field on.
  CVyrImprinterData sent;
  if (!sent.Copy(data.GetData(), data.GetSize())) return kVyrErrorException;
  try {
    sent.SetTextLayerDefaults();
  } catch (const std::out_of_range&) {
    CLogFile::Printf("%s, the layer ends inside a field: only the fields before it are set", kHandler);
  }
  return KeepAndPassImprinter(cdb, m_ImprinterTextLayer, entry, data, sent, kHandler, "m_ImprinterTextLayer");
}

int32_t CVyrVSLumo::OnImprinterBitmapLayer(const uint8_t* cdb, CVyrImprinterData& data) {
  constexpr const char* kHandler = "CVyrVSLumo::OnImprinterBitmapLayer";
  ImprinterEntry entry;
  if (!ImprinterEntryOf(cdb, true, kHandler, entry)) return kVyrErrorFailed;
  return KeepAndPassImprinter(cdb, m_ImprinterBMPLayer, entry, data, data, kHandler, "m_ImprinterBMPLayer");
}

int32_t CVyrVSLumo::OnImprinterBitmapLayerInfo(const uint8_t* cdb, CVyrImprinterData& data) {
  constexpr const char* kHandler = "CVyrVSLumo::OnImprinterBitmapLayerInfo";
  ImprinterEntry entry;
  if (!ImprinterEntryOf(cdb, true, kHandler, entry)) return kVyrErrorFailed;
  return KeepAndPassImprinter(cdb, m_ImprinterBMPLayerInfo, entry, data, data, kHandler, "m_ImprinterBMPLayerInfo");
}

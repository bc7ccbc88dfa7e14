// The output stage in resampling mode: pages kept per side for the host's
// RESCAN and DISCARD.
//
// Each side's image is collected into m_ImageBuffer[side]; at image done it
// moves into m_ResamplingImageRaster[side], the kept page, and is stored
// there. The current page (m_pImageRaster) stays untouched, so neither
// GetImageData nor READ sees a page until a RESCAN rebuilds it from the
// kept one with the resample step; READ then drains the rebuilt page as in
// the normal mode. DISCARD drops a side's kept page, and the end of the
// batch or an abort drops both.
//
// A kept page moves through three states: empty, collecting (bytes in
// m_ImageBuffer) and kept (stored). A RESCAN of a side whose page is not
// kept yet pumps the input queue until it is: the host's fetching drives
// the stage here as everywhere.
#include <cstdio>

#include "foundation/blocks/VyrDataBlocks.h"
#include "foundation/blocks/VyrRequestSenseData.h"
#include "foundation/image/VyrImageFile.h"
#include "foundation/log/LogFile.h"
#include "foundation/messages/VyrImgMsg.h"
#include "pipeline/VyrDriverProcess.h"
#include "scanner/VyrResultCodes.h"
#include "settings/VyrSetting.h"

namespace {

const char* SideText(uint32_t side) { return side == VYR_SIDE_FRONT ? "front" : "back"; }
const char* SideName(uint32_t side) { return side == VYR_SIDE_FRONT ? "Front" : "Back"; }
const char* SideLabel(uint32_t side) { return side == VYR_SIDE_FRONT ? "FRONT" : "BACK"; }

}  // namespace

bool CVyrDriverProcess::IsResamplingMode() const { return m_ScanSetting != nullptr && m_ScanSetting->IsResamplingOn(); }

uint32_t CVyrDriverProcess::GetResamplingDumpNumber() const { return m_FilterKey.QueryDWORDValue("Resampling", 0); }

// ------------------------------------------------------------ collecting

bool CVyrDriverProcess::OnResamplingImageData(CVyrImgMsg* msg) {
  CLogFile::Printf("Resampling Scan");
  if (!m_ScanSetting->IsComplexedDuplexImageScanner()) {
    LogError("CVyrDriverProcess::OnImageData m_ScanSetting.IsComplexedDuplexImageScanner() Failed");
    delete msg;
    return false;
  }
  const uint32_t side = IsSide(m_nSide) ? m_nSide : VYR_SIDE_FRONT;
  CLogFile::Printf(side == VYR_SIDE_FRONT ? "m_ImageBuffer[FRONT].Put(image)" : "m_ImageBuffer[BACK].Put(image)");
  CVyrImageRasterAndInformation* image = msg->Detach();
  delete msg;
  // The back arrives positioned after the front it was split from.
  if (side == VYR_SIDE_BACK && !image->Seek(0, SEEK_SET)) {
    LogError("CVyrDriverProcess::OnImageData, the back's image cannot be positioned");
    delete image;
    return false;
  }
  if (!AppendBand(m_ImageBuffer[side], image)) {
    LogError("CVyrDriverProcess::OnImageData memory error");
    m_bErrorSeen = true;
    if (m_SenseData == nullptr || !m_SenseData->SetErrorOutOfMemory()) {
      LogError("CVyrDriverProcess::OnImageData memory error");
    }
    return false;
  }
  CLogFile::Printf("resampling trace : side = %s, length = %d", SideText(m_ScanSetting->GetCurrentSide()),
                   static_cast<int32_t>(m_ImageBuffer[side].GetHeight()));
  return true;
}

bool CVyrDriverProcess::OnResamplingImageDone() {
  const uint32_t side = IsSide(m_nSide) ? m_nSide : VYR_SIDE_FRONT;
  CVyrImageRasterAndInformation& buffer = m_ImageBuffer[side];
  if (buffer.GetSize() == 0) return true;
  CVyrStoreImage& kept = m_ResamplingImageRaster[side];
  kept.Attach(buffer);
  buffer.SetType(rst::LISTBUFFER);
  kept.SetStored(true);
  kept.RefreshImageInfo();
  kept.CVyrDetectedInformation::SetImageInfo(&kept.m_vyrImageInfo);
  m_PageResults = kept;
  return true;
}

// ------------------------------------------------------------ READ guard

bool CVyrDriverProcess::IsRebuiltPageReady() const {
  const uint32_t side = m_ScanSetting->GetCurrentSide();
  return IsSide(side) && m_ResamplingImageRaster[side].IsStored() && m_pImageRaster.IsValid() &&
         m_pImageRaster->IsStored();
}

// ------------------------------------------------------------ RESCAN

int32_t CVyrDriverProcess::Rescan() {
  // The rebuilt page needs a current image to go into; the first RESCAN of
  // a batch finds none.
  if (m_pImageRaster.IsNull() && !CreateCurrentImage("CVyrDriverProcess::Rescan")) return kVyrErrorFailed;
  if (!m_pImageRaster->SetSize(0)) {
    LogError("CVyrDriverProcess::Rescan m_pImageRaster->SetSize(0) failed.");
    return kVyrErrorFailed;
  }
  m_pImageRaster->SetStored(false);
  return MakeResampledImage();
}

int32_t CVyrDriverProcess::MakeResampledImage() {
  const uint32_t side = m_ScanSetting != nullptr ? m_ScanSetting->GetCurrentSide() : VYR_SIDE_FRONT;
  if (!IsSide(side)) return kVyrErrorFailed;
  CVyrStoreImage& kept = m_ResamplingImageRaster[side];
  if (!kept.IsStored()) {
    const int32_t code = ReceiveResamplingImage();
    if (code != kVyrSuccess) LogError("error :ReceiveResamplingImage Failed(%s)", SideLabel(side));
    return code;
  }
  CVyrImageRasterAndInformation work;
  if (!work.SetType(rst::LISTBUFFER)) {
    LogError("CVyrDriverProcess::MakeResampledImage() tmp.SetType(LISTBUFFER) failed.");
    return kVyrErrorFailed;
  }
  if (const uint32_t number = GetResamplingDumpNumber(); number != 0) {
    if (work.Copy(kept)) DumpBeforeResampling(work, side, number);
  }
  return ResampleOrFail(kept, side);
}

int32_t CVyrDriverProcess::ReceiveResamplingImage() {
  const uint32_t side = m_ScanSetting != nullptr ? m_ScanSetting->GetCurrentSide() : VYR_SIDE_FRONT;
  if (!IsSide(side)) return kVyrErrorFailed;
  CVyrStoreImage& kept = m_ResamplingImageRaster[side];
  // The side's image message is followed at once by its image done, which
  // keeps the page; a page rebuilt from the image alone, before it is
  // kept, could never be read, so the pump goes on to the kept page.
  while (!kept.IsStored() && !IsPumpStopped()) PumpOne();
  if (kept.IsStored()) return ResampleOrFail(kept, side);
  if (m_bBatchEnded && !m_bErrorSeen && m_SenseData != nullptr) m_SenseData->SetErrorCommandSequence();
  NotifyHost(kVyrErrorCheckCondition);
  return kVyrErrorCheckCondition;
}

int32_t CVyrDriverProcess::ResampleOrFail(CVyrImageRasterAndInformation& kept, uint32_t side) {
  if (!Resample(kept, side)) {
    NotifyHost(kVyrErrorFailed);
    LogError("error :m_ResamplingFilter->Resample Failed");
    return kVyrErrorFailed;
  }
  m_pImageRaster->SetStored(true);
  m_bPageClosed = true;
  return kVyrSuccess;
}

bool CVyrDriverProcess::Resample(CVyrImageRasterAndInformation& kept, uint32_t side) {
  if (m_pImageRaster.IsNull() || m_ScanSetting == nullptr) return false;
  const ADDITIONALIMAGEINFORMATION* info = kept.GetAdditionalImageInformation();
  const uint32_t window = info != nullptr && info->nWindowID > 0 ? static_cast<uint32_t>(info->nWindowID) : 0;
  const CVyrWindowData* asked = m_ScanSetting->WindowDataAt(CVyrSetting::RESAMPLING, side, window);
  if (asked != nullptr && asked->GetSize() != 0) {
    const uint32_t xres = m_ScanSetting->GetXResolution(CVyrSetting::RESAMPLING, side, window);
    const uint32_t yres = m_ScanSetting->GetYResolution(CVyrSetting::RESAMPLING, side, window);
    const uint32_t bps = m_ScanSetting->GetBitsPerPixel(CVyrSetting::RESAMPLING, side, window);
    const uint32_t spp = m_ScanSetting->GetSamplesPerPixel(CVyrSetting::RESAMPLING, side, window);
    if (xres != kept.GetXResolution() || yres != kept.GetYResolution() || bps != kept.GetBps() ||
        spp != kept.GetSpp()) {
      LogError(
          "CVyrDriverProcess::Resample, a page of %u x %u dpi, %u x %u bits cannot be rebuilt at %u x %u dpi, "
          "%u x %u bits",
          kept.GetXResolution(), kept.GetYResolution(), kept.GetSpp(), kept.GetBps(), xres, yres, spp, bps);
      return false;
    }
  }
  // The page as it was kept: pixels, results, states, side data and record.
  CVyrStoreImage& rebuilt = *m_pImageRaster;
  if (!rebuilt.Copy(kept)) return false;
  rebuilt.RefreshImageInfo();
  return true;
}

void CVyrDriverProcess::DumpBeforeResampling(CVyrImageRasterAndInformation& image, uint32_t side,
                                             uint32_t number) const {
  char name[64] = {};
  std::snprintf(name, sizeof(name), "beforeResampling%s[%02u].bmp", SideName(side), number);
  if (!CVyrImageFile::SaveToFile(image, name)) LogError("CVyrDriverProcess::MakeResampledImage, %s failed", name);
}

// ------------------------------------------------------------ DISCARD

int32_t CVyrDriverProcess::Discard(const uint8_t* data, uint32_t length) {
  CVyrDiscardData block;
  if (data != nullptr && length != 0) block.Copy(data, length);
  // No data bytes name the front.
  const uint32_t side = block.GetValueOr(CVyrDiscardData::Value, 0) == 0 ? VYR_SIDE_FRONT : VYR_SIDE_BACK;
  CLogFile::Printf("CVyrDriverProcess::Discard(%s) start", SideLabel(side));
  CVyrStoreImage& kept = m_ResamplingImageRaster[side];
  if (kept.GetSize() == 0) {
    LogError("CVyrDriverProcess::Discard m_ResamplingImageRaster[side].GetSize()==0");
    return kVyrErrorFailed;
  }
  if (!kept.Discard()) {
    LogError("CVyrDriverProcess::Discard m_ResamplingImageRaster[side].Discard() failed.");
    return kVyrErrorFailed;
  }
  m_pImageRaster.Clear();
  m_bPageClosed = false;
  CLogFile::Printf("CVyrDriverProcess::Discard end");
  return kVyrSuccess;
}

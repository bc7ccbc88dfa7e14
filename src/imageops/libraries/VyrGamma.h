// CVyrGamma: one or three 256-entry tone tables, made by the library's
// GetGammaData or copied in, applied to images through GammaFuncEx.
//
// Life: Init; the tables (CreateGammaTable, or InitTable and SetGammaTable
// per channel); Apply once per band; after the last band the owner
// empties them (ClearTables). The tables start as identity ramps, so a
// channel the caller never set maps every sample to itself.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/image/VyrImageRaster.h"
#include "imageops/libraries/VyrIpBase.h"

class CVyrGamma : public CVyrIpBase {
 public:
  static constexpr uint32_t kTableLength = kVyrPixGammaLength;

  CVyrGamma();
  ~CVyrGamma() override;

  // The base's, then the tables count as not made.
  bool Init() override;
  bool raw_GetProcAddress() override;

  // Ramps for 8 (one table) or 24 bits per pixel (three); false for any
  // other depth or when memory fails.
  bool InitTable(uint32_t bpp);
  // Ramps, then the library's curve into every table. False for a depth
  // other than 8 or 24, an unbound library, or a curve the library refused
  // (the tables then stay ramps).
  bool CreateGammaTable(uint32_t bpp, uint32_t kind, int32_t brightness, int32_t level);
  // Copies 256 entries into the channel's table: channels 0 and 1 table
  // 0, 2 table 1, 3 table 2. True without copying when that table is not
  // there (an 8-bit set-up has table 0 alone); false for another channel.
  bool SetGammaTable(uint32_t channel, const uint8_t* table);
  // Maps `read` through the tables into `written`. True whatever the
  // library answers (a refusal is logged); false only when the call cannot
  // be made (not initialised, an image in a file).
  bool Apply(CVyrImageRaster& written, CVyrImageRaster& read);
  bool ApplyInPlace(CVyrImageRaster& image);
  // The record back to no tables and the tables freed; the made flag
  // stays as it is.
  void ClearTables();

  bool IsTablesMade() const { return m_bTablesMade; }
  const VYRPIXGAMMATABLE& GetTableRecord() const { return m_TableRecord; }

 protected:
  PFN_GetGammaData m_lpfnGetGammaData = nullptr;
  PFN_GammaFuncEx m_lpfnGammaFuncEx = nullptr;
  VYRPIXGAMMATABLE m_TableRecord;
  std::vector<uint8_t> m_Tables;
  uint32_t m_nTableLength = kTableLength;
  bool m_bTablesMade = false;
};

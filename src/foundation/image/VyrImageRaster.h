// CVyrImageRaster: an image, i.e. a buffer holder plus the VYRIMAGEINFO
// record that describes its bytes.
//
// Images are created from a record, grow band by band (PutContent appends the
// band's buffer to a list buffer; once a page passes 64 MiB its bands go to
// temporary files), are copied, cut and finally handed to the host. Sizes are
// computed in 64 bits and an image larger than kMaxImageBytes is refused, so a
// record from outside can never make the buffer arithmetic wrap.
//
// Every derived quantity reads the format through the virtual getters, so the
// image with results can answer them from another record.
#pragma once

#include <cstdint>

#include "foundation/image/VyrImageInfo.h"
#include "foundation/image/VyrRaster.h"

class CVyrImageRaster : public rst::CVyrRaster {
 public:
  // Allocations above this are tried kLargeAllocationTries times,
  // kRetryPauseMs apart, because memory is often freed by the pipeline's
  // other threads a moment later.
  static constexpr uint32_t kLargeAllocationThreshold = 52428800;
  static constexpr uint32_t kLargeAllocationTries = 10;
  static constexpr uint32_t kRetryPauseMs = 300;
  // Bands appended to a page that holds more than this go to temporary files.
  static constexpr uint64_t kFileBufferThreshold = 67108864;
  // No image is larger: buffer sizes are u32, buffer offsets i32 and the log
  // prints sizes with %d.
  static constexpr uint64_t kMaxImageBytes = 0x7FFFFFFF;

  // Test seams for SetSize and PutContent: the pause between tries, and an
  // allocation that fails on request. A hook answering false makes that try
  // fail as if the memory were short (for AppendBlock: the band is not
  // linked in and stays with its holder). Null restores the real behaviour.
  enum class AllocationStep { BufferSize, ContiguousPointer, AppendBlock };
  using SleepHook = void (*)(uint32_t milliseconds);
  using AllocationHook = bool (*)(AllocationStep step, uint32_t bytes);
  static void SetSleepHookForTesting(SleepHook hook);
  static void SetAllocationHookForTesting(AllocationHook hook);

  CVyrImageRaster() = default;
  CVyrImageRaster(const CVyrImageRaster&) = delete;
  ~CVyrImageRaster() override;

  // What the bytes an image gains read as: zeros, or whatever its memory
  // held (for a caller that writes every one of them before anything
  // reads it, so that they are not written twice).
  enum class NewBytes { Zero, Overwritten };

  // Slot 11: retrying form for large images.
  bool SetSize(uint32_t n) override;
  // SetSize with the new bytes as asked.
  bool SetSizeFor(uint32_t n, NewBytes newBytes);

  // Slots 19 to 33: the fields of m_vyrImageInfo as u32.
  virtual uint32_t GetExtra1() const;
  virtual uint32_t GetExtra2() const;
  virtual uint32_t GetWidth() const;
  virtual uint32_t GetHeight() const;
  virtual uint32_t GetSync() const;
  virtual uint32_t GetBps() const;
  virtual uint32_t GetSpp() const;
  virtual uint32_t GetRGBOrder() const;
  virtual uint32_t GetXResolution() const;
  virtual uint32_t GetYResolution() const;
  virtual uint32_t GetFileType() const;
  virtual uint32_t GetCompType() const;
  virtual uint32_t GetCompArgument() const;
  virtual uint32_t GetPixelFlavor() const;
  virtual uint32_t GetRealImageHeight() const;

  // Bits per pixel: samples per pixel x bits per sample.
  uint32_t GetBpp() const;
  // Bytes per line: three plane lines for LINE_ORDER colour, else lSync.
  // Saturates at 0xFFFFFFFF; size arithmetic uses GetLineSize64.
  uint32_t GetLineSize() const;
  uint64_t GetLineSize64() const;
  // Natural (unpadded) length of one line, or of one plane line for
  // LINE_ORDER colour, in 64 bits.
  uint64_t GetNaturalLineSize64() const;

  bool SetWidth(int32_t width);
  bool SetBps(int32_t bps);
  bool SetSpp(int32_t spp);
  bool SetXResolution(int32_t dpi);
  bool SetYResolution(int32_t dpi);
  bool SetRGBOrder(int32_t order);
  bool SetCompType(int32_t compType);
  bool SetPixelFlavor(int32_t flavour);
  void SetBlankSpace(bool blank) { m_bBlankSpace = blank; }
  bool IsBlankSpace() const { return m_bBlankSpace; }

  // lHeight = lines, then ResizeBuffer.
  bool SetHeight(int32_t lines);
  // The record after refreshing lpData and ullDataSize from the buffer.
  VYRIMAGEINFO* GetImageInfo();
  // lpData = GetPtr(), ullDataSize = GetSize(), except for a list buffer,
  // whose GetPtr would merge its blocks.
  void RefreshImageInfo();

  // Sizes the buffer to lHeight x line bytes (refused above kMaxImageBytes).
  bool ResizeBuffer(NewBytes newBytes = NewBytes::Zero);
  // lHeight = whole lines in `bytes`, then ResizeBuffer.
  bool ResizeHeight(uint32_t bytes, NewBytes newBytes = NewBytes::Zero);

  // Depths 1, 8, 12, 16 (one sample) and 24, 36, 48 (three samples).
  bool CreateImage(int32_t width, int32_t height, int32_t bitsPerPixel);
  // From a record of at least 68 bytes; fields beyond the record's size are
  // reset, and the image's own record always stays a full 128-byte one.
  bool CreateImageEx(const VYRIMAGEINFO* record, NewBytes newBytes = NewBytes::Zero);

  // An independent in-memory copy (vector buffer) of any kind of source.
  bool Copy(CVyrImageRaster& source);
  // The source's record and bytes; this image's buffer keeps its kind.
  CVyrImageRaster& operator=(CVyrImageRaster& source);
  // Takes the source's record and buffer; the source is left empty.
  void Attach(CVyrImageRaster& source);
  // Appends the source's bytes below this image's and takes its buffer.
  bool PutContent(CVyrImageRaster& source);
  // As above, then deletes the source and nulls the pointer.
  bool PutContent(CVyrImageRaster*& source);

  // ---- edits (uncompressed images in memory) ----
  bool SetPack1();  // removes line padding
  bool SetPack4();  // pads lines to whole 32-bit words
  // Flavour 0 or 1; a 1-bit image of the other flavour is inverted.
  void SetFlavorAndImage(int32_t flavour);
  // The host's form: 1-bit data in the asked flavour, no line padding.
  bool MakeProperImage(int32_t flavour);
  void InvertImage();
  bool CutOut(int32_t x, int32_t y, int32_t width, int32_t height);
  bool CutOutVertical(int32_t x, int32_t width);
  bool CutOutHorizontal(int32_t y, int32_t height);
  // Lines first to end - 1; colour is 0x00BBGGRR.
  bool FillLines(uint32_t colour, int32_t first, int32_t end);

  VYRIMAGEINFO m_vyrImageInfo{};
  bool m_bBlankSpace = false;

 protected:
  // Bytes for `lines` lines of this image's format, or false when that is
  // more than kMaxImageBytes.
  bool ImageBytesFor(uint64_t lines, uint32_t& bytes) const;
  // True when the buffer holds at least GetHeight() lines of GetLineSize()
  // bytes and every line holds its natural length, so per-line edits stay
  // inside the bytes.
  bool HasWholeLines() const;
  // Takes the record and the buffer of a temporary image built by an edit.
  void TakeImage(CVyrImageRaster& temporary);
  // Clears the record to all zero with cbSize 128.
  void ClearImageInfo();

 private:
  static void Pause();
  static bool AllocationAllowed(AllocationStep step, uint32_t bytes);
  bool SetSizeOnce(uint32_t n, NewBytes newBytes);
  bool SizeBufferOnce(uint32_t n, NewBytes newBytes);
  bool CutOutBits(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
};

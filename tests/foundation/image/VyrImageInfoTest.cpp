// The image-information record is an external format: these tests read the
// bytes back at the offsets the host and the image libraries use.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "foundation/image/VyrImageInfo.h"
#include "foundation/image/VyrImageRaster.h"

namespace {

// The record's memory is compared with fixed byte offsets, so a moved, widened or narrowed field
// fails even where code using the field names would still work. The table supplies a setter, an
// offset and a width per field; the parameterised test stores a value through the name and reads
// it back here by position, lowest byte first. The remaining tests use the same reader on records
// made by VyrEmptyImageInfo and by CVyrImageRaster.
uint64_t ReadLittleEndian(const VYRIMAGEINFO& info, size_t offset, size_t width) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&info);
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) {
    // Widening to 64 bits comes before the shift, because an int cannot be shifted by the 32 to 56
    // places that the upper bytes of an 8-byte field need.
    value |= uint64_t{bytes[offset + i]} << (8 * i);
  }
  return value;
}

struct FieldCase {
  const char* name;
  size_t offset;
  size_t width;
  // A function instead of a member pointer, since the fields differ in type: 64-bit sizes, a data
  // pointer and 32-bit signed numbers.
  std::function<void(VYRIMAGEINFO&, uint64_t)> set;
};

class ImageInfoLayout : public ::testing::TestWithParam<FieldCase> {};

TEST_P(ImageInfoLayout, FieldLandsAtItsOffsetAndTouchesNothingElse) {
  const FieldCase& field = GetParam();
  // A value that fills the whole width, so a narrower field would lose bytes.
  const uint64_t value = field.width == 8 ? 0x8877665544332211ull : 0x44332211ull;
  VYRIMAGEINFO info{};
  // Clears the padding and reserved bytes too, because the loop below looks at all bytes of the
  // record.
  std::memset(static_cast<void*>(&info), 0, sizeof(info));
  field.set(info, value);
  // The bytes of the value all differ, so a wrong order shows as well: 0x44332211 must lie in
  // memory as 11 22 33 44.
  EXPECT_EQ(ReadLittleEndian(info, field.offset, field.width), value) << field.name;
  const auto* bytes = reinterpret_cast<const uint8_t*>(&info);
  for (size_t i = 0; i < sizeof(info); ++i) {
    // For lSync, at 32 with 4 bytes, this includes the gap at 36 to 39, which a field grown to 8
    // bytes would fill.
    if (i < field.offset || i >= field.offset + field.width) {
      EXPECT_EQ(bytes[i], 0) << field.name << " spilled into byte " << i;
    }
  }
}

// The cases cover bytes 0 to 35 and 40 to 87 without overlap; the gap at 36 and the tail from 88
// are left to the record tests below. A field's name becomes part of its test's name, so it must
// be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    EveryField, ImageInfoLayout,
    ::testing::Values(
        FieldCase{"cbSize", 0, 8, [](VYRIMAGEINFO& r, uint64_t v) { r.cbSize = v; }},
        FieldCase{"lpData", 8, 8, [](VYRIMAGEINFO& r, uint64_t v) { r.lpData = reinterpret_cast<uint8_t*>(v); }},
        FieldCase{"lExtra1", 16, 4, [](VYRIMAGEINFO& r, uint64_t v) { r.lExtra1 = static_cast<int32_t>(v); }},
        FieldCase{"lExtra2", 20, 4, [](VYRIMAGEINFO& r, uint64_t v) { r.lExtra2 = static_cast<int32_t>(v); }},
        FieldCase{"lWidth", 24, 4, [](VYRIMAGEINFO& r, uint64_t v) { r.lWidth = static_cast<int32_t>(v); }},
        FieldCase{"lHeight", 28, 4, [](VYRIMAGEINFO& r, uint64_t v) { r.lHeight = static_cast<int32_t>(v); }},
        FieldCase{"lSync", 32, 4, [](VYRIMAGEINFO& r, uint64_t v) { r.lSync = static_cast<int32_t>(v); }},
        FieldCase{"ullDataSize", 40, 8, [](VYRIMAGEINFO& r, uint64_t v) { r.ullDataSize = v; }},
        FieldCase{"lBps", 48, 4, [](VYRIMAGEINFO& r, uint64_t v) { r.lBps = static_cast<int32_t>(v); }},
        FieldCase{"lSpp", 52, 4, [](VYRIMAGEINFO& r, uint64_t v) { r.lSpp = static_cast<int32_t>(v); }},
        FieldCase{"lRGBOrder", 56, 4, [](VYRIMAGEINFO& r, uint64_t v) { r.lRGBOrder = static_cast<int32_t>(v); }},
        FieldCase{"lXResolution", 60, 4, [](VYRIMAGEINFO& r, uint64_t v) { r.lXResolution = static_cast<int32_t>(v); }},
        FieldCase{"lYResolution", 64, 4, [](VYRIMAGEINFO& r, uint64_t v) { r.lYResolution = static_cast<int32_t>(v); }},
        FieldCase{"lFileType", 68, 4, [](VYRIMAGEINFO& r, uint64_t v) { r.lFileType = static_cast<int32_t>(v); }},
        FieldCase{"lCompType", 72, 4, [](VYRIMAGEINFO& r, uint64_t v) { r.lCompType = static_cast<int32_t>(v); }},
        FieldCase{"lCompArgument", 76, 4,
                  [](VYRIMAGEINFO& r, uint64_t v) { r.lCompArgument = static_cast<int32_t>(v); }},
        FieldCase{"lPixelFlavor", 80, 4, [](VYRIMAGEINFO& r, uint64_t v) { r.lPixelFlavor = static_cast<int32_t>(v); }},
        FieldCase{"lRealImageHeight", 84, 4,
                  [](VYRIMAGEINFO& r, uint64_t v) { r.lRealImageHeight = static_cast<int32_t>(v); }}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

TEST(ImageInfoRecord, NewRecordIsEmptyWithItsOwnSize) {
  const VYRIMAGEINFO info = VyrEmptyImageInfo();
  EXPECT_EQ(ReadLittleEndian(info, 0, 8), 128u);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&info);
  // Starts behind the 8 bytes of cbSize, the one field of an empty record that is not zero.
  for (size_t i = 8; i < sizeof(info); ++i) {
    EXPECT_EQ(bytes[i], 0) << "byte " << i;
  }
}

// Records the system makes keep the padding at 36 and the reserved tail at
// 88 zero, even when a caller's record had rubbish there.
TEST(ImageInfoRecord, RecordsTheImageMakesKeepReservedBytesZero) {
  // No sync is given, so the image works out the line length itself: 16 samples of 8 bits make 16
  // bytes.
  VYRIMAGEINFO given{};
  given.lWidth = 16;
  given.lHeight = 2;
  given.lBps = 8;
  given.lSpp = 1;
  // Nonzero rubbish is needed here; with zeros, a record copied whole from the caller would pass
  // the checks below.
  given.dwReserved36 = 0xDEADBEEF;
  std::memset(given.byReserved88, 0xA5, sizeof(given.byReserved88));

  CVyrImageRaster image;
  ASSERT_TRUE(image.CreateImageEx(&given));
  const VYRIMAGEINFO& made = *image.GetImageInfo();
  EXPECT_EQ(made.cbSize, 128u);
  EXPECT_EQ(ReadLittleEndian(made, 36, 4), 0u);
  for (size_t i = 88; i < 128; ++i) {
    EXPECT_EQ(ReadLittleEndian(made, i, 1), 0u) << "byte " << i;
  }
  EXPECT_EQ(ReadLittleEndian(made, 40, 8), 32u);  // 2 lines of 16 bytes, as a 64-bit value
}

}  // namespace

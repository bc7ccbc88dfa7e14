// CRotation, RotateImage180_InImage and CDrawLine against a per-pixel
// reference: every turn of 1-, 8- and 24-bit pages (both colour orders,
// padded and unpadded lines) pixel for pixel, the mirrors, the top-line
// half turn, and the refusals that must leave both images untouched.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "common/LogCapture.h"
#include "imageops/algorithms/DrawLine.h"
#include "imageops/algorithms/Rotation.h"

namespace {

// The four layouts the reference can read. Gray and Bits hold one sample a pixel. Pixel24 keeps a
// pixel's three bytes side by side, while Plane24 splits each image line into three consecutive
// runs, one per sample, each as long as the record's line length.
enum class Kind { Bits, Gray, Pixel24, Plane24 };

// Serves the failure messages only; no comparison depends on it.
const char* NameOf(Kind kind) {
  switch (kind) {
    case Kind::Bits: return "1-bit";
    case Kind::Gray: return "gray";
    case Kind::Pixel24: return "24-bit pixel order";
    case Kind::Plane24: return "24-bit plane order";
  }
  // Reached only by a value outside the enumerators; it gives the function a result on that path
  // too.
  return "?";
}

// A record for `kind`; `padTo` > 1 rounds the (plane) line up to that many
// bytes.
VYRIMAGEINFO RecordOf(Kind kind, int32_t width, int32_t height, int32_t padTo = 1, int32_t flavour = 0) {
  VYRIMAGEINFO record = VyrEmptyImageInfo();
  record.lWidth = width;
  record.lHeight = height;
  // Depth is per sample, so a colour record is 8 bits with 3 samples, not 24 bits.
  record.lBps = kind == Kind::Bits ? 1 : 8;
  record.lSpp = (kind == Kind::Pixel24 || kind == Kind::Plane24) ? 3 : 1;
  record.lRGBOrder = kind == Kind::Plane24 ? LINE_ORDER : PIXEL_ORDER;
  // Bytes a line needs before padding. Nine 1-bit pixels need (9 + 7) / 8 = 2. Five colour pixels
  // need 15 in pixel order but 5 in plane order, because there the length counts a single plane.
  const int32_t natural = kind == Kind::Bits ? (width + 7) / 8 : width * (kind == Kind::Pixel24 ? 3 : 1);
  // Rounds up to the next multiple: 5 bytes with padTo 4 give (5 + 3) / 4 * 4 = 8, and padTo 1
  // leaves the length as it is.
  record.lSync = (natural + padTo - 1) / padTo * padTo;
  record.lXResolution = 200;
  record.lYResolution = 300;
  record.lPixelFlavor = flavour;
  return record;
}

// An image of the record whose every byte (padding included) is random.
struct Image {
  CVyrImageRaster raster;
  Kind kind;
  // The same kind, size, padding and seed produce the same bytes, since the generator's sequence
  // is fixed. Tests rely on this to build a second image that stands for the first one before it
  // was changed.
  Image(Kind k, int32_t width, int32_t height, int32_t padTo = 1, uint32_t seed = 1, int32_t flavour = 0) : kind(k) {
    const VYRIMAGEINFO record = RecordOf(k, width, height, padTo, flavour);
    // A fatal ASSERT cannot be used in a constructor, so a failed creation is only recorded here
    // and the code goes on.
    EXPECT_TRUE(raster.CreateImageEx(&record));
    std::minstd_rand random(seed);
    uint8_t* bytes = raster.GetPtr();
    const uint32_t size = raster.GetSize();
    for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(random() >> 7);
  }
  // Buffer address and line length, filled by the first call of Pixel and kept from then on.
  // Changes made inside the buffer are still seen, but a raster that moved its buffer after that
  // call would be read at the old address.
  const uint8_t* data = nullptr;
  size_t sync = 0;
  // Copies the whole buffer, padding included, and asks for the address anew on each call.
  // Comparing two such copies therefore also shows writes outside the pixels.
  std::vector<uint8_t> Bytes() { return {raster.GetPtr(), raster.GetPtr() + raster.GetSize()}; }
  int32_t Width() const { return static_cast<int32_t>(raster.GetWidth()); }
  int32_t Height() const { return static_cast<int32_t>(raster.GetHeight()); }
  // The reference reading of one pixel, all its samples in one value.
  uint32_t Pixel(int32_t x, int32_t y) {
    // The buffer and line length are read once: the reference walks every
    // pixel of thousands of images.
    if (data == nullptr) {
      data = raster.GetPtr();
      sync = raster.GetSync();
    }
    switch (kind) {
      // Pixel 0 is the top bit of its byte: x = 9 reads byte 1 shifted right by 6, which is mask
      // 0x40.
      case Kind::Bits: return (data[y * sync + x / 8] >> (7 - x % 8)) & 1U;
      case Kind::Gray: return data[y * sync + x];
      case Kind::Pixel24: {
        const uint8_t* p = data + y * sync + 3 * x;
        // The first sample goes into the low byte. The largest value is 0xFFFFFF, so one integer
        // comparison covers all three samples.
        return p[0] | p[1] << 8 | p[2] << 16;
      }
      case Kind::Plane24: {
        // One image line takes three runs of sync bytes, so line y starts at 3 * y * sync and the
        // planes follow at distance sync.
        const uint8_t* line = data + 3 * y * sync;
        return line[x] | line[sync + x] << 8 | line[2 * sync + x] << 16;
      }
    }
    return 0;
  }
};

// Where the reference says destination pixel (x, y) comes from.
void SourceOf(int32_t angle, int32_t width, int32_t height, int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
  // Width and height are the source's, also for quarter turns where the destination has them
  // exchanged. On a 3 x 2 page, destination (0, 0) comes from (0, 1) at 90 degrees, which is a
  // clockwise turn, and from (2, 0) at 270. The default case is 270, the one other angle passed
  // in.
  switch (angle) {
    case 90: sx = y, sy = height - 1 - x; break;
    case 180: sx = width - 1 - x, sy = height - 1 - y; break;
    default: sx = width - 1 - y, sy = x; break;
  }
}

// Turns a random source into a destination made as the callers make it and
// compares every pixel with the reference; the source must stay as it was.
::testing::AssertionResult TurnsLikeTheReference(Kind kind, int32_t width, int32_t height, int32_t angle,
                                                  int32_t padTo) {
  // The seed differs for each size in use, because the height stays below 131. It is at least 132,
  // so it never equals the destination's seed 7; a destination pixel left unwritten would then
  // hardly match by chance throughout.
  Image source(kind, width, height, padTo, static_cast<uint32_t>(width * 131 + height));
  const std::vector<uint8_t> before = source.Bytes();
  const bool quarter = angle != 180;
  // A quarter turn exchanges the sides: a 5 x 2 source needs a 2 x 5 destination. Each image pads
  // its own line, so the two line lengths can differ in more than the pixel count.
  Image destination(kind, quarter ? height : width, quarter ? width : height, padTo, 7);
  CRotation rotation;
  // Failures are returned and not asserted here, because ASSERT needs a function returning void.
  // The caller adds kind, size, angle and padding to the message.
  if (!rotation.Rotate(destination.raster, source.raster, angle)) return ::testing::AssertionFailure() << "refused";
  if (source.Bytes() != before) return ::testing::AssertionFailure() << "the source was written";
  // Only pixels are compared, so the destination's padding bytes and the unused bits at the end of
  // a 1-bit line may hold anything.
  for (int32_t y = 0; y < destination.Height(); ++y) {
    for (int32_t x = 0; x < destination.Width(); ++x) {
      int32_t sx = 0, sy = 0;
      SourceOf(angle, width, height, x, y, sx, sy);
      if (destination.Pixel(x, y) != source.Pixel(sx, sy)) {
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") differs from source (" << sx << ", "
                                             << sy << ")";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(Rotation, EveryTurnOfEveryKindAndSizeMatchesThePixelReference) {
  // 1-bit and gray pages of every size from 1 to 67 in both directions,
  // colour pages on a sparser grid; odd cases pad lines to 4 bytes, so
  // each image steps by its own bytes per line.
  for (Kind kind : {Kind::Bits, Kind::Gray, Kind::Pixel24, Kind::Plane24}) {
    // A step of 5 visits 1, 6, 11 and so on to 66, which is 14 values a side and 196 sizes,
    // against 4489 sizes for the 1-bit and gray pages.
    const int32_t stride = (kind == Kind::Bits || kind == Kind::Gray) ? 1 : 5;
    for (int32_t width = 1; width <= 67; width += stride) {
      for (int32_t height = 1; height <= 67; height += stride) {
        const int32_t padTo = (width + height) % 2 == 1 ? 4 : 1;
        for (int32_t angle : {90, 180, 270}) {
          ASSERT_TRUE(TurnsLikeTheReference(kind, width, height, angle, padTo))
              << NameOf(kind) << " " << width << " x " << height << " by " << angle << ", pad " << padTo;
        }
      }
    }
  }
}

TEST(Rotation, AnglesAreTakenModulo360AndZeroIsRefused) {
  Image source(Kind::Gray, 5, 3);
  CRotation rotation;
  // The first three come down to no turn at all, and 45 and 100 are no multiples of 90. The
  // destination below has the shape of a quarter turn of 5 x 3, so for those two the size gives no
  // ground for refusal.
  for (int32_t angle : {0, 360, -360, 45, 100}) {
    Image destination(Kind::Gray, 3, 5, 1, 9);
    const std::vector<uint8_t> untouched = destination.Bytes();
    EXPECT_FALSE(rotation.Rotate(destination.raster, source.raster, angle)) << angle;
    EXPECT_EQ(destination.Bytes(), untouched) << angle;
  }
  // -90 is 270 and 450 is 90.
  for (auto [given, meant] : {std::pair{-90, 270}, std::pair{450, 90}, std::pair{-180, 180}}) {
    const bool quarter = meant != 180;
    Image byGiven(Kind::Gray, quarter ? 3 : 5, quarter ? 5 : 3);
    Image byMeant(Kind::Gray, quarter ? 3 : 5, quarter ? 5 : 3);
    ASSERT_TRUE(rotation.Rotate(byGiven.raster, source.raster, given));
    ASSERT_TRUE(rotation.Rotate(byMeant.raster, source.raster, meant));
    EXPECT_EQ(byGiven.Bytes(), byMeant.Bytes()) << given;
  }
}

TEST(Rotation, TheSmallGrayPageTurnsAsDrawn) {
  Image source(Kind::Gray, 3, 2);
  // The rows are 1 2 3 and 4 5 6. One copy fills the page because its lines have no padding, 3
  // bytes for 3 pixels.
  const uint8_t rows[] = {1, 2, 3, 4, 5, 6};
  std::memcpy(source.raster.GetPtr(), rows, sizeof(rows));
  struct Case {
    int32_t angle;
    int32_t width;
    std::vector<uint8_t> expected;
  };
  // Turned by 90, the left column read upwards, 4 then 1, becomes the first line. By 270 it is the
  // right column read downwards, 3 then 6. The half turn is the six bytes in reverse.
  const Case cases[] = {
      {90, 2, {4, 1, 5, 2, 6, 3}},
      {270, 2, {3, 6, 2, 5, 1, 4}},
      {180, 3, {6, 5, 4, 3, 2, 1}},
  };
  CRotation rotation;
  for (const Case& c : cases) {
    // All six pixels must fit, so the height follows from the width: 2 across gives 3 lines, 3
    // across gives 2.
    Image destination(Kind::Gray, c.width, 6 / c.width);
    ASSERT_TRUE(rotation.Rotate(destination.raster, source.raster, c.angle));
    EXPECT_EQ(destination.Bytes(), c.expected) << c.angle;
  }
}

TEST(Rotation, AOneBitQuarterTurnMayHaveItsLengthRoundedAndThoseLinesAreWhite) {
  for (int32_t flavour : {0, 1}) {
    for (int32_t angle : {90, 270}) {
      Image source(Kind::Bits, 1001, 20, 1, 3, flavour);
      // The turned page needs 1001 lines, and the next multiple of 8 is 1008. The destination
      // begins with random bytes, so the seven added lines come out white only if the turn writes
      // them.
      Image destination(Kind::Bits, 20, 1008, 1, 4, flavour);
      CRotation rotation;
      ASSERT_TRUE(rotation.Rotate(destination.raster, source.raster, angle));
      for (int32_t y = 0; y < 1001; ++y) {
        for (int32_t x = 0; x < 20; ++x) {
          int32_t sx = 0, sy = 0;
          SourceOf(angle, 1001, 20, x, y, sx, sy);
          ASSERT_EQ(destination.Pixel(x, y), source.Pixel(sx, sy)) << x << ", " << y;
        }
      }
      // The pixel flavour decides which bit value is white: 1 makes it zero bits, 0 makes it one
      // bits.
      const uint8_t white = flavour == 1 ? 0x00 : 0xFF;
      const uint8_t* added = destination.raster.GetPtr() + 1001 * destination.raster.GetSync();
      // Twenty pixels take 3 bytes a line, so 21 bytes are checked, here including the four unused
      // bits of each line.
      for (uint32_t i = 0; i < 7 * destination.raster.GetSync(); ++i) ASSERT_EQ(added[i], white) << flavour;
    }
  }
}

TEST(Rotation, ADestinationThatDoesNotFitTheTurnIsRefusedUnwritten) {
  CRotation rotation;
  Image source(Kind::Gray, 6, 4);
  const std::vector<uint8_t> sourceBytes = source.Bytes();
  struct Case {
    const char* what;
    Kind kind;
    int32_t width, height;
    int32_t angle;
  };
  // From the 6 x 4 gray source a quarter turn needs 4 x 6 and a half turn 6 x 4. The first three
  // cases have a wrong size; the last two have the right size but another kind.
  const Case cases[] = {
      {"not exchanged", Kind::Gray, 6, 4, 90},
      {"exchanged for a half turn", Kind::Gray, 4, 6, 180},
      {"too short", Kind::Gray, 4, 5, 270},
      {"another depth", Kind::Pixel24, 4, 6, 90},
      {"1-bit", Kind::Bits, 4, 6, 90},
  };
  for (const Case& c : cases) {
    Image destination(c.kind, c.width, c.height, 1, 5);
    const std::vector<uint8_t> before = destination.Bytes();
    EXPECT_FALSE(rotation.Rotate(destination.raster, source.raster, c.angle)) << c.what;
    EXPECT_EQ(destination.Bytes(), before) << c.what;
  }
  // A record that claims more lines than its buffer holds.
  Image shortBuffer(Kind::Gray, 4, 6, 1, 5);
  // Twenty bytes hold five lines of four, one fewer than the six in the record, although the sides
  // themselves suit the turn.
  ASSERT_TRUE(shortBuffer.raster.SetSize(4 * 5));
  EXPECT_FALSE(rotation.Rotate(shortBuffer.raster, source.raster, 90));
  // A 1-bit destination may be rounded up to whole bytes, not beyond.
  Image bits(Kind::Bits, 9, 4);
  // Nine source columns become nine lines, which may be rounded up to 16; 17 is the first length
  // past that.
  Image tooLong(Kind::Bits, 4, 17);
  EXPECT_FALSE(rotation.Rotate(tooLong.raster, bits.raster, 90));
  // 16 bits per sample are no kind it turns.
  VYRIMAGEINFO deep = RecordOf(Kind::Gray, 4, 4);
  deep.lBps = 16;
  // Four samples of two bytes need 8 bytes, so the record is consistent with itself and the square
  // size suits the turn. That leaves the depth as the odd value.
  deep.lSync = 8;
  CVyrImageRaster deepSource, deepDestination;
  ASSERT_TRUE(deepSource.CreateImageEx(&deep));
  ASSERT_TRUE(deepDestination.CreateImageEx(&deep));
  EXPECT_FALSE(rotation.Rotate(deepDestination, deepSource, 90));
  EXPECT_EQ(source.Bytes(), sourceBytes);
}

TEST(Rotation, ABinaryLineMirrorsBitExactly) {
  // Pixel 0 of ten is set and must land in pixel 9, byte 1 mask 0x40. Reversing all 16 bits would
  // put it in pixel 15 (0x01), so the six unused bits have to be shifted out as well.
  uint8_t line[] = {0x80, 0x00};
  CRotation::MirrorBinaryLine(line, 10);
  EXPECT_EQ(line[0], 0x00);
  EXPECT_EQ(line[1], 0x40);
  // Every width from 1 to 40 against the reference.
  std::mt19937 random(11);
  for (uint32_t width = 1; width <= 40; ++width) {
    std::vector<uint8_t> bits((width + 7) / 8);
    // The unused bits of the last byte are random too, so a mirror that let them slide into the
    // line would show up as wrong pixels.
    for (uint8_t& b : bits) b = static_cast<uint8_t>(random());
    std::vector<uint8_t> mirrored = bits;
    CRotation::MirrorBinaryLine(mirrored.data(), width);
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t from = width - 1 - x;
      ASSERT_EQ((mirrored[x / 8] >> (7 - x % 8)) & 1, (bits[from / 8] >> (7 - from % 8)) & 1) << width << ":" << x;
    }
  }
}

TEST(Rotation, TheFlipsMirrorEveryKindItTakes) {
  CRotation rotation;
  for (Kind kind : {Kind::Bits, Kind::Gray, Kind::Pixel24}) {
    for (int32_t width : {1, 7, 9, 17, 33}) {
      Image image(kind, width, 5, width % 2 == 1 ? 4 : 1, 21);
      // Built with the same arguments and seed as the image above, so it holds the bytes from
      // before the flips.
      Image original(kind, width, 5, width % 2 == 1 ? 4 : 1, 21);
      ASSERT_TRUE(rotation.FlipHorizontal(&image.raster)) << NameOf(kind) << width;
      for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < width; ++x)
          ASSERT_EQ(image.Pixel(x, y), original.Pixel(width - 1 - x, y)) << NameOf(kind) << width;
      ASSERT_TRUE(rotation.FlipVertical(&image.raster));
      for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < width; ++x)
          ASSERT_EQ(image.Pixel(x, y), original.Pixel(width - 1 - x, 4 - y)) << NameOf(kind) << width;
    }
  }
  // Plane order turns top to bottom with its three planes per line.
  Image planes(Kind::Plane24, 5, 3, 1, 23);
  Image planesBefore(Kind::Plane24, 5, 3, 1, 23);
  ASSERT_TRUE(rotation.FlipVertical(&planes.raster));
  for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(planes.Pixel(x, 0), planesBefore.Pixel(x, 2));
}

TEST(Rotation, TheFlipsRefuseWhatTheyCannotMirror) {
  CRotation rotation;
  vyrtest::LogCapture log;
  VYRIMAGEINFO deep = RecordOf(Kind::Gray, 4, 2);
  deep.lBps = 16;
  deep.lSync = 8;
  CVyrImageRaster sixteen;
  ASSERT_TRUE(sixteen.CreateImageEx(&deep));
  EXPECT_FALSE(rotation.FlipHorizontal(&sixteen));
  EXPECT_TRUE(log.Contains("CRotation::FlipHorizontal, unsupported spp(1)"));
  Image planes(Kind::Plane24, 4, 2);
  const std::vector<uint8_t> before = planes.Bytes();
  // Plane order is refused for this mirror only; the vertical flip takes it. The refusal is logged
  // twice, by the inner step and then by the function that called it.
  EXPECT_FALSE(rotation.FlipHorizontal(&planes.raster));
  EXPECT_TRUE(log.Contains("CRotation::FlipHorizontal_Multivalued, unsupported RGBOrder(1)"));
  EXPECT_TRUE(log.Contains("CRotation::FlipHorizontal, FlipHorizontalt_MultiValued failed"));
  EXPECT_EQ(planes.Bytes(), before);
  EXPECT_FALSE(rotation.FlipHorizontal(nullptr));
  EXPECT_TRUE(log.Contains("CRotation::FlipHorizontal, null pointer"));
  // The cast gives the null pointer a type, which selects the form of FlipVertical that takes a
  // record and not the one that takes a raster.
  EXPECT_FALSE(rotation.FlipVertical(static_cast<const VYRIMAGEINFO*>(nullptr)));
  EXPECT_TRUE(log.Contains("CRotation::FlipVertical, null VYRIMAGEINFO pointer"));
  // A record claiming more lines than its bytes is not mirrored.
  Image gray(Kind::Gray, 4, 4);
  VYRIMAGEINFO claims = *gray.raster.GetImageInfo();
  // Eight lines of four bytes would need 32 bytes, but the image was created with 16. Only this
  // copy of the record is changed.
  claims.lHeight = 8;
  EXPECT_FALSE(rotation.FlipVertical(&claims));
}

TEST(Rotation, TheTopLineHalfTurnTurnsOnlyTheLinesBothImagesHave) {
  Image source(Kind::Gray, 4, 5, 1, 31);
  Image destination(Kind::Gray, 4, 3, 1, 32);
  CRotation rotation;
  ASSERT_TRUE(rotation.RotateImage(destination.raster, source.raster, 0, 100));
  // n' = 5, count = 3: destination line y is source line 4 - y reversed.
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(destination.Pixel(3 - x, y), source.Pixel(x, 4 - y)) << x << y;
  // n = 2: lines 1 and 0 of the source, reversed; line 2 stays.
  Image second(Kind::Pixel24, 3, 3, 1, 33);
  Image colour(Kind::Pixel24, 3, 4, 1, 34);
  Image secondBefore(Kind::Pixel24, 3, 3, 1, 33);
  ASSERT_TRUE(rotation.RotateImage(second.raster, colour.raster, 0, 2));
  for (int32_t x = 0; x < 3; ++x) {
    EXPECT_EQ(second.Pixel(2 - x, 0), colour.Pixel(x, 1));
    EXPECT_EQ(second.Pixel(2 - x, 1), colour.Pixel(x, 0));
    EXPECT_EQ(second.Pixel(x, 2), secondBefore.Pixel(x, 2));
  }
  // A narrower destination takes what lands inside it, nothing past its lines.
  Image narrow(Kind::Gray, 2, 5, 1, 35);
  // Source pixel x lands at 1 - x. Pixels 0 and 1 fall inside, while 2 and 3 would land at -1 and
  // -2 and have to be dropped.
  ASSERT_TRUE(rotation.RotateImage(narrow.raster, source.raster, 0, 5));
  for (int32_t y = 0; y < 5; ++y) {
    EXPECT_EQ(narrow.Pixel(1, y), source.Pixel(0, 4 - y));
    EXPECT_EQ(narrow.Pixel(0, y), source.Pixel(1, 4 - y));
  }
  Image planes(Kind::Plane24, 4, 5);
  EXPECT_FALSE(rotation.RotateImage(destination.raster, planes.raster, 0, 5));
  // Asking for no lines counts as success, unlike the plane-order source just before it.
  EXPECT_TRUE(rotation.RotateImage(destination.raster, source.raster, 0, 0));
}

TEST(Rotation, TheHalfTurnInPlaceMatchesTheTurnIntoASecondImage) {
  CRotation rotation;
  for (Kind kind : {Kind::Gray, Kind::Pixel24}) {
    // Even and odd heights differ for a turn in place: lines are exchanged in pairs, and an odd
    // height leaves a middle line without a partner. The single pixel must come through unchanged.
    for (auto [width, height] : {std::pair{4, 3}, std::pair{5, 4}, std::pair{1, 1}, std::pair{7, 7}}) {
      Image image(kind, width, height, 4, 41);
      Image turned(kind, width, height, 4, 42);
      // The turn into the second image has to come first, because the turn in place then
      // overwrites its source.
      ASSERT_TRUE(rotation.Rotate(turned.raster, image.raster, 180));
      ASSERT_TRUE(RotateImage180_InImage(image.raster));
      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) ASSERT_EQ(image.Pixel(x, y), turned.Pixel(x, y)) << NameOf(kind);
    }
  }
  // The middle line of a 4 x 3 page is reversed completely.
  Image middle(Kind::Gray, 4, 3);
  const uint8_t rows[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::memcpy(middle.raster.GetPtr(), rows, sizeof(rows));
  ASSERT_TRUE(RotateImage180_InImage(middle.raster));
  EXPECT_EQ(middle.Bytes(), (std::vector<uint8_t>{12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
  // Four samples a pixel swap whole: no byte of a pixel is lost.
  VYRIMAGEINFO four = RecordOf(Kind::Gray, 2, 1);
  four.lSpp = 4;
  // Two pixels of four one-byte samples take 8 bytes. The pixels change places but keep their
  // sample order, so the result starts with 5, 6, 7, 8; a plain byte reversal would start with 8,
  // 7.
  four.lSync = 8;
  CVyrImageRaster cmyk;
  ASSERT_TRUE(cmyk.CreateImageEx(&four));
  const uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::memcpy(cmyk.GetPtr(), pixels, sizeof(pixels));
  ASSERT_TRUE(RotateImage180_InImage(cmyk));
  EXPECT_EQ(std::vector<uint8_t>(cmyk.GetPtr(), cmyk.GetPtr() + 8), (std::vector<uint8_t>{5, 6, 7, 8, 1, 2, 3, 4}));
  vyrtest::LogCapture log;
  Image planes(Kind::Plane24, 3, 3);
  EXPECT_FALSE(RotateImage180_InImage(planes.raster));
  EXPECT_TRUE(log.Contains("CVyrFilter::Rotate180, RGBOrder != PIXEL_ORDER"));
  Image bits(Kind::Bits, 9, 3);
  // The refusal must come before the first write, so the 1-bit page is compared byte for byte
  // afterwards.
  const std::vector<uint8_t> bitsBefore = bits.Bytes();
  EXPECT_FALSE(RotateImage180_InImage(bits.raster));
  EXPECT_EQ(bits.Bytes(), bitsBefore);
}

TEST(DrawLine, AColumnIsBlackenedInTheLinesAsked) {
  CDrawLine draw;
  Image bits(Kind::Bits, 10, 4);
  std::memset(bits.raster.GetPtr(), 0, bits.raster.GetSize());
  // Column 9 is the second bit of byte 1, mask 0x40. The page was zeroed first, so the comparison
  // of whole bytes shows that no other bit was set.
  ASSERT_TRUE(draw.VertLine(bits.raster, 9, 4));
  for (int32_t y = 0; y < 4; ++y) {
    EXPECT_EQ(bits.raster.GetPtr()[y * 2], 0x00);
    EXPECT_EQ(bits.raster.GetPtr()[y * 2 + 1], 0x40);
  }
  Image gray(Kind::Gray, 5, 4);
  std::memset(gray.raster.GetPtr(), 0x77, gray.raster.GetSize());
  // Three of the four lines are asked for, so the last line must keep its 0x77 even in column 2.
  ASSERT_TRUE(draw.VertLine(gray.raster, 2, 3));
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(gray.Pixel(x, y), (x == 2 && y < 3) ? 0U : 0x77U);
  Image colour(Kind::Pixel24, 3, 2);
  std::memset(colour.raster.GetPtr(), 0x55, colour.raster.GetSize());
  ASSERT_TRUE(draw.VertLine(colour.raster, 0, 2));
  EXPECT_EQ(colour.Pixel(0, 1), 0U);
  // The neighbouring pixel is intact, so exactly the three bytes of pixel 0 were cleared.
  EXPECT_EQ(colour.Pixel(1, 1), 0x555555U);
  // A plane-order colour line is black in each of its three planes.
  Image planes(Kind::Plane24, 4, 3);
  std::memset(planes.raster.GetPtr(), 0x55, planes.raster.GetSize());
  ASSERT_TRUE(draw.VertLine(planes.raster, 1, 2));
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(planes.Pixel(x, y), (x == 1 && y < 2) ? 0U : 0x555555U);
  // Length 0 draws nothing.
  const std::vector<uint8_t> before = gray.Bytes();
  // Column 4 is the last valid one of five, and an empty line there is accepted as success, not
  // reported as an error.
  EXPECT_TRUE(draw.VertLine(gray.raster, 4, 0));
  EXPECT_EQ(gray.Bytes(), before);
}

TEST(DrawLine, APlaceOutsideTheImageWritesNothing) {
  CDrawLine draw;
  vyrtest::LogCapture log;
  Image bits(Kind::Bits, 10, 4);
  const std::vector<uint8_t> before = bits.Bytes();
  EXPECT_FALSE(draw.VertLine(bits.raster, 10, 4));
  EXPECT_TRUE(log.Contains(
      "CDrawLine::VertLine, invalid parameters(lXPos=10, lStartY=0, lLength=4, imageWidth=10, imageHeight=4)"));
  EXPECT_FALSE(draw.VertLine(bits.raster, -1, 1));
  EXPECT_FALSE(draw.VertLine(bits.raster, 0, 5));
  EXPECT_FALSE(draw.VertLine(bits.raster, 0, -1));
  EXPECT_EQ(bits.Bytes(), before);
}

}  // namespace

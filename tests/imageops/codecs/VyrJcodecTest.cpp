// The JPEG codec library through its two entry points: what it exports, the
// order of its events, what it codes and decodes, and the buffers it keeps
// to.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "imageops/codecs/BuiltInJpeg.h"
#include "imageops/codecs/ExportTable.h"
#include "imageops/codecs/JpegReference.h"
#include "imageops/codecs/JpegTestSupport.h"
#include "imageops/codecs/ReferenceStreams.h"
#include "platform/Platform.h"
#include "runtime/vyrjcodec/VyrJcodecApi.h"

#if defined(_WIN32)
#include <objbase.h>

#include <thread>
#endif

namespace plat = vyr::platform;

namespace {

using codectest::Pixels;

// Answers the codec's events and records them.
class Handler {
 public:
  // Called for both kinds of description event; if it is unset, the event is answered with 0.
  std::function<int32_t(VYRJPEGIMAGEINFO*)> onImageInfo;
  std::function<int32_t(uint8_t*, uint32_t)> onLines;

  // The returned record holds a bare pointer to this object, so the handler has to stay alive and
  // in place until the codec's last event.
  VYRJPEGEVENTHANDLER Record(uint32_t flag) { return {&Handler::Callback, this, flag}; }

  std::vector<uint32_t> events;
  // The bytes of the data events joined in order of arrival, which makes up the finished stream;
  // chunkSizes keeps where it was split.
  std::vector<uint8_t> code;
  std::vector<uint32_t> chunkSizes;
  // The answer to each data event. The chunk is recorded before the answer goes out, so a refused
  // one still counts in code and chunkSizes.
  int32_t failOnData = 0;

 private:
  // The codec takes a plain function pointer, so the object comes back through context. Each event
  // is recorded before it is answered, including those that have no case here.
  static int32_t Callback(void* context, uint32_t event, void* data, uint32_t size) {
    auto* self = static_cast<Handler*>(context);
    self->events.push_back(event);
    switch (event) {
      case VYRJPEG_EVENT_LINE_IMAGE_INFO:
      case VYRJPEG_EVENT_IMAGE_INFO:
        EXPECT_EQ(size, sizeof(VYRJPEGIMAGEINFO));
        return self->onImageInfo ? self->onImageInfo(static_cast<VYRJPEGIMAGEINFO*>(data)) : 0;
      case VYRJPEG_EVENT_LINES:
        return self->onLines ? self->onLines(static_cast<uint8_t*>(data), size) : 0;
      case VYRJPEG_EVENT_DATA: {
        const auto* bytes = static_cast<const uint8_t*>(data);
        self->code.insert(self->code.end(), bytes, bytes + size);
        self->chunkSizes.push_back(size);
        return self->failOnData;
      }
      default:
        return 0;
    }
  }
};

// Loads the codec library for each test and reaches it through its two exported functions. A codec
// made by m_create has to go back to m_delete before TearDown unloads the library, because its
// code lives there.
class VyrJcodecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_module = plat::LoadLibraryPath(codectest::BuiltLibrary("", "vyrjcodec.dll").c_str());
    ASSERT_NE(m_module, nullptr);
    m_create = reinterpret_cast<PFN_CreateJpgDCClassObject>(plat::GetProcAddress(m_module, "CreateJpgDCClassObject"));
    m_delete = reinterpret_cast<PFN_DeleteJpgDCClassObject>(plat::GetProcAddress(m_module, "DeleteJpgDCClassObject"));
    ASSERT_TRUE(m_create != nullptr && m_delete != nullptr);
  }
  void TearDown() override {
    // TearDown also runs when SetUp failed, so the module may be null.
    if (m_module != nullptr) plat::FreeLibrary(m_module);
  }

  // Codes the page held in memory (event 3).
  int32_t Encode(const Pixels& page, uint32_t quality, Handler& handler, int32_t dpi = 300) {
    IVyrJpegCodec* codec = m_create();
    EXPECT_NE(codec, nullptr);
    // The callback captures locals of this call by reference and stays in the handler afterwards,
    // so the handler must not be run again without setting it anew. Run gets no quality argument:
    // the quality goes in through PrepareImageInfo during the event.
    handler.onImageInfo = [&](VYRJPEGIMAGEINFO* record) {
      EXPECT_EQ(codec->PrepareImageInfo(quality, record, sizeof *record), 1);
      record->lWidth = page.width;
      record->lHeight = page.height;
      record->lBps = 8;
      record->lSpp = page.components;
      record->lSync = page.width * page.components;
      record->lXResolution = dpi;
      record->lYResolution = dpi;
      record->lpData = const_cast<uint8_t*>(page.data.data());
      record->ullDataSize = page.data.size();
      return 0;
    };
    const VYRJPEGEVENTHANDLER record = handler.Record(kVyrJpegFeedImage);
    codec->SetEventHandler(&record);
    const int32_t result = codec->Run(BuiltInJpeg(), kBuiltInJpegSize);
    m_delete(codec);
    return result;
  }

  // Decodes into a buffer of the given line stride and size (0: as
  // described); `buffer` gets the bytes, canaries and all.
  int32_t Decode(const std::vector<uint8_t>& stream, std::vector<uint8_t>& buffer, VYRJPEGIMAGEINFO& described,
                 int32_t stride = 0, int64_t size = -1, int32_t* events3 = nullptr) {
    IVyrJpegCodec* codec = m_create();
    Handler handler;
    handler.onImageInfo = [&](VYRJPEGIMAGEINFO* record) {
      // Copied before the answer changes the record, so described keeps the codec's own lSync even
      // when the caller asked for another stride.
      described = *record;
      const int32_t lineBytes = stride != 0 ? stride : record->lSync;
      const uint64_t bytes = size >= 0 ? uint64_t(size) : uint64_t(lineBytes) * uint64_t(record->lHeight);
      // Filled anew at each description, and the codec is told only of the part before the
      // canaries. If no description comes, buffer and described keep what an earlier call left in
      // them.
      buffer.assign(bytes + 64, 0xC5);  // 64 canary bytes behind the answered size
      record->lpData = buffer.data();
      record->lSync = lineBytes;
      record->ullDataSize = bytes;
      return 0;
    };
    const VYRJPEGEVENTHANDLER record = handler.Record(kVyrJpegFeedImage);
    codec->SetEventHandler(&record);
    const int32_t result = codec->Decode(stream.data(), uint32_t(stream.size()), nullptr, 0, 0);
    m_delete(codec);
    // Event 3 is the description for the memory feed; counting it shows whether the codec got as
    // far as asking for a buffer.
    if (events3 != nullptr) *events3 = int32_t(std::count(handler.events.begin(), handler.events.end(), 3u));
    return result;
  }

  // Drops each line's padding so that the result compares with tightly packed pixels. The stride
  // must be the one the buffer was filled with; of the last line only the pixel bytes are read.
  static Pixels Unpad(const std::vector<uint8_t>& buffer, const VYRJPEGIMAGEINFO& described, int32_t stride) {
    Pixels pixels;
    pixels.width = described.lWidth;
    pixels.height = described.lHeight;
    pixels.components = described.lSpp;
    const size_t row = size_t(pixels.width) * size_t(pixels.components);
    for (int32_t y = 0; y < pixels.height; ++y) {
      const uint8_t* line = buffer.data() + size_t(y) * size_t(stride);
      pixels.data.insert(pixels.data.end(), line, line + row);
    }
    return pixels;
  }

  plat::ModuleHandle m_module = nullptr;
  PFN_CreateJpgDCClassObject m_create = nullptr;
  PFN_DeleteJpgDCClassObject m_delete = nullptr;
};

TEST_F(VyrJcodecTest, ExportsExactlyItsTwoEntryPoints) {
  std::set<std::string> names;
  ASSERT_TRUE(codectest::ListExports(codectest::BuiltLibrary("", "vyrjcodec.dll"), names));
  // Compares whole sets, so an additional export fails just as a missing one does.
  EXPECT_EQ(names, (std::set<std::string>{"CreateJpgDCClassObject", "DeleteJpgDCClassObject"}));
}

TEST_F(VyrJcodecTest, CodesBaselineJfifAtTheAskedQualityInChunks) {
  const Pixels page = codectest::SamplePage(640, 480, 3, 1);
  Handler low, high;
  ASSERT_EQ(Encode(page, 50, low), 1);
  ASSERT_EQ(Encode(page, 95, high), 1);
  EXPECT_EQ(low.events.front(), uint32_t(VYRJPEG_EVENT_IMAGE_INFO));

  const codectest::FrameHeader frame = codectest::ReadFrameHeader(low.code);
  ASSERT_TRUE(frame.found);
  EXPECT_EQ(frame.marker, 0xC0);
  EXPECT_EQ(frame.width, 640);
  EXPECT_EQ(frame.height, 480);
  ASSERT_EQ(frame.components, 3);
  EXPECT_EQ(frame.sampling[0], 0x22);  // 4:2:0
  EXPECT_EQ(frame.sampling[1], 0x11);
  EXPECT_EQ(frame.sampling[2], 0x11);
  int units = 0, x = 0, y = 0;
  ASSERT_TRUE(codectest::ReadJfif(low.code, units, x, y));
  EXPECT_EQ(units, 1);
  // 300 is Encode's default dpi, carried through the record into the JFIF segment.
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 300);

  Pixels decoded;
  ASSERT_TRUE(codectest::ReferenceDecode(high.code, decoded)) << codectest::ReferenceName();
  // This lower bound is asked of every backend, even one that ignores the quality; 40 dB is asked
  // only below, once the two streams are known to differ. As mean square errors the bounds are
  // about 20.6 and 6.5.
  EXPECT_GE(codectest::Psnr(decoded, page), 35.0);
  if (high.code == low.code) {
    // Only a backend that ignores the quality codes both alike: Wine's
    // imaging component does (it always codes at its default of 75).
#if defined(_WIN32)
    GTEST_SKIP() << "this imaging component ignores \"ImageQuality\"";
#else
    FAIL() << "the quality made no difference";
#endif
  }
  EXPECT_GT(high.code.size(), low.code.size());
  EXPECT_GE(codectest::Psnr(decoded, page), 40.0);
}

TEST_F(VyrJcodecTest, CodesGrayAsOneComponent) {
  const Pixels page = codectest::SamplePage(300, 200, 1, 2);
  Handler handler;
  ASSERT_EQ(Encode(page, 75, handler), 1);
  const codectest::FrameHeader frame = codectest::ReadFrameHeader(handler.code);
  EXPECT_EQ(frame.components, 1);
  Pixels decoded;
  ASSERT_TRUE(codectest::ReferenceDecode(handler.code, decoded));
  EXPECT_EQ(decoded.components, 1);
  EXPECT_GE(codectest::Psnr(decoded, page), 35.0);
}

// Line feed: one description (event 1), then one line per event 2, then
// the code; the stream is the one the memory feed gives.
TEST_F(VyrJcodecTest, LineFeedAsksForEveryLineAndCodesTheSame) {
  const Pixels page = codectest::SamplePage(96, 40, 3, 3);
  Handler memory;
  ASSERT_EQ(Encode(page, 80, memory), 1);

  IVyrJpegCodec* codec = m_create();
  Handler lines;
  // Offset of the next line in page.data, which has no padding. Each call moves it on by 96 * 3 =
  // 288 bytes, and 40 calls use up all 11520, so a further request would read past the end.
  size_t next = 0;
  lines.onImageInfo = [&](VYRJPEGIMAGEINFO* record) {
    codec->PrepareImageInfo(80, record, sizeof *record);
    record->lWidth = 96;
    record->lHeight = 40;
    record->lBps = 8;
    record->lSpp = 3;
    record->lSync = 96 * 3;
    // Quality and resolution must equal those of the memory feed, where 300 is Encode's default; a
    // difference in either would change the coded bytes and break the comparison at the end. No
    // lpData is given, as the lines come through onLines.
    record->lXResolution = record->lYResolution = 300;
    return 0;
  };
  lines.onLines = [&](uint8_t* buffer, uint32_t size) {
    EXPECT_EQ(size, 96u * 3);
    std::copy_n(page.data.begin() + long(next), size, buffer);
    next += size;
    return 0;
  };
  const VYRJPEGEVENTHANDLER record = lines.Record(kVyrJpegFeedLines);
  codec->SetEventHandler(&record);
  ASSERT_EQ(codec->Run(BuiltInJpeg(), kBuiltInJpegSize), 1);
  m_delete(codec);
  EXPECT_EQ(lines.events.front(), uint32_t(VYRJPEG_EVENT_LINE_IMAGE_INFO));
  EXPECT_EQ(std::count(lines.events.begin(), lines.events.end(), uint32_t(VYRJPEG_EVENT_LINES)), 40);
  EXPECT_EQ(lines.code, memory.code);
}

TEST_F(VyrJcodecTest, PlaneSequentialColourCodesAsPixelOrder) {
  // Widths around the 16- and 32-pixel steps of the interleave, and plane
  // lines longer than the width, so that a plane read from the wrong place
  // or a lost tail pixel shows in the code.
  struct Shape {
    int32_t width;
    int32_t sync;
  };
  for (const Shape shape : {Shape{64, 64}, Shape{15, 15}, Shape{16, 19}, Shape{37, 40}, Shape{47, 47}, Shape{101, 128}}) {
    SCOPED_TRACE(shape.width);
    const int32_t height = 32;
    const Pixels page = codectest::SamplePage(shape.width, height, 3, 4);
    // A line of the buffer is a row of red, then of green, then of blue, each sync bytes long. For
    // width 37 and sync 40 the planes start at 0, 40 and 80 of 120 bytes, with 3 bytes of padding
    // behind each.
    const size_t line = size_t(shape.sync) * 3;
    // The value 0xA5 stays in the padding, so padding read as samples would alter the coded
    // picture.
    std::vector<uint8_t> planes(line * height, 0xA5);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < shape.width; ++x)
        for (int c = 0; c < 3; ++c)
          planes[size_t(y) * line + size_t(c) * size_t(shape.sync) + size_t(x)] =
              page.data[(size_t(y) * size_t(shape.width) + size_t(x)) * 3 + size_t(c)];
    Handler pixelOrder;
    // The comparison holds only if the codec codes at 75 by default, as the plane-order handler
    // below never calls PrepareImageInfo.
    ASSERT_EQ(Encode(page, 75, pixelOrder), 1);

    IVyrJpegCodec* codec = m_create();
    Handler planeOrder;
    planeOrder.onImageInfo = [&](VYRJPEGIMAGEINFO* record) {
      record->lWidth = shape.width;
      record->lHeight = height;
      record->lBps = 8;
      record->lSpp = 3;
      record->lRGBOrder = kVyrJpegLineOrder;
      // In this order lSync is the length of one plane's line, not of all three samples together
      // as in pixel order.
      record->lSync = shape.sync;
      record->lXResolution = record->lYResolution = 300;
      record->lpData = planes.data();
      record->ullDataSize = planes.size();
      return 0;
    };
    const VYRJPEGEVENTHANDLER record = planeOrder.Record(kVyrJpegFeedImage);
    codec->SetEventHandler(&record);
    ASSERT_EQ(codec->Run(BuiltInJpeg(), kBuiltInJpegSize), 1);
    m_delete(codec);
    EXPECT_EQ(planeOrder.code, pixelOrder.code);
  }
}

TEST_F(VyrJcodecTest, RefusesWhatItCannotCode) {
  // Each case takes the 64 by 64 colour record set up in the loop below and changes one field;
  // what names the case in failure messages.
  struct Bad {
    const char* what;
    std::function<void(VYRJPEGIMAGEINFO&)> spoil;
  };
  std::vector<uint8_t> bytes(64 * 64 * 3, 0x80);
  // The last cases miss by a single byte where they can: 191 bytes a line instead of 192, and
  // 12287 bytes of data instead of 12288.
  const Bad cases[] = {
      {"1 bit", [](VYRJPEGIMAGEINFO& r) { r.lBps = 1; }},
      {"16 bits", [](VYRJPEGIMAGEINFO& r) { r.lBps = 16; }},
      {"4 samples", [](VYRJPEGIMAGEINFO& r) { r.lSpp = 4; }},
      {"no width", [](VYRJPEGIMAGEINFO& r) { r.lWidth = 0; }},
      {"too high", [](VYRJPEGIMAGEINFO& r) { r.lHeight = 65501; }},
      {"short lines", [](VYRJPEGIMAGEINFO& r) { r.lSync = 64 * 3 - 1; }},
      {"no data", [](VYRJPEGIMAGEINFO& r) { r.lpData = nullptr; }},
      {"too few bytes", [](VYRJPEGIMAGEINFO& r) { r.ullDataSize -= 1; }},
  };
  for (const Bad& bad : cases) {
    IVyrJpegCodec* codec = m_create();
    Handler handler;
    handler.onImageInfo = [&](VYRJPEGIMAGEINFO* record) {
      record->lWidth = 64;
      record->lHeight = 64;
      record->lBps = 8;
      record->lSpp = 3;
      record->lSync = 64 * 3;
      record->lpData = bytes.data();
      record->ullDataSize = bytes.size();
      bad.spoil(*record);
      return 0;
    };
    const VYRJPEGEVENTHANDLER record = handler.Record(kVyrJpegFeedImage);
    codec->SetEventHandler(&record);
    EXPECT_EQ(codec->Run(BuiltInJpeg(), kBuiltInJpegSize), 0) << bad.what;
    // The refusal has to come before the first data event, so that no part of a stream reaches the
    // handler.
    EXPECT_TRUE(handler.code.empty()) << bad.what;
    m_delete(codec);
  }
  IVyrJpegCodec* codec = m_create();
  EXPECT_EQ(codec->PrepareImageInfo(101, nullptr, 0), 0);
  // Run's own input has to be a JPEG stream as well: these four bytes do not begin with SOI and
  // must be refused.
  const uint8_t notJpeg[4] = {1, 2, 3, 4};
  Handler handler;
  const VYRJPEGEVENTHANDLER record = handler.Record(kVyrJpegFeedImage);
  codec->SetEventHandler(&record);
  EXPECT_EQ(codec->Run(notJpeg, 4), 0);
  m_delete(codec);
}

TEST_F(VyrJcodecTest, AHandlerThatRefusesTheCodeStopsTheRun) {
  Handler handler;
  // The first chunk is answered with -1; the run must then report 0 and send no second chunk.
  handler.failOnData = -1;
  EXPECT_EQ(Encode(codectest::SamplePage(64, 64, 3, 5), 75, handler), 0);
  EXPECT_EQ(handler.chunkSizes.size(), 1u);
}

struct DecodeCase {
  const char* name;
  codectest::ReferenceVariant variant;
  // What the codec should report, not what the page has: the gray stream is made from the same
  // page of three components.
  int32_t components;
};

TEST_F(VyrJcodecTest, DecodesReferenceStreamsToTheReferencePixels) {
  const DecodeCase cases[] = {
      {"4:2:0", codectest::ReferenceVariant::Subsampled, 3},
      {"4:2:0 with restart markers", codectest::ReferenceVariant::SubsampledWithRestarts, 3},
      {"4:4:4", codectest::ReferenceVariant::Full, 3},
      {"gray", codectest::ReferenceVariant::Gray, 1},
  };
  // Neither side is a multiple of 8 or 16, so the blocks at the right and bottom edges are only
  // partly used. A colour line has 999 bytes, so the check that lSync is a multiple of 4 really
  // asks for padding.
  const Pixels page = codectest::SamplePage(333, 101, 3, 6);
  for (const DecodeCase& c : cases) {
    const std::vector<uint8_t> stream = codectest::ReferenceEncode(page, 85, c.variant);
    if (stream.empty()) continue;  // a variant the reference cannot write
    Pixels expected;
    // The yardstick is the reference's decoding of the same stream, not the page, because the
    // coding itself loses detail.
    ASSERT_TRUE(codectest::ReferenceDecode(stream, expected)) << c.name;
    std::vector<uint8_t> buffer;
    VYRJPEGIMAGEINFO described{};
    ASSERT_EQ(Decode(stream, buffer, described), 1) << c.name;
    EXPECT_EQ(described.lWidth, 333) << c.name;
    EXPECT_EQ(described.lHeight, 101) << c.name;
    EXPECT_EQ(described.lSpp, c.components) << c.name;
    EXPECT_EQ(described.lBps, 8) << c.name;
    EXPECT_EQ(described.lSync % 4, 0) << c.name;
    const Pixels got = Unpad(buffer, described, described.lSync);
#if defined(VYR_TEST_HAVE_LIBJPEG)
    EXPECT_EQ(got.data, expected.data) << c.name;
#else
    // Another decoder: its rounding of the inverse transform and of the
    // chroma upsampling differs slightly.
    EXPECT_GE(codectest::Psnr(got, expected), 40.0) << c.name;
#endif
  }
}

// libjpeg-turbo's streams decode to libjpeg-turbo's pixels on every backend.
TEST_F(VyrJcodecTest, DecodesLibjpegTurboStreamsToItsPixels) {
  struct Case {
    const char* name;
    std::vector<uint8_t> stream;
    std::vector<uint8_t> pixels;
    int32_t components;
    // Read only on Windows, where the 4:2:0 case is compared by PSNR instead of byte by byte.
    bool subsampled;
  };
  const Case cases[] = {
      {"4:2:0 with restart markers",
       {std::begin(codectest::kRestartStream), std::end(codectest::kRestartStream)},
       {std::begin(codectest::kRestartPixels), std::end(codectest::kRestartPixels)},
       3,
       true},
      {"4:4:4",
       {std::begin(codectest::kFullStream), std::end(codectest::kFullStream)},
       {std::begin(codectest::kFullPixels), std::end(codectest::kFullPixels)},
       3,
       false},
      {"gray",
       {std::begin(codectest::kGrayStream), std::end(codectest::kGrayStream)},
       {std::begin(codectest::kGrayPixels), std::end(codectest::kGrayPixels)},
       1,
       false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> buffer;
    VYRJPEGIMAGEINFO described{};
    ASSERT_EQ(Decode(c.stream, buffer, described), 1) << c.name;
    EXPECT_EQ(described.lWidth, codectest::kReferenceStreamWidth) << c.name;
    EXPECT_EQ(described.lHeight, codectest::kReferenceStreamHeight) << c.name;
    ASSERT_EQ(described.lSpp, c.components) << c.name;
    const Pixels got = Unpad(buffer, described, described.lSync);
#if defined(_WIN32)
    if (c.subsampled) {
      // How the chroma of 4:2:0 is upsampled is the decoder's own choice.
      const Pixels expected{got.width, got.height, got.components, c.pixels};
      EXPECT_GE(codectest::Psnr(got, expected), 40.0) << c.name;
      continue;
    }
#endif
    EXPECT_EQ(got.data, c.pixels) << c.name;
  }
}

TEST_F(VyrJcodecTest, WritesOnlyIntoTheAnsweredBuffer) {
  // The numbers below rely on this stream having 16 lines of 96 pixel bytes.
  const std::vector<uint8_t> stream(std::begin(codectest::kFullStream), std::end(codectest::kFullStream));
  const std::vector<uint8_t> pixels(std::begin(codectest::kFullPixels), std::end(codectest::kFullPixels));
  std::vector<uint8_t> buffer;
  VYRJPEGIMAGEINFO described{};

  // Wider lines than needed: the lines land at that stride and the padding
  // of every line stays untouched.
  ASSERT_EQ(Decode(stream, buffer, described, 200), 1);
  for (int32_t y = 0; y < 16; ++y) {
    for (size_t i = 96; i < 200; ++i) ASSERT_EQ(buffer[size_t(y) * 200 + i], 0xC5) << y;
  }
  EXPECT_EQ(Unpad(buffer, described, 200).data, pixels);
  EXPECT_EQ(std::count(buffer.end() - 64, buffer.end(), 0xC5), 64);

  // One byte short of the last line: nothing is written at all.
  const int64_t needed = int64_t(described.lSync) * 15 + 96;
  // The size is worked out from the codec's own lSync, which described keeps although 200 was
  // answered before, and counts only the 96 pixel bytes of the last line. With an lSync of 96,
  // 1536 bytes are enough and 1535 must be refused.
  EXPECT_EQ(Decode(stream, buffer, described, 0, needed - 1), 0);
  // This call filled the buffer anew, so 0xC5 throughout, canaries included, means that nothing
  // was written.
  EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xC5), long(buffer.size()));
  // Exactly enough: the last line needs no padding.
  EXPECT_EQ(Decode(stream, buffer, described, 0, needed), 1);
  // Lines shorter than the image's: refused.
  EXPECT_EQ(Decode(stream, buffer, described, 95), 0);
  EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xC5), long(buffer.size()));
}

TEST_F(VyrJcodecTest, BrokenStreamsAreRefusedBeforeAnythingIsDescribed) {
  const Pixels page = codectest::SamplePage(64, 64, 3, 8);
  const std::vector<uint8_t> stream = codectest::ReferenceEncode(page, 75, codectest::ReferenceVariant::Subsampled);
  std::vector<uint8_t> buffer;
  VYRJPEGIMAGEINFO described{};
  int32_t described3 = -1;
  // The cuts take off just the two bytes of EOI, then half the stream, then all but 200 bytes and
  // all but 3. The first demands that the codec check the stream to its very end before it raises
  // the description event.
  for (size_t cut : {stream.size() - 2, stream.size() / 2, size_t(200), size_t(3)}) {
    const std::vector<uint8_t> truncated(stream.begin(), stream.begin() + long(cut));
    EXPECT_EQ(Decode(truncated, buffer, described, 0, -1, &described3), 0) << cut;
    EXPECT_EQ(described3, 0) << cut;
  }
  // A frame header missing before the scan.
  std::vector<uint8_t> noFrame = stream;
  const codectest::FrameHeader frame = codectest::ReadFrameHeader(stream);
  ASSERT_TRUE(frame.found);
  // Only the marker byte changes. The length behind it stays right, so the other segments can
  // still be stepped over and just the frame is missing.
  for (size_t i = 0; i + 1 < noFrame.size(); ++i) {
    if (noFrame[i] == 0xFF && noFrame[i + 1] == 0xC0) {
      noFrame[i + 1] = 0xFE;  // the frame header becomes a comment
      break;
    }
  }
  EXPECT_EQ(Decode(noFrame, buffer, described, 0, -1, &described3), 0);
  EXPECT_EQ(described3, 0);
}

TEST_F(VyrJcodecTest, DecodesAnImageBlockOnlyWhenItsSizesAgree) {
  const std::vector<uint8_t> stream(std::begin(codectest::kGrayStream), std::end(codectest::kGrayStream));
  std::vector<uint8_t> block(kJpegBlockHeaderSize, 0);
  // FF FF opens a block where a bare stream has FF D8; both go in through the same Decode call.
  block[0] = block[1] = 0xFF;
  // Writes little-endian whatever the machine's own byte order: 138 becomes 8A 00 00 00.
  const auto put32 = [&](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) block[at + size_t(i)] = uint8_t(value >> (8 * i));
  };
  put32(kJpegBlockHeaderSizeOffset, kJpegBlockHeaderSize);
  put32(kJpegBlockSizeOffset, uint32_t(kJpegBlockHeaderSize + stream.size()));
  block.insert(block.end(), stream.begin(), stream.end());
  std::vector<uint8_t> buffer;
  VYRJPEGIMAGEINFO described{};
  ASSERT_EQ(Decode(block, buffer, described), 1);
  EXPECT_EQ(described.lWidth, codectest::kReferenceStreamWidth);
  EXPECT_EQ(described.lHeight, codectest::kReferenceStreamHeight);

  // One byte more than the block holds. The right size is put back afterwards, so the second
  // refusal is due to the header size alone, 137 instead of 138.
  put32(kJpegBlockSizeOffset, uint32_t(kJpegBlockHeaderSize + stream.size() + 1));
  EXPECT_EQ(Decode(block, buffer, described), 0);
  put32(kJpegBlockSizeOffset, uint32_t(kJpegBlockHeaderSize + stream.size()));
  put32(kJpegBlockHeaderSizeOffset, 137);
  EXPECT_EQ(Decode(block, buffer, described), 0);
}

#if defined(_WIN32)
// COM stays as the calling thread had it: initialised and released by the
// codec on a thread without it, left alone on a thread that has it.
TEST_F(VyrJcodecTest, LeavesTheThreadsComAsItFoundIt) {
  const Pixels page = codectest::SamplePage(32, 32, 3, 10);
  // A new thread starts without COM, so the first successful initialisation on it answers S_OK.
  // The codec has already run by the time of the check, and S_FALSE would mean that it had left
  // its own initialisation in place.
  std::thread bare([&] {
    Handler handler;
    EXPECT_EQ(Encode(page, 75, handler), 1);
    const HRESULT again = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    EXPECT_EQ(again, S_OK);  // the codec's initialisation was released
    if (SUCCEEDED(again)) CoUninitialize();
  });
  bare.join();
  // Here the thread initialises COM first, so the second call must answer S_FALSE; S_OK would mean
  // that the codec had released more than it took. Both successful calls need a CoUninitialize of
  // their own.
  std::thread apartment([&] {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    Handler handler;
    EXPECT_EQ(Encode(page, 75, handler), 1);
    const HRESULT again = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    EXPECT_EQ(again, S_FALSE);  // still initialised by this thread
    if (SUCCEEDED(again)) CoUninitialize();
    CoUninitialize();
  });
  apartment.join();
}
#endif

}  // namespace

// What the codec object asks of the platform's JPEG coder and decoder. One
// implementation per platform: libjpeg-turbo on Linux, the Windows Imaging
// Component on Windows. Both see 8-bit gray or RGB lines, pixel by pixel.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vyrjcodec {

struct EncodeJob {
  int32_t width;
  int32_t height;
  int32_t components;  // 1 gray, 3 RGB (coded YCbCr at 4:2:0)
  uint32_t quality;    // 0 to 100
  uint16_t xDensity;   // dots per inch
  uint16_t yDensity;
};

// Hands out the image line by line, top to bottom.
class LineSource {
 public:
  // The next line of width x components bytes: a line of the image itself,
  // or `scratch` (that many bytes) filled with it. Null stops the coding.
  virtual const uint8_t* ReadLine(uint8_t* scratch) = 0;

 protected:
  ~LineSource() = default;
};

// Takes the code as it is produced.
class ByteSink {
 public:
  virtual bool Write(const uint8_t* data, size_t size) = 0;

 protected:
  ~ByteSink() = default;
};

struct DecodedImage {
  int32_t width;
  int32_t height;
  int32_t components;  // 1 gray, 3 RGB
  int32_t xDpi;        // 0 when the stream states none
  int32_t yDpi;
};

// Receives the decoded image: first its description, which answers where
// its lines go, then the lines.
class DecodeTarget {
 public:
  // False stops the decoding before anything is written.
  virtual bool Describe(const DecodedImage& image) = 0;
  // The place of line y (width x components bytes), after Describe.
  virtual uint8_t* Line(int32_t y) = 0;

 protected:
  ~DecodeTarget() = default;
};

// Baseline JFIF at the job's quality and density.
bool EncodeJpeg(const EncodeJob& job, LineSource& source, ByteSink& sink);
// Any 8-bit stream of one or three components.
bool DecodeJpeg(const uint8_t* stream, size_t length, DecodeTarget& target);

}  // namespace vyrjcodec

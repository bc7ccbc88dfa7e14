// The Linux backend: libjpeg-turbo through the libjpeg API.
//
// Coding writes through a destination manager of our own that hands every
// filled buffer to the sink, so the code leaves in chunks while the page is
// still being coded. libjpeg reports errors by calling a function that must
// not return; ours jumps back to the call that started the work, whose
// frames hold nothing that needs destroying. Warnings of a decoding (data
// that is corrupt or cut short) count as errors.
#if !defined(_WIN32)

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "runtime/vyrjcodec/JpegBackend.h"

namespace vyrjcodec {

namespace {

constexpr size_t kOutputBufferSize = 0x10000;

struct ErrorTrap {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void JumpOnError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1); }

// Warnings (level -1) end a decoding; trace messages are dropped.
void JumpOnWarning(j_common_ptr info, int level) {
  if (level < 0) JumpOnError(info);
}

void InstallTrap(ErrorTrap& trap) {
  jpeg_std_error(&trap.manager);
  trap.manager.error_exit = JumpOnError;
  trap.manager.emit_message = JumpOnWarning;
}

struct SinkDestination {
  jpeg_destination_mgr manager;
  ByteSink* sink;
  JOCTET* buffer;
  ErrorTrap* trap;
};

void InitDestination(j_compress_ptr info) {
  auto* destination = reinterpret_cast<SinkDestination*>(info->dest);
  destination->manager.next_output_byte = destination->buffer;
  destination->manager.free_in_buffer = kOutputBufferSize;
}

boolean EmptyOutputBuffer(j_compress_ptr info) {
  auto* destination = reinterpret_cast<SinkDestination*>(info->dest);
  if (!destination->sink->Write(destination->buffer, kOutputBufferSize)) {
    std::longjmp(destination->trap->jump, 1);
  }
  destination->manager.next_output_byte = destination->buffer;
  destination->manager.free_in_buffer = kOutputBufferSize;
  return TRUE;
}

void TermDestination(j_compress_ptr info) {
  auto* destination = reinterpret_cast<SinkDestination*>(info->dest);
  const size_t used = kOutputBufferSize - destination->manager.free_in_buffer;
  if (used != 0 && !destination->sink->Write(destination->buffer, used)) std::longjmp(destination->trap->jump, 1);
}

// The part of the coding that libjpeg may jump out of: plain data only.
bool RunCompression(jpeg_compress_struct& info, ErrorTrap& trap, SinkDestination& destination, const EncodeJob& job,
                    LineSource& source, JSAMPLE* line) {
  if (setjmp(trap.jump) != 0) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  info.dest = &destination.manager;
  info.image_width = static_cast<JDIMENSION>(job.width);
  info.image_height = static_cast<JDIMENSION>(job.height);
  info.input_components = job.components;
  info.in_color_space = job.components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&info);  // YCbCr at 4:2:0 for colour, baseline Huffman tables
  jpeg_set_quality(&info, static_cast<int>(job.quality), TRUE);
  info.write_JFIF_header = TRUE;
  info.density_unit = 1;
  info.X_density = job.xDensity;
  info.Y_density = job.yDensity;
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    const uint8_t* next = source.ReadLine(line);
    if (next == nullptr) {
      jpeg_destroy_compress(&info);
      return false;
    }
    JSAMPROW row = const_cast<JSAMPLE*>(next);  // libjpeg only reads its input rows
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

bool RunDecompression(jpeg_decompress_struct& info, ErrorTrap& trap, const uint8_t* stream, size_t length,
                      DecodeTarget& target) {
  if (setjmp(trap.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, stream, static_cast<unsigned long>(length));
  jpeg_read_header(&info, TRUE);
  if (info.data_precision != 8 || (info.num_components != 1 && info.num_components != 3) ||
      (info.num_components == 1 && info.jpeg_color_space != JCS_GRAYSCALE)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = info.num_components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_start_decompress(&info);
  DecodedImage image{static_cast<int32_t>(info.output_width), static_cast<int32_t>(info.output_height),
                     info.output_components, 0, 0};
  if (info.saw_JFIF_marker && info.density_unit == 1) {
    image.xDpi = info.X_density;
    image.yDpi = info.Y_density;
  } else if (info.saw_JFIF_marker && info.density_unit == 2) {
    image.xDpi = (info.X_density * 254 + 50) / 100;
    image.yDpi = (info.Y_density * 254 + 50) / 100;
  }
  if (!target.Describe(image)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = target.Line(static_cast<int32_t>(info.output_scanline));
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

bool EncodeJpeg(const EncodeJob& job, LineSource& source, ByteSink& sink) {
  std::vector<JOCTET> buffer(kOutputBufferSize);
  std::vector<JSAMPLE> line(static_cast<size_t>(job.width) * static_cast<size_t>(job.components));
  jpeg_compress_struct info{};
  ErrorTrap trap{};
  InstallTrap(trap);
  info.err = &trap.manager;
  SinkDestination destination{};
  destination.manager.init_destination = InitDestination;
  destination.manager.empty_output_buffer = EmptyOutputBuffer;
  destination.manager.term_destination = TermDestination;
  destination.sink = &sink;
  destination.buffer = buffer.data();
  destination.trap = &trap;
  return RunCompression(info, trap, destination, job, source, line.data());
}

bool DecodeJpeg(const uint8_t* stream, size_t length, DecodeTarget& target) {
  jpeg_decompress_struct info{};
  ErrorTrap trap{};
  InstallTrap(trap);
  info.err = &trap.manager;
  return RunDecompression(info, trap, stream, length, target);
}

}  // namespace vyrjcodec

#endif

// Structured dumps into the diagnostic log. They sit above the types they
// describe (blocks, images, results, messages); the log below them only
// writes lines.
#pragma once

#include <cstddef>
#include <cstdint>

class CRegistryKey;
class CVyrImageRaster;
class CVyrImageRasterAndInformation;
class CVyrMsg;
struct DETECTEDINFORMATION;

// One line of hex text at `level` (0 counts as the info level); buffers over
// 64 bytes show their first and last 32.
bool HexDump(const char* title, const void* bytes, size_t length, uint32_t level);
// A command block with its command name, then its data when given.
bool DumpCdb(const char* title, const uint8_t* cdb, const void* data, size_t dataLength);
// One line describing a pipeline message, then the dumps its type calls for.
bool DumpMessage(const char* title, CVyrMsg* message);
// One line per present record of a detection-results block; always true.
bool DumpDetectedInformation(const DETECTEDINFORMATION* block);
// Appends an image band to a raw image file beside the log file.
bool DumpRawImage(const char* fileName, CVyrImageRaster& image);

// Name of a binarise mode as the log prints it ("unknown" for other values).
const char* GetBinarizeModeName(int32_t mode);

// Saves a numbered bitmap of the image when the DWORD registry value of that
// name under `key` is nonzero: the file is "<valueName>[NN].bmp" with the
// value as NN, and the value is raised by one. True in every case.
bool DumpDebugBitmap(const char* valueName, CRegistryKey& key, CVyrImageRasterAndInformation& image);

// The dumps that are not members of the log object.
#pragma once

#include <cstdint>

class CRegistryKey;
class CVyrImageRasterAndInformation;

// Name of a binarise mode as the log prints it ("unknown" for other values).
const char* GetBinarizeModeName(int32_t mode);

// Saves a numbered bitmap of the image when the DWORD registry value of that
// name under `key` is nonzero: the file is "<valueName>[NN].bmp" with the
// value as NN, and the value is raised by one. True in every case.
bool DumpDebugBitmap(const char* valueName, CRegistryKey& key, CVyrImageRasterAndInformation& image);

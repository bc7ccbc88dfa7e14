// The log dumps of a command on its way between host, library and scanner.
#pragma once

#include <cstdint>

class CVyrRequestSenseData;

// The CDB under its command name ("<title>: Read   28 00 ..."), no more of
// it than may be read (see VyrHostCdb.h), then, when data is given, the data
// with its address and length. Image data read from the scanner is written
// at the image-data level, everything else at the information level.
void VyrDumpCommand(const char* title, const uint8_t* cdb, const uint8_t* data, uint32_t dataLength);
// The same for a command without data whose CDB length is given.
void VyrDumpCommandNone(const char* title, const uint8_t* cdb, uint32_t cdbLength);
// A sense block as one hex line.
void VyrDumpSense(const char* title, const CVyrRequestSenseData& sense);

// The positions of an arranged sensor line that no raw sample reaches.
//
// A sensor without segment layouts (kind 0) carries its line in triples,
// one sample of each of its three runs a triple; a window whose samples a
// side are not a whole number of triples leaves the last one or two raw
// samples outside every run, and as many positions of the arranged line
// unwritten (0): the front's (turned) last ones, the back's first ones.
// Measured as they come, those zeros are the darkest and the faintest
// level of every calibration line, and the adjustment decides its rates on
// them. The one-line measurements give such positions the level of their
// nearest read neighbour. Cost: a few samples a line.
#pragma once

#include <cstdint>

class CVyrImageRasterAndInformation;

namespace korrix {

// Positions of a side's arranged line of `arrangedPixels` the sensor of
// `sensorKind` at `xResolution` never writes (0, 1 or 2).
uint32_t UnreadSensorPositions(uint32_t sensorKind, uint32_t xResolution, uint32_t arrangedPixels);

// Gives the unread positions of a 16-bit line of `pixels` pixels of `spp`
// samples the samples of their nearest read pixel: the last ones of a
// front (side 0), the first ones of a back.
void FillUnreadSensorPositions(uint16_t* line, uint32_t pixels, uint32_t spp, uint32_t side, uint32_t unread);
// The same on an 8-bit line (the background image brought to 8 bits).
void FillUnreadSensorPositions(uint8_t* line, uint32_t pixels, uint32_t spp, uint32_t side, uint32_t unread);

// The same on a one-line 16-bit measurement of a side (other images are
// left as they are).
void FillUnreadSensorPositions(CVyrImageRasterAndInformation& line, uint32_t side, uint32_t sensorKind);

}  // namespace korrix

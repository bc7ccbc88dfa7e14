// Tone-curve generators: fill a gamma table (entry i = output level for
// input level i) from a brightness value and a contrast step.
//
// One pair per image composition (bi-level, halftone, gray, RGB colour); the
// member with the SensorVer3 suffix serves scanners whose sensor version is 3,
// the other member every other sensor. All arithmetic is IEEE double with
// std::pow, evaluated in a fixed order so that the tables are reproducible
// to the last level: users see these numbers on every page.
#pragma once

#include <cstdint>

// table:  caller-owned byte table with room for `length` entries
// length: number of entries; 0 or less writes nothing
// nBr:    brightness 0..255, 128 neutral (the bi-level pair ignores it)
// nCr:    contrast step 1..7, 4 neutral; a step outside 1..7 is clamped
//         into that range so the per-step constants are never read out of
//         bounds
void MakeGammaCurve_Binary(uint8_t* table, int32_t length, int32_t nBr, int32_t nCr);
void MakeGammaCurve_Binary_SensorVer3(uint8_t* table, int32_t length, int32_t nBr, int32_t nCr);
void MakeGammaCurve_Halftone(uint8_t* table, int32_t length, int32_t nBr, int32_t nCr);
void MakeGammaCurve_Halftone_SensorVer3(uint8_t* table, int32_t length, int32_t nBr, int32_t nCr);
void MakeGammaCurve_Gray(uint8_t* table, int32_t length, int32_t nBr, int32_t nCr);
void MakeGammaCurve_Gray_SensorVer3(uint8_t* table, int32_t length, int32_t nBr, int32_t nCr);
void MakeGammaCurve_Color(uint8_t* table, int32_t length, int32_t nBr, int32_t nCr);
void MakeGammaCurve_Color_SensorVer3(uint8_t* table, int32_t length, int32_t nBr, int32_t nCr);

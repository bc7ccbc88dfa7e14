// The settings' tone curve of the product's own settings model, for the
// tests that hold pages and the host double's curve against it. Apart from
// the public header, which its classes cannot sit beside.
#pragma once

#include <cstdint>

#include "tools/vyrhost/ScannerToneCurve.h"

namespace endtoend {

// CVyrSetting::CreateGammaTable's table for a kind (curve modes 0 line
// art, 2 gray, 5 colour) at the middle contrast step (4), picture off,
// from the feeder; all zero when the settings refuse it.
vyrhost::ToneTable SettingsToneCurve(vyrhost::ToneKind kind, int32_t brightness);

}  // namespace endtoend

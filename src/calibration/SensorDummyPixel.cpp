/*
 * Looks up the dummy pixels of a sensor line and returns the count at one position.
 */
#include "calibration/SensorDummyPixel.h"

#include "settings/VyrSensorDummyPixels.h"

int32_t GetSensorDummyPixel(uint32_t resolution, uint32_t sensorType, uint32_t position) {
  // The lookup takes the sensor type first, the reverse of this function's order.
  const VYRDUMMYPIXELS pixels = VyrLookupDummyPixels(sensorType, resolution);
  switch (position) {
    case kDummyPixelLeft:
      return static_cast<int32_t>(pixels.left);
    case kDummyPixelMiddle:
      return static_cast<int32_t>(pixels.middle);
    case kDummyPixelRight:
      return static_cast<int32_t>(pixels.right);
    default:
      return 0;
  }
}

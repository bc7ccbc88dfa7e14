/*
 * Turns a tone kind into a curve mode and lets CVyrSetting compute the table, with no curve
 * arithmetic here.
 */
#include "endtoend/SettingsToneCurve.h"

#include "settings/VyrGammaTable.h"
#include "settings/VyrSetting.h"

namespace endtoend {

namespace {

constexpr int32_t kMiddleContrastStep = 4;

}  // namespace

vyrhost::ToneTable SettingsToneCurve(vyrhost::ToneKind kind, int32_t brightness) {
  // Any kind other than line art or gray gets mode 5.
  const uint32_t mode = kind == vyrhost::ToneKind::kLineArt ? 0 : kind == vyrhost::ToneKind::kGray ? 2 : 5;
  GAMMATABLEPARAMETER parameter{brightness, kMiddleContrastStep, 0, 0, mode};
  vyrhost::ToneTable table{};
  // Clearing again on refusal keeps the result all zero, whatever the call wrote before failing.
  if (!CVyrSetting::CreateGammaTable(table.data(), static_cast<int32_t>(table.size()), &parameter)) table.fill(0);
  return table;
}

}  // namespace endtoend

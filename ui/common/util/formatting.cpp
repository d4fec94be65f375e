/*
 * Turns numbers into the texts that dialogs show. The core's itextformat makes the digits,
 * coreformat gives it a bounded buffer, and the public formatters differ in the letter, places,
 * width and trimming they ask for. Lengths take letter and places from the application's unit
 * format, so they need a running application. The two combo fillers empty their list first and can
 * be called again on the same combo.
 */
#include "ui/common/util/formatting.h"

#include <cstring>

#include "app/kmapp.h"
#include "iface/language.h"
#include "platform/base/resources.h"
#include "platform/qt/controls.h"
#include "ui/common/util/texthelpers.h"

namespace {

// The core writes at most this many characters of a number.
constexpr int kNumberText = 256;

// The buffer is one longer than the core's limit and terminated again after the call, so even a
// text of 256 characters ends properly.
std::string coreformat(float value, int letter, int places, int width, float finest) {
  char buffer[kNumberText + 1] = {};
  itextformat(static_cast<double>(value), static_cast<char>(letter), places, width, static_cast<double>(finest),
              buffer);
  buffer[kNumberText] = '\0';
  return buffer;
}

std::string trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  const size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

}  // namespace

std::string FormatNumber(float value, int letter, int places, float finest) {
  return coreformat(value, letter, places, 15, finest);
}

std::string FormatValue(float value, int letter, int places) {
  return TrimLeadingBlanks(FormatNumber(value, letter, places, 100.0f));
}

// The letter is widened through unsigned char, so a code above 127 does not become a negative int.
std::string FormatLengthForUnits(float value, int selector) {
  CCadApp* app = GetCadApp();
  if (app == nullptr) return std::string();
  const unitformat& f = app->GetUnitFormat(selector);
  return TrimLeadingBlanks(FormatNumber(value, static_cast<unsigned char>(f.letter), f.places, 100.0f));
}

// Places fall as the area grows: 12.5 asks for 4, 1500 for 2, a million or more for none, and
// anything below 1 for the full 6.
std::string FormatArea(float value) {
  const double v = value;
  int places = 6;
  if (v >= 1000000.0) places = 0;
  else if (v >= 1000.0) places = 2;
  else if (v >= 100.0) places = 3;
  else if (value >= 10.0f) places = 4;
  else if (value >= 1.0f) places = 5;
  return FormatValue(value, 'D', places);
}

std::string FormatDecimal(float value) { return trimmed(coreformat(value, 'D', 6, 0, 100.0f)); }

// A factor of exactly 1 keeps the value and ends in "*#M". Any other factor divides first, so it
// must not be zero: 50.8 with 25.4 gives 2 and "*#I".
std::string FormatLengthAsExpr(float value, float unitfactor) {
  if (unitfactor != 1.0f) return FormatValue(value / unitfactor, 'D', 4) + "*#I";
  return FormatValue(value, 'D', 5) + "*#M";
}

std::string FormatSizePair(const float* record) {
  return FormatLengthForUnits(record[1], -1) + " x " + FormatLengthForUnits(record[2], -1);
}

void FillTextSizeCombo(qb::desk::ComboBox& combo) {
  combo.resetcontent();
  // One counter runs through all three loops: 8 to 26 by 2, 28 to 44 by 4, 48 to 96 by 8. The next
  // step would be 104, so 100 is added by hand.
  int v = 8;
  for (; v < 28; v += 2) combo.addstring(FormatValue(static_cast<float>(v), 'D', 2));
  for (; v < 48; v += 4) combo.addstring(FormatValue(static_cast<float>(v), 'D', 2));
  for (; v < 100; v += 8) combo.addstring(FormatValue(static_cast<float>(v), 'D', 2));
  combo.addstring("100.00");
  // The list offers sizes; the field keeps what the caller puts there.
  combo.setcursel(-1);
}

void FillSizeStepCombo(qb::desk::ComboBox& combo, int current) {
  combo.resetcontent();
  // Stays -1 when no entry equals current: 22 is no multiple of 5, so it goes into the text field
  // instead.
  int chosen = -1;
  for (int v = 20; v <= 200; v += 5) {
    const int at = combo.addstring(std::to_string(v));
    combo.setitemdata(at, static_cast<uintptr_t>(v));
    if (v == current) chosen = at;
  }
  if (chosen >= 0) combo.setcursel(chosen);
  else combo.settext(std::to_string(current));
}

float GetUnitStep() {
  CCadApp* app = GetCadApp();
  if (app == nullptr) return 0.001f;
  int places = app->GetUnitFormat(-1).places;
  float step = 1.0f;
  // Large counts go down eight places at a time, then singly: 10 places divide once by 100000000
  // and twice by 10. Zero places give a step of 1.
  for (; places >= 8; places -= 8) step /= 100000000.0f;
  for (; places > 0; --places) step /= 10.0f;
  return step;
}

std::string GetProductVersionText() {
  std::string text = str(128) + " " + str(22907) + " ";
  // The stage may be empty; its blank is then left out too, so that two blanks never meet here.
  const std::string stage = str(19453);
  if (!stage.empty()) text += stage + " ";
  return text + str(2532) + " " + str(22888);
}

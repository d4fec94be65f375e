/*
 * Holds the ranges of three angle sliders and the arithmetic for stepping, typing and showing
 * their values.
 */
#include "3d/scene/anglesliders.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

const zanglesliderdef& azimuthslider() {
  static const zanglesliderdef d{0, 360, true};
  return d;
}
const zanglesliderdef& elevationslider() {
  static const zanglesliderdef d{-90, 90, false};
  return d;
}
const zanglesliderdef& rollslider() {
  static const zanglesliderdef d{-180, 180, true};
  return d;
}

bool sliderstep(const zanglesliderdef& def, int pos, int step, int* newpos) {
  const int r = def.rangemax - def.rangemin;
  int p = pos + step;
  if (r == 360 && def.wrap) {
    // From 355 a step of +10 gives 5, but landing on exactly 360 stays 360, so both ends of the
    // bar can be reached.
    if (p < 0) p += 360;
    if (p > 360) p -= 360;
  } else {
    p = p < 0 ? 0 : (p > r ? r : p);
  }
  *newpos = p;
  return static_cast<int16_t>(p - pos) != 0;
}

// The whole part is shifted by one range and reduced by the maximum: on 0 to 360, 370.5 gives 10
// and -10 gives 350. NaN and infinities give the minimum.
float slidertypedvalue(const zanglesliderdef& def, float value) {
  if (!std::isfinite(value)) return static_cast<float>(def.rangemin);
  const double lo = def.rangemin, hi = def.rangemax;
  // std::fmod keeps the sign of the dividend, as the rule wants; a max of 0
  // would leave nothing to divide by.
  if (value > hi && hi != 0) return static_cast<float>(std::fmod(std::trunc(value) + lo - hi, hi));
  if (value < lo && hi != 0) return static_cast<float>(std::fmod(std::trunc(value) + hi - lo, hi));
  return value;
}

std::string slidervaluetext(float value) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(value));
  std::string s = buf;
  // A value such as -0.001 rounds to a minus zero, which is shown unsigned.
  if (s == "-0.00") s = "0.00";
  return s;
}

std::string sliderlisttext(const std::string& text) { return text == "-0" ? "-0.00001" : text; }

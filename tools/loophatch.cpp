#include "tools/loophatch.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/cadview.h"
#include "app/kmdoc.h"

namespace {

// A number as the command language reads it: "C" digits, no trailing zeros.
std::string number(float v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", static_cast<double>(v));
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

template <size_t N>
std::string field(const char (&text)[N]) {
  return std::string(text, strnlen(text, N));
}

}  // namespace

std::string BuildLoopHatchCommand(float unitfactor, CKMView* view, const zhatchprops& r, int mode,
                                  const std::string& selection, const std::string& offset,
                                  const std::string& offset2) {
  const float f = unitfactor > 0 ? unitfactor : 1.0f;
  const char* unit = std::fabs(f - 25.4f) < 0.005f ? "*#I" : "*#M";
  std::string cmd;
  if (mode == -1) cmd = "LOOPHATCH " + selection + " UPDATE";
  else if (mode == 1) cmd = "LOOPHATCH " + selection + " KEEP";
  else cmd = "LOOPHATCH KEEP FROM " + selection;
  if (view != nullptr && view->GetDocument() != nullptr)
    cmd += " LAYER " + std::to_string(view->GetDocument()->GetCurrentLayer());
  if (r.nohat == 0) {
    cmd += " WIDTH " + number(r.wid / f) + unit + " AT " + number(r.angl);
    if (r.crh != 0) cmd += " FINISH " + number(r.angc);
  }
  if (r.outl == 0) cmd += " OFF";
  cmd += " SCALE " + number(r.sca);
  char buf[160];
  if (r.bkopt == 1) {
    std::snprintf(buf, sizeof buf, " FCMYK %d %d %d %d ", r.fcmyk[0], r.fcmyk[1], r.fcmyk[2], r.fcmyk[3]);
    cmd += buf;
  }
  if (r.popt == 1) cmd += " INCLUDE '" + field(r.pfile) + "' ";
  if (r.name[0] != '\0') cmd += " DESC '" + field(r.name) + "' ";
  if (r.htype == 1) {
    std::snprintf(buf, sizeof buf, " STROKE %d SWIDTH %6.4f%s CMYK %d %d %d %d", r.join + 3 * r.ecap + 1,
                  static_cast<double>(r.swid / f), unit, r.cmyk[0], r.cmyk[1], r.cmyk[2], r.cmyk[3]);
    cmd += buf;
  } else {
    std::snprintf(buf, sizeof buf, " TYPE %d POI %d", std::atoi(field(r.ltype).c_str()), static_cast<int>(r.poi));
    cmd += buf;
    if (r.stype >= 1) cmd += " SUBTYPE " + std::to_string(r.stype);
  }
  if (!offset.empty()) cmd += " OFFSET " + offset;
  if (!offset2.empty()) cmd += " OFFSET2 " + offset2;
  return cmd;
}

#include "core/graphics/flaplog.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/func/markersize.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// Missing variables read 0 or empty and leave no code.
float realvar(zdoc_tag* doc, const std::string& name) {
  char saved[6];
  std::memcpy(saved, gwork->messagecode, 6);
  clearmsg();
  float v = 0.0f;
  if (doc == nullptr || !varexists(doc, name.c_str()) || getrealvarbyname(doc, name.c_str(), &v) == 0 ||
      !std::isfinite(v))
    v = 0.0f;
  std::memcpy(gwork->messagecode, saved, 6);
  return v;
}

std::string textvar(zdoc_tag* doc, const std::string& name) {
  char saved[6];
  std::memcpy(saved, gwork->messagecode, 6);
  clearmsg();
  static char buffer[kVarTextSize + 1];
  std::string out;
  if (doc != nullptr && varexists(doc, name.c_str()) && gettextvarbyname(doc, name.c_str(), buffer, kVarTextSize) != 0)
    out = buffer;
  std::memcpy(gwork->messagecode, saved, 6);
  return out;
}

template <size_t N>
void put(char (&field)[N], const std::string& text) {
  if (text.size() < N) {
    std::memcpy(field, text.c_str(), text.size() + 1);
  } else {
    field[0] = '\0';
  }
}

std::string sizetext(float s) {
  char t[64];
  std::snprintf(t, sizeof t, "%7.5f", static_cast<double>(modelsizefraction(s)));
  return t;
}

std::string colourtext(zdoc_tag* doc, const std::string& group, const char* keyword, const char* prefix) {
  char t[96];
  std::snprintf(t, sizeof t, " %s %d %d %d %d", keyword, static_cast<int>(realvar(doc, group + prefix + "0")),
                static_cast<int>(realvar(doc, group + prefix + "1")), static_cast<int>(realvar(doc, group + prefix + "2")),
                static_cast<int>(realvar(doc, group + prefix + "3")));
  return t;
}

void fontsandsizes(zdoc_tag* doc, const std::string& group, bool second, zflaplogtexts* out) {
  const std::string s1 = textvar(doc, group + "T1.FONTW$"), n1 = textvar(doc, group + "T1.FONTN$");
  const std::string s2 = textvar(doc, group + "T2.FONTW$"), n2 = textvar(doc, group + "T2.FONTN$");
  std::string fonts = " FONT '" + s1 + "' '" + n1 + "'";
  if (second && (s1 != s2 || n1 != n2)) fonts += " FONTTWO '" + s2 + "' '" + n2 + "'";
  put(out->fonts, fonts);
  setcurdoc(doc);
  const float z1 = realvar(doc, group + "T1.SIZE"), z2 = realvar(doc, group + "T2.SIZE");
  std::string sizes = " SIZE " + sizetext(z1) + "*#MSIZE";
  if (second && std::fabs(z2 - z1) > 0.005f) sizes += " SIZETWO " + sizetext(z2) + "*#MSIZE";
  put(out->sizes, sizes);
}

}  // namespace

float modelsizefraction(float length) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) return 0.0f;
  const float f = doc->unitscale > 0.0f ? doc->unitscale : 25.4f;
  const float size = layoutmeasure(doc, kMeasureMarker);
  const float product = f * size;
  if (!(product > 0.0f)) return 0.0f;
  return length * 0.254f / product;
}

void printarealabeltexts(zdoc_tag* doc, zflaplogtexts* out) {
  const std::string g = "PDEF.PAREA.";
  put(out->colour, realvar(doc, g + "DFCLR") > 0.0f ? std::string() : colourtext(doc, g, "CMYK", "CLR"));
  fontsandsizes(doc, g, realvar(doc, g + "T2.USE") > 0.0f, out);
  if (realvar(doc, g + "UARROW") > 0.0f) {
    char t[200];
    const float thick = realvar(doc, g + "ARTHCK");
    const std::string width = thick < 0.005f ? std::string("0") : sizetext(thick) + "*#MSIZE";
    std::snprintf(t, sizeof t, " HEADSIZE %s*#MSIZE HEADTYPE %d SWIDTH %s", sizetext(realvar(doc, g + "ARSIZE")).c_str(),
                  static_cast<int>(realvar(doc, g + "ARTYPE")), width.c_str());
    put(out->arrows, t);
  } else {
    put(out->arrows, "");
  }
}

void iGetDynamicArtFontLog_impl(zdoc_tag* doc, bool secondtext, zflaplogtexts* out) {
  const std::string g = "PDEF.DART.";
  std::string colour = realvar(doc, g + "DFCLR") > 0.0f ? std::string() : colourtext(doc, g, "CMYK", "CLR");
  if (!(realvar(doc, g + "FDFCLR") > 0.0f)) colour += colourtext(doc, g, "FCMYK", "FCLR");
  put(out->colour, colour);
  fontsandsizes(doc, g, secondtext, out);
}

/*
 * Converts ink percentages to screen colours and back, and keeps the pen table. torgb holds the
 * ink model: cmyktorgb calls it once, while rgbtocmyk runs it repeatedly, choosing inks for the
 * hue, fitting black to the lightness and tidying the result. Pens hold cube codes that become
 * colours when asked for, except pen -4, which holds a finished colour value. initpencolours must
 * run before the table is read, since it starts as zeros, and isetbackcolor_impl later rewrites
 * pens -4, 0 and 1 in it.
 */
#include "core/style/pencolours.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/lang/message.h"
#include "core/lang/recordcopy.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "core/style/typevars.h"
#include "korvid/palette.h"

namespace {

constexpr int kCubeLevels[5] = {0, 64, 128, 192, 255};
constexpr int32_t kWhite = 16777215;

// Cube codes of pens -8..30 (pen -4 holds the background colour value).
int32_t gpens[kLastPen - kFirstPen + 1];
// The 27 cube codes 50a + 10b + 2c.
int gcubecodes[27];
int gtextwindow[2] = {50, 24};

int32_t& penslot(int pen) { return gpens[pen - kFirstPen]; }

struct zrgb {
  double r, g, b;
};

// RGB percentages of CMYK percentages (doubles inside).
zrgb torgb(double c, double m, double y, double k) {
  // Six rows of three channels in the order of areas: C, M, Y, then the overprints M+Y, C+Y and
  // C+M. Where all three inks overlap no light is added, so that share counts as black.
  const int16_t* ink = colourcalibration;
  const double nc = 100.0 - c, nm = 100.0 - m, ny = 100.0 - y;
  const double areas[6] = {c * nm * ny, nc * m * ny, nc * nm * y, nc * m * y, c * nm * y, c * m * ny};
  double channel[3];
  for (int ch = 0; ch < 3; ++ch) {
    // Bare paper gives 100 x 100 x 100 / 10000 = 100. An ink entry of 255 at full coverage also
    // gives 100, as 255 x 1000000 / 2550000.
    double v = nc * nm * ny / 10000.0;
    for (int i = 0; i < 6; ++i) v += ink[i * 3 + ch] * areas[i] / 2550000.0;
    channel[ch] = v * (1.0 - k / 100.0);
  }
  return zrgb{channel[0], channel[1], channel[2]};
}

// Hue runs from 0 to 6: red 0, yellow 1, green 2, cyan 3, blue 4, magenta 5. Subtracting the
// smallest channel removes the grey part; a pure grey answers 0, like red.
double hueof(double r, double g, double b) {
  const double mn = std::min(r, std::min(g, b));
  const double dr = r - mn, dg = g - mn, db = b - mn;
  if (dr < 0.001) return db + dg > 0.0 ? 2.0 * db / (db + dg) + 2.0 : 0.0;
  if (dg < 0.001) return db < 0.001 ? 0.0 : 2.0 * dr / (db + dr) + 4.0;
  return 2.0 * dg / (dg + dr);
}

struct zcmy {
  double c, m, y;
};

double huefromcmy(const zcmy& p) {
  const zrgb v = torgb(p.c, p.m, p.y, 0.0);
  return hueof(v.r * 2.556 / 255.0, v.g * 2.556 / 255.0, v.b * 2.556 / 255.0);
}

double largest(const zcmy& p) { return std::max(p.c, std::max(p.m, p.y)); }

// (1 - t) A + t B scaled so that its largest component is A's largest.
zcmy mix(const zcmy& a, const zcmy& b, double t) {
  zcmy p{(1.0 - t) * a.c + t * b.c, (1.0 - t) * a.m + t * b.m, (1.0 - t) * a.y + t * b.y};
  const double big = largest(p);
  if (big < 1e-5) return zcmy{0.0, 0.0, 0.0};
  const double f = largest(a) / big;
  return zcmy{p.c * f, p.m * f, p.y * f};
}

// Finds the mix of a and b whose calculated hue is h. Thirteen halvings narrow t to 1/8192 of the
// range, then a linear step between the two hues reached places it inside that.
zcmy bisecthue(const zcmy& a, const zcmy& b, double h) {
  double ha = huefromcmy(a), hb = huefromcmy(b);
  // Hue wraps at 6, so values are lifted until they rise from a to b. Between magenta at 5 and red
  // at 0, red counts as 6 and a wanted 5.5 lies halfway.
  if (hb < ha) hb += 6.0;
  if (h < ha - 3.0) h += 6.0;
  double lo = 0.0, hi = 1.0;
  for (int i = 0; i < 13; ++i) {
    const double t = (lo + hi) / 2.0;
    double hp = huefromcmy(mix(a, b, t));
    if (hp < ha) hp += 6.0;
    if (h < hp) {
      hi = t;
      hb = hp;
    } else {
      lo = t;
      ha = hp;
    }
  }
  const double f = hb <= ha ? 0.0 : (h - ha) / (hb - ha);
  return mix(a, b, (1.0 - f) * lo + f * hi);
}

// v is the largest ink percentage of the result. The cyan, blue and magenta limits come from the
// calibrated inks, not from the ideal 3, 4 and 5, so the sector chosen matches the hues its end
// inks really give.
zcmy cmyforhue(double h, double v) {
  const zcmy red{0, v, v}, yellow{0, 0, v}, green{v, 0, v}, cyan{v, 0, 0}, blue{v, v, 0}, magenta{0, v, 0};
  if (h <= 1.0) return bisecthue(red, yellow, h);
  if (h <= 2.0) return bisecthue(yellow, green, h);
  if (h <= huefromcmy(cyan)) return bisecthue(green, cyan, h);
  if (h <= huefromcmy(blue)) return bisecthue(cyan, blue, h);
  if (h <= huefromcmy(magenta)) return bisecthue(blue, magenta, h);
  return bisecthue(magenta, red, h);
}

double lightness(double x, double y, double z) { return 3.0 * std::max(x, std::max(y, z)) + 1.4 * x + 2.3 * y + z; }

// The black that brings the CMY colour to the target's lightness, and the
// colour (bytes as reals) that results.
double fitblack(double r, double g, double b, const zcmy& p, zrgb* out) {
  const zrgb base = torgb(p.c, p.m, p.y, 0.0);
  const double w0 = lightness(base.r * 2.556, base.g * 2.556, base.b * 2.556);
  double k = 0.0;
  if (w0 > 0.0) {
    // Black dims all channels by the same factor, so the lightness ratio yields it directly: a
    // target half as light as the base needs 50 percent. A lighter target gets none, nor does a
    // need below 0.9 percent.
    const double q = lightness(r, g, b) / w0;
    if (q <= 1.0) k = (1.0 - q) * 100.0;
    if (k < 0.9) k = 0.0;
  }
  const zrgb v = torgb(p.c, p.m, p.y, k);
  *out = zrgb{v.r * 2.556, v.g * 2.556, v.b * 2.556};
  return k;
}

int bytesofpercent(double p) { return static_cast<int>(std::trunc(p * 2.556)) & 0xff; }

bool samebytes(const double cmyk[4], const int target[3]) {
  const zrgb v = torgb(cmyk[0], cmyk[1], cmyk[2], cmyk[3]);
  return bytesofpercent(v.r) == target[0] && bytesofpercent(v.g) == target[1] && bytesofpercent(v.b) == target[2];
}

double roundhalf(double v) { return std::trunc(v + 0.5); }

// A simplification is kept only if the bytes still equal the target's: components rounded one by
// one, then all four together, then small ones dropped to zero. Later trials build on the changes
// already accepted.
void tidycmyk(double r, double g, double b, double cmyk[4]) {
  const int target[3] = {static_cast<int>(std::trunc(r + 0.1)), static_cast<int>(std::trunc(g + 0.1)),
                         static_cast<int>(std::trunc(b + 0.1))};
  for (int i = 0; i < 4; ++i) {
    double trial[4] = {cmyk[0], cmyk[1], cmyk[2], cmyk[3]};
    trial[i] = roundhalf(trial[i]);
    if (samebytes(trial, target)) cmyk[i] = trial[i];
  }
  double all[4];
  for (int i = 0; i < 4; ++i) all[i] = roundhalf(cmyk[i]);
  if (samebytes(all, target)) std::copy(all, all + 4, cmyk);
  for (int i = 0; i < 4; ++i) {
    const double limit = i == 3 ? 2.0 : 4.0;
    if (!(cmyk[i] < limit)) continue;
    double trial[4] = {cmyk[0], cmyk[1], cmyk[2], cmyk[3]};
    trial[i] = 0.0;
    if (samebytes(trial, target)) cmyk[i] = 0.0;
  }
}

int32_t colourvalue(int r, int g, int b) { return (r & 0xff) + 256 * (g & 0xff) + 65536 * (b & 0xff); }

}  // namespace

void cmyktorgb(float c, float m, float y, float k, float* r, float* g, float* b) {
  const zrgb v = torgb(c, m, y, k);
  *r = static_cast<float>(v.r);
  *g = static_cast<float>(v.g);
  *b = static_cast<float>(v.b);
}

int percenttobyte(float p) { return static_cast<int>(std::trunc(static_cast<double>(p) * 2.556)); }

int32_t iconvcmykrgb_impl(float c, float m, float y, float k) {
  float r = 0, g = 0, b = 0;
  cmyktorgb(c, m, y, k, &r, &g, &b);
  return colourvalue(percenttobyte(r), percenttobyte(g), percenttobyte(b));
}

// kk is the share left free of ink and starts at the smallest channel. Each round chooses inks of
// strength 1 - kk for the hue, fits black and corrects kk by the error in the smallest channel.
void rgbtocmyk(float rf, float gf, float bf, float* c, float* m, float* y, float* k) {
  const double r = rf, g = gf, b = bf;
  const double mn = std::min(r, std::min(g, b)) / 255.0;
  const double h = hueof(r / 255.0, g / 255.0, b / 255.0);
  double kk = mn;
  double result[4] = {0, 0, 0, 0};
  for (int i = 1; i <= 12; ++i) {
    const zcmy p = cmyforhue(h, (1.0 - kk) * 100.0);
    const double t0 = 1.0 - kk;
    zrgb ignored;
    fitblack(r, g, b, p, &ignored);
    // Almost no ink is left to adjust; the first round still runs so that result gets filled.
    if (kk > 0.9999 && i > 1) break;
    for (int twice = 0; twice < 2; ++twice) {
      // The inks are rescaled to the corrected kk, which keeps their ratio without a second hue
      // search.
      const double s = t0 < 1e-5 ? 0.0 : (1.0 - kk) / t0;
      const zcmy q{std::min(s * p.c, 100.0), std::min(s * p.m, 100.0), std::min(s * p.y, 100.0)};
      zrgb got;
      const double kb = fitblack(r, g, b, q, &got);
      result[0] = q.c;
      result[1] = q.m;
      result[2] = q.y;
      result[3] = kb;
      // The correction is damped: if the smallest channel should be 0.20 and comes out as 0.30, kk
      // falls by 0.088 and more ink goes on.
      kk += 0.88 * (mn - std::min(got.r, std::min(got.g, got.b)) / 255.0);
      if (kk < 0.0) kk = 0.0;
    }
  }
  tidycmyk(r, g, b, result);
  *c = static_cast<float>(result[0]);
  *m = static_cast<float>(result[1]);
  *y = static_cast<float>(result[2]);
  *k = static_cast<float>(result[3]);
}

bool ifindcolorrgb_impl(zdoc_tag* doc, int n, int16_t* r, int16_t* g, int16_t* b) {
  *r = *g = *b = 0;
  char record[32];
  std::snprintf(record, sizeof record, "TYPES.C%d.", n);
  zvarnode* chain = doc != nullptr ? getrecvarbyname(doc, record) : nullptr;
  if (chain == nullptr) {
    setmsg("UIVUND");
    return false;
  }
  float pr = 0, pg = 0, pb = 0;
  int16_t v[4] = {};
  const char* inks[4] = {"CYAN", "MAGNTA", "YELLOW", "BLACK"};
  for (int i = 0; i < 4 && msgok(); ++i) getrecintfield(doc, chain, inks[i], &v[i]);
  if (msgok()) {
    cmyktorgb(v[0], v[1], v[2], v[3], &pr, &pg, &pb);
  } else {
    // The message from the failed ink reading must go, or the loop below would not start and the
    // function would answer false.
    clearmsg();
    int16_t rgb[3] = {};
    const char* names[3] = {"RED", "GREEN", "BLUE"};
    for (int i = 0; i < 3 && msgok(); ++i) getrecintfield(doc, chain, names[i], &rgb[i]);
    pr = rgb[0];
    pg = rgb[1];
    pb = rgb[2];
  }
  if (!msgok()) return false;
  *r = static_cast<int16_t>(percenttobyte(pr));
  *g = static_cast<int16_t>(percenttobyte(pg));
  *b = static_cast<int16_t>(percenttobyte(pb));
  return true;
}

void getcolourcmyk(zdoc_tag* doc, int n, int32_t* c, int32_t* m, int32_t* y, int32_t* k) {
  *c = *m = *y = *k = -1;
  if (doc == nullptr) return;
  const ztypeentry e(doc, "C", n);
  int16_t v[4];
  const char* inks[4] = {"CYAN", "MAGNTA", "YELLOW", "BLACK"};
  // The outputs are set only after all four reads, so a caller sees a full set or four times -1.
  for (int i = 0; i < 4; ++i)
    if (!e.rounded(inks[i], &v[i])) return;
  *c = v[0];
  *m = v[1];
  *y = v[2];
  *k = v[3];
}

int32_t idarkenColor_impl(int32_t colour, float factor) {
  const int r = static_cast<int>(std::trunc((colour & 0xff) * factor));
  const int g = static_cast<int>(std::trunc(((colour >> 8) & 0xff) * factor));
  const int b = static_cast<int>(std::trunc(((colour >> 16) & 0xff) * factor));
  return colourvalue(r, g, b);
}

// n is 25 r + 5 g + b with digits 0 to 4: 62 is 2, 2, 2 and gives grey 128, while 100 is 4, 0, 0
// and gives full red.
int32_t colorcuberef(int n) {
  if (n < 0 || n > 124) return 0;
  if (gpalettemode == 1) return 16777216 + (n % 65536);
  return colourvalue(kCubeLevels[n / 25], kCubeLevels[(n / 5) % 5], kCubeLevels[n % 5]);
}

void initpencolours() {
  int i = 0;
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b)
      for (int c = 0; c < 3; ++c) gcubecodes[i++] = 50 * a + 10 * b + 2 * c;
  static constexpr int32_t kCodes[kLastPen - kFirstPen + 1] = {
      2,   124, 62, 4,  0, 120, 20,  100,                          // -8..-1 (-4 set below)
      0,   124, 100, 120, 20, 24, 4, 104, 62, 114, 112,             // 0..10
      54,  64,  70, 110, 102, 10, 60, 122, 52, 50,                 // 11..20
      2,   12,  14, 22,  72,  74, 0,  10,  104, 0};                // 21..30
  std::copy(kCodes, kCodes + (kLastPen - kFirstPen + 1), gpens);
  // Pen 0 matches the background and pen 1 contrasts with it: white and black with the GUI, black
  // and white without.
  const bool gui = getguirunning() != 0;
  penslot(-4) = gui ? kWhite : 0;
  if (gui) {
    penslot(0) = 124;
    penslot(1) = 0;
  }
  gtextwindow[0] = 50;
  gtextwindow[1] = 24;
}

int pencolourcode(int pen) {
  if (pen < kFirstPen || pen > kLastPen || pen == -4) return 0;
  return penslot(pen);
}

int32_t pencolour(int pen) {
  if (pen == -4) return penslot(-4);
  return colorcuberef(pencolourcode(pen));
}

void isetbackcolor_impl(int32_t colour) {
  penslot(-4) = colour;
  // The plain byte sum decides: 80, 80, 80 makes 240 and counts as dark, while pure blue makes 255
  // and counts as light.
  const int sum = (colour & 0xff) + ((colour >> 8) & 0xff) + ((colour >> 16) & 0xff);
  if (sum < 255) {
    penslot(0) = 0;
    penslot(1) = 124;
  } else {
    penslot(0) = 124;
    penslot(1) = 0;
  }
}

int32_t iGetPenColorref1_impl(int pen) {
  if (pen < kFirstPen || pen > kLastPen) return 0;
  const int code = pencolourcode(pen);
  int index = 0;
  // The position in gcubecodes is 9a + 3b + c. Pen 6 has code 4, found at index 2, which gives
  // blue. A code not in the list would keep index 0, black.
  for (int i = 0; i < 27; ++i) {
    if (gcubecodes[i] == code) {
      index = i;
      break;
    }
  }
  auto level = [](int v) { return v == 254 ? 255 : v; };
  // The steps are 0, 127 and 254, the last raised to 255, so the middle one is one below the 128
  // of colorcuberef.
  return colourvalue(level(127 * (index / 9)), level(127 * ((index / 3) % 3)), level(127 * (index % 3)));
}

// Pens 0 and 1 stay white and black here, whatever isetbackcolor_impl put in the table.
int32_t iGetPenColorref_impl(int pen) {
  if (pen == 0) return kWhite;
  if (pen == 1) return 0;
  return iGetPenColorref1_impl(pen);
}

int textwindowcolour(int which) { return gtextwindow[which == 0 ? 0 : 1]; }

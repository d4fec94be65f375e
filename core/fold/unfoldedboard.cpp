// The board of a flat design as the 3D designs show it: its build-up of
// liners and mediums, the colours of its two sides and the side it is seen
// from.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/surfaces3d.h"
#include "core/fold/unfolded.h"
#include "core/geom/vec3d.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/graphics/printitems.h"
#include "core/style/doccolours.h"
#include "core/style/pencolours.h"

namespace {

// Existence is tested first, so an absent variable counts as "not set" and leaves no message. A
// read that fails or gives infinity or NaN also returns false, with the message cleared.
bool real(zdoc_tag* d, const char* name, float* v) {
  if (!varexists(d, name)) return false;
  const bool ok = getrealvarbyname(d, name, v) != 0 && std::isfinite(*v);
  if (!ok) clearmsg();
  return ok;
}
// A missing variable leaves *out as it was, while a failed read empties it. The buffer is one byte
// longer than the size passed and starts zeroed, so a text of full length still ends in a zero.
bool text(zdoc_tag* d, const char* name, std::string* out) {
  if (!varexists(d, name)) return false;
  char b[kVarTextSize + 1] = {};
  const bool ok = gettextvarbyname(d, name, b, kVarTextSize) != 0;
  if (!ok) clearmsg();
  *out = ok ? b : "";
  return ok;
}
// The comparison is negated so that NaN gives 0 as well; casting a float outside the int range is
// undefined. The value passes through 32 bits and keeps its low 16: 70000 becomes 4464.
int16_t intpart16(float v) {
  if (!(std::fabs(v) < 2147483648.0f)) return 0;
  return static_cast<int16_t>(static_cast<int32_t>(v));
}
int32_t intpart32(float v) {
  if (!(std::fabs(v) < 2147483648.0f)) return 0;
  return static_cast<int32_t>(v);
}

// Stops at the first layer whose caliper is missing or whose name is
// missing or empty; the caliper is kept before the name is tested.
int readlayers(zdoc_tag* d, const char* kind, int count, zboardlayer* layers, zboardflute* flutes) {
  int n = 0;
  for (int i = 1; i <= count; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "BRD.%s%d.CAL", kind, i);
    float cal = 0.0f;
    // Layers have to be numbered without gaps: with LIN1 and LIN3 but no LIN2, only the first is
    // read.
    if (!real(d, name, &cal)) break;
    layers[i - 1].caliper = cal;
    std::snprintf(name, sizeof name, "BRD.%s%d.BRD$", kind, i);
    std::string t;
    if (!text(d, name, &t) || t.empty()) break;
    layers[i - 1].name = t;
    std::snprintf(name, sizeof name, "BRD.%s%d.COLOR", kind, i);
    float c = 0.0f;
    if (real(d, name, &c)) layers[i - 1].colour = intpart32(c);
    if (flutes != nullptr) {
      std::snprintf(name, sizeof name, "BRD.%s%d.FLU$", kind, i);
      if (text(d, name, &t)) flutes[i - 1].name = t;
      std::snprintf(name, sizeof name, "BRD.%s%d.FLUH", kind, i);
      real(d, name, &flutes[i - 1].height);
      std::snprintf(name, sizeof name, "BRD.%s%d.FLUP", kind, i);
      real(d, name, &flutes[i - 1].pitch);
    }
    // The count moves on only once caliper and name are both there. A second layer with a caliper
    // but no name leaves its caliper in the array, yet the count returned is 1.
    n = i;
  }
  return n;
}

// Truncates, then clamps to 0..255: 50 gives 127.8 and so 127, and 100 gives 255.6 and so 255.
uint32_t byteofpercent(float p) {
  int v = static_cast<int>(p * 2.556f);
  return static_cast<uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

uint32_t rgbofcmyk(float c, float m, float y, float k) {
  float r = 0, g = 0, b = 0;
  cmyktorgb(c, m, y, k, &r, &g, &b);
  return byteofpercent(r) | (byteofpercent(g) << 8) | (byteofpercent(b) << 16);
}

// A name that begins with a blank counts as no flute, just like an empty one.
bool fluted(const char* name) { return name != nullptr && name[0] != '\0' && name[0] != ' '; }

void setplain(zfoldmaterial* m, uint32_t colour) {
  setmaterialfromcolour(m, colour, 0.0f);
  m->specular = 0;
  m->emission = 0;
}

// NaN and negative values become black, and anything from 2^24 up becomes white. Both tests come
// before the cast, which is undefined for a float that does not fit.
uint32_t capcolour(float v) {
  if (!(v >= 0.0f)) return 0;
  if (v >= 16777216.0f) return 0xFFFFFFu;
  return static_cast<uint32_t>(v);
}

}  // namespace

void cmykofcolour(uint32_t colour, float cmyk[4]) {
  rgbtocmyk(static_cast<float>(colour & 0xFF), static_cast<float>((colour >> 8) & 0xFF),
            static_cast<float>((colour >> 16) & 0xFF), &cmyk[0], &cmyk[1], &cmyk[2], &cmyk[3]);
}

void readboardbuild(zdoc_tag* d, zboardbuild* b) {
  *b = zboardbuild{};
  // The record has been reset by now, so without a document the caller gets the default build and
  // nothing left over from before.
  if (d == nullptr) return;
  float v = 0.0f;
  if (real(d, "BRD.OIMH", &v)) b->outimh = v;
  if (real(d, "BRD.IIMH", &v)) b->inimh = v;
  if (real(d, "BRD.ONP", &v)) b->onp = intpart16(v);
  if (real(d, "BRD.INP", &v)) b->inp = intpart16(v);
  if (real(d, "BRD.ENP", &v)) b->enp = intpart16(v);
  if (real(d, "BRD.WOPT", &v)) {
    // Only the low 16 bits count, and a set top bit means 0: -1 becomes 0xFFFF and gives 0, 40000
    // is 0x9C40 and gives 0 too, while 3 stays 3.
    const uint16_t w = static_cast<uint16_t>(intpart32(v));
    b->wopt = (w & 0x8000u) != 0 ? 0 : static_cast<int16_t>(w);
  }
  if (real(d, "WGHARA", &v)) b->weight = d->unitscale > 10.0f ? v * 4882.427734375f : v;
  if (b->outimh < 0.1f) b->outimh = 0.0f;
  if (b->inimh < 0.1f) b->inimh = 0.0f;
  // The counts 5 and 4 bound the writes into the liner, medium and flute arrays, so they must not
  // exceed the sizes of those arrays.
  b->nliners = static_cast<int16_t>(readlayers(d, "LIN", 5, b->liners, nullptr));
  b->nmediums = static_cast<int16_t>(readlayers(d, "MED", 4, b->mediums, b->flutes));
  if (real(d, "BRD.LIN3B.CAL", &v) && v > 0.0f) {
    b->haslin3b = 1;
    b->lin3b.caliper = v;
    std::string t;
    if (text(d, "BRD.LIN3B.BRD$", &t)) b->lin3b.name = t;
    if (real(d, "BRD.LIN3B.COLOR", &v)) b->lin3b.colour = intpart32(v);
  }
}

void defaultmaterials(const char* flutename, zfolddesign* design) {
  setmaterialfromcolour(&design->outside, 0xC8C8C8u, 0.0f);
  const uint32_t in = fluted(flutename) ? rgbofcmyk(0, 10, 30, 0) : rgbofcmyk(0, 4, 8, 22);
  setmaterialfromcolour(&design->inside, in, 0.0f);
}

void readboardcolors(zdoc_tag* d, zfolddesign* design) {
  float v = 0.0f;
  // BRD.OCOL alone decides whether a saved look exists. Without it the other colour variables are
  // not read, and the defaults below replace the design's colours.
  if (d != nullptr && real(d, "BRD.OCOL", &v)) {
    // A board look saved in part leaves the rest as the design has it: an
    // inside colour missing is not black.
    design->outside.diffuse = capcolour(v);
    // Ambient and specular go through intpart32 and are not capped to 24 bits as the diffuse
    // colours are.
    if (real(d, "BRD.OAMB", &v)) design->outside.ambient = static_cast<uint32_t>(intpart32(v));
    if (real(d, "BRD.OSPEC", &v)) design->outside.specular = static_cast<uint32_t>(intpart32(v));
    if (real(d, "BRD.ICOL", &v)) design->inside.diffuse = capcolour(v);
    if (real(d, "BRD.IAMB", &v)) design->inside.ambient = static_cast<uint32_t>(intpart32(v));
    if (real(d, "BRD.ISPEC", &v)) design->inside.specular = static_cast<uint32_t>(intpart32(v));
    if (real(d, "BRD.TRANSP", &v)) design->transparency = v;
  } else {
    std::string flute;
    if (d != nullptr) text(d, "FLU$", &flute);
    if (!flute.empty()) {
      setplain(&design->outside, 0xA9E6FEu);
      setplain(&design->inside, 0xA9E6FEu);
    } else {
      setplain(&design->outside, 0xC8C8C8u);
      setplain(&design->inside, 0xB3BFC6u);
    }
  }
  // The CMYK and shine percentages are derived from the colours, so they are worked out last, for
  // both branches, to stay in step with them.
  for (zfoldmaterial* m : {&design->outside, &design->inside}) {
    cmykofcolour(m->diffuse, m->cmyk);
    zmaterialcolours k{};
    k.specular = m->specular;
    colourpercent(&k);
    m->specularpercent = k.percent;
  }
}

bool getdesignside(zdoc_tag* d, ztransform_tag* t) {
  *t = ztransform_tag{0, 0, 1, 0, 0, 1};
  float v = 0.0f;
  const bool inside = d != nullptr && real(d, "SIDE", &v) && v < 0.0f;
  if (inside) t->m11 = -1.0f;
  return inside;
}

// The result and *drawflute are separate answers and are not both set. With caliper 7, no mediums
// and no flute code the result is true; with a flute code it is false and *drawflute is 1. A
// design with vertex data gets neither.
bool showflute(const zfolddesign* design, int* drawflute) {
  *drawflute = 0;
  if (design->vertexdata != nullptr) return false;
  if (design->board.nmediums > 0) {
    *drawflute = 1;
    return false;
  }
  if (fluted(design->flutecode) && design->caliper() > 0.1f) {
    *drawflute = 1;
    return false;
  }
  return design->caliper() > 6.5f;
}

uint32_t printcolourrgb(zdoc_tag* doc, int number) {
  float c = 0, m = 0, y = 0, k = 0;
  readcolourentry(doc, false, number % 1000, &c, &m, &y, &k, nullptr);
  return rgbofcmyk(c, m, y, k);
}

int curprintitem(zdoc_tag* doc) {
  float n = 0.0f, c = 0.0f;
  if (!real(doc, "TYPES.NITEMS", &n) || !real(doc, "TYPES.CITEM", &c)) return 1;
  // The 0.5 matches the rounding below: 0.5 is the smallest value accepted and gives id 1, and 2.6
  // gives 3. The upper bound keeps the cast within int.
  if (!(n + 0.5f >= 1.0f) || !(c + 0.5f >= 1.0f) || !(c < 2147483647.0f)) return 1;
  const int id = static_cast<int>(c + 0.5f);
  const int found = findprintitemid(doc, id);
  clearmsg();
  return found > 0 ? id : 1;
}

void paintprintcolour(zdoc_tag* doc, zfoldmaterial* m, int number) {
  // The whole number is tested, before it is reduced: 1000 passes and reads entry 0.
  if (number <= 0) return;
  setmaterialfromcolour(m, printcolourrgb(doc, number % 1000), 0.0f);
  m->specular = 0;
  m->specularpercent = 0.0f;
}

// Rereads the board look of every design in the document's 3D state, each from its own source
// document if it has one.
void refreshboardlook(zdoc_tag* doc) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    // The look is kept with the flat design a design came from; a design
    // whose document keeps none keeps the look it has.
    zdoc_tag* source = d->sourcedoc != nullptr ? d->sourcedoc : doc;
    // Without this test readboardcolors would take its default branch and overwrite the look that
    // is to be kept.
    if (!varexists(source, "BRD.OCOL")) continue;
    readboardbuild(source, &d->board);
    // readboardbuild has just reset the whole board record, so the pitches are set after it.
    setboardflutepitches(d);
    readboardcolors(source, d);
    // A printed background stays the colour of the board's surface.
    paintprintcolour(source, &d->outside, d->printcolours[0]);
    // Has to follow readboardcolors, which would otherwise replace the printed colour. Entry 0
    // belongs to the outside, entry 1 to the inside.
    paintprintcolour(source, &d->inside, d->printcolours[1]);
    int drawflute = 0;
    // The flag is only ever raised here; one thick board among the designs is enough.
    if (showflute(d, &drawflute)) s->thickflag = 1;
  }
  clearmsg();
}

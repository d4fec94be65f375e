// Random flat designs through the conversion to 3D designs: the first two
// bytes give the side, strictness, settings and the caliper, every further 10 bytes one line or
// arc (cut, fold, special and curved rules; coordinates of 16 bits, a sweep
// byte that on a straight line may give it bridges), at most 64 items; bit 3 of the first byte lists two items in a
// fold-line class picked by the second byte, bit 4 gives that class a
// stored selection and the special rules 41 and 55 rule types of no
// pattern length (55 of a kind the second byte picks). The bytes after the
// last whole item (past the 64th, or fewer than ten) are fold-class entries
// of two bytes each (see addclassentry). Whatever the result, the pools come back to their
// counts once the new designs are discarded, and a result without a code
// has every fold between two faces of its design.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <string>

#include "core/fold/docsetup3d.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/surfaces3d.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/style/ruletypes.h"
#include "korvid/context.h"

namespace {

int16_t word(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

const char* const kClassWords[6] = {"KNOCK", "BREAK", "TEAR", "TEARF", "NORMC", "TEARV"};

// One fold-class entry: the first byte picks the class (its value modulo
// six) and the form of the entry, the second the item it names (the item of
// number 100 + 10 b, which need not exist). Forms: the line listed next with
// the count following it; listed past the count; the count raised beyond
// what is listed; a section that does not exist; a name that is no item
// reference; a name with a copy suffix; the stored selection; the count
// negative or not a whole number.
void addclassentry(zdoc_tag* flat, uint8_t a, uint8_t b, int listed[6]) {
  const int cls = a % 6, form = a / 6 % 8;
  const std::string w = kClassWords[cls];
  definevarbyname(flat, "FOLDA.");
  definevarbyname(flat, ("FOLDA." + w + ".").c_str());
  const std::string count = "FOLDA.N" + w;
  const double ref = (100 + b * 10) * 0.01;
  char name[48];
  char var[48];
  std::snprintf(var, sizeof var, "FOLDA.%s.I%d$", w.c_str(), listed[cls] + 1);
  switch (form) {
    case 0:
    case 1:
      std::snprintf(name, sizeof name, "(,%4.2f)", ref);
      settextvarbyname(flat, var, name);
      ++listed[cls];
      if (form == 0) setrealvarbyname(flat, count.c_str(), static_cast<float>(listed[cls]));
      break;
    case 2:
      setrealvarbyname(flat, count.c_str(), static_cast<float>(listed[cls] + 1 + b % 8));
      break;
    case 3:
      std::snprintf(name, sizeof name, "(NOSUCH:S%d,%4.2f)", b % 4, ref);
      settextvarbyname(flat, var, name);
      setrealvarbyname(flat, count.c_str(), static_cast<float>(++listed[cls]));
      break;
    case 4: {
      static const char* const kBad[4] = {"", "(,", "(,1e30)", "no reference"};
      settextvarbyname(flat, var, kBad[b % 4]);
      setrealvarbyname(flat, count.c_str(), static_cast<float>(++listed[cls]));
      break;
    }
    case 5:
      std::snprintf(name, sizeof name, "(,%4.2f#%d)", ref, b % 3);
      settextvarbyname(flat, var, name);
      setrealvarbyname(flat, count.c_str(), static_cast<float>(++listed[cls]));
      break;
    case 6:
      std::snprintf(name, sizeof name, "(,%d)", 1 + b % 64);
      settextvarbyname(flat, ("FOLDA." + w + ".S1$").c_str(), name);
      break;
    default:
      setrealvarbyname(flat, count.c_str(), b & 1 ? -1.0f : listed[cls] + 0.5f);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
  if (size < 2) return 0;
  zdoc_tag* flat = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  zdoc_tag* doc3d = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(flat);
  flat->loaded = 1;
  flat->unitscale = 1.0f;
  if (flat->rootsection == nullptr) flat->rootsection = newnamedtreenode("");
  initdoc(doc3d);
  newfolddocument(doc3d, false);
  new3dstate(&doc3d->foldmodel);
  setcurdoc(doc3d);
  if (data[0] & 1) setrealvarbyname(flat, "SIDE", -1.0f);
  setrealvarbyname(flat, "CAL", static_cast<float>(data[1]) * 0.01f);
  static const int16_t kRules[16] = {1, 2, 3, 4, 5, 6, 8, 9, 13, 99, 205, 206, 261, 41, 55, 79};
  int number = 100;
  size_t at = 2;
  for (; at + 10 <= size && number < 100 + 64 * 10; at += 10, number += 10) {
    const uint8_t* p = data + at;
    const float x0 = word(p + 1) * 0.25f, y0 = word(p + 3) * 0.25f;
    const float x1 = word(p + 5) * 0.25f, y1 = word(p + 7) * 0.25f;
    zlineitem* l = newlinexy(x0, y0, x1, y1);
    l->typecode = kRules[(p[0] & 0x7F) % 16];
    l->itemnum = static_cast<uint16_t>(number);
    if (p[0] & 0x80) {
      // An arc through the two ends with the sweep of the last byte.
      const float sweep = (static_cast<int>(p[9]) - 128) * (6.2831853f / 128.0f);
      const float half = sweep * 0.5f;
      const float chord = l->geom.length;
      const float s = std::sin(half);
      if (chord > 0.0f && std::fabs(s) > 1e-3f) {
        const float r = chord / (2.0f * std::fabs(s));
        const float mx = (x0 + x1) * 0.5f, my = (y0 + y1) * 0.5f;
        const float d = r * std::cos(half) * (sweep > 0 ? 1.0f : -1.0f);
        const float ux = (x1 - x0) / chord, uy = (y1 - y0) / chord;
        l->geom.radius = r;
        l->geom.centrex = mx - uy * d;
        l->geom.centrey = my + ux * d;
        l->geom.sweep = sweep;
        l->geom.length = r * std::fabs(sweep);
      }
    }
    if (!(p[0] & 0x80) && (p[9] & 3) == 3) {
      // Bridges on the line: a cut over a fold line pairs with it.
      zbridgedata rec{};
      rec.kind = 3;
      rec.count = static_cast<int16_t>(1 + (p[9] >> 6));
      for (int k = 0; k < rec.count; ++k) rec.centres[k] = l->geom.length * (k + 1) / (rec.count + 1);
      rec.width = static_cast<float>(p[9] >> 2 & 15) * 0.5f;
      setitembridges(&rec, l);
      l->bridgekind = 3;
    }
    additemnode(flat, l, flat->rootsection, nullptr);
  }
  int listed[6] = {0, 0, 0, 0, 0, 0};
  if (data[0] & 8) {
    const std::string w = kClassWords[data[1] % 6];
    listed[data[1] % 6] = 2;
    definevarbyname(flat, "FOLDA.");
    definevarbyname(flat, ("FOLDA." + w + ".").c_str());
    setrealvarbyname(flat, ("FOLDA.N" + w).c_str(), 2.0f);
    char name[32];
    std::snprintf(name, sizeof name, "(,%4.2f)", (100 + (data[1] >> 3) * 10) * 0.01);
    settextvarbyname(flat, ("FOLDA." + w + ".I1$").c_str(), name);
    std::snprintf(name, sizeof name, "(,%4.2f)", (110 + (data[1] >> 3) * 10) * 0.01);
    settextvarbyname(flat, ("FOLDA." + w + ".I2$").c_str(), name);
    if (data[0] & 16) {
      std::snprintf(name, sizeof name, "(,%d)", 1 + (data[1] >> 2));
      settextvarbyname(flat, ("FOLDA." + w + ".S1$").c_str(), name);
    }
  }
  for (int entries = 0; at + 2 <= size && entries < 48; at += 2, ++entries) addclassentry(flat, data[at], data[at + 1], listed);
  if (data[0] & 16) {
    // Rule types whose patterns have no length.
    deftypesrecord(flat);
    definevarbyname(flat, "TYPES.TP1.");
    setrealvarbyname(flat, "TYPES.TP1.TCODE", 41.0f);
    setrealvarbyname(flat, "TYPES.TP1.GENTP", 3.0f);
    setrealvarbyname(flat, "TYPES.TP1.CUT", 0.0f);
    setrealvarbyname(flat, "TYPES.TP1.GAP", 0.0f);
    setrealvarbyname(flat, "TYPES.TP1.LAND", 0.0f);
    setrealvarbyname(flat, "TYPES.TP1.GAPTP", 2.0f);
    settextvarbyname(flat, "TYPES.TP1.NAME$", "P");
    // Rule 55 of a kind the second byte picks, of no length or width.
    static const char* const kKinds[8] = {"ZIGZAG", "WAVE", "RECOMP", "EDGEBD", "TEARTP", "SIDBEV", "VNOTCH", "SRULE"};
    definevarbyname(flat, "TYPES.TP2.");
    setrealvarbyname(flat, "TYPES.TP2.TCODE", 55.0f);
    setrealvarbyname(flat, "TYPES.TP2.GENTP", 8.0f);
    setrealvarbyname(flat, (std::string("TYPES.TP2.") + kKinds[data[1] & 7]).c_str(), 0.0f);
    setrealvarbyname(flat, "TYPES.TP2.WIDTH", 0.0f);
    setrealvarbyname(flat, "TYPES.NTYPE", 2.0f);
  }
  clearmsg();
  const int32_t designs = livefolddesigns(), faces = livefoldfaces(), folds = livefolds();
  float settings[4] = {1.5625f, 3.5625f, 8.0f, 0.5f};
  // Bit 2 of the first byte: settings from the second byte (gaps up to 25.5,
  // a density up to 2.55).
  if (data[0] & 4)
    for (float& v : settings) v = static_cast<float>(data[1]) * (&v == &settings[3] ? 0.01f : 0.1f);
  int code = -1, images = 0;
  char partflag = 0;
  zitem* errors = nullptr;
  zitem* r24 = nullptr;
  zitem* r3 = nullptr;
  zfolddesign* d = iaddunfolded_impl(doc3d, nullptr, nullptr, 1, data[0] & 2 ? 1 : 0, flat, 0, 0, 0.0f, settings,
                                     &code, &errors, &r24, &r3, &partflag, &images);
  if (code < 0) __builtin_trap();
  if ((code == 0) != (d != nullptr)) __builtin_trap();
  for (zfolddesign* x = d; x != nullptr; x = x->next) {
    if (x->facelist == nullptr) __builtin_trap();
    for (zfold* f = x->foldlist; f != nullptr; f = f->masterlink) {
      if (f->firstface == nullptr || f->secondface == nullptr) __builtin_trap();
      if (getfacenumber(x, f->firstface) == 0 || getfacenumber(x, f->secondface) == 0) __builtin_trap();
    }
  }
  discardnewdesigns(doc3d);
  if (livefolddesigns() != designs || livefoldfaces() != faces || livefolds() != folds) __builtin_trap();
  idelitemlist_impl(&errors);
  idelitemlist_impl(&r24);
  idelitemlist_impl(&r3);
  clearmsg();
  setcurdoc(nullptr);
  freedoc(doc3d);
  freedoc(flat);
  std::free(doc3d);
  std::free(flat);
  return 0;
}

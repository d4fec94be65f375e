// The counter parameter set: save, restore, pointages, grain test, subtype
// conflicts and the loading of the counter settings.
#include "core/mfg/counterparams.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/func/docvars.h"
#include "core/geom/chainpos.h"
#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/countertune.h"
#include "core/mfg/nickpath.h"
#include "core/mfg/tooling.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "korvid/context.h"

namespace {

// The parameter set keeps angles in degrees while the settings hold radians; fillcountertune
// converts with this factor.
constexpr float kDegree = 0.0174532905f;
constexpr ztransform_tag kIdentity{0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};

// The type of the member in the record. In the document the three numeric kinds are all real
// variables, and TXT is a text variable.
enum Kind { F32, I32, U8, TXT };

// Ties a document variable to a place in zcounterparams, so that saving and restoring can run over
// one table.
struct Member {
  const char* name;
  Kind kind;
  // Used with a raw cast in field, so kind has to match the member's real type or neighbouring
  // bytes would be read or overwritten.
  size_t offset;
  int size;  // text capacity
  // Frame members are read from the document itself, while the others may come from the included
  // design that getcounterparamdoc finds.
  bool frame;
};

#define M(n, k, f) {n, k, offsetof(zcounterparams, f), 0, false}
// The capacity is taken from the member, so it follows a change of the array's size.
#define T(n, f) {n, TXT, offsetof(zcounterparams, f), static_cast<int>(sizeof(zcounterparams::f)), false}
#define FM(n, k, f) {n, k, offsetof(zcounterparams, f), 0, true}
#define FT(n, f) {n, TXT, offsetof(zcounterparams, f), static_cast<int>(sizeof(zcounterparams::f)), true}

// The members from "CNTP.WGAL" on, in record order.
const Member kMembers[] = {
    M("CNTP.WGAL", F32, wgal),     M("CNTP.TAWG", F32, tawg),     M("CNTP.TAXG", F32, taxg),
    M("CNTP.TAP", F32, tap),       M("CNTP.TAC", F32, tac),       M("CNTP.PGAP", F32, pgap),
    M("CNTP.OFFCRE", F32, offcre), M("CNTP.ADDOFF", F32, addoff), M("CNTP.ANGCRE", F32, angcre),
    M("CNTP.OFFCUT", F32, offcut), M("CNTP.COMFAC", F32, comfac), M("CNTP.USECE", U8, usece),
    M("CNTP.PEROFF", F32, peroff), M("CNTP.CENDCB", F32, cendcb), M("CNTP.RSOPEN", F32, rsopen),
    M("CNTP.RSOVER", F32, rsover), M("CNTP.RSBASE", F32, rsbase), M("CNTP.ROUNDR", U8, roundr),
    M("CNTP.PCUTON", U8, pcuton),  M("CNTP.GASSON", I32, gasson), M("CNTP.GASMIN", F32, gasmin),
    M("CNTP.TBRIBT", U8, tbribt),  M("CNTP.MINBTL", F32, minbtl), M("CNTP.BTMINC", F32, btminc),
    M("CNTP.BTCOFF", F32, btcoff), M("CNTP.BTCANG", F32, btcang), M("CNTP.CHGAP", F32, chgap),
    M("CNTP.PICKUP", U8, pickup),  M("CNTP.RSINS", I32, rsins),   M("CNTP.RSCWID", F32, rscwid),
    M("CNTP.RSTAP", F32, rstap),   M("CNTP.RSSETB", F32, rssetb), M("CNTP.RSSHLD", F32, rsshld),
    M("CNTP.RSWID", F32, rswid),   M("CNTP.RSGEO", I32, rsgeo),   T("CNTP.RSGWS$", rsgws),
    M("CNTP.RCWID", F32, rcwid),   M("CNTP.RCTAP", F32, rctap),   M("CNTP.RCSETB", F32, rcsetb),
    M("CNTP.RCSHLD", F32, rcshld), M("CNTP.RCGEO", I32, rcgeo),   T("CNTP.RCGWS$", rcgws),
    T("CNTP.PHWS$", phws),         M("CNTP.TBRIW", F32, tbriw),   M("CNTP.NAMFT", I32, namft),
    M("CNTP.NAMSIZ", F32, namsiz), M("CNTP.NAMROT", I32, namrot), M("CNTP.NAMMIR", U8, nammir),
    M("CNTP.EMBRW", F32, embrw),   M("CNTP.EMBCC", F32, embcc),   M("CNTP.TYPE", I32, type),
    M("CNTP.CETSPT", I32, cetspt), M("CNTP.CESPWM", F32, cespwm), M("CNTP.CESPWF", F32, cespwf),
    M("CNTP.CEPSR", F32, cepsr),   M("CNTP.CEPSAT", I32, cepsat), M("CNTP.CESRWM", F32, cesrwm),
    M("CNTP.CESRWF", F32, cesrwf), M("CNTP.CESRR", F32, cesrr),   M("CNTP.CEMCL", F32, cemcl),
    M("CNTP.CBTSPT", I32, cbtspt), M("CNTP.CBNBD", I32, cbnbd),   M("CNTP.CBCM", F32, cbcm),
    M("CNTP.CBPM", F32, cbpm),     M("CNTP.CBWM", F32, cbwm),     M("CNTP.CBWF", F32, cbwf),
    M("CNTP.CBDL", F32, cbdl),     M("CNTP.CCSEG", I32, ccseg),   M("CNTP.CCOFF", F32, ccoff),
    FM("CNTP.FPOS", I32, fpos),    FM("CNTP.FOFFX", F32, foffx),  FM("CNTP.FOFFY", F32, foffy),
    FM("CNTP.FTYPE", I32, ftype),  FM("CNTP.FLEAD", F32, flead),  FM("CNTP.FWID", F32, fwid),
    FM("CNTP.FHEI", F32, fhei),    FT("CNTP.FFRWS$", ffrws),      FM("CNTP.FSTOR", I32, fstor),
    FT("CNTP.FSTWS$", fstws),      FM("CNTP.FSPOS", I32, fspos),  FM("CNTP.FSOFF", F32, fsoff),
    FM("CNTP.FDIE", I32, fdie),    FT("CNTP.FDIWS$", fdiws),      FM("CNTP.FNAME", I32, fname),
    FT("CNTP.FNAWS$", fnaws),      FM("CNTP.FNPOS", I32, fnpos),  FM("CNTP.FNOFF", F32, fnoff),
    FM("CNTP.FNROT", I32, fnrot),
};
#undef M
#undef T
#undef FM
#undef FT

// The five expression texts with the variables of their values.
struct Pair {
  // Text and value are saved side by side; the value alone is converted to document units.
  const char* text;
  const char* value;
  size_t textoffset;
  size_t valueoffset;
};
const Pair kPairs[] = {
    {"CNTP.CHGT$", "CHGT", offsetof(zcounterparams, chgttext), offsetof(zcounterparams, chgt)},
    {"CNTP.CRCHD$", "CRECHD", offsetof(zcounterparams, crechdtext), offsetof(zcounterparams, crechd)},
    {"CNTP.CHAMD$", "CHAMFD", offsetof(zcounterparams, chamfdtext), offsetof(zcounterparams, chamfd)},
    {"CNTP.CHWWG$", "CHWWG", offsetof(zcounterparams, chwwgtext), offsetof(zcounterparams, chwwg)},
    {"CNTP.CHWXG$", "CHWXG", offsetof(zcounterparams, chwxgtext), offsetof(zcounterparams, chwxg)},
};

template <class T>
T* field(zcounterparams* p, size_t offset) {
  // No check of type or range happens here; the offset must come from offsetof and T must match
  // the table entry.
  return reinterpret_cast<T*>(reinterpret_cast<char*>(p) + offset);
}
template <class T>
const T* field(const zcounterparams* p, size_t offset) {
  return reinterpret_cast<const T*>(reinterpret_cast<const char*>(p) + offset);
}

// A missing document or an unset scale counts as 1, which also keeps the divisions by it away from
// zero.
float scaleof(const zdoc_tag* doc) { return doc != nullptr && doc->unitscale > 0 ? doc->unitscale : 1.0f; }

// Reads and writes of one variable; a failure leaves no message.
bool readreal(zdoc_tag* doc, const char* name, float* value) {
  *value = 0.0f;
  // The existence test comes first, so a missing variable simply yields 0 and false.
  const bool ok = varexists(doc, name) && getrealvarbyname(doc, name, value) != 0;
  clearmsg();
  // A value that isn't finite is read as 0 but still counts as present, because ok is left
  // unchanged.
  if (!ok || !std::isfinite(*value)) *value = 0.0f;
  return ok;
}
bool readtext(zdoc_tag* doc, const char* name, char* out, int size) {
  // Shared by all calls, so the text is copied to the caller before returning.
  static char buffer[kVarTextSize + 1];
  buffer[0] = '\0';
  const bool ok = varexists(doc, name) && gettextvarbyname(doc, name, buffer, kVarTextSize) != 0;
  clearmsg();
  copyfieldtext(out, size, ok ? buffer : "");
  return ok;
}
void writereal(zdoc_tag* doc, const char* name, float value) {
  setrealvarbyname(doc, name, value);
  clearmsg();
}
void writetext(zdoc_tag* doc, const char* name, const char* field, int size) {
  // The length is bounded by the field's capacity, so a text that fills it without a terminator is
  // still written correctly.
  const std::string t(field, strnlen(field, static_cast<size_t>(size)));
  settextvarbyname(doc, name, t.c_str());
  clearmsg();
}
void dropvar(zdoc_tag* doc, const std::string& name) {
  deletevarbyname(doc, name.c_str());
  clearmsg();
}

float pointagestored(int32_t code) { return counterpointagevalue(code); }
int32_t pointageread(float v) { return std::fabs(v - 1.5f) <= 0.005f ? 255 : truncvalue(v); }

// Whole numbers and flags pass through float, which is exact for integers up to 16,777,216.
void writemember(zdoc_tag* doc, const zcounterparams* p, const Member& m) {
  switch (m.kind) {
    case F32: writereal(doc, m.name, *field<float>(p, m.offset)); break;
    case I32: writereal(doc, m.name, static_cast<float>(*field<int32_t>(p, m.offset))); break;
    case U8: writereal(doc, m.name, static_cast<float>(*field<uint8_t>(p, m.offset))); break;
    case TXT: writetext(doc, m.name, field<char>(p, m.offset), m.size); break;
  }
}

// A missing variable leaves 0 or an empty text in the member, since readreal and readtext set
// their output even when they fail.
void readmember(zdoc_tag* doc, zcounterparams* p, const Member& m) {
  float v = 0;
  switch (m.kind) {
    case F32: readreal(doc, m.name, field<float>(p, m.offset)); break;
    case I32: readreal(doc, m.name, &v); *field<int32_t>(p, m.offset) = truncvalue(v); break;
    case U8: readreal(doc, m.name, &v); *field<uint8_t>(p, m.offset) = static_cast<uint8_t>(truncvalue(v)); break;
    case TXT: readtext(doc, m.name, field<char>(p, m.offset), m.size); break;
  }
}

// The names of subtype entry n.
std::string stname(int n) { return (n <= 9 ? "CNTP.CHWST" : "CNTP.CWST") + std::to_string(n); }
// The prefix loses a letter from entry 10 on, so the name keeps its 11 characters: CNTP.CHWWG9 is
// followed by CNTP.CWWG10. The other two width names follow the same pattern.
std::string wgname(int n) { return (n <= 9 ? "CNTP.CHWWG" : "CNTP.CWWG") + std::to_string(n); }
std::string xgname(int n) { return (n <= 9 ? "CNTP.CHWXG" : "CNTP.CWXG") + std::to_string(n); }
std::string depname(int n) { return "CNTP.CDEP" + std::to_string(n); }

// A document without the variable counts as type 0.
int countertypeof(zdoc_tag* doc) {
  float v = 0;
  readreal(doc, "CNTP.TYPE", &v);
  return truncvalue(v);
}

// The unit tangents at the item's two ends.
bool endtangents(zdoc_tag* doc, const zitem* item, zcoord_tag* a, zcoord_tag* b) {
  if (item->type == ITEM_LINE) {
    const zgeomline& g = static_cast<const zlineitem*>(item)->geom;
    // A negative radius marks a straight line, whose ends share one direction. Without length
    // there is no direction, and crossgraintest then answers 1.
    if (g.radius < 0.0f) {
      const double dx = g.endx - g.startx, dy = g.endy - g.starty;
      const double l = std::hypot(dx, dy);
      if (l <= 0) return false;
      *a = *b = {static_cast<float>(dx / l), static_cast<float>(dy / l)};
      return true;
    }
    // Arcs: perpendicular to the radius, turning with the sweep.
    const double s = g.sweep >= 0 ? 1.0 : -1.0;
    // Turns the radius by 90 degrees in the sense of the sweep. With the centre at the origin, the
    // point (1, 0) and a positive sweep, the tangent is (0, 1).
    auto tangent = [&](float x, float y) {
      const double rx = x - g.centrex, ry = y - g.centrey;
      const double l = std::hypot(rx, ry);
      // On the centre itself there is no radius to turn, so a fixed direction avoids a division by
      // zero.
      if (l <= 0) return zcoord_tag{1, 0};
      return zcoord_tag{static_cast<float>(-s * ry / l), static_cast<float>(s * rx / l)};
    };
    *a = tangent(g.startx, g.starty);
    *b = tangent(g.endx, g.endy);
    return true;
  }
  zcurvepoint s{}, e{};
  // Other items are evaluated at distance 0 and at their full length; a failure at one end fails
  // the whole call.
  if (!pointtangentatdist(doc, item, 0.0f, &s) || !pointtangentatdist(doc, item, itemlength(item), &e))
    return false;
  *a = {s.tx, s.ty};
  *b = {e.tx, e.ty};
  return true;
}

}  // namespace

// ---------------------------------------------------------------- save and restore

void isavecounterparams_impl(zdoc_tag* doc, const zcounterparams* p) {
  if (doc == nullptr || p == nullptr) return;
  const float scale = scaleof(doc);
  definevarbyname(doc, "CNTP.");
  clearmsg();
  for (const Pair& pair : kPairs) {
    writetext(doc, pair.text, field<char>(p, pair.textoffset), 256);
    // Divided by the unit scale here and multiplied again in irescounterparams_impl. At a scale of
    // 25.4 a value of 0.508 is stored as 0.02.
    writereal(doc, pair.value, *field<float>(p, pair.valueoffset) / scale);
  }
  float cal = 0;
  readreal(doc, "CAL", &cal);
  writereal(doc, "CNTP.CAL", cal * scale);
  // Valid entries are numbered without gaps: if just slots 0 and 3 are filled, they become entries
  // 1 and 2.
  int n = 0;
  for (int k = 0; k < kCounterSubtypes; ++k) {
    if (p->subtype[k] < 1 || p->subtype[k] > 100) continue;
    ++n;
    writereal(doc, stname(n).c_str(), static_cast<float>(p->subtype[k]));
    writereal(doc, wgname(n).c_str(), p->subwwg[k]);
    writereal(doc, xgname(n).c_str(), p->subwxg[k]);
    // Depths are written for type 1 alone.
    if (p->type == 1) writereal(doc, depname(n).c_str(), p->subdepth[k]);
  }
  // Entries left from an earlier, longer list are deleted, or the next restore would pick them up
  // again.
  for (int k = n + 1; k <= 99; ++k) {
    dropvar(doc, stname(k));
    dropvar(doc, wgname(k));
    dropvar(doc, xgname(k));
    dropvar(doc, depname(k));
  }
  // Stored as the point value and not as the code, so 255 is resolved here and pointageread turns
  // 1.5 back into it.
  writereal(doc, "CNTP.PNTW", pointagestored(p->pntw));
  writereal(doc, "CNTP.PNTX", pointagestored(p->pntx));
  writereal(doc, "CNTP.MAXCD", p->maxcd);
  const Member* last[2] = {nullptr, nullptr};
  for (const Member& m : kMembers) {
    // Left out because it isn't a lasting setting: loadcountertune sets it to 0 on each load.
    if (std::strcmp(m.name, "CNTP.EMBCC") == 0) continue;
    // These two are held back and written after the table, FSPOS before FSOFF.
    if (std::strcmp(m.name, "CNTP.FSPOS") == 0) {
      last[0] = &m;
      continue;
    }
    if (std::strcmp(m.name, "CNTP.FSOFF") == 0) {
      last[1] = &m;
      continue;
    }
    writemember(doc, p, m);
  }
  for (const Member* m : last)
    if (m != nullptr) writemember(doc, p, *m);
  clearmsg();
}

zdoc_tag* getcounterparamdoc(zdoc_tag* doc) {
  // Documents of other modes hold their own parameters. In mode 6 they come from the design
  // included at :L1:N1, and each missing link in that path falls back to the document itself.
  if (doc == nullptr || doc->docmode != 6 || doc->rootsection == nullptr) return doc;
  zitemtree* node = findsection(doc, doc->rootsection, ":L1:N1");
  clearmsg();
  if (node == nullptr || node->kind != TREE_INCLUDE || node->header == nullptr ||
      node->header->placement == nullptr || node->header->placement->document == nullptr)
    return doc;
  zdoc_tag* source = node->header->placement->document;
  char unit[8] = {};
  readtext(source, "UNI$", unit, sizeof unit);
  // Changes the included document: its scale is set from its unit text, and another first letter
  // leaves it as it is. Callers must therefore ask for the scale after this call.
  if (unit[0] == 'I') source->unitscale = 25.4f;
  if (unit[0] == 'M') source->unitscale = 1.0f;
  return source;
}

void readcounterchannels(zdoc_tag* source, int16_t* subtypes, float wwg, float wxg, float depth, float* wwgs,
                         float* wxgs, float* depths, bool defaults) {
  int slot = 0;
  for (int k = 1; k <= kCounterSubtypes; ++k) {
    float st = 0, w = 0, x = 0, d = 0;
    // An entry needs its number and both widths; if one is missing it is skipped, and the
    // following entries move up in the arrays.
    if (!readreal(source, stname(k).c_str(), &st) || !readreal(source, wgname(k).c_str(), &w) ||
        !readreal(source, xgname(k).c_str(), &x))
      continue;
    const int32_t number = truncvalue(st);
    if (number <= 0) continue;
    // The depth is optional and stays 0 when it isn't stored.
    readreal(source, depname(k).c_str(), &d);
    // A width or depth of practically zero means that the entry has no own value, so the general
    // one is used. With wwg 1.5 a stored 0 becomes 1.5 and a stored 1.2 stays.
    if (defaults) {
      if (w < 0.005f) w = wwg;
      if (x < 0.005f) x = wxg;
      if (d < 0.001f) d = depth;
    }
    // The arrays hold 16-bit numbers, so a larger one is capped at 32767 and can't wrap to a
    // negative value.
    subtypes[slot] = static_cast<int16_t>(number > 32767 ? 32767 : number);
    wwgs[slot] = w;
    wxgs[slot] = x;
    depths[slot] = d;
    ++slot;
  }
  // Unused slots are zeroed, because readers such as countersubtypeconflicts take a number of 0 or
  // less as empty.
  for (; slot < kCounterSubtypes; ++slot) {
    subtypes[slot] = 0;
    wwgs[slot] = wxgs[slot] = depths[slot] = 0;
  }
}

int irescounterparams_impl(zdoc_tag* doc, zcounterparams* p) {
  if (p == nullptr) return 0;
  // Cleared before anything can fail, so the caller gets defined values even when the result is 0.
  std::memset(p, 0, sizeof *p);
  if (doc == nullptr) return 0;
  // The scale has to be read after this, as the call may set it on the included document.
  zdoc_tag* source = getcounterparamdoc(doc);
  const float scale = scaleof(source);
  bool complete = true;
  for (const Pair& pair : kPairs) {
    // The read stands left of the && so that it runs for each pair even after one was missing.
    complete = readtext(source, pair.text, field<char>(p, pair.textoffset), 256) && complete;
    readreal(source, pair.value, field<float>(p, pair.valueoffset));
    *field<float>(p, pair.valueoffset) *= scale;
  }
  // Comes after the pairs, since their scaled values are the defaults for entries without own
  // widths or depths.
  readcounterchannels(source, p->subtype, p->chwwg, p->chwxg, p->crechd, p->subwwg, p->subwxg, p->subdepth);
  float v = 0;
  readreal(source, "CNTP.PNTW", &v);
  p->pntw = pointageread(v);
  readreal(source, "CNTP.PNTX", &v);
  p->pntx = pointageread(v);
  complete = readreal(source, "CNTP.MAXCD", &p->maxcd) && complete;
  // These five must exist, like the expression texts and CNTP.MAXCD. The later members are
  // optional and read as 0 or empty.
  for (const char* name : {"CNTP.WGAL", "CNTP.TAWG", "CNTP.TAXG", "CNTP.TAP", "CNTP.TAC"}) {
    for (const Member& m : kMembers)
      if (std::strcmp(m.name, name) == 0) complete = readreal(source, name, field<float>(p, m.offset)) && complete;
  }
  if (!complete) return 0;
  for (const Member& m : kMembers) {
    // Relies on the order of the record: the members up to tac were read above, so moving a field
    // across that border changes which ones are required.
    if (m.offset <= offsetof(zcounterparams, tac)) continue;
    readmember(m.frame ? doc : source, p, m);
  }
  // Any positive count is reduced to 1.
  if (p->cbnbd > 0) p->cbnbd = 1;
  p->makeframe = 0;
  p->makecounters = 0;
  return 1;
}

// ---------------------------------------------------------------- pointages and grain

// Stored codes are bytes; anything else is read as the number it is.
float counterpointagevalue(int32_t code) {
  // Codes 0 to 255 go through the point size table, while 300 simply gives 300.0.
  return code >= 0 && code <= 255 ? pointsizeofcode(static_cast<uint8_t>(code)) : static_cast<float>(code);
}

int crossgraintest(zdoc_tag* doc, const zitem* item, float limit) {
  float grain = 0;
  readreal(doc, "GRAIN", &grain);
  zcoord_tag a{}, b{};
  // An item without a usable direction counts as across the grain.
  if (item == nullptr || !endtangents(doc, item, &a, &b)) return 1;
  const bool y = truncvalue(grain) == 1;
  // Compares direction cosines, which saves computing angles. With a limit of 15 degrees c is
  // about 0.966: a line at 10 degrees to the grain has 0.985 and runs with it, one at 20 degrees
  // has 0.940 and runs across.
  const float c = std::cos(limit);
  // The absolute value makes the drawing direction irrelevant. Both ends have to pass, so an arc
  // that starts along the grain but bends away counts as across.
  if (c > std::fabs(y ? a.y : a.x)) return 1;
  if (c > std::fabs(y ? b.y : b.x)) return 1;
  return 0;
}

float findcreasepointages(int mode, int32_t* wg, int32_t* xg, int32_t* second) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->rootsection == nullptr) return 0.0f;
  float limit = countertune().wgal;
  // Without a limit in the settings, 15 degrees are used.
  if (!(limit != 0.0f)) limit = 0.2617994f;
  static double sums[2][256];
  // The table is static and keeps its content between calls, so the sums have to be cleared each
  // time.
  std::memset(sums, 0, sizeof sums);
  zseldata filter;
  parsetypeset(&filter, "0..2,100..", "2,8,223..224");
  zsearch* s = nullptr;
  startnearsearch(&doc->workenv, nullptr, 0.005f, &filter, 0, &kIdentity, 1, &s);
  zitem* item = nullptr;
  while (s != nullptr) {
    nextnearitem(&s, &item);
    if (item == nullptr) break;
    int16_t pointage = 0;
    if (item->type == ITEM_LINE) pointage = static_cast<zlineitem*>(item)->pointage;
    if (item->type == ITEM_BEZIER) pointage = static_cast<zbezieritem*>(item)->pointage;
    if ((item->type == ITEM_LINE || item->type == ITEM_BEZIER) && pointage >= 1 && pointage <= 255) {
      const float l = itemlength(item);
      // The total length per direction and pointage decides, not the number of items. The 0 or 1
      // of the grain test is the row index, so it must not return other values.
      if (l > 0.005f) sums[crossgraintest(doc, item, limit)][pointage] += l;
    }
    ideleteitem_impl(&item);
  }
  idelseldata_impl(&filter);
  clearmsg();
  int32_t main[2] = {0, 0};
  for (int dir = 0; dir < 2; ++dir) {
    double best = 0;
    // On equal lengths the lower code wins, because a later one must be strictly longer.
    for (int k = 1; k <= 255; ++k)
      if (sums[dir][k] > best) best = sums[dir][k], main[dir] = k;
  }
  // The longest sum that isn't the main one of its own direction. With 3 at 500 and 2 at 80 along
  // the grain and 2 at 300 across, the main codes are 3 and 2, and the second is 2 again from its
  // 80.
  int32_t next = 0;
  double best = 0;
  for (int k = 1; k <= 255; ++k)
    for (int dir = 0; dir < 2; ++dir)
      if (k != main[dir] && sums[dir][k] > best) best = sums[dir][k], next = k;
  if (wg != nullptr) *wg = main[0];
  if (xg != nullptr) *xg = main[1];
  if (second != nullptr) *second = next;
  // If the wanted direction has no creases, the other direction's main pointage stands in.
  int32_t result = mode == 0 ? (main[0] != 0 ? main[0] : main[1]) : (main[1] != 0 ? main[1] : main[0]);
  // Given in document units: a pointage of 2 makes 0.7112 at scale 1 and 0.028 at scale 25.4.
  return counterpointagevalue(result) * 0.014f * 25.4f / scaleof(doc);
}

float creasewidthgrain(bool across, float* figures) {
  int32_t wg = 0, xg = 0, second = 0;
  zdoc_tag* doc = getcurdoc();
  const float thickness = findcreasepointages(across ? 1 : 0, &wg, &xg, &second);
  // The array must have room for three values: with the grain, across it, and the second pointage.
  if (figures != nullptr) {
    figures[0] = static_cast<float>(wg);
    figures[1] = static_cast<float>(xg);
    figures[2] = static_cast<float>(second);
  }
  // Undoes the division at the end of findcreasepointages, so this result doesn't depend on the
  // document's unit.
  return thickness * scaleof(doc);
}

// ---------------------------------------------------------------- subtype conflicts

void freecntconflicts(zcntconflict** list) {
  while (list != nullptr && *list != nullptr) {
    // The link is read before the node is freed. The nodes come from calloc, so free is the
    // matching release.
    zcntconflict* n = (*list)->next;
    std::free(*list);
    *list = n;
  }
}

int countersubtypeconflicts(zdoc_tag* a, zdoc_tag* b, zcntconflict** list, bool all) {
  if (a == nullptr || b == nullptr || a == b || list == nullptr) return 0;
  struct Table {
    int16_t st[kCounterSubtypes];
    float wg[kCounterSubtypes], xg[kCounterSubtypes], dep[kCounterSubtypes];
  };
  Table ta{}, tb{};
  // Read without defaults, so the comparison sees what is stored and not values filled in.
  readcounterchannels(a, ta.st, 0, 0, 0, ta.wg, ta.xg, ta.dep, false);
  readcounterchannels(b, tb.st, 0, 0, 0, tb.wg, tb.xg, tb.dep, false);
  const int typea = countertypeof(a), typeb = countertypeof(b);
  // Unless all is set, just two documents of type 0 are compared.
  if (!all && (typea != 0 || typeb != 0)) return 0;
  const bool depths = typea > 0 && typeb > 0;
  // New entries go behind those already in the list, so several calls can collect into one list;
  // the count covers this call alone.
  zcntconflict** tail = list;
  while (*tail != nullptr) tail = &(*tail)->next;
  int count = 0;
  auto entry = [&](zdoc_tag* d, int type, const Table& t, int k) {
    auto* e = static_cast<zcntconflict*>(std::calloc(1, sizeof(zcntconflict)));
    if (e == nullptr) return false;
    std::snprintf(e->filename, sizeof e->filename, "%s", d->docfilename);
    e->type = static_cast<int16_t>(type);
    e->subtype = t.st[k];
    e->wwg = t.wg[k];
    e->wxg = t.xg[k];
    e->depth = t.dep[k];
    *tail = e;
    tail = &e->next;
    return true;
  };
  for (int i = 0; i < kCounterSubtypes; ++i) {
    if (ta.st[i] <= 0) continue;
    for (int j = 0; j < kCounterSubtypes; ++j) {
      if (tb.st[j] != ta.st[i]) continue;
      const bool differ = std::fabs(ta.wg[i] - tb.wg[j]) >= 0.005f || std::fabs(ta.xg[i] - tb.xg[j]) >= 0.005f ||
                          (depths && std::fabs(ta.dep[i] - tb.dep[j]) >= 0.005f);
      if (!differ) continue;
      // Each conflict adds two neighbouring entries, first a's and then b's. Subtype 5 with a
      // width of 1.5 in one and 1.6 in the other gives a count of 2.
      if (entry(a, typea, ta, i)) ++count;
      if (entry(b, typeb, tb, j)) ++count;
    }
  }
  return count;
}

// ---------------------------------------------------------------- counter settings

void fillcountertune(const zcounterparams* p, zcountertune* t, int grain) {
  t->pntw = p->pntw;
  t->pntx = p->pntx;
  t->pnt2 = p->pnt2;
  t->cutoffset = t->cutoffset2 = p->offcut;
  t->creaseoffset = p->offcre;
  t->addoffset = p->addoff;
  t->comfac = p->comfac;
  t->pgap = p->pgap;
  t->chwwg = p->chwwg;
  t->chwxg = p->chwxg;
  t->chgt = p->chgt;
  t->taper = p->tap * kDegree;
  t->creaseangle = p->angcre * kDegree;
  // Without crease ends their perforation offset has no use, so it is forced to 0 together with
  // setting nocreaseends.
  t->peroff = p->usece == 0 ? 0.0f : p->peroff;
  t->cendcb = p->cendcb;
  t->rsover = p->rsover;
  t->rsbase = p->rsbase;
  t->rsopen = p->rsopen;
  t->squareends = p->roundr == 0 ? 1 : 0;
  // Just the low 16 bits are kept, as the setting is a 16-bit field.
  t->gasson = static_cast<int16_t>(p->gasson & 0xffff);
  t->gasmin = p->gasmin;
  t->nocreaseends = p->usece == 0 ? 1 : 0;
  t->btcang = p->btcang * kDegree;
  t->btcoff = p->btcoff;
  t->btminc = p->btminc;
  t->minbtl = p->minbtl;
  t->tbribt = p->tbribt;
  t->tbriw = p->tbriw;
  // Grain 1 runs along y, hence 90 degrees, which matches the axis that crossgraintest picks.
  t->grainangle = grain == 1 ? 1.5707963f : 0.0f;
  t->wgal = p->wgal * kDegree;
  t->embcc = 0;
  t->embrw = p->embrw;
  // The width of a chamfer of depth chamfd with the full angle tac. A depth of 0.5 at 90 degrees
  // gives 1.0, and a maximum of 0.8 would cut that to 0.8.
  float chamfer = 2 * p->chamfd * std::tan(p->tac * kDegree / 2);
  // An angle that yields an infinite or negative width gives no chamfer.
  if (!std::isfinite(chamfer) || chamfer < 0) chamfer = 0;
  // An unset maximum (0) leaves the width as the angle gives it.
  if (p->maxcd > 0 && chamfer > p->maxcd) chamfer = p->maxcd;
  t->chamferwidth = chamfer;
  t->chgap = p->chgap;
  // Several flags are turned round in the settings, so a parameter of 0 becomes a 1 here.
  t->partialsapart = p->pcuton == 0 ? 1 : 0;
  t->nopickup = p->pickup == 0 ? 1 : 0;
  t->rsins = p->rsins;
  t->rswid = p->rswid;
  t->rstap = p->rstap * kDegree;
  t->rssetb = p->rssetb;
  t->rsshld = p->rsshld;
  t->rscwid = p->rscwid;
  t->rcwid = p->rcwid;
  t->rctap = p->rctap * kDegree;
  t->rcsetb = p->rcsetb;
  t->rcshld = p->rcshld;
  t->namft = p->namft;
  t->namsiz = p->namsiz;
  t->namrot = static_cast<float>(p->namrot);
  t->nammir = p->nammir;
  t->rulecode1 = 103;
  t->rulecode2 = 84;
  // Comes last, after the plain values have been filled in.
  derivecountertune(t);
}

void loadcountertune(zcounterparams* p) {
  if (p == nullptr) return;
  p->embcc = 0;
  // The main pointages are measured from the current document's creases and overwrite those in the
  // parameter set, so the caller's record changes.
  findcreasepointages(0, &p->pntw, &p->pntx, &p->pnt2);
  zdoc_tag* doc = getcurdoc();
  int grain = 0;
  if (doc != nullptr) {
    definevarbyname(doc, "CNTP.");
    clearmsg();
    // The measured pointages are also stored in the document, in the same form that
    // isavecounterparams_impl writes.
    writereal(doc, "CNTP.PNTW", pointagestored(p->pntw));
    writereal(doc, "CNTP.PNTX", pointagestored(p->pntx));
    grain = getgrain(doc);
    clearmsg();
  }
  fillcountertune(p, &countertune(), grain);
}

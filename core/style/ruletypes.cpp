/*
 * Builds and serves the table of rule type records that caches a document's TYPES variables. A
 * load returns the old records to the shared pool, then walks the TP entries: each one with a
 * TCODE gets a cleared record, which is tried as a plain rule first and otherwise sorted into one
 * of the special kinds, with its pattern built where the values allow. Lookups reload the table
 * when a code is missing, so a record pointer lasts only until the next failed lookup or load. The
 * remaining functions define the TYPES variables, empty the pool and classify codes for output.
 */
#include "core/style/ruletypes.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/lang/message.h"
#include "core/lang/recordcopy.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/style/fonts.h"
#include "core/style/rulekinds.h"
#include "core/style/rulepatterns.h"
#include "core/style/typevars.h"

namespace {

// Released records of every document; the loader takes from here first.
zruletype* grulepool = nullptr;
// Kept equal to the length of the pool list; records in use by a document are not counted.
int gpooled = 0;

zruletype* takerecord() {
  zruletype* r = grulepool;
  if (r != nullptr) {
    grulepool = r->next;
    --gpooled;
  } else {
    r = new zruletype;
  }
  // A pooled record still holds its former values and link, and the loader relies on zero for
  // whatever an entry does not set.
  std::memset(static_cast<void*>(r), 0, sizeof *r);
  return r;
}

void giverecord(zruletype* r) {
  // The pattern is freed here, so a pooled record owns no items and can later be cleared or
  // deleted by itself.
  idelitemlist_impl(&r->pattern);
  r->next = grulepool;
  grulepool = r;
  ++gpooled;
}

void releaserecords(zdoc_tag* doc) {
  zruletype* r = doc->ruletypes;
  doc->ruletypes = nullptr;
  while (r != nullptr) {
    // The link must be read first, because giving the record back reuses it for the pool list.
    zruletype* next = r->next;
    giverecord(r);
    r = next;
  }
}

int16_t codeoftcode(float tcode) {
  // The fraction is dropped before the range test: 99.9 loads as 99 and -0.5 as 0, while 100 and
  // -1 load as -99.
  const double t = std::trunc(static_cast<double>(tcode));
  if (t < 0.0 || t >= 100.0) return kBadRuleCode;
  return static_cast<int16_t>(t);
}

// The multi-segment pattern: segments "LEN%d" / "TYP%d" of the entry, the
// generic type from the segment codes seen.
void buildmultisegment(const ztypeentry& e, zruletype* r) {
  float mperf = 0.0f;
  e.real("MPERF", &mperf);
  r->patternlen = mperf;
  r->land = e.realor0("LAND");
  r->param1 = e.realor0("LANDL");
  bool seen1 = false, seen2 = false, seen4 = false, seen8 = false, seen9 = false, seen223 = false;
  float x = 0.0f;
  bool any = false;
  zitem* tail = nullptr;
  for (int n = 1;; ++n) {
    char len[16], typ[16];
    std::snprintf(len, sizeof len, "LEN%d", n);
    std::snprintf(typ, sizeof typ, "TYP%d", n);
    float length = 0.0f, type = 0.0f;
    // The first number that lacks either its length or its type ends the pattern, so segments
    // after a gap in the numbering are not read.
    if (!e.real(len, &length) || !e.real(typ, &type)) break;
    const int t = trunctotypes(type);
    // Type 0 draws nothing but still moves x on. Lengths 5, 3, 5 with types 1, 0, 2 give lines
    // from 0 to 5 and from 8 to 13, and the generic type 5.
    if (t != 0) {
      appenditemtail(patternline(x, 0.0f, x + length, 0.0f, t), &r->pattern, &tail);
      any = true;
      if (t == 1) seen1 = true;
      if (t == 2 || t == 224) seen2 = true;
      if (t == 4) seen4 = true;
      if (t == 8) seen8 = true;
      if (t == 9) seen9 = true;
      if (t == 223) seen223 = true;
    }
    x += length;
  }
  // With no drawn segment, a single line of type 3 and length 10 stands in, and MPERF no longer
  // sets the pattern length.
  if (!any && r->pattern == nullptr) {
    appenditemtail(patternline(0.0f, 0.0f, 10.0f, 0.0f, 3), &r->pattern, &tail);
    r->patternlen = 10.0f;
  }
  r->repeatlen = r->patternlen;
  // The order of these tests is the precedence. Types 2 and 4 without 1 give 15, and adding 1
  // gives 5; 223 counts only when neither 2 nor 224 occurs, and 9 matters only beside 8 when none
  // of the earlier tests applies.
  if (seen2) {
    r->gentype = !seen1 && seen4 ? 15 : 5;
  } else if (seen223) {
    r->gentype = !seen1 && seen4 ? 255 : 254;
  } else if (seen4) {
    r->gentype = 251;
  } else if (seen8) {
    r->gentype = seen9 ? 256 : 252;
  } else {
    r->gentype = 3;
  }
}

// The notch width from the caliper: the document's unit scale follows
// "UNI$" (inch when it begins with I).
float notchwidth(zdoc_tag* doc, zruletype* r, float vangle) {
  char unit[8] = {};
  gettextvarbyname(doc, "UNI$", unit, sizeof unit - 1);
  // This also changes the document: its unit scale is set again whenever a notch or recompense
  // entry is loaded.
  doc->unitscale = unit[0] == 'I' ? 25.4f : 1.0f;
  float cal = 0.0f;
  getrealvarbyname(doc, "CAL", &cal);
  const float c = doc->unitscale * cal;
  if (r->kind == RKIND_RECOMP) {
    const float denominator = 1.0f - vangle;
    // A recompense of VANGLE 1 has no width.
    if (std::fabs(denominator) < 1e-6f) return 0.0f;
    // A quarter turn's arc of the caliper divided by 1 - VANGLE: caliper 1 and VANGLE 0.5 give
    // about 3.14.
    return c * (3.14159265f / 2.0f) / denominator;
  }
  // Degrees to radians, then caliper times tangent, so 45 degrees gives a width equal to the
  // scaled caliper. The angle comes from the record, which must hold it before this call.
  const double a = static_cast<double>(notchangle(r)) * 0.01745329;
  return static_cast<float>(c * std::sin(a) / std::cos(a));
}

// An entry that is not a plain rule: zipper, the selectors and the common tail.
void loadspecial(zdoc_tag* doc, const ztypeentry& e, zruletype* r) {
  // Zipper.
  r->kind = RKIND_ZIPPER;
  r->slotwidth = e.realor0("SLOT");
  float zipper = 0.0f;
  // A zipper is finished inside this block: it skips the common tail and gets no pattern. A
  // missing required value makes the record incomplete, but the values read up to then stay in it.
  if (e.real("ZIPPER", &zipper)) {
    r->repeatlen = zipper;
    float v = 0.0f;
    if (!e.real("BASE", &v)) return void(r->kind = RKIND_INCOMPLETE);
    r->param1 = v;
    if (!e.real("RUN", &v)) return void(r->kind = RKIND_INCOMPLETE);
    r->param2.real = v;
    if (!e.real("LAND", &v)) return void(r->kind = RKIND_INCOMPLETE);
    r->land = v;
    if (!e.real("WIDTH", &v)) return void(r->kind = RKIND_INCOMPLETE);
    r->width = v;
    int16_t burn = 0;
    if (!e.rounded("BURNTP", &burn)) return void(r->kind = RKIND_INCOMPLETE);
    r->burntype = burn;
    r->blend = e.realor0("BLEND");
    r->param3.real = e.realor0("OFFSET");
    r->param4 = e.realor0("RUN2");
    r->param5.real = e.realor0("WIDTH2");
    return;
  }
  float rep = 0.0f;
  static constexpr struct {
    const char* name;
    int32_t kind;
  } kSelectors[] = {{"WAVE", RKIND_WAVE},   {"ZIGZAG", RKIND_ZIGZAG}, {"SRULE", RKIND_SRULE},
                    {"SPERF", RKIND_SPERF}, {"EPERF", RKIND_EPERF},   {"SCALOP", RKIND_SCALOP},
                    {"TACKBR", RKIND_TACKBR}};
  bool selected = false;
  // Table order decides when an entry carries several of these names: WAVE beside SPERF loads as a
  // wave. The value found becomes the repeat length in the common tail.
  for (const auto& s : kSelectors) {
    if (e.real(s.name, &rep)) {
      r->kind = s.kind;
      selected = true;
      break;
    }
  }
  if (!selected) {
    if (e.has("SIDBEV") || e.has("TEARTP") || e.has("EDGEBD")) {
      r->kind = e.has("SIDBEV") ? RKIND_SIDBEV : e.has("TEARTP") ? RKIND_TEARTP : RKIND_EDGEBD;
      r->width = e.realor0("WIDTH");
      rep = 100.0f;
      r->repeatlen = r->patternlen = 100.0f;
      if (r->kind != RKIND_SIDBEV) r->param2.word = static_cast<int32_t>(e.realor0("COLOR"));
    } else {
      r->kind = RKIND_NOTCH;
      r->param2.word = 0;
      r->param3.word = 0;
      bool notch = true;
      // Nothing to set for VNOTCH, since the horizontal flag is already 0; the branch keeps HNOTCH
      // and RECOMP from being tried.
      if (e.has("VNOTCH")) {
      } else if (e.has("HNOTCH")) {
        r->param2.half[0] = 1;
      } else if (e.has("RECOMP")) {
        r->kind = RKIND_RECOMP;
      } else {
        notch = false;
      }
      if (notch) {
        float vangle = e.realor0("VANGLE");
        if (vangle < 0.0f) {
          r->param2.half[1] = 1;
          // A notch keeps the sign only in the flag, so -45 is stored as 45. A recompense keeps
          // its negative value, which makes its denominator larger than 1.
          if (r->kind == RKIND_NOTCH) vangle = -vangle;
        }
        r->param1 = vangle;
        float vside = 0.0f;
        if (e.real("VSIDE", &vside) && vside > 0.5f) r->param3.half[0] = 1;
        rep = 100.0f;
        r->repeatlen = r->patternlen = 100.0f;
      } else {
        float mperf = 0.0f;
        const bool hasmperf = e.real("MPERF", &mperf);
        std::string wname;
        const bool haswname = e.text("WNAME$", &wname);
        // Both names are needed for a multi-segment rule. MPERF alone gives kind RKIND_OTHER with
        // that value as its repeat length.
        if (hasmperf && haswname) {
          r->kind = RKIND_MPERF;
          rep = mperf;
        } else {
          r->kind = RKIND_OTHER;
          rep = hasmperf ? mperf : 0.0f;
        }
      }
    }
  }
  // Common tail.
  float width = 0.0f;
  // These three kinds do without WIDTH: notches and recompenses get theirs from the caliper below,
  // and RKIND_OTHER stays at 0. Any other kind without it ends here as incomplete, with no
  // pattern.
  if (r->kind == RKIND_OTHER || r->kind == RKIND_NOTCH || r->kind == RKIND_RECOMP) {
    width = 0.0f;
  } else if (!e.real("WIDTH", &width)) {
    r->kind = RKIND_INCOMPLETE;
    return;
  }
  r->width = width;
  if (r->kind == RKIND_TACKBR) {
    r->burntype = 0;
  } else {
    e.rounded("BURNTP", &r->burntype);
  }
  r->repeatlen = rep;
  switch (r->kind) {
    case RKIND_SIDBEV:
    case RKIND_OTHER:
      buildflatpattern(r, r->width);
      break;
    case RKIND_NOTCH:
    case RKIND_RECOMP: {
      float w = notchwidth(doc, r, r->param1);
      if (r->kind == RKIND_RECOMP) {
        r->width = w;
        buildflatpattern(r, w);
      } else if (e.realor0("HNOTCH") > 0.0f) {
        // The width's sign follows the value of HNOTCH, not its presence: an
        // HNOTCH of 0 still marks the notch horizontal but keeps its width.
        if (e.realor0("WIDTH") < 0.0f) w = -w;
        buildflatpattern(r, w);
        // The record's width has the opposite sign to the pattern's offset: a w of 1 draws the
        // line at y = 1 and stores -1.
        r->width = -w;
      } else {
        r->width = w;
        buildflatpattern(r, w);
      }
      break;
    }
    case RKIND_WAVE: {
      r->param4 = e.realor0("NICKW");
      float pcut = 0.0f;
      r->param5.half[0] = e.real("PCUT", &pcut) && pcut > 0.0f ? 1 : 0;
      buildwavepattern(r);
      break;
    }
    case RKIND_ZIGZAG:
      r->blend = e.realor0("BLEND");
      r->param4 = e.realor0("NICKW");
      buildzigzagpattern(r);
      break;
    case RKIND_SCALOP:
      r->blend = e.realor0("BLEND");
      buildscaloppattern(r);
      break;
    case RKIND_TACKBR:
      r->param1 = e.realor0("TACKL");
      r->param2.real = e.realor0("TACKR");
      break;
    case RKIND_MPERF:
      buildmultisegment(e, r);
      // Replaces the repeat length set above with the pattern length and chooses the generic type
      // from the segments.
      break;
    case RKIND_SRULE: {
      float slen = 0.0f;
      // Without SLEN the record keeps its kind and simply has no pattern. The value is stored
      // before the call because the builder is given only the record.
      const bool has = e.real("SLEN", &slen);
      r->param3.real = slen;
      if (has) buildsrulepattern(r);
      break;
    }
    case RKIND_SPERF:
    case RKIND_EPERF:
    case RKIND_TEARTP:
    case RKIND_EDGEBD: {
      float cutlen = 0.0f;
      const bool has = e.real("CUTLEN", &cutlen);
      r->param1 = cutlen;
      if (has) {
        if (r->kind == RKIND_SPERF) {
          buildsperfpattern(r);
        } else {
          r->param2.real = e.realor0("OFFSET");
          buildeperfpattern(r);
        }
      }
      break;
    }
    default:
      break;
  }
}

// The plain-rule path. False when the entry goes on with the zipper test.
bool loadplain(const ztypeentry& e, zruletype* r) {
  e.rounded("ROTARY", &r->rotary);
  char name[kRuleNameSize];
  // If the read into the fixed buffer fails but the string read succeeds, the name is cut to 80
  // characters.
  if (!e.text("NAME$", name, kRuleNameSize - 1)) {
    std::string longname;
    if (!e.text("NAME$", &longname)) return false;
    std::snprintf(name, sizeof name, "%s", longname.c_str());
  }
  std::memcpy(r->name, name, sizeof r->name);
  r->name[kRuleNameSize - 1] = '\0';
  r->ruleheight = e.realor0("RULHT");
  float cut = 0.0f;
  if (!e.real("CUT", &cut)) return false;
  r->param1 = cut;
  // The caller has already exchanged 4 and 15, so 4 here means a stored GENTP of 15. With a cut
  // above 0.005 it becomes 7 and is written back to the variable, so the next load reads 7
  // directly; otherwise the entry goes on to the special kinds.
  if (r->gentype == 4) {
    if (!(cut > 0.005f)) return false;
    r->gentype = 7;
    e.setreal("GENTP", 7.0f);
  }
  e.rounded("GAPTP", &r->param3.half[0]);
  e.rounded("LANEND", &r->param3.half[1]);
  e.rounded("BURNTP", &r->burntype);
  float gap = 0.0f;
  const bool hasgap = e.real("GAP", &gap);
  r->param2.real = gap;
  bool complete = false;
  if (hasgap) {
    float land = 0.0f;
    const bool hasland = e.real("LAND", &land);
    r->land = land;
    r->param4 = e.realor0("LAND2");
    if (hasland) {
      r->repeatlen = cut + gap;
      buildplainpattern(r);
      complete = true;
    }
  }
  // A missing GAP or LAND still returns true: the entry counts as a plain rule without a pattern,
  // its code can be found, and the special kinds are not tried.
  if (!complete) r->kind = RKIND_INCOMPLETE;
  r->slotwidth = e.realor0("SLOT");
  return true;
}

}  // namespace

zruletype* findruletype(zdoc_tag* doc, int code) {
  if (doc == nullptr) return nullptr;
  const int16_t wanted = static_cast<int16_t>(code);
  for (int pass = 0; pass < 2; ++pass) {
    for (zruletype* r = doc->ruletypes; r != nullptr; r = r->next) {
      if (r->code == wanted) return r;
    }
    // A code that no entry defines costs a full reload on every call, and that reload invalidates
    // the records callers hold even though nothing is found.
    if (pass == 0) loadruletypes(doc);
  }
  return nullptr;
}

int loadruletypes(zdoc_tag* doc) {
  if (doc == nullptr) return 0;
  const zkeepcmdtext keeptext;
  char saved[6];
  // The code is saved before it is cleared and put back after the loop, so nothing raised while
  // reading entries reaches the caller.
  std::memcpy(saved, gwork->messagecode, sizeof saved);
  clearmsg();
  releaserecords(doc);
  const int n = typescount(doc);
  int last = 0;
  for (int i = 1; i <= n; ++i) {
    last = i;
    const ztypeentry e(doc, "TP", i);
    float tcode = 0.0f;
    // An entry without TCODE gets no record, yet it still counts in the number returned.
    if (!e.real("TCODE", &tcode)) continue;
    zruletype* r = takerecord();
    // Adding at the head is what lets the highest entry number win: if entries 2 and 5 both have
    // TCODE 41, a lookup meets entry 5 first.
    r->next = doc->ruletypes;
    doc->ruletypes = r;
    r->kind = RKIND_PLAIN;
    r->code = codeoftcode(tcode);
    float gentp = 0.0f;
    const bool hasgentp = e.real("GENTP", &gentp);
    r->gentype = roundtotypes(gentp);
    // The two values trade places in the record only; the variable keeps its own. The else
    // matters, as a second plain test would turn a 4 straight back.
    if (r->gentype == 4) {
      r->gentype = 15;
    } else if (r->gentype == 15) {
      r->gentype = 4;
    }
    if (hasgentp && loadplain(e, r)) continue;
    loadspecial(doc, e, r);
  }
  // The loader raises nothing; a caller's pending message stays.
  std::memcpy(gwork->messagecode, saved, sizeof saved);
  return last;
}

void freeruletypes(zdoc_tag* doc) {
  if (doc == nullptr) return;
  releaserecords(doc);
  releasefonttable(doc);
}

void deftypesrecord(zdoc_tag* doc) {
  if (doc == nullptr) return;
  // Only the low byte is set to 1; the high byte is kept, so 0x0302 becomes 0x0301.
  doc->loaded = static_cast<int16_t>((doc->loaded & ~0xff) | 1);
  definevarbyname(doc, "TYPES.");
  // An existing counter is left alone, since resetting it would hide the entries already defined
  // from the loader.
  if (!varexists(doc, "TYPES.NTYPE")) setrealvarbyname(doc, "TYPES.NTYPE", 0.0f);
  clearmsg();
}

zvarrecord* gettypesrecord(zdoc_tag* doc) {
  if (doc == nullptr || !varexists(doc, "TYPES.")) return nullptr;
  return getrecvarbyname(doc, "TYPES.");
}

bool definetypessubrecord(zdoc_tag* doc, const char* name) {
  clearmsg();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return false;
  }
  deftypesrecord(doc);
  std::string path = "TYPES.";
  path += name;
  const int result = definevarbyname(doc, path.c_str());
  if (result == 0) {
    // A code raised by the definition itself is kept; UIVUND is set only when the failure left
    // none.
    if (msgok()) setmsg("UIVUND");
    return false;
  }
  return true;
}

void freeruletypepool() {
  // Reaches pooled records only. Those still in a document's table are untouched and would start a
  // new pool if released later.
  while (grulepool != nullptr) {
    zruletype* next = grulepool->next;
    delete grulepool;
    grulepool = next;
  }
  gpooled = 0;
}

int pooledruletypes() { return gpooled; }

int getoutputrulekind(int code) {
  // The range test comes first, so a code outside the table gives 0 and never reaches getrulekind.
  if (code < 0 || code >= kRuleCodes) return 0;
  switch (code) {
    case 100: case 101: case 108: case 110: case 111: case 112:
      return 3;
    case 103:
      return 4;
    case 102: case 104: case 105: case 106: case 107: case 109: case 113:
      return 2;
    default:
      return getrulekind(code);
  }
}

bool isexcludedcode(int code) {
  // The high codes are not one unbroken range: 211, 214, 216, 217 and 218 are not excluded.
  switch (code) {
    case 0: case 10: case 11: case 85: case 98: case 207: case 208: case 209: case 210:
    case 212: case 213: case 215: case 219: case 220: case 221: case 222:
      return true;
    default:
      return false;
  }
}

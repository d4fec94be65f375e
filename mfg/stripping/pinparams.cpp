// Pin and tack settings shared by the male board and the blanking tools.
#include <cmath>
#include <cstring>

#include "core/cmds/worksheetdocs.h"
#include "core/geom/circularity.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/evaluate.h"
#include "core/lang/message.h"
#include "core/mfg/itemchains.h"
#include "core/mfg/loops.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/ws/tempdocs.h"
#include "core/geom/itemends.h"
#include "core/mfg/stripboards.h"
#include "mfg/stripping/stripping.h"
#include "mfg/stripping/stripvars.h"

using stripvars::name;

namespace {

// One tolerance serves several tests: ends this close are joined into a chain, an outline is
// turned only when it is taller than wide by more than this, and a rule pin arm shorter than this
// is refused.
constexpr float kTol = 0.005f;

// The variable families of the pin modes.
struct pinfamily {
  const char* prefix;
  const char* namevar;
};

// Every mode other than 0, 1 and 3 takes the default: it shares the pin table of mode 0 but reads
// the chosen pin's name from its own variable.
pinfamily familyof(uint32_t mode) {
  switch (mode) {
    case 3: return {"BLK.SOP.", "BLK.SOP.NAM$"};
    case 1: return {"MSTRP.AUTO.BPIN.", "MSTRP.AUTO.BPIN.BPNAM$"};
    case 0: return {"MSTRP.AUTO.PINS.", "MSTRP.AUTO.PINS.PPNAM$"};
    default: return {"MSTRP.AUTO.PINS.", "MSTRP.PSTRP.PPIN$"};
  }
}

struct circlerules {
  int16_t pin, male, female, outline;
};

// The outline type 246 of mode 3 is also the literal readpinparams uses to pull the outline from a
// shaped pin's file, so the two must change together.
circlerules circlerulesof(uint32_t mode) {
  if (mode == 1) return {189, 187, 185, 190};
  if (mode == 3) return {245, 233, 237, 246};
  return {188, 187, 189, 190};
}

// The items chained end to end into one closed loop, counter-clockwise;
// none (the items freed) when they form anything else.
zitem* makeclosedoutline(zitem* items) {
  zitem* chain = joinitemsbyends(items, kTol);
  // The input list is freed whether or not the join succeeded, so the caller must not use it
  // again.
  idelitemlist_impl(&items);
  if (chain == nullptr) return nullptr;
  bool closed = true;
  zcoord_tag first = itemstartpoint(chain);
  zcoord_tag at = first;
  // Each item must start where the one before it ended. The first is compared with its own start,
  // and the test after the loop ties the last end back to it.
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    zcoord_tag s{}, e{};
    itemstartpt(it, &s);
    itemendpt(it, &e);
    if (!samepoint(s, at)) closed = false;
    at = e;
  }
  if (!closed || !samepoint(at, first)) {
    idelitemlist_impl(&chain);
    return nullptr;
  }
  if (calcchainarea(chain) < 0.0f) reverseitemlist(&chain);
  return chain;
}

void moveboth(zitem* a, zitem* b, const ztransform_tag& t) {
  if (a != nullptr) itransitemlist_impl(&t, a);
  if (b != nullptr) itransitemlist_impl(&t, b);
}

// Moves outline and items so that the outline's extent is centred on the
// origin, after a quarter turn when the outline is taller than wide.
bool centreshape(zitem* outline, zitem* items, bool turn) {
  zsize_tag e{};
  itemlistextent(outline, &e);
  bool turned = false;
  // The tolerance keeps a nearly square outline from turning on rounding alone. An outline 10 wide
  // and 30 tall becomes 30 by 10, and its extent is measured again because the turn also moves it.
  if (turn && e.ymax - e.ymin > e.xmax - e.xmin + kTol) {
    ztransform_tag q{};
    rottransf(1.5707963f, &q);
    moveboth(outline, items, q);
    itemlistextent(outline, &e);
    turned = true;
  }
  // An extent of 2 to 12 in x and 4 to 8 in y gives a shift of -7 and -6. The items get the same
  // shift, so they keep their place relative to the outline.
  ztransform_tag m{-(e.xmin + e.xmax) * 0.5f, -(e.ymin + e.ymax) * 0.5f, 1, 0, 0, 1};
  moveboth(outline, items, m);
  return turned;
}

// Builds the row variable's name: prefix "BLK.SOP.", n 2 and key "SIZE" read BLK.SOP.PIN2.SIZE.
float pinvalue(zdoc_tag* doc, const char* prefix, int n, const char* key, bool scaled, bool* found = nullptr) {
  const float v = stripvars::real(doc, name("%sPIN%d.%s", prefix, n, key), found);
  return scaled ? v * stripvars::unitscale(doc) : v;
}

}  // namespace

int getprefixedint(zdoc_tag* doc, const char* prefix, const char* key) {
  return stripvars::whole(doc, name("%s%s", prefix, key));
}

float getprefixedlength(zdoc_tag* doc, const char* prefix, const char* key) {
  return stripvars::length(doc, name("%s%s", prefix, key));
}

// The limit of 260 is not checked against the caller's buffer, so text must point to an array
// large enough for it.
void getprefixedtext(zdoc_tag* doc, const char* prefix, const char* key, char* text) {
  stripvars::text(doc, name("%s%s", prefix, key), text, 260);
}

// All four fields are filled even when the result is false; false means the width is below 0.02 or
// the distance below 0.5.
bool readtackparams(zdoc_tag* doc, const char* prefix, int defaultside, ztackparams* params) {
  params->type = getprefixedint(doc, prefix, "TYPE");
  // A stored side of zero or less selects the caller's default, and a positive one gives 0.
  params->side = static_cast<int16_t>(getprefixedint(doc, prefix, "SIDE") <= 0 ? defaultside : 0);
  params->width = getprefixedlength(doc, prefix, "TWID");
  params->distance = getprefixedlength(doc, prefix, "TKDIS");
  return params->width >= 0.02f && params->distance >= 0.5f;
}

// Only resets the pointers and frees nothing. Since readpinparams starts with this call, params
// that still own lists must go through freepinparams first.
void clearpinparams(zpinparams* params) {
  params->pinitems = nullptr;
  params->outline = nullptr;
}

void freepinparams(zpinparams* params) {
  idelitemlist_impl(&params->pinitems);
  idelitemlist_impl(&params->outline);
}

// Returns 3 for no items, 5 when the outline items do not close, and 1 otherwise. A result of 1
// can still leave the outline null, when no item has the rule type; circular is then not written.
int splitshapeoutline(zitem** items, bool centre, zitem** outline, zitem** extra, uint8_t* circular,
                      int16_t outlineruletype) {
  (void)extra;
  *outline = nullptr;
  if (*items == nullptr) return 3;
  zitem* own = extractitemsbyrule(outlineruletype, items);
  if (own != nullptr) {
    *outline = makeclosedoutline(own);
    if (*outline == nullptr) {
      idelitemlist_impl(items);
      return 5;
    }
    if (circular != nullptr) *circular = iscircular(*outline) ? 1 : 0;
  }
  if (centre && *outline != nullptr) centreshape(*outline, *items, false);
  return 1;
}

int loadworksheetshape(const char* file, bool centre, zitem** items, zitem** outline, zitem** extra,
                       uint8_t* circular) {
  *items = nullptr;
  *outline = nullptr;
  // With no file name the result is 0 and both lists stay null, which tells this case apart from a
  // file that gave no items.
  if (file == nullptr || file[0] == '\0') return 0;
  *items = loadtemplines(file);
  clearmsg();
  return splitshapeoutline(items, centre, outline, extra, circular, kRuleElementOutline);
}

// Returns 1 when the pin is read, 0 when no pin or mode 1 distance is set, 2 for a value out of
// range, 3 for a shape without items, 4 for a pin not in the table and 5 for a shape without a
// closed outline. The params own lists only after a 1.
int readpinparams(zdoc_tag* doc, uint32_t mode, zdoc_tag* sourcedoc, zpinparams* p) {
  clearpinparams(p);
  p->mode = mode;
  p->circular = 1;
  p->turned = 0;
  p->worksheet[0] = '\0';
  p->size = p->clearanceheight = p->clearancewidth = 0.0f;
  const pinfamily f = familyof(mode);
  const bool scaled = mode != 3;
  const float unit = stripvars::unitscale(doc);

  char pinname[261];
  stripvars::text(doc, f.namevar, pinname, 260);
  p->spacing = 0.0f;
  if (mode == 3) {
    bool found = false;
    p->spacing = stripvars::real(doc, "BLK.SOP.DIST", &found);
    // The default of 100 replaces only a missing variable; a stored 0 stays and is refused below.
    if (!found) p->spacing = 100.0f;
    stripvars::text(doc, "BLK.SOP.DES$", p->description, sizeof p->description - 1);
    if (p->spacing < 1.0f) return 2;
  } else if (mode == 1) {
    bool found = false;
    p->spacing = stripvars::real(doc, name("%sDIST", f.prefix), &found) * unit;
    if (!found) return 0;
    if (p->spacing < 1.0f) return 2;
  }
  if (mode != 0 && mode != 1 && mode != 3) {
    p->rulepinshape = stripvars::whole(doc, "MSTRP.PSTRP.RND");
    p->rulepincheck = stripvars::whole(doc, "MSTRP.PSTRP.APINS");
    p->rulepinarm = stripvars::length(doc, "MSTRP.PSTRP.CUTL");
    p->rulepinoffset = stripvars::length(doc, "MSTRP.PSTRP.POFF");
    if (p->rulepinarm < kTol || p->rulepinshape <= 0) return 2;
  }

  // The pin of the table, or the worksheet of a shaped pin.
  int n = 0;
  float number = 0.0f;
  if (pinname[0] == '\0') {
    n = getprefixedint(doc, f.prefix, "PNUM");
    if (n == 0) return 0;
    p->size = pinvalue(doc, f.prefix, n, "SIZE", true);
  } else if (evalrealcode(pinname, &number)) {
    clearmsg();
    // Rows are tried from 1 up to the first one without a SIZE, so a gap in the numbering hides
    // the rows after it.
    for (n = 1;; ++n) {
      bool found = false;
      const float size = pinvalue(doc, f.prefix, n, "SIZE", scaled, &found);
      if (!found) return 4;
      char ws[261];
      stripvars::text(doc, name("%sPIN%d.WS$", f.prefix, n), ws, 260);
      // A row without a worksheet matches by size, one with a worksheet by its exact text. The
      // name "6" finds a round pin of 6.004 but not one of 6.02.
      if (ws[0] == '\0' ? std::fabs(number - size) < 0.01f : std::strcmp(ws, pinname) == 0) {
        p->size = size;
        std::memcpy(p->worksheet, ws, sizeof p->worksheet);
        break;
      }
      if (n >= 100000) return 4;
    }
  } else {
    clearmsg();
    std::strncpy(p->worksheet, pinname, sizeof p->worksheet - 1);
    p->worksheet[sizeof p->worksheet - 1] = '\0';
  }
  float clearance = 0.0f;
  // A pin named directly by worksheet has no row, so n is 0 and the clearance stays 0; the shaped
  // branch measures its outline instead.
  if (n > 0) clearance = pinvalue(doc, f.prefix, n, "CLRN", scaled);

  if (p->worksheet[0] == '\0') {
    if (p->size < 0.1f || clearance < 0.1f) return 2;
    const circlerules r = circlerulesof(mode);
    float male = pinvalue(doc, f.prefix, n, "MALE", false);
    float female = pinvalue(doc, f.prefix, n, "FMALE", false);
    if (mode == 3) {
      male = std::trunc(male);
      female = std::trunc(female);
    } else {
      male *= unit;
      female *= unit;
    }
    const zcoord_tag o{0, 0};
    zitem* tail = nullptr;
    appenditemtail(newcircle(&o, p->size, r.pin), &p->pinitems, &tail);
    appenditemtail(newcircle(&o, male, r.male), &p->pinitems, &tail);
    appenditemtail(newcircle(&o, female, r.female), &p->pinitems, &tail);
    p->outline = newcircle(&o, clearance, r.outline);
    p->circular = 1;
    p->clearanceheight = p->clearancewidth = clearance;
    return 1;
  }

  // A shaped pin.
  zitem* items = nullptr;
  zitem* outline = nullptr;
  uint8_t circular = 1;
  int result = 3;
  // The source document's worksheet comes first. Without a source document, or when the sheet does
  // not open, the name is loaded as a file.
  zdoc_tag* worksheet = sourcedoc != nullptr ? openworksheetdoc(p->worksheet, nullptr) : nullptr;
  clearmsg();
  if (worksheet != nullptr) {
    items = worksheetitems(worksheet, sourcedoc);
    closeworksheetdoc(worksheet);
    clearmsg();
    result = splitshapeoutline(&items, false, &outline, nullptr, &circular, kRuleElementOutline);
  } else if (mode == 3) {
    items = loadtemplines(p->worksheet);
    clearmsg();
    result = splitshapeoutline(&items, false, &outline, nullptr, &circular, 246);
  } else {
    result = loadworksheetshape(p->worksheet, false, &items, &outline, nullptr, &circular);
  }
  if (result == 0) result = 3;
  // A shape without an outline is refused here because the clearance is measured from it.
  if (result == 1 && outline == nullptr) result = 5;
  if (result != 1) {
    idelitemlist_impl(&items);
    idelitemlist_impl(&outline);
    return result;
  }
  p->turned = centreshape(outline, items, true) ? 1 : 0;
  // Measured after the turn, so a shape drawn 10 wide and 30 tall gives a clearance height of 10
  // and width of 30.
  zsize_tag e{};
  itemlistextent(outline, &e);
  p->clearanceheight = e.ymax - e.ymin;
  p->clearancewidth = e.xmax - e.xmin;
  p->circular = circular;
  // The lists pass to the params only now, so the failure exit above could free them without
  // leaving pointers behind.
  p->pinitems = items;
  p->outline = outline;
  return 1;
}

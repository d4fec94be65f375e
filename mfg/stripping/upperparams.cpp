// The male board's rectangle, margins, corners and mark, the layout's
// reference point and the small settings the male tooling shares.
#include <cstring>

#include "core/mfg/layout.h"
#include "core/mfg/stripservices.h"
#include "core/model/extent.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "mfg/stripping/stripping.h"
#include "mfg/stripping/stripvars.h"

namespace {

// A margin, its default written into it when only the default exists;
// false when neither exists.
bool readmargin(zdoc_tag* doc, const char* name, const char* fallback, float* out) {
  bool found = false;
  float v = stripvars::real(doc, name, &found);
  if (!found) {
    v = stripvars::real(doc, fallback, &found);
    if (!found) {
      *out = 0.0f;
      return false;
    }
    // The value is stored before scaling, because later reads scale it again: with a unit scale of
    // 10, a default of 2 is stored as 2 and returned as 20.
    stripvars::putreal(doc, name, v);
  }
  *out = v * stripvars::unitscale(doc);
  return true;
}

// A length with a default variable in its place when missing.
float lengthordefault(zdoc_tag* doc, const char* name, const char* fallback) {
  return stripvars::exists(doc, name) ? stripvars::length(doc, name) : stripvars::length(doc, fallback);
}

}  // namespace

// Type 1 takes half the sheet width for x and 0 for y; other types take the middle and the lower
// edge of the one-up extent. With xmin 100, xmax 500 and an offset of 5, x becomes 305.
void getReferencePt(zdoc_tag* doc, zcoord_tag* point) {
  const int xtype = stripvars::whole(doc, "REF.XTYP");
  const int ytype = stripvars::whole(doc, "REF.YTYP");
  const float xoff = stripvars::length(doc, "REF.XOFF");
  const float yoff = stripvars::length(doc, "REF.YOFF");
  // A missing or empty one-up layer gives 0 where its extent is needed.
  zsize_tag l1{0, 0, 0, 0};
  // The extent is needed as soon as one of the two axes isn't of type 1.
  if (xtype != 1 || ytype != 1) {
    zsize_tag e{};
    if (igetl1size_impl(doc, &e) != 0 && !isextentempty(&e)) l1 = e;
  }
  float x = (l1.xmin + l1.xmax) * 0.5f;
  if (xtype == 1) {
    float w = 0.0f;
    float h = 0.0f;
    layoutsheetsize(doc, &w, &h);
    x = w * 0.5f;
  }
  const float y = ytype == 1 ? 0.0f : l1.ymin;
  point->x = x + xoff;
  point->y = y + yoff;
}

int getUpperBoardParams(zdoc_tag* doc, zupperboardparams* p) {
  p->suggestion = stripvars::rounded(doc, "MSTRP.SUGG");
  p->position = stripvars::rounded(doc, "MSTRP.POSTYP");
  p->xoffset = stripvars::length(doc, "MSTRP.XOFF");
  p->yoffset = stripvars::length(doc, "MSTRP.YOFF");
  // The rectangle is only set by the kinds below; others leave it cleared.
  p->xmin = p->xmax = p->ymin = p->ymax = 0.0f;
  // A margin with neither value nor default ends the call with 0. The rectangle is then still zero
  // and the mark and corner fields are not written, so callers must check the result first.
  if (!readmargin(doc, "MSTRP.X1", "MSTRP.DEF.X1", &p->leftmargin)) return 0;
  if (!readmargin(doc, "MSTRP.X2", "MSTRP.DEF.X2", &p->rightmargin)) return 0;
  if (!readmargin(doc, "MSTRP.Y2", "MSTRP.DEF.Y2", &p->topmargin)) return 0;
  zcoord_tag ref{};
  getReferencePt(doc, &ref);
  // The lower edge comes from the reference point for every kind; the branches below set only the
  // other three sides.
  p->ymin = p->yoffset + ref.y;
  if (p->suggestion <= 2) {
    float w = 0.0f;
    float h = 0.0f;
    // Kind 1 reads its size without a default, while the other kinds up to 2, zero and negative
    // ones included, fall back to one. The width is centred on the reference point: x 300 and
    // width 200 give 200 to 400.
    if (p->suggestion == 1) {
      w = stripvars::length(doc, "DPRS.UMAXW");
      h = stripvars::length(doc, "DPRS.UMAXH");
    } else {
      w = lengthordefault(doc, "MSTRP.XD", "MSTRP.DEF.XD");
      h = lengthordefault(doc, "MSTRP.YD", "MSTRP.DEF.YD");
    }
    p->xmin = ref.x - w * 0.5f;
    p->xmax = ref.x + w * 0.5f;
    p->ymax = p->ymin + h;
  } else if (p->suggestion == 3) {
    // Kind 3 fits the board around the die items, with rule type 93 among them only at position 1.
    // The list is needed just for its extent and is deleted right after.
    zitem* die = collectdieitems(doc, p->position == 1 ? "1,93" : "1", nullptr);
    zsize_tag e{};
    itemlistextent(die, &e);
    idelitemlist_impl(&die);
    // Without die items the extent shrinks to the reference point, so the margins alone give the
    // board its size.
    if (isextentempty(&e)) e = {ref.x, ref.x, p->ymin, p->ymin};
    p->xmin = e.xmin - p->leftmargin;
    p->xmax = e.xmax + p->rightmargin;
    p->ymax = e.ymax + p->topmargin;
  }
  readboardmarkparams(doc, "MSTRP.", &p->mark);
  p->cornersize = stripvars::length(doc, "MSTRP.VCRAD");
  p->cornerkind = stripvars::rounded(doc, "MSTRP.CRAD");
  return 1;
}

// When the style variable is missing, only style is written and 0 returned; the other fields then
// keep what the caller had in them.
int readupperextparams(zdoc_tag* doc, zupperextparams* out) {
  bool found = false;
  out->style = static_cast<int>(stripvars::real(doc, "MSTRP.AUTO.EXT.GTYP", &found));
  if (!found) {
    out->style = 0;
    return 0;
  }
  out->gutteroffset = stripvars::length(doc, "MSTRP.GLOFF");
  out->supportoffset = stripvars::length(doc, "MSTRP.SUPOFF");
  out->backoffset = stripvars::length(doc, "MSTRP.AUTO.EXT.BACK");
  out->sideoffset = stripvars::length(doc, "MSTRP.AUTO.EXT.SIDE");
  out->slotwidth = stripvars::length(doc, "MSTRP.SLOTW");
  out->edgewidth = stripvars::length(doc, "MSTRP.AUTO.EXT.WIDTH");
  return 1;
}

// Kinds other than 2 and 3 share the last variable.
float getcarrieroffset(zdoc_tag* doc, int kind) {
  if (kind == 2) return stripvars::length(doc, "FSTR.CARRY.AOFFP");
  if (kind == 3) return stripvars::length(doc, "FSTR.CARRY.AOFFR");
  return stripvars::length(doc, "FSTR.CARRY.AOFFB");
}

float getruleoffset(zdoc_tag* doc) {
  bool found = false;
  const float v = stripvars::real(doc, "MSTRP.AUTO.RULE.OFF", &found);
  // Zero and negative values count as missing. The fallback of 1.5 is returned without the unit
  // scale, unlike a stored value.
  return found && v > 0.0f ? v * stripvars::unitscale(doc) : 1.5f;
}

// One-ups of an embedded design placed on ":L1": the turn and mirror that
// the layout's grain and side ask for, the first free place beside what the
// layer holds, and the design's own grid into an empty layer.
#include "core/mfg/oneupplacement.h"

#include "core/model/selfilter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/designoutline.h"
#include "core/mfg/estimate.h"
#include "core/mfg/layout.h"
#include "core/mfg/layoutmodel.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectiontree.h"
#include "core/model/undorecords.h"

// Finds ":L1" from the document's root and fills env with it. The result is the message state as a
// whole, so a message still pending from earlier also gives false; callers clear theirs first.
bool lookupl1(zdoc_tag* doc, zenviron* env) {
  *env = zenviron{};
  if (doc == nullptr || doc->rootsection == nullptr) {
    setmsg("USNNOT");
    return false;
  }
  zenviron from{};
  initenviron(doc, doc->rootsection, &from);
  char code[8] = {};
  lookupsection(3, ":L1", &from, env, code);
  // A code returned by the lookup is kept in the work area, unless it is blank or the lookup
  // failed.
  if (msgok() && code[0] != '\0' && code[0] != ' ') std::memcpy(gwork->messagecode, code, 6);
  if (msgok() && env->node == nullptr) setmsg("USNNOT");
  return msgok();
}

// The name is the number divided by 100, so 400 gives "N4". It is padded with blanks to the full
// ten characters and has no terminator, so it must not be read as a C string.
void oneupname(int number, char name[10]) {
  char text[16];
  std::snprintf(text, sizeof text, "N%d", number / 100);
  std::memset(name, ' ', 10);
  std::memcpy(name, text, std::strlen(text) < 10 ? std::strlen(text) : 10);
}

// Adds one include of the design to ":L1". The transform t is given in world coordinates; the
// stored placement is relative to the layer. Returns null with "UFAINC" when the node could not be
// added.
zitemtree* addoneup(const zenviron* l1, zdoc_tag* design, int number, int printitem, const ztransform_tag& t) {
  zitem* item = newsectionitem();
  zsectionitem* s = assection(item);
  oneupname(number, s->name);
  s->include = 1;
  std::snprintf(s->u.filename, sizeof s->u.filename, "%s", design->docfilename);
  s->typecode = static_cast<int16_t>(printitem);
  s->itemnum = static_cast<uint16_t>(number);
  s->placement = t;
  // When the layer has a transform of its own, its inverse is added to the placement so that the
  // two together give t again.
  if (l1->hastransform != 0) {
    ztransform_tag back;
    const ztransform_tag& w = l1->transform;
    inverttrans(w.tx, w.ty, w.m11, w.m12, w.m21, w.m22, &back);
    iaddtrans_impl(s->placement, back, &s->placement);
  }
  zitemtree* node = addincludenode(item, design, l1->node);
  ideleteitem_impl(&item);
  if (node == nullptr) {
    setmsg("UFAINC");
    return nullptr;
  }
  node->header->parentnode = l1->node;
  return node;
}

namespace {

// A result of 0 from the lookup means failure, and v is then set to the fallback again whatever
// the call left in it.
float realvar(zdoc_tag* doc, const char* name, float fallback = 0.0f) {
  float v = fallback;
  if (getrealvarbyname(doc, name, &v) == 0) v = fallback;
  return v;
}

// Callers multiply the sides of layout and design, and a negative product asks for a mirror. A
// missing SIDE reads as 0, so it never leads to one.
int sideof(zdoc_tag* doc) { return static_cast<int>(realvar(doc, "SIDE")); }

}  // namespace

void clearpasterebuild(zdoc_tag* doc) {
  if (doc == nullptr || doc->rootsection == nullptr) return;
  for (const char* name : {"PASTE", "REBUILD"}) {
    zitemtree* s = findsubsection(doc->rootsection, name);
    if (s != nullptr) deleteitembynum(doc->rootsection, s->firstnum);
    // A missing section is no error here. Clearing inside the loop also drops any message that was
    // pending before the call.
    clearmsg();
  }
}

void clearlayoutfixed(zdoc_tag* doc) {
  zlayestim* c = doc != nullptr ? doc->estimate : nullptr;
  if (c == nullptr || c->curlayout <= 0) return;
  zlayout* r = getlayout(doc, c->curlayout);
  if (r != nullptr) r->fixed = 0;
}

namespace {
bool holdsmembers(const zitemtree* node) { return node != nullptr && node->left != nullptr; }
}  // namespace

// Works out only the turn and mirror; the translation stays 0 for the caller to set. Both flags
// are written in every case.
void sidegraintransform(zdoc_tag* design, bool suppress, int grain, int side, bool* turn, bool* mirror,
                        ztransform_tag* t) {
  *mirror = side * sideof(design) < 0;
  *turn = !suppress && grain != getgrain(design);
  *t = identitytrans;
  if (*turn) {
    t->m11 = 0.0f;
    t->m12 = 1.0f;
    // With m12 at 1, a value of -1 makes a pure quarter turn (determinant 1), and 1 makes a
    // quarter turn combined with a mirror (determinant -1).
    t->m21 = *mirror ? 1.0f : -1.0f;
    t->m22 = 0.0f;
  } else if (*mirror) {
    t->m11 = -1.0f;
  }
}

// Places the design once, or as its own grid when the layer is empty. The order matters: the layer
// is looked up and the one-up limit tested before any node is added, and the undo record is
// written once the last number is known.
int placeoneups(zdoc_tag* layout, zdoc_tag* design, bool untransformed, float gapx, bool grid, float gapy) {
  clearpasterebuild(design);
  setrealvarbyname(design, "ZRERUN", -1.0f);
  clearmsg();
  char units[8] = {};
  if (gettextvarbyname(design, "UNI$", units, 4) != 0)
    design->unitscale = units[0] == 'I' ? 25.4f : 1.0f;
  clearmsg();
  const int g1 = getgrain(layout), g2 = getgrain(design);
  // Grain values of 0 or below on either side never cause a turn.
  const bool turn = g1 > 0 && g2 > 0 && g1 != g2;
  const bool mirror = sideof(layout) * sideof(design) < 0;
  zenviron l1{};
  if (!lookupl1(layout, &l1)) return 0;
  // The layout now places an embedded design, as one read with one-ups
  // does: a plain save writes the design too, where leaving it out would
  // write a file listing a one-up it does not hold, which cannot be read
  // again.
  (layout->docchaintop != nullptr ? layout->docchaintop : layout)->value4 = 1;
  const bool empty = treenodeempty(l1.node);
  // The numbers follow the members the layer holds, whatever their extent:
  // a one-up whose design has no extent (a block brought in with a
  // drawing) still holds its number.
  const int held = holdsmembers(l1.node) ? lastitemnum(l1.node) : 0;
  int number = held + 100;
  zsize_tag e{};
  oneupextent(design, design->rootsection, &e);
  clearmsg();
  if (isextentempty(&e)) return 1;
  int nx = 1, ny = 1;
  float bldx = 0.0f, bldy = 0.0f;
  // The design's grid is used only in an empty layer, and only if all four variables exist. A 3 by
  // 2 grid places six one-ups; a product of 1 takes the single path, which may also turn the
  // design.
  if (grid && empty) {
    float v[4];
    const char* names[4] = {"DLAY.NUMX", "DLAY.NUMY", "DLAY.BLDX", "DLAY.BLDY"};
    bool all = true;
    // The lookup stands before "&& all" so that each variable is fetched even after one was
    // missing.
    for (int k = 0; k < 4; ++k) all = getrealvarbyname(design, names[k], &v[k]) != 0 && all;
    clearmsg();
    if (all && static_cast<int>(v[0]) * static_cast<int>(v[1]) > 1) {
      nx = static_cast<int>(v[0]);
      ny = static_cast<int>(v[1]);
      bldx = v[2];
      bldy = v[3];
    }
  }
  // The limit is measured by the highest number, not by counting members: a layer whose last
  // one-up is 500 counts as five even if some before it are gone.
  if (nx * ny + held / 100 > kMaxOneUps) {
    setmsg("UILSPA");
    return 0;
  }
  const float unit = layoutunitscale(layout);
  const float left = realvar(layout, "LAY.SHT1.LEFT") * unit;
  const float bottom = realvar(layout, "LAY.SHT1.BOTTOM") * unit;
  const float right = realvar(layout, "LAY.SHT1.RIGHT") * unit;
  const float top = realvar(layout, "LAY.SHT1.TOP") * unit;
  const float sizex = realvar(layout, "LAY.SHT1.SIZEX") * unit;
  const float sizey = realvar(layout, "LAY.SHT1.SIZEY") * unit;
  ztransform_tag t = identitytrans;
  // A grid keeps the design's orientation apart from the mirror; the quarter turn is for a single
  // one-up.
  if (nx * ny == 1 && turn) {
    t.m11 = 0.0f;
    t.m12 = 1.0f;
    t.m21 = mirror ? 1.0f : -1.0f;
    t.m22 = 0.0f;
  } else if (mirror) {
    t.m11 = -1.0f;
  }
  zsize_tag te{};
  itransextent_impl(&t, &e, &te);
  const float w = te.xmax - te.xmin, h = te.ymax - te.ymin;
  // Puts the lower left corner of the transformed extent on the sheet's margins. With a left
  // margin of 10 and te.xmin at -100 (a mirrored design), tx becomes 110.
  float tx = left - te.xmin, ty = bottom - te.ymin;
  if (!empty) {
    zsize_tag l{};
    ruleextent(layout, l1.node, &l);
    if (!isextentempty(&l)) {
      // With a width of 100, a left margin of 10 and a gap of 10, the contents must start at
      // 119.995 or further right. The 0.005 lets an exact fit pass despite rounding.
      if (l.xmin >= w + left + gapx - 0.005f) {
        // room on the left: the defaults stand
      } else if (sizex - right >= l.xmax + gapx + w) {
        // To the right of the contents: with l.xmax 500, gap 10 and width 300, a limit of 990
        // leaves room (810), and the left edge lands on 510.
        tx = l.xmax + gapx - te.xmin;
      } else if (sizey - top >= l.ymax + gapy + h) {
        // Above the contents, with tx still at the left margin.
        ty = l.ymax + gapy - te.ymin;
      } else {
        // No room on the sheet, so the one-up goes to the left of it. Its right edge is at 0, or
        // one gap left of contents that already reach below 0: with l.xmin -110 and a gap of 10 it
        // ends at -120.
        tx = (l.xmin < 0.0f ? l.xmin - gapx : 0.0f) - te.xmax;
      }
    }
  }
  float citem = 1.0f;
  if (getrealvarbyname(design, "TYPES.CITEM", &citem) == 0) citem = 1.0f;
  clearmsg();
  const int printitem = static_cast<int>(citem);
  const int first = number;
  int placed = 0;
  if (nx * ny > 1) {
    for (int r = 0; r < ny && msgok(); ++r) {
      for (int c = 0; c < nx && msgok(); ++c) {
        ztransform_tag p = t;
        // The pitch is the width plus the spacing: width 100 and spacing 5 put the columns 105
        // apart. Numbers run along each row from the lowest row up.
        p.tx = tx + static_cast<float>(c) * (w + bldx);
        p.ty = ty + static_cast<float>(r) * (h + bldy);
        if (addoneup(&l1, design, number, printitem, p) == nullptr) break;
        number += 100;
        ++placed;
      }
    }
  } else {
    ztransform_tag p = t;
    p.tx = tx;
    p.ty = ty;
    // The identity drops the computed position too, so the design keeps its own coordinates.
    if (untransformed) p = identitytrans;
    if (addoneup(&l1, design, number, printitem, p) != nullptr) {
      number += 100;
      ++placed;
    }
  }
  // number is already one step past the last one-up. After placing 400 and 500 it is 600, and the
  // range recorded is 400 to 500.
  if (placed > 0) undorecordrange(layout, &l1, first, number - 100);
  clearlayoutfixed(layout);
  return msgok() ? placed : 0;
}

int numberpastedoneups(zdoc_tag* layout, zitemtree* pasted, const ztransform_tag& t) {
  zenviron l1{};
  if (!lookupl1(layout, &l1)) return 0;
  // The includes are gathered from nested sections before any is added, so the total can be held
  // against the limit and nothing is placed when it is exceeded.
  std::vector<zitemtree*> includes;
  std::function<void(zitemtree*)> walk = [&](zitemtree* section) {
    foreachsectionentry(section, [&](zitemtree* n) {
      if (n->kind == TREE_INCLUDE) {
        if (n->header != nullptr && n->header->placement != nullptr && n->header->placement->document != nullptr)
          includes.push_back(n);
      } else if (n->header != nullptr) {
        walk(n);
      }
    });
  };
  walk(pasted);
  if (includes.empty()) return 0;
  const int present = holdsmembers(l1.node) ? lastitemnum(l1.node) / 100 : 0;
  if (present + static_cast<int>(includes.size()) > kMaxOneUps) {
    setmsg("UILSPA");
    return 0;
  }
  int number = present * 100;
  const int first = number + 100;
  for (zitemtree* n : includes) {
    if (!msgok()) break;
    number += 100;
    ztransform_tag placed;
    // The paste transform is added to the one-up's own placement, so the pasted one-ups keep their
    // arrangement.
    iaddtrans_impl(n->header->placement->transform, t, &placed);
    addoneup(&l1, n->header->placement->document, number, n->header->classcode, placed);
  }
  undorecordrange(layout, &l1, first, number);
  clearlayoutfixed(layout);
  return (number - first) / 100 + 1;
}

// Hands a layout section over to the design's root. Its geometry is carried back through the
// inverse of the design's first placement on ":L1", so it still appears at the same spot under
// that one-up.
void moveintoembeddeddesign(zdoc_tag* layout, zitemtree* section, zdoc_tag* design) {
  if (section == nullptr) return;
  if (design->rootsection == nullptr) {
    design->rootsection = newnamedtreenode("");
    initenviron(design, design->rootsection, &design->workenv);
  }
  ztransform_tag placement = identitytrans;
  bool shown = false;
  zenviron l1{};
  if (lookupl1(layout, &l1)) {
    foreachsectionentry(l1.node, [&](zitemtree* n) {
      // The walk cannot be stopped early, so shown makes it ignore everything after the first
      // match.
      if (shown || n->kind != TREE_INCLUDE || n->header == nullptr || n->header->placement == nullptr) return;
      if (n->header->placement->document != design) return;
      placement = n->header->placement->transform;
      shown = true;
    });
  }
  // A layout without ":L1" is accepted here, and its message must not reach the steps below.
  clearmsg();
  if (shown) {
    ztransform_tag back;
    inverttrans(placement.tx, placement.ty, placement.m11, placement.m12, placement.m21, placement.m22, &back);
    transformsectiontree(&back, section);
  }
  const int number = lastitemnum(design->rootsection) + 100;
  section->firstnum = section->lastnum = static_cast<int16_t>(number > kMaxItemNumber ? kMaxItemNumber : number);
  section->parent = nullptr;
  ijointree_impl(section, design->rootsection);
  // A design not yet on the layer is placed only after the section has joined it, because placing
  // needs the design's extent.
  if (!shown) placeoneups(layout, design, false, 10.0f, false, 10.0f);
  updateoneuplayout(design, nullptr);
}

bool firstdesignorigin(zdoc_tag* layout, float* x, float* y, bool* turned) {
  *x = *y = 0.0f;
  *turned = false;
  zlayestim* c = layout != nullptr ? layout->estimate : nullptr;
  if (c == nullptr || c->ndesigns < 1 || c->designrecs[0]->document == nullptr) return false;
  zdoc_tag* design = c->designrecs[0]->document;
  zsize_tag e{};
  oneupextent(design, design->rootsection, &e);
  clearmsg();
  bool turn = false, mirror = false;
  ztransform_tag t{};
  sidegraintransform(design, false, getgrain(layout), sideof(layout), &turn, &mirror, &t);
  // The origin is measured from the extent as it lies after the turn or mirror. With a left margin
  // of 10 and an xmin of -5, x becomes 15.
  if ((turn || mirror) && !isextentempty(&e)) {
    zsize_tag te{};
    itransextent_impl(&t, &e, &te);
    e = te;
  }
  const float unit = layoutunitscale(layout);
  *x = realvar(layout, "LAY.SHT1.LEFT") * unit - (isextentempty(&e) ? 0.0f : e.xmin);
  *y = realvar(layout, "LAY.SHT1.BOTTOM") * unit - (isextentempty(&e) ? 0.0f : e.ymin);
  *turned = turn;
  return true;
}

void cuttinglinefilter(const zdoc_tag* design, zseldata* filter) {
  // A design in a chain follows the mode of the document at the chain's top as well as its own.
  const zdoc_tag* owner = design->docchaintop != nullptr ? design->docchaintop : design;
  if (design->docmode == 6 || owner->docmode == 6)
    makeseltyperange(filter, 0);
  else
    makerulefilter(filter, 1, false);
}

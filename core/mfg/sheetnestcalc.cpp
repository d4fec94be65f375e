// The nest of a design with itself on the sheet: the design's outline is
// taken at the one-up's transform (and a quarter turned for the direction
// across), the nests of the design following itself are computed for both
// and the partner above, below and to either side are chosen from them;
// the steps that follow are laid out over the sheet.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/designoutline.h"
#include "core/mfg/estimate.h"
#include "core/mfg/estimator.h"
#include "core/mfg/layoutverbs.h"
#include "core/mfg/oneupplacement.h"
#include "core/mfg/sheetestimating.h"
#include "core/mfg/sheetnests.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/itemextent.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

float realvar(zdoc_tag* doc, const char* name) {
  float v = 0.0f;
  if (getrealvarbyname(doc, name, &v) == 0) v = 0.0f;
  clearmsg();
  return v;
}

// The transform's matrix without its translation, a quarter turned when
// asked; whether it mirrors.
ztransform_tag nesttransform(const ztransform_tag& t, bool turn, bool* mirrors) {
  ztransform_tag m{0.0f, 0.0f, t.m11, t.m12, t.m21, t.m22};
  *mirrors = m.m11 * m.m22 - m.m12 * m.m21 < 0.0f;
  if (turn) m = ztransform_tag{0.0f, 0.0f, -m.m21, -m.m22, m.m11, m.m12};
  return m;
}

void clearshape(zlaydesign* shape) {
  for (auto& side : shape->nests)
    for (auto& list : side) releasenestlist(&list);
  clearoutlinerecord(&shape->outline);
}

zlaynest* copyflagged(const zlaynest* from) {
  zlaynest* head = nullptr;
  zlaynest** tail = &head;
  for (const zlaynest* n = from; n != nullptr; n = n->next) {
    zlaynest* c = newnestrecord();
    *c = *n;
    c->next = nullptr;
    c->followerrev = 1;
    *tail = c;
    tail = &c->next;
  }
  return head;
}

zlaynest* joined(zlaynest* a, zlaynest* b) {
  if (a == nullptr) return b;
  zlaynest* t = a;
  while (t->next != nullptr) t = t->next;
  t->next = b;
  return a;
}

// A design record for the design at the transform, with its nests after
// itself: after a normal leader (list 0) and after a turned one (list 1).
void nestshape(zlayestim* c, zdoc_tag* design, const ztransform_tag& transform, bool turned, int usebleed,
               float gap, zlaydesign* shape) {
  bool mirrors = false;
  const ztransform_tag t = nesttransform(transform, turned, &mirrors);
  shape->document = design;
  shape->allowrotate = 1;
  zsize_tag e{0, 0, 0, 0};
  if (design->rootsection != nullptr && design->rootsection->extent.xmin <= design->rootsection->extent.xmax)
    itransextent_impl(&t, &design->rootsection->extent, &e);
  shape->extent[0] = e.xmin;
  shape->extent[1] = e.xmax;
  shape->extent[2] = e.ymin;
  shape->extent[3] = e.ymax;
  shape->height = e.xmax - e.xmin;
  shape->length = e.ymax - e.ymin;
  shape->boxarea = shape->height * shape->length;
  shape->outline.wantvariants = usebleed;
  designoutlinerecord(design, kOutlineWith99, mirrors, &t, 0.0f, &shape->outline);
  shape->outlinearea = std::fabs(shape->outline.area);
  zlaynest* combos[3];
  for (int k = 0; k < 3; ++k) combos[k] = sweepdesigns(c, shape, shape, k + 1, kSweepSheetNest, gap, nullptr);
  zlaynest* fourth = copyflagged(combos[0]);
  shape->nests[0][0] = joined(combos[0], combos[1]);
  shape->nests[1][0] = joined(combos[2], fourth);
  sortnests(&shape->nests[0][0]);
  sortnests(&shape->nests[1][0]);
  clearmsg();
}

const zlaynest* firstwith(const zlaynest* list, int followerrev) {
  for (const zlaynest* n = list; n != nullptr; n = n->next)
    if (n->followerrev == followerrev) return n;
  return nullptr;
}

// The partner that takes the one-up back into line after a turned partner:
// the unturned follower of a turned leader held at the opposite offset.
zlaynest* refitnest(const zlaydesign* shape, const zlaynest* first) {
  if (first == nullptr) return nullptr;
  const float offset = -first->across;
  return sweepdesigns(nullptr, shape, shape, 3, kSweepSkipManual, 0.0f, &offset);
}

zlaynest* fixednest(const zlaydesign* shape, float offset) {
  return sweepdesigns(nullptr, shape, shape, 1, kSweepSkipManual, 0.0f, &offset);
}

const zlaynest* turnedpair(const zlaydesign* shape, const zlaynest* straight, float gap, zlaynest** back) {
  *back = nullptr;
  if (straight == nullptr) return nullptr;
  for (const zlaynest* n = shape->nests[0][0]; n != nullptr; n = n->next) {
    if (n->followerrev != 1) continue;
    zlaynest* m = refitnest(shape, n);
    if (m == nullptr) continue;
    const float period = std::max(gap, n->gap) + n->along + m->along + std::max(gap, m->gap);
    if (period >= straight->along - 0.005f) {
      *back = m;
      return n;
    }
    releasenestlist(&m);
  }
  return nullptr;
}

zdoc_tag* embeddedoffile(zdoc_tag* layout, int file) {
  char var[48];
  std::snprintf(var, sizeof var, "LAY.FIL%d.NAME$", file);
  char text[kVarTextSize + 1];
  if (gettextvarbyname(layout, var, text, kVarTextSize) == 0) {
    clearmsg();
    return nullptr;
  }
  auto base = [](const char* s) {
    const char* b = s;
    for (const char* p = s; *p != '\0'; ++p) {
      if (static_cast<unsigned char>(*p) >= 0x81 && p[1] != '\0') {
        ++p;
        continue;
      }
      if (*p == '\\' || *p == '/' || *p == ':') b = p + 1;
    }
    return b;
  };
  for (zdoc_tag* d = layout->docchainnext; d != nullptr; d = d->docchainnext)
    if (strcasecmp(base(d->docfilename), base(text)) == 0) return d;
  return nullptr;
}

}  // namespace

int icalcnest_impl(zdoc_tag* doc, const zselitemref* oneups, zdoc_tag* design, int mode, const zsize_tag& box,
                   float gapx, float gapy, int usebleed, int grain, int side, znestrecord* nest) {
  if (doc == nullptr || nest == nullptr) return 0;
  zenviron l1{};
  const bool hasl1 = lookupl1(doc, &l1);
  clearmsg();
  if (design == nullptr && realvar(doc, "LAY.USEGUT") == 0.0f) gapx = gapy = 0.0f;
  if (grain == 0 && !hasl1) return 0;
  ztransform_tag t{0, 0, 1, 0, 0, 1};
  bool fixed = false;
  char reftext[kNestRefTextSize] = {};
  if (design != nullptr) {
    bool turn = false, mirror = false;
    int g = grain, s = side;
    if (grain == 0) {
      g = static_cast<int>(realvar(doc, "GRAIN"));
      s = static_cast<int>(realvar(doc, "SIDE"));
    }
    sidegraintransform(design, false, g, s, &turn, &mirror, &t);
    fixed = true;
  } else {
    int list[8];
    if (!hasl1 || listseloneups(doc, oneups, list) != 1) return 0;
    zitemtree* node = nullptr;
    finditembynum(l1.node, list[0], &node);
    clearmsg();
    if (node == nullptr || node->header == nullptr || node->header->placement == nullptr ||
        node->header->placement->document == nullptr)
      return 0;
    design = node->header->placement->document;
    t = node->header->placement->transform;
    std::snprintf(reftext, sizeof reftext, "(L1,%d)", list[0]);
  }
  zlayestim* c = getestimatecontext(doc);
  const bool loaded = c == nullptr && realvar(doc, "LAY.NEST.NNESTS") > 0.0f;
  if (loaded) {
    iILInitStatus(doc);
    c = getestimatecontext(doc);
    loadmannests(doc);
    clearmsg();
  }
  std::memset(nest, 0, sizeof *nest);
  nest->mode = mode;
  nest->design = design;
  nest->gapx = gapx;
  nest->gapy = gapy;
  nest->transform = t;
  std::memcpy(nest->reftext, reftext, sizeof reftext);
  nest->box = box;
  const bool ty = mode == 1 || mode == 3;
  const bool tx = mode == 2 || mode == 4;
  zlaydesign along{}, across{};
  nestshape(c, design, t, false, usebleed, gapy, &along);
  nestshape(c, design, t, true, usebleed, gapx, &across);
  // Unturned partners stand straight behind (offset 0). A turned partner
  // is the first nest of the list whose partner back into line (the
  // unturned follower of the turned one at the opposite offset) leaves
  // the next row no nearer than the design stacked straight behind itself:
  // a lattice whose rows would overlap is passed over.
  zlaynest* straighty = fixednest(&along, 0.0f);
  zlaynest* straightx = fixednest(&across, 0.0f);
  zlaynest* m1fit = nullptr;
  zlaynest* m2fit = nullptr;
  const zlaynest* n1 = straighty;
  const zlaynest* m1 = straighty;
  const zlaynest* n2 = straightx;
  const zlaynest* m2 = straightx;
  if (ty) n1 = m1 = turnedpair(&along, straighty, gapy, &m1fit);
  if (ty && n1 != nullptr) m1 = m1fit;
  if (tx) n2 = turnedpair(&across, straightx, gapx, &m2fit);
  if (tx && n2 != nullptr) m2 = m2fit;
  int result = 0;
  if (n1 != nullptr && m1 != nullptr && n2 != nullptr && m2 != nullptr) {
    const float gy1 = std::max(gapy, n1->gap);
    const float gy = std::max(gapy, m1->gap);
    const float gx1 = std::max(gapx, n2->gap);
    const float gx = std::max(gapx, m2->gap);
    const float n1across = n1->across, m1across = ty ? m1->across : -n1->across;
    const float n2across = n2->across, m2across = tx ? m2->across : -n2->across;
    nest->xstep = n2->along + gx1;
    nest->xpartnershifty = -n2across;
    nest->xbackstep = -m2->along - gx;
    nest->xbackshifty = m2across;
    nest->xturn[0] = nest->xturn[1] = tx ? 1 : 0;
    nest->ypartnershiftx = n1across;
    nest->ystep = gy1 + n1->along;
    nest->ybackshiftx = -m1across;
    nest->ybackstep = -m1->along - gy;
    nest->yturn[0] = nest->yturn[1] = ty ? 1 : 0;
    // The one-up's own extent, and for a fresh placement its lower left on
    // the box's.
    zsize_tag e{0, 0, 0, 0};
    zsize_tag own{};
    oneupextent(design, design->rootsection, &own);
    ztransform_tag placed = t;
    if (fixed) {
      placed.tx = placed.ty = 0.0f;
      itransextent_impl(&placed, &own, &e);
      float left = e.xmin, low = e.ymin;
      if (mode == 1) left = std::min(left, -e.xmax + nest->ypartnershiftx);
      if (mode == 2) low = std::min(low, -e.ymax + nest->xpartnershifty);
      placed.tx = box.xmin - left;
      placed.ty = box.ymin - low;
      nest->transform = placed;
    }
    itransextent_impl(&placed, &own, &e);
    nest->extent = e;
    nest->centre = zcoord_tag{0.5f * (e.xmin + e.xmax), 0.5f * (e.ymin + e.ymax)};
    nest->fixed = fixed ? 1 : 0;
    nestpattern(doc, nest, 0.0f);
    const int highest = hasl1 ? lastitemnum(l1.node) : 0;
    if (nest->count > 20) result = 1;
    else if (highest < 28000) result = nest->count > 0 ? 1 : 0;
    else result = 2;
  }
  releasenestlist(&m1fit);
  releasenestlist(&m2fit);
  releasenestlist(&straighty);
  releasenestlist(&straightx);
  clearshape(&along);
  clearshape(&across);
  if (loaded) releaseestimcontext(doc);
  clearmsg();
  return result;
}

int icalcnest(zdoc_tag* doc, const zselitemref* oneups, int mode, zsize_tag* box, float gapx, float gapy,
              float gapx2, float gapy2, znestrecord* nest) {
  if (doc == nullptr || box == nullptr || nest == nullptr) return 0;
  const int usebleed = static_cast<int>(realvar(doc, "LAY.USEBLD"));
  const int r = icalcnest_impl(doc, oneups, nullptr, mode, *box, gapx, gapy, usebleed, 0, 0, nest);
  if (r != 0) adjustneststeps(doc, nest, gapx, gapx2, gapy, gapy2, 0.0f);
  return r;
}

namespace {

// The nest of a layout file's design over the sheet's usable area.
bool oneupbyfile(zdoc_tag* doc, int file, int mode, float gx, float gy, int usebleed, znestrecord* nest) {
  zdoc_tag* design = embeddedoffile(doc, file);
  if (design == nullptr) return false;
  const float scale = doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
  auto v = [&](const char* name) { return realvar(doc, name) * scale; };
  const zsize_tag box{v("LAY.SHT1.LEFT"), v("LAY.SHT1.SIZEX") - v("LAY.SHT1.RIGHT"), v("LAY.SHT1.BOTTOM"),
                      v("LAY.SHT1.SIZEY") - v("LAY.SHT1.TOP")};
  clearmsg();
  return icalcnest_impl(doc, nullptr, design, mode, box, gx, gy, usebleed, 0, 0, nest) == 1;
}

}  // namespace

bool nestoffile(zdoc_tag* doc, int file, int mode, float gx, float gy, float ax, float ay, int usebleed,
                znestrecord* nest) {
  if (doc == nullptr || nest == nullptr || !oneupbyfile(doc, file, mode, gx, gy, usebleed, nest)) return false;
  if (std::fabs(gx - ax) >= 0.005f || std::fabs(gy - ay) >= 0.005f) adjustneststeps(doc, nest, gx, ax, gy, ay, 0.0f);
  return true;
}

namespace {

int fitcount(zdoc_tag* doc, int file, int mode, float gx, float gy, float ax, float ay, int usebleed) {
  static znestrecord nest;
  return nestoffile(doc, file, mode, gx, gy, ax, ay, usebleed, &nest) ? nest.count : 0;
}

}  // namespace

int iNumberOneupsFitX(zdoc_tag* doc, int file, int mode, float gx, float gy, float ax, float ay, int usebleed) {
  return fitcount(doc, file, mode, gx, gy, ax, ay, usebleed);
}

int iNumberOneupsFitY(zdoc_tag* doc, int file, int mode, float gx, float gy, float ax, float ay, int usebleed) {
  return fitcount(doc, file, mode, gx, gy, ax, ay, usebleed);
}

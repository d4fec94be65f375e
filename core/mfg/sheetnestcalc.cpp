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
#include "core/mfg/exportcontext.h"
#include "core/mfg/layoutverbs.h"
#include "core/mfg/oneupplacement.h"
#include "core/mfg/sheetestimating.h"
#include "core/mfg/sheetnests.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/mfg/loops.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/itemextent.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

namespace {

float realvar(zdoc_tag* doc, const char* name, float fallback = 0.0f) {
  float v = 0.0f;
  if (getrealvarbyname(doc, name, &v) == 0) v = fallback;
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
  const float m[6] = {t.tx, t.ty, t.m11, t.m12, t.m21, t.m22};
  std::memcpy(shape->transform, m, sizeof m);
  edgepositions(shape);
  zlaynest* combos[3];
  for (int k = 0; k < 3; ++k) combos[k] = sweepdesigns(c, shape, shape, k + 1, kSweepSheetNest, gap, nullptr);
  zlaynest* fourth = copyflagged(combos[0]);
  shape->nests[0][0] = joined(combos[0], combos[1]);
  shape->nests[1][0] = joined(combos[2], fourth);
  sortnests(&shape->nests[0][0]);
  sortnests(&shape->nests[1][0]);
  clearmsg();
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
  if (nest == nullptr || (doc == nullptr && design == nullptr)) return 0;
  zenviron l1{};
  const bool hasl1 = doc != nullptr && lookupl1(doc, &l1);
  clearmsg();
  // Gutters are in use unless the layout switches them off.
  if (design == nullptr && realvar(doc, "LAY.USEGUT", 1.0f) == 0.0f) gapx = gapy = 0.0f;
  if (grain == 0 && !hasl1) return 0;
  ztransform_tag t{0, 0, 1, 0, 0, 1};
  bool fixed = false;
  char reftext[kNestRefTextSize] = {};
  if (design != nullptr) {
    bool turn = false, mirror = false;
    int g = grain, s = side;
    if (grain == 0 && doc != nullptr) {
      g = static_cast<int>(realvar(doc, "GRAIN"));
      s = static_cast<int>(realvar(doc, "SIDE"));
    }
    sidegraintransform(design, false, g, s, &turn, &mirror, &t);
    fixed = true;
  } else {
    // The selection may name every one-up of the layer: the list takes them all.
    int list[kMaxSelOneUps];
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
  zlayestim* c = doc != nullptr ? getestimatecontext(doc) : nullptr;
  const bool loaded = doc != nullptr && c == nullptr && realvar(doc, "LAY.NEST.NNESTS") > 0.0f;
  if (loaded) {
    openestimator(doc);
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
    // A turned partner above faces the whole row below, not the one-up
    // alone: both distances measured again against the row at the x step.
    float n1along = n1->along, m1along = m1->along;
    if (ty) {
      n1along -= closednestdistance(&along, false, &along, n1, nest->xstep, nest->xpartnershifty);
      m1along -= closednestdistance(&along, true, &along, m1, nest->xstep, nest->xpartnershifty);
    }
    nest->ypartnershiftx = n1across;
    nest->ystep = gy1 + n1along;
    nest->ybackshiftx = -m1across;
    nest->ybackstep = -m1along - gy;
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
  if (loaded) closeestimator(doc);
  clearmsg();
  return result;
}

int icalcnest(zdoc_tag* doc, const zselitemref* oneups, int mode, zsize_tag* box, float gapx, float gapy,
              float gapx2, float gapy2, znestrecord* nest) {
  const zexportcontext context(doc, nullptr);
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

namespace {

// The copies across in the first row and down the one-up's column that
// start on the sheet and end within the usable area (plus the allowance
// per copy); the overhangs and used lengths follow. False without a copy
// either way.
bool countsheetcopies(const znestrecord* nest, const zsize_tag& box, float allowance, zsheetcandidate* result) {
  int n = 0, m = 0;
  float reachx = 0.0f, reachy = 0.0f;
  const znestcopy* r1 = nullptr;
  const znestcopy* r2 = nullptr;
  const znestcopy* c1 = nullptr;
  // The first row is laid first: its copies, the one-up's own entry among
  // them (marked as of its column).
  int rowend = 0;
  for (bool own = false; rowend < nest->count && rowend < kNestCopies; ++rowend) {
    const int kind = nest->copies[rowend].kind;
    if (kind == 0 || (kind == 2 && own)) break;
    if (kind == 2) own = true;
  }
  for (int k = 0; k < rowend; ++k) {
    const znestcopy& c = nest->copies[k];
    if (c.extent.xmin < -0.005f) continue;
    if (c.extent.xmax > box.xmax + static_cast<float>(n + 1) * allowance) continue;
    ++n;
    reachx = std::max(reachx, c.extent.xmax);
    if (r1 == nullptr) r1 = &c;
    else if (r2 == nullptr) r2 = &c;
  }
  auto downcopy = [&](const znestcopy& c) {
    if (c.extent.ymin < -0.005f) return;
    if (c.extent.ymax > box.ymax + static_cast<float>(m + 1) * allowance) return;
    ++m;
    reachy = std::max(reachy, c.extent.ymax);
  };
  if (r1 != nullptr) downcopy(*r1);
  for (int k = rowend; k < nest->count && k < kNestCopies; ++k) {
    const znestcopy& c = nest->copies[k];
    if (c.kind != 2) continue;
    if (c1 == nullptr) c1 = &c;
    downcopy(c);
  }
  // A partner row or column that reaches further than the first copy
  // widens what the pattern needs.
  if (r1 != nullptr && c1 != nullptr && c1->extent.xmax - r1->extent.xmax > 0.005f) {
    reachx += c1->extent.xmax - r1->extent.xmax;
    if (reachx > box.xmax + static_cast<float>(n) * allowance && r2 != nullptr) {
      --n;
      reachx = r1->extent.xmax + reachx - r2->extent.xmax;
    }
  }
  if (r1 != nullptr && r2 != nullptr && r2->extent.ymax - r1->extent.ymax > 0.005f) {
    reachy += r2->extent.ymax - r1->extent.ymax;
    if (reachy > box.ymax + static_cast<float>(m) * allowance && c1 != nullptr) {
      --m;
      reachy = r1->extent.ymax + reachy - c1->extent.ymax;
    }
  }
  if (n < 1 || m < 1) return false;
  result->across = static_cast<int16_t>(n);
  result->down = static_cast<int16_t>(m);
  result->overhang[0] = std::max(0.0f, reachx - box.xmax);
  result->overhang[1] = std::max(0.0f, reachy - box.ymax);
  result->used[0] = reachx - box.xmin;
  result->used[1] = reachy - box.ymin;
  return true;
}

}  // namespace

int icalcsheetlayouts_impl(zdoc_tag* design, int side, const zsheetoptions* request, int nsizes, const float* sizes,
                           int maximum, zsheetcandidate* results, znestrecord* buffer) {
  if (design == nullptr || request == nullptr || sizes == nullptr || results == nullptr || maximum < 1) return 0;
  // The design is measured alone: nothing of whatever document is current
  // (its layer, its estimator) takes part.
  zdoc_tag* current = getcurdoc();
  setcurdoc(nullptr);
  zitem* outline = nullptr;
  designoutline(design, 0, false, nullptr, 0.0f, &outline);
  const float area = outline != nullptr ? std::fabs(calcchainarea(outline)) : 0.0f;
  idelitemlist_impl(&outline);
  clearmsg();
  const bool alongx = static_cast<int>(realvar(design, "GRAIN")) == 1;
  const float allowance = std::max(request->allowance, 0.005f);
  static const int kModeOfSwitch[5] = {0, 1, 3, 2, 4};
  static znestrecord own;
  znestrecord& nest = buffer != nullptr ? *buffer : own;
  int count = 0;
  for (int k = 0; k < nsizes && count < maximum; ++k) {
    const float x = sizes[2 * k], y = sizes[2 * k + 1];
    if (!(x > 0.0f) || !(y > 0.0f)) continue;
    const bool portrait = x < y + 0.005f;
    const float longer = std::max(x, y), shorter = std::min(x, y);
    const zsize_tag box{request->left, longer - request->right, request->bottom, shorter - request->top};
    for (int s = 0; s < 5 && count < maximum; ++s) {
      if (request->modes[s] == 0) continue;
      for (int orientation = 0; orientation < 2 && count < maximum; ++orientation) {
        if ((orientation == 0 ? request->plain : request->turned) == 0) continue;
        const bool swapped = (orientation == 1) != portrait;
        float ngx = request->nestgapx, ngy = request->nestgapy;
        float pgx = request->patterngapx, pgy = request->patterngapy;
        if (swapped) {
          std::swap(ngx, ngy);
          std::swap(pgx, pgy);
        }
        int mode = kModeOfSwitch[s];
        if ((portrait != alongx) != (orientation == 1)) {
          if (mode == 1 || mode == 3) ++mode;
          else if (mode == 2 || mode == 4) --mode;
        }
        if (icalcnest_impl(nullptr, nullptr, design, mode, box, ngx, ngy, request->usebleed, swapped ? 1 : 2, side,
                           &nest) == 0)
          continue;
        adjustneststeps(nullptr, &nest, ngx, pgx, ngy, pgy, allowance);
        zsheetcandidate r{};
        if (!countsheetcopies(&nest, box, allowance, &r)) continue;
        r.size = k;
        r.modeswitch = static_cast<int16_t>(s);
        r.portrait = portrait ? 1 : 0;
        r.orientation = static_cast<int16_t>(orientation);
        r.swapped = swapped ? 1 : 0;
        r.waste = (x * y - static_cast<float>(r.across) * static_cast<float>(r.down) * area) * 100.0f / (x * y);
        r.sheet[0] = x;
        r.sheet[1] = y;
        results[count++] = r;
      }
    }
  }
  clearmsg();
  setcurdoc(current);
  return count;
}

int icalcsheetlayouts(zdoc_tag* design, const zsheetoptions* request, int nsizes, const float* sizes, int maximum,
                      zsheetcandidate* results) {
  return icalcsheetlayouts_impl(design, -1, request, nsizes, sizes, maximum, results, nullptr);
}

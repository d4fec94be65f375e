// The pattern of a nest on the sheet: rows of the one-up and its partner
// beside it, every other row the partner row above, up and down the sheet;
// the steps the user reads and sets; and the chosen copies written out as
// logged LCOPY lines.
#include "core/mfg/sheetnests.h"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/geom/transform.h"
#include "core/lang/execloop.h"
#include "core/lang/message.h"
#include "core/mfg/exportcontext.h"
#include "core/mfg/oneupplacement.h"
#include "core/mfg/sheetestimating.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/mfg/overlaps.h"
#include "core/model/plothints.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// Without a design or root section the box stays inverted, minimum above maximum, so it reads as
// empty.
zsize_tag designextent(const znestrecord* nest) {
  zsize_tag e{EMPTYEXTENT, -EMPTYEXTENT, EMPTYEXTENT, -EMPTYEXTENT};
  if (nest->design != nullptr && nest->design->rootsection != nullptr) e = nest->design->rootsection->extent;
  return e;
}

// The one-up's transform moved by the offset, turned half about its own
// origin when asked.
znestcopy placecopy(const znestrecord* nest, const ztransform_tag& base, float dx, float dy, bool turned) {
  // The half turn negates the four matrix entries and leaves tx and ty alone, so the box swings
  // about the design's origin and not its centre: a design covering 0 to 10 covers -10 to 0 once
  // turned. Turning a turned copy sets it straight again. kind stays 0 until the caller marks the
  // copy.
  znestcopy c{};
  c.transform = base;
  c.transform.tx += dx;
  c.transform.ty += dy;
  if (turned) {
    c.transform.m11 = -c.transform.m11;
    c.transform.m12 = -c.transform.m12;
    c.transform.m21 = -c.transform.m21;
    c.transform.m22 = -c.transform.m22;
  }
  const zsize_tag e = designextent(nest);
  itransextent_impl(&c.transform, &e, &c.extent);
  return c;
}

// Room for copies, counted as one per full hundred item numbers above the highest in use: 250
// numbers left give 2. A null layout, or one where the L1 lookup fails, gets the fixed maximum.
int freeoneups(zdoc_tag* layout) {
  zenviron l1{};
  if (layout == nullptr || !lookupl1(layout, &l1)) {
    clearmsg();
    return kMaxOneUps;
  }
  return (kMaxItemNumber - lastitemnum(l1.node)) / 100;
}

}  // namespace

// Lays one full row, derives the partner row from it, then stacks the two alternately up and down
// until the box is passed or the room runs out. Everything is computed from the steps, so it must
// run again after any change to them; the old copies and selection are replaced.
void nestpattern(zdoc_tag* layout, znestrecord* nest, float allowance) {
  const int limit = freeoneups(layout);
  // The back steps are normally negative, so the difference is the length of a straight and
  // partner pair. With xstep 10 and xbackstep -12 the period is 22, and the copies stand at -22,
  // -12, 0, 10, 22, 32.
  const float px = nest->xstep - nest->xbackstep;
  const float py = nest->ystep - nest->ybackstep;
  const zsize_tag& box = nest->box;
  std::vector<znestcopy> right, left;
  for (int a = 1; a <= 100; ++a) {
    float dx = static_cast<float>(a / 2) * px, dy = 0.0f;
    bool turned = false;
    if (a % 2 == 1) {
      dx += nest->xstep;
      dy = nest->xpartnershifty;
      turned = nest->xturn[0] != 0;
    }
    right.push_back(placecopy(nest, nest->transform, dx, dy, turned));
    // The test follows the push, so the row keeps the first copy that passes the edge. The a-th
    // copy has a + 1 copies up to it, counting the one-up, and each brings its allowance.
    if (right.back().extent.xmax > box.xmax + static_cast<float>(a + 1) * allowance) break;
  }
  for (int k = 1; k <= 99; ++k) {
    float dx = -static_cast<float>(k / 2) * px, dy = 0.0f;
    bool turned = false;
    if (k % 2 == 1) {
      dx += nest->xbackstep;
      dy = nest->xbackshifty;
      turned = nest->xturn[1] != 0;
    }
    left.push_back(placecopy(nest, nest->transform, dx, dy, turned));
    if (!(left.back().extent.xmin > box.xmin)) break;
  }
  std::vector<znestcopy> row;
  // A row holds at most 100 entries and the right side has first claim: with 60 copies to the
  // right, 39 are taken from the left beside the one-up. The left ones go in nearest first, so the
  // row is not sorted by x.
  for (const znestcopy& c : left) {
    if (row.size() + 1 + right.size() >= 100) break;
    row.push_back(c);
  }
  // The one-up's index in the row, and so its column in every row built from it; addrow marks the
  // column by this index.
  const int own = static_cast<int>(row.size());
  row.push_back(placecopy(nest, nest->transform, 0.0f, 0.0f, false));
  for (const znestcopy& c : right) {
    if (row.size() >= 100) break;
    row.push_back(c);
  }
  nest->copiesright = static_cast<int>(row.size()) - own - 1;
  // The partner row: every entry moved to the partner above, turned with it.
  std::vector<znestcopy> partner;
  // The turn is applied on top of the entry's own, so where both directions turn, a turned entry
  // becomes straight in the partner row.
  for (const znestcopy& c : row)
    partner.push_back(placecopy(nest, c.transform, nest->ypartnershiftx, nest->ystep, nest->yturn[0] != 0));
  int count = 0;
  int ownentry = -1;
  auto addrow = [&](const std::vector<znestcopy>& r, float dy, bool first) {
    for (size_t k = 0; k < r.size() && count < kNestCopies; ++k) {
      znestcopy c = placecopy(nest, r[k].transform, 0.0f, dy, false);
      // Kind 1 is the one-up's own row, kind 2 its column including the one-up itself, and 0 the
      // rest. idragnest_impl chooses its tests and counts by these marks.
      c.kind = first ? 1 : (static_cast<int>(k) == own ? 2 : 0);
      if (first && static_cast<int>(k) == own) {
        c.kind = 2;
        ownentry = count;
      }
      nest->copies[count++] = c;
    }
  };
  nest->rowsabove = 0;
  // One entry beyond the limit is allowed because the one-up's own entry may be dropped below.
  // Even rows are the plain row and odd ones the partner row, which already carries ystep, so both
  // move by whole periods only.
  for (int n = 0; count < limit + 1 && count < kNestCopies; ++n) {
    const std::vector<znestcopy>& r = n % 2 == 0 ? row : partner;
    const float dy = static_cast<float>(n / 2) * py;
    addrow(r, dy, n == 0);
    if (n > 0) ++nest->rowsabove;
    const znestcopy& last = nest->copies[count - 1];
    if (last.extent.ymax > box.ymax + static_cast<float>(n + 1) * allowance) break;
  }
  // Rounding up puts the first partner row one whole period down: with ystep 10 and ybackstep -12
  // it lands at 10 - 22 = -12, which is the back step. The plain row follows at -22 and the next
  // partner row at -34.
  for (int s = 1; count < limit + 1 && count < kNestCopies; ++s) {
    const std::vector<znestcopy>& r = s % 2 == 1 ? partner : row;
    const float dy = -static_cast<float>((s + 1) / 2) * py;
    addrow(r, dy, false);
    const znestcopy& last = nest->copies[count - 1];
    if (!(last.extent.ymin > box.ymin)) break;
  }
  // A one-up already on the layout is not to be copied onto itself, so its entry goes and the
  // others close up in order. For a fresh placement (fixed set) the entry stays, as it is the
  // first one to place.
  if (nest->fixed == 0 && ownentry >= 0) {
    for (int k = ownentry; k + 1 < count; ++k) nest->copies[k] = nest->copies[k + 1];
    --count;
  }
  if (count > limit) count = limit;
  nest->count = count;
  // The flags go by index into copies, so an earlier selection means nothing for the new pattern.
  std::memset(nest->selected, 0, sizeof nest->selected);
}

// Changes the gap behind each pair while the gap inside it stays. With a 2, b 5 and a back step of
// -12, the back step becomes -15 and the period grows by 3. Modes 1 and 3 do this in y, 2 and 4 in
// x; any other mode only has its pattern laid again.
void adjustneststeps(zdoc_tag* layout, znestrecord* nest, float a, float b, float c, float d, float allowance) {
  if (nest->mode == 2 || nest->mode == 4) nest->xbackstep += a - b;
  if (nest->mode == 1 || nest->mode == 3) nest->ybackstep += c - d;
  nestpattern(layout, nest, allowance);
}

namespace {

// The one-up's extent without its translation, as the step values see it.
zsize_tag untranslatedextent(const znestrecord* nest) {
  ztransform_tag t = nest->transform;
  t.tx = t.ty = 0.0f;
  const zsize_tag e = designextent(nest);
  zsize_tag out{};
  itransextent_impl(&t, &e, &out);
  return out;
}

}  // namespace

// Reports the steps as distances between box centres, with the back steps turned positive. A half
// turn about the origin carries the centre from m to -m, hence the correction by -(min + max): for
// a box 0 to 10 and a turned partner at step 21, the partner covers 11 to 21 and the value is 21 -
// 10 = 11.
void igetNestStepValues(zdoc_tag*, znestrecord* nest, float* xstep, float* xback, float* ystep, float* yback) {
  const zsize_tag e = untranslatedextent(nest);
  const float cx = -(e.xmin + e.xmax), cy = -(e.ymin + e.ymax);
  const bool tx = nest->xturn[0] != 0, ty = nest->yturn[0] != 0;
  *xstep = nest->xstep - nest->basex + (tx ? cx : 0.0f);
  *xback = nest->basex - nest->xbackstep - (tx ? cx : 0.0f);
  *ystep = nest->ystep - nest->basey + (ty ? cy : 0.0f);
  *yback = nest->basey - nest->ybackstep - (ty ? cy : 0.0f);
}

// The exact inverse of igetNestStepValues, so values read and set back leave the steps as they
// were. The sideways partner shifts are not touched. The pattern is laid again without allowance,
// which also clears the selection.
void isetNestStepValues(zdoc_tag* doc, znestrecord* nest, float xstep, float xback, float ystep, float yback) {
  const zexportcontext context(doc, nullptr);
  const zsize_tag e = untranslatedextent(nest);
  const float cx = -(e.xmin + e.xmax), cy = -(e.ymin + e.ymax);
  const bool tx = nest->xturn[0] != 0, ty = nest->yturn[0] != 0;
  nest->xstep = xstep + nest->basex - (tx ? cx : 0.0f);
  nest->xbackstep = nest->basex - xback - (tx ? cx : 0.0f);
  nest->ystep = ystep + nest->basey - (ty ? cy : 0.0f);
  nest->ybackstep = nest->basey - yback - (ty ? cy : 0.0f);
  nestpattern(doc != nullptr ? doc : getcurdoc(), nest, 0.0f);
}

// Returns how many copies were made. The first command that fails ends the loop, and the copies
// before it stay.
int imakenest(zdoc_tag* doc, zview_tag* view, znestrecord* nest, zplothints* hints) {
  if (doc == nullptr || nest == nullptr) return 0;
  // Without a view of its own: the one current may show another document.
  const zexportcontext context(doc, view);
  zview_tag* v = view;
  zplothints* saved = v != nullptr ? v->hintsref : nullptr;
  if (v != nullptr && hints != nullptr) v->hintsref = hints;
  const float unit = doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
  ztransform_tag back;
  const ztransform_tag& t = nest->transform;
  // LCOPY places a copy relative to the one-up it names, so the one-up's transform is taken out of
  // each copy's.
  inverttrans(t.tx, t.ty, t.m11, t.m12, t.m21, t.m22, &back);
  runcommandtext("BEGINUNDO");
  int made = 0;
  for (int k = 0; k < nest->count && k < kNestCopies; ++k) {
    if (nest->selected[k] == 0) continue;
    ztransform_tag rel;
    iaddtrans_impl(back, nest->copies[k].transform, &rel);
    const float len = std::hypot(rel.m11, rel.m21);
    // With both entries near zero atan2 has no direction to give, so a quarter turn is used.
    // Negative angles are brought up by a full turn: a half turn that comes out as -180 is written
    // as 180.
    double angle = len < 1e-6f ? 1.5707963267948966 : std::atan2(static_cast<double>(rel.m21), rel.m11);
    if (angle < 0.0) angle += 6.283185307179586;
    const double degrees = angle * 57.29577951308232;
    char line[400];
    if (unit == 1.0f)
      std::snprintf(line, sizeof line, "LCOPY %s POS %8.4f %8.4f ROTATE %5.3f", nest->reftext, rel.tx / unit,
                    rel.ty / unit, degrees);
    else
      std::snprintf(line, sizeof line, "LCOPY %s POS %8.6f %8.6f ROTATE %5.3f", nest->reftext, rel.tx / unit,
                    rel.ty / unit, degrees);
    char logged[460];
    std::snprintf(logged, sizeof logged, "LOGGEOM '%s'", line);
    runcommandtext(logged);
    if (!msgok()) break;
    ++made;
  }
  // The failure's message code is put aside so that ENDUNDO runs with a clear message and closes
  // the undo step in every case; it is then put back for the caller to see.
  char code[6];
  std::memcpy(code, gwork->messagecode, 6);
  clearmsg();
  runcommandtext("ENDUNDO");
  if (code[0] != ' ') std::memcpy(gwork->messagecode, code, 6);
  if (v != nullptr && hints != nullptr) v->hintsref = saved;
  return made;
}

// Gives the caller a list of its own, which it must delete; null when there is no design, no root
// section or no line found.
zitem* copydesignlines(zdoc_tag* design) {
  if (design == nullptr || design->rootsection == nullptr) return nullptr;
  // A design of such a layout keeps its outline in the type range too.
  const zdoc_tag* owner = design->docchaintop != nullptr ? design->docchaintop : design;
  const bool six = design->docmode == 6 || owner->docmode == 6;
  zenviron env{};
  initenviron(design, design->rootsection, &env);
  zitem* head = nullptr;
  // Rule 199 is searched only when rule 1 yields no lines. The type range filter would be the same
  // on a second pass, so that case stops after one.
  for (int pass = 0; pass < 2 && head == nullptr; ++pass) {
    zseldata filter{};
    if (six)
      makeseltyperange(&filter, 0);
    else
      makerulefilter(&filter, pass == 0 ? 1 : 199, false);
    zsearch* s = nullptr;
    startnearsearch(&env, nullptr, 0.005f, &filter, 0, nullptr, 1, &s);
    zitem* item = nullptr;
    zitem* tail = nullptr;
    while (s != nullptr) {
      nextnearitem(&s, &item);
      if (item == nullptr) break;
      // Each found item belongs to this loop: lines and curves are linked into the result, and
      // anything else must be deleted here.
      if (item->type == ITEM_LINE || item->type == ITEM_BEZIER) {
        item->next = nullptr;
        if (head == nullptr)
          head = item;
        else
          tail->next = item;
        tail = item;
      } else {
        ideleteitem_impl(&item);
      }
    }
    idelseldata_impl(&filter);
    if (six) break;
  }
  clearmsg();
  if (six && head != nullptr) {
    // Such a design's outline lines lie over one another: the covered
    // parts go before the lines are drawn.
    zdoc_tag* holder = getcurdoc() != nullptr ? getcurdoc() : design;
    // The tree is only scratch, so undo recording is off while it is filled and trimmed, then
    // returns to its former state.
    const uint8_t recording = holder->undo.recording;
    holder->undo.recording = 0;
    zitemtree* temp = nullptr;
    // The items now belong to the tree, and the overlap check may remove some, so the old head
    // must not be used again; the list is gathered afresh from the tree.
    treeadditems(holder, head, 0, &temp);
    head = nullptr;
    if (temp != nullptr) {
      checkoverlapdefault(temp, temp, 0.05f);
      clearmsg();
      zitem* gathered[2] = {nullptr, nullptr};
      flattentree(temp, gathered);
      if (gathered[1] != nullptr) gathered[1]->next = nullptr;
      releasetree(&temp);
      head = gathered[0];
    }
    holder->undo.recording = recording;
  }
  return head;
}

namespace {

// How far past the one-up's far edge (x or y) the n-th copy along the row
// (alongx) or up the column reaches, plain and as the partner moves it.
void reach(const znestrecord* nest, int n, bool alongx, float* plain, float* partner) {
  // The same stepping as in nestpattern: whole periods for even n, plus the partner step for odd
  // n. With steps 10 and -12, n = 3 gives 22 + 10 = 32.
  const float p = alongx ? nest->xstep - nest->xbackstep : nest->ystep - nest->ybackstep;
  float d = static_cast<float>(n / 2) * p, shift = 0.0f;
  bool turned = false;
  if (n % 2 == 1) {
    d += alongx ? nest->xstep : nest->ystep;
    shift = alongx ? nest->xpartnershifty : nest->ypartnershiftx;
    turned = (alongx ? nest->xturn[0] : nest->yturn[0]) != 0;
  }
  const znestcopy a = alongx ? placecopy(nest, nest->transform, d, shift, turned)
                             : placecopy(nest, nest->transform, shift, d, turned);
  // Carries the copy over to the partner row or column. Only the shift along the measured axis
  // matters, so the other one is left at 0.
  const znestcopy b = alongx ? placecopy(nest, a.transform, nest->ypartnershiftx, 0.0f, nest->yturn[0] != 0)
                             : placecopy(nest, a.transform, 0.0f, nest->xpartnershifty, nest->xturn[0] != 0);
  const float edge = alongx ? nest->extent.xmax : nest->extent.ymax;
  *plain = (alongx ? a.extent.xmax : a.extent.ymax) - edge;
  *partner = (alongx ? b.extent.xmax : b.extent.ymax) - edge;
}

}  // namespace

// Selects the copies between the one-up and the dragged point and returns their outlines as a list
// the caller must delete. dragcounts works both ways: on entry the first two fix the copies across
// and up, with 0 or less following the point; on return they hold the counts found. As those are
// at least 1, a caller that wants to follow the point must zero them before each call.
zitem* idragnest_impl(znestrecord* nest, float* point, float* anchor) {
  if (nest == nullptr || point == nullptr) return nullptr;
  const int a = nest->dragcounts[0], b = nest->dragcounts[1];
  nest->dragcounts[0] = nest->dragcounts[1] = nest->dragcounts[2] = 1;
  const float px = nest->xstep - nest->xbackstep, py = nest->ystep - nest->ybackstep;
  float g = 0.0f, f = 0.0f, l = 0.0f, m = 0.0f;
  // The counts take in the one-up itself: the a-th copy of the row is the
  // (a - 1)-th one beside it.
  if (a > 0) reach(nest, a - 1, true, &g, &f);
  if (b > 0) reach(nest, b - 1, false, &l, &m);
  const zsize_tag& e = nest->extent;
  zsize_tag w{};
  float ax = 0.0f, ay = 0.0f;
  // The side of the one-up's centre the point lies on sets the direction, and the anchor becomes
  // the opposite corner. The 0.1 margin lets copies that end exactly on the limit pass the strict
  // tests below.
  if (point[0] > nest->centre.x) {
    w.xmin = e.xmin - 0.1f;
    w.xmax = a <= 0 ? point[0] + 0.1f : e.xmax + std::max(g, f) + 0.1f;
    ax = e.xmin;
  } else {
    // Taking a - 1 periods off the forward reach gives the backward one: for a = 2 with steps 10
    // and -12, 10 - 22 = -12; for a = 3, 22 - 44 = -22.
    w.xmin = a <= 0 ? point[0] - 0.1f : e.xmin + std::min(g, f) - static_cast<float>(a - 1) * px - 0.1f;
    w.xmax = e.xmax + 0.1f;
    ax = e.xmax;
  }
  if (point[1] > nest->centre.y) {
    w.ymin = e.ymin - 0.1f;
    w.ymax = b <= 0 ? point[1] + 0.1f : e.ymax + std::max(l, m) + 0.1f;
    ay = e.ymin;
  } else {
    w.ymin = b <= 0 ? point[1] - 0.1f : e.ymin + std::min(l, m) - static_cast<float>(b - 1) * py - 0.1f;
    w.ymax = e.ymax + 0.1f;
    ay = e.ymax;
  }
  if (anchor != nullptr) {
    anchor[0] = ax;
    anchor[1] = ay;
  }
  zitem* lines = copydesignlines(nest->design);
  zitem* head = nullptr;
  for (int k = 0; k < nest->count && k < kNestCopies; ++k) {
    const znestcopy& c = nest->copies[k];
    const float midx = (c.extent.xmin + c.extent.xmax) * 0.5f, midy = (c.extent.ymin + c.extent.ymax) * 0.5f;
    // Partners may stand sideways of the one-up's column or row, so there the middle decides
    // across that direction. With the window ending at 10.1, a column copy covering 3 to 13 still
    // counts, since its middle is 8. Other copies must lie wholly inside.
    const bool inx = c.kind == 2 ? (midx > w.xmin && midx < w.xmax) : (c.extent.xmin > w.xmin && c.extent.xmax < w.xmax);
    const bool iny = c.kind == 1 ? (midy > w.ymin && midy < w.ymax) : (c.extent.ymin > w.ymin && c.extent.ymax < w.ymax);
    nest->selected[k] = inx && iny ? 1 : 0;
    if (nest->selected[k] == 0) continue;
    // Every selected copy gets its own duplicate of the lines, as the transform changes them in
    // place; the untransformed set is deleted after the loop.
    zitem* copy = icopyitemlist_impl(lines, nullptr);
    itransitemlist_impl(&c.transform, copy);
    iappitemlist_impl(copy, &head);
    if (c.kind == 1) ++nest->dragcounts[0];
    if (c.kind == 2) ++nest->dragcounts[1];
    ++nest->dragcounts[2];
  }
  idelitemlist_impl(&lines);
  return head;
}

zitem* idragnest(zdoc_tag* doc, znestrecord* nest, float* point, float* anchor) {
  const zexportcontext context(doc, nullptr);
  return idragnest_impl(nest, point, anchor);
}

// Dimension previews, drags and the re-measuring after a change of units.
#include "core/style/dimpreviews.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/geom/autodim.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/style/dimdraw.h"
#include "core/style/dimfields.h"
#include "core/style/dimfit.h"
#include "core/style/dimlayout.h"
#include "core/style/dimsettings.h"
#include "core/style/fonts.h"
#include "korvid/context.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDeg = 0.01745329f;
constexpr int kHiddenClass = 99;

// The box is inside out, minimum above maximum, so the first union with a real box simply takes
// that box over. A box that still has xmin above xmax at the end therefore means nothing was
// added.
zsize_tag emptyextent() { return zsize_tag{1e10f, -1e10f, 1e10f, -1e10f}; }

float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Coincident points yield the zero vector instead of a division by zero. Callers that multiply by
// it get no displacement, and a dot product with it is 0, so it never passes a test for parallel
// directions.
zcoord_tag unit(zcoord_tag a, zcoord_tag b) {
  const float d = dist(a, b);
  return d > 0.0f ? zcoord_tag{(b.x - a.x) / d, (b.y - a.y) / d} : zcoord_tag{0.0f, 0.0f};
}

// The tolerance is absolute, so a scale of 1.004 still counts as metric while 25.4 does not.
bool metric(const zdoc_tag* doc) { return std::fabs(doc->unitscale - 1.0f) <= 0.005f; }

// The document's default text angle: 999 along the dimension, 1002 across
// it, both kept readable.
void applydefaultangle(const zdoc_tag* doc, zdimitem* dim) {
  // Any other value leaves the angle the caller has set. Since 999 and 1002 are codes and not
  // degrees, this must run after rot has been converted to radians, or the converted code would
  // stay as the angle. The measured points must be in place too, because the angle is taken from
  // the dimension itself.
  const float rot = doc->propdefaults.dim.rot;
  if (std::fabs(rot - 999.0f) < 0.5f) dim->cell.angle = readabledimangle(dim);
  else if (std::fabs(rot - 1002.0f) < 0.5f) dim->cell.angle = readabledimangle(dim) - kPi / 2;
}

// Radius and diameter kinds share the default branch, where extend and at have the same effect.
// The extension length in the flags matters for the distance and angular kinds alone.
void layoutbykind(zdoc_tag* doc, zdimitem* d, zcoord_tag anchor, const zdimlayoutflags& flags) {
  switch (d->type) {
    case ITEM_DIM1: placedistdimcore(doc, anchor, d, 1, false, flags, false, false, false); break;
    case ITEM_DIM2: placeangledimcore(doc, anchor, d, 1, false, flags, false, false); break;
    default: placeradiusdimcore(doc, anchor, 1, d, flags.extend || flags.at, flags.posgiven); break;
  }
}

// Every item below the node (section contents entered, includes not).
template <class F>
void foritems(zitemtree* node, F fn) {
  // The explicit stack replaces recursion, so deep trees cannot exhaust the call stack. The right
  // child is pushed first and the left one is thus visited first, which keeps the items in tree
  // order.
  std::vector<zitemtree*> stack{node};
  while (!stack.empty()) {
    zitemtree* n = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr) fn(n);
      continue;
    }
    if (n->header != nullptr && n->header->placement != nullptr) continue;
    stack.push_back(n->right);
    stack.push_back(n->left);
  }
}

// This range test depends on the four dimension types having consecutive numbers.
bool isdim(const zitem* item) { return item->type >= ITEM_DIM1 && item->type <= ITEM_DIM4; }

}  // namespace

zsize_tag igetdimlines_impl(zsize_tag* extent, zdoc_tag* doc, zview_tag* view, zcoord_tag p1, zcoord_tag p2,
                       zcoord_tag q1, zcoord_tag q2, float anchorx, float anchory, int kind, int variant,
                       bool flag, float size, zitem** out) {
  *out = nullptr;
  *extent = emptyextent();
  // This return comes before the view is set. From here on every path must run through the cleanup
  // at the end, because the current document and view are reset there.
  if (doc == nullptr || kind < ITEM_DIM1 || kind > ITEM_DIM4) return *extent;
  isetcurrdocview(doc, view);
  zitem* item = nullptr;
  allocitem(&item, kind);
  zdimitem* d = static_cast<zdimitem*>(item);
  zdimpoints& p = d->pts;
  p.kind = static_cast<int16_t>(kind);
  p.a = p1;
  p.b = p2;
  // For distance dimensions with variant 0 or more the feet start on the measured points, and q1
  // is no point: its x holds an angle in radians, used for the projection and the alignment below.
  if (kind == ITEM_DIM1 && variant >= 0) {
    p.g = p1;
    p.h = p2;
  } else {
    p.g = q1;
    p.h = q2;
  }
  // The scale is a divisor below, so zero and negative values are replaced by 1.
  const float u = doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
  if (kind == ITEM_DIM2) {
    float a1, a2;
    // A negative variant means an angle from three points, with q1 as the vertex and p1 and p2 on
    // its sides. Otherwise the sides are the two lines p1 to q1 and p2 to q2.
    if (variant < 0) {
      a1 = std::atan2(p1.y - q1.y, p1.x - q1.x);
      a2 = std::atan2(p2.y - q1.y, p2.x - q1.x);
    } else {
      a1 = std::atan2(q1.y - p1.y, q1.x - p1.x);
      a2 = std::atan2(q2.y - p2.y, q2.x - p2.x);
    }
    float diff = std::fabs(a1 - a2);
    if (diff > kPi) diff -= kPi;
    d->value = diff / kDeg;
  } else if (kind == ITEM_DIM1) {
    if (variant != 0) {
      d->value = dist(p1, p2) / u;
    } else {
      // Variant 0 measures along the direction q1.x and not between the points. With p1 (0, 0), p2
      // (30, 40), angle 0 and scale 1 the value is 30, where the other variants give 50.
      const float c = std::cos(q1.x), s = std::sin(q1.x);
      d->value = std::fabs((p2.x - p1.x) * c + (p2.y - p1.y) * s) / u;
    }
  } else {
    d->value = dist(p2, q2) * (kind == ITEM_DIM4 ? 2.0f : 1.0f) / u;
  }
  const zdimprops& defaults = doc->propdefaults.dim;
  d->cell.size = size;
  d->cell.angle = defaults.rot * kDeg;
  d->cell.slant = 0.0f;
  setdimtextpos(d, zcoord_tag{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2});
  // The fallback is set beforehand so that the number is defined whatever the lookup finds. Its
  // message is cleared because the msgok() tests below must reflect just the format, text and
  // layout steps.
  int16_t fontnumber = kFallbackFontNumber;
  findfontnumber(doc, defaults.fontfile, defaults.fontname, &fontnumber);
  clearmsg();
  d->typecode = fontnumber;
  const bool m = metric(doc);
  const char letter = m ? 'D' : (defaults.format != 0 ? defaults.format : 'D');
  applydimformat(doc, letter, m ? defaults.mmdec : defaults.ndec, 0, d);
  dimheadtype(d) = defaults.headtype;
  dimheadclass(d) = defaults.headsize;
  dimswidth(d) = m ? defaults.mwidth : defaults.width;
  dimrounding(d) = defaults.rndval;
  // Position type 2 shows the text alone, which is why variant -2 is honoured for distance
  // dimensions and the other kinds keep the default.
  dimpostype(d) = kind == ITEM_DIM1 && variant == -2 ? int16_t{2} : defaults.postype;
  dimunits(d) = m ? 2 : 1;
  // The text depends on value, font, size, format, rounding and units, so it is measured after all
  // of them are set and before the layout needs its box.
  if (msgok()) remeasuredimtext(doc, d);
  const zcoord_tag anchor{anchorx, anchory};
  if (msgok()) {
    if (kind == ITEM_DIM1) {
      if (variant >= 0) aligndistdim(d, flag, q1.x);
      applydefaultangle(doc, d);
      zdimlayoutflags f;
      f.posgiven = flag;
      f.extend = true;
      f.reverse = variant == -3;
      f.extlen = defaultdimextlen(doc);
      placedistdimcore(doc, anchor, d, 4, !flag, f, false, false, false);
    } else if (kind == ITEM_DIM2 && variant < 0) {
      // The second point is projected onto the circle around q1 through p1, so that both ends of
      // the arc lie at one radius. With q1 (0, 0), p1 (10, 0) and p2 (0, 3) the radius is 10, p.b
      // becomes (0, 10) and the text goes to about (7.07, 7.07).
      const float radius = dist(p1, q1);
      const zcoord_tag u2 = unit(q1, p2);
      p.b = {q1.x + u2.x * radius, q1.y + u2.y * radius};
      const float a1 = std::atan2(p1.y - q1.y, p1.x - q1.x);
      const float a2 = std::atan2(u2.y, u2.x);
      float mid = (a1 + a2) / 2;
      // When the angles lie on both sides of the jump at pi, their mean points away from the arc.
      // For 3.0 and -3.0 the mean is 0, and adding pi brings it back between the two sides.
      if (std::fabs(a1 - a2) > kPi) mid += kPi;
      setdimtextpos(d, zcoord_tag{q1.x + radius * std::cos(mid), q1.y + radius * std::sin(mid)});
      applydefaultangle(doc, d);
      textfitcheck(doc, d, 2, q1, radius, a1, a2);
    } else if (kind == ITEM_DIM2) {
      if (!angledimfrompoints(p1, q1, m ? defaults.msize : defaults.size, p2, q2, variant, d)) {
        // Setting a message sends this case through the same path as a failed layout, so the
        // caller gets an empty list.
        setmsg("UIDZER");
      } else {
        applydefaultangle(doc, d);
        zdimlayoutflags f;
        f.extend = true;
        f.extlen = defaultdimextlen(doc);
        placeangledimcore(doc, anchor, d, 1, true, f, false, false);
      }
    } else {
      applydefaultangle(doc, d);
      placeradiusdimcore(doc, anchor, 4, d, true, false);
    }
  }
  if (msgok()) {
    // The caller receives the exploded pieces; the working item stays with this function and is
    // deleted below whether or not the layout worked.
    explodeitem(d, out);
    if (!msgok()) idelitemlist_impl(out);
  }
  // A preview that cannot be laid out is simply not shown: its code is
  // dropped so the tool goes on with the next cursor position.
  if (!msgok()) {
    clearmsg();
    idelitemlist_impl(out);
  } else if (*out != nullptr) {
    itemlistextent(*out, extent);
  }
  ideleteitem_impl(&item);
  freedimlines(doc);
  isetcurrdocview(nullptr, nullptr);
  return *extent;
}

float dragdimoffset(zdoc_tag* doc, zdimitem* dim, zcoord_tag point) {
  if (dim->type != ITEM_DIM1 && dim->type != ITEM_DIM2) return 0.0f;
  zdimpoints& p = dim->pts;
  // The offset is signed and runs along the present extension line from a to g, so dragging to the
  // other side of the measured point turns it negative.
  const zcoord_tag d1 = unit(p.a, p.g);
  float offset = (point.x - p.a.x) * d1.x + (point.y - p.a.y) * d1.y;
  zcoord_tag d2 = d1;
  if (dim->type == ITEM_DIM2) {
    d2 = unit(p.b, p.h);
    // The feet of an angular dimension move along two different directions. Averaging the two
    // projections gives both the same distance from their measured points.
    offset = ((point.x - p.b.x) * d2.x + (point.y - p.b.y) * d2.y + offset) / 2;
  }
  const float half = dim->cell.size / 2;
  // The minimum keeps the sign, so the dimension stays on the side it was dragged to. With text
  // size 5 an offset of -1 becomes -2.5, and an offset of exactly 0 becomes +2.5.
  if (std::fabs(offset) < half) offset = offset < 0.0f ? -half : half;
  p.g = {p.a.x + d1.x * offset, p.a.y + d1.y * offset};
  // For a distance dimension d2 equals d1, so both extension lines stay parallel and equally long
  // before they are fitted.
  p.h = {p.b.x + d2.x * offset, p.b.y + d2.y * offset};
  fitextlines(doc, dim, dimextgap(doc, dim->cell.size), 0);
  return offset;
}

int igetupddimdrag_impl(zdoc_tag* doc, zview_tag* view, zitemtree* node, zcoord_tag point, int mode, zitem** out,
                   float* angle) {
  *out = nullptr;
  *angle = 1e10f;
  if (doc == nullptr || node == nullptr) return 0;
  isetcurrdocview(doc, view);
  zitem* tail = nullptr;
  std::vector<zcoord_tag> dirs;
  foritems(node, [&](zitemtree* n) {
    // Once a dimension has failed, the pending message makes the walk pass over all that follow.
    if (!msgok() || !isdim(n->item)) return;
    zitem* copy = icopyitem_impl(n->item);
    // The copied link would still point into the original's chain; the copies are linked to one
    // another further down.
    copy->next = nullptr;
    zdimitem* d = static_cast<zdimitem*>(copy);
    zdimlayoutflags f;
    f.extlen = defaultdimextlen(doc);
    if (mode == 1) {
      setdimtextpos(d, point);
      // This flag tells the layout that the text position is given, so the point set just before
      // is meant to hold.
      f.posgiven = true;
      layoutbykind(doc, d, point, f);
    } else if (mode == 2) {
      f.extend = true;
      layoutbykind(doc, d, point, f);
    } else if (mode == 3 && d->type <= ITEM_DIM3) {
      dragdimoffset(doc, d, point);
      const zdimpoints& p = d->pts;
      zcoord_tag dir = unit(p.a, p.b);
      // With the measured points and the feet both coinciding there is no line to take a direction
      // from. The perpendicular to the extension line serves instead: an extension line along (0,
      // 1) gives (-1, 0).
      if (dist(p.a, p.b) < 0.005f && dist(p.g, p.h) < 0.005f) {
        const zcoord_tag v = unit(p.a, p.g);
        dir = {-v.y, v.x};
      }
      dirs.push_back(dir);
    }
    // The copy joins the list even when its layout failed or the mode does not apply to its kind.
    // The list thus owns all copies, and the cleanup below frees them together.
    if (tail != nullptr) tail->next = copy;
    else *out = copy;
    tail = copy;
  });
  // One failure drops the whole set of copies, so the caller sees either all dimensions or none.
  if (!msgok()) {
    clearmsg();
    idelitemlist_impl(out);
    dirs.clear();
  }
  if (mode == 3 && !dirs.empty()) {
    bool parallel = true;
    for (const zcoord_tag& d : dirs)
      if (std::fabs(d.x * dirs[0].x + d.y * dirs[0].y) < 0.9999f) parallel = false;
    if (parallel) {
      float a = std::atan2(dirs[0].y, dirs[0].x);
      // atan2 returns values down to -pi, so negative ones are shifted by a full turn: -pi/2
      // becomes 3 pi/2.
      if (a < 0.0f) a += 2.0f * kPi;
      *angle = a;
    }
  }
  freedimlines(doc);
  isetcurrdocview(nullptr, nullptr);
  return 0;
}

namespace {

void adddirty(zboxnode** dirty, const zsize_tag& box) {
  if (dirty == nullptr) return;
  for (zboxnode* b = *dirty; b != nullptr; b = b->next) {
    if (!extentsoverlap(&b->box, &box)) continue;
    unionextent(&box, &b->box);
    // A box that has grown may now touch others in the list, so merging is repeated until a pass
    // reports no further merge. The starting value true is there just to enter the loop.
    for (bool merged = true; merged;) mergeboxlist(dirty, &merged);
    return;
  }
  zboxnode* n = allocboxnode();
  n->box = box;
  n->next = *dirty;
  *dirty = n;
}

// The margin gives even a flat horizontal or vertical extent some area on the dirty list.
zsize_tag grown(zsize_tag e) {
  e.xmin -= 0.005f;
  e.xmax += 0.005f;
  e.ymin -= 0.005f;
  e.ymax += 0.005f;
  return e;
}

// Nodes without a header are plain tree nodes and are not skipped. Classes 1001 to 1999 are colour
// groups, skipped only when their stroke is above zero.
bool skippedsection(const zitemtree* n) {
  if (n->header == nullptr) return false;
  const int c = n->header->classcode;
  return c == kHiddenClass || c == 11 || c == 992 || (c >= 1001 && c <= 1999 && n->header->stroke > 0);
}

}  // namespace

bool iupddimvalue_impl(zdoc_tag* doc, zview_tag* view, zitemtree* node, zboxnode** dirty) {
  if (doc == nullptr || node == nullptr) return false;
  (void)view;
  bool changed = false;
  const float u = doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
  struct zentry {
    zitemtree* section;
    int number;
  };
  // Items are collected first and replaced afterwards, because replacing one changes the very tree
  // this walk goes through. What is kept is the section and item number, not the leaf.
  std::vector<zentry> found;
  std::vector<std::pair<zitemtree*, zitemtree*>> stack{{node, node}};
  while (!stack.empty()) {
    auto [n, section] = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    if (n->kind == TREE_LEAF) {
      const zitem* it = n->item;
      // Angular dimensions are left out since an angle does not depend on the document's units.
      if (it != nullptr && (it->type == ITEM_DIM1 || it->type == ITEM_DIM3 || it->type == ITEM_DIM4) &&
          static_cast<const zdimitem*>(it)->vals[1] == 0)
        found.push_back({section, n->firstnum});
      continue;
    }
    if (n->header != nullptr) {
      // The class test spares the starting node, so a call made directly on a hidden section still
      // updates its contents. The test for placement applies to the starting node as well.
      if (n->header->placement != nullptr || (n != node && skippedsection(n))) continue;
      section = n;
    }
    stack.push_back({n->right, section});
    stack.push_back({n->left, section});
  }
  for (const zentry& e : found) {
    // Leaves are looked up again: a replaced item brings a new leaf.
    zitemtree* leaf = nullptr;
    finditembynum(e.section, e.number, &leaf);
    if (leaf == nullptr || leaf->kind != TREE_LEAF || leaf->item == nullptr) continue;
    zitem* copy = icopyitem_impl(leaf->item);
    copy->next = nullptr;
    zdimitem* d = static_cast<zdimitem*>(copy);
    zsize_tag before;
    // The old extent must be taken before the copy is laid out again, since the area the dimension
    // leaves has to be redrawn too.
    dimensionextent(d, &before);
    const float h = dimheadlen(d);
    // Both e values must lie between 2.2 and 1.6 head lengths below zero, with a small margin. For
    // h = 5 that is the range -11.005 to -7.995, and such a dimension is laid out with free
    // placement again.
    const auto within = [h](float v) { return v > -(2.2f * h + 0.005f) && v < -(1.6f * h - 0.005f); };
    const bool free = dimpostype(d) == 2 || (within(d->pts.e1) && within(d->pts.e2));
    float value = d->type == ITEM_DIM1 ? dist(d->pts.a, d->pts.b) : dist(d->pts.h, d->pts.b);
    if (d->type == ITEM_DIM4) value *= 2.0f;
    // A distance of 50.8 at detail scale 1 in a document with unit scale 25.4 becomes 2. The
    // detail scale is looked up from the item's own section.
    d->value = value * sectiondetailscale(doc, e.section) / u;
    char letter = 'D';
    int digits = 2, second = 0;
    defaultdimformat(doc, &letter, &digits, &second);
    applydimformat(doc, letter, digits, 0, d);
    if (msgok()) remeasuredimtext(doc, d);
    if (msgok()) {
      zdimlayoutflags f;
      f.extlen = defaultdimextlen(doc);
      if (d->type == ITEM_DIM1) placedistdimcore(doc, d->pts.a, d, 1, free, f, false, false, false);
      else placeradiusdimcore(doc, d->pts.a, 1, d, false, false);
    }
    // On failure the tree still holds the old item, so dropping the copy leaves the design as it
    // was and the remaining dimensions are still tried.
    if (!msgok()) {
      clearmsg();
      ideleteitem_impl(&copy);
      continue;
    }
    zsize_tag after;
    dimensionextent(d, &after);
    zenviron env;
    initenviron(doc, e.section, &env);
    // The copy is handed over to the tree here and is not freed by this function afterwards.
    replaceitem(copy, &env);
    zsize_tag box = grown(before);
    const zsize_tag a = grown(after);
    unionextent(&a, &box);
    adddirty(dirty, box);
    changed = true;
  }
  freedimlines(doc);
  return changed;
}

std::vector<zsidedim> ichecksidedims(const zitem* chain) {
  std::vector<zsidedim> records;
  if (chain == nullptr) return records;
  // For an arc the tangent at its start is the radius turned by a quarter, in the direction of the
  // sweep. Centre (0, 0), start (10, 0) and a positive sweep give (0, 1). An item that is no line
  // gives the x direction.
  const auto tangent = [](const zitem* item) {
    if (item->type != ITEM_LINE) return zcoord_tag{1.0f, 0.0f};
    const zgeomline& g = asline(item)->geom;
    if (g.radius <= 0.0f) return unit(zcoord_tag{g.startx, g.starty}, zcoord_tag{g.endx, g.endy});
    const zcoord_tag r = unit(zcoord_tag{g.centrex, g.centrey}, zcoord_tag{g.startx, g.starty});
    return g.sweep >= 0.0f ? zcoord_tag{-r.y, r.x} : zcoord_tag{r.y, -r.x};
  };
  const zcoord_tag t = tangent(chain);
  // Groups of consecutive texts.
  int groups = 0;
  float w = 0.0f;
  for (const zitem* it = chain, *prev = nullptr; it != nullptr; prev = it, it = it->next) {
    if (it->type == ITEM_TEXT && (prev == nullptr || prev->type != ITEM_TEXT)) {
      ++groups;
      // The size is overwritten at the start of each group, so the last group's size serves as w
      // for all records and thresholds.
      w = static_cast<const ztextitem*>(it)->cell.size;
    }
  }
  if (groups < 2) {
    records.resize(static_cast<size_t>(groups));
    return records;
  }
  // Each group closed by a perpendicular line leaves three items on the
  // result chain: its record (a blank line item), its texts gathered into
  // one text centred on their extent, and the closing line.
  struct zgroup {
    zsidedim::ztextptr text;
    zcoord_tag before, after;
  };
  std::vector<zgroup> found;
  int resultitems = 0;
  const zitem* firstparallel = nullptr;
  zcoord_tag lastparallelend{};
  const zitem* pendingfirst = nullptr;
  std::string pendingtext;
  zsize_tag pendingextent = emptyextent();
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    if (it->type == ITEM_TEXT) {
      zsize_tag e;
      iitemextent_impl(it, &e);
      unionextent(&e, &pendingextent);
      // The first text of a group supplies the font and other attributes of the gathered text;
      // later ones add just their characters and their extent.
      if (pendingfirst == nullptr) pendingfirst = it;
      else pendingtext += "{NL}";
      pendingtext += longstrtext(static_cast<const ztextitem*>(it)->text);
      continue;
    }
    if (it->type != ITEM_LINE) continue;
    const zgeomline& g = asline(it)->geom;
    const zcoord_tag a{g.startx, g.starty}, b{g.endx, g.endy};
    const float c = std::fabs(unit(a, b).x * t.x + unit(a, b).y * t.y);
    // The value c is the cosine between the line's chord and the chain's direction. Above 0.999 is
    // within about 2.6 degrees of parallel, and below 0.001 is practically perpendicular. Parallel
    // lines no longer than the text size are ignored.
    if (c > 0.999f && g.length > w) {
      if (firstparallel == nullptr) firstparallel = it;
      lastparallelend = b;
    } else if (c < 0.001f && firstparallel != nullptr && pendingfirst != nullptr) {
      zitem* copy = icopyitem_impl(pendingfirst);
      copy->next = nullptr;
      auto* text = static_cast<ztextitem*>(copy);
      text->justify = 4;
      text->cell.anchorx = (pendingextent.xmin + pendingextent.xmax) / 2;
      text->cell.anchory = (pendingextent.ymin + pendingextent.ymax) / 2;
      text->cell.width = pendingextent.xmax - pendingextent.xmin;
      text->cell.height = pendingextent.ymax - pendingextent.ymin;
      setlongstr(&text->text, pendingtext.c_str(), static_cast<int>(pendingtext.size()));
      // Ownership of the copy passes to the group here, so the early return below frees it without
      // further code.
      found.push_back({zsidedim::ztextptr(copy), lastparallelend, a});
      resultitems += 3;
      pendingfirst = nullptr;
      pendingtext.clear();
      pendingextent = emptyextent();
    }
  }
  // The chain counts as understood only if each group was closed by its own line. With three
  // groups and two closed the sum is 6 and not 9, and the caller gets three blank records.
  if (resultitems != 3 * groups) {
    records.resize(static_cast<size_t>(groups));
    return records;
  }
  // The pointer cannot be null here: at least two groups were closed, and closing one requires an
  // earlier parallel line.
  const zgeomline& first = asline(firstparallel)->geom;
  const zcoord_tag firststart{first.startx, first.starty};
  int k = 0;
  bool all = true;
  for (zgroup& g : found) {
    zsidedim r;
    r.size = w;
    r.before = g.before;
    r.after = g.after;
    const auto* text = static_cast<const ztextitem*>(g.text.get());
    const zcoord_tag centre{text->cell.anchorx, text->cell.anchory};
    const zcoord_tag mid{(g.before.x + g.after.x) / 2, (g.before.y + g.after.y) / 2};
    r.moved = dist(centre, mid) > w ? 1 : 0;
    r.proposed = centre;
    if (r.moved != 0) {
      ++k;
      const float along = (centre.x - firststart.x) * t.x + (centre.y - firststart.y) * t.y;
      // Labels past the middle of the first parallel line move back towards its start, the others
      // move forward. The step grows with the number of moved labels: with w = 3 the first shifts
      // by 6 and the second by 12.
      const float sign = along > first.length / 2 ? -1.0f : 1.0f;
      r.proposed = {centre.x + sign * 2.0f * static_cast<float>(k) * w * t.x,
                    centre.y + sign * 2.0f * static_cast<float>(k) * w * t.y};
    } else {
      all = false;
    }
    r.text = std::move(g.text);
    records.push_back(std::move(r));
  }
  if (all)
    for (zsidedim& r : records) r.moved = 0;
  return records;
}

// The pointer is a by-value parameter, so the delete routine may change it without touching the
// smart pointer that owns the item.
void zsidedim::zfreetext::operator()(zitem* item) const { ideleteitem_impl(&item); }

/*
 * Pairs each bridged cut line with a fold line it lies on, and tells later whether an item runs
 * along one of those pairs. buildpairgroups walks the section tree with collect, which sorts the
 * usable lines into cuts and folds. It then looks up fold extents in a grid and confirms a
 * candidate by geometry before copying the two lines into a group. The design's own lines are only
 * read; the groups hold copies. isongroupline works on the finished groups, so its item must be in
 * the same coordinates, that is, seen through the same side.
 */
#include "core/fold/pairgroups.h"

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "core/fold/extralines.h"
#include "core/fold/itemgrid.h"
#include "core/geom/chainpos.h"
#include "core/geom/listhelpers.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/style/ruletypes.h"

namespace {

constexpr float kTol = 0.005f;

bool bridged(const zlineitem* l) {
  if (l->bridge == nullptr) return false;
  zbridgedata rec{};
  copybridgedata(l->bridgekind, l->bridge, &rec);
  return rec.count > 0;
}

// A special rule folds by its generic rule.
bool foldcode(zdoc_tag* design, int code) {
  if (isfoldtype(code) != 0) return true;
  if (!isspecialcode(code)) return false;
  const zruletype* r = findruletype(design, code);
  return r != nullptr && r->gentype != kNoGenericType && isfoldtype(r->gentype) != 0;
}

// iprojpoint_impl may land beyond the ends, so pos, the distance from the start, is checked as
// well as the offset. Each axis has its own tolerance: 0.004 off in both x and y still passes.
bool onlinepoint(zcoord_tag p, const zgeomline& g) {
  zcoord_tag q{};
  float pos = 0.0f, dist = 0.0f;
  iprojpoint_impl(p, &g, &q, &pos, &dist);
  return std::isfinite(pos) && std::fabs(p.x - q.x) < kTol && std::fabs(p.y - q.y) < kTol && pos >= -kTol &&
         pos <= g.length + kTol;
}

// The cut lies along the fold: its ends and middle are on it.
bool liesalong(const zgeomline& cut, const zgeomline& fold) {
  // The test runs one way: a cut from 10 to 40 lies along a fold from 0 to 100, but not the
  // reverse. The middle is needed because a curved line can meet the fold at both ends and leave
  // it between them.
  zcoord_tag m{};
  ipointonline_impl(&cut, cut.length * 0.5f, &m);
  return onlinepoint({cut.startx, cut.starty}, fold) && onlinepoint({cut.endx, cut.endy}, fold) &&
         onlinepoint(m, fold);
}

struct zpaircandidates {
  std::vector<const zlineitem*> cuts, folds;
};

// skipped passes down, so a whole branch below a skipped section gives no lines. The code of the
// section first passed in is not tested, only those of its descendants.
void collect(zdoc_tag* design, zitemtree* section, bool skipped,
             const std::map<std::pair<const zitemtree*, int>, int>* chosen, zpaircandidates* out) {
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind == TREE_INCLUDE) return;
    if (n->kind != TREE_LEAF) {
      if (n->header == nullptr) return;
      const int cc = n->header->classcode;
      collect(design, n, skipped || skippedsection(cc) || printsection(cc) || cc == 908 || cc == 909, chosen,
              out);
      return;
    }
    const zitem* i = n->item;
    if (skipped || i == nullptr || i->type != ITEM_LINE) return;
    const zlineitem* l = asline(i);
    // Written as a negation so that a NaN length is rejected too.
    if (!(l->geom.length >= kTol) || !std::isfinite(l->geom.startx + l->geom.starty + l->geom.endx + l->geom.endy))
      return;
    const int code = l->typecode == 99 ? 1 : l->typecode;
    // A line is looked up by its section and number together, as the number alone does not name
    // it. An empty selection leaves nothing chosen, so no line gets through.
    if (chosen != nullptr && chosen->find({section, l->itemnum}) == chosen->end()) return;
    if (code == 1 && bridged(l)) {
      out->cuts.push_back(l);
    } else if (foldcode(design, code)) {
      out->folds.push_back(l);
    }
  });
}

}  // namespace

bool skippedsection(int code) { return code == 8 || code == 12 || code == 17 || code == 24 || code == 25; }
bool printsection(int code) { return (code >= 1001 && code <= 1999) || code == 992 || code == 907; }

zitemgroup* buildpairgroups(zdoc_tag* design, zitemtree* root, const ztransform_tag* side,
                            const zselection* selection) {
  if (design == nullptr || root == nullptr || design->docmode == 3) return nullptr;
  std::map<std::pair<const zitemtree*, int>, int> chosen;
  if (selection != nullptr)
    foreachrefnode(selection->refs, [&](const zselitemref&, zitemtree* section, int number, zitemtree*) {
      chosen.emplace(std::make_pair(static_cast<const zitemtree*>(section), number), 1);
    });
  zpaircandidates c;
  collect(design, root, false, selection != nullptr ? &chosen : nullptr, &c);
  zitemgroup* out = nullptr;
  if (c.cuts.empty() || c.folds.empty()) return out;
  // boxes runs parallel to c.folds, so an index from the grid serves both.
  std::vector<zsize_tag> boxes;
  boxes.reserve(c.folds.size());
  for (const zlineitem* f : c.folds) {
    zsize_tag b{};
    iitemextent_impl(f, &b);
    boxes.push_back(b);
  }
  zitemgrid grid(boxes);
  for (const zlineitem* cut : c.cuts) {
    zsize_tag cb{};
    iitemextent_impl(cut, &cb);
    for (const int k : grid.near(cb, kTol)) {
      const zsize_tag& b = boxes[k];
      if (cb.xmin > b.xmax + kTol || cb.xmax < b.xmin - kTol || cb.ymin > b.ymax + kTol || cb.ymax < b.ymin - kTol)
        continue;
      if (!liesalong(cut->geom, c.folds[k]->geom)) continue;
      zitem* first = icopyitem_impl(cut);
      first->next = nullptr;
      zitem* fold = icopyitem_impl(c.folds[k]);
      fold->next = nullptr;
      clearlistbridges(fold);
      first->next = fold;
      if (side != nullptr)
        for (zitem* i = first; i != nullptr; i = i->next) itranspitem_impl(side, i);
      zitemgroup* g = allocitemgroup();
      g->items = first;
      g->next = nullptr;
      // Measured after the transform, because isongroupline compares this extent with items in the
      // transformed coordinates.
      setgroupextent(g);
      appenditemgroup(g, &out);
      // The first fold that fits ends the search, so a cut is in one group at most. A fold can
      // serve several cuts, each group with its own copy.
      break;
    }
  }
  return out;
}

bool isongroupline(const zitemgroup* groups, const zitem* item) {
  if (groups == nullptr || item == nullptr || item->type != ITEM_LINE) return false;
  const zgeomline& g = asline(item)->geom;
  zcoord_tag m{};
  ipointonline_impl(&g, g.length * 0.5f, &m);
  if (!std::isfinite(m.x) || !std::isfinite(m.y)) return false;
  zsize_tag box{};
  iitemextent_impl(item, &box);
  for (const zitemgroup* p = groups; p != nullptr; p = p->next) {
    const zsize_tag& e = p->extent;
    if (box.xmin - kTol > e.xmax || box.xmax + kTol < e.xmin || box.ymin - kTol > e.ymax || box.ymax + kTol < e.ymin)
      continue;
    for (const zitem* i = p->items; i != nullptr; i = i->next) {
      if (i->type != ITEM_LINE) continue;
      zcoord_tag q{};
      float pos = 0.0f, dist = 0.0f;
      const zgeomline& l = asline(i)->geom;
      iprojpoint_impl(m, &l, &q, &pos, &dist);
      // The nearest point of the line itself, not of its extension.
      if (pos < 0.0f) q = {l.startx, l.starty};
      else if (pos > l.length) q = {l.endx, l.endy};
      if (std::fabs(m.x - q.x) < kTol && std::fabs(m.y - q.y) < kTol) return true;
    }
  }
  return false;
}

// Fold splitting, short folds, fold names, curved creases and stray folds
// of a new 3D design.
#include "core/fold/foldsplit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldvars.h"
#include "core/fold/itemgrid.h"
#include "core/fold/unfolded.h"
#include "core/geom/bezierexpand.h"
#include "core/geom/chainpos.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/listhelpers.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

// Both length limits use this value but treat it differently at the edge: a piece cut from a fold
// must be longer than 1.5 to stay, while dropshortfolds keeps a whole fold of exactly 1.5.
constexpr float kShortFold = 1.5f;

bool islinearc(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }

// The position of a point along the fold's items.
float positionalong(zfold* f, zcoord_tag p) {
  float pos = 0.0f;
  zcoord_tag q{};
  nearestitem(f->items, p, &q, &pos);
  return pos;
}

}  // namespace

// Everything derived from the items is computed afresh here, so call it again whenever a fold's
// chain changes. Ends at (0,0) and (3,4) give a length of 5 and a direction of (0.6, 0.8).
void setfoldgeometry(zfold* f) {
  zcoord_tag s{}, e{};
  chainends(f->items, &s, &e);
  f->start[0] = s.x;
  f->start[1] = s.y;
  f->end[0] = e.x;
  f->end[1] = e.y;
  f->line[0] = s.x;
  f->line[1] = s.y;
  f->line[2] = e.x;
  f->line[3] = e.y;
  const float l = std::hypot(e.x - s.x, e.y - s.y);
  // A closed or nearly closed chain has a chord under 0.005; its direction becomes zero instead of
  // a division by almost nothing.
  f->direction[0] = l >= 0.005f ? (e.x - s.x) / l : 0.0f;
  f->direction[1] = l >= 0.005f ? (e.y - s.y) / l : 0.0f;
  zcoord_tag m{};
  // The middle is taken halfway along the chain, not halfway along the chord, so on an arc it lies
  // on the curve itself.
  pointalongoffset(f->items, &m, listlength(f->items) * 0.5f, 0.0f);
  f->mid[0] = m.x;
  f->mid[1] = m.y;
  f->foldkind = static_cast<int16_t>(foldkindof(f->items));
  // This is the head of the fold's own chain, not a copy, so it goes stale if items is replaced
  // without another call.
  f->sourceitem = f->items;
}

namespace {

// The copy comes from malloc because fold names in this file are released with std::free.
char* dupname(const std::string& s) {
  char* n = static_cast<char*>(std::malloc(s.size() + 1));
  std::memcpy(n, s.c_str(), s.size() + 1);
  return n;
}

// The chain cut at the ascending positions; pieces in order.
std::vector<zitem*> cutchain(zitem* list, const std::vector<float>& at) {
  // Takes over the list and relinks its items into the pieces. Positions count from the start of
  // the whole chain, and offset is where the current item begins. One line of length 10 cut at 3
  // and 7 gives pieces of 3, 4 and 3.
  std::vector<zitem*> pieces;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  size_t k = 0;
  float offset = 0.0f;
  auto close = [&]() {
    if (head != nullptr) pieces.push_back(head);
    head = tail = nullptr;
  };
  for (zitem* i = list; i != nullptr;) {
    zitem* next = i->next;
    i->next = nullptr;
    for (;;) {
      const float len = asline(i)->geom.length;
      // A cut at the current item's start needs no splitting, only the end of the running piece.
      // Repeated positions are used up here too: after a cut at 5, a second 5 finds no open piece
      // and adds nothing.
      while (k < at.size() && !(at[k] > offset + 1e-4f)) {
        close();
        ++k;
      }
      // A cut within 1e-4 of the item's end is left for the next item's start, which avoids tiny
      // slivers. Items other than lines and arcs are not divided, so a cut inside one takes effect
      // at the joint after it.
      if (k < at.size() && at[k] < offset + len - 1e-4f && islinearc(i)) {
        zcoord_tag p{};
        ipointonline_impl(&asline(i)->geom, at[k] - offset, &p);
        // The copy is made while the item still has its full length. End 1 of the original and end
        // 2 of the copy then move to the cut, so the item keeps the first part and the copy goes
        // round the loop again for further cuts.
        zitem* rest = icopyitem_impl(i);
        setitemend(1, &p, i);
        setitemend(2, &p, rest);
        appenditemtail(i, &head, &tail);
        close();
        ++k;
        offset = at[k - 1];
        i = rest;
        continue;
      }
      appenditemtail(i, &head, &tail);
      offset += len;
      break;
    }
    i = next;
  }
  close();
  return pieces;
}

int designfoldcount(zdoc_tag* design, const zfolddesign* d) {
  if (design == nullptr) return 0;
  const std::string name = foldprefix(d->partnum) + "NFOLDS";
  float v = 0.0f;
  if (!varexists(design, name.c_str()) || getrealvarbyname(design, name.c_str(), &v) == 0 || !std::isfinite(v)) {
    clearmsg();
    return 0;
  }
  // The 0.1 guards against a stored count just under a whole number: 2.9999 gives 3, not 2.
  return static_cast<int>(v + 0.1f);
}

int restorefolds(zdoc_tag* design, zfolddesign* d) {
  if (design == nullptr || designfoldcount(design, d) <= 0) return 0;
  d->copynumber = d->partnum;
  const int n = restoredesignfolds(design, d);
  clearmsg();
  return n;
}

// slot points at the link that leads to the current fold, so the head of the list needs no special
// case. It moves on only past a kept fold; after a removal it already leads to the next one. The
// test is a plain function pointer, so lambdas given to it can't capture and must use arg.
void unlinkfree(zfolddesign* d, bool (*reject)(zfold*, void*), void* arg) {
  zfold** slot = &d->foldlist;
  while (*slot != nullptr) {
    zfold* f = *slot;
    if (reject(f, arg)) {
      *slot = f->masterlink;
      f->masterlink = nullptr;
      freefold(f);
    } else {
      slot = &f->masterlink;
    }
  }
}

}  // namespace

// All split positions are gathered before any chain is cut, because items and the grids refer to
// the uncut chains. The result counts recorded positions, so two folds crossing well inside each
// other count as 2.
int splitfoldsatcrossings(zdoc_tag* design, const std::vector<zitem*>& cuts, zfolddesign* d,
                          const zconvsettings* settings, int* restored) {
  float h = 4.0f;
  // h is the largest margin kept free at a fold's ends: half of extcrease but at least 0.25, so 3
  // gives 1.5 and 0.2 gives 0.25. Without settings it stays 4.
  if (settings != nullptr) h = std::max(0.25f, std::isfinite(settings->extcrease) ? settings->extcrease * 0.5f : 0.25f);
  std::vector<zfold*> folds;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) folds.push_back(f);
  std::unordered_map<zfold*, std::vector<float>> splits;
  std::vector<float> lengths(folds.size());
  for (size_t k = 0; k < folds.size(); ++k) {
    lengths[k] = listlength(folds[k]->items);
  }
  int crossings = 0;
  // The margin is measured from the ends of the whole fold, although its size depends on the
  // crossed item. For a fold of one line of length 20 and h of 4, it is min(4, 5) = 4, so only
  // positions between 4 and 16 split it.
  auto inside = [](float p, float c, float len) { return c < p && p < len - c; };
  // The fold items and the cuts by where they lie.
  std::vector<zitem*> items;
  std::vector<size_t> owner;
  for (size_t k = 0; k < folds.size(); ++k)
    for (zitem* i = folds[k]->items; i != nullptr; i = i->next) {
      items.push_back(i);
      owner.push_back(k);
    }
  zitemgrid foldgrid(items);
  zitemgrid cutgrid(cuts);
  // Folds crossing folds: both are split.
  for (size_t x = 0; x < items.size(); ++x) {
    zitem* fi = items[x];
    if (!islinearc(fi)) continue;
    const size_t a = owner[x];
    zsize_tag box{};
    itemextent(nullptr, fi, 0, &box);
    for (int y : foldgrid.near(box, 1.0f)) {
      zitem* gi = items[y];
      const size_t b = owner[y];
      // Items of the same fold are passed over, and each pair of folds is handled once, from the
      // lower index, since both folds are recorded in the same step.
      if (b <= a || !islinearc(gi)) continue;
      int16_t n = 0;
      zcoord_tag p[2]{};
      intwithin(&asline(fi)->geom, &asline(gi)->geom, 1.0f, &n, &p[0], &p[1]);
      for (int j = 0; j < n && j < 2; ++j) {
        const float pa = positionalong(folds[a], p[j]);
        const float ca = std::min(h, 0.25f * asline(fi)->geom.length);
        // Each fold is tested by itself: where one fold ends on the middle of another, only the
        // one passing through is split.
        if (inside(pa, ca, lengths[a])) {
          splits[folds[a]].push_back(pa);
          ++crossings;
        }
        const float pb = positionalong(folds[b], p[j]);
        const float cb = std::min(h, 0.25f * asline(gi)->geom.length);
        if (inside(pb, cb, lengths[b])) {
          splits[folds[b]].push_back(pb);
          ++crossings;
        }
      }
    }
  }
  // Cut lines crossing folds.
  for (size_t x = 0; x < items.size(); ++x) {
    zitem* fi = items[x];
    if (!islinearc(fi)) continue;
    const size_t a = owner[x];
    zsize_tag box{};
    itemextent(nullptr, fi, 0, &box);
    for (int c : cutgrid.near(box, 1.0f)) {
      const zitem* u = cuts[c];
      if (!islinearc(u)) continue;
      const int code = static_cast<const zitemhdr*>(u)->typecode;
      // The same two type codes count as cuts in splitcreasesatcuts; keep the two tests in step.
      if (code != 1 && code != 261) continue;
      const float ul = asline(u)->geom.length;
      int16_t n = 0;
      zcoord_tag p[2]{};
      intwithin(&asline(fi)->geom, &asline(u)->geom, 1.0f, &n, &p[0], &p[1]);
      // These positions along the cut are left in the shared intstage by intwithin, so they are
      // copied before the geometry calls below.
      const float onu[2] = {intstage.posb1, intstage.posb2};
      for (int j = 0; j < n && j < 2; ++j) {
        const float pa = positionalong(folds[a], p[j]);
        const float ca = std::min(h, 0.25f * asline(fi)->geom.length);
        // The crossing may lie slightly past the cut's ends. With a margin of 4, a fixgap of 0.5
        // and a cut of length 10, positions between -0.5 and 10.5 on the cut are accepted.
        const float e = settings != nullptr ? std::min(ca, settings->fixgap) : ca;
        if (inside(pa, ca, lengths[a]) && onu[j] > -e && onu[j] < ul + e) {
          splits[folds[a]].push_back(pa);
          ++crossings;
        }
      }
    }
  }
  if (crossings > 0) {
    for (zfold* f : folds) {
      auto it = splits.find(f);
      if (it == splits.end()) continue;
      std::vector<float>& at = it->second;
      // Crossings were found in grid order, but cutchain needs ascending positions.
      std::stable_sort(at.begin(), at.end());
      const std::string name = f->name != nullptr ? f->name : "";
      const bool named = f->name != nullptr;
      zitem* items = f->items;
      f->items = nullptr;
      std::free(f->name);
      f->name = nullptr;
      // Cleared before the pieces are copied from f, so every piece starts without an order number
      // and can take saved values by its new name.
      f->order = 0;
      int piece = 0;
      zfold* prev = f;
      for (zitem* p : cutchain(items, at)) {
        // Dropped pieces take no number: a fold of 30 cut at 10 and 11 leaves pieces of 10 and 19,
        // named #1 and #2. If no piece is long enough, f stays in the list with neither items nor
        // name.
        if (!(listlength(p) > kShortFold)) {
          idelitemlist_impl(&p);
          continue;
        }
        ++piece;
        zfold* g = f;
        if (piece > 1) {
          g = newfold();
          zfold* keeplink = g->masterlink;
          *g = *f;
          g->masterlink = keeplink;
          // The record copy made g point at what f holds. These pointers stay with f alone; a new
          // field that a fold owns must be cleared here too, or two records would share it.
          g->items = nullptr;
          g->items2 = nullptr;
          g->items3 = nullptr;
          g->name = nullptr;
          g->bend = nullptr;
          g->drawnline = nullptr;
          g->sideloops[0] = g->sideloops[1] = nullptr;
          g->curverecord = nullptr;
          // Each piece is linked right after the one before, so the master list keeps them in
          // order along the fold.
          g->masterlink = prev->masterlink;
          prev->masterlink = g;
        }
        g->items = p;
        setfoldgeometry(g);
        if (named) {
          char num[16];
          std::snprintf(num, sizeof num, "#%d", piece);
          g->name = dupname(name + num);
        }
        prev = g;
      }
    }
  }
  const int n = restorefolds(design, d);
  // The count is added to, not stored, so the caller must set it to a starting value.
  if (restored != nullptr) *restored += n;
  return crossings;
}

void dropshortfolds(zfolddesign* d) {
  unlinkfree(d, [](zfold* f, void*) { return !(listlength(f->items) >= kShortFold); }, nullptr);
}

void numberfoldnames(zdoc_tag* design, zfolddesign* d) {
  // The folds by name, so that a design of many folds is not walked once
  // for every fold.
  std::unordered_map<std::string, std::vector<zfold*>> byname;
  std::vector<std::string> order;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    // Names that already carry a number are left out, so pieces named by the splitting keep theirs
    // and a second call changes nothing.
    if (f->name == nullptr || std::strchr(f->name, '#') != nullptr) continue;
    std::vector<zfold*>& v = byname[f->name];
    // Remembers names in the order they first appear, so the renaming doesn't depend on the hash
    // map's order.
    if (v.empty()) order.push_back(f->name);
    v.push_back(f);
  }
  bool renamed = false;
  for (const std::string& name : order) {
    std::vector<zfold*>& v = byname[name];
    if (v.size() < 2) continue;
    zfold* first = v.front();
    zgeomline line{};
    line.startx = first->start[0];
    line.starty = first->start[1];
    line.endx = first->end[0];
    line.endy = first->end[1];
    line.length = pointdistance({line.startx, line.starty}, {line.endx, line.endy});
    line.radius = -1.0f;
    std::vector<std::pair<float, zfold*>> at;
    for (zfold* f : v) {
      zcoord_tag q{};
      float pos = 0.0f, dist = 0.0f;
      iprojpoint_impl({f->mid[0], f->mid[1]}, &line, &q, &pos, &dist);
      // Positions may be negative or beyond the line's end. If the first fold runs from 0 to 30,
      // its middle is at 15; others at -8 and 40 make it #2. A position that isn't finite becomes
      // 0, as it would upset the sort.
      at.push_back({std::isfinite(pos) ? pos : 0.0f, f});
    }
    std::stable_sort(at.begin(), at.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t k = 0; k < at.size(); ++k) {
      zfold* f = at[k].second;
      std::free(f->name);
      f->name = dupname(name + "#" + std::to_string(k + 1));
      f->order = 0;
      renamed = true;
    }
  }
  if (renamed) restorefolds(design, d);
}

zitem* findcurvedcreases(zfolddesign* d) {
  zitem* out = nullptr;
  zitem* tail = nullptr;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    const float len = listlength(f->items);
    zcoord_tag s{}, e{};
    chainends(f->items, &s, &e);
    // This judges the fold as a whole: two straight lines of 10 at a right angle have a chord of
    // about 14.1 against a length of 20, so both count as curved.
    const bool bent = pointdistance(s, e) + 0.01f < len;
    for (const zitem* i = f->items; i != nullptr; i = i->next) {
      if (static_cast<const zitemhdr*>(i)->typecode != 206) continue;
      const bool curved = i->type == ITEM_BEZIER || (i->type == ITEM_LINE && asline(i)->geom.radius > 0) || bent;
      if (curved) appenditemtail(icopyitem_impl(i), &out, &tail);
    }
  }
  // The caller shows them among the lines and arcs of its error list.
  expandbeziers(nullptr, &out);
  return out;
}

namespace {

// A fold between two different faces is judged by its chord alone, or with nearby creases when
// that is between 0.5 and 2. A fold with one face, or the same face on both sides, needs a guide.
// A fold without faces is always stray.
bool strayfold(zfold* f, const std::vector<zitem*>* guides) {
  const int faces = (f->firstface != nullptr ? 1 : 0) + (f->secondface != nullptr ? 1 : 0);
  if (faces == 2 && f->firstface != f->secondface) {
    const zcoord_tag s{f->start[0], f->start[1]}, e{f->end[0], f->end[1]};
    const float dd = pointdistance(s, e);
    if (dd >= 2.0f) return false;
    if (dd < 0.5f) return true;
    const zcoord_tag m{f->mid[0], f->mid[1]};
    auto near = [](zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < 0.005f && std::fabs(a.y - b.y) < 0.005f; };
    for (const zfoldface* face : {f->firstface, f->secondface})
      for (const zitem* i = face->outlineitems; i != nullptr; i = i->next) {
        if (!islinearc(i) || isfoldtype(static_cast<const zitemhdr*>(i)->typecode) == 0) continue;
        const zgeomline& g = asline(i)->geom;
        // The factor keeps out the fold's own line in the outline: a fold of 1.2 needs a crease
        // longer than 1.8.
        if (!(g.length > 1.5f * dd)) continue;
        const zcoord_tag a{g.startx, g.starty}, b{g.endx, g.endy};
        if (!(near(a, s) || near(a, e) || near(b, s) || near(b, e))) continue;
        zcoord_tag q{};
        float pos = 0.0f, dist = 0.0f;
        iprojpoint_impl(m, &g, &q, &pos, &dist);
        // Only the distance from the crease's line counts, not the position along it, so a short
        // fold running on from the crease's end is stray as well.
        if (std::fabs(dist) < 0.02f) return true;
      }
    return false;
  }
  if (faces >= 1 && guides != nullptr && !guides->empty()) {
    // The point halfway along the fold's items, against the guides
    // themselves (not their lines run on past their ends).
    zcoord_tag m{f->mid[0], f->mid[1]};
    if (f->items != nullptr) pointalongchain(f->items, 0.5f * listlength(f->items), &m);
    for (const zitem* g : *guides) {
      if (g == nullptr || g->type != ITEM_LINE) continue;
      const zgeomline& gl = asline(g)->geom;
      zcoord_tag q{};
      float pos = 0.0f, dist = 0.0f;
      iprojpoint_impl(m, &gl, &q, &pos, &dist);
      // Past either end of the guide, the distance is to that end point. On a guide of length 10,
      // a middle projected to 12 is at least 2 away, even if it lies exactly on the guide's line.
      const float d = pos < 0.0f ? pointdistance(m, {gl.startx, gl.starty})
                                 : (pos > gl.length ? pointdistance(m, {gl.endx, gl.endy}) : std::fabs(dist));
      if (d < 0.1f) return false;
    }
  }
  return true;
}

}  // namespace

// The faces must be set first: a fold with none is released whatever its length.
void dropstrayfolds(const std::vector<zitem*>* guides, zfolddesign* d) {
  unlinkfree(
      d, [](zfold* f, void* g) { return strayfold(f, static_cast<const std::vector<zitem*>*>(g)); },
      const_cast<std::vector<zitem*>*>(guides));
}

// Items are shortened in place and cut-off pieces go only to split, so indices into items stay
// valid. Since items only shrink, the grid built from their first extents still finds them.
void splitcreasesatcuts(std::vector<zitem*>* items, std::vector<zitem*>* split, std::vector<size_t>* source) {
  std::vector<zitem*>& v = *items;
  const size_t n = v.size();
  zitemgrid grid(v);
  auto cutcode = [](const zitem* i) {
    const int c = static_cast<const zitemhdr*>(i)->typecode;
    return c == 1 || c == 261;
  };
  for (size_t k = 0; k < n; ++k) {
    zitem* crease = v[k];
    if (!islinearc(crease) || isfoldtype(static_cast<const zitemhdr*>(crease)->typecode) == 0) continue;
    zsize_tag box{};
    itemextent(nullptr, crease, 0, &box);
    for (int c : grid.near(box, 0.01f)) {
      zitem* u = v[c];
      if (u == crease || !islinearc(u) || !cutcode(u)) continue;
      zgeomline& gk = asline(crease)->geom;
      zgeomline& gu = asline(u)->geom;
      int16_t count = 0;
      zcoord_tag p[2]{};
      iintersect_impl(&gk, &gu, &count, &p[0], &p[1]);
      if (count <= 0) continue;
      // How far the crossing lies from the cut's nearer end.
      auto fromend = [&](zcoord_tag q) {
        zcoord_tag on{};
        float pos = 0, dist = 0;
        iprojpoint_impl(q, &gu, &on, &pos, &dist);
        // For a cut of length 10, a crossing at 7 gives 3. One before the start or past the end
        // gives a negative value, which the 0.01 test below rejects.
        return pos > gu.length * 0.5f ? gu.length - pos : pos;
      };
      zcoord_tag at = p[0];
      float s = fromend(p[0]);
      // An arc can meet the crease twice; only the crossing deeper inside the cut is used.
      if (count == 2 && fromend(p[1]) > s) {
        at = p[1];
        s = fromend(p[1]);
      }
      if (!(s > 0.01f)) continue;
      zitem* rest = icopyitem_impl(u);
      setitemend(2, &at, rest);
      setitemend(1, &at, u);
      split->push_back(rest);
      if (source != nullptr) source->push_back(static_cast<size_t>(c));
      zcoord_tag on{};
      float t = 0, dist = 0;
      iprojpoint_impl(at, &gk, &on, &t, &dist);
      // The cut is already split at this point; a crossing within 0.01 of the crease's end leaves
      // just the crease whole.
      if (!(t > 0.01f && t < gk.length - 0.01f)) continue;
      zitem* piece = icopyitem_impl(crease);
      // With a crease of length 10, a crossing at 7 leaves it 0 to 7, and one at 3 leaves it 3 to
      // 10.
      if (t > gk.length * 0.5f) {
        setitemend(1, &at, crease);
        setitemend(2, &at, piece);
      } else {
        setitemend(2, &at, crease);
        setitemend(1, &at, piece);
      }
      split->push_back(piece);
      if (source != nullptr) source->push_back(k);
    }
  }
}

int matchfoldfaces(zfolddesign* d, zfold** faceless) {
  int given = 0;
  std::vector<zsize_tag> boxes;
  std::vector<zfoldface*> faces;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    faces.push_back(f);
    zsize_tag b{};
    itemlistextent(f->outlineitems, &b);
    boxes.push_back(b);
  }
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    for (int side = 0; side < 2; ++side) {
      zfoldface** slot = side == 0 ? &f->firstface : &f->secondface;
      if (*slot != nullptr) continue;
      const zcoord_tag s{f->start[0], f->start[1]}, e{f->end[0], f->end[1]};
      const float len = pointdistance(s, e);
      zcoord_tag dir{0, 0};
      // A chord under 0.005 leaves the direction zero, so the 0.8 test below can't pass and the
      // side gets no face.
      if (len >= 0.005f) dir = side == 0 ? zcoord_tag{(e.x - s.x) / len, (e.y - s.y) / len}
                                         : zcoord_tag{(s.x - e.x) / len, (s.y - e.y) / len};
      const zcoord_tag m{f->mid[0], f->mid[1]};
      zfoldface* found = nullptr;
      for (size_t k = 0; k < faces.size(); ++k) {
        const zsize_tag& b = boxes[k];
        // A cheap test before the outline is searched; its 0.1 margin is wider than the 0.02 asked
        // for below, so it loses no match.
        if (!(b.xmin < m.x + 0.1f && b.xmax > m.x - 0.1f && b.ymin < m.y + 0.1f && b.ymax > m.y - 0.1f)) continue;
        zcoord_tag p{};
        float pos = 0.0f;
        zitem* on = nearestitem(faces[k]->outlineitems, m, &p, &pos);
        if (on == nullptr || on->type != ITEM_LINE || !(pointdistance(p, m) < 0.02f)) continue;
        const zgeomline& g = asline(on)->geom;
        zcoord_tag t{0, 0};
        if (g.radius > 0) {
          const float sg = g.sweep < 0 ? -1.0f : 1.0f;
          // The tangent of an arc is square to its radius, turned by the sign of the sweep: with
          // centre (0,0), radius 5 and a positive sweep, the point (5,0) gives (0,1).
          t = {(g.centrey - p.y) / g.radius * sg, (p.x - g.centrex) / g.radius * sg};
        } else if (g.length > 0) {
          t = {(g.endx - g.startx) / g.length, (g.endy - g.starty) / g.length};
        }
        // An outline running the opposite way gives about -1 and so belongs to the fold's other
        // side. The search doesn't stop at a match, so a later face replaces an earlier one.
        if (t.x * dir.x + t.y * dir.y > 0.8f) found = faces[k];
      }
      // The same face is not put on both sides; if the last match is already on the other side,
      // this side stays empty.
      if (found != nullptr && found != (side == 0 ? f->secondface : f->firstface)) {
        *slot = found;
        ++given;
      }
    }
  }
  if (faceless == nullptr) return given;
  // Folds still without a face leave the design; the tear regions are cut
  // along them later.
  zfold** tail = faceless;
  while (*tail != nullptr) tail = &(*tail)->masterlink;
  for (zfold** link = &d->foldlist; *link != nullptr;) {
    zfold* f = *link;
    if (f->firstface != nullptr || f->secondface != nullptr) {
      link = &f->masterlink;
      continue;
    }
    *link = f->masterlink;
    // The fold is moved, not released, so its old link must be cleared for it to end the faceless
    // list.
    f->masterlink = nullptr;
    *tail = f;
    tail = &f->masterlink;
  }
  // Folds may have left the master list, so the design's counts are brought up to date.
  countfoldsfaces(d);
  return given;
}

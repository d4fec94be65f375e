// Upper board and hole helpers: strip inserts grouped by shape, and the
// waste regions of the fixed strip-out area.
#include "mfg/stripping/holehelpers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/mfg/wasteregions.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "mfg/stripping/sectionleaves.h"

namespace {

// Extents and rule ends have to agree within kSame, while the ends of transformed pieces get the
// wider kMatch.
constexpr float kSame = 0.005f;
constexpr float kMatch = 0.02f;

struct zsegment {
  zcoord_tag a, b;
};

// The end points of the insert's lines and curves (sub-sections entered).
std::vector<zsegment> segmentsof(zitemtree* section) {
  std::vector<zsegment> out;
  foreachopenleaf(section, [&](zitemtree*, zitemtree* n) {
    const zitem* i = n->item;
    if (i == nullptr || (i->type != ITEM_LINE && i->type != ITEM_BEZIER)) return;
    zsegment g{};
    itemstartpt(i, &g.a);
    itemendpt(i, &g.b);
    out.push_back(g);
  });
  return out;
}

// The matrix part acts first and the shift is added after it: with m11 = -1, m22 = 1 and tx = 10,
// the point (2,3) goes to (8,3).
zcoord_tag apply(const ztransform_tag& t, zcoord_tag p) {
  return zcoord_tag{t.tx + t.m11 * p.x + t.m12 * p.y, t.ty + t.m21 * p.x + t.m22 * p.y};
}

// The tolerance holds for x and y separately and includes the limit itself, so it is a square
// around the point and not a circle.
bool near(zcoord_tag p, zcoord_tag q, float tol) { return std::fabs(p.x - q.x) <= tol && std::fabs(p.y - q.y) <= tol; }

// Whether every piece of the pattern, transformed, meets a piece of the
// other (either direction) and the counts agree.
bool patternmatches(const std::vector<zsegment>& pattern, const ztransform_tag& t, const std::vector<zsegment>& other) {
  if (pattern.size() != other.size()) return false;
  // A piece of the other insert can be claimed once, so two coinciding pieces in the pattern need
  // two partners. Pieces are compared by their end points, in either direction.
  std::vector<bool> used(other.size(), false);
  for (const zsegment& s : pattern) {
    const zcoord_tag a = apply(t, s.a), b = apply(t, s.b);
    bool found = false;
    for (size_t j = 0; j < other.size() && !found; ++j) {
      if (used[j]) continue;
      if ((near(a, other[j].a, kMatch) && near(b, other[j].b, kMatch)) ||
          (near(a, other[j].b, kMatch) && near(b, other[j].a, kMatch))) {
        used[j] = true;
        found = true;
      }
    }
    if (!found) return false;
  }
  return true;
}

std::vector<zitemtree*> insertsof(zdoc_tag* doc) {
  std::vector<zitemtree*> out;
  if (doc == nullptr || doc->rootsection == nullptr) return out;
  zitemtree* in = findsection(doc, doc->rootsection, "FSTRIP:STRIPIN");
  clearmsg();
  if (in == nullptr) return out;
  foreachsectionentry(in, [&](zitemtree* n) {
    // Sub-sections without a placement count as inserts; leaves and placed sections are passed
    // over.
    if (n->kind != TREE_LEAF && n->header != nullptr && n->header->placement == nullptr) out.push_back(n);
  });
  return out;
}

}  // namespace

// The identity transform is used because the insert must lie in the same place, not merely have
// the same shape. The search goes on after a hit, so the last matching entry wins. The extents are
// compared first, which saves collecting the pieces of most entries.
zshapeentry* ingroup(zshapeentry** array, int count, zitemtree* insert) {
  if (array == nullptr || insert == nullptr) return nullptr;
  zshapeentry* found = nullptr;
  const std::vector<zsegment> mine = segmentsof(insert);
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  for (int g = 0; g < count; ++g)
    for (zshapeentry* e = array[g]; e != nullptr; e = e->next) {
      if (!extentsnear(&e->insert->extent, &insert->extent)) continue;
      if (patternmatches(segmentsof(e->insert), identity, mine)) found = e;
    }
  return found;
}

// The first insert not yet grouped opens a group, and later ones are compared with that head, not
// with the other members. The transforms therefore all start from the head. With no inserts the
// array stays null and 0 is returned.
int shapegroups(zdoc_tag* doc, zshapeentry*** array) {
  *array = nullptr;
  const std::vector<zitemtree*> inserts = insertsof(doc);
  if (inserts.empty()) return 0;
  // The trailing parentheses set the slots to null, so those past the returned count are null.
  zshapeentry** slots = new zshapeentry*[inserts.size()]();
  std::vector<bool> grouped(inserts.size(), false);
  int count = 0;
  for (size_t i = 0; i < inserts.size(); ++i) {
    if (grouped[i]) continue;
    grouped[i] = true;
    const std::vector<zsegment> pattern = segmentsof(inserts[i]);
    zshapeentry* head = new zshapeentry{inserts[i], ztransform_tag{0, 0, 1, 0, 0, 1}, nullptr};
    zshapeentry* tail = head;
    const zsize_tag& e = inserts[i]->extent;
    for (size_t j = i + 1; j < inserts.size(); ++j) {
      if (grouped[j]) continue;
      const zsize_tag& f = inserts[j]->extent;
      // Width is compared with width and height with height, which fits the four orientations
      // tried below, as none of them swaps the two.
      if (std::fabs((e.xmax - e.xmin) - (f.xmax - f.xmin)) > kSame ||
          std::fabs((e.ymax - e.ymin) - (f.ymax - f.ymin)) > kSame)
        continue;
      const std::vector<zsegment> other = segmentsof(inserts[j]);
      // Unchanged, mirrored in x, mirrored in y, turned half round; each
      // placed so that the two extents' minimum corners meet.
      const float w = e.xmax - e.xmin, h = e.ymax - e.ymin;
      const float orient[4][4] = {{1, 0, 0, 1}, {-1, 0, 0, 1}, {1, 0, 0, -1}, {-1, 0, 0, -1}};
      const float shift[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
      for (int o = 0; o < 4; ++o) {
        ztransform_tag t{0, 0, orient[o][0], orient[o][1], orient[o][2], orient[o][3]};
        // The pattern's minimum corner goes to the origin, is turned, and
        // lands on the other's minimum corner.
        const zcoord_tag m = apply(t, zcoord_tag{e.xmin, e.ymin});
        // The shift makes up for the side that a mirror turns over. With x from 2 to 12 mirrored
        // and the other insert starting at x = 20, m.x is -2 and tx = 20 + 10 + 2 = 32, so 12
        // lands on 20 and 2 on 30.
        t.tx = f.xmin + shift[o][0] - m.x;
        t.ty = f.ymin + shift[o][1] - m.y;
        if (patternmatches(pattern, t, other)) {
          tail->next = new zshapeentry{inserts[j], t, nullptr};
          tail = tail->next;
          grouped[j] = true;
          // The first orientation that fits is kept, so a symmetric insert is recorded as
          // unchanged rather than mirrored.
          break;
        }
      }
    }
    slots[count++] = head;
  }
  *array = slots;
  return count;
}

// Entries and array are freed, but the insert nodes they point to belong to the document and stay.
void freeshapegroups(int count, zshapeentry** array) {
  if (array == nullptr) return;
  for (int g = 0; g < count; ++g)
    for (zshapeentry* e = array[g]; e != nullptr;) {
      zshapeentry* next = e->next;
      delete e;
      e = next;
    }
  delete[] array;
}

zpathlist* fixedwasteregions(zdoc_tag* doc) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zitemtree* fixed = findsection(doc, doc->rootsection, "FSTRIP:STRIPOUT:DIE:FIXED");
  clearmsg();
  if (fixed == nullptr || fixed->left == nullptr) return nullptr;
  zpathlist* regions = getwasteregions(doc, 0, -1.0f);
  clearmsg();
  zpathlist* kept = nullptr;
  zpathlist** tail = &kept;
  while (regions != nullptr) {
    zpathlist* r = regions;
    regions = r->next;
    // The node is cut from the list before it is kept or freed, as the walk has already moved on
    // to the next one.
    r->next = nullptr;
    bool inside = false;
    if (r->items != nullptr) {
      // The start value marks "no point found": if it is still there after the search, the region
      // is not kept.
      zcoord_tag p{1e10f, 1e10f};
      findinsidepointchain(r->items, &p);
      inside = p.x < 1e10f && pointinloop(&p, fixed, kSame) == 1;
    }
    if (inside) {
      *tail = r;
      tail = &r->next;
    } else {
      freepathnode(&r);
    }
  }
  return kept;
}

// The regions are consumed: after the call the caller owns just the returned list. The rules are
// read and left as they are; without a usable rule among them every region is freed.
zpathlist* sharingstriprules(zpathlist* regions, const zitem* rules) {
  if (regions == nullptr) return nullptr;
  zsize_tag box{};
  clearextent(&box);
  std::vector<zsegment> wanted;
  for (const zitem* i = rules; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const int t = static_cast<const zitemhdr*>(i)->typecode;
    if (t != 93 && t != 94 && t != 96) continue;
    zsegment g{};
    itemstartpt(i, &g.a);
    itemendpt(i, &g.b);
    wanted.push_back(g);
    addpointtoextent(g.a, &box);
    addpointtoextent(g.b, &box);
  }
  zpathlist* kept = nullptr;
  zpathlist** tail = &kept;
  while (regions != nullptr) {
    zpathlist* r = regions;
    regions = r->next;
    r->next = nullptr;
    bool bounded = false;
    // The joint box of the rules rejects distant regions before their items are compared. An item
    // counts when both its ends meet those of one rule, in either direction, so sharing part of a
    // rule is not enough.
    if (!wanted.empty() && boxesoverlap(&r->extent, &box, kSame)) {
      for (const zitem* i = r->items; i != nullptr && !bounded; i = i->next) {
        zcoord_tag a{}, b{};
        itemstartpt(i, &a);
        itemendpt(i, &b);
        for (const zsegment& g : wanted)
          if ((near(a, g.a, kSame) && near(b, g.b, kSame)) || (near(a, g.b, kSame) && near(b, g.a, kSame)))
            bounded = true;
      }
    }
    if (bounded) {
      *tail = r;
      tail = &r->next;
    } else {
      freepathnode(&r);
    }
  }
  return kept;
}

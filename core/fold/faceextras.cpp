/*
 * Draws the extra line groups of a flat design on the faces of its folded design. For each face,
 * nearby groups are copied, clipped to the outline, cleared of parts on the outline or in holes,
 * chained, and given gaps at their tear bridges. What remains is merged with the face's present
 * inside lines, trimmed and stored as the new inside lines, with copies for the same face of
 * related designs. The work is done on copies, and a face's old lines are released only when the
 * new list is ready.
 */
#include "core/fold/faceextras.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fold/creasetrim.h"
#include "core/fold/facedomains.h"
#include "core/fold/foldscene.h"
#include "core/fold/groupcells.h"
#include "core/fold/itemgroups.h"
#include "core/fold/pointtree.h"
#include "core/geom/chaingroups.h"
#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/style/ruleitems.h"

namespace {

constexpr float kAgree = 0.005f;

// The axes are compared separately, so the limit is a square: points 0.004 apart in both x and y
// still agree.
bool agree(zcoord_tag a, zcoord_tag b) {
  return std::fabs(a.x - b.x) < kAgree && std::fabs(a.y - b.y) < kAgree;
}

// The code is read only from types within this range; other items and null count as 0.
int rulecode(const zitem* i) {
  return i != nullptr && i->type >= ITEM_LINE && i->type <= ITEM_FILEWIN ? static_cast<const zitemhdr*>(i)->typecode
                                                                          : 0;
}

bool onchain(zcoord_tag p, const zitem* chain) {
  zcoord_tag q{};
  if (nearestitem(const_cast<zitem*>(chain), p, &q, nullptr) == nullptr) return false;
  return agree(p, q);
}

// Unlinks an item before deleting it, since the deletion would otherwise follow next and take the
// rest of the list.
void removeif(zitem** list, bool (*test)(const zitem*, const void*), const void* data) {
  for (zitem** link = list; *link != nullptr;) {
    zitem* i = *link;
    if (test(i, data)) {
      *link = i->next;
      i->next = nullptr;
      idelitemlist_impl(&i);
    } else {
      link = &i->next;
    }
  }
}

// Takes over the list and returns it regrouped into chains; the caller must go on with the
// returned pointer. Whatever grouping leaves in the old list is deleted.
zitem* chained(zitem* list) {
  if (list == nullptr) return nullptr;
  zitemgroup* groups = groupitemchains(nullptr, &list, 0, 0.0f, kAgree);
  idelitemlist_impl(&list);
  return mergeitemgroups(&groups);
}

// Takes ownership of list. Related designs are matched by face position: if face is third in its
// design, the third face of each other design with the same master gets a copy.
void setinsidelines(zdoc_tag* doc, zfolddesign* design, zfoldface* face, zitem* list) {
  idelitemlist_impl(&face->insidelines);
  face->insidelines = list;
  // A face already laid out keeps its inside section in step with its lines.
  refillinsidesection(face);
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  // A design without a masterp is its own master, and the same rule is applied to each design
  // compared below.
  const zfolddesign* master = design->masterp != nullptr ? design->masterp : design;
  int at = 1;
  for (zfoldface* f = design->facelist; f != nullptr && f != face; f = f->next) ++at;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    if (d == design || (d->masterp != nullptr ? d->masterp : d) != master) continue;
    zfoldface* g = d->facelist;
    // A design with fewer faces runs out here and is passed over.
    for (int i = 1; g != nullptr && i < at; ++i) g = g->next;
    if (g == nullptr || g == face) continue;
    zitem* t = nullptr;
    idelitemlist_impl(&g->insidelines);
    // Each face needs a list of its own, because each deletes its insidelines independently.
    g->insidelines = icopyitemlist_impl(list, &t);
  }
}

}  // namespace

void dropitemsonoutline(const zitem* outline, zitem** list, float length) {
  struct zargs {
    const zitem* outline;
    float length;
  } args{outline, length};
  // A lambda that captures nothing can serve as the plain function pointer removeif takes, so the
  // outline and length travel through data.
  removeif(
      list,
      [](const zitem* i, const void* data) {
        const zargs* a = static_cast<const zargs*>(data);
        zcoord_tag s{}, e{};
        itemends(i, &s, &e);
        if (!onchain(s, a->outline) && !onchain(e, a->outline)) return false;
        // At a limit of 0.75, a stub of 0.5 touching the outline goes at once, while a line of 3
        // running inward stays because its midpoint is off the outline.
        if (itemlength(i) <= a->length) return true;
        zcoord_tag m{};
        igetmidpt_impl(i, &m);
        return onchain(m, a->outline);
      },
      &args);
}

bool dropitemsinholes(zholesec* holes, zitem** list) {
  for (zholesec* h = holes; h != nullptr; h = h->next) {
    // The tree is built once from copies and stays with the hole, so later groups on the same face
    // reuse it and the hole keeps its own items.
    if (h->tree == nullptr && h->items != nullptr) {
      zitem* t = nullptr;
      treeadditems(nullptr, icopyitemlist_impl(h->items, &t), 1, &h->tree);
    }
  }
  bool removed = false;
  for (zitem** link = list; *link != nullptr;) {
    zitem* i = *link;
    zcoord_tag m{};
    igetmidpt_impl(i, &m);
    bool inside = false;
    for (zholesec* h = holes; h != nullptr && !inside; h = h->next)
      inside = h->tree != nullptr && pointinlooptest(m, h->tree, kAgree) == 1;
    if (inside) {
      *link = i->next;
      i->next = nullptr;
      idelitemlist_impl(&i);
      removed = true;
    } else {
      link = &i->next;
    }
  }
  return removed;
}

// Three hundredths of the caliper, kept between 0.08 and 0.36: a caliper of 0.5 gives 0.08, 5
// gives 0.15 and 20 gives 0.36.
float tearbridgegap(const zfolddesign* design) {
  float b = std::fmax(design->caliper(), 0.2f) * 0.03f;
  return std::clamp(b, 0.08f, 0.35999998f);
}

// Replaces each bridged tear line by the pieces between its gaps. With length 10, gap 0.08 and
// bridges at 3 and 6, the pieces run 0 to 2.96, 3.04 to 5.96 and 6.04 to 10.
void cuttearbridges(const zfolddesign* design, zitem** list) {
  const float b = tearbridgegap(design);
  for (zitem** link = list; *link != nullptr;) {
    zitem* item = *link;
    if (item->type != ITEM_LINE || rulecode(item) != 3 || static_cast<zlineitem*>(item)->pointage != 3 ||
        static_cast<zlineitem*>(item)->bridge == nullptr) {
      link = &item->next;
      continue;
    }
    zlineitem* line = static_cast<zlineitem*>(item);
    zbridgedata* rec = new zbridgedata{};
    copybridgedata(line->bridgekind, line->bridge, rec);
    const float length = line->geom.length;
    zcurveseg seg{};
    itemgeom(item, &seg);
    std::vector<float> cuts;
    for (int k = 0; k < rec->count && k < kMaxBridges; ++k) {
      float x = rec->centres[k];
      // A gap reaching within 0.1 of either end is left out, so the first and last pieces are not
      // reduced to slivers.
      if (x - b / 2 > 0.1f && x + b / 2 < length - 0.1f) cuts.push_back(x);
    }
    delete rec;
    if (cuts.empty() || length <= 0) {
      link = &item->next;
      continue;
    }
    zitem* after = item->next;
    float start = 0.0f;
    std::vector<zitem*> pieces;
    // The centres are expected in rising order: start moves only forward, and a centre behind it
    // adds no gap.
    for (float x : cuts) {
      if (x - b / 2 <= start) {
        // Overlapping bridges make one gap, as wide as both together.
        start = std::max(start, x + b / 2);
        continue;
      }
      // The copy brings the line's attributes along; curvetoitem then sets its geometry to a part
      // of the original, given as fractions of the length.
      zitem* copy = icopyitem_impl(item);
      copy->next = nullptr;
      curvetoitem(&seg, copy, start / length, (x - b / 2) / length);
      pieces.push_back(copy);
      start = x + b / 2;
    }
    zitem* tail = icopyitem_impl(item);
    tail->next = nullptr;
    curvetoitem(&seg, tail, start / length, 1.0f);
    pieces.push_back(tail);
    zitem* first = pieces.front();
    first->next = nullptr;
    for (size_t k = 1; k < pieces.size(); ++k) pieces[k - 1]->next = pieces[k];
    pieces.back()->next = after;
    *link = first;
    item->next = nullptr;
    idelitemlist_impl(&item);
    // Continuing after the last piece keeps the new pieces, which still carry the tear rule, from
    // being cut again.
    link = &pieces.back()->next;
  }
}

// An empty chain gives the point (0,0), so callers must rule that out themselves.
zcoord_tag nearestitemend(const zitem* chain, zcoord_tag point) {
  zcoord_tag best{};
  float bestd = 1e10f;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    zcoord_tag s{}, e{};
    itemends(i, &s, &e);
    for (zcoord_tag c : {s, e}) {
      float d = pointdistance(c, point);
      if (d < bestd) {
        bestd = d;
        best = c;
      }
    }
  }
  return best;
}

// Looks at the first item's start and then at item ends alone, which covers every joint when the
// items follow one another. An empty chain gives (0,0).
zcoord_tag nearestchainpoint(const zitem* chain, zcoord_tag point) {
  zcoord_tag best{};
  if (chain == nullptr) return best;
  zcoord_tag s{}, e{};
  itemends(chain, &s, &e);
  best = s;
  float bestd = pointdistance(s, point);
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    itemends(i, &s, &e);
    float d = pointdistance(e, point);
    if (d < bestd) {
      bestd = d;
      best = e;
    }
  }
  return best;
}

void snapitemends(const zitem* reference, zitem* list, float tolerance) {
  // Without this test, ends near (0,0) would be pulled to the default point of an empty chain.
  if (reference == nullptr) return;
  for (zitem* i = list; i != nullptr; i = i->next) {
    zcoord_tag s{}, e{};
    itemends(i, &s, &e);
    zcoord_tag q = nearestitemend(reference, s);
    if (pointdistance(q, s) < tolerance) setitemend(2, &q, i);
    // The ends are read again because moving the start may have changed the item.
    itemends(i, &s, &e);
    q = nearestitemend(reference, e);
    if (pointdistance(q, e) < tolerance) setitemend(1, &q, i);
  }
}

void addextrastofaces(zdoc_tag* doc, zfolddesign* design, const zitemgroup* groups) {
  // Each face looks only at the groups near it, in the list's order.
  const zgroupcells cells(groups);
  std::vector<const zitemgroup*> near;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    if (f->outlineitems == nullptr) continue;
    zitem* t = nullptr;
    zitem* outline = icopyitemlist_impl(f->outlineitems, &t);
    zsize_tag box{};
    if (f->outlinesection != nullptr) box = f->outlinesection->extent;
    else itemlistextent(outline, &box);
    zitem* collected = nullptr;
    cells.meeting(box, 0.01f, &near);
    for (const zitemgroup* g : near) {
      const int r = rulecode(g->items);
      // The first item's code stands for the whole group.
      if (r <= 0 || r == 107) continue;
      const zsize_tag& x = g->extent;
      if (!(x.xmin < box.xmax && box.xmin < x.xmax && x.ymin < box.ymax && box.ymin < x.ymax)) continue;
      // Items of code 1 are preferred: if the group has some, the others are left out. Without
      // them the whole group is copied, except when its first code is 13, which then adds nothing.
      zitem* l = copyitemsoftype(1, g->items);
      if (l == nullptr && r != 13) l = icopyitemlist_impl(g->items, &t);
      if (l == nullptr) continue;
      // Clipping comes first so that the end and midpoint tests below judge the parts within the
      // face rather than the full lines.
      clipitemsbyloops(outline, 1, &l);
      dropitemsonoutline(outline, &l, design->caliper() * 1.5f);
      dropitemsinholes(f->loops, &l);
      l = chained(l);
      cuttearbridges(design, &l);
      iappitemlist_impl(l, &collected);
    }
    if (collected != nullptr) {
      // This must be a copy, since setinsidelines deletes the face's own list before storing the
      // new one.
      zitem* present = icopyitemlist_impl(f->insidelines, &t);
      zitem* list = collected;
      if (present != nullptr) {
        // The face's own lines meet the extra items' ends.
        snapitemends(collected, present, 0.1f);
        delitemsoftype(205, &collected);
        for (zitem* i = collected; i != nullptr; i = i->next) {
          zcoord_tag m{};
          igetmidpt_impl(i, &m);
          // An extra line whose midpoint is within 0.15 of a present line counts as already drawn.
          // It is marked with code 0 here and removed after the loop, so the walk does not lose
          // its place.
          if (idistfromlines_impl(m, present) < 0.15f && i->type >= ITEM_LINE && i->type <= ITEM_FILEWIN)
            static_cast<zitemhdr*>(i)->typecode = 0;
        }
        delitemsoftype(0, &collected);
        list = present;
        iappitemlist_impl(collected, &list);
      }
      zitemgroup* all = groupitemchains(nullptr, &list, 0, 0.0f, kAgree);
      idelitemlist_impl(&list);
      // Chains of code 1 are held back so that the crease trimming does not touch them, then
      // joined to the result again.
      zitemgroup* cuts = takechainsbytype(&all, 1);
      trimcreasegroups(design, outline, true, &all);
      appenditemgroup(cuts, &all);
      zitem* lines = mergeitemgroups(&all);
      delitemsoftype(205, &lines);
      setinsidelines(doc, design, f, lines);
    }
    idelitemlist_impl(&outline);
  }
}

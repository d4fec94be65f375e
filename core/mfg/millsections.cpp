// The milled areas, free mill paths and holes of a counter plate packed into
// sections: pockets ordered across the plate in the milling direction as
// "M1", "M2" ..., the free paths as "MILLPATH", and one "H" section per
// closed hole loop.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/geom/chaingroups.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/mfg/millpaths.h"
#include "core/mfg/reseq.h"
#include "core/mfg/samplecuts.h"
#include "core/mfg/samplegeom.h"
#include "core/mfg/toolpaths.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"
#include "core/model/doc.h"

using namespace samplegeom;

namespace {

float unitscale() {
  zdoc_tag* d = getcurdoc();
  return d != nullptr ? d->unitscale : 25.4f;
}

// Sections "<letter>1", "<letter>2" ... of the lists under the node from the
// first number on; false when they cannot be numbered.
void addnumbered(zitemtree* node, const char* letter, std::vector<zitem*>& lists, int first) {
  if (lists.empty()) return;
  int step = 0;
  itemnumberstep(first, 29900, static_cast<int>(lists.size()), 0, &step);
  // When no step fits the numbers up to 29900, the sections are numbered one apart and "UILSPA" is
  // the message left.
  if (step <= 0) {
    step = 1;
    clearmsg();
    setmsg("UILSPA");
  }
  for (size_t k = 0; k < lists.size(); ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "%s%d", letter, static_cast<int>(k + 1));
    const int number = std::min(first + static_cast<int>(k) * step, 29900);
    addlistsection(nullptr, lists[k], name, number, node);
    lists[k] = nullptr;
  }
}

}  // namespace

void freemillpockets(zmillpocket** list) {
  if (list == nullptr) return;
  while (*list != nullptr) {
    zmillpocket* p = *list;
    *list = p->next;
    idelitemlist_impl(&p->items);
    delete p;
  }
}

// Both lists are used up: their items end in the returned tree and the pocket records are deleted.
// Null comes back when both are empty.
zitemtree* writemillsections(const zmillsettings* settings, zmillpocket* pockets, zitem* millpaths) {
  if (pockets == nullptr && millpaths == nullptr) return nullptr;
  const int dir = settings != nullptr ? settings->MillingDirection : 0;
  // The angle makes s * x + c * y grow in the milling direction, so the smallest value comes
  // first. Direction 0 gives -x: a box from x 50 to 80 has -80 and goes before one from 10 to 40
  // with -40.
  const float angle = (dir == 0 ? 270.0f : dir == 1 ? 90.0f : dir == 2 ? 0.0f : 180.0f) * 0.01745329f;
  const float s = std::sin(angle), c = std::cos(angle);
  std::vector<std::pair<float, zmillpocket*>> order;
  for (zmillpocket* p = pockets; p != nullptr; p = p->next) {
    // Starts inside out, so the first real extent replaces it and a pocket without one is
    // recognisable.
    zsize_tag box{1e11f, -1e11f, 1e11f, -1e11f};
    for (const zitem* i = p->items; i != nullptr; i = i->next) {
      zsize_tag e{};
      itemextent(nullptr, i, 1, &e);
      if (e.xmin > e.xmax) continue;
      box = {std::fmin(box.xmin, e.xmin), std::fmax(box.xmax, e.xmax), std::fmin(box.ymin, e.ymin),
             std::fmax(box.ymax, e.ymax)};
    }
    // A pocket without an extent keeps this value and sorts behind the others.
    float ymin = 1e11f;
    if (box.xmin <= box.xmax) {
      for (float x : {box.xmin, box.xmax})
        for (float y : {box.ymin, box.ymax}) ymin = std::fmin(ymin, s * x + c * y);
    }
    order.push_back({ymin, p});
  }
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (size_t k = 1; k < order.size(); ++k) {
      // Strictly greater, so that pockets with equal values keep their order and the loop comes to
      // an end.
      if (order[k - 1].first > order[k].first) {
        std::swap(order[k - 1], order[k]);
        swapped = true;
      }
    }
  }
  zitemtree* node = newnamedtreenode("");
  int first = 100;
  if (millpaths != nullptr) {
    addlistsection(nullptr, millpaths, "MILLPATH", 100, node);
    // Number 100 is taken by "MILLPATH", so the pockets move up.
    first = 200;
  }
  std::vector<zitem*> lists;
  for (auto& o : order) {
    lists.push_back(o.second->items);
    // The items pass to the section list; left here, they would be deleted with the pocket record
    // below.
    o.second->items = nullptr;
  }
  freemillpockets(&pockets);
  addnumbered(node, "M", lists, first);
  updateancestors(node);
  return node;
}

zitemgroup* longestchain(zitemgroup* groups) {
  zitemgroup* best = nullptr;
  // Below any length, so a chain of length 0 can still be chosen; of equal chains the first wins.
  float bestlen = -1;
  for (zitemgroup* g = groups; g != nullptr; g = g->next) {
    const float l = listlen(g->items);
    if (l > bestlen) {
      bestlen = l;
      best = g;
    }
  }
  return best;
}

// Only the first chain is compared with the others, and the first one near enough is taken, not
// the nearest. One group disappears with each join, so a caller may repeat the call until it
// returns false.
bool joinchains(zitemgroup** groups, float tolerance) {
  if (groups == nullptr || *groups == nullptr || (*groups)->items == nullptr) return false;
  zitemgroup* first = *groups;
  zitem* last = first->items;
  while (last->next != nullptr) last = last->next;
  const zcoord_tag fs = startof(first->items), fe = endof(last);
  for (zitemgroup* g = first->next; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    zitem* gl = g->items;
    while (gl->next != nullptr) gl = gl->next;
    const zcoord_tag gs = startof(g->items), ge = endof(gl);
    zitem* add = nullptr;
    bool front = false;
    // The other chain is reversed where two ends or two starts meet, so that the joined items run
    // on in one direction. It goes behind when the first chain's end is near, in front when its
    // start is.
    if (pointdistance(fe, gs) < tolerance) {
      add = g->items;
    } else if (pointdistance(fe, ge) < tolerance) {
      add = g->items;
      reverseitemlist(&add);
    } else if (pointdistance(fs, ge) < tolerance) {
      add = g->items;
      front = true;
    } else if (pointdistance(fs, gs) < tolerance) {
      add = g->items;
      reverseitemlist(&add);
      front = true;
    }
    if (add == nullptr) continue;
    // The group gives up its items before it is freed, since the first chain holds them now.
    g->items = nullptr;
    if (front) {
      iappitemlist_impl(first->items, &add);
      first->items = add;
    } else {
      iappitemlist_impl(add, &first->items);
    }
    zitemgroup* dead = unlinkitemgroup(g, groups);
    freeitemgroup(&dead);
    return true;
  }
  return false;
}

// Each round tests the longest chain and only then joins at the same tolerance, so a joined chain
// is tested at the next step: pieces 0.8 apart are joined in the round of 1.0 and tested against
// 2.0. The caller's chains are changed. If none closes, 6.0 comes back with closed false.
float closechaintolerance(zitemgroup** chains, bool* closed) {
  static constexpr float kTolerances[5] = {1.0f, 2.0f, 3.0f, 4.5f, 6.0f};
  if (closed != nullptr) *closed = false;
  for (float t : kTolerances) {
    zitemgroup* longest = chains != nullptr ? longestchain(*chains) : nullptr;
    if (longest != nullptr && longest->items != nullptr) {
      zitem* last = longest->items;
      while (last->next != nullptr) last = last->next;
      if (t > pointdistance(startof(longest->items), endof(last))) {
        if (closed != nullptr) *closed = true;
        return t;
      }
    }
    while (chains != nullptr && joinchains(chains, t)) {
    }
  }
  return kTolerances[4];
}

zitemtree* writemillholes(zitem* holes) {
  if (holes == nullptr) return nullptr;
  float b = 1.5875f;
  if (rulecode(holes) == 103) {
    // Works on copies, because joining reorders and reverses items and the originals are needed
    // below.
    zitemgroup* chains = additemstosection(nullptr, icopyitemlist_impl(holes, nullptr), 0, kTol);
    bool closed = false;
    const float t = closechaintolerance(&chains, &closed);
    // A measured 1.0 leaves the tolerance at 1.5875, while 3.0 raises it to 3.0.
    if (closed) b = std::fmax(t, 1.5875f);
    while (chains != nullptr) {
      zitemgroup* g = chains;
      chains = g->next;
      idelitemlist_impl(&g->items);
      g->next = nullptr;
      freeitemgroup(&g);
    }
    clearmsg();
  }
  zitemtree* tree = nullptr;
  treeadditems(nullptr, icopyitemlist_impl(holes, nullptr), 0, &tree);
  zitem* gapitems = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  formloops(8, b, &tree, &gapitems, &gross, &net, &open, &loops, &count, &stroke);
  clearmsg();
  zpathnode* inner = nullptr;
  zpathnode* outer = nullptr;
  // An open chain is not a loop: with nothing closed the holes stay plain.
  bool formed = false;
  auto closes = [b](const zholesec* l) {
    if (l->cls == 3 || l->items == nullptr) return false;
    const zitem* last = l->items;
    while (last->next != nullptr) last = last->next;
    return pointdistance(startof(l->items), endof(last)) <= b + kTol;
  };
  // One closed loop is enough for all loops to be used, open ones included.
  for (const zholesec* l = loops; l != nullptr; l = l->next) formed = formed || closes(l);
  for (zholesec* l = formed ? loops : nullptr; l != nullptr; l = l->next) {
    zitem* items = icopyitemlist_impl(l->items, nullptr);
    for (zitem** p = &items; *p != nullptr;) {
      zitem* i = *p;
      if (i->type == ITEM_SECEND || i->type == ITEM_SECTION || rulecode(i) == 0) {
        *p = i->next;
        i->next = nullptr;
        ideleteitem_impl(&i);
      } else {
        p = &i->next;
      }
    }
    if (items == nullptr) continue;
    appendpathlist(l->cls >= 2 ? &inner : &outer, newpathnode(items));
  }
  idelitemlist_impl(&gapitems);
  deletelooplist(&loops);
  if (tree != nullptr) ideletetree_impl(&tree);
  // Without loops the original items themselves are returned as a plain tree with no "H" sections,
  // so they must not be deleted before this point.
  if (inner == nullptr && outer == nullptr) {
    reseqlines(0, unitscale(), &holes);
    clearmsg();
    zitemtree* t = nullptr;
    treeadditems(nullptr, holes, 0, &t);
    return t;
  }
  idelitemlist_impl(&holes);
  orderpathlist(1, nullptr, &inner);
  orderpathlist(1, nullptr, &outer);
  clearmsg();
  std::vector<zitem*> lists;
  // Loops of class 2 and up are numbered before the others: two inner and one outer give "H1" and
  // "H2", then "H3" for the outer.
  for (zpathnode* n = inner; n != nullptr; n = n->next) {
    lists.push_back(n->items);
    n->items = nullptr;
  }
  for (zpathnode* n = outer; n != nullptr; n = n->next) {
    lists.push_back(n->items);
    n->items = nullptr;
  }
  freepathnodes(&inner);
  freepathnodes(&outer);
  zitemtree* node = newnamedtreenode("");
  addnumbered(node, "H", lists, 100);
  updateancestors(node);
  return node;
}

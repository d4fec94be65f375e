// Taking an outline's items out of the tree it was walked on, and the hole
// walk's removals through the real overlap removal: the same leaves go, in
// the same order, whichever way they are found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/geom/loopcalls.h"
#include "core/geom/outlines.h"
#include "core/geom/points.h"
#include "core/lang/message.h"
#include "core/mfg/crossings.h"
#include "core/mfg/loops.h"
#include "core/model/itemextent.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "geomcmdfixture.h"
#include "tests/core/mfg/loopfixtures.h"

namespace {

using loopfix::arc;
using loopfix::dump;
using loopfix::treeof;


std::string dumplist(const zitem* list) {
  std::ostringstream o;
  for (; list != nullptr; list = list->next) {
    const zgeomline& g = asline(list)->geom;
    o << g.startx << ' ' << g.starty << ' ' << g.endx << ' ' << g.endy << ' ' << g.radius << ' ' << g.sweep << ';';
  }
  return o.str();
}

// The removal as a plain descent from the root does it: the first leaf in
// the tree's order with an equal item (ends within the tolerance, the same
// kind of line or arc) below nodes whose extents all hold the item's box.
bool near(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < 0.005f && std::fabs(a.y - b.y) < 0.005f; }
bool equal(const zitem* a, const zitem* b) {
  const zgeomline& ga = asline(a)->geom;
  const zgeomline& gb = asline(b)->geom;
  if (a->type != b->type || !near({ga.startx, ga.starty}, {gb.startx, gb.starty}) ||
      !near({ga.endx, ga.endy}, {gb.endx, gb.endy}))
    return false;
  if ((ga.radius < 0.0f) != (gb.radius < 0.0f)) return false;
  if (ga.radius < 0.0f) return true;
  return std::fabs(ga.radius - gb.radius) < 0.005f && (ga.sweep > 0.0f) == (gb.sweep > 0.0f);
}
zitemtree* descend(zitemtree* n, const zitem* target, const zsize_tag& box) {
  if (n == nullptr) return nullptr;
  if (n->kind == TREE_LEAF) return n->item != nullptr && equal(n->item, target) ? n : nullptr;
  const zsize_tag& e = n->extent;
  if (box.xmin < e.xmin - 0.005f || box.xmax > e.xmax + 0.005f || box.ymin < e.ymin - 0.005f ||
      box.ymax > e.ymax + 0.005f)
    return nullptr;
  if (zitemtree* l = descend(n->left, target, box)) return l;
  return descend(n->right, target, box);
}
void removebydescent(const zitem* outline, zitemtree** tree) {
  for (const zitem* o = outline; o != nullptr; o = o->next) {
    zsize_tag box{};
    iitemextent_impl(o, &box);
    zitemtree* leaf = descend(*tree, o, box);
    if (leaf == nullptr) continue;
    if (leaf == *tree) {
      cleartreenode(leaf);
      continue;
    }
    unlinktreenode(leaf);
    freeleafnode(&leaf);
  }
}

zitem* reversed(const zitem* it) {
  const zgeomline& g = asline(it)->geom;
  if (g.radius < 0.0f) return loopfix::line(g.endx, g.endy, g.startx, g.starty);
  const float a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
  return arc(g.centrex, g.centrey, g.radius, a0 + g.sweep, -g.sweep);
}

// Spoils the extent of an inner node a few levels down, on a path chosen
// by `seed`.
void damage(zitemtree* t, int seed) {
  for (int level = 0; level < 3 && t->kind != TREE_LEAF; ++level) {
    zitemtree* next = (seed >> level) & 1 ? t->right : t->left;
    if (next == nullptr || next->kind == TREE_LEAF) break;
    t = next;
  }
  if (seed % 2 == 0) t->extent.xmin = std::nanf("");
  else t->extent.xmax = t->extent.xmin + 0.5f * (t->extent.xmax - t->extent.xmin);
}

class OutlineRemoval : public GeomCommandTest {};

TEST_F(OutlineRemoval, LeavesFoundByHeadAreTheLeavesTheDescentFinds) {
  std::mt19937 random(1812);
  std::uniform_int_distribution<int> cell(0, 40), step(-1, 1), pick(0, 99);
  for (int round = 0; round < 30; ++round) {
    // Tiny trees to trees large enough that their descents visit many nodes
    // (the items are numbered in a shuffled order, so every node's extent
    // spans the design).
    const int count = round < 10 ? 1 + round : 100 * round;
    std::vector<zitem*> items;
    for (int i = 0; i < count; ++i) {
      const int how = pick(random);
      const float x = static_cast<float>(cell(random)), y = static_cast<float>(cell(random));
      if (!items.empty() && how < 10) {
        // Equal items, some with heads in the next cell over.
        zitem* c = icopyitem_impl(items[static_cast<size_t>(pick(random)) % items.size()]);
        if (how < 5) asline(c)->geom.startx -= 0.002f;
        items.push_back(c);
      } else if (!items.empty() && how < 20) {
        items.push_back(reversed(items[static_cast<size_t>(pick(random)) % items.size()]));
      } else if (how < 30) {
        items.push_back(arc(x, y, 1.0f, 0.0f, how % 2 == 0 ? HALFPI_F : -HALFPI_F));
      } else {
        int dx = step(random), dy = step(random);
        if (dx == 0 && dy == 0) dy = 1;
        items.push_back(loopfix::line(x, y, x + static_cast<float>(dx), y + static_cast<float>(dy)));
      }
    }
    std::shuffle(items.begin(), items.end(), random);
    // The outline: copies of the tree's items (some moved within the
    // tolerance, some reversed, some twice) and items of its own.
    zitem* outline = nullptr;
    const int outlinecount = std::max(1, count / 3);
    for (int k = 0; k < outlinecount; ++k) {
      const zitem* from = items[static_cast<size_t>(pick(random) * 7919 + k) % items.size()];
      const int how = pick(random);
      zitem* c = nullptr;
      if (how < 10) {
        c = reversed(from);
      } else if (how < 15) {
        c = loopfix::line(static_cast<float>(cell(random)), 0.5f, 0.5f, static_cast<float>(cell(random)));
      } else if (how < 30 && asline(from)->geom.radius >= 0.0f && round % 2 == 0) {
        // The other arc of the same radius between the same ends, turning
        // the same way: an equal item whose box reaches beyond its leaf's
        // (every other round, so that the others have none).
        const zgeomline& g = asline(from)->geom;
        const zcoord_tag m{(g.startx + g.endx) * 0.5f, (g.starty + g.endy) * 0.5f};
        const zcoord_tag centre{2.0f * m.x - g.centrex, 2.0f * m.y - g.centrey};
        const float a0 = std::atan2(g.starty - centre.y, g.startx - centre.x);
        const float sweep = g.sweep > 0.0f ? TWOPI_F - g.sweep : -TWOPI_F - g.sweep;
        c = arc(centre.x, centre.y, g.radius, a0, sweep);
      } else {
        c = icopyitem_impl(from);
        if (how < 25) {
          asline(c)->geom.startx += 0.002f;
          asline(c)->geom.endy -= 0.003f;
        }
      }
      c->next = outline;
      outline = c;
      if (how % 11 == 0) {
        zitem* again = icopyitem_impl(c);
        again->next = outline;
        outline = again;
      }
    }
    zitem* list = nullptr;
    for (size_t i = items.size(); i-- > 0;) {
      items[i]->next = list;
      list = items[i];
    }
    zitemtree* plain = treeof(icopyitemlist_impl(list, nullptr));
    zitemtree* tabled = treeof(list);
    // Extents that no longer hold what lies below (NaN, or a node's narrowed
    // by half), the same node in both trees: the lookups must still reach
    // only what the descent reaches.
    if (round >= 20) {
      damage(plain, round);
      damage(tabled, round);
    }
    removebydescent(outline, &plain);
    removeoutlineitems(outline, &tabled);
    ASSERT_EQ(dump(tabled), dump(plain)) << "round " << round;
    idelitemlist_impl(&outline);
    ideletetree_impl(&plain);
    ideletetree_impl(&tabled);
  }
}

// The hole walk's removals, their option bits recorded.
int gremovals = 0;
int goptions = 0;
void recording(zenviron* env, zdoc_tag* doc, zitemtree** first, zitemtree* second, const zseldata* filter,
               float tolerance, int option) {
  ++gremovals;
  goptions |= option;
  checkoverlap(env, doc, first, second, filter, tolerance, option);
}
void sweeping(zenviron* env, zdoc_tag* doc, zitemtree** first, zitemtree* second, const zseldata* filter,
              float tolerance, int option) {
  checkoverlap(env, doc, first, second, filter, tolerance, option & ~kOverlapMarkedOnly);
}

// Square rings on a grid, drawn either way, with lines that run along
// their sides partly (the removal trims or splits them) and rules of
// their own.
zitem* ringsandstrays(std::mt19937& random, int rings) {
  std::uniform_int_distribution<int> pick(0, 9);
  zitem* list = loopfix::square(0, 0, 4.0f * static_cast<float>(rings + 1));
  for (int r = 0; r < rings; ++r) {
    const float x = 2.0f + 4.0f * static_cast<float>(r % 4), y = 2.0f + 4.0f * static_cast<float>(r / 4);
    loopfix::join(list, loopfix::square(x, y, 2.0f, pick(random) < 7));
    if (pick(random) < 4) loopfix::join(list, loopfix::line(x - 0.5f, y, x + 1.0f, y));
    if (pick(random) < 3) loopfix::join(list, loopfix::line(x + 0.5f, y + 2.0f, x + 1.5f, y + 2.0f, 3));
    if (pick(random) < 2) loopfix::join(list, loopfix::line(x, y, x + 2.0f, y + 2.0f));
  }
  return list;
}

TEST_F(OutlineRemoval, HoleWalksTakeOutTheMarkedRulesAsTheSweepWould) {
  std::mt19937 random(2026);
  for (int round = 0; round < 24; ++round) {
    zitem* design = ringsandstrays(random, 1 + round % 12);
    const bool withmarker = round % 4 == 3;
    if (withmarker) loopfix::join(design, loopfix::line(-3, -3, -2, -2, kDoubledBridgeCode));
    zitemtree* a = treeof(icopyitemlist_impl(design, nullptr));
    zitemtree* b = treeof(design);
    gremovals = goptions = 0;
    gloopcalls.checkoverlap = recording;
    zitemgroup* ga = nullptr;
    const bool founda = findholes(kHolesAppend, &a, &ga);
    EXPECT_GT(gremovals, 0);
    // A tree holding a rule of the marker type is swept after each hole,
    // which takes that rule out too.
    EXPECT_EQ((goptions & kOverlapMarkedOnly) != 0, !withmarker) << "round " << round;
    gloopcalls.checkoverlap = sweeping;
    zitemgroup* gb = nullptr;
    const bool foundb = findholes(kHolesAppend, &b, &gb);
    EXPECT_EQ(founda, foundb);
    EXPECT_EQ(dump(a), dump(b)) << "round " << round;
    const zitemgroup* x = ga;
    const zitemgroup* y = gb;
    for (; x != nullptr && y != nullptr; x = x->next, y = y->next) EXPECT_EQ(dumplist(x->items), dumplist(y->items));
    EXPECT_TRUE(x == nullptr && y == nullptr);
    EXPECT_TRUE(msgok());
    for (zitemgroup* g : {ga, gb}) {
      for (zitemgroup* h = g; h != nullptr; h = h->next) idelitemlist_impl(&h->items);
      freeitemgroups(g);
    }
    ideletetree_impl(&a);
    ideletetree_impl(&b);
  }
}

// The loop's own items taken out, as the benchmarks' removal does.
void removeownitems(zenviron*, zdoc_tag*, zitemtree** first, zitemtree* second, const zseldata*, float, int option) {
  goptions |= option;
  zitem* list = gettreeitems(second, nullptr);
  zitem* copy = icopyitemlist_impl(list, nullptr);
  removeoutlineitems(copy, first);
  idelitemlist_impl(&copy);
}

// A design too large for one section's numbers (its sections' extents all
// span it) of rings drawn either way, squares of lines and circles of two
// arcs, in shuffled order: every ring drawn clockwise comes back as a hole
// of its own items, whatever leaves the walk's searches pass by. With a line
// of the marker type far off (and a ring on the right that is no hole, so
// that a removal runs before the first hole), the removals sweep for it.
zitemtree* largeringdesign(int* holes, int* holeitems, bool marker) {
  std::mt19937 random(90210);
  std::uniform_int_distribution<int> pick(0, 99);
  std::vector<zitem*> items;
  *holes = *holeitems = 0;
  const int rings = 9000, perrow = 90;
  for (int r = 0; r < rings; ++r) {
    const float x = 3.0f * static_cast<float>(r % perrow), y = 3.0f * static_cast<float>(r / perrow);
    const bool ccw = pick(random) < 40;
    zitem* ring = nullptr;
    if (pick(random) < 20) {
      const float sweep = ccw ? PI_F : -PI_F;
      ring = loopfix::join(arc(x + 1.0f, y + 1.0f, 1.0f, 0.0f, sweep), arc(x + 1.0f, y + 1.0f, 1.0f, PI_F, sweep));
    } else {
      // Each side starts a little off the end of the one before (within the
      // tolerance), so that its leaf's extent may miss the walk's point.
      ring = loopfix::square(x, y, 2.0f, ccw);
      for (zitem* it = ring; it != nullptr; it = it->next) {
        asline(it)->geom.startx += 0.003f;
        asline(it)->geom.starty += 0.003f;
      }
    }
    if (!ccw) {
      ++*holes;
      *holeitems += loopfix::count(ring);
    }
    for (zitem* next = nullptr; ring != nullptr; ring = next) {
      next = ring->next;
      ring->next = nullptr;
      items.push_back(ring);
    }
  }
  if (marker) {
    items.push_back(loopfix::line(-50.0f, -50.0f, -49.0f, -50.0f, kDoubledBridgeCode));
    for (zitem* ring = loopfix::square(1000.0f, 0.0f, 2.0f); ring != nullptr;) {
      zitem* next = ring->next;
      ring->next = nullptr;
      items.push_back(ring);
      ring = next;
    }
  }
  EXPECT_GT(items.size(), 29900u);   // more than one section's numbers
  std::shuffle(items.begin(), items.end(), random);
  for (size_t i = 0; i + 1 < items.size(); ++i) items[i]->next = items[i + 1];
  items.back()->next = nullptr;
  zitemtree* tree = nullptr;
  treeadditems(nullptr, items.front(), 0, &tree);
  return tree;
}

TEST_F(OutlineRemoval, EveryClockwiseRingOfALargeDesignIsAHole) {
  int holes = 0, holeitems = 0;
  zitemtree* tree = largeringdesign(&holes, &holeitems, false);
  gremovals = goptions = 0;
  gloopcalls.checkoverlap = removeownitems;
  zitemgroup* groups = nullptr;
  EXPECT_TRUE(findholes(kHolesAppend, &tree, &groups));
  EXPECT_NE(goptions & kOverlapMarkedOnly, 0);
  int found = 0, founditems = 0;
  for (const zitemgroup* g = groups; g != nullptr; g = g->next, ++found) {
    founditems += loopfix::count(g->items);
    EXPECT_TRUE(loopfix::closedchain(g->items));
    EXPECT_LT(calcchainarea(g->items), 0.0f);
  }
  EXPECT_EQ(found, holes);
  EXPECT_EQ(founditems, holeitems);
  EXPECT_TRUE(msgok());
  for (zitemgroup* h = groups; h != nullptr; h = h->next) idelitemlist_impl(&h->items);
  freeitemgroups(groups);
  ideletetree_impl(&tree);

  tree = largeringdesign(&holes, &holeitems, true);
  gremovals = goptions = 0;
  gloopcalls.checkoverlap = recording;
  groups = nullptr;
  EXPECT_TRUE(findholes(kHolesReport, &tree, &groups));
  EXPECT_GT(gremovals, 0);
  EXPECT_EQ(goptions & kOverlapMarkedOnly, 0);
  EXPECT_EQ(groups, nullptr);
  ideletetree_impl(&tree);
}

}  // namespace

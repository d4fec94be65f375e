// Chains from a point: the continuity test and the ordering of a section's
// rule items into one chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../model/designfixture.h"
#include "chainitems.h"
#include "core/geom/pointchains.h"
#include "core/geom/transform.h"
#include "core/model/environ.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"

namespace {

using chaintest::Chain;
using chaintest::endof;
using chaintest::startof;

TEST(ChainBroken, JointToleranceOnEitherAxis) {
  const struct {
    float dx, dy;
    bool broken;
  } cases[] = {{0.004f, 0, false}, {0.006f, 0, true}, {0, 0.004f, false}, {0, -0.006f, true}};
  for (const auto& c : cases) {
    Chain ch;
    ch.line(0, 0, 10, 0);
    ch.line(10 + c.dx, c.dy, 10, 10);
    EXPECT_EQ(ischainbroken(ch.head), c.broken) << c.dx << "," << c.dy;
  }
  Chain square, ell, none;
  square.path({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  ell.path({{0, 0}, {10, 0}, {10, 10}});
  EXPECT_FALSE(ischainbroken(square.head));
  EXPECT_FALSE(ischainbroken(ell.head));
  EXPECT_FALSE(ischainbroken(none.head));
  // A Bezier is read by its end control points.
  Chain mixed;
  mixed.line(0, 0, 10, 0);
  mixed.add(chaintest::bezier({10, 0}, {12, 2}, {14, 2}, {16, 0}));
  mixed.line(16, 0, 20, 0);
  EXPECT_FALSE(ischainbroken(mixed.head));
}

class PointChains : public DesignTest {
 protected:
  zitem* text() {
    zitem* t = nullptr;
    allocitem(&t, ITEM_TEXT);
    ashdr(t)->itemnum = 900;
    return t;
  }
};

TEST_F(PointChains, OrdersAndReversesFromTheStart) {
  zitemtree* root = doc.rootsection;
  // Out of order, the middle one drawn backwards, and a text that is no part.
  addline(root, 100, 10, 0, 10, 10);
  addline(root, 200, 0, 10, 10, 10);   // met at its end: reversed
  addline(root, 300, 0, 0, 10, 0);
  additemnode(&doc, text(), root, nullptr);
  zitem* chain = chainfrompoint({0, 0}, root);
  ASSERT_NE(chain, nullptr);
  ASSERT_EQ(countlist(chain), 3);
  EXPECT_FALSE(ischainbroken(chain));
  const zitem* third = chain->next->next;
  EXPECT_EQ(startof(third).x, 10.0f);
  EXPECT_EQ(endof(third).x, 0.0f);
  EXPECT_EQ(endof(third).y, 10.0f);
  idelitemlist_impl(&chain);
}

// Lines and curves mixed, out of order and some backwards: each keeps its
// kind, its shape and its place.
TEST_F(PointChains, LinesAndCurvesKeepTheirKindsAndPlaces) {
  Chain parts;
  parts.line(20, 0, 30, 0, 3);
  parts.add(chaintest::bezier({20, 0}, {18, 2}, {12, 2}, {10, 0}, 2));   // reversed
  parts.line(30, 0, 40, 0, 5);
  parts.line(10, 0, 0, 0, 1);   // reversed
  parts.add(chaintest::bezier({40, 0}, {42, 2}, {48, 2}, {50, 0}, 6));
  zitemtree* tree = nullptr;
  treeadditems(&doc, parts.head, 0, &tree);
  parts.head = parts.tail = nullptr;
  zitem* chain = chainfrompoint({0, 0}, tree);
  ASSERT_EQ(countlist(chain), 5);
  EXPECT_FALSE(ischainbroken(chain));
  const int kinds[] = {ITEM_LINE, ITEM_BEZIER, ITEM_LINE, ITEM_LINE, ITEM_BEZIER};
  const int codes[] = {1, 2, 3, 5, 6};
  int k = 0;
  for (zitem* i = chain; i != nullptr; i = i->next, ++k) {
    EXPECT_EQ(i->type, kinds[k]) << k;
    EXPECT_EQ(ashdr(i)->typecode, codes[k]) << k;
  }
  const zbezieritem* curve = asbezier(chain->next);
  EXPECT_EQ(curve->p[0].x, 10.0f);
  EXPECT_EQ(curve->p[1].x, 12.0f);
  EXPECT_EQ(curve->p[3].x, 20.0f);
  idelitemlist_impl(&chain);
  ideletetree_impl(&tree);
}

TEST_F(PointChains, AYJunctionLeavesABranchAndGivesNone) {
  zitemtree* root = doc.rootsection;
  addline(root, 100, 0, 0, 10, 0);
  addline(root, 200, 10, 0, 20, 5);
  addline(root, 300, 10, 0, 20, -5);
  EXPECT_EQ(chainfrompoint({0, 0}, root), nullptr);
  // No item at the start at all.
  EXPECT_EQ(chainfrompoint({50, 50}, root), nullptr);
}

TEST_F(PointChains, EndSectionsNameTheSectionsAtTheChainsEnds) {
  zitemtree* root = doc.rootsection;
  zitemtree* a = addsection(root, "A", 100);
  zitemtree* b = addsection(root, "B", 200);
  addline(a, 100, 0, 0, 10, 0);
  addline(b, 100, 10, 0, 20, 0);
  char first[16], last[16];
  std::memset(first, 'x', sizeof first);
  std::memset(last, 'x', sizeof last);
  zitem* chain = chainendsections({0, 0}, root, first, last, sizeof first);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(std::string(first), "A");
  EXPECT_EQ(std::string(last), "B");
  idelitemlist_impl(&chain);
  // Paths are cut to the buffer and always ended.
  char tiny[1] = {'x'};
  chain = chainendsections({0, 0}, root, tiny, tiny, 1);
  EXPECT_EQ(tiny[0], '\0');
  idelitemlist_impl(&chain);
}

struct zseg {
  float x0, y0, x1, y1;
  bool operator==(const zseg&) const = default;
};

// Where the lattice of a random walk starts: on whole units and at places
// around which the ends straddle the edges of the cells that file them.
float origin(unsigned seed) {
  const float o[] = {0.0f, 0.02f, 0.018f, 0.022f, 0.04f};
  return o[seed % 5];
}

// A random walk on a small lattice, ends a little off it (within the
// tolerance), some lines drawn backwards, shuffled: the walk comes back to
// points already passed, so there are several items to choose from there.
std::vector<zseg> randomwalk(unsigned seed) {
  std::mt19937 random(seed);
  std::vector<zseg> segs;
  int x = 0, y = 0;
  for (int k = 0; k < 24; ++k) {
    const int d = static_cast<int>(random() % 4);
    const int nx = x + (d == 0) - (d == 1), ny = y + (d == 2) - (d == 3);
    if (nx < 0 || ny < 0 || nx > 4 || ny > 4) continue;
    const float o = origin(seed);
    auto jitter = [&random, o] { return o + 0.0024f * static_cast<float>(random() % 3); };
    zseg s{x + jitter(), y + jitter(), nx + jitter(), ny + jitter()};
    if (random() % 3 == 0) s = {s.x1, s.y1, s.x0, s.y0};
    segs.push_back(s);
    x = nx;
    y = ny;
  }
  std::shuffle(segs.begin(), segs.end(), random);
  return segs;
}

zseg segof(const zitem* i) { return {startof(i).x, startof(i).y, endof(i).x, endof(i).y}; }

// The plain scan: the section's lines in search order, and each time the
// first unused one that meets the point; none when some are left over.
std::vector<zseg> plainchain(zdoc_tag* doc, zitemtree* section, zcoord_tag start) {
  std::vector<zseg> segs;
  zenviron env;
  initenviron(doc, section, &env);
  zsearch* search = nullptr;
  startnearsearch(&env, nullptr, 0.005f, nullptr, 0, &identitytrans, 1, &search);
  for (zitem* it = nullptr; search != nullptr;) {
    nextnearitem(&search, &it);
    if (it == nullptr) break;
    if (it->type == ITEM_LINE) segs.push_back(segof(it));
    ideleteitem_impl(&it);
  }
  if (search != nullptr) endsearch(&search);
  auto meets = [](float ax, float ay, float bx, float by) {
    return std::fabs(ax - bx) < 0.005f && std::fabs(ay - by) < 0.005f;
  };
  std::vector<zseg> expected;
  std::vector<bool> used(segs.size(), false);
  float qx = start.x, qy = start.y;
  for (size_t step = 0; step < segs.size(); ++step) {
    size_t i = 0;
    while (i < segs.size() &&
           (used[i] || !(meets(segs[i].x0, segs[i].y0, qx, qy) || meets(segs[i].x1, segs[i].y1, qx, qy))))
      ++i;
    if (i == segs.size()) break;
    used[i] = true;
    zseg s = segs[i];
    if (!meets(s.x0, s.y0, qx, qy)) s = {s.x1, s.y1, s.x0, s.y0};
    expected.push_back(s);
    qx = s.x1;
    qy = s.y1;
  }
  if (expected.size() < segs.size()) expected.clear();
  return expected;
}

// The chain from the start against the plain scan; true when there was one.
bool matchesplainchain(zdoc_tag* doc, zitemtree* section, unsigned seed, zcoord_tag start = {0, 0}) {
  const std::vector<zseg> expected = plainchain(doc, section, start);
  zitem* chain = chainfrompoint(start, section);
  std::vector<zseg> got;
  for (const zitem* i = chain; i != nullptr; i = i->next) got.push_back(segof(i));
  EXPECT_EQ(got, expected) << seed;
  const bool found = chain != nullptr;
  idelitemlist_impl(&chain);
  return found;
}

// Walks that come back to points already passed, against a plain scan that
// takes the first unused item of the pool meeting the point each time.
TEST_F(PointChains, TakesTheFirstItemOfThePoolAtEveryChoice) {
  int chains = 0;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    Chain lines;
    for (const zseg& s : randomwalk(seed)) lines.line(s.x0, s.y0, s.x1, s.y1);
    zitemtree* tree = nullptr;
    treeadditems(&doc, lines.head, 0, &tree);
    lines.head = lines.tail = nullptr;   // the tree holds them now
    chains += matchesplainchain(&doc, tree, seed, {origin(seed), origin(seed)}) ? 1 : 0;
    ideletetree_impl(&tree);
  }
  // Both outcomes occur: chains that use every item and walks that strand some.
  EXPECT_GT(chains, 1);
  EXPECT_LT(chains, 40);
}

// Loops out and back through one point, many more than the ends a point
// usually joins, some drawn backwards: every pass through the hub picks
// the first unused item of the pool there.
TEST_F(PointChains, ManyLoopsThroughOnePoint) {
  for (const int loops : {3, 40, 600}) {
    std::mt19937 random(static_cast<unsigned>(loops));
    std::vector<zseg> segs;
    for (int k = 0; k < loops; ++k) {
      const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(loops);
      const zseg out{0, 0, 10 * std::cos(a), 10 * std::sin(a)};
      const zseg back{out.x1, out.y1, 0.001f, -0.001f};
      for (zseg s : {out, back}) segs.push_back(random() % 2 == 0 ? s : zseg{s.x1, s.y1, s.x0, s.y0});
    }
    std::shuffle(segs.begin(), segs.end(), random);
    Chain lines;
    for (const zseg& s : segs) lines.line(s.x0, s.y0, s.x1, s.y1);
    zitemtree* tree = nullptr;
    treeadditems(&doc, lines.head, 0, &tree);
    lines.head = lines.tail = nullptr;
    EXPECT_TRUE(matchesplainchain(&doc, tree, static_cast<unsigned>(loops)));
    ideletetree_impl(&tree);
  }
}

// Designs placed by include sections; they outlive the fixture's document,
// whose trees place them.
struct zplaceddoc {
  zdoc_tag doc{};
  explicit zplaceddoc(unsigned seed) {
    initdoc(&doc);
    const std::string name = "P" + std::to_string(seed) + ".DES";
    std::strncpy(doc.docfilename, name.c_str(), sizeof doc.docfilename - 1);
    doc.rootsection = newnamedtreenode("");
  }
  ~zplaceddoc() { freedoc(&doc); }
};

class PointChainsPlaced : public PointChains {
 protected:
  std::vector<std::unique_ptr<zplaceddoc>> placed_;
};

// The same walks spread over a section, a sub-section of it and a placed
// included design (its items moved back by the placement): the chain is
// made of the section's records and of the search's placed copies alike.
TEST_F(PointChainsPlaced, SubSectionsAndPlacedIncludesKeepThePoolsOrder) {
  int chains = 0, placedchains = 0;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    zitemtree* section = addsection(doc.rootsection, "W", static_cast<int>(100 * seed));
    zitemtree* sub = addsection(section, "A", 9000);
    const bool useinclude = seed % 2 == 0;
    placed_.push_back(std::make_unique<zplaceddoc>(seed));
    zdoc_tag* other = &placed_.back()->doc;
    if (useinclude) {
      zitem* ref = newsectionitem();
      zsectionitem* inc = assection(ref);
      inc->itemnum = 9100;
      std::memcpy(inc->name, "INC", 3);
      inc->include = 1;
      std::strncpy(inc->u.filename, other->docfilename, sizeof inc->u.filename - 1);
      inc->placement = identitytrans;
      inc->placement.tx = 0.5f;
      addincludenode(ref, other, section);
      ideleteitem_impl(&ref);
    }
    int k = 0;
    for (const zseg& s : randomwalk(seed)) {
      const int number = 100 + 10 * k;
      if (useinclude && k % 3 == 2)
        additemnode(other, line(number, s.x0 - 0.5f, s.y0, s.x1 - 0.5f, s.y1), other->rootsection, nullptr);
      else additemnode(&doc, line(number, s.x0, s.y0, s.x1, s.y1), k % 3 == 1 ? sub : section, nullptr);
      ++k;
    }
    const bool found = matchesplainchain(&doc, section, seed, {origin(seed), origin(seed)});
    chains += found ? 1 : 0;
    placedchains += found && useinclude ? 1 : 0;
  }
  EXPECT_GT(placedchains, 0);
  EXPECT_GT(chains, placedchains);
  EXPECT_LT(chains, 40);
}

}  // namespace

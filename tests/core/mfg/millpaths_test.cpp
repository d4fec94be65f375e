// Counter milling: tool-centre paths of crease ends and position holes, the
// pocket and hole sections, and the tool groups in the user's order.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "../model/designfixture.h"
#include "core/geom/primitives.h"
#include "core/mfg/millpaths.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/samplegeom.h"
#include "core/mfg/sampleoutput.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

zitem* ln(float x0, float y0, float x1, float y1, int rule = 100, int pointage = 0) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = static_cast<int16_t>(rule);
  l->pointage = static_cast<int16_t>(pointage);
  return l;
}

zitem* list(std::initializer_list<zitem*> items) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (zitem* i : items) appenditemtail(i, &head, &tail);
  return head;
}

// A square outline with a gap at its start corner.
zitem* square(float x, float y, float s, int rule, float gap = 0) {
  return list({ln(x + gap, y, x + s, y, rule), ln(x + s, y, x + s, y + s, rule), ln(x + s, y + s, x, y + s, rule),
               ln(x, y + s, x, y, rule)});
}

std::string name(const zitemtree* n) {
  std::string s(n->header->name, 10);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::vector<std::string> sections(zitemtree* node) {
  std::vector<std::string> out;
  foreachsectionentry(node, [&](zitemtree* n) {
    if (n->header != nullptr) out.push_back(name(n) + "@" + std::to_string(n->firstnum));
  });
  return out;
}

zitemtree* child(zitemtree* node, const char* want) {
  zitemtree* found = nullptr;
  foreachsectionentry(node, [&](zitemtree* n) {
    if (n->header != nullptr && name(n) == want) found = n;
  });
  return found;
}

class MillPaths : public DesignTest {
 protected:
  zitemtree* out(std::initializer_list<zitem*> items) {
    zitemtree* n = addsection(doc.rootsection, "OUT", 100);
    int number = 0;
    for (zitem* i : items) {
      for (zitem* j = i; j != nullptr;) {
        zitem* next = j->next;
        j->next = nullptr;
        ashdr(j)->itemnum = static_cast<uint16_t>(++number * 10);
        additemnode(&doc, j, n, nullptr);
        j = next;
      }
    }
    return n;
  }
  void drop(zitemtree* n) {
    unlinktreenode(n);
    ideletetree_impl(&n);
  }
};

TEST_F(MillPaths, CreaseEndsOffsetOrPlungeIntoNarrowTurns) {
  // A straight run becomes its offset copy, half the tool to its right.
  zitem* l = list({ln(0, 0, 10, 0, 102)});
  creaseendpaths(&l, 2.0f);
  ASSERT_EQ(countlist(l), 1);
  EXPECT_NEAR(asline(l)->geom.starty, -1.0f, 1e-3);
  EXPECT_NEAR(asline(l)->geom.endy, -1.0f, 1e-3);
  idelitemlist_impl(&l);
  // A U 1.0 wide for a tool 2.0 wide: the tool plunges down its axis to r
  // short of the middle of the turn; both offset ends fall onto the axis.
  l = list({ln(0, 1, 10, 1, 102), ln(10, 1, 10, 0, 102), ln(10, 0, 0, 0, 102)});
  creaseendpaths(&l, 2.0f);
  ASSERT_EQ(countlist(l), 1);
  EXPECT_NEAR(asline(l)->geom.startx, 0.0f, 1e-3);
  EXPECT_NEAR(asline(l)->geom.starty, 0.5f, 1e-3);
  EXPECT_NEAR(asline(l)->geom.endx, 9.0f, 1e-3);
  EXPECT_NEAR(asline(l)->geom.endy, 0.5f, 1e-3);
  idelitemlist_impl(&l);
  // Wider than the tool the offset run stays.
  l = list({ln(0, 10, 10, 10, 102), ln(10, 10, 10, 0, 102), ln(10, 0, 0, 0, 102)});
  creaseendpaths(&l, 2.0f);
  EXPECT_GE(countlist(l), 3);
  EXPECT_NEAR(asline(l)->geom.starty, 9.0f, 1e-3);
  idelitemlist_impl(&l);
}

TEST_F(MillPaths, SmallPositionHoleBecomesAPointAtItsCentre) {
  zcoord_tag centre{5, 5};
  zlineitem* c = newcircle(&centre, 1.0f, 108);
  c->pointage = 7;
  zitem* l = c;
  holetoolpaths(&l, 2.0f);
  ASSERT_EQ(countlist(l), 1);
  EXPECT_NEAR(asline(l)->geom.startx, 5, 1e-2);
  EXPECT_NEAR(asline(l)->geom.starty, 5, 1e-2);
  EXPECT_NEAR(asline(l)->geom.length, 0, 1e-3);
  EXPECT_EQ(asline(l)->pointage, 7);
  idelitemlist_impl(&l);
  // A small triangle: the point is the one it shrinks to (its incentre,
  // 0.469 in from both legs), not the mean of its corners (0.533).
  l = list({ln(0, 0, 1.6f, 0, 108), ln(1.6f, 0, 0, 1.6f, 108), ln(0, 1.6f, 0, 0, 108)});
  holetoolpaths(&l, 2.0f);
  ASSERT_EQ(countlist(l), 1);
  EXPECT_NEAR(asline(l)->geom.startx, 0.469f, 0.02f);
  EXPECT_NEAR(asline(l)->geom.starty, 0.469f, 0.02f);
  idelitemlist_impl(&l);
  // A square larger than the tool follows its outline half the tool inside.
  l = square(0, 0, 10, 108);
  holetoolpaths(&l, 2.0f);
  ASSERT_GE(countlist(l), 4);
  for (zitem* i = l; i != nullptr; i = i->next) {
    EXPECT_GE(std::fmin(asline(i)->geom.startx, asline(i)->geom.starty), 1.0f - 1e-3);
    EXPECT_LE(std::fmax(asline(i)->geom.startx, asline(i)->geom.starty), 9.0f + 1e-3);
  }
  idelitemlist_impl(&l);
}

// A line crossing a hole's outline is not part of the outline: it goes
// into the tool path as an excursion out and back at the crossing; a second
// hole further than 1.0 away follows as a cluster of its own.
TEST_F(MillPaths, LinesCrossingAHoleBecomeExcursionsOfItsPath) {
  zitem* l = square(0, 0, 10, 108);
  iappitemlist_impl(ln(5, 1.5f, 5, -3, 108), &l);
  iappitemlist_impl(square(20, 0, 10, 108), &l);
  holetoolpaths(&l, 2.0f);
  struct piece {
    float x0, y0, x1, y1;
  };
  std::vector<piece> got;
  for (zitem* i = l; i != nullptr; i = i->next) {
    const zgeomline& g = asline(i)->geom;
    got.push_back({g.startx, g.starty, g.endx, g.endy});
  }
  ASSERT_EQ(got.size(), 11u);
  int out = -1;
  for (size_t k = 0; k < 7; ++k) {
    const piece& p = got[k];
    // Half the tool inside the first hole, the drawn outline itself gone.
    for (float x : {p.x0, p.x1}) EXPECT_TRUE(x > 1 - 1e-3f && x < 9 + 1e-3f) << k;
    EXPECT_FALSE(std::fabs(p.y0) < 1e-3f && std::fabs(p.y1) < 1e-3f) << k;
    if (std::fabs(p.y1 + 3) < 1e-3f) out = static_cast<int>(k);
  }
  ASSERT_GE(out, 0);
  ASSERT_LT(out, 6);
  EXPECT_NEAR(got[out].x0, 5, 1e-3);
  EXPECT_NEAR(got[out].y0, 1, 1e-3);
  EXPECT_NEAR(got[out + 1].x1, 5, 1e-3);
  EXPECT_NEAR(got[out + 1].y1, 1, 1e-3);
  for (size_t k = 7; k < got.size(); ++k) EXPECT_GT(std::fmin(got[k].x0, got[k].x1), 21 - 1e-3f) << k;
  idelitemlist_impl(&l);
}

// The boundary is followed from the rightmost point: the tip of a line that
// sticks out of the hole to the right. Out along the line and back is not
// part of the outline; the line leads into the path, which starts where the
// line crosses it.
TEST_F(MillPaths, ALineStickingOutToTheRightIsNoPartOfTheOutline) {
  zitem* l = square(0, 0, 10, 108);
  iappitemlist_impl(ln(8.5f, 5, 13, 5, 108), &l);
  holetoolpaths(&l, 2.0f);
  ASSERT_EQ(countlist(l), 6);
  const zgeomline& in = asline(l)->geom;
  EXPECT_NEAR(in.startx, 13, 1e-3);
  EXPECT_NEAR(in.endx, 9, 1e-3);
  EXPECT_NEAR(in.endy, 5, 1e-3);
  const zitem* last = l;
  for (const zitem* i = l->next; i != nullptr; last = i, i = i->next) {
    const zgeomline& g = asline(i)->geom;
    for (float v : {g.startx, g.starty, g.endx, g.endy}) EXPECT_TRUE(v > 1 - 1e-3f && v < 9 + 1e-3f);
    EXPECT_TRUE(samplegeom::same(samplegeom::endof(last), samplegeom::startof(i)));
  }
  EXPECT_TRUE(samplegeom::same(samplegeom::endof(last), {9, 5}));
  idelitemlist_impl(&l);
}

TEST_F(MillPaths, PocketsFollowTheMillingDirection) {
  for (int dir : {1, 0}) {
    zmillsettings s{};
    s.MillingDirection = static_cast<int16_t>(dir);
    zmillpocket* pockets = nullptr;
    for (float x : {20.0f, 0.0f, 40.0f}) {
      auto* p = new zmillpocket{square(x, 0, 5, 110), pockets};
      pockets = p;
    }
    zitemtree* node = writemillsections(&s, pockets, nullptr);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(sections(node), (std::vector<std::string>{"M1@100", "M2@200", "M3@300"}));
    const float firstx = gettreeitems(child(node, "M1"), nullptr) != nullptr
                             ? child(node, "M1")->extent.xmin
                             : -1;
    EXPECT_NEAR(firstx, dir == 1 ? 0.0f : 40.0f, 1e-3) << dir;
    ideletetree_impl(&node);
  }
  zmillsettings s{};
  zitemtree* node = writemillsections(&s, nullptr, list({ln(0, 0, 5, 0, 109)}));
  EXPECT_EQ(sections(node), (std::vector<std::string>{"MILLPATH@100"}));
  ideletetree_impl(&node);
  EXPECT_EQ(writemillsections(&s, nullptr, nullptr), nullptr);
}

TEST_F(MillPaths, HoleOutlineClosesByItsCode) {
  // A 2.5 gap: code 103 closes at 3.0 and forms its loop.
  zitem* chain = square(0, 0, 20, 103, 2.5f);
  zitemgroup* groups = allocitemgroup();
  groups->items = icopyitemlist_impl(chain, nullptr);
  bool closed = false;
  EXPECT_FLOAT_EQ(closechaintolerance(&groups, &closed), 3.0f);
  EXPECT_TRUE(closed);
  idelitemlist_impl(&groups->items);
  freeitemgroups(groups);
  zitemtree* node = writemillholes(chain);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(sections(node), (std::vector<std::string>{"H1@100"}));
  ideletetree_impl(&node);
  // Coded 104 it is formed with 1.5875 and stays open: one plain tree.
  node = writemillholes(square(0, 0, 20, 104, 2.5f));
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(sections(node).empty());
  EXPECT_EQ(countlist(gettreeitems(node, nullptr)), 4);
  ideletetree_impl(&node);
  EXPECT_EQ(writemillholes(nullptr), nullptr);
}

TEST_F(MillPaths, ToolGroupsGoOutInTheUsersOrder) {
  zmillsettings s{};
  for (int k = 0; k < 11; ++k) s.ToolOrderPosition[k] = k;
  // Position 1 holds slots along the grain (none here), position 2 cross
  // slots, position 7 the grain channels.
  s.ToolOrderPosition[0] = 6;
  s.ToolOrderPosition[1] = 0;
  s.ToolOrderPosition[2] = 1;
  s.ToolOrderPosition[6] = 2;
  zitemtree* n = out({ln(0, 0, 10, 0, 100, 2), ln(0, 5, 0, 15, 106), ln(20, 0, 30, 0, 1)});
  makedocmillpaths(&doc, &s, n);
  EXPECT_EQ(sections(n), (std::vector<std::string>{"C1@100", "C3@200"}));
  EXPECT_EQ(countlist(gettreeitems(n, nullptr)), 2);  // the cut went with the emptied section
  drop(n);
}

TEST_F(MillPaths, ChannelWidthFollowsThePointage) {
  // A 3-point crease in a 2-point channel setting is 0.3556 wider: with a
  // tool just wider than the base width it gets several passes.
  for (int pointage : {2, 3, 255}) {
    zitem* l = list({ln(0, 0, 20, 0, 100, pointage)});
    setchannelpasses(&l, 2, 1.0f, 1.2f, nullptr, nullptr, 0.1f, 1);
    const int expected = pointage == 2 ? 1 : countlist(l);
    EXPECT_EQ(countlist(l), expected);
    if (pointage == 3) {
      EXPECT_GT(countlist(l), 1);
    }
    if (pointage == 255) {
      EXPECT_EQ(countlist(l), 1);  // 1.5 points: narrower than the base
    }
    idelitemlist_impl(&l);
  }
}

TEST_F(MillPaths, TheDriverMakesOneOutputOnly) {
  zsampleparams sample{};
  for (int& v : sample.LineType) v = 1000;
  for (auto& c : sample.counterclasses) c.CreaseType = 3;
  zmillsettings mill{};
  for (int k = 0; k < 11; ++k) mill.ToolOrderPosition[k] = k;
  zitemtree* n = out({ln(0, 0, 10, 0, 1), ln(0, 5, 10, 5, 105)});
  addsampleormilling(&sample, &mill, n, nullptr);
  for (const std::string& s : sections(n)) EXPECT_NE(s[0], 'C') << s;
  drop(n);
  n = out({ln(0, 5, 10, 5, 105)});
  mill.mode = 1;
  addsampleormilling(nullptr, &mill, n, nullptr);
  EXPECT_TRUE(sections(n).empty());
  mill.mode = 0;
  addsampleormilling(nullptr, &mill, n, nullptr);
  EXPECT_EQ(sections(n), (std::vector<std::string>{"C1@100"}));
  drop(n);
}

}  // namespace

namespace {

TEST_F(MillPaths, SinglePassChannelsRunAlongTheirAxis) {
  zitem* with = list({ln(0, 10, 0, 0, 100), ln(5, 0, 5, 10, 100)});
  zitem* cross = list({ln(10, 0, 0, 0, 101)});
  orientalongaxis(1, 1, with);
  orientalongaxis(2, 1, cross);
  for (const zitem* i = with; i != nullptr; i = i->next) EXPECT_GT(asline(i)->geom.endy, asline(i)->geom.starty);
  EXPECT_GT(asline(cross)->geom.endx, asline(cross)->geom.startx);
  idelitemlist_impl(&with);
  idelitemlist_impl(&cross);
}

}  // namespace

namespace {

TEST_F(MillPaths, RandomCounterPlatesGoThroughTheWholeRun) {
  std::mt19937 rng(143);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int round = 0; round < 20; ++round) {
    zmillsettings s{};
    for (int k = 0; k < 11; ++k) s.ToolOrderPosition[k] = static_cast<int>(u(rng) * 13) - 1;
    s.WithGrainCreaseToolWidth = u(rng) * 2 - 0.2f;
    s.WithGrainCreaseToolMultiPass = round % 2;
    s.CrossGrainCreaseToolWidth = u(rng) * 2;
    s.CrossGrainCreaseToolMultiPass = round % 3 == 0;
    s.CreaseEndToolWidth = u(rng) * 3;
    s.WithGrainSlotToolWidth = u(rng);
    s.WithGrainSlotToolMultiPass = 1;
    s.PosHolesToolWidth = u(rng) * 4;
    s.PosHolesToolDiamAllowed = round % 2;
    s.MillingDirection = static_cast<int16_t>(round % 5);
    s.MillingOverlap = u(rng) * 0.5f;
    s.CreaseMultiPass = round % 2;
    zitemtree* n = addsection(doc.rootsection, "OUT", 100);
    int number = 0;
    auto add = [&](zitem* chain) {
      while (chain != nullptr) {
        zitem* next = chain->next;
        chain->next = nullptr;
        ashdr(chain)->itemnum = static_cast<uint16_t>(++number * 10);
        additemnode(&doc, chain, n, nullptr);
        chain = next;
      }
    };
    for (int k = 0; k < 30; ++k) {
      const float x = std::floor(u(rng) * 20) * 5, y = std::floor(u(rng) * 20) * 5;
      const int code = 100 + static_cast<int>(u(rng) * 12);
      if (code == 103 || code == 104 || code == 108 || code == 111) {
        add(square(x, y, u(rng) * 6, code, u(rng) < 0.3f ? u(rng) * 4 : 0));
      } else if (code == 102) {
        const float w = u(rng) * 3;
        add(list({ln(x, y + w, x + 10, y + w, 102), ln(x + 10, y + w, x + 10, y, 102), ln(x + 10, y, x, y, 102)}));
      } else {
        const bool h = u(rng) < 0.5f;
        const float len = std::floor(u(rng) * 5) * 5;
        add(ln(x, y, h ? x + len : x, h ? y : y + len, code, static_cast<int>(u(rng) * 4)));
      }
    }
    makedocmillpaths(&doc, &s, n);
    clearmsg();
    // Whatever the settings, the output is tool groups "C<position>" in the
    // users' order, each numbered after the one before.
    int lastnumber = 0;
    for (const std::string& made : sections(n)) {
      ASSERT_EQ(made[0], 'C') << made << " in round " << round;
      const size_t at = made.find('@');
      const int position = std::stoi(made.substr(1, at - 1));
      EXPECT_GE(position, 1) << made;
      EXPECT_LE(position, 13) << made;
      const int number = std::stoi(made.substr(at + 1));
      EXPECT_GT(number, lastnumber) << made << " in round " << round;
      lastnumber = number;
    }
    drop(n);
  }
}

}  // namespace

namespace {

// Milled areas of a counter plate are cleared one pocket each and written
// across the plate in the milling direction; an area too narrow for the
// tool is left without a pocket.
TEST_F(MillPaths, MilledAreasBecomePocketsInTheMillingDirection) {
  for (int dir : {1, 0}) {
    zmillsettings s{};
    for (int k = 0; k < 11; ++k) s.ToolOrderPosition[k] = k;
    s.MillingToolWidth = 1.0f;
    s.MillingOverlap = 0.3f;
    s.MillingDirection = static_cast<int16_t>(dir);
    zitemtree* n = out({square(30, 0, 10, 110), square(0, 0, 10, 110), square(60, 0, 0.8f, 110)});
    makemillpaths(&s, n);
    EXPECT_EQ(sections(n), (std::vector<std::string>{"C9@100"})) << dir;
    zitemtree* c9 = child(n, "C9");
    ASSERT_NE(c9, nullptr);
    EXPECT_EQ(sections(c9), (std::vector<std::string>{"M1@100", "M2@200"})) << dir;
    zitemtree* m1 = child(c9, "M1");
    zitemtree* m2 = child(c9, "M2");
    ASSERT_NE(m1, nullptr);
    ASSERT_NE(m2, nullptr);
    const float left = dir == 1 ? 0.0f : 30.0f;
    for (zitemtree* m : {m1, m2}) {
      // Every path stays inside its own area; the clean-up strokes reach
      // into the corners, nearer the outline than half the tool.
      const float x0 = m == m1 ? left : 30.0f - left;
      EXPECT_GT(m->extent.xmin, x0) << dir;
      EXPECT_LT(m->extent.xmin, x0 + 0.5f) << dir;
      EXPECT_LT(m->extent.xmax, x0 + 10.0f) << dir;
      EXPECT_GT(m->extent.xmax, x0 + 9.5f) << dir;
      int paths = 0;
      for (const zitem* i = gettreeitems(m, nullptr); i != nullptr; i = i->next) {
        ASSERT_EQ(i->type, ITEM_LINE);
        EXPECT_EQ(asline(i)->typecode, 109);
        ++paths;
      }
      EXPECT_GT(paths, 8);
    }
    drop(n);
  }
  // No closed area: no pockets.
  zmillsettings s{};
  for (int k = 0; k < 11; ++k) s.ToolOrderPosition[k] = k;
  EXPECT_EQ(pocketmillpaths(&s, nullptr, 1.0f, 0.5f), nullptr);
  zitem* open = list({ln(0, 0, 10, 0, 110), ln(10, 0, 10, 10, 110)});
  EXPECT_EQ(pocketmillpaths(&s, open, 1.0f, 0.5f), nullptr);
  idelitemlist_impl(&open);
  // A tool of no real width, or a NaN overlap: nothing endless, no crash.
  zitem* area = square(0, 0, 10, 110);
  EXPECT_EQ(pocketmillpaths(&s, area, INFINITY, INFINITY), nullptr);
  s.MillingOverlap = NAN;
  zmillpocket* p = pocketmillpaths(&s, area, 1.0f, 0.5f);
  EXPECT_NE(p, nullptr);
  freemillpockets(&p);
  idelitemlist_impl(&area);
}

}  // namespace

// The walk round a hole starts on its rightmost point even where that lies
// between an arc's ends: a D-shaped hole with a line crossing its flat side
// keeps its arc in the path and the line as an excursion.
TEST_F(MillPaths, HoleWalkStartsOnTheRightmostPointOfAnArc) {
  const float r = 5.0f, a0 = -0.3f, a1 = 3.14159265f + 0.3f;
  zlineitem* arc = newlinexy(r * std::cos(a0), r * std::sin(a0), r * std::cos(a1), r * std::sin(a1));
  arc->typecode = 108;
  arc->geom.centrex = 0;
  arc->geom.centrey = 0;
  arc->geom.radius = r;
  arc->geom.sweep = a1 - a0;
  arc->geom.length = r * (a1 - a0);
  zitem* l = list({arc, ln(r * std::cos(a1), r * std::sin(a1), r * std::cos(a0), r * std::sin(a0), 108)});
  iappitemlist_impl(ln(0, -0.5f, 0, -4, 108), &l);
  holetoolpaths(&l, 2.0f);
  int arcs = 0, outward = 0;
  for (zitem* i = l; i != nullptr; i = i->next) {
    const zgeomline& g = asline(i)->geom;
    if (g.radius > 0 && g.sweep != 0) {
      ++arcs;
      EXPECT_NEAR(std::hypot(g.startx - g.centrex, g.starty - g.centrey), r - 1, 1e-2);
    }
    if (std::fabs(g.endy + 4) < 1e-3f || std::fabs(g.starty + 4) < 1e-3f) ++outward;
  }
  EXPECT_GE(arcs, 1);
  EXPECT_EQ(outward, 2);
  // The path begins half the tool inside the rightmost point of the arc.
  EXPECT_NEAR(asline(l)->geom.startx, r - 1, 1e-3);
  EXPECT_NEAR(asline(l)->geom.starty, 0, 1e-3);
  idelitemlist_impl(&l);
}

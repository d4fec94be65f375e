// Laser paths of rule chains, pocket rings and corner compensation, end
// bridges of output rules and the conversion of rule items to tool paths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "../model/designfixture.h"
#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/mfg/chainorder.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/laserpaths.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/loops.h"
#include "core/mfg/neighbourtrim.h"
#include "core/mfg/outputfilters.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/specialrecord.h"
#include "core/mfg/toolpaths.h"
#include "core/model/itemextent.h"
#include "core/model/selfilter.h"
#include "core/lang/varstore.h"
#include "core/style/ruletypes.h"
#include "loopfixtures.h"

namespace {

using loopfix::arc;
using loopfix::join;

zitem* ln(float x1, float y1, float x2, float y2, int code = 1, int pointage = 2) {
  zlineitem* l = newlinexy(x1, y1, x2, y2);
  l->typecode = static_cast<int16_t>(code);
  l->pointage = static_cast<int16_t>(pointage);
  return l;
}

zitem* rect(float x1, float y1, float x2, float y2, int code, int pointage = 2) {
  zitem* r = makerectitems(x1, y1, x2, y2, code);
  for (zitem* i = r; i != nullptr; i = i->next) asline(i)->pointage = static_cast<int16_t>(pointage);
  return r;
}

ztoolentry tool(int kind, float beam, int passes = 1, float overlap = 0.0f, int leadin = 0) {
  ztoolentry t{};
  t.kind = kind;
  std::memcpy(&t.value, &beam, sizeof beam);
  t.passes = passes;
  t.overlap = overlap;
  t.leadin = leadin;
  return t;
}

ztoolpair pair(int number, float allowance = 0.0f) {
  ztoolpair p{};
  p.allowance = allowance;
  p.tool = number;
  return p;
}

zsize_tag extentof(const zitem* l) {
  zsize_tag e{};
  itemlistextent(l, &e);
  return e;
}

bool hascode(zlaserprocesserrors* r, int code) {
  for (int k = 0; k < laserreportcount(r); ++k)
    if (laserreportcode(r, k) == code) return true;
  return false;
}

struct Report {
  zlaserprocesserrors r{};
  Report() { initlaserprocesserrors(&r); }
  ~Report() { freelaserprocesserrors(&r); }
};

struct Nodes {
  zpathnode* head = nullptr;
  ~Nodes() { freepathnodes(&head); }
  std::vector<zpathnode*> all() const {
    std::vector<zpathnode*> v;
    for (zpathnode* n = head; n != nullptr; n = n->next) v.push_back(n);
    return v;
  }
};

// Entry i of the document's rule types with real members.
void ruletypeentry(zdoc_tag* d, int i, const std::vector<std::pair<const char*, float>>& members,
                   const char* name = nullptr) {
  deftypesrecord(d);
  char path[64];
  std::snprintf(path, sizeof path, "TYPES.TP%d.", i);
  definevarbyname(d, path);
  for (const auto& m : members) {
    std::snprintf(path, sizeof path, "TYPES.TP%d.%s", i, m.first);
    setrealvarbyname(d, path, m.second);
  }
  if (name != nullptr) {
    std::snprintf(path, sizeof path, "TYPES.TP%d.NAME$", i);
    settextvarbyname(d, path, name);
  }
  float n = 0;
  getrealvarbyname(d, "TYPES.NTYPE", &n);
  if (n < static_cast<float>(i)) setrealvarbyname(d, "TYPES.NTYPE", static_cast<float>(i));
  clearmsg();
}

class LaserPath : public DesignTest {};

TEST_F(LaserPath, OutputCodesAndCentreLines) {
  const ztoolentry t = tool(0, 0.2f);
  for (auto [number, code] : {std::pair{31, 215}, std::pair{5, 144}}) {
    const ztoolpair p = pair(number);
    Nodes n;
    n.head = laserrulepath(&doc, nullptr, nullptr, &t, &p, 0, 0, 1, 0, 0, ln(0, 0, 10, 0), nullptr);
    ASSERT_NE(n.head, nullptr);
    EXPECT_EQ(asline(n.head->items)->typecode, code);
    EXPECT_EQ(asline(n.head->items)->pointage, 0);
    EXPECT_EQ(loopfix::count(n.head->items), 1);
  }
}

TEST_F(LaserPath, RuleWidthsSlotsAndWideBeams) {
  const ztoolpair p = pair(1);
  struct Case {
    int pointage;
    float beam;
    float half;  // half the slot outline's height; 0: the centre line
  };
  for (const Case& c : {Case{255, 0.2f, (0.5334f - 0.2f) / 2}, Case{2, 0.2f, (0.7112f - 0.2f) / 2},
                        Case{2, 0.71f, 0.0f}}) {
    const ztoolentry t = tool(1, c.beam);
    Nodes n;
    n.head = laserrulepath(&doc, nullptr, nullptr, &t, &p, 0, 0, 1, 0, 0, ln(0, 0, 10, 0, 1, c.pointage), nullptr);
    ASSERT_NE(n.head, nullptr);
    const zsize_tag e = extentof(n.head->items);
    EXPECT_NEAR(e.ymax, c.half, 1e-3) << c.pointage << ' ' << c.beam;
    EXPECT_NEAR(e.ymin, -c.half, 1e-3) << c.pointage << ' ' << c.beam;
    EXPECT_EQ(loopfix::count(n.head->items), c.half > 0 ? 4 : 1);
  }
}

TEST_F(LaserPath, SmallLoopsInModeTwoBecomeBeamCircles) {
  const ztoolentry t = tool(2, 0.2f);
  const ztoolpair p = pair(3);
  {
    Report r;
    Nodes n;
    n.head = laserrulepath(&doc, nullptr, nullptr, &t, &p, 0, 0, 1, 0, 0, rect(0, 0, 0.5f, 0.5f, 1), &r.r);
    ASSERT_NE(n.head, nullptr);
    const zlineitem* c = asline(n.head->items);
    EXPECT_NEAR(c->geom.radius, 0.1f, 1e-4);
    EXPECT_NEAR(c->geom.centrex, 0.25f, 1e-3);
    EXPECT_NEAR(c->geom.centrey, 0.25f, 1e-3);
    EXPECT_EQ(c->typecode, 142);
    EXPECT_EQ(laserreportcount(&r.r), 0);
  }
  {
    Report r;
    EXPECT_EQ(laserrulepath(&doc, nullptr, nullptr, &t, &p, 0, 0, 1, 0, 0, rect(0, 0, 2, 2, 1), &r.r), nullptr);
    EXPECT_TRUE(hascode(&r.r, 1));
  }
}

TEST_F(LaserPath, ModeThreeKeepsRoundLoopsOnly) {
  const ztoolentry t = tool(3, 0.3f);
  const ztoolpair p = pair(1);
  {
    Report r;
    Nodes n;
    n.head = laserrulepath(&doc, nullptr, nullptr, &t, &p, 0, 0, 1, 0, 0, arc(0, 0, 2, 0, 6.2831853f), &r.r);
    ASSERT_NE(n.head, nullptr);
    EXPECT_NEAR(asline(n.head->items)->geom.radius, 2.0f, 1e-4);
    EXPECT_EQ(laserreportcount(&r.r), 0);
  }
  {
    Report r;
    EXPECT_EQ(laserrulepath(&doc, nullptr, nullptr, &t, &p, 0, 0, 1, 0, 0, rect(0, 0, 2, 2, 1), &r.r), nullptr);
    ASSERT_EQ(laserreportcount(&r.r), 1);
    EXPECT_EQ(laserreportcode(&r.r, 0), 1);
    // Filed twice: once by the roundness test and once by the size test.
    EXPECT_GE(loopfix::count(laserreportchain(&r.r, 0)), 8);
  }
}

TEST_F(LaserPath, ClosedWithinTwelveThousandths) {
  // An inward outline of a loop of code 110 (a bridge-free cut-out rule).
  const ztoolentry t = tool(1, 0.2f);
  const ztoolpair p = pair(2);
  for (float gap : {0.01f, 0.02f}) {
    zitem* loop = join(join(ln(0, 0, 10, 0, 110), ln(10, 0, 10, 10, 110)), join(ln(10, 10, 0, 10, 110), ln(0, 10, 0, gap, 110)));
    Report r;
    Nodes n;
    n.head = laserrulepath(&doc, nullptr, nullptr, &t, &p, 0, 0, 1, 0, 0, loop, &r.r);
    ASSERT_NE(n.head, nullptr);
    EXPECT_EQ(hascode(&r.r, 2), gap > 0.015f) << gap;
    if (gap < 0.015f) {
      const zsize_tag e = extentof(n.head->items);
      EXPECT_NEAR(e.xmin, 0.1f, 2e-3);
      EXPECT_NEAR(e.xmax, 9.9f, 2e-3);
    }
  }
}

TEST_F(LaserPath, CutOutOutlines) {
  {
    // No neck narrower than twice the offset: simply offset inwards.
    zitem* loop = rect(0, 0, 20, 10, 100);
    EXPECT_EQ(neckoutlinepath(&doc, &loop, -0.5f, nullptr), 0);
    const zsize_tag e = extentof(loop);
    EXPECT_NEAR(e.xmin, 0.5f, 1e-3);
    EXPECT_NEAR(e.ymax, 9.5f, 1e-3);
    idelitemlist_impl(&loop);
  }
  {
    // Two round bulbs of radius 3 joined by a neck 0.6 wide: the neck is
    // burned along its centre line, the bulbs by their inward offsets, which
    // the beam's half width at the neck's ends reaches.
    const float kPi = 3.14159265f;
    const float xa = std::sqrt(9.0f - 0.09f);
    const float turn = std::atan2(0.3f, xa);
    zitem* loop = join(join(ln(xa, -0.3f, 10 - xa, -0.3f, 100), arc(10, 0, 3, turn - kPi, 2 * (kPi - turn), 100)),
                       join(ln(10 - xa, 0.3f, xa, 0.3f, 100), arc(0, 0, 3, turn, 2 * (kPi - turn), 100)));
    EXPECT_EQ(neckoutlinepath(&doc, &loop, -0.5f, nullptr), 1);
    const zitem* neck = nullptr;
    bool left = false, right = false;
    for (const zitem* i = loop; i != nullptr; i = i->next) {
      const zgeomline& g = asline(i)->geom;
      if (g.radius < 0 && std::fabs(g.starty) < 1e-3 && std::fabs(g.endy) < 1e-3) neck = i;
      zcoord_tag m{};
      igetmidpt_impl(i, &m);
      const float r0 = std::hypot(m.x, m.y), r1 = std::hypot(m.x - 10, m.y);
      if (std::fabs(r0 - 2.5f) < 0.05f) left = true;
      if (std::fabs(r1 - 2.5f) < 0.05f) right = true;
      // Nothing runs along the neck's sides.
      if (m.x > xa + 0.1f && m.x < 10 - xa - 0.1f) {
        EXPECT_LT(std::fabs(m.y), 0.01f);
      }
    }
    ASSERT_NE(neck, nullptr);
    const zgeomline& g = asline(neck)->geom;
    EXPECT_NEAR(std::min(g.startx, g.endx), xa, 0.02f);
    EXPECT_NEAR(std::max(g.startx, g.endx), 10 - xa, 0.02f);
    EXPECT_LT(std::min(g.startx, g.endx) - 2.5f, 0.5f);
    EXPECT_TRUE(left);
    EXPECT_TRUE(right);
    idelitemlist_impl(&loop);
  }
  {
    // Square bulbs 6 wide with the same neck: the bulbs are wide enough for
    // their offsets, so only the neck's centre line is burned inside them.
    std::vector<zcoord_tag> p = {{0, 0}, {6, 0}, {6, 2.7f}, {9, 2.7f}, {9, 0}, {15, 0}, {15, 6},
                                 {9, 6}, {9, 3.3f}, {6, 3.3f}, {6, 6}, {0, 6}};
    zitem* loop = nullptr;
    for (size_t k = 0; k < p.size(); ++k) {
      const zcoord_tag a = p[k], b = p[(k + 1) % p.size()];
      iappitemlist_impl(ln(a.x, a.y, b.x, b.y, 100), &loop);
    }
    zitem* source = icopyitemlist_impl(loop, nullptr);
    EXPECT_EQ(neckoutlinepath(&doc, &loop, -0.5f, nullptr), 1);
    bool neck = false;
    for (const zitem* i = loop; i != nullptr; i = i->next) {
      zcoord_tag m{};
      igetmidpt_impl(i, &m);
      // Nothing cuts across a bulb; the offsets close across the neck's
      // mouths a little farther from its corners.
      EXPECT_LT(idistfromlines_impl(m, source), 0.6f) << m.x << " " << m.y;
      if (std::fabs(m.y - 3) < 1e-3f && m.x > 6 && m.x < 9) neck = true;
    }
    EXPECT_TRUE(neck);
    idelitemlist_impl(&loop);
    idelitemlist_impl(&source);
  }
  {
    // An open chain is reported and comes back unchanged.
    zitem* open = join(ln(0, 0, 10, 0, 100), ln(10, 0, 10, 10, 100));
    Report r;
    EXPECT_EQ(neckoutlinepath(&doc, &open, -0.5f, &r.r), 0);
    EXPECT_TRUE(hascode(&r.r, 4));
    ASSERT_EQ(loopfix::count(open), 2);
    EXPECT_EQ(asline(open->next)->geom.endy, 10.0f);
    idelitemlist_impl(&open);
  }
}

TEST(NeckLines, TrimAndDropNear) {
  zitem* outline = makerectitems(0, 0, 10, 10, 100);
  zitem* l = ln(2, 5, 9.8f, 5);
  trimtooutline(l, 1, 0.5f, outline);  // extended, it meets the right side at 10
  EXPECT_NEAR(asline(l)->geom.endx, 9.5f, 1e-3);
  zitem* shortl = ln(2, 6, 4, 6);
  zitem* far = makerectitems(20, 20, 30, 30, 100);
  trimtooutline(shortl, 1, 0.5f, far);  // reaches nothing: unchanged
  EXPECT_NEAR(asline(shortl)->geom.endx, 4.0f, 1e-5);
  // An item beside the reference within the limit goes; a far one stays.
  zitem* list = join(ln(2.1f, 5.1f, 9.3f, 5.1f), ln(2, 8, 8, 8));
  EXPECT_TRUE(dropnearitems(l, 2, 0.3f, &list));
  ASSERT_EQ(loopfix::count(list), 1);
  EXPECT_NEAR(asline(list)->geom.starty, 8.0f, 1e-5);
  for (zitem* p : {outline, l, shortl, far, list}) idelitemlist_impl(&p);
}

TEST_F(LaserPath, GenericKindsAndBridging) {
  // A cut (kind 1) keeps its bridged line whole; a kind-2 companion code of
  // a cut-out is cut at its bridges along its centre line.
  const ztoolentry t = tool(0, 0.2f);
  const ztoolpair p = pair(1);
  for (int code : {1, 102}) {
    zitem* l = ln(0, 0, 10, 0, code);
    addendbridges(1, 1, 2.0f, l);
    Nodes n;
    n.head = laserrulepath(&doc, nullptr, nullptr, &t, &p, 0, 0, 1, 0, 0, l, nullptr);
    ASSERT_NE(n.head, nullptr);
    if (code == 1) EXPECT_EQ(loopfix::count(n.head->items), 1);
    else EXPECT_NEAR(listlength(n.head->items), 6.0f, 1e-3);
  }
}

TEST_F(LaserPath, BridgedLoopStartsAfterItsGap) {
  // A closed centre line cut at a bridge runs on from the gap's far side,
  // so that the loop comes out as one run.
  const ztoolentry t = tool(0, 0.2f);
  const ztoolpair p = pair(1);
  zitem* loop = ln(0, 0, 10, 0, 102);
  loop->next = ln(10, 0, 10, 10, 102);
  loop->next->next = ln(10, 10, 0, 10, 102);
  loop->next->next->next = ln(0, 10, 0, 0, 102);
  addendbridges(0, 1, 2.0f, loop);
  Nodes n;
  n.head = laserrulepath(&doc, nullptr, nullptr, &t, &p, 0, 0, 1, 0, 0, loop, nullptr);
  ASSERT_NE(n.head, nullptr);
  EXPECT_NEAR(listlength(n.head->items), 38.0f, 1e-3);
  EXPECT_NEAR(asline(n.head->items)->geom.startx, 10.0f, 1e-4);
  EXPECT_NEAR(asline(n.head->items)->geom.starty, 0.0f, 1e-4);
}

TEST(LaserLoops, Roundness) {
  zitem* circle = arc(0, 0, 5, 0, 6.2831853f);
  EXPECT_TRUE(isroundloop(circle));
  idelitemlist_impl(&circle);
  std::vector<zcoord_tag> pts;
  zitem* ellipse = nullptr;
  for (int k = 0; k < 72; ++k) {
    const double a0 = k * 2 * M_PI / 72, a1 = (k + 1) * 2 * M_PI / 72;
    iappitemlist_impl(ln(5 * std::cos(a0), 10 * std::sin(a0), 5 * std::cos(a1), 10 * std::sin(a1)), &ellipse);
  }
  EXPECT_FALSE(isroundloop(ellipse));
  idelitemlist_impl(&ellipse);
  zitem* sq = makerectitems(0, 0, 10, 10, 1);
  EXPECT_FALSE(isroundloop(sq));
  idelitemlist_impl(&sq);
}

TEST(LaserLoops, DropMarkedItems) {
  zitem* list = join(ln(0, 0, 1, 0), join(ln(1, 0, 2, 0), ln(2, 0, 3, 0)));
  asline(list->next)->bridgeset = 255;
  EXPECT_TRUE(dropmarkeditems(&list));
  EXPECT_EQ(loopfix::count(list), 2);
  EXPECT_FALSE(dropmarkeditems(&list));
  idelitemlist_impl(&list);
}

TEST(PocketRings, RingLimitAndStep) {
  EXPECT_EQ(pocketringlimit(1, 0.4f, 0.1f, 10.0f), 13);
  EXPECT_EQ(pocketringlimit(1, 0.4f, 0.1f, 0.0f), 200);
  EXPECT_EQ(pocketringlimit(0, 0.4f, 0.1f, 10.0f), 2);
  EXPECT_EQ(pocketringlimit(1, 0.4f, 0.4f, 10.0f), 1);  // overlap as wide as the beam
  // A round pocket of radius 3: the outline at 2.8, rings 0.3 apart inside
  // it, the path starting at the innermost ring and ending on the outline.
  zitem* source = arc(0, 0, 3, 0, 6.2831853f);
  zitem* path = arc(0, 0, 2.8f, 0, 6.2831853f);
  pocketrings(source, 1, 0.4f, 0.1f, 0, 0.0f, &path);
  ASSERT_NE(path, nullptr);
  const zcoord_tag end = laserpath::chainend(path);
  EXPECT_NEAR(std::hypot(end.x, end.y), 2.8f, 1e-3);
  std::vector<float> radii;
  for (const zitem* i = path; i != nullptr; i = i->next) {
    const zgeomline& g = asline(i)->geom;
    if (g.radius > 0) radii.push_back(g.radius);
  }
  std::sort(radii.begin(), radii.end());
  radii.erase(std::unique(radii.begin(), radii.end(), [](float a, float b) { return std::fabs(a - b) < 1e-3; }),
              radii.end());
  ASSERT_GE(radii.size(), 5u);
  for (size_t k = 1; k < radii.size(); ++k) EXPECT_NEAR(radii[k] - radii[k - 1], 0.3f, 2e-3) << k;
  EXPECT_NEAR(radii.back(), 2.8f, 1e-3);
  EXPECT_LT(radii.front(), 0.4f);
  EXPECT_NEAR(std::hypot(asline(path)->geom.startx, asline(path)->geom.starty), radii.front(), 1e-3);
  idelitemlist_impl(&path);
  idelitemlist_impl(&source);
}

TEST(PocketRings, LeadInOnATinyLoopUsesTheCentre) {
  zitem* source = makerectitems(0, 0, 0.6f, 0.6f, 1);
  zitem* path = makerectitems(0.2f, 0.2f, 0.4f, 0.4f, 1);
  pocketrings(source, 0, 0.4f, 0.1f, 1, 0.0f, &path);
  ASSERT_NE(path, nullptr);
  EXPECT_NEAR(asline(path)->geom.startx, 0.3f, 1e-3);
  EXPECT_NEAR(asline(path)->geom.starty, 0.3f, 1e-3);
  EXPECT_TRUE(loopfix::closedchain(path->next));
  idelitemlist_impl(&path);
  idelitemlist_impl(&source);
}

TEST(PocketRings, SecondLobeIsRingedToo) {
  // Two 4 x 4 lobes joined by a neck 0.5 wide and 2 long.
  std::vector<zcoord_tag> p = {{0, 0}, {4, 0}, {4, 1.75f}, {6, 1.75f}, {6, 0}, {10, 0}, {10, 4},
                               {6, 4}, {6, 2.25f}, {4, 2.25f}, {4, 4}, {0, 4}};
  zitem* source = nullptr;
  for (size_t k = 0; k < p.size(); ++k) {
    const zcoord_tag a = p[k], b = p[(k + 1) % p.size()];
    iappitemlist_impl(ln(a.x, a.y, b.x, b.y), &source);
  }
  zitem* path = icopyitemlist_impl(source, nullptr);
  offsetloopinward(&path, -0.2f);
  ASSERT_NE(path, nullptr);
  pocketrings(source, 1, 0.4f, 0.1f, 0, 0.0f, &path);
  bool left = false, right = false;
  for (const zitem* i = path; i != nullptr; i = i->next) {
    const zgeomline& g = asline(i)->geom;
    if (g.startx > 0.8f && g.startx < 3.2f && g.starty > 0.8f && g.starty < 3.2f) left = true;
    if (g.startx > 6.8f && g.startx < 9.2f && g.starty > 0.8f && g.starty < 3.2f) right = true;
  }
  EXPECT_TRUE(left);
  EXPECT_TRUE(right);
  idelitemlist_impl(&path);
  idelitemlist_impl(&source);
}

TEST(CornerCompensation, SquareCornersMoveAlongTheDiagonal) {
  zitem* previous = makerectitems(0, 0, 10, 10, 1);
  zitem* ring = makerectitems(0.3f, 0.3f, 9.7f, 9.7f, 1);
  compensatecorners(previous, &ring, 0.4f, 0.1f);
  ASSERT_NE(ring, nullptr);
  const float moved = 0.2f / std::sqrt(2.0f);
  bool found = false;
  for (const zitem* i = ring; i != nullptr; i = i->next) {
    const zgeomline& g = asline(i)->geom;
    if (std::fabs(g.startx - (0.3f + moved)) < 2e-3 && std::fabs(g.starty - (0.3f + moved)) < 2e-3) found = true;
  }
  EXPECT_TRUE(found);
  EXPECT_TRUE(loopfix::closedchain(ring));
  idelitemlist_impl(&ring);
  idelitemlist_impl(&previous);
}

// ---- End bridges

std::vector<float> bridgecentres(const zitem* item) {
  zbridgedata r{};
  igetbridgedata_impl(item, &r);
  return std::vector<float>(r.centres, r.centres + std::max<int>(0, r.count));
}

TEST(EndBridges, JointsCornersAndFreeEnds) {
  // Collinear creases: bridges at the two free ends only.
  zitem* list = join(ln(0, 0, 10, 0, 2), ln(10, 0, 20, 0, 2));
  bridgeruleends(nullptr, list, 3.0f, 0.0f);
  EXPECT_EQ(bridgecentres(list), std::vector<float>({1.5f}));
  EXPECT_EQ(bridgecentres(list->next), std::vector<float>({8.5f}));
  idelitemlist_impl(&list);
  // A right angle: both get a bridge at the joint.
  list = join(ln(0, 0, 10, 0, 2), ln(10, 0, 10, 10, 2));
  bridgeruleends(nullptr, list, 3.0f, 0.0f);
  EXPECT_EQ(bridgecentres(list), std::vector<float>({1.5f, 8.5f}));
  EXPECT_EQ(bridgecentres(list->next), std::vector<float>({1.5f, 8.5f}));
  idelitemlist_impl(&list);
  // Cuts are never touched.
  list = ln(0, 0, 10, 0, 1);
  bridgeruleends(nullptr, list, 3.0f, 0.0f);
  EXPECT_TRUE(bridgecentres(list).empty());
  idelitemlist_impl(&list);
}

TEST(EndBridges, CreaseEndingOnADieCutGetsNoneThere) {
  zitem* list = ln(0, 0, 10, 0, 2);
  zitemtree* die = loopfix::treeof(ln(10, -5, 10, 5, 1));
  bridgeruleendsnear(nullptr, list, die, 0.0f, 3.0f);
  EXPECT_EQ(bridgecentres(list), std::vector<float>({1.5f}));
  ideletetree_impl(&die);
  idelitemlist_impl(&list);
}

// ---- Rules to tool paths

class RuleToolPaths : public DesignTest {
 protected:
  zoutputtooling tooling{};
  std::vector<zoutputfilter> filters;
  std::vector<zpassrecord> passes;
  void filtersof(const std::vector<std::pair<const char*, std::vector<ztoolpair>>>& f) {
    filters.assign(f.size(), zoutputfilter{});
    for (size_t k = 0; k < f.size(); ++k) {
      std::strcpy(filters[k].text, f[k].first);
      iinitseldata_impl(&filters[k].filter);
      filters[k].paircount = static_cast<int32_t>(f[k].second.size());
      for (size_t j = 0; j < f[k].second.size(); ++j) filters[k].pairs[j] = f[k].second[j];
    }
    tooling.filters = filters.data();
    tooling.filtercount = static_cast<int32_t>(filters.size());
    parseoutputfilters(&tooling);
    clearmsg();
  }
  void TearDown() override {
    for (zoutputfilter& f : filters) idelseldata_impl(&f.filter);
    DesignTest::TearDown();
  }
};

TEST_F(RuleToolPaths, WithoutToolingRunsBreakAtTypeWidthAndGaps) {
  zitem* items = join(join(ln(0, 0, 1, 0, 1), ln(1, 0, 2, 0, 1)), join(ln(2, 0, 3, 0, 2), join(ln(3, 0, 4, 0, 2, 3), ln(5, 0, 6, 0, 2, 3))));
  asline(items->next)->bridgeset = 7;  // a pen change does not cut outside mode 3
  Nodes n;
  n.head = rulestotoolpaths(&doc, nullptr, 0, nullptr, 0, 2, nullptr, items, 0, 0, 0, nullptr);
  auto v = n.all();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(loopfix::count(v[0]->items), 2);
  EXPECT_EQ(asline(v[1]->items)->typecode, 2);
  EXPECT_EQ(asline(v[2]->items)->pointage, 3);
  EXPECT_NEAR(asline(v[3]->items)->geom.startx, 5.0f, 1e-6);
}

TEST_F(RuleToolPaths, PenChangesCutRunsOnlyInClosedLoopMode) {
  for (int mode : {2, 3}) {
    zitem* items = join(ln(0, 0, 1, 0, 1), ln(1, 0, 2, 0, 1));
    asline(items->next)->bridgeset = 7;
    Nodes n;
    n.head = rulestotoolpaths(&doc, nullptr, 0, nullptr, 0, mode, nullptr, items, 0, 0, 0, nullptr);
    EXPECT_EQ(n.all().size(), mode == 3 ? 2u : 1u) << mode;
  }
}

TEST_F(RuleToolPaths, SizeOnlyBetweenCutsOf175StaysInTheirRun) {
  zitem* items = join(ln(0, 0, 1, 0, 175), join(ln(1, 0, 2, 0, 215), ln(2, 0, 3, 0, 175)));
  Nodes n;
  n.head = rulestotoolpaths(&doc, nullptr, 0, nullptr, 0, 2, nullptr, items, 0, 0, 0, nullptr);
  ASSERT_EQ(n.all().size(), 1u);
  EXPECT_EQ(loopfix::count(n.head->items), 3);
}

TEST_F(RuleToolPaths, ChainsInConnectedOrder) {
  // An outline of 175 cut by a size-only piece, given out of order with an
  // unrelated crease first; the size-only piece drawn backwards.
  for (int sizeonly : {0, 1}) {
    zitem* items = join(join(ln(20, 0, 25, 0, 2), ln(0, 0, 1, 0, 175)), join(ln(2, 0, 3, 0, 175), ln(2, 0, 1, 0, 215)));
    zitemgroup* groups = orderchains(&doc, nullptr, 0, 1, 0, sizeonly, items, nullptr);
    std::vector<zcoord_tag> starts;
    for (zitemgroup* g = groups; g != nullptr; g = g->next) starts.push_back(laserpath::startof(g->items));
    zitem* joined = joinchaingroups(&groups);
    EXPECT_EQ(groups, nullptr);
    EXPECT_EQ(loopfix::count(joined), 4);
    ASSERT_EQ(starts.size(), 4u) << sizeonly;
    EXPECT_EQ(starts[0].x, 20.0f);
    EXPECT_EQ(starts[1].x, 0.0f);  // nothing starts at the crease's end: the next in drawing order
    // The piece that ends at the outline's end is turned round to follow it
    // when size-only pieces belong to their outline, and the outline goes on.
    EXPECT_EQ(starts[2].x, sizeonly ? 1.0f : 2.0f) << sizeonly;
    EXPECT_EQ(starts[3].x, 2.0f) << sizeonly;
    idelitemlist_impl(&joined);
  }
  // With the closed flag, two pens of one rule do not chain together.
  for (int closed : {0, 1}) {
    zitem* items = join(ln(0, 0, 1, 0, 1), ln(1, 0, 2, 0, 1));
    asline(items->next)->bridgeset = 3;
    zitemgroup* groups = orderchains(&doc, nullptr, 0, 1, closed, 0, items, nullptr);
    EXPECT_EQ(countitemgroups(groups), closed ? 2 : 1) << closed;
    zitem* joined = joinchaingroups(&groups);
    EXPECT_EQ(loopfix::count(joined), 2);
    idelitemlist_impl(&joined);
  }
}

TEST_F(RuleToolPaths, RulesEndOnTheirNeighbours) {
  // A post at x = 10, a rail along y = 1 and a copy of the rule itself.
  zneighbours nb{join(join(ln(10, -5, 10, 5), ln(-5, 1, 20, 1)), ln(0, 0, 9.8f, 0))};
  struct Case {
    float x1, x2;   // the rule along y = 0
    int moved;
    float e1, e2;   // its ends afterwards
  } cases[] = {
      {0, 9.8f, 1, 0, 10},      // short of the post: extended
      {0, 10.2f, 1, 0, 10},     // through it: trimmed
      {0, 10, 0, 0, 10},        // on it already
      {0, 7, 0, 0, 7},          // the post is 3 away but the rail nearer
      {9.8f, 2, 1, 10, 2},      // the start moves as well
  };
  for (const Case& c : cases) {
    zitem* l = ln(c.x1, 0, c.x2, 0);
    EXPECT_EQ(trimtoneighbours(l, &nb), c.moved) << c.x1 << " " << c.x2;
    EXPECT_NEAR(asline(l)->geom.startx, c.e1, 1e-4) << c.x1 << " " << c.x2;
    EXPECT_NEAR(asline(l)->geom.endx, c.e2, 1e-4) << c.x1 << " " << c.x2;
    EXPECT_NEAR(asline(l)->geom.length, std::fabs(c.e2 - c.e1), 1e-4);
    idelitemlist_impl(&l);
  }
  // A post beside the rule's line, not across it, leaves the rule alone.
  zneighbours beside{ln(10, 0.5f, 10, 5)};
  zitem* l = ln(0, 0, 9.8f, 0);
  EXPECT_EQ(trimtoneighbours(l, &beside), 0);
  EXPECT_NEAR(asline(l)->geom.endx, 9.8f, 1e-6);
  idelitemlist_impl(&l);
  idelitemlist_impl(&beside.items);
  // Through the conversion the rules come out ending on the post.
  Nodes n;
  n.head = rulestotoolpaths(&doc, nullptr, 0, &nb, 0, 2, nullptr, ln(0, 0, 9.8f, 0), 0, 0, 0, nullptr);
  ASSERT_EQ(n.all().size(), 1u);
  EXPECT_NEAR(asline(n.head->items)->geom.endx, 10.0f, 1e-4);
  idelitemlist_impl(&nb.items);
}

TEST_F(RuleToolPaths, SizeOnlyFilterGivesOneNodeOfKeyZero) {
  filtersof({{"TYPES 1", {pair(31)}}});
  zitem* items = join(ln(0, 0, 1, 0, 1), ln(1, 0, 2, 0, 1));
  asline(items)->bridgeset = 4;
  Nodes n;
  n.head = rulestotoolpaths(&doc, &tooling, 0, nullptr, 0, 2, nullptr, items, 0, 0, 0, nullptr);
  ASSERT_EQ(n.all().size(), 1u);
  EXPECT_EQ(n.head->groupkey, 0);
  for (const zitem* i = n.head->items; i != nullptr; i = i->next) EXPECT_EQ(asline(i)->typecode, 215);
}

TEST_F(RuleToolPaths, UnmatchedItemsUseTheLastFilter) {
  tooling.tools[1] = tool(0, 0.2f);
  tooling.tools[2] = tool(0, 0.2f);
  filtersof({{"TYPES 5", {pair(2)}}, {"TYPES 7", {pair(3)}}});
  zitem* five = ln(0, 0, 1, 0, 5);
  EXPECT_EQ(matchoutputfilter(&doc, &tooling, five), 0);
  idelitemlist_impl(&five);
  zitem* items = ln(0, 0, 1, 0, 1);
  EXPECT_EQ(matchoutputfilter(&doc, &tooling, items), 1);
  Nodes n;
  n.head = rulestotoolpaths(&doc, &tooling, 0, nullptr, 0, 2, nullptr, items, 0, 0, 0, nullptr);
  ASSERT_EQ(n.all().size(), 1u);
  EXPECT_EQ(asline(n.head->items)->typecode, 142);
}

TEST_F(RuleToolPaths, TailLoopsSplitOff) {
  // A stem into a loop that closes on the stem's end.
  zitem* chain = join(ln(0, -5, 0, 0), rect(0, 0, 5, 5, 1));
  zitem* loop = nullptr;
  splitofftailloop(&chain, &loop);
  EXPECT_EQ(loopfix::count(chain), 1);
  EXPECT_EQ(loopfix::count(loop), 4);
  EXPECT_TRUE(loopfix::closedchain(loop));
  idelitemlist_impl(&chain);
  idelitemlist_impl(&loop);
}

TEST_F(RuleToolPaths, ErrorsAreReportedAndTheConversionGoesOn) {
  tooling.tools[0] = tool(0, 0.2f);
  tooling.tools[4] = tool(5, 0.2f, 2, 0.05f);
  filtersof({{"TYPES 1", {pair(1)}}, {"TYPES 2", {pair(5)}}});
  {
    Report r;
    Nodes n;
    n.head = rulestotoolpaths(&doc, &tooling, 0, nullptr, 0, 0, nullptr, ln(0, 0, 5, 0, 1, 0), 0, 0, 0, &r.r);
    EXPECT_TRUE(hascode(&r.r, 18));
    EXPECT_NE(n.head, nullptr);
  }
  {
    // A multi-pass loop tool meets a chain with an open piece.
    zitem* chain = join(rect(0, 0, 5, 5, 2), ln(20, 20, 30, 20, 2));
    zitem* copy = icopyitemlist_impl(chain, nullptr);
    Report r;
    dropnonloops(&doc, &copy, &r.r);
    EXPECT_TRUE(hascode(&r.r, 4));
    EXPECT_EQ(loopfix::count(copy), 4);
    idelitemlist_impl(&copy);
    idelitemlist_impl(&chain);
  }
  {
    // A piece hanging off a corner of the loop goes; the loop stays.
    zitem* chain = join(rect(0, 0, 5, 5, 2), ln(5, 5, 9, 9, 2));
    Report r;
    dropnonloops(&doc, &chain, &r.r);
    EXPECT_TRUE(hascode(&r.r, 4));
    EXPECT_EQ(loopfix::count(chain), 4);
    EXPECT_TRUE(loopfix::closedchain(chain));
    idelitemlist_impl(&chain);
  }
}

TEST_F(RuleToolPaths, OffsetRulesAndFailedOffsets) {
  ruletypeentry(&doc, 1, {{"TCODE", 41}, {"SIDBEV", 1}, {"WIDTH", -1}, {"BURNTP", 3}});
  ASSERT_NE(findruletype(&doc, 41), nullptr);
  ASSERT_EQ(findruletype(&doc, 41)->kind, RKIND_SIDBEV);
  tooling.tools[0] = tool(0, 0.2f);
  filtersof({{"TYPES 41", {pair(1)}}});
  {
    // A square of side 1 has no inward offset by 1: reported, no path, and
    // the rest of the list is still converted.
    zitem* items = join(rect(0, 0, 1, 1, 41), ln(10, 0, 20, 0, 41));
    Report r;
    Nodes n;
    n.head = rulestotoolpaths(&doc, &tooling, 2, nullptr, 0, 2, nullptr, items, 0, 0, 0, &r.r);
    EXPECT_TRUE(hascode(&r.r, 8));
    ASSERT_EQ(n.all().size(), 1u);
    // The line is burned along its offset, 1 to its left, as plain cuts.
    const zsize_tag e = extentof(n.head->items);
    EXPECT_NEAR(e.ymin, 1.0f, 1e-3);
    EXPECT_NEAR(e.ymax, 1.0f, 1e-3);
    EXPECT_NEAR(e.xmin, 10.0f, 1e-3);
  }
  {
    // Without a tooling record the offset rule only becomes a plain cut.
    Nodes n;
    n.head = rulestotoolpaths(&doc, nullptr, 2, nullptr, 0, 2, nullptr, ln(10, 0, 20, 0, 41), 0, 0, 0, nullptr);
    ASSERT_EQ(n.all().size(), 1u);
    EXPECT_EQ(asline(n.head->items)->typecode, 1);
    EXPECT_NEAR(asline(n.head->items)->geom.starty, 0.0f, 1e-6);
  }
}

TEST_F(RuleToolPaths, SpecialRulePatternsAreMarked) {
  ruletypeentry(&doc, 1, {{"TCODE", 42}, {"GENTP", 3}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0}, {"LANEND", 1}}, "Perf");
  ASSERT_NE(findruletype(&doc, 42), nullptr);
  tooling.tools[0] = tool(0, 0.2f);
  tooling.tools[2] = tool(0, 0.1f);
  ztoolpair mark = pair(3);
  mark.value = 2;
  filtersof({{"TYPES 17", {mark}}, {"TYPES 42", {pair(1)}}});
  int32_t code = 0;
  EXPECT_EQ(filtertoolforcode(&doc, &tooling, 17, &code), 2);
  EXPECT_EQ(code, 142);
  EXPECT_EQ(filtertoolforcode(&doc, nullptr, 17, &code), 0);
  EXPECT_EQ(code, 17);
  zitem* probe = ln(0, 0, 1, 0, 42);
  EXPECT_EQ(outputfiltercode(&doc, &tooling, probe), 140);
  idelitemlist_impl(&probe);
  zspecialrules record{1};
  for (bool with : {false, true}) {
    zitem* rule = ln(0, 0, 10, 0, 42);
    Nodes n;
    n.head = rulestotoolpaths(&doc, &tooling, 0, nullptr, 0, 2, with ? &record : nullptr, rule, 0, 0, 0, nullptr);
    int marks = 0, cuts = 0;
    for (zpathnode* p : n.all())
      for (const zitem* i = p->items; i != nullptr; i = i->next) {
        if (asline(i)->typecode == 142) {
          ++marks;
          EXPECT_EQ(asline(i)->bridgeset, 2);
          EXPECT_EQ(asline(i)->pointage, 0);
          EXPECT_NEAR(asline(i)->geom.length, 1.0f, 1e-3);
        } else {
          ++cuts;
        }
      }
    // The rule itself is burned either way; with the record its five cuts
    // of 1 are also marked.
    EXPECT_GT(cuts, 0) << with;
    EXPECT_EQ(marks, with ? 5 : 0);
  }
}

TEST_F(RuleToolPaths, ZipperPhaseStartsTheLastTooth) {
  ruletypeentry(&doc, 1, {{"TCODE", 42}, {"ZIPPER", 10}, {"BASE", 4}, {"RUN", 3}, {"LAND", 0}, {"WIDTH", 1},
                               {"BURNTP", 1}});
  ruletypeentry(&doc, 2, {{"TCODE", 43}, {"ZIPPER", 10}, {"BASE", 4}, {"RUN", 3}, {"LAND", 2}, {"WIDTH", 1},
                               {"BURNTP", 1}});
  ASSERT_NE(findruletype(&doc, 42), nullptr);
  ASSERT_EQ(findruletype(&doc, 42)->kind, RKIND_ZIPPER);
  struct Case {
    int code;
    float length, phase;
  } cases[] = {{42, 35, 5}, {42, 31, 11}, {42, 5, 5}, {42, 2, 0}, {43, 35, 5}, {43, 33.5f, 13.5f}, {1, 35, 0}};
  for (const Case& c : cases) {
    zitem* l = ln(0, 0, c.length, 0, c.code);
    EXPECT_NEAR(zipperphase(&doc, l), c.phase, 1e-4) << c.code << " " << c.length;
    idelitemlist_impl(&l);
  }
  // A chain of two items counts its whole length.
  zitem* two = join(ln(0, 0, 20, 0, 42), ln(20, 0, 20, 15, 42));
  EXPECT_NEAR(zipperphase(&doc, two), 5.0f, 1e-4);
  idelitemlist_impl(&two);
}

TEST_F(RuleToolPaths, PassesThatAreOrderedStayApart) {
  tooling.tools[0] = tool(0, 0.2f);
  for (int32_t order : {0, 0x100}) {
    passes.assign(1, zpassrecord{});
    passes[0].orderflag = order;
    tooling.passes = passes.data();
    tooling.passcount = 1;
    ztoolpair p = pair(1);
    p.value = 1;
    filtersof({{"TYPES 1", {p}}});
    // A stem into a loop that closes on the stem's end: two paths, joined
    // into one unless the pass keeps them apart.
    Nodes n;
    n.head = rulestotoolpaths(&doc, &tooling, 0, nullptr, 0, 2, nullptr, join(ln(0, -5, 0, 0), rect(0, 0, 5, 5, 1)), 0,
                              0, 0, nullptr);
    EXPECT_EQ(n.all().size(), order != 0 ? 2u : 1u) << order;
    for (zoutputfilter& f : filters) idelseldata_impl(&f.filter);
    filters.clear();
  }
}

// Randomized chains through every shape and through the conversion: no
// crash, every path node back to the pool.
TEST_F(RuleToolPaths, RandomChainsThroughEveryShape) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> u(-5.0f, 5.0f);
  const int before = livetoolpaths();
  for (int round = 0; round < 200; ++round) {
    zitem* chain = nullptr;
    const int n = 1 + static_cast<int>(rng() % 6);
    zcoord_tag p{u(rng), u(rng)};
    const zcoord_tag first = p;
    const int codes[] = {1, 2, 100, 101, 103, 110, 215, 99};
    const int code = codes[rng() % 8];
    for (int k = 0; k < n; ++k) {
      zcoord_tag q = (k == n - 1 && rng() % 2) ? first : zcoord_tag{u(rng), u(rng)};
      if (rng() % 7 == 0) q = p;  // zero-length items
      iappitemlist_impl(ln(p.x, p.y, q.x, q.y, code, static_cast<int>(rng() % 4)), &chain);
      p = q;
    }
    const int kinds[] = {0, 1, 2, 3, 4, 5, 6, 7};
    ztoolentry t = tool(kinds[rng() % 8], (rng() % 5) * 0.1f, static_cast<int>(rng() % 4), (rng() % 3) * 0.1f,
                        static_cast<int>(rng() % 2));
    if (round % 17 == 0) t.passes = 1000000;
    if (round % 19 == 0) {
      const float nan = std::nanf("");
      std::memcpy(&t.value, &nan, sizeof nan);
    }
    ztoolpair pr = pair(static_cast<int>(rng() % 33));
    Report r;
    Nodes a;
    a.head = laserrulepath(&doc, nullptr, nullptr, &t, &pr, static_cast<uint8_t>(rng() % 2), static_cast<int>(rng() % 2),
                           static_cast<int>(rng() % 6), 0.0f, 0.0f, icopyitemlist_impl(chain, nullptr), &r.r);
    tooling.tools[0] = t;
    filtersof({{"TYPES 1", {pair(1), pair(31)}}});
    Nodes b;
    b.head = rulestotoolpaths(&doc, &tooling, static_cast<int>(rng() % 3), nullptr, 0, static_cast<int>(rng() % 4),
                              nullptr, chain, 0, 0, static_cast<int>(rng() % 2), &r.r);
    for (zoutputfilter& f : filters) idelseldata_impl(&f.filter);
    filters.clear();
  }
  EXPECT_EQ(livetoolpaths(), before);
}

}  // namespace

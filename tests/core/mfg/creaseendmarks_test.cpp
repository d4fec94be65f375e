// Marks of crease ends whose end nicks are checked against the clearance
// the end needs from cuts and crossing creases.
#include "core/mfg/creaseendmarks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/geom/primitives.h"
#include "core/mfg/creaseendgaps.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/selfilter.h"
#include "core/model/textitems.h"
#include "core/lang/longstr.h"
#include "tests/core/model/designfixture.h"

namespace {

class CreaseEndMarks : public DesignTest {
 protected:
  zlineitem* rule(float x1, float y1, float x2, float y2, int16_t type) {
    zlineitem* l = newlinexy(x1, y1, x2, y2);
    l->typecode = type;
    l->pointage = 2;
    return l;
  }
  zitemtree* tree(std::vector<zlineitem*> items) {
    zitem* list = nullptr;
    for (zlineitem* i : items) {
      i->next = nullptr;
      appenditem(&list, i);
    }
    zitemtree* t = nullptr;
    treeadditems(&doc, list, 0, &t);
    return t;
  }
  static std::vector<std::string> texts(zitem* list) {
    std::vector<std::string> out;
    for (zitem* i = list; i != nullptr; i = i->next)
      if (i->type == ITEM_TEXT) {
        char buffer[64] = {};
        copylongtext(static_cast<ztextitem*>(i)->text, buffer, sizeof buffer - 1);
        out.push_back(buffer);
      }
    return out;
  }
  static int count(zitem* list, int type) {
    int n = 0;
    for (zitem* i = list; i != nullptr; i = i->next) n += i->type == type ? 1 : 0;
    return n;
  }
};

TEST_F(CreaseEndMarks, ShortNickCrossingCreaseAndTextBits) {
  const int allbits = kMarkNoTextCovered | kMarkNoTextHalfCut | kMarkNoTextCrossing | kMarkNoTextShort;
  const struct {
    float nick;      // width of the end nick
    float cut;       // where a cut crosses the crease
    float crossing;  // where another crease crosses it, 0 none
    int options;
    int state;
    const char* text;  // a text ending so; none for no text
  } cases[] = {
      {1, 2, 0, kMarkOutline, kMarkNickShort, "!!!"},
      {6, 1, 2.5f, kMarkOutline, kMarkCrossingCrease, "*"},
      {1, 2, 0, kMarkOutline | allbits, kMarkNickShort, nullptr},
      {0, 2, 0, kMarkOutline, -1, nullptr},
  };
  for (const auto& c : cases) {
    zlineitem* crease = rule(0, 0, 30, 0, 2);
    zgaplists nick;
    if (c.nick > 0) nick.nicks = {{c.nick / 2, c.nick}};
    storegaplists(crease, nick);
    zitemtree* cuts = tree({rule(c.cut, -10, c.cut, 10, 1)});
    zitemtree* creases = c.crossing > 0 ? tree({rule(c.crossing, -10, c.crossing, 10, 2)}) : nullptr;
    int state = -2;
    zitem* marks = creaseendmark(crease, &doc, cuts, &creases, 0, c.options, 2, &state);
    EXPECT_EQ(state, c.state) << c.nick << " " << c.crossing;
    const std::vector<std::string> t = texts(marks);
    if (c.text == nullptr) {
      EXPECT_TRUE(t.empty());
    } else {
      ASSERT_EQ(t.size(), 1u);
      const std::string end = c.text;
      EXPECT_EQ(t[0].substr(t[0].size() - end.size()), end) << t[0];
      if (c.state == kMarkCrossingCrease) {
        // A distance of a metric design: three decimals, kept when zero.
        const size_t dot = t[0].find('.');
        ASSERT_NE(dot, std::string::npos) << t[0];
        EXPECT_EQ(t[0].size() - dot - 1, 4u) << t[0];
      }
    }
    EXPECT_EQ(count(marks, ITEM_LINE), c.state < 0 ? 0 : 4) << "the steel outline";
    idelitemlist_impl(&marks);
    if (creases != nullptr) ideletetree_impl(&creases);
    ideletetree_impl(&cuts);
    zitem* i = crease;
    ideleteitem_impl(&i);
  }
}

TEST_F(CreaseEndMarks, BothEndsOfADesignCrease) {
  zitemtree* root = doc.rootsection;
  additemnode(&doc, rule(2, -10, 2, 10, 1), root, nullptr);
  additemnode(&doc, rule(28, -10, 28, 10, 1), root, nullptr);
  zlineitem* crease = rule(0, 0, 30, 0, 2);
  zgaplists ends;
  ends.nicks = {{0.5f, 1.0f}, {29.5f, 1.0f}};
  storegaplists(crease, ends);
  additemnode(&doc, crease, root, nullptr);
  zitem* marks = creaseendmarks(&doc, nullptr, &doc.workenv, 0, 2);
  const std::vector<std::string> t = texts(marks);
  EXPECT_EQ(t, (std::vector<std::string>{"!!!", "!!!"}));
  idelitemlist_impl(&marks);
}

// The output's filter decides which layers' creases are marked: a crease
// on a layer of a class outside the default ones is marked when the filter
// names that class, and not otherwise.
TEST_F(CreaseEndMarks, TheFiltersClassesChooseTheCreases) {
  zitemtree* layer = addsection(doc.rootsection, "DRAW", 200, 5);
  zlineitem* crease = rule(0, 0, 30, 0, 2);
  zgaplists ends;
  ends.nicks = {{0.5f, 1.0f}};
  storegaplists(crease, ends);
  additemnode(&doc, crease, layer, nullptr);
  for (const char* classes : {"5", "0..2,100.."}) {
    zseldata filter;
    parsetypeset(&filter, classes, nullptr);
    zitem* marks = creaseendmarks(&doc, &filter, &doc.workenv, 0, 2);
    EXPECT_EQ(texts(marks).size(), classes[0] == '5' ? 1u : 0u) << classes;
    idelitemlist_impl(&marks);
    idelseldata_impl(&filter);
  }
}

// A drawn Bezier cut stands in the way of a crease end as a straight cut
// would.
TEST_F(CreaseEndMarks, ABezierCutIsAnObstacle) {
  zitemtree* root = doc.rootsection;
  zitem* bz = nullptr;
  allocitem(&bz, ITEM_BEZIER);
  zbezieritem* b = asbezier(bz);
  b->typecode = 1;
  b->pointage = 2;
  b->p[0] = {2, -10};
  b->p[1] = {2.2f, -3};
  b->p[2] = {2.2f, 3};
  b->p[3] = {2, 10};
  additemnode(&doc, bz, root, nullptr);
  zlineitem* crease = rule(0, 0, 30, 0, 2);
  zgaplists ends;
  ends.nicks = {{0.5f, 1.0f}};
  storegaplists(crease, ends);
  additemnode(&doc, crease, root, nullptr);
  zitem* marks = creaseendmarks(&doc, nullptr, &doc.workenv, 0, 2);
  EXPECT_EQ(texts(marks), (std::vector<std::string>{"!!!"}));
  idelitemlist_impl(&marks);
}

// On an arc crease the outline of the steel follows the arc: its sides are
// arcs about the crease's centre, half the steel to either side.
TEST_F(CreaseEndMarks, TheOutlineOfAnArcCreaseBends) {
  zlineitem* crease = rule(20, 0, 0, 20, 2);
  zgeomline& g = crease->geom;
  g.centrex = 0;
  g.centrey = 0;
  g.radius = 20;
  g.sweep = 1.5707964f;
  g.length = 20 * 1.5707964f;
  zgaplists nick;
  nick.nicks = {{0.5f, 1.0f}};
  storegaplists(crease, nick);
  // A cut across the crease 3 along it from its start.
  const float a = 3.0f / 20, c = std::cos(a), s = std::sin(a);
  zitemtree* cuts = tree({rule(15 * c, 15 * s, 25 * c, 25 * s, 1)});
  zitemtree* creases = nullptr;
  int state = -2;
  zitem* marks = creaseendmark(crease, &doc, cuts, &creases, 0, kMarkOutline, 2, &state);
  EXPECT_EQ(state, kMarkNickShort);
  // The sides: arcs of the crease's radius turning its way, one steel
  // apart where they start.
  std::vector<const zgeomline*> sides;
  for (zitem* i = marks; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE && asline(i)->geom.radius > 0) sides.push_back(&asline(i)->geom);
  ASSERT_EQ(sides.size(), 2u);
  for (const zgeomline* a : sides) {
    EXPECT_NEAR(a->radius, 20.0f, 0.01f);
    EXPECT_GT(a->sweep, 0.0f) << "bulging like the crease";
  }
  EXPECT_NEAR(std::hypot(sides[0]->startx - sides[1]->startx, sides[0]->starty - sides[1]->starty), 2 * 0.3556f,
              0.001f);
  idelitemlist_impl(&marks);
  if (creases != nullptr) ideletetree_impl(&creases);
  ideletetree_impl(&cuts);
  zitem* i = crease;
  ideleteitem_impl(&i);
}

}  // namespace

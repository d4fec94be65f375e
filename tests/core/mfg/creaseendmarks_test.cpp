// Marks of crease ends whose end nicks are checked against the clearance
// the end needs from cuts and crossing creases.
#include "core/mfg/creaseendmarks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/geom/primitives.h"
#include "core/mfg/creaseendgaps.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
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

}  // namespace

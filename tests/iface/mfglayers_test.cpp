// Which one-up overlay kinds a view draws, set and read back through the
// exports.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "iface/mfglayers.h"

namespace {

TEST(IfaceOneUpOverlayKinds, SetAndReadBack) {
  zseldata filter;
  iinitseldata_impl(&filter);
  int32_t seen[25];
  icheckoneupoverlays(nullptr, nullptr, &filter, seen, 25);
  for (int32_t s : seen) EXPECT_EQ(s, 1);  // no block: every kind is drawn
  int32_t flags[25] = {};
  flags[2] = 1;  // dimensions
  flags[7] = 1;  // graphics, which brings outside images along
  isetoneupoverlays(nullptr, nullptr, &filter, flags, 25);
  icheckoneupoverlays(nullptr, nullptr, &filter, seen, 25);
  std::vector<int> drawn;
  for (int i = 0; i < 25; ++i)
    if (seen[i] != 0) drawn.push_back(i + 1);
  EXPECT_EQ(drawn, (std::vector<int>{3, 8, 12}));
  idelseldata_impl(&filter);
  EXPECT_TRUE(msgok());
}

TEST(IfaceSelectionRangesText, RangesInStoredOrderWithOpenEndsLeftOut) {
  const struct {
    int key;
    std::vector<std::pair<int, int>> ranges;
    const char* text;
  } cases[] = {
      {SELK_CLASSES, {}, "0.."},
      {SELK_CLASSES, {{3, 3}, {9, 5}, {5, 9}}, "3 9 5..9"},
      {SELK_TYPES, {{-32767, 40}, {100, 32767}, {-32768, 32767}}, "..40 100.. .."},
      {SELK_ITEMS, {{205, 205}, {200, 300}, {-5, 7}}, "2.05 2..3 -0.05..0.07"},
  };
  for (const auto& c : cases) {
    zseldata filter;
    iinitseldata_impl(&filter);
    for (const auto& [from, to] : c.ranges) appendselrange(&filter, c.key, from, to);
    char text[64];
    igetselrangestext(&filter, c.key, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.key;
    idelseldata_impl(&filter);
  }
  zseldata filter;
  iinitseldata_impl(&filter);
  appendselrange(&filter, SELK_CLASSES, 1, 1);
  appendselrange(&filter, SELK_CLASSES, 20, 30);
  char small[5];
  EXPECT_EQ(igetselrangestext(&filter, SELK_CLASSES, small, sizeof small), 4);
  EXPECT_STREQ(small, "1 20");
  idelseldata_impl(&filter);
}

// The classes of the view's class block as ranges, "" without a block.
std::string classranges(const zseldata& filter) {
  const zselblock* b = findselblock(&filter, SELK_CLASSES);
  std::string out;
  for (const zselblock* r = b; r != nullptr; r = r->nextrange)
    out += (out.empty() ? "" : ",") + std::to_string(r->u.i.rangefrom) + ".." + std::to_string(r->u.i.rangeto);
  return out;
}

TEST(IfaceDieSawSelection, OnAndOffOverTheViewsFilter) {
  zdoc_tag doc{};
  zview_tag view{};
  initdoc(&doc);
  doc.loaded = 1;
  doc.rootsection = newnamedtreenode("");
  initenviron(&doc, doc.rootsection, &doc.workenv);
  iinitview_impl(&view);
  initenviron(&doc, doc.rootsection, &view.workenv);
  setdefaultdocview(nullptr, nullptr);
  zitemtree* die = newnamedtreenode("DIE");
  die->firstnum = die->lastnum = 100;
  ijointree_impl(die, doc.rootsection);
  zitemtree* saw = newnamedtreenode("DIESAW");
  saw->firstnum = saw->lastnum = 100;
  ijointree_impl(saw, die);
  zitemtree* strip = newnamedtreenode("FSTRIP");
  strip->firstnum = strip->lastnum = 200;
  ijointree_impl(strip, doc.rootsection);
  zseldata& filter = view.viewfilter;

  // A section that is not there is refused and changes nothing.
  appendselrange(&filter, SELK_ITEMS, 200, 200);
  EXPECT_EQ(isetdiesawselection(&doc, &view, &filter, ":FSTRIP:DIESAW"), 0);
  EXPECT_NE(findselblock(&filter, SELK_ITEMS), nullptr);
  EXPECT_EQ(view.diesawsection[0], '\0');
  // Without a class block none is made; with one, the die saw's class joins.
  EXPECT_NE(isetdiesawselection(&doc, &view, &filter, ":DIE:DIESAW"), 0);
  EXPECT_EQ(findselblock(&filter, SELK_ITEMS), nullptr);
  EXPECT_EQ(classranges(filter), "");
  EXPECT_STREQ(view.diesawsection, ":DIE:DIESAW");
  appendselrange(&filter, SELK_CLASSES, 0, 0);
  EXPECT_NE(isetdiesawselection(&doc, &view, &filter, ":DIE:DIESAW"), 0);
  EXPECT_EQ(classranges(filter), "0..0,954..954");

  // Off: the die saw's class is drawn with the rest and, when asked, only
  // the layer is drawn.
  removeselblock(&filter, SELK_CLASSES);
  appendselrange(&filter, SELK_CLASSES, 0, 0);
  ioffdiesawselection(&doc, &view, &filter, ":FSTRIP", 1);
  EXPECT_EQ(classranges(filter), "0..0,954..954");
  const zselblock* items = findselblock(&filter, SELK_ITEMS);
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(items->u.i.rangefrom, 200);
  EXPECT_EQ(items->nextrange, nullptr);
  EXPECT_EQ(view.diesawsection[0], '\0');
  // A view without a class block keeps drawing every class.
  removeselblock(&filter, SELK_CLASSES);
  ioffdiesawselection(&doc, &view, &filter, ":FSTRIP", 0);
  EXPECT_EQ(findselblock(&filter, SELK_CLASSES), nullptr);

  freeview(&view);
  freedoc(&doc);
  clearmsg();
}

}  // namespace

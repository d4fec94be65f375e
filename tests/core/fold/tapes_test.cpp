// Tear tapes kept as coloured strips under "TAPES".
#include "core/fold/tapes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../style/stylefixture.h"
#include "core/model/sectiontree.h"
#include "core/style/doccolours.h"
#include "core/style/pencolours.h"

namespace {

// Builds short lists of tape lines, hands them to maketapessection and checks the section tree
// that comes back. The rule entries set up first give each type code its width and colour, and the
// strips must reproduce them. One test covers grouping, naming, colour and ownership; the other
// covers an empty list and a code with no rule. The helper's nonzero pointage and bridgeset let
// the first test see that both are cleared.
zitem* tape(float x0, float y0, float x1, float y1, int code) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = static_cast<int16_t>(code);
  l->pointage = 7;
  l->bridgeset = 1;
  return l;
}

std::string nameof(const zitemtree* n) {
  // The name is a fixed-size field, so it is read by its size, and trailing blanks and NULs are
  // then dropped.
  std::string s(n->header->name, sizeof n->header->name);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

class Tapes : public StyleTest {};

TEST_F(Tapes, EveryChainIsAStripOfTheTapesColourAndWidth) {
  entry(1, {{"TCODE", 41}, {"GENTP", 1}, {"TEARTP", 1}, {"WIDTH", 3}, {"COLOR", 255}});
  // Shares colour 255 with code 41 but not its width, so the strips can be matched on each
  // separately.
  entry(2, {{"TCODE", 42}, {"GENTP", 1}, {"TEARTP", 1}, {"WIDTH", 5}, {"COLOR", 255}});
  entry(3, {{"TCODE", 43}, {"GENTP", 1}, {"TEARTP", 1}, {"WIDTH", 2}, {"COLOR", 0xFF0000}});
  clearmsg();
  // Two pieces in line make the first chain; two other tapes of their own.
  zitem* list = tape(0, 0, 10, 0, 41);
  list->next = tape(10, 0, 20, 0, 41);
  list->next->next = tape(0, 50, 20, 50, 42);
  list->next->next->next = tape(0, 90, 20, 90, 43);
  zitemtree* outline = newnamedtreenode("D1");
  zlineitem* cut = newlinexy(0, 0, 0, 100);
  cut->typecode = 1;
  cut->itemnum = 500;
  additemnode(&doc, cut, outline, nullptr);
  zitemtree* t = maketapessection(&doc, &list, outline);
  // The caller's list pointer is emptied, so the items must not be used or freed through it
  // afterwards.
  EXPECT_EQ(list, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->header->classcode, 17);
  // The outline's one item is numbered 500; the section is expected to start at 510.
  EXPECT_EQ(t->firstnum, 510);
  EXPECT_EQ(t->header->parentnode, outline);
  std::vector<const zitemtree*> strips;
  foreachsectionentry(t, [&](zitemtree* n) { strips.push_back(n); });
  // Four tapes give three strips, as the two code 41 pieces meet at x = 10.
  ASSERT_EQ(strips.size(), 3u);
  float c = 0, m = 0, y = 0, k = 0;
  // Rule colour 255 is pure red, so red sits in the low byte.
  rgbtocmyk(255, 0, 0, &c, &m, &y, &k);
  const int red = igetcmykcolor_impl(&doc, c, m, y, k);
  for (size_t s = 0; s < strips.size(); ++s) {
    ASSERT_NE(strips[s]->header, nullptr);
    EXPECT_EQ(nameof(strips[s]), "S" + std::to_string(s + 1));
    EXPECT_EQ(strips[s]->firstnum, static_cast<int>(s + 1));
    EXPECT_EQ(strips[s]->header->stroke, 1);
  }
  EXPECT_EQ(strips[0]->header->classcode, 1000 + red);
  EXPECT_EQ(strips[1]->header->classcode, strips[0]->header->classcode);  // same colour
  EXPECT_NE(strips[2]->header->classcode, strips[0]->header->classcode);
  EXPECT_FLOAT_EQ(strips[0]->header->strokewidth, 3.0f);
  EXPECT_FLOAT_EQ(strips[1]->header->strokewidth, 5.0f);
  int items = 0;
  foreachsectionentry(const_cast<zitemtree*>(strips[0]), [&](zitemtree* n) {
    // A failed ASSERT leaves only this lambda, and the item then goes uncounted.
    ASSERT_EQ(n->kind, TREE_LEAF);
    EXPECT_EQ(ashdr(n->item)->typecode, 14);
    EXPECT_EQ(asline(n->item)->pointage, 0);
    EXPECT_EQ(asline(n->item)->bridgeset, 0);
    ++items;
  });
  EXPECT_EQ(items, 2);
  ideletetree_impl(&outline);
  EXPECT_TRUE(msgok());
}

TEST_F(Tapes, NoItemsNoSectionAndAMissingRuleLaysNothing) {
  zitem* none = nullptr;
  EXPECT_EQ(maketapessection(&doc, &none, nullptr), nullptr);
  zitem* list = tape(0, 0, 10, 0, 44);  // no such rule type
  zitemtree* t = maketapessection(&doc, &list, nullptr);
  // The section is still created, but holds no strips.
  ASSERT_NE(t, nullptr);
  int strips = 0;
  foreachsectionentry(t, [&](zitemtree*) { ++strips; });
  EXPECT_EQ(strips, 0);
  ideletetree_impl(&t);
  clearmsg();
}

}  // namespace

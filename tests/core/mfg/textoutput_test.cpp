// Texts of an output become plain items of the output's rule type: strokes
// for stroke-font texts even when single lines are asked, the rule type of
// a code above 30000, and nothing touched for output kind 10.
#include <gtest/gtest.h>

#include "core/mfg/laserpaths.h"
#include "core/mfg/textoutput.h"
#include "core/mfg/toolpaths.h"
#include "core/model/itemlist.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

class TextOutput : public CmdTest {
 protected:
  zitem* text(const char* t) {
    EXPECT_EQ(run(std::string("TEXT '") + t + "' POSITION 0,0 SIZE 5"), "      ");
    zitem* found = nullptr;
    for (int n = 1; n < 200 && found == nullptr; ++n) {
      zitem* i = item(n);
      if (i != nullptr && i->type == ITEM_TEXT) found = i;
    }
    return found;
  }
};

TEST_F(TextOutput, StrokeTextsStayStrokesAndCodesNameTheRule) {
  zitem* t = text("L");
  ASSERT_NE(t, nullptr);
  zitem* copy = icopyitem_impl(t);
  copy->next = nullptr;
  ashdr(copy)->typecode = 77;  // no such font: the built-in strokes
  zitem* single = textcentrelines(&doc_, copy, 2, 5, false, false);
  zitem* outlines = textcentrelines(&doc_, copy, 3, 5, false, false);
  ASSERT_GT(countlist(single), 0);
  EXPECT_EQ(countlist(single), countlist(outlines));
  for (const zitem* i = single; i != nullptr; i = i->next) EXPECT_EQ(static_cast<const zitemhdr*>(i)->typecode, 5);
  idelitemlist_impl(&single);
  idelitemlist_impl(&outlines);
  ashdr(copy)->typecode = 30018;
  zitem* coded = textcentrelines(&doc_, copy, 2, 5, false, false);
  ASSERT_GT(countlist(coded), 0);
  for (const zitem* i = coded; i != nullptr; i = i->next) EXPECT_EQ(static_cast<const zitemhdr*>(i)->typecode, 18);
  idelitemlist_impl(&coded);
  // Mirrored about the text's own centre: the same items, turned over.
  zitem* mirrored = textcentrelines(&doc_, copy, 2, 5, true, false);
  EXPECT_GT(countlist(mirrored), 0);
  idelitemlist_impl(&mirrored);
  idelitemlist_impl(&copy);
}

TEST_F(TextOutput, KindTenLeavesTheListAndKindsMapToRules) {
  zitem* t = text("A");
  ASSERT_NE(t, nullptr);
  zitem* list = icopyitem_impl(t);
  list->next = nullptr;
  zitem* before = list;
  textoutputlist(&doc_, 2, 10, 18, false, &list);
  EXPECT_EQ(list, before);
  EXPECT_EQ(countlist(list), 1);
  textoutputlist(&doc_, 2, 2, 121, false, &list);
  EXPECT_GE(countlist(list), 1);
  idelitemlist_impl(&list);
  struct {
    int kind, rule;
  } table[] = {{0, 2}, {1, 8}, {2, 121}, {3, 128}, {4, 124}, {8, 128}, {9, 134}, {11, 215}, {12, 223}};
  for (const auto& c : table) EXPECT_EQ(outputkindrule(c.kind), c.rule) << c.kind;
}

// Output kinds above 5 keep an arrowhead as an arrow item; below, it is
// drawn as lines. Either way everything takes the output's rule type.
TEST_F(TextOutput, ArrowsStayArrowItemsAboveOutputKindFive) {
  auto through = [&](int kind) {
    zitem* arrow = nullptr;
    allocitem(&arrow, ITEM_ARROW);
    auto* a = static_cast<zarrowitem*>(arrow);
    a->start = {0, 0};
    a->end = {20, 0};
    a->headsize = 3;
    a->width = 0;
    a->sweep = 0;
    textoutputlist(&doc_, 2, kind, 125, false, &arrow);
    int arrows = 0, lines = 0;
    for (const zitem* i = arrow; i != nullptr; i = i->next) {
      EXPECT_EQ(static_cast<const zitemhdr*>(i)->typecode, 125) << kind;
      arrows += i->type == ITEM_ARROW;
      lines += i->type == ITEM_LINE;
    }
    idelitemlist_impl(&arrow);
    return std::make_pair(arrows, lines);
  };
  EXPECT_EQ(through(6), std::make_pair(1, 0));
  const auto drawn = through(3);
  EXPECT_EQ(drawn.first, 0);
  EXPECT_GT(drawn.second, 0);
}

TEST_F(TextOutput, PatternTextsAreEngravedAsSingleLinesFromPathModeTwo) {
  zitem* t = text("L");
  ASSERT_NE(t, nullptr);
  auto texts = [&](int mode) {
    zitem* copy = icopyitem_impl(t);
    copy->next = nullptr;
    zpathnode* node = toolchainsforcode(&doc_, nullptr, mode, 0, 18, copy);
    int kept = 0, lines = 0;
    for (zpathnode* p = node; p != nullptr; p = p->next)
      for (const zitem* i = p->items; i != nullptr; i = i->next) {
        if (i->type == ITEM_TEXT) ++kept;
        else if (static_cast<const zitemhdr*>(i)->typecode == 18) ++lines;
      }
    freepathnodes(&node);
    return std::make_pair(kept, lines);
  };
  // Path mode 1 keeps a text in its font for the tool; mode 2 engraves it.
  EXPECT_EQ(texts(1).first, 1);
  const auto engraved = texts(2);
  EXPECT_EQ(engraved.first, 0);
  EXPECT_GT(engraved.second, 0);
}

}  // namespace

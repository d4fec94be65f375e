/*
 * Checks three things about dimensions: how number formats are written as command text, which
 * dimensions show a text that disagrees with their stored value, and how a dimension's end point
 * is named by an item lying there. The fixture builds items directly in memory and puts them into
 * the design tree under chosen numbers, so no command has to succeed first. The checks then run on
 * that tree and answer with a count, a list or a reference text.
 */
#include <cstring>
#include <string>

#include "core/cmds/dimformattexts.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/propdefaults.h"
#include "core/model/selectionlists.h"
#include "core/model/selitems.h"
#include "core/model/selfilter.h"
#include "tests/core/model/designfixture.h"

namespace {

class DimRefs : public DesignTest {
 protected:
  // The number goes into the item before the item goes into the tree, so that finditembynum and
  // the reported selections can name it. Numbers are given times 100, as the tree holds them: 100
  // is shown as 1.00 in a reference.
  void put(zitemtree* section, zitem* item, int number) {
    ashdr(item)->itemnum = static_cast<uint16_t>(number);
    zitemtree* r = nullptr;
    additemnode(&doc, item, section, &r);
  }
  // A distance dimension of the value whose shown text is the given text.
  zitem* dim(float value, const char* text, int kind = ITEM_DIM1, int units = 0) {
    zitem* item = nullptr;
    allocitem(&item, kind);
    zdimitem* d = asdim(item);
    d->typecode = 20;
    d->value = value;
    d->pts.kind = static_cast<int16_t>(kind);
    d->vals[1] = static_cast<int16_t>(units);
    // Only the characters are copied, without a closing zero, so textlen is what marks the end of
    // the text.
    d->textlen = static_cast<int16_t>(std::strlen(text));
    std::memcpy(d->text, text, std::strlen(text));
    return item;
  }
};

TEST_F(DimRefs, FormatOptionsByUnits) {
  zdimprops props{};
  props.format = 'F';
  props.ndec = 16;
  props.mmdec = 2;
  char out[64];
  dimformattext(3, false, props, out);
  // Units 3 writes both counts, mmdec as FORMAT2 and ndec as FORMAT, while units -1 below gives an
  // empty text and not an error.
  EXPECT_STREQ(out, " FORMAT2 2 FORMAT 16/");
  dimformattext(-1, false, props, out);
  EXPECT_STREQ(out, "");
  char code[16];
  formatcodetext('S', 8, true, code);
  EXPECT_STREQ(code, "8.`");
}

TEST_F(DimRefs, RoundedTextsAreFound) {
  struct {
    const char* text;
    int kind;
    bool reported;
  } cases[] = {{"10.3", ITEM_DIM1, false}, {"10", ITEM_DIM1, true},  {"ABOUT 10", ITEM_DIM1, true},
               {"R10", ITEM_DIM3, false},  {"10", ITEM_DIM2, false}, {"NONE", ITEM_DIM1, false},
               {"10.304", ITEM_DIM4, false}, {"10.31", ITEM_DIM1, true}};
  // The cases become items 100 to 800 in table order, which is why 200, the plain "10", is
  // expected in the record below and 100 is not. Against 10.3, "ABOUT 10" is reported although
  // words come before its number, and "NONE", which has no number, is passed over. "10.31" is off
  // by 0.01 and reported, while "10.304" is off by 0.004 and accepted.
  int number = 100;
  int expected = 0;
  for (const auto& c : cases) {
    put(doc.rootsection, dim(10.3f, c.text, c.kind), number);
    number += 100;
    if (c.reported) ++expected;
  }
  // Below a section of class 11 nothing is checked.
  zitemtree* hidden = addsection(doc.rootsection, "H", number, 11);
  // This would be reported if it lay in the root section, so a search that entered the class 11
  // section would count one more than expected.
  put(hidden, dim(10.3f, "10"), 100);
  zseldata record{};
  for (auto& f : record.kindflags) f = 1;
  zselitemref* list = nullptr;
  EXPECT_EQ(icheckRoundedDims_impl(&doc, &record, &list), expected);
  EXPECT_TRUE(selkindhasvalue(&record, SELK_ITEMS, 200));
  EXPECT_FALSE(selkindhasvalue(&record, SELK_ITEMS, 100));
  EXPECT_NE(list, nullptr);
  // The caller owns both the list and what the record has gathered, and each has its own release
  // function.
  idelselitemlst_impl(&list);
  idelseldata_impl(&record);
}

TEST_F(DimRefs, ToleranceFollowsUnits) {
  // 10.005 against 10: inside the coarse tolerance, outside the fine one.
  put(doc.rootsection, dim(10.005f, "10"), 100);
  // Both outputs may be null when only the count is wanted.
  EXPECT_EQ(icheckRoundedDims_impl(&doc, nullptr, nullptr), 0);
  // The design holds a single item, so it is found directly as the root's left child. Changing its
  // units alone turns the same difference of 0.005 from accepted to reported.
  asdim(doc.rootsection->left->item)->vals[1] = 1;
  EXPECT_EQ(icheckRoundedDims_impl(&doc, nullptr, nullptr), 1);
}

TEST_F(DimRefs, EndPointReferences) {
  zlineitem* along = newlinexy(10, 0, 14, 0);
  put(doc.rootsection, along, 100);
  zlineitem* upright = newlinexy(12, 0, 12, 5);
  put(doc.rootsection, upright, 200);
  char out[kDimRefTextSize];
  // The item running outwards from Q is the exact reference.
  EXPECT_EQ(dimpointref(nullptr, ITEM_DIM1, {0, 0}, {10, 0}, 1.0f, out), 1);
  EXPECT_NE(std::string(out).find(",1.00)"), std::string::npos) << out;
  // An angle's START reference on a horizontal pair is 3, on a vertical 4.
  zitemtree* n = nullptr;
  finditembynum(doc.rootsection, 100, &n);
  // The node is taken out of the tree before it is deleted, so the tree keeps no pointer to freed
  // memory. With item 100 gone, only the upright line at x 12, beyond Q, is left to refer to.
  unlinktreenode(n);
  ideletetree_impl(&n);
  EXPECT_EQ(dimpointref(nullptr, ITEM_DIM2, {0, 0}, {10, 0}, 1.0f, out), 3);
  EXPECT_EQ(std::string(out).substr(0, 5), "START") << out;
  // Going up from y -10 to -2, the upright line starting at y 0 lies ahead of Q. In the next check
  // the direction is reversed, and the same line lies behind.
  EXPECT_EQ(dimpointref(nullptr, ITEM_DIM2, {12, -10}, {12, -2}, 1.0f, out), 4);
  EXPECT_EQ(dimpointref(nullptr, ITEM_DIM2, {12, -10}, {12, -20}, 1.0f, out), 0);  // nothing beyond Q
}

}  // namespace

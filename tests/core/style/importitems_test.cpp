/*
 * Makes lines, texts, centre marks, dimensions and special rules through the import functions and
 * looks up the results in the document tree. Imported items go into numbered blocks below a layer
 * section, the first block at 15000, with the items inside it at 100, 200 and so on up to 29500.
 * The tests therefore find their items by layer path, then block number, then item number. Design
 * lines differ: they are appended with steps of one to an existing :S:D section. A failed call is
 * recognised by its return value 0, in some cases together with a message code.
 */
#include <cmath>
#include <cstring>
#include <string>

#include "core/lang/longstr.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/style/importitems.h"
#include "core/style/ruledefs.h"
#include "core/ws/loglayers.h"
#include "stylefixture.h"

namespace {

class ImportItems : public StyleTest {
 protected:
  zitemtree* layer(const char* path) {
    char code[8] = {};
    return findlayer(&doc, path, code);
  }
  // The result stays null when the section has no such number, which the tests use to show that
  // nothing was put there.
  zitemtree* child(zitemtree* section, int number) {
    zitemtree* n = nullptr;
    finditembynum(section, number, &n);
    return n;
  }
  // Section names are ten characters filled up with blanks, so expected names must be padded too.
  // A null node or a leaf without a header gives an empty string.
  static std::string name(const zitemtree* n) {
    return n != nullptr && n->header != nullptr ? std::string(n->header->name, 10) : std::string();
  }
  // Words are counted from 1. The message state is cleared after the parse, so that a word that is
  // no number does not disturb later checks.
  static float word(const std::string& text, int n) {
    const float v = parsevalueword(valueword(text, n));
    clearmsg();
    return v;
  }
};

TEST_F(ImportItems, LineKindsAndSpecialRules) {
  const float perf[2] = {6.35f, 6.35f};
  struct {
    // Each row gives kind, mode and the expected code. The name and perf values are passed along
    // as well, but these kinds must not define a special rule from them, as the search for "P"
    // afterwards shows.
    int kind, mode, code;
  } fixed[] = {{1, 0, 1}, {2, 1, 2}, {3, 0, 5}, {4, 2, 4}, {5, 0, 3}, {7, 0, 13}, {9, 1, 0}};
  for (const auto& c : fixed) EXPECT_EQ(idwb_getlinetype_impl(&doc, c.kind, 0, c.mode, "P", perf), c.code) << c.kind;
  EXPECT_EQ(findspecialtypebyname(&doc, "P"), -1);
  // Kind 5 gave the fixed code 3 with mode 0. With mode 1 it becomes a special rule, and the first
  // one gets code 41, the entry read back below as number 1. The next new name gets 42 and is
  // entry 2.
  const int code = idwb_getlinetype_impl(&doc, 5, 0, 1, "PERF 1/4", perf);
  ASSERT_EQ(code, 41);
  zruletexts back;
  back.name = "PERF 1/4";
  ASSERT_TRUE(igetruledata_impl(&doc, &view, 1, &back));
  EXPECT_EQ(back.kind, 3);
  EXPECT_FLOAT_EQ(word(back.texta, 1), 6.35f);
  EXPECT_FLOAT_EQ(word(back.texta, 2), 6.35f);
  EXPECT_FLOAT_EQ(word(back.texta, 5), 1.0f);
  EXPECT_FLOAT_EQ(word(back.textb, 1), 2.0f);
  EXPECT_NEAR(word(back.textb, 2), 0.7112f, 1e-5f);
  // The same name again finds the entry instead of defining another one.
  EXPECT_EQ(idwb_getlinetype_impl(&doc, 5, 0, 1, "PERF 1/4", perf), 41);
  const float zip[2] = {1.0f, 0.0f};
  ASSERT_EQ(idwb_getlinetype_impl(&doc, 7, 0, 1, "ZIP", zip), 42);
  // Start from an empty record, so that no value of the PERF entry can pass for one of ZIP.
  back = zruletexts{};
  back.name = "ZIP";
  ASSERT_TRUE(igetruledata_impl(&doc, &view, 2, &back));
  EXPECT_LT(back.kind, 0);
  // The two parts add up to the first perf value: 0.586 + 0.414 = 1.0.
  EXPECT_NEAR(word(back.textb, 2), 0.586f, 5e-4f);  // c
  EXPECT_NEAR(word(back.textb, 3), 0.414f, 5e-4f);  // b
  EXPECT_NEAR(word(back.texta, 3), 0.414f, 5e-4f);
  EXPECT_TRUE(msgok());
}

// The broken entry comes first, so the search has to pass it to reach GOOD. It answers 42 but
// leaves the message of the broken entry standing, which is why the test clears it.
TEST_F(ImportItems, MalformedEntryLeavesTypeMessageAndStillAnswers) {
  entry(1, {{"CUT", 1.0f}}, "NOTCODE");  // no TCODE
  entry(2, {{"TCODE", 42.0f}}, "GOOD");
  EXPECT_EQ(findspecialtypebyname(&doc, "GOOD"), 42);
  EXPECT_EQ(std::string(gwork->messagecode, 6), "UIVTYP");
  clearmsg();
}

// With numbers from 100 to 29500 in steps of 100 a block holds 295 lines. The 296th line, drawn at
// y 295, must therefore be the first item of the second block.
TEST_F(ImportItems, BlocksFillTo29500ThenOpenTheNext) {
  for (int i = 0; i < 296; ++i)
    ASSERT_EQ(idwb_makeline_impl(&doc, {0, static_cast<float>(i)}, {10, static_cast<float>(i)}, nullptr, nullptr, 0, 1,
                                 2, 0, 0.0f),
              1);
  zitemtree* u = layer(":S:U");
  ASSERT_NE(u, nullptr);
  zitemtree* u1 = child(u, 15000);
  zitemtree* u2 = child(u, 15100);
  EXPECT_EQ(name(u1), "U1        ");
  EXPECT_EQ(name(u2), "U2        ");
  ASSERT_NE(u1, nullptr);
  ASSERT_NE(u2, nullptr);
  // The highest number is taken from the right half of the tree if there is one, otherwise from
  // the left. An empty block gives 0.
  EXPECT_EQ(u1->left != nullptr ? (u1->right != nullptr ? u1->right->lastnum : u1->left->lastnum) : 0, 29500);
  zitemtree* first = child(u2, 100);
  ASSERT_NE(first, nullptr);
  EXPECT_FLOAT_EQ(asline(first->item)->geom.starty, 295.0f);
}

// Block n lies at 15000 + 100 * (n - 1), so U149 lies at 29800. When it is full the line must be
// refused with a message, neither squeezed in at 29600 nor put in a new block at 29900.
TEST_F(ImportItems, NoBlockBeyondTheLastPlaceOverwritesAnother) {
  ASSERT_EQ(idwb_makeline_impl(&doc, {0, 0}, {1, 0}, nullptr, nullptr, 0, 1, 2, 0, 0.0f), 1);
  zitemtree* u = layer(":S:U");
  ASSERT_NE(u, nullptr);
  // A full block at the last place: the next block would lie above 29800.
  zitemtree* last = addsection(u, "U149", 29800);
  zlineitem* l = newlinexy(0, 0, 1, 1);
  // One line with the highest item number is enough to make the block full, as the next number is
  // counted from the last one in use.
  l->itemnum = 29500;
  zitemtree* r = nullptr;
  additemnode(&doc, l, last, &r);
  EXPECT_EQ(idwb_makeline_impl(&doc, {5, 5}, {6, 5}, nullptr, nullptr, 0, 1, 2, 0, 0.0f), 0);
  EXPECT_EQ(std::string(gwork->messagecode, 6), "UILFUL");
  clearmsg();
  EXPECT_EQ(child(last, 29600), nullptr);
  EXPECT_EQ(child(u, 29900), nullptr);
}

TEST_F(ImportItems, TextsMarksAndGroupsGoToLayerFive) {
  // The carriage return and both line feeds between A and B end up as a single {nl}.
  ASSERT_EQ(idwb_maketext_impl(&doc, "", "", 2.5f, 90.0f, {1, 2}, 6, "A\r\n\nB"), 1);
  zitemtree* o5 = layer(":O5");
  ASSERT_NE(o5, nullptr);
  zitemtree* block = child(o5, 15000);
  ASSERT_NE(block, nullptr);
  zitemtree* t = child(block, 100);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->item->type, ITEM_TEXT);
  const ztextitem* text = astext(t->item);
  char buffer[64] = {};
  int16_t length = 0;
  igettextstr_impl(text->text, buffer, &length);
  EXPECT_EQ(std::string(buffer, length), "A{nl}B");
  EXPECT_EQ(text->typecode, 20);
  // The angle is passed in degrees and stored in radians, so 90 becomes half of pi.
  EXPECT_NEAR(text->cell.angle, 1.5707963f, 1e-5f);
  // 133 characters and more become text runs.
  const std::string longtext = std::string(100, 'W') + "\n" + std::string(100, 'V');
  ASSERT_EQ(idwb_maketext_impl(&doc, "", "", 2.5f, 0.0f, {1, 2}, 6, longtext.c_str()), 1);
  // Every run goes in, each within the field's length.
  int runs = 0;
  size_t total = 0;
  // The first text took 100, so the runs start at 200. The count ends at the first number that is
  // free or holds a section.
  for (int n = 200; n < 29600; n += 100) {
    zitemtree* r = child(block, n);
    if (r == nullptr || r->kind != TREE_LEAF) break;
    ++runs;
    const int len = longstrlen(astext(r->item)->text);
    EXPECT_LE(len, 132);
    total += static_cast<size_t>(len);
  }
  EXPECT_GE(runs, 2);
  // Only the 100 W and 100 V are counted. The line feed between them is in none of the runs.
  EXPECT_EQ(total, 200u);

  zitemtree* before = block->right != nullptr ? block->right : block->left;
  (void)before;
  ASSERT_EQ(idwb_makecenmark_impl(&doc, {10, 10}, 2.0f, 1), 1);
  zitemtree* mark = nullptr;
  // The number of text runs is not fixed, so the mark is found as the first child with a header,
  // which the plain text leaves lack.
  for (int n = 300; n < 29600 && mark == nullptr; n += 100) {
    zitemtree* c = child(block, n);
    if (c != nullptr && c->header != nullptr) mark = c;
  }
  ASSERT_NE(mark, nullptr);
  char expected[16];
  // The name of the mark follows from its number: a mark at 400 is called R4, padded to ten
  // characters.
  std::snprintf(expected, sizeof expected, "R%-9d", mark->firstnum / 100);
  EXPECT_EQ(name(mark), std::string(expected, 10));
  EXPECT_EQ(mark->header->classcode, 1000);
  zitemtree* circle = child(mark, 100);
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(asline(circle->item)->typecode, 20);
  EXPECT_EQ(asline(circle->item)->pointage, 2);
  // The 2.0 passed in is the radius, so the length is the circumference, about 12.566.
  EXPECT_NEAR(asline(circle->item)->geom.length, 2.0f * 6.2831853f, 1e-4f);
  EXPECT_NE(child(mark, 200), nullptr);
  EXPECT_NE(child(mark, 300), nullptr);

  zitemtree* group = nullptr;
  float w = 0, h = 0;
  // Without a group the call makes one and hands it back. The second call passes that group in and
  // adds to it. Each call adds a text and then its line, hence the results 100 and 300, with the
  // second line at 400.
  const int n = idwb_makecumesum_impl(&doc, "", "", 2.5f, {0, 5}, {0, 0}, {10, 0}, "12", 6, nullptr, &group, &w, &h);
  EXPECT_EQ(n, 100);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(std::string(group->header->name, 3), "CUM");
  EXPECT_GT(w, 0.0f);
  EXPECT_EQ(idwb_makecumesum_impl(&doc, "", "", 2.5f, {20, 5}, {10, 0}, {20, 0}, "22", 6, group, nullptr, &w, &h),
            300);
  // The number is that of the text. The call moves the text to x 30 and also redraws the line
  // behind it from x 10 to 30, giving length 20.
  EXPECT_EQ(idwb_adjustcumesum_impl(&doc, group, 300, {30, 6}, {10, 0}, {30, 0}), 1);
  zitemtree* moved = child(group, 400);
  ASSERT_NE(moved, nullptr);
  EXPECT_FLOAT_EQ(asline(moved->item)->geom.endx, 30.0f);
  EXPECT_FLOAT_EQ(asline(moved->item)->geom.length, 20.0f);
  EXPECT_FLOAT_EQ(astext(child(group, 300)->item)->cell.anchorx, 30.0f);
}

TEST_F(ImportItems, DimensionsGoToLayerThree) {
  const float pts[8] = {0, 0, 20, 0, 0, 5, 20, 5};
  ASSERT_EQ(idwb_makedim_impl(&doc, ITEM_DIM1, "", "", 20.0f, 'D', 1, 1, 2.5f, 0.0f, {10, 6}, 0, 0, pts, 1, 1,
                              "{V}", 2, 1.0f),
            1);
  zitemtree* o3 = layer(":O3");
  ASSERT_NE(o3, nullptr);
  // The overlays below are made with it and counted.
  EXPECT_NE(layer(":O1"), nullptr);
  EXPECT_NE(layer(":O2"), nullptr);
  EXPECT_EQ(var("ZNOL"), 3.0f);
  zitemtree* d = child(child(o3, 15000), 100);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->item->type, ITEM_DIM1);
  EXPECT_EQ(asdim(d->item)->vals[1], 2);
  EXPECT_GT(asdim(d->item)->cell.width, 0.0f);
}

TEST_F(ImportItems, DesignLinesAppendToTheDimensionSection) {
  // Without the section the call answers 0, makes nothing and leaves no message.
  EXPECT_EQ(iputdesignline_impl(&doc, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0), 0);  // no :S:D yet
  EXPECT_TRUE(msgok());
  zitemtree* s = addsection(doc.rootsection, "S", 100);
  zitemtree* dsec = addsection(s, "D", 200);
  // Start and end are the same point, so only the 360 degrees tell that a full circle is meant.
  // The same points with 90 degrees below give a line of almost no length, whose negative radius
  // marks it as straight.
  ASSERT_EQ(iputdesignline_impl(&doc, 2, 7, 5, 0, 5, 0, 0, 0, 5, 360), 1);
  zitemtree* circle = child(dsec, 1);
  ASSERT_NE(circle, nullptr);
  EXPECT_NEAR(std::fabs(asline(circle->item)->geom.sweep), 6.2831853f, 1e-5f);
  EXPECT_EQ(asline(circle->item)->typecode, 7);
  ASSERT_EQ(iputdesignline_impl(&doc, 2, 7, 5, 0, 5, 0, 0, 0, 5, 90), 1);
  zitemtree* flat = child(dsec, 2);
  ASSERT_NE(flat, nullptr);
  EXPECT_LT(asline(flat->item)->geom.radius, 0.0f);
  EXPECT_LT(asline(flat->item)->geom.length, 0.005f);
  ASSERT_EQ(iputdesignline_impl(&doc, 3, 7, 0, 0, 3, 0, 1, 1, 2, 1), 1);
  EXPECT_EQ(child(dsec, 3)->item->type, ITEM_BEZIER);
  zlineitem* high = newlinexy(0, 0, 1, 0);
  // With 30000 in use there is no number left to append at, so the next call must answer 0.
  high->itemnum = 30000;
  zitemtree* r = nullptr;
  additemnode(&doc, high, dsec, &r);
  EXPECT_EQ(iputdesignline_impl(&doc, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0), 0);
}

}  // namespace

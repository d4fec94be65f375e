// Elements of a drawing imported one at a time: the rule types of its line
// kinds, the numbered blocks of the layers, joined texts, centre marks and
// lines put into the design section.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/mfg/mfglayers.h"
#include "core/model/itemnumbers.h"
#include "core/model/textitems.h"
#include "core/lang/longstr.h"
#include "core/style/ruledefs.h"
#include "iface/drawingimport.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

// Imports elements into the document of the command fixture, then finds the sections and items
// they became by path and number. The helpers also turn stored rule definitions back into numbers
// that can be compared.
class DrawingImport : public CmdTest {
 protected:
  // The code starts as six blanks and a failed lookup overwrites it, so a non-blank first
  // character means there is no such section. The message is cleared either way, so a missing path
  // does not disturb the calls that follow.
  zitemtree* at(const char* path) {
    zenviron root{}, env{};
    initenviron(&doc_, doc_.rootsection, &root);
    char code[7] = "      ";
    lookupsection(static_cast<int>(std::strlen(path)), path, &root, &env, code);
    clearmsg();
    return code[0] == ' ' ? env.node : nullptr;
  }
  zitemtree* makepath(const char* path) {
    zenviron env{};
    makesectionpath(&doc_, doc_.rootsection, path, false, 0, 0, &env);
    return env.node;
  }
  // The number words of a definition text, as read back.
  static std::vector<float> words(const std::string& text) {
    // Words are numbered from 1 and the first empty one ends the reading.
    std::vector<float> out;
    for (int n = 1; !valueword(text, n).empty(); ++n) out.push_back(parsevalueword(valueword(text, n)));
    return out;
  }
  static void expectwords(const std::string& text, std::vector<float> want) {
    const std::vector<float> got = words(text);
    // A text may hold more words than wanted; only the leading ones are compared. A failed ASSERT
    // leaves this helper only, and the calling test goes on.
    ASSERT_GE(got.size(), want.size()) << text;
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4f) << text << " word " << i + 1;
  }
  zruletexts entry(int code) {
    // Codes above 40 stand for definitions held by the document, counted from 41: code 41 reads
    // entry 1.
    zruletexts t;
    igetruledata_impl(&doc_, &view_, code - 40, &t);
    return t;
  }
};

TEST_F(DrawingImport, LineKindsGiveTheirRuleTypes) {
  const float p[2] = {6.35f, 6.35f};
  const struct {
    int kind, mode, code;
  } plain[] = {{1, 0, 1}, {2, 1, 2}, {3, 0, 5}, {4, 2, 4}, {5, 0, 3}, {7, 0, 13}, {6, 1, 0}, {9, 0, 0}};
  // These combinations need no definition, so the name and the pattern leave no trace in the code.
  // Kinds 6 and 9 give 0.
  for (const auto& c : plain) EXPECT_EQ(idwb_getlinetype(&doc_, c.kind, 0, c.mode, "X", p), c.code) << c.kind;
  ASSERT_EQ(run("RECOLOR"), "      ");
  const int perf = idwb_getlinetype(&doc_, 5, 0, 1, "PERF1", p);
  ASSERT_GT(perf, 40);
  EXPECT_EQ(entry(perf).kind, 3);
  expectwords(entry(perf).texta, {6.35f, 6.35f, 0.0f, 0.0f, 1.0f});
  expectwords(entry(perf).textb, {2.0f, 0.7112f});
  // The name is found again rather than defined twice.
  EXPECT_EQ(idwb_getlinetype(&doc_, 5, 0, 2, "PERF1", p), perf);
  const float z[2] = {1.0f, 0.0f};
  const int zip = idwb_getlinetype(&doc_, 7, 0, 1, "ZIP1", z);
  ASSERT_GT(zip, perf);
  EXPECT_EQ(entry(zip).kind, -1);
  expectwords(entry(zip).texta, {1.0f, 1.0f, 0.414f, 0.414f});
  expectwords(entry(zip).textb, {0.0f, 0.586f, 0.414f, 0.586f, 0.0f});
  // ZIP2 must be a new name, since a known one returns its old definition whatever the mode. Mode
  // 2 differs from mode 1 in the sign of the third word.
  expectwords(entry(idwb_getlinetype(&doc_, 7, 0, 2, "ZIP2", z)).texta, {1.0f, 1.0f, -0.414f, 0.414f});
}

TEST_F(DrawingImport, LinesFillBlocksOfTheMainLayer) {
  const zcoord_tag a{0, 0}, b{10, 0};
  // Without the main design's layer nothing is placed.
  EXPECT_EQ(idwb_makeline(&doc_, a, b, nullptr, nullptr, 1, 1, 2, 0, 0.0f), 0);
  // Drops any code the refused call has set, so that the layer is made from a blank one.
  clearmsg();
  zitemtree* layer = makepath("S:U");
  ASSERT_NE(layer, nullptr);
  // Items are numbered in steps of 100 up to 29500, which is 295 lines. The 296th therefore opens
  // the block U2 and becomes its item 100.
  for (int i = 0; i < 296; ++i) ASSERT_EQ(idwb_makeline(&doc_, a, b, nullptr, nullptr, 1, 1, 2, 0, 0.0f), 1);
  zitemtree* u1 = at("S:U:U1");
  zitemtree* u2 = at("S:U:U2");
  ASSERT_NE(u1, nullptr);
  ASSERT_NE(u2, nullptr);
  EXPECT_EQ(node(15000, layer), u1);
  EXPECT_EQ(node(15100, layer), u2);
  EXPECT_EQ(lastitemnum(u1), 29500);
  EXPECT_EQ(lastitemnum(u2), 100);
  const zlineitem* l = asline(item(100, u2));
  ASSERT_NE(l, nullptr);
  EXPECT_FLOAT_EQ(l->geom.length, 10.0f);
  // A negative radius marks a straight line.
  EXPECT_LT(l->geom.radius, 0.0f);
  // An arc whose ends meet is a full circle.
  const zcoord_tag c{0, -5};
  const float r = 5.0f;
  // Both ends are the same point, so the sweep cannot come from them: it is a whole turn, signed
  // by the direction -1. The length is 2 * pi * 5 = 31.416, and the number is 200 because the
  // spilled line holds 100.
  ASSERT_EQ(idwb_makeline(&doc_, a, a, &c, &r, -1, 1, 2, 0, 0.0f), 1);
  const zlineitem* circle = asline(item(200, u2));
  ASSERT_NE(circle, nullptr);
  EXPECT_NEAR(circle->geom.sweep, -6.2831853f, 1e-5f);
  EXPECT_NEAR(circle->geom.length, 31.415926f, 1e-4f);
}

TEST_F(DrawingImport, TextsAndMarksGoToTheirOverlay) {
  EXPECT_EQ(joinimportedtext("A\nB"), "A{nl}B");
  // What follows a carriage return is dropped up to the newline, several newlines count as one,
  // and a newline at the end adds no marker.
  EXPECT_EQ(joinimportedtext("A\r junk\n\n\nB\r\n"), "A{nl}B");
  // Each line is cut to 127 characters before joining, so the marker and the next line survive a
  // long first line.
  EXPECT_EQ(joinimportedtext(std::string(140, 'x').append("\nB").c_str()), std::string(127, 'x') + "{nl}B");
  EXPECT_EQ(countlines("A\n\nB\n"), 2);
  // The angle is given in degrees and stored in radians: 90 becomes 1.5708.
  ASSERT_EQ(idwb_maketext(&doc_, "", "", 3.0f, 90.0f, {1, 2}, 0, "A\nB"), 1);
  char path[16];
  ASSERT_TRUE(designlayerpath(&doc_, 5, path));
  zitemtree* block = at((std::string(path) + ":U1").c_str());
  ASSERT_NE(block, nullptr);
  zitem* t = item(100, block);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->type, ITEM_TEXT);
  char text[512] = {};
  int16_t len = 0;
  igettextstr_impl(astext(t)->text, text, &len);
  EXPECT_EQ(std::string(text, static_cast<size_t>(len)), "A{nl}B");
  EXPECT_NEAR(astext(t)->cell.angle, 1.5707963f, 1e-5f);
  EXPECT_EQ(astext(t)->typecode, 20);
  ASSERT_EQ(idwb_makecenmark(&doc_, {5, 5}, 2.0f, 1), 1);
  // Nodes and items of a block share one numbering. The text took 100, so the mark becomes node
  // 200 and is named R2.
  zitemtree* mark = at((std::string(path) + ":U1:R2").c_str());
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(node(200, block), mark);
  EXPECT_EQ(mark->header->classcode, 1000);
  const zlineitem* ring = asline(item(100, mark));
  ASSERT_NE(ring, nullptr);
  // A mark of size 2 has a ring of radius 2, so its length is 2 * pi * 2. Item 300 starts at x = 5
  // - 2 = 3.
  EXPECT_NEAR(ring->geom.length, 4.0f * 3.1415926f, 1e-4f);
  EXPECT_FLOAT_EQ(asline(item(300, mark))->geom.startx, 3.0f);
  // A long text is laid out as runs, each an item of the block.
  const std::string line(60, 'x');
  const int before = lastitemnum(block);
  ASSERT_EQ(idwb_maketext(&doc_, "", "", 3.0f, 0.0f, {1, 2}, 0, (line + "\n" + line + "\n" + line).c_str()), 1);
  EXPECT_GT(lastitemnum(block), before);
  // Every number up to the last must be taken by a text; a gap would fail here.
  for (int n = before + 100; n <= lastitemnum(block); n += 100) {
    ASSERT_NE(item(n, block), nullptr) << n;
    EXPECT_EQ(item(n, block)->type, ITEM_TEXT) << n;
  }
  // A cumulative group takes its text and line, and moves them later.
  zitemtree* group = nullptr;
  float w = 0, h = 0;
  // A null group is created by the first call and filled further by the next. The result is the
  // number of the text, and its line takes the next one: 100 and 200, then 300 and 400.
  const int n = idwb_makecumesum(&doc_, "", "", 2.0f, {0, 3}, {0, 0}, {20, 0}, "10", 0, &group, &w, &h);
  ASSERT_EQ(n, 100);
  ASSERT_NE(group, nullptr);
  EXPECT_GT(w, 0.0f);
  EXPECT_EQ(idwb_makecumesum(&doc_, "", "", 2.0f, {0, 3}, {0, 0}, {30, 0}, "20", 0, &group, &w, &h), 300);
  // The text's number is enough to move both, as its line is found 100 further on.
  ASSERT_EQ(idwb_adjustcumesum(&doc_, group, 300, {5, 6}, {0, 1}, {40, 1}), 1);
  EXPECT_FLOAT_EQ(astext(item(300, group))->cell.anchorx, 5.0f);
  EXPECT_FLOAT_EQ(asline(item(400, group))->geom.length, 40.0f);
}

TEST_F(DrawingImport, DimensionsGoToTheirOverlayMeasured) {
  zdwbdim d;
  d.kind = ITEM_DIM1;
  d.value = 25.0f;
  d.letter = 'F';
  d.digits = 2;
  d.size = 3.0f;
  d.textpos = {12.5f, 5.0f};
  d.p[0] = {0, 0};
  d.p[1] = {25, 0};
  d.p[2] = {0, 5};
  d.p[3] = {25, 5};
  d.text = "{V}";
  d.postype = 2;
  d.unitscale = 25.4f;
  ASSERT_EQ(idwb_makedim(&doc_, d), 1);
  char path[16];
  ASSERT_TRUE(designlayerpath(&doc_, 3, path));
  zitemtree* block = at((std::string(path) + ":U1").c_str());
  ASSERT_NE(block, nullptr);
  zitem* i = item(100, block);
  ASSERT_NE(i, nullptr);
  ASSERT_EQ(i->type, ITEM_DIM1);
  const zdimitem* dim = asdim(i);
  EXPECT_EQ(dim->typecode, 20);
  EXPECT_EQ(dim->vals[1], 1);  // inches for a unit scale of 25.4
  EXPECT_EQ(dim->vals[2], 2);
  // No width was given, so the width stored here was measured from the text.
  EXPECT_GT(dim->cell.width, 0.0f);
  // The placeholder is stored as it came, not replaced by the value 25.
  EXPECT_EQ(std::string(dim->text, static_cast<size_t>(dim->textlen)), "{V}");
}

TEST_F(DrawingImport, DesignLinesGoIntoTheDesignSection) {
  // Refused as long as the document has no section S:D.
  EXPECT_EQ(iputdesignline(&doc_, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0), 0);
  zitemtree* d = makepath("S:D");
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(iputdesignline(&doc_, 2, 1, 0, 0, 0, 0, 0, -5, 5, 360), 1);
  // The ends meet as in the circle before, but only the 360 makes a full turn. With 90 the result
  // is a straight line of almost no length.
  ASSERT_EQ(iputdesignline(&doc_, 2, 1, 0, 0, 0, 0, 0, -5, 5, 90), 1);
  ASSERT_EQ(iputdesignline(&doc_, 1, 3, 0, 0, 3, 4, 0, 0, 0, 0), 1);
  // Items of this section are numbered 1, 2, 3, not in steps of 100 as in the layer blocks.
  const zlineitem* full = asline(item(1, d));
  ASSERT_NE(full, nullptr);
  EXPECT_NEAR(full->geom.sweep, 6.2831853f, 1e-5f);
  EXPECT_NEAR(full->geom.length, 31.415926f, 1e-4f);
  const zlineitem* flat = asline(item(2, d));
  ASSERT_NE(flat, nullptr);
  EXPECT_LT(flat->geom.radius, 0.0f);
  EXPECT_LT(flat->geom.length, 0.005f);
  EXPECT_FLOAT_EQ(asline(item(3, d))->geom.length, 5.0f);
  EXPECT_EQ(asline(item(3, d))->pointage, 2);
}

}  // namespace

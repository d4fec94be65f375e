/*
 * Builds placeholder sections around an outline and checks the parts they get, then changes them
 * with PLACEUPD and looks at the parts again. The parts stand at fixed item numbers inside the
 * placeholder, which is how the tests find them: 100 for the image or sample text, 200 the
 * outline, 300 the white boxes, 400 the description, 500 the content and 600 the carrier. Parts
 * may be replaced by a command, so they are looked up afresh after it. The last tests call the
 * fitting functions directly, without a placeholder.
 */
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <vector>
#include <cstring>
#include <string>

#include "core/geom/primitives.h"
#include "core/graphics/imagefiles.h"
#include "core/lang/longstr.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/style/doccolours.h"
#include "core/style/placeholders.h"
#include "core/ws/loglayers.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

// The item must be a text, as the cast is unchecked. The returned length sets the size of the
// string, so no terminator is relied on.
std::string textof(const zitem* item) {
  char buffer[4096];
  int16_t n = 0;
  igettextstr_impl(static_cast<const ztextitem*>(item)->text, buffer, &n);
  return std::string(buffer, n);
}

class Placeholders : public CmdTest {
 protected:
  // A placeholder section at item 100 of the working section around a
  // counter-clockwise rectangle.
  zitemtree* make(float w, float h, const std::string& image, bool content = true) {
    // The section starts with class 0; makeplaceholder has to give it the placeholder class.
    zitemtree* node = addlayersection(doc_.workenv.node, "P", 100, 0);
    zplacedef def;
    def.desc = "Front";
    def.expr = "A+B";
    def.content = "Hello";
    def.contentflag = content;
    def.size1 = 2.0f;
    def.size2 = 3.0f;
    // These three numbers end up in the names of the parts: L4 for the outline, B5 for the content
    // and X6 for the carrier.
    def.outlinenum = 4;
    def.contentnum = 5;
    def.exprnum = 6;
    // Three kinds of value are used: "L" asks for sample text, a file name for an image, and an
    // empty string for neither.
    def.image = image;
    makeplaceholder(&doc_, node, makerectitems(0, 0, w, h, 1), def);
    return node;
  }
  // Gives nullptr for a part that is not there, which the tests use to prove that a part is
  // absent.
  static zitemtree* sub(zitemtree* s, int n) {
    zitemtree* r = nullptr;
    finditembynum(s, n, &r);
    return r;
  }
  // Gives nullptr both when nothing has number 100 and when a section stands there instead of an
  // item, so an emptied part can be told from a missing one only through sub.
  static zitem* first(zitemtree* s) {
    zitemtree* r = sub(s, 100);
    return r != nullptr && r->kind == TREE_LEAF ? r->item : nullptr;
  }
  // Reads all ten characters of the name field, which is why the expected names are padded with
  // blanks.
  static std::string name(const zitemtree* n) { return std::string(n->header->name, 10); }
};

TEST_F(Placeholders, RectangleGetsItsParts) {
  zitemtree* p = make(40, 20, "L");
  ASSERT_TRUE(msgok());
  EXPECT_EQ(p->header->classcode, kPlaceholderClass);
  zitemtree* outline = sub(p, 200);
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(name(outline), "L4        ");
  EXPECT_EQ(ashdr(first(outline))->typecode, kPlaceholderRule);
  // The description sits on the top edge, reading left to right.
  zitemtree* t0 = sub(p, 400);
  ASSERT_NE(t0, nullptr);
  EXPECT_EQ(name(t0), "T0        ");
  const ztextitem* desc = astext(first(t0));
  EXPECT_EQ(textof(desc), "Front");
  EXPECT_NEAR(desc->cell.anchory, 20.0f, 1e-4f);
  // The top edge runs from (0, 20) to (40, 20), so its middle is at x 20.
  EXPECT_NEAR(desc->cell.anchorx, 20.0f, 1e-4f);
  EXPECT_NEAR(desc->cell.angle, 0.0f, 1e-5f);
  EXPECT_EQ(desc->justify, 7);
  // The carrier: font 99, size 0.5, at the centre.
  zitemtree* x = sub(p, 600);
  EXPECT_EQ(name(x), "X6        ");
  const ztextitem* carrier = astext(first(x));
  EXPECT_EQ(carrier->typecode, 99);
  EXPECT_FLOAT_EQ(carrier->cell.size, 0.5f);
  EXPECT_NEAR(carrier->cell.anchorx, 20.0f, 1e-4f);
  EXPECT_NEAR(carrier->cell.anchory, 10.0f, 1e-4f);
  EXPECT_EQ(name(sub(p, 500)), "B5        ");
  EXPECT_EQ(textof(first(sub(p, 500))), "Hello");
  // White boxes behind both texts.
  zitemtree* w = sub(p, 300);
  ASSERT_NE(w, nullptr);
  const int white = igetcmykcolor_impl(&doc_, 0, 0, 0, 0);
  zitemtree* w1 = sub(w, 100);
  zitemtree* w2 = sub(w, 200);
  ASSERT_NE(w1, nullptr);
  ASSERT_NE(w2, nullptr);
  // The header holds the colour number plus 1000, as it does for the coloured texts further down.
  EXPECT_EQ(w1->header->classcode, 1000 + white);
  EXPECT_EQ(w1->header->stroke, 10);
  EXPECT_EQ(asline(first(w1))->typecode, 14);
  // The box lies 0.18 x size inside the description's box.
  zsize_tag box{};
  itemextent(&doc_, desc, 0, &box);
  // For the description of size 2 the inset is 0.36 on each side.
  const float inset = 0.18f * desc->cell.size;
  EXPECT_NEAR(w1->extent.ymin, box.ymin + inset, 1e-3f);
  EXPECT_NEAR(w1->extent.xmax, box.xmax - inset, 1e-3f);
  // The sample text sits in I.
  zitemtree* i = sub(p, 100);
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(name(i), "I         ");
  ASSERT_EQ(first(i)->type, ITEM_TEXT);
  EXPECT_EQ(astext(first(i))->justify, 4);
}

TEST_F(Placeholders, NoImageMeansNoIAndNoW) {
  zitemtree* p = make(40, 20, "");
  EXPECT_EQ(sub(p, 100), nullptr);
  EXPECT_EQ(sub(p, 300), nullptr);
  zitemtree* q = addlayersection(doc_.workenv.node, "Q", 200, 0);
  zplacedef def;
  // A file that cannot be found leaves out the image part without raising an error.
  def.image = "NO_SUCH_SYMBOL.PNG";
  makeplaceholder(&doc_, q, makerectitems(0, 0, 10, 10, 1), def);
  EXPECT_EQ(sub(q, 100), nullptr);
  EXPECT_TRUE(msgok());
}

TEST_F(Placeholders, ImageFitsTheOutlineAndGivesWayToSampleText) {
  // The process number in the name keeps test runs going on at the same time from writing to each
  // other's file.
  const std::string file = ::testing::TempDir() + "/symbol_" + std::to_string(::getpid()) + ".png";
  // 20 x 10 pixels of four bytes each.
  std::vector<uint8_t> pixels(20 * 10 * 4, 200);
  ASSERT_EQ(writepngrgba(20, 10, -1, pixels.data(), file.c_str(), ""), 1);
  zitemtree* p = make(40, 20, file);
  zitemtree* i = sub(p, 100);
  ASSERT_NE(i, nullptr);
  ASSERT_NE(first(i), nullptr);
  ASSERT_EQ(first(i)->type, ITEM_IMAGE);
  zsize_tag e{};
  itemextent(&doc_, first(i), 0, &e);
  EXPECT_GE(e.xmin, -0.01f);
  EXPECT_LE(e.xmax, 40.01f);
  EXPECT_GE(e.ymin, -0.01f);
  EXPECT_LE(e.ymax, 20.01f);
  // The image must reach the full width or the full height of the outline; staying inside it is
  // checked above, so a tiny image would not pass.
  EXPECT_TRUE(std::fabs(e.xmax - e.xmin - 40.0f) < 0.01f || std::fabs(e.ymax - e.ymin - 20.0f) < 0.01f);
  EXPECT_NE(sub(p, 300), nullptr);  // white boxes go with an image
  // A quarter turn turns outline and image together: the image now fits
  // the upright outline (x 10..30, y -10..30).
  const float w0 = e.xmax - e.xmin, h0 = e.ymax - e.ymin;
  ASSERT_EQ(run("PLACEUPD 1 ORIENT 1"), "      ");
  i = sub(p, 100);
  ASSERT_NE(first(i), nullptr);
  ASSERT_EQ(first(i)->type, ITEM_IMAGE);
  itemextent(&doc_, first(i), 0, &e);
  EXPECT_NEAR(e.xmax - e.xmin, h0, 0.02f);
  EXPECT_NEAR(e.ymax - e.ymin, w0, 0.02f);
  EXPECT_GE(e.xmin, 9.99f);
  EXPECT_LE(e.xmax, 30.01f);
  // A fresh image on the turned placeholder fills it just as the turned one.
  ASSERT_EQ(run("PLACEUPD 1 PNG '" + file + "'"), "      ");
  i = sub(p, 100);
  ASSERT_NE(first(i), nullptr);
  ASSERT_EQ(first(i)->type, ITEM_IMAGE);
  itemextent(&doc_, first(i), 0, &e);
  EXPECT_NEAR(e.xmax - e.xmin, h0, 0.02f);
  EXPECT_NEAR(e.ymax - e.ymin, w0, 0.02f);
  ASSERT_EQ(run("PLACEUPD 1 PNG 'L'"), "      ");
  i = sub(p, 100);
  // Going back to sample text must remove the image, as both use the same part; the file is no
  // longer needed afterwards.
  ASSERT_NE(i, nullptr);
  ASSERT_NE(first(i), nullptr);
  EXPECT_EQ(first(i)->type, ITEM_TEXT);
  EXPECT_EQ(i->header->classcode, 1000 + igetcmykcolor_impl(&doc_, 0, 0, 0, 100));
  std::remove(file.c_str());
}

TEST_F(Placeholders, SampleTextFitsWidthAndHeight) {
  const std::string sample = kSampleText;
  // Too low for the whole text: it ends before a word, on whole words.
  zitem* low = makerectitems(0, 0, 60, 8, 264);
  zitem* t = sampletext(&doc_, nullptr, low, 2.0f, 0.0f);
  ASSERT_NE(t, nullptr);
  std::string text = textof(t);
  // The fitted text has {NL} where the sample has a blank. Turning each mark of four characters
  // back into one blank makes it a plain beginning of the sample, which can then be compared by
  // position.
  for (size_t at; (at = text.find("{NL}")) != std::string::npos;) text.replace(at, 4, " ");
  EXPECT_LT(text.size(), sample.size());
  EXPECT_EQ(sample.compare(0, text.size(), text), 0) << text;
  // The next character of the sample is a blank, so the cut falls at the end of a word.
  EXPECT_EQ(sample[text.size()], ' ');
  EXPECT_LE(astext(t)->cell.width, 60.0f + 0.01f);
  // Called directly, sampletext leaves both the text and the outline to the caller, who frees
  // them.
  ideleteitem_impl(&t);
  idelitemlist_impl(&low);
  // A single word wider than the outline shrinks the size to the width.
  zitem* narrow = makerectitems(0, 0, 3, 2, 264);
  t = sampletext(&doc_, nullptr, narrow, 2.0f, 0.0f);
  ASSERT_NE(t, nullptr);
  // Not even one word fits at size 2 in a width of 3, so the first word is kept whole and its size
  // reduced until it is 3 wide.
  EXPECT_EQ(textof(t), "Lorem");
  EXPECT_LT(astext(t)->cell.size, 2.0f);
  EXPECT_NEAR(astext(t)->cell.width, 3.0f, 0.05f);
  ideleteitem_impl(&t);
  idelitemlist_impl(&narrow);
}

TEST_F(Placeholders, UpdateTurnsOnlyOnAChangedCount) {
  zitemtree* p = make(40, 20, "");
  zitemtree* outline = sub(p, 200);
  // A copy, not a reference, since the outline's extent changes with the turn.
  const zsize_tag before = outline->extent;
  // ORIENT gives the wanted number of quarter turns, not a turn to add. The placeholder stands at
  // 0, so nothing moves.
  EXPECT_EQ(run("PLACEUPD 1 ORIENT 0"), "      ");
  EXPECT_FLOAT_EQ(sub(p, 200)->extent.xmax, before.xmax);
  EXPECT_FLOAT_EQ(sub(p, 200)->extent.ymax, before.ymax);
  EXPECT_EQ(run("PLACEUPD ORIENT 1"), "      ");  // no references: nothing
  EXPECT_FLOAT_EQ(sub(p, 200)->extent.xmax, before.xmax);
  EXPECT_EQ(run("PLACEUPD 1 ORIENT 1"), "      ");
  // The 40 x 20 outline turns about its centre (20, 10). Half the width, 20, now reaches up and
  // down to y -10 and 30, half the height, 10, sideways to x 10 and 30.
  const zsize_tag after = sub(p, 200)->extent;
  EXPECT_NEAR(after.xmin, 10.0f, 1e-3f);
  EXPECT_NEAR(after.xmax, 30.0f, 1e-3f);
  EXPECT_NEAR(after.ymin, -10.0f, 1e-3f);
  EXPECT_NEAR(after.ymax, 30.0f, 1e-3f);
  EXPECT_NEAR(astext(first(sub(p, 600)))->cell.angle, 1.5707963f, 1e-4f);
  // UNDO puts the placeholder back as it was.
  ASSERT_EQ(run("UNDO"), "      ");
  // The node is looked up again from the working section, as UNDO may have put another one in
  // place of p.
  zitemtree* back = nullptr;
  finditembynum(doc_.workenv.node, 100, &back);
  ASSERT_NE(back, nullptr);
  EXPECT_NEAR(sub(back, 200)->extent.xmax, before.xmax, 1e-3f);
  EXPECT_NEAR(sub(back, 200)->extent.ymax, before.ymax, 1e-3f);
}

TEST_F(Placeholders, UpdateKeepsTheDescriptionOfAnOutlineWithoutALeftwardEdge) {
  // A house-shaped outline: its sloping edges are too steep to count as
  // leftward, so the description keeps the spot it was given (the middle
  // of the highest edge, at y 20), not the outline's centre (y 15).
  const float pts[][2] = {{0, 0}, {40, 0}, {40, 10}, {20, 30}, {0, 10}, {0, 0}};
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (int i = 0; i < 5; ++i) {
    zitem* line = newlinexy(pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1]);
    if (tail != nullptr) tail->next = line;
    else head = line;
    tail = line;
  }
  zitemtree* node = addlayersection(doc_.workenv.node, "P", 100, 0);
  zplacedef def;
  def.desc = "Front";
  def.expr = "A+B";
  def.size1 = 2.0f;
  def.size2 = 3.0f;
  makeplaceholder(&doc_, node, head, def);
  ASSERT_TRUE(msgok());
  const ztextitem* desc = astext(first(sub(node, 400)));
  // The edge from (40, 10) to (20, 30) has its middle at (30, 20). The other slope has its middle
  // at the same height, at (10, 20), but comes later in the chain and does not replace it.
  EXPECT_NEAR(desc->cell.anchorx, 30.0f, 1e-3f);
  EXPECT_NEAR(desc->cell.anchory, 20.0f, 1e-3f);
  ASSERT_EQ(run("PLACEUPD 1 DESC 'Back'"), "      ");
  desc = astext(first(sub(node, 400)));
  EXPECT_EQ(textof(desc), "Back");
  EXPECT_NEAR(desc->cell.anchorx, 30.0f, 1e-3f);
  EXPECT_NEAR(desc->cell.anchory, 20.0f, 1e-3f);
}

TEST_F(Placeholders, LongFontNamesAreHeldToTheirFields) {
  make(40, 20, "");
  // Both names are longer than their fields and must be cut, not refused. The first one given is
  // the style, read back from WNAME$, the second the face, read back from NAME$.
  const std::string style(30, 'S'), face(70, 'F');
  ASSERT_EQ(run("PLACEUPD 1 FONT '" + style + "' '" + face + "'"), "      ");
  char text[200] = {};
  ASSERT_NE(gettextvarbyname(&doc_, "TYPES.F1.NAME$", text, 199), 0);
  EXPECT_EQ(std::string(text), face.substr(0, kPlaceFaceMax));
  ASSERT_NE(gettextvarbyname(&doc_, "TYPES.F1.WNAME$", text, 199), 0);
  EXPECT_EQ(std::string(text), style.substr(0, kPlaceStyleMax));
}

TEST_F(Placeholders, UpdateSampleTextComesAndGoes) {
  zitemtree* p = make(40, 20, "", false);
  ASSERT_EQ(run("PLACEUPD 1 PNG 'L'"), "      ");
  zitemtree* i = sub(p, 100);
  ASSERT_NE(i, nullptr);
  ASSERT_NE(first(i), nullptr);
  EXPECT_EQ(first(i)->type, ITEM_TEXT);
  const int black = igetcmykcolor_impl(&doc_, 0, 0, 0, 100);
  EXPECT_EQ(i->header->classcode, 1000 + black);
  ASSERT_EQ(run("PLACEUPD 1 TEXT 'Own words'"), "      ");
  i = sub(p, 100);
  ASSERT_NE(i, nullptr);
  // The user's own text takes the place of the sample: part 100 stays as a section but holds no
  // item, and the words go to part 500.
  EXPECT_EQ(first(i), nullptr);
  EXPECT_EQ(textof(first(sub(p, 500))), "Own words");
  // Colours go to the headers of the description and the content.
  ASSERT_EQ(run("PLACEUPD 1 CMYK 0 100 0 0 FCMYK 0 0 100 0"), "      ");
  // CMYK colours the description and FCMYK the content, and one command can set both without
  // touching the texts.
  EXPECT_EQ(sub(p, 400)->header->classcode, 1000 + igetcmykcolor_impl(&doc_, 0, 100, 0, 0));
  EXPECT_EQ(sub(p, 500)->header->classcode, 1000 + igetcmykcolor_impl(&doc_, 0, 0, 100, 0));
  EXPECT_EQ(textof(first(sub(p, 500))), "Own words");
  // A section missing its parts is passed over.
  zitemtree* bare = addlayersection(doc_.workenv.node, "Z", 300, kPlaceholderClass);
  EXPECT_EQ(run("PLACEUPD 3 DESC 'x'"), "      ");
  EXPECT_EQ(sub(bare, 400), nullptr);
}

}  // namespace

// A label in a tall, narrow outline: one that fits along itself keeps its
// direction; one that does not turns to the longer way across.
TEST_F(Placeholders, TurnedLabelTurnsOnlyWhenItLacksRoom) {
  // width is the label's length along its own direction. The outline is 20 wide and 100 high: a
  // label of 10 fits across and keeps angle 0, one of 30 does not and is turned by a quarter to
  // run along the height.
  struct Case {
    float width;
    bool turns;
  };
  for (const Case c : {Case{10.0f, false}, Case{30.0f, true}}) {
    zitem* rect = makerectitems(0, 0, 20, 100, 1);
    zitemtree* tree = nullptr;
    buildlooptree(&rect, &tree);
    ASSERT_NE(tree, nullptr);
    zitem* item = nullptr;
    allocitem(&item, ITEM_TEXT);
    ztextitem* text = static_cast<ztextitem*>(item);
    // The label starts at the centre of the outline, with its measured width and height filled in
    // by hand, so no font is needed.
    text->cell.anchorx = 10.0f;
    text->cell.anchory = 50.0f;
    text->cell.size = 2.0f;
    text->cell.width = c.width;
    text->cell.height = 2.0f;
    fittextinloop(true, false, tree, text);
    EXPECT_NEAR(text->cell.angle, c.turns ? 1.5707964f : 0.0f, 1e-5f) << c.width;
    // The turn alone makes enough room, so the label must not be shrunk as well.
    EXPECT_NEAR(text->cell.width, c.width, 1e-4f) << c.width;
    ideletetree_impl(&tree);
    ideleteitem_impl(&item);
  }
}

// The label font and plain text geometry of labels.
#include "core/style/labelfonts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/textitems.h"
#include "core/style/fonts.h"
#include "strokefontfile.h"
#include "stylefixture.h"

namespace {

// The current text settings are shared by the whole program, so each test changes them only
// between the save in SetUp and the restore in TearDown. The items are members so that TearDown
// can release them even when an ASSERT leaves a test early.
class LabelFonts : public StyleTest {
 protected:
  void SetUp() override {
    StyleTest::SetUp();
    saved = *currenttextsettings();
  }
  void TearDown() override {
    *currenttextsettings() = saved;
    idelitemlist_impl(&out);
    if (text != nullptr) ideleteitem_impl(&text);
    StyleTest::TearDown();
  }
  void current(const char* fontname, const char* face) {
    std::strcpy(currenttextsettings()->fontname, fontname);
    std::strcpy(currenttextsettings()->face, face);
  }
  // Justify 4 is set after the text is made and centres it on its point. The checks of the box
  // centre below depend on it.
  zitem* maketext(zfont* font, int16_t number, const char* s, zcoord_tag at, float h) {
    zitem* t = nullptr;
    newtextitem(font, 0.0f, 1.0f, s, static_cast<int>(std::strlen(s)), at, ztextsas{h, 0.0f, 0.0f}, number, &t);
    astext(t)->justify = 4;
    return t;
  }
  // Counts every table entry with the face, so 0 shows that a search for a face did not add one.
  static int faces(zdoc_tag* d, const char* face) {
    int n = 0;
    for (const zdocfont* e = d->fonttable; e != nullptr; e = e->next) n += std::strcmp(e->face, face) == 0;
    return n;
  }
  ztextsettings saved{};
  zitem* out = nullptr;
  zitem* text = nullptr;
};

// Three entries are added one after another: the current font, a block face without a usable font,
// and a block face with a real stroke font. The search must go past the second one, so 43 is found
// although 42 comes first.
TEST_F(LabelFonts, TheBlockFaceWhenTheDocumentHasItElseTheCurrentTextFont) {
  fontentry(1, "TTF R", "Arial", 41);
  current("TTF R", "Arial");
  int16_t number = 0;
  // No block face: the current text font, and the table gains no entry.
  zfont* f = getalttextfont(&doc, &number);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(number, 41);
  EXPECT_EQ(faces(&doc, "Block"), 0);
  // A block face that cannot be loaded is no label font either.
  fontentry(2, "TTF R", "Block", 42);
  EXPECT_EQ(getalttextfont(&doc, &number), f);
  EXPECT_EQ(number, 41);
  // The stroke font file is written by the test itself, so the result does not depend on installed
  // fonts.
  const std::string block = writestrokefont("BLOCKLABELS", {{"FSIZE", 36}, {"W49", 30}});
  fontentry(3, block, "Block", 43);
  // The first block face that loads.
  zfont* b = getalttextfont(&doc, &number);
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(b->truetype);
  EXPECT_EQ(number, 43);
  EXPECT_TRUE(msgok());
}

TEST_F(LabelFonts, PlainTextIsTheGlyphGeometryWhereTheTextIsDrawn) {
  fontentry(1, "TTF R", "Arial", 41);
  struct row {
    const char* what;
    int16_t number;  // 20: no font, the built-in strokes
  } rows[] = {{"stroke font", kFallbackFontNumber}, {"outline font", 41}};
  for (const row& r : rows) {
    // A null font stands for the built-in strokes, so both kinds of glyph go through the same
    // checks.
    zfont* font = r.number == kFallbackFontNumber ? nullptr : getfont(&doc, r.number);
    text = maketext(font, r.number, "12", {10, 20}, 5);
    out = texttoplain(&doc, text);
    ASSERT_NE(out, nullptr) << r.what;
    // The box starts inside out, so the first extent replaces all four limits.
    zsize_tag box{1e30f, -1e30f, 1e30f, -1e30f};
    int n = 0;
    for (const zitem* i = out; i != nullptr; i = i->next, ++n) {
      EXPECT_TRUE(i->type == ITEM_LINE || i->type == ITEM_BEZIER) << r.what;
      zsize_tag e{};
      itemextent(nullptr, i, 0, &e);
      box = {std::min(box.xmin, e.xmin), std::max(box.xmax, e.xmax), std::min(box.ymin, e.ymin),
             std::max(box.ymax, e.ymax)};
    }
    EXPECT_GT(n, 2) << r.what;
    // Centred on the point, about as high as the text.
    EXPECT_NEAR((box.xmin + box.xmax) / 2, 10.0f, 2.5f) << r.what;
    EXPECT_NEAR((box.ymin + box.ymax) / 2, 20.0f, 2.5f) << r.what;
    // The limits are wide because digits do not fill the text height of 5 exactly, and the two
    // fonts differ.
    EXPECT_GT(box.ymax - box.ymin, 2.0f) << r.what;
    EXPECT_LT(box.ymax - box.ymin, 7.5f) << r.what;
    // The text itself is only read.
    EXPECT_EQ(astext(text)->cell.anchorx, 10.0f);
    // Both are released in each pass, as the next one assigns the members anew.
    idelitemlist_impl(&out);
    ideleteitem_impl(&text);
  }
  // Only texts have text geometry.
  zitem* l = line(100, 0, 0, 1, 1);
  EXPECT_EQ(texttoplain(&doc, l), nullptr);
  ideleteitem_impl(&l);
  EXPECT_EQ(texttoplain(&doc, nullptr), nullptr);
  EXPECT_TRUE(msgok());
}

}  // namespace

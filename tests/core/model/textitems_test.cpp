// Text items made from values, for plotting, from defaults and from the
// keywords of a text command.
#include "core/model/textitems.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "core/func/textutil.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/style/doccolours.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

std::string textof(const zlongstring* s) {
  if (s == nullptr) return "";
  // One byte more than the length is set aside, and the count handed back in n cuts the string to
  // its real size.
  std::string out(static_cast<size_t>(longstrlen(s)) + 1, '\0');
  int16_t n = 0;
  igettextstr_impl(s, out.data(), &n);
  out.resize(static_cast<size_t>(n));
  return out;
}

// The fixture makes its own document current and keeps a single text item, item_, which fresh,
// newtextitem and newplottextitem fill and TearDown releases.
class TextItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clearmsg();
    clearcmdstate();
    initdoc(&doc_);
    doc_.unitscale = 1.0f;
    // The three defaults differ from each other and from zero, so a test can tell that a field was
    // really filled from them.
    doc_.drawdefaults.textsize = 4.0f;
    doc_.drawdefaults.justification = 3;
    doc_.drawdefaults.fonttype = 7;
    // The current document and view are global, so the old ones are kept and put back in TearDown.
    saveddoc_ = getcurdoc();
    savedview_ = getcurview();
    setcurdoc(&doc_);
    setcurview(nullptr);
  }
  void TearDown() override {
    if (item_ != nullptr) ideleteitem_impl(&item_);
    clearcmdstate();
    clearmsg();
    setcurdoc(saveddoc_);
    setcurview(savedview_);
    freedoc(&doc_);
  }
  // Releases the item of the call before, so a pointer from an earlier call must not be used any
  // more.
  ztextitem* fresh() {
    if (item_ != nullptr) ideleteitem_impl(&item_);
    allocitem(&item_, ITEM_TEXT);
    return astext(item_);
  }
  // The order matters: values and text are pushed first, and closekeyword then files them under
  // the keyword k.
  static void key(int k, std::initializer_list<float> values, const char* text = nullptr) {
    for (float v : values) pushcmdvalue(v);
    if (text != nullptr) pushcmdtext(text, static_cast<int>(std::strlen(text)));
    closekeyword(k);
  }
  // Gives six blanks when no message is set. Reading also clears the message, so each check sees
  // just what happened since the last one.
  std::string code() {
    const std::string c = msgok() ? "      " : std::string(gwork->messagecode, 6);
    clearmsg();
    return c;
  }
  zdoc_tag doc_{};
  zdoc_tag* saveddoc_ = nullptr;
  zview_tag* savedview_ = nullptr;
  zitem* item_ = nullptr;
};

TEST_F(TextItemsTest, MeasuredWidthAndTheWidthScale) {
  float w = 0, h = 0;
  // The expected width and height come from the measuring function, so the test does not depend on
  // the widths of the font.
  measuretextlines(nullptr, "ABC", 0.0f, 3, 2.5f, 0, &w, &h);
  newtextitem(nullptr, 0.0f, 1.0f, "ABC", 3, {1, 2}, {2.5f, 0.5f, 0.0f}, 9, &item_);
  ASSERT_EQ(code(), "      ");
  const ztextitem* t = astext(item_);
  EXPECT_FLOAT_EQ(t->cell.width, w);
  EXPECT_FLOAT_EQ(t->cell.height, h);
  EXPECT_EQ(t->justify, 6);
  EXPECT_EQ(t->typecode, 9);
  EXPECT_EQ(textof(t->text), "ABC");
  // The item has to go before item_ is filled again, or it would be lost.
  ideleteitem_impl(&item_);
  newtextitem(nullptr, 0.0f, 2.0f, "ABC", 3, {1, 2}, {2.5f, 0.0f, 0.0f}, 9, &item_);
  // The width scale applies to the width less 0.53 of the size, and that part is added back
  // unscaled. With w = 5 and size 2.5 a scale of 2 gives (5 - 1.325) * 2 + 1.325 = 8.675, not 10.
  EXPECT_FLOAT_EQ(astext(item_)->cell.width, (w - 0.53f * 2.5f) * 2.0f + 0.53f * 2.5f);
}

TEST_F(TextItemsTest, PlotTextOfAFontTheDesignLacks) {
  zview_tag view{};
  view.curitem = 700;
  // An unknown font name is no error: an item is still made and no message is set. The angle goes
  // in as 90 degrees and is kept in radians.
  newplottextitem("NoSuchFont", "Bold", 3.0f, 90.0f, 0.0f, 1.0f, {5, 6}, 8, "X", 1, &item_);
  ASSERT_EQ(code(), "      ");
  const ztextitem* t = astext(item_);
  EXPECT_EQ(t->typecode, 20);
  EXPECT_NEAR(t->cell.angle, 1.5707963, 1e-6);
  EXPECT_EQ(t->justify, 8);
  EXPECT_EQ(t->itemnum, 100);  // no view
  setcurview(&view);
  ideleteitem_impl(&item_);
  newplottextitem("NoSuchFont", "", 3.0f, 0.0f, 0.0f, 1.0f, {5, 6}, 8, "X", 1, &item_);
  // With a current view the item takes its number from curitem instead of the fixed 100.
  EXPECT_EQ(astext(item_)->itemnum, 700);
}

TEST_F(TextItemsTest, TextCommandKeywords) {
  ztextitem* t = fresh();
  // The defaults have to come first, since the keywords read afterwards replace just the fields
  // they name.
  inittextdefaults(t);
  EXPECT_FLOAT_EQ(t->cell.size, 4.0f);
  EXPECT_EQ(t->justify, 3);
  EXPECT_EQ(t->typecode, 7);
  key(KEY_POSITION, {10, 20});
  key(KEY_SIZE, {5});
  key(KEY_ORIENT, {90});
  key(KEY_TEXT, {}, "HI");
  key(KEY_FILENUM, {3});
  key(KEY_LEFT, {});
  key(KEY_TOP, {});
  readtextcommand(t, nullptr);
  ASSERT_EQ(code(), "      ");
  EXPECT_FLOAT_EQ(t->cell.anchorx, 10.0f);
  EXPECT_FLOAT_EQ(t->cell.anchory, 20.0f);
  EXPECT_FLOAT_EQ(t->cell.size, 5.0f);
  EXPECT_NEAR(t->cell.angle, 1.5707963, 1e-6);
  EXPECT_EQ(textof(t->text), "HI");
  EXPECT_EQ(t->filenum, 3);
  // LEFT and TOP together make justification 0 and replace the default 3.
  EXPECT_EQ(t->justify, 0);
  // No keyword gives the width; it is worked out while the command is read.
  EXPECT_GT(t->cell.width, 0.0f);

  // Each row has one bad value and the code it must raise: a size of 0, and a coordinate of two
  // million.
  struct {
    int k;
    float a, b;
    const char* code;
  } bad[] = {{KEY_SIZE, 0, 0, "UICZER"}, {KEY_POSITION, 2e6f, 0, "UILSIZ"}};
  for (const auto& c : bad) {
    clearcmdstate();
    // POSITION takes two values and SIZE one, so b is left out for SIZE.
    if (c.k == KEY_POSITION) key(c.k, {c.a, c.b});
    else key(c.k, {c.a});
    readtextcommand(fresh(), nullptr);
    EXPECT_EQ(code(), c.code);
  }
  // The text of a command needs POSITION; without it the defaults stay.
  clearcmdstate();
  key(kFreeValuesKey, {}, "FREE");
  t = fresh();
  inittextfromcommand(t);
  EXPECT_EQ(code(), "UIPMIS");
  // The command stops before its text is taken over, so a failed call leaves an item with the
  // defaults and no text.
  EXPECT_EQ(t->text, nullptr);
  EXPECT_FLOAT_EQ(t->cell.size, 4.0f);
  // The command state is not cleared here. POSITION joins the free text already there, and the
  // same command now succeeds.
  key(KEY_POSITION, {1, 1});
  inittextfromcommand(t);
  EXPECT_EQ(code(), "      ");
  EXPECT_EQ(textof(t->text), "FREE");
}

}  // namespace

namespace {

TEST_F(TextItemsTest, AttributesForTheFrontEnd) {
  doc_.unitscale = 25.4f;
  doc_.rootsection = newnamedtreenode("");
  // A filled group of colour 3 holds a stroked group of colour 5.
  zitemtree* fill = newnamedtreenode("F");
  fill->firstnum = fill->lastnum = 100;
  fill->header->classcode = 1003;
  fill->header->stroke = 10;
  ijointree_impl(fill, doc_.rootsection);
  zitemtree* stroke = newnamedtreenode("S");
  stroke->firstnum = stroke->lastnum = 100;
  stroke->header->classcode = 1005;
  stroke->header->stroke = 1;
  ijointree_impl(stroke, fill);
  // Colours are numbered in the order they are first asked for, so the mix 10, 20, 30, 40 becomes
  // colour 3, the one the filled group F uses.
  ASSERT_EQ(igetcmykcolor_impl(&doc_, 0, 0, 0, 0), 1);
  ASSERT_EQ(igetcmykcolor_impl(&doc_, 50, 0, 0, 0), 2);
  ASSERT_EQ(igetcmykcolor_impl(&doc_, 10, 20, 30, 40), 3);
  ztextitem* t = fresh();
  t->cell.size = 50.8f;
  t->cell.angle = 1.5707963f;
  t->expand = 0.5f;
  t->widthscale = 0.8f;
  t->justify = 4;
  t->filenum = 7;
  setlongstr(&t->text, "LID", 3);
  setlongstr(&t->calctext, "#L*2", 4);
  // Longer than the description field holds; 4096 characters of the 5000 arrive.
  const std::string longdesc(5000, 'd');
  setlongstr(&t->desc, longdesc.data(), static_cast<int>(longdesc.size()));
  struct Case {
    const char* path;  // the text's section
    // A text in F gets the fill colour 3 and no stroke colour: S lies inside F, not around it, so
    // its colour 5 does not count. A text in the root gets 0 for both.
    int first, second;
    float cyan;
  } cases[] = {{"F", 0, 3, 10}, {"", 0, 0, -1}};
  for (const Case& c : cases) {
    zenviron env;
    initenviron(&doc_, *c.path ? findsubsection(doc_.rootsection, c.path) : doc_.rootsection, &env);
    // A new, zeroed result for each case, so nothing is carried over from the one before.
    auto out = std::make_unique<ztextattrs>();
    gettextattrs(&env, t, out.get());
    EXPECT_TRUE(msgok());
    // Lengths are divided by the unit scale, 50.8 / 25.4 = 2, and the angle is turned from radians
    // into degrees.
    EXPECT_FLOAT_EQ(out->size, 2.0f);
    EXPECT_NEAR(out->angle, 90.0f, 1e-4f);
    EXPECT_FLOAT_EQ(out->expand, 0.5f);
    EXPECT_FLOAT_EQ(out->widthscale, 0.8f);
    EXPECT_EQ(out->justify, 4);
    EXPECT_EQ(out->filenum, 7);
    EXPECT_STREQ(out->text, "LID");
    EXPECT_STREQ(out->calctext, "#L*2");
    EXPECT_EQ(std::strlen(out->desc), 4096u);
    EXPECT_NE(out->fontname[0], '\0');
    EXPECT_EQ(out->groupcodes[0], c.first) << c.path;
    EXPECT_EQ(out->groupcodes[1], c.second) << c.path;
    EXPECT_FLOAT_EQ(out->cmyk[0], c.cyan) << c.path;
    // Without a colour the parts are -1, which no real mix can give; 0 would mean a valid one.
    EXPECT_FLOAT_EQ(out->cmyk[3], c.cyan < 0 ? -1.0f : 40.0f) << c.path;
  }
}

}  // namespace

// Calc texts of report pages evaluated in their windows' documents, and the
// sample drawings that stand in for texts asking for them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/func/listings.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/calctexts.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/propdefaults.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/style/fonts.h"
#include "core/style/hatchprops.h"
#include "core/model/work.h"
#include "iface/viewsettings.h"
#include "tests/core/model/designfixture.h"

namespace {

// Evaluates the expressions of text items in a section and checks what becomes of each text: a new
// string, an empty one, or a line, hatch or patch drawn in its place. A text carries a window
// number, and window n is entry n - 1 of the source list given to eval; the expression runs in
// that source's document. Results are read back from the tree by item number or section path.
// Later tests cover the fitting of a string into the cell that the surrounding lines form, by
// wrapping or cutting it.
class CalcTexts : public DesignTest {
 protected:
  void TearDown() override {
    for (zdoc_tag* d : docs_) {
      freedoc(d);
      delete d;
    }
    DesignTest::TearDown();
  }
  // A null expression leaves calctext unset, and evaluation then keeps the shown string. The cell
  // of 10 by 2 is the box that a drawn sample must fill later.
  ztextitem* text(zitemtree* section, int number, const char* shown, const char* expr, int window) {
    zitem* t = nullptr;
    allocitem(&t, ITEM_TEXT);
    ztextitem* x = astext(t);
    x->itemnum = static_cast<uint16_t>(number);
    setlongstr(&x->text, shown, static_cast<int>(std::strlen(shown)));
    if (expr != nullptr) setlongstr(&x->calctext, expr, static_cast<int>(std::strlen(expr)));
    x->filenum = static_cast<int16_t>(window);
    x->cell.size = 2;
    x->cell.width = 10;
    x->cell.height = 2;
    x->widthscale = 1;
    additemnode(&doc, t, section, nullptr);
    return x;
  }
  static std::string shown(const zitemtree* section, int number) {
    zitemtree* leaf = nullptr;
    finditembynum(const_cast<zitemtree*>(section), number, &leaf);
    if (leaf == nullptr || leaf->kind != TREE_LEAF || leaf->item->type != ITEM_TEXT) return "<none>";
    const zlongstring* s = astext(leaf->item)->text;
    std::string out(static_cast<size_t>(longstrlen(s)) + 1, '\0');
    copylongtext(s, out.data(), static_cast<int>(out.size()));
    out.resize(static_cast<size_t>(longstrlen(s)));
    return out;
  }
  // A further loaded document with the fixture's unit scale, so that lengths mean the same in
  // both. TearDown frees it; a test must not.
  zdoc_tag* design() {
    zdoc_tag* d = new zdoc_tag{};
    initdoc(d);
    d->loaded = 1;
    d->unitscale = doc.unitscale;
    d->rootsection = newnamedtreenode("");
    initenviron(d, d->rootsection, &d->workenv);
    docs_.push_back(d);
    return d;
  }
  void eval(zitemtree* section, std::vector<zreportsource*>* sources, int* uses = nullptr) {
    evalcalctexts(section, sources, zcalcarrays{}, 0, nullptr, uses);
  }
  std::vector<zdoc_tag*> docs_;
};

// Window 2 reads NAME$ from the second document, where the test sets it. Text 200 also names
// window 2 but has no expression, so it stays as it is. A failing expression and a window beyond
// the two sources both empty the text without leaving a message.
TEST_F(CalcTexts, TextsTakeTheirResultsFromTheirWindowsDocuments) {
  zitemtree* page = addsection(doc.rootsection, "PAGE", 100);
  text(page, 100, "plain", nullptr, 0);
  text(page, 200, "keep", nullptr, 2);
  text(page, 300, "old", "'AB'", 1);
  text(page, 400, "old", "NAME$", 2);
  text(page, 500, "old", "1+", 1);
  text(page, 600, "old", "'X'", 7);
  zdoc_tag* second = design();
  settextvarbyname(second, "NAME$", "second");
  clearmsg();
  zreportsource one, two;
  one.doc = &doc;
  two.doc = second;
  std::vector<zreportsource*> sources{&one, &two};
  eval(page, &sources);
  EXPECT_EQ(shown(page, 100), "plain");
  EXPECT_EQ(shown(page, 200), "keep");
  EXPECT_EQ(shown(page, 300), "AB");
  EXPECT_EQ(shown(page, 400), "second");
  EXPECT_EQ(shown(page, 500), "") << "a failing expression empties the text";
  EXPECT_EQ(shown(page, 600), "") << "no source for window 7";
  EXPECT_EQ(code()[0], ' ');
  // Evaluation in the second document must not leave it current, nor a window number or scale
  // behind for the next expression.
  EXPECT_EQ(getcurdoc(), &doc);
  EXPECT_EQ(gwork->expr.sheetscale[0], 1.0f);
  EXPECT_EQ(gwork->report.window, 0);
}

TEST_F(CalcTexts, TheWindowScaleKeywordIsFoundInAnyCase) {
  zitemtree* page = addsection(doc.rootsection, "PAGE", 100);
  zreportsource one;
  one.doc = &doc;
  std::vector<zreportsource*> sources{&one};
  // Starts at -1 so that the 0 for a page without texts proves that the call writes it.
  int uses = -1;
  eval(page, &sources, &uses);
  EXPECT_EQ(uses, 0);
  text(page, 100, "", "'' + 'a#fwscale'", 1);
  eval(page, &sources, &uses);
  EXPECT_EQ(uses, 1);
}

TEST_F(CalcTexts, ProjectBomTextsSeeTheirPage) {
  zitemtree* out = addsection(doc.rootsection, "TEMPOUTPUT", 29200, 99);
  zitemtree* page3 = addsection(out, "PAGE3", 300);
  text(page3, 100, "", "'PROJBOM'", 1);
  zreportsource one;
  one.doc = &doc;
  std::vector<zreportsource*> sources{&one};
  // Under the output section the page number is that of PAGE3; a section elsewhere counts as page
  // 1, so the 3 of this first run must not linger.
  eval(out, &sources);
  EXPECT_EQ(gwork->report.page, 3);
  zitemtree* other = addsection(doc.rootsection, "OTHER", 400);
  text(other, 100, "", "'projbom'", 1);
  eval(other, &sources);
  EXPECT_EQ(gwork->report.page, 1);
}

TEST_F(CalcTexts, TheDesignToolEvaluatesTheDocumentsOwnTexts) {
  text(doc.rootsection, 100, "old", "'NEW'", 0);
  ievaluatecalctextgeotool(&doc, 0);
  EXPECT_EQ(shown(doc.rootsection, 100), "NEW");
  EXPECT_EQ(code()[0], ' ');
}

TEST_F(CalcTexts, ALineTypeRequestBecomesOneLineUnderTheTextsNumber) {
  zitemtree* page = addsection(doc.rootsection, "PAGE", 100);
  // The third number becomes the line's type code and the fourth its pointage; the line takes over
  // number 700 from the text.
  text(page, 700, "", "'#LTLINE 1 2 3 4'", 1);
  zreportsource one;
  one.doc = &doc;
  std::vector<zreportsource*> sources{&one};
  eval(page, &sources);
  zitemtree* leaf = nullptr;
  finditembynum(page, 700, &leaf);
  ASSERT_NE(leaf, nullptr);
  ASSERT_EQ(leaf->item->type, ITEM_LINE);
  EXPECT_EQ(asline(leaf->item)->typecode, 3);
  EXPECT_EQ(asline(leaf->item)->pointage, 4);
}

TEST_F(CalcTexts, AHatchRequestBecomesASectionOfTheSourcesHatchInTheTextsBox) {
  // The source holds one hatch of a square.
  zdoc_tag* source = design();
  zhatchprops props;
  iinithatchpropdefaults_impl(&props);
  props.outl = 1;
  std::strcpy(props.ltype, "5");
  zitemtree* hat = newnamedtreenode("HAT");
  addsectionnode(hat, "HAT", 1200, source->rootsection);
  hat->header->classcode = 903;
  hat->header->parentnode = source->rootsection;
  zitem* boundary = nullptr;
  const float sq[4][4] = {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}};
  for (const auto& e : sq) appenditem(&boundary, newlinexy(e[0], e[1], e[2], e[3]));
  zdoc_tag* saved = getcurdoc();
  // The call below is given no document of its own, so the source is made current for it and the
  // former one put back afterwards.
  setcurdoc(source);
  ASSERT_EQ(makehatchfromprops(&props, boundary, 1.0f, 0.254f, hat, nullptr, 1.0f), 1);
  setcurdoc(saved);
  idelitemlist_impl(&boundary);
  updateancestors(hat);
  clearmsg();
  zitemtree* page = addsection(doc.rootsection, "PAGE", 100);
  // Entries count from 1 in the hatches of window 2's document. That holds one, so entry 1 is
  // drawn as HTL700, named after the text's number, and entry 5 finds nothing.
  text(page, 700, "old", "HTLINE(1)", 2);
  text(page, 800, "old", "HTLINE(5)", 2);
  zreportsource one, two;
  one.doc = &doc;
  two.doc = source;
  std::vector<zreportsource*> sources{&one, &two};
  eval(page, &sources);
  zitemtree* sample = sec(":PAGE:HTL700");
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(sample->firstnum, 700);
  zitemtree* drawn = findsubsection(sample, "HAT");
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->header->classcode, 903);
  // Drawn in the text's box, 10 by 2 at the origin.
  EXPECT_NEAR(sample->extent.xmax - sample->extent.xmin, 10, 0.05);
  EXPECT_NEAR(sample->extent.ymax - sample->extent.ymin, 2, 0.05);
  // An entry beyond the list draws nothing: the text is emptied.
  EXPECT_EQ(sec(":PAGE:HTL800"), nullptr);
  EXPECT_EQ(shown(page, 800), "");
  EXPECT_EQ(loadedhatchcount(), 0);  // the list is released after the run
  EXPECT_EQ(code()[0], ' ');
}

TEST_F(CalcTexts, APatternRuleWhoseDesignIsNotLoadedIsThePlainLine) {
  zitemtree* page = addsection(doc.rootsection, "PAGE", 100);
  text(page, 700, "", "'#LTLINE 3 2 45 NOSUCH.QRD'", 1);
  zreportsource one;
  one.doc = &doc;
  std::vector<zreportsource*> sources{&one};
  eval(page, &sources);
  zitemtree* leaf = nullptr;
  finditembynum(page, 700, &leaf);
  ASSERT_NE(leaf, nullptr);
  ASSERT_EQ(leaf->item->type, ITEM_LINE);
  // A design name in place of the fourth number gives no pointage, so it is 0; the type 45 is kept
  // and the missing design leaves no message.
  EXPECT_EQ(asline(leaf->item)->typecode, 45);
  EXPECT_EQ(asline(leaf->item)->pointage, 0);
  EXPECT_EQ(code()[0], ' ');
}

TEST_F(CalcTexts, ASteepTextsLineRunsAlongItsBox) {
  zitem* t = nullptr;
  allocitem(&t, ITEM_TEXT);
  ztextitem* x = astext(t);
  x->cell.angle = static_cast<float>(M_PI / 2);
  x->cell.width = 10;
  x->cell.height = 2;
  x->cell.size = 2;
  x->widthscale = 1;
  zsize_tag box{1e11f, -1e11f, 1e11f, -1e11f};
  iitemextent_impl(t, &box);
  ASSERT_NEAR(box.ymax - box.ymin, 10, 0.01);
  ASSERT_NEAR(box.xmax - box.xmin, 2, 0.01);
  // The text is taken over and x set to null, so only the returned line is deleted here. Turned by
  // 90 degrees, the cell's width of 10 runs along y, and the line must follow it instead of
  // crossing the 2.
  zitem* line = textboxline(&x, 5, 0);
  EXPECT_EQ(x, nullptr);
  ASSERT_NE(line, nullptr);
  const zgeomline& g = asline(line)->geom;
  EXPECT_NEAR(std::hypot(g.endx - g.startx, g.endy - g.starty), 10, 0.01);
  EXPECT_NEAR(g.endx, g.startx, 0.01);
  ideleteitem_impl(&line);
  EXPECT_EQ(textboxline(nullptr, 5, 0), nullptr);
}

TEST_F(CalcTexts, ARubberRequestBecomesAColouredPatch) {
  zitemtree* page = addsection(doc.rootsection, "PAGE", 100);
  text(page, 700, "", "'#RTLINE 4'", 1);
  zreportsource one;
  one.doc = &doc;
  std::vector<zreportsource*> sources{&one};
  eval(page, &sources);
  zitemtree* patch = sec(":PAGE:RTL700");
  ASSERT_NE(patch, nullptr);
  EXPECT_EQ(patch->firstnum, 700);
  EXPECT_GE(patch->header->classcode, 1000);
  int colour = 0;
  rubbercolouritems(&doc, "#RTLINE 4", nullptr, &colour);
  // The patch section carries its colour as its class code, so it is compared with the colour
  // computed from the same request text.
  EXPECT_EQ(patch->header->classcode, colour) << "an undefined colour is red 192";
}

TEST_F(CalcTexts, NthLayoutDesignCountsEveryDesignWhenAsked) {
  zdoc_tag* a = addembeddoc(&doc, "A");
  addembeddoc(&doc, "B");
  zdoc_tag* c = addembeddoc(&doc, "C");
  zdoc_tag* sub = addembeddoc(&doc, "SUB");
  sub->dockind = 5;
  zdoc_tag* found = nullptr;
  int id = -1;
  // Designs are counted from 1: the first is A and the third is C. SUB is skipped for its dockind
  // of 5, so the fourth finds nothing, and found must then go from C to null.
  EXPECT_EQ(nthlayoutdesign(&doc, 0, 1, 1, &found, &id), 1);
  EXPECT_EQ(found, a);
  EXPECT_EQ(nthlayoutdesign(&doc, 0, 3, 1, &found, &id), 1);
  EXPECT_EQ(found, c);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(nthlayoutdesign(&doc, 0, 4, 1, &found, &id), 0) << "the sub-document counts for nothing";
  EXPECT_EQ(found, nullptr);
}

}  // namespace

#include "core/mfg/textfit.h"

namespace {

// Without a font every character is one unit wide at size 1: "AAA BB CC"
// holds "AAA" and "BB CC" on lines of usable width 5.3.
TEST_F(CalcTexts, TextsWrapIntoTheirCells) {
  // Wrapping breaks at spaces: a cell of 6 has 5.3 for text, so BB CC with 5 fits and AAA BB with
  // 6 does not. An asterisk marks text cut off. The result true means that at least one line fits,
  // not that the text changed, as the cell 20 wide shows; false leaves the text as it was.
  struct Case {
    float width, height;
    bool wrapped;
    const char* text;
  } cases[] = {
      {6.0f, 3.5f, true, "AAA{nl}BB CC"},   // two lines fit
      {6.0f, 1.2f, true, "AAA*"},           // one line: the rest is cut
      {20.0f, 1.2f, true, "AAA BB CC"},     // wide enough for one line
      {6.0f, 0.5f, false, "AAA BB CC"},     // not even the first line
      {2.5f, 1.2f, true, "A*"},             // a word wider than the cell
  };
  for (const Case& c : cases) {
    zitem* t = nullptr;
    allocitem(&t, ITEM_TEXT);
    ztextitem* x = astext(t);
    x->cell.size = 1;
    x->widthscale = 1;
    setlongstr(&x->text, "AAA BB CC", 9);
    EXPECT_EQ(wraptextwidth(nullptr, x, c.width, c.height), c.wrapped) << c.text;
    std::string s(static_cast<size_t>(longstrlen(x->text)) + 1, '\0');
    copylongtext(x->text, s.data(), static_cast<int>(s.size()));
    s.resize(static_cast<size_t>(longstrlen(x->text)));
    EXPECT_EQ(s, c.text) << c.width << " x " << c.height;
    ideleteitem_impl(&t);
  }
}

}  // namespace

namespace {

std::string shownof(const zitemtree* section, int number) {
  zitemtree* leaf = nullptr;
  finditembynum(const_cast<zitemtree*>(section), number, &leaf);
  if (leaf == nullptr || leaf->item == nullptr || leaf->item->type != ITEM_TEXT) return "<none>";
  const zlongstring* s = astext(leaf->item)->text;
  std::string out(static_cast<size_t>(longstrlen(s)) + 1, '\0');
  copylongtext(s, out.data(), static_cast<int>(out.size()));
  out.resize(static_cast<size_t>(longstrlen(s)));
  return out;
}

// The lines form a cell 6 wide and 4 high around the text, so it wraps as in the first case of the
// wrapping test. Without the right side the cell is open, and the same result stays on one line.
TEST_F(CalcTexts, ResultsAreFittedIntoTheCellAroundThem) {
  for (bool right : {true, false}) {
    zitemtree* page = addsection(doc.rootsection, right ? "PAGE" : "OPEN", right ? 100 : 200);
    additemnode(&doc, line(10, 0, -1.5f, 0, 2.5f), page, nullptr);
    if (right) additemnode(&doc, line(20, 6, -1.5f, 6, 2.5f), page, nullptr);
    additemnode(&doc, line(30, 0, -1.5f, 30, -1.5f), page, nullptr);
    additemnode(&doc, line(40, 0, 2.5f, 30, 2.5f), page, nullptr);
    ztextitem* t = text(page, 100, "", "'AAA BB CC'", 1);
    t->cell.size = 1;
    t->cell.anchorx = 0.5f;
    t->cell.anchory = 0;
    zreportsource one;
    one.doc = &doc;
    std::vector<zreportsource*> sources{&one};
    eval(page, &sources);
    EXPECT_EQ(shownof(page, 100), right ? "AAA{nl}BB CC" : "AAA BB CC") << right;
  }
  zitemtree* holder = nullptr;
  int number = 0;
  // References give the item number in hundreds: 1 is 100, 0.05 is 5 and 12.34 is 1234. The
  // parentheses are required, and an empty section part means the section passed in.
  EXPECT_TRUE(finditemref("(,1)", sec(":PAGE"), &holder, &number));
  EXPECT_EQ(number, 100);
  EXPECT_EQ(holder, sec(":PAGE"));
  EXPECT_FALSE(finditemref("(,12.34)", sec(":PAGE"), &holder, &number)) << "no item 1234";
  EXPECT_FALSE(finditemref("12.34", sec(":PAGE"), &holder, &number));
  EXPECT_FALSE(finditemref("(NOSUCH,1)", sec(":PAGE"), &holder, &number));
}

TEST_F(CalcTexts, TemplateTextsAreFittedThroughReferencesFromTheTop) {
  // Two equal cells; the first text is named through its section.
  for (int k : {1, 2}) {
    zitemtree* page = addsection(doc.rootsection, k == 1 ? "PAGE" : "PAGE2", 100 * k);
    additemnode(&doc, line(10, 0, -1.5f, 0, 2.5f), page, nullptr);
    additemnode(&doc, line(20, 6, -1.5f, 6, 2.5f), page, nullptr);
    additemnode(&doc, line(30, 0, -1.5f, 30, -1.5f), page, nullptr);
    additemnode(&doc, line(40, 0, 2.5f, 30, 2.5f), page, nullptr);
    ztextitem* t = text(page, 5, "AAA BB CC", nullptr, 0);
    t->cell.size = 1;
    t->cell.anchorx = 0.5f;
    t->cell.anchory = 0;
    measuretextitemextent(&doc, t);
  }
  // The references hold from the top whatever section is current.
  initenviron(&doc, sec(":PAGE2"), &doc.workenv);
  // From the top, (,1) is number 100, the section PAGE, and covers the text in it; PAGE2 has no
  // item 100, so the reference would fail from there. The unknown section is passed over without a
  // message, and the root is the current section afterwards.
  fittextsinframes(&doc, nullptr, {"(,1)", "(PAGE2,0.05)", "(NOSUCH,1)"});
  EXPECT_EQ(shown(sec(":PAGE"), 5), "AAA{nl}BB CC");
  EXPECT_EQ(shown(sec(":PAGE2"), 5), "AAA{nl}BB CC");
  EXPECT_EQ(doc.workenv.node, doc.rootsection);
  EXPECT_TRUE(msgok());
}

}  // namespace

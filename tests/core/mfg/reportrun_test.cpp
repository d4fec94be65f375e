// Report pages: file windows filled with the documents they show, the
// enlargement for full-size windows, and the run of a template onto the
// output of the current document.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/graphics/imagefiles.h"
#include "core/lang/longstr.h"
#include "core/mfg/outputrecords.h"
#include "core/lang/varstore.h"
#include "core/mfg/blanking.h"
#include "core/mfg/creaseendgaps.h"
#include "core/mfg/calctexts.h"
#include "core/model/work.h"
#include "core/func/exprstate.h"
#include "core/mfg/mfgoutput.h"
#include "core/mfg/windowhelpers.h"
#include "core/model/extent.h"
#include "core/model/itemextent.h"
#include "core/model/selfilter.h"
#include "core/model/undo.h"
#include "core/fold/foldscene.h"
#include "core/mfg/windowplacement.h"
#include "core/style/fonts.h"
#include "core/style/graphicsconvert.h"
#include "core/ws/wssave.h"
#include "tests/core/model/designfixture.h"

namespace {

// A second document with a view, not current.
struct zsidedoc {
  zdoc_tag doc{};
  zview_tag view{};
  // The root section must exist before the two work environments are set up, because both are
  // pointed at it. That makes the document and its view start with the whole design as the working
  // section.
  zsidedoc() {
    initdoc(&doc);
    doc.loaded = 1;
    doc.rootsection = newnamedtreenode("");
    initenviron(&doc, doc.rootsection, &doc.workenv);
    iinitview_impl(&view);
    initenviron(&doc, doc.rootsection, &view.workenv);
  }
  // The view goes first, since its environment refers to a section that belongs to the document.
  ~zsidedoc() {
    freeview(&view);
    freedoc(&doc);
  }
  // Adds a line of type 1 to a section of this document. Unlike the fixture's helper of the same
  // name it does not depend on the current document. The line is handed to the tree and not freed
  // by the caller.
  void addline(zitemtree* section, int number, float x0, float y0, float x1, float y1) {
    zlineitem* l = newlinexy(x0, y0, x1, y1);
    l->itemnum = static_cast<uint16_t>(number);
    l->typecode = 1;
    additemnode(&doc, l, section, nullptr);
  }
};

class ReportRun : public DesignTest {
 protected:
  // Makes a window item centred on its contents, as anchor 4 stands for the middle and 0 for the
  // top left. A positive scale is fixed, 0 fits the content, -1 picks from standard scales and -2
  // asks for full size by enlarging the report. For kinds 2 and 3 the file number counts the
  // sources from 1. The item belongs to the caller until it is added to a tree.
  static zfilewinitem* window(int number, int kind, int file, float scale, zcoord_tag lo, zcoord_tag hi) {
    zitem* i = nullptr;
    allocitem(&i, ITEM_FILEWIN);
    zfilewinitem* w = asfilewin(i);
    w->itemnum = static_cast<uint16_t>(number);
    w->filetype = kind;
    w->filenum = file;
    w->scale = scale;
    w->anchor = 4;
    w->corner1 = lo;
    w->corner2 = hi;
    return w;
  }
  // Runs the placement over the template's tree with the given sources.
  float place(zitemtree* tree, std::vector<zreportsource*>* sources) {
    zwindowrun run;
    run.report = tree;
    run.sources = sources;
    // Resets the arrays so that a second run in a test does not see old values. oneupx_ is not
    // reset, so a test that reads it has to fill it before calling.
    std::fill(std::begin(winx_), std::end(winx_), 1.0f);
    std::fill(std::begin(side_), std::end(side_), 0.0f);
    std::fill(std::begin(grain_), std::end(grain_), 0.0f);
    std::fill(std::begin(dside_), std::end(dside_), 0.0f);
    const zwindowarrays arrays{winx_, oneupx_, side_, grain_, dside_};
    return placereportwindows(run, arrays);
  }
  // Searches the direct entries of a section by name, not the levels below. Returns null when
  // there is none, and the last one when a name occurs twice.
  static zitemtree* child(zitemtree* parent, const char* want) {
    zitemtree* found = nullptr;
    foreachsectionentry(parent, [&](zitemtree* n) {
      if (n->header != nullptr && name(n) == want) found = n;
    });
    return found;
  }
  // Counts the file windows still in a tree, at any depth but not inside includes. 0 after a run
  // means that every window was replaced or removed.
  static int windows(const zitemtree* n) {
    if (n == nullptr || n->kind == TREE_INCLUDE) return 0;
    if (n->kind == TREE_LEAF) return n->item != nullptr && n->item->type == ITEM_FILEWIN;
    return windows(n->left) + windows(n->right);
  }
  // Returns the leftmost leaf, or null for a tree without one. The tests use it to reach the item
  // of a content tree that holds just one.
  static zitemtree* firstleaf(zitemtree* n) {
    if (n == nullptr || n->kind == TREE_LEAF) return n;
    zitemtree* l = firstleaf(n->left);
    return l != nullptr ? l : firstleaf(n->right);
  }
  // The window scales are indexed by file number less one, the one-up scales by the one-up number
  // itself.
  float winx_[100] = {}, oneupx_[100] = {}, side_[100] = {}, grain_[100] = {}, dside_[100] = {};
};

TEST_F(ReportRun, WindowsBecomeSectionsOfTheirContentInsideTheirRectangle) {
  zsidedoc src;
  // The two lines span 40 by 20. In a window of 20 by 20 the width decides: 20 / 40 = 0.5, so the
  // content becomes 20 by 10 and lies from y 15 to 25.
  src.addline(src.doc.rootsection, 100, 0, 0, 40, 0);
  src.addline(src.doc.rootsection, 200, 0, 0, 0, 20);
  zreportsource s;
  s.doc = &src.doc;
  s.view = &src.view;
  std::vector<zreportsource*> sources{&s};
  zitemtree* tree = newnamedtreenode("");
  additemnode(&doc, window(300, 2, 1, 0, {10, 10}, {30, 30}), tree, nullptr);  // fit: 0.5
  additemnode(&doc, window(400, 3, 2, 0, {50, 50}, {60, 60}), tree, nullptr);  // no second source
  EXPECT_FLOAT_EQ(place(tree, &sources), 1.0f);
  // Both windows are gone, although the second found no source: it is taken out without leaving a
  // section.
  EXPECT_EQ(windows(tree), 0);
  zitemtree* fwin = child(tree, "FWIN300");
  ASSERT_NE(fwin, nullptr);
  EXPECT_EQ(child(tree, "FWIN400"), nullptr);
  EXPECT_EQ(fwin->firstnum, 300);
  EXPECT_NEAR(fwin->extent.xmin, 10, 1e-3);
  EXPECT_NEAR(fwin->extent.xmax, 30, 1e-3);
  EXPECT_NEAR(fwin->extent.ymin, 15, 1e-3);  // 10 high, centred in 20
  EXPECT_NEAR(fwin->extent.ymax, 25, 1e-3);
  EXPECT_FLOAT_EQ(winx_[0], 0.5f);
  // File 2 has no source, so its scale stays at the 1 set before the run.
  EXPECT_FLOAT_EQ(winx_[1], 1.0f);
  ideletetree_impl(&tree);
  EXPECT_TRUE(msgok());
}

TEST_F(ReportRun, FullSizeWindowsEnlargeTheReportByTheLargestNeed) {
  zsidedoc a, b;
  a.addline(a.doc.rootsection, 100, 0, 0, 20, 20);  // fits 10 x 10 at 0.5
  b.addline(b.doc.rootsection, 100, 0, 0, 40, 40);  // at 0.25
  zreportsource sa, sb;
  sa.doc = &a.doc;
  sb.doc = &b.doc;
  std::vector<zreportsource*> sources{&sa, &sb};
  zitemtree* tree = newnamedtreenode("");
  additemnode(&doc, window(100, 2, 1, -2, {0, 0}, {10, 10}), tree, nullptr);
  additemnode(&doc, window(200, 2, 2, -2, {20, 0}, {30, 10}), tree, nullptr);
  // The sources need 20 / 10 = 2 and 40 / 10 = 4 to appear at full size. The report has one
  // enlargement, so the larger wins and the first window gets more room than it needs.
  EXPECT_NEAR(place(tree, &sources), 4.0f, 1e-4);
  zitemtree* second = child(tree, "FWIN200");
  ASSERT_NE(second, nullptr);
  // The window now spans 80 to 120 and shows the source at full size.
  EXPECT_NEAR(second->extent.xmin, 80, 1e-2);
  EXPECT_NEAR(second->extent.xmax, 120, 1e-2);
  ideletetree_impl(&tree);
}

TEST_F(ReportRun, AMirroredWindowReportsTheSidesTurned) {
  zsidedoc src;
  src.addline(src.doc.rootsection, 100, 0, 0, 10, 5);
  // The variables have to be defined before they can be given a value.
  for (const char* v : {"SIDE", "DSIDE"}) definevarbyname(&src.doc, v);
  setrealvarbyname(&src.doc, "SIDE", -1);
  setrealvarbyname(&src.doc, "DSIDE", 2);
  zfilewinitem* w = window(100, 2, 1, 1, {0, 0}, {100, 100});
  w->sideup = 1;  // mirrored when the side is negative
  zwindowrun run;
  zwindowresult r;
  zitemtree* content = makewindowcontent(&src.doc, w, &src.view, 0, run, 1, &r, "");
  ASSERT_NE(content, nullptr);
  // Both sides come back turned over: SIDE -1 as 1, and DSIDE 2 as -1.
  EXPECT_EQ(r.side, 1);
  EXPECT_EQ(r.dieside, -1);
  EXPECT_EQ(r.grain, 1);
  // Mirrored in x: the line runs from the window centre leftwards.
  EXPECT_NEAR(content->extent.xmax - content->extent.xmin, 10, 1e-4);
  ideletetree_impl(&content);
  // makewindowcontent leaves the window with the caller, and w was not added to a tree, so it is
  // freed here. The delete function takes the address of a base pointer, hence the extra variable.
  zitem* item = w;
  ideleteitem_impl(&item);
}

TEST_F(ReportRun, WindowContentIsRestyledByAGraphicsRecordThatAsksForIt) {
  zsidedoc src;
  src.addline(src.doc.rootsection, 100, 0, 0, 40, 0);
  // This entry turns type 1 into type 5, as the check of the leaf shows.
  const zoutgraphicsentry entries[] = {{2, 1, 5, 0.0f}};
  for (const uint8_t flag : {0, 1}) {
    SCOPED_TRACE(flag);
    zfilewinitem* w = window(100, 2, 1, 0, {0, 0}, {20, 20});
    // The record and its entry are the same in both rounds and just the flag differs: with 0 the
    // type must stay 1 even though a record is present.
    const zoutgraphics first{sizeof(zoutgraphics), flag, 1, entries};
    zwindowrun run;
    // The run keeps a pointer, so the record has to live until the content is built.
    run.graphics1 = &first;
    zwindowresult r;
    zitemtree* content = makewindowcontent(&src.doc, w, &src.view, 0, run, 1, &r, "");
    ASSERT_NE(content, nullptr);
    zitemtree* leaf = firstleaf(content);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(ashdr(leaf->item)->typecode, flag != 0 ? 5 : 1);
    EXPECT_NEAR(r.scale, 0.5f, 1e-5);  // the extent did not change
    EXPECT_NEAR(content->extent.xmax - content->extent.xmin, 20, 1e-3);
    ideletetree_impl(&content);
    zitem* item = w;
    ideleteitem_impl(&item);
  }
  EXPECT_EQ(ashdr(firstleaf(src.doc.rootsection)->item)->typecode, 1);  // the source is untouched
}

TEST_F(ReportRun, AFileThatDoesNotReadShowsItsNameCentred) {
  zfilewinitem* w = window(100, 5, 1, 0, {0, 0}, {100, 40});
  // The file name is an expression that gets evaluated, so a plain name needs quotes within the
  // string.
  const char* expr = "'NOPE.PNG'";
  setlongstr(&w->filename, expr, static_cast<int>(std::strlen(expr)));
  zitemtree* content = makefilenamewindow(&doc, w, &view, 0, 0, 0);
  ASSERT_NE(content, nullptr);
  zitemtree* leaf = firstleaf(content);
  ASSERT_NE(leaf, nullptr);
  ASSERT_EQ(leaf->item->type, ITEM_TEXT);
  const ztextitem* t = astext(leaf->item);
  // h is 100 / 9 / 0.7 = 15.87. The text then starts at x = 50 - 47.78 = 2.22 and y = 20 - 7.94 =
  // 12.06, which sets it about the window's centre (50, 20).
  const float h = 100.0f / 9.0f / 0.7f;
  EXPECT_NEAR(t->cell.size, h, 1e-4);
  EXPECT_NEAR(t->cell.anchorx, 50 - 8.6f * 0.35f * h, 1e-3);
  EXPECT_NEAR(t->cell.anchory, 20 - h / 2, 1e-4);
  EXPECT_NEAR(t->cell.slant, 0.2618f, 1e-6);
  EXPECT_EQ(t->itemnum, 100);
  // The name starts at its lower left corner, in the current text font.
  EXPECT_EQ(t->justify, 6);
  int16_t font = 0;
  getcurtextfont(&doc, &font);
  // Drops whatever message the font lookup may leave, so that the msgok at the end speaks for the
  // call that follows.
  clearmsg();
  EXPECT_EQ(t->typecode, font);
  ideletetree_impl(&content);
  // An empty expression names no file, so there is not even a name to show and the result is null.
  setlongstr(&w->filename, "", 0);
  EXPECT_EQ(makefilenamewindow(&doc, w, &view, 0, 0, 0), nullptr);  // empty expression
  zitem* item = w;
  ideleteitem_impl(&item);
  EXPECT_TRUE(msgok());
}

TEST_F(ReportRun, WithoutATemporaryOutputNothingIsBuilt) {
  zsidedoc rep;
  char error[132] = "x";
  float enlargement = 0;
  // Starts at 5 so that the 0 read afterwards is known to come from the run, which resets the
  // count even when it fails.
  int uses = 5;
  EXPECT_EQ(irunreport_impl(&rep.doc, &rep.view, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, 1, 1,
                            &uses, 0, nullptr, &enlargement, error),
            nullptr);
  EXPECT_NE(error[0], '\0');
  EXPECT_EQ(uses, 0);
  EXPECT_TRUE(msgok());
  // The run must hand back the current document on failure too, and must not create the output
  // section it missed.
  EXPECT_EQ(getcurdoc(), &doc);
  EXPECT_EQ(sec(":TEMPOUTPUT"), nullptr);
}

TEST_F(ReportRun, TheTemplateUnitFollowsItsUnitVariable) {
  // A run is refused unless the current document has this section, so it has to exist before the
  // loop.
  addsection(doc.rootsection, "TEMPOUTPUT", 29200, 99);
  struct Case {
    const char* unit;
    float scale;
  } cases[] = {{"INCH", 25.4f}, {"inch", 25.4f}, {"MM", 1.0f}, {nullptr, 25.4f}};
  for (const Case& c : cases) {
    zsidedoc rep;
    rep.addline(rep.doc.rootsection, 100, 0, 0, 10, 0);
    if (c.unit != nullptr) {
      definevarbyname(&rep.doc, "UNI$");
      settextvarbyname(&rep.doc, "UNI$", c.unit);
    }
    char error[132] = {};
    float enlargement = 0;
    zitemtree* page = irunreport_impl(&rep.doc, &rep.view, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                                      0, 1, 1, nullptr, 0, nullptr, &enlargement, error);
    ASSERT_NE(page, nullptr) << (c.unit ? c.unit : "none") << ": " << error;
    EXPECT_FLOAT_EQ(rep.doc.unitscale, c.scale) << (c.unit ? c.unit : "none");
    // The tolerance is 0.005 mm expressed in the template's unit, about 0.000197 for inches.
    EXPECT_FLOAT_EQ(rep.doc.pointtol, 0.005f / c.scale);
    EXPECT_FLOAT_EQ(enlargement, 1.0f);
    // The unit changes the scale and the tolerance but not the coordinates: the line of 10 stays
    // 10 long on the page.
    EXPECT_NEAR(page->extent.xmax, 10, 1e-4);
    EXPECT_EQ(getcurdoc(), &doc);
    // The page is returned to the caller and is not part of either document, so it is freed here.
    ideletetree_impl(&page);
  }
}

TEST_F(ReportRun, TextsBecomeSectionsOfTheirStrokesInTheirClass) {
  // Adds the text AB with the given item number. The section a text is turned into takes its name
  // from that number.
  auto addtext = [&](zitemtree* s, int number) {
    zitem* i = nullptr;
    allocitem(&i, ITEM_TEXT);
    ztextitem* t = astext(i);
    t->itemnum = static_cast<uint16_t>(number);
    t->typecode = 1;
    t->cell.size = 5;
    t->widthscale = 1;
    setlongstr(&t->text, "AB", 2);
    additemnode(&doc, i, s, nullptr);
  };
  zitemtree* tree = newnamedtreenode("");
  // The section of a text is named after the text's item number.
  struct Case {
    int16_t cls;
    int text;
    const char* name;
    int16_t expected;
  } cases[] = {{1500, 100, "T1", 1500}, {2000, 150, "T0150", 1000}, {900, 350, "T350", 1000}};
  int number = 100;
  for (const Case& c : cases) {
    char nm[8];
    std::snprintf(nm, sizeof nm, "S%d", number);
    addtext(addsection(tree, nm, number, c.cls), c.text);
    number += 100;
  }
  // A text after a nested section takes class 1000, not its section's.
  zitemtree* outer = addsection(tree, "OUTER", 900, 1500);
  addtext(addsection(outer, "INNER", 100, 1200), 100);
  addtext(outer, 200);
  // Works through the whole tree in place, so the sections are looked up again by name below.
  strokereporttexts(1, tree);
  number = 100;
  for (const Case& c : cases) {
    char nm[8];
    std::snprintf(nm, sizeof nm, "S%d", number);
    zitemtree* s = child(tree, nm);
    ASSERT_NE(s, nullptr);
    zitemtree* t = child(s, c.name);
    ASSERT_NE(t, nullptr) << nm;
    EXPECT_EQ(t->header->classcode, c.expected) << nm;
    number += 100;
  }
  zitemtree* inner = child(outer, "INNER");
  ASSERT_NE(inner, nullptr);
  ASSERT_NE(child(inner, "T1"), nullptr);
  // The text inside INNER takes the class 1200 of INNER and not the 1500 of OUTER around it.
  EXPECT_EQ(child(inner, "T1")->header->classcode, 1200);
  ASSERT_NE(child(outer, "T2"), nullptr);
  EXPECT_EQ(child(outer, "T2")->header->classcode, 1000);
  ideletetree_impl(&tree);
}

TEST_F(ReportRun, RubberLabelsKeepTheirSizeAboutTheirCentre) {
  zitemtree* content = newnamedtreenode("");
  zitemtree* labels = addsection(content, "RUBELN", 100);
  zitem* i = nullptr;
  allocitem(&i, ITEM_TEXT);
  ztextitem* t = astext(i);
  t->itemnum = 100;
  t->typecode = 1;
  t->cell.size = 2;
  t->widthscale = 1;
  t->cell.anchorx = 10;
  t->cell.anchory = 10;
  setlongstr(&t->text, "R1", 2);
  additemnode(&doc, i, labels, nullptr);
  zitemtree* leaf = firstleaf(labels);
  ASSERT_NE(leaf, nullptr);
  // A copy, not a reference, because the call below changes the extent.
  const zsize_tag before = leaf->extent;
  // The content is taken as scaled by 0.5, so the size is divided by it, 2 / 0.5 = 4. The anchor
  // has to move as well, or the text would grow away from its centre.
  keeprubberlabelsize(content, 0.5f);
  // Fetched again, since the call may have put another node in the leaf's place.
  leaf = firstleaf(labels);
  EXPECT_FLOAT_EQ(astext(leaf->item)->cell.size, 4.0f);
  EXPECT_NEAR((leaf->extent.xmin + leaf->extent.xmax) / 2, (before.xmin + before.xmax) / 2, 1e-3);
  EXPECT_NEAR((leaf->extent.ymin + leaf->extent.ymax) / 2, (before.ymin + before.ymax) / 2, 1e-3);
  // Twice the text size gives twice the height, while the two centre checks above hold it in
  // place.
  EXPECT_NEAR(leaf->extent.ymax - leaf->extent.ymin, 2 * (before.ymax - before.ymin), 1e-3);
  ideletetree_impl(&content);
}

TEST_F(ReportRun, TheClassesOfShownSectionsJoinTheFilterOnce) {
  for (int n : {100, 200, 300}) {
    char nm[8];
    std::snprintf(nm, sizeof nm, "S%d", n);
    // The classes are 5, 7 and 5. The second 5 must not be added again, so the return value is 2
    // for three sections.
    zitemtree* s = addsection(doc.rootsection, nm, n, static_cast<int16_t>(n == 200 ? 7 : 5));
    addline(s, 100, 0, 0, 1, 1);
  }
  zseldata filter{};
  iinitseldata_impl(&filter);
  EXPECT_EQ(addviewsectionclasses(&doc, &view.viewfilter, &filter), 2);
  EXPECT_TRUE(selkindhasvalue(&filter, SELK_CLASSES, 5));
  EXPECT_TRUE(selkindhasvalue(&filter, SELK_CLASSES, 7));
  EXPECT_FALSE(selkindhasvalue(&filter, SELK_CLASSES, 6));
  // The filter owns the ranges added to it, so they are released here.
  idelseldata_impl(&filter);
}

TEST_F(ReportRun, AGridBarIsDrawnScaledIntoTheTextBox) {
  // Makes a fresh text for every use, as gridbarsample takes over the text it is given and sets
  // the pointer to null.
  auto newtext = [] {
    zitem* i = nullptr;
    allocitem(&i, ITEM_TEXT);
    ztextitem* t = astext(i);
    t->typecode = 1;
    t->cell.size = 5;
    t->cell.anchorx = 10;
    t->cell.anchory = 10;
    t->cell.width = 20;
    t->cell.height = 8;
    t->widthscale = 1;
    setlongstr(&t->text, "GRIDBAR", 7);
    return t;
  };
  ztextitem* probe = newtext();
  // An inverted box, with minimum above maximum, takes on the first extent joined to it.
  zsize_tag box{1e11f, -1e11f, 1e11f, -1e11f};
  // The text box depends on the font, so it is measured from a probe and the grid shape is sized
  // from the result instead of from fixed numbers.
  iitemextent_impl(probe, &box);
  zitem* gone = probe;
  ideleteitem_impl(&gone);
  const float bw = box.xmax - box.xmin, bh = box.ymax - box.ymin;
  ASSERT_GT(bw, 0);
  ASSERT_GT(bh, 0);
  // One straight bar twice as long as the box is wide, as high as the box:
  // it is drawn at half size.
  zgridshape shape;
  zgridsegment seg{};
  // The bar is 2 bw long in a box bw wide, so it is drawn at 0.5. Its width of bh / 2 then becomes
  // bh / 4, the height checked below.
  seg.length = seg.linelength = 2 * bw;
  seg.turn = -1;
  shape.segments.push_back(seg);
  shape.width = bh / 2;
  shape.direction = 0;
  shape.extwidth = 2 * bw;
  shape.extheight = bh;
  // The middle of a bar that starts at 0 and is 2 bw long. This point is meant to land on the
  // centre of the text box.
  shape.centrex = bw;
  shape.centrey = 0;
  // Releases any cached shapes before the pointer is overwritten, as they would otherwise be lost.
  // The new cache belongs to gwork and is released by the same call at the end.
  freegridbarshapes();
  gwork->expr.grids = new zgridcache{&doc, {shape}};
  // Shapes count from 1 and the cache has one, so 0 and 2 both miss. The text is used up in that
  // case too.
  for (const char* bad : {"#GRDLINE0", "#GRDLINE2"}) {
    ztextitem* t = newtext();
    EXPECT_EQ(gridbarsample(bad, &t), nullptr) << bad;
    EXPECT_EQ(t, nullptr);
  }
  ztextitem* t = newtext();
  zitem* drawing = gridbarsample("#GRDLINE1", &t);
  ASSERT_NE(drawing, nullptr);
  // Collects the extents of the separate lines, as the drawing is a plain list without a section
  // around it.
  zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
  int count = 0;
  for (zitem* i = drawing; i != nullptr; i = i->next, ++count) {
    zsize_tag one{1e11f, -1e11f, 1e11f, -1e11f};
    iitemextent_impl(i, &one);
    unionextent(&one, &e);
    EXPECT_EQ(ashdr(i)->typecode, 24);
  }
  EXPECT_EQ(count, 4);  // both sides and both ends
  EXPECT_NEAR(e.xmax - e.xmin, bw, 1e-3);
  EXPECT_NEAR(e.ymax - e.ymin, bh / 4, 1e-3);
  EXPECT_NEAR((e.xmin + e.xmax) / 2, (box.xmin + box.xmax) / 2, 1e-3);
  EXPECT_NEAR((e.ymin + e.ymax) / 2, (box.ymin + box.ymax) / 2, 1e-3);
  // The profile stands in the text's place as a section of its own inside
  // the sample's section.
  zitemtree* page = newnamedtreenode("");
  ztextitem* shown = newtext();
  shown->itemnum = 700;
  additemnode(&doc, shown, page, nullptr);
  // Finds the text by its item number 700 and puts the drawing into the tree in its place. The
  // four lines then belong to the page and go with it, so the drawing is not freed separately.
  zitemtree* sample = replacebygridbar(page, 700, drawing);
  ASSERT_EQ(child(page, "LTL700"), sample);
  EXPECT_EQ(sample->firstnum, 700);
  zitemtree* mod = child(sample, "MOD");
  ASSERT_NE(mod, nullptr);
  EXPECT_EQ(mod->firstnum, 0);
  int inside = 0;
  foreachsectionentry(mod, [&](zitemtree*) { ++inside; });
  EXPECT_EQ(inside, 4);
  ideletetree_impl(&page);
  freegridbarshapes();
}

TEST_F(ReportRun, ALayerWindowOnALayoutShowsOnlyItsLayer) {
  zsidedoc lay;
  lay.doc.docmode = 3;
  zitemtree* die = addsection(lay.doc.rootsection, "DIE", 100);
  zitemtree* strip = addsection(lay.doc.rootsection, "STRIP", 200);
  lay.addline(die, 100, 0, 0, 10, 10);
  lay.addline(strip, 100, 50, 50, 90, 60);
  zfilewinitem* w = window(100, 2, 1, 1, {0, 0}, {100, 100});
  w->anchor = 0;
  // This bit selects the DIE layer. With STRIP shown as well the content would reach from 0 to 90
  // instead of 0 to 10.
  w->ivals[0] = 0x80000;
  zwindowrun run;
  zwindowresult r;
  zitemtree* content = makewindowcontent(&lay.doc, w, &lay.view, 0, run, 1, &r, "");
  ASSERT_NE(content, nullptr);
  EXPECT_NEAR(content->extent.xmax - content->extent.xmin, 10, 1e-4);
  EXPECT_NEAR(content->extent.xmin, 0, 1e-4);    // top-left aligned
  // The content is 10 high in a window of 100, so its top lies at 100 when it is aligned to the
  // top left.
  EXPECT_NEAR(content->extent.ymax, 100, 1e-4);
  ideletetree_impl(&content);
  zitem* item = w;
  ideleteitem_impl(&item);
}

TEST_F(ReportRun, ARunFillsTheTemplatesWindowsFromItsSources) {
  addsection(doc.rootsection, "TEMPOUTPUT", 29200, 99);
  zsidedoc src;
  // The source is 40 by 20, so a window of 20 by 20 shows it at 20 / 40 = 0.5.
  src.addline(src.doc.rootsection, 100, 0, 0, 40, 20);
  zreportsource s;
  s.doc = &src.doc;
  s.view = &src.view;
  std::vector<zreportsource*> sources{&s};
  zsidedoc rep;
  zitemtree* frame = addsection(rep.doc.rootsection, "FRAME", 100);
  rep.addline(frame, 100, 0, 0, 100, 0);
  // The window sits inside FRAME and not at the top, to show that windows are also found in nested
  // sections and that their content stays in the same section.
  additemnode(&rep.doc, window(200, 2, 1, 0, {0, 0}, {20, 20}), frame, nullptr);
  char error[132] = {};
  float enlargement = 0;
  zitemtree* page = irunreport_impl(&rep.doc, &rep.view, &sources, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0,
                                    2, 3, nullptr, 0, nullptr, &enlargement, error);
  ASSERT_NE(page, nullptr) << error;
  // The copied page must have no window left, while the template itself still has one and can be
  // run again.
  EXPECT_EQ(windows(page), 0);
  zitemtree* copied = child(page, "FRAME");
  ASSERT_NE(copied, nullptr);
  zitemtree* fwin = child(copied, "FWIN200");
  ASSERT_NE(fwin, nullptr);
  EXPECT_NEAR(fwin->extent.xmax - fwin->extent.xmin, 20, 1e-3);  // fitted at 0.5
  EXPECT_EQ(windows(rep.doc.rootsection), 1);  // the template keeps its window
  ideletetree_impl(&page);
}

TEST_F(ReportRun, ARestoredDesignShowsNeitherItsOutputNorItsHiddenClasses) {
  // An array and not a pointer to a literal, because mkdtemp writes the generated name over the X
  // characters.
  char dir[] = "/tmp/reportdesign_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/D.QRD";
  {
    // Lives just in this block. The design is gone from memory when the window is built, so the
    // content can come from the file alone.
    zsidedoc d;
    struct Layer {
      const char* name;
      // Class 0 is an ordinary layer. Classes 11, 13 and 99 are the ones that must not show when
      // the design is read back.
      int16_t cls;
    } layers[] = {{"GOOD", 0}, {"CONS", 11}, {"DIMS", 13}, {"TEMPOUTPUT", 99}};
    int number = 100;
    for (const Layer& l : layers) {
      d.addline(addsection(d.doc.rootsection, l.name, number, l.cls), 100, 0, 0, 10, 5);
      number += 100;
    }
    ASSERT_EQ(savedesignfile(&d.doc, path.c_str(), 0), 1);
  }
  // Drops any message left by saving, so that the final check covers the reading.
  clearmsg();
  zfilewinitem* w = window(100, 5, 1, 0, {0, 0}, {100, 100});
  const std::string expr = "'" + path + "'";
  setlongstr(&w->filename, expr.c_str(), static_cast<int>(expr.size()));
  zitemtree* content = makefilenamewindow(&doc, w, &view, 0, 0, 0);
  ASSERT_NE(content, nullptr);
  EXPECT_NE(child(content, "GOOD"), nullptr);
  for (const char* hidden : {"CONS", "DIMS", "TEMPOUTPUT"}) EXPECT_EQ(child(content, hidden), nullptr) << hidden;
  ideletetree_impl(&content);
  // The file goes first, as rmdir removes only an empty directory.
  std::remove(path.c_str());
  rmdir(dir);
  zitem* item = w;
  ideleteitem_impl(&item);
  EXPECT_TRUE(msgok());
}

TEST_F(ReportRun, APictureFileIsFittedAndCentredAsAnImageGroup) {
  char dir[] = "/tmp/reportpicture_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/P.PNG";
  // Four bytes for each of the 20 by 10 pixels, 800 in all.
  std::vector<uint8_t> pixels(4 * 20 * 10, 0x80);
  ASSERT_EQ(writepngrgba(20, 10, -1, pixels.data(), path.c_str(), ""), 1);
  zfilewinitem* w = window(100, 5, 1, 0, {0, 0}, {100, 100});
  const std::string expr = "'" + path + "'";
  setlongstr(&w->filename, expr.c_str(), static_cast<int>(expr.size()));
  zitemtree* content = makefilenamewindow(&doc, w, &view, 0, 0, 0);
  ASSERT_NE(content, nullptr);
  // The picture is not placed directly but inside a section of its own, which carries the class
  // for images.
  zitemtree* group = child(content, "IMAGE");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->header->classcode, kSectionClassImages);
  zitemtree* leaf = firstleaf(group);
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->item->type, ITEM_IMAGE);
  // Twice as wide as high: the full width, centred in height.
  EXPECT_NEAR(content->extent.xmin, 0, 1e-2);
  EXPECT_NEAR(content->extent.xmax, 100, 1e-2);
  // At 20 by 10 pixels the width fills the 100 and the height becomes 50, which leaves 25 above
  // and below.
  EXPECT_NEAR(content->extent.ymin, 25, 1e-2);
  EXPECT_NEAR(content->extent.ymax, 75, 1e-2);
  ideletetree_impl(&content);
  // Damaged bytes under a picture name show the name instead.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // Starts like a PNG file but breaks off within the signature, so the picture cannot be read
  // although the file exists and has the right name.
  std::fputs("\x89PNG not really", f);
  std::fclose(f);
  // The same window item is used again, which shows that building content does not alter its file
  // name.
  content = makefilenamewindow(&doc, w, &view, 0, 0, 0);
  ASSERT_NE(content, nullptr);
  leaf = firstleaf(content);
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->item->type, ITEM_TEXT);
  ideletetree_impl(&content);
  std::remove(path.c_str());
  rmdir(dir);
  zitem* item = w;
  ideleteitem_impl(&item);
  EXPECT_TRUE(msgok());
}

TEST_F(ReportRun, ADesignWindowShowsOnlyAPrintItemTheDesignHas) {
  zsidedoc src;
  src.doc.docmode = 1;
  zitemtree* base = addsection(src.doc.rootsection, "S", 100);
  src.addline(base, 100, 0, 0, 40, 20);
  // The groups are defined from the outside in before values are set inside them.
  for (const char* v : {"TYPES.", "TYPES.I1."}) definevarbyname(&src.doc, v);
  setrealvarbyname(&src.doc, "TYPES.NITEMS", 1);
  // The design has one print item, with ID 7. File number 7 matches it, while 2 matches nothing
  // and gives null: the number is compared with the ID and is not an index.
  setrealvarbyname(&src.doc, "TYPES.I1.ID", 7);
  zwindowrun run;
  zwindowresult r;
  for (int file : {7, 2}) {
    zfilewinitem* w = window(100, 2, file, 1, {0, 0}, {100, 100});
    // Kind 1 is set here over the 2 passed above; for this kind the file number selects a print
    // item.
    w->filetype = 1;
    zitemtree* content = makewindowcontent(&src.doc, w, &src.view, 0, run, file, &r, "");
    EXPECT_EQ(content != nullptr, file == 7) << file;
    if (content != nullptr) ideletetree_impl(&content);
    zitem* item = w;
    ideleteitem_impl(&item);
  }
  // Without print items every file number shows the design.
  setrealvarbyname(&src.doc, "TYPES.NITEMS", 0);
  zfilewinitem* w = window(100, 1, 2, 1, {0, 0}, {100, 100});
  zitemtree* content = makewindowcontent(&src.doc, w, &src.view, 0, run, 2, &r, "");
  EXPECT_NE(content, nullptr);
  if (content != nullptr) ideletetree_impl(&content);
  zitem* item = w;
  ideleteitem_impl(&item);
  EXPECT_TRUE(msgok());
}

TEST_F(ReportRun, RubberFillsStandInForTheRubberLayerOfALayoutWindow) {
  zsidedoc lay;
  lay.doc.docmode = 3;
  zitemtree* die = addsection(lay.doc.rootsection, "DIE", 100);
  zitemtree* rubber = addsection(lay.doc.rootsection, "RUBBER", 200);
  lay.addline(die, 100, 0, 0, 10, 10);
  lay.addline(rubber, 100, 50, 50, 90, 60);
  // Zeroed so that the settings not named here are off. It stays outside the loop because the run
  // only points to it.
  zoutputsettings settings{};
  for (int fill : {0, 1}) {
    settings.rubberfill = static_cast<uint8_t>(fill);
    settings.rubberoutline = 1;
    zfilewinitem* w = window(100, 4, 1, 1, {0, 0}, {100, 100});
    // Die and rubber, classes chosen: the filter no longer takes every kind.
    w->ivals[0] = 0x80000 | 0x1000 | 0x200;
    zwindowrun run;
    run.settings = &settings;
    zwindowresult r;
    zitemtree* content = makewindowcontent(&lay.doc, w, &lay.view, 0, run, 1, &r, "");
    ASSERT_NE(content, nullptr);
    // The die spans 0 to 10 and the rubber reaches 90. With fills on, the rubber layer is left
    // out, so just the die's 10 remains.
    EXPECT_NEAR(content->extent.xmax - content->extent.xmin, fill != 0 ? 10 : 90, 1e-3) << fill;
    ideletetree_impl(&content);
    zitem* item = w;
    ideleteitem_impl(&item);
  }
  EXPECT_TRUE(msgok());
}

TEST_F(ReportRun, TheBlankingFrameWindowIsAlignedByTheFramesInside) {
  zsidedoc lay;
  lay.doc.docmode = 3;
  zitemtree* die = addsection(lay.doc.rootsection, "DIE", 100);
  lay.addline(die, 100, 0, 0, 100, 50);
  // Builds BLKFRAME and FRAME in one go; the line goes one level deeper, into INNER, whose extent
  // is 20 to 40 by 10 to 30.
  zitemtree* frame = addsection(addsection(lay.doc.rootsection, "BLKFRAME", 200), "FRAME", 100);
  zitemtree* inner = addsection(frame, "INNER", 100);
  lay.addline(inner, 100, 20, 10, 40, 30);
  zoutputsettings settings{};
  for (int bars : {0, 1}) {
    settings.baridentification = static_cast<uint8_t>(bars);
    zfilewinitem* w = window(100, 4, 1, 1, {0, 0}, {200, 200});
    w->anchor = 0;  // top left
    zwindowrun run;
    run.settings = &settings;
    zwindowresult r;
    zitemtree* content = makewindowcontent(&lay.doc, w, &lay.view, 0, run, 1, &r, "");
    ASSERT_NE(content, nullptr);
    // With bars off the whole content is aligned and starts at 0. With bars on, the inner frame is
    // set to the window's left edge, moving everything by -20, so the die starts at -20.
    EXPECT_NEAR(content->extent.xmin, bars != 0 ? -20 : 0, 1e-3) << bars;
    // The inner frame's top at 30 goes to 200, a shift of 170, which puts the die's top at 50 +
    // 170 = 220, outside the window.
    EXPECT_NEAR(content->extent.ymax, bars != 0 ? 220 : 200, 1e-3) << bars;
    ideletetree_impl(&content);
    zitem* item = w;
    ideleteitem_impl(&item);
  }
  EXPECT_TRUE(msgok());
}

TEST_F(ReportRun, ALayoutShownWholePlacesItsOneUpsThroughFilteredCopies) {
  zsidedoc lay;
  lay.doc.docmode = 3;
  // The design belongs to the layout document and is freed with it, so the test does not free it.
  zdoc_tag* design = addembeddoc(&lay.doc, "BOX.QRD");
  design->loaded = 1;
  design->rootsection = newnamedtreenode("");
  initenviron(design, design->rootsection, &design->workenv);
  zlineitem* l = newlinexy(0, 0, 10, 5);
  l->itemnum = 100;
  l->typecode = 1;
  additemnode(design, l, design->rootsection, nullptr);
  zitemtree* l1 = addsection(lay.doc.rootsection, "L1", 100);
  zitem* inc = newsectionitem();
  zsectionitem* si = assection(inc);
  // Names have a fixed width of ten characters filled up with blanks and no terminator, hence
  // memcpy.
  std::memcpy(si->name, "O1        ", 10);
  si->itemnum = 100;
  si->include = 1;
  // The identity: no shift, no turn, scale 1.
  si->placement = ztransform_tag{0, 0, 1, 0, 0, 1};
  addincludenode(inc, design, l1);
  // addincludenode leaves the section item with the caller.
  ideleteitem_impl(&inc);
  zfilewinitem* w = window(100, 4, 1, 1, {0, 0}, {100, 100});
  zwindowrun run;
  zwindowresult r;
  zitemtree* content = makewindowcontent(&lay.doc, w, &lay.view, 0, run, 1, &r, "");
  ASSERT_NE(content, nullptr);
  std::vector<zitemtree*> includes;
  // Collects includes wherever they stand in the tree. It stops at each one and does not go into
  // it.
  std::function<void(zitemtree*)> walk = [&](zitemtree* n) {
    if (n == nullptr || n->kind == TREE_LEAF) return;
    if (n->kind == TREE_INCLUDE) return includes.push_back(n);
    walk(n->left);
    walk(n->right);
  };
  walk(content);
  ASSERT_EQ(includes.size(), 1u);
  const zdoc_tag* shown = includes[0]->header->placement->document;
  ASSERT_NE(shown, nullptr);
  // The include must point at a copy and not at the design itself, since filtering the design
  // would change the layout being shown.
  EXPECT_NE(shown, design);
  EXPECT_EQ(shown->dockind, 5);
  ideletetree_impl(&content);
  zitem* item = w;
  ideleteitem_impl(&item);
  clearmsg();
}

// A kind-1 window of a layout shows its one-up's design as the current view
// shows the layout: a class limit of the view keeps the design's numbered
// sections (class 100 up) besides, and no limit shows everything.
TEST_F(ReportRun, AOneUpWindowOfALayoutFollowsTheCurrentViewsClasses) {
  zsidedoc lay;
  lay.doc.docmode = 3;
  zdoc_tag* design = addembeddoc(&lay.doc, "BOX.QRD");
  design->loaded = 1;
  design->rootsection = newnamedtreenode("");
  initenviron(design, design->rootsection, &design->workenv);
  const struct {
    const char* name;
    int number;
    int16_t classcode;
    float x0, y0, x1, y1;
  } sections[] = {{"A", 100, 0, 0, 0, 10, 10}, {"B", 200, 5, 50, 50, 90, 60}, {"C", 300, 150, -20, -5, 0, 0}};
  for (const auto& s : sections) {
    // Each section has its own place in x: A from 0 to 10, B from 50 to 90 and C from -20 to 0.
    // The width of the content therefore tells which sections were shown.
    zitemtree* n = addsection(design->rootsection, s.name, s.number, s.classcode);
    zlineitem* l = newlinexy(s.x0, s.y0, s.x1, s.y1);
    l->itemnum = 100;
    l->typecode = 1;
    additemnode(design, l, n, nullptr);
  }
  zitemtree* l1 = addsection(lay.doc.rootsection, "L1", 100);
  zitem* inc = newsectionitem();
  zsectionitem* si = assection(inc);
  std::memcpy(si->name, "O1        ", 10);
  si->itemnum = 100;
  si->include = 1;
  si->placement = ztransform_tag{0, 0, 1, 0, 0, 1};
  addincludenode(inc, design, l1);
  ideleteitem_impl(&inc);
  zfilewinitem* w = window(100, 1, 1, 1, {0, 0}, {200, 200});
  // Limited to class 0, the view shows A, and C comes in with its class 150, giving -20 to 10. B
  // has class 5 and is missing. Without a limit B is there too and the content reaches 90.
  const struct {
    bool classlimit;
    float xmin, xmax;
  } cases[] = {{true, -20, 10}, {false, -20, 90}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.classlimit ? "class 0 only" : "no class limit");
    // Empties the filter of the fixture's view before each case. That view is the one that counts
    // here, not the layout's own view passed in the call.
    idelseldata_impl(&view.viewfilter);
    if (c.classlimit) appendselrange(&view.viewfilter, SELK_CLASSES, 0, 0);
    zwindowrun run;
    zwindowresult r;
    zitemtree* content = makewindowcontent(&lay.doc, w, &lay.view, 0, run, 1, &r, "");
    ASSERT_NE(content, nullptr);
    EXPECT_NEAR(content->extent.xmax - content->extent.xmin, c.xmax - c.xmin, 1e-3);
    ideletetree_impl(&content);
  }
  // Leaves the view's filter empty again after the last case.
  idelseldata_impl(&view.viewfilter);
  zitem* item = w;
  ideleteitem_impl(&item);
  clearmsg();
}

TEST_F(ReportRun, AOneUpWindowOfALayoutReportsUnderItsOneUpNumber) {
  zsidedoc lay;
  lay.doc.docmode = 3;
  zitemtree* l1 = addsection(lay.doc.rootsection, "L1", 100);
  // Two one-ups, each from a design of its own, because the check needs a one-up number other than
  // 1 to tell index 2 from index 1.
  for (int k = 1; k <= 2; ++k) {
    char file[16];
    std::snprintf(file, sizeof file, "B%d.QRD", k);
    zdoc_tag* design = addembeddoc(&lay.doc, file);
    design->loaded = 1;
    design->rootsection = newnamedtreenode("");
    initenviron(design, design->rootsection, &design->workenv);
    zitemtree* n = addsection(design->rootsection, "A", 100);
    zlineitem* l = newlinexy(0, 0, 10, 10);
    l->itemnum = 100;
    l->typecode = 1;
    additemnode(design, l, n, nullptr);
    zitem* inc = newsectionitem();
    zsectionitem* si = assection(inc);
    char name[16];
    // The blanks in the format fill the name up to its fixed width, so the memcpy below copies no
    // terminator.
    std::snprintf(name, sizeof name, "O%d        ", k);
    std::memcpy(si->name, name, sizeof si->name);
    si->itemnum = static_cast<uint16_t>(100 * k);
    si->include = 1;
    si->placement = ztransform_tag{0, 0, 1, 0, 0, 1};
    addincludenode(inc, design, l1);
    ideleteitem_impl(&inc);
  }
  zitemtree* tree = newnamedtreenode("");
  additemnode(&doc, window(100, 1, 2, 0.5f, {0, 0}, {100, 100}), tree, nullptr);
  zdoc_tag* saved = getcurdoc();
  zview_tag* savedview = getcurview();
  // This run has no source list, so the window finds its one-up in the current document. The
  // layout is made current for the call and the old pair put back at once.
  setcurdoc(&lay.doc);
  setcurview(&lay.view);
  // place() does not reset this array, so it is filled here; entries 0 and 1 must still read 1
  // afterwards.
  std::fill(std::begin(oneupx_), std::end(oneupx_), 1.0f);
  place(tree, nullptr);
  setcurdoc(saved);
  setcurview(savedview);
  EXPECT_NEAR(oneupx_[2], 0.5f, 1e-6) << "the calc texts of one-up 2 read index 2";
  EXPECT_FLOAT_EQ(oneupx_[1], 1.0f);
  EXPECT_FLOAT_EQ(oneupx_[0], 1.0f);
  EXPECT_NE(child(tree, "FWIN100"), nullptr);
  ideletetree_impl(&tree);
  clearmsg();
}

// A design placed in a layout is shown whole by a kind-2 window: its working
// section goes back to the top, so the classes of all its top sections count.
TEST_F(ReportRun, APlacedDesignsWindowGathersClassesFromItsTop) {
  zsidedoc lay;
  lay.doc.docmode = 3;
  zdoc_tag* design = addembeddoc(&lay.doc, "BOX.QRD");
  design->loaded = 1;
  design->rootsection = newnamedtreenode("");
  zitemtree* a = addsection(design->rootsection, "A", 100, 0);
  zitemtree* b = addsection(design->rootsection, "B", 200, 7);
  zlineitem* la = newlinexy(0, 0, 10, 10);
  la->itemnum = 100;
  la->typecode = 1;
  additemnode(design, la, a, nullptr);
  zlineitem* lb = newlinexy(50, 50, 90, 60);
  lb->itemnum = 100;
  lb->typecode = 1;
  additemnode(design, lb, b, nullptr);
  // Both environments start at section A. If the window followed them it would show A alone, 10
  // wide; with B it reaches from 0 to 90.
  initenviron(design, a, &design->workenv);
  // A view of its own, as the design has none in the layout. It is freed before the layout that
  // owns the design.
  zview_tag designview{};
  iinitview_impl(&designview);
  initenviron(design, a, &designview.workenv);
  zfilewinitem* w = window(100, 2, 1, 1, {0, 0}, {200, 200});
  zwindowrun run;
  zwindowresult r;
  zitemtree* content = makewindowcontent(design, w, &designview, 0, run, 1, &r, "");
  ASSERT_NE(content, nullptr);
  EXPECT_NEAR(content->extent.xmax - content->extent.xmin, 90, 1e-3);
  // The move to the top is lasting: the design's working section is still the root after the call.
  EXPECT_EQ(design->workenv.node, design->rootsection);
  ideletetree_impl(&content);
  freeview(&designview);
  zitem* item = w;
  ideleteitem_impl(&item);
  clearmsg();
}

TEST_F(ReportRun, CreaseEndMarksOfALayoutJoinItsWindowPlacedAsTheContent) {
  zsidedoc lay;
  lay.doc.docmode = 3;
  zitemtree* die = addsection(lay.doc.rootsection, "DIE", 100);
  // Makes a line with a given type and pointage. The first two run across the crease and have type
  // 1; the crease has type 2.
  auto rule = [&](int number, float x1, float y1, float x2, float y2, int16_t type) {
    zlineitem* l = newlinexy(x1, y1, x2, y2);
    l->itemnum = static_cast<uint16_t>(number);
    l->typecode = type;
    l->pointage = 2;
    return l;
  };
  additemnode(&lay.doc, rule(100, 2, -10, 2, 10, 1), die, nullptr);
  additemnode(&lay.doc, rule(200, 28, -10, 28, 10, 1), die, nullptr);
  zlineitem* crease = rule(300, 0, 0, 30, 0, 2);
  zgaplists ends;
  // One entry close to each end of the crease, which runs from 0 to 30, so one mark is expected
  // per end.
  ends.nicks = {{0.5f, 1.0f}, {29.5f, 1.0f}};
  storegaplists(crease, ends);
  additemnode(&lay.doc, crease, die, nullptr);
  zoutputsettings settings{};
  // This option bit turns the marks on.
  settings.optionword = 0x800;
  zfilewinitem* w = window(100, 4, 1, 2, {0, 0}, {100, 100});
  zwindowrun run;
  run.settings = &settings;
  zwindowresult r;
  zitemtree* content = makewindowcontent(&lay.doc, w, &lay.view, 0, run, 1, &r, "");
  ASSERT_NE(content, nullptr);
  zitemtree* marks = child(content, "CCANN");
  ASSERT_NE(marks, nullptr);
  // The number is above the die's 100, so the marks come as a section after it and do not clash
  // with it.
  EXPECT_GT(marks->firstnum, 100);
  int texts = 0;
  // Counts the texts at any depth, since the marks may be grouped in further sections.
  std::function<void(zitemtree*)> walk = [&](zitemtree* n) {
    if (n == nullptr) return;
    if (n->kind == TREE_LEAF) {
      texts += n->item != nullptr && n->item->type == ITEM_TEXT;
      return;
    }
    walk(n->left);
    walk(n->right);
  };
  walk(marks);
  EXPECT_EQ(texts, 2);
  // Scaled by 2 and centred like the rules: inside the window.
  EXPECT_GE(marks->extent.xmin, 0);
  EXPECT_LE(marks->extent.xmax, 100);
  ideletetree_impl(&content);
  zitem* item = w;
  ideleteitem_impl(&item);
  EXPECT_TRUE(msgok());
}

}  // namespace

namespace {

TEST_F(ReportRun, ConvertedContentIsFittedAgainWithItsJustification) {
  // Content placed at 0.5 that the graphics records widened to 40 x 10.
  struct {
    float scale;
    // The standard scales offered. They matter for scale -1 alone and are given in rising order.
    std::vector<float> standard;
    float wantscale, wantwidth;
  } cases[] = {
      {0, {}, 0.25f, 20},                // fits the 20 wide window: half again
      {-1, {0.1f, 0.2f, 0.3f}, 0.2f, 16},  // the largest standard scale not above 0.25
      {-1, {0.25f}, 0.25f, 20},          // equal counts
      {2, {}, 0.5f, 40},                 // a fixed scale is only re-aligned
  };
  for (const auto& c : cases) {
    zitemtree* content = newnamedtreenode("");
    zlineitem* l = newlinexy(100, 100, 140, 110);
    l->itemnum = 100;
    l->typecode = 1;
    additemnode(&doc, l, content, nullptr);
    zfilewinitem* w = window(300, 2, 1, c.scale, {0, 0}, {20, 20});
    w->anchor = 0;
    float scale = 0.5f;
    const bool fitting = c.scale <= 0;
    // At 0.5 the content is 40 wide, so unscaled it is 80, and 20 / 80 = 0.25 fits the window.
    // Among 0.1, 0.2 and 0.3 the choice is 0.2, which gives 80 * 0.2 = 16. In the fixed case the
    // scale passed in stays 0.5 and the content is just moved.
    refitconvertedcontent(w, content, fitting, c.standard.data(), static_cast<int>(c.standard.size()), &scale);
    EXPECT_NEAR(scale, c.wantscale, 1e-5f) << c.scale;
    // Top left at the window's top left.
    EXPECT_NEAR(content->extent.xmin, 0, 1e-3f) << c.scale;
    EXPECT_NEAR(content->extent.ymax, 20, 1e-3f) << c.scale;
    EXPECT_NEAR(content->extent.xmax, c.wantwidth, 1e-3f) << c.scale;
    ideletetree_impl(&content);
    zitem* item = w;
    ideleteitem_impl(&item);
  }
  // Nothing to measure: left as it is.
  zitemtree* empty = newnamedtreenode("");
  zfilewinitem* w = window(300, 2, 1, 0, {0, 0}, {20, 20});
  float scale = 0.5f;
  // An empty section has no extent to divide by, so the scale must come back unchanged. No
  // standard scales are given, hence null and 0.
  refitconvertedcontent(w, empty, true, nullptr, 0, &scale);
  EXPECT_FLOAT_EQ(scale, 0.5f);
  ideletetree_impl(&empty);
  zitem* item = w;
  ideleteitem_impl(&item);
  EXPECT_TRUE(msgok());
}

TEST_F(ReportRun, ADesignFreedWhenUnusedIsShownAsADesign) {
  // The document's kind is its mode; the free-when-unused mark is no kind.
  zsidedoc src;
  src.doc.dockind = 2;
  src.addline(src.doc.rootsection, 100, 0, 0, 40, 0);
  zreportsource s;
  s.doc = &src.doc;
  s.view = &src.view;
  std::vector<zreportsource*> sources{&s};
  zitemtree* tree = newnamedtreenode("");
  additemnode(&doc, window(300, 2, 1, 0, {10, 10}, {30, 30}), tree, nullptr);
  place(tree, &sources);
  zitemtree* fwin = child(tree, "FWIN300");
  ASSERT_NE(fwin, nullptr);
  // The line of 40 is fitted at 0.5, as for any other design, which shows that the value 2 in
  // dockind does not keep the content out.
  EXPECT_NEAR(fwin->extent.xmax - fwin->extent.xmin, 20, 1e-3);
  ideletetree_impl(&tree);
  EXPECT_TRUE(msgok());
}

TEST_F(ReportRun, TheFirstKindThreeWindowOfAFileDecidesItsScale) {
  zsidedoc src;
  src.addline(src.doc.rootsection, 100, 0, 0, 40, 0);
  zreportsource s;
  s.doc = &src.doc;
  s.view = &src.view;
  std::vector<zreportsource*> sources{&s};
  zitemtree* tree = newnamedtreenode("");
  additemnode(&doc, window(300, 3, 1, 0, {0, 0}, {20, 20}), tree, nullptr);   // 0.5
  additemnode(&doc, window(400, 3, 1, 0, {50, 0}, {60, 10}), tree, nullptr);  // 0.25
  place(tree, &sources);
  ASSERT_NE(child(tree, "FWIN300"), nullptr);
  ASSERT_NE(child(tree, "FWIN400"), nullptr);
  // Both windows show file 1, and there is one entry for its scale. The second would give 10 / 40
  // = 0.25, but the value of the first must remain.
  EXPECT_FLOAT_EQ(winx_[0], 0.5f);
  ideletetree_impl(&tree);
  EXPECT_TRUE(msgok());
}

}  // namespace

// A design embedded in the template is copied onto the page as its own
// items, so the page stays whole after the template is closed.
TEST_F(ReportRun, ADesignPlacedInTheTemplateOutlivesTheTemplate) {
  addsection(doc.rootsection, "TEMPOUTPUT", 29200, 99);
  // Empty, as the template has no file windows; what the page shows comes from the placed design.
  std::vector<zreportsource*> sources;
  zitemtree* page = nullptr;
  {
    // The template is closed at the end of this block. The page is walked after that, so anything
    // still pointing into the template would fail there.
    zsidedoc rep;
    zitemtree* n = newnamedtreenode("LOGO");
    n->kind = TREE_INCLUDE;
    n->firstnum = n->lastnum = 100;
    // A shift of 50 in x without turn or scale. The line's start at 0 must therefore appear at 50
    // on the page.
    const ztransform_tag t{50, 0, 1, 0, 0, 1};
    makeincludeplacement(n, "LOGO", &t, &rep.doc);
    zdoc_tag* logo = n->header->placement->document;
    ASSERT_NE(logo, nullptr);
    // The embedded document may come without a root section, and the line needs one to be added
    // to.
    if (logo->rootsection == nullptr) logo->rootsection = newnamedtreenode("");
    zlineitem* l = newlinexy(0, 0, 10, 0);
    l->itemnum = 100;
    l->typecode = 1;
    additemnode(logo, l, logo->rootsection, nullptr);
    // Taken after the line is in, so that the include covers the logo's content when it joins the
    // tree.
    includeextent(logo, n, n->header->placement);
    ijointree_impl(n, rep.doc.rootsection);
    char error[132] = {};
    page = irunreport_impl(&rep.doc, &rep.view, &sources, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, 1, 1,
                           nullptr, 0, nullptr, nullptr, error);
    ASSERT_NE(page, nullptr) << error;
  }
  std::function<void(const zitemtree*, int*, int*)> walk = [&](const zitemtree* t, int* includes, int* lines) {
    if (t == nullptr) return;
    if (t->kind == TREE_INCLUDE) ++*includes;
    if (t->kind == TREE_LEAF) {
      if (t->item != nullptr && t->item->type == ITEM_LINE) {
        ++*lines;
        // The shift of the placement has to be worked into the line's own coordinates, since no
        // include is left to apply it.
        EXPECT_NEAR(asline(t->item)->geom.startx, 50, 1e-3);
      }
      return;
    }
    walk(t->left, includes, lines);
    walk(t->right, includes, lines);
  };
  int includes = 0, lines = 0;
  walk(page, &includes, &lines);
  // An include would refer to a document that went with the template, so none may be left.
  EXPECT_EQ(includes, 0);
  EXPECT_EQ(lines, 1);
  ideletetree_impl(&page);
}

namespace {

// A design the template's log places during the run is the host's output,
// copied onto the page; the template does not keep the hand-over.
TEST_F(ReportRun, ADesignTheTemplatePlacesIsTheHostsOutput) {
  zitemtree* out = addsection(doc.rootsection, "TEMPOUTPUT", 29200, 99);
  // The end at x = 30 serves as the mark by which the line is recognised on the page.
  addline(out, 100, 0, 0, 30, 0);
  zsidedoc rep;
  // The design layers a replay sets aside and puts back.
  zitemtree* s = newnamedtreenode("S");
  addsectionnode(s, "S", 100, rep.doc.rootsection);
  for (const auto& [name, number] : {std::pair<const char*, int>{"U", 100}, {"D", 200}})
    addsectionnode(newnamedtreenode(name), name, number, s);
  // Puts the placing command into the template's log, so that it is carried out when the run
  // replays the log.
  iaddundocmd_impl(&rep.doc, nullptr, 3, "DUPDESIGN ITEMREF (50)");
  // Closes the step, so that the command stands in the log as a finished one.
  rep.doc.undo.stepopen = 0;
  std::vector<zreportsource*> sources;
  char error[132] = {};
  zitemtree* page = irunreport_impl(&rep.doc, &rep.view, &sources, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0,
                                    1, 1, nullptr, 0, nullptr, nullptr, error);
  ASSERT_NE(page, nullptr) << error;
  // The output section is lent to the template for the run. Both fields must be cleared
  // afterwards, or the template would go on pointing into the host's tree.
  EXPECT_EQ(rep.doc.handovermode, 0);
  EXPECT_EQ(rep.doc.handoversection, nullptr);
  EXPECT_EQ(getcurdoc(), &doc);
  // Counts the lines that end at x = 30. Includes give 0, so a design that was merely referred to
  // and not copied would fail the check.
  std::function<int(const zitemtree*)> lines = [&](const zitemtree* t) -> int {
    if (t == nullptr || t->kind == TREE_INCLUDE) return 0;
    if (t->kind == TREE_LEAF)
      return t->item != nullptr && t->item->type == ITEM_LINE && std::fabs(asline(t->item)->geom.endx - 30) < 1e-3;
    return lines(t->left) + lines(t->right);
  };
  EXPECT_EQ(lines(page), 1);
  ideletetree_impl(&page);
}

}  // namespace

namespace {

// A window of a source read from a file is built under the 3D mode the
// caller gives; the source's own mode and dimension selection come back.
TEST_F(ReportRun, AViewStateGivenForFileSourcesLeavesTheSourceAsItWas) {
  zsidedoc src;
  src.doc.docmode = 1;
  src.addline(src.doc.rootsection, 100, 0, 0, 10, 0);
  z3dstate* state = foldstate(&src.doc);
  ASSERT_NE(state, nullptr);
  // 3 and 5 differ from the mode given below and from 0, so a state that was overwritten or
  // cleared would be noticed.
  state->viewmode = 3;
  state->dimselection = 5;
  zreportsource s;
  s.doc = &src.doc;
  s.view = &src.view;
  // The file name makes this a source read from a file, the kind to which the given mode applies.
  std::snprintf(s.filename, sizeof s.filename, "%s", "BOX.QRD");
  std::vector<zreportsource*> sources{&s};
  zitemtree* tree = newnamedtreenode("");
  zfilewinitem* w = window(100, 2, 1, 0, {0, 0}, {50, 50});
  additemnode(&doc, w, tree, nullptr);
  const int given = 2;
  zwindowrun run;
  run.report = tree;
  run.sources = &sources;
  // place() does not set the flag or the mode, so the run is put together here. The run holds a
  // pointer to given, which has to outlive the call.
  run.stateflag = 1;
  run.viewstate = &given;
  const zwindowarrays arrays{winx_, oneupx_, side_, grain_, dside_};
  placereportwindows(run, arrays);
  // The mode is changed in the source's own state while the window is built, so both values have
  // to be put back afterwards.
  EXPECT_EQ(state->viewmode, 3);
  EXPECT_EQ(state->dimselection, 5);
  EXPECT_NE(child(tree, "FWIN100"), nullptr);
  ideletetree_impl(&tree);
}

}  // namespace

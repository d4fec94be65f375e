// Bill-of-material tables through the exports: the pages a number of rows
// needs and the rows laid out on each page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/lang/message.h"
#include "core/mfg/bompages.h"
#include "core/mfg/calctexts.h"
#include "core/mfg/outputrecords.h"
#include "core/model/work.h"
#include "core/model/item.h"
#include "iface/mfgoutput.h"
#include "tests/core/model/designfixture.h"

namespace {

// Checks how a bill-of-material table is split into pages and laid out, then the temporary output
// that collects finished pages. The table is built by hand from file windows and lines in section
// S. The exports count its pages, copy its row into :S:U:U1 or set page documents side by side
// under :TEMPOUTPUT, and the tests read the result back from the tree by path. The file number of
// a kind 2 window is the row number, which tells the original row from its copies.
class BomPages : public DesignTest {
 protected:
  zfilewinitem* window(zitemtree* section, int number, int kind, int file, float x0, float y0, float x1, float y1,
                       int header = 0, int footer = 0) {
    zitem* item = nullptr;
    allocitem(&item, ITEM_FILEWIN);
    zfilewinitem* w = asfilewin(item);
    w->itemnum = static_cast<uint16_t>(number);
    w->filetype = kind;
    w->filenum = file;
    w->corner1 = {x0, y0};
    w->corner2 = {x1, y1};
    w->ivals[0] = header;
    w->ivals[1] = footer;
    w->scale = 1;
    additemnode(&doc, item, section, nullptr);
    return w;
  }
  // A table 100 wide and 120 high with bands of 10 and a row of height 10:
  // a line at its foot and a window for the row's source.
  zfilewinitem table(int header, int footer) {
    zitemtree* s = addsection(doc.rootsection, "S", 100);
    zfilewinitem w = *window(s, 100, 6, 1, 0, 0, 100, 120, header, footer);
    // Bands are given in hundredths: 1000 or -1000 is a band of 10, so the row starts at 110 below
    // a header and at 120 without one. The sign does not matter here, only for the pages that keep
    // the band.
    const float top = header != 0 ? 110.0f : 120.0f;
    additemnode(&doc, line(200, 10, top - 10, 90, top - 10), s, nullptr);
    window(s, 300, 2, 1, 10, top - 9, 30, top - 1);
    addsection(s, "U", 29000);
    return w;
  }
  // The file numbers of the row windows (kind 2) below the node.
  static void rows(const zitemtree* n, std::vector<int>* out) {
    if (n == nullptr) return;
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr && n->item->type == ITEM_FILEWIN && asfilewin(n->item)->filetype == 2)
        out->push_back(asfilewin(n->item)->filenum);
      return;
    }
    rows(n->left, out);
    rows(n->right, out);
  }
};

// Both bands leave 120 - 10 - 10 = 100, or 10 rows a page, so 25 rows need 3 pages and 11 need 2.
// With the footer on the last page only, 21 rows are 11 + 10 on two pages, while 22 overrun the
// last page's 10 and need a third. No rows still give one page.
TEST_F(BomPages, PagesForTheRows) {
  struct Case {
    int header, footer, rows, pages;
  } cases[] = {
      {1000, 1000, 25, 3}, {1000, 1000, 10, 1}, {1000, 1000, 11, 2}, {1000, 1000, 0, 1},
      // The footer on the last page only: other pages hold 11 rows.
      {1000, -1000, 21, 2}, {1000, -1000, 22, 3}, {1000, -1000, 25, 3},
      // Many rows are counted without walking page by page.
      {1000, 1000, 1000000, 100000},
  };
  for (const Case& c : cases) {
    SetUp();
    table(c.header, c.footer);
    EXPECT_EQ(iGetNumBOMPages(&doc, c.rows), c.pages) << c.header << " " << c.footer << " " << c.rows;
    TearDown();
  }
  // The last pass has torn the fixture down and the test framework calls TearDown once more after
  // the body, so the state is set up again for it.
  SetUp();
}

// A lone window counts only with file number 1, and then each row takes a page of its own: 7 rows,
// 7 pages.
TEST_F(BomPages, WithoutATableOnlyAFileOneWindowCountsRows) {
  EXPECT_EQ(iGetNumBOMPages(&doc, 7), 0);
  zitemtree* s = addsection(doc.rootsection, "S", 100);
  window(s, 100, 2, 2, 0, 0, 10, 10);
  EXPECT_EQ(iGetNumBOMPages(&doc, 7), 0);
  window(s, 200, 2, 1, 0, 0, 10, 10);
  EXPECT_EQ(iGetNumBOMPages(&doc, 7), 7);
}

// The kind 6 window alone, without a row line or row window, gives the count 0, yet the adjustment
// returns 1 and leaves no message.
TEST_F(BomPages, ATableWithoutARowGivesNoPages) {
  zitemtree* s = addsection(doc.rootsection, "S", 100);
  window(s, 100, 6, 1, 0, 0, 100, 120, 1000, 1000);
  EXPECT_EQ(iGetNumBOMPages(&doc, 5), 0);
  zbompage page;
  page.doc = &doc;
  EXPECT_EQ(iAdjustBOMReportWindows(&page, 5), 1);
  EXPECT_EQ(code()[0], ' ');
}

TEST_F(BomPages, RowsAreRepeatedDownTheBody) {
  table(1000, 1000);
  zbompage page;
  page.doc = &doc;
  EXPECT_EQ(iAdjustBOMReportWindows(&page, 3), 1);
  // The row in place is row 1; rows 2 and 3 are copies one row lower each.
  zitemtree* copies = sec(":S:U:U1");
  ASSERT_NE(copies, nullptr);
  EXPECT_EQ(copies->firstnum, 15000);
  std::vector<int> all;
  rows(sec(":S"), &all);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, std::vector<int>({1, 2, 3}));
  std::vector<int> copied;
  rows(copies, &copied);
  std::sort(copied.begin(), copied.end());
  EXPECT_EQ(copied, std::vector<int>({2, 3}));
  // Copies are named by their index from the page's first row, so BOM2 is row 3, numbered 2 x 100.
  // Its foot line lies at 100 - 2 x 10 = 80.
  zitemtree* third = sec(":S:U:U1:BOM2");
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->firstnum, 200);
  EXPECT_NEAR(third->extent.ymin, 80, 0.01);
  EXPECT_EQ(iAdjustBOMReportWindows(nullptr, 3), 0);
}

TEST_F(BomPages, AHeaderOnTheFirstPageOnlyIsRemovedOnTheNextPage) {
  zfilewinitem w = table(-1000, 1000);
  zitemtree* s = sec(":S");
  // A title in the header band.
  additemnode(&doc, line(400, 10, 115, 90, 115), s, nullptr);
  // Without its header the page has 120 - 10 = 110 for rows, which holds 11 of them: 11 to 21.
  EXPECT_EQ(fillbomwindow(&doc, &w, 11, false, true, 30), 11);
  // The title and the row in place went; eleven rows hang from the top.
  zitemtree* copies = sec(":S:U:U1");
  ASSERT_NE(copies, nullptr);
  std::vector<int> copied;
  rows(copies, &copied);
  ASSERT_EQ(copied.size(), 11u);
  std::sort(copied.begin(), copied.end());
  EXPECT_EQ(copied.front(), 11);
  EXPECT_EQ(copied.back(), 21);
  zitemtree* first = sec(":S:U:U1:BOM0");
  ASSERT_NE(first, nullptr);
  EXPECT_NEAR(first->extent.ymin, 110, 0.01) << "the first row starts at the window's top";
  int lines = 0;
  // Counts the lines directly in S; the copies keep their foot lines in sections of their own,
  // which do not count here.
  foreachsectionentry(s, [&](zitemtree* n) { lines += n->kind == TREE_LEAF && n->item->type == ITEM_LINE; });
  EXPECT_EQ(lines, 0);
}

}  // namespace

namespace {

class BomOutput : public BomPages {
 protected:
  void TearDown() override {
    // Page documents are made with new, so after freedoc has released their contents the struct
    // itself must be deleted too.
    for (zdoc_tag* d : pagedocs_) {
      freedoc(d);
      delete d;
    }
    BomPages::TearDown();
  }
  // Both lines start at x = 5, so the page's extent runs from 5 to 5 + width. The fixture keeps
  // the pointer and frees it; a test must not.
  zdoc_tag* pagedoc(float width) {
    zdoc_tag* d = new zdoc_tag{};
    initdoc(d);
    d->loaded = 1;
    d->rootsection = newnamedtreenode("");
    initenviron(d, d->rootsection, &d->workenv);
    zitemtree* s = addsection(d->rootsection, "S", 100);
    additemnode(d, line(100, 5, 0, 5 + width, 0), s, nullptr);
    additemnode(d, line(200, 5, 3, 5 + width, 3), s, nullptr);
    pagedocs_.push_back(d);
    return d;
  }
  std::vector<zdoc_tag*> pagedocs_;
};

TEST_F(BomOutput, PagesStandSideBySideOneUnitApart) {
  zbompage pages[3];
  const float widths[3] = {10, 20, 5};
  for (int k = 0; k < 3; ++k) {
    pages[k].doc = pagedoc(widths[k]);
    if (k < 2) pages[k].next = &pages[k + 1];
  }
  zoutputsettings settings{};
  settings.pathmode = 3;
  settings.outputlimit = 4242;
  EXPECT_EQ(iCreateBOMTempoutput(&doc, pages, &settings, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(gwork->outputlimit, 4242);
  // The first page stays at its own left edge, 5 to 15. Each next one starts 1 past the right edge
  // before it: 15 + 1 = 16, then 16 + 20 + 1 = 37.
  const float left[3] = {5, 16, 37};
  for (int k = 0; k < 3; ++k) {
    char path[32];
    std::snprintf(path, sizeof path, ":TEMPOUTPUT:PAGE%d", k + 1);
    zitemtree* page = sec(path);
    ASSERT_NE(page, nullptr) << path;
    EXPECT_EQ(page->firstnum, 100 + k);
    EXPECT_NEAR(page->extent.xmin, left[k], 0.01) << path;
    EXPECT_NEAR(page->extent.xmax, left[k] + widths[k], 0.01) << path;
  }
  EXPECT_EQ(sec(":TEMPOUTPUT")->header->classcode, 99);
  EXPECT_EQ(sec(":TEMPOUTPUT")->firstnum, 29200);
}

// A page is copied as it stands: its sections come back by name, not as
// the tool paths of a die output.
TEST_F(BomOutput, PageKeepsItsOwnSections) {
  zbompage page;
  page.doc = pagedoc(10);
  zoutputsettings settings{};
  settings.pathmode = 3;
  EXPECT_EQ(iCreateBOMTempoutput(&doc, &page, &settings, nullptr, nullptr, nullptr, nullptr), 0);
  zitemtree* s = sec(":TEMPOUTPUT:PAGE1:S");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->firstnum, 100);
  EXPECT_EQ(sec(":TEMPOUTPUT:PAGE1:STRIP"), nullptr);
  EXPECT_NEAR(s->extent.xmax, 15, 0.01);
}

TEST_F(BomOutput, NoPagesGiveAnEmptyOutput) {
  EXPECT_EQ(iCreateBOMTempoutput(&doc, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  zitemtree* out = sec(":TEMPOUTPUT");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->left, nullptr);
  EXPECT_EQ(code()[0], ' ');
}

}  // namespace

namespace {

TEST_F(BomOutput, FillingWindowsWithoutATemporaryOutputDoesNothing) {
  // Stands for a count left by an earlier run, which the call must reset to 0 even though there is
  // no output to fill.
  gwork->report.pages = 7;
  int value = 0;
  EXPECT_EQ(iConvertBOMReportWindows(&doc, nullptr, nullptr, nullptr, nullptr, nullptr, 0, &value, 0), 0);
  EXPECT_EQ(gwork->report.pages, 0);
  EXPECT_EQ(code()[0], ' ');
  EXPECT_EQ(sec(":TEMPOUTPUT"), nullptr);
}

}  // namespace

namespace {

TEST_F(BomOutput, WindowsInsideTheTemporaryOutputAreFilledAndPagesCounted) {
  // The source: a design of one line 20 long.
  zdoc_tag src{};
  zview_tag srcview{};
  initdoc(&src);
  src.loaded = 1;
  src.rootsection = newnamedtreenode("");
  initenviron(&src, src.rootsection, &src.workenv);
  iinitview_impl(&srcview);
  zlineitem* l = newlinexy(0, 0, 20, 10);
  l->itemnum = 100;
  l->typecode = 1;
  additemnode(&src, l, src.rootsection, nullptr);
  zitemtree* out = addsection(doc.rootsection, "TEMPOUTPUT", 29200, 99);
  zitemtree* page1 = addsection(out, "PAGE1", 100);
  addsection(out, "PAGE2", 101);
  addsection(out, "PAGE4", 102);
  zitem* i = nullptr;
  allocitem(&i, ITEM_FILEWIN);
  zfilewinitem* w = asfilewin(i);
  w->itemnum = 300;
  w->filetype = 2;
  w->filenum = 1;
  w->scale = 1;
  w->corner1 = {0, 0};
  w->corner2 = {40, 40};
  additemnode(&doc, w, page1, nullptr);
  zreportsource s;
  s.doc = &src;
  s.view = &srcview;
  std::vector<zreportsource*> sources{&s};
  EXPECT_EQ(iConvertBOMReportWindows(&doc, &sources, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0), 0);
  EXPECT_EQ(gwork->report.pages, 2);  // 1 and 2; 4 follows a gap
  setcurdoc(&doc);
  setcurview(&view);
  zitemtree* fwin = sec(":TEMPOUTPUT:PAGE1:FWIN300");
  ASSERT_NE(fwin, nullptr);
  // At scale 1 the drawing keeps its width of 20; it is not stretched to the window's 40.
  EXPECT_NEAR(fwin->extent.xmax - fwin->extent.xmin, 20, 1e-4);
  EXPECT_EQ(code()[0], ' ');
  freeview(&srcview);
  freedoc(&src);
}

}  // namespace

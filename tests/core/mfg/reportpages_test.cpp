// Report pages side by side and their installation as the output section.
#include "core/mfg/mfgoutput.h"
#include "core/mfg/reportpages.h"

#include "../model/designfixture.h"

namespace {

// Builds report pages through a callback, lets stackreportpages set them side by side, and
// installs the result with placereporttree as the document's output section. Page sections are
// named after the number asked for, while their section numbers count the pages kept. Once
// installed, the pages belong to the document's tree; a stack that is not installed is freed by
// the test.
class ReportPages : public DesignTest {
 protected:
  // A page section holding one line from x0 to x1 at y 0.
  zitemtree* page(float x0, float x1) {
    zitemtree* s = newnamedtreenode("");
    additemnode(&doc, line(1, x0, 0, x1, 0), s, nullptr);
    return s;
  }
  // Looks at the section's own entries and does not descend into sections below it. -1 means that
  // no line was found.
  static float firstx(zitemtree* section) {
    float x = -1;
    foreachsectionentry(section, [&](zitemtree* n) {
      if (n->kind == TREE_LEAF && n->item != nullptr && n->item->type == ITEM_LINE) x = n->extent.xmin;
    });
    return x;
  }
};

TEST_F(ReportPages, PagesLieSideBySideAndFailedOrEmptyPagesTakeNoRoom) {
  zitemtree* pages = stackreportpages(
      4,
      [&](int n) -> zitemtree* {
        switch (n) {
          case 1: return page(0, 10);
          case 2: return nullptr;                 // failed: skipped
          case 3: return newnamedtreenode("");    // empty: does not move the next
          default: return page(5, 8);
        }
      },
      nullptr);
  placereporttree(pages);  // no output section yet: it goes below the working section
  struct want {
    const char* path;
    int number;
    float x;
  };
  // Page 1 is 10 wide, so the line of page 4 moves from 5 to 15. Page 3 has no line, hence -1.
  // Page 2 failed and gets no number, so pages 3 and 4 are numbered 2 and 3.
  for (const want& w : {want{":TEMPOUTPUT:PAGE1", 1, 0.0f}, want{":TEMPOUTPUT:PAGE3", 2, -1.0f},
                        want{":TEMPOUTPUT:PAGE4", 3, 15.0f}}) {
    zitemtree* s = sec(w.path);
    ASSERT_NE(s, nullptr) << w.path;
    EXPECT_EQ(s->firstnum, w.number) << w.path;
    EXPECT_EQ(firstx(s), w.x) << w.path;
  }
  EXPECT_EQ(sec(":TEMPOUTPUT:PAGE2"), nullptr);
  clearmsg();
}

TEST_F(ReportPages, StopEndsTheRunAndKeepsThePagesBuilt) {
  int built = 0;
  zitemtree* pages = stackreportpages(
      5,
      [&](int) -> zitemtree* {
        ++built;
        return page(0, 2);
      },
      [&] { return built == 2; });
  // Stop turns true while the second page is being finished. That page is built but not added, so
  // one section remains.
  EXPECT_EQ(built, 2);
  int sections = 0;
  foreachsectionentry(pages, [&](zitemtree* n) { sections += n->header != nullptr; });
  EXPECT_EQ(sections, 1);
  ideletetree_impl(&pages);
}

TEST_F(ReportPages, InstallReplacesTheOutputSection) {
  // The old output has a line from 0, so firstx would return 0 if its contents survived the
  // replacement.
  zitemtree* old = addsection(doc.rootsection, "TEMPOUTPUT", 29200, 99);
  addline(old, 1, 0, 0, 99, 0);
  zitemtree* pages = stackreportpages(1, [&](int) { return page(0, 4); }, nullptr);
  placereporttree(pages);
  ASSERT_TRUE(msgok());
  zitemtree* out = sec(":TEMPOUTPUT");
  ASSERT_EQ(out, pages);
  EXPECT_EQ(out->firstnum, kTempOutputNumber);
  EXPECT_EQ(out->header->classcode, kTempOutputClass);
  EXPECT_EQ(out->header->parentnode, doc.rootsection);
  EXPECT_EQ(firstx(out), -1.0f);  // the old line went with its section
  EXPECT_NE(sec(":TEMPOUTPUT:PAGE1"), nullptr);
  int outputs = 0;
  // Counts the sections directly below the root, to catch a new output put beside the old one.
  foreachsectionentry(doc.rootsection, [&](zitemtree* n) { outputs += n->header != nullptr; });
  EXPECT_EQ(outputs, 1);
}

}  // namespace

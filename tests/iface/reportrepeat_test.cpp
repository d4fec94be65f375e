// The report of several pages through the interface: what it needs from the
// document, and a page builder that is missing is not a report of no pages.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/lang/varstore.h"
#include "iface/documents.h"
#include "iface/mfgoutput.h"
#include "iface/reportrepeat.h"
#include "korvid/context.h"
#include "tests/core/model/designfixture.h"

namespace {

// Runs the report calls on a single document that is design and template at once, and checks the
// tree they leave under ":TEMPOUTPUT". The run helper covers the repeated report with its count
// and page variable; the last case calls irunreport for one page. Before a path lookup the tests
// set the current document and view again, so the lookup does not depend on what a run left
// current.
class IfaceReportRepeat : public DesignTest {
 protected:
  int run(zdoc_tag* d, const char* count, const char* pagevar) {
    char error[140] = {};
    return irunreportrepeat(d, &view, &doc, &view, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0,
                            1.0f, 1.0f, nullptr, 0, nullptr, error, count, pagevar);
  }
};

TEST_F(IfaceReportRepeat, NeedsADocumentAnOutputSectionAndAPageVariable) {
  EXPECT_EQ(run(nullptr, "2", "PG"), 0);
  EXPECT_EQ(run(&doc, "2", "PG"), 0);  // no ":TEMPOUTPUT"
  // After the two refusals no document is current, so the document and view are set by hand for
  // the variable lookup below.
  EXPECT_EQ(getcurdoc(), nullptr);
  setcurdoc(&doc);
  setcurview(&view);
  EXPECT_FALSE(varexists(&doc, "PG"));
  zitemtree* out = addsection(doc.rootsection, "TEMPOUTPUT", 29200, 99);
  addline(out, 1, 0, 0, 10, 0);
  // Document and output section are now in place, so a null and an empty variable name are each
  // refused for themselves.
  EXPECT_EQ(run(&doc, "2", nullptr), 0);
  EXPECT_EQ(run(&doc, "2", ""), 0);
  setcurdoc(&doc);
  setcurview(&view);
  // Same node as before: a refused run does not replace the output section.
  EXPECT_EQ(sec(":TEMPOUTPUT"), out);
}

TEST_F(IfaceReportRepeat, TheCountMakesWholePagesAtLeastOne) {
  // The document is its own template: each page is a copy of its tree.
  zitemtree* out = addsection(doc.rootsection, "TEMPOUTPUT", 29200, 99);
  addline(out, 1, 0, 0, 10, 0);
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  struct Case {
    const char* count;
    int pages;
  } cases[] = {{"0.5", 1}, {"2.7", 2}};
  // 0.5 would cut down to no page and is raised to 1; 2.7 cuts down to 2. The second case starts
  // from the pages the first one left.
  for (const Case& c : cases) {
    setcurdoc(&doc);
    setcurview(&view);
    EXPECT_EQ(run(&doc, c.count, "PG"), 1) << c.count;
    setcurdoc(&doc);
    setcurview(&view);
    zitemtree* pages = sec(":TEMPOUTPUT");
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->header->classcode, 99);
    char path[32];
    std::snprintf(path, sizeof path, ":TEMPOUTPUT:PAGE%d", c.pages);
    EXPECT_NE(sec(path), nullptr) << c.count;
    // One page beyond the expected last must be absent, so the count is exact: PAGE2 for "0.5",
    // PAGE3 for "2.7".
    std::snprintf(path, sizeof path, ":TEMPOUTPUT:PAGE%d", c.pages + 1);
    EXPECT_EQ(sec(path), nullptr) << c.count;
    EXPECT_TRUE(msgok());
  }
}

TEST_F(IfaceReportRepeat, OnePageReplacesTheOutputOrLeavesTheDocumentAsItWas) {
  char error[140] = {};
  auto once = [&] {
    return irunreport(&doc, &view, &doc, &view, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, 1.0f,
                      1.0f, nullptr, 0, nullptr, nullptr, error);
  };
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  // Without ":TEMPOUTPUT" the run answers 0 and explains itself in the error buffer only; the
  // message state stays clear and no output section is made.
  EXPECT_EQ(once(), 0);
  EXPECT_NE(error[0], '\0');
  EXPECT_TRUE(msgok());
  setcurdoc(&doc);
  setcurview(&view);
  EXPECT_EQ(sec(":TEMPOUTPUT"), nullptr);
  zitemtree* out = addsection(doc.rootsection, "TEMPOUTPUT", 29200, 99);
  addline(out, 1, 0, 0, 10, 0);
  EXPECT_EQ(once(), 1);
  setcurdoc(&doc);
  setcurview(&view);
  zitemtree* page = sec(":TEMPOUTPUT");
  ASSERT_NE(page, nullptr);
  // A new node stands in place of the old one but keeps its class code 99 and its number 29200.
  EXPECT_NE(page, out);
  EXPECT_EQ(page->header->classcode, 99);
  EXPECT_EQ(page->firstnum, 29200);
}

}  // namespace

// The report of several pages through the interface: what it needs from the
// document, and a page builder that is missing is not a report of no pages.
#include <gtest/gtest.h>

#include <string>

#include "core/lang/varstore.h"
#include "iface/documents.h"
#include "iface/reportrepeat.h"
#include "korvid/context.h"
#include "tests/core/model/designfixture.h"

namespace {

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
  EXPECT_EQ(getcurdoc(), nullptr);
  setcurdoc(&doc);
  setcurview(&view);
  EXPECT_FALSE(varexists(&doc, "PG"));
  zitemtree* out = addsection(doc.rootsection, "TEMPOUTPUT", 29200, 99);
  addline(out, 1, 0, 0, 10, 0);
  EXPECT_EQ(run(&doc, "2", nullptr), 0);
  EXPECT_EQ(run(&doc, "2", ""), 0);
  setcurdoc(&doc);
  setcurview(&view);
  EXPECT_EQ(sec(":TEMPOUTPUT"), out);
}

TEST_F(IfaceReportRepeat, AMissingPageBuilderLeavesTheOutputAndSaysSo) {
  zitemtree* out = addsection(doc.rootsection, "TEMPOUTPUT", 29200, 99);
  addline(out, 1, 0, 0, 10, 0);
  EXPECT_EQ(run(&doc, "3", "PG"), 0);
  EXPECT_EQ(std::string(gwork->messagecode, 6), "NOTIMP");
  clearmsg();
  setcurdoc(&doc);
  setcurview(&view);
  EXPECT_EQ(sec(":TEMPOUTPUT"), out);
  float page = 0.0f;
  ASSERT_TRUE(varexists(&doc, "PG"));
  getrealvarbyname(&doc, "PG", &page);
  EXPECT_EQ(page, 1.0f);  // the first page was being built
}

}  // namespace

// The design preview control: the section text, the one plot it holds,
// damaged files and a control with or without its window.
#include "buildpaths.h"
#include "ui/controls/docplotctrl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/kmapp.h"
#include "core/lang/message.h"
#include "korvid/docplots.h"
#include "platform/base/winmsg.h"
#include "platform/qt/dialog.h"

namespace {

namespace fs = std::filesystem;

TEST(DocPlotSections, OneEnclosingQuoteGoesAtEachEnd) {
  struct row {
    const char* in;
    const char* out;
  } rows[] = {{":", ":"},     {"\"x\"", "x"}, {"\"x", "x"},     {"x\"", "x"},
              {"\"\"", ""},   {"\"", "\""},   {":S:U", ":S:U"}, {"\"\"a\"\"", "\"a\""}};
  for (const row& r : rows) EXPECT_EQ(UnquoteSectionText(r.in), r.out) << r.in;
}

class DocPlotCtrlTest : public ::testing::Test {
 protected:
  static std::string sample() { return std::string(QB_DATA_DIR) + "/start/hatchpreview_125square.qrd"; }
  CKMApp app;
};

TEST_F(DocPlotCtrlTest, OnePlotAtATimeAndNoneAfterAFailure) {
  CDocPlotCtrl ctrl;
  EXPECT_FALSE(ctrl.OpenDesignFile("", ":", "", 1, 0));
  EXPECT_EQ(ctrl.plot, nullptr);
  ctrl.restoreOption = 1;
  ASSERT_TRUE(ctrl.OpenDesignFile(sample(), ":", "", 1, 0)) << ctrl.LastCode();
  ASSERT_NE(ctrl.plot, nullptr);
  EXPECT_NE(ctrl.plot->doc, nullptr);
  // A second open closes the first before it opens.
  ASSERT_TRUE(ctrl.OpenDesignFile(sample(), ":", "", 1, 0));
  EXPECT_NE(ctrl.plot, nullptr);
  EXPECT_FALSE(ctrl.OpenDesignFile("", ":", "", 1, 0));
  EXPECT_EQ(ctrl.plot, nullptr);
  // No window: clearing touches none.
  ctrl.ClearPlot(true);
  EXPECT_EQ(ctrl.Invalidations(), 0);

  // A damaged design is refused by the restore: no plot, a message code.
  const fs::path bad = fs::temp_directory_path() / "qb_docplot_damaged.qrd";
  std::ifstream in(sample(), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 64u);
  for (const size_t cut : {bytes.size() / 2, size_t{16}, size_t{0}}) {
    std::ofstream out(bad, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(cut));
    out << "\x01\x02garbage";
    out.close();
    EXPECT_FALSE(ctrl.OpenDesignFile(bad.string(), ":", "", 1, 0)) << cut;
    EXPECT_EQ(ctrl.plot, nullptr);
  }
  EXPECT_FALSE(ctrl.OpenDesignFile((fs::temp_directory_path() / "qb_no_such_design.qrd").string(), ":", "", 1, 0));
  EXPECT_FALSE(ctrl.LastCode().empty());
  fs::remove(bad);
  clearmsg();
}

// An exchange file's import tuning reaches its reader: a tuning file that
// does not exist fails the preview, the inch mark scales the drawing.
TEST_F(DocPlotCtrlTest, TheImportTuningGoesToTheRestore) {
  const fs::path dxf = fs::temp_directory_path() / "qb_docplot_tuning.dxf";
  {
    std::ofstream out(dxf, std::ios::binary | std::ios::trunc);
    out << "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n0\nENDSEC\n0\nEOF\n";
  }
  CDocPlotCtrl ctrl;
  ctrl.restoreOption = 1;
  ASSERT_TRUE(ctrl.OpenDesignFile(dxf.string(), ":", "", 0, 0)) << ctrl.LastCode();
  const float plain = ctrl.Extent().xmax - ctrl.Extent().xmin;
  EXPECT_NEAR(plain, 10.0f, 0.01f);
  ASSERT_TRUE(ctrl.OpenDesignFile(dxf.string(), ":", "\x02", 0, 0)) << ctrl.LastCode();
  EXPECT_NEAR(ctrl.Extent().xmax - ctrl.Extent().xmin, 254.0f, 0.1f) << "in inches";
  EXPECT_FALSE(ctrl.OpenDesignFile(dxf.string(), ":", "/qb/no/such/tuning", 0, 0));
  EXPECT_EQ(ctrl.plot, nullptr);
  EXPECT_FALSE(ctrl.LastCode().empty());
  fs::remove(dxf);
  clearmsg();
}

TEST_F(DocPlotCtrlTest, OnAStaticItPaintsAndClearingRedraws) {
  qb::desk::Dialog host(271);
  ASSERT_TRUE(host.createmodeless(nullptr));
  auto ctrl = std::make_unique<CDocPlotCtrl>();
  ASSERT_TRUE(ctrl->subclassdlgitem(5826, &host));
  ctrl->ClearPlot(true);
  EXPECT_EQ(ctrl->Invalidations(), 1) << "an empty control still redraws";
  ctrl->restoreOption = 1;
  ASSERT_TRUE(ctrl->OpenDesignFile(sample(), "\":\"", "", 1, 0));
  EXPECT_EQ(ctrl->Invalidations(), 2);
  host.showwindow(qb::kShowNormal);
  ctrl->sendmessage(qb::kMsgPaint, 0, 0);
  // Going with a plot: the plot is closed without a window call.
  EXPECT_EQ(ctrl->Invalidations(), 2);
  ctrl.reset();
  host.destroywindow();
}

}  // namespace

// The hatch command of a record and the preview that runs it on the
// sample squares.
#include "buildpaths.h"
#include "ui/props/hatchpreview.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/kmapp.h"
#include "iface/plotstyles.h"
#include "tools/loophatch.h"

namespace {

// Checks the exact text of the hatch command for several records, then the preview that opens a
// sample design and runs such a command on it. Records start from the core's defaults with a
// spacing, an angle, rule type 1 and poi 2, and single fields are changed from there. The preview
// does nothing until it is switched on; after that the factor and the size index pick the sample.
zhatchprops lines(float spacing, float angle) {
  zhatchprops r{};
  iinithatchpropdefaults(&r);
  r.wid = spacing;
  r.angl = angle;
  std::strcpy(r.ltype, "1");
  r.poi = 2;
  return r;
}

TEST(HatchCommand, TheFormsOfTheCommand) {
  CKMApp app;  // lengths and angles are written in the application's formats
  zhatchprops r = lines(3.175f, 45);
  // The float nearest 3.175 lies just below it, so two places give 3.17. The -1 argument writes
  // UPDATE after the loop, and empty offsets write no OFFSET words.
  EXPECT_EQ(BuildLoopHatchCommand(1, nullptr, nullptr, nullptr, nullptr, &r, -1, "(:S,2)", "", ""),
            "LOOPHATCH (:S,2) UPDATE WIDTH 3.17*#M AT 45.00 SCALE 1.00 TYPE 1 POI 2");
  // In inches the width is 3.175 / 25.4 = 0.125, written as 0.12. The 1 argument changes UPDATE to
  // KEEP.
  EXPECT_EQ(BuildLoopHatchCommand(25.4f, nullptr, nullptr, nullptr, nullptr, &r, 1, "(:S,2)", "0", "0"),
            "LOOPHATCH (:S,2) KEEP WIDTH 0.12*#I AT 45.00 SCALE 1.00 TYPE 1 POI 2 OFFSET 0 OFFSET2 0");
  // Each field set here adds its own words: crh with angc gives FINISH 135.00, outl 0 gives OFF,
  // bkopt gives FCMYK, and the name and stype give DESC and SUBTYPE.
  r.crh = 1;
  r.angc = 135;
  r.outl = 0;
  r.stype = 2;
  r.bkopt = 1;
  r.fcmyk[3] = 20;
  std::strcpy(r.name, "Diagonal");
  // With 0 the keyword moves in front of the loop, as KEEP FROM.
  EXPECT_EQ(BuildLoopHatchCommand(1, nullptr, nullptr, nullptr, nullptr, &r, 0, "(:S,2)", "", ""),
            "LOOPHATCH KEEP FROM (:S,2) WIDTH 3.17*#M AT 45.00 FINISH 135.00 OFF SCALE 1.00 FCMYK 0 0 0 20  DESC 'Diagonal'  "
            "TYPE 1 POI 2 SUBTYPE 2");
  zhatchprops s = lines(2, 0);
  // Without a hatch the WIDTH, AT, TYPE and POI words disappear and SCALE stays.
  s.nohat = 1;
  s.htype = 1;
  // The join and ecap values reach the command as a single number, STROKE 8.
  s.join = 1;
  s.ecap = 2;
  s.swid = 0.35277778f;
  s.cmyk[0] = 100;
  EXPECT_EQ(BuildLoopHatchCommand(1, nullptr, nullptr, nullptr, nullptr, &s, -1, "(:S,2)", "", ""),
            "LOOPHATCH (:S,2) UPDATE SCALE 1.00 STROKE 8 SWIDTH 0.3528*#M CMYK 100 0 0 0");
}

TEST(HatchPreview, SizesSamplesAndAPreviewThatIsOff) {
  EXPECT_EQ(HatchPreviewLabels(25.4f).large, "5英寸 方形");
  EXPECT_EQ(HatchPreviewLabels(25.4f).small, "1英寸 方形");
  EXPECT_EQ(HatchPreviewLabels(1).large, "125毫米 方形");
  EXPECT_EQ(HatchPreviewLabels(1).small, "25毫米 方形");
  EXPECT_EQ(HatchPreviewSample(25.4f, 0), "hatchpreview_5square.qrd");
  EXPECT_EQ(HatchPreviewSample(25.4f, 1), "hatchpreview_1square.qrd");
  EXPECT_EQ(HatchPreviewSample(1, 0), "hatchpreview_125square.qrd");
  // The size index is 0 for the large square and 1 for the small one; -1 names no sample.
  EXPECT_EQ(HatchPreviewSample(1, -1), "");
  CHatchPreview preview;
  preview.UpdatePreview(lines(3.175f, 45), 1, 1);
  EXPECT_EQ(preview.Updates(), 0) << "off: nothing opened or run";
  EXPECT_FALSE(preview.HasDocument());
  preview.ShowPreview(true);
  preview.UpdatePreview(lines(3.175f, 45), 1, -1);
  EXPECT_FALSE(preview.HasDocument()) << "a mixed size closes the plot";
  // The command is emptied too, so none is left from a plot that is closed.
  EXPECT_TRUE(preview.Command().empty());
}

TEST(HatchPreview, TheSmallMetricSquareIsHatched) {
  CKMApp app;
  CHatchPreview preview;
  preview.ShowPreview(true);
  preview.UpdatePreview(lines(3.175f, 45), 1, 1);
  EXPECT_EQ(preview.Sample(), "hatchpreview_25square.qrd");
  ASSERT_TRUE(preview.HasDocument()) << "the sample is installed in data/start";
  EXPECT_EQ(preview.Command(),
            "LOOPHATCH (:S:U:U1,2) UPDATE WIDTH 3.17*#M AT 45.00 SCALE 1.00 TYPE 1 POI 2 OFFSET 0 OFFSET2 0");
  EXPECT_TRUE(preview.Shown()) << "the command ran on the sample";
  EXPECT_TRUE(preview.Paint(200, 200));
  const std::filesystem::path out = QB_TEST_OUTPUT_DIR;
  std::filesystem::create_directories(out);
  // Leaves the sample, the command and the outcome in the output directory; no check here reads
  // them.
  std::ofstream f(out / "hatchcommand.txt");
  f << preview.Sample() << '\n' << preview.Command() << '\n' << (preview.Shown() ? "shown" : "failed") << '\n';
  // Every update starts again from the sample.
  preview.UpdatePreview(lines(0.5f, 0), 1, 0);
  EXPECT_EQ(preview.Sample(), "hatchpreview_125square.qrd");
  EXPECT_TRUE(preview.Shown());
}

}  // namespace

// File windows of report templates: fit scales, mirror tests and the
// scaled-view query.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "core/func/docvars.h"
#include "core/lang/varstore.h"
#include "core/mfg/mfgoutput.h"
#include "core/mfg/tempoutput.h"
#include "core/model/work.h"
#include "core/ws/wssave.h"
#include "tests/core/model/designfixture.h"

namespace {

class ReportWindows : public DesignTest {
 protected:
  // Builds a file window over a 100 by 100 box without margin, so a fit scale is simply 100
  // divided by the extent. The caller owns the item: a test either deletes it through a zitem
  // pointer or hands it to a section with additemnode.
  static zfilewinitem* window(int kind, int file, float scale, int rotation) {
    zitem* i = nullptr;
    allocitem(&i, ITEM_FILEWIN);
    zfilewinitem* w = asfilewin(i);
    w->filetype = kind;
    w->filenum = file;
    w->scale = scale;
    w->rotation = rotation;
    w->margin = 0;
    w->corner1 = {0, 0};
    w->corner2 = {100, 100};
    return w;
  }
};

TEST_F(ReportWindows, FitAndStandardScales) {
  const float standard[3] = {1, 2, 5};
  struct Case {
    // Scale 0 takes the plain fit and a positive scale is used as given. With -1 the fit drops to
    // the largest standard scale not above it, 4.2 to 2 and 20 to 5; a fit of 0.5 lies below them
    // all and is kept. With -2 that same 0.5 becomes the smallest standard scale, 1.
    float scale;
    float extent;  // square extent side
    float expect;
  };
  // Fits of 4.2, 0.5 and 20 against the standard scales.
  const Case cases[] = {{-1, 100 / 4.2f, 2}, {-1, 200, 0.5f}, {-1, 5, 5}, {0, 200, 0.5f}, {-2, 200, 1}, {3, 200, 3}};
  for (const Case& c : cases) {
    zfilewinitem* w = window(2, 1, c.scale, 0);
    const zsize_tag e{0, c.extent, 0, c.extent};
    // Starts at a value no case expects, so the check for 0 proves that the call writes the angle
    // even without a turn.
    float angle = 9;
    EXPECT_NEAR(windowfitscale(w, &doc, &e, standard, 3, &angle), c.expect, 1e-4f) << c.scale << " " << c.extent;
    EXPECT_EQ(angle, 0.0f);
    zitem* i = w;
    ideleteitem_impl(&i);
  }
}

// Rotation 4 turns the content only where that gives a larger fit. The 50 by 100 extent in the 200
// by 100 window fits at min(200/50, 100/100) = 1 upright and at min(200/100, 100/50) = 2 when
// turned.
TEST_F(ReportWindows, QuarterTurns) {
  zfilewinitem* w = window(2, 1, 0, 4);
  w->corner2 = {200, 100};
  const zsize_tag tall{0, 50, 0, 100};
  float angle = 0;
  EXPECT_NEAR(windowfitscale(w, &doc, &tall, nullptr, 0, &angle), 2.0f, 1e-4f);
  EXPECT_NEAR(angle, 1.5707963f, 1e-5f);
  const zsize_tag square{0, 100, 0, 100};
  w->corner2 = {100, 100};
  // Both positions fit a square equally well, and a tie stays unturned. The angle still holds the
  // quarter turn of the call before, so it must be written back to 0.
  windowfitscale(w, &doc, &square, nullptr, 0, &angle);
  EXPECT_EQ(angle, 0.0f);
  zitem* i = w;
  ideleteitem_impl(&i);
}

// Modes 5 and 6 turn the window to the design's grain, read the other way
// round while the grain is swapped.
TEST_F(ReportWindows, GrainTurns) {
  struct Case {
    int mode;
    float grain;
    int16_t swapped;
    bool turned;
  };
  // Unswapped, mode 5 stays upright for grain 2 and mode 6 for grain 1; the swap exchanges the two
  // values. Another value matches neither, so mode 6 with grain 0 turns.
  const Case cases[] = {{5, 2, 0, false}, {5, 1, 0, true}, {6, 1, 0, false}, {6, 2, 0, true},
                        {5, 1, 1, false}, {5, 2, 1, true},  {6, 2, 1, false}, {6, 0, 0, true}};
  // The flag lives in the global work area and would carry over into later tests. The loop uses
  // only EXPECT checks, which do not leave the function, so the restore at the end is reached
  // after a mismatch too.
  const int16_t saved = gwork->grainreversed;
  for (const Case& c : cases) {
    isetirealvar_impl(&doc, "GRAIN", c.grain);
    clearmsg();
    gwork->grainreversed = c.swapped;
    zfilewinitem* w = window(2, 1, 1, c.mode);
    const zsize_tag e{0, 10, 0, 10};
    float angle = 9;
    windowfitscale(w, &doc, &e, nullptr, 0, &angle);
    EXPECT_NEAR(angle, c.turned ? 1.5707963f : 0.0f, 1e-5f) << c.mode << " " << c.grain << " " << c.swapped;
    zitem* i = w;
    ideleteitem_impl(&i);
  }
  gwork->grainreversed = saved;
}

// Values are cut towards zero: -0.5 and 0.9 both become 0, where rounding down would give -1 and
// rounding to nearest would give 1. With 0 on both sides no mode mirrors; -1.5 becomes -1 and does
// mirror in mode 1.
TEST_F(ReportWindows, MirrorTruncatesTheSide) {
  isetirealvar_impl(&doc, "SIDE", -0.5f);
  isetirealvar_impl(&doc, "DSIDE", 0.9f);
  clearmsg();
  zfilewinitem* w = window(2, 1, 0, 0);
  for (int mode : {0, 1, 2, 3, 4}) {
    w->sideup = mode;
    EXPECT_EQ(windowmirrors(&doc, w), 0) << mode;
  }
  isetirealvar_impl(&doc, "SIDE", -1.5f);
  w->sideup = 1;
  EXPECT_EQ(windowmirrors(&doc, w), 1);
  zitem* i = w;
  ideleteitem_impl(&i);
}

// The file number decides, not the kind of window: the window of file 2 leaves the answer at 0,
// and one of file 1 changes it to 1 although its kind is 4.
TEST_F(ReportWindows, ScaledViewIsAWindowOfTheFirstFile) {
  zitemtree* page = addsection(doc.rootsection, "PAGE", 100);
  zfilewinitem* other = window(2, 2, 0, 0);
  other->itemnum = 100;
  additemnode(&doc, other, page, nullptr);
  EXPECT_EQ(findscaledview(&doc, nullptr, nullptr, nullptr, nullptr), 0);
  zfilewinitem* first = window(4, 1, 0, 0);
  first->itemnum = 200;
  additemnode(&doc, first, page, nullptr);
  EXPECT_EQ(findscaledview(&doc, nullptr, nullptr, nullptr, nullptr), 1);
}

TEST_F(ReportWindows, TemplatesReadFromFile) {
  // The process number in the name keeps test runs going on at the same time out of each other's
  // directory.
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("reportwin_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  zitemtree* page = addsection(doc.rootsection, "PAGE", 100);
  zfilewinitem* other = window(2, 2, 0, 0);
  other->itemnum = 100;
  additemnode(&doc, other, page, nullptr);
  const std::string second = (dir / "SECOND.QRD").string();
  ASSERT_EQ(savedesignfile(&doc, second.c_str(), 0), 1) << code();
  // A template that can be read but has no window of file 1 gives 3, which sets it apart from the
  // 0 of an unreadable one.
  EXPECT_EQ(ireportusescview_impl(second.c_str(), nullptr, nullptr, nullptr), 3);
  EXPECT_EQ(getcurdoc(), &doc);
  // The same document is saved a second time with a window of file 1 added, so the second template
  // holds both windows.
  zfilewinitem* first = window(2, 1, 0, 0);
  first->itemnum = 200;
  additemnode(&doc, first, page, nullptr);
  const std::string scaled = (dir / "SCALED.QRD").string();
  ASSERT_EQ(savedesignfile(&doc, scaled.c_str(), 0), 1) << code();
  EXPECT_EQ(ireportusescview_impl(scaled.c_str(), nullptr, nullptr, nullptr), 1);
  std::filesystem::remove_all(dir);
}

// A failed read must leave the current document and view as they were, just as a successful one
// does. A null path gives the same 0 as a path that does not exist.
TEST_F(ReportWindows, UnreadableTemplate) {
  EXPECT_EQ(ireportusescview_impl("/nonexistent/NOSUCH.QRD", nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(getcurdoc(), &doc);
  EXPECT_EQ(getcurview(), &view);
  EXPECT_EQ(ireportusescview_impl(nullptr, nullptr, nullptr, nullptr), 0);
}

}  // namespace

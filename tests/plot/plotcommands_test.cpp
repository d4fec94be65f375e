// What the plot commands ask of the plotting core: device channels by name,
// a fresh screen plot, display keywords, extents and automatic placement.
#include <filesystem>
#include <vector>

#include "buildpaths.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "korvid/docplots.h"
#include "korvid/plotcore.h"
#include "korvid/settings.h"
#include "plot/epsftuning.h"
#include "plot/extents.h"
#include "plot/plotlists.h"
#include "plot/plotoptions.h"
#include "core/model/extent.h"
#include "core/model/selfilter.h"
#include "plotfixture.h"

namespace {

// Runs single plotting-core calls against the fixture's design and view and compares the options,
// extents or devices they hand back. Commands are staged by hand: values or texts are pushed
// first, closekeyword then ends the keyword they belong to, and the call under test reads that
// state. The state and the message code outlast a call, so clearcmdstate and clearmsg separate the
// steps within a test.
class PlotCommandTest : public PlotTest {};

TEST_F(PlotCommandTest, DeviceChannelsByName) {
  for (const char* name : {"AI3PROLOGP", "AI3SETUP", "AI3TRAILER"})
    setsettingoverride(name, (std::string(QB_DATA_DIR "/") + name).c_str());
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  std::filesystem::create_directories(QB_TEST_OUTPUT_DIR);
  const std::string file = std::string(QB_TEST_OUTPUT_DIR) + "/channel.eps";
  // A file left by an earlier run would satisfy the exists check below, so it is removed first.
  std::filesystem::remove(file);
  setoutputfilename(file.c_str());
  zdevchannel* channel = nullptr;
  zoutdevice* device = nullptr;
  opendevicechannel(0, "epsf3", &channel, &device);
  ASSERT_NE(channel, nullptr) << code();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->type, kChannelEpsf);
  // The EPSF page less its margins, clipped.
  EXPECT_GT(device->extent.xmax, 1000.0f);
  EXPECT_EQ(device->flags[1], 1);
  paintsection(&doc.workenv, &filter, &device->transform);
  // Closing nulls the caller's channel pointer, but the device is a second object that needs its
  // own freeoutdevice.
  closedevicechannel(&channel);
  EXPECT_EQ(channel, nullptr);
  freeoutdevice(&device);
  EXPECT_TRUE(msgok()) << code();
  EXPECT_TRUE(std::filesystem::exists(file));
  setoutputfilename("");
  resetepsfsettings();
  // A bitmap target draws through the screen driver.
  opendevicechannel(3, "", &channel, &device);
  ASSERT_NE(device, nullptr) << code();
  EXPECT_EQ(device->type, kChannelScreen);
  closedevicechannel(&channel);
  freeoutdevice(&device);
  // Closing once more, after the channel is already closed, must not set a code.
  closedevicechannel(&channel);
  EXPECT_TRUE(msgok()) << code();
}

TEST_F(PlotCommandTest, AFreshScreenPlotCoversTheView) {
  raster(200, 100);
  // raster() sets device kind 4, so the kind under test has to be set after it.
  gwork->devicekind = 1;
  zoutdevice* device = nullptr;
  newscreenplot(&device);
  ASSERT_NE(device, nullptr);
  // 200 pixels give 58 units and 100 give 29.
  EXPECT_FLOAT_EQ(device->extent.xmax, 200 * 0.29f);
  EXPECT_FLOAT_EQ(device->extent.ymax, 100 * 0.29f);
  freeoutdevice(&device);
  setcurview(nullptr);
  newscreenplot(&device);
  EXPECT_EQ(device, nullptr);
  EXPECT_EQ(code(), "UIPNOC");
  clearmsg();
}

TEST_F(PlotCommandTest, DisplayKeywordsToggleTheViewsSettings) {
  view.plot.options.endpoints = 1;
  // ENDPT flips the 1 taken from the view to 0; with DN, arrows and decorations come on. The
  // result is a separate block: the view's own endpoints stay 1, and the caller frees what it
  // gets.
  closekeyword(KEY_ENDPT);
  closekeyword(KEY_DN);
  zplotoptions* options = nullptr;
  applystylekeys(&options);
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->endpoints, 0);
  EXPECT_EQ(options->arrows, 1);
  EXPECT_EQ(options->decorations, 1);
  EXPECT_EQ(view.plot.options.endpoints, 1);
  freeplotoptions(&options);
  EXPECT_EQ(options, nullptr);
  clearcmdstate();
  const char unknown[] = "NOSUCHSTYLE";
  // The length leaves out the terminating null: 11 characters.
  pushcmdtext(unknown, sizeof unknown - 1);
  closekeyword(KEY_STYLE);
  applystylekeys(&options);
  EXPECT_EQ(code(), "UIDSTY");
  clearmsg();
  freeplotoptions(&options);
}

// The path-label words on fresh options, and the one-up label words with
// their size (document units) and angle (degrees).
TEST_F(PlotCommandTest, PathAndLabelWordsSetTheirOptions) {
  struct Case {
    std::vector<int> keys;
    uint8_t pathlabels, fullpath;
  } cases[] = {
      {{KEY_SN}, 1, 1},
      {{KEY_LN}, 1, 0},
      {{KEY_LN, KEY_LN}, 1, 0},  // a keyword is there or not
      {{KEY_LN, KEY_SN}, 1, 1},
      {{}, 0, 0},
  };
  for (const Case& c : cases) {
    clearcmdstate();
    for (int k : c.keys) closekeyword(k);
    zplotoptions o{};
    setplotoptions(&o);
    EXPECT_EQ(o.pathlabels, c.pathlabels) << c.keys.size();
    EXPECT_EQ(o.fullpath, c.fullpath) << c.keys.size();
    EXPECT_EQ(o.decorations, c.pathlabels) << c.keys.size();
  }
  // SN again on full paths turns both off.
  clearcmdstate();
  closekeyword(KEY_SN);
  zplotoptions full{};
  full.pathlabels = full.fullpath = 1;
  setplotoptions(&full);
  EXPECT_EQ(full.pathlabels, 0);
  EXPECT_EQ(full.fullpath, 0);

  clearcmdstate();
  pushcmdvalue(2.0f);
  pushcmdvalue(90.0f);
  // The two numbers go with FNAMEs, the keyword closed right after them. INAMEs closes with none,
  // yet it sets the mode while the size still comes from FNAMEs.
  closekeyword(KEY_FNAMES);
  closekeyword(KEY_INAMES);
  zplotoptions labels{};
  setplotoptions(&labels);
  EXPECT_EQ(labels.labelmode, 2) << "INAMEs wins over FNAMEs";
  EXPECT_FLOAT_EQ(labels.labelsize, 2.0f * doc.unitscale) << "the values FNAMEs carries";
  labels = zplotoptions{};
  clearcmdstate();
  pushcmdvalue(2.0f);
  pushcmdvalue(90.0f);
  closekeyword(KEY_FNAMES);
  setplotoptions(&labels);
  EXPECT_EQ(labels.labelmode, 1);
  EXPECT_FLOAT_EQ(labels.labelsize, 2.0f * doc.unitscale);
  // 90 degrees are stored as pi/2 radians.
  EXPECT_NEAR(labels.labelangle, 1.5707964f, 1e-5f);
  clearcmdstate();
}

TEST_F(PlotCommandTest, ExtentsAndPlacement) {
  // Left unset, so the zeros below must have been written by the call although the section has no
  // items.
  zsize_tag e;
  cmdrefsextent(&doc.workenv, &filter, nullptr, nullptr, &e);
  EXPECT_EQ(e.xmin, 0.0f);
  EXPECT_EQ(e.xmax, 0.0f);
  EXPECT_EQ(e.ymax, 0.0f);
  clearmsg();
  addline(doc.rootsection, 100, 10, 20, 30, 50);
  // Offsets come first, then the matrix: x runs from 5 + 2 * 10 = 25 to 5 + 2 * 30 = 65, and y
  // ends at 2 * 50 = 100.
  const ztransform_tag twice{5, 0, 2, 0, 0, 2};
  docextent(&doc.workenv, &twice, &e);
  EXPECT_FLOAT_EQ(e.xmin, 25.0f);
  EXPECT_FLOAT_EQ(e.xmax, 65.0f);
  EXPECT_FLOAT_EQ(e.ymax, 100.0f);
  // SCAle keeps the automatic position but not the automatic scale.
  closekeyword(KEY_SCALE);
  zplotplacement p{twice, doc.rootsection, 1, 1, {0, 0}};
  autoplace(&p);
  EXPECT_EQ(p.autoposition, 1);
  EXPECT_EQ(p.autoscale, 0);
  // The offset 5 is replaced: the corner (10, 20), doubled by the kept scale, goes to (0, 0),
  // which takes offsets of -20 and -40.
  EXPECT_FLOAT_EQ(p.transform.tx, -20.0f);
  EXPECT_FLOAT_EQ(p.transform.ty, -40.0f);
}

// A design's extent takes what passes the filter: loose items by
// themselves, a sub-section as a whole by its reference.
TEST_F(PlotCommandTest, DesignExtentFollowsTheFilter) {
  zsize_tag e;
  designextent(&doc, &filter, &e);
  EXPECT_TRUE(isextentempty(&e)) << "an empty design";
  addline(addsection(doc.rootsection, "A", 101, 5), 100, 0, 0, 10, 10);
  addline(addsection(doc.rootsection, "B", 102, 50), 100, 100, 0, 200, 20);
  addline(doc.rootsection, 103, -30, 0, -20, 5);
  designextent(&doc, &filter, &e);
  // The -30 comes from the loose line, the 200 and the 20 from the line in section B.
  EXPECT_FLOAT_EQ(e.xmin, -30.0f);
  EXPECT_FLOAT_EQ(e.xmax, 200.0f);
  EXPECT_FLOAT_EQ(e.ymax, 20.0f);
  zseldata classes{};
  iinitseldata_impl(&classes);
  // Classes 0 to 10 let in section A, of class 5, and keep out B, of class 50, so ymax falls from
  // B's 20 to A's 10.
  appendselrange(&classes, SELK_CLASSES, 0, 10);
  designextent(&doc, &classes, &e);
  EXPECT_LT(e.xmax, 100.0f) << "section B fails the class block";
  EXPECT_FLOAT_EQ(e.ymax, 10.0f);
  idelseldata_impl(&classes);
}

}  // namespace

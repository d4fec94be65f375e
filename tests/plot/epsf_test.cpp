// EPSF plots: the tuning file and colour map, the arc-chain fit and a whole
// plot file, which Ghostscript must be able to render.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "buildpaths.h"
#include "core/style/rulegeom.h"
#include "core/lang/execloop.h"
#include "core/lang/message.h"
#include "core/lang/msgfile.h"
#include "core/lang/settingcmds.h"
#include "korvid/docplots.h"
#include "korvid/settings.h"
#include "plot/epsfplot.h"
#include "plot/epsftuning.h"
#include "plot/paint.h"
#include "plotfixture.h"
#include "tests/facility.h"

namespace {

namespace fs = std::filesystem;

// The directory is made on each call, which does nothing if it is already there, so a caller can
// open the returned path for writing straight away. The file itself is not created.
std::string outpath(const char* name) {
  fs::create_directories(QB_TEST_OUTPUT_DIR);
  return (fs::path(QB_TEST_OUTPUT_DIR) / name).string();
}

class EpsfTest : public PlotTest {
 protected:
  // The tuning, the colour map and the output file name are globals that outlive a test. They are
  // put back here so that the next test does not start with this one's pens or map.
  void TearDown() override {
    resetepsfsettings();
    loadcolourmaptext("", 0);
    gcolourmap = 0;
    setoutputfilename("");
    PlotTest::TearDown();
  }
  // The reset comes first so that the text is read against the defaults. Tests that call this in a
  // loop rely on it, since a pen set by one case would otherwise still be set in the next.
  static void tune(const std::string& text) {
    resetepsfsettings();
    readepsftuningtext(text.data(), text.size());
  }
};

TEST_F(EpsfTest, TuningLinesSetPensAndBadLinesAreIgnored) {
  // The pen 3 line is good. Pen 4 has two percentages instead of four, pen 5 a width that is not a
  // number, and pen 6 a percentage far out of range.
  tune(
      "pen 3 cmyk 0 100 100 0 wid 0.25\n"
      "PEN 28 CMYK 1 2 3 4 WIDTH 9\n"
      "pen 4 cmyk 1 2\n"
      "pen 5 cmyk 1 2 3 4 wid nan\n"
      "pen 6 cmyk 99999999999 0 0 0 wid 1\n"
      "margins 5 6 7 8\n");
  const zepsfpen& p3 = gepsf.pens[3];
  EXPECT_EQ(p3.cmyk[0], 0.0f);
  EXPECT_EQ(p3.cmyk[1], 100.0f);
  EXPECT_EQ(p3.cmyk[2], 100.0f);
  EXPECT_EQ(p3.cmyk[3], 0.0f);
  EXPECT_FLOAT_EQ(p3.width, 0.25f);
  // A bad line must leave its pen wholly at the defaults, black 100 and width 0.5, not half
  // changed. Pen 27 is looked at because a line for pen 28 must not land in the entry next to it.
  for (int n : {4, 5, 6, 27}) {
    EXPECT_EQ(gepsf.pens[n].cmyk[3], 100.0f) << n;
    EXPECT_FLOAT_EQ(gepsf.pens[n].width, 0.5f) << n;
  }
  // The margins line stands after the bad ones, so its fourth number arriving here shows that
  // reading goes on past a rejected line.
  EXPECT_FLOAT_EQ(gepsf.margins[3], 8.0f);
}

// Lower-case letters of a keyword may be left off, upper-case ones may not;
// the page-size flag needs all four sizes.
TEST_F(EpsfTest, TuningKeywordsNeedTheirUpperCaseLetters) {
  struct Case {
    const char* line;
    float width;       // pen 2's width afterwards
    float minwidth;
    uint8_t pageflag;
    uint8_t endofjob;
    const char* insert;
  };
  // The defaults are width 0.5, minimum width 20, both flags 0 and no insert file, so a row that
  // repeats them expects its line to be ignored. WID, widt and WIDTH pass while WI lacks a needed
  // letter and PENS has one too many. PAGESIZE with two numbers still sets the minimum width to 30
  // but leaves the flag at 0.
  for (const Case& c : {Case{"PEN 2 CMYK 0 0 0 0 WID 1", 1, 20, 0, 0, ""},
                        Case{"pen 2 cmyk 0 0 0 0 widt 2", 2, 20, 0, 0, ""},
                        Case{"PEN 2 CMYK 0 0 0 0 WIDTH 3", 3, 20, 0, 0, ""},
                        Case{"PEN 2 CMYK 0 0 0 0 WI 4", 0.5f, 20, 0, 0, ""},
                        Case{"PENS 2 CMYK 0 0 0 0 WID 4", 0.5f, 20, 0, 0, ""},
                        Case{"PAGESIZE 30 40", 0.5f, 30, 0, 0, ""},
                        Case{"pagesize 30 40 500 600", 0.5f, 30, 1, 0, ""},
                        Case{"APPEND", 0.5f, 20, 0, 0, ""},
                        Case{"appendd", 0.5f, 20, 0, 1, ""},
                        Case{"INSERT head.ps tail", 0.5f, 20, 0, 0, "head.ps"}}) {
    // The case text has no newline at its end, so this also needs the reader to accept an
    // unfinished last line.
    tune(c.line);
    EXPECT_FLOAT_EQ(gepsf.pens[2].width, c.width) << c.line;
    EXPECT_FLOAT_EQ(gepsf.minwidth, c.minwidth) << c.line;
    EXPECT_EQ(gepsf.pagesizeflag, c.pageflag) << c.line;
    EXPECT_EQ(gepsf.endofjob, c.endofjob) << c.line;
    EXPECT_STREQ(gepsf.insertfile, c.insert) << c.line;
  }
}

TEST_F(EpsfTest, ColourMapEntriesMapExactlyAndResultsStayInRange) {
  // GREENISH starts at a corner, with -0 counting as 0. BAD has three numbers and is dropped. FAR
  // starts at no corner, so the count becomes 16 corners plus 1, which is 17.
  const std::string map =
      "COLORMAP\nGREENISH -0 100 0 0 10 90 0 0\nBAD 1 2 3\nFAR 50 50 50 50 500 -80 50 50\n";
  loadcolourmaptext(map.data(), map.size());
  // The magenta corner is replaced, not joined by a second entry.
  EXPECT_EQ(colourmapcount(), 17);
  float c, m, y, k;
  mapcolour(0, 100, 0, 0, &c, &m, &y, &k);
  EXPECT_EQ(c, 10.0f);
  EXPECT_EQ(m, 90.0f);
  EXPECT_EQ(y, 0.0f);
  EXPECT_EQ(k, 0.0f);
  // FAR asks for 500 and -80 here. An exact hit on an entry is still limited to the range, giving
  // 100 and 0.
  mapcolour(50, 50, 50, 50, &c, &m, &y, &k);
  EXPECT_EQ(c, 100.0f);
  EXPECT_EQ(m, 0.0f);
  // These colours lie between the entries, so their results are worked out from several of them.
  // For example, v = 33 asks for 33, 67, 16.5 and 7.
  for (float v : {0.0f, 33.0f, 100.0f}) {
    mapcolour(v, 100 - v, v / 2, 7, &c, &m, &y, &k);
    for (float o : {c, m, y, k}) EXPECT_TRUE(o >= 0.0f && o <= 100.0f) << o;
  }
}

// A tuning file names its colour map only while the colour-map option of
// the command language (OPTion COLORMAP) is on; a name that is no plain file
// leaves the corners.
TEST_F(EpsfTest, ColourMapLinesFollowTheColourMapOption) {
  const std::string map = outpath("tune_map.txt");
  {
    // The inner block closes the stream, so the whole map is on disk before a case reads it.
    // BLUEISH is no corner and raises the count to 17, while GREENISH replaces one and leaves the
    // count alone.
    std::ofstream f(map);
    f << "COLORMAP\nGREENISH 0 100 0 0 10 90 0 0\nBLUEISH 60 20 0 0 70 20 0 0\n";
  }
  const std::string tuning = "COLORMAP " + map + "\n";
  struct Case {
    const char* option;
    std::string text;
    int count;
  };
  // The order of the cases matters, because the option keeps its state from one to the next. The
  // last case gives the option without a value straight after ON and expects the map to be left
  // out again.
  for (const Case& c : {Case{"OPTion COLORMAP OFF", tuning, 16}, Case{"OPTion COLORMAP ON", tuning, 17},
                        Case{"OPTion COLORMAP ON", "COLORMAP /dev/null\n", 16},
                        Case{"OPTion COLORMAP ON", "COLORMAP " + std::string(QB_TEST_OUTPUT_DIR) + "\n", 16},
                        Case{"OPTion COLORMAP", tuning, 16}}) {
    char message[kMsgTextSize + 1] = {};
    ASSERT_EQ(iexecommands_impl(c.option, message), 1) << c.option << ": " << message;
    tune(c.text);
    EXPECT_EQ(colourmapcount(), c.count) << c.option << " " << c.text;
    float cmyk[4];
    mapcolour(0, 100, 0, 0, &cmyk[0], &cmyk[1], &cmyk[2], &cmyk[3]);
    // With the map loaded, GREENISH turns pure magenta into cyan 10. With the corners alone the
    // colour maps to itself and cyan stays 0.
    EXPECT_EQ(cmyk[0], c.count > 16 ? 10.0f : 0.0f) << c.text;
  }
}

TEST_F(EpsfTest, SmoothArcChainsBecomeOneCurve) {
  // Two arcs of radius 20 meeting tangentially fit one cubic; a 20 degree
  // corner between them does not.
  auto arc = [](float cx, float cy, float a0, float a1) {
    // The item is made from its end points alone, so the fields that turn it into an arc are
    // filled in by hand and must agree with those points. The sweep keeps its sign, while the
    // length is the radius times the size of the sweep.
    zlineitem* l = newlinexy(cx + 20 * std::cos(a0), cy + 20 * std::sin(a0), cx + 20 * std::cos(a1),
                             cy + 20 * std::sin(a1));
    l->geom.radius = 20;
    l->geom.centrex = cx;
    l->geom.centrey = cy;
    l->geom.sweep = a1 - a0;
    l->geom.length = 20 * std::fabs(a1 - a0);
    return static_cast<zitem*>(l);
  };
  const float d = static_cast<float>(M_PI) / 180;
  zitem* smooth = arc(0, 0, 0, 20 * d);
  smooth->next = arc(0, 0, 20 * d, 40 * d);
  zcoord_tag p1, p2, p3;
  // The third point is the end of the whole chain, at 40 degrees on the circle, so its x is 20 *
  // cos 40, about 15.32, and not the joint at 20 degrees.
  EXPECT_TRUE(fitarcchain(smooth, &p1, &p2, &p3));
  EXPECT_NEAR(p3.x, 20 * std::cos(40 * d), 1e-3);
  zitem* corner = arc(0, 0, 0, 20 * d);
  // The second arc turns 20 degrees away at the joint.
  const zcoord_tag j{20 * std::cos(20 * d), 20 * std::sin(20 * d)};
  // The second centre is placed so that its arc starts exactly at the joint. The first arc arrives
  // there heading 20 + 90 = 110 degrees and the second leaves at 40 + 90 = 130, so the positions
  // meet and only the direction breaks.
  const float off = 40 * d;
  corner->next = arc(j.x - 20 * std::cos(off), j.y - 20 * std::sin(off), off, off + 20 * d);
  EXPECT_FALSE(fitarcchain(corner, &p1, &p2, &p3));
  idelitemlist_impl(&smooth);
  idelitemlist_impl(&corner);
}

TEST_F(EpsfTest, APlotFileHoldsOnePathInTheTunedPenAndRenders) {
  for (const char* name : {"AI3PROLOGP", "AI3SETUP", "AI3TRAILER"})
    setsettingoverride(name, (std::string(QB_DATA_DIR "/") + name).c_str());
  const std::string tunefile = outpath("TUNE.EPSF1");
  { std::ofstream(tunefile) << "pen 1 cmyk 0 100 100 0 wid 0.25\n"; }
  setsettingoverride("TUNE.EPSF1", tunefile.c_str());
  // The second line starts where the first ends, at (100, 0), so both can go into one path: one
  // move and two line operators.
  addline(doc.rootsection, 100, 0, 0, 100, 0);
  addline(doc.rootsection, 200, 100, 0, 100, 50);
  // Rule 215 shows on the screen only.
  additemnode(&doc, line(300, 0, 20, 50, 20, 215), doc.rootsection, nullptr);
  const std::string file = outpath("twolines.eps");
  // A plot left by an earlier run is removed, so the checks below cannot pass on old output.
  fs::remove(file);
  setoutputfilename(file.c_str());
  zoutdevice* ch = nullptr;
  openoutdevice(kChannelEpsf, "EPSF1", &ch, nullptr);
  ASSERT_NE(ch, nullptr) << code();
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  paintsection(&view, ch, doc.workenv, &filter, true, nullptr, &identity, nullptr, nullptr, false);
  EXPECT_TRUE(msgok()) << code();
  // The device is closed before the file is read, so that the plot is complete on disk.
  closeoutdevice(&ch);
  freeoutdevice(&ch);
  EXPECT_TRUE(msgok()) << code();
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "%!Plenor PostScript(R) Plotter Output");
  int moves = 0, lines = 0, magenta = 0;
  std::stringstream all;
  all << line << '\n';
  while (std::getline(in, line)) {
    all << line << '\n';
    // The length test has to come first: on a line shorter than two characters, size() - 2 would
    // wrap round and compare() would throw.
    if (line.size() > 2 && line.compare(line.size() - 2, 2, " m") == 0) ++moves;
    if (line.size() > 2 && line.compare(line.size() - 2, 2, " L") == 0) ++lines;
    // The tuning file gives percentages and the plot holds fractions, so 0 100 100 0 becomes 0.00
    // 1.00 1.00 0.00.
    if (line == "0.00 1.00 1.00 0.00 K") ++magenta;
  }
  // The line in rule 215 starts at (0, 20), away from the other two, so if it were plotted it
  // would need a second move.
  EXPECT_EQ(moves, 1) << all.str();
  EXPECT_EQ(lines, 2) << all.str();
  EXPECT_EQ(magenta, 1) << all.str();
  // The checks on the text of the plot stand above this line, so they run even where gs is not
  // installed.
  QB_NEED(std::system("command -v gs > /dev/null 2>&1") == 0, "Ghostscript (gs)");
  const std::string png = outpath("twolines.png");
  fs::remove(png);
  const std::string run = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r36 -sOutputFile=" + png + " " + file +
                          " > " + outpath("gs.log") + " 2>&1";
  EXPECT_EQ(std::system(run.c_str()), 0);
  EXPECT_TRUE(fs::exists(png));
  // Both output streams of gs went into this log. An error in the PostScript is reported there by
  // name, so the text is searched as well as the exit status.
  std::ifstream log(outpath("gs.log"));
  std::string errors((std::istreambuf_iterator<char>(log)), {});
  EXPECT_EQ(errors.find("Error"), std::string::npos) << errors;
}

}  // namespace

// The lists a group section hands over: the solid-fill list filled as one
// area, the hatch list stroked in the hatch style of the group's class.
#include "plot/plotlists.h"

#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "korvid/screendraw.h"
#include "plot/plotstate.h"
#include "plotfixture.h"

namespace {

class PlotListTest : public PlotTest {
 protected:
  // The square from (10, 10) to (30, 30) of four lines of the rule type.
  static zitem* square(int16_t rule) {
    const float c[5][2] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}, {10, 10}};
    zitem* list = nullptr;
    for (int i = 3; i >= 0; --i) {
      zitem* l = line(100 + i, c[i][0], c[i][1], c[i + 1][0], c[i + 1][1], rule);
      l->next = list;
      list = l;
    }
    return list;
  }
};

// A fill list that is only rule-99 lines is dropped and fills nothing; a
// square of cuts fills its inside. Either way the list is taken.
TEST_F(PlotListTest, AFillListOfRule99LinesFillsNothing) {
  for (const int16_t rule : {int16_t{99}, int16_t{1}}) {
    raster(40, 40);
    zitem* list = square(rule);
    plotfilllist(&doc, &view, viewchannel(&view), 0, nullptr, &list);
    flushpolyline();
    EXPECT_EQ(list, nullptr);
    EXPECT_TRUE(msgok()) << code();
    EXPECT_EQ(dark(20, 20), rule == 1) << rule;
    if (rule == 99) {
      EXPECT_EQ(darkpixels(), 0);
    }
  }
  for (const bool fill : {true, false}) {
    zitem* list = square(1);
    if (fill) plotfilllist(&doc, &view, nullptr, 0, nullptr, &list);
    else plothatchlist(&doc, &view, nullptr, 0, nullptr, 14, 1.0f, &list);
    EXPECT_EQ(list, nullptr) << "taken without a channel too";
  }
}

// A hatch group of class 14 strokes in its width (style 0, end cap 1); one
// of class 10 keeps the thin current line; rule type 215 never shows.
TEST_F(PlotListTest, TheHatchStyleFollowsTheClass) {
  for (const int klass : {14, 10}) {
    raster(40, 40);
    zitem* list = line(100, 5, 20, 35, 20, 1);
    list->next = line(101, 5, 5, 35, 5, 215);
    plothatchlist(&doc, &view, viewchannel(&view), 0, nullptr, klass, 5.0f, &list);
    flushpolyline();
    EXPECT_EQ(list, nullptr);
    EXPECT_TRUE(msgok()) << code();
    EXPECT_TRUE(dark(20, 20)) << klass;
    EXPECT_EQ(dark(20, 22), klass == 14) << klass;
    EXPECT_EQ(dark(37, 20), klass == 14) << "the end cap reaches past the end";
    for (int32_t x = 0; x < 40; ++x) EXPECT_FALSE(dark(x, 5)) << klass << " " << x;
  }
}

}  // namespace

#include <cstring>

#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/plotstyles.h"
#include "plot/plotoptions.h"

namespace {

// Without STYle a PLOt takes the view's plot style, looked up as a named
// one: an unknown name gives "UIDSTY", and a code already set looks
// nothing up.
TEST_F(PlotListTest, APlotWithoutStyleTakesTheViewsStyle) {
  zplotstyle* style = nullptr;
  inewplotstyle_impl("View pens", &style);
  imergeuserplotstyle_impl(style);
  const int16_t verb = gwork->parsedcmd.cmdcode;
  struct {
    const char* name;
    const char* before;
    bool found;
    const char* after;
  } cases[] = {
      {"VIEW PENS", "      ", true, "      "},
      {"NO SUCH PENS", "      ", false, "UIDSTY"},
      {"VIEW PENS", "UFAINC", false, "UFAINC"},
  };
  for (const auto& c : cases) {
    clearcmdstate();
    gwork->parsedcmd.cmdcode = VERB_PLOT;
    std::snprintf(view.stylename, sizeof view.stylename, "%s", c.name);
    clearmsg();
    if (std::strcmp(c.before, "      ") != 0) setmsg(c.before);
    zplotoptions o{};
    setplotoptions(&o);
    EXPECT_EQ(o.style != nullptr, c.found) << c.name << " " << c.before;
    EXPECT_EQ(code(), c.after) << c.name << " " << c.before;
    clearmsg();
  }
  gwork->parsedcmd.cmdcode = verb;
  view.stylename[0] = '\0';
  clearcmdstate();
  ideleteuserplotstyle_impl(&style);
}

}  // namespace

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "buildpaths.h"
#include "korvid/docplots.h"
#include "korvid/settings.h"
#include "plot/channels.h"
#include "plot/epsfplot.h"
#include "plot/epsftuning.h"
#include "plot/itemdraw.h"

namespace {

// On an EPSF plot a hatch starts with the solid dash however the last line
// was dashed, and a dashed line after it is dashed again.
TEST_F(PlotListTest, AnEpsfHatchIsSolidAndTheNextDashIsWrittenAgain) {
  for (const char* name : {"AI3PROLOGP", "AI3SETUP", "AI3TRAILER"})
    setsettingoverride(name, (std::string(QB_DATA_DIR "/") + name).c_str());
  std::filesystem::create_directories(QB_TEST_OUTPUT_DIR);
  const std::string file = std::string(QB_TEST_OUTPUT_DIR) + "/hatch.eps";
  std::filesystem::remove(file);
  setoutputfilename(file.c_str());
  zoutdevice* ch = nullptr;
  openoutdevice(kChannelEpsf, "EPSF1", &ch, nullptr);
  ASSERT_NE(ch, nullptr) << code();
  char description[261];
  openepsfoutput(file.c_str(), true, description);
  const zsize_tag page{0, 100, 0, 100};
  writeepsfplot("EPSF1", description, &page);
  gplot.epsfoutput = 1;
  zitem* dashed = line(100, 0, 0, 50, 0, 1);
  plotitembytype(&doc, &view, ch, nullptr, false, dashed, 101, nullptr);
  zitem* list = line(101, 0, 10, 50, 10, 1);
  plothatchlist(&doc, &view, ch, 0, nullptr, 10, 0.0f, &list);
  dashed = line(102, 0, 20, 50, 20, 1);
  plotitembytype(&doc, &view, ch, nullptr, false, dashed, 101, nullptr);
  closeoutdevice(&ch);
  freeoutdevice(&ch);
  EXPECT_TRUE(msgok()) << code();
  setoutputfilename("");
  resetepsfsettings();
  std::ifstream in(file);
  std::stringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  // The dashes the plot sets after its header.
  std::vector<std::string> dashes;
  std::istringstream lines(text);
  for (std::string l; std::getline(lines, l);)
    if (!l.empty() && l[0] == '[' && l.size() > 2 && l.compare(l.size() - 2, 2, " d") == 0) dashes.push_back(l);
  ASSERT_GE(dashes.size(), 3u) << text;
  dashes.resize(3);  // the trailer's own follows
  EXPECT_EQ(dashes, (std::vector<std::string>{"[ 5 2 ]0 d", "[]0 d", "[ 5 2 ]0 d"})) << text;
}

}  // namespace

// The corners of the scroll window: drawing coordinates, terminal cells, and
// the window's own coordinates back through the view's display transform.
#include <gtest/gtest.h>

#include <cstring>

#include "core/model/terminal.h"
#include "core/model/view.h"
#include "exprfixture.h"
#include "korvid/context.h"
#include "korvid/screendraw.h"

namespace {

class WindowCorners : public ExprDocTest {
 protected:
  void SetUp() override {
    ExprDocTest::SetUp();
    iinitview_impl(&view_);
    zscreenstate* s = viewscreenstate(&view_);
    s->wnd.visxmin = 10.0f;
    s->wnd.visxmax = 110.0f;
    s->wnd.visymin = 20.0f;
    s->wnd.visymax = 70.0f;
    setcurview(&view_);
    doc_.unitscale = 1.0f;
  }
  void TearDown() override {
    setcurview(nullptr);
    freeview(&view_);
    ExprDocTest::TearDown();
  }
  zview_tag view_{};
};

TEST_F(WindowCorners, DrawingCoordinatesAndTheWindowsOwn) {
  EXPECT_FLOAT_EQ(real("WLEFt(SCR)"), 10.0f) << failed_;
  EXPECT_FLOAT_EQ(real("WTOP(SCR)"), 70.0f) << failed_;
  // A window of its own only while the design is shown.
  doc_.displayed = 0;
  EXPECT_TRUE(std::isnan(real("WLEFt(SCR,Workspace)")));
  EXPECT_EQ(failed_.substr(0, 6), "UIPNOC");
  doc_.displayed = 1;
  // Twice the size and moved by (4, 6): the corner maps back.
  view_.disptrans1 = ztransform_tag{4.0f, 6.0f, 2.0f, 0.0f, 0.0f, 2.0f};
  EXPECT_FLOAT_EQ(real("WLEFt(SCR,Workspace)"), 3.0f) << failed_;
  EXPECT_FLOAT_EQ(real("WBOTtom(SCR,Workspace)"), 7.0f) << failed_;
  EXPECT_FLOAT_EQ(real("WRIGht(SCR,Workspace)"), 53.0f) << failed_;
  // A quarter turn: x' = -y, y' = x.
  view_.disptrans1 = ztransform_tag{0.0f, 0.0f, 0.0f, -1.0f, 1.0f, 0.0f};
  EXPECT_FLOAT_EQ(real("WLEFt(SCR,Workspace)"), 20.0f) << failed_;
  EXPECT_FLOAT_EQ(real("WBOTtom(SCR,Workspace)"), -10.0f) << failed_;
  // A transform that flattens everything has no way back.
  view_.disptrans1 = ztransform_tag{0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  EXPECT_TRUE(std::isnan(real("WLEFt(SCR,Workspace)")));
  EXPECT_EQ(failed_.substr(0, 6), "UIDIVZ");
  doc_.displayed = 0;
}

// Full process variable names from abbreviations: a name must go on with a
// blank or a lower-case letter after the word, so a word naming one entry
// of a numbered family does not reach a longer one.
class SystemNames : public ExprDocTest {};

TEST_F(SystemNames, AbbreviatedProcessVariableNames) {
  struct Case {
    const char* given;
    const char* full;
  } cases[] = {
      {"#sec$", "#Section$"}, {"x", "#X"},          {"LASER1", "#LASER1"}, {"#laser10", "#LASER10"},
      {"SCROUT", "#SCROUT"},  {"scr", "#SCRoll"},   {"BLI$", "#BLInk$"},   {"SC", ""},
      {"qqqqq", ""},          {"#", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(text(std::string("INTSYSVAR('") + c.given + "')"), c.full) << c.given << " " << failed_;
}

// The entries of the current command menu, counted from 1 up to the next
// free one.
TEST_F(SystemNames, CommandMenuTexts) {
  const zterminal saved = gterminal;
  gterminal.menucount = 0;
  EXPECT_EQ(text("MTEXT(1)"), "") << failed_;
  text("MTEXT(0)");
  EXPECT_EQ(failed_.substr(0, 6), "UIDROW");
  std::memcpy(gterminal.menus[1].name, "FIRST", 5);
  gterminal.menus[1].length = 5;
  std::memcpy(gterminal.menus[2].name, "SECOND", 6);
  gterminal.menus[2].length = 6;
  gterminal.menucount = 3;
  EXPECT_EQ(text("MTEXT(1)"), "FIRST") << failed_;
  EXPECT_EQ(text("MTEXT(2)"), "SECOND") << failed_;
  EXPECT_EQ(text("MTEXT(3)"), "") << failed_;
  text("MTEXT(4)");
  EXPECT_EQ(failed_.substr(0, 6), "UIDROW");
  gterminal = saved;
}

}  // namespace

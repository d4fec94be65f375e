/*
 * Checks how menus are set up and brought to their current form: length-width-depth and board
 * menus made from nothing, old command texts split into separate variables, plot texts given a
 * file name, and a standard's variables copied from a saved design. The tests run on the loaded
 * document of StdFormTest and use its helpers to write the starting variables and read the
 * results.
 */
#include "core/func/stdmenusetup.h"

#include <gtest/gtest.h>

#include <string>

#include "core/func/stdmenus.h"
#include "stdformfixture.h"

namespace {

using StdMenuSetupTest = StdFormTest;

// The mode picks the entries: 0 makes L, W and D, 1 leaves out the depth, and 2 adds DSEC and
// names the two depths DepthA and DepthB.
TEST_F(StdMenuSetupTest, LwdMenusByModeAreMadeOnce) {
  struct Case {
    int mode;
    std::vector<std::string> names;
    const char* depth;
  } cases[] = {{0, {"L", "W", "D"}, "Depth"}, {1, {"L", "W"}, ""}, {2, {"L", "W", "D", "DSEC"}, "DepthA"}};
  for (const Case& c : cases) {
    // Needed between cases, because the setup call leaves a menu that already has variables alone.
    deletevarbyname(&doc_, "STDV.M1.");
    // The design variable outlives the deleted menu, so it gets a value other than 0 to make the
    // reset visible.
    setreal("L", 12);
    iinitvqlwdmenu_impl(&doc_, 1, c.mode);
    iinitvqlwdmenu_impl(&doc_, 1, c.mode);  // the second call finds variables and does nothing
    ASSERT_EQ(realof("STDV.M1.NVAR"), static_cast<float>(c.names.size())) << c.mode;
    for (size_t i = 0; i < c.names.size(); ++i)
      EXPECT_EQ(textof(var(1, static_cast<int>(i) + 1) + "VAR$"), c.names[i]) << c.mode;
    EXPECT_EQ(realof("L"), 0.0f);  // LWD values start at 0
    EXPECT_EQ(textof(var(1, 1) + "CHECK$"), "L>0");
    if (c.names.size() > 2) {
      EXPECT_EQ(textof(var(1, 3) + "DESC$"), c.depth);
    }
    if (c.names.size() > 3) {
      EXPECT_EQ(textof(var(1, 4) + "DESC$"), "DepthB");
    }
  }
  EXPECT_TRUE(msgok());
}

TEST_F(StdMenuSetupTest, BoardMenuKeepsTheBoardValues) {
  // Set before the menu exists: unlike the length and width values, a board value already present
  // must survive the setup.
  setreal("CAL", 0.45f);
  iinitvqboardtablemenu_impl(&doc_, 1);
  EXPECT_EQ(textof("STDV.M1.EXE$"), "UTBFTMEN");
  EXPECT_EQ(textof("STDV.M1.TIT$"), "Board selection");
  EXPECT_EQ(realof("STDV.M1.NVAR"), 6.0f);
  EXPECT_EQ(textof(var(1, 6) + "VAR$"), "SRRV");
  EXPECT_FLOAT_EQ(realof("CAL"), 0.45f);
  EXPECT_EQ(getvqmenukind(&doc_, 1), kStdMenuBoard);
}

TEST_F(StdMenuSetupTest, OldMenusBecomeTheCurrentForm) {
  menus(3);
  // The parts of this line end up in separate places: PLOTS.QRD in PLFIL$, SIDE in PLOT$ as
  // ":SIDE", and the closing 2 as the mode, which gives the menu four variables.
  settext(menu(1) + "EXE$", "EXE GETLWD 'FILE PLOTS.QRD ITEM SIDE' 'Sizes' 0 2");
  settext(menu(2) + "EXE$", "utbftmen");
  // Both entries carry the same form text, yet only SW1 is rewritten to a LIBRARY call with its
  // four numbers kept. The variable's name decides, so XX stays as it was.
  addvar(3, 1, "SW1", "EXE LIBNSS A B 10 20 30 40");
  addvar(3, 2, "XX", "EXE LIBNSS A B 10 20 30 40");
  settext(menu(3) + "PLOT$", "FRONT");
  settext("STDV.PLFIL$", "");
  iresolveoldstdvmenus_impl(&doc_, "OWN.QRD");
  EXPECT_EQ(textof(menu(1) + "PLFIL$"), "PLOTS.QRD");
  EXPECT_EQ(textof(menu(1) + "PLOT$"), ":SIDE");
  EXPECT_EQ(realof(menu(1) + "NVAR"), 4.0f);  // mode 2
  EXPECT_EQ(textof(var(2, 1) + "VAR$"), "CAL");
  EXPECT_EQ(textof(var(3, 1) + "FORM$"), "LIBRARY(LIBSW3.TXT, 10, 20, 30, 40)");
  EXPECT_EQ(textof(var(3, 2) + "FORM$"), "EXE LIBNSS A B 10 20 30 40");
  EXPECT_EQ(textof(menu(3) + "PLFIL$"), "OWN.QRD");
  EXPECT_EQ(textof(menu(3) + "ITEM$"), "FRONT");
  EXPECT_FALSE(has(menu(3) + "PLOT$"));
  char text[kStdPlotPartSize];
  int flag = 0, mode = 0;
  iVQMenuParseLWDCommandLine_impl(&doc_, 1, text, &flag, &mode);
  EXPECT_STREQ(text, "SIZES");
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(mode, 2);
  // No quoted text and no numbers follow here, so the parser has to fill in an empty text, flag 1
  // and mode 0 itself.
  settext(menu(1) + "EXE$", "EXE GETLWD X");
  iVQMenuParseLWDCommandLine_impl(&doc_, 1, text, &flag, &mode);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(mode, 0);
}

TEST_F(StdMenuSetupTest, RadioPlotsOfTheOwnFileGetItsName) {
  menus(1);
  settext(menu(1) + "EXE$", "RADIO");
  setreal(menu(1) + "NRST", 2);
  define(menu(1) + "RAD1.");
  define(menu(1) + "RAD2.");
  // '~' stands for the document's own file and is replaced by the name passed in. The second text
  // also shows "fil" written out as FILE and panel turned into :PANEL, while TCASE1 gets no colon.
  settext(menu(1) + "RAD1.PLT$", "FILE '~' SEC TCASE1");
  settext(menu(1) + "RAD2.PLT$", "fil '~' SEC panel");
  iadjuststdvdocplotnames_impl(&doc_, "BOX.QRD");
  EXPECT_EQ(textof(menu(1) + "RAD1.PLT$"), "FILE 'BOX.QRD' SEC TCASE1");
  EXPECT_EQ(textof(menu(1) + "RAD2.PLT$"), "FILE 'BOX.QRD' SEC :PANEL");
  char file[kStdPlotFileSize], section[kStdPlotPartSize], item[kStdPlotPartSize], text[kStdPlotTextSize];
  // The text names an item and no section, so reading it back must leave the section empty.
  isetvqradiodocplot_impl(&doc_, 1, 1, "FILE 'A.QRD' ITEM 3");
  igetvqradiodocplot_impl(&doc_, 1, 1, file, section, item, text);
  EXPECT_STREQ(file, "A.QRD");
  EXPECT_STREQ(item, "3");
  EXPECT_STREQ(section, "");
}

TEST_F(StdMenuSetupTest, AStandardsVariablesAreCopiedFromItsFile) {
  zdoc_tag src{};
  iinitdoc_impl(&src);
  src.loaded = 1;
  for (const char* n : {"STDV.", "CFN.", "DMS."}) definevarbyname(&src, n);
  setrealvarbyname(&src, "STDV.NMEN", 2);
  // The record exists in the source but counts no dimension sets, so DMS. must not appear in the
  // target.
  setrealvarbyname(&src, "DMS.NDMS", 0);
  settextvarbyname(&src, "CFN$", "BOX1");
  // ZMN is 2 while only ZM1$ is set; the copy must not invent a ZM2$.
  setrealvarbyname(&src, "ZMN", 2);
  settextvarbyname(&src, "ZM1$", "first");
  setrealvarbyname(&src, "ZTS1", 4);
  clearmsg();
  const std::string path = save(&src, "STD.QRD");
  // Freed before the copy, so the values can only come from the saved file. The document itself is
  // a local variable and needs no delete.
  freedoc(&src);
  settext("CFN$", "OLD");
  icopystandardvars_impl(&doc_, path.c_str());
  EXPECT_EQ(realof("STDV.NMEN"), 2.0f);
  EXPECT_EQ(textof("CFN$"), "BOX1");
  EXPECT_EQ(textof("ZM1$"), "first");
  EXPECT_FALSE(has("ZM2$"));
  EXPECT_EQ(realof("ZTS1"), 4.0f);
  EXPECT_FALSE(has("DMS."));  // fewer than one dimension set
  EXPECT_TRUE(msgok());
}

}  // namespace

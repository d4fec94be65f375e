// OPTion, UNIts, RERUN, LDEfault, INPut, MAP, POINTSEL, SNAPPOINT and
// PICKUP.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "commandfixture.h"
#include "core/lang/settingcmds.h"
#include "core/model/item.h"
#include "core/model/view.h"

namespace {

// Gives each command test a current view, since several of these settings are stored in the view
// and not in the document.
class SettingCommands : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    iinitview_impl(&view_);
    setcurview(&view_);
  }
  // The current view is unset before it is freed, so no global keeps pointing at it. The switches
  // and input devices cleared here live in globals that outlast the test; an OPTion ON left set
  // would reach the next one. The base class goes last.
  void TearDown() override {
    setcurview(nullptr);
    freeview(&view_);
    gwork->beep = 0;
    gconsoleswitches.seedcursor = gconsoleswitches.menucursor = gconsoleswitches.multiplot = 0;
    gwork->menulevel = 0;
    gwork->execlevels[0].inputdevice = 0;
    gwork->execlevels[0].defaultinputdevice = 0;
    for (const std::string& f : files_) std::remove(f.c_str());
    CommandTest::TearDown();
  }
  // The process id and the count of files made so far keep names apart between parallel runs and
  // within one test. Binary mode writes the newlines as given, and the temporary stream closes at
  // the end of the statement, so the text is on disk before a command reads it.
  std::string mapfile(const std::string& text) {
    std::string name = ::testing::TempDir() + "map_" + std::to_string(getpid()) + "_" +
                       std::to_string(files_.size()) + ".txt";
    std::ofstream(name, std::ios::binary) << text;
    files_.push_back(name);
    return name;
  }
  // Walks the slot's linked list; in these tests slot 0 is the keyboard map and slot 3 the
  // secondary map of the cursor.
  static int records(int slot) {
    int n = 0;
    for (const zmaprecord* r = gconsoleswitches.maps[slot]; r != nullptr; r = r->next) ++n;
    return n;
  }
  zview_tag view_{};
  std::vector<std::string> files_;
};

// The order counts, because the tests compare the whole listing at once.
const std::vector<std::string> kListed = {
    "Automatic bridging (BRIDGES)",       "Automatic plot following (FOLLOW)", "Current position following (CP)",
    "Origin position following (ORIGIN)", "Beep (BEEP)",                       "Plot complement (COMP)",
    "Seed menu cursor (SEED)",            "Menu graphics cursor (CURSOR)",     "Fill for graphics (FILL)"};

std::vector<std::string> listing(const char* state) {
  std::vector<std::string> out;
  for (const std::string& s : kListed) out.push_back(s + state);
  return out;
}

// A bare ON or OFF touches only the nine listed options. quickmode is set to 1 beforehand so that
// the check after OFF-by-name below can see it fall, and newoverlayok must stay 0 after ON.
TEST_F(SettingCommands, OptionListingAndSwitches) {
  view_.quickmode = 1;
  ASSERT_EQ(exec("OPTion ON;OPTion"), "      ");
  EXPECT_EQ(textlines(), listing(" is ON."));
  EXPECT_EQ(view_.quickmode, 1);  // not one of the nine
  EXPECT_EQ(doc_.newoverlayok, 0);
  EXPECT_EQ(view_.cpoption, 1);
  ASSERT_EQ(exec("OPTion OFF;OPTion"), "      ");
  EXPECT_EQ(textlines(), listing(" is OFF."));
  // A named option without a text is switched off instead of shown.
  ASSERT_EQ(exec("OPTion QUIck"), "      ");
  EXPECT_EQ(view_.quickmode, 0);
  EXPECT_EQ(textlines(), std::vector<std::string>{});
  // Unlike QUIck, these two have a text: named alone they report their state and do not change it,
  // so BMPGRAPH shows the ON set just before.
  ASSERT_EQ(exec("OPTion BMPGRAPH ON;OPTion BMPGRAPH;OPTion NEWOLAY"), "      ");
  EXPECT_EQ(textlines(), (std::vector<std::string>{
                             "Graphics in image (BMPGRAPH) is ON.",
                             "Disable error for NEW/SEC [standard overlay] (NEWOLAY) is OFF."}));
  ASSERT_EQ(exec("OPTion PLOtfit ON;OPTion BEEp ON"), "      ");
  EXPECT_EQ(gwork->beep, 1);
}

// The point tolerance is divided by the unit scale: 0.005 in metric becomes 0.005 / 25.4, about
// 0.0002, in inches.
TEST_F(SettingCommands, UnitsAndTheirTolerance) {
  ASSERT_EQ(exec("UNIts I"), "      ");
  EXPECT_EQ(lines(), (std::vector<std::string>{"Current input is in inches.", ""}));
  EXPECT_FLOAT_EQ(doc_.unitscale, 25.4f);
  EXPECT_FLOAT_EQ(doc_.pointtol, 0.005f / 25.4f);
  ASSERT_EQ(exec("UNIts M"), "      ");
  EXPECT_EQ(lines(), (std::vector<std::string>{"Current input is in metric.", ""}));
  EXPECT_FLOAT_EQ(doc_.pointtol, 0.005f);
  // Silent while a menu is current, but a plain UNIts still shows.
  gwork->menulevel = 1;
  ASSERT_EQ(exec("UNIts I"), "      ");
  EXPECT_EQ(lines(), std::vector<std::string>{});
  EXPECT_FLOAT_EQ(doc_.unitscale, 25.4f);
  ASSERT_EQ(exec("UNIts"), "      ");
  EXPECT_EQ(textlines(), std::vector<std::string>{"Current input is in inches."});
}

TEST_F(SettingCommands, RerunAndLineDefaults) {
  ASSERT_EQ(exec("RERUN 1;RERUN"), "      ");
  EXPECT_EQ(textlines(), std::vector<std::string>{"RERUN level 1"});
  ASSERT_EQ(exec("RERUN 0;RERUN"), "      ");
  EXPECT_EQ(textlines(), std::vector<std::string>{"RERUN level 0"});
  ASSERT_EQ(exec("LDEfault TYPe 5 POIntage 3;LDEfault"), "      ");
  EXPECT_EQ(textlines(), (std::vector<std::string>{"  Current defaults:", "    Type    = 5", "    Pointage= 3"}));
  // A pointage of 1.5 is stored as 255. The type was not named, so it keeps the 5 from the command
  // before.
  ASSERT_EQ(exec("LDEfault POIntage 1.5"), "      ");
  EXPECT_EQ(doc_.drawdefaults.pointage, 255);
  EXPECT_EQ(doc_.drawdefaults.linetype, 5);
}

// The rows run in order on the same state: the last one names no DEFault and expects the fallback
// 3 that the row before it set. In the codes, 0 is the keyboard, 1 the cursor, 2 the stylus and 3
// the digitiser. Refused commands leave both values as they were.
TEST_F(SettingCommands, InputDevices) {
  struct Case {
    const char* text;
    const char* code;
    int current, fallback;
  } cases[] = {
      {"INPut KEYboard DEFault", "UDGDEV", 0, 0},
      {"INPut CURsor", "UIPNOC", 0, 0},  // the document is not shown
      {"INPut STYlus DEFault", "      ", 0, 2},
      {"INPut DIGitiser DEFault", "      ", 0, 3},
      {"INPut DIGitiser", "      ", 0, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(exec(c.text), c.code) << c.text;
    EXPECT_EQ(gwork->execlevels[0].inputdevice, c.current) << c.text;
    EXPECT_EQ(gwork->execlevels[0].defaultinputdevice, c.fallback) << c.text;
  }
  // Once the document counts as displayed, the cursor that was refused with UIPNOC above is
  // accepted.
  doc_.displayed = 1;
  EXPECT_EQ(exec("INPut CURsor"), "      ");
  EXPECT_EQ(gwork->execlevels[0].inputdevice, 1);
  EXPECT_EQ(exec("INPut KEYboard"), "      ");
  EXPECT_EQ(gwork->execlevels[0].inputdevice, 0);
  doc_.displayed = 0;
}

TEST_F(SettingCommands, MapRecordMarks) {
  // validmaprecord gets a pointer without a length, so each text must fill a whole record; short
  // ones are padded with blanks. The two long rows need no padding.
  auto record = [](const std::string& s) {
    std::string r = s;
    r.resize(kMapRecordChars, ' ');
    return r;
  };
  // A mark claims as many characters as its distance from "!" plus one: "$" four, "%" five, "&"
  // six, ":" twenty-six. So 27 + 27 + 6 = 60 ends exactly at the record's end, and "&" in place of
  // "%" asks for one more than is there.
  struct Case {
    std::string text;
    bool valid;
  } cases[] = {
      {record(""), true},
      {record("$abcd"), true},          // "$" claims four characters after it
      {record("$abcd!x\"yz"), true},
      {record("~x"), false},            // runs past the record
      {record("$abcd\x1f"), false},     // a mark below "!"
      // Fields ending exactly at the record's end, and one running past it.
      {":" + std::string(26, 'x') + ":" + std::string(26, 'x') + "%" + std::string(5, 'x'), true},
      {":" + std::string(26, 'x') + ":" + std::string(26, 'x') + "&" + std::string(5, 'x'), false},
  };
  for (const Case& c : cases) EXPECT_EQ(validmaprecord(c.text.data()), c.valid) << c.text;
}

TEST_F(SettingCommands, MapFilesReplaceTheSlotOnlyWhenEveryRecordIsGood) {
  ASSERT_EQ(exec("MAP KEYboard '" + mapfile("$abcd\n!a\n") + "'"), "      ");
  EXPECT_EQ(records(0), 2);
  const int pooled = pooledmaprecords();
  // The bad record stands second, after a good one. The slot must still hold the two records of
  // the first file and not a half-read map.
  EXPECT_EQ(exec("MAP KEYboard '" + mapfile("!a\n~x\n!b\n") + "'"), "UIFMAP");
  EXPECT_EQ(records(0), 2);
  EXPECT_EQ(pooledmaprecords(), pooled + 2);  // what was read went back
  ASSERT_EQ(exec("MAP CURsor '" + mapfile("!q\n") + "' SECondary"), "      ");
  EXPECT_EQ(records(3), 1);
  EXPECT_EQ(exec("MAP STYlus 'no_such_map_file.txt'"), "UFANEX");
  // The maps hang on global slots, so they are freed here and not left for the next test.
  freedevicemaps();
  EXPECT_EQ(records(0), 0);
}

// Naming MIDPT alone turns the end points off. The distance after OFFset is kept with its own
// switch, and a value over the limit leaves the earlier 20 in place.
TEST_F(SettingCommands, PointSnapping) {
  ASSERT_EQ(exec("POINTSEL MIDPT OFFset 20"), "      ");
  EXPECT_EQ(doc_.pickends, 0);
  EXPECT_EQ(doc_.pickmidpoints, 1);
  EXPECT_EQ(doc_.pickdivdistswitch, 1);
  EXPECT_FLOAT_EQ(doc_.pickdivdistance, 20.0f);
  EXPECT_EQ(exec("POINTSEL OFFset 2000000"), "UILSIZ");
  EXPECT_FLOAT_EQ(doc_.pickdivdistance, 20.0f);
}

// New points go to the end of the list, so the head is still the first one. A point without TYPe
// takes the document's default line type, a position over the limit is refused, and the bare
// command deletes them all.
TEST_F(SettingCommands, NamedSnapPoints) {
  ASSERT_EQ(exec("SNAPPOINT 'corner' POSition 1,2 TYPe 7"), "      ");
  ASSERT_EQ(exec("SNAPPOINT 'other' POSition 3,4"), "      ");
  ASSERT_NE(view_.snappoints, nullptr);
  const ztextitem* t = astext(view_.snappoints);
  EXPECT_EQ(t->typecode, 7);
  EXPECT_FLOAT_EQ(t->cell.anchorx, 1.0f);
  EXPECT_FLOAT_EQ(t->cell.anchory, 2.0f);
  ASSERT_NE(view_.snappoints->next, nullptr);
  EXPECT_EQ(astext(view_.snappoints->next)->typecode, doc_.drawdefaults.linetype);
  EXPECT_EQ(exec("SNAPPOINT 'far' POSition 2000000,0"), "UILSIZ");
  ASSERT_EQ(exec("SNAPPOINT"), "      ");
  EXPECT_EQ(view_.snappoints, nullptr);
}

// The angle is given in degrees and stored in radians, so 90 becomes about 1.5708.
TEST_F(SettingCommands, PickUp) {
  ASSERT_EQ(exec("PICKUP ROTate 90"), "      ");
  EXPECT_NEAR(gwork->pickup.angle, 1.5707963f, 1e-5f);
  ASSERT_EQ(exec("PICKUP FROm 1,1 POSition 2,3"), "      ");
  EXPECT_FLOAT_EQ(gwork->pickup.from[0], 1.0f);
  EXPECT_FLOAT_EQ(gwork->pickup.to[0], 2.0f);
  EXPECT_FLOAT_EQ(gwork->pickup.to[1], 3.0f);
  EXPECT_NEAR(gwork->pickup.angle, 1.5707963f, 1e-5f);  // the turn stays
}

}  // namespace

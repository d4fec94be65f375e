// The text-window menu loop over forms built by a command file, driven by
// scripted keys: moving the highlight, check boxes, help on the prompt row,
// the soft-key row, the title row and the "Command: " prompt.
#include "korvid/menuloop.h"

#include <gtest/gtest.h>

#include "core/mfg/handlers.h"
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <cstdio>
#include <deque>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/func/execlevels.h"
#include "core/func/handlers.h"
#include "core/lang/errorreport.h"
#include "core/lang/formruntime.h"
#include "core/lang/formverbs.h"
#include "core/lang/menurecords.h"
#include "core/lang/msgfile.h"
#include "korvid/channels.h"
#include "korvid/cmdoptions.h"
#include "core/lang/formlevels.h"
#include "core/lang/varstore.h"
#include "korvid/handlers.h"
#include "korvid/inputevents.h"
#include "korvid/windowmenus.h"
#include "korvid/textwindow.h"
#include "core/lang/formgrid.h"
#include "core/lang/consoleline.h"
#include "tests/korvid/headlesswindows.h"
#include "tests/core/lang/formfixture.h"

namespace {

std::deque<int> gkeys;
std::deque<zmenuevent> gevents;
zmenuevent scriptedevent() {
  if (gevents.empty()) {
    setmsg("UIFEOF");
    return {};
  }
  const zmenuevent e = gevents.front();
  gevents.pop_front();
  return e;
}
int scriptedkey() {
  if (gkeys.empty()) {
    setmsg("UIFEOF");
    return 0;
  }
  const int k = gkeys.front();
  gkeys.pop_front();
  return k;
}

class MenuLoopTest : public FormFileTest {
 protected:
  void SetUp() override {
    FormFileTest::SetUp();
    gkeys.clear();
    setmenukeysource(scriptedkey);
    savedcolumns_ = gcmdoptions.columns;
    savedlines_ = gcmdoptions.lines;
    savedpick_ = gcmdoptions.menupick;
    gcmdoptions.columns = 80;
    gcmdoptions.lines = 24;
    gcmdoptions.menupick = 0;
  }
  void TearDown() override {
    setmenukeysource(nullptr);
    setmenupointersource(nullptr);
    gcmdoptions.menupick = savedpick_;
    gcmdoptions.columns = savedcolumns_;
    gcmdoptions.lines = savedlines_;
    FormFileTest::TearDown();
  }
  static std::string row(int r) { return cells(r, 1, 80); }
  static std::string messagetext(const char* code) {
    char text[200] = {};
    int16_t n = 0;
    getinterrmsg_impl(code, text, &n);
    return std::string(text, static_cast<size_t>(n > 0 ? n : 0));
  }
  int16_t savedcolumns_ = 0, savedlines_ = 0;
  uint8_t savedpick_ = 0;
};

// Four items in a column: Alpha, Beta, the check box Glue and Gamma on rows
// 2 to 5.
const std::vector<std::string> kColumn = {"DEFINE C",      "MTITLE 'Box'",  "MBUTTON 'Alpha'",
                                          "MBUTTON 'Beta'", "MCHECKBOX 'Glue' VARIABLE C", "MBUTTON 'Gamma'",
                                          "ENDMENU"};

TEST_F(MenuLoopTest, CursorKeysMoveBetweenSelectableItems) {
  ASSERT_EQ(build(kColumn), "");
  form()->curitem = 1;
  zmenuloopstate state;
  initmenustate(&state);
  ASSERT_EQ(state.item, 1);
  struct Step {
    int key;
    int item;
  } steps[] = {{kMenuKeyUp, 1},   {kMenuKeyDown, 2}, {kMenuKeyDown, 3},  {kMenuKeyDown, 4},
               {kMenuKeyDown, 4}, {kMenuKeyUp, 3},   {kMenuKeyLeft, 3},  {kMenuKeyRight, 3}};
  for (const Step& s : steps) {
    menumove(s.key, &state, true);
    EXPECT_EQ(state.item, s.item) << s.key;
  }
  // The highlight follows: the check box's label is highlighted, Gamma is
  // drawn as a selectable item again.
  EXPECT_EQ(promptarea.rows[4].attrs[0], kMenuAttrHighlight);
  EXPECT_EQ(promptarea.rows[5].attrs[0], kMenuAttrSelectable);
  // An explicit neighbour wins over the nearest item.
  item(3)->up = 1;
  menumove(kMenuKeyUp, &state, true);
  EXPECT_EQ(state.item, 1);
}

TEST_F(MenuLoopTest, EnterOnACheckBoxWritesItsVariableAtOnce) {
  ASSERT_EQ(build(kColumn), "");
  form()->curitem = 3;
  zmenuloopstate state;
  initmenustate(&state);
  for (int expected : {1, 0, 1}) {
    gkeys = {kMenuKeyEnter};
    menukeyloop(&state);
    EXPECT_EQ(state.status, kStepToggled);
    float c = -1;
    getrealvarbyname(doc_, "C", &c);
    EXPECT_EQ(c, static_cast<float>(expected));
    EXPECT_EQ(item(3)->value, expected);
  }
  // "?" on the check box changes nothing; Enter on a button chooses it.
  gkeys = {kMenuKeyHelp};
  menukeyloop(&state);
  EXPECT_EQ(state.status, kStepToggled);
  EXPECT_EQ(item(3)->value, 1);
  gkeys = {kMenuKeyDown, kMenuKeyEnter};
  menukeyloop(&state);
  EXPECT_EQ(state.status, kStepChosen);
  EXPECT_EQ(form()->curitem, 4);
  gkeys = {'x'};
  menukeyloop(&state);
  EXPECT_EQ(state.status, kStepOther);
}

TEST_F(MenuLoopTest, ReprintShowsTheValuesTheVariablesHoldNow) {
  ASSERT_EQ(build(kColumn), "");
  const zformitem* glue = item(3);
  const bool shown = form()->shown != 0;
  setrealvarbyname(doc_, "C", 1.0f);
  cmdmreprint();
  EXPECT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(glue->value, shown ? 1 : 0) << "a menu not on show is left alone";
  setrealvarbyname(doc_, "C", 0.0f);
  form()->shown = 1;
  cmdmreprint();
  EXPECT_EQ(glue->value, 0);
  setrealvarbyname(doc_, "C", 1.0f);
  cmdmreprint();
  EXPECT_EQ(glue->value, 1);
  EXPECT_TRUE(msgok()) << msgcode();
}

// The middle button beside the graphics window wipes a shown menu's rows.
TEST_F(MenuLoopTest, ClearingTheMenuScreenBlanksEveryRow) {
  ASSERT_EQ(build({"MTITLE 'Box'", "MBUTTON 'Go'", "ENDMENU"}), "");
  bool shown = false;
  for (int r = 1; r <= 24; ++r) shown = shown || row(r).find("Go") != std::string::npos;
  ASSERT_TRUE(shown);
  clearmenuscreen();
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(row(r), std::string(80, ' ')) << r;
}

TEST_F(MenuLoopTest, HelpOnThePromptRow) {
  ASSERT_EQ(build({"MTITLE 'Box'", "MBUTTON 'Go'", "HELP 'Press to go'", "MBUTTON 'Stop'", "ENDMENU"}), "");
  form()->curitem = 1;
  zmenuloopstate state;
  initmenustate(&state);
  const std::string help = "Press to go";
  menuhelpkey(&state);
  EXPECT_EQ(row(24).substr(80 - help.size()), help);
  EXPECT_EQ(promptarea.rows[24].attrs[79], kMenuAttrMessage);
  // An item without help: the "NMHELP" text, right-aligned.
  state.item = 2;
  menuhelpkey(&state);
  const std::string nohelp = messagetext("NMHELP");
  EXPECT_EQ(row(24).substr(80 - nohelp.size()), nohelp);
  EXPECT_EQ(row(24).substr(0, 80 - nohelp.size()), std::string(80 - nohelp.size(), ' '));
}

TEST_F(MenuLoopTest, SoftKeyRowIsEnteredAndLeft) {
  ASSERT_EQ(build({"PULLDOWN 'Tools' EXECUTE 'T.CMD' ON", "MTITLE 'Box'", "MBUTTON 'Go'", "ENDMENU"}), "");
  form()->curitem = 1;
  zmenuloopstate state;
  initmenustate(&state);
  showsoftkeys();
  ASSERT_TRUE(msgok());
  int key = 0;
  for (int k = 1; k <= promptarea.pdcount; ++k)
    if (softkeycolumn(k) != 999) key = k;
  ASSERT_NE(key, 0);
  EXPECT_NE(row(1).find("Tools"), std::string::npos) << row(1);
  menumove(kMenuKeySoft, &state, true);
  EXPECT_EQ(state.softkey, key);
  EXPECT_EQ(promptarea.rows[1].attrs[softkeycolumn(key) + 1], kMenuAttrHighlight);
  menumove(kMenuKeyUp, &state, true);  // nothing above the soft keys
  EXPECT_EQ(state.softkey, key);
  menumove(kMenuKeySoft, &state, true);
  EXPECT_EQ(state.softkey, 0);
  EXPECT_EQ(state.item, 1);
  EXPECT_EQ(promptarea.rows[2].attrs[0], kMenuAttrHighlight);
  // Enter on the soft key runs its command file as a level of its own:
  // here there is no such file.
  const int level = gwork->execlevel;
  gkeys = {kMenuKeySoft, kMenuKeyEnter};
  menuloop();
  EXPECT_EQ(msgcode(), "UFANEX");
  clearmsg();
  EXPECT_EQ(gwork->execlevel, level);
}

TEST_F(MenuLoopTest, ASoftKeyRunsItsCommandFileAsANewLevel) {
  const std::string sub = ::testing::TempDir() + "softkey_" + std::to_string(getpid()) + ".cmd";
  { std::ofstream(sub) << "SET SK=1\n"; }
  ASSERT_EQ(build({"PULLDOWN 'Tools' EXECUTE '" + sub + "' ON", "MTITLE 'Box'", "MBUTTON 'Go'", "ENDMENU"}), "");
  form()->curitem = 1;
  const int level = gwork->execlevel;
  gkeys = {kMenuKeySoft, kMenuKeyEnter};
  menuloop();
  EXPECT_EQ(msgcode(), "      ");
  EXPECT_EQ(gwork->execlevel, level + 1);
  std::remove(sub.c_str());
}

TEST_F(MenuLoopTest, TitleRow) {
  ASSERT_EQ(build({"MTITLE 'Box'", "MBUTTON 'Go'", "ENDMENU"}), "");
  const std::string title = "A rather long title";
  std::memcpy(promptarea.title, title.data(), title.size());
  promptarea.titlelength = static_cast<int16_t>(title.size());
  drawtitlerow(1);
  EXPECT_EQ(msgcode(), "UIDROW");
  clearmsg();
  drawtitlerow(6);
  EXPECT_EQ(row(1).substr(0, 6), "A rat~");
  drawtitlerow(79);
  // Centred, with at most 18 leading blanks.
  EXPECT_EQ(row(1).substr(18, title.size()), title);
  EXPECT_EQ(row(1)[78], '}');
}

std::vector<int> typedkeys(const std::string& text) {
  std::vector<int> keys(text.begin(), text.end());
  keys.push_back(kMenuKeyEnter);
  return keys;
}

TEST_F(MenuLoopTest, CommandPromptDisplayModes) {
  ASSERT_EQ(build(kColumn), "");
  struct Case {
    std::vector<int> keys;
    int mode;
    const char* queued;
  } cases[] = {
      {typedkeys("PLOT"), kShowKeep, "PLOT"},
      {typedkeys("LV"), kShowLater, "LV"},
      {typedkeys("DEFINE Q"), kShowRedraw, "DEFINE Q"},
      {{'L', 'X', kMenuKeyLeft, 'V', kMenuKeyEnter}, kShowLater, "LV"},  // left deletes
      {{kMenuKeyEnter}, -1, ""},
      // The setting verbs list with the verb alone, and set (showing
      // nothing) with more; only the first statement counts.
      {typedkeys("OPTION"), kShowLater, "OPTION"},
      {typedkeys("OPTION BEEP ON"), kShowRedraw, "OPTION BEEP ON"},
      {typedkeys("STYLE;LV"), kShowLater, "STYLE;LV"},
      {typedkeys("LDEFAULT 'A;B' 2"), kShowRedraw, "LDEFAULT 'A;B' 2"},
  };
  for (const Case& c : cases) {
    gkeys.assign(c.keys.begin(), c.keys.end());
    EXPECT_EQ(menucommandline(), c.mode) << c.queued;
    int n = 0;
    const char* queued = menutypedcommand(&n);
    EXPECT_EQ(std::string(queued, static_cast<size_t>(n)), c.queued);
    EXPECT_TRUE(msgok());
  }
  // The command typed is the answer too.
  int16_t answered = 0;
  const char* answer = answertext(&answered);
  EXPECT_EQ(std::string(answer, static_cast<size_t>(answered)), "LDEFAULT 'A;B' 2");
  // A command of more than 70 characters is cut at 70.
  const std::string longer = "DEFINE " + std::string(100, 'Q');
  gkeys.assign(longer.begin(), longer.end());
  gkeys.push_back(kMenuKeyEnter);
  menucommandline();
  clearmsg();
  int n = 0;
  menutypedcommand(&n);
  EXPECT_EQ(n, 70);
  // The prompt's line is edited by the line editor: in overwrite mode, with
  // the cursor sent home (21) and to the end (22), and the character before
  // the cursor deleted (127).
  gkeys = {'N', 'O', 'W', 'X', 21, 'L', 'V', 22, 127, 127, kMenuKeyEnter};
  menucommandline();
  EXPECT_TRUE(msgok());
  const char* edited = menutypedcommand(&n);
  EXPECT_EQ(std::string(edited, static_cast<size_t>(n)), "LV");
  clearmsg();
}

// A command typed at the menu's prompt runs as a level of its own above the
// file; when it ends the file goes back into the menu block, not past it.
TEST_F(MenuLoopTest, ATypedCommandRunsAtItsOwnLevelAndTheMenuComesBack) {
  std::vector<std::string> lines = kColumn;
  lines.push_back("SET AFTER = 1");
  ASSERT_EQ(build(lines), "");
  form()->curitem = 1;
  const int level = gwork->execlevel;
  std::vector<int> keys = typedkeys("DEFINE T;SET T = 5");
  keys.insert(keys.begin(), kMenuKeyCommand);
  gkeys.assign(keys.begin(), keys.end());
  cmdendmenu();
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(gwork->execlevel, level + 1);
  clearcmdstate();
  // The typed statements run, the level ends, and the block's ENDMENU is
  // reached again.
  EXPECT_EQ(form()->state, 5);
  EXPECT_EQ(runto(), "");
  EXPECT_EQ(gwork->execlevel, level);
  // The block ran again as a refresh; the form waits as before.
  EXPECT_EQ(form()->state, kFormWaiting);
  float t = 0;
  getrealvarbyname(doc_, "T", &t);
  EXPECT_EQ(t, 5.0f);
  EXPECT_FALSE(varexists(doc_, "AFTER"));

  // A failing command is caught like an action's failure: the menu comes
  // back with the failure on the prompt row.
  keys = typedkeys("SET T = NOSUCHVAR");
  keys.insert(keys.begin(), kMenuKeyCommand);
  gkeys.assign(keys.begin(), keys.end());
  cmdendmenu();
  ASSERT_TRUE(msgok()) << msgcode();
  clearcmdstate();
  char result[7] = "      ";
  execommand(result);
  EXPECT_EQ(std::string(result, 6), "      ");
  EXPECT_EQ(gwork->execlevel, level);
  EXPECT_NE(std::string(promptarea.formmessage, 6), "      ");
  EXPECT_EQ(form()->state, kFormWaiting);
  EXPECT_EQ(runto(), "");
  gkeys.clear();
  menuloop();  // the message is shown as the loop starts; then the keys run out
  EXPECT_EQ(msgcode(), "UIFEOF");
  clearmsg();
  EXPECT_EQ(promptarea.rows[24].attrs[79], kMenuAttrMessage);
}

TEST_F(MenuLoopTest, TheLoopReturnsToTheMenuAfterAnEmptyCommand) {
  ASSERT_EQ(build(kColumn), "");
  form()->curitem = 1;
  gkeys = {kMenuKeyCommand, kMenuKeyEnter, 'x'};
  menuloop();
  // The keys ran out: the loop ends with the end of the input; nothing was
  // queued, and the stray key was refused on the prompt row.
  EXPECT_EQ(msgcode(), "UIFEOF");
  clearmsg();
  EXPECT_EQ(gwork->nextcmdlen, 0);
  const std::string invalid = messagetext("INVKEY");
  EXPECT_EQ(row(24).substr(80 - invalid.size()), invalid);
}

TEST_F(MenuLoopTest, EndMenuRunsTheLoopOnlyForAShownMenuOnTheConsole) {
  ASSERT_EQ(build(kColumn), "");
  guirunning = 1;
  cmdendmenu();
  EXPECT_TRUE(msgok());
  guirunning = 0;
  form()->curitem = 3;
  gkeys = {kMenuKeyEnter};
  cmdendmenu();
  EXPECT_EQ(msgcode(), "UIFEOF");
  clearmsg();
  float c = 0;
  getrealvarbyname(doc_, "C", &c);
  EXPECT_EQ(c, 1.0f);
  EXPECT_TRUE(evalcondcode(nullptr, 0));
}

TEST_F(MenuLoopTest, DataFieldsAreEditedInPlace) {
  ASSERT_EQ(build({"DEFINE L", "MTITLE 'Box'", "MPROMPT 'Length' VARIABLE L:8:3", "CHECK 1..100",
                   "MBUTTON 'Go'", "ENDMENU"}),
            "");
  form()->curitem = 1;
  // 127 takes back the character before the cursor.
  gkeys = {'1', '2', 'x', 127, kMenuKeyEnter};
  menuloop();
  clearmsg();
  float first = 0;
  getrealvarbyname(doc_, "L", &first);
  EXPECT_EQ(first, 12.0f);
  gkeys = {kMenuKeyDown, kMenuKeyUp, '9', '9', '9', kMenuKeyEnter};
  menuloop();
  EXPECT_EQ(msgcode(), "UIFEOF");
  clearmsg();
  // Down ended the first edit (12) and moved on; the second answer is
  // stored and fails its check: the item is not valid and its message
  // stands on the prompt row.
  float l = 0;
  getrealvarbyname(doc_, "L", &l);
  EXPECT_EQ(l, 999.0f);
  EXPECT_EQ(item(1)->valid, 0);
  EXPECT_NE(row(24).find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(promptarea.rows[24].attrs[79], kMenuAttrMessage);
  const zformitem* field = item(1);
  EXPECT_EQ(cells(field->valueline, field->valuecolumn, 3), "999");
}

TEST_F(MenuLoopTest, ACompiledConditionLongerThanItsBlockIsRefused) {
  std::vector<uint8_t> code(2000, 0);
  EXPECT_FALSE(evalcondcode(code.data(), static_cast<int>(code.size())));
  EXPECT_FALSE(msgok());
  clearmsg();
}

TEST_F(MenuLoopTest, AMenuBlockInsideAnOpenOneIsRefused) {
  EXPECT_EQ(build({"MTITLE 'Outer'", "MBUTTON 'Go'", "MTITLE 'Inner'", "MBUTTON 'Stop'", "ENDMENU"}), "AENDME");
}

TEST_F(MenuLoopTest, ClicksAreHitTestedAgainstItemsAndSoftKeys) {
  ASSERT_EQ(build({"PULLDOWN 'Tools' EXECUTE 'T.CMD' ON", "DEFINE C", "MTITLE 'Box'", "MBUTTON 'Alpha'",
                   "MBUTTON 'Beta'", "MCHECKBOX 'Glue' VARIABLE C", "MBUTTON 'Gamma'", "ENDMENU"}),
            "");
  form()->curitem = 1;
  zmenuloopstate state;
  initmenustate(&state);
  showsoftkeys();
  int tools = 0;
  for (int k = 2; k <= promptarea.pdcount; ++k)
    if (softkeycolumn(k) != 999) tools = k;
  ASSERT_NE(tools, 0);
  struct Case {
    int column, row, key;
    int status;
    int item;
  } cases[] = {
      {2, 3, kMenuKeyEnter, kStepChosen, 2},   // on Beta's label
      {30, 3, kMenuKeyEnter, kStepNothing, 2}, // beside it: nothing, Beta stays
      {2, 4, kMenuKeyEnter, kStepToggled, 3},  // the check box toggles at once
      {2, 4, kMenuKeyHelp, kStepChosen, 3},    // asked for help it is chosen, not toggled
      {2, 5, kMenuKeyHelp, kStepChosen, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(menuhit(&state, c.column, c.row, c.key), c.status) << c.column << "," << c.row;
    EXPECT_EQ(state.item, c.item) << c.column << "," << c.row;
  }
  float v = 0;
  getrealvarbyname(doc_, "C", &v);
  EXPECT_EQ(v, 1.0f);
  for (int key : {kMenuKeyEnter, kMenuKeyHelp}) {
    state.softkey = 0;
    EXPECT_EQ(menuhit(&state, softkeycolumn(tools) + 2, 1, key), kStepSoftKey) << key;
    EXPECT_EQ(state.softkey, tools);
  }
  // Through the loop: a typed key (no cell) acts as from the keyboard, a
  // cursor key moves, a click chooses.
  gcmdoptions.menupick = 1;
  setmenupointersource(scriptedevent);
  form()->curitem = 1;
  initmenustate(&state);
  gevents = {{kMenuKeyDown, 0, 0}, {kMenuKeyEnter, 0, 0}};
  menumouseloop(&state);
  EXPECT_EQ(state.status, kStepChosen);
  EXPECT_EQ(state.item, 2);
  gevents = {{kMenuKeyEnter, 2, 4}};
  menumouseloop(&state);
  EXPECT_EQ(state.status, kStepToggled);
  getrealvarbyname(doc_, "C", &v);
  EXPECT_EQ(v, 0.0f);
}

std::string upper(const char* text) {
  std::string s = text;
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The soft keys are mirrored into the window's menu bar; a pick there (an
// entry chosen, or a pull-down pick waiting before the loop starts) runs
// the entry's command file as a level of its own and ends the loop.
TEST_F(MenuLoopTest, WindowMenuPicksRunTheirCommandFiles) {
  const std::string sub = ::testing::TempDir() + "menupick_" + std::to_string(getpid()) + ".cmd";
  { std::ofstream(sub) << "SET SK=1\n"; }
  ASSERT_EQ(build({"PULLDOWN 'Tools' EXECUTE '" + sub + "' ON", "MTITLE 'Box'", "MBUTTON 'Go'", "ENDMENU"}), "");
  form()->curitem = 1;
  showsoftkeys();
  ASSERT_TRUE(msgok());
  const zmenurec* root = getmenu(0);
  ASSERT_NE(root, nullptr);
  ASSERT_GE(root->entrycount, 2);
  EXPECT_EQ(root->entries[0].kind, kMenuTitle);
  EXPECT_STREQ(root->entries[0].name, "Box");
  int tools = -1;
  for (int e = 0; e < root->entrycount; ++e)
    if (std::strcmp(root->entries[e].name, "Tools") == 0) tools = e;
  ASSERT_GE(tools, 0);
  EXPECT_EQ(root->entries[tools].kind, kMenuCommandAlt);
  EXPECT_EQ(upper(root->entries[tools].text1), upper(sub.c_str()));
  EXPECT_EQ(root->entries[tools].enabled, 1);

  gcmdoptions.menupick = 1;
  setmenupointersource(scriptedevent);
  const int level = gwork->execlevel;
  struct Case {
    const char* what;
    int pending;                     // a window-menu event waiting before the loop
    std::vector<zmenuevent> events;  // those the loop reads
    size_t left;                     // events not read
  } cases[] = {
      {"an entry chosen in the loop", 0, {{kMenuKeyDown, 0, 0}, {kMenuEventEntry, 0, 0}, {'x', 0, 0}}, 1},
      {"a pull-down pick waiting", kMenuEventPulldown, {{'x', 0, 0}}, 1},
  };
  for (const Case& c : cases) {
    int event = 0, accept = 0;
    menucommand(menucommandid(0, tools), &event, &accept);
    ASSERT_EQ(event, kMenuEventEntry);
    gcmdoptions.pending = zpendingpick{};
    gcmdoptions.pending.button = static_cast<int16_t>(c.pending);
    gevents.assign(c.events.begin(), c.events.end());
    menuloop();
    EXPECT_TRUE(msgok()) << c.what << " " << msgcode();
    EXPECT_EQ(gwork->execlevel, level + 1) << c.what;
    EXPECT_EQ(gevents.size(), c.left) << c.what;
    EXPECT_EQ(upper(gwork->execlevels[gwork->execlevel].filename), upper(sub.c_str())) << c.what;
    endexeclevel(0, 0, 0);
    clearmsg();
    ASSERT_EQ(gwork->execlevel, level);
  }
  // A refresh request waiting is taken, and the menu runs.
  gcmdoptions.pending = zpendingpick{};
  gcmdoptions.pending.button = kMenuEventRefresh;
  gevents = {{'x', 0, 0}};
  EXPECT_FALSE(pollpulldowns());
  EXPECT_EQ(gcmdoptions.pending.button, 0);
  std::remove(sub.c_str());
}

// A key entry of the window's menus runs its command file, or, with only a
// command, the command as if typed at a level of its own.
TEST_F(MenuLoopTest, AKeyEntryRunsItsFileOrItsCommand) {
  const std::string sub = ::testing::TempDir() + "menukey_" + std::to_string(getpid()) + ".cmd";
  { std::ofstream(sub) << "SET SK=1\n"; }
  ASSERT_EQ(build(kColumn), "");
  const int m = addmenu("KEYS");
  ASSERT_GE(m, 0);
  ASSERT_EQ(addmenukey(m, 'a', sub.c_str(), "", "", 0), 0);
  ASSERT_EQ(addmenukey(m, 'b', "", "", "DEFINE KB;SET KB = 7", 0), 1);
  const int level = gwork->execlevel;
  gmenus.chosenkeymenu = static_cast<int16_t>(m);
  gmenus.chosenkey = 0;
  runpendingpick(kMenuEventKey);
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(gwork->execlevel, level + 1);
  EXPECT_EQ(upper(gwork->execlevels[gwork->execlevel].filename), upper(sub.c_str()));
  EXPECT_EQ(gmenus.chosenkeymenu, -1);  // taken
  endexeclevel(0, 0, 0);
  clearmsg();
  gmenus.chosenkeymenu = static_cast<int16_t>(m);
  gmenus.chosenkey = 1;
  runpendingpick(kMenuEventKey);
  ASSERT_TRUE(msgok()) << msgcode();
  ASSERT_EQ(gwork->execlevel, level + 1);
  for (int step = 0; step < 4 && gwork->execlevel > level; ++step) {
    char result[7] = "      ";
    execommand(result);
    EXPECT_EQ(std::string(result, 6), "      ");
  }
  EXPECT_EQ(gwork->execlevel, level);
  float kb = 0;
  getrealvarbyname(doc_, "KB", &kb);
  EXPECT_EQ(kb, 7.0f);
  std::remove(sub.c_str());
}

// A menu holding a plot gives the plot back after one step unless a keep-
// open event came; a close event ends the keeping.
TEST_F(MenuLoopTest, APlottedMenuStaysOpenOnlyWhenAsked) {
  ASSERT_EQ(build(kColumn), "");
  const uint8_t savedplotted = gcmdoptions.menuplotted;
  gcmdoptions.menuplotted = 1;
  gcmdoptions.menupick = 1;
  setmenupointersource(scriptedevent);
  setmenukeepopen(false);
  form()->curitem = 1;
  zmenuloopstate state;
  initmenustate(&state);
  EXPECT_TRUE(state.exitrequest);
  gevents = {{kMenuEventKeepOpen, 0, 0}, {kMenuKeyDown, 0, 0}, {'x', 0, 0}};
  menumouseloop(&state);
  EXPECT_FALSE(state.exitrequest);
  EXPECT_TRUE(menukeepopen());
  EXPECT_EQ(state.item, 2);
  gevents = {{kMenuEventClose, 0, 0}};
  menumouseloop(&state);
  EXPECT_EQ(state.status, kStepNothing);
  EXPECT_TRUE(state.exitrequest);
  EXPECT_FALSE(menukeepopen());
  // Through the loop: the first step ends it, the next events stay unread.
  gevents = {{'x', 0, 0}, {'y', 0, 0}};
  menuloop();
  EXPECT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(gevents.size(), 1u);
  // Kept open it reads on to the end of the input.
  setmenukeepopen(true);
  menuloop();
  EXPECT_EQ(msgcode(), "UIFEOF");
  clearmsg();
  setmenukeepopen(false);
  gcmdoptions.menuplotted = savedplotted;
}

// The plot a menu drew goes when that menu closes, not when a menu opened
// over it does; the menu below it no longer counts as holding a plot.
TEST_F(MenuLoopTest, ClosingAPlottedMenuEndsItsPlot) {
  ASSERT_EQ(build(kColumn), "");
  const uint8_t savedplotted = gcmdoptions.menuplotted;
  zform* outer = form();
  outer->plotted = 1;
  gcmdoptions.menuplotted = 1;
  doc_->displayed = 1;
  pushformlevel();
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(form()->plotted, 0);
  closeform();
  EXPECT_EQ(gcmdoptions.menuplotted, 1);
  EXPECT_EQ(doc_->displayed, 1);
  closeform();
  EXPECT_EQ(gcmdoptions.menuplotted, 0);
  EXPECT_EQ(doc_->displayed, 0);
  EXPECT_EQ(outer->plotted, 0);
  gcmdoptions.menuplotted = savedplotted;
}

TEST_F(MenuLoopTest, AnEmptyOptionalFieldKeepsItsDots) {
  ASSERT_EQ(build({"DEFINE N$ M$", "MTITLE 'Box'", "MPROMPT 'Name' VARIABLE N$:6 OPTIONAL",
                   "MPROMPT 'Mark' VARIABLE M$:6", "ENDMENU"}),
            "");
  const zformitem* name = item(1);
  ASSERT_EQ(cells(name->valueline, name->valuecolumn, 6), "......");
  for (bool highlight : {true, false}) {
    drawmenuitem(1, 0, highlight);
    EXPECT_EQ(cells(name->valueline, name->valuecolumn, 6), "......");
    EXPECT_EQ(promptarea.rows[name->valueline].attrs[name->valuecolumn - 1], kMenuAttrSelectable);
  }
  const zformitem* mark = item(2);
  drawmenuitem(2, 0, true);
  EXPECT_EQ(cells(mark->valueline, mark->valuecolumn, 6), "      ");
  EXPECT_EQ(promptarea.rows[mark->valueline].attrs[mark->valuecolumn - 1], kMenuAttrHighlight);
}

TEST_F(MenuLoopTest, EndMenuReopensTheMenuWithoutReadingKeys) {
  ASSERT_EQ(build({"PULLDOWN 'Tools' EXECUTE 'T.CMD' ON", "MTITLE 'Box'", "MBUTTON 'Go'", "ENDMENU"}), "");
  form()->curitem = 1;
  setmenureopen(1);
  gkeys = {'x'};
  cmdendmenu();
  EXPECT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(gkeys.size(), 1u);
  EXPECT_NE(row(1).find("Tools"), std::string::npos) << row(1);
  EXPECT_EQ(promptarea.rows[2].attrs[0], kMenuAttrHighlight);
  // Once: the next ENDMENU runs the loop again.
  cmdendmenu();
  EXPECT_EQ(msgcode(), "UIFEOF");
  clearmsg();
}

// With the text window open, the shown menu lives in its buffer: a repaint
// of the window brings the title, the items and the highlight back.
// The command layer's windows in a headless host for the length of a test;
// the console output goes to the text window meanwhile.
struct OpenWindows {
  OpenWindows() {
    qb::setwindowhost(&host);
    savedgui = getguirunning();
    isetguirunning_impl(0);
    loadwindowfonts();
    text = iKorvidCmdWindowCreate_impl("Korvid");
    settle();
  }
  ~OpenWindows() {
    closecmdwindows();
    qb::setwindowhost(nullptr);
    isetguirunning_impl(savedgui);
    resetcmdoptions();
    setconsolesink(captureformoutput);
  }
  void settle() {
    qb::winmsg m;
    while (host.events().peekmessage(&m, true)) host.dispatchmessage(m);
  }
  qb::HeadlessHost host;
  qb::windowid text = qb::kNoWindow;
  int savedgui = 0;
};

// A freshly made text window owes no paint once it has been brought up to
// date: nothing waits for the first event to be drawn.
TEST_F(MenuLoopTest, BringingTheTextWindowUpToDateLeavesNoPendingPaint) {
  OpenWindows windows;
  ASSERT_NE(windows.text, qb::kNoWindow);
  windows.host.invalidate(windows.text, nullptr, true);
  ASSERT_TRUE(windows.host.updaterect(windows.text, nullptr));
  korvidcmdwindowpaint();
  EXPECT_FALSE(windows.host.updaterect(windows.text, nullptr));
}

// With the text window open, the shown menu lives in its buffer: a repaint
// of the window brings the title, the items and the highlight back.
TEST_F(MenuLoopTest, ARepaintOfTheTextWindowDrawsTheMenuAgain) {
  OpenWindows windows;
  ASSERT_NE(windows.text, qb::kNoWindow);
  ASSERT_EQ(build(kColumn), "");
  form()->curitem = 2;
  gkeys = {'x'};
  menuloop();  // draws the soft keys, the title and the highlight, refuses the key, ends with the input
  ASSERT_EQ(msgcode(), "UIFEOF");
  clearmsg();
  auto shown = [](int row, int column, int n) {
    return std::string(gtextwindow.chars + textcell(row, column), static_cast<size_t>(n));
  };
  const zformitem* beta = item(2);
  ASSERT_EQ(shown(beta->line, beta->column, 4), "Beta");
  EXPECT_EQ(gtextwindow.attrs[textcell(beta->line, beta->column)], kMenuAttrHighlight);

  qb::RecordingDC* dc = windows.host.recorder(windows.text);
  dc->texts.clear();
  windows.host.invalidate(windows.text, nullptr, true);
  windows.settle();
  std::string drawn;
  for (const auto& t : dc->texts) drawn += t.text + "|";
  EXPECT_NE(drawn.find("Box"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find("Beta"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find("Gamma"), std::string::npos) << drawn;
  // The repaint keeps the cells as they were.
  EXPECT_EQ(shown(beta->line, beta->column, 4), "Beta");
  EXPECT_EQ(gtextwindow.attrs[textcell(beta->line, beta->column)], kMenuAttrHighlight);
}

// A form opened at the right edge has the text window draw its margin one
// column left of it, over a window emptied of what the console showed; a
// form at the left edge takes the margin away.
TEST_F(MenuLoopTest, AFormSetsTheTextWindowMarginAndEmptiesIt) {
  OpenWindows windows;
  ASSERT_NE(windows.text, qb::kNoWindow);
  for (int b : {148, 1 + 8, 5 + 8}) textputchar(b);
  writetext("zzz", 3);
  flushtextrun();
  ASSERT_EQ(std::string(gtextwindow.chars + textcell(5, 1), 3), "zzz");
  ASSERT_EQ(build({"MTITLE 'Box' PULLDOWN WIDTH 30", "MBUTTON 'Go'", "ENDMENU"}), "");
  ASSERT_GT(form()->leftcolumn, 2);
  EXPECT_EQ(gtextwindow.markershown, 1);
  EXPECT_EQ(gtextwindow.markercolumn, form()->leftcolumn - 1);
  EXPECT_EQ(std::string(gtextwindow.chars + textcell(5, 1), 3), "   ");
  form()->leftcolumn = 0;
  redrawformframe();
  EXPECT_EQ(gtextwindow.markershown, 0);
}

// A soft key chosen from the text window's menu bar comes to the loop as a
// menu command and runs its command file as a level of its own.
TEST_F(MenuLoopTest, AMenuBarCommandReachesTheLoop) {
  const std::string sub = ::testing::TempDir() + "menubar_" + std::to_string(getpid()) + ".cmd";
  { std::ofstream(sub) << "SET SK=1\n"; }
  OpenWindows windows;
  ASSERT_NE(windows.text, qb::kNoWindow);
  ASSERT_EQ(build({"PULLDOWN 'Tools' EXECUTE '" + sub + "' ON", "MTITLE 'Box'", "MBUTTON 'Go'", "ENDMENU"}), "");
  form()->curitem = 1;
  showsoftkeys();
  const zmenurec* root = getmenu(0);
  ASSERT_NE(root, nullptr);
  int tools = -1;
  for (int e = 0; e < root->entrycount; ++e)
    if (std::strcmp(root->entries[e].name, "Tools") == 0) tools = e;
  ASSERT_GE(tools, 0);
  gcmdoptions.menupick = 1;
  setmenupointersource(nullptr);  // the real pointer events
  windows.host.postcommand(windows.text, menucommandid(0, tools));
  const int level = gwork->execlevel;
  menuloop();
  EXPECT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(gwork->execlevel, level + 1);
  EXPECT_EQ(upper(gwork->execlevels[gwork->execlevel].filename), upper(sub.c_str()));
  endexeclevel(0, 0, 0);
  clearmsg();
  std::remove(sub.c_str());
}

TEST_F(MenuLoopTest, PicksAreTracedAsTheyStandOnTheScreen) {
  ASSERT_EQ(build({"PULLDOWN 'Tools' EXECUTE 'T.CMD' ON", "DEFINE L", "MTITLE 'Box'",
                   "MPROMPT 'Length' VARIABLE L:8:3", "MBUTTON 'Go'", "ENDMENU"}),
            "");
  form()->curitem = 1;
  zmenuloopstate state;
  initmenustate(&state);
  showsoftkeys();
  gkeys = {kMenuKeyEnter};
  ASSERT_TRUE(editdatafield(&state, '4'));
  flushconsole();
  gformoutput.clear();
  tracemenupick(1, false);
  int tools = 0;
  for (int k = 2; k <= promptarea.pdcount; ++k)
    if (softkeycolumn(k) != 999) tools = k;
  tracemenupick(tools, true);
  flushconsole();
  EXPECT_NE(gformoutput.find("!Length"), std::string::npos) << gformoutput;
  EXPECT_NE(gformoutput.find("4"), std::string::npos) << gformoutput;
  EXPECT_NE(gformoutput.find("!;Tools"), std::string::npos) << gformoutput;
  // Help pages end waiting for a key.
  gformoutput.clear();
  gkeys = {'x', 'y'};
  menucontinue();
  EXPECT_NE(gformoutput.find(messagetext("HECONT")), std::string::npos) << gformoutput;
  EXPECT_EQ(gkeys.size(), 1u);
}

// The loop echoes a toggled check box and an edited field, not only the
// items chosen with Enter.
TEST_F(MenuLoopTest, TheLoopTracesTogglesAndEditedFields) {
  ASSERT_EQ(build({"DEFINE C L", "MTITLE 'Box'", "MCHECKBOX 'Glue' VARIABLE C", "MPROMPT 'Length' VARIABLE L:8:3",
                   "MBUTTON 'Go'", "ENDMENU"}),
            "");
  form()->curitem = 1;
  const std::string path = ::testing::TempDir() + "menutrace_" + std::to_string(getpid()) + ".txt";
  zdevice* file = nullptr;
  newdevice(&file);
  char code[6];
  assignchannel(path.c_str(), 4, file, code);
  openchannel(false, true, true, false, file, code);
  ASSERT_EQ(std::string(code, 6), "      ");
  const ztracestate saved = gtrace;
  gtrace.tofile = 1;
  gtrace.channel = file;
  gkeys = {kMenuKeyEnter, kMenuKeyDown, '4', kMenuKeyEnter};
  menuloop();
  gtrace = saved;
  clearmsg();
  closechannel(file, code);
  freedevice(&file);
  std::ifstream in(path);
  std::vector<std::string> picks;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] == '!') picks.push_back(line);
  std::remove(path.c_str());
  ASSERT_EQ(picks.size(), 2u);
  EXPECT_NE(picks[0].find("Glue"), std::string::npos) << picks[0];
  EXPECT_NE(picks[1].find("Length"), std::string::npos) << picks[1];
  EXPECT_NE(picks[1].find('4'), std::string::npos) << picks[1];
}

TEST_F(MenuLoopTest, RandomKeysAndClicksKeepToTheForm) {
  std::mt19937 random(155);
  const int keys[] = {kMenuKeyUp, kMenuKeyDown, kMenuKeyLeft, kMenuKeyRight, kMenuKeySoft, kMenuKeyHelp,
                      kMenuKeyCommand, kMenuKeyEnter, 'A', '1', ' ', 127, 0, 255};
  for (int run = 0; run < 6; ++run) {
    // The variables stay defined from the first run on.
    ASSERT_EQ(build({"PULLDOWN 'Tools' EXECUTE 'T.CMD' ON", run == 0 ? "DEFINE C S L T$" : "", "MTITLE 'Box'",
                     "MPROMPT 'Length' VARIABLE L:8:3", "MCHECKBOX 'Glue' VARIABLE C", "MRADIO 'Side' VARIABLE S",
                     "MBUTTON 'Left'", "MBUTTON 'Right'", "ENDRADIO", "MPROMPT 'Name' VARIABLE T$:6",
                     "MSUBMENU 'More'", "MBUTTON 'Go'", "ENDMENU"}),
              "");
    gcmdoptions.menupick = static_cast<uint8_t>(run % 2);
    setmenupointersource(scriptedevent);
    gkeys.clear();
    gevents.clear();
    for (int n = 0; n < 150; ++n) {
      const int k = keys[random() % (sizeof keys / sizeof keys[0])];
      gkeys.push_back(k);
      gevents.push_back({k, static_cast<int>(random() % 95), static_cast<int>(random() % 50)});
    }
    for (int step = 0; step < 400 && currentform() != nullptr && msgok() && !(gkeys.empty() && gevents.empty());
         ++step) {
      menuloop();
      gwork->nextcmdlen = 0;
    }
    clearmsg();
    closeformsto(0);
    leavelevels();
    resetcontrollevels();
  }
}

}  // namespace

namespace {
std::string gsent;
void capturesink(const uint8_t* bytes, int length) { gsent.append(reinterpret_cast<const char*>(bytes), length); }
// The cursor address the console received last: column and row.
std::pair<int, int> lastposition(const std::string& sent) {
  const size_t at = sent.rfind(static_cast<char>(148));
  if (at == std::string::npos || at + 2 >= sent.size()) return {0, 0};
  return {static_cast<uint8_t>(sent[at + 1]) - 8, static_cast<uint8_t>(sent[at + 2]) - 8};
}
}  // namespace

// The console cursor follows the highlight: to a selected item, to a data
// field's field, and stays where it is while an answer is pending.
TEST_F(MenuLoopTest, TheCursorGoesToTheSelectedItemOrField) {
  ASSERT_EQ(build({"DEFINE L", "MTITLE 'Box'", "MBUTTON 'Alpha'", "MPROMPT 'Length' VARIABLE L:8:3",
                   "MBUTTON 'Gamma'", "ENDMENU"}),
            "");
  const consolesink saved = setconsolesink(capturesink);
  form()->curitem = 1;
  zmenuloopstate state;
  initmenustate(&state);
  const zformitem* gamma = item(3);
  const zformitem* field = item(2);
  struct Case {
    int item;
    int column, row;
  } cases[] = {{3, gamma->column, gamma->line}, {2, field->valuecolumn, field->valueline}};
  for (const Case& c : cases) {
    gsent.clear();
    menuselect(&state, c.item);
    flushconsole();
    EXPECT_EQ(lastposition(gsent), std::make_pair(int{c.column}, int{c.row})) << c.item;
  }
  // Cursor keys move it too.
  gsent.clear();
  gkeys = {kMenuKeyUp, 'x'};
  menukeyloop(&state);
  flushconsole();
  EXPECT_EQ(state.item, 1);
  EXPECT_EQ(lastposition(gsent), std::make_pair(int{item(1)->column}, int{item(1)->line}));
  gcmdoptions.answerpending = 1;
  gsent.clear();
  menuselect(&state, 3);
  flushconsole();
  gcmdoptions.answerpending = 0;
  EXPECT_EQ(gsent.find(static_cast<char>(148)), std::string::npos);
  setconsolesink(saved);
}

// A command typed at the prompt is kept for recall whatever follows; the
// rows of a menu whose window was blanked are sent again after a command
// that keeps or redraws the display.
TEST_F(MenuLoopTest, TheLastTypedCommandIsKeptAndTheMenuShownAgain) {
  ASSERT_EQ(build(kColumn), "");
  const consolesink saved = setconsolesink(capturesink);
  // The window was cleared under the menu: "PLOT" (shown as it stands)
  // sends the menu's rows again.
  flushscreen();
  cleartextbuffer();
  promptarea.refreshed = 1;
  gsent.clear();
  const std::vector<int> plot = typedkeys("PLOT");
  gkeys.assign(plot.begin(), plot.end());
  EXPECT_EQ(menucommandline(), kShowKeep);
  EXPECT_NE(gsent.find("Beta"), std::string::npos);
  // Shown once: a further command does not send them again.
  gsent.clear();
  gkeys.assign(plot.begin(), plot.end());
  menucommandline();
  flushconsole();
  EXPECT_EQ(gsent.find("Beta"), std::string::npos);
  struct Case {
    const char* typed;  // nullptr: Enter alone
    const char* last;
  } cases[] = {{"LV", "LV"}, {nullptr, "LV"}, {"NOSUCHVERB 1", "NOSUCHVERB 1"}, {"PLOT", "PLOT"}};
  for (const Case& c : cases) {
    std::vector<int> keys = c.typed != nullptr ? typedkeys(c.typed) : std::vector<int>{kMenuKeyEnter};
    gkeys.assign(keys.begin(), keys.end());
    menucommandline();
    EXPECT_TRUE(msgok()) << msgcode();
    int n = 0;
    const char* last = menulastcommand(&n);
    EXPECT_EQ(std::string(last, static_cast<size_t>(n)), c.last);
  }
  // An answer pending as a command is run but not kept for recall.
  const std::string pending = ">DEFINE QQQQ";
  setanswertext(pending.data(), static_cast<int>(pending.size()));
  gcmdoptions.answerpending = 1;
  gkeys.clear();
  menucommandline();
  gcmdoptions.answerpending = 0;
  int n = 0;
  const char* last = menulastcommand(&n);
  EXPECT_EQ(std::string(last, static_cast<size_t>(n)), "PLOT");
  setconsolesink(saved);
}

// A click on the plot beside the menu starts plot picking; a check box, or
// a data field clicked a second time, ends it.
TEST_F(MenuLoopTest, PlotPickingStartsOnThePlotAndEndsInTheMenu) {
  ASSERT_EQ(build({"DEFINE L", "DEFINE C", "MTITLE 'Box'", "MPROMPT 'Length' VARIABLE L:8:3",
                   "MCHECKBOX 'Glue' VARIABLE C", "MBUTTON 'Go'", "ENDMENU"}),
            "");
  gcmdoptions.menupick = 1;
  setmenupointersource(scriptedevent);
  form()->curitem = 3;
  zmenuloopstate state;
  initmenustate(&state);
  doc_->displayed = 1;
  const zformitem* field = item(1);
  const zformitem* glue = item(2);
  const zmenuevent onplot{kMenuKeyEnter, 70, 20};
  const zmenuevent onfield{kMenuKeyEnter, field->valuecolumn, field->valueline};
  struct Case {
    zmenuevent click;
    int status;
    int plotpick;
  } cases[] = {
      {onplot, kStepPlotPick, 1},
      {onfield, kStepChosen, 1},  // the field becomes current: picking goes on
      {onfield, kStepChosen, 0},  // clicked again: back to the menu
      {onplot, kStepPlotPick, 1},
      {{kMenuKeyEnter, glue->column, glue->line}, kStepToggled, 0},
  };
  for (const Case& c : cases) {
    gevents = {c.click};
    menumouseloop(&state);
    EXPECT_EQ(state.status, c.status) << c.click.column << "," << c.click.row;
    EXPECT_EQ(gcmdoptions.plotpick, c.plotpick) << c.click.column << "," << c.click.row;
  }
  doc_->displayed = 0;
  gcmdoptions.plotpick = 0;
}

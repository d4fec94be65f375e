// The command layer's windows and input loop in a headless host: fonts and
// layout from the desktop, key and pointer translation, refused closes,
// repaint events, the display check and the end of input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/lang/menurecords.h"
#include "core/func/procvars.h"
#include "core/model/doc.h"
#include "korvid/context.h"
#include "headlesswindows.h"
#include "korvid/palette.h"
#include "korvid/windowmenus.h"
#include "platform/base/codepage.h"

namespace {

// The test compares the box text with this whole string, so the spacing counts too, including the
// two spaces between the sentences.
const char* const kRefused =
    "You cannot destroy Kelmark windows.  Select EXIT option in Text Window to end your Kelmark session.";

// The 600 and 540 cases share their fonts, yet the text window is 136 high in one and 120 in the
// other. Its height therefore follows the work area and not just the font. Between 540 and 500 the
// fonts step down from 15 and 12 to 11 and 8.
TEST(CmdWindowFonts, HeightsFollowTheWorkArea) {
  struct Case {
    int work;
    int font0, font1, textheight;
  } cases[] = {{600, 15, 12, 136}, {540, 15, 12, 120}, {500, 11, 8, 112}, {900, 21, 16, 192}};
  const int saved = getguirunning();
  isetguirunning_impl(0);
  for (const Case& c : cases) {
    qb::headlessconfig config;
    config.workarea = {0, 0, 1024, c.work};
    qb::HeadlessHost host(config);
    // The host has to be current before the fonts are loaded, since the work area comes from it.
    // It lives for one pass of the loop only, so the windows are closed while it is still current
    // and the pointer is then reset to null.
    qb::setwindowhost(&host);
    loadwindowfonts();
    EXPECT_EQ(gwindowfonts.height[0], c.font0) << c.work;
    EXPECT_EQ(gwindowfonts.height[1], c.font1) << c.work;
    ASSERT_EQ(createcmdwindows("T"), 1);
    EXPECT_EQ(host.windowrect(textwindowid()).height(), c.textheight) << c.work;
    closecmdwindows();
    qb::setwindowhost(nullptr);
  }
  isetguirunning_impl(saved);
  resetbackgroundcolor();
}

// Results are single-byte codes: '^' with 'e' gives 234, and ':' with 'Y' gives 159, which is a
// capital Y with diaeresis in Windows-1252 but not in ISO 8859-1. A letter with no such accented
// form, as in '^' with 'x', comes back unchanged, and so does a letter after '!', which is no
// accent here.
TEST(CmdWindowAccents, AnAccentAndALetterMakeOneCharacter) {
  struct Case {
    int accent, letter, result;
  } cases[] = {{'^', 'e', 234}, {'^', 'x', 'x'}, {'&', 's', 223}, {':', 'Y', 159},
               {'`', 'a', 224}, {'~', 'N', 209}, {'/', 'c', 162},  {'!', 'a', 'a'}};
  for (const Case& c : cases)
    EXPECT_EQ(iaddaccenttoisochar_impl(c.accent, c.letter), c.result) << char(c.accent) << char(c.letter);
}

using CmdWindows = HeadlessWindowsTest;

// Width selects the font and never the column count: at 300 wide the window takes font 1 and still
// has 90 columns. Height selects the rows, held between 8 and 40, so a height of 10 gives 8 rows
// and 5000 gives 40.
TEST_F(CmdWindows, TheTextWindowKeepsNinetyColumnsAndItsRowsWithinBounds) {
  struct Case {
    int32_t width, height;
    int font, rows;
  } cases[] = {{2000, 300, 0, 21}, {300, 300, 1, 26}, {2000, 10, 0, 8}, {2000, 5000, 0, 40}};
  for (const Case& c : cases) {
    fittextwindow(c.width, c.height);
    EXPECT_EQ(gtextwindow.columns, 90);
    EXPECT_EQ(gwindowfonts.selected, c.font) << c.width;
    EXPECT_EQ(gtextwindow.rows, c.rows) << c.height;
    // The client area was fitted to the columns and rows of the font.
    const qb::winsize s = host_->clientsize(text_);
    EXPECT_EQ(s.width, 90 * gwindowfonts.cellwidth + 20);
    // The last row adds no full line height: 8 rows take 7 line heights plus 3.
    EXPECT_EQ(s.height, (c.rows - 1) * gwindowfonts.lineheight + 3);
  }
}

// These are the codes the line editor acts on: 21 goes to the start, 28 and 8 step right and left,
// 127 deletes. Backspace arrives as character 8 and must be turned into 127, or it would act as
// the Left key. Tab and Shift Tab share the codes of Down and Up.
TEST_F(CmdWindows, KeysAndCharactersBecomeInputCodes) {
  struct Case {
    const char* what;
    void (*post)(qb::HeadlessHost&, qb::windowid);
    int character;
  } cases[] = {
      {"End", [](qb::HeadlessHost& h, qb::windowid w) { h.postkey(w, qb::kKeyEnd); }, 22},
      {"Home", [](qb::HeadlessHost& h, qb::windowid w) { h.postkey(w, qb::kKeyHome); }, 21},
      {"Left", [](qb::HeadlessHost& h, qb::windowid w) { h.postkey(w, qb::kKeyLeft); }, 8},
      {"Up", [](qb::HeadlessHost& h, qb::windowid w) { h.postkey(w, qb::kKeyUp); }, 31},
      {"Right", [](qb::HeadlessHost& h, qb::windowid w) { h.postkey(w, qb::kKeyRight); }, 28},
      {"Down", [](qb::HeadlessHost& h, qb::windowid w) { h.postkey(w, qb::kKeyDown); }, 10},
      {"Ctrl !", [](qb::HeadlessHost& h, qb::windowid w) { h.postkey(w, qb::kKey0 + 1, true, true); }, 161},
      {"Ctrl ?", [](qb::HeadlessHost& h, qb::windowid w) { h.postkey(w, qb::kKeyOemSlash, true, true); }, 191},
      {"backspace", [](qb::HeadlessHost& h, qb::windowid w) { h.postchar(w, 8); }, 127},
      {"return", [](qb::HeadlessHost& h, qb::windowid w) { h.postchar(w, 13); }, 3},
      {"escape", [](qb::HeadlessHost& h, qb::windowid w) { h.postchar(w, 27); }, 29},
      {"Ctrl E", [](qb::HeadlessHost& h, qb::windowid w) { h.postchar(w, 5); }, 26},
      {"letter", [](qb::HeadlessHost& h, qb::windowid w) { h.postchar(w, 'q'); }, 'q'},
      {"Tab", [](qb::HeadlessHost& h, qb::windowid w) { h.postkey(w, qb::kKeyTab); }, 10},
      {"Shift Tab", [](qb::HeadlessHost& h, qb::windowid w) { h.postkey(w, qb::kKeyTab, true); }, 31},
      {"Ctrl ^ e", [](qb::HeadlessHost& h, qb::windowid w) {
         // The accent key gives no input of its own. It is held until the next key, so one wait
         // returns one character, 234. That is the lower-case letter, because 'E' here is a key
         // code and Shift is not down for it.
         h.postkey(w, qb::kKey0 + 6, true, true);
         h.postkey(w, 'E');
       }, 234},
      {"Ctrl ^ control", [](qb::HeadlessHost& h, qb::windowid w) {
         h.postkey(w, qb::kKey0 + 6, true, true);
         h.postchar(w, 1);  // dropped after an accent
         h.postchar(w, 'z');
       }, 'z'},
  };
  for (const Case& c : cases) {
    c.post(*host_, text_);
    const zinputrequest r = wait(kInputText);
    EXPECT_TRUE(msgok()) << c.what;
    EXPECT_EQ(r.character, c.character) << c.what;
    EXPECT_EQ(r.event, 0) << c.what;
    EXPECT_EQ(r.columns, 90);
    // All cases share one host. Leftover messages and a Shift or Control still marked as down
    // would change how the next case is read.
    host_->clearqueue();
    host_->setkeystate(qb::kKeyShift, false);
    host_->setkeystate(qb::kKeyControl, false);
  }
}

// The same left click in the text window gives 'L' with event 0 in selection mode, but character 3
// with event 1 in point mode. Graphics window clicks give character 3 and an event number even in
// selection mode.
TEST_F(CmdWindows, ButtonsGiveEventsAndTextWindowClicksInSelectionGiveLetters) {
  struct Case {
    bool graphics;
    uint32_t message;
    uint32_t flags;
    int mode;
    int character, event;
  } cases[] = {
      {false, qb::kMsgLButtonDown, 0, kInputSelect, 'L', 0},
      {false, qb::kMsgRButtonDown, 0, kInputSelect, 'P', 0},
      {false, qb::kMsgMButtonDown, 0, kInputSelect, 'C', 0},
      {false, qb::kMsgLButtonDown, 0, kInputPoint, 3, 1},
      {true, qb::kMsgLButtonDown, 0, kInputSelect, 3, 1},
      {true, qb::kMsgRButtonDown, qb::kModShift, kInputSelect, 3, 5},
      {true, qb::kMsgMButtonDown, 0, kInputPointPlain, 3, 3},
  };
  for (const Case& c : cases) {
    host_->postbutton(c.graphics ? graphics_ : text_, c.message, 40, 30, c.flags);
    const zinputrequest r = wait(c.mode);
    EXPECT_EQ(r.character, c.character) << c.message;
    EXPECT_EQ(r.event, c.event) << c.message;
    EXPECT_EQ(r.window, c.graphics ? kWindowGraphics : kWindowText);
    EXPECT_EQ(r.x, 40);
    EXPECT_EQ(r.y, 30);
  }
  // The control state comes from the flags of the click itself and is recorded as the wait handles
  // it, so it is read after the wait. The plain click further down sets it back to 0.
  host_->postbutton(graphics_, qb::kMsgLButtonDown, 1, 1, qb::kModControl);
  wait(kInputSelect);
  int ctrl = 0;
  getctrlstate(&ctrl);
  EXPECT_EQ(ctrl, 1);
  // MOUSEMOD reads the same state.
  float mousemod = 0;
  ASSERT_TRUE(pvrealvalue(PV_MOUSEMOD, &mousemod));
  EXPECT_EQ(mousemod, 1.0f);
  host_->postbutton(graphics_, qb::kMsgLButtonDown, 1, 1);
  wait(kInputSelect);
  ASSERT_TRUE(pvrealvalue(PV_MOUSEMOD, &mousemod));
  EXPECT_EQ(mousemod, 0.0f);
}

TEST_F(CmdWindows, ClosingAWindowIsRefusedWithAMessage) {
  host_->postsyscommand(text_, qb::kSysClose);
  host_->postmessage({graphics_, qb::kMsgClose, 0, 0, 0, {}});
  // Both closes are handled inside the one wait and give no input, so a character is queued behind
  // them for the wait to return.
  host_->postchar(text_, 'a');
  const zinputrequest r = wait(kInputText);
  EXPECT_EQ(r.character, 'a');
  ASSERT_EQ(host_->boxes().size(), 2u);
  EXPECT_EQ(host_->boxes()[0].text, kRefused);
  EXPECT_EQ(host_->boxes()[0].caption, "Kelmark Message");
  EXPECT_TRUE(host_->iswindow(text_));
  EXPECT_TRUE(host_->iswindow(graphics_));
  // A minimise is carried out.
  host_->postsyscommand(graphics_, qb::kSysMinimize);
  host_->postchar(text_, 'b');
  wait(kInputText);
  EXPECT_TRUE(host_->minimized(graphics_));
}

TEST_F(CmdWindows, RepaintsOfTheGraphicsWindowAreEventsWithTheMergedDamage) {
  const qb::winrect a{10, 20, 30, 40}, b{50, 5, 60, 25};
  host_->invalidate(graphics_, &a, true);
  zinputrequest r = wait(kInputSelect);
  EXPECT_EQ(r.event, kEventRepaint);
  EXPECT_EQ(r.window, kWindowGraphics);
  host_->invalidate(graphics_, &b, true);
  r = wait(kInputSelect);
  EXPECT_EQ(r.event, kEventRepaint);
  // The damage was not read after the first repaint, so it is the union of both rectangles: left
  // min(10, 50) = 10, top min(20, 5) = 5, right max(30, 60) = 60, bottom max(40, 25) = 40.
  int16_t l, t, rt, bt;
  getdamagerect(&l, &t, &rt, &bt);
  EXPECT_EQ(l, 10);
  EXPECT_EQ(t, 5);
  EXPECT_EQ(rt, 60);
  EXPECT_EQ(bt, 40);
  // Read once, the next repaint starts a new rectangle.
  host_->invalidate(graphics_, &b, true);
  wait(kInputSelect);
  getdamagerect(&l, &t, &rt, &bt);
  EXPECT_EQ(l, 50);
  EXPECT_EQ(bt, 25);
}

TEST_F(CmdWindows, MenuCommandsAreDecodedAndUnknownOnesGiveNoEvent) {
  for (int m = 1; m <= 2; ++m) addmenu("M");
  for (int e = 0; e < 8; ++e) addmenuentry(2, "Entry", kMenuCommand, false, true, -1);
  host_->postcommand(text_, 1299);  // no such entry: waits on
  host_->postcommand(text_, menucommandid(2, 7));
  const zinputrequest r = wait(kInputSelect);
  EXPECT_EQ(r.event, kEventMenuCommand);
  EXPECT_EQ(r.character, ' ');
  EXPECT_EQ(gmenus.chosenmenu, 2);
  EXPECT_EQ(gmenus.chosenentry, 7);
  // With nothing queued behind the unknown command, the wait runs on to the end of input and sets
  // UIFEOF.
  host_->postcommand(text_, 1299);
  wait(kInputSelect);
  EXPECT_TRUE(msgis("UIFEOF"));
}

TEST_F(CmdWindows, TheEndOfInputEndsAWaitAndTypeAheadComesFirst) {
  setinputtypeahead("k", 1);
  EXPECT_EQ(wait(kInputText).character, 'k');
  // Preset to the opposite of the expected answer, so that the check passes only if the poll
  // writes a value.
  int pending = 1;
  pollinterrupt(&pending);
  EXPECT_EQ(pending, 0);
  float xpending = 1;
  ASSERT_TRUE(pvrealvalue(PV_XPENDING, &xpending));
  EXPECT_EQ(xpending, 0.0f);
  host_->postchar(text_, 'x');
  pollinterrupt(&pending);
  EXPECT_EQ(pending, 1);
  // The process variable asks the same question.
  ASSERT_TRUE(pvrealvalue(PV_XPENDING, &xpending));
  EXPECT_EQ(xpending, 1.0f);
  // Polling only looks at the queue: the character it reported is still there to be read.
  EXPECT_EQ(wait(kInputText).character, 'x');
  wait(kInputText);
  EXPECT_TRUE(msgis("UIFEOF"));
  // Cleared so that the next UIFEOF can only come from the wait without a host.
  clearmsg();
  // Without a host or source there is no keyboard at all.
  qb::setwindowhost(nullptr);
  wait(kInputText);
  EXPECT_TRUE(msgis("UIFEOF"));
  qb::setwindowhost(host_.get());
}

// A host's window handed to the screen driver shows the current design.
TEST_F(CmdWindows, AHostsGraphicsWindowShowsTheCurrentDesign) {
  zdoc_tag* saveddoc = getcurdoc();
  zwnddata_tag* savedwindow = getoutputwindow();
  qb::DeviceContext* saveddc = getoutputdc();
  zdoc_tag doc{};
  setcurdoc(&doc);
  zwnddata_tag data{};
  data.window = graphics_;
  data.dc = host_->dc(graphics_);
  EXPECT_EQ(iKorvidGraphicsWindowInit_impl(&data), &doc);
  EXPECT_EQ(doc.displayed, 1) << "highlighting and redrawing act on shown designs only";
  EXPECT_EQ(data.shown, 1);
  EXPECT_GT(data.width, 1);
  EXPECT_EQ(getoutputwindow(), &data);
  // The driver now holds a pointer to the local window data, and the current design is a local
  // too. Both are put back before they go out of scope.
  setoutputtarget(savedwindow, saveddc);
  setcurdoc(saveddoc);
}

TEST_F(CmdWindows, TitlesAreCutBetweenCharacters) {
  std::string gbk;
  for (int i = 0; i < 600; ++i) gbk += "\xB0\xA1";  // 1,200 bytes of double-byte characters
  setwindowtitle(true, gbk.data(), static_cast<int>(gbk.size()));
  const std::string title = host_->title(graphics_);
  // The title is cut at 1,022 bytes, which is 511 whole characters; one byte more would leave half
  // a character. The host keeps titles in UTF-8, so the title is converted back before comparing.
  EXPECT_EQ(qb::fromutf8(title), gbk.substr(0, 1022));
  // The length argument decides, not the terminator: 4 keeps "Text".
  setwindowtitle(false, "Text window", 4);
  EXPECT_EQ(host_->title(text_), "Text");
}

// A null result means that nothing is lacking. The last case lacks both features but gets a single
// text, about the palette, and its GUI flag changes the product and feature named.
TEST_F(CmdWindows, TheDisplayCheckNamesWhatTheDisplayLacks) {
  struct Case {
    int bits;
    bool dibs;
    int gui;
    const char* text;
  } cases[] = {
      {24, true, 0, nullptr},
      {24, false, 0, "Kelmark will not work properly\non this system since it does\nnot support DIB's or Pixmaps"},
      {4, true, 0, "Kelmark will not support\nColor Pack on this system\nsince it does not support\na Color Palette"},
      {4, false, 1,
       "PlenorCAD will not support\nGraphics Tools on this system\nsince it does not support\na Color Palette"},
  };
  for (const Case& c : cases) {
    qb::headlessconfig config = desktop();
    config.caps.bitsperpixel = c.bits;
    config.caps.dibs = c.dibs;
    qb::HeadlessHost host(config);
    qb::setwindowhost(&host);
    isetguirunning_impl(c.gui);
    char* text = checkdisplaycaps();
    if (c.text == nullptr) {
      EXPECT_EQ(text, nullptr);
    } else {
      ASSERT_NE(text, nullptr);
      EXPECT_STREQ(text, c.text);
    }
    // The text is allocated with new[] and belongs to the caller; deleting the null of the first
    // case does nothing.
    delete[] text;
    EXPECT_NE(getscreenpalette(), nullptr);
  }
  qb::setwindowhost(host_.get());
  isetguirunning_impl(0);
}

TEST_F(CmdWindows, TheCursorFollowsTheInputMode) {
  setcursorshape(kInputText);
  EXPECT_EQ(host_->windowcursor(text_), qb::cursorshape::ibeam);
  EXPECT_EQ(host_->windowcursor(graphics_), qb::cursorshape::ibeam);
  setcursorshape(kInputPoint);
  EXPECT_EQ(host_->windowcursor(text_), qb::cursorshape::arrow);
  EXPECT_EQ(host_->windowcursor(graphics_), qb::cursorshape::size);
  host_->postbutton(graphics_, qb::kMsgLButtonDown, 5, 5);
  wait(kInputSelect);
  EXPECT_EQ(host_->appliedcursor(), qb::cursorshape::wait);  // an accept waits
}

// Cells count from 1. The line starts at row 1, column 1, and the output position then moves to
// the start of row 2.
TEST_F(CmdWindows, ConsoleOutputLandsInTheTextWindow) {
  outline("HELLO");
  EXPECT_EQ(std::string(gtextwindow.chars + textcell(1, 1), 5), "HELLO");
  EXPECT_EQ(gtextwindow.row, 2);
  EXPECT_EQ(gtextwindow.column, 1);
}

}  // namespace

#include "korvid/cmdeditor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/lang/consoleline.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/cmdoptions.h"
#include "korvid/context.h"

namespace {

std::deque<std::string> units;
std::deque<int> devices;  // the device and mode of every read
std::string console;

void scripted(int device, int mode, int maximum, char* text, int16_t* length, void*) {
  devices.push_back(device * 10 + mode);
  if (units.empty()) {
    setmsg("UIFEOF");
    *length = 0;
    return;
  }
  std::string u = units.front();
  if (static_cast<int>(u.size()) > maximum) {
    units.front() = u.substr(static_cast<size_t>(maximum));
    u.resize(static_cast<size_t>(maximum));
  } else {
    units.pop_front();
  }
  std::memcpy(text, u.data(), u.size());
  *length = static_cast<int16_t>(u.size());
}

void capture(const uint8_t* bytes, int length) { console.append(reinterpret_cast<const char*>(bytes), length); }

struct EditorTest : ::testing::Test {
  char text[kEditLineMax + 2]{};
  uint8_t wordend[kEditLineMax + 2]{};
  int16_t length = 0;
  int16_t cursor = 1;
  uint8_t insert = 1;
  consolesink saved = nullptr;
  void SetUp() override {
    clearmsg();
    units.clear();
    devices.clear();
    console.clear();
    resetinputtemplate();
    seteditinput(scripted);
    saved = setconsolesink(capture);
    gconsole.bell = 1;
    std::memset(wordend, 1, sizeof wordend);
    gwork->execlevel = 0;
  }
  void TearDown() override {
    seteditinput(nullptr);
    setconsolesink(saved);
    resetinputtemplate();
    clearmsg();
  }
  // Edits one command line from the given units; returns the line.
  std::string edit(std::initializer_list<std::string> u, int maximum = kEditLineMax) {
    units.assign(u);
    length = 0;
    cursor = 1;
    editline(0, 1, 1, maximum, text, &length, wordend, &cursor, &insert, nullptr);
    flushconsole();
    return std::string(text, static_cast<size_t>(length));
  }
};

TEST_F(EditorTest, DoubleEqualsMakesTheTemplateAndAnEmptyLineClearsIt) {
  EXPECT_EQ(edit({"X==Y", "\n"}), "");
  EXPECT_EQ(std::string(ginputtemplate.text, ginputtemplate.length), "X> Y");
  EXPECT_EQ(ginputtemplate.cursor, 4);
  // The next line starts as the template; ending it unchanged clears it.
  EXPECT_EQ(edit({"\n"}), "");
  EXPECT_EQ(ginputtemplate.length, 0);
  // With the template, what is typed goes in at the template cursor.
  edit({"A==B", "\n"});
  EXPECT_EQ(edit({"7", "\n"}), "A> 7B");
}

TEST_F(EditorTest, CursorKeysAndDeletion) {
  // A run inserted in one piece is passed over by one code 8.
  EXPECT_EQ(edit({"MOVE ", "10,20", std::string(1, 8), "X", "\n"}), "MOVE X10,20");
  // Code 24 at the start of a word goes to the start of the previous one.
  EXPECT_EQ(edit({"AB CD", std::string(1, 8), std::string(1, 24), "Z", "\n"}),
            "ZAB CD");
  // Code 127 at the first editable position only rings the bell.
  console.clear();
  EXPECT_EQ(edit({std::string(1, 127), "Q", "\n"}), "Q");
  EXPECT_NE(console.find('\x07'), std::string::npos);
  // Code 23 deletes to the end, code 20 the whole line.
  EXPECT_EQ(edit({"A", "BCD", std::string(1, 21), std::string(1, 28), std::string(1, 23), "\n"}), "A");
  EXPECT_EQ(edit({"ABCD", std::string(1, 20), "E", "\n"}), "E");
}

// Deleting blanks on the console the columns the line lost and leaves the
// console cursor on the editing cursor.
TEST_F(EditorTest, DeletionEchoBlanksWhatWasRemoved) {
  const uint8_t echo = gwork->echo;
  gwork->echo = 1;
  const std::string del(1, 127), back(1, 8);
  struct Case {
    std::initializer_list<std::string> units;
    std::string line, tail;
  } cases[] = {
      {{"ABC", del, "\n"}, "AB", back + " " + back},
      {{"A", "B", "C", back, back, del, "\n"}, "BC", back + "BC " + back + back + back},
      {{"ABCD", std::string(1, 20), "\n"}, "", std::string(4, 8) + "    " + std::string(4, 8)},
      {{"A", "B", "C", "D", back, back, std::string(1, 23), "\n"}, "AB", "  " + back + back},
  };
  for (const Case& c : cases) {
    console.clear();
    EXPECT_EQ(edit(c.units), c.line);
    ASSERT_GE(console.size(), c.tail.size());
    EXPECT_EQ(console.substr(console.size() - c.tail.size()), c.tail) << c.line;
  }
  gwork->echo = echo;
}

TEST_F(EditorTest, OverwriteExtendsAndLimitsAreKept) {
  insert = 0;
  EXPECT_EQ(edit({"A", "B", std::string(1, 8), "XYZ", "\n"}), "AXYZ");
  insert = 1;
  // Field editing: a line never grows past its maximum; the bell refuses.
  console.clear();
  units.assign({"ABCDEFG", "\t"});
  length = 0;
  text[0] = 'Q';
  cursor = 1;
  int end = editline(0, 1, 1, 4, text, &length, wordend, &cursor, &insert, nullptr);
  EXPECT_LE(length, 4);
  EXPECT_EQ(end, cursor);
  EXPECT_EQ(std::string(text, 1), "Q");
  flushconsole();
  EXPECT_NE(console.find('\x07'), std::string::npos);
}

// Code 2 reads a pick from the level's pointer device into the line, but
// only where the pick can land on the shown design at its top section.
TEST_F(EditorTest, CodeTwoReadsAPickFromThePointerDevice) {
  zdoc_tag doc{};
  zview_tag view{};
  iinitdoc_impl(&doc);
  iinitview_impl(&view);
  doc.loaded = 1;
  doc.displayed = 1;
  setcurdoc(&doc);
  setcurview(&view);
  const std::string two(1, 2);
  struct Case {
    int pickdevice;
    uint8_t displayed;
    bool subsection;
    bool picks;
  } cases[] = {
      {1, 1, false, true},  {2, 1, false, true},  {0, 1, false, false},
      {3, 1, false, false}, {1, 0, false, false}, {1, 1, true, false},
  };
  zenviron top = view.workenv;
  int node = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pickdevice * 100 + c.displayed * 10 + c.subsection);
    gwork->execlevels[0].pickdevice = static_cast<int16_t>(c.pickdevice);
    doc.displayed = c.displayed;
    view.workenv = top;
    if (c.subsection) view.workenv.node = reinterpret_cast<zitemtree*>(&node);
    console.clear();
    devices.clear();
    // The pick's text is read in insert mode at the cursor, with mode 0.
    if (c.picks) {
      EXPECT_EQ(edit({"TO ", two, "5,6\3", "\n"}), "TO 5,6");
      ASSERT_EQ(devices.size(), 4u);
      EXPECT_EQ(devices[2], c.pickdevice * 10);
    } else {
      EXPECT_EQ(edit({"TO ", two, "5,6", "\n"}), "TO 5,6");
      EXPECT_NE(console.find('\x07'), std::string::npos);
      for (int d : devices) EXPECT_EQ(d, 1);  // every read from the keyboard
    }
  }
  view.workenv = top;
  gwork->execlevels[0].pickdevice = 1;
  setcurdoc(nullptr);
  setcurview(nullptr);
  freeview(&view);
  freedoc(&doc);
}

// A nested read edits at the cursor until its own terminator, which neither
// lands in the line nor ends it; its leading blank follows the character
// before the cursor, even one outside the nested read.
TEST_F(EditorTest, NestedReadsEndOnTheirOwnTerminator) {
  zdoc_tag doc{};
  zview_tag view{};
  iinitdoc_impl(&doc);
  iinitview_impl(&view);
  doc.loaded = 1;
  doc.displayed = 1;
  setcurdoc(&doc);
  setcurview(&view);
  gwork->execlevels[0].pickdevice = 1;
  const std::string two(1, 2), one(1, 1);
  struct Case {
    std::initializer_list<std::string> units;
    std::string line;
    std::vector<int> devices;
  } cases[] = {
      {{"TO ", two, "5,6\3", ",7", "\n"}, "TO 5,6,7", {1, 1, 10, 1, 1}},
      {{"LIN", two, " -5,3\3", "\n"}, "LIN -5,3", {1, 1, 10, 1}},
      {{"LIN ", two, " -5,3\3", "\n"}, "LIN -5,3", {1, 1, 10, 1}},
      // The keyboard's nested line runs to its own Enter; editing codes work
      // inside it.
      {{"A", one, "BC", std::string(1, 127), "\n", "D", "\n"}, "ABD", {1, 1, 0, 0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    devices.clear();
    const std::string line = edit(c.units);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(line.find_first_of("\1\2\3\n\x7f"), std::string::npos) << c.line;
    EXPECT_EQ(std::vector<int>(devices.begin(), devices.end()), c.devices) << c.line;
  }
  setcurdoc(nullptr);
  setcurview(nullptr);
  freeview(&view);
  freedoc(&doc);
}

// Reading a line from the user ends the console's prompt positioning.
TEST_F(EditorTest, ReadingALineEndsThePromptMode) {
  gcmdoptions.promptmode = 1;
  units.assign({"A", "\n"});
  int16_t n = 0;
  readcommandline(text, &n, wordend, nullptr);
  EXPECT_EQ(std::string(text, static_cast<size_t>(n)), "A");
  EXPECT_EQ(gcmdoptions.promptmode, 0);
}

TEST_F(EditorTest, PromptWithoutADocument) {
  setcurdoc(nullptr);
  setcurview(nullptr);
  buildprompt();
  EXPECT_EQ(std::string(gprompt.text, gprompt.length), "> ");
}

}  // namespace

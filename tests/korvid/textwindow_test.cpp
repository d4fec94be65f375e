// The text window's character buffer: cursor controls, colour codes, runs,
// scrolling and repainting, and bytes from outside that must never move the
// cursor out of the buffer.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "headlesswindows.h"
#include "core/lang/consoleline.h"
#include "korvid/cmdwindowstate.h"
#include "korvid/dragstate.h"
#include "korvid/inputevents.h"
#include "korvid/palette.h"

namespace {

using TextWindow = HeadlessWindowsTest;

std::string cells(int row, int column, int count) {
  return std::string(gtextwindow.chars + textcell(row, column), static_cast<size_t>(count));
}

void put(std::initializer_list<int> bytes) {
  for (int b : bytes) textputchar(b);
}

TEST_F(TextWindow, PositionSequencesMoveTheCursorAndStayInTheBuffer) {
  struct Case {
    int column, row;       // bytes after 148
    int atcolumn, atrow;   // where the cursor lands
  } cases[] = {{18, 13, 10, 5}, {9, 9, 1, 1}, {200, 250, 90, 46}, {0, 3, 1, 1}};
  for (const Case& c : cases) {
    put({148, c.column, c.row});
    EXPECT_EQ(gtextwindow.column, c.atcolumn) << c.column;
    EXPECT_EQ(gtextwindow.row, c.atrow) << c.row;
  }
  // Up and left from the first cell go nowhere.
  put({148, 9, 9, 31, 8});
  EXPECT_EQ(gtextwindow.row, 1);
  EXPECT_EQ(gtextwindow.column, 1);
  // Left from column 1 goes to the end of the row above.
  put({148, 9, 11, 8});
  EXPECT_EQ(gtextwindow.row, 2);
  EXPECT_EQ(gtextwindow.column, 90);
}

TEST_F(TextWindow, ColourCodesSetTheAttributeOfTheCellsWritten) {
  writetext("ab\x86" "cd\x03" "e", 7);
  flushtextrun();
  EXPECT_EQ(cells(1, 1, 4), "abcd");
  EXPECT_EQ(gtextwindow.attrs[textcell(1, 1)], 128);
  EXPECT_EQ(gtextwindow.attrs[textcell(1, 3)], 134);
  EXPECT_EQ(cells(2, 1, 1), "e");
  EXPECT_EQ(gtextwindow.attrs[textcell(2, 1)], 128);  // a new line returns to normal
  // Clear to the end of the line blanks the rest of the row.
  put({148, 11, 9, 145});
  EXPECT_EQ(cells(1, 1, 4), "ab  ");
}

// DO and PRInt switch a window left in a colour back to plain text where
// the cursor stands; plain output is left alone.
TEST_F(TextWindow, TextModeReturnsToPlainOutputAtTheCursor) {
  writetext("ab\x86" "cd", 5);
  flushtextrun();
  ASSERT_EQ(gtextwindow.attr, 134);
  textmodeon();
  EXPECT_EQ(gtextwindow.attr, 128);
  EXPECT_EQ(gtextwindow.row, 1);
  EXPECT_EQ(gtextwindow.column, 5);
  writetext("e", 1);
  flushtextrun();
  EXPECT_EQ(cells(1, 1, 5), "abcde");
  EXPECT_EQ(gtextwindow.attrs[textcell(1, 5)], 128);
  gconsole.linecounter = 7;
  textmodeon();
  EXPECT_EQ(gconsole.linecounter, 7);  // nothing written
}

TEST_F(TextWindow, PrintableBytesAreDrawnInRunsThatFillARow) {
  qb::RecordingDC* dc = host_->recorder(text_);
  dc->texts.clear();
  const std::string text(131, 'x');
  writetext(text.data(), 131);
  flushtextrun();
  // The whole text is kept, a row's part drawn in one piece.
  EXPECT_EQ(cells(1, 1, 90), std::string(90, 'x'));
  EXPECT_EQ(cells(2, 1, 41), std::string(41, 'x'));
  ASSERT_EQ(dc->texts.size(), 2u);
  EXPECT_EQ(dc->texts[0].text.size(), 90u);
  EXPECT_EQ(dc->texts[1].text.size(), 41u);
}

TEST_F(TextWindow, TheColumnMarkerCoversItsWholeColumn) {
  qb::RecordingDC* dc = host_->recorder(text_);
  int32_t x = 0, y = 0;
  celltopixel(false, 3, 5, &x, &y);
  int32_t next = 0;
  celltopixel(false, 3, 6, &next, &y);
  setcolumnmarker(5);
  EXPECT_EQ(dc->getpixel(x, y + 1), qb::rgbcolor(240, 240, 240));
  EXPECT_EQ(dc->getpixel(next - 1, y + 1), qb::rgbcolor(240, 240, 240));
  EXPECT_NE(dc->getpixel(next, y + 1), qb::rgbcolor(240, 240, 240));
  hidecolumnmarker();
  EXPECT_EQ(dc->getpixel(x, y + 1), cubergb(0));
}

TEST_F(TextWindow, ClearingTheGraphicsWithTheFrontEndNeedsTheCoresTextWindow) {
  qb::RasterDC out(8, 8);
  out.fillrect({0, 0, 8, 8}, qb::rgbcolor(10, 20, 30));
  setoutputtarget(nullptr, &out);
  isetguirunning_impl(1);
  clearscreen();
  EXPECT_EQ(out.getpixel(3, 3), backgroundcolor()) << "the core's text window is open";
  closecmdwindows();
  out.fillrect({0, 0, 8, 8}, qb::rgbcolor(10, 20, 30));
  clearscreen();
  EXPECT_EQ(out.getpixel(3, 3), qb::rgbcolor(10, 20, 30)) << "the front end clears its own windows";
  setoutputtarget(nullptr, nullptr);
}

TEST_F(TextWindow, ARepaintAfterClearingDrawsOnlySpaces) {
  writetext("SOMETHING", 9);
  flushtextrun();
  cleartextbuffer();
  qb::RecordingDC* dc = host_->recorder(text_);
  dc->texts.clear();
  redrawtext();
  ASSERT_FALSE(dc->texts.empty());
  for (const auto& t : dc->texts) EXPECT_EQ(t.text.find_first_not_of(' '), std::string::npos) << t.text;
}

TEST_F(TextWindow, ScrolledInRowsAreBlank) {
  // Text on row 40 while the window had 40 rows; then the window shrinks.
  settextsize(90, 40);
  put({148, 9, 40 + 8});
  writetext("OLD", 3);
  flushtextrun();
  settextsize(90, 8);
  // One row past the last one scrolls the buffer by one row.
  put({148, 9, 8 + 8});
  writetext("LAST\x03" "NEXT", 9);
  flushtextrun();
  EXPECT_EQ(gtextwindow.row, 8);
  EXPECT_EQ(cells(7, 1, 4), "LAST");
  EXPECT_EQ(cells(8, 1, 4), "NEXT");
  EXPECT_EQ(cells(39, 1, 3), "OLD");
  // The row that scrolled in keeps nothing that a repaint would bring back.
  EXPECT_EQ(cells(40, 1, 3), "   ");
}

TEST_F(TextWindow, ASwatchTakesThreeCellsAndComesBackOnRepaint) {
  put({148, 9, 10, 149, 100, 0, 0});
  EXPECT_EQ(gtextwindow.column, 4);
  EXPECT_EQ(gtextwindow.attrs[textcell(2, 2)], 149);
  EXPECT_EQ(gtextwindow.attr, 158);
  qb::RecordingDC* dc = host_->recorder(text_);
  auto reddish = [dc] {
    const qb::colorref c = dc->getpixel(13, 3);
    return qb::redof(c) > 0 && qb::greenof(c) == 0 && qb::blueof(c) == 0;
  };
  EXPECT_TRUE(reddish());
  dc->clear(0);
  redrawtext();
  EXPECT_TRUE(reddish());
  EXPECT_EQ(gtextwindow.column, 4);
}

// A text run written over the direction glyph of a running drag's prompt
// brings the glyph back: the run's own cells stay black in this raster.
TEST_F(TextWindow, ARunRedrawsTheDirectionGlyphsOfADrag) {
  const zcmddrag saved = gcmddrag;
  qb::RecordingDC* dc = host_->recorder(text_);
  int32_t x = 0, y = 0;
  celltopixel(false, 3, 17, &x, &y);  // column 10 + width 5 + 2
  auto yellow = [&] {
    int n = 0;
    for (int32_t py = y; py < y + 14; ++py)
      for (int32_t px = x; px < x + 14; ++px) {
        const qb::colorref c = dc->getpixel(px, py);
        if (qb::redof(c) > 0 && qb::greenof(c) > 0 && qb::blueof(c) == 0) ++n;
      }
    return n;
  };
  for (int window : {0, 1}) {
    gcmddrag.window = static_cast<int16_t>(window);
    gcmddrag.kindcopy = 0;
    gcmddrag.promptcount = 1;
    gcmddrag.prompts[0] = zpromptitem{kDragLength, 10.0f, 3.0f, 'D', 5, 2};
    put({148, 9, 11});
    writetext(std::string(30, 'x').c_str(), 30);
    flushtextrun();
    if (window == 0) {
      EXPECT_EQ(yellow(), 0) << "no drag, no glyph";
    } else {
      EXPECT_GT(yellow(), 0);
    }
  }
  gcmddrag = saved;
}

TEST(TextWindowAlone, NothingHappensWithoutATextWindow) {
  const ztextwindow before = gtextwindow;
  writetext("abc\x94\x20\x20", 6);
  flushtextrun();
  cleartextbuffer();
  redrawtext();
  EXPECT_EQ(gtextwindow.row, before.row);
  EXPECT_EQ(gtextwindow.column, before.column);
  EXPECT_EQ(gtextwindow.runlength, before.runlength);
}

// Bytes and translation rules from command files: random streams under the
// sanitizers must never crash or leave the cursor outside the buffer.
TEST_F(TextWindow, RandomBytesKeepTheCursorInsideTheBuffer) {
  std::mt19937 random(2604);
  for (int round = 0; round < 40; ++round) {
    const int n = static_cast<int>(random() % 300);
    for (int i = 0; i < n; ++i) {
      // Control codes often, so that sequences and moves meet each other.
      const int b = random() % 3 == 0 ? static_cast<int>(random() % 32) + (random() % 2 ? 128 : 0)
                                      : static_cast<int>(random() % 256);
      textputchar(b);
      ASSERT_GE(gtextwindow.row, 1);
      ASSERT_LE(gtextwindow.row, kTextRowsMax);
      ASSERT_GE(gtextwindow.column, 1);
      ASSERT_LE(gtextwindow.column, kTextColumnsMax + 1);
      ASSERT_LE(gtextwindow.runlength, kTextRunMax);
    }
    flushtextrun();
    if (round % 10 == 0) redrawtext();
  }
}

TEST(KeyTranslationFuzz, RandomRulesNeverReadOrWritePastTheirEntries) {
  std::mt19937 random(2605);
  for (int round = 0; round < 300; ++round) {
    freekeytables();
    const int entries = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < entries; ++e) {
      char raw[kKeyEntryChars];
      for (char& c : raw) c = static_cast<char>(random() % 4 == 0 ? 32 + random() % 70 : random() % 256);
      addkeyentry(0, 0, raw, kKeyEntryChars);
    }
    char text[kPickTextMax + 1];
    int16_t length = static_cast<int16_t>(1 + random() % 8);
    for (int i = 0; i < length; ++i) text[i] = static_cast<char>(random() % 256);
    bool matched = false, failed = false;
    translatekeys(0, 0, text, &length, &matched, &failed);
    ASSERT_GE(length, 0);
    ASSERT_LE(length, kKeyEntryChars);
  }
  freekeytables();
}

}  // namespace

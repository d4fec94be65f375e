// The rule-type list box of the geometry page: the entries its rows keep and
// how each row is drawn, plain and selected.
#include "buildpaths.h"
#include "ui/controls/linetypesetlist.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <filesystem>

#include "platform/base/winstyles.h"
#include "platform/qt/qtdc.h"
#include "ui/common/util/ruletypes.h"

namespace {

using qb::desk::QtDC;
using qb::desk::syscolour;

// Members are destroyed in reverse order, list before parent, but only after the destructor body,
// so the parent window is taken down while both objects still exist. The constructor uses EXPECT
// because gtest's ASSERT macros return from the function, which a constructor does not allow; a
// window that fails to open is reported and the test goes on.
struct Host {
  qb::desk::Window parent;
  CLineTypeSetListBox list;
  Host() {
    qb::desk::createparams p;
    p.style = qb::kStyleOverlappedWindow;
    p.rect = {0, 0, 220, 160};
    EXPECT_TRUE(parent.create(p));
    EXPECT_TRUE(list.createlist({0, 0, 220, 160}, &parent, 1603, qb::kListNotify | qb::kListHasStrings));
  }
  ~Host() { parent.destroywindow(); }
};

constexpr int kWidth = 200, kHeight = 18;

// The surface starts in a marker colour, 1,2,3, so that pixels paintrow leaves alone can be told
// from pixels it paints.
QtDC drawn(CLineTypeSetListBox& list, int index, bool selected) {
  QtDC dc(kWidth, kHeight, qb::rgbcolor(1, 2, 3));
  list.paintrow(&dc, index, qb::winrect{0, 0, kWidth, kHeight}, selected);
  return dc;
}

// The rows and columns holding a pixel other than the background.
struct inked {
  int top = -1, bottom = -1, left = -1, right = -1;
  bool any() const { return top >= 0; }
};
// Lines are scanned from the top, so the first hit fixes top and the latest one bottom; x starts
// again on every line, so left and right need comparing. Hits at (5,3) and (2,4) give top 3,
// bottom 4, left 2, right 5. With no hit all four stay -1 and any() is false.
inked inkof(const QtDC& dc, qb::colorref background) {
  inked r;
  for (int y = 0; y < dc.height(); ++y)
    for (int x = 0; x < dc.width(); ++x)
      if (dc.getpixel(x, y) != background) {
        if (r.top < 0) r.top = y;
        r.bottom = y;
        if (r.left < 0 || x < r.left) r.left = x;
        if (x > r.right) r.right = x;
      }
  return r;
}

bool samepixels(const QtDC& a, const QtDC& b) { return a.image() == b.image(); }

TEST(LineTypeSetList, EntriesKeepTheirCodesAndGoWithTheRows) {
  Host host;
  CLineTypeSetListBox& list = host.list;
  EXPECT_EQ(list.AddEntry("Cut", 1, 7, "Cut"), 0);
  EXPECT_EQ(list.AddEntry("High", 0xFFFE, 0, "High"), 1);
  EXPECT_EQ(list.AddEntry("None", CLineTypeSetListBox::kNoCode, 0, "None"), 2);
  EXPECT_EQ(list.AddEntry("Beyond", 70000, 0, "Beyond"), 3);
  // The insert moves the later rows down by one: "High" goes from 1 to 2, "None" to 3 and "Beyond"
  // to 4.
  EXPECT_EQ(list.InsertEntry(1, "Crease", 2, 0, "Crease"), 1);
  EXPECT_EQ(list.gettext(1), "Crease");
  ASSERT_NE(list.EntryAt(0), nullptr);
  EXPECT_EQ(list.EntryAt(0)->penwidth, 7);
  // 0xFFFE is kept as it is, while 70000, above 0xFFFF, reads back as -1. Rows 5 and -1 do not
  // exist and answer -1 as well.
  struct row {
    int index, code;
  } rows[] = {{0, 1}, {1, 2}, {2, 0xFFFE}, {3, -1}, {4, -1}, {5, -1}, {-1, -1}};
  for (const row& r : rows) EXPECT_EQ(list.CodeAt(r.index), r.code) << r.index;
  EXPECT_EQ(list.FindCode(2), 1);
  EXPECT_EQ(list.FindCode(0xFFFE), 2);
  EXPECT_EQ(list.FindCode(CLineTypeSetListBox::kNoCode), -1) << "no row has no code as its code";
  EXPECT_EQ(list.FindCode(9), -1);
  list.ResetContent();
  EXPECT_EQ(list.getcount(), 0);
  EXPECT_EQ(list.EntryAt(0), nullptr);
  EXPECT_EQ(list.AddEntry("Again", 3, 0, "Again"), 0);
  EXPECT_EQ(list.CodeAt(0), 3);
}

TEST(LineTypeSetList, RowsShowTheNameCentredInTheStateColours) {
  Host host;
  CLineTypeSetListBox& list = host.list;
  list.AddEntry("Cut", 1, 0, "Cut");
  list.addstring("bare");  // a row without an entry
  const qb::colorref window = getsyscolour(syscolour::window), highlight = getsyscolour(syscolour::highlight);
  // With equal colours the selected and the plain pass could not be told apart.
  ASSERT_NE(window, highlight);
  for (bool selected : {false, true}) {
    const QtDC dc = drawn(list, 0, selected);
    const qb::colorref back = selected ? highlight : window;
    // A solid background over the whole row, the text on it.
    EXPECT_EQ(dc.getpixel(0, 0), back);
    EXPECT_EQ(dc.getpixel(kWidth - 1, kHeight - 1), back);
    const inked ink = inkof(dc, back);
    ASSERT_TRUE(ink.any()) << selected;
    EXPECT_GE(ink.left, 2);
    EXPECT_LT(ink.right, kWidth / 2) << "one short line";
    // Compares the blank lines above and below the text: ink from 4 to 12 in 18 lines leaves 4
    // above and 17 - 12 = 5 below, a difference of 1.
    EXPECT_LE(std::abs(ink.top - (kHeight - 1 - ink.bottom)), 3) << "centred: " << ink.top << ".." << ink.bottom;
    // One pixel of the exact text colour is enough, since smoothed glyph edges may hold blends
    // with the background.
    bool textcolour = false;
    const qb::colorref fore = getsyscolour(selected ? syscolour::highlighttext : syscolour::windowtext);
    for (int y = ink.top; y <= ink.bottom && !textcolour; ++y)
      for (int x = ink.left; x <= ink.right && !textcolour; ++x) textcolour = dc.getpixel(x, y) == fore;
    EXPECT_TRUE(textcolour) << selected;
  }
  // Without an entry nothing is drawn over what the row had.
  const QtDC bare = drawn(list, 1, false);
  EXPECT_FALSE(inkof(bare, qb::rgbcolor(1, 2, 3)).any());
}

TEST(LineTypeSetList, NamesAreDrawnAsTheUserReadsThemAndAmpersandsStay) {
  Host host;
  CLineTypeSetListBox& list = host.list;
  const std::string builtin = "Cut & crease";
  const std::string display = TranslateRuleTypeName(builtin);
  // Rows 0 and 1 differ only in the last argument, so comparing them proves something only if the
  // two names differ.
  ASSERT_NE(display, builtin);
  list.AddEntry(display, 60, 0, builtin);
  list.AddEntry(display, 60, 0, display);
  list.AddEntry("A&B", 61, 0, "A&B");
  list.AddEntry("AB", 62, 0, "AB");
  EXPECT_TRUE(samepixels(drawn(list, 0, false), drawn(list, 1, false)))
      << "a built-in rule shows its display text";
  // No prefix processing: the ampersand is drawn, not taken as a mnemonic.
  const qb::colorref window = getsyscolour(syscolour::window);
  // Taken as a mnemonic, "A&B" would come out as "AB" with a line under the B: no wider than the
  // plain row, but reaching lower.
  const inked amp = inkof(drawn(list, 2, false), window), plain = inkof(drawn(list, 3, false), window);
  EXPECT_GT(amp.right, plain.right);
  EXPECT_EQ(amp.bottom, plain.bottom) << "no underline below the B";
}

TEST(LineTypeSetList, PictureOfTheListWithASelection) {
  Host host;
  CLineTypeSetListBox& list = host.list;
  // The highlighted lines are counted against this height further down, so it is set rather than
  // left to the font.
  list.setitemheight(kHeight);
  const char* names[] = {"Cut", "Crease", "Cut & crease", "50% Cut Crease", "Perf & nick"};
  int code = 1;
  for (const char* n : names) list.AddEntry(TranslateRuleTypeName(n), code++, 0, n);
  list.AddEntry("其它...", CLineTypeSetListBox::kNoCode, 0, "其它...");
  list.setcursel(2);
  host.parent.widget()->resize(220, 160);
  host.parent.widget()->show();
  QImage pic(220, 160, QImage::Format_ARGB32);
  pic.fill(Qt::white);
  {
    QPainter p(&pic);
    p.drawPixmap(0, 0, host.parent.widget()->grab(QRect(0, 0, 220, 160)));
  }
  const qb::colorref hl = getsyscolour(syscolour::highlight);
  const QColor highlight(qb::redof(hl), qb::greenof(hl), qb::blueof(hl));
  // Only the third row carries the highlight.
  int highlighted = 0, first = -1;
  // Counts down one column, x = 150. Text reaching that column in the selected row would lower the
  // count. Row 2 starts at 2 * 18 = 36, and up to 4 more pixels are accepted above the rows.
  for (int y = 0; y < 160; ++y)
    if (pic.pixelColor(150, y) == highlight) {
      if (first < 0) first = y;
      ++highlighted;
    }
  EXPECT_EQ(highlighted, kHeight);
  EXPECT_GE(first, 2 * kHeight);
  EXPECT_LE(first, 2 * kHeight + 4);
  const std::filesystem::path out = QB_TEST_OUTPUT_DIR;
  // QImage::save does not create missing directories, so the folder has to exist first.
  std::filesystem::create_directories(out);
  EXPECT_TRUE(pic.save(QString::fromStdString((out / "linetypesetlist.png").string())));
}

}  // namespace

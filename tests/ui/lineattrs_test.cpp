// The line attribute lists: their rows, what each row draws, and the
// selection by data word.
#include "buildpaths.h"
#include "ui/controls/lineattrs.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <filesystem>

#include "iface/ruletypes.h"
#include "platform/base/winstyles.h"
#include "platform/qt/qtdc.h"

namespace {

using qb::desk::QtDC;

// Parent window for the lists. Each test declares its Host first, so the lists, destroyed in
// reverse order, are gone before destroywindow runs on their parent.
struct Host {
  qb::desk::Window parent;
  Host() {
    qb::desk::createparams p;
    p.style = qb::kStyleOverlappedWindow;
    p.rect = {0, 0, 400, 300};
    // EXPECT rather than ASSERT, because a fatal assertion returns from the function and so cannot
    // be used in a constructor.
    EXPECT_TRUE(parent.create(p));
  }
  ~Host() { parent.destroywindow(); }
};

// Draws one row of the list into a fresh 120 x h picture.
QtDC drawn(qb::desk::OwnerDrawListBox& list, int index, bool selected, int height = 16) {
  // The picture starts in the window colour, so any other colour found later was put there by
  // paintrow. The selected flag is passed straight in and need not match the list's own selection.
  QtDC dc(120, height, qb::desk::getsyscolour(qb::desk::syscolour::window));
  list.paintrow(&dc, index, qb::winrect{0, 0, 120, height}, selected);
  return dc;
}

// How many rows of column x have the colour.
int rowsof(const QtDC& dc, int x, qb::colorref c) {
  int n = 0;
  for (int y = 0; y < dc.height(); ++y) n += dc.getpixel(x, y) == c;
  return n;
}

TEST(LineAttrs, ColourListEndsOnTheNoColourRowWithItsText) {
  Host host;
  CLineColorListBox colours;
  ASSERT_TRUE(colours.createlist({0, 0, 100, 200}, &host.parent, 7835));
  colours.Fill();
  ASSERT_EQ(colours.getcount(), 27);
  // The data word is the pen number: rows 0 to 25 carry pens 1 to 26, and the last row carries 0
  // for no colour.
  EXPECT_EQ(colours.getitemdata(0), 1u);
  EXPECT_EQ(colours.getitemdata(25), 26u);
  EXPECT_EQ(colours.getitemdata(26), 0u);
  // A pen's row is its swatch inset 5 and 2; the no-colour row is the
  // white of pen 0 with writing on it.
  const QtDC red = drawn(colours, 1, false);
  // Row 1 carries data word 2, hence pen 2. The point (60, 8) is the middle of the 120 x 16 row,
  // while (2, 8) lies left of the 5 pixel inset and must still show the window colour.
  EXPECT_EQ(red.getpixel(60, 8), static_cast<qb::colorref>(iGetPenColorref(2)));
  EXPECT_EQ(red.getpixel(2, 8), qb::desk::getsyscolour(qb::desk::syscolour::window));
  const QtDC none = drawn(colours, 26, false);
  const qb::colorref white = static_cast<qb::colorref>(iGetPenColorref(0));
  int written = 0, swatch = 0;
  // The bounds are the swatch without its insets: 2 to 16 - 2 down and 5 to 120 - 5 across. Both
  // counts must be above zero, since white alone would mean no text and no white would mean no
  // swatch.
  for (int y = 2; y < 14; ++y)
    for (int x = 5; x < 115; ++x) {
      swatch += none.getpixel(x, y) == white;
      written += none.getpixel(x, y) != white;
    }
  EXPECT_GT(swatch, 0);
  EXPECT_GT(written, 0) << "the no-colour row names itself";
  // Selected rows are framed in the highlight colour.
  const QtDC framed = drawn(colours, 3, true);
  EXPECT_EQ(framed.getpixel(0, 0), qb::desk::getsyscolour(qb::desk::syscolour::highlight));
}

TEST(LineAttrs, WidthBarsFollowThePointSize) {
  Host host;
  CLineWidthListBox widths;
  ASSERT_TRUE(widths.createlist({0, 0, 100, 200}, &host.parent, 7836));
  widths.Fill();
  ASSERT_EQ(widths.getcount(), 11);
  EXPECT_EQ(widths.gettext(0), "Width 0.5");
  const qb::colorref ink = qb::desk::getsyscolour(qb::desk::syscolour::windowtext);
  struct {
    // The data word counts quarter points: "Width 0.5" is 2 quarters and draws 1 pixel, 12
    // quarters are 3 points and 3 pixels, and 18 quarters are 4.5 points, rounded up to 5.
    int row, quarters, pixels;
  } cases[] = {{0, 2, 1}, {10, 18, 5}, {2, 4, 1}, {7, 12, 3}};
  for (const auto& c : cases) {
    EXPECT_EQ(widths.getitemdata(c.row), static_cast<uintptr_t>(c.quarters));
    EXPECT_EQ(LineWidthPixels(c.quarters), c.pixels);
    const QtDC dc = drawn(widths, c.row, false, 20);
    // Column 10 cuts down through the bar, so the ink pixels in it give the bar's thickness.
    EXPECT_EQ(rowsof(dc, 10, ink), c.pixels) << c.quarters;
  }
  // Even a zero width gives one pixel, so a bar never vanishes.
  EXPECT_EQ(LineWidthPixels(0), 1);
}

TEST(LineAttrs, SelectionByDataWord) {
  Host host;
  CLineStyleListBox styles;
  ASSERT_TRUE(styles.createlist({0, 0, 100, 200}, &host.parent, 7837));
  styles.Fill();
  ASSERT_EQ(styles.getcount(), 11);
  EXPECT_EQ(styles.getitemheight(), 14);
  EXPECT_EQ(styles.GetSelectedData(), 0u) << "nothing selected";
  // Fill has already given row 5 the data word 20, so this row makes a duplicate: SelectByData
  // must land on the later one and SelectFirstByData on row 5.
  const int extra = styles.addstring("Style");
  styles.setitemdata(extra, 20);
  styles.SelectByData(20);
  EXPECT_EQ(styles.getcursel(), extra) << "the later of two";
  EXPECT_EQ(styles.GetSelectedData(), 20u);
  styles.SelectFirstByData(20);
  EXPECT_EQ(styles.getcursel(), 5);
  // Refreshing must keep the row itself; looking 20 up again with SelectByData would jump to the
  // added row.
  styles.RefreshSelection();
  EXPECT_EQ(styles.getcursel(), 5);
  // -1 matches no row and leaves nothing selected, which GetSelectedData reports as 0.
  styles.SelectFirstByData(-1);
  EXPECT_EQ(styles.GetSelectedData(), 0u);
  styles.SelectByData(999);
  EXPECT_EQ(styles.GetSelectedData(), 0u);
  // A selected style row is the highlight with the sample line on it.
  const QtDC dc = drawn(styles, 0, true, 14);
  EXPECT_EQ(dc.getpixel(2, 2), qb::desk::getsyscolour(qb::desk::syscolour::highlight));
}

TEST(LineAttrs, LineTypesShareTheWidestNameColumnAndShowNumbers) {
  Host host;
  CLineTypeListBox types;
  ASSERT_TRUE(types.createlist({0, 0, 100, 200}, &host.parent, 7834));
  PlotStyleLineType a{"Cut", 1, 4, 0, 1}, b{"Crease long", 3, 8, 10, 2};
  // Noting a name only widens the name column and adds no row. The short "C" comes last to show
  // that a later, narrower name does not replace the widest; the null entry below is likewise not
  // added.
  types.NoteTypeName(a.name);
  types.NoteTypeName(b.name);
  types.NoteTypeName("C");
  EXPECT_EQ(types.WidestName(), "Crease long");
  types.AddLineType(&a);
  types.AddLineType(&b);
  types.AddLineType(nullptr);
  ASSERT_EQ(types.getcount(), 2);
  EXPECT_EQ(types.gettext(1), "Crease long");
  const qb::colorref window = qb::desk::getsyscolour(qb::desk::syscolour::window);
  const qb::colorref highlight = qb::desk::getsyscolour(qb::desk::syscolour::highlight);
  // Counts pixels in columns from up to, but not including, to that are neither background colour,
  // so it serves plain and selected rows alike.
  auto inknear = [&](const QtDC& dc, int from, int to) {
    int n = 0;
    for (int x = from; x < to; ++x)
      for (int y = 0; y < dc.height(); ++y) n += dc.getpixel(x, y) != window && dc.getpixel(x, y) != highlight;
    return n;
  };
  // Row 8 is the sample line's; the number is written above and below it.
  auto offline = [&](const QtDC& dc) { return inknear(dc, 105, 115) - 10 * (dc.getpixel(110, 8) != window); };
  // The strip from 105 to 115 is ten columns wide, so a one pixel sample line adds exactly 10 to
  // the count. Taking those off leaves only the number's pixels: a bare line gives 10 - 10 = 0.
  const QtDC with = drawn(types, 0, false);
  EXPECT_GT(offline(with), 0) << "the number at the right end";
  types.SetShowNumbers(false);
  const QtDC without = drawn(types, 0, true);
  EXPECT_EQ(offline(without), 0);
  EXPECT_NE(without.getpixel(110, 0), highlight) << "only the name column is highlighted";
  EXPECT_EQ(without.getpixel(3, 0), highlight);
}

TEST(LineAttrs, RuleTypeNamesAreMeasuredAndDrawnAsTheUtf8TheyAre) {
  // The application's rule-type names come from the resources, in UTF-8;
  // read as code page 936 "切割" would be "鍒囧壊", a character wider.
  Host host;
  CLineTypeListBox types;
  ASSERT_TRUE(types.createlist({0, 0, 120, 200}, &host.parent, 7834));
  types.SetShowNumbers(false);
  PlotStyleLineType cut{"切割", 1, 4, 0, 1}, crease{"压痕", 3, 8, 10, 2};
  // A 1 x 1 picture is enough, as it is used only to measure text.
  QtDC measure(1, 1);
  int32_t w = 0, h = 0;
  ASSERT_TRUE(measure.textextentutf8("切割", &w, &h));
  types.NoteTypeName(cut.name);
  types.NoteTypeName(crease.name);
  // Both names were noted, so this also requires that the second is no wider than the first.
  EXPECT_EQ(types.WidestNameWidth(), w);
  types.AddLineType(&cut);
  types.AddLineType(&crease);
  for (int row = 0; row < 2; ++row) {
    const std::string name = row == 0 ? cut.name : crease.name;
    const QtDC dc = drawn(types, row, false);
    // The expected row is drawn by hand with the same size and colours, the name starting at x = 2
    // and centred in the 16 pixel height.
    QtDC want(120, 16, qb::desk::getsyscolour(qb::desk::syscolour::window));
    want.settextcolor(qb::desk::getsyscolour(qb::desk::syscolour::windowtext));
    want.setbkmode(qb::dcbkmode::transparent);
    want.settextalign(qb::dcalign::top);
    want.textoututf8(2, (16 - want.textmetrics().height) / 2, name);
    int differ = 0;
    // Only the name column is compared, because the sample line lies to its right and is absent
    // from the hand-drawn row. With w = 24, columns 0 to 25 would be checked.
    for (int x = 0; x < 2 + w; ++x)
      for (int y = 0; y < 16; ++y) differ += dc.getpixel(x, y) != want.getpixel(x, y);
    EXPECT_EQ(differ, 0) << name;
  }
}

TEST(LineAttrs, PictureOfTheFourLists) {
  Host host;
  CLineTypeListBox types;
  CLineColorListBox colours;
  CLineWidthListBox widths;
  CLineStyleListBox styles;
  ASSERT_TRUE(types.createlist({0, 0, 100, 300}, &host.parent, 7834));
  ASSERT_TRUE(colours.createlist({100, 0, 200, 300}, &host.parent, 7835));
  ASSERT_TRUE(widths.createlist({200, 0, 300, 300}, &host.parent, 7836));
  ASSERT_TRUE(styles.createlist({300, 0, 400, 300}, &host.parent, 7837));
  PlotStyleLineType entries[] = {{"Cut", 1, 4, 0, 1}, {"Crease", 3, 8, 10, 2}, {"Perf", 5, 6, 30, 3},
                                 {"Score", 7, 12, 50, 4}, {"Bleed", 9, 2, 70, 5}};
  // Every name is noted before the first row is added, so the column has its final width from the
  // start.
  for (auto& e : entries) types.NoteTypeName(e.name);
  for (auto& e : entries) types.AddLineType(&e);
  colours.Fill();
  widths.Fill();
  styles.Fill();
  types.setcursel(1);
  colours.SelectByData(3);
  widths.SelectByData(8);
  styles.SelectByData(10);
  host.parent.widget()->resize(400, 300);
  host.parent.widget()->show();
  QImage pic(400, 300, QImage::Format_ARGB32);
  pic.fill(Qt::white);
  {
    // The inner block ends the painter before the image is read and saved.
    QPainter p(&pic);
    p.drawPixmap(0, 0, host.parent.widget()->grab(QRect(0, 0, 400, 300)));
  }
  // The colour list's first swatch shows pen 1.
  bool drawnrows = false;
  // x = 150 is the middle of the colour list, which spans 100 to 200. The search runs down 40 rows
  // instead of testing one fixed pixel, so the exact height of the swatch does not matter.
  for (int y = 0; y < 40 && !drawnrows; ++y)
    drawnrows = pic.pixelColor(150, y) == QColor(0, 0, 0);
  EXPECT_TRUE(drawnrows);
  const std::filesystem::path out = QB_TEST_OUTPUT_DIR;
  // Saving does not create directories, so the output path must exist first; an existing one is no
  // error.
  std::filesystem::create_directories(out);
  EXPECT_TRUE(pic.save(QString::fromStdString((out / "lineattrs.png").string())));
}

}  // namespace

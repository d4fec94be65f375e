/*
 * Fills a drop-down list with a fixed CMYK palette and turns the row a user picks into a current
 * colour and a button swatch. The rows are an optional default row, the palette rows and a last
 * row that opens the CMYK dialog. The number stored with each row tells them apart, together with
 * the row's position, so the filling and the picking must be called with the same choice about the
 * default row. The current colour is kept in the list as four components, with -1 in all of them
 * when there is none.
 */
#include "ui/common/controls/colourlist.h"

#include <string>

#include "iface/plotstyles.h"
#include "platform/base/resources.h"
#include "ui/common/controls/colourcontrols.h"
#include "ui/common/util/filepaths.h"

namespace {

// The palette's colours as C, M, Y, K.
constexpr int kPalette[CDropDownListBox::kTableSize][4] = {
    {0, 0, 0, 100},   {0, 62, 100, 39}, {25, 0, 100, 75}, {100, 0, 100, 67}, {100, 38, 0, 47}, {100, 100, 0, 0},
    {84, 70, 0, 2},   {13, 0, 11, 78},  {0, 100, 100, 52}, {0, 60, 100, 0},  {3, 0, 100, 50},  {100, 0, 100, 15},
    {100, 0, 34, 18}, {100, 50, 0, 0},  {49, 36, 0, 18},  {4, 0, 3, 46},     {0, 100, 100, 0}, {0, 41, 100, 0},
    {35, 0, 100, 7},  {80, 0, 63, 6},   {71, 0, 16, 0},   {75, 25, 0, 0},    {51, 100, 0, 3},  {3, 0, 2, 37},
    {25, 100, 0, 0},  {0, 19, 100, 0},  {0, 0, 100, 0},   {50, 0, 100, 0},   {50, 0, 0, 0},    {50, 12, 0, 0},
    {2, 69, 0, 35},   {2, 0, 2, 25},    {0, 39, 0, 0},    {0, 19, 32, 0},    {0, 0, 39, 0},    {25, 0, 25, 0},
    {26, 0, 0, 0},    {25, 10, 0, 0},   {25, 25, 0, 0},   {0, 0, 0, 0},
};

}  // namespace

qb::colorref CmykToColour(int c, int m, int y, int k) {
  float r = 0, g = 0, b = 0;
  iconvcmyk(static_cast<float>(c), static_cast<float>(m), static_cast<float>(y), static_cast<float>(k), &r, &g, &b);
  // Scales a percentage to a byte and drops the fraction, so 50 becomes 127. The value is masked
  // rather than clamped, so it has to lie within 0 to 100.
  auto ch = [](float v) { return static_cast<int>(v * 2.55f) & 0xFF; };
  return qb::rgbcolor(ch(r), ch(g), ch(b));
}

void FillColourList(CDropDownListBox* list, qb::colorref defaultcolour, qb::desk::Window* parent, bool withdefault,
                    int upoffset) {
  if (list == nullptr) return;
  list->SetColumns(8);
  // The 42 and 41 match the rows added below: 40 palette colours and the custom row, plus the
  // default row when there is one.
  list->LoadImages(16, 16, withdefault ? 42 : 41, withdefault ? 12020 : 12326);
  for (int n = 0; n < CDropDownListBox::kTableSize; ++n)
    list->Table()[static_cast<size_t>(n)] = {kPalette[n][0], kPalette[n][1], kPalette[n][2], kPalette[n][3]};
  list->ResetContent();
  // The default row stores its colour as item data, a palette row its table index and the custom
  // row -1. PickColour relies on these meanings.
  if (withdefault)
    list->AddItem(std::string(qb::res::string(21699)), static_cast<intptr_t>(defaultcolour), defaultcolour);
  for (int n = 0; n < CDropDownListBox::kTableSize; ++n)
    list->AddItem("", n, CmykToColour(kPalette[n][0], kPalette[n][1], kPalette[n][2], kPalette[n][3]));
  // The custom row keeps its picture as it is.
  list->AddItem(std::string(qb::res::string(24611)), -1, qb::rgbcolor(255, 0, 0));
  // The parent only decides whether the list is placed at all. The coordinates below are those of
  // the list's own parent.
  if (parent == nullptr || !list->exists()) return;
  const qb::winsize size = list->GetLayoutSize();
  qb::desk::Window* owner = list->parent();
  const qb::winrect r = list->windowrect();
  qb::winpoint at = owner != nullptr ? owner->screentoclient({r.left, r.top}) : qb::winpoint{r.left, r.top};
  at.x -= size.width;
  // The list has been moved left by its full width, and a non-negative offset also lifts it: from
  // a top of 200, a height of 120 and an offset of 22 give 58. A negative offset keeps the top.
  if (upoffset >= 0) at.y -= size.height + upoffset;
  list->movewindow(at.x, at.y, size.width, size.height);
  list->showwindow(qb::kShowHide);
}

bool CreateColourDropDown(qb::desk::Window* parent, CDropDownButton* button, qb::colorref colour, bool opensup) {
  if (button == nullptr || !button->exists()) return false;
  // The popup is made only if the button has none yet, so a repeated call refills the existing
  // list.
  if (button->GetDropDownList() == nullptr && button->CreateDropDownDlg() == 0) return false;
  CDropDownListBox* list = button->GetDropDownList();
  if (list == nullptr || !list->exists()) return false;
  // The list lives in the button's popup, which places itself at each
  // opening: no placement against the parent here.
  FillColourList(list, colour, nullptr, true, opensup ? 22 : -1);
  button->SetOpensUp(opensup);
  // Measured after the filling, so that the popup and the list inside it get a size that suits the
  // new rows.
  const qb::winsize size = list->GetLayoutSize();
  if (CDropDownDlg* popup = button->GetDropDownDlg()) {
    const qb::winrect r = popup->windowrect();
    popup->movewindow(r.left, r.top, size.width, size.height);
  }
  list->movewindow(0, 0, size.width, size.height);
  const qb::winrect r = button->windowrect();
  qb::winpoint at{r.left, r.top};
  // movewindow needs client coordinates but windowrect gives screen ones. Without a parent
  // argument the button's own parent does the conversion, and the button keeps its corner while
  // its size changes.
  if (qb::desk::Window* owner = parent != nullptr ? parent : button->parent()) at = owner->screentoclient(at);
  button->movewindow(at.x, at.y, 32, 22);
  button->SetUp(true, nullptr, 0, 0, 12019, colour, true);
  return true;
}

bool PickColour(CDropDownListBox* list, CDropDownButton* button, qb::desk::Window* parent, int row, int* usedefault,
                bool withdefault) {
  if (list == nullptr || row < 0 || row >= list->GetCount()) return false;
  const intptr_t data = list->GetItemData(row);
  const bool tableindex = data >= 0 && data < CDropDownListBox::kTableSize;
  qb::colorref candidate = 0xFF0000;
  if (tableindex) {
    const CDropDownListBox::cmyk& t = list->Table()[static_cast<size_t>(data)];
    candidate = CmykToColour(t.c, t.m, t.y, t.k);
  }
  // The default row shifts the others by one: row 5 is then palette colour 4, and the custom row
  // is 41 instead of 40.
  const int first = withdefault ? 1 : 0;
  auto swatch = [button](qb::colorref colour) {
    if (button == nullptr || !button->exists()) return;
    button->SetIndicatorColour(colour);
    button->Redraw();
  };
  // Tested before the palette rows because this row's data is a colour, not an index. A black
  // default is 0 and would otherwise pass for the first table entry.
  if (withdefault && row == 0) {
    swatch(static_cast<qb::colorref>(data));
    if (usedefault != nullptr) *usedefault = 1;
    // Four times -1 records that no CMYK colour is current; the dialog opened from the custom row
    // then starts without values.
    list->SetCurrentColor(-1, -1, -1, -1);
    return true;
  }
  if (row >= first && row < first + CDropDownListBox::kTableSize) {
    swatch(candidate);
    if (usedefault != nullptr) *usedefault = 0;
    if (tableindex) {
      const CDropDownListBox::cmyk& t = list->Table()[static_cast<size_t>(data)];
      list->SetCurrentColor(t.c, t.m, t.y, t.k);
    } else {
      list->SetCurrentColor(-1, -1, -1, -1);
    }
    return true;
  }
  if (row != first + CDropDownListBox::kTableSize) return false;
  std::string table;
  // An empty path makes the dialog skip loading the table, so the user can still type a colour.
  if (!FindTextFileOnSearchPath("TBLFCCOL", &table)) table.clear();
  int c = -1, m = -1, y = -1, k = -1;
  list->GetCurrentColor(&c, &m, &y, &k);
  CCMYKColorDlg dlg(c, m, y, k, parent);
  dlg.tablepath = table;
  const bool ok = dlg.DoModal() == qb::kAnswerOk;
  // The custom row is deselected after OK and Cancel alike. On Cancel the button, the current
  // colour and usedefault keep what they had.
  list->SetCurSel(-1);
  if (!ok) return false;
  // The button shows the colour the dialog showed, in its own conversion.
  swatch(dlg.GetRgbColor());
  list->SetCurrentColor(dlg.cyan, dlg.magenta, dlg.yellow, dlg.black);
  if (usedefault != nullptr) *usedefault = 0;
  return true;
}

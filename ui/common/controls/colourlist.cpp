#include "ui/common/controls/colourlist.h"

#include <string>

#include "ui/common/controls/colourcontrols.h"
#include "ui/common/util/filepaths.h"

qb::colorref CmykToColour(int c, int m, int y, int k) { return CMYKToRGB(c, m, y, k); }

void FillColourList(CDropDownListBox* list, qb::colorref defaultcolour, qb::desk::Window* parent, bool withdefault,
                    int upoffset) {
  FillColorPalette(list, static_cast<intptr_t>(defaultcolour), parent, withdefault, upoffset);
}

bool CreateColourDropDown(qb::desk::Window* parent, CDropDownButton* button, qb::colorref colour, bool opensup) {
  if (button == nullptr || !button->exists()) return false;
  if (button->GetDropDownList() == nullptr && button->CreateDropDownDlg() == 0) return false;
  CDropDownListBox* list = button->GetDropDownList();
  if (list == nullptr || !list->exists()) return false;
  // The list lives in the button's popup, which places itself at each
  // opening: no placement against the parent here.
  FillColourList(list, colour, nullptr, true, opensup ? 22 : -1);
  const qb::winsize size = list->GetLayoutSize();
  if (CDropDownDlg* popup = button->GetDropDownDlg()) {
    const qb::winrect r = popup->windowrect();
    popup->movewindow(r.left, r.top, size.width, size.height);
  }
  list->movewindow(0, 0, size.width, size.height);
  const qb::winrect r = button->windowrect();
  qb::winpoint at{r.left, r.top};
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
  const int first = withdefault ? 1 : 0;
  auto swatch = [button](qb::colorref colour) {
    if (button == nullptr || !button->exists()) return;
    button->SetIndicatorColour(colour);
    button->Redraw();
  };
  if (withdefault && row == 0) {
    swatch(static_cast<qb::colorref>(data));
    if (usedefault != nullptr) *usedefault = 1;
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
  if (!FindTextFileOnSearchPath("TBLFCCOL", &table)) table.clear();
  int c = -1, m = -1, y = -1, k = -1;
  list->GetCurrentColor(&c, &m, &y, &k);
  CCMYKColorDlg dlg(c, m, y, k, parent);
  dlg.tablepath = table;
  const bool ok = dlg.DoModal() == qb::kAnswerOk;
  list->SetCurSel(-1);
  if (!ok) return false;
  swatch(CmykToColour(dlg.cyan, dlg.magenta, dlg.yellow, dlg.black));
  list->SetCurrentColor(dlg.cyan, dlg.magenta, dlg.yellow, dlg.black);
  if (usedefault != nullptr) *usedefault = 0;
  return true;
}

// The colour list of the text and property pages: a pick of the default
// row, of a palette colour and of the CMYK dialog's row, with and without
// a default row, and the list made under its button.
#include "ui/common/controls/colourlist.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/base/winstyles.h"
#include "platform/qt/hooks.h"
#include "ui/common/controls/colourcontrols.h"

namespace {

class Owner : public qb::desk::Window {
 public:
  Owner() {
    qb::desk::createparams p;
    p.style = qb::kStyleOverlapped | qb::kStyleVisible;
    p.rect = {100, 100, 500, 400};
    create(p);
  }
  ~Owner() override { destroywindow(); }
};

std::vector<int> custom(const CDropDownListBox* list) {
  int c = 0, m = 0, y = 0, k = 0;
  list->GetCurrentColor(&c, &m, &y, &k);
  return {c, m, y, k};
}

// The CMYK dialog answers with 0 40 0 0 (whose screen colour the dialog
// and the palette work out one apart in blue), or is cancelled.
void answerdialog(int answer) {
  qb::desk::setmodalhook([answer](qb::desk::Dialog& d) -> int {
    d.setdlgitemtext(9140, "0");
    d.setdlgitemtext(9141, "40");
    d.setdlgitemtext(9142, "0");
    d.setdlgitemtext(9139, "0");
    if (answer == qb::kAnswerOk) d.onok();
    else d.oncancel();
    return d.result();
  });
}

TEST(ColourList, PicksWithTheDefaultRow) {
  Owner owner;
  CDropDownButton button;
  ASSERT_TRUE(button.CreateButton({200, 40, 260, 60}, &owner, 6076));
  const qb::colorref blue = qb::rgbcolor(0, 0, 255);
  ASSERT_TRUE(CreateColourDropDown(&owner, &button, blue, false));
  // The button takes the drop-down's size where it stands.
  EXPECT_EQ(button.windowrect().width(), 32);
  EXPECT_EQ(button.windowrect().height(), 22);
  CDropDownListBox* list = button.GetDropDownList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 42);
  EXPECT_EQ(list->GetItemData(0), static_cast<intptr_t>(blue));
  EXPECT_FALSE(button.OpensUp());
  // Asked to open upward, the same button's palette does so from then on.
  CDropDownButton above;
  ASSERT_TRUE(above.CreateButton({300, 40, 360, 60}, &owner, 6077));
  ASSERT_TRUE(CreateColourDropDown(&owner, &above, blue, true));
  EXPECT_TRUE(above.OpensUp());

  int usedefault = -1;
  // Row 1 is the first palette colour, black; the last palette row white.
  ASSERT_TRUE(PickColour(list, &button, &owner, 1, &usedefault, true));
  EXPECT_EQ(usedefault, 0);
  EXPECT_EQ(custom(list), (std::vector<int>{0, 0, 0, 100}));
  EXPECT_EQ(button.IndicatorColour(), CmykToColour(0, 0, 0, 100));
  ASSERT_TRUE(PickColour(list, &button, &owner, 40, &usedefault, true));
  EXPECT_EQ(custom(list), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(CmykToColour(0, 0, 0, 0), qb::rgbcolor(255, 255, 255));
  // The default row: its own colour on the button, no custom colour.
  ASSERT_TRUE(PickColour(list, &button, &owner, 0, &usedefault, true));
  EXPECT_EQ(usedefault, 1);
  EXPECT_EQ(button.IndicatorColour(), blue);
  EXPECT_EQ(custom(list), (std::vector<int>{-1, -1, -1, -1}));
  // Row 41 asks the dialog: cancelled, nothing changes but the selection.
  answerdialog(qb::kAnswerCancel);
  EXPECT_FALSE(PickColour(list, &button, &owner, 41, &usedefault, true));
  EXPECT_EQ(button.IndicatorColour(), blue);
  EXPECT_EQ(list->GetCurSel(), -1);
  answerdialog(qb::kAnswerOk);
  EXPECT_TRUE(PickColour(list, &button, &owner, 41, &usedefault, true));
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(usedefault, 0);
  EXPECT_EQ(custom(list), (std::vector<int>{0, 40, 0, 0}));
  // The swatch is the dialog's own colour, not the palette's conversion.
  EXPECT_EQ(button.IndicatorColour(), CCMYKColorDlg(0, 40, 0, 0).GetRgbColor());
  EXPECT_FALSE(PickColour(list, &button, &owner, 42, &usedefault, true));
  EXPECT_FALSE(PickColour(list, &button, &owner, -1, &usedefault, true));
}

TEST(ColourList, WithoutADefaultRowTheDialogIsRowForty) {
  Owner owner;
  CDropDownListBox list;
  ASSERT_TRUE(list.CreateList(qb::kStyleVisible, {0, 0, 20, 20}, &owner, 1002));
  FillColourList(&list, 0, nullptr, false, -1);
  ASSERT_EQ(list.GetCount(), 41);
  // The table as the rows' data index it.
  using cmyk = CDropDownListBox::cmyk;
  EXPECT_EQ(list.Table()[4], (cmyk{100, 38, 0, 47}));
  EXPECT_EQ(list.Table()[20], (cmyk{71, 0, 16, 0}));
  EXPECT_EQ(list.Table()[39], (cmyk{0, 0, 0, 0}));
  int usedefault = -1;
  ASSERT_TRUE(PickColour(&list, nullptr, &owner, 0, &usedefault, false));
  EXPECT_EQ(usedefault, 0);
  EXPECT_EQ(custom(&list), (std::vector<int>{0, 0, 0, 100}));
  int asked = 0;
  qb::desk::setmodalhook([&asked](qb::desk::Dialog& d) -> int {
    ++asked;
    d.oncancel();
    return d.result();
  });
  EXPECT_FALSE(PickColour(&list, nullptr, &owner, 40, &usedefault, false));
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(asked, 1);
}

}  // namespace

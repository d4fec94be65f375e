// The image position dialog: the old scale forced without a design
// outline, the trim target by the side shown, and the anchor buttons.
#include "ui/common/positionbitmapdlg.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <string>
#include <vector>

#include "app/cadview.h"
#include "app/corecalls.h"
#include "app/kmapp.h"
#include "iface/designvars.h"
#include "iface/documents.h"
#include "platform/qt/hooks.h"

namespace {

// The application is the first member, so it exists before the design and the view are made. The
// lines run as commands once the view has its document.
struct Design {
  CKMApp app;
  zdoc_tag* design = inewtemporarydesign();
  CKMView view;
  explicit Design(const std::vector<std::string>& lines) {
    view.SetCoreDocument(design);
    for (const std::string& line : lines) RunCommandLine(view.GetZDoc(), view.GetZView(), line);
  }
  ~Design() {
    // The hook's lambda refers to locals of the test, so it must not stay installed after them.
    qb::desk::setmodalhook(nullptr);
    iclosetemporarydesign(design);
  }
};

// Reads the pressed state from the Qt button behind the control. The id must exist in the dialog;
// a control that is not a button counts as not pressed.
bool down(qb::desk::Dialog& d, uint32_t id) {
  auto* b = qobject_cast<QAbstractButton*>(d.getdlgitem(id)->widget());
  return b != nullptr && b->isDown();
}

TEST(PositionBitmap, WithoutADesignOutlineTheOldScaleIsKept) {
  Design empty({});
  bool forced = false, disabled = false, centre = false, trimoff = false;
  int anchor = -1;
  std::string word;
  // The hook acts as the user while DoModal runs, and the value it returns is the dialog's answer.
  // It has to be installed before DoModal and copies what it sees into the locals checked
  // afterwards.
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    auto& p = static_cast<CPositionBitmapDlg&>(d);
    forced = d.isdlgbuttonchecked(6005) != 0;
    disabled = !d.getdlgitem(6005)->isenabled();
    centre = down(d, 1201) && !down(d, 5631);
    trimoff = !d.getdlgitem(2456)->isenabled() && !d.getdlgitem(6026)->isenabled();
    // The buttons show their pictures, the pressed one its down picture,
    // and keep their words as tips.
    EXPECT_EQ(p.AnchorButtonWindow(4).ToolTipText(), "中心");
    EXPECT_EQ(p.AnchorButtonWindow(0).UpImage(), 476u);
    EXPECT_EQ(p.ShownPicture(4), 489u) << "centre pressed";
    EXPECT_EQ(p.ShownPicture(8), 480u);
    // "右下" presses that button alone.
    d.windowproc(qb::kMsgCommand, qb::makewparam(5631, qb::kNotifyButtonClicked), 0);
    EXPECT_TRUE(down(d, 5631));
    EXPECT_FALSE(down(d, 1201));
    EXPECT_EQ(p.ShownPicture(8), 481u);
    d.onok();
    // Read after onok, which takes the pressed button over into the dialog's fields.
    anchor = p.anchor;
    word = CPositionBitmapDlg::AnchorWord(p.anchor);
    return d.result();
  });
  CPositionBitmapDlg dlg(&empty.view, false, false);
  EXPECT_EQ(dlg.DoModal(), qb::kAnswerOk);
  EXPECT_TRUE(forced);
  EXPECT_TRUE(disabled);
  EXPECT_TRUE(centre) << "the centre anchor is pressed at first";
  EXPECT_TRUE(trimoff);
  EXPECT_EQ(anchor, 8);
  EXPECT_EQ(word, "bottom right");
  EXPECT_TRUE(dlg.samescale);
  EXPECT_EQ(CPositionBitmapDlg::AnchorWord(0), std::string("top left"));
  // The button ids do not follow the anchor numbers: 5626 is anchor 0, but 5631 is anchor 8 and
  // the centre button 1201 is anchor 4. An id that is no anchor button gives -1.
  EXPECT_EQ(CPositionBitmapDlg::ButtonAnchor(5626), 0);
  EXPECT_EQ(CPositionBitmapDlg::ButtonAnchor(1), -1);
}

TEST(PositionBitmap, OnTheOutsideOnlyAnInnerBleedGivesTheDesignOutline) {
  // A closed rectangle of 100 by 50.
  Design box({"FROM 0,0 TO 100,0", "TO 100,50", "TO 0,50", "TO 0,0"});
  const bool outside = iGetDesSide(box.view.GetZDoc()) != 1;
  int target = -1;
  // Each starts at the opposite of what is expected, so a hook that did not run fails the test.
  bool outer = true, inner = false, design = false, anchorsoff = false;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    auto& p = static_cast<CPositionBitmapDlg&>(d);
    // One design outline and one inner bleed outline, whatever the core
    // found in the rectangle.
    p.designoutlines = 1;
    p.innerbleeds = 1;
    p.outerbleeds = 0;
    // Clears the box and then sends its click message, so that the dialog works out the trim
    // target from the counts just set.
    d.checkdlgbutton(6005, 0);
    d.windowproc(qb::kMsgCommand, qb::makewparam(6005, qb::kNotifyButtonClicked), 0);
    target = p.trimtarget;
    outer = d.getdlgitem(6026)->isenabled();
    inner = d.getdlgitem(6025)->isenabled();
    design = d.getdlgitem(6007)->isenabled() && d.getdlgitem(2456)->isenabled();
    // Without the old scale the anchors mean nothing: they are disabled, none is pressed, and a
    // separate picture is shown.
    anchorsoff = !d.getdlgitem(5626)->isenabled() && !down(d, 1201) && p.ShownPicture(0) == 26548u;
    return qb::kAnswerCancel;
  });
  CPositionBitmapDlg dlg(&box.view, true, true);
  dlg.DoModal();
  // The same counts give 2 when the design lies on the outside and 1 otherwise, so the expected
  // value follows the side read above.
  EXPECT_EQ(target, outside ? 2 : 1);
  EXPECT_FALSE(outer);
  EXPECT_TRUE(inner);
  EXPECT_TRUE(design);
  EXPECT_TRUE(anchorsoff);
}

}  // namespace

// The question with a box that stops further warnings: its size follows
// the message, and the box's state comes back with either answer.
#include <QFontMetrics>
#include <QWidget>

#include "tests/tools/toolsfixture.h"
#include "tools/checkwarning.h"

namespace {

TEST(CheckWarning, MessageSizes) {
  int w = 0, h = 0;
  // One line of 700 pixels wraps at 350 into four lines.
  CCheckBoxWarning::MessageBox(700, 16, 1, &w, &h);
  EXPECT_EQ(w, 350);
  EXPECT_EQ(h, 64);
  // Several lines are never wrapped, however wide.
  CCheckBoxWarning::MessageBox(900, 16, 3, &w, &h);
  EXPECT_EQ(w, 900);
  EXPECT_EQ(h, 48);
  CCheckBoxWarning::MessageBox(340, 16, 1, &w, &h);
  EXPECT_EQ(w, 340);
  EXPECT_EQ(h, 16);
}

class CheckWarningBox : public ToolsTest {};

TEST_F(CheckWarningBox, LaidOutAroundTheMessageAndTickedNoKeepsTheCheck) {
  qb::winrect label{}, box{}, yes{}, no{};
  int width = 0;
  std::string caption, checktext;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    auto* warn = static_cast<CCheckBoxWarning*>(&d);
    auto rect = [&](uint32_t id) {
      qb::desk::Window* w = d.getdlgitem(id);
      const qb::winrect r = w->windowrect();
      const qb::winpoint a = d.screentoclient({r.left, r.top});
      return qb::winrect{a.x, a.y, a.x + r.right - r.left, a.y + r.bottom - r.top};
    };
    label = rect(6072);
    box = rect(2456);
    yes = rect(6);
    no = rect(7);
    width = d.windowrect().right - d.windowrect().left;
    caption = d.text();
    checktext = d.getdlgitemtext(2456);
    d.checkdlgbutton(2456, qb::kChecked);
    d.sendmessage(qb::kMsgCommand, 2456, 0);
    d.sendmessage(qb::kMsgCommand, 7, 0);
    return warn->result();
  });
  CCheckBoxWarning warning;
  warning.message = "first line\nthe second and last line, the longest";
  EXPECT_EQ(warning.domodal(), 7);
  EXPECT_EQ(warning.check, 1);
  EXPECT_EQ(caption, std::string(qb::res::string(128)));
  EXPECT_EQ(checktext, "不再发出警告");
  // Two lines high, as wide as the last line; the box 10 below, the
  // buttons 10 below that, side by side 6 apart.
  EXPECT_GT(label.right - label.left, 100);
  EXPECT_EQ(box.top, label.bottom + 10);
  EXPECT_EQ(box.left, label.left);
  EXPECT_EQ(yes.top, box.bottom + 10);
  EXPECT_EQ(no.left, yes.right + 6);
  EXPECT_EQ(no.top, yes.top);
  EXPECT_GE(width, label.right - label.left + 20);

  // The run's warning: a ticked box turns it off, whatever the answer.
  ApplyDefaultsWarningOn() = true;
  EXPECT_FALSE(ConfirmApplyDefaultsToWorkspace(18499));
  EXPECT_FALSE(ApplyDefaultsWarningOn());
  EXPECT_TRUE(ConfirmApplyDefaultsToWorkspace(18499));
  ApplyDefaultsWarningOn() = true;
  qb::desk::setmodalhook(nullptr);
}

}  // namespace

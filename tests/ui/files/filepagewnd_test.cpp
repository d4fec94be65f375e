// The file-window page's window: each control's command, the groups each
// file type shows, and what leaving a type resets.
#include "buildpaths.h"
#include "ui/common/files/filepagewnd.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <filesystem>
#include <string>
#include <vector>

#include "app/kmapp.h"
#include "ui/common/files/filewingroups.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/hooks.h"

namespace fs = std::filesystem;

namespace {

// Data and runner are set before the window is created, so it comes up showing the given
// properties. The destructor body destroys the window while sent, which the runner writes to,
// still exists.
struct PageFixture {
  CKMApp app;
  CFilePage page{nullptr};
  std::vector<std::string> sent;
  explicit PageFixture(const FileWindowProperties& p) {
    page.SetData(p, nullptr);
    page.SetRunner([this](const std::string& c) {
      sent.push_back(c);
      return true;
    }, "cha (:,5) lev 0 to ");
    EXPECT_TRUE(page.createmodeless(nullptr));
  }
  ~PageFixture() { page.destroywindow(); }
  // Sets the check state first, because the handler may read it, then delivers the click as a
  // command message: control id in the low 16 bits, notification code above them.
  void click(uint32_t id) {
    page.checkdlgbutton(id, qb::kChecked);
    page.windowproc(qb::kMsgCommand, id | (static_cast<uintptr_t>(qb::kNotifyButtonClicked) << 16), 0);
  }
  // Reports only the change of text. The value is sent when leave() follows, so a test needs both
  // calls.
  void type(uint32_t id, const std::string& text) {
    page.setdlgitemtext(id, text);
    page.windowproc(qb::kMsgCommand, id | (static_cast<uintptr_t>(qb::kNotifyEditChange) << 16), 0);
  }
  void leave(uint32_t id) {
    page.windowproc(qb::kMsgCommand, id | (static_cast<uintptr_t>(qb::kNotifyEditKillFocus) << 16), 0);
  }
  // isHidden() looks at the widget's own hidden state, so the answer does not depend on the page
  // being on screen. An id without a control counts as not visible.
  bool visible(uint32_t id) {
    qb::desk::Window* w = page.getdlgitem(id);
    return w != nullptr && !w->widget()->isHidden();
  }
};

// One design window with all properties agreed. Tests build on its values: position 4 is the
// anchor 3768, already pressed, and the scale 1.5 is a factor of its own.
FileWindowProperties designwindow() {
  FileWindowProperties p;
  for (uint8_t& v : p.valid) v = 1;
  p.filetype = 2;
  p.filenumber = 1;
  p.scale = 1.5f;
  p.position = 4;
  p.orientation = 1;
  p.side = 1;
  return p;
}

TEST(FilePageWindow, ControlsSendOneKeywordEach) {
  FileWindowProperties p = designwindow();
  p.valid[2] = 0;  // the windows disagree on their scale
  PageFixture f(p);
  // With no common scale none of the four scale radios may be checked, while the file type, which
  // is agreed, still shows.
  for (uint32_t id : {3736u, 3741u, 3760u, 3737u}) EXPECT_EQ(f.page.isdlgbuttonchecked(id), qb::kUnchecked) << id;
  EXPECT_EQ(f.page.isdlgbuttonchecked(3732), qb::kChecked);
  f.click(3741);
  ASSERT_EQ(f.sent.size(), 1u);
  EXPECT_EQ(f.sent.back(), "cha (:,5) lev 0 to  scale -1.000000");

  // The pressed anchor sends nothing, another one its keyword.
  f.click(3768);
  EXPECT_EQ(f.sent.size(), 1u);
  f.click(3765);
  EXPECT_EQ(f.sent.back(), "cha (:,5) lev 0 to  TOP");
  // An edit left without a change sends nothing; typed and left, its value.
  f.leave(3751);
  EXPECT_EQ(f.sent.size(), 2u);
  f.type(3751, "2.5");
  f.leave(3751);
  EXPECT_EQ(f.sent.back(), "cha (:,5) lev 0 to  offset 2.500000");
  f.type(3789, "3");
  f.leave(3789);
  EXPECT_EQ(f.sent.back(), "cha (:,5) lev 0 to  filenum 3");
  f.click(3750);
  EXPECT_EQ(f.sent.back(), "cha (:,5) lev 0 to  orient 3");

  // Chosen design layers: the group appears and its boxes are the mask.
  f.click(3759);
  ASSERT_NE(f.page.DesignLayers(), nullptr);
  EXPECT_EQ(f.sent.back(), "cha (:,5) lev 0 to  layer 0");
  CFileLayerDesCtrl* g = f.page.DesignLayers();
  g->checkdlgbutton(3762, qb::kChecked);  // "尺寸", 128
  g->windowproc(qb::kMsgCommand, 3762 | (static_cast<uintptr_t>(qb::kNotifyButtonClicked) << 16), 0);
  EXPECT_EQ(f.sent.back(), "cha (:,5) lev 0 to  layer 128");
  // Going back to the other radio sends 0 again and only hides the group, so g may still be used.
  f.click(3758);
  EXPECT_EQ(f.sent.back(), "cha (:,5) lev 0 to  layer 0");
  EXPECT_TRUE(g->widget()->isHidden());
}

TEST(FilePageWindow, ValueFieldsTakeExpressions) {
  PageFixture f(designwindow());
  std::vector<std::string> boxes;
  qb::desk::setmessageboxhook([&](const qb::desk::messageboxcall& c) {
    boxes.push_back(c.text);
    return qb::kAnswerOk;
  });
  // The radio for a factor of its own is chosen first, then the field is filled. 3/2+1 must give
  // 2.5: whole-number division would give 2.
  f.click(3737);
  f.type(3738, "3/2+1");
  f.leave(3738);
  EXPECT_EQ(f.sent.back(), "cha (:,5) lev 0 to  scale 2.500000");
  // A text that does not evaluate sends nothing, not the last value that did.
  const size_t before = f.sent.size();
  f.type(3751, "2*");
  f.leave(3751);
  EXPECT_EQ(f.sent.size(), before);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], std::string(qb::res::string(21466)));
  // A corrected text goes through, and the box count stays at 1.
  f.type(3751, "(1+1)*2");
  f.leave(3751);
  EXPECT_EQ(f.sent.back(), "cha (:,5) lev 0 to  offset 4.000000");
  EXPECT_EQ(boxes.size(), 1u);

  f.click(3761);
  CBOMTableFileWinCtrl* bom = f.page.BomGroup();
  ASSERT_NE(bom, nullptr);
  // The size is entered before the row is checked, so the click already finds 12.5 and sends 1250.
  // It is positive because the first-page box is not checked.
  bom->setdlgitemtext(CBOMTableFileWinCtrl::kHeaderSize, "25/2");
  bom->checkdlgbutton(CBOMTableFileWinCtrl::kHeader, qb::kChecked);
  bom->windowproc(qb::kMsgCommand,
                  CBOMTableFileWinCtrl::kHeader | (static_cast<uintptr_t>(qb::kNotifyButtonClicked) << 16), 0);
  EXPECT_EQ(f.sent.back(), "cha (:,5) lev 0 to  layer 1250 0");
  // A footer row checked with a size that does not evaluate is not sent as
  // no footer.
  const size_t rows = f.sent.size();
  bom->setdlgitemtext(CBOMTableFileWinCtrl::kFooterSize, "1/");
  bom->checkdlgbutton(CBOMTableFileWinCtrl::kFooter, qb::kChecked);
  bom->windowproc(qb::kMsgCommand,
                  CBOMTableFileWinCtrl::kFooter | (static_cast<uintptr_t>(qb::kNotifyButtonClicked) << 16), 0);
  EXPECT_EQ(f.sent.size(), rows);
  // The footer box is still checked from the failed try, so leaving the corrected field is enough:
  // 0.5 * 100 = 50, sent together with the unchanged header.
  bom->setdlgitemtext(CBOMTableFileWinCtrl::kFooterSize, "1/2");
  bom->windowproc(qb::kMsgCommand,
                  CBOMTableFileWinCtrl::kFooterSize | (static_cast<uintptr_t>(qb::kNotifyEditKillFocus) << 16), 0);
  EXPECT_EQ(f.sent.back(), "cha (:,5) lev 0 to  layer 1250 50");
  // The earlier hook refers to the local boxes, which is destroyed before the fixture. This one
  // captures nothing and turns any later message box into a test failure.
  qb::desk::setmessageboxhook([](const qb::desk::messageboxcall& c) {
    ADD_FAILURE() << "unexpected message box: " << c.text;
    return qb::kAnswerOk;
  });
}

TEST(FilePageWindow, LeavingAManufacturingFileResetsItsSideAndLayers) {
  FileWindowProperties p = designwindow();
  p.filetype = 4;  // manufacturing
  p.side = 4;      // "刀模背面"
  // One bit that goes when the type is left and one, 128, that stays.
  p.mask1 = 0x200000 + 128;
  PageFixture f(p);
  EXPECT_TRUE(f.visible(3756));
  EXPECT_EQ(f.page.isdlgbuttonchecked(3896), qb::kChecked);
  // Three commands from one click, in a fixed order: side, layers, then type. Since 128 is left
  // over, the page ends on the chosen-layers radio 3759 rather than on all layers.
  f.click(3732);
  ASSERT_EQ(f.sent.size(), 3u);
  EXPECT_EQ(f.sent[0], "cha (:,5) lev 0 to  wside 0");
  EXPECT_EQ(f.sent[1], "cha (:,5) lev 0 to  layer 128");
  EXPECT_EQ(f.sent[2], "cha (:,5) lev 0 to  filetype 2");
  EXPECT_FALSE(f.visible(3756));
  EXPECT_FALSE(f.visible(3896));
  EXPECT_EQ(f.page.isdlgbuttonchecked(1046), qb::kChecked);
  EXPECT_EQ(f.page.isdlgbuttonchecked(3759), qb::kChecked);
}

// A layer group made for one selection shows the next selection's layers,
// so that a check box changed there sends that selection's other layers.
TEST(FilePageWindow, AnotherSelectionReloadsTheLayerGroup) {
  FileWindowProperties p = designwindow();
  p.mask1 = 128 + 64;  // "尺寸", "总尺寸"
  PageFixture f(p);
  ASSERT_EQ(f.page.isdlgbuttonchecked(3759), qb::kChecked);
  p.mask1 = 32;  // "注释"
  f.page.SetData(p, nullptr);
  // Showing a selection is not a change by the user; clearing here means only the check box below
  // is compared.
  f.sent.clear();
  CFileLayerSpecCtrl* group = nullptr;
  // The group is looked up after SetData among the page's children, so the test holds whether the
  // group was kept or made anew.
  for (qb::desk::Window* w : f.page.children())
    if (auto* g = dynamic_cast<CFileLayerDesCtrl*>(w)) group = g;
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->isdlgbuttonchecked(3762), qb::kUnchecked);
  EXPECT_EQ(group->isdlgbuttonchecked(2460), qb::kChecked);
  // This box adds 1 to the new selection's 32, giving 33. Had the first selection's 128 + 64 been
  // kept, 193 would be sent.
  group->checkdlgbutton(2465, qb::kChecked);
  group->windowproc(qb::kMsgCommand, 2465 | (static_cast<uintptr_t>(qb::kNotifyButtonClicked) << 16), 0);
  EXPECT_EQ(f.sent, (std::vector<std::string>{"cha (:,5) lev 0 to  layer 33"}));
}

TEST(FilePageWindow, SymbolAndBillOfMaterialFilesShowTheirGroups) {
  FileWindowProperties p = designwindow();
  PageFixture f(p);
  // Both groups exist from the start, hidden for a design file; choosing a type only shows or
  // hides them.
  ASSERT_NE(f.page.SymbolGroup(), nullptr);
  ASSERT_NE(f.page.BomGroup(), nullptr);
  EXPECT_TRUE(f.page.SymbolGroup()->widget()->isHidden());
  f.click(3742);
  EXPECT_EQ(f.sent.back(), "cha (:,5) lev 0 to  filetype 5");
  EXPECT_FALSE(f.page.SymbolGroup()->widget()->isHidden());
  EXPECT_FALSE(f.visible(3744)) << "no orientation for a symbol";
  EXPECT_FALSE(f.visible(3741));
  // Single mode with no file named yet still sends an expression, an empty quoted string.
  f.page.SymbolGroup()->OnMode(CFileWinSymbolDlg::kSingleMode);
  EXPECT_EQ(f.sent.back(), "cha (:,5) lev 0 to  CALCEXP `\"\"`");

  f.click(3761);
  EXPECT_EQ(f.sent.back(), "cha (:,5) lev 0 to  filetype 6");
  EXPECT_TRUE(f.page.SymbolGroup()->widget()->isHidden());
  EXPECT_FALSE(f.page.BomGroup()->widget()->isHidden());
  EXPECT_FALSE(f.visible(3764)) << "no anchors for a table";
  CBOMTableFileWinCtrl* bom = f.page.BomGroup();
  bom->setdlgitemtext(CBOMTableFileWinCtrl::kHeaderSize, "12.5");
  // Each click sends the whole pair again. The header alone would give 1250; the first-page box
  // then turns it into -1250, which is the last command checked.
  for (uint32_t id : {CBOMTableFileWinCtrl::kHeader, CBOMTableFileWinCtrl::kFirstPage}) {
    bom->checkdlgbutton(id, qb::kChecked);
    bom->windowproc(qb::kMsgCommand, id | (static_cast<uintptr_t>(qb::kNotifyButtonClicked) << 16), 0);
  }
  EXPECT_EQ(f.sent.back(), "cha (:,5) lev 0 to  layer -1250 0");

  // Back to a design file, so that the saved picture shows the page with its ordinary groups.
  f.click(3732);
  const QImage shot = f.page.widget()->grab().toImage();
  const fs::path out = QB_TEST_OUTPUT_DIR;
  fs::create_directories(out);
  EXPECT_TRUE(shot.save(QString::fromStdString((out / "filepage.png").string())));
  EXPECT_GT(shot.height(), 300);
}

// What the user changed on the page stays as changed when a radio or an
// anchor redraws the page: the next change is built on it, not on the
// properties the selection had when it was shown.
TEST(FilePageWindow, ChangesSurviveTheNextChoice) {
  FileWindowProperties p = designwindow();
  p.filetype = 5;  // symbol
  // A single quoted name is read as single mode, which is what locks the file number field below.
  p.text = "\"a.QRD\"";
  PageFixture f(p);
  CFileWinSymbolDlg* symbol = f.page.SymbolGroup();
  ASSERT_NE(symbol, nullptr);
  EXPECT_EQ(symbol->Editor().Mode(), kSymbolSingle);
  EXPECT_FALSE(f.page.getdlgitem(3789)->isenabled()) << "one file shows file 1 only";
  // Conditional mode and one added condition make two rows. None of this is in p, so a page
  // redrawn from p would fall back to single mode.
  symbol->OnMode(CFileWinSymbolDlg::kConditionalMode);
  symbol->OnAddCondition();
  ASSERT_EQ(symbol->Editor().Rows().size(), 2u);
  f.type(3751, "2.5");
  f.leave(3751);
  // The anchor click is the redraw under test: rows, mode and the typed offset must all come
  // through it.
  f.click(3765);  // an anchor
  EXPECT_EQ(f.sent.back(), "cha (:,5) lev 0 to  TOP");
  EXPECT_EQ(symbol->Editor().Mode(), kSymbolConditional);
  EXPECT_EQ(symbol->Editor().Rows().size(), 2u);
  EXPECT_EQ(f.page.getdlgitemtext(3751), "2.5");

  // Layers checked, then a scale mode chosen: the box stays checked.
  FileWindowProperties d = designwindow();
  PageFixture g(d);
  g.click(3759);
  CFileLayerDesCtrl* layers = g.page.DesignLayers();
  ASSERT_NE(layers, nullptr);
  layers->checkdlgbutton(3762, qb::kChecked);
  layers->windowproc(qb::kMsgCommand, 3762 | (static_cast<uintptr_t>(qb::kNotifyButtonClicked) << 16), 0);
  ASSERT_EQ(g.sent.back(), "cha (:,5) lev 0 to  layer 128");
  // The same for layers: d has no mask, so a reload from it would clear the box just checked.
  g.click(3741);
  EXPECT_EQ(layers->isdlgbuttonchecked(3762), qb::kChecked);
}

}  // namespace

// The 3D preview of a design view: where it opens, its Update button
// following the design's changes, its least size, and the preview command
// on an empty design.
#include <QCoreApplication>
#include <QRect>
#include <gtest/gtest.h>

#include <QWidget>
#include <filesystem>
#include <string>

#include "buildpaths.h"
#include "3d/frontend/doc3d.h"
#include "3d/frontend/preview3d.h"
#include "3d/frontend/view3d.h"
#include "app/desdoc.h"
#include "app/desview.h"
#include "core/lang/message.h"
#include "core/model/work.h"
#include "iface/docvars.h"
#include "iface/viewsettings.h"
#include "platform/qt/hooks.h"
#include "tests/3d/foldedbox.h"

#ifndef QB_TEST_OUTPUT_DIR
// Used only when the build does not set a folder. The path is relative, so the output then lands
// under the directory the tests are started from.
#define QB_TEST_OUTPUT_DIR "test-output/3d"
#endif

namespace {

namespace fs = std::filesystem;

// True when the core's shared message code begins with a space or a NUL, which means that no
// message is waiting.
bool blank() { return gwork->messagecode[0] == ' ' || gwork->messagecode[0] == '\0'; }

// The first two rows have a zero left or top edge. The third has none, but its left and right are
// both 40, so its width is 0. In these cases the window must stay where it was.
TEST(PreviewPlacement, APlacementWithAZeroIsNotApplied) {
  const struct {
    qb::winrect place;
    bool moves;
  } rows[] = {{{0, 100, 500, 400}, false}, {{40, 0, 500, 400}, false}, {{40, 50, 40, 400}, false},
              {{40, 50, 540, 450}, true}};
  for (const auto& r : rows) {
    qb::desk::Dialog window(12509);
    ASSERT_TRUE(window.createmodeless(nullptr));
    // A known starting place that differs from every row, so staying at 7, 9 and moving to 40, 50
    // cannot be confused.
    window.movewindow(7, 9, 300, 200, false);
    SetPreviewPlacementForTests(r.place, false);
    ShowPreview(&window);
    EXPECT_TRUE(PreviewShownFlag());
    const qb::winrect now = window.windowrect();
    if (r.moves) {
      EXPECT_EQ(now.left, 40);
      EXPECT_EQ(now.top, 50);
    } else {
      EXPECT_EQ(now.left, 7);
      EXPECT_EQ(now.top, 9);
    }
    HidePreview(&window);
    EXPECT_FALSE(PreviewShownFlag());
    EXPECT_FALSE(window.isvisible());
    // Hiding stores where the window stood, even if the placement given before was refused: 7 in
    // the first three rows and 40 in the last.
    EXPECT_EQ(PreviewPlacement().left, now.left);
    window.destroywindow();
  }
  clearmsg();
}

// Holds a new, empty design. Tests attach their own views and previews and must let go of the
// design before TearDown closes it.
class Preview3D : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(design_.OnNewDocument());
    clearmsg();
  }
  void TearDown() override {
    design_.OnCloseDocument();
    clearmsg();
  }
  CDesDoc design_;
};

TEST_F(Preview3D, UpdateFollowsTheUndoCountAndTheSizeHasAFloor) {
  C3DPreviewDlg preview(&design_, nullptr, nullptr);
  ASSERT_TRUE(preview.createmodeless(nullptr));
  EXPECT_TRUE(preview.ViewReady());
  EXPECT_EQ(design_.GetPreviewDocument(), preview.Document3D());
  EXPECT_FALSE(preview.UpdateEnabled());
  EXPECT_GE(preview.BottomBand(), 25);
  // The Update button keeps its place at the bottom right as the window
  // is sized, whole inside the client area (no frame is counted in).
  for (const QSize size : {QSize(600, 420), QSize(800, 600)}) {
    preview.movewindow(0, 0, size.width(), size.height());
    // Lets Qt handle the resize before the button's geometry is read; otherwise the old place
    // could be measured.
    QCoreApplication::processEvents();
    const QRect button = preview.getdlgitem(7805)->widget()->geometry();
    EXPECT_TRUE(QRect(QPoint(0, 0), preview.widget()->size()).contains(button)) << size.width();
    // QRect::right() is left + width - 1, so a button touching the edge of a 600 wide window has
    // right() 599 and a distance of 1. The bottom edge counts the same way.
    EXPECT_LT(size.width() - button.right(), 20) << "at the right edge";
    EXPECT_LT(size.height() - button.bottom(), 20) << "at the bottom edge";
  }
  const QSize least = preview.widget()->minimumSize();
  EXPECT_EQ(least.width(), 492);
  EXPECT_EQ(least.height(), 375);
  // The message alone does not enable the button: the undo count has not changed since the preview
  // was made.
  preview.sendmessage(kMsgDesignChanged, 0, 0);
  EXPECT_FALSE(preview.UpdateEnabled());
  // An undoable change of the design.
  CDesView view;
  view.setdocument(&design_);
  view.SetCoreDocument(design_.GetZDoc());
  int failed = 0;
  view.Execute("FROM 0,0 TO 50,50", false, false, &failed, true);
  // Without an undo record the check that follows would prove nothing, so the test stops here if
  // the command left none.
  ASSERT_GT(igetnumundos(design_.GetZDoc()), 0);
  clearmsg();
  preview.sendmessage(kMsgDesignChanged, 0, 0);
  EXPECT_TRUE(preview.UpdateEnabled());
  // Back to the counted state.
  view.Undo(false, false);
  clearmsg();
  preview.sendmessage(kMsgDesignChanged, 0, 0);
  // Compared with the undo count itself, so the test holds whether or not the undo leaves a record
  // behind.
  EXPECT_EQ(preview.UpdateEnabled(), igetnumundos(design_.GetZDoc()) != 0);
  view.setdocument(nullptr);
  view.SetCoreDocument(nullptr);
  clearmsg();
}

TEST_F(Preview3D, AnEmptySavedDesignShowsWhyAndASecondCommandHides) {
  const fs::path folder = fs::path(QB_TEST_OUTPUT_DIR) / "preview3d";
  fs::create_directories(folder);
  const fs::path file = folder / "EMPTY.QRD";
  ASSERT_TRUE(design_.OnSaveDocument(file.string()));
  design_.setpathname(file.string());
  clearmsg();
  EXPECT_TRUE(IsDesignEmpty(&design_));
  CDesView view;
  view.setdocument(&design_);
  view.SetCoreDocument(design_.GetZDoc());
  SetPreviewPlacementForTests({0, 0, 0, 0}, false);
  Run3DPreview(&view);
  // The view hands out its preview as a base type, so the cast is needed to reach the message and
  // picture state.
  auto* preview = dynamic_cast<C3DPreviewDlg*>(view.Get3DPreview());
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(preview->isvisible());
  EXPECT_TRUE(preview->MessageShown());
  EXPECT_FALSE(preview->PictureShown());
  // Compared exactly, including the space at the end.
  EXPECT_EQ(preview->MessageText(), "无法显示3D，因为设计图层的设计是空的。 ");
  // The same command hides a preview that is shown. The dialog is kept, not destroyed, so the
  // pointer can still be asked.
  Run3DPreview(&view);
  EXPECT_FALSE(preview->isvisible());
  EXPECT_FALSE(PreviewShownFlag());
  // A design with a line in it is no longer empty.
  design_.RunDocCommand("FROM 0,0 TO 10,0", nullptr);
  EXPECT_FALSE(IsDesignEmpty(&design_));
  // The preview is dropped before the view gives up the design it was made for.
  view.Set3DPreview(nullptr);
  view.setdocument(nullptr);
  view.SetCoreDocument(nullptr);
  clearmsg();
  EXPECT_TRUE(blank());
}

}  // namespace

namespace {

// Each view keeps a preview of its own and one is current. Activating another design hides the old
// preview and shows the new one, but only if a preview was being shown.
TEST(PreviewFollows, TheShownPreviewMovesToTheActiveDesign) {
  CDesDoc a, b;
  ASSERT_TRUE(a.OnNewDocument());
  ASSERT_TRUE(b.OnNewDocument());
  CDesView va, vb;
  va.setdocument(&a);
  va.SetCoreDocument(a.GetZDoc());
  vb.setdocument(&b);
  vb.SetCoreDocument(b.GetZDoc());
  SetPreviewPlacementForTests({0, 0, 0, 0}, false);
  // Not shown: activating a design opens nothing.
  PreviewFollowsActiveDesign(&vb);
  EXPECT_EQ(vb.Get3DPreview(), nullptr);
  Run3DPreview(&va);
  ASSERT_NE(va.Get3DPreview(), nullptr);
  EXPECT_EQ(CurrentPreview(), va.Get3DPreview());
  // The view vb has no preview yet, so following makes one for it; va keeps its own, hidden.
  PreviewFollowsActiveDesign(&vb);
  ASSERT_NE(vb.Get3DPreview(), nullptr);
  EXPECT_FALSE(va.Get3DPreview()->isvisible());
  EXPECT_TRUE(vb.Get3DPreview()->isvisible());
  EXPECT_EQ(CurrentPreview(), vb.Get3DPreview());
  EXPECT_TRUE(PreviewShownFlag());
  // Coming back to the same design leaves its preview as it is.
  PreviewFollowsActiveDesign(&vb);
  EXPECT_TRUE(vb.Get3DPreview()->isvisible());
  for (CDesView* v : {&va, &vb}) {
    v->Set3DPreview(nullptr);
    v->setdocument(nullptr);
    v->SetCoreDocument(nullptr);
  }
  // Once both views have dropped their previews, none may remain current.
  EXPECT_EQ(CurrentPreview(), nullptr);
  a.OnCloseDocument();
  b.OnCloseDocument();
  clearmsg();
}

}  // namespace

namespace {

// The Update of a design rebuilds its picture: the message hidden, the
// design shown, and without a fold state of its own every fold at 180.
TEST_F(Preview3D, AnUpdateShowsTheDesignWithItsFoldsAt180) {
  CDesView view;
  view.setdocument(&design_);
  view.SetCoreDocument(design_.GetZDoc());
  const std::string lines = qbtest::foldedboxcommands();
  // Runs the commands one line at a time. Every line must end with a newline, the last one too,
  // because the next start is taken from the newline found.
  for (size_t at = 0; at < lines.size();) {
    const size_t end = lines.find('\n', at);
    int failed = 0;
    view.Execute(lines.substr(at, end - at), false, false, &failed, true);
    ASSERT_EQ(failed, 0) << lines.substr(at, end - at);
    at = end + 1;
  }
  clearmsg();
  // States the condition of the test: the design has no stored fold state, so the angles seen
  // later are the preview's default.
  ASSERT_EQ(icheckvarexists(design_.GetZDoc(), "FOLDA.NFOLDS"), 0);
  clearmsg();
  // Any modal dialog is answered with OK, so a rebuild cannot stop and wait for a user.
  qb::desk::setmodalhook([](qb::desk::Dialog&) { return qb::kAnswerOk; });
  {
    C3DPreviewDlg preview(&design_, nullptr, nullptr);
    ASSERT_TRUE(preview.createmodeless(nullptr));
    // A message is put up first so that the rebuild has something to hide.
    preview.ShowMessage("x");
    preview.Rebuild(true);
    EXPECT_TRUE(preview.PictureShown());
    EXPECT_FALSE(preview.MessageShown());
    const z3dstate* s = preview.Document3D()->GetZDoc()->foldmodel;
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->designlist, nullptr);
    EXPECT_EQ(s->designlist->next, nullptr);
    int folds = 0;
    for (const zfold* f = s->designlist->foldlist; f != nullptr; f = f->masterlink) {
      // Folds without a second face join nothing and are skipped. The four that remain join the
      // box's five faces, each at pi radians, which is 180 degrees.
      if (f->secondface == nullptr) continue;
      ++folds;
      EXPECT_NEAR(f->angle, 3.1415927f, 1e-4f) << folds;
    }
    EXPECT_EQ(folds, 4);
  }
  qb::desk::setmodalhook(nullptr);
  view.setdocument(nullptr);
  view.SetCoreDocument(nullptr);
  clearmsg();
}

}  // namespace

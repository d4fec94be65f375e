// The 3D windows inside the running program: a folded design added to an
// empty 3D document opens as a document of its own, the main frame's
// quality button shows the level and opens the quality pop-up by hovering,
// and the mouse and the keys turn both a 3D window and the 3D preview of a
// design.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "buildpaths.h"
#include "3d/frontend/addunfolded.h"
#include "3d/frontend/doc3d.h"
#include "3d/frontend/install.h"
#include "3d/frontend/preview3d.h"
#include "3d/frontend/view3d.h"
#include "3d/frontend/viewangletool.h"
#include "3d/frontend/viewmodepanel.h"
#include "app/companions.h"
#include "app/controlbars.h"
#include "app/desdoc.h"
#include "app/designwindow.h"
#include "app/designsettings.h"
#include "app/desview.h"
#include "app/kmapp.h"
#include "app/mainframe.h"
#include "app/stagebar.h"
#include "app/viewtools.h"
#include "core/lang/message.h"
#include "core/model/work.h"
#include "iface/display3d.h"
#include "iface/docvars.h"
#include "iface/fold3d.h"
#include "iface/select3d.h"
#include "iface/state3d.h"
#include "iface/viewpaint.h"
#include "iface/workspace.h"
#include "3d/render/drawdesigns.h"
#include "3d/scene/snap3d.h"
#include "defaults/catalogue/startup.h"
#include "core/model/view.h"
#include "core/model/doc.h"
#include "core/fold/foldscene.h"
#include <cstring>
#include "platform/base/rasterdc.h"
#include "platform/base/registry.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"
#include "ui/common/util/filepaths.h"
#include "tests/3d/foldedbox.h"
#include "tests/3d/windowpixels.h"

namespace {

namespace fs = std::filesystem;

bool blank() { return gwork->messagecode[0] == ' ' || gwork->messagecode[0] == '\0'; }

constexpr int kQualityBar = 25437;

// Input as the window system gives it: Qt events on a window's widget, so
// that they take the program's whole way to the view's tool.
void send(QWidget* w, QEvent* e) { QApplication::sendEvent(w, e); }

void leftdrag(QWidget* w, QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent down(QEvent::MouseButtonPress, from, w->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, mods);
  send(w, &down);
  for (int k = 1; k <= 10; ++k) {
    const QPoint p = from + (to - from) * k / 10;
    QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, mods);
    send(w, &move);
  }
  QMouseEvent up(QEvent::MouseButtonRelease, to, w->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, mods);
  send(w, &up);
}

void wheelnotch(QWidget* w, QPoint at, int delta) {
  QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                false);
  send(w, &e);
}

void keypress(QWidget* w, Qt::Key key) {
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
  send(w, &down);
  QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
  send(w, &up);
}

struct angles {
  float azimuth = 0, elevation = 0, roll = 0;
};

angles cameraof(C3DView* v) {
  angles a;
  igetviewangles(v->GetZDoc(), v->GetZView(), &a.azimuth, &a.elevation);
  a.roll = iGetRollAngle(v->GetZDoc(), v->GetZView());
  clearmsg();
  return a;
}

bool samecamera(C3DView* v, const z3dcamera& before) {
  return std::memcmp(&v->GetZView()->camera, &before, sizeof before) == 0;
}

// A view painted the way its window paints itself, into a raster of the
// window's size.
qb::RasterDC paintedview(C3DView* view) {
  const zwnddata_tag* wd = view->GetWndData();
  qb::RasterDC dc(std::max(1, wd->width), std::max(1, wd->height));
  view->Paint(&dc, nullptr);
  return dc;
}

// The share of a picture's pixels that are not its background (the colour
// of its top left corner).
double inkedshare(const qb::RasterDC& dc) {
  const qb::colorref ground = dc.getpixel(0, 0);
  long inked = 0;
  for (int y = 0; y < dc.height(); ++y)
    for (int x = 0; x < dc.width(); ++x)
      if (dc.getpixel(x, y) != ground) ++inked;
  return static_cast<double>(inked) / (static_cast<double>(dc.width()) * dc.height());
}

// The share of pixels in which two pictures of one size differ.
double changedshare(const qb::RasterDC& a, const qb::RasterDC& b) {
  if (a.width() != b.width() || a.height() != b.height()) return 1.0;
  long changed = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.getpixel(x, y) != b.getpixel(x, y)) ++changed;
  return static_cast<double>(changed) / (static_cast<double>(a.width()) * a.height());
}

class Running3DApp : public ::testing::Test {
 protected:
  void SetUp() override {
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c.text);
      return qb::kAnswerOk;
    });
    setcompaniontrace(&trace_);
    corestart().init = [](const char*) { return 1; };
    corestart().setversioninfo = [](const char*, const char*) {};
    Install3DWindows();
    app_ = std::make_unique<CKMApp>();
    app_->setarguments({"quorbyx"});
    ASSERT_TRUE(app_->InitInstance());
    qb::desk::pumpmessages();
    folder_ = fs::path(QB_TEST_OUTPUT_DIR) / "running3d";
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    if (app_ != nullptr) app_->ExitInstance();
    app_.reset();
    qb::desk::pumpmessages();
    Remove3DWindows();
    setcompaniontrace(nullptr);
    resetcorestart();
    qb::desk::setmessageboxhook(nullptr);
    qb::desk::setmodalhook(nullptr);
    clearmsg();
  }
  // An empty 3D document saved and opened in a window of the program.
  C3DDoc* openempty3d() {
    const fs::path empty = folder_ / "EMPTY.Q3D";
    {
      C3DDoc doc;
      EXPECT_TRUE(doc.OnNewDocument());
      EXPECT_TRUE(doc.OnSaveDocument(empty.string()));
      doc.OnCloseDocument();
    }
    clearmsg();
    return dynamic_cast<C3DDoc*>(app_->OpenDocumentFile(empty.string()));
  }
  CMainFrame* frame() { return app_->MainFrame(); }
  void previewpanels();
  CKMDoc* design_ = nullptr;
  CDesView* designview_ = nullptr;
  C3DPreviewDlg* preview_ = nullptr;
  fs::path folder_;
  std::vector<std::string> boxes_, trace_;
  std::unique_ptr<CKMApp> app_;
};

TEST_F(Running3DApp, AFoldedDesignAddedToAnEmptyModelOpensAsItsOwnDocument) {
  // The fixture box saved folded, its fold in its variables.
  std::string why;
  const fs::path box =
      qbtest::makefoldedbox(fs::path(QB_TEST_OUTPUT_DIR) / "frontend-box" / "app3d", QB_KORVID_PROGRAM, &why);
  ASSERT_FALSE(box.empty()) << why;
  // Added to a 3D document of its own and saved: the file keeps the fold.
  const fs::path folded = folder_ / "FOLDED.Q3D";
  {
    C3DDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    C3DView view;
    view.setdocument(&doc);
    view.SetCoreDocument(doc.GetZDoc());
    view.SetWindowSize(800, 600);
    iinitialupdate3D(doc.GetZDoc(), view.GetZView(), 800, 600);
    ASSERT_TRUE(AddFoldedDesignFile(&view, box.string()));
    EXPECT_TRUE(doc.OnSaveDocument(folded.string()));
    view.setdocument(nullptr);
    view.SetCoreDocument(nullptr);
    doc.OnCloseDocument();
  }
  clearmsg();
  ASSERT_TRUE(DesignFileHasVariable(folded.string(), "FOLD.NBASES"));
  C3DDoc* empty = openempty3d();
  ASSERT_NE(empty, nullptr) << (boxes_.empty() ? "" : boxes_[0]);
  auto* view = dynamic_cast<C3DView*>(empty->GetFirstKMView());
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(iget3dNumberDes(empty->GetZDoc()), 0);
  clearmsg();
  ASSERT_EQ(app_->OpenWindows().size(), 1u);

  EXPECT_TRUE(view->AddDesignFile(folded.string())) << (boxes_.empty() ? std::string(gwork->messagecode, 6) : boxes_[0]);
  qb::desk::pumpmessages();
  // The empty model gave way to the folded design's own window.
  ASSERT_EQ(app_->OpenWindows().size(), 1u);
  CKMDoc* opened = app_->OpenWindows().front()->Document();
  ASSERT_NE(opened, nullptr);
  EXPECT_NE(dynamic_cast<C3DDoc*>(opened), nullptr);
  EXPECT_EQ(fs::path(opened->pathname()).filename(), "FOLDED.Q3D");
  // It came with its design.
  EXPECT_EQ(iget3dNumberDes(opened->GetZDoc()), 1);
  EXPECT_TRUE(boxes_.empty()) << boxes_[0];
  EXPECT_TRUE(app_->CloseDocument(opened, false));
  clearmsg();
  EXPECT_TRUE(blank());
}

// A design saved under another name is renamed in the 3D models that
// embed it, so that they find it again.
TEST_F(Running3DApp, SavingADesignUnderANewNameRenamesItIn3DModels) {
  std::string why;
  const fs::path fixture =
      qbtest::makefoldedbox(fs::path(QB_TEST_OUTPUT_DIR) / "frontend-box" / "app3d", QB_KORVID_PROGRAM, &why);
  ASSERT_FALSE(fixture.empty()) << why;
  // The folded fixture was made from BOX.QRD beside it: the model knows
  // the design by that name.
  const fs::path box = fixture.parent_path() / "BOX.QRD";
  ASSERT_TRUE(fs::exists(box));
  const fs::path folded = folder_ / "MODEL.Q3D";
  {
    C3DDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    C3DView view;
    view.setdocument(&doc);
    view.SetCoreDocument(doc.GetZDoc());
    view.SetWindowSize(800, 600);
    iinitialupdate3D(doc.GetZDoc(), view.GetZView(), 800, 600);
    ASSERT_TRUE(AddFoldedDesignFile(&view, fixture.string()));
    EXPECT_TRUE(doc.OnSaveDocument(folded.string()));
    view.setdocument(nullptr);
    view.SetCoreDocument(nullptr);
    doc.OnCloseDocument();
  }
  clearmsg();
  auto* model = dynamic_cast<C3DDoc*>(app_->OpenDocumentFile(folded.string()));
  ASSERT_NE(model, nullptr) << (boxes_.empty() ? "" : boxes_[0]);
  char embedded[261] = {};
  ASSERT_EQ(iget3dNumberEmbed(model->GetZDoc()), 1);
  iget3dEmbedDesign(model->GetZDoc(), 1, embedded);
  EXPECT_EQ(iCompareEmbedNames(model->GetZDoc(), box.string().c_str()), 1) << embedded;
  clearmsg();
  CKMDoc* design = app_->OpenDocumentFile(box.string());
  ASSERT_NE(design, nullptr);
  ASSERT_NE(design, model);
  const fs::path renamed = folder_ / "RENAMED.QRD";
  ASSERT_TRUE(design->SaveAsTarget(renamed.string(), 16)) << (boxes_.empty() ? "" : boxes_[0]);
  EXPECT_EQ(iCompareEmbedNames(model->GetZDoc(), renamed.string().c_str()), 1) << embedded;
  EXPECT_EQ(iCompareEmbedNames(model->GetZDoc(), box.string().c_str()), 0) << embedded;
  clearmsg();
  // A design never saved under a folder is known to the model by its bare
  // name; a Save As that cannot write leaves the model that name.
  isetfilename(design->GetZDoc(), "UNSAVED.QRD");
  ASSERT_EQ(iUpdate3dEmbedName(model->GetZDoc(), renamed.string().c_str(), "UNSAVED.QRD"), 1);
  boxes_.clear();
  EXPECT_FALSE(design->SaveAsTarget((folder_ / "missing" / "LOST.QRD").string(), 16));
  char kept[261] = {};
  iget3dEmbedDesign(model->GetZDoc(), 1, kept);
  EXPECT_STREQ(kept, "UNSAVED.QRD") << "the failed Save As renamed the design in the model";
  clearmsg();
  EXPECT_TRUE(app_->CloseDocument(design, false));
  EXPECT_TRUE(app_->CloseDocument(model, false));
  clearmsg();
}

// A 3D file changed in its window (a render mode is kept in the file) is
// asked about like a design. On disk the file is replaced by a marker once
// opened, so that any write shows.
class Changed3DFile : public Running3DApp {
 protected:
  C3DDoc* openchanged() {
    C3DDoc* doc = openempty3d();
    if (doc == nullptr) return nullptr;
    auto* view = dynamic_cast<C3DView*>(doc->GetFirstKMView());
    if (view == nullptr) return nullptr;
    path_ = folder_ / "EMPTY.Q3D";
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << "marker";
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c.text);
      return answer_;
    });
    const viewmode3d m = getviewmode3d(doc->GetZDoc(), view->GetZView());
    view->SetRenderMode(m.rendermode == 0 ? 1 : 0);
    clearmsg();
    return doc;
  }
  std::string ondisk() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  int answer_ = qb::kAnswerCancel;
  fs::path path_;
};

TEST_F(Changed3DFile, ClosingAndExitAskAndCancelOrNoWriteNothing) {
  C3DDoc* doc = openchanged();
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(doc->modified());
  // Named by its whole path, as its window's title names it.
  const std::string question = "是否保存对 " + path_.string() + " 的更改？";
  // Cancel keeps the window, then the program, and the change.
  answer_ = qb::kAnswerCancel;
  EXPECT_TRUE(RunFrameCommand(57602));
  qb::desk::pumpmessages();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], question);
  ASSERT_EQ(app_->OpenWindows().size(), 1u);
  EXPECT_TRUE(RunFrameCommand(57665));
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1], question);
  EXPECT_TRUE(frame()->exists());
  ASSERT_EQ(app_->OpenWindows().size(), 1u);
  EXPECT_TRUE(doc->modified());
  // No: the program ends and the file is not written.
  answer_ = qb::kAnswerNo;
  EXPECT_TRUE(RunFrameCommand(57665));
  EXPECT_EQ(boxes_.size(), 3u);
  EXPECT_TRUE(app_->OpenWindows().empty());
  EXPECT_FALSE(frame()->exists());
  EXPECT_EQ(ondisk(), "marker");
}

TEST_F(Changed3DFile, ExitSavesOnYes) {
  ASSERT_NE(openchanged(), nullptr);
  answer_ = qb::kAnswerYes;
  EXPECT_TRUE(RunFrameCommand(57665));
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(app_->OpenWindows().empty());
  EXPECT_FALSE(frame()->exists());
  EXPECT_TRUE(DesignFileHasVariable(path_.string(), "FOLD.WIRE")) << ondisk().substr(0, 200);
}

// A 3D window's first set-up hands the program's snapping to the 3D picks
// at the view's pick size.
// The rendering-engine options of a 3D view are the main frame's command.
TEST_F(Running3DApp, RenderingOptionsOpenAsTheMainFramesCommand) {
  C3DDoc* doc = openempty3d();
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<C3DView*>(doc->GetFirstKMView());
  ASSERT_NE(view, nullptr);
  int opened = 0;
  qb::desk::setmodalhook([&](qb::desk::Dialog&) {
    ++opened;
    return qb::kAnswerCancel;
  });
  EXPECT_TRUE(view->oncmdmsg(27803, 0, nullptr));
  EXPECT_EQ(opened, 1);

  // A changed choice shows on the quality button the level the card
  // allows of the view's settings, and the document keeps it. Run twice,
  // so that the stored choice ends as it was.
  CFlyOutToolBar* bar = frame()->GetBarById(kQualityBar);
  ASSERT_NE(bar, nullptr);
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    const bool on = d.isdlgbuttonchecked(7125) == qb::kChecked;
    d.checkdlgbutton(7125, on ? qb::kUnchecked : qb::kChecked);
    d.oncommand(qb::makewparam(7125, qb::kNotifyButtonClicked), 0);
    d.onok();
    return d.result();
  });
  for (int run = 0; run < 2; ++run) {
    doc->qualitylevel = -1;
    frame()->ShowQualityLevel(0);
    EXPECT_TRUE(view->oncmdmsg(27803, 0, nullptr));
    EXPECT_GE(doc->qualitylevel, 0) << run;
    EXPECT_EQ(bar->ImageShift(27955), doc->qualitylevel) << run;
  }
  qb::desk::setmodalhook(nullptr);
  clearmsg();
}

// The perspective of one view (tool flags 4) is shown in all views again
// when a tool that is not a viewing tool starts over; the flags are read
// before the restart clears them.
TEST_F(Running3DApp, ARestartOverTheOneViewPerspectiveShowsItInAll) {
  C3DDoc* doc = openempty3d();
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<C3DView*>(doc->GetFirstKMView());
  ASSERT_NE(view, nullptr);
  struct plaintool : CTool {
    explicit plaintool(int id) : CTool(id, 0) {}
  };
  const struct {
    int id;
    bool shown;
  } cases[] = {{25520, true}, {25574, false}, {25866, false}};
  for (const auto& c : cases) {
    plaintool tool(c.id);
    tool.Start(view);
    view->SetToolFlag(4);
    const int before = getviewmode3d(doc->GetZDoc(), view->GetZView()).transparent;
    tool.Restart();
    const int after = getviewmode3d(doc->GetZDoc(), view->GetZView()).transparent;
    EXPECT_EQ(after != before, c.shown) << c.id;
    EXPECT_EQ(view->GetToolFlag(), 0) << c.id;
    if (after != before) view->ToggleDisplayOption(27773);
  }
  clearmsg();
}

TEST_F(Running3DApp, ANew3DWindowSnapsAsTheProgramDoes) {
  CStartupSnapOptions snap(nullptr, "");
  snap.ReadAppSettings();
  snap.SetNumber("SnapToSolids", 0);
  snap.SetNumber("SnapToCartons", 1);
  SnapGroupToRecord(snap, *app_->GetSnapSettings());
  snapoptions3d() = {5, 5, -1.0f};
  C3DDoc* doc = openempty3d();
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<C3DView*>(doc->GetFirstKMView());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(snapoptions3d().models, 0);
  EXPECT_EQ(snapoptions3d().designs, 1);
  EXPECT_FLOAT_EQ(snapoptions3d().distance, view->GetValue(22039));
  EXPECT_TRUE(app_->CloseDocument(doc, false));
  snapoptions3d() = {};
  clearmsg();
}

// While a picking tool drags its band in a folded view, the core's snap
// line shows the edge the cursor is over; with no band there is none.
TEST_F(Running3DApp, ABandDraggedInAFoldedViewShowsTheSnapLineUnderTheCursor) {
  std::string why;
  const fs::path box =
      qbtest::makefoldedbox(fs::path(QB_TEST_OUTPUT_DIR) / "frontend-box" / "app3d", QB_KORVID_PROGRAM, &why);
  ASSERT_FALSE(box.empty()) << why;
  const fs::path file = folder_ / "SNAPLINE.Q3D";
  {
    C3DDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    C3DView view;
    view.setdocument(&doc);
    view.SetCoreDocument(doc.GetZDoc());
    view.SetWindowSize(640, 480);
    iinitialupdate3D(doc.GetZDoc(), view.GetZView(), 640, 480);
    ASSERT_TRUE(AddFoldedDesignFile(&view, box.string()));
    EXPECT_TRUE(doc.OnSaveDocument(file.string()));
    view.setdocument(nullptr);
    view.SetCoreDocument(nullptr);
    doc.OnCloseDocument();
  }
  clearmsg();
  auto* doc = dynamic_cast<C3DDoc*>(app_->OpenDocumentFile(file.string()));
  ASSERT_NE(doc, nullptr) << (boxes_.empty() ? "" : boxes_[0]);
  qb::desk::pumpmessages();
  auto* view = dynamic_cast<C3DView*>(doc->GetFirstKMView());
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->widget(), nullptr);
  const float tol = view->GetValue(22039);
  // A pixel on an edge of the box.
  int ex = -1, ey = -1;
  for (int y = 0; y < view->widget()->height() && ex < 0; y += 3)
    for (int x = 0; x < view->widget()->width() && ex < 0; x += 3)
      if (snap3d(doc->GetZDoc(), view->GetZView(), static_cast<float>(x), static_cast<float>(y), tol, kSnapEdgePoint,
                 nullptr) != 0)
        ex = x, ey = y;
  ASSERT_GE(ex, 0) << "no edge of the box in its window";
  struct bandtool : CDragTool {
    bandtool() : CDragTool(25541, 0) {}
    bool HasRubberBand() override { return band; }
    bool band = false;
  };
  bandtool tool;
  ASSERT_TRUE(tool.Start(view));
  z3dstate* state = foldstate(doc->GetZDoc());
  ASSERT_NE(state, nullptr);
  tool.OnMouseMove(view, 0, ex, ey);
  EXPECT_FALSE(tool.IsSnapLineShown());
  EXPECT_EQ(state->snaplineon, 0);
  tool.band = true;
  tool.OnMouseMove(view, 0, ex, ey);
  EXPECT_TRUE(tool.IsSnapLineShown());
  EXPECT_EQ(state->snaplineon, 1);
  // The erase before the next move takes it away; a stop leaves none.
  tool.EraseRubberBand();
  EXPECT_EQ(state->snaplineon, 0);
  tool.OnMouseMove(view, 0, ex, ey);
  tool.Stop();
  EXPECT_EQ(state->snaplineon, 0);
  EXPECT_FALSE(tool.IsSnapLineShown());
  EXPECT_TRUE(app_->CloseDocument(doc, false));
  clearmsg();
}

TEST_F(Running3DApp, TheQualityButtonShowsTheLevelAndOpensThePopUpByHovering) {
  ASSERT_NE(frame(), nullptr);
  CFlyOutToolBar* bar = frame()->GetBarById(kQualityBar);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->BarId(), kQualityBar);
  ASSERT_GE(bar->GroupOfCommand(27955), 0);
  frame()->ShowQualityLevel(3);
  EXPECT_EQ(bar->ImageShift(27955), 3);
  EXPECT_EQ(bar->ImageShift(27772), 0);
  frame()->ShowQualityLevel(9);
  EXPECT_EQ(bar->ImageShift(27955), 4);

  C3DDoc* doc = openempty3d();
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<C3DView*>(doc->GetFirstKMView());
  ASSERT_NE(view, nullptr);
  // The pop-up's slider released at a level: the button shows it.
  C3DSliderDlg* popup = view->GetQualityPopup();
  popup->Place(view, 500, 300, 0, 1);
  popup->MoveTo(1, true);
  EXPECT_EQ(bar->ImageShift(27955), std::min(1, popup->Position()));

  // Placement by the shown button: below a bar along the top.
  frame()->ShowControlBar(kQualityBar, true);
  qb::desk::pumpmessages();
  int x = 0, y = 0, side = -1, kind = -1;
  qb::winrect button{};
  if (bar->isvisible()) {
    ASSERT_TRUE(frame()->QualityButtonPlace(&x, &y, &side, &kind, &button));
    if (bar->Side() == DockSide::top || bar->Side() == DockSide::floating) {
      EXPECT_EQ(side, 0);
      EXPECT_EQ(kind, 1);
      EXPECT_EQ(x, (button.left + button.right) / 2);
      EXPECT_EQ(y, button.bottom);
    }
  }
  frame()->ShowControlBar(kQualityBar, false);
  qb::desk::pumpmessages();
  EXPECT_FALSE(frame()->QualityButtonPlace(&x, &y, &side, &kind, &button));

  // Resting on the button: nothing before the delay, then the pop-up.
  popup->showwindow(qb::kShowHide);
  const qb::winpoint away{-5000, -5000};
  EXPECT_TRUE(view->QualityHover(true, 1000, 640, 40, 0, 1, {640, 30}));
  EXPECT_TRUE(view->QualityHover(true, 1150, 640, 40, 0, 1, {640, 30}));
  EXPECT_FALSE(popup->isvisible());
  EXPECT_FALSE(view->QualityHover(true, 1250, 640, 40, 0, 1, {640, 30}));
  EXPECT_TRUE(popup->isvisible());
  EXPECT_EQ(popup->PlacedRect().top, 40);
  // Closed while the mouse stays on the button, it waits the delay again.
  popup->showwindow(qb::kShowHide);
  EXPECT_TRUE(view->QualityHover(true, 1260, 640, 40, 0, 1, {640, 30}));
  EXPECT_FALSE(popup->isvisible());
  EXPECT_FALSE(view->QualityHover(true, 1470, 640, 40, 0, 1, {640, 30}));
  EXPECT_TRUE(popup->isvisible());
  // Off the button onto the pop-up it stays; off both it goes.
  const qb::winrect r = popup->windowrect();
  view->QualityHover(false, 1300, 0, 0, 0, 0, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  EXPECT_TRUE(popup->isvisible());
  view->QualityHover(false, 1350, 0, 0, 0, 0, away);
  EXPECT_FALSE(popup->isvisible());
  // Coming back starts the wait again.
  EXPECT_TRUE(view->QualityHover(true, 2000, 640, 40, 0, 1, {640, 30}));
  EXPECT_FALSE(popup->isvisible());
  EXPECT_TRUE(app_->CloseDocument(doc, false));
  clearmsg();
  EXPECT_TRUE(blank());
}

// The overlays of a folded model follow its camera: a conversion after the
// camera moved works with the camera's present transform and leaves a
// pending message as it was.
TEST_F(Running3DApp, ConversionsOfA3DWindowFollowItsCamera) {
  C3DDoc* doc = openempty3d();
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<C3DView*>(doc->GetFirstKMView());
  ASSERT_NE(view, nullptr);
  qb::desk::pumpmessages();
  zwnddata_tag* data = view->GetWndData();
  ASSERT_GT(data->width, 0);
  // An empty model's camera stands nowhere yet: put it at a distance.
  view->GetZView()->camera.distance = 1000.0f;
  zwnddata_tag expected = *data;
  iget3dplottrans(view->GetZDoc(), view->GetZView(), &expected);
  clearmsg();
  ASSERT_NE(std::memcmp(&expected.transform, &data->transform, sizeof expected.transform), 0)
      << "the camera's move changes the plot transform";
  setmsg("XYZ123");
  const CCoord d = view->WorldToDevice(CCoord(10, 20));
  EXPECT_EQ(std::string(gwork->messagecode, 6), "XYZ123");
  clearmsg();
  EXPECT_EQ(std::memcmp(&expected.transform, &data->transform, sizeof expected.transform), 0);
  const CCoord back = view->DeviceToWorld(d);
  EXPECT_NEAR(back.x, 10.0f, 1e-3f);
  EXPECT_NEAR(back.y, 20.0f, 1e-3f);
  EXPECT_TRUE(app_->CloseDocument(doc, false));
  clearmsg();
}

TEST_F(Running3DApp, TheMouseMovesTheCameraOfA3DWindowUnlessItsBackgroundIsLinedUp) {
  C3DDoc* doc = openempty3d();
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<C3DView*>(doc->GetFirstKMView());
  ASSERT_NE(view, nullptr);
  view->onactivateview(true, view, nullptr);
  qb::desk::pumpmessages();
  zwnddata_tag* data = view->GetWndData();
  const ztransform_tag flat = data->transform;
  auto camera = [&] { return view->GetZView()->camera; };
  auto same = [](const z3dcamera& a, const z3dcamera& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  auto at = [](int x, int y) { return static_cast<intptr_t>((x & 0xFFFF) | (y << 16)); };
  // A middle drag pans the camera from where the pan began, drawing quickly
  // until the button is up.
  z3dcamera before = camera();
  view->sendmessage(qb::kMsgMButtonDown, qb::kButtonMiddle, at(300, 300));
  view->sendmessage(qb::kMsgMouseMove, qb::kButtonMiddle, at(320, 310));
  view->sendmessage(qb::kMsgMouseMove, qb::kButtonMiddle, at(340, 320));
  EXPECT_TRUE(view->IsPanning());
  EXPECT_EQ(view->GetZView()->drag.startx, 320);
  EXPECT_EQ(view->GetZView()->drag.starty, 310);
  EXPECT_EQ(data->panflag, 0);
  view->sendmessage(qb::kMsgMButtonUp, 0, at(340, 320));
  EXPECT_EQ(data->panflag, 1);
  // A wheel notch zooms the camera, never the flat transform.
  before = camera();
  const qb::winpoint s = view->clienttoscreen(qb::winpoint{400, 300});
  view->sendmessage(qb::kMsgMouseWheel, static_cast<uintptr_t>(120) << 16, at(s.x, s.y));
  EXPECT_FALSE(same(before, camera()));
  EXPECT_EQ(std::memcmp(&data->transform, &flat, sizeof flat), 0);
  // Zooming out about the centre moves it too.
  before = camera();
  EXPECT_TRUE(view->oncmdmsg(27792, 0, nullptr));
  EXPECT_FALSE(same(before, camera()));
  // The renderer covers the window: nothing is erased.
  EXPECT_EQ(view->sendmessage(qb::kMsgEraseBackground, 0, 0), 1);
  // A lined-up background picture holds the camera still.
  // (The flag is set directly: the view mode keeps it only with a picture.)
  ASSERT_NE(doc->GetZDoc()->foldmodel, nullptr);
  doc->GetZDoc()->foldmodel->backgroundflag = 1;
  iSetBackGrdMode(doc->GetZDoc(), 1);
  clearmsg();
  ASSERT_EQ(getviewmode3d(doc->GetZDoc(), view->GetZView()).backgroundimage, 1);
  before = camera();
  view->sendmessage(qb::kMsgMButtonDown, qb::kButtonMiddle, at(300, 300));
  view->sendmessage(qb::kMsgMouseMove, qb::kButtonMiddle, at(360, 340));
  view->sendmessage(qb::kMsgMButtonUp, 0, at(360, 340));
  view->sendmessage(qb::kMsgMouseWheel, static_cast<uintptr_t>(120) << 16, at(s.x + 50, s.y));
  EXPECT_TRUE(same(before, camera()));
  iSetBackGrdMode(doc->GetZDoc(), 0);
  doc->GetZDoc()->foldmodel->backgroundflag = 0;
  clearmsg();
  EXPECT_TRUE(app_->CloseDocument(doc, false));
  clearmsg();
}

TEST_F(Running3DApp, AnActivated3DWindowTakesTheDesignCheckAndPutsTheStageBarAway) {
  CKMDoc* design = app_->NewDocumentFile();
  ASSERT_NE(design, nullptr);
  qb::desk::pumpmessages();
  CStageBar* stage = frame()->GetStageBar();
  ASSERT_NE(stage, nullptr);
  EXPECT_TRUE(stage->isvisible());
  C3DDoc* doc = openempty3d();
  ASSERT_NE(doc, nullptr);
  qb::desk::pumpmessages();
  auto* view = dynamic_cast<C3DView*>(doc->GetFirstKMView());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(frame()->DesignCheck().View(), view);
  EXPECT_FALSE(stage->isvisible());
  // Coming back to the folded window, its quality shows on the button: the
  // document's own choice, else what the card allows of its settings.
  CFlyOutToolBar* bar = frame()->GetBarById(kQualityBar);
  ASSERT_NE(bar, nullptr);
  auto* flat = dynamic_cast<qb::desk::MdiChild*>(design->GetFirstKMView()->parentframe());
  auto* folded = dynamic_cast<qb::desk::MdiChild*>(view->parentframe());
  ASSERT_NE(flat, nullptr);
  ASSERT_NE(folded, nullptr);
  zdoc_tag* z = doc->GetZDoc();
  int cap1 = 0, cap2 = 0, samples = 0;
  iGetHardwareSupport(z, &cap1, &cap2, &samples);
  const int allowed =
      qualitylevelof(std::min(iMax3dGraphicRes(z), iGet3DGraphicRes(z)), std::min(samples, iGetSmoothEdges(z)));
  clearmsg();
  for (const int own : {-1, allowed == 2 ? 3 : 2}) {
    doc->qualitylevel = own;
    frame()->activate(flat);
    frame()->ShowQualityLevel(allowed == 4 ? 0 : 4);
    frame()->activate(folded);
    EXPECT_EQ(bar->ImageShift(27955), own >= 0 ? own : allowed) << own;
  }
  EXPECT_TRUE(app_->CloseDocument(doc, false));
  EXPECT_TRUE(app_->CloseDocument(design, false));
  clearmsg();
}

// Which of the frame's tool bars are shown, and whether every shown one
// lies inside the frame.
struct barsshown {
  std::vector<int> ids;
  bool inside = true;
  std::string outside;  // the bars past the frame's edge, for the message
};

barsshown shownbars(CMainFrame* frame) {
  barsshown b;
  const qb::winrect f = frame->windowrect();
  for (int k = 0; k < 12; ++k) {
    const int id = BarIdOfIndex(k);
    if (!frame->IsBarVisible(id)) continue;
    b.ids.push_back(id);
    const qb::winrect r = frame->GetBarById(id)->windowrect();
    if (r.left < f.left || r.top < f.top || r.right > f.right || r.bottom > f.bottom) {
      b.inside = false;
      b.outside += " " + std::to_string(id) + " at " + std::to_string(r.left) + "," + std::to_string(r.top) + "-" +
                   std::to_string(r.right) + "," + std::to_string(r.bottom);
    }
  }
  std::sort(b.ids.begin(), b.ids.end());
  return b;
}

TEST_F(Running3DApp, A3DWindowShowsItsOwnBarsWithinASmallScreenAndTheDesignGetsItsBack) {
  // No layout of the user's: each stage lays out its bars its own way.
  frame()->DockStore() = CDockStore();
  for (const char* key : {"Toolbars Design\\Toolbars Design", "Toolbars Design"})
    qb::regDeleteKey(qb::RegRoot::CurrentUser, LayoutKey(key));
  // A 1024 by 768 screen: the five 3D bars in one column would run off it.
  frame()->movewindow(0, 0, 1024, 768);
  qb::desk::pumpmessages();
  const std::vector<int> threed = {25411, 25412, 25433, 25435, 25437};
  const std::vector<int> design = {25401, 25402, 25403, 25404, 25407};
  // Started on a 3D file, and again after a design has had the frame.
  C3DDoc* doc = openempty3d();
  ASSERT_NE(doc, nullptr);
  qb::desk::pumpmessages();
  barsshown b = shownbars(frame());
  EXPECT_EQ(b.ids, threed);
  EXPECT_TRUE(b.inside) << "past the frame:" << b.outside;
  EXPECT_TRUE(app_->CloseDocument(doc, false));
  CKMDoc* flat = app_->NewDocumentFile();
  ASSERT_NE(flat, nullptr);
  qb::desk::pumpmessages();
  EXPECT_EQ(shownbars(frame()).ids, design);
  doc = openempty3d();
  ASSERT_NE(doc, nullptr);
  qb::desk::pumpmessages();
  b = shownbars(frame());
  EXPECT_EQ(b.ids, threed) << "the design's bars stay beside the 3D ones";
  EXPECT_TRUE(b.inside) << "past the frame:" << b.outside;
  // Back in the design its own bars, in their places, and no 3D one.
  auto* flatview = dynamic_cast<CKMView*>(flat->GetFirstKMView());
  ASSERT_NE(flatview, nullptr);
  frame()->activate(dynamic_cast<qb::desk::MdiChild*>(flatview->parentframe()));
  qb::desk::pumpmessages();
  b = shownbars(frame());
  EXPECT_EQ(b.ids, design);
  EXPECT_TRUE(b.inside) << "past the frame:" << b.outside;
  EXPECT_TRUE(app_->CloseDocument(doc, false));
  EXPECT_TRUE(app_->CloseDocument(flat, false));
  clearmsg();
}

// A new design of three panels, cut round and creased between them, and
// its 3D preview opened by the design view's command.
void Running3DApp::previewpanels() {
  // No preview shown before: a shown one would follow the new design.
  SetPreviewPlacementForTests({0, 0, 0, 0}, false);
  design_ = app_->NewDocumentFile();
  ASSERT_NE(design_, nullptr);
  qb::desk::pumpmessages();
  designview_ = dynamic_cast<CDesView*>(frame()->GetActiveChildView());
  ASSERT_NE(designview_, nullptr);
  for (const char* line : {"FROM 0,0 TO 150,0", "FROM 150,0 TO 150,50", "FROM 150,50 TO 0,50", "FROM 0,50 TO 0,0",
                           "FROM 50,0 TO 50,50 TYPE 2", "FROM 100,0 TO 100,50 TYPE 2"}) {
    int failed = 0;
    designview_->Execute(line, false, false, &failed, true);
    ASSERT_EQ(failed, 0) << line;
  }
  clearmsg();
  ASSERT_TRUE(designview_->oncmdmsg(kCmd3DPreview, 0, nullptr));
  qb::desk::pumpmessages();
  preview_ = dynamic_cast<C3DPreviewDlg*>(designview_->Get3DPreview());
  ASSERT_NE(preview_, nullptr);
  ASSERT_TRUE(preview_->isvisible());
  ASSERT_TRUE(preview_->PictureShown()) << preview_->MessageText();
}

TEST_F(Running3DApp, ThePreviewCommandIsTickedWhileThePreviewShows) {
  ASSERT_NO_FATAL_FAILURE(previewpanels());
  auto ticked = [&] {
    qb::desk::CommandUI ui(kCmd3DPreview);
    designview_->oncmdmsg(kCmd3DPreview, qb::desk::kCodeUpdate, &ui);
    return ui.check();
  };
  EXPECT_EQ(ticked(), 1);
  ASSERT_TRUE(designview_->oncmdmsg(kCmd3DPreview, 0, nullptr));
  qb::desk::pumpmessages();
  EXPECT_FALSE(preview_->isvisible());
  EXPECT_EQ(ticked(), 0);
  clearmsg();
}

TEST_F(Running3DApp, ThePreviewOfADesignTurnsByDragTiltsByCtrlDragAndZoomsByTheWheel) {
  ASSERT_NO_FATAL_FAILURE(previewpanels());
  CKMDoc* design = design_;
  CDesView* designview = designview_;
  C3DPreviewDlg* preview = preview_;
  C3DView* view = preview->View();
  ASSERT_NE(view, nullptr);
  // Shown, the picture takes the mouse; the main frame keeps its design.
  EXPECT_TRUE(view->IsActive());
  EXPECT_EQ(frame()->GetActiveChildView(), designview);
  EXPECT_TRUE(designview->IsActive());
  QWidget* w = view->widget();
  ASSERT_NE(w, nullptr);
  const QPoint centre(w->width() / 2, w->height() / 2);

  // A drag of 100 pixels across turns the view round.
  const angles start = cameraof(view);
  z3dcamera before = view->GetZView()->camera;
  leftdrag(w, centre - QPoint(50, 0), centre + QPoint(50, 0));
  EXPECT_FALSE(samecamera(view, before));
  const angles turned = cameraof(view);
  // How far goes with the time between the moves (a loaded machine's
  // drag turns less); that it turns is the point.
  EXPECT_GT(std::fabs(turned.azimuth - start.azimuth), 0.1f);
  EXPECT_EQ(view->GetWndData()->panflag, 1);
  // The same drag with Ctrl tilts it: the turn is another one.
  before = view->GetZView()->camera;
  leftdrag(w, centre - QPoint(50, 0), centre + QPoint(50, 0), Qt::ControlModifier);
  EXPECT_FALSE(samecamera(view, before));
  const angles tilted = cameraof(view);
  EXPECT_FALSE(std::fabs(tilted.azimuth - turned.azimuth - (turned.azimuth - start.azimuth)) < 0.01f &&
               std::fabs(tilted.elevation - turned.elevation) < 0.01f && std::fabs(tilted.roll - turned.roll) < 0.01f);
  // A wheel notch zooms: the camera moves, its angles stay.
  before = view->GetZView()->camera;
  wheelnotch(w, centre, 120);
  EXPECT_FALSE(samecamera(view, before));
  const angles zoomed = cameraof(view);
  EXPECT_NEAR(zoomed.azimuth, tilted.azimuth, 0.01f);
  EXPECT_NEAR(zoomed.elevation, tilted.elevation, 0.01f);
  // The arrow keys turn it in steps.
  before = view->GetZView()->camera;
  keypress(w, Qt::Key_Right);
  EXPECT_FALSE(samecamera(view, before));
  // Moving through the main frame's design left the design as it was.
  EXPECT_EQ(frame()->GetActiveChildView(), designview);

  // Hidden, the view takes nothing; shown again and clicked, it does.
  Run3DPreview(designview);
  EXPECT_FALSE(preview->isvisible());
  EXPECT_FALSE(view->IsActive());
  Run3DPreview(designview);
  EXPECT_TRUE(preview->isvisible());
  EXPECT_TRUE(view->IsActive());
  before = view->GetZView()->camera;
  leftdrag(w, centre, centre + QPoint(0, 60));
  EXPECT_FALSE(samecamera(view, before));
  designview->Set3DPreview(nullptr);
  EXPECT_TRUE(app_->CloseDocument(design, false));
  clearmsg();
}

TEST_F(Running3DApp, TheRightArrowTurnsA3DWindowOpenedOnAFile) {
  // The preview's model saved as a 3D document of its own, then opened.
  ASSERT_NO_FATAL_FAILURE(previewpanels());
  const fs::path file = folder_ / "PANELS.Q3D";
  ASSERT_TRUE(preview_->Document3D()->OnSaveDocument(file.string()));
  designview_->Set3DPreview(nullptr);
  ASSERT_TRUE(app_->CloseDocument(design_, false));
  clearmsg();
  auto* doc = dynamic_cast<C3DDoc*>(app_->OpenDocumentFile(file.string()));
  ASSERT_NE(doc, nullptr) << (boxes_.empty() ? "" : boxes_[0]);
  qb::desk::pumpmessages();
  ASSERT_EQ(iget3dNumberDes(doc->GetZDoc()), 1);
  clearmsg();
  auto* view = dynamic_cast<C3DView*>(doc->GetFirstKMView());
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->IsActive());
  QWidget* w = view->widget();
  ASSERT_NE(w, nullptr);
  // The main window's keyboard is with the view, not in the boxes of the
  // prompt bar, where Right would only move between the boxes.
  EXPECT_EQ(frame()->widget()->focusWidget(), w);
  const angles start = cameraof(view);
  keypress(w, Qt::Key_Right);
  const angles after = cameraof(view);
  EXPECT_GT(std::fabs(after.azimuth - start.azimuth) + std::fabs(after.elevation - start.elevation), 0.5f);
  EXPECT_EQ(view->GetWndData()->panflag, 1);
  EXPECT_EQ(qb::desk::getfocus(), view->handle());
  // Tab leads from the view into the azimuth box, and Right there goes on
  // to the elevation box, the view left as it is.
  auto* tool = dynamic_cast<C3DViewAngTool*>(view->GetToolMgr()->GetCurrentTool());
  ASSERT_NE(tool, nullptr);
  ASSERT_NE(tool->AzimuthSlider().GetValueBox(), nullptr);
  keypress(w, Qt::Key_Tab);
  EXPECT_EQ(qb::desk::getfocus(), tool->AzimuthSlider().GetValueBox()->handle());
  keypress(tool->AzimuthSlider().GetValueBox()->widget(), Qt::Key_Right);
  EXPECT_EQ(tool->GetCurrentSlider(), &tool->ElevationSlider());
  EXPECT_FLOAT_EQ(cameraof(view).azimuth, after.azimuth);
  EXPECT_TRUE(app_->CloseDocument(doc, false));
  clearmsg();
}

TEST_F(Running3DApp, TheDesignCheckOfA3DWindowReportsFlawsWithoutMarkingThemOverTheFoldedPicture) {
  ASSERT_NO_FATAL_FAILURE(previewpanels());
  // A line drawn twice over one of the panels' cuts.
  int failed = 0;
  designview_->Execute("FROM 0,0 TO 150,0", false, false, &failed, true);
  ASSERT_EQ(failed, 0);
  clearmsg();
  bool doubles = false, gaps = false;
  frame()->DesignCheck().SetView(designview_, false);
  frame()->DesignCheck().RunCheck(&doubles, &gaps);
  ASSERT_TRUE(doubles);
  EXPECT_NE(designview_->GetItemList(1, 0), nullptr) << "the design marks its double line";
  ASSERT_TRUE(preview_->Document3D()->OnSaveDocument((folder_ / "DOUBLE.Q3D").string()));
  designview_->Set3DPreview(nullptr);
  ASSERT_TRUE(app_->CloseDocument(design_, false));
  clearmsg();
  auto* doc = dynamic_cast<C3DDoc*>(app_->OpenDocumentFile((folder_ / "DOUBLE.Q3D").string()));
  ASSERT_NE(doc, nullptr) << (boxes_.empty() ? "" : boxes_[0]);
  qb::desk::pumpmessages();
  auto* view = dynamic_cast<C3DView*>(doc->GetFirstKMView());
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(frame()->DesignCheck().View(), view);
  ASSERT_TRUE(frame()->DesignCheck().IsHighlightEnabled());
  frame()->DesignCheck().RunCheck(&doubles, &gaps);
  EXPECT_TRUE(doubles) << "the folded design's double line is reported";
  EXPECT_EQ(view->GetItemList(1, 0), nullptr);
  EXPECT_EQ(view->GetZView()->laserfills, nullptr);
  EXPECT_TRUE(app_->CloseDocument(doc, false));
  clearmsg();
}

TEST_F(Running3DApp, AFolded3DFileOpensFoldedOnScreenAndTheRightArrowTurnsIt) {
  std::string why;
  const fs::path box =
      qbtest::makefoldedbox(fs::path(QB_TEST_OUTPUT_DIR) / "frontend-box" / "app3d", QB_KORVID_PROGRAM, &why);
  ASSERT_FALSE(box.empty()) << why;
  // The box as a live model shows it before it is saved.
  const fs::path file = folder_ / "BOX3D.Q3D";
  double before = 0;
  {
    C3DDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    C3DView view;
    view.setdocument(&doc);
    view.SetCoreDocument(doc.GetZDoc());
    view.SetWindowSize(640, 480);
    iinitialupdate3D(doc.GetZDoc(), view.GetZView(), 640, 480);
    ASSERT_TRUE(AddFoldedDesignFile(&view, box.string()));
    ASSERT_TRUE(isetupcurrplot3d(doc.GetZDoc(), view.GetZView()));
    const qb::RasterDC live = paintedview(&view);
    writerasterpng(live, folder_ / "box-live.png");
    before = inkedshare(live);
    EXPECT_TRUE(doc.OnSaveDocument(file.string()));
    view.setdocument(nullptr);
    view.SetCoreDocument(nullptr);
    doc.OnCloseDocument();
  }
  clearmsg();
  // A solid box fills a good part of its window; its flat faces drawn as
  // outlines would ink only their lines.
  ASSERT_GT(before, 0.05);

  auto* doc = dynamic_cast<C3DDoc*>(app_->OpenDocumentFile(file.string()));
  ASSERT_NE(doc, nullptr) << (boxes_.empty() ? "" : boxes_[0]);
  qb::desk::pumpmessages();
  auto* view = dynamic_cast<C3DView*>(doc->GetFirstKMView());
  ASSERT_NE(view, nullptr);
  QWidget* w = view->widget();
  ASSERT_NE(w, nullptr);
  // Its walls stand: the model is as high as they are (the box was saved
  // without a base face).
  float extent[6];
  ASSERT_TRUE(designsextent3d(doc->GetZDoc(), extent));
  EXPECT_NEAR(extent[5] - extent[2], 40.0f, 1.0f);
  const qb::RasterDC opened = paintedview(view);
  writerasterpng(opened, folder_ / "box-opened.png");
  // The 3D way, not the flat one: the same solid as before it was saved.
  EXPECT_EQ(view->LastPaintResult(), 0);
  const double after = inkedshare(opened);
  EXPECT_GT(after, before / 2) << "the opened file draws " << after << " of its window, the live model " << before;
  // The arrow turns what the window shows.
  keypress(w, Qt::Key_Right);
  qb::desk::pumpmessages();
  const qb::RasterDC turned = paintedview(view);
  writerasterpng(turned, folder_ / "box-turned.png");
  EXPECT_GT(changedshare(opened, turned), 0.01);
  EXPECT_GT(inkedshare(turned), before / 2);
  EXPECT_TRUE(boxes_.empty()) << boxes_[0];
  EXPECT_TRUE(app_->CloseDocument(doc, false));
  clearmsg();
}

}  // namespace

namespace {

// Whether a picture keeps a ring of its background colour all round: a
// model fitted to its window touches none of its edges.
bool clearofedges(const qb::RasterDC& dc) {
  const qb::colorref ground = dc.getpixel(0, 0);
  for (int x = 0; x < dc.width(); ++x)
    if (dc.getpixel(x, 0) != ground || dc.getpixel(x, dc.height() - 1) != ground) return false;
  for (int y = 0; y < dc.height(); ++y)
    if (dc.getpixel(0, y) != ground || dc.getpixel(dc.width() - 1, y) != ground) return false;
  return true;
}

TEST_F(Running3DApp, AFolded3DFileOpensFittedToItsWindowOfAnyShape) {
  std::string why;
  const fs::path box =
      qbtest::makefoldedbox(fs::path(QB_TEST_OUTPUT_DIR) / "frontend-box" / "fitted", QB_KORVID_PROGRAM, &why);
  ASSERT_FALSE(box.empty()) << why;
  for (int perspective : {1, 0}) {
    const fs::path file = folder_ / ("FIT" + std::to_string(perspective) + ".Q3D");
    fs::copy_file(box, file, fs::copy_options::overwrite_existing);
    auto* doc = dynamic_cast<C3DDoc*>(app_->OpenDocumentFile(file.string()));
    ASSERT_NE(doc, nullptr) << (boxes_.empty() ? "" : boxes_[0]);
    qb::desk::pumpmessages();
    auto* view = dynamic_cast<C3DView*>(doc->GetFirstKMView());
    ASSERT_NE(view, nullptr);
    viewmode3d m = getviewmode3d(doc->GetZDoc(), view->GetZView());
    m.perspective = perspective;
    setviewmode3d(doc->GetZDoc(), view->GetZView(), m);
    // A wide window fits the box by its height, a narrow one by its width;
    // seen in perspective its nearest corner grows fastest as the eye
    // comes in.
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{765, 596}, {989, 663}, {1200, 420}, {500, 700}}) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + (perspective != 0 ? " in perspective" : ""));
      view->SetWindowSize(w, h);
      iscaleToFit3D(doc->GetZDoc(), view->GetZView(), w, h, 0.3f);
      clearmsg();
      const qb::RasterDC fitted = paintedview(view);
      writerasterpng(fitted, folder_ / ("box-fitted-" + std::to_string(perspective) + "-" + std::to_string(w) + ".png"));
      EXPECT_GT(inkedshare(fitted), 0.2) << "the box fills its window";
      EXPECT_TRUE(clearofedges(fitted)) << "the box runs past the window's edge";
    }
    EXPECT_TRUE(app_->CloseDocument(doc, false));
    clearmsg();
  }
}

}  // namespace

namespace {

TEST_F(Running3DApp, ZoomToFitInA3DWindowFitsTheCameraToTheModel) {
  std::string why;
  const fs::path box =
      qbtest::makefoldedbox(fs::path(QB_TEST_OUTPUT_DIR) / "frontend-box" / "zoomfit", QB_KORVID_PROGRAM, &why);
  ASSERT_FALSE(box.empty()) << why;
  const fs::path file = folder_ / "ZOOMFIT.Q3D";
  fs::copy_file(box, file, fs::copy_options::overwrite_existing);
  auto* doc = dynamic_cast<C3DDoc*>(app_->OpenDocumentFile(file.string()));
  ASSERT_NE(doc, nullptr) << (boxes_.empty() ? "" : boxes_[0]);
  qb::desk::pumpmessages();
  auto* view = dynamic_cast<C3DView*>(doc->GetFirstKMView());
  ASSERT_NE(view, nullptr);
  view->SetWindowSize(765, 596);
  // Zoomed far out, the box is small; the command brings it back.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(view->oncmdmsg(27792, 0, nullptr));
  const qb::RasterDC far = paintedview(view);
  EXPECT_TRUE(view->oncmdmsg(27791, 0, nullptr));
  qb::desk::pumpmessages();
  const qb::RasterDC near = paintedview(view);
  EXPECT_GT(inkedshare(near), 2.0 * inkedshare(far));
  EXPECT_GT(inkedshare(near), 0.2) << "the box fills its window";
  EXPECT_TRUE(clearofedges(near));
  // With border: fitted too, not the flat fit of the window.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(view->oncmdmsg(27792, 0, nullptr));
  EXPECT_TRUE(view->oncmdmsg(27750, 0, nullptr));
  qb::desk::pumpmessages();
  const qb::RasterDC bordered = paintedview(view);
  EXPECT_GT(inkedshare(bordered), 2.0 * inkedshare(far));
  EXPECT_TRUE(clearofedges(bordered));
  EXPECT_TRUE(app_->CloseDocument(doc, false));
  clearmsg();
}

}  // namespace

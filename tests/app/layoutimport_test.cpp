// A drawing imported as a layout through a tuning that says so, as the
// program opens it: the layout comes in a manufacturing window, its one-up
// placed on a sheet fitted round it, and the window paints the one-up and
// only the layers switched on.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "buildpaths.h"
#include "app/companions.h"
#include "app/corecalls.h"
#include "app/designwindow.h"
#include "app/desview.h"
#include "app/mainframe.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/mfgdoc.h"
#include "app/mfgview.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "iface/docvars.h"
#include "iface/expressions.h"
#include "iface/frame.h"
#include "iface/references.h"
#include "core/model/view.h"
#include "platform/base/codepage.h"
#include "platform/qt/dialog.h"
#include "platform/qt/hooks.h"
#include "platform/base/registry.h"
#include "platform/qt/menus.h"
#include "platform/qt/messages.h"
#include "tests/app/doctesthelpers.h"
#include "ui/dialogs/importfiledlg.h"

namespace fs = std::filesystem;

namespace {

class LayoutImport : public ::testing::Test {
 protected:
  void SetUp() override {
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c.text);
      return qb::kAnswerOk;
    });
    setcompaniontrace(&trace_);
    corestart().init = [](const char*) { return 1; };
    corestart().setversioninfo = [](const char*, const char*) {};
    app_ = std::make_unique<CKMApp>();
    app_->setarguments({"quorbyx"});
    ASSERT_TRUE(app_->InitInstance());
    dir_ = doctest_helpers::freshoutputfolder("layoutimport");
    // One block of a 100 by 50 rectangle on layer CUT, placed once, and a
    // knife line 10 below it.
    fs::copy_file(QB_SOURCE_DIR "/tests/app/data/ONEUP.DXF", dir_ / "SHEET.DXF");
    // Its first line makes the drawing a layout whose first level of
    // blocks are the one-ups; the rows send every layer to the die.
    std::ofstream(dir_ / "tuning.lines") << "0 0 0 0 0 0 1 1\nCUT * *\nDE 1 2\nKNIFE * *\nDE 1 2\n0 * *\nDE 1 2\n";
  }
  void TearDown() override {
    if (app_ != nullptr) app_->ExitInstance();
    app_.reset();
    setcompaniontrace(nullptr);
    resetcorestart();
    qb::desk::setmessageboxhook(nullptr);
    qb::desk::setmodalhook(nullptr);
    qb::desk::pumpmessages();
    clearmsg();
  }
  // The drawing opened as the program opens it, through the tuning.
  CKMDoc* openlayout() {
    qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
      if (auto* dlg = dynamic_cast<CImportFileDlg*>(&d)) {
        dlg->Tree().AddTuningFile("版式 layout", (dir_ / "tuning.lines").string());
        dlg->Tree().SelectByName("版式 layout");
      }
      d.onok();
      return d.result();
    });
    CKMDoc* doc = app_->OpenDocumentFile((dir_ / "SHEET.DXF").string());
    qb::desk::setmodalhook(nullptr);
    qb::desk::pumpmessages();
    return doc;
  }
  CDesignWindow* windowof(CKMDoc* doc) {
    for (const auto& w : app_->OpenWindows())
      if (w->Document() == doc) return w.get();
    return nullptr;
  }
  // The drawing opened as the program opens it, through a tuning of the
  // given rows; the layout's window, or null.
  CMfgView* importwith(const std::string& rows) {
    std::ofstream(dir_ / "rows.lines") << "0 0 0 0 0 0 1 1\n" << rows;
    qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
      if (auto* dlg = dynamic_cast<CImportFileDlg*>(&d)) {
        dlg->Tree().AddTuningFile("rows", (dir_ / "rows.lines").string());
        EXPECT_TRUE(dlg->Tree().SelectByName("rows"));
      }
      d.onok();
      return d.result();
    });
    CKMDoc* doc = app_->OpenDocumentFile((dir_ / "SHEET.DXF").string());
    if (doc == nullptr || doc->views().size() != 1) return nullptr;
    return dynamic_cast<CMfgView*>(doc->views()[0]);
  }
  std::vector<std::string> boxes_, trace_;
  std::unique_ptr<CKMApp> app_;
  fs::path dir_;
};

// Pixels off the background within two pixels of a point of the layout.
int inknear(CKMView* view, const QImage& picture, float x, float y) {
  const CCoord p = view->WorldToDevice(CCoord(x, y));
  int n = 0;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const int u = static_cast<int>(p.x) + dx, v = static_cast<int>(p.y) + dy;
      if (u >= 0 && v >= 0 && u < picture.width() && v < picture.height())
        n += (picture.pixel(u, v) & 0xFFFFFF) != 0xFFFFFF;
    }
  return n;
}

TEST_F(LayoutImport, TheLayoutsWindowPaintsItsOneUp) {
  // The tuning's label is no file anywhere: the preview reads the lines
  // the tuning holds, not a file of that name.
  bool previewed = false;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    if (auto* dlg = dynamic_cast<CImportFileDlg*>(&d)) {
      dlg->Tree().AddTuningFile("版式 layout", (dir_ / "tuning.lines").string());
      EXPECT_TRUE(dlg->Tree().SelectByName("版式 layout"));
      previewed = dlg->Preview().IsOpen() && !dlg->Failed();
    }
    d.onok();
    return d.result();
  });
  CKMDoc* doc = app_->OpenDocumentFile((dir_ / "SHEET.DXF").string());
  ASSERT_NE(doc, nullptr) << ::testing::PrintToString(boxes_);
  EXPECT_TRUE(previewed) << ::testing::PrintToString(boxes_);
  auto* layout = dynamic_cast<CMfgDoc*>(doc);
  ASSERT_NE(layout, nullptr) << "the drawing did not come in as a layout";
  ASSERT_EQ(doc->views().size(), 1u);
  auto* view = dynamic_cast<CMfgView*>(doc->views()[0]);
  ASSERT_NE(view, nullptr) << "a layout shown in another kind of view";
  // Titled as a file of another format is: its whole name, then its folder.
  EXPECT_EQ(doc->title(), "SHEET.DXF - " + CKMDoc::FolderOf(doc->pathname()));

  // The core holds the one-up and a sheet round the layout's drawing (the
  // one-up and the knife) with margins of 1; the drawing's bottom centre
  // moved to (51, 1).
  zdoc_tag* core = doc->GetZDoc();
  float ups = 0, width = 0, height = 0;
  EXPECT_NE(igetirealvar(core, "LAY.N1UPS", &ups), 0);
  EXPECT_NE(igetirealvar(core, "LAY.SHT1.SIZEX", &width), 0);
  EXPECT_NE(igetirealvar(core, "LAY.SHT1.SIZEY", &height), 0);
  clearmsg();
  EXPECT_EQ(ups, 1.0f);
  EXPECT_NEAR(width, 102.0f, 0.01f);
  EXPECT_NEAR(height, 62.0f, 0.01f);
  int placed = 0;
  foreachsectionentry(core->rootsection, [&](zitemtree* n) {
    if (n->header == nullptr || std::string(n->header->name, 2) != "L1") return;
    foreachsectionentry(n, [&](zitemtree* u) { placed += u->header != nullptr && u->header->placement != nullptr; });
  });
  EXPECT_EQ(placed, 1);
  zenviron sheet{};
  ASSERT_NE(igetsecenv(core, ":SHEET", &sheet), 0) << "the layout has no sheet";
  ASSERT_NE(sheet.node, nullptr);
  clearmsg();
  EXPECT_NEAR(sheet.node->extent.xmin, 0.0f, 0.01f);
  EXPECT_NEAR(sheet.node->extent.xmax, 102.0f, 0.01f);
  EXPECT_NEAR(sheet.node->extent.ymin, 0.0f, 0.01f);
  EXPECT_NEAR(sheet.node->extent.ymax, 62.0f, 0.01f);
  EXPECT_EQ(view->GetZView()->workenv.node, core->rootsection);

  // The layers come in shown, and the window's paint draws the one-up's
  // edges where the sheet put it, nothing in its middle, the knife and the
  // sheet.
  EXPECT_EQ(view->IsLayoutOverlayShown(":L1"), 1);
  EXPECT_EQ(view->IsLayoutOverlayShown(":DIE"), 1);
  view->invalidate(true);
  view->updatewindow();
  const QImage shown = view->picture();
  shown.save(QString::fromStdString((dir_ / "layout.png").string()));
  for (const auto& [x, y] : std::vector<std::pair<float, float>>{{51, 11}, {101, 36}, {51, 61}, {1, 36}})
    EXPECT_GT(inknear(view, shown, x, y), 0) << "no edge of the one-up at " << x << "," << y;
  EXPECT_EQ(inknear(view, shown, 51, 36), 0);
  EXPECT_GT(inknear(view, shown, 51, 1), 0) << "the die's knife is not drawn";
  EXPECT_GT(inknear(view, shown, 0, 31), 0) << "the sheet's edge is not drawn";
  // The whole layout lies in the window.
  const CCoord low = view->WorldToDevice(CCoord(1, 1)), high = view->WorldToDevice(CCoord(101, 61));
  EXPECT_GE(low.x, 0.0f);
  EXPECT_LE(high.x, static_cast<float>(shown.width()));
  EXPECT_GE(high.y, 0.0f);
  EXPECT_LE(low.y, static_cast<float>(shown.height()));

  // The layers' switches decide what the window draws. The tuning sent the
  // one-up's cut to the die, so its edges are die rules like the knife; the
  // one-up's own layer then holds no ink.
  struct shownlayers {
    std::vector<std::string> on;
    bool die, sheet;
  };
  const std::vector<std::string> layers = layout->ListLayerSections();
  for (const shownlayers& c : std::vector<shownlayers>{{{":L1"}, false, false},
                                                       {{":DIE"}, true, false},
                                                       {{":SHEET"}, false, true},
                                                       {layers, true, true}}) {
    std::vector<int32_t> flags;
    for (const std::string& l : layers) flags.push_back(std::find(c.on.begin(), c.on.end(), l) != c.on.end() ? 1 : 0);
    view->SetLayoutOverlayFlags(flags);
    const std::string what = ::testing::PrintToString(c.on);
    EXPECT_EQ(view->IsLayoutOverlayShown(":DIE"), c.die ? 1 : 0) << what;
    view->invalidate(true);
    view->updatewindow();
    const QImage picture = view->picture();
    EXPECT_EQ(inknear(view, picture, 51, 1) > 0, c.die) << "the knife, with " << what;
    EXPECT_EQ(inknear(view, picture, 51, 61) > 0, c.die) << "the one-up's edge, with " << what;
    EXPECT_EQ(inknear(view, picture, 101, 36) > 0, c.die) << "the one-up's edge, with " << what;
    EXPECT_EQ(inknear(view, picture, 0, 31) > 0, c.sheet) << "the sheet's edge, with " << what;
  }
}

std::vector<std::string> menutops(const qb::menubar* bar) {
  std::vector<std::string> tops;
  if (bar != nullptr)
    for (const qb::menuitem& m : bar->items) tops.push_back(m.text);
  return tops;
}

TEST_F(LayoutImport, ALayoutsWindowHasTheManufacturingMenusAndBarsAndADesignsWindowItsOwn) {
  // Each kind's first window lays its bars out as it does without a layout
  // the user kept.
  for (const char* kind : {"Toolbars Design", "Toolbars Mfg"})
    qb::regDeleteKey(qb::RegRoot::CurrentUser, std::string("Software\\Plenor\\Quorbyx\\") + kind);
  CMainFrame* frame = app_->MainFrame();
  // A key of the manufacturing table, which only a layout's window has.
  *frame->GetAccelList(2) = {{qb::kAccelVirtKey | qb::kAccelControl, 'L', 26543}};
  CKMDoc* layout = openlayout();
  ASSERT_NE(dynamic_cast<CMfgDoc*>(layout), nullptr) << ::testing::PrintToString(boxes_);
  const std::vector<std::string> manufacturing{"(&F)文件", "(&E)编辑", "(&V)视图", "(&M)生产",
                                               "(&T)工具", "(&O)选项", "(&H)帮助"};
  const std::vector<std::string> design{"(&F)文件", "(&E)编辑", "(&V)视图", "(&T)工具",
                                        "(&O)选项", "(&I)信息", "(&H)帮助"};
  const auto shows = [&](bool mfg, const char* when) {
    qb::menubar* menu = frame->menumodel();
    ASSERT_NE(menu, nullptr) << when;
    EXPECT_EQ(menutops(menu), mfg ? manufacturing : design) << when;
    const qb::menuitem* add = qb::desk::findmenuitem(menu->items, 26543);
    ASSERT_EQ(add != nullptr, mfg) << when;
    if (add != nullptr) { EXPECT_EQ(add->text, "(&A)添加单模\tCtrl+L") << when; }
    // Commands the layout does not carry out yet are on its menus all the same.
    EXPECT_EQ(qb::desk::findmenuitem(menu->items, 26187) != nullptr, mfg) << when;
    EXPECT_EQ(qb::desk::findmenuitem(menu->items, 26116) != nullptr, !mfg) << "design size, " << when;
    // With no layout of the user's, either kind shows the five design bars.
    for (int id : {25401, 25402, 25403, 25404, 25407}) EXPECT_TRUE(frame->IsBarVisible(id)) << id << ", " << when;
    if (mfg) {
      // The measure bar too, beside View.
      EXPECT_TRUE(frame->IsBarVisible(25415)) << when;
      const qb::winrect view = frame->GetBarById(25401)->windowrect(), measure = frame->GetBarById(25415)->windowrect();
      EXPECT_EQ(measure.top, view.top) << when;
      EXPECT_LT(measure.left, view.right + 10) << when;
    }
    const std::vector<qb::desk::accelerator>& keys = windowof(frame->GetActiveChildView()->GetDocument())
                                                         ->Child()
                                                         ->accelerators();
    EXPECT_EQ(std::any_of(keys.begin(), keys.end(), [](const qb::desk::accelerator& a) { return a.command == 26543; }),
              mfg)
        << when;
  };
  CChildFrame* layoutframe = dynamic_cast<CChildFrame*>(windowof(layout)->Child());
  ASSERT_NE(layoutframe, nullptr);
  layoutframe->ActivateFrame(qb::kShow);
  qb::desk::pumpmessages();
  shows(true, "the layout opened");
  CKMDoc* drawing = app_->NewDocumentFile();
  ASSERT_NE(drawing, nullptr);
  qb::desk::pumpmessages();
  shows(false, "a design opened");
  for (int pass = 0; pass < 2; ++pass) {
    layoutframe->ActivateFrame(qb::kShow);
    qb::desk::pumpmessages();
    shows(true, "back to the layout");
    dynamic_cast<CChildFrame*>(windowof(drawing)->Child())->ActivateFrame(qb::kShow);
    qb::desk::pumpmessages();
    shows(false, "back to the design");
  }
  EXPECT_TRUE(app_->CloseDocument(drawing, false));
  qb::desk::pumpmessages();
  shows(true, "the design closed");
}

TEST_F(LayoutImport, ACounterSheetsWindowHasTheLayoutMenusWithItsOwnToolBarItem) {
  qb::regDeleteKey(qb::RegRoot::CurrentUser, "Software\\Plenor\\Quorbyx\\Toolbars Ctl");
  auto sheet = std::make_unique<CCtlDoc>();
  ASSERT_TRUE(sheet->OnNewDocument()) << ::testing::PrintToString(boxes_);
  CDesignWindow window;
  ASSERT_TRUE(window.Adopt(app_->MainFrame(), std::move(sheet)));
  qb::desk::pumpmessages();
  CMainFrame* frame = app_->MainFrame();
  qb::menubar* menu = frame->menumodel();
  ASSERT_NE(menu, nullptr);
  ASSERT_GE(menutops(menu).size(), 4u);
  EXPECT_EQ(menutops(menu)[3], "(&M)生产");
  const qb::menuitem* bars = qb::desk::findmenuitem(menu->items, 26122);
  ASSERT_NE(bars, nullptr);
  EXPECT_EQ(bars->text, "(&T)PlenorCAD工具条...");
  // Add One-ups is an Edit item here, and only there.
  qb::menuitem* edit = &menu->items[1];
  ASSERT_EQ(edit->text, "(&E)编辑");
  const auto manual = std::find_if(edit->items.begin(), edit->items.end(),
                                   [](const qb::menuitem& m) { return m.text == "(&M)手工的拼版"; });
  ASSERT_NE(manual, edit->items.end());
  const qb::menuitem* add = qb::desk::findmenuitem(manual->items, 26543);
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->text.substr(0, add->text.find('\t')), "(&A)添加单模");
  EXPECT_EQ(qb::desk::findmenuitem(menu->items[3].items, 26543), nullptr) << "Add One-ups under Production too";
  // No layout of its own yet: the design bars' default layout.
  for (int id : {25401, 25402, 25403, 25404, 25407}) EXPECT_TRUE(frame->IsBarVisible(id)) << id;
  const qb::winrect viewbar = frame->GetBarById(25401)->windowrect(), editbar = frame->GetBarById(25407)->windowrect();
  EXPECT_EQ(editbar.top, viewbar.top);
  EXPECT_GE(editbar.left, viewbar.right - 1);
}

// Saved and opened again, each kind of window comes back as itself: the
// file's own variables say which.
TEST_F(LayoutImport, ASavedLayoutCounterSheetOrDesignOpensAgainInItsOwnWindow) {
  // A layout opens from its own folder; the folder goes with the next test.
  struct KeepFolder {
    fs::path here = fs::current_path();
    ~KeepFolder() { fs::current_path(here); }
  } keep;
  CKMDoc* imported = openlayout();
  ASSERT_NE(dynamic_cast<CMfgDoc*>(imported), nullptr) << ::testing::PrintToString(boxes_);
  const fs::path layout = dir_ / "SHEET.QRD";
  ASSERT_TRUE(imported->OnSaveDocument(layout.string())) << ::testing::PrintToString(boxes_);
  ASSERT_TRUE(app_->CloseDocument(imported, false));
  const fs::path counter = dir_ / "COUNTER.QRD";
  {
    CCtlDoc sheet;
    ASSERT_TRUE(sheet.OnNewDocument()) << ::testing::PrintToString(boxes_);
    ASSERT_TRUE(sheet.OnSaveDocument(counter.string()));
  }
  const fs::path design = dir_ / "BOX.QRD";
  {
    CKMDoc doc;
    doc.settitle("Design1");
    ASSERT_TRUE(doc.OnNewDocument());
    int failed = 0;
    doc.RunDocCommand("FROM 0,0 TO 10,10", &failed);
    ASSERT_EQ(failed, 0);
    ASSERT_TRUE(doc.OnSaveDocument(design.string()));
  }
  boxes_.clear();

  CKMDoc* doc = app_->OpenDocumentFile(layout.string());
  ASSERT_NE(doc, nullptr) << ::testing::PrintToString(boxes_);
  auto* reopened = dynamic_cast<CMfgDoc*>(doc);
  ASSERT_NE(reopened, nullptr) << "the saved layout came back as another kind";
  EXPECT_EQ(dynamic_cast<CCtlDoc*>(doc), nullptr);
  ASSERT_EQ(doc->views().size(), 1u);
  EXPECT_NE(dynamic_cast<CMfgView*>(doc->views()[0]), nullptr);
  float ups = 0;
  EXPECT_NE(igetirealvar(doc->GetZDoc(), "LAY.N1UPS", &ups), 0);
  clearmsg();
  EXPECT_EQ(ups, 1.0f);
  int placed = 0;
  foreachsectionentry(doc->GetZDoc()->rootsection, [&](zitemtree* n) {
    if (n->header == nullptr || std::string(n->header->name, 2) != "L1") return;
    foreachsectionentry(n, [&](zitemtree* u) { placed += u->header != nullptr && u->header->placement != nullptr; });
  });
  EXPECT_EQ(placed, 1) << "the one-up did not come back on its sheet";
  EXPECT_TRUE(app_->CloseDocument(doc, false));

  doc = app_->OpenDocumentFile(counter.string());
  ASSERT_NE(doc, nullptr) << ::testing::PrintToString(boxes_);
  EXPECT_NE(dynamic_cast<CCtlDoc*>(doc), nullptr) << "the counter sheet came back as another kind";
  ASSERT_EQ(doc->views().size(), 1u);
  EXPECT_NE(dynamic_cast<CCtlView*>(doc->views()[0]), nullptr);
  EXPECT_TRUE(app_->CloseDocument(doc, false));

  doc = app_->OpenDocumentFile(design.string());
  ASSERT_NE(doc, nullptr) << ::testing::PrintToString(boxes_);
  EXPECT_EQ(dynamic_cast<CMfgDoc*>(doc), nullptr) << "a design came back as a layout";
  ASSERT_EQ(doc->views().size(), 1u);
  EXPECT_NE(dynamic_cast<CDesView*>(doc->views()[0]), nullptr);
  EXPECT_TRUE(app_->CloseDocument(doc, false));
  // A layout's own opening check may tell of the installation's macros;
  // no file is refused as one this program cannot open.
  EXPECT_EQ(std::find(boxes_.begin(), boxes_.end(), "PlenorCAD观察器不能打开生产文件"), boxes_.end());
}

// A tuning that keeps the one-up's cut in its own design: the one-up's
// layer alone shows it, the die holds only the knife, and the sheet is
// fitted round the one-up, which after the fit still has its extent there.
TEST_F(LayoutImport, AOneUpThatKeepsItsDrawingShowsOnItsOwnLayer) {
  CMfgView* view = importwith("CUT * *\n0 1 2\nKNIFE * *\nDE 1 2\n");
  ASSERT_NE(view, nullptr) << ::testing::PrintToString(boxes_);
  zdoc_tag* core = view->GetZDoc();
  float width = 0, height = 0;
  EXPECT_NE(igetirealvar(core, "LAY.SHT1.SIZEX", &width), 0);
  EXPECT_NE(igetirealvar(core, "LAY.SHT1.SIZEY", &height), 0);
  clearmsg();
  EXPECT_NEAR(width, 102.0f, 0.01f);
  EXPECT_NEAR(height, 52.0f, 0.01f);
  zsize_tag l1{};
  ASSERT_NE(igetl1size(core, &l1), 0) << "the one-up has no extent after the fit";
  clearmsg();
  EXPECT_NEAR(l1.xmin, 1.0f, 0.01f);
  EXPECT_NEAR(l1.ymin, 1.0f, 0.01f);
  EXPECT_NEAR(l1.xmax, 101.0f, 0.01f);
  EXPECT_NEAR(l1.ymax, 51.0f, 0.01f);
  // The layer's own extent moved with it.
  zenviron layer{};
  ASSERT_NE(igetsecenv(core, ":L1", &layer), 0);
  ASSERT_NE(layer.node, nullptr);
  clearmsg();
  EXPECT_NEAR(layer.node->extent.xmin, 1.0f, 0.01f);
  EXPECT_NEAR(layer.node->extent.ymin, 1.0f, 0.01f);
  EXPECT_NEAR(layer.node->extent.xmax, 101.0f, 0.01f);
  EXPECT_NEAR(layer.node->extent.ymax, 51.0f, 0.01f);

  auto* layout = dynamic_cast<CMfgDoc*>(view->GetDocument());
  ASSERT_NE(layout, nullptr);
  const std::vector<std::string> layers = layout->ListLayerSections();
  std::vector<int32_t> flags;
  for (const std::string& l : layers) flags.push_back(l == ":L1" ? 1 : 0);
  view->SetLayoutOverlayFlags(flags);
  view->invalidate(true);
  view->updatewindow();
  const QImage picture = view->picture();
  picture.save(QString::fromStdString((dir_ / "oneup.png").string()));
  for (const auto& [x, y] : std::vector<std::pair<float, float>>{{51, 1}, {101, 26}, {51, 51}, {1, 26}})
    EXPECT_GT(inknear(view, picture, x, y), 0) << "no edge of the one-up at " << x << "," << y;
  EXPECT_EQ(inknear(view, picture, 51, -9), 0) << "the die's knife drawn with the one-up's layer alone";
}

// A tuning none of whose rows names a layer of the drawing leaves the
// layout empty, and the user is told so.
TEST_F(LayoutImport, ATuningThatPlacesNothingSaysSo) {
  CMfgView* view = importwith("");
  ASSERT_NE(view, nullptr) << ::testing::PrintToString(boxes_);
  const std::string told = qb::toutf8(igeterrormsgshort("IMPNON"));
  clearmsg();
  EXPECT_NE(std::find(boxes_.begin(), boxes_.end(), told), boxes_.end()) << ::testing::PrintToString(boxes_);
}

}  // namespace

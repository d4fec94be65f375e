#include "app/plotstyleapply.h"
#include "app/kmapp.h"

#include "app/desdoc.h"
#include "app/designcheck.h"
#include "app/recentfiles.h"

#include "app/formatsettings.h"
#include "app/print/printdlg.h"
#include "app/desview.h"
#include "tools/dimtools.h"
#include "tools/rounddimdlg.h"
#include "tools/applydefaults.h"
#include "defaults/catalogue/specialrules.h"
#include "ui/controls/docplotctrl.h"
#include "ui/props/defaultssheet.h"
#include "ui/common/files/filedlg.h"
#include "ui/common/util/filepaths.h"
#include "ui/common/util/formatting.h"
#include "ui/dialogs/registrysettings.h"
#include "ui/windows/doctabs.h"
#include "ui/props/guipropsheet.h"
#include "ui/props/propdfsheet.h"

#include <algorithm>
#include <initializer_list>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <cctype>
#include <cmath>
#include <chrono>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app/cadview.h"
#include "app/toolmgr.h"
#include "app/corecalls.h"
#include "app/designsettings.h"
#include "app/designwindow.h"
#include "app/mfgdoc.h"
#include "app/docimport.h"
#include "app/filelocks.h"
#include "app/filerules.h"
#include "app/openurldlg.h"
#include "app/kmdoc.h"
#include "app/mainframe.h"
#include "platform/qt/commondialogs.h"
#include "app/options.h"
#include "defaults/catalogue/appgroups.h"
#include "defaults/catalogue/catalogtables.h"
#include "defaults/catalogue/designgroups.h"
#include "defaults/catalogue/designsets.h"
#include "defaults/catalogue/display.h"
#include "defaults/catalogue/destinations.h"
#include "defaults/catalogue/diepress.h"
#include "defaults/catalogue/plotstyles.h"
#include "defaults/catalogue/viewgroups.h"
#include "defaults/defaults.h"
#include "app/msgboxes.h"
#include "app/splash.h"
#include "core/model/view.h"
#include "iface/appsettings.h"
#include "iface/docvars.h"
#include "iface/documents.h"
#include "iface/evaluation.h"
#include "iface/propdefaults.h"
#include "iface/frame.h"
#include "iface/files.h"
#include "iface/importtuning.h"
#include "iface/init.h"
#include "iface/mfgtooling.h"
#include "korvid/palette.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "platform/base/cnum.h"
#include "platform/base/codepage.h"
#include "platform/base/paths.h"
#include "platform/base/registry.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/messages.h"
#include "platform/qt/window.h"

namespace {

const char* const kShowRevKey = "Software\\Plenor\\PlenorCad";
const char* const kShowRevValue = "SHOWREVINTITLE";

corestartcalls realcorecalls() {
  return corestartcalls{[](const char* v) { return iinit(v); },
                        [](const char* v, const char* b) { isetversioninfo(v, b); }};
}

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

// The four words of a placement list, each read as a whole number.
void readplacement(const std::vector<std::string>& texts, int* out, size_t count) {
  for (size_t k = 0; k < count && k < texts.size(); ++k) out[k] = ParsePlacementNumber(texts[k]);
}

std::vector<std::string> placementtexts(const int* values, size_t count) {
  std::vector<std::string> t;
  for (size_t k = 0; k < count; ++k) t.push_back(std::to_string(values[k]));
  return t;
}

uint32_t tickcount() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

corestartcalls& corestart() {
  static corestartcalls calls = realcorecalls();
  return calls;
}

void resetcorestart() { corestart() = realcorecalls(); }

bool ShowRevisionFlag(bool write, int& value) {
  if (write) return qb::regSetString(qb::RegRoot::LocalMachine, kShowRevKey, kShowRevValue, value != 0 ? "1" : "0");
  std::string text;
  if (!qb::regGetString(qb::RegRoot::LocalMachine, kShowRevKey, kShowRevValue, text) || text.empty()) {
    value = 0;
    return false;
  }
  value = text == "0" ? 0 : 1;
  return true;
}

CKMApp* GetKMApp() { return dynamic_cast<CKMApp*>(qb::desk::currentapp()); }
CCadApp* GetCadApp() { return GetKMApp(); }

CKMView* GetActiveKMView() {
  CMainFrame* main = CMainFrame::Get();
  if (main == nullptr) return nullptr;
  qb::desk::FrameWindow* frame = main->activeframe();
  return frame != nullptr ? dynamic_cast<CKMView*>(frame->activeview()) : nullptr;
}

bool IsCommandEnabled(uint32_t id) {
  qb::desk::Application* app = qb::desk::currentapp();
  qb::desk::Window* main = app != nullptr ? app->mainwindow() : nullptr;
  qb::desk::CommandUI ui(id);
  if (main != nullptr) main->oncmdmsg(id, qb::desk::kCodeUpdate, &ui);
  return ui.enabled();
}

bool RunFrameCommand(uint32_t id) {
  qb::desk::Application* app = qb::desk::currentapp();
  qb::desk::Window* main = app != nullptr ? app->mainwindow() : nullptr;
  return main != nullptr && main->oncmdmsg(id, 0, nullptr);
}

CKMApp::CKMApp() = default;

CKMApp::~CKMApp() {
  SetApplicationName(std::string());
  // One at a time, out of the list first: a document that closes asks
  // for the others that are still open.
  while (!windows_.empty()) {
    std::unique_ptr<CDesignWindow> last = std::move(windows_.back());
    windows_.pop_back();
    last.reset();
  }
  if (frame_ != nullptr) {
    if (mainwindow() == frame_.get()) setmainwindow(nullptr);
    frame_->destroywindow();
  }
}

std::string CKMApp::GetVersionText() const {
  // The version resource of the original is the version text's numbers and
  // the build.
  const std::string v = str(22907);
  int major = 0, minor = 0, patch = 0;
  std::sscanf(v.c_str(), "%d.%d.%d", &major, &minor, &patch);
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch) + " " + str(2532) + " " +
         str(22888);
}

void CKMApp::HandOver(qb::desk::SingleInstance& instance) {
  if (!cmdline_.OpensFile()) {
    instance.notify(0, nullptr, 0);
    return;
  }
  InstanceHandoverRecord record;
  record.tickcount = tickcount();
  const std::string path = qb::fromutf8(cmdline_.filename);
  // A path that does not fit is not cut into the name of another file: the
  // running instance is only raised.
  if (path.size() >= sizeof record.path) {
    instance.notify(0, nullptr, 0);
    return;
  }
  std::memcpy(record.path, path.c_str(), path.size() + 1);
  instance.notify(kHandoverTag, &record, sizeof record);
}

bool CKMApp::InitInstance() {
  // Common controls, OLE, GDI+, privileges and window classes of the
  // original platform need nothing here.
  setregistrykey("Plenor");
  setprofilename("Quorbyx");
  std::setlocale(LC_TIME, "");
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_COLLATE, "");
  // The program speaks Simplified Chinese only: the toolkit's stock
  // buttons and dialogs do too, whatever the locale.
  qb::desk::installstocktranslations("zh_CN");
  parsecommandline(cmdline_);
  // Plain option groups are edited in their generic sheet.
  SetDefaultsSheetEditor(RunDefaultsSheet);
  SetSpecialRuleSheetMaker(MakeSpecialRuleSheet);
  SetDefaultsNoticeSink([](const std::string& caption, const std::string& text) {
    CMfcMessageHandler fallback;
    CCadApp* app = GetCadApp();
    CMessageHandler* handler = app != nullptr ? app->GetMessageHandler(true) : &fallback;
    handler->ShowMessage(caption + ":" + text, kMessageInformation, qb::kNoWindow);
  });
  SetCatalogQuestion([](const std::string& caption, const std::string& text) {
    return ShowMessageBox(text, caption, qb::kBoxYesNo | qb::kBoxIconWarning, qb::kNoWindow) == qb::kAnswerYes;
  });
  instance_ = std::make_unique<qb::desk::SingleInstance>("quorbyx");
  if (!instance_->claim() && instance_->otherrunning()) {
    HandOver(*instance_);
    return false;
  }

  if (cmdline_.ShowRevision() != 0) {
    showrevision_ = 1;
    ShowRevisionFlag(true, showrevision_);
  } else {
    ShowRevisionFlag(false, showrevision_);
    if (showrevision_ == 1) ShowRevisionFlag(true, showrevision_);
  }
  runembedded_ = cmdline_.runembedded || cmdline_.runautomated;
  regserver_ = cmdline_.RegisterServer() != 0;
  splash_ = !runembedded_ && !regserver_ && cmdline_.showsplash;
  if (!runembedded_ && !regserver_) EnableSplashScreen(splash_);
  // Under the show-revision flag frame titles and message boxes carry the
  // version and build.
  SetApplicationName(std::string());
  appname_ = showrevision_ == 1 ? GetProductVersionText() : ProductCaption();
  SetApplicationName(appname_);

  BeginWaitCursor();
  const std::string version = str(22907);
  // The core keeps a palette of its own on a display of few colours.
  gdisplaycolours = qb::desk::displaycolours();
  displayhaspalette();
  if (!regserver_) {
    if (corestart().init(version.c_str()) == 0) {
      EndWaitCursor();
      ShowErrorBox(std::string(), true);
      return false;
    }
    corestart().setversioninfo(version.c_str(), str(22888).c_str());
  }
  // Numbers are read and written with a decimal point whatever the user's
  // region says; the other categories follow the user.
  std::setlocale(LC_ALL, "C");
  std::setlocale(LC_TIME, "");
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_COLLATE, "");

  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty() && QDir(documents).exists()) QDir::setCurrent(documents);
  workingfolder_ = QDir::currentPath().toStdString();
  QuorbyxServerConf::SetVersion(GetVersionText());
  ShowSplashScreen();

  if (regserver_) {
    // Nothing to register on this system: the run ends without a window.
    EndWaitCursor();
    return false;
  }

  CMainFrame::RegisterWindowClass();
  frame_ = std::make_unique<CMainFrame>(showrevision_);
  if (!frame_->loadframe(128, qb::kStyleOverlappedWindow, qb::kFrameAddToTitle)) {
    frame_.reset();
    EndWaitCursor();
    return false;
  }
  if (showrevision_ == 1) {
    frame_->setframetitle(appname_);
    frame_->onupdateframetitle();
  }
  frame_->RegisterFileDrops();
  frame_->createstatusbar({0, 0, 0});
  frame_->LoadBarPalette();
  frame_->ApplyBarPalette();
  // A frame without its bars is no frame to work in: start-up fails as it
  // does when the frame itself cannot be made.
  if (!frame_->CreateBars()) {
    frame_.reset();
    EndWaitCursor();
    return false;
  }
  frame_->ReloadShortcutLists();
  frame_->InstallMenuImages();
  // The frame takes the splash down once it has appeared.
  frame_->postmessage(kMsgHideSplash);
  setmainwindow(frame_.get());
  initialised_ = true;
  // From here on groups built anywhere start with the application's own
  // close-up, snap and overrun settings.
  SetDesignAppRunning(true);
  RegisterFormatTransfers(true);
  GetCoreDoc();
  GetCoreView();
  // The whole defaults tree, once: every group built on its own later
  // finds its stored place through the key paths recorded here.
  {
    CPlenorCADDefaults tree(nullptr, "");
    CDefaultContainer::RegisterKeyPaths(&tree);
  }
  ShareOptionRecords(true);
  SetDrawingFlags(0);
  SetSelectionFilter(0);
  LoadUserDefaults();
  // The plotting styles become the core's pen maps now and whenever the
  // current style changes, so that a style named anywhere exists there.
  SetPlottingStyleApplier(&CKMApp::ApplyPlottingStyles);
  {
    CPlottingStyleTable* table = GetPlottingStyleTable();
    std::unique_ptr<CPlottingStyleTable> merged(table->MakeMergedCopy());
    ApplyPlottingStyles(merged.get());
  }
  // The print dialog's printer, paper and choices and the 3D dimension
  // texts of the last session.
  TransferRegistrySettings(false);
  CScreenColorDefaults colours;
  background_ = colours.Load(kOptionSystemThenUser, true) != 0 ? 0xFFFFFFu : colours.GetScreenColor();
  // The document tabs: shown or not, and their accent colour (the factory
  // values when the options cannot be read).
  if (qb::ui::CProjectsBar* bar = frame_->GetProjectsBar()) {
    CDocBarOpt docbar;
    docbar.Load(kOptionSystemThenUser);
    bar->SetDisplay(docbar.GetInt("DocBarOption") - 1, static_cast<uint32_t>(docbar.GetInt("ProjectButColor")));
  }
  if (runembedded_) {
    EndWaitCursor();
    return true;
  }
  if (!frame_->RestoreWindowPlacement()) frame_->showwindow(qb::kShowMaximized);
  frame_->updatewindow();
  // The tools' prompt strip is there whatever a restored layout said.
  if (qb::desk::Window* prompts = frame_->GetDialogBar(); prompts != nullptr && prompts->exists() && !prompts->isvisible()) {
    prompts->showwindow(qb::kShow);
    frame_->RecalcFrameLayout();
  }
  RaiseSplashScreen();
  // Opening the named file belongs to the document handling; start-up
  // keeps the (absolute) name for it. A file asked for that does not open
  // ends the run: the document layer has said why. A drawing from elsewhere
  // is the exception: its import dialog has told what went wrong (or the
  // user cancelled it), and the program goes on with an empty frame.
  if (cmdline_.OpensFile() && OpenDocumentFile(cmdline_.filename) == nullptr &&
      ExchangeFileType(cmdline_.filename) == 0) {
    EndWaitCursor();
    return false;
  }
  frame_->setfocus();
  EndWaitCursor();
  const std::string program = QCoreApplication::applicationDirPath().toStdString();
  localert_.Start(program);
  Bulletor::Daemon::GetInstance().Start();
  Usage::Recorder::Instance().StartRecord();
  return true;
}

CPropDfSheet* CKMApp::GetDefaultsSheet() { return ::GetDefaultsSheet(); }

int CKMApp::ExitInstance() {
  HideSplashScreen(0);
  ReleaseSelectionSheet();
  ReleaseDefaultsSheet();
  localert_.Terminate(1);
  Bulletor::Daemon::GetInstance().Stop();
  Usage::Recorder::Instance().StopRecord();
  // A preview that outlived its window still plots into its own record:
  // the core goes only after it has ended.
  CDocPlotWnd::WaitForLateWorkers(60000);
  if (initialised_ && !regserver_) SaveWindowSettings();
  if (initialised_ && !regserver_) TransferRegistrySettings(true);
  ReleasePrintDlg();
  SetPlottingStyleApplier(nullptr);
  WithdrawPlottingStyles();
  ShareOptionRecords(false);
  SetDesignAppRunning(false);
  RegisterFormatTransfers(false);
  return Application::exitinstance();
}

namespace {

// A bridging formula chosen in the options becomes the application's
// bridging defaults; the on-flag stays as it is.
void receivebridging(const zbritune& record) {
  CKMApp* app = GetKMApp();
  if (app == nullptr) return;
  bridgesettings settings;
  app->TransferBridgeDefaults(&settings, 1);
  static_assert(sizeof settings.values == sizeof record, "the formula fills the record word for word");
  std::memcpy(settings.values, &record, sizeof settings.values);
  app->TransferBridgeDefaults(&settings, 0);
}

// The detail group's record over the application's detail defaults (the
// core's record: shape, edge type, use-text and show-edge, then the text,
// cut to its field).
void transferdetail(DetailSettingsRecord* record, int toCaller) {
  CKMApp* app = GetKMApp();
  if (app == nullptr || record == nullptr) return;
  zdetailprops core{};
  if (toCaller != 0) {
    app->TransferDetailDefaults(&core, 1, nullptr);
    record->shape = core.values[0];
    record->edgetype = core.values[1];
    record->usetext = core.values[2];
    record->showedge = core.values[3];
    CopyToField(std::string(core.name, strnlen(core.name, sizeof core.name)), record->text, sizeof record->text);
    return;
  }
  core.values[0] = record->shape;
  core.values[1] = record->edgetype;
  core.values[2] = record->usetext;
  core.values[3] = record->showedge;
  CopyToField(std::string(record->text, strnlen(record->text, sizeof record->text)), core.name, sizeof core.name);
  app->TransferDetailDefaults(&core, 0, nullptr);
}

// The dimension group and the application's default dimension style.
void transferdimension(DimensionStyleRecord* record, int toCaller) {
  CKMApp* app = GetKMApp();
  if (app == nullptr || record == nullptr) return;
  zdimprops style{};
  app->TransferDimensionDefaults(&style, 1, nullptr);
  if (toCaller != 0) {
    PropsToDimensionRecord(style, *record);
    return;
  }
  DimensionRecordToProps(*record, style);
  app->TransferDimensionDefaults(&style, 0, nullptr);
}

// The 3D dimension group's look into the application's 3D record, its
// text size kept.
void receive3dlook(const Dimension3DLookRecord& look) {
  CKMApp* app = GetKMApp();
  if (app == nullptr) return;
  dim3ddefaults record;
  app->Transfer3DDimensionDefaults(&record, 1);
  record.thickness = look.thickness;
  record.arrowsize = look.arrowsize;
  record.arrowwidth = look.arrowwidth;
  record.textposition = look.textposition;
  record.autorotatetext = look.autorotatetext;
  record.setdirection = look.setdirection;
  app->Transfer3DDimensionDefaults(&record, 0);
}

}  // namespace

void CKMApp::ShareOptionRecords(bool on) {
  if (!on) {
    SetAppDetailTransfer(nullptr);
    SetAppDimensionTransfer(nullptr);
    SetApp3DDimensionReceiver(nullptr);
    SetAppArrowSettings(nullptr);
    SetAppChopKnifeSettings(nullptr);
    SetAppBridgingReceiver(nullptr);
    return;
  }
  if (!chopknivesset_) {
    // The record starts with the chop-knife groups' factory values.
    SetAppChopKnifeSettings(&chopknives_);
    CChopKnivesDefaults factory(nullptr, "");
    factory.WriteAppSettings();
    chopknivesset_ = true;
  }
  // The arrow group takes and stores the application's arrow defaults.
  SetAppArrowSettings(&props_.arrow);
  SetAppChopKnifeSettings(&chopknives_);
  SetAppBridgingReceiver(receivebridging);
  SetAppDetailTransfer(transferdetail);
  SetAppDimensionTransfer(transferdimension);
  SetApp3DDimensionReceiver(receive3dlook);
}

void CKMApp::LoadUserDefaults() {
  CCadApp::LoadUserDefaults();
  ApplyStartupDefaults();
}

namespace {

// The user set's groups by their places.
constexpr size_t kUserStartup = 0, kUserStartupDesign = 1, kUserProperties = 2;
// ... in the start-up set,
constexpr size_t kStartupCloseUp = 1, kStartupSnap = 2, kStartupOverrun = 3, kStartupRecentFiles = 5,
                 kStartupDropout = 35;
// ... in the start-up design set,
constexpr size_t kDesignDatabase = 3, kDesignDistributeLayers = 16;
// ... and in the property set.
constexpr size_t kPropGeometry = 3, kPropHatch = 4, kPropText = 5, kPropGraphics = 6;

// The group at k of a set, or one of its own with factory values when the
// set holds no such group there.
template <class T>
T& groupat(CDefaultContainer* set, size_t k, std::unique_ptr<T>& spare) {
  if (set != nullptr)
    if (T* g = set->At<T>(k)) return *g;
  spare = std::make_unique<T>(nullptr, "");
  return *spare;
}

}  // namespace

void CKMApp::ApplyStartupDefaults() {
  if (!textset_) {
    // The record starts with the text group's factory values: the groups
    // built below read it first, and an empty record would leave them with
    // no font to fall back on when no stored value names one.
    CTextDefaults factory(nullptr, "");
    factory.RestoreFactoryValues();
    TextGroupToRecord(factory, props_.text);
    textset_ = true;
  }
  CPlenorCADUserDefaults user(nullptr, "");
  // A damaged value is told about once; everything else read still counts.
  if (user.Load(kOptionSystemThenUser, true) != 0)
    GetMessageHandler(true)->ShowMessage(LastOptionsErrorText(), kMessageError, qb::kNoWindow);
  auto* startup = user.At<CStartupDefaults>(kUserStartup);
  auto* design = user.At<CStartupDesignDefaults>(kUserStartupDesign);
  auto* props = user.At<CPropertyDefaults>(kUserProperties);
  // The property and start-up options take their places in the application.
  if (props != nullptr) props->WriteAppSettings();
  if (startup != nullptr) startup->WriteAppSettings();

  std::unique_ptr<CGeometryDefaults> g0;
  CGeometryDefaults& geometry = groupat(props, kPropGeometry, g0);
  // New geometry takes the stored line type and pointage (whole points).
  int32_t linetype = geometry.GetInt("Type");
  auto pointage = static_cast<int32_t>(geometry.GetFloat("Pointage"));
  TransferLineTypeAndPointage(&linetype, &pointage, 0);
  geometry.WriteAppSettings();
  std::unique_ptr<CGraphicsDefaults> g1;
  CGraphicsDefaults& graphics = groupat(props, kPropGraphics, g1);
  GraphicsGroupToRecord(graphics, props_.graphics);
  graphics.WriteAppSettings();
  std::unique_ptr<CHatchDefaults> g2;
  CHatchDefaults& hatch = groupat(props, kPropHatch, g2);
  HatchGroupToRecord(hatch, props_.hatch);
  hatch.WriteAppSettings();
  std::unique_ptr<CTextDefaults> g3;
  CTextDefaults& text = groupat(props, kPropText, g3);
  TextGroupToRecord(text, props_.text);
  isetdeffont(qb::fromutf8(text.GetText("FontName")).c_str(), qb::fromutf8(text.GetText("FontWorkspace")).c_str());
  std::unique_ptr<CStartupDatabaseOptions> g4;
  iSetDatabaseEnabled(groupat(design, kDesignDatabase, g4).GetBool("DisableDatabase") ? 0 : 1);
  // The options trees reopen where the user last was in each.
  if (!CDefTreeLastRegKey::LoadRemembered())
    GetMessageHandler(true)->ShowMessage(LastOptionsErrorText(), kMessageError, qb::kNoWindow);
  std::unique_ptr<CDropoutCheckOpt> g5;
  const CDropoutCheckOpt& dropout = groupat(startup, kStartupDropout, g5);
  iSetDropoutParams(dropout.GetFloat("Length1Bri"), dropout.GetFloat("Width1Bri"), dropout.GetFloat("Length2Bri"),
                    dropout.GetFloat("Width2Bri"), dropout.GetInt("CheckPointage") != 0 ? 1 : 0);
  std::unique_ptr<CStartupSnapOptions> g6;
  CStartupSnapOptions& snap = groupat(startup, kStartupSnap, g6);
  // Options switched off leave bits that were already set.
  uint32_t flags = GetDrawingFlags();
  if (snap.GetBool("SnapAnnPos")) flags |= kDrawSnapAnnPos;
  if (snap.GetBool("SnapEndPoint")) flags |= kDrawSnapEndPoint;
  if (snap.GetBool("SnapIntersect")) flags |= kDrawSnapIntersect;
  if (snap.GetBool("SnapFreeCoord")) flags |= kDrawSnapFreeCoord;
  if (snap.GetBool("SnapMiddlePoint")) flags |= kDrawSnapMiddlePoint;
  if (snap.GetBool("AutoExtend")) flags |= kDrawAutoExtend;
  SetDrawingFlags(flags);
  SetAutoHorizVert(snap.GetBool("AutoHorizVert") ? 1 : 0);
  // Close-up windows, snapping and the overrun tools read the
  // application's records.
  std::unique_ptr<CStartupCloseUpDefaults> g7;
  std::unique_ptr<CStartupOurunOptions> g8;
  ApplyDesignAppSettings(*this, groupat(startup, kStartupCloseUp, g7), snap, groupat(startup, kStartupOverrun, g8));
  std::unique_ptr<CMRUFileList> g9;
  mrusize_ = RecentFileListLength(groupat(startup, kStartupRecentFiles, g9).GetInt("MRUFileListSize"));
  LoadRecentFiles();
  for (size_t k = 0; k < user.Count(); ++k)
    if (auto* destinations = user.At<COutputDestinationTable>(k)) destinations->RefreshDestinations();
  LoadOpenDlgPositions();
  CDefDlgPosInfo def;
  if (def.Load(kOptionApplication, true) != 0)
    GetMessageHandler(true)->ShowMessage(LastOptionsErrorText(), kMessageError, qb::kNoWindow);
  readplacement(def.GetList("DefDlgPos"), defdlgpos_, 4);
  promptlayer_ = 1;
  std::unique_ptr<CDistributeLayersDef> g10;
  copylayers_ = groupat(design, kDesignDistributeLayers, g10).GetInt("CopyDistributeLayers");
}

namespace {

// The view when it is a design view whose window still exists.
CKMView* liveview(CKMView* view) { return view != nullptr && view->exists() ? view : nullptr; }

// One property-default record between the caller, the application's copy
// and, with a live view, the view's document.
template <class R, class Get, class Set>
void transferprops(R& mine, R* theirs, int toCaller, CKMView* view, Get get, Set set) {
  if (theirs == nullptr) return;
  CKMView* v = liveview(view);
  if (toCaller != 0) {
    if (v != nullptr && v->GetZDoc() != nullptr) get(v->GetZDoc(), v->GetZView(), theirs);
    else *theirs = mine;
    return;
  }
  if (v != nullptr && v->GetZDoc() != nullptr) set(v->GetZDoc(), v->GetZView(), theirs);
  mine = *theirs;
}

}  // namespace

void CKMApp::TransferGeometryDefaults(int32_t* word, int toCaller, CKMView* view) {
  if (word == nullptr) return;
  CKMView* v = liveview(view);
  if (toCaller != 0) {
    if (v != nullptr && v->GetZDoc() != nullptr) {
      zgeomprops g{};
      igetgeompropdefaults(v->GetZDoc(), v->GetZView(), &g);
      *word = static_cast<int32_t>(static_cast<uint16_t>(g.type)) | (static_cast<int32_t>(g.pointkind) << 16);
    } else {
      *word = props_.geometry;
    }
    return;
  }
  if (v != nullptr && v->GetZDoc() != nullptr) {
    const zgeomprops g{static_cast<int16_t>(*word & 0xFFFF), static_cast<int16_t>(*word >> 16)};
    isetgeompropdefaults(v->GetZDoc(), v->GetZView(), &g);
  }
  props_.geometry = *word;
}

void CKMApp::TransferHatchDefaults(zhatchprops* record, int toCaller, CKMView* view) {
  transferprops(props_.hatch, record, toCaller, view, igethatchpropdefaults, isethatchpropdefaults);
}

void CKMApp::TransferDimensionDefaults(zdimprops* record, int toCaller, CKMView* view) {
  transferprops(props_.dimension, record, toCaller, view, igetdimpropdefaults,
                [](zdoc_tag* d, zview_tag* v, const zdimprops* r) { isetdimpropdefaults(d, v, r); });
  // A dimension is never read back without a stroke: none gives the
  // factory's 0.02 inch.
  if (record != nullptr && toCaller != 0 && record->width * 100.0f < 0.005f) record->width = 0.508f;
}

void CKMApp::TransferTextDefaults(ztextpropdefaults* record, int toCaller, CKMView* view) {
  transferprops(props_.text, record, toCaller, view, igettextpropdefaults,
                [](zdoc_tag* d, zview_tag* v, const ztextpropdefaults* r) { isettextpropdefaults(d, v, r); });
  if (record == nullptr) return;
  if (toCaller != 0) {
    if (record->size < 0.00005f) record->size = 1.0f;
  } else {
    // The design's text size follows the record when they differ.
    CKMView* v = liveview(view);
    if (v != nullptr && v->GetZDoc() != nullptr) {
      float size = 0.0f;
      if (icheckvarexists(v->GetZDoc(), "TSIZE") == 0 || igetirealvar(v->GetZDoc(), "TSIZE", &size) == 0) size = 0.0f;
      if (std::fabs(size * v->GetUnitScale() - record->size) > 0.005f) {
        int failed = 0;
        v->RunCommand("TSIZE " + qb::formatfloat(record->size, 6) + "*#m", &failed);
      }
    }
    // The stored fonts become the core's default fonts.
    isetdeffont(record->fontname, record->fontfile);
  }
}

void CKMApp::TransferArrowDefaults(zarrowprops* record, int toCaller, CKMView* view) {
  transferprops(props_.arrow, record, toCaller, view, igetarrowpropdefaults, isetarrowpropdefaults);
}

void CKMApp::TransferDetailDefaults(zdetailprops* record, int toCaller, CKMView* view) {
  transferprops(props_.detail, record, toCaller, view, igetdetailpropdefaults, isetdetailpropdefaults);
}

void CKMApp::TransferGraphicsDefaults(zgraphicsprops* record, int toCaller, CKMView* view) {
  transferprops(props_.graphics, record, toCaller, view, igetgraphicspropdefaults, isetgraphicspropdefaults);
}

void CKMApp::TransferLineTypeLabelDefaults(zltlabeldefaults* record, int toCaller, CKMView* view) {
  if (record != nullptr && toCaller == 0 && record->fontname[0] == '\0')
    std::memcpy(record->fontname, props_.text.fontname, sizeof record->fontname);
  transferprops(props_.linetypelabel, record, toCaller, view, igetlinetypelabeldef, isetlinetypelabeldef);
  if (record != nullptr && toCaller != 0 && record->size < 0.00005f) record->size = 1.0f;
}

void CKMApp::TransferMateDefaults(zmatelabelprops* record, int toCaller, CKMView* view) {
  if (record != nullptr && toCaller == 0 && record->fontname[0] == '\0')
    std::memcpy(record->fontname, props_.text.fontname, sizeof record->fontname);
  transferprops(props_.mate, record, toCaller, view, igetmatedef, isetmatedef);
}

void CKMApp::SetOpenDialogPlacement(const int four[4]) { std::memcpy(opendlgpos_, four, sizeof opendlgpos_); }

void CKMApp::SetPreviewPlacement(const int four[4]) { std::memcpy(docplotpos_, four, sizeof docplotpos_); }

void CKMApp::LoadOpenDlgPositions() {
  COpenDlgPosInfo open(nullptr, "");
  // A group that does not read is told about; what it holds still counts.
  if (open.Load(kOptionApplication, true) != 0)
    GetMessageHandler(true)->ShowMessage(LastOptionsErrorText(), kMessageError, qb::kNoWindow);
  readplacement(open.GetList("OpenDlgPos"), opendlgpos_, 4);
  readplacement(open.GetList("DocPlotPos"), docplotpos_, 4);
  readplacement(open.GetList("OpenProjPos"), openprojpos_, 8);
}

void CKMApp::SaveOpenDlgPositions() {
  COpenDlgPosInfo open(nullptr, "");
  open.SetList("OpenDlgPos", placementtexts(opendlgpos_, 4));
  open.SetList("DocPlotPos", placementtexts(docplotpos_, 4));
  open.SetList("OpenProjPos", placementtexts(openprojpos_, 8));
  open.MarkModifiedAndSave();
}

void CKMApp::SaveWindowSettings() {
  notecompanion("SaveWindowSettings");
  CDefTreeLastRegKey::SaveRemembered();
  SaveOpenDlgPositions();
  CDefDlgPosInfo def;
  def.SetList("DefDlgPos", placementtexts(defdlgpos_, 4));
  def.MarkModifiedAndSave();
}

// ---------------------------------------------------------------- documents

bool CKMApp::PromptFileName(std::string* path, int* type, bool open, const std::string& proposed) {
  PromptFileCall call;
  call.open = open;
  call.title = str(open ? 61440 : 61441);
  call.filename = proposed;
  call.flags = open ? qb::kFileHideReadOnly | qb::kFileMustExist : qb::kFileHideReadOnly;
  call.templates = true;
  call.kind = open ? 0 : 1;
  return PromptFileName(path, type, call, nullptr);
}

bool CKMApp::PromptFileName(std::string* path, int* type, const PromptFileCall& call, std::vector<std::string>* paths) {
  FileFilter filter;
  std::string defaultext;
  if (call.templates) {
    // The design template's own filter (its document strings 3 and 4).
    const std::string name = str(22297), extension = str(22298);
    AddTemplateFilter(filter, name, extension);
    defaultext = extension;
  }
  for (int code : call.codes) AddFileTypeFilter(filter, code);
  if (call.open) AddFileTypeFilter(filter, 7);
  const int kind = call.kind >= 0 && call.kind < 10 ? call.kind : 0;
  if (defaultext.empty()) {
    const size_t index = static_cast<size_t>(filterindex_[kind]);
    const int code = index < filter.codes.size() ? filter.codes[index] : (filter.codes.empty() ? 0 : filter.codes[0]);
    defaultext = code == 0 ? str(22298) : str(GetFileTypeStringId(code, false));
  }
  std::string name = call.filename;
  if (!call.open) name = PrepareSaveName(name, defaultext, UpperCaseFileNames() != 0);
  CStartupDatabaseOptions database;
  if (database.Load(kOptionSystemThenUser, true) != 0)
    if (CMessageHandler* h = GetMessageHandler(true)) h->ShowMessage(LastOptionsErrorText(), kMessageError, qb::kNoWindow);
  const size_t start = defaultext.find_first_not_of("*.");
  // The program's own dialog: the type follows into the name, long paths
  // are refused and an open dialog previews the selected design.
  CFileDlg dialog(filter.codes, database.GetBool("DefResViewFileDlg") ? 1 : 0, call.open, call.title,
                  start == std::string::npos ? std::string() : defaultext.substr(start), name,
                  call.flags | (call.multiple ? static_cast<uint32_t>(qb::kFileAllowMultiSelect) : 0u), call.controlview);
  dialog.Call().folder = workingfolder_;
  dialog.Call().filter = filter.text;
  dialog.Call().filterindex = call.filterindex > 0 ? call.filterindex : filterindex_[kind] + 1;
  qb::desk::filedialogresult r;
  r.ok = dialog.DoModal();
  r.paths = dialog.Paths();
  r.filterindex = dialog.Call().filterindex;
  if (!r.ok || r.paths.empty()) return false;
  *path = r.paths.front();
  workingfolder_ = std::filesystem::path(*path).parent_path().string();
  const size_t chosen = r.filterindex >= 1 ? static_cast<size_t>(r.filterindex - 1) : 0;
  if (type != nullptr) *type = chosen < filter.codes.size() ? filter.codes[chosen] : 0;
  if (call.filterindex <= 0) filterindex_[kind] = static_cast<int>(chosen);
  if (call.multiple && paths != nullptr) *paths = r.paths;
  return true;
}

int CKMApp::CreateNewDesignAs(int kind, std::string* path) {
  path->clear();
  PromptFileCall call;
  call.codes = {kind == 2 ? 17 : 16};
  // The name a new document of the kind would be given: the layout's
  // document name is the second field of its document string.
  call.filename = kind == 2 ? DocStringField(426, 1) + std::to_string(untitledlayouts_ + 1)
                            : str(21606) + std::to_string(untitled_ + 1);
  call.title = str(23865);
  call.flags = qb::kFileHideReadOnly;
  call.open = false;
  call.kind = 1;
  call.controlview = true;
  int type = 0;
  return PromptFileName(path, &type, call, nullptr) ? 1 : 0;
}

namespace {
constexpr uint32_t kFirstRecentFile = kFirstRecentFileCommand;
const char kRecentKey[] = "Software\\Plenor\\Quorbyx\\Recent File List";

bool samefile(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The design template's own extension (its document string 4).
bool HasTemplateExtension(const std::string& path) {
  const std::string extension = str(22298);
  if (path.size() < extension.size()) return false;
  return samefile(path.substr(path.size() - extension.size()), extension);
}
}  // namespace

const qb::desk::MessageMap* CKMApp::classmap() {
  static const qb::desk::MessageEntry entries[] = {
      qb::desk::oncmd<&CKMApp::OnFileNew>(57600),
      qb::desk::oncmd<&CKMApp::OnAppAbout>(57664),
      qb::desk::oncmd<&CKMApp::OnHelpGuide>(28173),
      qb::desk::oncmd<&CKMApp::OnProductWebSite>(28174),
      qb::desk::oncmd<&CKMApp::OnProductWebSite>(57670),
      qb::desk::oncmd<&CKMApp::OnKnowledgeBase>(28365),
      qb::desk::oncmd<&CKMApp::OnFileOpen>(57601),
      qb::desk::oncmd<&CKMApp::OnFileOpenReadOnly>(27890),
      qb::desk::oncmd<&CKMApp::OnOpenUrl>(27085),
      qb::desk::oncmd<&CKMApp::OnFilePrintSetup>(57606),
      qb::desk::oncmdrange<&CKMApp::OnOpenRecentFile>(kFirstRecentFile, kFirstRecentFile + 15),
      qb::desk::oncmd<&CKMApp::OnAppExit>(57665),
      qb::desk::oncmd<&CKMApp::OnShowKeypad>(26061),
      qb::desk::oncmdrange<&CKMApp::OnInertRange>(11940, 11955),
      qb::desk::onupdateui<&CKMApp::OnUpdateUnchanged>(11940),
  };
  static const qb::desk::MessageMap map{Application::classmap(), entries};
  return &map;
}


void CKMApp::LoadRecentFiles() {
  recent_.clear();
  const int most = std::min(mrusize_, kMostRecentFiles);
  for (int n = 1; n <= most; ++n) {
    std::string path;
    if (!qb::regGetString(qb::RegRoot::CurrentUser, kRecentKey, "File" + std::to_string(n), path) || path.empty())
      break;
    recent_.push_back(path);
  }
  ShowRecentFiles();
}

void CKMApp::ShowRecentFiles() {
  if (frame_ != nullptr && frame_->exists()) frame_->refreshmenu();
}

void CKMApp::SaveRecentFiles() const {
  qb::regDeleteKey(qb::RegRoot::CurrentUser, kRecentKey);
  for (size_t n = 0; n < recent_.size(); ++n)
    qb::regSetString(qb::RegRoot::CurrentUser, kRecentKey, "File" + std::to_string(n + 1), recent_[n]);
}

void CKMApp::AddToRecentFileList(const std::string& path) {
  if (suppressrecent_ != 0 || path.empty()) return;
  std::erase_if(recent_, [&](const std::string& p) { return samefile(p, path); });
  recent_.insert(recent_.begin(), path);
  const size_t most = static_cast<size_t>(std::min(mrusize_, kMostRecentFiles));
  if (recent_.size() > most) recent_.resize(most);
  SaveRecentFiles();
  ShowRecentFiles();
}

void CKMApp::OnOpenRecentFile(uint32_t id) {
  const size_t index = id - kFirstRecentFile;
  if (index >= recent_.size()) return;
  const std::string path = recent_[index];
  recent_.erase(recent_.begin() + static_cast<std::ptrdiff_t>(index));
  SaveRecentFiles();
  CKMDoc* doc = OpenDocumentFile(path);
  // A design that was open already is only brought to the front: it takes
  // no path again, so its entry comes back here.
  if (doc != nullptr && std::none_of(recent_.begin(), recent_.end(), [&](const std::string& p) { return samefile(p, path); }))
    AddToRecentFileList(path);
  ShowRecentFiles();
}

void CKMApp::OnAppExit() {
  if (frame_ != nullptr && frame_->exists()) frame_->sendmessage(qb::kMsgClose);
}

void CKMApp::OpenChosenFiles(bool readonly) {
  PromptFileCall call;
  call.title = str(readonly ? 18469 : 61440);
  call.flags = qb::kFileHideReadOnly | qb::kFileAllowMultiSelect | qb::kFileMustExist;
  call.open = true;
  call.templates = true;
  call.kind = 0;
  call.multiple = true;
  std::string path;
  int type = 0;
  std::vector<std::string> paths;
  if (!PromptFileName(&path, &type, call, &paths)) return;
  if (!readonly) {
    Usage::Recorder& usage = Usage::Recorder::Instance();
    if (!usage.CurrentItem().GetFeatureId().empty()) usage.AddRecord();
    usage.CurrentItem().SetFeatureId("OPENDESIGN");
    usage.CurrentItem().SetArgument(OpenUsageArgument(type));
  }
  for (const std::string& p : paths) OpenDocumentFile(p, readonly);
}

void CKMApp::OnFilePrintSetup() { GetPrintDlg()->PrintSetup(); }

void CKMApp::OnOpenUrl() {
  COpenURLDlg dialog;
  if (dialog.domodal(frame_.get()) != qb::kAnswerOk || dialog.Address().empty()) return;
  OpenDocumentFile(MakeOpenAddress(dialog.Address()), true);
}

bool CKMApp::OnDDECommand(const std::string& command) {
  std::string rebuilt;
  auto resolve = [](const std::string& path) {
    const std::string real = qb::resolvepath(path);
    std::error_code ec;
    return std::filesystem::is_regular_file(real, ec) ? real : std::string();
  };
  if (!RebuildDdeCommand(command, resolve, &rebuilt)) return false;
  std::string path;
  if (!ParseDdeOpen(rebuilt, &path)) return false;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  return OpenDocumentFile(path) != nullptr;
}

int CKMApp::TemplateForFile(const std::string& path) {
  if (i3DImportFileType(qb::fromutf8(path).c_str()) != 0) return FindTemplateByDocString(129);
  // Addresses are read once, as designs.
  if (IsWebAddress(path)) return FindTemplateByDocString(130);
  char head[1501] = {};
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    const size_t n = std::fread(head, 1, 1500, f);
    head[n] = '\0';
    std::fclose(f);
  }
  const int wsptype = igetwsptype(head);
  if (wsptype == 12) return FindTemplateByDocString(130);
  // The file restored into a design preview control with no window: its
  // template-type value, else the variables of a fold or a layout. The
  // plot's document searches the installation only, so a rule a design
  // brought along is never asked.
  CDocPlotCtrl preview;
  preview.restoreOption = 1;
  int chosen = 0;
  const bool loaded = preview.OpenDesignFile(path, ":", std::string(), 1, 0) && preview.Document() != nullptr;
  zdoc_tag* doc = preview.Document();
  if (loaded) {
    auto view = std::make_unique<zview_tag>();
    iinitview(view.get());
    iinitdocview(doc, view.get());
    float value = 0.0f;
    if (ievalreal(doc, view.get(), "LIBRARY(QORVELTEMPLATETYPE.txt)", &value) != 0)
      chosen = TemplateStringForTypeValue(value);
  }
  clearmsg();
  // Without a kind from the installation the file's own variables decide,
  // read from the file itself (a preview that failed says nothing).
  if (chosen == 0) {
    if (DesignFileHasVariable(path, "FOLD.NBASES")) {
      chosen = 129;
    } else if (DesignFileHasVariable(path, "LAY.N1UPS")) {
      ShowAppMessageBox(str(1722), qb::kBoxOk, qb::kNoWindow);
      return 0;
    }
  }
  return FindTemplateByDocString(chosen != 0 ? chosen : 130);
}

int CKMApp::CheckSheetFitsPress(zdoc_tag* doc) {
  if (doc == nullptr) return 0;
  auto value = [doc](const char* name) {
    float v = 0.0f;
    if (icheckvarexists(doc, name) == 0 || igetirealvar(doc, name, &v) == 0) return 0.0f;
    return v;
  };
  SheetPressSizes s;
  s.sheetwidth = value("LAY.SHT1.SIZEX");
  s.sheetheight = value("LAY.SHT1.SIZEY");
  s.pressminheight = value("PPRS.MINH");
  s.pressminwidth = value("PPRS.MINW");
  s.dieminheight = value("DPRS.MINH");
  s.dieminwidth = value("DPRS.MINW");
  s.pressmaxheight = value("PPRS.MAXH");
  s.pressmaxwidth = value("PPRS.MAXW");
  s.diemaxheight = value("DPRS.MAXH");
  s.diemaxwidth = value("DPRS.MAXW");
  const float factor = doc->unitscale > 0 ? doc->unitscale : 1.0f;
  const std::string message =
      SheetPressMessage(s, factor, [factor](float v) {
        // In the document's unit, in the application's format of that unit.
        return FormatLengthForUnits(v / factor, factor - 1.0f < 0.005f ? 0 : 1);
      });
  if (message.empty()) return 1;
  if (CMessageHandler* h = GetMessageHandler(true)) h->ShowMessage(message, kMessageInformation, qb::kNoWindow);
  return 0;
}

CKMDoc* CKMApp::OpenDocumentFile(const std::string& path, bool readonly) {
  std::string full = path;
  // An address is taken as it stands.
  if (!IsWebAddress(path)) {
    if (!path.empty() && path[0] != '/') full = workingfolder_ + "/" + path;
    full = std::filesystem::path(full).lexically_normal().string();
  }
  // A name in other capitals is the same design.
  auto upper = [](std::string t) {
    for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return t;
  };
  for (const auto& w : windows_)
    if (upper(w->Document()->pathname()) == upper(full)) {
      if (auto* child = dynamic_cast<CChildFrame*>(w->Child()); child != nullptr && frame_ != nullptr)
        child->ActivateFrame(qb::kShow);
      return w->Document();
    }
  // Foreign drawings come in through their importers as new designs.
  int importtype = 0, importresult = 0;
  ImportedFileSetup setup;
  if (std::unique_ptr<CKMDoc> imported = ImportExchangeFile(full, &importtype, &importresult, true, &setup)) {
    auto adopted = std::make_unique<CDesignWindow>();
    if (!adopted->Adopt(frame_.get(), std::move(imported))) return nullptr;
    windows_.push_back(std::move(adopted));
    FinishImportedView(windows_.back()->View(), setup);
    // Titled as every document with a path: its file's name (the drawing's
    // own extension kept) and folder.
    CKMDoc* doc = windows_.back()->Document();
    if (dynamic_cast<CDesDoc*>(doc) != nullptr) doc->UpdateTitle(0, std::string());
    if (!doc->views().empty())
      if (auto* view = dynamic_cast<CDesView*>(doc->views()[0])) WarnRoundedDimensions(view);
    SetDimToolsFlag(doc);
    return doc;
  }
  if (importresult != 0) return nullptr;
  // The file's content chooses the template; a layout the installation
  // gives no kind is not opened at all.
  const int chosen = TemplateForFile(full);
  if (chosen == 0) {
    SetDimToolsFlag(nullptr);
    return nullptr;
  }
  // A 3D workspace is known by its extension too, whatever variables it keeps.
  auto isq3d = [&upper](const std::string& p) { return p.size() > 4 && upper(p.substr(p.size() - 4)) == ".Q3D"; };
  std::unique_ptr<CDesignWindow> window;
  if (chosen == 730) window = std::make_unique<CDesignWindow>(std::make_unique<CCtlDoc>());
  else if (chosen == 426) window = std::make_unique<CDesignWindow>(std::make_unique<CMfgDoc>());
  else window = std::make_unique<CDesignWindow>(chosen == 129 || isq3d(full));
  if (!window->Open(frame_.get(), full)) {
    SetDimToolsFlag(nullptr);
    return nullptr;
  }
  CKMDoc* doc = window->Document();
  windows_.push_back(std::move(window));
  if (readonly) doc->SetReadOnly(true);
  if (IsWebAddress(full)) doc->SetReadOnly(true);
  if (!doc->IsReadOnly()) {
    qb::lockrecord holder;
    bool locked = false;
    std::string error;
    if (!TestFileLock(full, &holder, &locked, &error)) {
      ShowAppMessageBox(error, qb::kBoxOk, qb::kNoWindow);
    } else if (locked && !IsOwnLock(holder)) {
      CFileInUseDlg dialog(kLockOpening, full, holder);
      if (dialog.domodal(frame_.get()) == qb::kAnswerCancel) {
        CloseDocument(doc, false);
        return nullptr;
      }
      doc->SetReadOnly(true);
    }
  }
  // A design read from a file of another extension may be a layout whose
  // double knives were taken out as type 99: they are cuts again. They are
  // named by reference, as the core's change takes no second TYPE in one
  // statement.
  if (dynamic_cast<CDesDoc*>(doc) != nullptr && !HasTemplateExtension(full) && icheckdoubleknives(doc->GetZDoc()) != 0) {
    ShowAppMessageBoxById(23675, qb::kBoxOk, qb::kNoWindow);
    const std::string knives = doc->SetAsideKnivesText();
    if (!knives.empty()) doc->RunDocCommand("change " + knives + " TO TYPE 1", nullptr);
    doc->UpdateAllViewsWithHint(nullptr, false);
  }
  // A PostScript file its options left with its fills only is read as it
  // stands and then finished here, as the import would have.
  if (dynamic_cast<CDesDoc*>(doc) != nullptr && setup.epsfmode == 2 && GetWorkspaceFileType(full) == 3) {
    ipostimportepsf(doc->GetZDoc(), 2);
    clearmsg();
    doc->UpdateAllViewsWithHint(nullptr, false);
  }
  doc->UpdateTitle(0, std::string());
  if (!doc->IsReadOnly() && doc->GetCoreKind() != 4) {
    std::string error;
    if (!doc->CreateLock(full, &error)) ShowAppMessageBox(error, qb::kBoxOk, qb::kNoWindow);
  }
  // A design view of a design with rounded dimensions: the user is warned
  // when the options ask for it.
  if (!doc->views().empty())
    if (auto* view = dynamic_cast<CDesView*>(doc->views()[0])) WarnRoundedDimensions(view);
  // The design check window, once it is there, reports on the design just
  // opened.
  if (CMainFrame* main = CMainFrame::Get(); main != nullptr && main->DesignCheck().Dialog() != nullptr &&
                                             dynamic_cast<CDesDoc*>(doc) != nullptr && !doc->views().empty())
    if (auto* view = dynamic_cast<CKMView*>(doc->views()[0])) main->DesignCheck().SetView(view, true);
  return doc;
}

CKMDoc* CKMApp::NewDocumentFile() {
  auto window = std::make_unique<CDesignWindow>();
  if (!window->New(frame_.get(), "Design" + std::to_string(++untitled_))) return nullptr;
  windows_.push_back(std::move(window));
  return windows_.back()->Document();
}

std::string DocStringField(uint32_t id, int field) {
  const std::string text(qb::res::string(id));
  size_t start = 0;
  for (int k = 0; k < field; ++k) {
    start = text.find('\n', start);
    if (start == std::string::npos) return std::string();
    ++start;
  }
  return text.substr(start, text.find('\n', start) - start);
}

CKMDoc* CKMApp::NewLayoutFile() {
  auto window = std::make_unique<CDesignWindow>(std::make_unique<CMfgDoc>());
  if (!window->New(frame_.get(), "Layout" + std::to_string(++untitledlayouts_))) return nullptr;
  windows_.push_back(std::move(window));
  return windows_.back()->Document();
}

bool CKMApp::CloseDocument(CKMDoc* doc, bool ask) {
  for (auto it = windows_.begin(); it != windows_.end(); ++it)
    if ((*it)->Document() == doc) {
      if (ask && !doc->SaveModified()) return false;
      // Out of the list before it goes, as its closing looks at the others.
      std::unique_ptr<CDesignWindow> closing = std::move(*it);
      windows_.erase(it);
      closing.reset();
      if (frame_ != nullptr) frame_->onupdateframetitle();
      return true;
    }
  return false;
}

void CKMApp::GetDieBoardFactoryValues(dieboardrecord* record) {
  if (record == nullptr) return;
  record->setreal(0, 25.4f);
  record->setwhole(1, -1);
  record->setwhole(2, -1);
  record->setwhole(3, 1);
  record->setwhole(4, 0);
  record->setwhole(5, 0);
  record->setreal(8, 3.175f);
  record->setreal(9, 6.35f);
  record->setreal(10, 9.525f);
  record->setwhole(11, 0);
  record->setwhole(12, 1);
}

void CKMApp::OnShowKeypad() {
  if (CKMView* view = GetActiveKMView()) {
    if (CTool* tool = view->GetCurrentTool(true)) tool->OpenKeypad();
    return;
  }
  if (MAppPads* pads = GetPads()) pads->ShowPadsAtCursor();
}

void CKMApp::CollectOpenDocuments(std::vector<CKMDoc*>* list) const {
  if (list == nullptr) return;
  std::vector<CKMDoc*> seen;
  // Template by template: the designs' documents, then the 3D ones.
  for (const bool folded : {false, true})
    for (const auto& w : windows_) {
      CKMDoc* doc = w->Document();
      if (doc == nullptr || (doc->KindCode() == kKind3D) != folded) continue;
      if (std::find(seen.begin(), seen.end(), doc) != seen.end()) continue;
      seen.push_back(doc);
      list->push_back(doc);
    }
}

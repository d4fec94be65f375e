#include "app/kmapp.h"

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

#include "app/cadview.h"
#include "app/corecalls.h"
#include "app/designwindow.h"
#include "app/docimport.h"
#include "app/filelocks.h"
#include "app/kmdoc.h"
#include "app/mainframe.h"
#include "platform/qt/commondialogs.h"
#include "app/options.h"
#include "defaults/catalogue/viewgroups.h"
#include "app/splash.h"
#include "iface/appsettings.h"
#include "iface/docvars.h"
#include "iface/propdefaults.h"
#include "iface/frame.h"
#include "iface/init.h"
#include "platform/base/cnum.h"
#include "platform/base/codepage.h"
#include "platform/base/registry.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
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
  windows_.clear();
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
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch) + " " + str(2532) +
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
  parsecommandline(cmdline_);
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
  appname_ = ProductCaption();
  if (showrevision_ == 1) appname_ += " " + str(22907) + " " + str(2532) + str(22888);

  BeginWaitCursor();
  const std::string version = str(22907);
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
  frame_->createstatusbar({0, 0, 0});
  // The frame takes the splash down once it has appeared.
  frame_->postmessage(kMsgHideSplash);
  setmainwindow(frame_.get());
  initialised_ = true;
  GetCoreDoc();
  GetCoreView();
  // The whole defaults tree, once: every group built on its own later
  // finds its stored place through the key paths recorded here.
  {
    CPlenorCADDefaults tree(nullptr, "");
    CDefaultContainer::RegisterKeyPaths(&tree);
  }
  // The arrow group takes and stores the application's arrow defaults.
  SetAppArrowSettings(&props_.arrow);
  SetDrawingFlags(0);
  SetSelectionFilter(0);
  LoadUserDefaults();
  CScreenColorDefaults colours;
  background_ = colours.Load(kOptionSystemThenUser, true) != 0 ? 0xFFFFFFu : colours.GetScreenColor();
  if (runembedded_) {
    EndWaitCursor();
    return true;
  }
  frame_->showwindow(qb::kShowMaximized);
  frame_->updatewindow();
  RaiseSplashScreen();
  // Opening the named file belongs to the document handling; start-up
  // keeps the (absolute) name for it.
  frame_->setfocus();
  EndWaitCursor();
  if (cmdline_.OpensFile()) OpenDocumentFile(cmdline_.filename);
  const std::string program = QCoreApplication::applicationDirPath().toStdString();
  localert_.Start(program);
  Bulletor::Daemon::GetInstance().Start();
  Usage::Recorder::Instance().StartRecord();
  return true;
}

int CKMApp::ExitInstance() {
  HideSplashScreen(0);
  localert_.Terminate(1);
  Bulletor::Daemon::GetInstance().Stop();
  Usage::Recorder::Instance().StopRecord();
  if (initialised_ && !regserver_) SaveWindowSettings();
  SetAppArrowSettings(nullptr);
  return Application::exitinstance();
}

void CKMApp::LoadUserDefaults() {
  CCadApp::LoadUserDefaults();
  CTextDefaults text;
  text.Load(kOptionSystemThenUser, true);
  isetdeffont(qb::fromutf8(text.GetText("FontName")).c_str(), qb::fromutf8(text.GetText("FontWorkspace")).c_str());
  CStartupDatabaseOptions database;
  database.Load(kOptionSystemThenUser, true);
  iSetDatabaseEnabled(database.GetBool("DisableDatabase") ? 0 : 1);
  CDropoutCheckOpt dropout;
  dropout.Load(kOptionSystemThenUser, true);
  iSetDropoutParams(dropout.GetFloat("Length1Bri"), dropout.GetFloat("Width1Bri"), dropout.GetFloat("Length2Bri"),
                    dropout.GetFloat("Width2Bri"), dropout.GetInt("CheckPointage") != 0 ? 1 : 0);
  CStartupSnapOptions snap;
  if (snap.Load(kOptionSystemThenUser, true) != 0)
    GetMessageHandler(true)->ShowMessage(LastOptionsErrorText(), kMessageError, qb::kNoWindow);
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
  CMRUFileList mru;
  mru.Load(kOptionSystemThenUser, true);
  mrusize_ = mru.GetInt("MRUFileListSize") > 0 ? mru.GetInt("MRUFileListSize") : 4;
  LoadRecentFiles();
  COpenDlgPosInfo open;
  if (open.Load(kOptionApplication, true) == 0) {
    readplacement(open.GetList("OpenDlgPos"), opendlgpos_, 4);
    readplacement(open.GetList("DocPlotPos"), docplotpos_, 4);
    readplacement(open.GetList("OpenProjPos"), openprojpos_, 8);
  }
  CDefDlgPosInfo def;
  if (def.Load(kOptionApplication, true) == 0) readplacement(def.GetList("DefDlgPos"), defdlgpos_, 4);
  promptlayer_ = 1;
  CDistributeLayersDef layers;
  layers.Load(kOptionSystemThenUser, true);
  copylayers_ = layers.GetInt("CopyDistributeLayers");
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
}

void CKMApp::TransferTextDefaults(ztextprops* record, int toCaller, CKMView* view) {
  transferprops(props_.text, record, toCaller, view, igettextpropdefaults,
                [](zdoc_tag* d, zview_tag* v, const ztextprops* r) { isettextpropdefaults(d, v, r); });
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

void CKMApp::TransferLineTypeLabelDefaults(zltlabelprops* record, int toCaller, CKMView* view) {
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

void CKMApp::SaveWindowSettings() {
  notecompanion("SaveWindowSettings");
  COpenDlgPosInfo open;
  open.SetList("OpenDlgPos", placementtexts(opendlgpos_, 4));
  open.SetList("DocPlotPos", placementtexts(docplotpos_, 4));
  open.SetList("OpenProjPos", placementtexts(openprojpos_, 8));
  open.MarkModifiedAndSave();
  CDefDlgPosInfo def;
  def.SetList("DefDlgPos", placementtexts(defdlgpos_, 4));
  def.MarkModifiedAndSave();
}

// ---------------------------------------------------------------- documents

bool CKMApp::PromptFileName(std::string* path, int* type, bool open, const std::string& proposed) {
  qb::desk::filedialogcall call;
  call.open = open;
  call.title = str(open ? 61440 : 61441);
  call.filename = proposed;
  call.folder = workingfolder_;
  call.defaultext = "QRD";
  call.filter = "PlenorCAD (*.QRD)|*.QRD";
  const qb::desk::filedialogresult r = qb::desk::filedialog(call);
  if (!r.ok || r.paths.empty()) return false;
  *path = r.paths.front();
  if (type != nullptr) *type = open ? kFileTypeNative : kFileTypeDesign;
  return true;
}

namespace {
constexpr uint32_t kFirstRecentFile = 57616;
constexpr int kMostRecentFiles = 16;
const char kRecentKey[] = "Software\\Plenor\\Quorbyx\\Recent File List";

bool samefile(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}
}  // namespace

const qb::desk::MessageMap* CKMApp::classmap() {
  static const qb::desk::MessageEntry entries[] = {
      qb::desk::oncmd<&CKMApp::OnFileNew>(57600),
      qb::desk::oncmd<&CKMApp::OnFileOpen>(57601),
      qb::desk::oncmd<&CKMApp::OnFileOpenReadOnly>(27890),
      qb::desk::oncmdrange<&CKMApp::OnOpenRecentFile>(kFirstRecentFile, kFirstRecentFile + 15),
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
}

void CKMApp::OnOpenRecentFile(uint32_t id) {
  const size_t index = id - kFirstRecentFile;
  if (index >= recent_.size()) return;
  const std::string path = recent_[index];
  recent_.erase(recent_.begin() + static_cast<std::ptrdiff_t>(index));
  SaveRecentFiles();
  OpenDocumentFile(path);
}

void CKMApp::OpenChosenFiles(bool readonly) {
  qb::desk::filedialogcall call;
  call.open = true;
  call.title = str(readonly ? 18469 : 61440);
  call.folder = workingfolder_;
  call.defaultext = "QRD";
  call.filter = "PlenorCAD (*.QRD)|*.QRD";
  call.flags = qb::kFileAllowMultiSelect | qb::kFileMustExist | qb::kFileHideReadOnly;
  const qb::desk::filedialogresult r = qb::desk::filedialog(call);
  if (!r.ok) return;
  for (const std::string& path : r.paths) OpenDocumentFile(path, readonly);
}

CKMDoc* CKMApp::OpenDocumentFile(const std::string& path, bool readonly) {
  std::string full = path;
  if (!path.empty() && path[0] != '/') full = workingfolder_ + "/" + path;
  full = std::filesystem::path(full).lexically_normal().string();
  // A name in other capitals is the same design.
  auto upper = [](std::string t) {
    for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return t;
  };
  for (const auto& w : windows_)
    if (upper(w->Document()->pathname()) == upper(full)) {
      if (w->Child() != nullptr && frame_ != nullptr) frame_->activate(w->Child());
      return w->Document();
    }
  // Foreign drawings come in through their importers as new designs.
  int importtype = 0, importresult = 0;
  if (std::unique_ptr<CKMDoc> imported = ImportExchangeFile(full, &importtype, &importresult, true)) {
    auto adopted = std::make_unique<CDesignWindow>();
    if (!adopted->Adopt(frame_.get(), std::move(imported))) return nullptr;
    windows_.push_back(std::move(adopted));
    return windows_.back()->Document();
  }
  if (importresult != 0) return nullptr;
  auto window = std::make_unique<CDesignWindow>();
  if (!window->Open(frame_.get(), full)) return nullptr;
  CKMDoc* doc = window->Document();
  windows_.push_back(std::move(window));
  if (readonly) doc->SetReadOnly(true);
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
  doc->UpdateTitle(0, std::string());
  if (!doc->IsReadOnly() && doc->GetCoreKind() != 4) {
    std::string error;
    if (!doc->CreateLock(full, &error)) ShowAppMessageBox(error, qb::kBoxOk, qb::kNoWindow);
  }
  return doc;
}

CKMDoc* CKMApp::NewDocumentFile() {
  auto window = std::make_unique<CDesignWindow>();
  if (!window->New(frame_.get(), "Design" + std::to_string(++untitled_))) return nullptr;
  windows_.push_back(std::move(window));
  return windows_.back()->Document();
}

bool CKMApp::CloseDocument(CKMDoc* doc, bool ask) {
  for (auto it = windows_.begin(); it != windows_.end(); ++it)
    if ((*it)->Document() == doc) {
      if (ask && !doc->SaveModified()) return false;
      windows_.erase(it);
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

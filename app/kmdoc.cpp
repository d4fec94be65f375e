#include "app/kmdoc.h"

#include "app/filerules.h"
#include "app/webfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "app/cadview.h"
#include "app/corecalls.h"
#include "app/corestreams.h"
#include "app/desdoc.h"
#include "app/filelocks.h"
#include "app/kmapp.h"
#include "app/mainframe.h"
#include "app/mfgdoc.h"
#include "app/options.h"
#include "app/plothint.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/work.h"
#include "core/ws/tempdocs.h"
#include "core/ws/wslayout.h"
#include "core/ws/wsrestore.h"
#include "iface/docstreams.h"
#include "iface/documents.h"
#include "iface/dbrecords.h"
#include "iface/docvars.h"
#include "iface/appsettings.h"
#include "db/dbclient.h"
#include "ui/dialogs/verwarnsheet.h"
#include "ui/windows/doctabs.h"
#include "iface/mfgtooling.h"
#include "iface/selectionqueries.h"
#include "iface/files.h"
#include "iface/fold3d.h"
#include "iface/select3d.h"
#include "iface/frame.h"
#include "iface/printgraphics.h"
#include "iface/viewpaint.h"
#include "iface/viewsettings.h"
#include "iface/workspace.h"
#include "platform/base/codepage.h"
#include "platform/base/fileerrors.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/commondialogs.h"
#include "platform/qt/messagemap.h"

namespace {

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool samepath(const std::string& a, const std::string& b) { return upper(a) == upper(b); }

// Addresses of both schemes are read, not opened as files.
bool ishttp(const std::string& path) { return IsWebAddress(path); }

// The title's name part: cut before its last "-", dropping the blank
// before it; the whole title without "-".
std::string namepart(const std::string& title) {
  const size_t dash = title.rfind('-');
  if (dash == std::string::npos) return title;
  return title.substr(0, dash == 0 ? 0 : dash - 1);
}

std::string extensionofkind(int kind) {
  switch (kind) {
    case kKind3D: return str(22219);
    case kKindManufacturing: return str(22609);
    case kKindControl: return str(23949);
    default: return str(22298);
  }
}

// The save dialog of the application, or the plain one without it.
bool promptdesign(std::string* path, int* type, const std::string& proposed) {
  if (CKMApp* app = GetKMApp()) return app->PromptFileName(path, type, false, proposed);
  qb::desk::filedialogcall call;
  call.open = false;
  call.filename = proposed;
  call.defaultext = "QRD";
  const qb::desk::filedialogresult r = qb::desk::filedialog(call);
  if (!r.ok || r.paths.empty()) return false;
  *path = r.paths.front();
  *type = kFileTypeDesign;
  return true;
}

}  // namespace

namespace {

// The extensions of a file-dialog pattern list ("*.QRD;*.Q3D;..."), upper
// case, with the text files that stand beside them.
std::vector<std::string> extensionlist(uint32_t id) {
  std::vector<std::string> list;
  const std::string patterns = str(id);
  size_t start = 0;
  while (start <= patterns.size()) {
    size_t end = patterns.find(';', start);
    if (end == std::string::npos) end = patterns.size();
    std::string p = patterns.substr(start, end - start);
    while (!p.empty() && p.front() == '*') p.erase(0, 1);
    if (p.size() > 1 && p.front() == '.') list.push_back(upper(p));
    start = end + 1;
  }
  list.push_back(".TXT");
  return list;
}

// Where the listed extension of the name begins; npos when it has none.
// A pattern ending in ".*" (a numbered part file) takes one further
// extension behind it.
size_t listedextension(const std::string& name, const std::vector<std::string>& list) {
  const std::string u = upper(name);
  const size_t last = u.rfind('.');
  if (last == std::string::npos) return std::string::npos;
  for (const std::string& e : list) {
    if (e.size() > 2 && e.compare(e.size() - 2, 2, ".*") == 0) {
      const std::string base = e.substr(0, e.size() - 2);
      if (last >= base.size() && u.compare(last - base.size(), base.size(), base) == 0 &&
          u.find('.', last - base.size() + 1) == last)
        return last - base.size();
    } else if (u.compare(last, std::string::npos, e) == 0) {
      return last;
    }
  }
  return std::string::npos;
}

const std::vector<std::string>& designextensions() {
  static const std::vector<std::string> list = extensionlist(21607);
  return list;
}

const std::vector<std::string>& modelextensions() {
  static const std::vector<std::string> list = extensionlist(24853);
  return list;
}

}  // namespace

bool HasDesignExtension(const std::string& name) {
  return listedextension(name, designextensions()) != std::string::npos;
}

std::string StripDesignExtension(const std::string& name) {
  const size_t at = listedextension(name, designextensions());
  return at == std::string::npos ? name : name.substr(0, at);
}

std::string Strip3DExtension(const std::string& name) {
  const size_t at = listedextension(name, modelextensions());
  return at == std::string::npos ? name : name.substr(0, at);
}

std::string QuotedFileName(const std::string& path) { return "\"" + CKMDoc::FileNameOf(path) + "\""; }

std::string CKMDoc::FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string CKMDoc::FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void CKMDoc::SetAutoSaveDue(int minutes) {
  lastautosave_ = static_cast<int64_t>(std::time(nullptr)) - (static_cast<int64_t>(minutes) * 60 + 1);
}

const qb::desk::MessageMap* CKMDoc::classmap() {
  static const qb::desk::MessageEntry entries[] = {
      qb::desk::oncmd<&CKMDoc::OnFileSaveCommand>(57603),
      qb::desk::oncmd<&CKMDoc::OnFileSaveAsCommand>(57604),
      qb::desk::oncmd<&CKMDoc::OnFileSaveCopyAsCommand>(57611),
      qb::desk::onupdateui<&CKMDoc::OnUpdateSaveCopyAs>(57611),
      qb::desk::oncmd<&CKMDoc::OnFileCloseCommand>(57602),
  };
  static const qb::desk::MessageMap map{Document::classmap(), entries};
  return &map;
}

CKMDoc::CKMDoc() : handler_(std::make_unique<CMfcMessageHandler>()) {
  iinitdoc(&coredoc_);
  SetCoreKind(kKindDesign);
  InitWorkingFolder();
  if (GetKMApp() != nullptr) saveconfig_.Enable();
  ResetToolMemory();
}

void CKMDoc::ResetToolMemory() { ::ResetToolMemory(&toolmemory_, &coredoc_, GetUnitFactor()); }

void CKMDoc::InitWorkingFolder() {
  workingfolder_.clear();
  CLocalTempDir options;
  if (options.Load(kOptionSystemThenUser) != 0) return;
  std::error_code ec;
  if (options.GetBool("UseSystemTmpDir")) {
    const std::string folder = std::filesystem::temp_directory_path(ec).string();
    if (!ec && folder.size() <= 256) workingfolder_ = folder;
    return;
  }
  const std::string folder = options.GetText("LocalTempDir");
  if (!folder.empty() && std::filesystem::is_directory(folder, ec)) workingfolder_ = folder;
}

int CKMDoc::FileTypeOfWorkspaceType(int type) {
  static const int kFileTypes[] = {0, 10, 5, 7, 2, 3, 19, 14, 20, 27, 35, 54, 32, 61};
  return type >= 1 && type <= 14 ? kFileTypes[type - 1] : -1;
}

bool CKMDoc::SetFileTypeFromWorkspaceType(int type) {
  const int code = FileTypeOfWorkspaceType(type);
  if (code < 0) return false;
  filetype_ = code;
  return true;
}

bool CKMDoc::DetectFileType(int fd) {
  // The classifier looks at the first kilobyte and may change the buffer.
  char head[1501] = {};
  const ssize_t got = ::pread(fd, head, 1500, 0);
  ::lseek(fd, 0, SEEK_SET);
  if (got < 0) return false;
  return SetFileTypeFromWorkspaceType(igetwsptype(head));
}

CKMDoc::~CKMDoc() {
  ReleaseLock();
  RemoveEmbedFolder();
  if (coreview_ != nullptr) idestroyview(coreview_.get());
  // A design held as part of another document is not freed with it.
  if (coredoc_.docmode == 4) iinitdoc(&coredoc_);
  idestroydoc(&coredoc_);
}

void CKMDoc::ClearCoreRecord() {
  const int kind = GetCoreKind();
  idestroydoc(&coredoc_);
  iinitdoc(&coredoc_);
  SetCoreKind(kind);
}

zview_tag* CKMDoc::GetCoreView() {
  if (coreview_ == nullptr) {
    coreview_ = std::make_unique<zview_tag>();
    iinitview(coreview_.get());
    if (coredoc_.rootsection != nullptr) {
      zview_tag* view = coreview_.get();
      iinitdocview(&coredoc_, view);
      // Commands run here plot as a view of the document would.
      if (KindCode() == kKind3D) isetupcurrplot3d(&coredoc_, view);
      else isetupcurrplotsd(&coredoc_, view, 0);
      CStartupDefaultPlottingStyle style;
      if (style.Load(kOptionSystemThenUser, true) != 0) ShowText(LastOptionsErrorText(), kMessageError);
      isetplotstylebyname(&coredoc_, view, qb::fromutf8(style.GetText("Name")).c_str());
      clearmsg();
    }
  }
  return coreview_.get();
}

void CKMDoc::ShowText(const std::string& text, int kind) {
  if (!quiet_) handler_->ShowMessage(text, kind, qb::kNoWindow);
}

std::string CKMDoc::NamingFile(const std::string& path, const std::string& text) {
  if (path.empty()) return text;
  const size_t at = text.find("%1");
  if (at != std::string::npos) return text.substr(0, at) + path + text.substr(at + 2);
  return path + "\n" + text;
}

std::string CKMDoc::NamingOpenedFile(const std::string& text) const { return NamingFile(openingpath_, text); }

void CKMDoc::ReportSaveLoadException(const std::string& code, uint32_t prompt) {
  std::string text = str(prompt);
  // A file that ends before its records do was cut short: the user is told
  // so, not only that it failed.
  if (code.compare(0, 6, "UIFEOF") == 0 || code.compare(0, 6, "UFAINC") == 0)
    text += "\n" + qb::filecausetext(qb::kFileEndOfFile);
  ShowText(NamingOpenedFile(text), kMessageError);
}

std::string CKMDoc::SetAsideKnivesText() {
  if (icheckdoubleknives(&coredoc_) == 0) return std::string();
  zselection selection{};
  igetdoctypesel(&coredoc_, 99, &selection);
  if (selection.refs == nullptr) return std::string();
  std::string text(65536, '\0');
  std::string knives;
  if (igetseltext3(&coredoc_, GetCoreView(), &selection, text.data(), 65536) != 4) knives = text.c_str();
  iselect_clear(&coredoc_, GetCoreView(), &selection, nullptr);
  return qb::toutf8(knives);
}

int CKMDoc::RunDocCommand(const std::string& text, int* error) {
  int failed = 0;
  const bool ok = RunCommandLine(&coredoc_, GetCoreView(), text, &failed);
  if (error != nullptr) *error = failed;
  else if (!ok && !quiet_) {
    handler_->ShowMessage(str(21660) + text + "\n" + qb::toutf8(igeterrormsg(igetlasterror())), kMessageError,
                          qb::kNoWindow);
  }
  return ok ? 1 : 0;
}

float CKMDoc::GetUnitFactor() const { return coredoc_.unitscale > 0 ? coredoc_.unitscale : 1.0f; }

void CKMDoc::NotifyChanged(CKMPlotHint* hint) {
  updateallviews(nullptr, 0, hint);
  setmodified(true);
}

void CKMDoc::UpdateAllViewsWithHint(qb::desk::View* sender, bool twice) {
  for (qb::desk::View* v : views()) {
    auto* view = dynamic_cast<CKMView*>(v);
    if (view == nullptr) continue;
    // The whole picture: a repeated step may touch anything.
    CKMPlotHint hint(view);
    hint.GetHintRecord()->redrawall = 1;
    if (twice) view->onupdate(sender, 0, &hint);
    view->onupdate(sender, 0, &hint);
  }
}

// ---------------------------------------------------------------- names

std::string CKMDoc::MakeFileName(int mode) const {
  const std::string& t = title();
  if (mode == 1) {
    std::string name = t;
    if (coredoc_.docmode == 4 && name.find(':') != std::string::npos) name = name.substr(name.find(':') + 1);
    return StripDesignExtension(namepart(name));
  }
  std::string name;
  const std::string own = FileNameOf(qb::toutf8(coredoc_.docfilename));
  if (pathname().empty()) {
    const std::string start = coredoc_.docmode == 4 ? own : t;
    name = start.find('-') != std::string::npos ? namepart(start) : StripDesignExtension(start);
    if (coredoc_.docmode != 4) name += extensionofkind(KindCode());
  } else {
    const std::string part = namepart(t);
    if (HasDesignExtension(part)) return part;
    // Designs take the core document's own name; others the path's.
    name = coredoc_.docmode == kKindDesign && !own.empty() ? own : FileNameOf(pathname());
  }
  if (mode == 2) {
    name = StripDesignExtension(name);
    if (KindCode() == kKind3D) name = Strip3DExtension(name);
  }
  return name;
}

std::string DatabaseResourceName(const std::string& folder) {
  if (iIsDatabaseEnabled() == 0 || DB_VerifyConnection() != 0) return std::string();
  try {
    bool found = false;
    int id = 0;
    DB_ValidateResource(qb::fromutf8(folder).c_str(), &found, &id, false);
    if (!found) return std::string();
    ResourceDBEnt record;
    DB_InitResourceEnt(&record);
    record.resourceId = id;
    if (DB_GetResource(nullptr, &record) == 0) return std::string();
    return qb::toutf8(std::string(record.name, strnlen(record.name, sizeof record.name)));
  } catch (...) {
    // The title goes on with the folder itself.
    return std::string();
  }
}

void CKMDoc::UpdateTitle(int mode, const std::string& name) {
  // A document has one title however it is asked for: the file name of its
  // path (a one-up's new name means nothing to the layout's own title).
  (void)mode;
  std::string text;
  bool suffix = true;
  const std::string& path = pathname();
  std::string folder;
  if (path.empty()) {
    text = name.empty() ? namepart(title()) : name;
    if (name.empty() && title().find(" - ") == std::string::npos) text = title();
  } else {
    folder = FolderOf(path);
    const std::string file = FileNameOf(path);
    if (filetype_ != kFileTypeNative) {
      text = file;
      suffix = false;
    } else if (KindCode() == kKind3D) {
      // A model read from another format keeps its whole name, unmarked.
      text = StripDesignExtension(file);
      suffix = text != file;
    } else {
      const size_t dot = file.rfind('.');
      text = dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
    }
  }
  if (GetCadApp() != nullptr && GetCadApp()->UpperCaseFileNames()) text = upper(text);
  text += " -";
  if (suffix) {
    std::string ext = extensionofkind(KindCode()).substr(1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    text += " " + ext;
  }
  // A folder the database knows as a resource is shown by its name.
  if (!folder.empty()) {
    const std::string resource = DatabaseResourceName(folder);
    text += resource.empty() ? " " + folder : " @" + resource;
  }
  if (readonly_) text += " " + str(18470);
  settitle(text);
  for (qb::desk::View* v : views())
    if (qb::desk::FrameWindow* f = v->parentframe()) {
      f->setframetitle(text);
      f->onupdateframetitle();
      if (auto* child = dynamic_cast<qb::desk::MdiChild*>(f))
        if (child->mdiframe() != nullptr) child->mdiframe()->onupdateframetitle();
    }
}

void CKMDoc::SetPathName(const std::string& path, bool addtomru) {
  std::string full = path;
  if (!ishttp(path) && !path.empty()) {
    std::error_code ec;
    const auto abs = std::filesystem::absolute(path, ec);
    if (!ec) full = abs.lexically_normal().string();
  }
  if (!samepath(full, pathname())) ReleaseLock();
  setpathname(full);
  settitle(FileNameOf(full));
  if (addtomru && !full.empty() && !ishttp(full)) {
    if (auto* app = dynamic_cast<CKMApp*>(GetCadApp())) app->AddToRecentFileList(full);
    // The window's tab shows the new name.
    if (CMainFrame* main = CMainFrame::Get())
      if (qb::ui::CProjectsBar* tabs = main->GetProjectsBar()) tabs->UpdateDocumentTabs(this);
  }
}

void CKMDoc::AssignPath(const std::string& path) {
  SetPathName(path, false);
  UpdateTitle(0, std::string());
  pathassigned_ = true;
  isetfilename(&coredoc_, qb::fromutf8(MakeFileName(0)).c_str());
}

// ---------------------------------------------------------------- locks

bool CKMDoc::CreateLock(const std::string& path, std::string* error) {
  ReleaseLock();
  if (path.empty()) return true;
  qb::lockrecord record;
  FillLockForCurrentUser(&record);
  std::string detail;
  if (lock_.take(path, record, &detail)) return true;
  if (error != nullptr) *error = str(18462) + " - " + detail;
  return false;
}

bool CKMDoc::RelockAfterSaveAs() {
  ReleaseLock();
  std::string error;
  if (!CreateLock(pathname(), &error)) {
    if (!quiet_) ShowAppMessageBox(error, qb::kBoxOk, qb::kNoWindow);
    return false;
  }
  if (readonly_) {
    readonly_ = false;
    UpdateTitle(0, std::string());
  }
  return true;
}

// ---------------------------------------------------------------- life

bool CKMDoc::OnNewDocument() {
  if (title().empty()) settitle(str(61443) + "1");
  if (!inewdocument(&coredoc_, qb::fromutf8(title()).c_str())) {
    if (!quiet_) ShowErrorBox(std::string(), true);
    return false;
  }
  coredoc_.loaded = 1;
  UpdateTitle(0, std::string());
  isetfilename(&coredoc_, qb::fromutf8(MakeFileName(0)).c_str());
  currentlayer_ = 0;
  // A new design takes the program's unit.
  float x = coredoc_.unitscale > 0 ? coredoc_.unitscale : 1.0f;
  if (CCadApp* app = GetCadApp()) {
    unitsandformats units;
    app->TransferUnitsFormat(&units, 1);
    if (units.factor > 0) x = units.factor;
  }
  coredoc_.unitscale = x;
  coredoc_.pointtol = 0.005f / x;
  isetitextvar(&coredoc_, "UNI$", x - 1.0f <= 0.005f ? "M" : "I");
  filetype_ = kFileTypeNative;
  return true;
}

bool CKMDoc::LoadFile(int fd, const std::string& path) {
  const std::string name = qb::fromutf8(path);
  const int model3d = i3DImportFileType(name.c_str());
  bool known = true;
  if (model3d != 0) filetype_ = model3d == 31 ? 30 : model3d;
  else known = DetectFileType(fd);
  // Drawings and 3D models come in through their importers, not here.
  const int t = filetype_;
  if (!known || t == 2 || t == 7 || t == 14 || t == 19 || t == 30 || (t >= 38 && t <= 43) || t == 45 ||
      (t >= 57 && t <= 62)) {
    if (!samepath(savepath_, path) && !savepath_.empty()) filetype_ = savetype_;
    clearmsg();
    ShowText(NamingOpenedFile(str(61697)), kMessageError);
    return false;
  }
  // A design's embedded files are unpacked beside it while it is open.
  if (KindCode() == kKindDesign) MakeEmbedFolder(std::string());
  const std::string embeds = qb::fromutf8(embedfolder_);
  const zfileiofns_tag* table = UseFileStream(fd);
  isetfileiofns(table);
  char text[kRestoreTextSize + 1] = {};
  int status = 0;
  int16_t failcode = 0, version = 0;
  int skipped = 0;
  zwsskipped kinds[kWsMaxSkipped] = {};
  const int r = irestore(table, name.c_str(), nullptr, &coredoc_, nullptr, nullptr, nullptr, 1, text, &status,
                         &failcode, &version, &skipped, kinds, 0, embeds.empty() ? nullptr : embeds.c_str(), 0, nullptr);
  ClearCoreStreams();
  isetfileiofns(nullptr);
  if (!savepath_.empty() && !samepath(savepath_, path)) filetype_ = savetype_;
  restorestatus_ = status;
  // A folder that received nothing is given up at once; a failed load
  // leaves none behind.
  if (r == 0 || !EmbedFolderHasFiles()) RemoveEmbedFolder();
  if (r != 0) {
    // What the restore put right or left out.
    static const uint32_t kStatusTexts[] = {26855, 26857, 18261, 18262, 18263};
    std::string shown;
    if (status >= 8 && status <= 12) {
      const std::string format = str(kStatusTexts[status - 8]);
      const size_t at = format.find("%s");
      shown = at == std::string::npos ? format : format.substr(0, at) + qb::toutf8(text) + format.substr(at + 2);
    } else if (r == 2) {
      // Records of kinds this release does not know were left out: the
      // user is told which, with both versions.
      if (!quiet_) {
        zverwarnattr_tag attrs[kWsMaxSkipped] = {};
        const int count = std::max(0, std::min(skipped, kWsMaxSkipped));
        for (int k = 0; k < count; ++k) {
          attrs[k].id = kinds[k].code;
          attrs[k].count = kinds[k].count;
          std::memcpy(attrs[k].description, kinds[k].name, sizeof attrs[k].description);
          attrs[k].description[sizeof attrs[k].description - 1] = '\0';
        }
        ShowVersionWarning(1, version, count, attrs, status, text);
      }
    } else if (status == 4) {
      shown = str(23719);
    } else if (status == 7) {
      shown = str(26856);
    }
    if (!shown.empty()) ShowText(shown, kMessageWarning);
    return true;
  }
  const std::string code(text, strnlen(text, 6));
  if (code == "NICODW") {
    std::string shown = str(23662);
    if (version > 0) {
      char saved[512], code[128];
      std::snprintf(saved, sizeof saved, str(23666).c_str(), str(22907).c_str(), version / 100.0);
      std::snprintf(code, sizeof code, str(23674).c_str(), static_cast<int>(failcode));
      shown += "\n" + std::string(saved) + "\n" + code;
    }
    ShowText(NamingOpenedFile(shown + ":" + str(23673)), kMessageWarning);
  } else if (code == "UWSPCE") {
    ShowText(NamingOpenedFile(str(18533)), kMessageError);
  } else if (code == "CICODE") {
    ShowText(NamingOpenedFile(str(23673)), kMessageError);
  } else {
    ReportSaveLoadException(code, 61697);
  }
  return false;
}

bool CKMDoc::OpenUrl(const std::string& address) {
  std::string body;
  const int r = FetchWebFile(address, &body);
  if (r != 0) {
    ShowText(NamingOpenedFile(str(61697) + "\n" + qb::filecausetext(qb::filecausefromerrno(-r))), kMessageError);
    return false;
  }
  setmodified(true);
  bool ok = true;
  if (!body.empty()) {
    const int fd = WebBodyDescriptor(body);
    if (fd < 0) {
      ShowText(NamingOpenedFile(str(61697)), kMessageError);
      return false;
    }
    ok = LoadFile(fd, address);
    ::close(fd);
  }
  if (!ok) {
    ClearCoreRecord();
    return false;
  }
  if (coredoc_.rootsection == nullptr) {
    ShowText(NamingOpenedFile(str(23671)), kMessageError);
    return false;
  }
  coredoc_.loaded = 1;
  if (coreview_ != nullptr) irebinddocview(&coredoc_, coreview_.get());
  RunDocCommand("restore " + QuotedFileName(address) + " update", nullptr);
  setmodified(false);
  readonly_ = true;
  return AfterLoad(address);
}

bool CKMDoc::OnOpenDocument(const std::string& path) {
  if (!CanOpen(path)) return false;
  struct opening {
    std::string& held;
    opening(std::string& h, const std::string& p) : held(h) { held = p; }
    ~opening() { held.clear(); }
  } named(openingpath_, path);
  if (ishttp(path)) return OpenUrl(path);
  const std::string local = qb::toutf8(qb::fromutf8(path));
  const int fd = ::open(local.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ShowText(NamingOpenedFile(str(61697) + "\n" + qb::filecausetext(qb::filecausefromerrno(errno))), kMessageError);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    ShowText(NamingOpenedFile(str(61697)), kMessageError);
    return false;
  }
  const bool empty = st.st_size == 0;
  bool ok = empty || LoadFile(fd, path);
  ::close(fd);
  if (!ok) {
    // Nothing half loaded stays behind.
    ClearCoreRecord();
    return false;
  }
  if (coredoc_.rootsection == nullptr) {
    // Only a file with nothing in it is the empty file the text speaks of;
    // one that held something the restore could not make a design of is
    // a failed open.
    if (empty) ShowText(NamingOpenedFile(str(23671)), kMessageError);
    else ReportSaveLoadException("UIFEOF", 61697);
    ClearCoreRecord();
    return false;
  }
  coredoc_.loaded = 1;
  if (coreview_ != nullptr) irebinddocview(&coredoc_, coreview_.get());
  RunDocCommand("restore " + QuotedFileName(path) + " update", nullptr);
  return AfterLoad(path);
}

bool CKMDoc::AfterLoad(const std::string& path) {
  char units[4097] = {};
  float factor = 1.0f;
  CCadApp* app = GetCadApp();
  unitsandformats appunits;
  if (app != nullptr) app->TransferUnitsFormat(&appunits, 1);
  if (igetitextvar(&coredoc_, "UNI$", units) == 0) {
    factor = app != nullptr ? appunits.factor : coredoc_.unitscale > 0 ? coredoc_.unitscale : 1.0f;
    isetitextvar(&coredoc_, "UNI$", factor - 1.0f <= 0.005f ? "M" : "I");
  } else {
    factor = (units[0] == 'I' || units[0] == 'i') && units[1] == '\0' ? 25.4f : 1.0f;
  }
  coredoc_.unitscale = factor;
  // The program works in the units of the design last opened; a design made
  // by an import or as a copy is no design the user opened.
  const auto* design = dynamic_cast<const CDesDoc*>(this);
  const bool madebycopy = design != nullptr && design->IsMadeByCopy();
  if (app != nullptr && appunits.factor != factor && !madebycopy) {
    appunits.factor = factor;
    app->TransferUnitsFormat(&appunits, 0);
    app->PushUnitFormats();
  }
  coredoc_.pointtol = 0.005f / factor;
  currentlayer_ = 0;
  float curol = 0.0f;
  if (icheckvarexists(&coredoc_, "CUROL") != 0 && igetirealvar(&coredoc_, "CUROL", &curol) != 0) {
    const int highest = getoverlaycount(&coredoc_);
    if (curol < 0.0f || curol > static_cast<float>(highest)) {
      int first = 0;
      for (int n = 0; n <= highest; ++n)
        if (findoverlaysec(&coredoc_, n) != nullptr) {
          first = n;
          break;
        }
      curol = static_cast<float>(first);
      isetirealvar(&coredoc_, "CUROL", curol);
    }
    currentlayer_ = static_cast<int>(curol);
  }
  // The current print item: the stored one while it exists, else the first.
  float citem = 0.0f;
  if (icheckvarexists(&coredoc_, "TYPES.CITEM") != 0 && igetirealvar(&coredoc_, "TYPES.CITEM", &citem) != 0) {
    zprintitem* items = nullptr;
    igetprintitems(&coredoc_, &items);
    int id = static_cast<int>(citem);
    if (items != nullptr && ifindprintitemid(items, id) == nullptr) id = items->id;
    idelpritem(&items);
    isetcurrentprintitemid(&coredoc_, id);
  } else {
    coredoc_.curprintitem = 0;
  }
  clearmsg();
  ResetToolMemory();
  isetfilename(&coredoc_, qb::fromutf8(path).c_str());
  return true;
}

bool CKMDoc::OnSaveDocument(const std::string& path) {
  saveconfig_.SetHandler(handler_.get());
  saveconfig_.Refresh();
  const std::string target = qb::toutf8(qb::fromutf8(path));
  // The file is written in a fresh folder beside the target and then takes
  // its place; it has the target's own name there, since a design file
  // records the name it is written under.
  const std::string folder = FolderOf(target) + "." + FileNameOf(target) + ".saving-" + std::to_string(getpid());
  const std::string temp = folder + "/" + FileNameOf(target);
  char kept[sizeof coredoc_.docfilename];
  std::memcpy(kept, coredoc_.docfilename, sizeof kept);
  const bool madefolder = ::mkdir(folder.c_str(), 0700) == 0;
  // Made empty first: the core finds an existing name at once, where a
  // missing one is looked for through the whole folder.
  const int made = madefolder ? ::open(temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644) : -1;
  if (made >= 0) ::close(made);
  isetfilename(&coredoc_, qb::fromutf8(temp).c_str());
  int failed = 0;
  std::string command = "SAVE";
  if (KindCode() == kKindDesign && EmbedFolderHasFiles()) command += " REEMBED \"" + embedfolder_ + "\"";
  // The drawing exchange file is written by the core's own DXF writer;
  // embedded designs have no place in it.
  if (savetype_ == kFileTypeDxf) command = "SAVE DXF";
  if (!madefolder) {
    // Something stands at the folder's name: it is not written into.
    failed = 1;
  } else if (IsOldFormatSaveType(savetype_)) {
    oldformattarget_ = temp;
    failed = SaveOldFormat() ? 0 : 1;
    oldformattarget_.clear();
    command.clear();
  } else {
    RunDocCommand(command, &failed);
  }
  std::memcpy(coredoc_.docfilename, kept, sizeof kept);
  bool ok = failed == 0;
  const std::string failure = ok ? std::string() : !madefolder ? std::string("UFAOPN") : std::string(gwork->messagecode, 6);
  if (!ok) {
    if (!quiet_ && !command.empty())
      handler_->ShowMessage(str(21660) + command + "\n" +
                                qb::toutf8(igeterrormsg(madefolder ? igetlasterror() : failure.c_str())),
                            kMessageError, qb::kNoWindow);
  } else if (!madefolder || ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
  }
  if (madefolder) {
    // The folder is this save's own, with whatever a writer put beside the
    // file: none of it outlives the save.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  if (!ok) {
    ReportSaveLoadException(failure, 61698);
    return false;
  }
  if (!savingcopy_ && coredoc_.docmode != 4) {
    // Folded models made from this design follow it to its new name.
    if (coredoc_.docmode == kKindDesign)
      UpdateEmbeddedNamesIn3D(std::string(kept, strnlen(kept, sizeof kept)), qb::fromutf8(path));
    isetfilename(&coredoc_, qb::fromutf8(path).c_str());
  }
  setmodified(false);
  return true;
}

std::vector<CKMDoc*> CKMDoc::OpenFoldedDocuments() {
  std::vector<CKMDoc*> all, folded;
  if (CKMApp* app = GetKMApp()) app->CollectOpenDocuments(&all);
  for (CKMDoc* doc : all)
    if (doc->KindCode() == kKind3D) folded.push_back(doc);
  return folded;
}

void CKMDoc::UpdateEmbeddedNamesIn3D(const std::string& oldname, const std::string& newpath) {
  if (oldname.empty()) return;
  for (CKMDoc* doc : OpenFoldedDocuments())
    if (iCompareEmbedNames(doc->GetZDoc(), oldname.c_str()) != 0)
      iUpdateEmbedNames(doc->GetZDoc(), oldname.c_str(), newpath.c_str());
  clearmsg();
}

std::vector<std::pair<CKMDoc*, std::string>> CKMDoc::RenameUnsavedDesignIn3D(const std::string& path) {
  std::vector<std::pair<CKMDoc*, std::string>> renamed;
  // Only a design that has never had a folder is known to the folded
  // models by its bare name.
  const std::string own(coredoc_.docfilename, strnlen(coredoc_.docfilename, sizeof coredoc_.docfilename));
  if (own.empty() || own.find_first_of("/\\:") != std::string::npos) return renamed;
  const std::string corepath = qb::fromutf8(path);
  for (CKMDoc* doc : OpenFoldedDocuments()) {
    zdoc_tag* folded = doc->GetZDoc();
    const int count = iget3dNumberEmbed(folded);
    for (int k = 1; k <= count; ++k) {
      char name[261] = {};
      iget3dEmbedDesign(folded, k, name);
      if (name[0] != '\0' && samepath(FileNameOf(qb::toutf8(name)), FileNameOf(qb::toutf8(own)))) {
        iUpdate3dEmbedName(folded, name, corepath.c_str());
        renamed.emplace_back(doc, name);
      }
    }
  }
  clearmsg();
  return renamed;
}

bool CKMDoc::DoSave(const std::string& path, bool replace) {
  PrepareSave();
  if (pathname().empty() && path.empty() && replace) {
    SetPathName(MakeFileName(0), false);
    if (!FileSaveAs(std::string())) {
      setpathname(std::string());
      return false;
    }
    return true;
  }
  const std::string where = path.empty() ? pathname() : path;
  // A design held inside another document keeps its double knives as cuts
  // in the file, as type 99 again in memory.
  const std::string knives = coredoc_.docmode == 4 ? SetAsideKnivesText() : std::string();
  if (!knives.empty()) RunDocCommand("change " + knives + " TO TYPE 1", nullptr);
  // The save goes on whether or not the core could keep them.
  if (preview_ != nullptr && KindCode() == kKindDesign)
    isavefoldanglesindes(preview_->GetZDoc(), preview_->GetActiveCoreView());
  const bool saved = OnSaveDocument(where);
  if (!knives.empty()) RunDocCommand("change " + knives + " TO TYPE 99", nullptr);
  if (!saved) return false;
  if (replace) {
    if (coredoc_.docmode != 4) isetfilename(&coredoc_, qb::fromutf8(where).c_str());
    filetype_ = kFileTypeNative;
    SetPathName(where, true);
    if (coredoc_.docmode == 4) {
      setpathname(std::string());
      UpdateTitle(0, FileNameOf(qb::toutf8(coredoc_.docfilename)));
    } else {
      UpdateTitle(0, std::string());
    }
  }
  return true;
}

bool CKMDoc::FileSave() {
  savetype_ = kFileTypeNative;
  if (pathname().empty() || ishttp(pathname()) || filetype_ != kFileTypeNative) return FileSaveAs(std::string());
  if (readonly_) {
    ShowText(str(18497), kMessageError);
    return false;
  }
  if (!samepath(MakeFileName(0), FileNameOf(pathname()))) return FileSaveAs(std::string());
  if (KindCode() == kKindDesign && !ConfirmReportFileNumbers()) return false;
  if (!ConfirmAuthorisedRevision()) return false;
  if (pathassigned_) SetSavePath(savetype_, pathname());
  return DoSave(pathname(), true);
}

bool CKMDoc::ConfirmReportFileNumbers() {
  const int n = icheckreportfilenumbers(&coredoc_);
  if (n <= 0) return true;
  const std::string text = str(24020 + static_cast<uint32_t>(n));
  if (dynamic_cast<CMfcMessageHandler*>(handler_.get()) != nullptr)
    return ShowMessageBox(text, str(24027), qb::kBoxOkCancel | qb::kBoxIconWarning, qb::kNoWindow) == qb::kAnswerOk;
  handler_->ShowMessage(str(24027) + ":" + text, kMessageError, qb::kNoWindow);
  return false;
}

bool CKMDoc::ConfirmAuthorisedRevision() {
  iIDBInitVars(&coredoc_, 0);
  zidbrevision revision{};
  if (iIDBGetRevisionEnt(&coredoc_, &revision) == 0 || revision.authr[0] == '\0') {
    clearmsg();
    return true;
  }
  if (dynamic_cast<CMfcMessageHandler*>(handler_.get()) != nullptr)
    return ShowAppMessageBox(str(23472), qb::kBoxYesNo | qb::kBoxIconWarning, qb::kNoWindow) == qb::kAnswerYes;
  handler_->ShowMessage(str(23472), kMessageWarning, qb::kNoWindow);
  return false;
}

bool CKMDoc::FileSaveAs(const std::string& name) {
  if (KindCode() == kKindDesign && !ConfirmReportFileNumbers()) return false;
  std::string path = name;
  int type = kFileTypeDesign;
  if (path.empty()) {
    std::string proposed = MakeFileName(2);
    if (coredoc_.docmode == 4 && proposed.find(':') != std::string::npos) proposed = proposed.substr(proposed.find(':') + 1);
    if (!promptdesign(&path, &type, proposed)) return false;
  }
  return SaveAsTarget(path, type);
}

bool CKMDoc::SaveAsTarget(const std::string& path, int type) { return MaySaveAs(path) && SaveUnderName(path, type, true); }

bool CKMDoc::MaySaveAs(const std::string& path) {
  qb::lockrecord holder;
  bool locked = false;
  std::string error;
  if (!TestFileLock(path, &holder, &locked, &error)) {
    if (!quiet_) ShowAppMessageBox(error, qb::kBoxOk, qb::kNoWindow);
  } else if (locked && !IsOwnLock(holder)) {
    CFileInUseDlg dialog(kLockSavingAs, path, holder);
    dialog.domodal();
    return false;
  }
  return true;
}

bool CKMDoc::SaveUnderName(const std::string& path, int type, bool relock) {
  // A write that fails leaves the document as it was: its save name and
  // type, and the folded models that were told the new name.
  const int oldtype = savetype_;
  const std::string oldpath = savepath_;
  SetSavePath(type, path);
  std::vector<std::pair<CKMDoc*, std::string>> renamed;
  if (KindCode() == kKindDesign) renamed = RenameUnsavedDesignIn3D(path);
  // A design saved under a new name is a new revision: dated today, and
  // the old date back when the save fails.
  char olddate[4097] = {};
  const bool redated = !pathname().empty() && !ishttp(path) && filetype_ == kFileTypeNative &&
                       (KindCode() == kKindDesign || KindCode() == kKindManufacturing) &&
                       icheckvarexists(&coredoc_, "DBREC.RVDAT$") != 0 &&
                       igetitextvar(&coredoc_, "DBREC.RVDAT$", olddate) != 0;
  if (redated) iIDBResetCurrentRevisionDate(&coredoc_);
  if (!DoSave(path, true)) {
    if (redated) isetitextvar(&coredoc_, "DBREC.RVDAT$", olddate);
    SetSavePath(oldtype, oldpath);
    const std::string corepath = qb::fromutf8(path);
    for (const auto& [folded, name] : renamed) iUpdate3dEmbedName(folded->GetZDoc(), corepath.c_str(), name.c_str());
    clearmsg();
    return false;
  }
  if (relock) RelockAfterSaveAs();
  return true;
}

std::string CKMDoc::SaveCopyToTemp() {
  if (workingfolder_.empty()) return std::string();
  std::string name = workingfolder_ + "/TMPXXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return std::string();
  ::close(fd);
  DefineSaveVariables(this);
  const bool modified = this->modified();
  const int filetype = filetype_;
  const int savetype = savetype_;
  savetype_ = kFileTypeNative;
  savingcopy_ = true;
  const bool ok = DoSave(name, false);
  DeleteSaveVariables(this);
  savingcopy_ = false;
  filetype_ = filetype;
  savetype_ = savetype;
  setmodified(modified);
  if (ok) return name;
  ::unlink(name.c_str());
  return std::string();
}

bool CKMDoc::WriteExportFile(int type, const std::string& path) {
  const bool modified = this->modified();
  const int savetype = savetype_;
  const std::string savepath = savepath_;
  savetype_ = type;
  savepath_ = path;
  savingcopy_ = true;
  const bool ok = OnSaveDocument(path);
  savingcopy_ = false;
  savetype_ = savetype;
  savepath_ = savepath;
  setmodified(modified);
  return ok;
}

bool CKMDoc::OnFileSaveCopyAs() {
  const std::string temp = SaveCopyToTemp();
  if (temp.empty()) return false;
  // The copy is a document of its own, read back from the temporary file
  // and saved where the user says.
  bool saved = false;
  {
    // Of the source's own family, so that it loads and saves as the source does.
    std::unique_ptr<CDesDoc> copy;
    if (KindCode() == kKindManufacturing || KindCode() == kKindControl) copy = std::make_unique<CMfgDoc>();
    else copy = std::make_unique<CDesDoc>();
    copy->SetMadeByCopy(true);
    copy->SetQuiet(true);
    if (copy->OnOpenDocument(temp)) {
      if (!pathname().empty()) copy->SetPathName(pathname(), false);
      copy->settitle(title());
      copy->SetQuiet(false);
      saved = copy->FileSaveAs(std::string());
    }
  }
  ::unlink(temp.c_str());
  return saved;
}

bool CKMDoc::SaveModified() {
  for (qb::desk::View* v : views())
    if (auto* kv = dynamic_cast<CKMView*>(v)) kv->SelectNullTool();
  if (coredoc_.docmode == 4) return true;
  // Nothing changed, nothing to lose: a file of another format opened and
  // left as it was is not offered for saving either.
  if (!modified()) return true;
  auto askfor = [&](const std::string& name) {
    std::string prompt = str(61699);
    const size_t at = prompt.find("%1");
    if (at != std::string::npos) prompt.replace(at, 2, name);
    return ShowAppMessageBox(prompt, qb::kBoxYesNoCancel | qb::kBoxIconWarning, qb::kNoWindow);
  };
  auto ask = [&](int mode) { return askfor(MakeFileName(mode)); };
  if (filetype_ != kFileTypeNative) {
    // Named by its path, extension and all, as a design is: a drawing is
    // told apart from a design of the same name.
    const int answer = askfor(pathname().empty() ? MakeFileName(2) : pathname());
    if (answer == qb::kAnswerCancel) return false;
    if (answer == qb::kAnswerNo) return true;
    return FileSaveAs(std::string());
  }
  // A folded model shown for its design is never offered for saving (its
  // fold angles go back to the design); its own override answers for it. A
  // folded model opened from its own file would lose its changes without a
  // word, so it is asked about like any other document.
  if (readonly_) {
    const int answer = ask(0);
    if (answer == qb::kAnswerCancel) return false;
    if (answer == qb::kAnswerYes) {
      ShowText(str(18497), kMessageError);
      return false;
    }
    setmodified(false);
    return true;
  }
  // The framework names a document by its path, or by its title while it
  // has none.
  const int answer = askfor(pathname().empty() ? title() : pathname());
  if (answer == qb::kAnswerCancel) return false;
  if (answer == qb::kAnswerNo) return true;
  return FileSave();
}

void CKMDoc::OnCloseDocument() { ReleaseLock(); }

void CKMDoc::OnFileCloseCommand() {
  CMainFrame* main = CMainFrame::Get();
  if (main != nullptr && SaveModified()) main->postmessage(kMsgCloseDocument, 0, reinterpret_cast<intptr_t>(this));
}

void CKMDoc::OnUpdateSaveCopyAs(qb::desk::CommandUI& ui) { ui.enable(coredoc_.docmode != 4); }

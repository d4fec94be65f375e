#include "3d/frontend/renderingdlgs.h"

#include <QString>
#include <algorithm>

#include "3d/frontend/doc3d.h"
#include "3d/frontend/view3d.h"
#include "3d/frontend/viewmodepanel.h"
#include "app/corecalls.h"
#include "app/designwindow.h"
#include "app/kmapp.h"
#include "app/mainframe.h"
#include "core/lang/message.h"
#include "defaults/catalogue/display.h"
#include "iface/display3d.h"
#include "iface/state3d.h"
#include "platform/base/codepage.h"
#include "platform/qt/controls.h"
#include "ui/common/util/filepaths.h"

namespace {

constexpr uint32_t kDirect3D = 2426;
constexpr uint32_t kOpenGL = 2427;
constexpr uint32_t kBitmaps = 7125;
constexpr uint32_t kDocumentList = 1002;

std::function<std::vector<C3DDoc*>()> gdocshook;

bool samename(const std::string& a, const std::string& b) {
  return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

bool C3DRenderingOptionsDlg::oninitdialog() {
  checkdlgbutton(kDirect3D, engine == 0 ? qb::kChecked : qb::kUnchecked);
  checkdlgbutton(kOpenGL, engine == 0 ? qb::kUnchecked : qb::kChecked);
  checkdlgbutton(kBitmaps, openGLBitmaps ? qb::kChecked : qb::kUnchecked);
  return true;
}

void C3DRenderingOptionsDlg::readcontrols() {
  engine = isdlgbuttonchecked(kDirect3D) == qb::kChecked ? 0 : 1;
  openGLBitmaps = isdlgbuttonchecked(kBitmaps) == qb::kChecked;
}

bool C3DRenderingOptionsDlg::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  const uint32_t code = static_cast<uint32_t>((wparam >> 16) & 0xFFFF);
  if ((id == kDirect3D || id == kOpenGL || id == kBitmaps) && code == qb::kNotifyButtonClicked) {
    if (id != kBitmaps) {
      checkdlgbutton(kDirect3D, id == kDirect3D ? qb::kChecked : qb::kUnchecked);
      checkdlgbutton(kOpenGL, id == kOpenGL ? qb::kChecked : qb::kUnchecked);
    }
    readcontrols();
    return true;
  }
  return qb::desk::Dialog::oncommand(wparam, lparam);
}

void C3DRenderingOptionsDlg::onok() {
  readcontrols();
  enddialog(qb::kAnswerOk);
}

void RunRenderingOptions(qb::desk::Window* parent) {
  CDirect3DOpenGL options(nullptr, "");
  // Without the stored choice there is nothing to offer: a choice made
  // over factory values would be saved as if it were the user's.
  if (options.Load(kDefaultsSystemThenUser) != 0) {
    ShowErrorBox(DefaultsErrorText(), false);
    return;
  }
  C3DRenderingOptionsDlg dialog(parent);
  dialog.engine = std::clamp(options.GetInt("Rendering3D") - 1, 0, 1);
  dialog.openGLBitmaps = options.GetBool("UseOpenGLforBitmaps");
  const int engine = dialog.engine;
  const bool bitmaps = dialog.openGLBitmaps;
  // However the dialog ends, a picture held for a drag no longer stands
  // for the view once it has been over it.
  if (dialog.DoModal() != qb::kAnswerOk || (dialog.engine == engine && dialog.openGLBitmaps == bitmaps)) {
    iClear3DBitmapDrag();
    return;
  }
  options.SetNumber("Rendering3D", dialog.engine + 1);
  options.SetNumber("UseOpenGLforBitmaps", dialog.openGLBitmaps ? 1 : 0);
  options.MarkModifiedAndSave();
  iSetUseOpenGL(dialog.engine);
  iSetUseOpenGLbitmaps(dialog.openGLBitmaps ? 1 : 0);
  iClear3DBitmapDrag();
  clearmsg();
  // The 3D view on top is drawn again by the engine just chosen, and the
  // quality button shows what the card now allows of the view's settings.
  if (CKMView* v = GetActiveKMView(); v != nullptr && v->exists() && v->Is3DView()) {
    v->invalidate(true);
    if (zdoc_tag* z = v->GetZDoc()) {
      int cap1 = 0, cap2 = 0, samples = 0;
      iGetHardwareSupport(z, &cap1, &cap2, &samples);
      const int level = qualitylevelof(std::min(iMax3dGraphicRes(z), iGet3DGraphicRes(z)),
                                       std::min(samples, iGetSmoothEdges(z)));
      clearmsg();
      if (auto* doc = dynamic_cast<C3DDoc*>(v->GetDocument())) doc->qualitylevel = level;
      C3DView::ShowQualityLevel(level);
    }
  }
}

std::vector<C3DDoc*> Open3DDocuments() {
  if (gdocshook) return gdocshook();
  std::vector<C3DDoc*> out;
  if (CKMApp* app = GetKMApp())
    for (const auto& w : app->OpenWindows())
      if (auto* d = dynamic_cast<C3DDoc*>(w->Document())) out.push_back(d);
  return out;
}

void SetOpen3DDocumentsHook(std::function<std::vector<C3DDoc*>()> hook) { gdocshook = std::move(hook); }

std::string Document3DName(const C3DDoc* doc) {
  if (doc == nullptr) return std::string();
  if (!doc->pathname().empty()) return doc->pathname();
  return doc->MakeFileName(0);
}

std::string CoreFileName(C3DDoc* doc) {
  if (doc == nullptr) return std::string();
  return qb::toutf8(doc->GetZDoc()->docfilename);
}

std::vector<C3DDoc*> AddTargets(C3DDoc* self) {
  std::vector<C3DDoc*> out;
  const std::string own = CoreFileName(self);
  for (C3DDoc* d : Open3DDocuments())
    if (d != self && !samename(CoreFileName(d), own)) out.push_back(d);
  return out;
}

C3DDoc* FindOpen3DDocument(const std::string& name) {
  for (C3DDoc* d : Open3DDocuments())
    if (samename(Document3DName(d), name)) return d;
  return nullptr;
}

void ActivateDocumentFrame(C3DDoc* doc) {
  CMainFrame* frame = CMainFrame::Get();
  CKMApp* app = GetKMApp();
  if (frame == nullptr || app == nullptr) return;
  for (const auto& w : app->OpenWindows())
    if (w->Document() == doc && w->Child() != nullptr) frame->activate(w->Child());
}

z3daddrec* FoldedSourceOf(C3DDoc* doc) {
  // The core takes the document the folded designs come from through its
  // add record's type.
  return doc != nullptr ? reinterpret_cast<z3daddrec*>(doc->GetZDoc()) : nullptr;
}

std::string NameAndFolderText(const std::string& path) {
  return GetFileNamePart(path) + " - " + GetFolderPart(path);
}

bool CAddToOpen3DDlg::oninitdialog() {
  CollectNames();
  FillList();
  return true;
}

void CAddToOpen3DDlg::CollectNames() {
  names.clear();
  for (C3DDoc* d : Open3DDocuments()) names.push_back(Document3DName(d));
}

const std::string* CAddToOpen3DDlg::FindName(const std::string& name) const {
  for (const std::string& n : names)
    if (samename(n, name)) return &n;
  return nullptr;
}

void CAddToOpen3DDlg::FillList() {
  auto* list = dynamic_cast<qb::desk::ListBox*>(getdlgitem(kDocumentList));
  if (list != nullptr) {
    list->resetcontent();
    list->sethorizontalextent(0);
  }
  entrydata.clear();
  std::string current;
  if (view != nullptr && view->GetZDoc() != nullptr) current = qb::toutf8(view->GetZDoc()->docfilename);
  // The list shows its entries sorted; their data goes with them.
  std::vector<std::pair<std::string, int>> entries;
  for (C3DDoc* d : Open3DDocuments()) {
    const std::string name = Document3DName(d);
    if (samename(name, current)) continue;
    int data = -1;
    for (size_t k = 0; k < names.size(); ++k)
      if (samename(names[k], name)) {
        data = static_cast<int>(k);
        break;
      }
    entries.emplace_back(NameAndFolderText(name), data);
  }
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return QString::fromStdString(a.first).compare(QString::fromStdString(b.first), Qt::CaseInsensitive) < 0;
  });
  // An entry wider than the list can be scrolled to; the widest one sets
  // how far.
  int extent = list != nullptr ? list->gethorizontalextent() : 0;
  const int client = list != nullptr ? list->clientrect().right - list->clientrect().left : 0;
  for (const auto& e : entries) {
    if (list != nullptr) {
      const int w = list->entrywidth(e.first);
      if (w > client) extent = std::max(extent, w);
      list->addstring(e.first);
    }
    entrydata.push_back(e.second);
  }
  if (list != nullptr && extent != 0) list->sethorizontalextent(extent);
  if (list != nullptr && !entries.empty()) list->setcursel(0);
}

void CAddToOpen3DDlg::onok() {
  auto* list = dynamic_cast<qb::desk::ListBox*>(getdlgitem(kDocumentList));
  const int at = list != nullptr ? list->getcursel() : -1;
  if (at >= 0 && at < static_cast<int>(entrydata.size()) && entrydata[at] >= 0)
    chosenName = names[static_cast<size_t>(entrydata[at])];
  enddialog(qb::kAnswerOk);
}

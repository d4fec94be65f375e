#include "ui/common/files/filedlg.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/filerules.h"
#include "app/kmapp.h"
#include "app/msgboxes.h"
#include "app/splash.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/commondialogs.h"
#include "platform/qt/messages.h"
#include "ui/common/util/filepaths.h"
#include "ui/common/util/fronthelpers.h"

namespace {

constexpr const char* kPreviewFrameClass = "QuorbyxDocPlotFrame";
constexpr uint32_t kPathTooLong = 23516;
constexpr uint32_t kTemplateExtension = 22298;

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// ".QRD" of "*.QRD", ".QRD" or "QRD".
std::string pointextension(const std::string& text) {
  const size_t dot = text.rfind('.');
  if (dot != std::string::npos) return text.substr(dot);
  return text.empty() ? text : "." + text;
}

bool empty(const qb::winrect& r) { return r.right <= r.left || r.bottom <= r.top; }

// The work area of the monitor under the middle of r, else of the primary
// one; 640 x 480 when no monitor answers (the monitor routine says so).
qb::winrect workarea(const qb::winrect& r) {
  if (QScreen* screen = QGuiApplication::screenAt(QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2))) {
    const QRect a = screen->availableGeometry();
    return qb::winrect{a.left(), a.top(), a.left() + a.width(), a.top() + a.height()};
  }
  MonitorInfo info;
  if (!GetWindowMonitorInfo(nullptr, &info)) return qb::winrect{0, 0, 640, 480};
  return info.work;
}

}  // namespace

std::string NameForFileType(const std::string& name, const std::string& extension,
                            const std::vector<std::string>& listed) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return name + extension;
  if (dot + 1 == name.size()) return name;
  const std::string ext = upper(name.substr(dot));
  for (const std::string& l : listed)
    if (!l.empty() && upper(l) == ext) return name.substr(0, dot) + extension;
  return name;
}

// ---------------------------------------------------------------- preview frame

CDocplotWindow::CDocplotWindow() {
  if (qb::desk::findclass(kPreviewFrameClass) == nullptr) {
    qb::desk::windowclass c;
    c.name = kPreviewFrameClass;
    c.style = qb::kClassHRedraw | qb::kClassVRedraw;
    qb::desk::registerclass(c);
  }
}

CDocplotWindow::~CDocplotWindow() {
  plot_.Stop();
  if (exists()) destroywindow();
}

bool CDocplotWindow::Create(const qb::winrect& rect, qb::desk::Window* owner, bool showstatics) {
  qb::desk::createparams p;
  p.classname = kPreviewFrameClass;
  p.text = "图表";
  p.style = qb::kStyleOverlappedWindow;
  p.rect = rect;
  p.parent = owner;
  showstatics_ = showstatics;
  if (!create(p)) return false;
  if (showstatics_) {
    static const char* const kTexts[10] = {"说明:", "", "简短说明 1:", "", "  2:", "", "  3:", "", "L x W x D:", ""};
    for (size_t i = 0; i < statics_.size(); ++i) {
      auto* label = new QLabel(QString::fromUtf8(kTexts[i]), widget());
      label->hide();
      statics_[i] = std::make_unique<qb::desk::Static>();
      statics_[i]->attach(label, this, kStaticIds[i]);
    }
  }
  const qb::winrect c = clientrect();
  if (!plot_.Create(qb::winrect{0, 0, c.right, c.bottom}, this, 1)) return false;
  layout();
  showwindow(qb::kShowNoActivate);
  return true;
}

CDocPlotWnd::Statics CDocplotWindow::Statics() const {
  CDocPlotWnd::Statics out{};
  for (size_t i = 0; i < statics_.size(); ++i) out[i] = statics_[i].get();
  return out;
}

qb::winrect CDocplotWindow::StoredRect() const { return exists() ? screenclient() : stored_; }

// The client area on the screen: a window made at that rectangle gets its
// frame around it, so a reopened preview neither moves nor grows.
qb::winrect CDocplotWindow::screenclient() const {
  const qb::winrect c = clientrect();
  const qb::winpoint at = clienttoscreen(qb::winpoint{0, 0});
  return qb::winrect{at.x, at.y, at.x + c.right, at.y + c.bottom};
}

void CDocplotWindow::layout() {
  if (!plot_.exists()) return;
  const qb::winrect c = clientrect();
  if (!showstatics_ || statics_[0] == nullptr) {
    plot_.movewindow(0, 0, c.right, c.bottom, true);
    return;
  }
  auto labelwidth = [&](size_t i) {
    auto* l = qobject_cast<QLabel*>(statics_[i]->widget());
    return l != nullptr ? l->sizeHint().width() : 60;
  };
  auto* first = qobject_cast<QLabel*>(statics_[0]->widget());
  const int h = first != nullptr ? first->sizeHint().height() : 14;
  // Rows from the bottom with 2-pixel gaps: L x W x D, the short
  // descriptions, the description.
  const int sizerow = c.bottom - 2 - h;
  const int shortrow = sizerow - 2 - h;
  const int descrow = shortrow - 2 - h;
  auto place = [&](size_t i, int x, int y, int w) { statics_[i]->movewindow(x, y, std::max(0, w), h, true); };
  int w0 = labelwidth(0);
  place(0, 2, descrow, w0);
  place(1, 2 + w0 + 2, descrow, c.right - (w0 + 6));
  const int w2 = labelwidth(2), w4 = labelwidth(4), w6 = labelwidth(6);
  const int share = std::max(0, (c.right - w2 - w4 - w6 - 10) / 3);
  int x = 2;
  place(2, x, shortrow, w2);
  x += w2 + 2;
  place(3, x, shortrow, share - 2);
  x += share;
  place(4, x, shortrow, w4);
  x += w4 + 2;
  place(5, x, shortrow, share - 2);
  x += share;
  place(6, x, shortrow, w6);
  x += w6 + 2;
  place(7, x, shortrow, c.right - x - 2);
  const int w8 = labelwidth(8);
  place(8, 2, sizerow, w8);
  place(9, 2 + w8 + 2, sizerow, c.right - (w8 + 6));
  for (const auto& st : statics_) st->invalidate(true);
  plot_.movewindow(0, 0, c.right, std::max(1, descrow - 9), true);
}

intptr_t CDocplotWindow::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case qb::kMsgSize:
      layout();
      break;
    case qb::kMsgDestroy:
      plot_.Stop();
      stored_ = screenclient();
      break;
    default:
      break;
  }
  return Window::windowproc(message, wparam, lparam);
}

// ---------------------------------------------------------------- dialog

CFileDlg::CFileDlg(std::vector<int> codes, int initialtab, bool open, const std::string& title, const std::string& defaultext,
                   const std::string& filename, uint32_t flags, bool controlview)
    : codes_(std::move(codes)), initialtab_(initialtab), save_(!open), openmode_(controlview ? 4 : 0) {
  call_.open = open;
  call_.title = title;
  call_.defaultext = defaultext;
  call_.filename = filename;
  call_.flags = flags | qb::kFileOverwritePrompt;
  call_.onframe = [this](const qb::winrect& frame, bool shown) {
    if (shown) OnInitDone(frame);
    else OnDestroy(frame);
  };
  if (open) {
    call_.onselect = [this](const std::string& path) { OnSelectionChanged(path); };
    call_.placeframe = [this](const qb::winrect& frame) { return PlaceFrame(frame); };
    // The preview belongs to a file of the folder that was left.
    call_.onfolder = [this](const std::string&) { ClosePreview(); };
  }
  else call_.ontype = [this](int index, const std::string& name) { return OnTypeChange(index, name); };
  call_.onaccept = [this](const std::vector<std::string>& paths) { return OnFileNameOK(paths); };
}

CFileDlg::~CFileDlg() { ClosePreview(); }

std::string CFileDlg::extensionof(int code) const {
  if (code == 1) return std::string();
  return pointextension(std::string(qb::res::string(code == 0 ? kTemplateExtension : GetFileTypeStringId(code, false))));
}

bool CFileDlg::DoModal() {
  const size_t index = call_.filterindex >= 1 ? static_cast<size_t>(call_.filterindex - 1) : 0;
  code_ = index < codes_.size() ? codes_[index] : 0;
  const qb::desk::filedialogresult r = qb::desk::filedialog(call_);
  ClosePreview();
  if (!r.ok) return false;
  paths_ = r.paths;
  call_.filterindex = r.filterindex;
  const size_t chosen = r.filterindex >= 1 ? static_cast<size_t>(r.filterindex - 1) : 0;
  code_ = chosen < codes_.size() ? codes_[chosen] : 0;
  return true;
}

void CFileDlg::OnInitDone(const qb::winrect& frame) {
  frame_ = frame;
  if (save_) return;
  if (const CKMApp* app = GetKMApp()) {
    const int* p = app->PreviewPlacement();
    if (p[2] > 0 && p[3] > 0) previewrect_ = qb::winrect{p[0], p[1], p[0] + p[2], p[1] + p[3]};
  }
}

qb::winpoint CFileDlg::PlaceFrame(const qb::winrect& frame) const {
  if (save_) return qb::winpoint{frame.left, frame.top};
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  qb::winrect r = frame;
  if (const CKMApp* app = GetKMApp()) {
    const int* p = app->OpenDialogPlacement();
    if (p[2] > 0 && p[3] > 0) r = qb::winrect{p[0], p[1], p[0] + w, p[1] + h};
  } else {
    const qb::winrect area = workarea(frame);
    r = qb::winrect{area.right - w, frame.top, area.right, frame.bottom};
  }
  KeepRectOnArea(workarea(r), &r);
  return qb::winpoint{r.left, r.top};
}

void CFileDlg::OnSelectionChanged(const std::string& path) {
  if (save_ || path.empty() || path[0] == '"') return;
  std::error_code ec;
  const std::filesystem::path p(path);
  const bool folder = std::filesystem::is_directory(p, ec);
  const bool file = !folder && std::filesystem::exists(p, ec);
  if (file && GetPreviewKind(path) != 0) {
    if (preview_ == nullptr) {
      qb::winrect r = previewrect_;
      if (empty(r)) {
        // Beside the dialog, down its whole height, to the monitor's edge.
        const qb::winrect area = workarea(frame_);
        r = qb::winrect{frame_.right + 1, frame_.top, area.right, frame_.bottom};
        if (empty(r)) r = qb::winrect{frame_.right + 1, frame_.top, frame_.right + 1 + 400, frame_.bottom};
        if (empty(r)) r = qb::winrect{0, 0, 400, 300};
      } else {
        KeepRectOnArea(workarea(r), &r);
      }
      preview_ = std::make_unique<CDocplotWindow>();
      if (!preview_->Create(r, nullptr)) {
        preview_.reset();
        return;
      }
      // Owned by the dialog, the preview stays above it and, while the
      // dialog is modal, can still be moved and sized.
      QWidget* w = preview_->widget();
      if (QWidget* dialog = QApplication::activeModalWidget(); dialog != nullptr && w != nullptr) {
        const QRect at = w->geometry();
        w->setParent(dialog, w->windowFlags() | Qt::Window);
        w->setGeometry(at);
        preview_->showwindow(qb::kShowNoActivate);
      }
    }
    preview_->settext(GetFileNamePart(path));
    preview_->Plot().SetFile(path, preview_->Statics(), openmode_);
    // The last file's description must not stand beside the new one's plot.
    preview_->Plot().HideStatics();
    return;
  }
  if ((folder || file) && preview_ != nullptr) {
    preview_->Plot().SetFile(std::string(), CDocPlotWnd::Statics{}, openmode_);
    preview_->Plot().Stop();
    ClearPreviewWindow(&preview_->Plot(), std::string());
  }
}

std::string CFileDlg::OnTypeChange(int filterindex, const std::string& name) {
  const size_t index = filterindex >= 1 ? static_cast<size_t>(filterindex - 1) : 0;
  if (index < codes_.size()) code_ = codes_[index];
  if (!save_) return name;
  std::vector<std::string> listed;
  for (int c : codes_) listed.push_back(extensionof(c));
  return NameForFileType(name, extensionof(code_), listed);
}

bool CFileDlg::OnFileNameOK(const std::vector<std::string>& paths) {
  for (const std::string& p : paths)
    if (p.size() > kMaxDialogPath) {
      ShowAppMessageBox(std::string(qb::res::string(kPathTooLong)), qb::kBoxOk | qb::kBoxIconError, qb::kNoWindow);
      return false;
    }
  ClosePreview();
  return true;
}

void CFileDlg::ClosePreview() {
  if (preview_ == nullptr) return;
  preview_->Plot().Stop();
  previewrect_ = preview_->StoredRect();
  preview_.reset();
  if (CKMApp* app = GetKMApp(); app != nullptr && !empty(previewrect_)) {
    const int four[4] = {previewrect_.left, previewrect_.top, previewrect_.right - previewrect_.left,
                         previewrect_.bottom - previewrect_.top};
    app->SetPreviewPlacement(four);
  }
}

void CFileDlg::OnDestroy(const qb::winrect& frame) {
  ClosePreview();
  if (save_) return;
  if (CKMApp* app = GetKMApp()) {
    const int four[4] = {frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top};
    app->SetOpenDialogPlacement(four);
  }
}

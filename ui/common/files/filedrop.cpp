#include "ui/common/files/filedrop.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QObject>
#include <QUrl>
#include <QWidget>

#include <filesystem>
#include <system_error>

#include "app/kmapp.h"
#include "platform/qt/application.h"
#include "platform/qt/window.h"
#include "ui/common/util/filepaths.h"

namespace {

bool welcomeextension(const std::string& path) {
  std::string ext = GetFileExtension(GetFileNamePart(path));
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext == "qrd" || ext == "dxf";
}

bool isplainfile(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

}  // namespace

bool COpenFileDropHandler::Accept(const std::vector<std::string>& paths) {
  for (const std::string& p : paths)
    if (!isplainfile(p) || !welcomeextension(p)) return false;
  return true;
}

bool COpenFileDropHandler::Handle(const std::vector<std::string>& paths) {
  CKMApp* app = GetKMApp();
  if (app == nullptr) return false;
  if (qb::desk::Window* main = app->mainwindow(); main != nullptr && main->widget() != nullptr) {
    main->widget()->raise();
    main->widget()->activateWindow();
  }
  for (const std::string& p : paths) app->OpenDocumentFile(p);
  return true;
}

bool DroppedFilePaths(const std::string& urilist, std::vector<std::string>* paths) {
  paths->clear();
  bool any = false;
  size_t start = 0;
  while (start <= urilist.size()) {
    size_t end = urilist.find('\n', start);
    if (end == std::string::npos) end = urilist.size();
    std::string line = urilist.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    start = end + 1;
    // Comment lines belong to the list's format, not to its files.
    if (line.empty() || line[0] == '#') continue;
    const QUrl url(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    paths->push_back(url.isLocalFile() ? url.toLocalFile().toStdString() : std::string());
    any = true;
  }
  return any;
}

class CFilesDropTarget::Filter : public QObject {
 public:
  explicit Filter(CFilesDropTarget* target) : target_(target) {}

  bool eventFilter(QObject* object, QEvent* event) override {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        std::vector<std::string> paths;
        const bool list = readlist(e->mimeData(), &paths);
        if (target_->OnDragOver(list ? &paths : nullptr) == 1) {
          e->setDropAction(Qt::CopyAction);
          e->accept();
        } else {
          e->ignore();
        }
        return true;
      }
      case QEvent::DragLeave:
        return true;
      case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        std::vector<std::string> paths;
        const bool list = readlist(e->mimeData(), &paths);
        if (target_->OnDrop(list ? &paths : nullptr)) {
          e->setDropAction(Qt::CopyAction);
          e->accept();
        } else {
          e->ignore();
        }
        return true;
      }
      default:
        return QObject::eventFilter(object, event);
    }
  }

 private:
  static bool readlist(const QMimeData* data, std::vector<std::string>* paths) {
    if (data == nullptr || !data->hasFormat("text/uri-list")) return false;
    return DroppedFilePaths(data->data("text/uri-list").toStdString(), paths);
  }

  CFilesDropTarget* target_;
};

CFilesDropTarget::CFilesDropTarget() : filter_(std::make_unique<Filter>(this)) {}

CFilesDropTarget::~CFilesDropTarget() = default;

bool CFilesDropTarget::Register(qb::desk::Window* window) {
  QWidget* widget = window != nullptr ? window->widget() : nullptr;
  if (widget == nullptr) return false;
  widget->setAcceptDrops(true);
  widget->installEventFilter(filter_.get());
  return true;
}

int CFilesDropTarget::OnDragOver(const std::vector<std::string>* paths) const {
  if (handler_ == nullptr || paths == nullptr) return 0;
  return handler_->Accept(*paths) ? 1 : 0;
}

bool CFilesDropTarget::OnDrop(const std::vector<std::string>* paths) const {
  if (handler_ == nullptr || paths == nullptr || !handler_->Accept(*paths)) return false;
  return handler_->Handle(*paths);
}

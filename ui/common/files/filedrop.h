// Design and DXF files dropped from the desktop onto the main window. The
// target turns each drag event into a list of local paths (UTF-8) and asks
// its handler whether the drop is welcome and, on drop, to take it.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qb::desk {
class Window;
}

class IFileDropHandler {
 public:
  virtual ~IFileDropHandler() = default;
  virtual bool Accept(const std::vector<std::string>& paths) = 0;
  virtual bool Handle(const std::vector<std::string>& paths) = 0;
};

// Opens dropped designs and DXF files as documents.
class COpenFileDropHandler : public IFileDropHandler {
 public:
  // Every path an existing file (no folder) ending in ".qrd" or ".dxf" in
  // any case; an empty list is welcome too.
  bool Accept(const std::vector<std::string>& paths) override;
  // The main window to the front, then each path opened in list order.
  bool Handle(const std::vector<std::string>& paths) override;
};

// The paths of a text/uri-list; an address that is no local file gives an
// empty path, which no handler accepts. False without such a list.
bool DroppedFilePaths(const std::string& urilist, std::vector<std::string>* paths);

class CFilesDropTarget {
 public:
  CFilesDropTarget();
  ~CFilesDropTarget();
  CFilesDropTarget(const CFilesDropTarget&) = delete;
  CFilesDropTarget& operator=(const CFilesDropTarget&) = delete;

  // Lets the window take drops; false when it has no widget.
  bool Register(qb::desk::Window* window);
  void SetHandler(IFileDropHandler* handler) { handler_ = handler; }
  IFileDropHandler* Handler() const { return handler_; }

  // The answers of the drag events: drag enter and over give the copy
  // effect (1) when the handler accepts, else none (0); drop answers
  // whether the handler took the files.
  int OnDragOver(const std::vector<std::string>* paths) const;
  bool OnDrop(const std::vector<std::string>* paths) const;

 private:
  class Filter;
  IFileDropHandler* handler_ = nullptr;
  std::unique_ptr<Filter> filter_;
};

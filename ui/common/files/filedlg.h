// The program's open and save dialog: a file-type code for every filter,
// the name's extension following the type in save dialogs, over-long paths
// refused, and in open dialogs the preview of the selected design in a
// window of its own beside the dialog, which reopens where it was left.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/hooks.h"
#include "platform/qt/controls.h"
#include "platform/qt/window.h"
#include "ui/common/files/docplotwnd.h"

// Longest path the dialog accepts.
constexpr size_t kMaxDialogPath = 250;

// The name in a save dialog after the type changed: without a point the new
// extension appended; a final point kept; an extension that one of the
// listed types has (compared in capitals) replaced; any other kept.
std::string NameForFileType(const std::string& name, const std::string& extension,
                            const std::vector<std::string>& listed);

// The modeless frame beside the file dialog holding the preview and, with
// the statics shown, the design's description, short descriptions and
// L x W x D in three rows along its bottom.
class CDocplotWindow : public qb::desk::Window {
 public:
  // The statics' ids: description label and value, short description 1
  // label and value, "  2:" and value, "  3:" and value, "L x W x D:" and
  // value.
  static constexpr uint32_t kStaticIds[10] = {6072, 5559, 6074, 6225, 6075, 6226, 6130, 6227, 6131, 6228};
  CDocplotWindow();
  ~CDocplotWindow() override;
  bool Create(const qb::winrect& rect, qb::desk::Window* owner, bool showstatics = true);
  CDocPlotWnd& Plot() { return plot_; }
  // The statics the preview fills (null when they are not shown).
  CDocPlotWnd::Statics Statics() const;
  // The rectangle the window was made at (its client area on the screen),
  // kept when it is destroyed.
  qb::winrect StoredRect() const;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  void layout();
  qb::winrect screenclient() const;
  CDocPlotWnd plot_;
  bool showstatics_ = false;
  std::array<std::unique_ptr<qb::desk::Static>, 10> statics_;
  qb::winrect stored_{0, 0, 0, 0};
};

class CFileDlg {
 public:
  // codes: the file-type code of each filter entry, in order (0 for the
  // design template's own entry). initialtab: the tab the caller would
  // have shown first (0 files, 1 resources).
  CFileDlg(std::vector<int> codes, int initialtab, bool open, const std::string& title, const std::string& defaultext,
           const std::string& filename, uint32_t flags, bool controlview);
  ~CFileDlg();

  // The caller sets the filter, its index and the folder here.
  qb::desk::filedialogcall& Call() { return call_; }
  // True on OK; the paths and the chosen type then stand.
  bool DoModal();
  const std::vector<std::string>& Paths() const { return paths_; }
  int FileTypeCode() const { return code_; }
  // The tab the caller asked for. The resource browser is never offered,
  // so the files are always what the dialog shows.
  int InitialTab() const { return initialtab_; }

  // What the dialog does on its events (also driven by tests).
  void OnInitDone(const qb::winrect& frame);
  // Where an open dialog's frame goes when it is shown: the remembered
  // place, or against the right of its monitor's work area; kept on that
  // monitor either way. A save dialog stays where it is.
  qb::winpoint PlaceFrame(const qb::winrect& frame) const;
  void OnSelectionChanged(const std::string& path);
  std::string OnTypeChange(int filterindex, const std::string& name);
  bool OnFileNameOK(const std::vector<std::string>& paths);
  void OnDestroy(const qb::winrect& frame);
  void ClosePreview();
  CDocplotWindow* Preview() const { return preview_.get(); }
  const qb::winrect& PreviewRect() const { return previewrect_; }

 private:
  std::string extensionof(int code) const;

  std::vector<int> codes_;
  int initialtab_;
  bool save_;
  int openmode_;
  int code_ = 0;
  qb::winrect frame_{0, 0, 0, 0};
  qb::winrect previewrect_{-1, -1, -1, -1};
  std::unique_ptr<CDocplotWindow> preview_;
  qb::desk::filedialogcall call_;
  std::vector<std::string> paths_;
};

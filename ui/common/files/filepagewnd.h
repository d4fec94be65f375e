// The file-window page of the selection sheet: its controls over the
// page's commands, the symbol, bill-of-material and layer groups placed on
// it, and the controls each file type shows.
#pragma once

#include <memory>
#include <string>

#include "platform/qt/controls.h"
#include "ui/common/files/filepage.h"
#include "ui/common/files/filewingroups.h"
#include "ui/common/files/filewinsymboldlg.h"
#include "ui/props/guipropsheet.h"

struct zdoc_tag;

class CFilePage : public CGuiPropPage {
 public:
  static constexpr uint32_t kTemplate = 643;
  // The prefix of the commands comes from the sheet's view unless a test
  // gives runner and prefix itself.
  explicit CFilePage(CGuiPropSheet* sheet, bool metric = true);
  ~CFilePage() override;
  int Kind() const override { return 9; }

  // The selection's file-window properties; shown while the window exists.
  void SetData(const FileWindowProperties& p, zdoc_tag* doc);
  // The document's units changed: the bill-of-material sizes follow.
  void SetMetric(bool metric);
  bool Metric() const { return metric_; }
  // Runs the commands through runner with the prefix (tests, or a caller
  // that is not the sheet).
  void SetRunner(CFilePageCommands::Runner runner, const std::string& prefix);

  CFilePageCommands& Commands() { return commands_; }
  CFileWinSymbolDlg* SymbolGroup() const { return symbol_.get(); }
  CBOMTableFileWinCtrl* BomGroup() const { return bom_.get(); }
  CFileLayerDesCtrl* DesignLayers() const { return deslayers_.get(); }
  CFileLayerMfgCtrl* MfgLayers() const { return mfglayers_.get(); }

  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  // On top the page shrinks round its layer group and the sheet's frame
  // follows; leaving, it takes its first size again.
  void OnSetActive() override;
  bool OnKillActive() override;

 private:
  // fromdata: the properties were given anew (the edits, the symbol text
  // and the layer boxes are loaded from them too).
  void refresh(bool fromdata = false);
  // The file-number rule of the symbol group; send: the number is forced to
  // 1 with its command.
  void numberrule(bool forceone, bool send);
  void showtype(int type);
  void showlayers(int choice, bool load = false);
  void layerschanged();
  void makegroups();
  void show(uint32_t id, bool on);
  void enable(uint32_t id, bool on);
  void checkradio(const uint32_t* ids, int count, int index);
  std::string prefix() const;
  bool runcommand(const std::string& text);

  CFilePageCommands commands_;
  bool ownrunner_ = false;
  FileWindowProperties props_{};
  zdoc_tag* doc_ = nullptr;
  bool metric_ = true;
  std::unique_ptr<CFileWinSymbolDlg> symbol_;
  std::unique_ptr<CBOMTableFileWinCtrl> bom_;
  std::unique_ptr<CFileLayerDesCtrl> deslayers_;
  std::unique_ptr<CFileLayerMfgCtrl> mfglayers_;
  qb::desk::Button anchors_[9];
  bool refreshing_ = false;
  // The page's place in the sheet (client coordinates) before it sized
  // itself.
  qb::winrect initial_{};
  bool sized_ = false;
};

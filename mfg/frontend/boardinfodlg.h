// The board information of a design: the board tree, the board's
// description, its sheet of pages and a button for its textures; and the
// small dialog that shows a board sheet on its own. Closing either never
// writes the design.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "defaults/catalogue/singledesign.h"
#include "iface/dbrecords.h"
#include "mfg/frontend/boardinfosheet.h"
#include "mfg/frontend/boardtree.h"
#include "mfg/frontend/selectiontree.h"
#include "platform/qt/dialog.h"
#include "ui/common/controls/controlstrip.h"

class CKMDoc;
class CKMView;
struct zdoc_tag;

// The splitter between the parameter-set and board groups: the new x of
// its centre in client units.
constexpr uint32_t WM_SPLITTER_MOVED = qb::kMsgUser + 120;

class CBoardInfoDlg : public qb::desk::Dialog {
 public:
  CBoardInfoDlg(zidbboard* record, int millimetres, qb::desk::Window* parent = nullptr);
  ~CBoardInfoDlg() override;
  bool oninitdialog() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  int DoModal() { return domodal(parent_); }
  CBoardInfoSheet* Sheet() const { return sheet_.get(); }
  int editable = 0;

 private:
  zidbboard* record_;
  int mm_;
  qb::desk::Window* parent_;
  std::unique_ptr<CBoardInfoSheet> sheet_;
};

class CBoardInfo : public qb::desk::Dialog {
 public:
  // The number is not used; the views pass (their document, 0, none, 1, 0,
  // none).
  CBoardInfo(CKMDoc* doc, int startupboard, zdoc_tag* coredoc, int unused, int edit2d,
             qb::desk::Window* parent = nullptr);
  ~CBoardInfo() override;
  bool oninitdialog() override;
  void onok() override;
  void oncancel() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  int DoModal() { return domodal(parent_); }

  void ShowDescription(int show);
  void OnBoardSelected();
  void OnSplitterMoved(int x);

  int mode = 0;  // 0 board information, 1 single design settings, 2 change parameter set
  zidbboard board;
  std::string description;
  CBRDTreeCtrl* Tree() const { return tree_.get(); }
  CBoardInfoSheet* Sheet() const { return sheet_.get(); }
  float UnitScale() const { return unitscale_; }
  bool Millimetres() const { return unitscale_ - 1.0f <= 0.005f; }
  const std::string& ParamSetName() const { return psetname_; }
  CShowSelectionTree paramtree;
  CSingleDesignParamSets paramsets{nullptr, ""};
  CVerSplitter splitter;

 private:
  CKMDoc* doc_;
  zdoc_tag* core_;
  int startupboard_;
  int edit2d_;
  qb::desk::Window* parent_;
  float unitscale_ = 1.0f;
  int buttonwidth_ = 0;
  std::string psetname_;
  int splittermargins_[2] = {48, 48};
  std::unique_ptr<CBRDTreeCtrl> tree_;
  std::unique_ptr<CBoardInfoSheet> sheet_;
};

// The view's board information command: design documents only; the
// add-nicks tool is taken up again afterwards.
void ShowBoardInfo(CKMView* view);

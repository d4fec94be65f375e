// The choice of a bridging, bridging-on-teeth, tack bridge or nick formula
// from its options table: made the current formula of a view's document,
// or, without a view, handed back to the caller by caption and name.
#pragma once

#include <memory>
#include <string>

#include "mfg/frontend/selectiontree.h"
#include "platform/qt/dialog.h"

struct zbritune;
class CKMView;
class CTableDefaults;

// What a chosen tack bridge row carries into the document.
struct TackBridgeRecord {
  float distance = 0;
  float width = 0;
  int32_t side = 0;
  int32_t type = 0;
};

// The options tree of the formula tables, with the readers of its chosen row.
class CBridgeTreeCtrl : public CShowSelectionTree {
 public:
  // The chosen bridging formula word by word (the type's flag in word 11);
  // false when the choice is no bridging formula.
  bool GetBridgingSettings(zbritune* record) const;
  bool GetTackBridge(TackBridgeRecord* record, std::string* name) const;
  bool GetNickFormula(std::string* name) const;
  // The chosen row's caption ("" when nothing is chosen).
  std::string SelectedCaption() const;
};

class CBridgingDlg : public qb::desk::Dialog {
 public:
  // kind: 0 bridging, 1 bridging on teeth, 2 tack bridges, 3 nicks.
  CBridgingDlg(CKMView* view, int kind, std::string caption, std::string firstselection,
               qb::desk::Window* parent = nullptr);
  ~CBridgingDlg() override;
  bool oninitdialog() override;
  void onok() override;
  int DoModal() { return domodal(parent_); }

  CBridgeTreeCtrl& Tree() { return tree_; }
  CTableDefaults* Table() const { return table_.get(); }
  // Tests fill the table themselves; the store is then left alone.
  bool loadtable = true;

  // Without a view, after OK.
  std::string chosencaption;
  std::string chosenname;

 private:
  CBridgeTreeCtrl tree_;
  std::string caption_;
  std::string firstselection_;
  std::unique_ptr<CTableDefaults> table_;
  CKMView* view_;
  int kind_;
  qb::desk::Window* parent_;
};

// The view commands: Options > Change bridge formula (kind 0), tack
// bridge formula (kind 2) and nick formula (kind 3, the current tool
// started again after it).
void ChangeBridgeFormula(CKMView* view, int kind);

// A bridging settings record becomes the application's current bridging
// settings and, with a view, its document's.
void ApplyBridgeDefaults(zbritune record, CKMView* view);

// The panels of the special rule kinds: child dialogs inside the special-
// rule page that show the fields of the kind's object and tell the page of
// every change, so that it can define the rule type again.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"
#include "ui/controls/valueedit.h"
#include "ui/props/specialrules.h"

// The control-changed message option controls send their parent (the
// control's id first).
constexpr uint32_t kMsgOptionChanged = 1125;

class CSpecialRuleCtrlDlg : public qb::desk::Dialog {
 public:
  // The page's answer to a change (true: the rule type was defined), and
  // its marking as modified.
  using ownerfn = std::function<bool(int flag)>;
  CSpecialRuleCtrlDlg(CSpecialRuleBase* rule, ownerfn owner, std::function<void()> modified = nullptr);

  // The panel made inside parent at its top left; its controls show the
  // object's fields.
  bool Create(qb::desk::Window* parent);
  bool oninitdialog() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  // The object's fields into the controls and back.
  void PushToControls();
  void PullFromControls();
  // Tells the owner; a refused change puts the row's values back.
  bool NotifyRuleChanged(int flag);
  // The object's check of the entries: a refused one is told (when it has
  // a message of its own) and takes the focus with its whole text selected.
  bool ValidateEntries();
  bool BothSides() const { return bothsides_; }
  // The value edit of a numeric entry of the panel, or null.
  CValueEdit* ValueEdit(uint32_t id) const;
  // The changed-by-user flag of every numeric entry.
  void SetEditFlag(int flag);
  // The picture of the kind's shape shown in the panel (0: none).
  uint32_t PictureId() const;

  // What the user does (the handlers, also driven by tests).
  void Clicked(uint32_t id);
  void OptionChanged(uint32_t id);
  void ChooseWorkspaceFile();
  void WorkspaceEditLeft();

 private:
  void enablesecondside();
  // The numeric entries become value edits with their keypad buttons.
  void attachvalueedits();

  CSpecialRuleBase* rule_;
  ownerfn owner_;
  std::function<void()> modified_;
  bool bothsides_ = false;
  std::map<uint32_t, std::unique_ptr<CValueEdit>> edits_;
  qb::desk::Static picture_;
  // Set while the object's texts are put into the controls: those are no
  // changes of the user's.
  bool pushing_ = false;
};

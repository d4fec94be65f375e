// The keyboard shortcuts dialog of design windows: the profile to use (key
// map files of the settings folders), the design commands with their keys,
// a key typed into a box over the row being edited, a key already in use
// taken from the command that had it, and profiles saved, saved under a new
// name and deleted.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "defaults/catalogue/designgroups.h"
#include "platform/qt/dialog.h"
#include "ui/common/controls/buttons.h"
#include "ui/common/controls/customtooltip.h"

struct AccelItem {
  uint32_t command = 0;
  std::string name;  // the menu text, mnemonic kept: the key map's row name
  std::string help;
  uint8_t flags = 0;
  uint16_t key = 0;
};

class AccelKeyValidator {
 public:
  virtual ~AccelKeyValidator() = default;
  // Another row holding the item's (non-empty) key: true and that row.
  virtual bool FindKeyOwner(const AccelItem& item, AccelItem* owner) const = 0;
};

// The yellow tip the key box shows while its key belongs to another command.
class CAccelWarningToolTip : public CCustomToolTip {
 public:
  void SetText(const std::string& text) { text_ = text; }
  const std::string& Text() const { return text_; }
  // The text's size plus 5 pixels each way.
  qb::winpoint TextSize();
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  std::string text_;
};

// The read-only box a key is typed into: any key but the modifiers alone,
// Tab, Caps Lock and the system keys becomes its key with the modifiers
// held; Esc restores the key it started with and leaves.
class CAccelEdit : public qb::desk::Window {
 public:
  CAccelEdit();
  void SetValidator(const AccelKeyValidator* v) { validator_ = v; }
  // Leaving the box (focus gone): the owner accepts what it shows.
  std::function<void()>& OnLeave() { return onleave_; }
  void Begin(const AccelItem& row);
  // Between Begin and leaving.
  bool IsOpen() const { return open_; }
  const AccelItem& Row() const { return row_; }
  uint8_t Flags() const { return flags_; }
  uint16_t Key() const { return key_; }
  uint8_t StartFlags() const { return startflags_; }
  uint16_t StartKey() const { return startkey_; }
  bool Conflict() const { return conflict_; }
  const CAccelWarningToolTip& Tip() const { return tip_; }
  std::string KeyText() const;
  // Where the clear image is drawn (client pixels).
  qb::winrect ClearRect() const;
  // A key pressed in the box.
  void OnKeyPressed(uint32_t vk, bool shift, bool control, bool alt);
  void Clear();

  bool pretranslatemessage(qb::winmsg& msg) override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  void changed();
  void leave();
  void finish();
  void paint();
  void button(uint32_t message, uintptr_t wparam, intptr_t lparam);

  AccelItem row_;
  uint8_t startflags_ = 0, flags_ = 0;
  uint16_t startkey_ = 0, key_ = 0;
  bool conflict_ = false;
  bool open_ = false;
  const AccelKeyValidator* validator_ = nullptr;
  CAccelWarningToolTip tip_;
  std::function<void()> onleave_;
};

// The name a profile is saved under: a system profile's name is refused,
// an existing profile asked about.
class CProfileNameDlg : public qb::desk::Dialog {
 public:
  CProfileNameDlg() : Dialog(12793) {}
  bool oninitdialog() override;
  void onok() override;
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};

class CKeyboardShortcutsDlg : public qb::desk::Dialog, public AccelKeyValidator {
 public:
  CKeyboardShortcutsDlg();
  ~CKeyboardShortcutsDlg() override;
  static const qb::desk::MessageMap* classmap();
  const qb::desk::MessageMap* messagemap() const override { return classmap(); }
  // The commands listed, in their order.
  static const std::vector<uint32_t>& Commands();

  bool oninitdialog() override;
  void onok() override;
  void oncancel() override;
  bool FindKeyOwner(const AccelItem& item, AccelItem* owner) const override;

  void FillProfileList();
  void LoadProfile(const std::string& profile);
  // A double click on a row's column; only the key column edits.
  void OnRowDoubleClick(int row, int column);
  // The key box left: its key goes to the edited row.
  void OnKeyAccepted();
  void OnProfileChanged();
  void OnSaveAs();
  void OnDelete();
  // Saves a changed table (asking first when ask): false when nothing was
  // saved (declined, no name, or the file failed).
  bool AskSave(bool ask);

  const std::string& CurrentProfile() const { return current_; }
  bool Modified() const { return modified_; }
  int RowCount() const { return static_cast<int>(rows_.size()); }
  const AccelItem& RowAt(int k) const { return rows_[static_cast<size_t>(k)]; }
  std::string ListText(int row, int column) const;
  int EditedRow() const { return edited_; }
  CAccelEdit& KeyBox() { return edit_; }
  qb::desk::ComboBox* ProfileBox() const;
  bool DeleteEnabled() const;

 private:
  void setrowkey(int row, uint8_t flags, uint16_t key);
  void endedit();

  std::unique_ptr<CDesShortcutTable> table_;
  std::vector<AccelItem> rows_;
  int edited_ = -1;
  std::string current_;
  bool modified_ = false;
  CAccelEdit edit_;
  CPngButton delete_, saveas_;
};

// The name of a menu command without its mnemonics ("(X)" with X a capital).
std::string WithoutMnemonic(const std::string& name);

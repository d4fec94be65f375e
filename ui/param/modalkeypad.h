// The keypad as a modal dialog on one value text, with the design's
// variables beside its keys, and the step-function dialog that edits one
// "step(variable, value, limit, value, ...)" call as a table of ranges.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"
#include "ui/param/keypad.h"

class CCadView;
class CDispKeypadEdit;
struct zdoc_tag;

class CModalKeypadDlg : public qb::desk::Dialog {
 public:
  // condition: the text is a condition, not a real; keypad kinds 1 and 2
  // offer the angle presets instead of fractions.
  CModalKeypadDlg(CCadView* view, int condition, std::string start, int keypadkind, qb::desk::Window* parent);
  // Used when there is no view.
  void SetDocument(zdoc_tag* doc) { doc_ = doc; }
  // kAnswerOk only when the text evaluated; the text is then ResultText().
  int DoModal();
  const std::string& ResultText() const { return text_; }
  CVariableListBox& List() { return list_; }
  qb::desk::Edit& Edit() { return edit_; }
  // A key pressed, a list line picked.
  void PressKey(uint32_t id);
  void PickLine(int line);
  std::string ValueText() const;

  bool oninitdialog() override;
  void onok() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  void insert(const std::string& text, bool removal);
  void updatevalue();

  CVariableListBox list_;
  qb::desk::Edit edit_;
  CCadView* view_;
  std::string text_;
  int condition_;
  std::string start_;
  int16_t kind_;
  qb::desk::Window* parent_;
  zdoc_tag* doc_ = nullptr;
};

class CStepFunDlg : public qb::desk::Dialog {
 public:
  // The text between the brackets of a step call.
  explicit CStepFunDlg(std::string input);
  const std::string& ResultText() const { return result_; }
  const std::vector<std::string>& Limits() const { return limits_; }
  const std::vector<std::string>& Values() const { return values_; }
  // The table as shown: each row's condition and value.
  struct row {
    std::string condition, value;
  };
  const std::vector<row>& Rows() const { return rows_; }
  bool IsEditing() const { return editing_; }

  // The buttons and the row choice, as the user presses them.
  void NewLimit();
  void DeleteLimit();
  void Update();
  void CancelEntry();
  void SelectRow(int row);

  bool oninitdialog() override;
  void onok() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  void refreshlist();
  void removeentry(int row);
  bool validateentry();
  bool checknumber(const std::string& text, bool limit);
  int findinsertposition(const std::string& limit, bool* present);
  void enable(uint32_t id, bool on);
  void readdata();

  std::string variable_, value_, limit_;
  bool editing_ = true;
  std::string input_;
  std::vector<std::string> limits_, values_;
  std::string result_;
  int selected_ = -1;
  std::vector<row> rows_;
  qb::desk::Static picture_;
};

// The application's pads bound to an edit (the keypad also to the value
// owner of the edit's pad mode, none by default), shown at the pointer and
// kept above the other windows; false when the application has no pads.
bool ShowApplicationPads(CCadView* view, CDispKeypadEdit* edit, MPadValueOwner* owner);
// The keypad's edit while the keypad shows, else null; binding it to an
// edit makes it mirror that edit's text.
qb::desk::Window* GetKeypadPromptEdit();
void BindKeypadPromptEdit(CDispKeypadEdit* edit);
void UnbindKeypadPromptEdit(CDispKeypadEdit* edit);

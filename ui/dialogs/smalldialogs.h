// Small modal dialogs of the front end: the notice for a range text the
// plot selection cannot read, the dialog that adds one parametric
// variable to a design, the board side and flute/grain dialog, and the
// warning for a file outside the search folders.
#pragma once

#include <cstdint>
#include <string>

#include "core/func/stdmenus.h"
#include "platform/qt/dialog.h"
#include "platform/qt/controls.h"
#include "ui/controls/keypadedit.h"
#include "ui/controls/valueedit.h"

class CCadView;
class CKMView;

// "无效范围": shown without owner; the caller puts the focus back.
class CInvRangeDlg : public qb::desk::Dialog {
 public:
  CInvRangeDlg() : qb::desk::Dialog(277) {}
};

// A new variable record of the parametric layout: the name, the real
// value and the description (desktop texts, put in the core's code page),
// "0" as formula, every other text empty, no rounding, a length.
void FillVarRecord(zstdvarinfo* rec, const std::string& name, float value, const std::string& description);

// "添加变量": one variable for a name the design does not know, put into
// the named parametric menu (or the last free-form one, or a new one).
class CSimpleAddVariableDlg : public qb::desk::Dialog {
 public:
  CSimpleAddVariableDlg(CCadView* view, std::string name, std::string menu, qb::desk::Window* parent);
  // kAnswerOk when the variable was added.
  int DoModal();
  bool oninitdialog() override;
  void onok() override;
  void oncancel() override;
  bool pretranslatemessage(qb::winmsg& msg) override;

  const std::string& Name() const { return name_; }
  std::string description;

 private:
  CCadView* view_;
  std::string name_, menu_;
  qb::desk::Window* parent_;
  CValueEdit value_;
  bool text_ = false;
  bool enter_ = false;
};

// "瓦楞/纤维方向": the board side the design shows and the flute or grain
// direction; the rotation buttons turn the design a quarter each way and
// Cancel undoes every turn.
class CStructOrientDlg : public qb::desk::Dialog {
 public:
  CStructOrientDlg(CKMView* view, qb::desk::Window* parent);
  bool oninitdialog() override;
  void onok() override;
  void oncancel() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;

  int side = 0;   // 0 inside, 1 outside
  int grain = 0;  // 0 vertical, 1 horizontal
  int Rotations() const { return rotations_; }
  // One quarter turn (clockwise for 5535, the other way for 5534).
  void Rotate(uint32_t button);

 private:
  void showpictures();
  CKMView* view_;
  qb::desk::Static sidepicture_, grainpicture_;
  CToolTipBitmapButton turnright_, turnleft_;
  qb::desk::Window* parent_;
  int rotations_ = 0;
};

// The chosen file lies in no folder of the search list: keep its whole
// path (0) or only its name (1).
class CFileNameWarningDlg : public qb::desk::Dialog {
 public:
  explicit CFileNameWarningDlg(qb::desk::Window* parent) : qb::desk::Dialog(1049), parent_(parent) {}
  int DoModal() { return domodal(parent_); }
  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  int choice = -1;

 private:
  qb::desk::Window* parent_;
};

// A file chosen for an option table: when its folder is none of the search
// list's, the user is asked whether to keep the whole path or only the
// name; a bare name or a file in a listed folder stays as it is.
std::string CheckFileInSearchList(qb::desk::Window* parent, const std::string& path);

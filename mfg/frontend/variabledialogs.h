// The dialogs that edit variables of a manufacturing layout directly through
// bound fields: the stripping-rule parameters, the machine reference point
// and the tolerances of the double-knife removal.
#pragma once

#include <functional>
#include <string>

#include "mfg/frontend/mfgcontrols.h"
#include "platform/qt/dialog.h"

class CMfgView;
class CKMView;

// The bound dialogs take their values in one exchange: loading shows the
// variables, saving records and writes them (false: a field refused and
// keeps the focus).
class CMfgVariableDialog : public qb::desk::Dialog {
 public:
  CMfgVariableDialog(uint32_t templateid, CKMView* view) : Dialog(templateid), view_(view) {}
  virtual bool DoDataExchange(bool saving) = 0;
  bool UpdateData(bool saving) { return DoDataExchange(saving); }
  bool oninitdialog() override;
  void onok() override;
  CKMView* View() const { return view_; }

 protected:
  // "oldvar <family>" inside an undo block of its own.
  void RecordFamily(const std::string& family);
  CKMView* view_;
};

class CSRParamDlg : public CMfgVariableDialog {
 public:
  CSRParamDlg(CKMView* view, bool bendallowed, bool typefixed, qb::desk::Window* parent = nullptr);
  bool oninitdialog() override;
  bool DoDataExchange(bool saving) override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  void OnBendLengthClicked();
  int DoModal() { return domodal(parent_); }

  CMfgLengthEdit bridgewidth;
  CMfgAngleEdit snap;
  CMfgMenuEdit points;
  CMfgLengthEdit startoffset;
  CMfgLengthEdit bendlength;
  CMfgAngleEdit bendangle;
  CMfgRadio type;
  CMfgCheckBox usebend;

 private:
  qb::desk::Window* parent_;
  bool bendallowed_;
  bool typefixed_;
  int bridge_ = -1;
};

// Prepares the stripping variables and runs the dialog.
void EditStripRuleParams(CKMView* view);

class CChangeRefPointDlg : public CMfgVariableDialog {
 public:
  explicit CChangeRefPointDlg(CKMView* view, qb::desk::Window* parent = nullptr);
  bool DoDataExchange(bool saving) override;
  int DoModal() { return domodal(parent_); }

  CMfgLengthEdit xoffset;
  CMfgLengthEdit yoffset;
  CMfgRadio xref;
  CMfgRadio yref;

 private:
  qb::desk::Window* parent_;
};

void EditReferencePoint(CKMView* view);

class CMfgView;

// The sheet of a layout: its width and height and the margins of its usable
// area, in the layout's units, shown as the layout holds them. The six
// values and the sheet drawn from them change as one undo step.
class CSheetSizeDlg : public CMfgVariableDialog {
 public:
  explicit CSheetSizeDlg(CMfgView* view);
  bool DoDataExchange(bool saving) override;
  int DoModal() { return domodal(nullptr); }

  // Width, height, left, right, top, bottom.
  CMfgMenuEdit fields[6];

 private:
  CMfgView* layout_;
};

// The layout's sheet changed through the dialog; the view is fitted to it.
void EditSheetSize(CMfgView* view);

class CDKDialog : public CMfgVariableDialog {
 public:
  explicit CDKDialog(CKMView* view);
  bool DoDataExchange(bool saving) override;
  int DoModal() { return domodal(nullptr); }

  CMfgLengthEditNoFormat safety;
  CMfgLengthEditNoFormat tolerance;
  int action = 0;
};

// Removes the double knives of the view's layout, or puts removed ones
// back; true when knives were removed or put back.
bool RemoveDoubleKnives(CKMView* view);

// How the removal runs its macro inside the open undo block: true when the
// command failed, the core's message code telling why. Tests put in their
// own runner (null restores the view's geometry manager).
using MfgBlockRunner = std::function<bool(CKMView* view, const std::string& command)>;
void SetMfgBlockRunner(MfgBlockRunner runner);

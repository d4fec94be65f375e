// The design check: double lines and gaps of the active design, marked in
// its view and reported in the small tool window "设计检查" beside it, with
// a Fix button that removes the double lines in one undo step. The main
// frame holds one state for the whole program.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"

class CDesignChecks;
class CKMView;
class CDesCheckDlg;

class CDesignCheckState {
 public:
  CDesignCheckState();
  ~CDesignCheckState();
  CDesignCheckState(const CDesignCheckState&) = delete;
  CDesignCheckState& operator=(const CDesignCheckState&) = delete;

  // The option group "Design Checks", made and loaded on first use.
  CDesignChecks* GetChecks();
  void SetView(CKMView* view, bool run);
  CKMView* View() const { return view_; }
  // A view that goes: its marks are not touched again and nothing is
  // checked until the next view is set.
  void ForgetView(CKMView* view);
  // Double lines and gaps found (each out may be null); nothing without
  // a view.
  void RunCheck(bool* doubles = nullptr, bool* gaps = nullptr);
  void ClearMarks(bool update);
  void ShowDialog(bool show, qb::desk::Window* parent);
  bool IsDialogVisible() const;
  CDesCheckDlg* Dialog() const { return dialog_.get(); }
  bool IsHighlightEnabled();
  void SetHighlight(bool on);
  float GetMaxGap();
  void SetMaxGap(float mm);
  // Removes the double lines of the current layer: one undo step.
  void FixDoubleLines();
  // Stores the group in the user's defaults.
  void Save();

 private:
  std::unique_ptr<CDesignChecks> options_;
  CKMView* view_ = nullptr;
  std::unique_ptr<CDesCheckDlg> dialog_;
};

// "oknife sn gap #M*<tolerance> layer <name>": the tolerance in millimetres
// with six decimals, blanks trimmed.
std::string FixDoubleLinesCommand(float tolerance, const std::string& layer);

// The gap sizes the box offers in display units: the presets of the unit,
// then the typed millimetre values shown in it, sorted, equal ones (within
// 0.005) once. typed receives the current size when it is new.
std::vector<float> GapSizeEntries(float currentmm, bool inches, std::vector<float>* typed);
// A typed gap size (display units) in millimetres, within 0.005 and 10.
float ClampGapSize(float typed, bool inches);

// A combo box whose Enter confirms its text: the parent hears a confirmed
// choice (kNotifyComboSelEndOk) from it, and the key then goes on as usual.
class CComboBoxReturn : public qb::desk::ComboBox {
 public:
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
};

class CDesCheckDlg : public qb::desk::Dialog {
 public:
  static constexpr uint32_t kMsgShowQuietly = 1124, kMsgDock = 1224;
  CDesCheckDlg(CDesignCheckState* state);
  bool oninitdialog() override;
  void onok() override;
  void oncancel() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  void FillGapSizes();
  void ShowResults(bool doubles, bool gaps);
  void UpdateUnits();
  void Recheck();
  // The gap size box's text confirmed (as Enter or a choice does).
  void OnGapSizeConfirmed();
  void Dock();
  bool Inches() const { return inches_; }
  float MaxGap() const { return maxgap_; }
  const std::vector<float>& Entries() const { return entries_; }
  qb::desk::ComboBox& GapBox() { return gapbox_; }

 private:
  CDesignCheckState* state_;
  qb::desk::Static doublepicture_, gappicture_;
  CComboBoxReturn gapbox_;
  std::string gaptext_;
  bool inches_ = false;
  float maxgap_ = 2.0f;
  std::vector<float> typed_;
  std::vector<float> entries_;
  bool dockpending_ = false;
};

// The dialog in which a manufacturing layout gets its parameter set, die
// press and printing press, or takes them from the design it was made from.
#pragma once

#include <string>

#include "defaults/catalogue/diepress.h"
#include "defaults/catalogue/mansets.h"
#include "defaults/catalogue/presses.h"
#include "mfg/frontend/selectiontree.h"
#include "mfg/settings/machinesettings.h"
#include "platform/qt/dialog.h"

class CKMView;
class CMfgDoc;
struct zdoc_tag;

class CSelectMachinesDlg : public qb::desk::Dialog, public CMachineSettings {
 public:
  // mode 4: die press only, checked again; 5: printing press only, checked
  // again; 10: all three, the design's own offered; other values as they
  // stand (below 0 fill in, 0 all, 1 parameter set, 2 die press, 3
  // printing press).
  CSelectMachinesDlg(CKMView* view, int mode, CMfgDoc* mfgdoc, zdoc_tag* coredoc,
                     qb::desk::Window* parent = nullptr);
  int DoModal() { return domodal(parent_); }
  bool oninitdialog() override;
  void onok() override;
  void oncancel() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  // The applying sequence after the choices were checked; false keeps the
  // dialog open.
  bool ApplyChoices();
  bool ValidateChoices();
  void OnParamSetChanged();

  CShowSelectionTree paramtree, dietree, printtree;
  CDiePressParamSets diepresses{nullptr, ""};
  CPrintingPressParamSets printpresses{nullptr, ""};
  CManDefaultsParamSets paramsets{nullptr, ""};
  bool hasparamsets = false, hasdiepresses = false, hasprintpresses = false;
  bool fromdesign = false;

 protected:
  void MarkModified() override;
  std::string FormatLength(float value) override;
  void ShowError(const std::string& text) override;
  bool AskOkCancel(const std::string& text) override;
  zview_tag* CommandView() override;

 private:
  void preselect(CShowSelectionTree& tree, bool byname, const char* variable);
  void preselectparamset();
  void showflags();
  void readflags();
  void arrange();
  std::string vartext(const char* name);

  CKMView* view_;
  CMfgDoc* mfgdoc_;
  qb::desk::Window* parent_;
};

// Small dialogs of the manufacturing view: the name of a new layer, how
// the one-ups are labelled, and the custom tools of the die board.
#pragma once

#include <memory>
#include <string>

#include "mfg/frontend/selectiontree.h"
#include "platform/qt/dialog.h"

struct zdoc_tag;
class CKMView;
class CMfgView;
class CGeometryToolCatalogTable;
class CGeometryToolCatalogItem;

// ---- new layer

// Offers the user's manufacturing layer names the layout does not have.
class CNewMfgLayerDlg : public qb::desk::Dialog {
 public:
  explicit CNewMfgLayerDlg(zdoc_tag* doc, qb::desk::Window* parent = nullptr);
  bool oninitdialog() override;
  void onok() override;
  int DoModal() { return domodal(parent_); }

  std::string name;

 private:
  zdoc_tag* doc_;
  qb::desk::Window* parent_;
};

// Why a new layer's name is refused ("" when it may be made): the texts
// the view shows before it asks again.
std::string NewLayerNameRefusal(const std::string& name, const std::vector<std::string>& existing);
// Edit > Create layer: asks until a name is accepted or the user cancels;
// the new layer is made current. True when one was made.
bool CreateMfgLayer(CMfgView* view);

// ---- item labels

class CItemNamesDlg : public qb::desk::Dialog {
 public:
  explicit CItemNamesDlg(CKMView* owner, qb::desk::Window* parent = nullptr);
  bool oninitdialog() override;
  void onok() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  int DoModal() { return domodal(parent_); }
  // The typed size taken when the focus leaves the size box.
  void OnSizeKillFocus();
  void EnableTextSettings(bool on);

  int mode = 0;    // 0 no label, 1 file name, 2 printed item name
  int italic = 0;
  int size = 0;    // hundredths of an inch

 private:
  void exchange(bool saving);
  CKMView* owner_;
  qb::desk::Window* parent_;
};

// The view's label settings: slant in radians, size in millimetres; true
// on OK (the three are then the dialog's).
bool EditItemLabels(CKMView* view, float* slant, float* size, int16_t* mode);

// ---- custom die-board tools

class CCustomDieboardToolDlg : public qb::desk::Dialog {
 public:
  CCustomDieboardToolDlg(int usetemplate, std::string templatename, int templateplacement, std::string templaterecvar,
                         int usepostrun, std::string postrunname, int postrunplacement, std::string postrunrecvar,
                         qb::desk::Window* parent = nullptr);
  ~CCustomDieboardToolDlg() override;
  bool oninitdialog() override;
  void onok() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  int DoModal() { return domodal(parent_); }
  void OnUseTemplate();
  void OnUsePostRun();
  void OnSelectionChanged();

  // The trees' tables; with loadtables off (tests) they are shown as
  // they are and searched as the user and system catalogues.
  CGeometryToolCatalogTable& TemplateTable() { return *templatetable_; }
  CGeometryToolCatalogTable& PostRunTable() { return *postruntable_; }
  CGeometryToolCatalogTable& UserCatalog() { return *user_; }
  CGeometryToolCatalogTable& SystemCatalog() { return *system_; }
  CShowSelectionTree& TemplateTree() { return templatetree_; }
  CShowSelectionTree& PostRunTree() { return postruntree_; }
  bool loadtables = true;

  // The results after OK.
  int usetemplate;
  int usepostrun;
  CGeometryToolCatalogItem* templateitem = nullptr;
  CGeometryToolCatalogItem* postrunitem = nullptr;

  // The row the search finds for a tool: the user catalogue first.
  CGeometryToolCatalogItem* FindTool(const std::string& name, int placement, const std::string& recvar);

 private:
  void showtexts();
  CGeometryToolCatalogItem* selected(const CShowSelectionTree& tree) const;
  CShowSelectionTree postruntree_;
  CShowSelectionTree templatetree_;
  std::unique_ptr<CGeometryToolCatalogTable> templatetable_;
  std::unique_ptr<CGeometryToolCatalogTable> postruntable_;
  std::unique_ptr<CGeometryToolCatalogTable> user_;
  std::unique_ptr<CGeometryToolCatalogTable> system_;
  std::string templatename_, postrunname_;
  int templateplacement_, postrunplacement_;
  std::string templaterecvar_, postrunrecvar_;
  qb::desk::Window* parent_;
};

// Options > Custom tool settings of a manufacturing view: the choice from
// the "DPRS.DEF.DIE." variables and back into them.
void EditCustomDieboardTools(CKMView* view);

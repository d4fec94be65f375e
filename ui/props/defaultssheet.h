// Option groups edited in a sheet of their own: the page base every
// group's page derives from (modified only by the user's changes after
// the first paint, read-only pages all disabled, lengths shown through a
// unit factor of 1 or 25.4) and the generic page of a plain group, one
// label and one editor per value.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"

#include "defaults/defaults.h"

class CCADDefaultsPropertyPage : public qb::desk::Dialog {
 public:
  explicit CCADDefaultsPropertyPage(uint32_t templateid) : qb::desk::Dialog(templateid) {}
  CCADDefaultsPropertyPage(CDefaultContainer* group, bool editable, uint32_t templateid)
      : qb::desk::Dialog(templateid), group(group), editable(editable) {}
  bool oninitdialog() override;
  void onok() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  // Accepted within 0.005 of 1 or 25.4 only.
  virtual bool SetUnitFactor(float value);
  virtual bool CanLeave() { return true; }
  // The check of the page's fields before another page comes on top or
  // the sheet's OK goes on; false keeps the page (it has said why).
  virtual bool OnKillActive() { return true; }
  // For a page that lets the user browse for a design: the extension of
  // design files and the file dialog's filter for them.
  virtual std::string GetDesignFileExtension() const;
  virtual std::string GetDesignFileFilter() const;
  void EnableAllControls(bool enable);
  // Counts only once the page was painted.
  void SetModified(bool flag);
  void MarkPainted() { painted = true; }

  bool modified = false;
  CDefaultContainer* group = nullptr;
  bool painted = false;
  float unitFactor = 1.0f;
  bool editable = true;
};

class CGenericDefaultsPropertyPage : public CCADDefaultsPropertyPage, private CDefaultEditorSite {
 public:
  // The first identifier handed to the values' controls, clear of OK and
  // Cancel.
  static constexpr uint32_t kFirstControl = 1000;
  CGenericDefaultsPropertyPage(CDefaultContainer* group, bool editable)
      : CCADDefaultsPropertyPage(group, editable, 134) {}
  ~CGenericDefaultsPropertyPage() override;
  bool oninitdialog() override;
  void onok() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  // Each value places its own label and editor.
  bool BuildControls();
  // A value editor's notice (kMsgUser+101): a number field whose text does
  // not evaluate brings "请输入数量" and leaves the page unmarked.
  void OnValueEdited(uint32_t id);
  // kMsgUser+255: something on the page changed.
  void OnValueChanged();
  int ControlCount() const { return controlcount_; }
  // The editor of the page's index-th value (its first button for a choice).
  qb::desk::Window* Editor(int index);

 private:
  struct control {
    std::unique_ptr<qb::desk::Window> window;
    CDefaultEditorSite::control kind;
    CCADDefault* owner;
  };
  void* MakeControl(CDefaultEditorSite::control kind, int index, const std::string& text, int x, int y, int w,
                    int h) override;
  bool HasWindow(void* handle) const override;
  std::string GetControlText(void* handle) const override;
  void SetControlText(void* handle, const std::string& text) override;
  bool GetCheck(void* handle) const override;
  void SetCheck(void* handle, bool on) override;
  bool Evaluate(const std::string& text, float* value) override;
  bool BrowseFile(const std::string& extension, std::string& name) override;
  const control* find(uint32_t id) const;
  void release();
  std::vector<CCADDefault*> values_;
  std::vector<int> firsteditor_;
  std::vector<control> controls_;
  int controlcount_ = 0;
  bool building_ = false;
  CCADDefault* placing_ = nullptr;
};

// Runs the group's sheet modally (registered as the options' sheet
// editor); 1 on OK, 2 on Cancel or for a group without values.
int RunDefaultsSheet(CDefaultContainer* group, void* parent);
int RunDefaultsSheetEditable(CDefaultContainer* group, bool editable);

// The modal sheet an option group is edited in: one tab per page, the
// sheet as large as its largest page. The sheet owns its pages; a page
// added while it runs gets its window at once. OK lets every page that has
// a window write its values back, first page first.
class CCADDefaultsPropSheet : public qb::desk::Dialog, public MDefaultsSheet {
 public:
  static constexpr uint32_t kFirstTabId = 3590;
  explicit CCADDefaultsPropSheet(std::string caption);
  // The sheet of an option group: its caption, then the pages the group
  // brings (a plain group its generic page, a special rule row its own
  // pages); the group names the tabs when the sheet opens.
  CCADDefaultsPropSheet(CDefaultContainer* group, bool editable);
  ~CCADDefaultsPropSheet() override;

  // The title is the tab's text; empty takes the page's caption. Every
  // page shows lengths in millimetres.
  CCADDefaultsPropertyPage* AddPage(std::unique_ptr<CCADDefaultsPropertyPage> page, std::string title = {});
  // Takes the page out of the sheet and deletes it.
  void RemovePage(CCADDefaultsPropertyPage* page);
  size_t PageCount() const { return pages_.size(); }
  CCADDefaultsPropertyPage* Page(size_t index) const {
    return index < pages_.size() ? pages_[index].page.get() : nullptr;
  }
  CCADDefaultsPropertyPage* ActivePage() const { return active_; }
  // False, and the page on top stays, while that page may not be left.
  bool ActivatePage(CCADDefaultsPropertyPage* page);
  qb::desk::Button* Tab(size_t index) const { return index < tabs_.size() ? tabs_[index].get() : nullptr; }

  int AddGenericPage(CDefaultData* group, bool editable) override;
  int AddSpecialRulePages(CTableData* row, bool editable) override;
  void SetPageCaption(size_t index, const std::string& text) override;

  bool oninitdialog() override;
  void onok() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;

  // The option group whose pages the sheet shows (not owned); none for a
  // sheet made from a caption alone.
  CDefaultContainer* group = nullptr;

 private:
  struct entry {
    std::unique_ptr<CCADDefaultsPropertyPage> page;
    std::string title;
  };
  void layout();
  std::string caption_;
  std::vector<entry> pages_;
  std::vector<std::unique_ptr<qb::desk::Button>> tabs_;
  CCADDefaultsPropertyPage* active_ = nullptr;
};

// The caption of a group's sheet: the label of the table holding it,
// " - " and its own label; its label alone outside a table.
std::string DefaultsSheetCaption(CDefaultContainer* group);

class MSpecialRuleSheet;
class CTableData;
// A special rule row's own sheet (registered with the rule table's rows):
// the row's manufacturing page and, for a base kind with parameters, the
// page of them, replaced in the running sheet as the kind changes.
MSpecialRuleSheet* MakeSpecialRuleSheet(CTableData* row);

// The selection property sheet "属性": one page per kind of selected item,
// each applying an accepted edit at once as a command through the view's
// geometry manager and counting it, so that Cancel can take the counted
// commands back with "undo". The application makes the sheet once and
// keeps it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"
#include "platform/qt/window.h"

class CKMView;
class CGuiPropSheet;
class CGeomPage;
class CTextPage;
class CRuleManufacturingPage;
class CSpecialRuleAttributesPage;
class CSpecialRuleTableItem;
struct zitemproperties;

// A page of the sheet: a child dialog from its template.
class CGuiPropPage : public qb::desk::Dialog {
 public:
  CGuiPropPage(uint32_t templateid, CGuiPropSheet* sheet) : qb::desk::Dialog(templateid), sheet_(sheet) {}
  // The number written into the sheet's active page kind.
  virtual int Kind() const = 0;
  // The sheet is about to close with this page on top: false keeps it open.
  virtual bool ValidateAndApply() { return true; }
  virtual void OnSetActive();
  // The user picks another tab: false keeps this page on top.
  virtual bool OnKillActive() { return true; }
  // The sheet hid itself while this page was on top.
  virtual void OnSheetHidden() {}
  // The tab's text: the page's caption unless a title was given.
  std::string title;
  CGuiPropSheet* Sheet() const { return sheet_; }
  // The sheet's view while it is a live design view.
  CKMView* OwnerView() const;

 protected:
  // A page left of the sheet's margin moves right by it, keeping its size.
  void KeepRightOfMargin();
  CGuiPropSheet* sheet_;
};

// The message page: one text.
class CEmptyPage : public CGuiPropPage {
 public:
  explicit CEmptyPage(CGuiPropSheet* sheet) : CGuiPropPage(271, sheet) {}
  int Kind() const override { return 0; }
  // Its window, whenever made, shows the text last asked for.
  bool oninitdialog() override;
  void SetTextId(uint32_t stringid);
  uint32_t TextId() const { return text_; }

 private:
  uint32_t text_ = 24456;
};

// The sheet's OK button; it knows its sheet and otherwise behaves as a
// plain button.
class CGuiPropSheetOKButton : public qb::desk::Button {
 public:
  CGuiPropSheet* sheet = nullptr;
};

class CGuiPropSheet : public qb::desk::Window {
 public:
  static constexpr uint32_t kOkId = 2512;
  static constexpr uint32_t kCancelId = 2513;
  // The tabs' buttons: one per page, in the pages' order.
  static constexpr uint32_t kFirstTabId = 7960;
  static constexpr int kTabHeight = 22;
  static constexpr int kTabWidth = 86;

  CGuiPropSheet();
  ~CGuiPropSheet() override;

  // Shows the selection of the view (null: none).
  void Refill(CKMView* view);
  // Lets the page on top apply what is pending and hides the sheet.
  void CloseSheet();
  void CloseIfVisible();
  // Takes back the counted commands with "undo", then closes.
  void CancelChanges();
  void ShowMessagePage(uint32_t stringid);
  void ActivatePreferredPage();
  // Brings the page on top (it must be in the sheet).
  void ActivatePage(CGuiPropPage* page);
  // A click on the page's tab: the page on top may refuse to be left.
  bool SelectTab(CGuiPropPage* page);
  qb::desk::Button* Tab(size_t index) const { return index < tabs_.size() ? tabs_[index].get() : nullptr; }

  CKMView* View() const { return view_; }
  // The pages in the sheet, in tab order, and the one on top.
  const std::vector<CGuiPropPage*>& Pages() const { return pages_; }
  CGuiPropPage* ActivePage() const { return active_; }
  CEmptyPage* MessagePage() const { return message_.get(); }
  CGeomPage* GeometryPage() const { return geometry_.get(); }
  CTextPage* TextPage() const;
  // The hatch page once made (held while hatches are selected).
  CGuiPropPage* HatchPage() const { return hatch_.get(); }
  // The picture page once made (held while a picture is selected).
  CGuiPropPage* ImagePage() const { return image_.get(); }
  CGuiPropPage* DimensionPage() const { return dims_.get(); }
  CGuiPropPage* ArrowPage() const { return arrows_.get(); }
  CGuiPropPage* LabelPage() const { return labels_.get(); }
  CGuiPropPage* ConlinePage() const { return conlines_.get(); }
  CGuiPropPage* PrintAreaPage() const { return printarea_.get(); }
  CGuiPropPage* DynamicArtPage() const { return dynart_.get(); }
  CGuiPropPage* ChannelPage() const { return channel_.get(); }
  // The page adders, one per kind of item, in the order a refill calls
  // them: each makes its page on first use, appends it when absent and
  // fills it from its part of the selection's record.
  void ShowHatchPage(const zitemproperties& record);
  void ShowGeometryPage(const zitemproperties& record);
  void ShowDimensionPage(const zitemproperties& record);
  void ShowFilePage(const zitemproperties& record);
  void ShowArrowPage(const zitemproperties& record);
  void ShowImagePage();
  void ShowDetailPage(const zitemproperties& record);
  void ShowTextPage(const zitemproperties& record);
  void ShowLineTypeLabelPage();
  void ShowPrintAreaPage(const zitemproperties& record);
  void ShowDynamicArtPage(const zitemproperties& record);
  void ShowChannelPage(const zitemproperties& record);
  void ShowConlinePage();
  // With a view: the window painted again in the main frame's palette.
  void RealizeViewPalette(qb::desk::Window* window);
  // A special rule's pages: the manufacturing page is made and filled but
  // never shown as a tab; the parameter page is added.
  CRuleManufacturingPage* ShowRuleManufacturingPage(CSpecialRuleTableItem* item);
  void ShowSpecialRuleAttributesPage(CSpecialRuleTableItem* item);
  void RemoveSpecialRuleAttributesPage();
  void RemoveRuleManufacturingPage();
  // The geometry page with the special-rule pages that go with it.
  void RemoveGeometryPages();
  CRuleManufacturingPage* RuleManufacturingPage() const { return rulemfg_.get(); }
  CSpecialRuleAttributesPage* SpecialRuleAttributesPage() const { return ruleattrs_.get(); }
  CGuiPropPage* DetailPage() const { return detail_.get(); }
  // The file-window page once made (held while file windows are selected).
  CGuiPropPage* FilePage() const { return file_.get(); }
  bool HasPage(const CGuiPropPage* page) const;
  // Pages are added at the end; a page removed is hidden, not destroyed.
  void AddPage(CGuiPropPage* page);
  void RemovePage(CGuiPropPage* page);
  // The view is closing: the sheet no longer fills or applies for it.
  void ForgetView(const CKMView* view);

  int changeCount = 0;
  int valuesAccepted = 1;
  int activePageKind = 0;
  int placed = 1;
  // Centres the sheet over the work area of the monitor that holds the
  // middle of the window (the primary monitor's without one).
  void CentreOnMonitor(qb::desk::Window* over);
  // The top-left corner that centres a sheet of the size in the area.
  static qb::winpoint CentredIn(const qb::winrect& area, int width, int height);
  int pageMargin = 1;

  // A page that sized itself ends at (right, bottom) of the client area: the
  // frame follows, keeping the buttons' row under it.
  void FitFrameToPage(int right, int bottom);

  // The buttons' rectangles in a client area of the width and height.
  static qb::winrect OkRect(int w, int h) { return {w - 216, h - 34, w - 116, h - 6}; }
  static qb::winrect CancelRect(int w, int h) { return {w - 110, h - 34, w - 10, h - 6}; }

  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;

 private:
  void RemoveItemPages();
  // Whether a page of the selected items (not the message page) is held.
  bool HasItemPage() const;
  void PlaceButtons();
  void LayoutTabs();
  std::vector<std::unique_ptr<qb::desk::Button>> tabs_;
  CKMView* view_ = nullptr;
  std::vector<CGuiPropPage*> pages_;
  CGuiPropPage* active_ = nullptr;
  std::unique_ptr<CEmptyPage> message_;
  std::unique_ptr<CGeomPage> geometry_;
  std::unique_ptr<CGuiPropPage> text_;
  std::unique_ptr<CGuiPropPage> dims_;
  std::unique_ptr<CGuiPropPage> arrows_;
  std::unique_ptr<CGuiPropPage> labels_;
  std::string labelcaption_;
  std::unique_ptr<CGuiPropPage> conlines_;
  std::unique_ptr<CGuiPropPage> hatch_;
  std::unique_ptr<CGuiPropPage> image_;
  std::unique_ptr<CGuiPropPage> printarea_;
  std::unique_ptr<CGuiPropPage> dynart_;
  std::unique_ptr<CGuiPropPage> channel_;
  std::unique_ptr<CGuiPropPage> detail_;
  std::unique_ptr<CGuiPropPage> file_;
  CGuiPropSheetOKButton ok_;
  qb::desk::Button cancel_;
  std::unique_ptr<CRuleManufacturingPage> rulemfg_;
  std::unique_ptr<CSpecialRuleAttributesPage> ruleattrs_;
};

// The pages of 3D views, which the 3D front end puts into the sheet: a
// fill for a 3D view goes to Update, any other fill first takes the 3D
// pages out with Remove.
class CSheet3DBranch {
 public:
  virtual ~CSheet3DBranch() = default;
  virtual void Update(CGuiPropSheet* sheet, CKMView* view) = 0;
  virtual void Remove(CGuiPropSheet* sheet) = 0;
  // The view's pages are to let go of it.
  virtual void ForgetView(const CKMView* view) { (void)view; }
};
// The branch in use (none: 3D views fill like others); not owned.
void SetSheet3DBranch(CSheet3DBranch* branch);
CSheet3DBranch* GetSheet3DBranch();

// A sheet's tab button as a tab: the page on top has its tab pressed in,
// the others raised; every tab stays live.
void ShowSheetTab(qb::desk::Button* tab, bool active);

// The live design view of the sheet that holds the page, else null.
CKMView* GetPageOwnerView(const qb::desk::Window* page);
// The owner view's selection is highlighted again.
void RestoreSelectionHighlight(const qb::desk::Window* page);

// A shown window put into or out of the band that stays above the others,
// where and as large as it is; a hidden one is left alone.
void SetTopmost(qb::desk::Window* window, bool topmost);

// The application's sheet, made on first use; released at the end.
CGuiPropSheet* GetSelectionSheet();
// The sheet when it was made, else null.
CGuiPropSheet* FindSelectionSheet();
void ReleaseSelectionSheet();

// Opens the sheet (caption string 21661) for the view's selection; false
// when it could not be shown.
bool ShowSelectionPropertySheet(CKMView* view);

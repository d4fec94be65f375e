// The property defaults sheet "属性默认值": one modeless, top-most sheet
// of the application for the defaults new dimensions, texts, arrows,
// details and line-type labels of a design view get. It is bound to a view
// by the view's command and hides (never closes) when the user goes back
// to the drawing with every typed value accepted.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"
#include "platform/qt/window.h"

class CKMView;
class CPropertyDefaultsPage;
class CDimDfPage;
class CTextDfPage;
class QWidget;
class CArrowDfPage;
class CDetailDfPage;
class CLineTypeLabelDefPage;

class CPropDfSheet : public qb::desk::Window {
 public:
  // Made hidden, with only the placeholder page.
  explicit CPropDfSheet(const std::string& caption);
  ~CPropDfSheet() override;

  void OpenForView(CKMView* view);
  // Makes, adds and refreshes the five pages in their order; nothing
  // without an owner view.
  void AddDefaultsPages();
  // A left-button release in a design view.
  void ApplyAndHideOnViewClick();
  // Close, and the click on the caption's system-menu area.
  void CloseSheet();

  CKMView* OwnerView() const { return view_; }
  // The pages in the sheet in tab order; the page on top.
  const std::vector<qb::desk::Dialog*>& Pages() const { return pages_; }
  qb::desk::Dialog* ActivePage() const { return active_; }
  bool SheetHasPage(const qb::desk::Dialog* page) const;
  void ActivatePage(qb::desk::Dialog* page);
  qb::desk::Dialog* Placeholder() const { return placeholder_.get(); }
  CDimDfPage* DimensionPage() const { return dims_.get(); }
  CTextDfPage* TextPage() const { return text_.get(); }
  CArrowDfPage* ArrowPage() const { return arrows_.get(); }
  CDetailDfPage* DetailPage() const { return details_.get(); }
  CLineTypeLabelDefPage* LabelPage() const { return labels_.get(); }
  // The active page when it is one of the five, else null.
  CPropertyDefaultsPage* ActiveDefaultsPage() const;

  // Top-most while visible and active (the sheet keeps the state).
  void SetTopMost(bool on);
  bool IsTopMost() const { return topmost_; }

  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  // Esc anywhere in the sheet closes it as the close box does.
  bool pretranslatemessage(qb::winmsg& msg) override;

  static constexpr uint32_t kFirstTabId = 7900;

 private:
  void AddPage(qb::desk::Dialog* page, const std::string& title);
  void RemovePage(qb::desk::Dialog* page);
  void LayoutTabs();
  void CentreOver(QWidget* owner);
  bool placed_ = false;
  CKMView* view_ = nullptr;
  std::unique_ptr<CDimDfPage> dims_;
  std::unique_ptr<CTextDfPage> text_;
  std::unique_ptr<CArrowDfPage> arrows_;
  std::unique_ptr<CDetailDfPage> details_;
  std::unique_ptr<CLineTypeLabelDefPage> labels_;
  std::unique_ptr<qb::desk::Dialog> placeholder_;
  std::vector<qb::desk::Dialog*> pages_;
  std::vector<std::string> titles_;
  std::vector<std::unique_ptr<qb::desk::Button>> tabs_;
  qb::desk::Dialog* active_ = nullptr;
  bool topmost_ = true;
};

// Whether the UI window is one of the sheet's pages (tab order kept).
bool SheetHasPage(const CPropDfSheet* sheet, const qb::desk::Dialog* page);
// While the window is visible: active makes it top-most, inactive not.
void UpdateTopMost(CPropDfSheet* sheet, bool active);

// The application's sheet, made on first request with the caption of
// string 21854; null when it was never made.
CPropDfSheet* GetDefaultsSheet();
CPropDfSheet* FindDefaultsSheet();
void ReleaseDefaultsSheet();

// The pages of the property defaults sheet: each edits one record of the
// defaults new items of a design get, in the sheet's view's document and
// in the application's own copy at once. A refused value clears the page's
// valid flag, which keeps the page active and the sheet open.
#pragma once

#include <string>
#include <vector>

#include "ui/props/defaultssheet.h"

class CKMView;

class CPropertyDefaultsPage : public CCADDefaultsPropertyPage {
 public:
  explicit CPropertyDefaultsPage(uint32_t templateid) : CCADDefaultsPropertyPage(templateid) {}
  bool oninitdialog() override;

  // The view whose defaults the page edits: the sheet's view while its
  // window lives; null for a page of an option group or outside a sheet.
  virtual CKMView* GetSheetView() const;
  // Evaluates each typed field not applied yet; the first refused one
  // clears valid, reports and takes the focus.
  virtual int ValidateAndApply() = 0;
  virtual void LoadSettings() = 0;
  virtual void StoreSettings() = 0;
  // Fills the controls from the defaults (the sheet calls it whenever it is
  // opened for a view).
  virtual void FillControls() = 0;

  // The value passed is ignored: the factor comes from the sheet's view (1
  // without one) and is taken only within 0.005 of 1 or 25.4.
  bool SetUnitFactor(float ignored) override;
  bool RefreshUnitFactor() { return SetUnitFactor(0.0f); }
  // Leaving the page: false keeps it active.
  bool OnKillActive();
  void MarkModified(bool flag);
  // A message box over the sheet, the sheet out of the top-most band while
  // it shows.
  void ShowPageMessage(const std::string& text, const std::string& caption);

  bool valid = true;
};

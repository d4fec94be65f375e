// The line-type label page of the defaults sheet. Until its editor lands
// the page keeps its record (read from and written to the view's document
// and the application's copy) and shows an empty page: nothing on it can
// be typed, so it always accepts.
#pragma once

#include <string>

#include "core/model/propdefaults.h"
#include "ui/props/propdefaultspage.h"

class CPendingDefaultsPage : public CPropertyDefaultsPage {
 public:
  explicit CPendingDefaultsPage(std::string title) : CPropertyDefaultsPage(271), title_(std::move(title)) {}
  bool oninitdialog() override;
  int ValidateAndApply() override;
  void FillControls() override;

 private:
  std::string title_;
};

class CLineTypeLabelDefPage : public CPendingDefaultsPage {
 public:
  CLineTypeLabelDefPage();
  void LoadSettings() override;
  void StoreSettings() override;
  const zltlabelprops& Record() const { return record_; }

 private:
  zltlabelprops record_{};
};

// The units and number format dialog and the snap options dialog of the
// design and 3D views. Each edits its own copy of the option group and
// gives it to the application only on OK.
#pragma once

#include <cstdint>

#include "defaults/catalogue/formats.h"
#include "defaults/catalogue/startup.h"
#include "platform/qt/dialog.h"

// "单位和格式选项": inch or millimetre, each with its own decimal places,
// number format and trailing zeros.
class COptUnitFormDlg : public qb::desk::Dialog {
 public:
  explicit COptUnitFormDlg(qb::desk::Window* parent = nullptr);
  bool oninitdialog() override;
  void onok() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  int DoModal() { return domodal(parent_); }

  // The dialog's state (-1 until it is shown).
  int unit = -1;     // 0 inch, 1 millimetre
  int places = -1;   // 0 to 2
  int format = -1;   // 0 decimal, 1 fraction, 2 small fraction, 3 fraction of the base list
  bool zeros = false;
  int base = -1;     // 0 sixteenths, 1 twentieths
  // After OK.
  float unitfactor = 0.0f;
  int decimalplaces = 0;
  int formatcode = 0;

  CUnitsFormatDefaults& Group() { return group_; }
  // Radio 1081 (inch) or 1082 (millimetre): the unit left keeps what the
  // controls show, the new one's settings come up.
  void SwitchUnit(int newunit);

 private:
  void readcontrols();
  void showcontrols();
  void loadunit(int which);
  void storeunit(int which);
  qb::desk::Window* parent_;
  CUnitsFormatDefaults group_;
};

// "吸附选项": tolerance, snap lengths and angles of the design and zoom
// windows, and the snap targets.
class CSnapOptsDlg : public qb::desk::Dialog {
 public:
  CSnapOptsDlg(float unitfactor, bool view3d, qb::desk::Window* parent = nullptr);
  bool oninitdialog() override;
  void onok() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  int DoModal() { return domodal(parent_); }

  CStartupSnapOptions& Group() { return group_; }
  bool Inch() const { return unitfactor_ - 1.0f > 0.005f; }

 private:
  void enablelists();
  qb::desk::Window* parent_;
  float unitfactor_;
  bool view3d_;
  CStartupSnapOptions group_;
};

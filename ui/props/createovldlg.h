// The create-layer dialog: the user picks a class and types a name (or
// takes the class's), and the design gets a new current, shown layer.
#pragma once

#include <string>
#include <vector>

#include "platform/qt/dialog.h"

class CKMView;
struct zdoc_tag;
struct zview_tag;

class CCreateOvlDlg : public qb::desk::Dialog {
 public:
  // Modes: 0 the default class list, 1 varnish classes, 2 dimension
  // classes, 3 the classes of a line type, 4 an explicit list.
  CCreateOvlDlg(CKMView* view, int x, int y, zdoc_tag* doc, zview_tag* coreview, qb::desk::Window* parent = nullptr);
  bool oninitdialog() override;
  void onok() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  void SetMode(int mode) { mode_ = mode; }
  // The classes of mode 4 (at most 26).
  void SetClasses(const int* classes, int count);
  // The line type whose classes mode 3 offers.
  void SetLineType(int linetype) { linetype_ = linetype; }

  // The rows offered: their classes, in list order.
  const std::vector<int>& RowClasses() const { return rows_; }
  void SelectRow(int row);
  void SetName(const std::string& name);
  std::string Name() const;
  // The layer made on OK, -1 before.
  int Created() const { return created_; }

 private:
  void fill();
  // A control's rectangle in the dialog's client area.
  qb::winrect clientof(const qb::desk::Window* control) const;

  CKMView* view_;
  zdoc_tag* doc_;
  zview_tag* coreview_;
  int x_, y_;
  bool typed_ = false;
  bool filling_ = false;
  int mode_ = 0;
  int linetype_ = 1;
  std::vector<int> classes_;
  std::vector<int> rows_;
  int created_ = -1;
};

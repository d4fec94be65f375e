// The area report of a design view: the outline's area, its holes and
// what is left, in square centimetres or square inches, and the waste
// rates. The measured outlines are highlighted in the view while it is
// open.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"

class CCadView;

class CAreaDlg : public qb::desk::Dialog {
 public:
  CAreaDlg(CCadView* view, qb::desk::Window* parent);
  ~CAreaDlg() override;
  bool oninitdialog() override;
  void onok() override { close(qb::kAnswerOk); }
  void oncancel() override { close(qb::kAnswerCancel); }
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  float TotalArea() const { return total_; }
  float HoleArea() const { return holes_; }
  float NetArea() const { return net_; }
  float Waste() const { return waste_; }
  float NetWaste() const { return netwaste_; }
  // The fields as shown: total, net, holes, waste, net waste; and the unit.
  const std::vector<std::unique_ptr<qb::desk::Edit>>& Fields() const { return fields_; }
  std::string UnitText() const { return unit_ != nullptr ? unit_->text() : std::string(); }

 private:
  void close(int answer);
  bool addfield(uint32_t label, const std::string& text, int width, int height);

  CCadView* view_;
  float total_ = 0, holes_ = 0, net_ = 0, waste_ = 0, netwaste_ = 0;
  bool inches_ = false;
  std::vector<std::unique_ptr<qb::desk::Edit>> fields_;
  std::unique_ptr<qb::desk::Static> unit_;
};

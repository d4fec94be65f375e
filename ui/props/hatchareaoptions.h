// The hatch's placement options dialog "填充替代选项": a layer of its own
// for the hatch (name, class, below the main design) and a distance kept
// from cut and crease rules.
#pragma once

#include <string>

#include "platform/qt/dialog.h"
#include "ui/controls/valueedit.h"
#include "ui/props/hatchprops.h"

class CHatchPositionOptionsDialog : public qb::desk::Dialog {
 public:
  explicit CHatchPositionOptionsDialog(qb::desk::Window* parent = nullptr) : qb::desk::Dialog(12510), parent_(parent) {}
  // Copies of the groups, the distances in display units; 1 when both
  // groups are given.
  int Load(const HatchLayerOptions* layer, const HatchOffsetOptions* offset, float unitfactor);
  int Store(HatchLayerOptions* layer, HatchOffsetOptions* offset, float unitfactor) const;
  int DoModal() { return domodal(parent_); }
  bool oninitdialog() override;
  void onok() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  bool layeruse = false;
  std::string layername;
  int layerclass = 5;
  bool below = true;
  bool offsetuse = false;
  float fromcut = 0, fromcrease = 0;
  bool layerallowed = true;

 private:
  bool Exchange(bool save);
  void Enable();
  qb::desk::Window* parent_;
  CValueEdit cutedit_, creaseedit_;
};

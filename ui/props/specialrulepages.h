// The manufacturing page of a special rule in the defaults, and the base
// kinds the special-rule pages offer.
#pragma once

#include <cstdint>
#include <string>

#include "platform/qt/controls.h"
#include "ui/props/defaultssheet.h"

class CSpecialRuleTableItem;

// The base kinds in their order, each with its code as item data.
void FillBaseKindList(qb::desk::ComboBox& list);
// The first entry with the data, else the first entry.
void SelectBaseKind(qb::desk::ComboBox& list, int kind);
// Whether a base kind has parameters of its own (a page of them).
bool HasAttributeParameters(int kind);
// The width of the representation "槽口" (index 2): the item's slot, or
// 0.028 inch when it has none; the edit is enabled only for it.
void ShowRepresentationWidth(int index, qb::desk::Window* edit, CSpecialRuleTableItem* item, float unitfactor);

class CSpecialRuleManufacturingPage : public CCADDefaultsPropertyPage {
 public:
  CSpecialRuleManufacturingPage(CSpecialRuleTableItem* item, bool editable);
  bool oninitdialog() override;
  void onok() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  // The values shown written into the item; false (nothing written) for a
  // refused pointage.
  bool StoreToItem();
  void EnableTeethControls(bool on);
  void EnableRotaryControls(bool flat);
  int Representation() const { return representation_; }

 private:
  CSpecialRuleTableItem* item_;
  int representation_ = 0;
  int flatrotary_ = 0, bendcorner_ = 0;
};

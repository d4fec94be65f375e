// The manufacturing fields of one special rule: rule height, cost per
// metre or inch, label, base kind, how the die shows the rule (by its
// pointage, as designed, or as a channel of a width) and the rotary-die
// fields. Without a window every operation works from the rule's row.
#pragma once

#include <string>

#include "ui/controls/valueedit.h"
#include "ui/props/guipropsheet.h"

class CGeomPage;
class CKMView;
class CSpecialRuleTableItem;

// A typed length in core units ("%9.6f" without blanks) when it evaluates
// in the view's design (multiplied by the unit factor, divided with
// divide); the text as typed otherwise and without a view.
std::string TextToCoreUnits(CKMView* view, const std::string& text, bool divide);

class CRuleManufacturingPage : public CGuiPropPage {
 public:
  explicit CRuleManufacturingPage(CGuiPropSheet* sheet) : CGuiPropPage(803, sheet) {}
  int Kind() const override { return 12; }
  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  void OnSetActive() override;

  void SetProperties(CKMView* view, CSpecialRuleTableItem* item);
  // The representation and channel width into the definition texts of
  // the base kind.
  void InsertRepresentation(int basekind, std::string* first, std::string* second);
  void GetManufacturingTexts(std::string* manufacturing, std::string* label, float unitfactor);
  // The radio chosen: 0 pointage, 1 design, 2 channel.
  void RepresentationChosen(int index);
  int Representation() const { return representation_; }
  float UnitFactor() const;
  // The page's fields as the rule's new definition, through the geometry
  // page; false when it has none or the change was declined.
  bool ApplyFromPage();
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  // The geometry page whose rule this page shows; it applies the changes.
  void SetGeometryPage(CGeomPage* page) { geometry_ = page; }
  CGeomPage* GeometryPage() const { return geometry_; }

 private:
  std::string coretext(uint32_t id, bool divide) const;
  // A refused change puts the rule's values back into the controls.
  void ApplyOrRestore();
  // The lengths and the cost: a typed value is applied when its edit
  // takes it.
  CValueEdit height_, cost_, width_, nominal_, actual_, diameter_;
  CKMView* view_ = nullptr;
  CSpecialRuleTableItem* item_ = nullptr;
  CGeomPage* geometry_ = nullptr;
  int representation_ = 0;
  bool labeledited_ = false;
};

// The hatch values the hatch property control exchanges with its host: the
// core's hatch property record, a selection record with a same-value flag
// per property for several selected hatches, and the notification object
// every change of the control is reported to.
#pragma once

#include <cstdint>
#include <string>

#include "core/model/propdefaults.h"
#include "core/model/selhatchprops.h"

class CCADDefaultsPropertyPage;

using HatchProps = zhatchprops;

// The selected hatches' values with a same-value flag per property; the
// core fills it for the selection sheet.
using HatchSelProps = zselhatchprops;

// The two placement groups of a hatch: a layer of its own, and a distance
// kept from the rules.
struct HatchLayerOptions {
  bool UseOptions = false;
  std::string LayerName;
  int32_t Class = 5;
  bool Background = false;
};
// Until a hatch is shown, the offsets are those of a new offset placement
// group: 1/32 inch from cuts and from creases.
struct HatchOffsetOptions {
  bool UseOptions = false;
  float FromCut = 0.79375f, FromCrease = 0.79375f;
};

// The values (LineType read as a number: a rule name gives 0); the flags
// are left alone.
void HatchPropsToSelProps(const HatchProps* record, HatchSelProps* sel);
// Back again (LineType written as "%d"); both placement groups switched
// off, the other fields of the record kept.
void SelPropsToHatchProps(const HatchSelProps* sel, HatchProps* record);
// 1 once copied; 0 and nothing done when either side is missing.
int LayerOptionsToProps(const HatchLayerOptions* options, HatchProps* record);
int OffsetOptionsToProps(const HatchOffsetOptions* options, HatchProps* record);
int PropsToLayerOptions(const HatchProps* record, HatchLayerOptions* options);
int PropsToOffsetOptions(const HatchProps* record, HatchOffsetOptions* options);

// Told of every change in the hatch property control. The base marks its
// options page (when it has one) modified.
class CHatchPropMgr {
 public:
  explicit CHatchPropMgr(CCADDefaultsPropertyPage* page = nullptr) : page_(page) {}
  virtual ~CHatchPropMgr() = default;
  virtual void Unused() {}
  virtual void OnPatternOptionChanged(int value);
  virtual void OnAreaOptionsChanged(const HatchLayerOptions* layer, const HatchOffsetOptions* offset);
  virtual void OnNoHatchChanged(int off);
  virtual void OnNameChanged(const std::string& text);
  virtual void OnPatternFileChanged(const std::string& path);
  virtual void OnBkOptionChanged(int value);
  virtual void OnHatchTypeChanged(int value);
  virtual void OnStrokeJoinChanged(int value);
  virtual void OnStrokeCapChanged(int value);
  virtual void OnStrokeColorChanged(int c, int m, int y, int k);
  virtual void OnFillColorChanged(int c, int m, int y, int k);
  virtual void OnWidthChanged(float millimetres);
  virtual void OnAngleLineChanged(float degrees);
  virtual void OnAngleCrossChanged(float degrees);
  virtual void OnPointageChanged(int pointage);
  virtual void OnSubTypeChanged(int subtype);
  virtual void OnLineTypeChanged(const std::string& linetype);
  virtual void OnStrokeWidthChanged(float points);
  virtual void OnCrossHatchChanged(int value);
  virtual void OnOutlineOffChanged(int off);
  virtual void OnCustomChanged(int value);
  virtual void OnScaleChanged(float scale);
  virtual void OnUpdateDefaults(HatchProps* record, HatchProps* other) { (void)record, (void)other; }
  // The text evaluated in the application's own document and view.
  virtual float EvalExpression(const std::string& text, int* error);
  virtual void SetModified();
  virtual std::string GetSpecialRuleName(int code);
  virtual void OnCatalogEntryChosen(const HatchProps* record);
  virtual void* Query() { return nullptr; }

 protected:
  CCADDefaultsPropertyPage* page_;
};

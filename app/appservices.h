// The application's services as the rest of the front end reaches them:
// the wait cursor (MAppCls), the application-wide settings records
// (MAppData) and the plain operations of CCadApp. The settings here are
// the ones that are the application's rather than a document's: units and
// formats, snapping aids, the selection filter, 3D dimension defaults.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/msgboxes.h"
#include "defaults/catalogue/plotstyles.h"
#include "core/model/propdefaults.h"

struct zdoc_tag;
struct zview_tag;

// Selection filter bits.
enum : uint32_t {
  kSelLines = 0x8000,
  kSelArcs = 0x4000,
  kSelConstructionLines = 0x2000,
  kSelConstructionArcs = 0x1000,
  kSelBeziers = 0x0800,
  kSelPoints = 0x0600,
  kSelCoordinates = 0x0100,
  kSelText = 0x0080,
  kSelDimensions = 0x0040,
  kSelArrows = 0x0020,
  kSelImages = 0x0010,
  kSelStrokes = 0x0008,
  kSelFills = 0x0004,
  kSelGroups = 0x0002,
};

// Drawing flag bits.
enum : uint32_t {
  kDrawSnapFreeCoord = 0x1,
  kDrawSnapIntersect = 0x2,
  kDrawSnapEndPoint = 0x4,
  kDrawSnapMiddlePoint = 0x8,
  kDrawAutoExtend = 0x20,
  kDrawSnapAnnPos = 0x40,
  kDrawSnapOn = 0x100,
};

struct unitformat {
  int32_t places = 2;
  int32_t spare = 0;
  char letter = 'D';
};

struct unitsandformats {
  float factor = 1.0f;  // 1 millimetres, anything else inches
  unitformat metric{2, 0, 'D'};
  unitformat inch{4, 0, 'F'};
  int32_t twentieths = 0;
};

// The application's 3D dimension defaults: the text size and the look of
// new 3D dimensions (the 3D dimension group's values, in its order).
struct dim3ddefaults {
  float textsize = 0.0f;
  int32_t thickness = 0;
  int32_t arrowsize = 0;
  int32_t arrowwidth = 0;
  int32_t textposition = 0;
  int32_t autorotatetext = 0;
  int32_t setdirection = 0;  // 1 or 0
  uint8_t rest[184] = {};
};
static_assert(sizeof(dim3ddefaults) == 212);

// A settings record of 32-bit words, each read as a float or an integer by
// its position.
template <size_t N>
struct wordrecord {
  uint32_t w[N] = {};
  float real(size_t k) const {
    float f;
    std::memcpy(&f, &w[k], 4);
    return f;
  }
  int32_t whole(size_t k) const { return static_cast<int32_t>(w[k]); }
  void setreal(size_t k, float f) { std::memcpy(&w[k], &f, 4); }
  void setwhole(size_t k, int32_t v) { w[k] = static_cast<uint32_t>(v); }
};

// Style, width in pixels, number of dash entries, four dash lengths.
using pensettings = wordrecord<7>;
// Five blocks of four words and a word; the last word of the fifth block
// and the trailing word are the two automatic horizontal/vertical flags.
using snapsettings = wordrecord<21>;
// Start-up settings of close-up windows.
using closeupsettings = wordrecord<11>;
// The nudge (arrow-key move) of tools: four flags, then the fixed steps in
// millimetres and in inches, plain and with Shift, Ctrl and Shift+Ctrl.
using nudgesettings = wordrecord<12>;
// The die-board record of the press dialog.
using dieboardrecord = wordrecord<13>;
struct overundersettings {
  wordrecord<4> words;  // length mm, length inch, switch, which (1 over, 2 under, 3 both)
  std::string text;
};
// Kept for their owners; the application never reads them.
struct settingsA {
  uint8_t bytes[52] = {};
};
struct settingsB {
  uint8_t bytes[66] = {};
};

// The item properties new designs receive.
struct propertydefaults {
  int32_t geometry = 0;  // line type in the low 16 bits
  zhatchprops hatch{};
  zdimprops dimension{};
  ztextpropdefaults text{};
  zarrowprops arrow{};
  zdetailprops detail{};
  zgraphicsprops graphics{};
  int32_t jpegquality = 0;  // the core keeps it
  zltlabeldefaults linetypelabel{};
  zmatelabelprops mate{};
};

class CKMView;

struct bridgesettings {
  int32_t on = 1;
  float values[28] = {};
};

class MAppCls {
 public:
  virtual ~MAppCls() = default;
  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;
};

class MAppData {
 public:
  virtual ~MAppData() = default;
  virtual pensettings* GetPenSettings() = 0;
  virtual snapsettings* GetSnapSettings() = 0;
  virtual overundersettings* GetOverUnderSettings() = 0;
  virtual closeupsettings* GetCloseUpSettings() = 0;
  // Transfers: toCaller 1 copies the application's values into the
  // caller's record, 0 stores the caller's record.
  virtual void TransferSettingsA(settingsA* record, int toCaller) = 0;
  virtual void TransferLineTypeAndPointage(int32_t* linetype, int32_t* pointage, int toCaller) = 0;
  virtual void TransferSettingsB(settingsB* record, int toCaller) = 0;
  virtual void TransferOverUnderSettings(overundersettings* record, int toCaller) = 0;
  virtual void TransferSnapSettings(snapsettings* record, int toCaller) = 0;
  virtual void TransferCloseUpSettings(closeupsettings* record, int toCaller) = 0;
  virtual uint32_t GetDrawingFlags() const = 0;
  virtual uint32_t GetSelectionFilter() const = 0;
  virtual void SetDrawingFlags(uint32_t flags) = 0;
  virtual void SetSelectionFilter(uint32_t filter) = 0;
  virtual std::string GetSelectionFilterText() const = 0;
  virtual int GetAutoHorizVertBits() const = 0;
  virtual void SetAutoHorizVert(int on) = 0;
  virtual int IsAutoHorizVert() const = 0;
  virtual const std::string& GetAppText() const = 0;
  virtual void SetAppText(const std::string& text) = 0;
  virtual void TransferUnitsFormat(unitsandformats* record, int toCaller) = 0;
  virtual void Transfer3DDimensionDefaults(dim3ddefaults* record, int toCaller) = 0;
  virtual void TransferBridgeDefaults(bridgesettings* record, int toCaller) = 0;
  // Property defaults: with a view that still has its window, read from
  // or stored in its document (storing also keeps the application's
  // copy); otherwise the application's copy alone.
  virtual void TransferGeometryDefaults(int32_t* word, int toCaller, CKMView* view) = 0;
  virtual void TransferHatchDefaults(zhatchprops* record, int toCaller, CKMView* view) = 0;
  virtual void TransferDimensionDefaults(zdimprops* record, int toCaller, CKMView* view) = 0;
  virtual void TransferTextDefaults(ztextpropdefaults* record, int toCaller, CKMView* view) = 0;
  virtual void TransferArrowDefaults(zarrowprops* record, int toCaller, CKMView* view) = 0;
  virtual void TransferDetailDefaults(zdetailprops* record, int toCaller, CKMView* view) = 0;
  virtual void TransferGraphicsDefaults(zgraphicsprops* record, int toCaller, CKMView* view) = 0;
  virtual void TransferLineTypeLabelDefaults(zltlabeldefaults* record, int toCaller, CKMView* view) = 0;
  virtual void TransferMateDefaults(zmatelabelprops* record, int toCaller, CKMView* view) = 0;
  // Fills the caller's block through the transfers above (read, with the view).
  virtual void FillPropertyDefaultsBlock(propertydefaults* block, CKMView* view) = 0;
  virtual propertydefaults* GetPropertyDefaultsBlock() = 0;
  virtual void LoadUserDefaults() = 0;
  virtual void ApplyRuleLabels() = 0;
  virtual void SetFactoryValues() = 0;
};

class CKeypad;
class CVarpad;
class CGuiEditExp;

// The application's calculator keypad and variable pad, one of each for
// the whole run; the front end's kit builds them (CreateAppPads).
class MAppPads {
 public:
  virtual ~MAppPads() = default;
  virtual CKeypad* GetKeypad() = 0;
  virtual CVarpad* GetVarpad() = 0;
  // The keypad's edit while it is on screen, else null.
  virtual CGuiEditExp* GetKeypadEdit() = 0;
  virtual void HidePads() = 0;
  virtual void ShowPadsAtCursor() = 0;
  virtual void ResetPads() = 0;
  virtual void RefreshVarpad() = 0;
};
MAppPads* CreateAppPads();

class CCadApp : public MAppCls, public MAppData {
 public:
  CCadApp();
  ~CCadApp() override;

  // ---- MAppData
  pensettings* GetPenSettings() override { return &pen_; }
  snapsettings* GetSnapSettings() override { return &snap_; }
  overundersettings* GetOverUnderSettings() override { return &overunder_; }
  closeupsettings* GetCloseUpSettings() override { return &closeup_; }
  void TransferSettingsA(settingsA* record, int toCaller) override { transfer(a_, record, toCaller); }
  void TransferLineTypeAndPointage(int32_t* linetype, int32_t* pointage, int toCaller) override;
  void TransferSettingsB(settingsB* record, int toCaller) override { transfer(b_, record, toCaller); }
  void TransferOverUnderSettings(overundersettings* record, int toCaller) override {
    transfer(overunder_, record, toCaller);
  }
  void TransferSnapSettings(snapsettings* record, int toCaller) override { transfer(snap_, record, toCaller); }
  void TransferCloseUpSettings(closeupsettings* record, int toCaller) override { transfer(closeup_, record, toCaller); }
  nudgesettings* GetNudgeSettings() { return &nudge_; }
  void TransferNudgeSettings(nudgesettings* record, int toCaller) { transfer(nudge_, record, toCaller); }
  uint32_t GetDrawingFlags() const override { return drawingflags_; }
  uint32_t GetSelectionFilter() const override { return selectionfilter_; }
  void SetDrawingFlags(uint32_t flags) override { drawingflags_ = flags; }
  void SetSelectionFilter(uint32_t filter) override { selectionfilter_ = filter; }
  std::string GetSelectionFilterText() const override;
  int GetAutoHorizVertBits() const override { return (snap_.w[19] ? 0x100 : 0) + (snap_.w[20] ? 1 : 0); }
  void SetAutoHorizVert(int on) override { snap_.setwhole(19, on), snap_.setwhole(20, on); }
  int IsAutoHorizVert() const override { return snap_.w[19] != 0 && snap_.w[20] != 0 ? 1 : 0; }
  const std::string& GetAppText() const override { return apptext_; }
  void SetAppText(const std::string& text) override { apptext_ = text; }
  void TransferUnitsFormat(unitsandformats* record, int toCaller) override;
  void Transfer3DDimensionDefaults(dim3ddefaults* record, int toCaller) override;
  void TransferBridgeDefaults(bridgesettings* record, int toCaller) override;
  void FillPropertyDefaultsBlock(propertydefaults* block, CKMView* view) override;
  // The core keeps the JPEG quality: toCaller 1 reads it, 0 sets it.
  void TransferJpegQuality(int32_t* quality, int toCaller);
  propertydefaults* GetPropertyDefaultsBlock() override { return &props_; }
  // The part of the load CCadApp does: labels, factory values, rule
  // labels, units reset, line-type names.
  void LoadUserDefaults() override;
  void ApplyRuleLabels() override;
  void SetFactoryValues() override;

  // ---- plain operations
  // 0 the metric format, -1 the current unit's, anything else the inch's.
  const unitformat& GetUnitFormat(int index) const;
  int IsInches() const { return units_.factor != 1.0f ? 1 : 0; }
  int IsTwentieths() const { return units_.twentieths == 1 ? 1 : 0; }
  void PushUnitFormats() const;
  CMessageHandler* GetMessageHandler(bool first = true) const { return (void)first, handler_.get(); }
  zdoc_tag* GetCoreDoc();
  zview_tag* GetCoreView();
  std::string GetGuidText() const;
  // Whether copies go to the layers of their originals' kind (1 at start).
  int GetAssignToLayer() const { return assigntolayer_; }
  void SetAssignToLayer(int on) { assigntolayer_ = on; }
  int UpperCaseFileNames() const { return uppercase_; }
  void SetUpperCaseFileNames(int on) { uppercase_ = on; }
  // The display names of the fixed rule types and their codes, in step.
  void LoadRuleTypeNames();
  const std::vector<std::string>& LineTypeNames() const { return ruletypes_.names; }
  const std::vector<int>& LineTypeNumbers() const { return ruletypes_.numbers; }
  // The string of id; empty for 0 and ids without one.
  static std::string LoadResString(uint32_t id);
  // Made on first use, gone with the application.
  MAppPads* GetPads();

 protected:
  template <class T>
  static void transfer(T& mine, T* theirs, int toCaller) {
    if (theirs == nullptr) return;
    if (toCaller != 0) *theirs = mine;
    else mine = *theirs;
  }
  propertydefaults props_;
  pensettings pen_;
  snapsettings snap_;
  overundersettings overunder_;
  closeupsettings closeup_;
  nudgesettings nudge_;
  settingsA a_;
  settingsB b_;
  int32_t linetype_ = 0, pointage_ = 0;
  uint32_t drawingflags_ = 0;
  uint32_t selectionfilter_ = 0;
  std::string apptext_;
  unitsandformats units_;
  dim3ddefaults dim3d_;
  bridgesettings bridge_;
  int uppercase_ = 1;
  int assigntolayer_ = 1;
  uint8_t guid_[16] = {};
  // The rule types' names and codes; new plotting styles list them too.
  qbruletypes ruletypes_;
  std::unique_ptr<CMessageHandler> handler_;
  zdoc_tag* coredoc_ = nullptr;
  zview_tag* coreview_ = nullptr;
  std::unique_ptr<MAppPads> pads_;
};

// The application's services as the rest of the front end reaches them:
// the wait cursor (MAppCls), the application-wide settings records
// (MAppData) and the plain operations of CCadApp. The settings here are
// the ones that are the application's rather than a document's: units and
// formats, snapping aids, the selection filter, 3D dimension defaults.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/msgboxes.h"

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

// The part of the 3D dimension defaults the application itself reads.
struct dim3ddefaults {
  float textsize = 0.0f;
  uint8_t rest[208] = {};
};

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
  virtual void LoadUserDefaults() = 0;
  virtual void ApplyRuleLabels() = 0;
  virtual void SetFactoryValues() = 0;
};

class CCadApp : public MAppCls, public MAppData {
 public:
  CCadApp();
  ~CCadApp() override;

  // ---- MAppData
  uint32_t GetDrawingFlags() const override { return drawingflags_; }
  uint32_t GetSelectionFilter() const override { return selectionfilter_; }
  void SetDrawingFlags(uint32_t flags) override { drawingflags_ = flags; }
  void SetSelectionFilter(uint32_t filter) override { selectionfilter_ = filter; }
  std::string GetSelectionFilterText() const override;
  int GetAutoHorizVertBits() const override { return (autohv_[0] ? 0x100 : 0) + (autohv_[1] ? 1 : 0); }
  void SetAutoHorizVert(int on) override { autohv_[0] = autohv_[1] = on; }
  int IsAutoHorizVert() const override { return autohv_[0] != 0 && autohv_[1] != 0 ? 1 : 0; }
  const std::string& GetAppText() const override { return apptext_; }
  void SetAppText(const std::string& text) override { apptext_ = text; }
  void TransferUnitsFormat(unitsandformats* record, int toCaller) override;
  void Transfer3DDimensionDefaults(dim3ddefaults* record, int toCaller) override;
  void TransferBridgeDefaults(bridgesettings* record, int toCaller) override;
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
  int UpperCaseFileNames() const { return uppercase_; }
  void SetUpperCaseFileNames(int on) { uppercase_ = on; }
  const std::vector<std::string>& LineTypeNames() const { return linetypenames_; }
  const std::vector<int>& LineTypeNumbers() const { return linetypenumbers_; }

 protected:
  uint32_t drawingflags_ = 0;
  uint32_t selectionfilter_ = 0;
  int32_t autohv_[2] = {0, 0};
  std::string apptext_;
  unitsandformats units_;
  dim3ddefaults dim3d_;
  bridgesettings bridge_;
  int uppercase_ = 1;
  uint8_t guid_[16] = {};
  std::vector<std::string> linetypenames_;
  std::vector<int> linetypenumbers_;
  std::unique_ptr<CMessageHandler> handler_;
  zdoc_tag* coredoc_ = nullptr;
  zview_tag* coreview_ = nullptr;
};

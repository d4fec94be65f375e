// Start-up, design and property groups that the application reads when it
// starts and when documents and views are set up: close-ups, plotting
// style, recent files, rule labels, screen colour, dialog positions, the
// temporary folder, text and 3D dimension defaults, and the tool start
// values of documents (automatic repetition, hatch and mate tools, 3D
// tools, the 3D view mode).
#pragma once

#include "defaults/catalogue/formats.h"
#include "defaults/catalogue/group.h"

QB_RADIO_KIND(CIntersectOption, 24865, 24866)

class CStartupCloseUpDefaults : public CDefaultData {
  QB_GROUP_NAMES(CStartupCloseUpDefaults, "CloseUp Defaults", 22966)
  // The running application's view settings, else the factory values.
  void ReadAppSettings() override;
  void WriteAppSettings() override;
};
class CPlottingStyleTableItem;

// The plotting style of new views; beside its values it keeps a style row
// of its own, outside its child list.
class CStartupDefaultPlottingStyle : public CDefaultData {
  QB_GROUP_NAMES(CStartupDefaultPlottingStyle, "Plotting Style", 22955)
  ~CStartupDefaultPlottingStyle() override;
  CPlottingStyleTableItem* GetStyle() const { return style_; }

 private:
  CPlottingStyleTableItem* style_ = nullptr;
};
QB_GROUP(CMRUFileList, CDefaultData, "MRU File List", 23994)
QB_GROUP(CRuleLabelsDef, CDefaultData, "Rule labels", 24247)
QB_GROUP(COpenDlgPosInfo, CDefaultData, "OpenDlgPosInfo", 24605)
QB_GROUP(CLocalTempDir, CDefaultData, "Local Temp Directory", 24035)
// The look of new 3D dimensions as the application keeps it, in the 3D
// dimension group's order.
struct Dimension3DLookRecord {
  int32_t thickness = 0;
  int32_t arrowsize = 0;
  int32_t arrowwidth = 0;
  int32_t textposition = 0;
  int32_t autorotatetext = 0;  // 1 or 0
  int32_t setdirection = 0;    // 1 or 0
};
// The application's receiver of that look (null: no application).
void SetApp3DDimensionReceiver(void (*receive)(const Dimension3DLookRecord& record));

class CDimensionDefaults3D : public CDefaultData {
  QB_GROUP_NAMES(CDimensionDefaults3D, "3D Dimensioning", 24858)
  // The application's record is only ever given, never read back.
  void ReadAppSettings() override {}
  void WriteAppSettings() override;
  void ToRecord(Dimension3DLookRecord* record) const;
};
QB_GROUP(CHatchToolOpt, CDefaultData, "Hatch tool options", 18587)
QB_GROUP(CMateToolOpt, CDefaultData, "Mate tool options", 18766)
// The 3D tool defaults: its page keeps the conversion tolerances within
// their ranges; the application keeps nothing of it.
class CToolDefaults3D : public CDefaultData {
  QB_GROUP_NAMES(CToolDefaults3D, "Tools defaults 3D", 24867)
  int AddPropertyPages(MDefaultsSheet* sheet, bool editable) override;
  void ReadAppSettings() override {}
  void WriteAppSettings() override {}
};

class CScreenColorDefaults : public CDefaultData {
  QB_GROUP_NAMES(CScreenColorDefaults, "Screen Color", 22579)
  // The colour of ScreenColor: 0 the default (all bits set), 1 black,
  // 2 dark grey, 3 grey, 4 white; above 4 counts as 3, below 0 as 0.
  uint32_t GetScreenColor() const;
};

class CAutoRepeatOptions : public CDefaultData {
  QB_GROUP_NAMES(CAutoRepeatOptions, "Auto_Repeat Options", 24663)
  void ReadAppSettings() override {}
  void WriteAppSettings() override {}
};

class C3DViewMode : public CDefaultData {
  QB_GROUP_NAMES(C3DViewMode, "View mode 3D", 18386)
  void ReadAppSettings() override {}
  void WriteAppSettings() override {}
};

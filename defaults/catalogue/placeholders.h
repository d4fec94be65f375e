// Groups that keep their place, key name and label in the defaults tree
// while their items are still to be declared.
#pragma once

#include "defaults/catalogue/group.h"
// Groups once kept here now have their own headers; who includes this one
// still sees them.
#include "defaults/catalogue/designsets.h"
#include "defaults/catalogue/mansets.h"
#include "defaults/catalogue/nctuning.h"
#include "defaults/catalogue/nicks.h"
#include "defaults/catalogue/presses.h"
#include "defaults/catalogue/rubber.h"
#include "defaults/catalogue/sheets.h"
#include "defaults/catalogue/singledesign.h"
#include "defaults/catalogue/plotstyles.h"
#include "defaults/catalogue/viewgroups.h"

QB_PLACEHOLDER_GROUP(CVRMLExportOptions, CDefaultData, "VRML Export Defaults", 24426)
QB_PLACEHOLDER_GROUP(CStyleCatalogTable, CTableDefaults, "Style catalog", 22619)
QB_PLACEHOLDER_GROUP(CTLibFnctsTable, CTableDefaults, "Text Library Functions Catalog", 22830)
QB_PLACEHOLDER_GROUP(CTackBridgeTable, CTableDefaults, "Tack Bridging", 24067)
QB_PLACEHOLDER_GROUP(CSubtypeCatalog, CTableDefaults, "Subtype Catalog", 24151)
QB_PLACEHOLDER_GROUP(CPortivoDefaults, CDefaultSet, "Portivo", 18399)
// The CAM tool folders of a laser tuning set, whose rows are declared with
// the CAM tools.
QB_PLACEHOLDER_GROUP(CToolWidthDataFolder, CTableDefaults, "Tool Width Data Folder", 24136)
QB_PLACEHOLDER_GROUP(CToolSelDataFolder, CTableDefaults, "Tool Sel Data Folder", 24137)
QB_PLACEHOLDER_GROUP(CToolOptDataFolder, CTableDefaults, "Tool Opt Data Folder", 24138)

// Wood groups of the lower stripping boards whose items are declared with
// the other wood groups; they keep their place, names and paths.
class CWoodEdge : public CDefaultData {
 public:
  explicit CWoodEdge(CDefaultContainer* parent = nullptr, std::string keyname = std::string())
      : CDefaultData(parent, std::move(keyname), "") {
    SetCorePath("^");
  }
  const char* ClassName() const override { return "CWoodEdge"; }
  std::string FixedKeyName() const override { return "Wood edge"; }
  uint32_t GetLabelId() const override { return 23203; }
};

class CWoodCornersTabs : public CDefaultData {
 public:
  explicit CWoodCornersTabs(CDefaultContainer* parent = nullptr, std::string keyname = std::string())
      : CDefaultData(parent, std::move(keyname), "") {
    SetCorePath("fstr.");
  }
  const char* ClassName() const override { return "CWoodCornersTabs"; }
  std::string FixedKeyName() const override { return "Wood corners"; }
  uint32_t GetLabelId() const override { return 18123; }
};

// The stripping-rule groups, declared with their items elsewhere; each
// keeps its names and its own "strip." prefix.
#define QB_STRIP_PLACEHOLDER(cls, key, label)                                                    \
  class cls : public CDefaultData {                                                              \
   public:                                                                                       \
    explicit cls(CDefaultContainer* parent = nullptr, std::string keyname = std::string())       \
        : CDefaultData(parent, std::move(keyname), "") {                                         \
      SetCorePath("strip.");                                                                     \
    }                                                                                            \
    const char* ClassName() const override { return #cls; }                                      \
    std::string FixedKeyName() const override { return key; }                                    \
    uint32_t GetLabelId() const override { return label; }                                       \
    bool IsInTable() const override { return true; }                                             \
  };
QB_STRIP_PLACEHOLDER(CStrippingGeneral, "General", 26649)
QB_STRIP_PLACEHOLDER(CStrippingBridges, "Bridges", 26652)
QB_STRIP_PLACEHOLDER(CStrippingHookOptions, "Options", 26664)
QB_STRIP_PLACEHOLDER(CStrippingHookDimensions, "Dimensions", 26665)
QB_STRIP_PLACEHOLDER(CStrippingEdge, "Stripping edge", 26651)
#undef QB_STRIP_PLACEHOLDER

#include "defaults/catalogue/pins.h"
#include "defaults/catalogue/specialrules.h"
#include "defaults/catalogue/destinations.h"
#include "defaults/catalogue/menuplugins.h"
#include "defaults/catalogue/tuningfiles.h"
#include "defaults/catalogue/catalogs.h"
#include "defaults/catalogue/counters.h"
#include "defaults/catalogue/outputgroups.h"

// Groups of a manufacturing set declared with their items elsewhere.
QB_PLACEHOLDER_GROUP(CTackBridgesDefaults, CDefaultData, "Tack bridges", 26690)

// Design-side groups of the start-up, design and property sets: layer
// placement of hatching, layers dialog order, JPEG quality, library
// function rows, recent lists, the manufacturing view, nudging and the
// offset placement of hatching.
#pragma once

#include "defaults/catalogue/designradios.h"
#include "defaults/catalogue/group.h"

#include <string>
#include <vector>

// The settings the application keeps for itself and hands to and takes
// from these groups.
struct qbdesignapp {
  int32_t jpegquality = 50;
  // Nudge steps: shown, with stretch, fixed, along a line; then the fixed
  // steps plain, Shift, Ctrl and Shift+Ctrl, millimetres then inches.
  int32_t shownudge = 1, nudgestretch = 0, nudgefixed = 0, nudgeline = 0;
  float nudgesteps[8] = {1, 0.0625f, 0.5f, 0.03125f, 5, 0.5f, 10, 1};
  // Properties of new geometry.
  int32_t geometrytype = 1;
  float geometrypointage = 2.0f;
  // Graphics and hatching as the application last took them: the values in
  // the order of their groups; empty until the application holds any.
  std::vector<std::string> graphics;
  std::vector<std::string> hatch;
  std::vector<std::string> linetypelabel;
  std::vector<std::string> mate;
  // Whether the application is running: only then do the view, snap and
  // overrun groups start with its settings.
  bool running = false;
  std::vector<std::string> closeup;
  std::vector<std::string> snap;
  std::vector<std::string> overrun;
};
// The values of a group's own items in their order, and back: what the
// application keeps of a group.
std::vector<std::string> GroupValues(const CDefaultContainer& group);
void SetGroupValues(CDefaultContainer& group, const std::vector<std::string>& values);
qbdesignapp& DesignAppSettings();

QB_GROUP(CLayerPlacementOptions, CDefaultData, "Layer Placement Options", 22553)
QB_GROUP(CLayersDlgOrder, CDefaultData, "Layers Dialog Order", 18327)

class CJPEGSaveDefaults : public CDefaultData {
  QB_GROUP_NAMES(CJPEGSaveDefaults, "JPEGQuality", 23282)
  void ReadAppSettings() override;
  void WriteAppSettings() override;
};

class CLibFnctsTableItem : public CTableData {
 public:
  CLibFnctsTableItem(CTableDefaults* table, std::string name);
  const char* ClassName() const override { return "CLibFnctsTableItem"; }
};

class CLibFnctsTable : public CTableDefaults {
  QB_GROUP_NAMES(CLibFnctsTable, "Library Functions Catalog", 22825)
  CTableData* CreateRow(const std::string& name) override { return new CLibFnctsTableItem(this, name); }
};

class CMRUProjectList : public CDefaultData {
  QB_GROUP_NAMES(CMRUProjectList, "MRU Project List", 24556)
  void ReadAppSettings() override {}
  void WriteAppSettings() override {}
};

class CMfgViewOptions : public CDefaultData {
  QB_GROUP_NAMES(CMfgViewOptions, "Manufacturing view options", 18325)
  void ReadAppSettings() override {}
  void WriteAppSettings() override {}
};

class CNudgeOpt : public CDefaultData {
  QB_GROUP_NAMES(CNudgeOpt, "Nudge options", 20036)
  void ReadAppSettings() override;
  void WriteAppSettings() override;
};

class CGeometryDefaults : public CDefaultData {
  QB_GROUP_NAMES(CGeometryDefaults, "Geometry", 22552)
  void ReadAppSettings() override;
  void WriteAppSettings() override;
};

class CGraphicsDefaults : public CDefaultData {
  QB_GROUP_NAMES(CGraphicsDefaults, "Graphics", 23219)
  void ReadAppSettings() override;
  void WriteAppSettings() override;
};

// A complete hatch description, then where hatching is placed. A row of
// the hatch catalogue holds one with its factory values.
class CHatchDefaults : public CDefaultData {
  QB_GROUP_NAMES(CHatchDefaults, "Hatch", 22553)
  void ReadAppSettings() override;
  void WriteAppSettings() override;
};

// One line type wherever line types are listed or mapped to plotting:
// made for a line type (its number and name) or for a line selection.
struct CLineTypeEntry {
  CLineTypeEntry(int32_t type, std::string typename_);
  explicit CLineTypeEntry(std::string selection);

  int32_t linetype = 0;
  std::string name;
  int32_t pen = 1;
  int32_t penwidth = 4;
  int32_t style = 0;
  int32_t tool = 0;
  int32_t isselection = 0;
  std::string selection;
};

class CLineTypeLabelDefaults : public CDefaultData {
  QB_GROUP_NAMES(CLineTypeLabelDefaults, "Line type label", 18369)
  void ReadAppSettings() override;
  void WriteAppSettings() override;
};

QB_GROUP(CLineTypeLabelOpt, CDefaultData, "Line Type Label Options", 18523)

QB_GROUP(CImport3DOptions, CDefaultData, "3D Import Options", 18229)
QB_GROUP(CLightDefaults3D, CDefaultData, "3D Light source", 25031)

class CMateDefaults : public CDefaultData {
  QB_GROUP_NAMES(CMateDefaults, "Mate", 18597)
  void ReadAppSettings() override;
  void WriteAppSettings() override;
};

QB_GROUP(CMovieOptionsDef, CDefaultData, "Movie Options", 18738)

// The four-character code of a video compressor, first character lowest.
constexpr uint32_t FourCC(const char (&code)[5]) {
  return static_cast<uint8_t>(code[0]) | static_cast<uint8_t>(code[1]) << 8 | static_cast<uint8_t>(code[2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(code[3])) << 24;
}

// The video compressors of the system as movie output sees them.
struct qbvideocodecs {
  // Whether a compressor of that code can be used.
  bool (*opens)(uint32_t code) = nullptr;
  // The codes of the installed compressors, in the system's order.
  std::vector<uint32_t> (*installed)() = nullptr;
  // Its description; false when it has none.
  bool (*describe)(uint32_t code, std::string& text) = nullptr;
};
// The system's compressors; a test hands its own (null: the system's).
void SetVideoCodecs(const qbvideocodecs* codecs);
// The compressor new movie options start with: the first of "DIVX",
// "CVID", "IV50", "IV32", "XVID" that opens, else the first installed one
// that opens and describes itself, else 0. A non-zero answer is kept for
// the rest of the process; 0 is searched again next time.
uint32_t GetDefaultAviCodec();
// The description of a compressor; "DIB ", "RGB " and "RAW " are the full
// size uncompressed picture. False when the code is unknown.
bool GetVideoCodecDescription(uint32_t code, std::string& text);

QB_GROUP(CRebuildOptions, CDefaultData, "Rebuild Options", 18537)

class CRevDiskFileFmt : public CDefaultData {
  QB_GROUP_NAMES(CRevDiskFileFmt, "Revision Disk File Fmt", 24349)
  void ReadAppSettings() override {}
  void WriteAppSettings() override {}
};

class CRuleLengthDlgSetting : public CDefaultData {
  QB_GROUP_NAMES(CRuleLengthDlgSetting, "Rule Length", 18431)
  // Whether the dialog has a saved place: only both coordinates 0 mean
  // it has none (it then goes to the lower right of the design view).
  bool HasSavedPosition() const { return GetInt("DlgPosX") != 0 || GetInt("DlgPoxY") != 0; }
};

QB_GROUP(CSaveOptions, CDefaultData, "Save Options", 24651)

class CPromptedTextItem : public CTableData {
 public:
  CPromptedTextItem(CTableDefaults* table, std::string name);
  const char* ClassName() const override { return "CPromptedTextItem"; }
};

class CPromptedTextTable : public CTableDefaults {
  QB_GROUP_NAMES(CPromptedTextTable, "Prompted text", 22747)
  // The label text, or the table's fixed name while it has none.
  std::string GetDisplayName() override;
  CDefaultContainer* CreateSibling(const std::string& keyname) override;
  CTableData* CreateRow(const std::string& name) override { return new CPromptedTextItem(this, name); }
  // The variable names with their current texts of every row, those of
  // tables below the rows included, in tree order.
  std::vector<std::pair<std::string, std::string>> GetPromptedTexts() const;
};

class CPrintAreaOptions : public CDefaultData {
  QB_GROUP_NAMES(CPrintAreaOptions, "Artwork Panels", 28155)
  void ReadAppSettings() override {}
  void WriteAppSettings() override {}
};

class CStartupOurunOptions : public CDefaultData {
  QB_GROUP_NAMES(CStartupOurunOptions, "Overrun/Underrun", 22556)
  void ReadAppSettings() override;
  void WriteAppSettings() override;
};

QB_GROUP(CSpellingDefaults, CDefaultData, "Spelling", 18236)
QB_RADIO_KIND(CStretchByLassoRadio, 21540, 22164, 22874)
QB_GROUP(CStretchByLassoOpt, CDefaultData, "Stretch by lasso options", 18371)

QB_GROUP(COffsetPlacementOptions, CDefaultData, "Offset Placement Options", 22553)

// The number of entries of the recent-file list a stored size gives: 4
// when it is 0 or less.
int RecentFileListLength(int32_t storedsize);

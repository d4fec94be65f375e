// Names of the layers of a manufacturing document and of the layer classes
// of design layers, the names of layers that came in with an imported file,
// the one-up layer classes a sheet shows, and the tack settings kept in a
// document's variables. Texts handed back are UTF-8; the core's names are
// converted at this edge.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct zdoc_tag;
struct zoverlayuse;

// Layer indexes of a manufacturing document: 0..19 the fixed tooling
// layers, 20..22 no layer, 23 + n - 1 design layer n.
constexpr int kMfgFixedLayers = 23;

std::string GetMfgLayerName(int index);
std::string GetMfgLayerDisplayName(zdoc_tag* doc, int index);
// The fixed layer (0..19) whose name begins the section name, -1 for none.
int MfgLayerIndexFromName(const std::string& name);
int GetMfgFixedLayerCount();
int GetMfgLayerCount(zdoc_tag* doc);
// The 22 names of the manufacturing layer lists in list order, and their
// display names in the same order.
const std::vector<std::string>& GetMfgLayerNameTable(int* count);
const std::vector<std::string>& GetMfgLayerDisplayNameTable(int* count);
int MfgListIndexToLayerIndex(int position);

// Layer classes: the display text (empty for an unknown class), its string
// id, and the classes class lists offer, ended by -1.
std::string GetOverlayClassName(int layerclass);
uint32_t GetOverlayClassStringId(int layerclass);
const int* GetOverlayClassList();

int SetCurolVariable(zdoc_tag* doc, int layer);
void SetCurrentLayerVar(zdoc_tag* doc, int layer);
// Writes name into "O<n>N$" when it is not empty, else reads the variable
// into it; true when the core call succeeded.
bool GetOrSetLayerName(zdoc_tag* doc, int layer, std::string& name);
// A layer that is no diagram (11) or output (13) layer hides every diagram
// and output layer.
void ClearShownChartLayers(zoverlayuse* table, int layer);
// Layers named by a bare class number get that class's display name; the
// layers of a PDF import (import type 13) get names of their own kind.
// The core record keeps no import type: the import hands it on.
constexpr int kPdfImport = 13;
void TranslateImportedOverlayNames(zdoc_tag* doc, bool layout, int importtype = 0);

// Entry k of flags is class k + 1 (classes 1..25); true on OK, after the
// flags were rewritten from the checks. Needs count >= 25.
bool ChooseOneUpLayerClasses(int* flags, int count);
// The entries of that choice: text string id, the classes that check it,
// the class it writes.
struct OneUpClassEntry {
  uint32_t stringid;
  int checkedfrom;
  int alsocheckedfrom;  // 0 when none
  int writes;
};
const std::vector<OneUpClassEntry>& OneUpClassEntries();

struct ztacksettings {
  float distance = 254.0f;
  float width = 1.190625f;
  int32_t side = 0;
  int32_t type = 3;
};
bool ReadWriteTackSettings(zdoc_tag* doc, ztacksettings* tacks, bool read);
void DeleteNickSettings(zdoc_tag* doc);

namespace qb::desk {
class ComboBox;
}
// The nick styles of the options, system and user, in table order, with the
// named one selected (the first when none has that name). A store that
// cannot be read is said in an error box; what it gave is still listed.
void FillNickStyleCombo(qb::desk::ComboBox& combo, const std::string& selected);
// The load of the nick-style table shared by the combo and the view's nick
// style: the error box when the store fails, and on with what was read.
class CNickStylesTable;
void LoadNickStyles(CNickStylesTable& table);

class CCadView;
// The bridge check after an edit of the view by the tool (command id): rule
// items of the die and rule path layers with impossible bridge or nick
// counts are highlighted and, when the user confirms, their bridges are
// cleared. False when the user leaves them as they are.
bool CheckBridgesAfterEdit(CCadView* view, int commandid);

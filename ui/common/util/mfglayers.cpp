/*
 * Translates between the ways a manufacturing layer is identified (layer index, list position,
 * section name, display text) and keeps layer names and tooling settings as named variables of the
 * core document. The tables at the top carry the numbering: a fixed layer's index is its place in
 * kFixed, a class number its place in kClassStrings. Design layer n has index n + 22, so 22 is
 * subtracted before the core is asked. The later functions put choices to the user: one-up
 * classes, nick styles, and a bridge check that calls the core once to find the offending items
 * and again to clear them.
 */
#include "ui/common/util/mfglayers.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/cadview.h"
#include "app/kmapp.h"
#include "app/msgboxes.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/ws/cmdlogclasses.h"
#include "defaults/catalogue/nicks.h"
#include "defaults/defaults.h"
#include "iface/docvars.h"
#include "iface/items.h"
#include "iface/mfgtooling.h"
#include "iface/overlays.h"
#include "iface/rulepaths.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/controls.h"
#include "ui/common/listboxdlg.h"
#include "ui/common/util/viewitemstore.h"
#include "ui/common/util/texthelpers.h"

namespace {

struct FixedLayer {
  const char* name;
  uint32_t stringid;
};

// The position is the layer index, so a reorder breaks kListOrder and MfgListIndexToLayerIndex. No
// name here begins another one, which lets MfgLayerIndexFromName take the first prefix match.
constexpr FixedLayer kFixed[20] = {
    {":DIE", 22376},      {":FSTRIP", 22378},   {":MSTRIP", 22377},   {":STRIP", 22380},    {":GUILL", 23867},
    {":VARNISH", 18147},  {":FINGERS", 18152},  {":RUBBER", 18277},   {":RLAYOUT", 18278},  {":RCOVER", 18279},
    {":BLANK", 18148},    {":RULEPATH", 24185}, {":USER1", 18149},    {":USER2", 18150},    {":USER3", 18151},
    {":BLKFRAME", 27987}, {":BLKLTOOL", 27988}, {":BLKUTOOL", 27989}, {":BLKPUSHER", 27990}, {":COUNTER", 22385},
};

// Layer indexes of the list entries after ":L1" and ":SHEET".
constexpr int kListOrder[20] = {0, 3, 2, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

// Indexed by class number, 0 to 25. Both lookups below test against 25 before indexing, so a new
// class needs its id at the end and those bounds raised.
constexpr uint32_t kClassStrings[26] = {22128, 22129, 22130, 22131, 22132, 22133, 22134, 22135, 22136,
                                        22137, 22138, 22222, 22924, 24248, 24448, 24449, 24470, 24540,
                                        24542, 24684, 24685, 24686, 18595, 18596, 28155, 28156};
// Lies outside kClassStrings, so GetOverlayClassName tests for it separately.
constexpr int kDeletedClass = 99;
constexpr uint32_t kDeletedString = 18387;
constexpr uint32_t kCounterDisplayString = 23762;
constexpr int kClassDiagram = 11;
constexpr int kClassOutput = 13;

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

}  // namespace

std::string GetMfgLayerName(int index) {
  if (index >= 0 && index < 20) return kFixed[index].name;
  // Index 23 gives ":L1O1", the first design layer.
  return ":L1O" + std::to_string(index - 22);
}

int MfgLayerIndexFromName(const std::string& name) {
  // Compares only as many characters as the fixed name has, so a longer section name still
  // matches: ":USER1" with anything after it gives 12.
  for (int i = 0; i < 20; ++i)
    if (name.compare(0, std::strlen(kFixed[i].name), kFixed[i].name) == 0) return i;
  return -1;
}

std::string GetMfgLayerDisplayName(zdoc_tag* doc, int index) {
  if (index >= 0 && index < 20) return str(kFixed[index].stringid);
  // The document is needed only for design layers; a fixed layer has its text even when doc is
  // null.
  if (doc == nullptr || index < kMfgFixedLayers) return std::string();
  char name[kOverlayNameBuffer] = {};
  igetoverlayname(doc, 0, index - 22, name);
  // Ends the text within the buffer even if the core filled it to the last byte.
  name[sizeof name - 1] = '\0';
  return qb::toutf8(name);
}

int GetMfgFixedLayerCount() { return kMfgFixedLayers; }

int GetMfgLayerCount(zdoc_tag* doc) {
  if (doc == nullptr) return kMfgFixedLayers;
  // At most 100 design layers are counted, so the result lies no higher than 123. Five design
  // layers give 28.
  return kMfgFixedLayers + std::min(icountoverlays(doc, 0), 100);
}

const std::vector<std::string>& GetMfgLayerNameTable(int* count) {
  // Built on the first call and kept, so the returned reference stays valid for later callers.
  static const std::vector<std::string> table = [] {
    std::vector<std::string> t{":L1", ":SHEET"};
    for (int i : kListOrder) t.push_back(kFixed[i].name);
    return t;
  }();
  if (count != nullptr) *count = static_cast<int>(table.size());
  return table;
}

const std::vector<std::string>& GetMfgLayerDisplayNameTable(int* count) {
  // The texts are looked up once, on the first call, and stay as they were then. The first two
  // entries must match ":L1" and ":SHEET" of the name table, since callers use one position for
  // both.
  static const std::vector<std::string> table = [] {
    std::vector<std::string> t{str(22381), str(22379)};
    for (int i : kListOrder) t.push_back(str(kFixed[i].stringid));
    return t;
  }();
  if (count != nullptr) *count = static_cast<int>(table.size());
  return table;
}

// The inverse of kListOrder, shifted by the two entries in front of it. Positions 0 and 1 have no
// layer of their own and give 0, as position 2 does; 3 and 5 swap to layers 3 and 1.
int MfgListIndexToLayerIndex(int position) {
  if (position <= 2) return 0;
  if (position == 3) return 3;
  if (position == 4) return 2;
  if (position == 5) return 1;
  if (position <= 21) return position - 2;
  // Position 22 is the first one past the tables and gives 23, which steps over the unused indexes
  // 20 to 22.
  return position + 1;
}

std::string GetOverlayClassName(int layerclass) {
  if (layerclass >= 0 && layerclass <= 25) return str(kClassStrings[layerclass]);
  if (layerclass == kDeletedClass) return str(kDeletedString);
  return {};
}

// Has no empty answer: a class outside 2 to 25 falls back to the id of class 1. Class 0 and the
// deleted class therefore differ here from GetOverlayClassName, which has texts for them.
uint32_t GetOverlayClassStringId(int layerclass) {
  if (layerclass >= 2 && layerclass <= 25) return kClassStrings[layerclass];
  return kClassStrings[1];
}

// Classes 0, 11, 12 and 13 are not offered. Callers must walk to the -1, as no count is returned.
const int* GetOverlayClassList() {
  static constexpr int list[] = {1, 2, 3, 4, 5, 6, 7, 16, 8, 17, 9, 10, 14, 15, 18, 19, 20, 21, 22, 23, 24, 25, -1};
  return list;
}

int SetCurolVariable(zdoc_tag* doc, int layer) {
  if (doc == nullptr) return 0;
  return isetirealvar(doc, "CUROL", static_cast<float>(layer));
}

// Keeps the CUROL variable and the record's curoneup field in step; a caller that used
// SetCurolVariable alone would change only the variable.
void SetCurrentLayerVar(zdoc_tag* doc, int layer) {
  if (doc == nullptr) return;
  SetCurolVariable(doc, layer);
  doc->curoneup = static_cast<int16_t>(layer);
}

bool GetOrSetLayerName(zdoc_tag* doc, int layer, std::string& name) {
  if (doc == nullptr) return false;
  char variable[32];
  std::snprintf(variable, sizeof variable, "O%dN$", layer);
  // An empty name selects reading, so this function cannot set a layer's name to empty text.
  if (!name.empty()) return isetitextvar(doc, variable, qb::fromutf8(name).c_str()) == 1;
  auto text = std::make_unique<char[]>(4097);
  text[0] = '\0';
  if (igetitextvar(doc, variable, text.get()) != 1) return false;
  name = qb::toutf8(text.get());
  return true;
}

void ClearShownChartLayers(zoverlayuse* table, int layer) {
  if (table == nullptr || layer < 0 || layer >= kOverlaySlots) return;
  const int layerclass = table->kinds[layer];
  if (layerclass == kClassDiagram || layerclass == kClassOutput) return;
  // The loop below includes slot last, so a count of 3 visits slots 0 to 3. The clamp keeps a
  // negative or too large count inside the table.
  const int last = table->count < 0 ? 0 : (table->count >= kOverlaySlots ? kOverlaySlots - 1 : table->count);
  for (int i = 0; i <= last; ++i)
    if (table->kinds[i] == kClassDiagram || table->kinds[i] == kClassOutput) table->shown[i] = 0;
}

namespace {

// Splits at blanks only, and a run of blanks counts as one gap, so no empty words come out.
std::vector<std::string> blankwords(const std::string& text) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    const size_t start = text.find_first_not_of(' ', at);
    if (start == std::string::npos) break;
    const size_t end = text.find(' ', start);
    words.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    at = end == std::string::npos ? text.size() : end;
  }
  return words;
}

// The layer names a PDF import gives its layers, in the words of the user.
bool translatedpdfname(const std::string& name, std::string* out, bool* clipping) {
  *clipping = false;
  if (strcasecmp(name.c_str(), "untranslatedClipping") == 0) {
    *out = str(18594);
    *clipping = true;
    return true;
  }
  const std::vector<std::string> words = blankwords(name);
  std::string shown = name;
  // Cuts off the 6 letters of "Bitmap" and appends the translated word, which keeps the first word
  // as imported. The next branch does the same with the 4 letters of "fill".
  if (words.size() == 2 && words.back() == "Bitmap") shown = shown.substr(0, shown.size() - 6) + str(18563);
  else if (!words.empty() && words.back() == "fill") shown = shown.substr(0, shown.size() - 4) + str(22013);
  if (words.size() > 2 && words[1] == "Uncolored")
    for (size_t at = shown.find("Uncolored"); at != std::string::npos; at = shown.find("Uncolored", at)) {
      const std::string by = str(18564);
      shown.replace(at, 9, by);
      // Steps past the inserted text, so a translation that itself contains "Uncolored" cannot
      // make the loop run forever.
      at += by.size();
    }
  // An unchanged name is reported as false, which spares the caller a needless write.
  if (shown == name) return false;
  *out = shown;
  return true;
}

}  // namespace

void TranslateImportedOverlayNames(zdoc_tag* doc, bool layout, int importtype) {
  if (doc == nullptr) return;
  float znol = 0.0f;
  // Written as a negated comparison so that a NaN count is turned away as well.
  if (igetirealvar(doc, "ZNOL", &znol) != 1 || !(znol >= 1.0f)) return;
  const int count = znol > 100.0f ? 100 : static_cast<int>(znol);
  auto text = std::make_unique<char[]>(4097);
  for (int i = 1; i <= count; ++i) {
    char variable[48];
    std::snprintf(variable, sizeof variable, layout ? "OLAY.SHT1.O%d.NAME$" : "O%dN$", i);
    text[0] = '\0';
    if (igetitextvar(doc, variable, text.get()) != 1) continue;
    const std::string name = text.get();
    int number = 0;
    // Only a bare number counts as a class: "5" becomes the display name of class 5, while a name
    // with a blank in it is kept.
    if (name.find(' ') != std::string::npos || !ParseIntAtLeast(name, 0, number)) continue;
    if (number < 1 || number > 25) continue;
    // Class 9 has a second text, used when the document's counter type is 1.
    const std::string shown =
        number == 9 && igetcountertype(doc) == 1 ? str(kCounterDisplayString) : GetOverlayClassName(number);
    isetitextvar(doc, variable, qb::fromutf8(shown).c_str());
  }
  if (importtype != kPdfImport) return;
  // A second pass over the same variables, so it sees the names the first pass wrote.
  for (int i = 1; i <= count; ++i) {
    char variable[48];
    std::snprintf(variable, sizeof variable, layout ? "OLAY.SHT1.O%d.NAME$" : "O%dN$", i);
    text[0] = '\0';
    if (igetitextvar(doc, variable, text.get()) != 1) continue;
    std::string shown;
    bool clipping = false;
    if (!translatedpdfname(qb::toutf8(text.get()), &shown, &clipping)) continue;
    isetitextvar(doc, variable, qb::fromutf8(shown).c_str());
    // The clipping layer is also moved to class 5; the other translated layers keep their class.
    if (clipping) isetoverlayclass(doc, i, 5);
  }
}

const std::vector<OneUpClassEntry>& OneUpClassEntries() {
  // The twentieth entry stands for the 3D helper class: every class a
  // one-up can carry gets exactly one entry.
  static const std::vector<OneUpClassEntry> entries = {
      {22129, 1, 0, 1},    {22130, 2, 0, 2},    {22131, 3, 0, 3},    {22132, 4, 0, 4},    {22133, 5, 0, 5},
      {22134, 6, 0, 6},    {22135, 7, 0, 7},    {24470, 16, 0, 16},  {22136, 8, 12, 8},   {24540, 17, 0, 17},
      {22137, 9, 0, 9},    {22138, 10, 0, 10},  {24448, 14, 0, 14},  {24449, 15, 0, 15},  {24542, 18, 0, 18},
      {18595, 22, 0, 22},  {24684, 19, 0, 19},  {24685, 20, 0, 20},  {24686, 21, 0, 21},  {18596, 23, 0, 23},
      {28155, 24, 0, 24},  {28156, 25, 0, 25},
  };
  return entries;
}

bool ChooseOneUpLayerClasses(int* flags, int count) {
  if (flags == nullptr || count < 25) return false;
  const auto& entries = OneUpClassEntries();
  std::vector<std::string> texts;
  std::vector<int> checks;
  for (const auto& e : entries) {
    texts.push_back(str(e.stringid));
    // Entry 8 is also ticked by class 12, which has no entry of its own.
    const bool on = flags[e.checkedfrom - 1] != 0 || (e.alsocheckedfrom != 0 && flags[e.alsocheckedfrom - 1] != 0);
    checks.push_back(on ? 1 : 0);
  }
  if (!ChooseMany(str(22461), str(22462), static_cast<int>(texts.size()), texts, checks.data(), nullptr)) return false;
  // Reached only after OK, so a cancel leaves the flags untouched. Clearing first drops classes
  // without an entry: if only class 12 was set, the flag of class 8 comes back set and that of
  // class 12 is 0.
  for (int k = 0; k < count; ++k) flags[k] = 0;
  for (size_t k = 0; k < entries.size(); ++k) flags[entries[k].writes - 1] = checks[k] != 0 ? 1 : 0;
  return true;
}

// A read stops at the first variable that is missing and returns false. Fields read before it keep
// their values and the rest hold the defaults: without TACK.TWID the distance is the document's
// and the width 1.190625.
bool ReadWriteTackSettings(zdoc_tag* doc, ztacksettings* tacks, bool read) {
  if (doc == nullptr || tacks == nullptr) return false;
  if (!read) {
    idefinevariable(doc, "TACK.");
    isetirealvar(doc, "TACK.TKDIS", tacks->distance);
    isetirealvar(doc, "TACK.TWID", tacks->width);
    isetirealvar(doc, "TACK.TYPE", static_cast<float>(tacks->type));
    isetirealvar(doc, "TACK.SIDE", static_cast<float>(tacks->side));
    return true;
  }
  *tacks = ztacksettings{};
  float v = 0.0f;
  if (igetirealvar(doc, "TACK.TKDIS", &v) != 1) return false;
  tacks->distance = v;
  if (igetirealvar(doc, "TACK.TWID", &v) != 1) return false;
  tacks->width = v;
  if (igetirealvar(doc, "TACK.TYPE", &v) != 1) return false;
  tacks->type = static_cast<int32_t>(v);
  if (igetirealvar(doc, "TACK.SIDE", &v) != 1) return false;
  tacks->side = static_cast<int32_t>(v);
  return true;
}

void DeleteNickSettings(zdoc_tag* doc) {
  if (doc == nullptr) return;
  for (const char* name : {"NICK.SIZE", "NICK.OFFSET", "NICK.SPACE", "NICK.NUM", "NICK.PLACE"}) ideleteivar(doc, name);
}

// A zero from Load means success. Without an application object or message handler the error goes
// to a plain message box.
void LoadNickStyles(CNickStylesTable& table) {
  if (table.Load(kDefaultsSystemThenUser, true) == 0) return;
  const std::string text = DefaultsErrorText();
  CCadApp* app = GetCadApp();
  CMessageHandler* handler = app != nullptr ? app->GetMessageHandler(true) : nullptr;
  if (handler != nullptr) handler->ShowMessage(text, kMessageError, qb::kNoWindow);
  else ShowAppMessageBox(text, qb::kBoxOk | qb::kBoxIconError, qb::kNoWindow);
}

void FillNickStyleCombo(qb::desk::ComboBox& combo, const std::string& selected) {
  CNickStylesTable table;
  LoadNickStyles(table);
  int chosen = -1;
  for (size_t k = 0; k < table.Count(); ++k) {
    const CDefault* row = table.Child(k);
    if (row == nullptr || row->GetKeyName().empty()) continue;
    // The combo's own index is kept, not k, because rows without a name are skipped and the two
    // can differ. Of several rows with the selected name the first wins.
    const int at = combo.addstring(row->GetKeyName());
    if (chosen < 0 && row->GetKeyName() == selected) chosen = at;
  }
  if (combo.getcount() > 0) combo.setcursel(chosen >= 0 ? chosen : 0);
}

bool CheckBridgesAfterEdit(CCadView* view, int commandid) {
  (void)commandid;
  zdoc_tag* doc = view != nullptr ? view->GetZDoc() : nullptr;
  if (doc == nullptr) return true;
  int16_t kind = 0;
  zitem* offending = nullptr;
  // With 0 as second argument this pass only collects the offending items and a rating; the later
  // call with 1 changes the document.
  const int rating = iCheckRulePathBridges(doc, 0, &kind, &offending);
  // A negative bridge width alone draws no complaint: the workspace reader
  // already sets such widths right when it opens the document.
  if (rating < 2) {
    // The list belongs to this function on both paths and must be freed even when there is no
    // complaint.
    idelitemlist(&offending);
    return true;
  }
  CViewItemStore* store = view->GetItemStore();
  if (store != nullptr) {
    // Kind 12 is emptied first so that only the items of this check are highlighted while the box
    // is open. It is emptied again after the answer, whichever it was.
    store->ClearKind(12);
    store->AddItems(12, offending, false, 0);
  }
  idelitemlist(&offending);
  const uint32_t text = rating >= 3 ? 18262u : 18261u;
  const bool fix = ShowAppMessageBoxById(text, qb::kBoxOkCancel | qb::kBoxIconError, view->GetHwnd()) == qb::kAnswerOk;
  if (store != nullptr) store->ClearKind(12);
  if (!fix) return false;
  iCheckRulePathBridges(doc, 1, &kind, nullptr);
  view->Invalidate(true);
  return true;
}

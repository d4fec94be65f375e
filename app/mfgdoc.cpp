#include "app/mfgdoc.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "app/cadview.h"
#include "app/corecalls.h"
#include "app/msgboxes.h"
#include "app/options.h"
#include "defaults/catalogue/costing.h"
#include "iface/designvars.h"
#include "app/kmapp.h"
#include "app/filerules.h"
#include "app/sidegrain.h"
#include "app/mfgview.h"
#include "app/plothint.h"
#include "app/stage.h"
#include "core/model/sectiontree.h"
#include "core/lang/message.h"
#include "core/lang/msgfile.h"
#include "iface/frame.h"
#include "core/mfg/loops.h"
#include "core/mfg/sheetestimating.h"
#include "core/model/work.h"
#include "core/ws/wsrestore.h"
#include "iface/docvars.h"
#include "iface/documents.h"
#include "iface/mfglayers.h"
#include "iface/overlays.h"
#include "core/model/view.h"
#include "iface/references.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"

namespace {

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

struct fixedlayer {
  const char* section;
  uint32_t name;
};
const fixedlayer kFixed[20] = {
    {":DIE", 22376},      {":FSTRIP", 22378},   {":MSTRIP", 22377},   {":STRIP", 22380},   {":GUILL", 23867},
    {":VARNISH", 18147},  {":FINGERS", 18152},  {":RUBBER", 18277},   {":RLAYOUT", 18278}, {":RCOVER", 18279},
    {":BLANK", 18148},    {":RULEPATH", 24185}, {":USER1", 18149},    {":USER2", 18150},   {":USER3", 18151},
    {":BLKFRAME", 27987}, {":BLKLTOOL", 27988}, {":BLKUTOOL", 27989}, {":BLKPUSHER", 27990}, {":COUNTER", 22385},
};

bool hasvar(zdoc_tag* doc, const char* name) {
  const bool found = icheckvarexists(doc, name) != 0;
  clearmsg();
  return found;
}

std::string textvar(zdoc_tag* doc, const char* name) {
  std::string text(4097, '\0');
  if (igetitextvar(doc, name, text.data()) == 0) text.clear();
  clearmsg();
  return qb::toutf8(text.c_str());
}

std::string filepart(const std::string& path) {
  const size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

int LayerFromSectionName(const std::string& section) {
  // The longer names first, so that ":BLKFRAME" is not taken for ":BLANK".
  int best = -1;
  size_t bestlength = 0;
  for (int k = 0; k < 20; ++k) {
    const size_t n = std::strlen(kFixed[k].section);
    if (section.compare(0, n, kFixed[k].section) == 0 && n > bestlength) best = k, bestlength = n;
  }
  if (best >= 0) return best;
  if (section.rfind(":L1O", 0) == 0 && section.size() > 4) {
    const int k = std::atoi(section.c_str() + 4);
    if (k > 0) return 22 + k;
  }
  return -1;
}

std::string MfgLayerSection(int layer) {
  if (layer >= 0 && layer < 20) return kFixed[layer].section;
  if (layer > 22) return ":L1O" + std::to_string(layer - 22);
  return std::string();
}

int DisplayIndexOfLayer(int layer) {
  switch (layer) {
    case 0: return 2;
    case 1: return 5;
    case 2: return 4;
    case 3: return 3;
    default: return layer >= 4 && layer <= 19 ? layer + 2 : layer - 1;
  }
}

int LayerOfDisplayIndex(int index) {
  if (index <= 2) return 0;
  if (index == 3) return 3;
  if (index == 4) return 2;
  if (index == 5) return 1;
  if (index <= 21) return index - 2;
  return index + 1;
}

std::vector<int> MfgElementCodes(int layer) {
  switch (layer) {
    case 0: return {0, 9, 6, 7, 8, 31, 1005, 1013};
    case 1: return {10, 11, 34, 12, 13, 22, 1000, 1013};
    case 2: return {14, 16, 15, 17, 1002, 19, 20, 1001, 1013};
    case 3: return {3, 4, 5, 1006};
    case 4: return {23, 24, 25, 26, 27, 1013};
    case 5: return {30, 28, 29, 1007};
    case 10: return {1009, 1013};
    case 11: return {1008, 1013};
    case 12: return {1010, 1013};
    case 13: return {1011, 1013};
    case 14: return {1012, 1013};
    case 15: return {35, 39, 42, 41, 43, 47, 1009};
    case 16: return {36, 43, 38, 8, 9, 1009};
    case 17: return {37, 44, 50, 46, 48, 49, 9, 8, 1009};
    case 18: return {40, 44, 48, 49, 1009};
    case 19: return {51, 52, 53, 54, 55, 56, 57};
    default: return {kMfgUnknownElement};
  }
}

uint32_t MfgElementNameId(int code) {
  if (code >= 0 && code <= 2) return 22478 + static_cast<uint32_t>(code);
  if (code >= 3 && code <= 21) return 22478 + static_cast<uint32_t>(code);
  if (code >= 23 && code <= 27) return 23868 + static_cast<uint32_t>(code - 23);
  if (code >= 35 && code <= 40) return 11961 + static_cast<uint32_t>(code - 35);
  if (code >= 43 && code <= 47) return 11969 + static_cast<uint32_t>(code - 43);
  switch (code) {
    case 22: return 22503;
    case 28: return 24056;
    case 29: return 24057;
    case 30: return 24182;
    case 31: return 24177;
    case 32: return 24362;
    case 33: return 24673;
    case 34: return 24712;
    case 41: return 11968;
    case 42: return 11967;
    case 48: return 11975;
    case 49: return 11979;
    case 50: return 11983;
    case 51: return 32103;
    case 52: return 32112;
    case 53: return 32107;
    case 54: return 32108;
    case 55: return 32111;
    case 56: return 32110;
    case 57: return 32113;
    case 100: return 24192;
    case 200: return 18322;
    case 1000: return 22500;
    case 1001: return 22501;
    case 1002: return 22502;
    case 1003: return 22504;
    case 1004: return 22505;
    case 1005: return 24058;
    case 1006: return 24059;
    case 1007: return 24060;
    case 1008: return 24187;
    case 1009: return 24186;
    case 1010: return 24188;
    case 1011: return 24189;
    case 1012: return 24190;
    case 1013: return 24191;
    default: return 0;
  }
}

bool MfgElementRuleType(int layer, int index, int* type) {
  // Each row: element index and rule type; -1 for "every other index".
  struct pair {
    int index, type;
  };
  auto pick = [&](std::initializer_list<pair> rows, std::initializer_list<int> none, bool othersnone, int others) {
    for (const pair& p : rows)
      if (p.index == index) return *type = p.type, true;
    for (int n : none)
      if (n == index) return false;
    if (othersnone) return false;
    *type = others;
    return true;
  };
  switch (layer) {
    case 0: return pick({{1, 171}, {2, 1}, {4, 18}, {5, 174}, {7, 1}}, {}, true, 0);
    case 1: return pick({{1, 176}, {2, 180}, {3, 177}, {5, 0}, {7, 1}}, {}, true, 0);
    case 2: return pick({{1, 186}, {5, 191}, {8, 1}}, {}, true, 0);
    case 3: return pick({{0, 93}, {1, 96}, {2, 94}}, {}, true, 0);
    case 4: return pick({{5, 1}}, {}, true, 0);
    case 5: return pick({{0, 1}, {2, 1}, {1, 0}}, {}, true, 0);
    case 6: return pick({}, {}, false, 0);
    case 10:
    case 12:
    case 13:
    case 14: return pick({{1, 1}}, {}, true, 0);
    case 11: return pick({}, {}, false, 1);
    case 15: return pick({{1, 242}, {2, 241}, {3, 240}, {5, 243}}, {0, 4, 6}, false, 0);
    case 16: return pick({{0, 227}, {2, 228}, {3, 230}, {4, 229}}, {1, 5}, false, 0);
    case 17: return pick({{0, 231}, {1, 232}, {2, 233}, {6, 233}, {5, 234}, {7, 234}}, {3, 4, 8}, false, 0);
    case 18: return pick({{0, 235}, {1, 236}, {3, 238}}, {2, 4}, false, 0);
    case 19: return pick({{0, 103}, {1, 112}, {2, 107}, {3, 108}, {4, 111}, {5, 110}, {6, 113}}, {}, true, 0);
    default: return false;
  }
}

int MigrateMfgLayer(int n, int fileversion, int layercount) {
  if (n > layercount || n < 0) n = 0;
  const int v = fileversion / 10 - 400;
  if (v < 730 && n >= 7) n += 3;
  if (v <= 765) {
    if (n > 14) n += 7;
  } else if (v <= 768) {
    if (n > 18) n += 4;
  }
  if (n == 20 || n == 21 || n == 22 || n > layercount || n < 0) n = 0;
  return n;
}

bool IsValidOverlayName(const std::string& name) {
  // Measured as the core keeps it: a Chinese name takes two bytes a
  // character there, three here.
  return !name.empty() && qb::fromutf8(name).size() <= kOverlayNameLimit && name.find_first_of("\"'`;!") == std::string::npos;
}

// ---------------------------------------------------------------- CMfgDoc

// The record is a layout's from the start: what runs while it is made or
// loaded (the layout macros, the layer choice) reads the kind from it.
CMfgDoc::CMfgDoc() { SetCoreKind(kKindManufacturing); }

bool CMfgDoc::RunMfgCommand(const std::string& text) {
  const auto& views = this->views();
  if (views.empty()) return RunDocCommand(text, nullptr) == 1;
  bool ok = true;
  for (qb::desk::View* v : views) {
    auto* view = dynamic_cast<CKMView*>(v);
    int failed = 0;
    if (view != nullptr) view->RunPlain(text, &failed);
    ok = ok && failed == 0;
  }
  return ok;
}

namespace {

MfgMachineChooser& machinechooser() {
  static MfgMachineChooser chooser;
  return chooser;
}

}  // namespace

void SetMfgMachineChooser(MfgMachineChooser chooser) { machinechooser() = std::move(chooser); }

void CMfgDoc::SetSideChoices(const int side[3], const int grain[3], const int dieside[3]) {
  for (int k = 0; k < 3; ++k) side_[k] = side[k], grain_[k] = grain[k], dieside_[k] = dieside[k];
}

bool CMfgDoc::LacksMachineNames() {
  zdoc_tag* doc = GetZDoc();
  const bool lacks = !hasvar(doc, "pset.name$") || !hasvar(doc, "DPRS.NAME$") || !hasvar(doc, "PPRS.NAME$");
  clearmsg();
  return lacks;
}

bool CMfgDoc::OnNewDocument() {
  if (!CKMDoc::OnNewDocument()) return false;
  zdoc_tag* doc = GetZDoc();
  // The one-up layer and the sheet first: the installation's new-layout
  // statements, the layer choice and the window work on them.
  inewlayoutmodel(doc, GetCoreView());
  clearmsg();
  if (!inewlaydoc(doc)) {
    ShowErrorBox(std::string(), true);
    return false;
  }
  if (!hasvar(doc, "LAY.")) idefinevariable(doc, "LAY.");
  isetirealvar(doc, "LAY.BLEEDL", 0.0f);
  isetirealvar(doc, "LAY.NSHTS", 1.0f);
  clearmsg();
  if (machinechooser() && LacksMachineNames()) machinechooser()(this);
  ApplyPropertyDefaults();
  ChooseLayerAfterLoad();
  SetCoreKind(kKindManufacturing);
  return true;
}

bool CMfgDoc::OnOpenDocument(const std::string& path) {
  if (!IsWebAddress(path)) {
    const std::string folder = FolderOf(path);
    if (!folder.empty() && chdir(folder.c_str()) != 0) return false;
  }
  return CKMDoc::OnOpenDocument(path);
}

bool CMfgDoc::AfterLoad(const std::string& path) {
  int failed = 0;
  {
    ProgramMacroScope scope(this);
    RunDocCommand("EXE MFGWSCHECK FILE MFG", &failed);
  }
  if (failed != 0) ShowText(str(21660) + "EXE MFGWSCHECK FILE MFG", kMessageError);
  ifixl1sec(GetZDoc());
  clearmsg();
  fileversion_ = gwslastversion;
  if (!CKMDoc::AfterLoad(path)) return false;
  ChooseLayerAfterLoad();
  std::string unit;
  if (!EvaluateText("LAY.UNIT$", &unit, nullptr)) {
    clearmsg();
    return false;
  }
  if (!unit.empty() && unit[0] == 'I') {
    RunDocCommand("UNITS I", nullptr);
    RunDocCommand("FORMAT 3/", nullptr);
  } else {
    RunDocCommand("UNITS M", nullptr);
    RunDocCommand("FORMAT 2", nullptr);
  }
  RunFlushUndo();
  RefreshParameterSets();
  SetCoreKind(kKindManufacturing);
  return true;
}

std::string CMfgDoc::GetLayerDisplayName(int layer) {
  if (layer >= 0 && layer < 20) return str(kFixed[layer].name);
  if (layer <= 22) return std::string();
  char name[kOverlayNameBuffer] = {};
  igetoverlayname(GetZDoc(), 0, layer - 22, name);
  return qb::toutf8(name);
}

int CMfgDoc::GetLayerCount() { return icountoverlays(GetZDoc(), 0) + kMfgFixedLayers; }

void CMfgDoc::SetCurrentMfgLayer(int layer, bool show) {
  const bool diesaw = GetElementCode(element_, layer_) == kMfgDieSaw;
  layer_ = layer;
  isetirealvar(GetZDoc(), "CUROL", static_cast<float>(layer));
  clearmsg();
  SetCurrentLayer(layer);
  for (qb::desk::View* v : views()) {
    auto* view = dynamic_cast<CMfgView*>(v);
    if (view == nullptr) continue;
    view->OnCurrentLayerChanged();
    // The die saw was the element of the layer left: its selection goes.
    if (diesaw) view->DieSawSelectionOff(1);
  }
  if (GetZDoc() != nullptr) EnsureCurrentLayerShown(GetCoreView(), show ? 1 : 0);
  SetCurrentElement(0);
}

std::string CMfgDoc::SetSheet(float width, float height, float left, float right, float top, float bottom) {
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr) return std::string();
  zsize_tag box{};
  const bool read = igetsheetsize(doc, &box);
  // An empty or missing sheet is no error: it is what is being made. A
  // read that failed with a message refuses an existing sheet.
  const std::string code = !read && msgfailed() ? std::string(gwork->messagecode, 6) : std::string();
  clearmsg();
  if (!hasvar(doc, "LAY.")) idefinevariable(doc, "LAY.");
  const bool existed = hasvar(doc, "LAY.SHT1.");
  if (existed && !code.empty()) return code;
  if (!existed) idefinevariable(doc, "LAY.SHT1.");
  const float unit = GetUnitFactor() > 0.0f ? GetUnitFactor() : 1.0f;
  const std::pair<const char*, float> values[] = {{"LAY.SHT1.SIZEX", width}, {"LAY.SHT1.SIZEY", height},
                                                  {"LAY.SHT1.LEFT", left},   {"LAY.SHT1.RIGHT", right},
                                                  {"LAY.SHT1.TOP", top},     {"LAY.SHT1.BOTTOM", bottom}};
  for (const auto& [name, value] : values) isetirealvar(doc, name, value / unit);
  clearmsg();
  imakesheet(doc, GetCoreView());
  clearmsg();
  return std::string();
}

void CMfgDoc::FixWorkspaceStructure() {
  if (!structurechanged_) return;
  CKMApp* app = GetKMApp();
  if (app != nullptr) app->BeginWaitCursor();
  CKMView* active = GetActiveKMView();
  if (active != nullptr) active->SetFrameText(str(22382), 0);
  auto* view = dynamic_cast<CMfgView*>(active);
  if (view != nullptr && (layer_ == 1 || layer_ == 2)) {
    int failedx = 0, failedy = 0;
    const float x = view->EvaluateReal("#x", &failedx), y = view->EvaluateReal("#y", &failedy);
    clearmsg();
    CKMPlotHint hint(view);
    CGeometryMgr* g = view->GetGeometryMgr();
    g->BeginUndo(&hint);
    view->OnNamedStep("Fix Workspace Structure");
    view->GetViewSelection()->Clear(false);
    view->FixLowerBoard(fixword_, true);
    view->FixUpperBoard(fixword_);
    hint.ClearHints();
    g->EndUndo(&hint);
    if (failedx == 0 && failedy == 0) {
      char text[128];
      std::snprintf(text, sizeof text, "move to %.6f %.6f", x, y);
      int failed = 0;
      view->RunPlain(text, &failed);
      clearmsg();
    }
  }
  if (app != nullptr) app->EndWaitCursor();
}

int CMfgDoc::SelectLayerAtDisplayIndex(int index) {
  SetCurrentMfgLayer(LayerOfDisplayIndex(index), true);
  return 1;
}

std::string CMfgDoc::GetElementName(int index, int layer) const {
  const uint32_t id = MfgElementNameId(GetElementCode(index, layer));
  return id != 0 ? str(id) : std::string();
}

int CMfgDoc::GetElementCode(int index, int layer) const {
  const std::vector<int> codes = MfgElementCodes(layer);
  return index >= 0 && static_cast<size_t>(index) < codes.size() ? codes[static_cast<size_t>(index)] : codes.front();
}

int CMfgDoc::FindDieSawElement(int layer) const {
  const std::vector<int> codes = MfgElementCodes(layer);
  for (size_t k = 0; k < codes.size(); ++k)
    if (codes[k] == kMfgDieSaw) return static_cast<int>(k);
  return -1;
}

void CMfgDoc::SetCurrentElement(int index) {
  element_ = index;
  std::string name = MfgLayerSection(layer_);
  int code = GetElementCode(index, layer_);
  if (layer_ >= 15 && layer_ <= 19) {
    name += ":GEOM";
    code = kMfgUnknownElement;
  } else if (layer_ == 7 || layer_ == 9) {
    name += ":GEOM";
  }
  char text[256];
  std::snprintf(text, sizeof text, "exe MFGSETELEMENT with %d %d %d `%s` FILE MFG", code, 2, 2, name.c_str());
  RunMfgCommand(text);
}

std::string CMfgDoc::GetWidthText() {
  if (!widthread_) {
    EvaluateText("#w$", &widthtext_, nullptr);
    clearmsg();
    widthread_ = true;
  }
  return widthtext_;
}

void CMfgDoc::CopyEmbeddedBoard(const std::string& designname) {
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr) return;
  const size_t cut = designname.find_last_of("\\/:");
  const std::string name = qb::fromutf8(cut == std::string::npos ? designname : designname.substr(cut + 1));
  static const char* const kBoard[] = {"BDD$",   "BRD$",   "GRD$", "CAL",  "IL",   "OG",  "CRRV", "SRRV",
                                       "WGHARA", "CSTARA", "CSTWGH", "TST$", "TEST", "PPR$", "FLU$"};
  for (const char* var : kBoard) {
    if (var[std::strlen(var) - 1] == '$') {
      char text[4097] = {};
      if (igetembedtextvar(doc, name.c_str(), var, text) != 0) isetitextvar(doc, var, text);
    } else {
      float value = 0.0f;
      if (igetembedrealvar(doc, name.c_str(), var, &value) != nullptr) isetirealvar(doc, var, value);
    }
    clearmsg();
  }
}

bool CMfgDoc::HasFixedDie() {
  const bool empty = iemptysec(GetZDoc(), ":DIE:FIXED") != 0;
  clearmsg();
  return !empty;
}

bool CMfgDoc::HasDieSize() {
  zsize_tag box{};
  const int found = GetZDoc() != nullptr ? igetsectypesize(GetZDoc(), ":DIE", "170", &box) : 0;
  clearmsg();
  return found != 0 && box.xmax - box.xmin >= 0.005f && box.ymax - box.ymin >= 0.005f;
}

namespace {
constexpr size_t kMostLayoutOverlays = 100;
constexpr size_t kOverlaySectionLimit = 550;
}  // namespace

std::vector<std::string> CMfgDoc::ListLayerSections() {
  int fixed = 0;
  std::vector<std::string> names = GetMfgLayerNameTable(&fixed);
  const int overlays = GetLayerCount() - kMfgFixedLayers;
  for (int k = 1; k <= overlays && names.size() < kMostLayoutOverlays; ++k) names.push_back(":L1O" + std::to_string(k));
  for (std::string& n : names)
    if (n.size() > kOverlaySectionLimit) n.resize(kOverlaySectionLimit);
  return names;
}

std::vector<std::string> CMfgDoc::ListLayerNames() {
  int fixed = 0;
  std::vector<std::string> names = GetMfgLayerDisplayNameTable(&fixed);
  const int overlays = GetLayerCount() - kMfgFixedLayers;
  for (int k = 1; k <= overlays && names.size() < kMostLayoutOverlays; ++k)
    names.push_back(GetLayerDisplayName(22 + k));
  return names;
}

bool CMfgDoc::EnsureCurrentLayerShown(zview_tag* view, int flag) {
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr || view == nullptr) return false;
  // Every overlay of the list goes back as it was read: the written flags
  // become the whole set the view draws, the design and the sheet included.
  const std::vector<std::string> names = ListLayerSections();
  std::vector<const char*> paths;
  for (const std::string& n : names) paths.push_back(n.c_str());
  const int count = static_cast<int>(paths.size());
  std::vector<int32_t> flags(paths.size(), 0);
  ichecklayoutoverlays(doc, view, &view->viewfilter, paths.data(), flags.data(), count);
  clearmsg();
  const std::string current = GetCurrentLayerSection();
  const auto at = std::find(names.begin(), names.end(), current);
  if (current.empty() || at == names.end() || flags[static_cast<size_t>(at - names.begin())] != 0) return false;
  flags[static_cast<size_t>(at - names.begin())] = flag;
  isetlayoutoverlays(doc, view, &view->viewfilter, paths.data(), flags.data(), count);
  clearmsg();
  return true;
}

void CMfgDoc::ChooseLayerAfterLoad() {
  float curol = 0.0f;
  zdoc_tag* doc = GetZDoc();
  // A view not yet bound to the layout would be told of a layer it cannot
  // draw.
  for (qb::desk::View* v : views())
    if (auto* view = dynamic_cast<CKMView*>(v); view != nullptr && view->GetZDoc() == nullptr)
      view->SetCoreDocument(doc);
  if (!hasvar(doc, "CUROL") || igetirealvar(doc, "CUROL", &curol) == 0) curol = 0.0f;
  clearmsg();
  const int count = GetLayerCount();
  SetCurrentMfgLayer(MigrateMfgLayer(static_cast<int>(curol), fileversion_, count - 1), true);
  // The design's own layer numbering has no current layer in a layout:
  // new items go to the working section the current element names. The
  // core keeps the design layer and its item number side by side.
  SetCurrentLayer(-1);
  doc->curoneup = -1;
  doc->curitemnum = -1;
}

bool CMfgDoc::CheckPressNames() {
  std::string pset;
  if (!EvaluateText("pset.name$", &pset, nullptr)) {
    clearmsg();
    return false;
  }
  zdoc_tag* doc = GetZDoc();
  for (const char* which : {"DPRS", "PPRS"}) {
    const std::string name = std::string(which) + ".NAME$", name2 = std::string(which) + ".NAME2$";
    if (!hasvar(doc, name.c_str())) return false;
    if (!hasvar(doc, name2.c_str()))
      isetitextvar(doc, name2.c_str(), qb::fromutf8(filepart(textvar(doc, name.c_str()))).c_str());
    clearmsg();
  }
  return true;
}

bool CMfgDoc::AddOverlay(const std::string& name, bool makecurrent) {
  if (!IsValidOverlayName(name)) return false;
  if (!RunMfgCommand("exe MFGOVERLAYS with `CREATE` `" + name + "` FILE MFG")) return false;
  if (makecurrent) SetCurrentMfgLayer(GetLayerCount() - 1, true);
  return true;
}

void CMfgDoc::ReportSaveLoadException(const std::string& code, uint32_t prompt) {
  if (IsQuiet()) return;
  if (code.compare(0, 6, "UFAINC") != 0) {
    CDesDoc::ReportSaveLoadException(code, prompt);
    return;
  }
  char text[kMsgTextSize + 1] = {};
  getinterrmsg(code.c_str(), text);
  ShowText(str(21670) + ":" + qb::toutf8(text), kMessageWarning);
}

// ---------------------------------------------------------------- CCtlDoc

bool CCtlDoc::OnNewDocument() {
  if (!CMfgDoc::OnNewDocument()) return false;
  zdoc_tag* doc = GetZDoc();
  SetCoreKind(kKindControl);
  isetirealvar(doc, "LAY.CNTR", 1.0f);
  isetirealvar(doc, "LAY.DSIDE", -1.0f);
  const char* unit = GetUnitFactor() - 1.0f <= 0.005f ? "M" : "I";
  isetitextvar(doc, "UNI$", unit);
  isetitextvar(doc, "LAY.UNIT$", unit);
  clearmsg();
  // The counter sheet's own defaults: the design's side and the bleed
  // around it. A failed load leaves the factory values, said as an error.
  CCounterSheet sheet(nullptr, std::string());
  if (sheet.Load(kOptionSystemThenUser) != 0) ShowText(LastOptionsErrorText(), kMessageError);
  isetirealvar(doc, iGetSideVarName(), sheet.GetInt("CounterDesignSide") != 0 ? -1.0f : 1.0f);
  const float factor = GetUnitFactor() > 0.0f ? GetUnitFactor() : 1.0f;
  const float bleed = sheet.GetFloat("Gutter") / factor;
  isetirealvar(doc, "LAY.BLEED", bleed);
  isetirealvar(doc, "LAY.BLEEDY", bleed);
  clearmsg();
  return true;
}

bool CCtlDoc::AfterLoad(const std::string& path) {
  if (!CMfgDoc::AfterLoad(path)) return false;
  SetCoreKind(kKindControl);
  return true;
}

bool CMfgDoc::ShowLayerLockedMessage(int displayindex) {
  zdoc_tag* z = GetZDoc();
  const int layer = LayerOfDisplayIndex(displayindex);
  if (z == nullptr || displayindex < 0 || layer < 0 || layer >= 120) return false;
  uint8_t locked[120] = {};
  igetlockedlayers(z, locked);
  clearmsg();
  if (locked[layer] == 0) return false;
  const std::string name = GetLayerDisplayName(layer);
  if (!name.empty()) {
    // The name is put in as it is: a layer name is no format.
    std::string text = str(24566);
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, name);
    if (CKMView* view = GetActiveKMView()) view->SetFrameText(text, 0);
  }
  return true;
}

// ---------------------------------------------------------------- saving

namespace {

void reselectactivetool(CMfgDoc* doc) {
  if (doc->KindCode() != kKindManufacturing) return;
  if (auto* view = dynamic_cast<CMfgView*>(doc->GetActiveKMView())) view->ReselectToolFromControls();
}

}  // namespace

bool CMfgDoc::WithoutTemporarySection(const std::function<bool()>& save) {
  zdoc_tag* doc = GetZDoc();
  CKMView* active = GetActiveKMView();
  zview_tag* view = active != nullptr && active->GetZView() != nullptr ? active->GetZView() : GetCoreView();
  zenviron holder{};
  zitemtree* held = doc != nullptr ? itakeoutfhtmp(doc, view, &holder) : nullptr;
  clearmsg();
  const bool saved = save();
  // Back where it was whether the save went through or not.
  if (held != nullptr) {
    if (holder.node != nullptr) {
      ijointree(doc, view, held, holder.node);
    } else {
      ideletetree_impl(&held);
    }
    clearmsg();
  }
  return saved;
}

bool CMfgDoc::FileSave() {
  reselectactivetool(this);
  return WithoutTemporarySection([this] { return CKMDoc::FileSave(); });
}

void CMfgDoc::NotifyChanged(CKMPlotHint* hint) {
  CKMView* active = GetActiveKMView();
  if (active == nullptr || !IsMfgToolOfList(1, active->GetCurrentToolId())) MarkStructureChanged();
  CKMDoc::NotifyChanged(hint);
  TellMfgChangeListener(this);
}

void CMfgDoc::OnCloseDocument() {
  ResetMfgRememberedTool();
  StoreParametersInDesign();
  CDesDoc::OnCloseDocument();
}

bool CMfgDoc::PromptLayoutPath(const std::string& name, std::string* path, int* type) {
  *type = KindCode() == kKindControl ? 26 : 17;
  if (!name.empty()) {
    *path = name;
    return true;
  }
  CKMApp* app = GetKMApp();
  if (app == nullptr) return false;
  PromptFileCall call;
  call.open = false;
  call.filename = MakeFileName(2);
  call.codes = {*type};
  int chosen = *type;
  return app->PromptFileName(path, &chosen, call) && !path->empty();
}

bool CMfgDoc::FileSaveAs(const std::string& name) { return SaveLayoutAs(name); }

bool CMfgDoc::SaveLayoutAs(const std::string& name) {
  reselectactivetool(this);
  std::string path;
  int type = 0;
  if (!PromptLayoutPath(name, &path, &type)) return false;
  // The lock test keeps the layout off a file another instance has open.
  // The lock then follows the name: otherwise the old file would stay held
  // by a window that no longer shows it, and the new one be open to anyone.
  if (!MaySaveAs(path)) return false;
  // A control document is saved as a design is, with all it holds.
  if (KindCode() != kKindManufacturing) return SaveUnderName(path, type, true);
  return WithoutTemporarySection([&] { return SaveUnderName(path, type, true); });
}

void CMfgDoc::SelectMachines() {
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr) return;
  CheckPressNames();
  if (machinechooser()) machinechooser()(this);
  if (hasvar(doc, "gui.bol$")) RunMfgCommand("exe MFGFRNTWASTESEP with 0 FILE MFG");
  RunMfgCommand("EXE MFGGETREFOFF FILE MFG");
  SideGrainDefaults chosen;
  chosen.side = side_[0], chosen.sideaction = side_[1], chosen.sidecheck = side_[2];
  chosen.grain = grain_[0], chosen.grainaction = grain_[1], chosen.graincheck = grain_[2];
  chosen.dieside = dieside_[0], chosen.diesideaction = dieside_[1], chosen.diesidecheck = dieside_[2];
  bool rotate = false, flip = false;
  CompareSideAndGrain(chosen, &rotate, &flip, false);
  // A rotation alone is left as it is.
  if (flip)
    if (CKMView* view = ::GetActiveKMView()) view->UpdateStageBar(rotate, flip);
  float count = 0.0f;
  if (!hasvar(doc, "LAY.N1UPS") || igetirealvar(doc, "LAY.N1UPS", &count) == 0) count = 0.0f;
  clearmsg();
  for (int i = 1; i <= static_cast<int>(count); ++i) {
    const std::string var = "LAY.FIL" + std::to_string(i) + ".NAME$";
    if (!hasvar(doc, var.c_str())) continue;
    const std::string full = textvar(doc, var.c_str());
    iLAYSetEmbNameInfo(doc, i, qb::fromutf8(filepart(full)).c_str(), qb::fromutf8(full).c_str());
    clearmsg();
  }
}

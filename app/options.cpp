#include "app/options.h"

#include <cctype>
#include <climits>
#include <cstdlib>

#include "platform/base/cnum.h"
#include "platform/base/registry.h"

namespace {

std::string gerrortext;

optionvalue num(const char* name, optionkind kind, double value) {
  optionvalue v;
  v.name = name;
  v.kind = kind;
  v.number = value;
  return v;
}
optionvalue flag(const char* name, bool on) { return num(name, optionkind::boolean, on ? 1 : 0); }
optionvalue whole(const char* name, int value) { return num(name, optionkind::integer, value); }
optionvalue real(const char* name, double value) { return num(name, optionkind::real, value); }
optionvalue text(const char* name, const char* value) {
  optionvalue v;
  v.name = name;
  v.kind = optionkind::text;
  v.text = value;
  return v;
}
optionvalue list(const char* name) {
  optionvalue v;
  v.name = name;
  v.kind = optionkind::textlist;
  return v;
}

bool sameword(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k]))) return false;
  return true;
}

// Reads a stored value as its kind; false when it is damaged.
bool readvalue(const qb::RegValue& r, optionvalue& v) {
  switch (v.kind) {
    case optionkind::boolean:
    case optionkind::integer: {
      if (r.type == qb::RegType::Dword) {
        v.number = static_cast<int32_t>(r.dword);
        break;
      }
      if (r.type != qb::RegType::Sz) return false;
      int n = 0;
      if (!ParseWholeNumber(r.text, n)) return false;
      if (v.kind == optionkind::boolean && n != 0 && n != 1) return false;
      v.number = n;
      break;
    }
    case optionkind::real: {
      double d = 0;
      if (r.type != qb::RegType::Sz || !qb::parsedouble(r.text, d)) return false;
      v.number = d;
      break;
    }
    case optionkind::text:
      if (r.type != qb::RegType::Sz) return false;
      v.text = r.text;
      break;
    case optionkind::textlist:
      if (r.type != qb::RegType::MultiSz) return false;
      v.list = r.multi;
      break;
  }
  return true;
}

qb::RegValue storedvalue(const optionvalue& v) {
  qb::RegValue r;
  switch (v.kind) {
    case optionkind::boolean:
    case optionkind::integer:
      r.type = qb::RegType::Sz;
      r.text = std::to_string(static_cast<long long>(v.number));
      break;
    case optionkind::real:
      r.type = qb::RegType::Sz;
      r.text = qb::formatgeneral(v.number, 9);
      break;
    case optionkind::text:
      r.type = qb::RegType::Sz;
      r.text = v.text;
      break;
    case optionkind::textlist:
      r.type = qb::RegType::MultiSz;
      r.multi = v.list;
      break;
  }
  return r;
}

}  // namespace

const std::string& LastOptionsErrorText() { return gerrortext; }
void SetLastOptionsErrorText(const std::string& text) { gerrortext = text; }

bool ParseWholeNumber(const std::string& text, int& out) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  size_t p = b;
  const bool negative = p < e && text[p] == '-';
  if (negative) ++p;
  if (p == e) return false;
  long long value = 0;
  for (; p < e; ++p) {
    if (text[p] < '0' || text[p] > '9') return false;
    value = value * 10 + (text[p] - '0');
    if (value > INT_MAX) return false;
  }
  out = static_cast<int>(negative ? -value : value);
  return true;
}

int ParsePlacementNumber(const std::string& text) {
  int n = -1;
  return ParseWholeNumber(text, n) ? n : -1;
}

CDefaultContainer::CDefaultContainer(std::string key, std::vector<optionvalue> factory)
    : key_(std::move(key)), values_(factory), factory_(std::move(factory)) {}

std::string CDefaultContainer::RegistryKey() const { return "Software\\Plenor\\Quorbyx\\Defaults\\" + key_; }

const optionvalue* CDefaultContainer::find(const std::string& name) const {
  for (const optionvalue& v : values_)
    if (sameword(v.name, name)) return &v;
  return nullptr;
}

optionvalue* CDefaultContainer::find(const std::string& name) {
  for (optionvalue& v : values_)
    if (sameword(v.name, name)) return &v;
  return nullptr;
}

bool CDefaultContainer::readroot(bool system) {
  const qb::RegRoot root = system ? qb::RegRoot::LocalMachine : qb::RegRoot::CurrentUser;
  const std::string key = RegistryKey();
  for (size_t k = 0; k < values_.size(); ++k) {
    qb::RegValue r;
    if (!qb::regGetValue(root, key, values_[k].name, r)) continue;
    optionvalue read = values_[k];
    if (readvalue(r, read)) values_[k] = read;
    else values_[k] = factory_[k];
  }
  return true;
}

int CDefaultContainer::Load(int source, bool inherit) {
  (void)inherit;
  switch (source) {
    case kOptionSystem: return readroot(true) ? 0 : 1;
    case kOptionUser:
    case kOptionApplication: return readroot(false) ? 0 : 1;
    case kOptionSystemThenUser: return readroot(true) && readroot(false) ? 0 : 1;
    default:
      SetLastOptionsErrorText(RegistryKey() + ": unknown option source " + std::to_string(source));
      return 1;
  }
}

bool CDefaultContainer::MarkModifiedAndSave() {
  modified_ = true;
  const std::string key = RegistryKey();
  for (const optionvalue& v : values_) {
    if (!qb::regSetValue(qb::RegRoot::CurrentUser, key, v.name, storedvalue(v))) {
      SetLastOptionsErrorText(key + "\\" + v.name + ": the settings file cannot be written");
      return false;
    }
  }
  modified_ = false;
  return true;
}

double CDefaultContainer::GetNumber(const std::string& name) const {
  const optionvalue* v = find(name);
  return v != nullptr ? v->number : 0;
}

std::string CDefaultContainer::GetText(const std::string& name) const {
  const optionvalue* v = find(name);
  return v != nullptr ? v->text : std::string();
}

std::vector<std::string> CDefaultContainer::GetList(const std::string& name) const {
  const optionvalue* v = find(name);
  return v != nullptr ? v->list : std::vector<std::string>();
}

void CDefaultContainer::SetNumber(const std::string& name, double value) {
  if (optionvalue* v = find(name)) v->number = value;
}

void CDefaultContainer::SetText(const std::string& name, const std::string& text) {
  if (optionvalue* v = find(name)) v->text = text;
}

void CDefaultContainer::SetList(const std::string& name, std::vector<std::string> l) {
  if (optionvalue* v = find(name)) v->list = std::move(l);
}

CStartupSnapOptions::CStartupSnapOptions()
    : CDefaultContainer("Snap Options",
                        {whole("SnapTolerance", 5), real("AngleMain", 5), real("AngleZoom", 1),
                         real("LengthMainInch", 1.5875), real("LengthMainMM", 2), real("LengthZoomInch", 0.396875),
                         real("LengthZoomMM", 1), flag("AngleRefAllAxes", true), flag("UseSnap", true),
                         flag("FreeHandGeom", false), flag("FreeHandAnno", true), flag("SnapEndPoint", true),
                         flag("SnapIntersect", true), flag("SnapFreeCoord", false), flag("SnapMiddlePoint", true),
                         flag("SnapToSolids", false), flag("SnapToCartons", true), flag("AutoExtend", true),
                         flag("DraftAssist", false), flag("MOExtend", false), flag("MOTangent", false),
                         flag("MONormal", false), flag("MOHorizVert", false), flag("AutoHorizVert", false),
                         whole("MONumberExt", 0), whole("MONumberClick", 0), flag("SnapAnnPos", true)}) {}

CStartupCloseUpDefaults::CStartupCloseUpDefaults()
    : CDefaultContainer("CloseUp", {real("ScaleToFitBorder", 25.0)}) {}

CStartupDefaultPlottingStyle::CStartupDefaultPlottingStyle()
    : CDefaultContainer("Plotting Style",
                        {flag("FillStrokes", false), flag("EndPoints", false), flag("CenterPoints", false),
                         flag("Direction", false), flag("Bridges", true), flag("CounterChannel", false),
                         flag("StrippingArea", false), flag("AreaOfEffect", false), flag("RuleLabels", false),
                         flag("NickStyle", false), flag("NickGap", false), flag("CreaseGap", false),
                         flag("Axes", false), flag("HighGraphics", false), text("LayersDisplayed", ""),
                         text("NickStyleName", ""), text("Name", ""), flag("DisplayScrollBars", true),
                         text("RegKey", "")}) {}

CMRUFileList::CMRUFileList() : CDefaultContainer("MRU File List", {whole("MRUFileListSize", 4)}) {}

CRuleLabelsDef::CRuleLabelsDef()
    : CDefaultContainer("Rule Labels",
                        {real("RuleLabelSize", static_cast<float>(static_cast<double>(0.254f) * 20)),
                         real("SpaceInbetweenLabel", 12.7), flag("RotateParallel", true), flag("PlaceAboveLine", true),
                         flag("LabelGenericType", true)}) {}

CScreenColorDefaults::CScreenColorDefaults() : CDefaultContainer("Screen Color", {whole("ScreenColor", 0)}) {}

uint32_t CScreenColorDefaults::GetScreenColor() const {
  static const uint32_t table[5] = {0xFFFFFFFFu, 0x000000u, 0x7F7F7Fu, 0xBFBFBFu, 0xFFFFFFu};
  int v = GetInt("ScreenColor");
  if (v > 4) v = 3;
  if (v < 0) v = 0;
  return table[v];
}

CDocBarOpt::CDocBarOpt()
    : CDefaultContainer("DocBar", {whole("DocBarOption", 2), whole("ProjectButColor", 0x0015A8FC)}) {}

COpenDlgPosInfo::COpenDlgPosInfo()
    : CDefaultContainer("OpenDlgPosInfo", {list("OpenDlgPos"), list("DocPlotPos"), list("OpenProjPos")}) {}

CDefDlgPosInfo::CDefDlgPosInfo() : CDefaultContainer("DefDlgPosInfo", {list("DefDlgPos")}) {}

CDistributeLayersDef::CDistributeLayersDef()
    : CDefaultContainer("Distribute Layers", {flag("CopyDistributeLayers", true)}) {}

CTextDefaults::CTextDefaults()
    : CDefaultContainer("Text", {text("FontName", "Helvetica"), text("FontWorkspace", "HELVET.FT"), real("Kerning", 0),
                                 whole("Rotate", 0), real("Scale", 1), whole("Align", 6), real("Size", 0.254)}) {}

CStartupDatabaseOptions::CStartupDatabaseOptions() : CDefaultContainer("Database", {flag("DisableDatabase", false)}) {}

CDropoutCheckOpt::CDropoutCheckOpt()
    : CDefaultContainer("Dropout Check", {real("Length1Bri", 142.875), real("Width1Bri", 1.5875),
                                          real("Length2Bri", 165.1), real("Width2Bri", 3.1496),
                                          whole("CheckPointage", 1)}) {}

CStartupDefaults::CStartupDefaults()
    : CDefaultContainer("Startup", {whole("AutoRepeatCount", 1), flag("AutoRepeat", true), whole("Intersect3D", 1),
                                    flag("Tool3DOption", false), real("HatchLength1", 1.5875),
                                    real("HatchLength2", 1.5875), whole("HatchChoice", 0), flag("HatchOption1", true),
                                    flag("HatchOption2", true), real("MateLength1", 1.5875),
                                    real("MateLength2", 1.5875), whole("MateChoice", 0), flag("ViewMode3D", false)}) {}

CLocalTempDir::CLocalTempDir()
    : CDefaultContainer("Local Temp Dir", {flag("UseSystemTmpDir", true), text("LocalTempDir", "")}) {}

CDimensionDefaults3D::CDimensionDefaults3D()
    : CDefaultContainer("Dimension Defaults 3D", {real("TextSize", 5.08), real("ArrowSize", 2.5),
                                                  real("ExtensionLength", 2.5), real("ExtensionGap", 1.0),
                                                  whole("Decimals", 2), flag("Dimension3D", true)}) {}

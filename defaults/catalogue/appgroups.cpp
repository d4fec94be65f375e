#include "defaults/catalogue/appgroups.h"

#include "defaults/catalogue/designsets.h"
#include "defaults/catalogue/plotstyles.h"

#include <cmath>

using namespace qbdef;

namespace {
// One hundredth of an inch in millimetres, as the program keeps it.
constexpr float kHundredthInch = 0.254f;
}  // namespace

CStartupCloseUpDefaults::CStartupCloseUpDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addfloat(this, "Height", 350);
  addfloat(this, "Width", 350);
  addfloat(this, "Scale", 2.5f);
  addfloat(this, "Height2", 350);
  addfloat(this, "Width2", 350);
  addfloat(this, "Scale2", 50);
  addfloat(this, "ScrollWheelZoomPercent", 10);
  addbool(this, "KeepCloseUps", 0);
  addfloat(this, "RectScale", 1.25f);
  addfloat(this, "ScaleToFitBorder", 25);
  addbool(this, "MoveCenter", 0);
  addfloat(this, "ViewStackSize", 8);
  ReadAppSettings();
}

void CStartupCloseUpDefaults::ReadAppSettings() {
  if (!DesignAppSettings().running) return;
  // The fit border is the views' own: the group keeps what it holds. A wheel
  // step too small to zoom and a stack too short to step back in are
  // replaced by the factory amounts.
  const float border = GetFloat("ScaleToFitBorder");
  SetGroupValues(*this, DesignAppSettings().closeup);
  SetNumber("ScaleToFitBorder", border);
  if (std::fabs(GetFloat("ScrollWheelZoomPercent")) < 0.5f) SetNumber("ScrollWheelZoomPercent", 10);
  if (GetFloat("ViewStackSize") < 2.0f) SetNumber("ViewStackSize", 8);
}
void CStartupCloseUpDefaults::WriteAppSettings() { DesignAppSettings().closeup = GroupValues(*this); }

CStartupDefaultPlottingStyle::CStartupDefaultPlottingStyle(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  style_ = new CPlottingStyleTableItem(nullptr, "");
  for (const auto& [name, on] : std::initializer_list<std::pair<const char*, int>>{
           {"FillStrokes", 1}, {"EndPoints", 0}, {"CenterPoints", 0}, {"Direction", 0}, {"Bridges", 0},
           {"CounterChannel", 0}, {"StrippingArea", 0}, {"AreaOfEffect", 0}, {"RuleLabels", 0}, {"NickStyle", 0},
           {"NickGap", 0}, {"CreaseGap", 0}, {"Axes", 1}, {"HighGraphics", 0}})
    addbool(this, name, on);
  addint(this, "LayersDisplayed", 0);
  addtext(this, "NickStyleName", "");
  addtext(this, "Name", "");
  addregkey(this, "RegKey", "");
  addbool(this, "DisplayScrollBars", 1);
  addint(this, "MfgLayersDisplayed", 1);
  addint(this, "OneupLayersDisplayed", 1);
  addstrings(this, "DefMfgPredLayers");
  addstrings(this, "DefUserPredLayers");
  addstrings(this, "OneupClasses");
}

CStartupDefaultPlottingStyle::~CStartupDefaultPlottingStyle() { delete style_; }

CMRUFileList::CMRUFileList(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "MRUFileListSize", 4);
}

CRuleLabelsDef::CRuleLabelsDef(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addlength(this, "RuleLabelSize", static_cast<float>(static_cast<double>(kHundredthInch) * 20));
  addlength(this, "SpaceInbetweenLabel", 12.7f);
  addbool(this, "RotateParallel", 1);
  addbool(this, "PlaceAboveLine", 1);
  addbool(this, "LabelGenericType", 1);
}

CScreenColorDefaults::CScreenColorDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "ScreenColor", 0);
}

uint32_t CScreenColorDefaults::GetScreenColor() const {
  static const uint32_t table[5] = {0xFFFFFFFFu, 0x000000u, 0x7F7F7Fu, 0xBFBFBFu, 0xFFFFFFu};
  int v = At<CCADDefault>(0)->GetInt();
  if (v > 4) v = 3;
  if (v < 0) v = 0;
  return table[v];
}

COpenDlgPosInfo::COpenDlgPosInfo(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addstrings(this, "OpenDlgPos");
  addstrings(this, "DocPlotPos");
  addstrings(this, "OpenProjPos");
}

CLocalTempDir::CLocalTempDir(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "UseSystemTmpDir", 1);
  addtext(this, "LocalTempDir", "");
}

CDimensionDefaults3D::CDimensionDefaults3D(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "Thickness", 3);
  addint(this, "ArrowSize", 3);
  addint(this, "ArrowWidth", 3);
  addint(this, "TextPosition", 0);
  addbool(this, "AutoRotateText", 1);
  addbool(this, "SetDirection", 1);
}

namespace {
void (*g3dlook)(const Dimension3DLookRecord&) = nullptr;
}  // namespace

void SetApp3DDimensionReceiver(void (*receive)(const Dimension3DLookRecord&)) { g3dlook = receive; }

void CDimensionDefaults3D::ToRecord(Dimension3DLookRecord* r) const {
  if (r == nullptr) return;
  auto v = [this](size_t k) { return At<CCADDefault>(k)->GetInt(); };
  r->thickness = v(0);
  r->arrowsize = v(1);
  r->arrowwidth = v(2);
  r->textposition = v(3);
  r->autorotatetext = v(4) != 0 ? 1 : 0;
  r->setdirection = v(5) != 0 ? 1 : 0;
}

void CDimensionDefaults3D::WriteAppSettings() {
  if (g3dlook == nullptr) return;
  Dimension3DLookRecord record;
  ToRecord(&record);
  g3dlook(record);
}

CHatchToolOpt::CHatchToolOpt(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "ToolSelOpt", 0);
  addfloat(this, "OffsetCut", 1.5875f);
  addfloat(this, "OffsetCrease", 1.5875f);
  addbool(this, "PromptForLayerChange", 1);
  addbool(this, "RestoreLayerOnExit", 1);
}

CMateToolOpt::CMateToolOpt(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "ToolSelOpt", 0);
  addfloat(this, "OffsetCut", 3.175f);
  addfloat(this, "OffsetCrease", 3.175f);
}

CToolDefaults3D::CToolDefaults3D(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "UseRoundindVal", 0, "", 24869);
  addlength(this, "Offset", 0, "", 21955);
  addradio<CIntersectOption>(this, "IntersectOption", 1, "", 24868);
  addbool(this, "UseRoundCorners", 0, "", 21817);
  addlength(this, "Conv3DFixGapTol", 0.5f, "", 18428);
  addlength(this, "Conv3DShowGapTol", 1.5f, "", 18429);
  addlength(this, "Conv3DExtCreaseTol", 8, "", 18430);
}

int CToolDefaults3D::AddPropertyPages(MDefaultsSheet* sheet, bool editable) {
  // The gap tolerances stay within 10 mm, the crease extension within 20;
  // a negative one becomes the smallest that means anything.
  for (size_t k = 4; k <= 6; ++k) {
    CLengthDefault* v = At<CLengthDefault>(k);
    if (v == nullptr) continue;
    v->SetDisplayAsLength(0);
    const float top = k == 6 ? 20.0f : 10.0f;
    if (v->GetFloat() < 0) v->SetFloat(0.005f);
    else if (v->GetFloat() > top) v->SetFloat(top);
  }
  return CDefaultData::AddPropertyPages(sheet, editable);
}

CAutoRepeatOptions::CAutoRepeatOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "MirrorOptions", 2);
  addbool(this, "UseAutoRepeat", 1);
}

C3DViewMode::C3DViewMode(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "ViewType", 0);
  for (const auto& [name, on] : std::initializer_list<std::pair<const char*, int>>{
           {"Perspective", 1}, {"Thickness", 1}, {"Graphics", 1}, {"Transparent", 0}, {"PinkCreases", 0},
           {"BoundingBox", 0}, {"Axes", 1}, {"DimVisible", 0}, {"InvisibleDes", 1}, {"FloorShadow", 0}})
    addbool(this, name, on);
  addfloat(this, "Intensity", 40);
  addfloat(this, "ShadowSharpness", 80);
  addint(this, "ViewModeRestore", 0);
  addint(this, "ViewModeConvert", 0);
  addint(this, "HighGraphicRes", 1);
  addbool(this, "ShowMateAreas", 0);
  addint(this, "ViewAngleDrag2", 1);
  addbool(this, "AllowRoll2", 0);
  addbool(this, "MoveLights", 1);
  addint(this, "SmoothEdges", 0);
  addint(this, "Filter", 2);
  addbool(this, "ReduceGaps", 1);
  addbool(this, "WindowsColor", 1);
  addint(this, "ColorRed", 255);
  addint(this, "ColorGreen", 255);
  addint(this, "ColorBlue", 255);
  addbool(this, "Advanced", 0);
  addbool(this, "RotateBBox", 0);
  addint(this, "ViewModeLightRestore", 0);
  addint(this, "ViewModeLightConvert", 0);
}

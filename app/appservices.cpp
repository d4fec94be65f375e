#include "app/appservices.h"

#include <cstdio>
#include <random>

#include "app/options.h"
#include "core/model/doc.h"
#include "core/style/labeltables.h"
#include "iface/appsettings.h"
#include "iface/documents.h"
#include "iface/language.h"
#include "iface/viewpaint.h"
#include "core/model/view.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "ui/common/util/ruletypes.h"

namespace {

// The strings of the 26 labels the core shows in front-end texts.
constexpr uint32_t kFrontLabels[26] = {23593, 23594, 23595, 23596, 23597, 23733, 23285, 23734, 23735,
                                     24080, 18159, 18160, 18161, 18162, 18163, 18164, 18165, 22142,
                                     18166, 22601, 29547, 18419, 18627, 23215, 23216, 22137};

struct filterlabel {
  uint32_t bits;
  uint32_t string;
};
constexpr filterlabel kFilterLabels[] = {
    {kSelLines, 22001},   {kSelArcs, 22002},   {kSelConstructionLines, 22003}, {kSelConstructionArcs, 22004},
    {kSelBeziers, 22005}, {kSelText, 22008},   {kSelDimensions, 22009},        {kSelArrows, 22010},
    {kSelImages, 22011},  {kSelStrokes, 22012}, {kSelFills, 22013},            {kSelGroups, 22014},
};

std::string core(std::string_view utf8) { return qb::fromutf8(std::string(utf8)); }

}  // namespace

void CCadApp::TransferLineTypeAndPointage(int32_t* linetype, int32_t* pointage, int toCaller) {
  if (linetype == nullptr || pointage == nullptr) return;
  if (toCaller != 0) {
    *linetype = linetype_;
    *pointage = pointage_;
  } else {
    linetype_ = *linetype;
    pointage_ = *pointage;
  }
}

void CCadApp::FillPropertyDefaultsBlock(propertydefaults* block, CKMView* view) {
  if (block == nullptr) return;
  TransferArrowDefaults(&block->arrow, 1, view);
  TransferDetailDefaults(&block->detail, 1, view);
  TransferDimensionDefaults(&block->dimension, 1, view);
  TransferGeometryDefaults(&block->geometry, 1, view);
  TransferHatchDefaults(&block->hatch, 1, view);
  TransferTextDefaults(&block->text, 1, view);
  TransferGraphicsDefaults(&block->graphics, 1, view);
  TransferJpegQuality(&block->jpegquality, 1);
  TransferLineTypeLabelDefaults(&block->linetypelabel, 1, view);
  TransferMateDefaults(&block->mate, 1, view);
}

void CCadApp::TransferJpegQuality(int32_t* quality, int toCaller) {
  if (quality == nullptr) return;
  if (toCaller != 0) {
    *quality = igetjpegquality();
  } else {
    isetjpegquality(*quality);
  }
}

std::string CCadApp::LoadResString(uint32_t id) { return id == 0 ? std::string() : std::string(qb::res::string(id)); }

MAppPads* CCadApp::GetPads() {
  if (pads_ == nullptr) pads_.reset(CreateAppPads());
  return pads_.get();
}

CCadApp::CCadApp() : handler_(std::make_unique<CMfcMessageHandler>()) {
  pen_.setwhole(1, 1);
  // Snapping to horizontal and vertical, to angle and length, ... on.
  for (size_t k : {10, 11, 12, 13, 14, 17, 18}) snap_.setwhole(k, 1);
  // The close-up windows' factory values until the close-up defaults
  // group feeds them: the plain and the Ctrl kind's height, width and
  // zoom, the wheel step in percent, the zoom-out factor, keep close-ups,
  // zoom toward the cursor, the view stack size.
  const float closeup[8] = {350.0f, 350.0f, 2.5f, 350.0f, 350.0f, 50.0f, 10.0f, 1.25f};
  for (size_t k = 0; k < 8; ++k) closeup_.setreal(k, closeup[k]);
  closeup_.setwhole(8, 0);
  closeup_.setwhole(9, 0);
  closeup_.setreal(10, 8.0f);
  std::random_device rd;
  for (uint8_t& b : guid_) b = static_cast<uint8_t>(rd());
  guid_[6] = static_cast<uint8_t>((guid_[6] & 0x0F) | 0x40);
  guid_[8] = static_cast<uint8_t>((guid_[8] & 0x3F) | 0x80);
  SetFactoryValues();
}

CCadApp::~CCadApp() {
  SetAppRuleTypes(nullptr);
  // The pads' windows go before the core pair they may still evaluate in.
  pads_.reset();
  if (coreview_ != nullptr) {
    idestroyview(coreview_);
    delete coreview_;
  }
  delete coredoc_;
}

std::string CCadApp::GetSelectionFilterText() const {
  if (selectionfilter_ == 0) return std::string();
  std::string t(qb::res::string(22015));
  for (const filterlabel& f : kFilterLabels)
    if ((selectionfilter_ & f.bits) != 0) t += std::string(qb::res::string(f.string)) + ", ";
  if ((selectionfilter_ & kSelPoints) != 0) t += std::string(qb::res::string(22006)) + ", ";
  if ((selectionfilter_ & kSelCoordinates) != 0 && (drawingflags_ & kDrawSnapFreeCoord) != 0)
    t += std::string(qb::res::string(22007)) + ", ";
  if (t.size() >= 2 && t.compare(t.size() - 2, 2, ", ") == 0) t.resize(t.size() - 2);
  return t;
}

void CCadApp::TransferUnitsFormat(unitsandformats* record, int toCaller) {
  if (record == nullptr) return;
  if (toCaller != 0) *record = units_;
  else units_ = *record;
}

void CCadApp::Transfer3DDimensionDefaults(dim3ddefaults* record, int toCaller) {
  if (record == nullptr) return;
  if (toCaller != 0) {
    *record = dim3d_;
    if (record->textsize < 0.05f) record->textsize = 5.08f;
  } else {
    dim3d_ = *record;
  }
}

void CCadApp::TransferBridgeDefaults(bridgesettings* record, int toCaller) {
  if (record == nullptr) return;
  if (toCaller != 0) *record = bridge_;
  else bridge_ = *record;
}

void CCadApp::SetFactoryValues() {
  // Millimetres; the middle of the record has no factory value of its own.
  static const float values[28] = {1.19062f, 1.5875f, 3.175f, 4.7625f, 0, 0, 3.175f, 12.7f, 19.05f, 0,
                                   0, 0, 0, 0, 0, 0, 0, 0,
                                   19.05f, 82.55f, 304.8f, 0, 0, 63.5f, 0, 0, 0, 0};
  bridge_.on = 1;
  for (int k = 0; k < 28; ++k) bridge_.values[k] = values[k];
  // The 3D dimensions start from nothing; a text size read back below its
  // least is the factory 5.08.
  dim3d_ = dim3ddefaults{};
}

void CCadApp::ApplyRuleLabels() {
  CRuleLabelsDef labels;
  if (labels.Load(kOptionSystemThenUser, true) != 0)
    handler_->ShowMessage(LastOptionsErrorText(), kMessageError, qb::kNoWindow);
  isetrulelabels(labels.GetFloat("RuleLabelSize"), labels.GetInt("RotateParallel"),
                 labels.GetFloat("SpaceInbetweenLabel"), labels.GetInt("PlaceAboveLine"),
                 labels.GetInt("LabelGenericType"));
}

void CCadApp::LoadRuleTypeNames() {
  // Filled once: lists that already hold names stay as they are.
  if (!ruletypes_.names.empty() && !ruletypes_.numbers.empty()) return;
  for (uint32_t id = 32000; id < 32300; ++id) {
    const std::string_view name = qb::res::string(id);
    if (name.empty()) continue;
    ruletypes_.names.emplace_back(name);
    ruletypes_.numbers.push_back(static_cast<int>(id - 32000));
  }
  SetAppRuleTypes(&ruletypes_);
}

void CCadApp::LoadUserDefaults() {
  for (int k = 0; k < 26; ++k) isetguilabel(k, core(qb::res::string(kFrontLabels[k])).c_str());
  SetFactoryValues();
  ApplyRuleLabels();
  units_ = unitsandformats{};
  LoadRuleTypeNames();
  PushRuleTypeNamesToCore();
}

const unitformat& CCadApp::GetUnitFormat(int index) const {
  if (index == -1) return IsInches() != 0 ? units_.inch : units_.metric;
  return index == 0 ? units_.metric : units_.inch;
}

void CCadApp::PushUnitFormats() const {
  isetplacesandformat(25.4f, units_.inch.places, units_.inch.letter);
  isetplacesandformat(1.0f, units_.metric.places, units_.metric.letter);
  isettwentieths(units_.twentieths);
}

zdoc_tag* CCadApp::GetCoreDoc() {
  if (coredoc_ == nullptr) {
    coredoc_ = new zdoc_tag{};
    iinitdoc(coredoc_);
  }
  return coredoc_;
}

zview_tag* CCadApp::GetCoreView() {
  if (coreview_ == nullptr) {
    coreview_ = new zview_tag{};
    iinitview(coreview_);
  }
  return coreview_;
}

std::string CCadApp::GetGuidText() const {
  const uint8_t* g = guid_;
  const unsigned long d1 = (static_cast<unsigned long>(g[0]) << 24) | (g[1] << 16) | (g[2] << 8) | g[3];
  const unsigned d2 = static_cast<unsigned>((g[4] << 8) | g[5]);
  const unsigned d3 = static_cast<unsigned>((g[6] << 8) | g[7]);
  char text[64];
  std::snprintf(text, sizeof text, "{%08lX-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X}", d1, d2, d3, g[8], g[9],
                g[10], g[11], g[12], g[13], g[14], g[15]);
  return text;
}

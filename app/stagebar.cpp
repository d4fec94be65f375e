#include "app/stagebar.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "app/cadview.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/msgboxes.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "iface/designvars.h"
#include "iface/docvars.h"
#include "iface/mfgtooling.h"
#include "iface/overlays.h"
#include "iface/selectionqueries.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "ui/common/util/ruletypelist.h"

int GrainButtonFor(int grain) { return grain == 1 ? 227 : 224; }
int SideButtonFor(int side) { return side == 1 ? 280 : 279; }
int UnitButtonFor(float unitfactor) { return unitfactor - 1.0f > 0.005f ? 2412 : 2411; }

std::string PointageSuffix(int pointage) {
  return pointage == 255 ? std::string(" pointage 1.5") : " pointage " + std::to_string(pointage);
}

std::string PointageCommand(int pointage) {
  return "lev 0 lines bezier to poi " + (pointage == 255 ? std::string("1.5") : std::to_string(pointage));
}

std::string RuleTypeCommand(int previous, int type, const std::string& suffix, int defaultpointage, int newisrule,
                            bool defaultbridges) {
  std::string command = "lev 0 lines bezier to type " + std::to_string(type);
  // Leaving a special rule for a plain type: the plain type's pointage.
  if (previous > 40 && previous < 80 && (type < 40 || type > 80) && suffix.empty())
    command += PointageSuffix(defaultpointage);
  else
    command += suffix;
  if (defaultbridges) command += " BNUMDEF";
  if (newisrule == 0) command += " bridge 0";
  if (newisrule != 1) command += " nickwidth 0";
  return command;
}

std::string LayerNameOf(const zoverlayuse& table, float curol) {
  const int index = curol > 0.0f ? static_cast<int>(std::lround(curol)) : 0;
  if (index > table.count || index >= kOverlaySlots) return std::string(qb::res::string(22128));
  const std::string name(table.names[index], strnlen(table.names[index], sizeof table.names[index]));
  if (name == "S") return std::string(qb::res::string(22128));
  return qb::toutf8(name);
}

namespace {

// The stage bar's entries: eleven single ones, then the three switches.
std::vector<std::vector<uint32_t>> stagegroups() {
  return {{57601}, {57603}, {57643}, {57644}, {0},          {1007},       {0},
          {4851},  {28425}, {0},     {28423}, {224, 227}, {279, 280}, {2411, 2412}};
}

int defaultpointage() {
  int32_t type = 1, pointage = 0;
  if (CCadApp* app = GetCadApp()) app->TransferLineTypeAndPointage(&type, &pointage, 1);
  return pointage;
}

}  // namespace

bool CStageBar::CreateStageBar(qb::desk::Window* frame) { return CreateBar(frame, kBarStage, stagegroups(), true); }

uint32_t CStageBar::ShownOfPair(uint32_t either) const {
  const int g = GroupOfCommand(either);
  return g < 0 ? 0 : ShownId(static_cast<size_t>(g));
}

void CStageBar::showpair(uint32_t command) {
  const int g = GroupOfCommand(command);
  if (g >= 0) SetShownId(static_cast<size_t>(g), command);
}

bool CStageBar::AttachView(CKMView* view) {
  view_ = view;
  UpdateLayerButton();
  UpdateUnitButton();
  UpdateSideGrainButtons();
  return true;
}

void CStageBar::UpdateSideGrainButtons() {
  zdoc_tag* doc = view_ != nullptr ? view_->GetZDoc() : nullptr;
  if (doc == nullptr) return;
  showpair(static_cast<uint32_t>(SideButtonFor(iGetDesSide(doc))));
  showpair(static_cast<uint32_t>(GrainButtonFor(iGetDesGrain(doc))));
  clearmsg();
}

void CStageBar::UpdateUnitButton() {
  if (view_ == nullptr) return;
  showpair(static_cast<uint32_t>(UnitButtonFor(view_->GetUnitScale())));
}

void CStageBar::UpdateLayerButton() {
  zdoc_tag* doc = view_ != nullptr ? view_->GetZDoc() : nullptr;
  if (doc == nullptr) return;
  auto table = std::make_unique<zoverlayuse>();
  std::memset(table.get(), 0, sizeof *table);
  igetoverlaysused(doc, view_->GetZView(), table.get());
  float curol = 0.0f;
  if (icheckvarexists(doc, "CUROL") == 0 || igetirealvar(doc, "CUROL", &curol) == 0) curol = 0.0f;
  clearmsg();
  layertext_ = LayerNameOf(*table, curol);
  invalidate(true);
}

void CStageBar::SyncWithView(CKMView* view) {
  currenttype_ = -1;
  currentsubtype_ = -1;
  currentpointage_.clear();
  if (view != nullptr) view_ = view;
}

bool CStageBar::ApplyRuleType(int type, const std::string& suffix) {
  if (view_ == nullptr || view_->GetZDoc() == nullptr) return false;
  const int previous = currenttype_;
  bool bridges = false;
  if (previous >= 0 && iisrule(previous) == 2 && iisrule(type) == 1) {
    // From a manufacturing line to a rule: the default bridges, if wanted.
    const std::string text(qb::res::string(24266));
    bridges = ShowAppMessageBox(text, qb::kBoxYesNo | qb::kBoxIconWarning, view_->GetHwnd()) == qb::kAnswerYes;
  }
  const std::string command = RuleTypeCommand(previous, type, suffix, defaultpointage(), iisrule(type), bridges);
  clearmsg();
  if (RunOnSelection(view_, command, std::string(), true, true, true) != 1) return false;
  currenttype_ = type;
  return true;
}

bool CStageBar::OnPointageEntered(const std::string& text) {
  int pointage = 0;
  const uint32_t refused = ParsePointageValue(text, &pointage);
  if (refused != 0) {
    ShowAppMessageBox(std::string(qb::res::string(refused)), qb::kBoxOk | qb::kBoxIconWarning,
                      view_ != nullptr ? view_->GetHwnd() : qb::kNoWindow);
    return false;
  }
  CViewSelection* sel = view_ != nullptr ? view_->GetViewSelection() : nullptr;
  const bool lines = sel != nullptr && !sel->IsEmpty() && view_->GetZDoc() != nullptr &&
                     ihaslinesinselection(view_->GetZDoc(), view_->GetZView(), sel->Record()->refs);
  clearmsg();
  if (!lines) {
    int32_t type = 1, current = 0;
    if (CCadApp* app = GetCadApp()) {
      app->TransferLineTypeAndPointage(&type, &current, 1);
      current = pointage;
      app->TransferLineTypeAndPointage(&type, &current, 0);
    }
    return true;
  }
  if (RunOnSelection(view_, PointageCommand(pointage), std::string(), true, true, true) != 1) return false;
  currentpointage_ = pointage == 255 ? "1.5" : std::to_string(pointage);
  return true;
}

void CStageBar::OnGrainSwitch() {
  if (view_ == nullptr || view_->GetZDoc() == nullptr) return;
  view_->ClearSelection(true);
  const uint32_t next = ShownOfPair(224) == 224 ? 227 : 224;
  if (view_->GetGeometryMgr()->SetGrain(view_->GetZDoc(), view_->GetZView(), next == 227 ? 1 : 2, false, 0))
    if (CKMDoc* doc = view_->GetDocument()) doc->setmodified(true);
  clearmsg();
  showpair(next);
  UpdateSideGrainButtons();
}

void CStageBar::OnSideSwitch() {
  if (view_ == nullptr || view_->GetZDoc() == nullptr) return;
  const uint32_t next = ShownOfPair(279) == 279 ? 280 : 279;
  std::string kept;
  CViewSelection* sel = view_->GetViewSelection();
  if (!sel->IsEmpty()) sel->GetText(&kept);
  view_->GetGeometryMgr()->SetSide(next == 280 ? 1 : -1, true);
  clearmsg();
  showpair(next);
  if (CKMDoc* doc = view_->GetDocument()) doc->setmodified(true);
  view_->UpdateAllViews(nullptr);
  if (!kept.empty()) {
    sel->SelectByText(kept, false);
    sel->SelectByText(std::string(), true);
  }
  view_->ClearSelection(true);
  view_->ZoomToFit(false);
  const int tool = view_->GetCurrentToolId();
  if (tool != 25520 && tool != 25601) view_->SelectTool(tool);
}

/*
 * Turns a start point and a pick or typed values into one arrow command and hands it to the
 * geometry manager. The line tool underneath handles clicks, prompts and the rubber band; the code
 * here adds a start point for each arrow, a check of the layer and the command text. OnLButtonUp
 * settles how the start is named, and BuildCommand later gathers the prompts into an ArrowInput
 * for ArrowText. Restart drops the start again unless starting_ marks a start click in progress.
 */
#include "tools/arrowtool.h"

#include <cmath>
#include <cstdio>

#include "app/appservices.h"
#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/kmapp.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/propdefaults.h"
#include "iface/mfgtooling.h"
#include "platform/base/resources.h"
#include "ui/common/util/planegeom.h"

namespace {

constexpr float kHalfTurn = 3.14159265f;
constexpr int kAnnotationKind = 5;

bool annotationlayer(CCadView* view, int nameid) {
  CKMView* k = view != nullptr ? view->GetView() : nullptr;
  // Without an inner view there is no layer to ask about, so callers go on as if it were accepted.
  if (k == nullptr) return true;
  // The arrow statement names the design's arrow size.
  k->ApplyTextSizes(false);
  const int kinds[] = {kAnnotationKind};
  return k->EnsureLayerKind(kinds, 1, 22133, nameid);
}

}  // namespace

std::string ArrowText(const ArrowInput& in) {
  if (in.count == 0) return std::string();
  std::string text = "arrow from " + in.start;
  // A single value with a snapped pick ends the arrow at the named point, and shift then yields no
  // command. Otherwise an angle needs one of length, X or Y beside it, and without an angle two of
  // those three are needed.
  if (in.count == 1 && in.snapped) {
    if (in.shift) return std::string();
    text += " to " + in.point;
  } else if (!in.angle.empty()) {
    text += " AT " + in.angle;
    if (!in.length.empty()) text += " LENGTH " + in.length;
    else if (!in.x.empty()) text += " BYX " + in.x;
    else if (!in.y.empty()) text += " BYY " + in.y;
    else return std::string();
  } else if (!in.length.empty()) {
    const std::string& s = in.start;
    if (!in.x.empty()) {
      // Length and X leave two possible ends, and theta picks one. Start (1,2), X 3, length 5 and
      // theta 0.9 give: by (3) (yord(lenxord(5, (3+xord((1,2))), (1,2), 1))-yord((1,2))).
      const std::string k = in.theta > kHalfTurn ? ", 2))" : ", 1))";
      text += " by (" + in.x + ") (" + "yord(lenxord(" + in.length + ", (" + in.x + "+xord(" + s + ")), " + s + k +
              "-yord(" + s + ")" + ")";
    } else if (!in.y.empty()) {
      // With length and Y the two ends differ in X: theta 3.0 lies between a quarter and three
      // quarters of a turn and takes solution 2.
      const std::string k = in.theta > kHalfTurn / 2.0f && in.theta <= 3.0f * kHalfTurn / 2.0f ? ", 2))" : ", 1))";
      text += " by (" + std::string("xord(lenyord(") + in.length + ", (" + in.y + "+yord(" + s + ")), " + s + k +
              "-xord(" + s + ")" + ") (" + in.y + ")";
    } else {
      return std::string();
    }
  } else if (!in.x.empty() && !in.y.empty()) {
    text += " by (" + in.x + ") (" + in.y + ")";
  } else {
    return std::string();
  }
  char tail[96];
  std::snprintf(tail, sizeof tail, " headtype %2d swidth %.5f", in.headtype, in.strokewidth);
  return text + " size ASIZE type 20" + tail;
}

bool CArrowTool::Start(CCadView* view) {
  // Set before the base class starts, so that a restart made from there already finds the check
  // due.
  layercheckpending_ = true;
  return CConLineAO::Start(view);
}

bool CArrowTool::CheckArrowLayer() {
  CCadView* view = GetCadView();
  if (view == nullptr || !layercheckpending_ || !layercheckon_) return true;
  zdoc_tag* doc = view->GetZDoc();
  // Finding an arrow leaves the check pending, so the next restart looks again; once
  // annotationlayer has been called from here, the check rests until Start.
  if (doc != nullptr && iCheckLayerHasItemType(doc, doc->curoneup, ITEM_ARROW, ITEM_ARROW) != 0) {
    clearmsg();
    return true;
  }
  clearmsg();
  layercheckpending_ = false;
  return annotationlayer(view, 18500);
}

bool CArrowTool::ResetsPromptsOnRestart() { return annotationlayer(GetCadView(), 18507); }

void CArrowTool::Restart() {
  if (CCadView* view = GetCadView()) view->GetViewSelection()->Clear(true);
  if (!CheckArrowLayer()) finished_ = true;
  CConLineAO::Restart();
  // Every arrow has a start point of its own.
  if (!starting_) {
    SetWaitingForStart(true);
    hasstart_ = false;
    starttext_.clear();
  }
  SetAppSnapFlags(0x700);
  ShowStatusPrompt();
}

void CArrowTool::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  // Read before the base class handles the click, because that call may set the start and change
  // both answers.
  starting_ = IsWaitingForStart() || !hasstart_;
  CConLineAO::OnLButtonUp(view, flags, x, y);
  // A start snapped to a point of the design is named by that point, so
  // that the arrow stays where the point is.
  if (starting_ && HasStartPoint()) {
    starttext_ = snapkind_ == 5 || snapkind_ == 6 ? PointText() : std::string();
    // A new arrow begun: the one placed before is old news.
    justfinished_ = false;
  }
  starting_ = false;
}

void CArrowTool::ShowStatusPrompt() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  if (view->IsInputBlocked()) return view->SetFrameText(std::string(), 0);
  if (!HasStartPoint()) return view->SetFrameText(std::string(qb::res::string(21818)), 0);
  CConLineAO::ShowStatusPrompt();
}

void CArrowTool::DrawRubberBand(qb::DeviceContext* dc) {
  if (!HasStartPoint()) return;
  CConLineAO::DrawRubberBand(dc);
}

bool CArrowTool::BuildCommand() {
  lastbuild_ = false;
  CCadView* view = GetCadView();
  if (view == nullptr) return false;
  ArrowInput in;
  // World values are divided by u for the command: 144 at a scale of 72 becomes 2.
  const float u = view->GetUnitScale() > 0.0f ? view->GetUnitScale() : 1.0f;
  char start[96];
  std::snprintf(start, sizeof start, "(%s,%s)", ValueText(start_.x / u).c_str(), ValueText(start_.y / u).c_str());
  in.start = starttext_.empty() ? std::string(start) : starttext_;
  for (int p = 0; p < kPrompts; ++p)
    if (IsLocked(p)) ++in.count;
  const bool picked = snapkind_ == 5 || snapkind_ == 6;
  // A pick snapped to a point counts as the value it gives.
  if (picked && in.count == 0) in.count = 1;
  in.snapped = picked;
  in.shift = shift_;
  in.point = pointtext_;
  in.angle = PromptText(kAngle);
  in.length = PromptText(kLength);
  in.x = PromptText(kX);
  in.y = PromptText(kY);
  float theta = VectorAngle(start_, end_);
  // ArrowText compares theta with parts of a full turn, so -1.57 must become 4.71 to count as past
  // the half.
  if (theta < 0.0f) theta += 2.0f * kHalfTurn;
  in.theta = theta;
  zarrowprops props{};
  if (CCadApp* app = GetCadApp()) app->TransferArrowDefaults(&props, 1, view->GetView());
  in.headtype = props.head;
  in.strokewidth = props.thick / u;
  const std::string text = ArrowText(in);
  if (text.empty()) return false;
  lastcommand_ = text;
  // Placing the arrow redraws the views it lies in: the user sees the wait.
  CKMApp* app = GetKMApp();
  if (app != nullptr) app->BeginWaitCursor();
  if (CGeometryMgr* g = GeometryOf(view)) g->ExecuteItemCommand(text, 0);
  if (app != nullptr) app->EndWaitCursor();
  // True means that a command text was formed; how the core took it is not part of the answer.
  lastbuild_ = true;
  justfinished_ = true;
  return true;
}

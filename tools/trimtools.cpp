/*
 * Turns clicks on lines into SPLIT, INT, TRIMP and DELETE command texts. CPickingTool handles a
 * button release: it picks the item and passes it to the tool's PickStep, which either stores it
 * and moves to the next stage or has the text built and run through the view's geometry manager.
 * The text functions at the top only join strings and touch no view. Stage, snap filter and prompt
 * change together in SetStage, and a refusal noted by ShowError survives the Restart that follows.
 */
#include "tools/trimtools.h"

#include <cstdio>
#include <cstring>

#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/gwnd.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/view.h"
#include "iface/chains.h"
#include "iface/designpreviews.h"
#include "iface/designtools.h"
#include "iface/geometry.h"
#include "iface/items.h"
#include "iface/loops.h"
#include "iface/viewsettings.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

// Any nonzero side is left. The blanks on both ends let it stand between two words.
const char* sideword(char side) { return side != 0 ? " LEFT " : " RIGHT "; }

}  // namespace

// ---------------------------------------------------------------- texts

std::string SplitText(const std::string& item, bool divide, float fraction, const std::string& point,
                      const std::string& next) {
  // Item "(a,3)" divided at 0.25 gives "SPLIT (a,3) POS divide((a,3), 0.250000)". With divide off
  // the fraction is ignored and the point's text stands after POS.
  std::string text = "SPLIT " + item + " POS ";
  if (divide) {
    char f[48];
    std::snprintf(f, sizeof f, "%f", fraction);
    text += "divide(" + item + ", " + f + ")";
  } else {
    text += point;
  }
  if (!next.empty()) text += " itemref " + next;
  return text;
}

// Lines A and B with side 1 give "INT A B LEFT KEEP 2 EXT", or with beyond "INT B A LEFT KEEP 1
// EXT". Order and KEEP number change together, the side does not.
std::string TrimExtendText(const std::string& first, const std::string& second, char side, bool beyond) {
  const std::string order = beyond ? second + " " + first : first + " " + second;
  return "INT " + order + sideword(side) + (beyond ? "KEEP 1 EXT" : "KEEP 2 EXT");
}

std::string TrimCornerText(const std::string& first, const std::string& second, char side1, bool beyond1,
                           char side2, bool beyond2) {
  // With lines A and B, side1 left and side2 right: neither beyond gives "INT A B LEFT KEEP 3
  // EXT", only beyond2 "INT A B LEFT EXT", both "INT A B RIGHT KEEP 4 EXT" with side1 turned
  // round, and only beyond1 "INT B A RIGHT EXT", the one case that swaps the lines and uses side2.
  std::string keep;
  std::string order = first + " " + second;
  char side = side1;
  if (!beyond1) {
    keep = beyond2 ? "EXT" : "KEEP 3 EXT";
  } else if (beyond2) {
    keep = "KEEP 4 EXT";
    side = side1 != 0 ? 0 : 1;
  } else {
    keep = "EXT";
    order = second + " " + first;
    side = side2;
  }
  return "INT " + order + sideword(side) + keep;
}

std::string TrimInteriorText(int kind, const std::string& point, const std::string& from, const std::string& to,
                             const std::string& next) {
  // The kind is igettrimpdata's answer. Point P with limits F and T gives "TRIMP P TO T" for 1,
  // "TRIMP P FROM F" for 2 and both parts for 3 and 5; only 3 uses next. An unknown kind gives an
  // empty text, which the tool does not run.
  const std::string text = "TRIMP " + point;
  switch (kind) {
    case 1: return text + " TO " + to;
    case 2: return text + " FROM " + from;
    case 3: return text + " TO " + to + " FROM " + from + " ITEMREF " + next;
    case 4: return "DELETE " + point;
    case 5: return text + " TO " + to + " FROM " + from;
    default: return std::string();
  }
}

// ---------------------------------------------------------------- the shared part

bool CPickingTool::Start(CCadView* view) {
  Attach(view);
  SetWindow(view);
  Restart();
  return true;
}

void CPickingTool::Restart() {
  if (CCadView* view = GetCadView(); view != nullptr && ClearsSelection()) view->GetViewSelection()->Clear(true);
  SetStage(0);
  CDragTool::Restart();
}

void CPickingTool::Suspend(bool on) {
  CDragTool::Suspend(on);
  // The snap flags belong to the application, so they may have changed meanwhile; the kept stage
  // tells which filter to set again.
  if (!on) SetAppSnapFlags(FilterWord(stage_));
}

void CPickingTool::SetStage(int stage) {
  // PickItem reads the application's snap flags, so changing stage_ without the filter would let
  // the next click pick by the old stage's rules.
  stage_ = stage;
  SetAppSnapFlags(FilterWord(stage));
  ShowStatusPrompt();
}

// Blocked input blanks the prompt and hides a refusal too, but errorid_ stays and shows again at a
// later call.
void CPickingTool::ShowStatusPrompt() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  // A refusal stays in sight over the next stage's prompt until the next
  // click.
  if (errorid_ != 0 && !view->IsInputBlocked()) view->SetFrameError(res(errorid_));
  else view->SetFrameText(view->IsInputBlocked() ? std::string() : res(StatusText(stage_)), 0);
}

void CPickingTool::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  CCadView* v = view != nullptr ? view : GetCadView();
  if (v == nullptr || v->IsInputBlocked()) return;
  if (window_ == nullptr) SetWindow(v);
  errorid_ = 0;
  mouseflags_ = flags;
  shift_ = (flags & qb::kModShift) != 0;
  ctrl_ = (flags & qb::kModControl) != 0;
  const CCoord world = window_->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  std::string status;
  PickAt(window_, world, &status);
  v->SetFrameText(status, 1);
  ToolPick pick;
  // A click on nothing leaves the stage as it is, so the user can simply click again.
  if (!PickItem(v, window_, world, pickmode_, &pick)) return;
  // The framework's snap kind (the point of an item, an alignment) is the
  // pick's.
  if (snapkind_ == 5 || snapkind_ == 6) {
    pick.snapped = true;
    pick.point = snappoint_;
    pick.pointtext = pointtext_;
  }
  // The pick frees its item copy when this handler returns, so a step that needs the item later
  // has to copy it.
  PickStep(pick);
}

void CPickingTool::Highlight(const ToolPick& pick) {
  CCadView* view = GetCadView();
  if (view == nullptr || pick.copy == nullptr) return;
  zitem* copy = nullptr;
  icopyitem(pick.copy, &copy);
  view->FreeItemList(12);
  view->SetItemList(12, copy, 0, 0);
}

std::string CPickingTool::NextReference(const std::string& reftext) {
  CCadView* view = GetCadView();
  if (view == nullptr) return std::string();
  const int layer = igetireflayernum(qb::fromutf8(reftext).c_str());
  clearmsg();
  // The reference of the section the item lies in; the manager looks it up
  // in the view's own document.
  struct layered : CGeometryMgr {
    layered(CCadView* v, int l) : CGeometryMgr(v), layer(l) {}
    int GetItemRefSection() override { return layer; }
    int layer;
  } lookup(view, layer < 0 ? 0 : layer);
  return lookup.NextItemReference(0);
}

void CPickingTool::RunTool(const std::string& text, bool removeextends) {
  if (CGeometryMgr* g = GeometryOf(GetCadView())) g->Execute(text, removeextends, false, nullptr, true);
}

void CPickingTool::ShowError(uint32_t id) {
  // Kept besides being shown, because the Restart after it sets the prompt again and would
  // otherwise cover the message.
  errorid_ = id;
  if (CCadView* view = GetCadView()) view->SetFrameError(res(id));
}

// ---------------------------------------------------------------- split

CSplitTool::~CSplitTool() {
  if (itemcopy_ != nullptr) ideleteitem(&itemcopy_);
}

void CSplitTool::ShowEnds(bool on) {
  CCadView* view = GetCadView();
  if (view == nullptr || view->GetZView() == nullptr) return;
  ishowendpoints(view->GetZDoc(), view->GetZView(), on ? 1 : savedends_, on ? 1 : savedmarker_);
  view->Invalidate(false);
}

bool CSplitTool::Start(CCadView* view) {
  CPickingTool::Start(view);
  if (view->GetZView() != nullptr) {
    // Read before ShowEnds(true) overwrites them; the other way round Stop would restore the
    // tool's own setting.
    savedends_ = view->GetZView()->plot.options.endpoints;
    savedmarker_ = view->GetZView()->plot.markervalue;
    saved_ = true;
  }
  ShowEnds(true);
  return true;
}

void CSplitTool::Stop() {
  if (saved_) ShowEnds(false);
  CPickingTool::Stop();
}

void CSplitTool::Suspend(bool on) {
  // Suspending brings back the saved setting, resuming the tool's.
  if (saved_) ShowEnds(!on);
  CPickingTool::Suspend(on);
}

void CSplitTool::Restart() {
  if (itemcopy_ != nullptr) ideleteitem(&itemcopy_);
  itemcopy_ = nullptr;
  CPickingTool::Restart();
}

void CSplitTool::PickStep(const ToolPick& pick) {
  CCadView* view = GetCadView();
  if (stage_ == 0) {
    if (RejectOneUpLine(pick)) return Restart();
    itemtext_ = pick.itemtext;
    if (itemcopy_ != nullptr) ideleteitem(&itemcopy_);
    itemcopy_ = nullptr;
    if (pick.copy != nullptr) icopyitem(pick.copy, &itemcopy_);
    // The second stage measures against the copy and writes the text, so the tool starts over if
    // either is missing.
    if (itemtext_.empty() || itemcopy_ == nullptr) return Restart();
    SetStage(1);
    Highlight(pick);
    // The item's snap is no position on it.
    ResetSnap();
    return;
  }
  if (itemcopy_ == nullptr) return Restart();
  const zcoord_tag p{pick.point.x, pick.point.y};
  // Starts out of range, so a call that leaves it untouched fails the test below.
  float fraction = -1.0f;
  if (pick.snapped) {
    // A snapped point goes into the command as its text; the fraction serves only to refuse a
    // point outside 0 to 1.
    usedivide_ = false;
    pointtext_ = pick.pointtext;
    const float d = iperplinedist(p, itemcopy_);
    icalcdivfac(p, itemcopy_, d, &fraction);
  } else {
    usedivide_ = true;
    const float d = iperplinedist(p, itemcopy_);
    float pixels = view->GetValue(22039);
    if (pixels <= 0.0f) pixels = 5.0f;
    const float perpixel = (window_ != nullptr ? window_ : static_cast<CGWnd*>(view))->DeviceToWorldLength(1.0);
    // At 0.5 world units a pixel and a limit of 5, a click 2 units off is 4 pixels away and
    // counts; 3 units is 6 pixels and is ignored, with the tool still waiting for the position.
    if (perpixel <= 0.0f || d / perpixel >= pixels) return;
    icalcdivfac(p, itemcopy_, pixels * perpixel, &fraction);
  }
  clearmsg();
  if (fraction < 0.0f || fraction > 1.0f) return;
  fraction_ = fraction;
  BuildCommand();
  Restart();
}

void CSplitTool::BuildCommand() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  view->GetViewSelection()->Clear(true);
  RunTool(SplitText(itemtext_, usedivide_, fraction_, pointtext_, NextReference(itemtext_)), false);
}

// ---------------------------------------------------------------- trim and extend

void CTrimExtendTool::PickStep(const ToolPick& pick) {
  if (stage_ == 0) {
    if (pick.itemtext.empty() || RejectOneUpLine(pick)) return Restart();
    first_ = pick.line;
    firsttext_ = pick.itemtext;
    firstpoint_ = pick.point;
    SetStage(1);
    Highlight(pick);
    return;
  }
  // Only the corner tool changes the second line too.
  if (TrimsSecondLine() && RejectOneUpLine(pick)) return Restart();
  // The second line may be a construction item, whose geometry has to become a zgeomline before
  // igettrimtype can take it.
  if (pick.type == ITEM_CONLINE) icongeomline(&pick.con, &second_);
  else second_ = pick.line;
  secondtext_ = pick.itemtext;
  secondpoint_ = pick.point;
  if (!secondtext_.empty()) BuildCommand();
  Restart();
}

void CTrimExtendTool::BuildCommand() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  view->GetViewSelection()->Clear(true);
  char side = 0, beyond = 0;
  // The clicked points go in with the lines, which is why they are kept beside the texts. On an
  // answer of 0 no command runs.
  const int n = igettrimtype(&first_, &second_, 0, zcoord_tag{firstpoint_.x, firstpoint_.y},
                             zcoord_tag{secondpoint_.x, secondpoint_.y}, &side, &beyond);
  clearmsg();
  if (n == 0) return ShowError(22118);
  RunTool(TrimExtendText(firsttext_, secondtext_, side, beyond != 0), true);
}

void CTrimExtendCornerTool::BuildCommand() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  view->GetViewSelection()->Clear(true);
  const zcoord_tag p{firstpoint_.x, firstpoint_.y}, q{secondpoint_.x, secondpoint_.y};
  char side1 = 0, beyond1 = 0, side2 = 0, beyond2 = 0;
  const int n = igettrimtype(&first_, &second_, 0, p, q, &side1, &beyond1);
  clearmsg();
  if (n == 0) return ShowError(22118);
  // Asked again with lines and points swapped, so side2 and beyond2 describe the second line the
  // way side1 and beyond1 describe the first.
  igettrimtype(&second_, &first_, 0, q, p, &side2, &beyond2);
  clearmsg();
  RunTool(TrimCornerText(firsttext_, secondtext_, side1, beyond1 != 0, side2, beyond2 != 0), true);
}

void CTrimInteriorTool::PickStep(const ToolPick& pick) {
  CCadView* view = GetCadView();
  if (view == nullptr || pick.itemtext.empty() || RejectOneUpLine(pick)) return Restart();
  // The point of the pick names the item and where on it the user aimed.
  const std::string point = pick.snapped ? pick.pointtext : pick.itemtext;
  // Zeroed, so a limit the core does not write reads as an empty text.
  char from[256] = {}, to[256] = {};
  const int kind = igettrimpdata(view->GetZDoc(), view->GetZView(), qb::fromutf8(point).c_str(),
                                 zcoord_tag{pick.point.x, pick.point.y}, from, to);
  clearmsg();
  if (kind == 0) {
    ShowError(22118);
  } else {
    const std::string next = kind == 3 ? NextReference(point) : std::string();
    const std::string text = TrimInteriorText(kind, point, qb::toutf8(from), qb::toutf8(to), next);
    if (!text.empty()) RunTool(text, true);
  }
  Restart();
}

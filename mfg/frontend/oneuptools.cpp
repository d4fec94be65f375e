#include "mfg/frontend/oneuptools.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/cadview.h"
#include "app/mfgview.h"
#include "app/geommgr.h"
#include "app/viewselection.h"
#include "core/mfg/boardbits.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/itemextent.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "iface/frame.h"
#include "iface/items.h"
#include "iface/viewpaint.h"
#include "core/lang/message.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"

namespace {

// A press and release this close together are a click, not a move.
constexpr int kClickPixels = 3;

CMfgView* layoutview(CCadView* view) { return dynamic_cast<CMfgView*>(view); }

}  // namespace

namespace {

// Where one-up k's path across its include leads: the design it places and
// the placement onto the sheet. Inside the core's bracket.
bool lookuponeup(zdoc_tag* doc, int k, zenviron* at) {
  const std::string path = ":L1:N" + std::to_string(k);
  zenviron from{};
  initenviron(doc, doc->rootsection, &from);
  char code[6];
  lookupsection(static_cast<int>(path.size()), path.c_str(), &from, at, code);
  return code[0] == ' ' && at->node != nullptr;
}

}  // namespace

bool OneUpBox(zdoc_tag* doc, zview_tag* view, int k, zsize_tag* box) {
  *box = zsize_tag{0, 0, 0, 0};
  if (doc == nullptr || doc->rootsection == nullptr) return false;
  // The path crosses the one-up's include into the design it places: the
  // design's own box, carried onto the sheet by the placement.
  const bool found = frbracket(doc, view, [&] {
    zenviron at{};
    if (!lookuponeup(doc, k, &at)) return false;
    if (at.hastransform != 0) itransextent_impl(&at.transform, &at.node->extent, box);
    else *box = at.node->extent;
    return true;
  });
  clearmsg();
  return found && box->xmax > box->xmin && box->ymax > box->ymin;
}

zitem* OneUpItems(zdoc_tag* doc, zview_tag* view, int k) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zitem* items = frbracket(doc, view, [&]() -> zitem* {
    zenviron at{};
    if (!lookuponeup(doc, k, &at)) return nullptr;
    zitem* list = boardbits::copyofsection(at.node);
    return at.hastransform != 0 ? itransitemlist_impl(&at.transform, list) : list;
  });
  clearmsg();
  return items;
}

int OneUpAt(zdoc_tag* doc, zview_tag* view, float x, float y, float tolerance) {
  if (doc == nullptr) return 0;
  // The smallest outline box round the point: a one-up lying inside
  // another's box (a nest) is the one meant.
  int best = 0;
  float bestarea = 0.0f;
  for (int k = 1; k <= kMostOneUpsOnSheet; ++k) {
    zsize_tag box{};
    if (!OneUpBox(doc, view, k, &box)) continue;
    if (x < box.xmin - tolerance || x > box.xmax + tolerance || y < box.ymin - tolerance || y > box.ymax + tolerance)
      continue;
    const float area = (box.xmax - box.xmin) * (box.ymax - box.ymin);
    if (best == 0 || area < bestarea) best = k, bestarea = area;
  }
  return best;
}

std::string OneUpMoveText(const std::vector<int>& oneups, float dx, float dy) {
  std::string list;
  for (int k : oneups) list += (list.empty() ? "" : ",") + std::to_string(k);
  char by[64];
  std::snprintf(by, sizeof by, "%.4f,%.4f", static_cast<double>(dx), static_cast<double>(dy));
  return "LMOVE (:L1," + list + ") BY " + by;
}

void CSelectOneUpsTool::ShowChoice(CCadView* view) {
  CViewSelection* sel = view != nullptr ? view->GetViewSelection() : nullptr;
  if (sel == nullptr) return;
  // The chosen one-ups are the view's selection of one-ups too: the
  // commands on one-ups (delete, re-pack, nests) take them from there.
  sel->Clear(false);
  if (!chosen_.empty()) {
    std::string list;
    for (int k : chosen_) list += (list.empty() ? "" : ",") + std::to_string(k);
    sel->SelectByText("(:L1," + list + ")", false);
    clearmsg();
    sel->SetKind(kLayoutSelectionKind);
  }
  sel->SelectByText(std::string(), true);
}

void CSelectOneUpsTool::Restart() {
  CTool::Restart();
  dragging_ = false;
  // The one-ups may be others now (an undo, a deletion).
  chosen_.clear();
  ShowStatusPrompt();
}

void CSelectOneUpsTool::ShowStatusPrompt() {
  // The prompt is the command's text before its tip.
  const std::string text(qb::res::string(kToolSelectOneUpsTool));
  if (CCadView* view = GetCadView()) view->SetFrameText(text.substr(0, text.find('\n')), 0);
}

void CSelectOneUpsTool::OnLButtonDown(CCadView* view, uint32_t flags, int x, int y) {
  CMfgView* layout = layoutview(view);
  if (layout == nullptr) return;
  dragging_ = false;
  const CCoord at = view->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  const int oneup = OneUpAt(layout->GetZDoc(), layout->GetZView(), at.x, at.y,
                            view->DeviceToWorldLength(static_cast<double>(kClickPixels)));
  const bool shift = (flags & qb::kModShift) != 0;
  if (oneup == 0) {
    // A press beside every one-up lets the chosen ones go (Shift keeps them).
    if (!shift && !chosen_.empty()) {
      chosen_.clear();
      ShowChoice(view);
    }
    ShowStatusPrompt();
    return;
  }
  // A press on a chosen one-up keeps the choice for its move; another
  // one-up becomes the choice, or joins it with Shift.
  if (std::find(chosen_.begin(), chosen_.end(), oneup) == chosen_.end()) {
    if (!shift) chosen_.clear();
    chosen_.push_back(oneup);
    ShowChoice(view);
  }
  dragging_ = true;
  fromx_ = x, fromy_ = y;
  from_ = at;
}

void CSelectOneUpsTool::OnMouseMove(CCadView* view, uint32_t flags, int x, int y) {
  (void)flags;
  if (!dragging_ || view == nullptr) return;
  const CCoord at = view->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  char text[96];
  std::snprintf(text, sizeof text, "%.2f, %.2f", static_cast<double>(at.x - from_.x), static_cast<double>(at.y - from_.y));
  view->SetFrameText(text, 1);
}

void CSelectOneUpsTool::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  (void)flags;
  if (!dragging_) return;
  dragging_ = false;
  // The displacement shown while dragging goes with the drag.
  if (view != nullptr) view->SetFrameText(std::string(), 1);
  CMfgView* layout = layoutview(view);
  if (layout == nullptr || chosen_.empty()) return;
  if (std::abs(x - fromx_) <= kClickPixels && std::abs(y - fromy_) <= kClickPixels) return;
  const CCoord at = view->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  // The chosen one-ups move as one undoable step, in document units.
  const float unit = layout->GetZDoc() != nullptr && layout->GetZDoc()->unitscale > 0 ? layout->GetZDoc()->unitscale : 1.0f;
  int failed = 0;
  layout->GetGeometryMgr()->Execute(OneUpMoveText(chosen_, (at.x - from_.x) / unit, (at.y - from_.y) / unit), true,
                                    false, &failed, true);
  clearmsg();
  ShowStatusPrompt();
}

void CSelectOneUpsTool::OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) {
  (void)repeat, (void)flags;
  if (key != qb::kKeyEscape) return;
  dragging_ = false;
  if (!chosen_.empty()) {
    chosen_.clear();
    ShowChoice(view);
  }
  ShowStatusPrompt();
}

void CSelectOneUpsTool::OnPaint(CGWnd* window, qb::DeviceContext* dc) {
  if (chosen_.empty() || window == nullptr || dc == nullptr || window->GetZDoc() == nullptr) return;
  // The view's selection holds each one-up as its include, which paints
  // nothing of the design it places: its items are drawn in the highlight.
  qb::dcrect clip{};
  if (dc->getclipbox(&clip) == qb::kRegionNull) return;
  const float area[4] = {static_cast<float>(clip.left), static_cast<float>(clip.right), static_cast<float>(clip.top),
                         static_cast<float>(clip.bottom)};
  zwnddata_tag* data = window->GetWndData();
  const CCoord origin = window->WorldToDevice(CCoord(0.0f, 0.0f));
  data->originx = origin.x;
  data->originy = origin.y;
  qb::DeviceContext* saved = data->dc;
  data->dc = dc;
  for (int k : chosen_) {
    zitem* items = OneUpItems(window->GetZDoc(), window->GetZView(), k);
    if (items == nullptr) continue;
    ipaintarea(window->GetZDoc(), window->GetZView(), data, kLayoutSelectionKind, area, items, nullptr, 1, 0);
    idelitemlist(&items);
  }
  clearmsg();
  data->dc = saved;
}

std::unique_ptr<CTool> CreateOneUpTool(int id) {
  switch (id) {
    case kToolSelectOneUpsTool: return std::make_unique<CSelectOneUpsTool>();
    case kToolMoveOneUpTool: return std::make_unique<CMoveOneUpTool>();
    default: return nullptr;
  }
}

/*
 * Carries a transform from its start check to its commands. CanTransformSelection guards the
 * start, CDragInfo keeps the core record the preview items come from, RunPickup opens an undo
 * bracket before the items change, and RunTransformPerLayer splits the selection into groups and
 * runs the command text on each. When a selection turns out too long, ReportSelectionTooLong can
 * close and undo that bracket. The view's tool flag is shared state: its lowest bit means copying,
 * and the runner leaves the flag at 0.
 */
#include "tools/transforms.h"

#include <vector>

#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/kmdoc.h"
#include "app/msgboxes.h"
#include "app/plothint.h"
#include "app/selcommand.h"
#include "app/viewselection.h"
#include "core/cmds/pastedistribution.h"
#include "core/func/exprhelpers.h"
#include "core/lang/message.h"
#include "core/model/selitems.h"
#include "iface/designpreviews.h"
#include "iface/drags.h"
#include "iface/editing.h"
#include "iface/items.h"
#include "iface/pointdrags.h"
#include "iface/selectionqueries.h"
#include "iface/undo.h"
#include "platform/base/resources.h"
#include "tools/toolpick.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

zcoord_tag zc(CCoord c) { return zcoord_tag{c.x, c.y}; }

bool copymode(CCadView* view) { return (view->GetToolFlag() & 1) != 0; }

bool isrotation(int id) {
  return id == 25592 || id == 25727 || id == 25593 || id == 25728 || id == 25524 || id == 25729 || id == 25678;
}
bool ismirror(int id) { return id == 25790 || id == 25792 || id == 25791 || id == 25793; }
bool isungroup(int id) { return id == 25594 || id == 25797; }

}  // namespace

// ---------------------------------------------------------------- preview

CDragInfo::CDragInfo() { iinitdraginfo(nullptr, nullptr, &record_); }

CDragInfo::~CDragInfo() {
  // The view is used here, so it has to outlive this object.
  if (view_ != nullptr) icleardraginfo(view_->GetZDoc(), view_->GetZView(), &record_);
}

// Each setter calls this before its own checks, so a missing selection also drops the old preview
// instead of leaving it on the record.
void CDragInfo::Clear() {
  if (view_ != nullptr) icleardraginfo(view_->GetZDoc(), view_->GetZView(), &record_);
  else icleardraginfo(nullptr, nullptr, &record_);
}

void CDragInfo::SetMoveDrag(CViewSelection* selection, CCoord from, CCoord to) {
  Clear();
  if (view_ == nullptr || selection == nullptr) return;
  isetmovedrag(view_->GetZDoc(), view_->GetZView(), &record_, selection->Record(), zc(from), zc(to));
  clearmsg();
}

void CDragInfo::SetRotateDrag(CViewSelection* selection, CCoord about, CCoord handle) {
  Clear();
  if (view_ == nullptr || selection == nullptr) return;
  isetrotatedrag(view_->GetZDoc(), view_->GetZView(), &record_, selection->Record(), zc(about), zc(handle));
  clearmsg();
}

void CDragInfo::SetScaleDrag(CViewSelection* selection, CCoord centre, CCoord handle) {
  Clear();
  if (view_ == nullptr || selection == nullptr) return;
  isetscaledrag(view_->GetZDoc(), view_->GetZView(), &record_, selection->Record(), zc(centre), zc(handle));
  clearmsg();
}

void CDragInfo::SetScaleXDrag(CViewSelection* selection, CCoord a, CCoord b, float factor) {
  Clear();
  if (view_ == nullptr || selection == nullptr) return;
  isetscalexdrag(view_->GetZDoc(), view_->GetZView(), &record_, selection->Record(), zc(a), zc(b), factor);
  clearmsg();
}

void CDragInfo::SetScaleYDrag(CViewSelection* selection, CCoord a, CCoord b, float factor) {
  Clear();
  if (view_ == nullptr || selection == nullptr) return;
  isetscaleydrag(view_->GetZDoc(), view_->GetZView(), &record_, selection->Record(), zc(a), zc(b), factor);
  clearmsg();
}

// Works from the record the last setter built, so one setter call can serve many cursor positions.
zitem* CDragInfo::GetDragItems(CCoord point) {
  if (view_ == nullptr) return nullptr;
  zitem* items = igetdragitems(view_->GetZDoc(), view_->GetZView(), &record_, zc(point));
  clearmsg();
  return items;
}

// ---------------------------------------------------------------- checks

bool CanTransformSelection(CCadView* view) {
  if (view == nullptr) return false;
  CViewSelection* selection = view->GetViewSelection();
  if (selection->IsEmpty()) return false;
  const int id = view->GetCurrentToolId();
  const qb::windowid owner = view->GetHwnd();
  // Only rotations, mirrors and ungrouping are measured up front, and copies are not exempt. A
  // rotation's message is text 24656, a blank and text 24657.
  if ((isrotation(id) || ismirror(id) || isungroup(id) || id == 25524) && IsSelectionTooLong(view)) {
    std::string message = res(24656);
    if (isrotation(id)) message += " " + res(24657);
    if (ismirror(id)) message += " " + res(24658);
    ShowAppMessageBox(message, qb::kBoxOk | qb::kBoxIconWarning, owner);
    return false;
  }
  // A copy leaves the originals alone, so items inside a one-up are no obstacle to it.
  if (copymode(view)) return true;
  if (selection->Kind() == 1 && ihasinconeupitems(selection->Record()->refs)) {
    clearmsg();
    ShowAppMessageBox(res(23043), qb::kBoxOk | qb::kBoxIconWarning, owner);
    return false;
  }
  clearmsg();
  return true;
}

bool HasItemReferences(const std::string& text) {
  // The core writes at most 4096 bytes; the spare room guards a long text.
  std::vector<char> out(8192 + text.size(), '\0');
  igetitemrefs(text.c_str(), out.data());
  clearmsg();
  // No references, or a list equal to the whole text, both answer false. The comparison is exact,
  // so a text that differs from its reference only by a blank answers true.
  const std::string refs(out.data());
  return !refs.empty() && refs != text;
}

void RunPickup(CCadView* view, const std::string& pickup, const std::string& second) {
  CGeometryMgr* g = view != nullptr ? GeometryOf(view) : nullptr;
  if (g == nullptr) return;
  CKMPlotHint hint(view);
  // Still open on return: the caller has to end this bracket, as ReportSelectionTooLong does
  // before it undoes the pick-up.
  g->BeginUndo(&hint);
  g->LogCommand(&hint, pickup);
  if (!second.empty()) g->LogCommand(&hint, second);
  hint.ClearHints();
}

void ReportSelectionTooLong(CCadView* view, bool undopickup) {
  if (view == nullptr) return;
  if (undopickup) {
    if (CGeometryMgr* g = GeometryOf(view)) {
      CKMPlotHint hint(view);
      // EndUndo pairs with RunPickup's BeginUndo, so undopickup may be true only while that
      // bracket is open.
      g->EndUndo(&hint);
      hint.ClearHints();
    }
    if (CKMView* k = view->GetView()) k->Undo(false, false);
  }
  ShowAppMessageBox(res(24656), qb::kBoxOk | qb::kBoxIconWarning, view->GetHwnd());
}

// ---------------------------------------------------------------- copies

int RunTransformPerLayer(CCadView* view, bool assigntolayer, const std::string& text, int keepmode,
                         CViewSelection* selection, std::string* outseltext, std::vector<int>* outlayers,
                         std::vector<std::string>* outchunks, std::vector<std::string>* outrefs) {
  // The lists are emptied even when the view is null; outseltext is then left as it was.
  if (outlayers != nullptr) outlayers->clear();
  if (outchunks != nullptr) outchunks->clear();
  if (outrefs != nullptr) outrefs->clear();
  if (view == nullptr) return 0;
  if (selection == nullptr) selection = view->GetViewSelection();
  CKMDoc* doc = view->GetView() != nullptr ? view->GetView()->GetDocument() : nullptr;
  const int layer = doc != nullptr ? doc->GetCurrentLayer() : 0;
  zseldistribution spread{};
  int groups = iDistributeSelection(view->GetZDoc(), layer, assigntolayer ? 1 : 0, selection->Record()->refs, &spread);
  // Without assigntolayer, a first split that reports a count is thrown away and made again with
  // the flag on. It is freed and zeroed first because the second call fills the same record.
  if (!assigntolayer && spread.count != 0) {
    freeseldistribution(&spread);
    spread = zseldistribution{};
    groups = iDistributeSelection(view->GetZDoc(), layer, 1, selection->Record()->refs, &spread);
  }
  idelundoseltext(view->GetZDoc());
  clearmsg();
  CSelCommandBuilder builder;
  std::vector<std::string> refs;
  int result = 0;
  auto run = [&](zselitemref* items, int reflayer, int refflag, bool record) {
    // An empty group keeps the result of the run before it.
    if (items == nullptr) return;
    CViewSelection group;
    group.SetOwner(view);
    group.SetKind(selection->Kind());
    // The run gets its own copy of the list, so spread stays whole until it is freed below.
    icopyselitemlst(&group.Record()->refs, items, 0, 0);
    std::string ref, chunk;
    // Put back after the run, so that every group starts with the same tool flag.
    const int saved = view->GetToolFlag();
    result = builder.RunTransform(view, text, &group, keepmode, reflayer, refflag, &ref, true, true, false, false,
                                  record ? &chunk : nullptr, true);
    view->SetToolFlag(saved);
    if (!ref.empty()) refs.push_back(ref);
    if (record) {
      // The three lists grow together and an empty ref is stored too, so an index means the same
      // run in each.
      if (outlayers != nullptr) outlayers->push_back(reflayer);
      if (outchunks != nullptr) outchunks->push_back(chunk);
      if (outrefs != nullptr) outrefs->push_back(ref);
    }
  };
  run(spread.sameplace, layer, 0, true);
  // Not recorded: its references reach outseltext but none of the three lists.
  run(spread.cutcrease, layer, 1, false);
  // Capped at kMaxDistGroups, whatever count came back.
  for (int i = 0; i < groups && i < kMaxDistGroups; ++i) run(spread.groups[i].refs, spread.groups[i].overlay, 0, true);
  freeseldistribution(&spread);
  view->SetToolFlag(0);
  std::string joined;
  for (const std::string& r : refs) joined += (joined.empty() ? "" : " ") + r;
  if (outseltext != nullptr) *outseltext = joined;
  return result;
}

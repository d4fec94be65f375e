#include "mfg/frontend/mfgselection.h"

#include <cmath>
#include <cstdio>

#include "app/geommgr.h"
#include "app/gwnd.h"
#include "app/mfgdoc.h"
#include "app/mfgview.h"
#include "mfg/stripping/sequence.h"
#include "app/plothint.h"
#include "core/lang/message.h"
#include "core/model/plothints.h"
#include "core/model/selitems.h"
#include "iface/editing.h"
#include "iface/geometry.h"
#include "iface/items.h"
#include "iface/mfglayers.h"
#include "iface/plothints.h"
#include "iface/selectionqueries.h"
#include "iface/viewpaint.h"
#include "mfg/blanking/blanking.h"
#include "mfg/stripping/stripping.h"
#include "korvid/screendraw.h"
#include "core/model/view.h"
#include "mfg/rubber/rubber.h"
#include "platform/base/resources.h"
#include "ui/common/listboxdlg.h"

// ---- the mask

CMfgSelMask::CMfgSelMask(int first, int last) {
  count = last >= first ? last - first + 1 : 0;
  for (int k = 0; k < count; ++k) kinds.push_back(first + k);
  flags.assign(count, 1);
}

int CMfgSelMask::AcceptsKind(int kind) const {
  if (count <= 0 || kinds.empty()) return 0;
  const int at = kind - kinds.front();
  if (at < 0 || at >= count || at >= static_cast<int>(flags.size())) return 0;
  return flags[at];
}

int CMfgSelMask::Accepts(const CMfgElement* element) const {
  return element == nullptr ? 0 : AcceptsKind(element->Kind());
}

bool EditMfgTypeFilter(CMfgSelMask& filter) {
  if (filter.count < kMfgElementTypes || static_cast<int>(filter.flags.size()) < kMfgElementTypes) return false;
  std::vector<std::string> names;
  // The element types by their codes, named as the layer lists name them.
  for (int k = 0; k < kMfgElementTypes; ++k) {
    const uint32_t id = MfgElementNameId(k);
    names.emplace_back(id != 0 ? qb::res::string(id) : std::string_view());
  }
  CListBoxDialog dialog(1, std::string(qb::res::string(22409)), std::string(qb::res::string(22410)), names, nullptr,
                        filter.flags.data(), nullptr);
  return dialog.domodal(nullptr) == qb::kAnswerOk;
}

// ---- the element selection

CMfgElementSelection::node*& CMfgElementSelection::freelist() {
  static node* nodes = nullptr;
  return nodes;
}

int CMfgElementSelection::FreeNodes() {
  int n = 0;
  for (node* p = freelist(); p != nullptr; p = p->next) ++n;
  return n;
}

void CMfgElementSelection::ReleaseFreeNodes() {
  while (node* p = freelist()) {
    freelist() = p->next;
    delete p;
  }
}

CMfgElementSelection::~CMfgElementSelection() { DeleteAll(); }

void CMfgElementSelection::Add(CMfgElement* element) {
  node* n = freelist();
  if (n != nullptr)
    freelist() = n->next;
  else
    n = new node;
  n->element = element;
  n->next = nullptr;
  if (last_ != nullptr)
    last_->next = n;
  else
    first_ = n;
  last_ = n;
  ++count_;
}

CMfgElement* CMfgElementSelection::Element(int k) const {
  for (node* n = first_; n != nullptr; n = n->next) {
    if (n->element == nullptr) continue;
    if (k-- == 0) return n->element;
  }
  return nullptr;
}

bool CMfgElementSelection::AllOfKind(int kind) const {
  if (IsEmpty()) return false;
  for (node* n = first_; n != nullptr; n = n->next)
    if (n->element == nullptr || n->element->Kind() != kind) return false;
  return true;
}

bool CMfgElementSelection::AnyOfKind(int kind) const {
  for (node* n = first_; n != nullptr; n = n->next)
    if (n->element != nullptr && n->element->Kind() == kind) return true;
  return false;
}

zselitemref* CMfgElementSelection::CollectRefs() const {
  zselitemref* all = nullptr;
  for (node* n = first_; n != nullptr; n = n->next) {
    if (n->element == nullptr) continue;
    int count = 0;
    zselitemref* refs = n->element->ItemRefs(&count);
    if (refs == nullptr) continue;
    zselitemref* tail = refs;
    while (tail->next != nullptr) tail = tail->next;
    tail->next = all;
    all = refs;
  }
  return all;
}

void CMfgElementSelection::Clear() {
  while (node* n = first_) {
    first_ = n->next;
    n->element = nullptr;
    n->next = freelist();
    freelist() = n;
  }
  first_ = last_ = nullptr;
  count_ = 0;
}

void CMfgElementSelection::DeleteAll() {
  for (node* n = first_; n != nullptr; n = n->next) {
    delete n->element;
    n->element = nullptr;
  }
  Clear();
}

void CMfgElementSelection::ClearHints(CKMPlotHint* hint) { AddHints(hint, 0); }

void CMfgElementSelection::Refresh() {
  if (IsEmpty() || owner_ == nullptr || owner_->GetZDoc() == nullptr) return;
  CKMPlotHint hint(owner_);
  AddHints(&hint, 1);
  owner_->UpdateAllViews(&hint);
  iclearplothints(hint.GetHintRecord());
}

void CMfgElementSelection::AddHints(CKMPlotHint* hint, int selected) {
  if (owner_ == nullptr || hint == nullptr || owner_->GetZDoc() == nullptr) return;
  zdoc_tag* doc = owner_->GetZDoc();
  for (node* n = first_; n != nullptr; n = n->next) {
    if (n->element == nullptr) continue;
    int count = 0;
    zselitemref* refs = n->element->ItemRefs(&count);
    if (refs != nullptr) {
      zselection selection{selected, refs};
      icalchints1(doc, owner_->GetZView(), hint->GetHintRecord(), &selection);
      idelselitemlst(&refs);
    }
    if (n->element->Kind() == 100) {
      hint->GetHintRecord()->hintword1 = 13;
      if (zitem* path = n->element->PathItems()) icalchints(doc, owner_->GetZView(), hint->GetHintRecord(), path);
    }
  }
  clearmsg();
}

void CMfgElementSelection::DeleteSelection(const CMfgSelMask* mask) {
  if (owner_ == nullptr) return;
  // The refused elements sit out the deletion and come back afterwards.
  std::vector<CMfgElement*> kept;
  if (mask != nullptr)
    for (node* n = first_; n != nullptr; n = n->next)
      if (n->element != nullptr && mask->Accepts(n->element) == 0) {
        kept.push_back(n->element);
        n->element = nullptr;
      }
  CGeometryMgr* g = owner_->GetGeometryMgr();
  CKMPlotHint hint(owner_);
  if (g != nullptr) g->BeginUndo(&hint);
  CMfgDoc* doc = owner_->GetMfgDocument();
  const int repeat = doc != nullptr ? doc->GetAutoRepeatCount() : 0;
  if (repeat != 0) {
    zselitemref* refs = CollectRefs();
    if (refs != nullptr && owner_->GetZDoc() != nullptr)
      SelectRepeatElements(owner_->GetZDoc(), owner_->GetZView(), refs, repeat);
    clearmsg();
    if (refs != nullptr) idelselitemlst(&refs);
    // The repeats took the elements' place: their objects go with the
    // selection, or nothing would ever free them.
    DeleteAll();
  } else {
    // Holes go last: the elements they were cut for still know them.
    for (int pass = 0; pass < 2; ++pass)
      for (node* n = first_; n != nullptr; n = n->next)
        if (n->element != nullptr && n->element->IsFemaleHole() == (pass == 1)) n->element->Delete(&hint);
    DeleteAll();
  }
  // Both ways close the step they opened, or every later change would
  // join it.
  if (g != nullptr) g->EndUndo(&hint);
  for (CMfgElement* element : kept) Add(element);
}

void CMfgElementSelection::Repeat() {
  if (owner_ == nullptr || owner_->GetZDoc() == nullptr) return;
  CKMPlotHint hint(owner_);
  zselitemref* refs = CollectRefs();
  ClearHints(&hint);
  DeleteAll();
  CMfgDoc* doc = owner_->GetMfgDocument();
  const int count = doc != nullptr ? doc->GetRepeatCountPlusOne() : 0;
  if (refs != nullptr) {
    // The repeats record what they change in the view's hints, which the
    // update below draws; the view gets its own hints back afterwards.
    zview_tag* view = owner_->GetZView();
    zplothints* saved = view->hintsref;
    view->hintsref = hint.GetHintRecord();
    RepeatElements(owner_->GetZDoc(), view, refs, count);
    view->hintsref = saved;
    clearmsg();
  }
  owner_->UpdateAllViews(&hint);
  iclearplothints(hint.GetHintRecord());
  if (refs != nullptr) idelselitemlst(&refs);
}

void CMfgElementSelection::Paint(CGWnd* window, qb::DeviceContext* dc) {
  if (IsEmpty() || owner_ == nullptr || window == nullptr || dc == nullptr || owner_->GetZDoc() == nullptr) return;
  zdoc_tag* doc = owner_->GetZDoc();
  zview_tag* view = owner_->GetZView();
  // The elements' items are drawn highlighted over the part of the window
  // being painted, then each element draws itself and its overlay on top.
  qb::dcrect clip{};
  zselitemref* refs = CollectRefs();
  if (refs != nullptr && dc->getclipbox(&clip) != qb::kRegionNull) {
    const float area[4] = {static_cast<float>(clip.left), static_cast<float>(clip.right),
                           static_cast<float>(clip.top), static_cast<float>(clip.bottom)};
    zwnddata_tag* data = window->GetWndData();
    const CCoord origin = window->WorldToDevice(CCoord(0.0f, 0.0f));
    data->originx = origin.x;
    data->originy = origin.y;
    qb::DeviceContext* saved = data->dc;
    data->dc = dc;
    const zselection selected{1, refs};
    zitem* items = nullptr;
    igetselitems(doc, view, &selected, &items);
    if (items != nullptr) ipaintarea(doc, view, data, 1, area, items, nullptr, 1, 0);
    idelitemlist(&items);
    data->dc = saved;
  }
  if (refs != nullptr) idelselitemlst(&refs);
  clearmsg();
  for (node* n = first_; n != nullptr; n = n->next) {
    if (n->element == nullptr) continue;
    n->element->Paint(window, dc);
    n->element->PaintOverlay(window, dc);
  }
}

int CMfgElementSelection::DragStart(float x, float y, const CMfgSelMask* mask) {
  (void)x;
  (void)y;
  // Only the rubber's elements are dragged, and not on a locked rubber
  // layer: the status bar says why nothing moves. No drag of elements
  // exists beyond that refusal, so nothing is started either way.
  constexpr int kRubberLayer = 7;
  if (mask != nullptr && mask->IsExactly(200) && !mask->IsExactly(100) && owner_ != nullptr)
    if (CMfgDoc* doc = owner_->GetMfgDocument()) doc->ShowLayerLockedMessage(DisplayIndexOfLayer(kRubberLayer));
  return 0;
}

void CMfgElementSelection::WindowSelect(float x1, float y1, float x2, float y2) {
  if (owner_ == nullptr || owner_->GetZDoc() == nullptr) return;
  // The window picks the document's items; no element is chosen by it.
  zselection picked{};
  iselwindinit(owner_->GetZDoc(), owner_->GetZView(), x1, y1, x2, y2, &picked);
  if (picked.refs != nullptr) idelselitemlst(&picked.refs);
  clearmsg();
}

bool CMfgFrontParts::SequenceToolAvailable(int layer) {
  if (view_ == nullptr || view_->GetZDoc() == nullptr) return false;
  const bool ok = iCanUseSequenceTool(view_->GetZDoc(), view_->GetZView(), layer) != 0;
  clearmsg();
  return ok;
}

CMfgFrontParts* MfgFrontParts(CMfgView* view) {
  return view != nullptr ? dynamic_cast<CMfgFrontParts*>(view->GetParts()) : nullptr;
}

void CMfgFrontParts::DeleteElements(bool rubbermask) {
  const CMfgSelMask rubber(200, 200);
  selection.DeleteSelection(rubbermask ? &rubber : &typefilter);
}

std::vector<int> CMfgFrontParts::CollectRulePaths(CKMPlotHint* hint) {
  std::vector<int> numbers;
  for (int k = 0; CMfgElement* element = selection.Element(k); ++k) {
    const int number = element->RulePathNumber();
    if (number < 0) continue;
    numbers.push_back(number);
    if (hint == nullptr) continue;
    element->AddToHint(hint);
    zitem* items = element->PathItems();
    if (items != nullptr && view_ != nullptr && view_->GetZDoc() != nullptr) {
      icalchints(view_->GetZDoc(), view_->GetZView(), hint->GetHintRecord(), items);
      clearmsg();
    }
  }
  return numbers;
}

void CMfgFrontParts::ClearElements(bool redraw) {
  if (!redraw || view_ == nullptr) {
    selection.DeleteAll();
    return;
  }
  CKMPlotHint hint(view_);
  selection.ClearHints(&hint);
  selection.DeleteAll();
  view_->UpdateAllViews(&hint);
  iclearplothints(hint.GetHintRecord());
}

void CMfgFrontParts::SwitchRubberGroup(const zselitemref* ref) {
  if (view_ == nullptr || view_->GetZDoc() == nullptr || ref == nullptr || ref->ranges == nullptr) return;
  zitemtree* section = ref->env.node;
  const auto item = static_cast<int16_t>(ref->ranges->from);
  const int group = getRubberElmtGroup2(view_->GetZDoc(), section, item);
  setRubberElmtGroup2(view_->GetZDoc(), section, item, group != 0 ? 1 : 26);
  clearmsg();
}

int CMfgFrontParts::RepeatGridBars(const std::function<int(float)>& valuefor, CKMPlotHint* hint) {
  zdoc_tag* doc = view_ != nullptr ? view_->GetZDoc() : nullptr;
  if (doc == nullptr || !valuefor) return 0;
  int repeated = 0;
  for (int k = 0; CMfgElement* element = selection.Element(k); ++k) {
    auto* bar = dynamic_cast<CBlkGridElement*>(element);
    if (bar == nullptr) continue;
    // The bar is measured from its start; a bar without one counts as 10
    // away.
    char path[kBlkPathSize];
    const int n = std::snprintf(path, sizeof path, "%s:IN", bar->GridBarName().c_str());
    zcoord_tag start{};
    const bool known = n > 0 && n < static_cast<int>(sizeof path) && GetGridBarStart(doc, path, &start) != 0;
    const float distance = known ? DistanceFromLayout(doc, start) : 10.0f;
    clearmsg();
    // A bar that fails once is given one more try, with the value for 0.
    if (bar->Repeat(hint, valuefor(distance)) != 0 || bar->Repeat(hint, valuefor(0.0f)) != 0) ++repeated;
    clearmsg();
  }
  return repeated;
}

int CMfgFrontParts::PickElements(const CCoord& at, float tolerance, int mode, int maskfirst, int masklast,
                                 CKMPlotHint* hint) {
  (void)tolerance, (void)mode, (void)hint;
  if (maskfirst == 0 && masklast == 0) return selection.DragStart(at.x, at.y, &typefilter);
  const CMfgSelMask mask(maskfirst, masklast);
  return selection.DragStart(at.x, at.y, &mask);
}

int CMfgFrontParts::SelectElementsInBox(const CCoord& a, const CCoord& b, float tolerance, int mode, int maskfirst,
                                        int masklast, CKMPlotHint* hint) {
  (void)tolerance, (void)mode, (void)maskfirst, (void)masklast, (void)hint;
  selection.WindowSelect(a.x, a.y, b.x, b.y);
  return 0;
}

bool CMfgFrontParts::PickRubberElement(const CCoord& at, float tolerance) {
  if (view_ == nullptr || view_->GetZDoc() == nullptr) return false;
  zcoord_tag point = at.ToCore();
  zselitemref* ref = nullptr;
  const int piece = selectRubberElmt(view_->GetZDoc(), view_->GetZView(), tolerance, &point, &ref);
  if (ref != nullptr) idelselitemlst(&ref);
  clearmsg();
  return piece != 0;
}

void CMfgFrontParts::PaintLabels(CGWnd* window, qb::DeviceContext* dc) {
  if (labelmode <= 0 || view_ == nullptr || window == nullptr || dc == nullptr) return;
  const std::vector<zoneuplabel> labels = igetoneuplabels(view_->GetZDoc(), view_->GetZView(), labelmode, labelsize);
  clearmsg();
  if (labels.empty()) return;
  const qb::colorref color = dc->textcolor();
  const qb::dcbkmode mode = dc->bkmode();
  const qb::dcfont font = dc->font();
  dc->setbkmode(qb::dcbkmode::transparent);
  dc->settextcolor(0);
  for (const zoneuplabel& l : labels) {
    const CCoord base = window->WorldToDevice(CCoord(l.at.x, l.at.y));
    const CCoord top = window->WorldToDevice(CCoord(l.at.x, l.at.y + l.height));
    const int pixels = static_cast<int>(std::lround(std::fabs(base.y - top.y)));
    // Too small to read: the one-up shows without it.
    if (pixels < 4) continue;
    qb::dcfont f = CGWnd::OverlayFont();
    f.height = -pixels;
    f.italic = labelslant > 0.0f;
    dc->selectfont(f);
    dc->textout(static_cast<int32_t>(std::lround(top.x)), static_cast<int32_t>(std::lround(top.y)), l.text.data(),
                static_cast<int>(l.text.size()));
  }
  dc->selectfont(font);
  dc->settextcolor(color);
  dc->setbkmode(mode);
}

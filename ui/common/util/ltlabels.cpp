/*
 * Rewrites the text labels near lines whose rule type has changed. UpdateLineTypeLabels collects
 * the selected lines and has UpdateLabelsNearItems change the labels in the design; if the layout
 * the design came from is open, it repeats this there for the congruent lines. NewLabelText
 * decides whether a text is purely a type label, and the section lookups find its layer, so that
 * locked layers are respected. LayoutLabelsNeedUpdate makes the same search on the layout but only
 * answers whether there is something to change. Each function frees the core lists it fetched.
 */
#include "ui/common/util/ltlabels.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "app/cadview.h"
#include "app/designwindow.h"
#include "app/desview.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/mfgview.h"
#include "app/geommgr.h"
#include "app/plothint.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/mfg/sheetestimating.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/plothints.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/style/ruledefs.h"
#include "iface/annotations.h"
#include "iface/editing.h"
#include "iface/items.h"
#include "iface/mfgtooling.h"
#include "iface/overlays.h"
#include "iface/plotstyles.h"
#include "iface/selectionqueries.h"
#include "platform/base/codepage.h"
#include "ui/common/util/mfglayers.h"
#include "ui/common/util/ruletypes.h"
#include "ui/common/util/texthelpers.h"

namespace {

// The most characters of a label that are read; the text buffers are one longer.
constexpr int kLabelTextSize = 4096;

std::string trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  return s.substr(a, b - a);
}

// Removes the first occurrence; true when there was one.
bool takeout(std::string& text, const std::string& part) {
  // An empty part would be found at position 0 and reported as taken out, so it is refused first.
  if (part.empty()) return false;
  const size_t at = text.find(part);
  if (at == std::string::npos) return false;
  text.erase(at, part.size());
  return true;
}

// Only types 1 to 13 are cast to zitemhdr to read a code; for anything else, null included, the
// code is 0.
int itemcode(const zitem* item) {
  return item != nullptr && item->type >= 1 && item->type <= 13 ? static_cast<const zitemhdr*>(item)->typecode : 0;
}

// The name of a label's layer as its section path gives it: the first part
// of the path with ':' in front; empty when the path names none.
std::string sectionlayername(zdoc_tag* doc, zview_tag* view, const zselitemref* label) {
  char path[kEnvSecNameSize + 1] = {};
  igetenvsecname(doc, view, label, path);
  path[kEnvSecNameSize] = '\0';
  // ":S:part" loses its leading ':', is cut at the next one to "S" and comes back as ":S". A path
  // without the leading ':' gives the same result.
  std::string name = path;
  if (!name.empty() && name[0] == ':') name.erase(0, 1);
  if (const size_t colon = name.find(':'); colon != std::string::npos) name.resize(colon);
  return name.empty() ? name : ":" + name;
}

// The design layer of a label: ":S" (any case) the main layer, ":O" (any
// case) and a whole number that overlay; -1 when the name says no layer.
int designlayerofsection(zdoc_tag* doc, zview_tag* view, const zselitemref* label) {
  const std::string name = sectionlayername(doc, view, label);
  if (name.size() < 2) return -1;
  if (name == ":S" || name == ":s") return 0;
  int layer = -1;
  // ":O3" hands "3" to the parser and gives 3; a rest that is no whole number of at least 0 falls
  // through to -1.
  if ((name[1] == 'O' || name[1] == 'o') && ParseIntAtLeast(name.substr(2), 0, layer)) return layer;
  return -1;
}

}  // namespace

std::string GetSpecialRuleLabelText(zdoc_tag* doc, CKMView* view, int code) {
  // Codes outside 40 to 80 have no special text. The empty result then counts as absent in takeout
  // and NewLabelText.
  if (code < 40 || code > 80 || doc == nullptr) return "";
  zruletexts texts;
  igetruledata(doc, view != nullptr ? view->GetZView() : nullptr, code, &texts);
  clearmsg();
  return qb::toutf8(texts.label);
}

// A label qualifies only if nothing but blanks remains once the old name and old special text are
// taken out. "Cut Perf" with "Cut" and "Perf" leaves a blank and becomes "Crease" if that is the
// new name and there is no new special text. "Cut 12" leaves "12" and is refused, so texts a user
// has added to are not overwritten.
bool NewLabelText(const std::string& text, const std::string& oldname, const std::string& oldspecial,
                  const std::string& newname, const std::string& newspecial, std::string* out) {
  if (text.empty()) return false;
  std::string rest = text;
  // The name goes first, so a special text that also occurs within the name is not cut out of it.
  const bool hadname = takeout(rest, oldname);
  const bool hadspecial = !rest.empty() && takeout(rest, oldspecial);
  if (!trimmed(rest).empty()) return false;
  std::string result = hadname ? newname : "";
  if (hadspecial && !newspecial.empty()) result = result.empty() ? newspecial : result + " " + newspecial;
  // Reached when the label held only the special text and the new type has none: the new name
  // takes its place.
  if (result.empty()) result = newname;
  if (out != nullptr) *out = result;
  return true;
}

// Works through the lines one by one and changes each matching label near them. A non-null origin
// marks the pass over the layout and affects only the result code; firstpass chooses between
// LogCommand and RunCommand. Both old texts empty means that they are to be derived from each
// line's own type.
int UpdateLabelsNearItems(zdoc_tag* doc, CKMView* view, CKMView* origin, const zitem* items,
                          const std::string& oldname, const std::string& oldspecial, const std::string& newname,
                          const std::string& newspecial, CKMPlotHint* hint, bool firstpass) {
  if (doc == nullptr || view == nullptr) return kLabelsDone;
  zselitemref* labels = nullptr;
  if (ifindLTLabels(doc, &labels) == 0 || labels == nullptr) {
    clearmsg();
    idelselitemlst(&labels);
    return kLabelsDone;
  }
  int result = kLabelsDone;
  // Three device units in world length, so what counts as near depends on the view's scale.
  const float radius = view->DeviceToWorldLength(3.0);
  std::vector<char> text(kLabelTextSize + 1);
  for (const zitem* item = items; item != nullptr; item = item->next) {
    zselitemref* near = nullptr;
    if (ifindnearestlabel(item, radius, labels, &near) == 0 || near == nullptr) {
      idelselitemlst(&near);
      continue;
    }
    uint8_t locked[kOverlaySlots + 1] = {};
    igetlockedlayers(doc, locked);
    auto table = std::make_unique<zoverlayuse>();
    // Read again for each line, because the round before may have written a changed table back.
    igetoverlaysused(doc, view->GetZView(), table.get());
    bool shownchanged = false;
    for (const zselitemref* label = near; label != nullptr; label = label->next) {
      char reference[300] = {};
      int length = 0;
      igetlabeltext(label, reference, text.data(), &length, kLabelTextSize);
      if (length <= 0) continue;
      const std::string current = qb::toutf8(std::string(text.data(), static_cast<size_t>(length)));
      std::string oldn = oldname, olds = oldspecial;
      // Filled per label, from the document that FindRuleTypeDocument names for this code, or from
      // doc when it names none.
      if (oldn.empty() && olds.empty()) {
        const int code = itemcode(item);
        zdoc_tag* owner = FindRuleTypeDocument(doc, view->GetZView(), code, "");
        if (owner == nullptr) owner = doc;
        oldn = GetRuleTypeName(owner, view->GetZView(), code);
        olds = GetSpecialRuleLabelText(owner, view, code);
      }
      std::string replacement;
      if (!NewLabelText(current, oldn, olds, newname, newspecial, &replacement)) continue;
      // In the layout pass the first matching label already changes the result, even if its layer
      // then turns out to be locked.
      if (origin != nullptr && result == kLabelsDone) result = kLabelsLayoutEmptied;
      const int layer = designlayerofsection(doc, view->GetZView(), label);
      // A label whose layer is unknown or out of range skips the lock and visibility checks but is
      // still rewritten.
      if (layer >= 0 && layer < kOverlaySlots && layer <= table->count) {
        if (locked[layer] != 0) {
          // A lock is added to what is already known: after kLabelsLayoutEmptied or kLabelsBoth
          // the result is kLabelsBoth, otherwise kLabelsLocked. The label itself is left alone.
          result = result == kLabelsLayoutEmptied ? kLabelsBoth : (result == kLabelsBoth ? kLabelsBoth : kLabelsLocked);
          continue;
        }
        // A hidden layer is switched on, so that the changed label can be seen. The table is
        // written back once, after all labels of this line.
        if (table->shown[layer] == 0) {
          table->shown[layer] = 1;
          shownchanged = true;
          if (hint != nullptr) hint->GetHintRecord()->redrawall = 1;
        }
      }
      // A type without a name leaves nothing to write.
      if (replacement.empty()) continue;
      // Command lines are UTF-8 here: they are converted once on their way
      // into the core.
      const std::string command =
          "CHA " + qb::toutf8(reference) + " LEVEL 0 TO TEXT " + QuoteText(replacement, '"');
      CGeometryMgr* geometry = view->GetGeometryMgr();
      if (firstpass) {
        // Stands in when the caller passes no hint, since LogCommand is given one either way.
        CKMPlotHint own(view);
        geometry->LogCommand(hint != nullptr ? hint : &own, command);
      } else {
        int failed = 0;
        geometry->RunCommand(command, &failed);
        if (hint != nullptr) hint->GetHintRecord()->redrawall = 1;
      }
      clearmsg();
    }
    idelselitemlst(&near);
    // Must come before the next line is handled, which reads the table afresh and would otherwise
    // lose the layers switched on here.
    if (shownchanged) isetoverlaysused(doc, view->GetZView(), table.get());
    clearmsg();
  }
  idelselitemlst(&labels);
  return result;
}

namespace {

// The open layout a one-up design was opened from: the document whose core
// record holds the design.
CKMDoc* layoutof(CKMView* view) {
  CKMDoc* own = view != nullptr ? view->GetDocument() : nullptr;
  zdoc_tag* design = view != nullptr ? view->GetZDoc() : nullptr;
  // Only a document of core kind 4 with a chain top can have a layout. The open windows are then
  // searched for the document whose core record is that chain top, so null can also mean that the
  // layout is not open.
  if (own == nullptr || design == nullptr || own->GetCoreKind() != 4 || design->docchaintop == nullptr) return nullptr;
  CKMApp* app = GetKMApp();
  if (app == nullptr) return nullptr;
  for (const auto& window : app->OpenWindows()) {
    CKMDoc* doc = window != nullptr ? window->Document() : nullptr;
    if (doc != nullptr && doc != own && doc->GetZDoc() == design->docchaintop) return doc;
  }
  return nullptr;
}

// The layout's views may be of several classes; the first manufacturing view is taken, wherever it
// stands in the list.
CMfgView* firstmfgview(CKMDoc* layout) {
  for (qb::desk::View* v : layout->views())
    if (auto* m = dynamic_cast<CMfgView*>(v)) return m;
  return nullptr;
}

// The manufacturing layer of a label's section: a fixed layer by the start
// of its name, else a one-up layer by its whole name; -1 for none.
int mfglayerofsection(zdoc_tag* layout, zview_tag* view, const zselitemref* label) {
  // The section name comes in the core's code page and is converted before it is compared with the
  // layer names.
  const std::string name = qb::toutf8(sectionlayername(layout, view, label));
  if (name.empty()) return -1;
  const int fixed = MfgLayerIndexFromName(name);
  if (fixed >= 0) return fixed;
  // One-up layers are numbered from kMfgFixedLayers up, so the search starts there; case is
  // ignored.
  for (int index = kMfgFixedLayers; index < GetMfgLayerCount(layout); ++index)
    if (strcasecmp(GetMfgLayerName(index).c_str(), name.c_str()) == 0) return index;
  return -1;
}

}  // namespace

// Answers true at the first label that would need a change. It applies only to a CDesView whose
// layout is open with a manufacturing view as its first view.
bool LayoutLabelsNeedUpdate(CKMView* view) {
  if (dynamic_cast<CDesView*>(view) == nullptr) return false;
  CKMDoc* layout = layoutof(view);
  if (layout == nullptr || layout->views().empty()) return false;
  auto* mfg = dynamic_cast<CMfgView*>(layout->views()[0]);
  zdoc_tag* sheet = layout->GetZDoc();
  if (mfg == nullptr || sheet == nullptr) return false;
  zitem* items = nullptr;
  igetselitems(view->GetZDoc(), view->GetZView(), view->GetViewSelection()->Record(), &items);
  // The selected lines serve only to find their congruent ones, so their list is freed at once.
  // The two kinds of list have different delete functions, which must not be swapped.
  zitem* congruent = igetconglist(view->GetZDoc(), items);
  idelitemlist(&items);
  clearmsg();
  zselitemref* labels = nullptr;
  bool needed = false;
  if (congruent != nullptr && ifindLTLabels(sheet, &labels) != 0 && labels != nullptr) {
    uint8_t locked[kOverlaySlots + 1] = {};
    igetlockedlayers(sheet, locked);
    const float radius = mfg->DeviceToWorldLength(3.0);
    std::vector<char> text(kLabelTextSize + 1);
    // A label that needs an update ends both loops through this flag, and the lists are still
    // freed below.
    for (const zitem* item = congruent; item != nullptr && !needed; item = item->next) {
      zselitemref* near = nullptr;
      if (ifindnearestlabel(item, radius, labels, &near) != 0) {
        const int code = itemcode(item);
        zdoc_tag* owner = FindRuleTypeDocument(sheet, mfg->GetZView(), code, "");
        if (owner == nullptr) owner = sheet;
        const std::string name = GetRuleTypeName(owner, mfg->GetZView(), code);
        const std::string special = GetSpecialRuleLabelText(owner, mfg, code);
        for (const zselitemref* label = near; label != nullptr && !needed; label = label->next) {
          char reference[300] = {};
          int length = 0;
          igetlabeltext(label, reference, text.data(), &length, kLabelTextSize);
          if (length < 0) continue;
          std::string rest = qb::toutf8(std::string(text.data(), static_cast<size_t>(std::min(length, 4095))));
          // The same test as in NewLabelText: name first, then special text, and only blanks may
          // remain.
          takeout(rest, name);
          if (!rest.empty()) takeout(rest, special);
          if (!trimmed(rest).empty()) continue;
          const int layer = mfglayerofsection(sheet, mfg->GetZView(), label);
          // The range tests must come before the array access: locked has kOverlaySlots + 1
          // entries, and layer can be -1. A label on no known layer counts as changeable; one on a
          // locked layer does not.
          needed = layer < 0 || layer > kOverlaySlots || locked[layer] == 0;
        }
      }
      idelselitemlst(&near);
    }
    clearmsg();
  }
  idelselitemlst(&labels);
  idelconglist(&congruent);
  clearmsg();
  return needed;
}

// Handles the design first and then the open layout, and merges both results into one code. The
// caller supplies the old texts; the new ones are looked up from newcode.
int UpdateLineTypeLabels(CKMView* view, const zselection* selection, int newcode, const std::string& oldspecial,
                         const std::string& oldname, CKMPlotHint* hint) {
  if (view == nullptr || view->GetZDoc() == nullptr) return kLabelsDone;
  zdoc_tag* doc = view->GetZDoc();
  const std::string newspecial = GetSpecialRuleLabelText(doc, view, newcode);
  const std::string newname = GetRuleTypeName(doc, view->GetZView(), newcode);
  zitem* items = nullptr;
  igetselitems(doc, view->GetZView(), selection, &items);
  clearmsg();
  // Without an origin this pass can only return kLabelsDone or kLabelsLocked, on which the merging
  // below relies.
  int result = UpdateLabelsNearItems(doc, view, nullptr, items, oldname, oldspecial, newname, newspecial, hint, true);
  CKMDoc* layout = layoutof(view);
  CMfgView* mfg = layout != nullptr ? firstmfgview(layout) : nullptr;
  if (mfg != nullptr && layout->GetZDoc() != nullptr) {
    // The sheet holds the one-ups of this design: its labels follow too.
    layout->setmodified(true);
    CKMPlotHint own(mfg);
    // The core view points to the local hint while the commands run, so the pointer must be taken
    // back before own goes out of scope.
    if (zview_tag* core = mfg->GetZView()) core->hintsref = own.GetHintRecord();
    // Built from the design's list, which is therefore freed only at the end.
    zitem* congruent = igetconglist(doc, items);
    clearmsg();
    const int second = UpdateLabelsNearItems(layout->GetZDoc(), mfg, view, congruent, oldname, oldspecial, newname,
                                             newspecial, &own, false);
    idelconglist(&congruent);
    clearmsg();
    bool maximised = false;
    // Climbs from the design's view to its frame. The layout's views are updated only when that
    // frame is not maximised, or when there is none.
    for (qb::desk::Window* w = view->parent(); w != nullptr; w = w->parent())
      if (auto* frame = dynamic_cast<CChildFrame*>(w)) {
        maximised = frame->IsMaximised();
        break;
      }
    if (!maximised) mfg->UpdateAllViews(&own);
    layout->setmodified(true);
    // Cleared only if it still points to this hint, so a record set by someone else in the
    // meantime is kept.
    if (zview_tag* core = mfg->GetZView(); core != nullptr && core->hintsref == own.GetHintRecord())
      core->hintsref = nullptr;
    own.ClearHints();
    // A locked design label together with a changed layout gives kLabelsBoth; a locked one with
    // nothing done in the layout stays kLabelsLocked.
    if (result == kLabelsDone) result = second;
    else if (result == kLabelsLocked && second == kLabelsLayoutEmptied) result = kLabelsBoth;
    else if (second != kLabelsDone) result = second;
  }
  idelitemlist(&items);
  clearmsg();
  return result;
}

#include "ui/common/util/ltlabels.h"

#include <cstring>
#include <memory>
#include <vector>

#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/plothint.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/plothints.h"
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
#include "ui/common/util/ruletypes.h"
#include "ui/common/util/texthelpers.h"

namespace {

constexpr int kLabelTextSize = 4096;

std::string trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  return s.substr(a, b - a);
}

// Removes the first occurrence; true when there was one.
bool takeout(std::string& text, const std::string& part) {
  if (part.empty()) return false;
  const size_t at = text.find(part);
  if (at == std::string::npos) return false;
  text.erase(at, part.size());
  return true;
}

int itemcode(const zitem* item) {
  return item != nullptr && item->type >= 1 && item->type <= 13 ? static_cast<const zitemhdr*>(item)->typecode : 0;
}

}  // namespace

std::string GetSpecialRuleLabelText(zdoc_tag* doc, CKMView* view, int code) {
  if (code < 40 || code > 80 || doc == nullptr) return "";
  zruletexts texts;
  igetruledata(doc, view != nullptr ? view->GetZView() : nullptr, code, &texts);
  clearmsg();
  return qb::toutf8(texts.label);
}

bool NewLabelText(const std::string& text, const std::string& oldname, const std::string& oldspecial,
                  const std::string& newname, const std::string& newspecial, std::string* out) {
  if (text.empty()) return false;
  std::string rest = text;
  const bool hadname = takeout(rest, oldname);
  const bool hadspecial = !rest.empty() && takeout(rest, oldspecial);
  if (!trimmed(rest).empty()) return false;
  std::string result = hadname ? newname : "";
  if (hadspecial) result = result.empty() ? newspecial : result + " " + newspecial;
  if (result.empty()) result = newname;
  if (out != nullptr) *out = result;
  return true;
}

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
    igetoverlaysused(doc, view->GetZView(), table.get());
    bool shownchanged = false;
    for (const zselitemref* label = near; label != nullptr; label = label->next) {
      char reference[300] = {};
      int length = 0;
      igetlabeltext(label, reference, text.data(), &length, kLabelTextSize);
      if (length <= 0) continue;
      const std::string current = qb::toutf8(std::string(text.data(), static_cast<size_t>(length)));
      std::string oldn = oldname, olds = oldspecial;
      if (oldn.empty() && olds.empty()) {
        const int code = itemcode(item);
        zdoc_tag* owner = FindRuleTypeDocument(doc, view->GetZView(), code, "");
        if (owner == nullptr) owner = doc;
        oldn = GetRuleTypeName(owner, view->GetZView(), code);
        olds = GetSpecialRuleLabelText(owner, view, code);
      }
      std::string replacement;
      if (!NewLabelText(current, oldn, olds, newname, newspecial, &replacement)) continue;
      if (origin != nullptr && result == kLabelsDone) result = kLabelsLayoutEmptied;
      const int layer = layerofsection(doc, label->env.node);
      if (layer >= 0 && layer < kOverlaySlots && layer <= table->count) {
        if (locked[layer] != 0) {
          result = result == kLabelsLayoutEmptied ? kLabelsBoth : (result == kLabelsBoth ? kLabelsBoth : kLabelsLocked);
          continue;
        }
        if (table->shown[layer] == 0) {
          table->shown[layer] = 1;
          shownchanged = true;
          if (hint != nullptr) hint->GetHintRecord()->redrawall = 1;
        }
      }
      const std::string command =
          std::string("CHA ") + reference + " LEVEL 0 TO TEXT " + QuoteText(qb::fromutf8(replacement), '"');
      CGeometryMgr* geometry = view->GetGeometryMgr();
      if (firstpass) {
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
    if (shownchanged) isetoverlaysused(doc, view->GetZView(), table.get());
    clearmsg();
  }
  idelselitemlst(&labels);
  return result;
}

// A design reaches its sheet layout only through a manufacturing view of
// that layout; the program has no such views yet, so no layout label can
// be concerned.
bool LayoutLabelsNeedUpdate(CKMView* view) {
  (void)view;
  return false;
}

int UpdateLineTypeLabels(CKMView* view, const zselection* selection, int newcode, const std::string& oldspecial,
                         const std::string& oldname, CKMPlotHint* hint) {
  if (view == nullptr || view->GetZDoc() == nullptr) return kLabelsDone;
  zdoc_tag* doc = view->GetZDoc();
  const std::string newspecial = GetSpecialRuleLabelText(doc, view, newcode);
  const std::string newname = GetRuleTypeName(doc, view->GetZView(), newcode);
  zitem* items = nullptr;
  igetselitems(doc, view->GetZView(), selection, &items);
  clearmsg();
  const int result =
      UpdateLabelsNearItems(doc, view, nullptr, items, oldname, oldspecial, newname, newspecial, hint, true);
  idelitemlist(&items);
  clearmsg();
  return result;
}

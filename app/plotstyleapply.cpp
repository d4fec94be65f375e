// The plotting style table handed to the core as its pen maps, so that a
// style chosen by name anywhere (view style dialog, print dialog) exists in
// the core, and the open design views drawn with the new pens.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/cadview.h"
#include "app/designwindow.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/plotstyleapply.h"
#include "core/lang/message.h"
#include "core/model/view.h"
#include "core/style/plotstyles.h"
#include "defaults/catalogue/plotstyles.h"
#include "iface/plotstyles.h"
#include "iface/viewsettings.h"
#include "platform/base/codepage.h"

namespace {

// The names of the pen maps the table handed over: only those are ours to
// delete again (a design's own STYLE commands make pen maps too).
std::set<std::string>& handedover() {
  static std::set<std::string> names;
  return names;
}

std::string penmapname(const zplotstyle* s) { return std::string(s->name, strnlen(s->name, sizeof s->name)); }

// Every open design view as its core document and view.
std::vector<std::pair<zdoc_tag*, zview_tag*>> openviews() {
  std::vector<std::pair<zdoc_tag*, zview_tag*>> out;
  if (CKMApp* app = GetKMApp())
    for (const auto& window : app->OpenWindows())
      if (window != nullptr && window->View() != nullptr && window->View()->GetZDoc() != nullptr)
        out.emplace_back(window->View()->GetZDoc(), window->View()->GetZView());
  return out;
}

void redrawviews() {
  if (CKMApp* app = GetKMApp())
    for (const auto& window : app->OpenWindows())
      if (window != nullptr && window->View() != nullptr) window->View()->Invalidate(true);
}

}  // namespace

// A plot style row as a pen map: one entry per line type group, by its rule
// type number, with the group's pen colour number, line style, width
// (the width code is four times the width in points) and tool.
zplotstyle* PlotStyleRowToPenMap(CTableData* row) {
  if (row == nullptr) return nullptr;
  const std::string name = qb::fromutf8(CPlottingStyleTable::GetStyleName(row));
  if (name.empty() || name.size() >= static_cast<size_t>(kStyleNameSize)) return nullptr;
  zplotstyle* map = nullptr;
  inewplotstyle(name.c_str(), &map);
  clearmsg();
  if (map == nullptr) return nullptr;
  for (CDefault* child : row->Children()) {
    auto* group = dynamic_cast<CPlottingStyleLineType*>(child);
    if (group == nullptr) continue;
    group->ReadLineAttr();
    const int code = group->GetInt("LineTypeID");
    const int pen = group->GetInt("PenNum");
    const int style = group->GetInt("StyleNum");
    const int width = group->GetInt("PenWidth");
    const int tool = group->GetInt("ToolNum");
    // Values a damaged file gives that no pen value can hold are left out.
    if (code < 0 || code > 272 || pen < 0 || pen > 99 || style < 0 || style > 300) continue;
    iaddpensel(map, nullptr, code, pen, style, 0, 0);
    clearmsg();
    zstyleentry* last = map->entries;
    while (last != nullptr && last->next != nullptr) last = last->next;
    if (last != nullptr) {
      last->width = width > 0 && width <= 400 ? width / 4.0f * 25.4f / 72.0f : 0.0f;
      last->tool = static_cast<int16_t>(tool > 0 && tool < 32767 ? tool : kNoTool);
    }
  }
  return map;
}

void CKMApp::ApplyPlottingStyles(CPlottingStyleTable* merged) {
  if (merged == nullptr) return;
  const auto views = openviews();
  std::set<std::string> names;
  zplotstyle* current = nullptr;
  const std::string currentname = qb::fromutf8(GetPlottingStyleTable()->GetCurrentStyleName());
  for (CDefault* child : merged->Children()) {
    auto* row = dynamic_cast<CTableData*>(child);
    zplotstyle* map = PlotStyleRowToPenMap(row);
    if (map == nullptr) continue;
    const std::string name = penmapname(map);
    if (!names.insert(name).second) {
      // The first row of a name holds (a user style of a system style's
      // name is never found by it either).
      ideletepenmap(&map);
      continue;
    }
    zplotstyle* old = imergeuserplotstyle(map);
    clearmsg();
    if (old != nullptr) {
      // Views drawing with the replaced map draw with its successor.
      for (const auto& [doc, view] : views) icheckplotstyledocdelete(doc, view, old, map);
      clearmsg();
      ideletepenmap(&old);
    }
    if (name == currentname) current = map;
  }
  // Maps of styles that were handed over before and are gone now.
  std::vector<zplotstyle*> stale;
  for (zplotstyle* s = igetallpenmaps(); s != nullptr; s = s->next)
    if (names.count(penmapname(s)) == 0 && handedover().count(penmapname(s)) != 0) stale.push_back(s);
  for (zplotstyle* s : stale) {
    zplotstyle* replacement = current;
    if (replacement == nullptr)
      for (zplotstyle* t = igetallpenmaps(); t != nullptr && replacement == nullptr; t = t->next)
        if (names.count(penmapname(t)) != 0) replacement = t;
    for (const auto& [doc, view] : views) icheckplotstyledocdelete(doc, view, s, replacement);
    ideleteuserplotstyle(&s);
    clearmsg();
  }
  handedover() = names;
  redrawviews();
}

void WithdrawPlottingStyles() {
  // The maps handed over are the program's: they leave the core with it.
  std::vector<zplotstyle*> ours;
  for (zplotstyle* s = igetallpenmaps(); s != nullptr; s = s->next)
    if (handedover().count(penmapname(s)) != 0) ours.push_back(s);
  for (zplotstyle* s : ours) {
    ideleteuserplotstyle(&s);
    clearmsg();
  }
  handedover().clear();
}

void ApplyCurrentStyleToView(CKMView* view) {
  if (view == nullptr) return;
  if (view->GetZDoc() != nullptr) {
    const std::string name = GetPlottingStyleTable()->GetCurrentStyleName();
    isetplotstylebyname(view->GetZDoc(), view->GetZView(), qb::fromutf8(name).c_str());
    clearmsg();
  }
  if (CKMDoc* doc = view->GetDocument()) doc->updateallviews(nullptr);
  else if (view->exists()) view->invalidate(true);
}

/*
 * Turns one click into a self-contained ToolPick: the core finds the item, its texts are formatted
 * while the picked document is current, and the item is copied so that the result outlives the
 * core's own pick record. The small lookups at the end pass a missing view on as null or a default
 * point, so tools can chain them.
 */
#include "tools/toolpick.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/cadview.h"
#include "app/gwnd.h"
#include "app/kmapp.h"
#include "app/msgboxes.h"
#include "app/toolmgr.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemrefs.h"
#include "iface/items.h"
#include "iface/selectionqueries.h"
#include "korvid/context.h"
#include "platform/base/codepage.h"

ToolPick::~ToolPick() { Reset(); }

void ToolPick::Reset() {
  // The pointer is nulled after the delete, so a second Reset, such as the destructor's, frees
  // nothing twice.
  if (copy != nullptr) ideleteitem(&copy);
  copy = nullptr;
  found = snapped = arc = false;
  itemtext.clear();
  pointtext.clear();
  point = CCoord();
  type = 0;
  inoneup = false;
  line = zgeomline{};
  con = zconline{};
}

bool RejectOneUpLine(const ToolPick& pick) {
  if (!pick.found || !pick.inoneup) return false;
  ShowAppMessageBoxById(23043, qb::kBoxOk | qb::kBoxIconWarning, qb::kNoWindow);
  return true;
}

bool PickItem(CCadView* view, CGWnd* window, CCoord world, int pickmode, ToolPick* out) {
  out->Reset();
  // Set before the early exits, so a failed pick still carries the clicked point.
  out->point = world;
  if (view == nullptr || window == nullptr || view->GetZDoc() == nullptr) return false;
  zpickresult pick{};
  CKMApp* app = GetKMApp();
  iprompt_select(&pick, view->GetZDoc(), view->GetZView(), window->GetWndData(), zcoord_tag{world.x, world.y}, 0.0f,
                 GetAppSnapFlags(), app != nullptr ? static_cast<int>(app->GetDrawingFlags()) : 0, pickmode, 1);
  clearmsg();
  if (pick.item == nullptr) {
    clearpickresult(&pick);
    return false;
  }
  // The texts below are formatted with the picked document and view current. The old pair goes
  // back afterwards, so no return may be added in between.
  zdoc_tag* olddoc = getcurdoc();
  zview_tag* oldview = getcurview();
  setcurdoc(view->GetZDoc());
  setcurview(view->GetZView());
  std::vector<char> buffer(4100, '\0');
  int length = 0;
  // The item itself as "(path,number)"; ":" is the working section.
  if (pick.pathlen > 0) appendparenlist(buffer.data(), &length, pick.path, pick.pathlen, getitemnumber(pick.item), 1);
  else appendparenlist(buffer.data(), &length, ":", 1, getitemnumber(pick.item), 1);
  // A length of 0, or of 4096 and more, gives an empty text. Leading blanks go before the
  // conversion to UTF-8.
  auto trimmed = [&](int n) {
    std::string t = n > 0 && n < 4096 ? std::string(buffer.data(), static_cast<size_t>(n)) : std::string();
    t.erase(0, std::min(t.size(), t.find_first_not_of(' ')));
    return qb::toutf8(t);
  };
  out->itemtext = trimmed(length);
  if (pick.snapped != 0) {
    std::fill(buffer.begin(), buffer.end(), '\0');
    length = 0;
    formatitemreftext(buffer.data(), &length, &pick, 1);
    out->pointtext = trimmed(length);
  }
  clearmsg();
  setcurdoc(olddoc);
  setcurview(oldview);
  out->found = true;
  // Judged by the text, not by the core's flag: a snap whose text came out empty counts as none
  // and leaves the click as the point.
  out->snapped = !out->pointtext.empty();
  if (out->snapped) out->point = CCoord(pick.point.x, pick.point.y);
  out->type = pick.item->type;
  out->inoneup = pick.env.depth > 0;
  // A radius of 0 still makes an arc; a straight line carries a negative one.
  out->arc = out->type == ITEM_LINE && pick.line.radius >= 0.0f;
  out->line = pick.line;
  if (out->type == ITEM_CONLINE) out->con = conlineofitem(ascon(pick.item));
  icopyitem(pick.item, &out->copy);
  clearpickresult(&pick);
  return true;
}

// 2.5 prints as "2.500000" and ends as "2.5"; 10 goes through "10." to "10", the decimal point
// keeping its own zero from being stripped. -0.0000001 becomes "-0" and then "0".
std::string ValueText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  std::string t = text;
  while (!t.empty() && t.back() == '0') t.pop_back();
  if (!t.empty() && t.back() == '.') t.pop_back();
  if (t == "-0") t = "0";
  return t;
}

CGeometryMgr* GeometryOf(CCadView* view) {
  CKMView* k = view != nullptr ? view->GetView() : nullptr;
  return k != nullptr ? k->GetGeometryMgr() : nullptr;
}

CCoord CorePointOf(CCadView* view) {
  if (view == nullptr) return CCoord();
  int failed = 0;
  const float u = view->GetUnitScale();
  return CCoord(view->EvaluateReal("#x", &failed) * u, view->EvaluateReal("#y", &failed) * u);
}

CToolMgr* ToolMgrOf(CCadView* view) {
  CKMView* k = view != nullptr ? view->GetView() : nullptr;
  return k != nullptr ? k->GetToolMgr() : nullptr;
}

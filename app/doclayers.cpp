// The layers of a design seen from its view: making sure a tool draws on a
// layer of a kind it may draw on, keeping the drawing position across a
// stay on a diagram or output layer, and adding layers to print items.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/appservices.h"
#include "app/cadview.h"
#include "app/kmdoc.h"
#include "app/mainframe.h"
#include "app/stagebar.h"
#include "app/msgboxes.h"
#include "core/func/docvars.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "iface/docvars.h"
#include "iface/expressions.h"
#include "iface/mfgtooling.h"
#include "iface/overlays.h"
#include "iface/printgraphics.h"
#include "iface/viewsettings.h"
#include "platform/base/codepage.h"
#include "platform/base/winstyles.h"
#include "ui/props/createovldlg.h"
#include "ui/props/currentlayer.h"
#include "ui/props/layernames.h"
#include "ui/props/propertiesovldlg.h"

namespace {

constexpr int kDiagramLayer = 11;
constexpr int kOutputLayer = 13;
constexpr int kBaseDieLayer = 9;

// The string of each layer kind's default name; 0 for kinds without one.
uint32_t layerkindstring(int kind) {
  static const uint32_t ids[] = {22128, 22129, 22130, 22131, 22132, 22133, 22134, 22135, 22136,
                                 22137, 22138, 22222, 22924, 24248, 24448, 24449, 24470, 24540,
                                 24542, 24684, 24685, 24686, 18595, 18596, 28155, 28156};
  if (kind >= 0 && kind < static_cast<int>(sizeof ids / sizeof ids[0])) return ids[kind];
  return kind == 99 ? 18387 : 0;
}

std::string loadstring(uint32_t id) { return CCadApp::LoadResString(id); }

bool haskind(const int* kinds, int count, int kind) {
  for (int i = 0; i < count; ++i)
    if (kinds[i] == kind) return true;
  return false;
}

int roundedcurol(zdoc_tag* doc) {
  float curol = 0.0f;
  if (icheckvarexists(doc, "CUROL") == 0 || igetirealvar(doc, "CUROL", &curol) == 0) {
    clearmsg();
    return 0;
  }
  return static_cast<int>(curol + 0.5f);
}

bool ask(const std::string& question) {
  return ShowAppMessageBox(question, qb::kBoxYesNo | qb::kBoxIconQuestion, qb::kNoWindow) == qb::kAnswerYes;
}

std::string withtypename(uint32_t textid, uint32_t typenameid) {
  const std::string format = loadstring(textid);
  const std::string type = loadstring(typenameid);
  const size_t at = format.find("%s");
  return at == std::string::npos ? format : format.substr(0, at) + type + format.substr(at + 2);
}

// The list text with " <layer>" appended, unless it would no longer fit:
// a cut number would name another layer.
void appendlayer(zprintitem* item, int index) {
  char* text = item->overlay;
  size_t length = strnlen(text, sizeof item->overlay);
  if (length == sizeof item->overlay) return;
  while (length > 0 && text[length - 1] == ' ') --length;
  char tail[16];
  const int w = std::snprintf(tail, sizeof tail, " %d", index + 1);
  if (length + static_cast<size_t>(w) > sizeof item->overlay - 1) return;
  std::memcpy(text + length, tail, static_cast<size_t>(w) + 1);
}

}  // namespace

void CKMView::SwitchToLayer(int layer) {
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr) return;
  isetirealvar(doc, "CUROL", static_cast<float>(layer));
  doc->curoneup = static_cast<int16_t>(layer);
  if (CKMDoc* owner = GetDocument()) owner->SetCurrentLayer(layer);
  clearmsg();
}

bool CKMView::EnsureLayerKind(const int* kinds, int count, int nameid, int typenameid) {
  zdoc_tag* doc = GetZDoc();
  zview_tag* view = GetZView();
  if (doc == nullptr || kinds == nullptr || count <= 0) return false;
  int order[kOverlaySlots + 1] = {};
  const int last = igetoverlayorder(doc, order);
  auto table = std::make_unique<zoverlayuse>();
  igetoverlaysused(doc, view, table.get());
  if (last < table->count) {
    // A layer the order cannot place (a design without its base section):
    // the layers in their numbers' order.
    for (int n = 0; n <= table->count && n < kOverlaySlots; ++n) order[n] = n;
  }
  const int current = roundedcurol(doc);
  const int currentkind = current >= 0 && current <= table->count ? table->kinds[current] : -1;
  if (currentkind == kDiagramLayer) return true;
  int found = -1;
  for (int p = 0; p <= table->count && p < kOverlaySlots; ++p) {
    const int layer = order[p];
    if (layer >= 0 && layer <= table->count && haskind(kinds, count, table->kinds[layer])) found = p;
  }
  const bool matches = haskind(kinds, count, currentkind);
  if (found < 0) {
    if (typenameid != 0 && !ask(withtypename(24453, static_cast<uint32_t>(typenameid)))) return false;
    std::string name = nameid != 0                                            ? loadstring(static_cast<uint32_t>(nameid))
                       : kinds[0] == kBaseDieLayer && igetcountertype(doc) == 1 ? loadstring(23762)
                                                                                : loadstring(layerkindstring(kinds[0]));
    clearmsg();
    // Numbered above the highest of the same name, as a layer the user
    // names gets; a name the layers cannot take is left as it is.
    MakeUniqueLayerName(*table, name);
    const int made = icreateoverlay(doc, view, qb::fromutf8(name).c_str(), kinds[0], 1);
    if (made < 0) {
      clearmsg();
      ShowAppMessageBox(loadstring(18389), qb::kBoxOk | qb::kBoxIconWarning, qb::kNoWindow);
      return false;
    }
    SwitchToLayer(made);
    OnLayerSwitch(current, made);
    AddLayerToPrintItems(made);
    RefreshLayerButton();
    return true;
  }
  if (!matches) {
    if (typenameid != 0 && !ask(withtypename(24454, static_cast<uint32_t>(typenameid)))) return false;
    const int layer = order[found];
    SwitchToLayer(layer);
    table->shown[layer] = 1;
    isetoverlaysused(doc, view, table.get());
    clearmsg();
    RefreshLayerButton();
  }
  return true;
}

void CKMView::RefreshLayerButton() {
  // The tool goes on in the layer it asked for: the stage bar names it.
  if (CMainFrame* frame = GetMainFrame())
    if (CStageBar* bar = frame->GetStageBar(); bar != nullptr && bar->View() == this) bar->UpdateLayerButton();
}

void CKMView::OnLayerSwitch(int oldlayer, int newlayer) {
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr || doc->docmode == 3 || doc->docmode == 6) return;
  oldlayer = oldlayer < 0 ? 0 : oldlayer;
  newlayer = newlayer < 0 ? 0 : newlayer;
  if (oldlayer == newlayer) return;
  auto table = std::make_unique<zoverlayuse>();
  igetoverlaysused(doc, GetZView(), table.get());
  clearmsg();
  const int highest = table->count < 0 ? 0 : (table->count > kOverlaySlots - 1 ? kOverlaySlots - 1 : table->count);
  const int oldkind = table->kinds[oldlayer > highest ? highest : oldlayer];
  const int newkind = table->kinds[newlayer > highest ? highest : newlayer];
  const bool wasaside = oldkind == kDiagramLayer || oldkind == kOutputLayer;
  const bool isaside = newkind == kDiagramLayer || newkind == kOutputLayer;
  if (wasaside && !isaside) {
    const CCoord now = GetCursorPoint();
    if (std::hypot(now.x - layerpoint_.x, now.y - layerpoint_.y) <= 0.005f) return;
    char anchor[512] = {};
    std::string command;
    if (igetautoanchor(doc, GetZView(), nullptr, 0, nullptr, layerpoint_.ToCore(), anchor, 0) == 1 &&
        anchor[0] != '\0') {
      command = std::string("MOVE TO ") + anchor;
    } else {
      const float unit = GetUnitScale();
      char text[128];
      std::snprintf(text, sizeof text, "MOVE TO %f,%f", layerpoint_.x / unit, layerpoint_.y / unit);
      command = text;
    }
    clearmsg();
    int failed = 0;
    Execute(command, false, false, &failed, true);
    // The tool starts again from the position it is back at.
    SelectTool(GetCurrentToolId());
  } else if (!wasaside && isaside) {
    layerpoint_ = GetCursorPoint();
  }
}

void CKMView::AddLayerToPrintItems(int index) {
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr) return;
  zprintitem* items = nullptr;
  igetprintitems(doc, &items);
  if (items == nullptr) {
    clearmsg();
    return;
  }
  for (zprintitem* p = items; p != nullptr; p = p->next) appendlayer(p, index);
  isetprintitems(doc, items);
  idelpritem(&items);
  clearmsg();
}

void CKMView::AddLayerToCurrentPrintItem(int index) {
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr) return;
  zprintitem* items = nullptr;
  igetprintitems(doc, &items);
  zprintitem* current = items != nullptr ? ifindprintitemid(items, igetcurrentprintitemid(doc)) : nullptr;
  if (current != nullptr) {
    appendlayer(current, index);
    isetprintitems(doc, items);
  }
  idelpritem(&items);
  clearmsg();
}

namespace {

int runcreatelayer(CKMView* view, CCreateOvlDlg& dialog) {
  const int answer = dialog.domodal(nullptr);
  // The stage bar names the layers in use again, whatever the answer.
  if (CMainFrame* frame = view->GetMainFrame())
    if (CStageBar* bar = frame->GetStageBar(); bar != nullptr && bar->View() == view) bar->UpdateLayerButton();
  if (answer == qb::kAnswerOk) view->DocumentChanged(nullptr);
  return answer;
}

}  // namespace

int CKMView::CreateLayer(int x, int y, int mode) {
  CCreateOvlDlg dialog(this, x, y, nullptr, nullptr);
  dialog.SetMode(mode);
  if (mode == 3) dialog.SetLineType(CurrentLineType(this));
  return runcreatelayer(this, dialog);
}

int CKMView::CreateLayer(int x, int y, const int* classes, int count) {
  CCreateOvlDlg dialog(this, x, y, nullptr, nullptr);
  dialog.SetMode(4);
  dialog.SetClasses(classes, count);
  return runcreatelayer(this, dialog);
}

int CKMView::LayerProperties() {
  CPropertiesOvlDlg dialog(this);
  return dialog.domodal(nullptr);
}

/*
 * Keeps a view's current layer and the application's current line type in step. Switching layers
 * files the type in use under the class of the layer being left, then swaps it for one the new
 * layer's class takes. The checks for drawing and recolouring go the other way: they start from a
 * line type and ask whether the layers concerned take it. LineTypeForLayerClass decides in both
 * directions, fed with the two types the document remembers.
 */
#include "ui/props/currentlayer.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "app/appservices.h"
#include "app/cadview.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/mainframe.h"
#include "app/stagebar.h"
#include "app/toolmgr.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "iface/docvars.h"
#include "iface/filtertext.h"
#include "iface/mfgtooling.h"
#include "iface/overlays.h"
#include "iface/selectionqueries.h"
#include "iface/selectionrecords.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "ui/common/util/mfglayers.h"
#include "ui/common/util/ruletypes.h"
#include "ui/props/layerclasses.h"
#include "ui/props/layerwarningdlg.h"

namespace {

bool isdesignview(CKMView* view) { return view != nullptr && !view->Is3DView() && view->GetZDoc() != nullptr; }

bool isdesignclass(int c) { return c == 0 || c == 1 || c == 2 || c == 19; }

// The count itself is still a valid index: with count 5, layer 5 reads kinds[5] and layer 6 gives
// 0. As 0 is a design class, a layer the table does not reach is handled like a design layer.
int layerclass(const zoverlayuse& table, int layer) {
  return layer >= 0 && layer < kOverlaySlots && layer <= table.count ? table.kinds[layer] : 0;
}

LayerLineTypes remembered(CKMView* view) {
  LayerLineTypes types;
  if (CKMDoc* doc = view != nullptr ? view->GetDocument() : nullptr) {
    types.design = doc->remembereddesigntype;
    types.counter = doc->rememberedcountertype;
  }
  return types;
}

// The line type drawn on a design or counter-plate layer is the one the
// document comes back to on that kind of layer.
void remember(CKMView* view, int layerclass, int linetype) {
  CKMDoc* doc = view != nullptr ? view->GetDocument() : nullptr;
  if (doc == nullptr) return;
  // A type is remembered only if the layer's own class takes it, so one drawn there in spite of a
  // warning is not what the layer comes back to. Design layers also leave out 0, 14 and 207 to
  // 210.
  int flags[kLayerClassCount];
  GetLayerClassesForLineType(linetype, flags, 1);
  // Types up to 300 store an empty rule name, so that type and name change together.
  const std::string rule = linetype > 300 ? GetRuleTypeName(view->GetZDoc(), view->GetZView(), linetype) : "";
  if (isdesignclass(layerclass) && flags[layerclass] != 0 && linetype != 0 && linetype != 14 &&
      !(linetype >= 207 && linetype <= 210)) {
    doc->remembereddesigntype = linetype;
    doc->remembereddesignrule = rule;
  } else if (layerclass == 9 && flags[9] != 0) {
    doc->rememberedcountertype = linetype;
    doc->rememberedcounterrule = rule;
  }
}

int currentlayernumber(CKMView* view) {
  zdoc_tag* doc = view->GetZDoc();
  return doc != nullptr ? doc->curoneup : 0;
}

// The stage bar of the view's frame while it shows this view; a bar
// showing another window's design keeps its own.
CStageBar* stagebarof(CKMView* view) {
  CMainFrame* frame = view != nullptr ? view->GetMainFrame() : nullptr;
  CStageBar* bar = frame != nullptr ? frame->GetStageBar() : nullptr;
  return bar != nullptr && bar->View() == view ? bar : nullptr;
}

}  // namespace

int CurrentLineType(CKMView* view) {
  (void)view;
  // The last argument of TransferLineTypeAndPointage is the direction: 1 reads the application's
  // pair into the variables, 0 writes it back. Without an application the answer is 1.
  int32_t linetype = 1, pointage = 0;
  if (CCadApp* app = GetCadApp()) app->TransferLineTypeAndPointage(&linetype, &pointage, 1);
  return linetype;
}

void SetCurrentLineType(CKMView* view, int linetype) {
  if (view == nullptr) return;
  // The stage bar showing this view takes the type, so that its list shows
  // what new lines are drawn with.
  if (stagebarof(view) != nullptr) {
    view->GetMainFrame()->ApplyTypeToView(view, linetype);
    // Read back to see whether the frame took the type; if it did not, the pair is written
    // directly below.
    if (CurrentLineType(view) == linetype) return;
  }
  CCadApp* app = GetCadApp();
  if (app == nullptr) return;
  // Both values travel together, so the pointage is read first and goes back unchanged.
  int32_t type = 1, pointage = 0;
  app->TransferLineTypeAndPointage(&type, &pointage, 1);
  type = linetype;
  app->TransferLineTypeAndPointage(&type, &pointage, 0);
}

void SetCurrentLayer(CKMView* view, int layer, int adjust) {
  if (view == nullptr || view->GetZDoc() == nullptr) return;
  zdoc_tag* doc = view->GetZDoc();
  auto table = std::make_unique<zoverlayuse>();
  const bool design = isdesignview(view) && adjust != 0;
  if (design) {
    // The table and the old line type are taken before the switch, because remember files the type
    // under the class of the layer that is still current.
    igetoverlaysused(doc, view->GetZView(), table.get());
    clearmsg();
    remember(view, layerclass(*table, currentlayernumber(view)), CurrentLineType(view));
  }
  SetCurrentLayerVar(doc, layer);
  if (CKMDoc* owner = view->GetDocument()) owner->SetCurrentLayer(layer);
  if (!design) return;
  const LayerLineTypes types = remembered(view);
  const int current = CurrentLineType(view);
  const int t = LineTypeForLayerClass(doc, &types, current, layerclass(*table, layer), 1);
  if (t != current) SetCurrentLineType(view, t);
}

std::string GetLineTypeDisplayName(CKMView* view, int linetype) {
  // Above 300 the answer depends on the current layer's class and not on the number: on a design
  // layer 301 and 350 give the same remembered rule name.
  if (linetype > 300) {
    CKMDoc* doc = view != nullptr ? view->GetDocument() : nullptr;
    if (doc == nullptr || view->GetZDoc() == nullptr) return "";
    auto table = std::make_unique<zoverlayuse>();
    igetoverlaysused(view->GetZDoc(), view->GetZView(), table.get());
    clearmsg();
    const int c = layerclass(*table, currentlayernumber(view));
    if (isdesignclass(c)) return doc->remembereddesignrule;
    if (c == 9) return doc->rememberedcounterrule;
    return "";
  }
  // A negative code would land below the name strings, -1 at 31999; type 2 reads string 32002.
  if (linetype < 0) return "";
  return std::string(qb::res::string(static_cast<uint32_t>(32000 + linetype)));
}

bool CheckCurrentLayerForLineType(CKMView* view, int linetype, int allowchange) {
  CKMApp* app = GetKMApp();
  if (view == nullptr || view->GetZDoc() == nullptr || app == nullptr || !app->LayerWarningOn()) return true;
  zdoc_tag* doc = view->GetZDoc();
  auto table = std::make_unique<zoverlayuse>();
  igetoverlaysused(doc, view->GetZView(), table.get());
  clearmsg();
  const int c = currentlayernumber(view);
  // Existing lines of the type are enough to accept it, whatever the class says. Otherwise the
  // class is asked, and getting the same type back from LineTypeForLayerClass means that it is
  // taken.
  const int holds = iCheckLayerHasLinetype(doc, static_cast<int16_t>(c), linetype);
  clearmsg();
  if (holds != 0) return true;
  const LayerLineTypes types = remembered(view);
  const int s = LineTypeForLayerClass(doc, &types, linetype, layerclass(*table, c), 0);
  if (s == linetype) return true;
  // "不再发出警告" counts however the warning ended, and after whatever its
  // choice led to.
  bool nomore = false;
  bool result = true;
  bool choose = true;
  if (!app->DirectLayerChoice()) {
    // s is the type offered in exchange, and -1 stands for no offer. After OK, choice 1 goes on
    // with layer and type as they are, 2 switches to s, and another choice leads to the layer
    // dialog.
    CLayerWarningDlg warning(view, linetype, allowchange != 0 ? s : -1);
    const int answer = warning.domodal(nullptr);
    nomore = warning.NoMoreWarnings();
    if (answer != qb::kAnswerOk) {
      result = false;
      choose = false;
    } else if (warning.Choice() == 1) {
      choose = false;
    } else if (warning.Choice() == 2) {
      SetCurrentLineType(view, s);
      choose = false;
    }
  }
  if (choose) {
    CLayerSelectDlg select(view);
    select.SetAutomatic(app->DirectLayerChoice());
    if (select.domodal(nullptr) == qb::kAnswerOk) {
      view->DocumentChanged(nullptr);
      if (CStageBar* bar = stagebarof(view)) bar->UpdateLayerButton();
    } else {
      result = false;
    }
  }
  if (nomore) {
    app->SetLayerWarningOn(false);
    return true;
  }
  return result;
}

bool CheckLayerForToolCommand(CKMView* view, int id) {
  auto in = [id](int a, int b) { return id >= a && id <= b; };
  const bool drawing =
      in(25528, 25536) || in(25538, 25540) || id == 25696 || id == 25697 || in(25816, 25819);
  if (!drawing || !isdesignview(view)) return true;
  if (CheckCurrentLayerForLineType(view, CurrentLineType(view), 1)) return true;
  // The tool that stays starts afresh, as after any refused tool command.
  if (CToolMgr* tools = view->GetToolMgr(); tools != nullptr && tools->GetCurrentTool() != nullptr)
    view->SelectTool(view->GetCurrentToolId());
  return false;
}

bool SelectionLayersAcceptLineType(CKMView* view, int linetype) {
  CKMApp* app = GetKMApp();
  if (app != nullptr && !app->LayerWarningOn()) return true;
  if (!isdesignview(view)) return true;
  zdoc_tag* doc = view->GetZDoc();
  auto table = std::make_unique<zoverlayuse>();
  igetoverlaysused(doc, view->GetZView(), table.get());
  uint8_t inselection[kLayerFlags] = {};
  iGetOverlaysInSel(doc, view->GetZView(), view->GetViewSelection()->Record(), inselection);
  clearmsg();
  const LayerLineTypes types = remembered(view);
  // The first layer that refuses settles the answer; with no flag set there is nothing to refuse
  // and the result is true.
  for (int n = 0; n < kLayerFlags && n <= table->count; ++n) {
    if (inselection[n] == 0) continue;
    const int holds = iCheckLayerHasLinetype(doc, static_cast<int16_t>(n), linetype);
    clearmsg();
    if (holds == 0 && LineTypeForLayerClass(doc, &types, linetype, table->kinds[n], 0) != linetype) return false;
  }
  return true;
}

void RebuildDisplayFilter(zdoc_tag* doc, zview_tag* view, const zoverlayuse* layers) {
  if (doc == nullptr || view == nullptr) return;
  auto attrs = std::make_unique<zattrsrecord>();
  // igetattrsused fills the keyword flags and itextseldata the text; isetseldata builds the view's
  // filter from both, so it has to come last.
  zselkeywords keywords{};
  igetattrsused(doc, view, layers, 0xFFE0, attrs.get(), keywords.kindflags);
  char text[kFilterTextSize] = {};
  itextseldata(doc, view, nullptr, text);
  isetseldata(doc, view, &keywords, nullptr, text, &view->viewfilter, 1);
  clearmsg();
}

// The right button of a view, the pick under the cursor that its menus
// act on, the background colours of the menu, and the update handlers of
// the tool and tool-bar command ranges.
#include <cstring>
#include <string>
#include <vector>

#include "app/cadview.h"
#include "app/closeups.h"
#include "app/designwindow.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/mainframe.h"
#include "app/plothint.h"
#include "app/stage.h"
#include "app/toolmgr.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemrefs.h"
#include "core/model/view.h"
#include "iface/display3d.h"
#include "iface/editing.h"
#include "iface/fold3d.h"
#include "iface/select3d.h"
#include "iface/state3d.h"
#include "iface/ruletypes.h"
#include "iface/selectionqueries.h"
#include "iface/viewsettings.h"
#include "platform/base/resources.h"
#include "platform/qt/menus.h"
#include "tools/selecttoolnew.h"

namespace {

// The tools with these two ids handle the right click themselves: ShowContextMenu hands it to
// OnRightClick of the current tool and puts up no menu.
constexpr int kToolPanZoom = 25866;
constexpr int kToolViewAngle = 25574;
// Has bits above the 24 of a real colour, so it can't equal one of the table's colours.
// ApplyBackgroundColor turns it into white for the core.
constexpr qb::colorref kNoColour = 0xFFFFFFFF;

// Index 0 stands for no colour.
qb::colorref backgroundof(int index) {
  static const qb::colorref kColours[] = {kNoColour, 0x000000, 0x7F7F7F, 0xBFBFBF, 0xFFFFFF};
  // A negative index or one above 4 gives kNoColour instead of reading outside the five entries.
  return index >= 0 && index <= 4 ? kColours[index] : kNoColour;
}

// The colour index a background command sets.
int indexofcommand(uint32_t id) {
  // The ids don't run in index order: 28382 gives 4, while 28383 gives 1. A foreign id gives 0,
  // which OnBackgroundCommand takes as nothing to do.
  switch (id) {
    case 28383: return 1;
    case 28384: return 2;
    case 28385: return 3;
    case 28382: return 4;
    default: return 0;
  }
}

// An id the menu lacks is skipped, so the same calls can serve menus with different items.
void checkitem(std::vector<qb::menuitem>& items, uint32_t id, bool on) {
  if (qb::menuitem* m = qb::desk::findmenuitem(items, id)) m->checked = on;
}

void enableitem(std::vector<qb::menuitem>& items, uint32_t id, bool on) {
  if (qb::menuitem* m = qb::desk::findmenuitem(items, id)) m->enabled = on;
}

// The 3D display words of the core view, as the menu and the tool states
// read them.
struct DisplayWords3D {
  // Filled by position in displaywords3d: w[0] is the render style, w[1] to w[5] are read as
  // switches, and w[8] equal to 1 sets backgroundflag.
  int16_t w[10] = {};
  int field = 0;
  bool backgroundflag = false;  // the mode keeps a background
  int background = 0;           // the background mode while it does
};

// Without a document everything stays zero, so callers see no background and don't hold commands
// back on its account.
DisplayWords3D displaywords3d(zdoc_tag* doc, zview_tag* view) {
  DisplayWords3D d;
  if (doc == nullptr) return d;
  // The order of the arguments counts: field sits between w[7] and w[8], and moving it would shift
  // the word that decides backgroundflag.
  iget3DViewMode(doc, view, &d.w[0], &d.w[1], &d.w[2], &d.w[3], &d.w[4], &d.w[5], &d.w[6], &d.w[7], &d.field, &d.w[8],
                 &d.w[9]);
  d.backgroundflag = d.w[8] == 1;
  if (d.backgroundflag) d.background = iGetBackGrdMode(doc);
  clearmsg();
  return d;
}

// The 3D display items of a 3D view's menu: render style, the display
// switches, and the view changes a background holds still.
void prepare3dmenu(std::vector<qb::menuitem>& items, zdoc_tag* doc, zview_tag* view) {
  const DisplayWords3D d = displaywords3d(doc, view);
  // With w[8] at 1 and background mode 2 the view is held; with mode 0 it is not, although the
  // flag is set.
  const bool held = d.backgroundflag && d.background != 0;
  checkitem(items, 27802, d.w[5] != 0);
  enableitem(items, 27802, !held);
  // The position in this table is the value of w[0]: a 2 ticks 27785 and clears the other four. A
  // new style must go in at its own number.
  static const uint32_t kStyles[] = {27772, 27787, 27785, 27786, 26027};
  for (int k = 0; k < 5; ++k) checkitem(items, kStyles[k], d.w[0] == k);
  checkitem(items, 26128, d.w[1] == 1);
  checkitem(items, 26029, d.w[2] == 1);
  checkitem(items, 27773, d.w[3] == 1);
  checkitem(items, 27774, d.w[4] == 1);
  checkitem(items, 27775, iIsBoundingBoxOn(doc) == 1);
  clearmsg();
  if (held)
    for (uint32_t id : {25828u, 27791u, 25866u, 25574u, 25837u, 25838u, 25831u}) enableitem(items, id, false);
}

// Removes the first match of a list and stops there, since the erase invalidates the iterator.
// Each sub-menu passed on the way is searched as a list of its own, so copies in different
// sub-menus can all go.
void removeitem(std::vector<qb::menuitem>& items, uint32_t id) {
  for (auto it = items.begin(); it != items.end(); ++it) {
    if (it->kind != qb::menuitemkind::popup && it->kind != qb::menuitemkind::separator && it->id == id) {
      items.erase(it);
      return;
    }
    removeitem(it->items, id);
  }
}

// The tool-bar table of the commands 28400 to 28404.
constexpr int kToolBarCommandBars[] = {25407, 25401, 25402, 25403, 25404};

// Menu texts take a single ampersand as the mark of the shortcut letter; doubled, it shows as
// itself. "A & B" becomes "A && B".
std::string doubledampersands(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

}  // namespace

int CKMView::ShowContextMenu(CCadView* window, uint32_t flags, int x, int y, int screenx, int screeny) {
  CToolMgr* tools = GetToolMgr();
  CTool* current = tools != nullptr ? tools->GetCurrentTool() : nullptr;
  const int id = GetCurrentToolId();
  if ((id == kToolPanZoom || id == kToolViewAngle) && current != nullptr) {
    current->OnRightClick(window, flags, x, y);
    return 0;
  }
  // The cast also gives null when there is no current tool. In both cases the click only switches
  // to the stage's default tool, and no menu appears.
  auto* select = dynamic_cast<CSelectToolNew*>(current);
  if (select == nullptr) {
    if (CStage* stage = GetStage()) SelectTool(stage->GetDefaultTool());
    return 0;
  }
  if (select->CancelOrHitHandle(window, flags, x, y)) return 0;
  // Must run before the menu is chosen, as it may fill the selection. With a selection the menu is
  // 742 in 3D and 741 in 2D, without one 902 and 769.
  const bool picked = PickAndDelete(window, x, y);
  const uint32_t menuid = picked ? (Is3DView() ? 742 : 741) : (Is3DView() ? 902 : 769);
  const qb::menubar* resource = qb::res::menu(menuid);
  if (resource == nullptr || resource->items.empty()) return 0;
  contextmenu_ = 1;
  // A copy, so the ticks, shortcut texts and removals below last for this one menu and leave the
  // resource as it was.
  std::vector<qb::menuitem> items = resource->items[0].items;
  if (menuid == 769) {
    // The background sub-menu: its positions counted from 1 match the index.
    const int index = GetBackgroundIndex();
    // Index 0 ticks nothing, because the positions start at 1.
    for (qb::menuitem& m : items)
      if (m.kind == qb::menuitemkind::popup)
        for (size_t k = 0; k < m.items.size(); ++k) m.items[k].checked = static_cast<int>(k + 1) == index;
  }
  // The text is cut at its tab first, so a shortcut already there is replaced and not doubled. If
  // two accelerators share a command, the later one in the table shows.
  if (CMainFrame* frame = GetMainFrame())
    for (const qb::desk::accelerator& a : frame->accelerators())
      if (qb::menuitem* m = qb::desk::findmenuitem(items, a.command))
        m->text = MenuTextBeforeTab(m->text) + "\t" + AcceleratorText(a);
  if (!IsPasteAvailable()) removeitem(items, 57637);
  checkitem(items, 26127, highgraphics_);
  if (Is3DView()) prepare3dmenu(items, GetZDoc(), GetZView());
  PrepareContextMenu(items);
  // The choice comes back to be posted: the view handles it as a command
  // once the menu has gone.
  const uint32_t chosen =
      qb::desk::trackpopupmenu(items, qb::kTrackReturnCmd | qb::kTrackRightButton, qb::winpoint{screenx, screeny}, this);
  if (chosen != 0) postmessage(qb::kMsgCommand, chosen, 0);
  return 0;
}

// An existing selection is kept and counts as a hit, wherever the click fell. Otherwise a first
// pick finds what lies under the point, which settles the selection kind, and a second one selects
// it. The coordinates belong to the given window, or to this view if that is null.
bool CKMView::PickAndDelete(CCadView* window, int x, int y) {
  CViewSelection* sel = GetViewSelection();
  if (!sel->IsEmpty()) return true;
  CGWnd* w = window != nullptr ? static_cast<CGWnd*>(window) : this;
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr) return false;
  // The reach is a device length turned into world units, so it stays the same on the screen at
  // any zoom. Point and tolerance must both go through the same window, because a close-up can
  // have its own scale.
  const float tolerance = w->DeviceToWorldLength(GetValue(22039));
  const CCoord at = w->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  CKMApp* app = GetKMApp();
  const int marker = app != nullptr ? static_cast<int>(app->GetDrawingFlags()) : 0;
  zpickresult pick{};
  iprompt_select(&pick, doc, GetZView(), w->GetWndData(), at.ToCore(), tolerance, 0x2FFFE, marker, 0, 0);
  clearmsg();
  if (pick.item == nullptr) {
    clearpickresult(&pick);
    return false;
  }
  // Kinds: 5 a section item, 20 a whole one-up, else 1 by the view's filter.
  static const uint8_t kEveryKind[13] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  const uint8_t* kinds = nullptr;
  // This test comes first, so a section item gets kind 5 even if its depth is above 0.
  if (pick.item->type == ITEM_SECTION) {
    sel->SetKind(5);
  } else if (pick.env.depth > 0) {
    sel->SetKind(kLayoutSelectionKind);
    kinds = kEveryKind;
  } else {
    sel->SetKind(1);
  }
  // The pick may be cleared only here, after the last read of its item and depth; the empty pick
  // above is cleared on its own path.
  clearpickresult(&pick);
  return SelectAtPointEx(at, tolerance, kinds, true, true);
}

// Without a colour the core gets white, 0xFFFFFF, while the close-ups get kNoColour itself.
void CKMView::ApplyBackgroundColor() {
  const qb::colorref c = BackgroundColor();
  isetbackcolor(static_cast<int32_t>(c == kNoColour ? 0xFFFFFF : c));
  for (CZoomWnd* z : closeups_) z->SetBackgroundColor(c);
}

void CKMView::OnBackgroundCommand(uint32_t id) {
  const int index = indexofcommand(id);
  // Without this return a foreign id would set kNoColour and lose the user's background.
  if (index == 0) return;
  SetScreenColour(backgroundof(index));
}

void CKMView::SetScreenColour(qb::colorref colour) {
  // Comes first because ApplyBackgroundColor reads the colour back from the view.
  SetBackgroundColor(colour);
  ApplyBackgroundColor();
  // Every window of every document repaints in its own colour.
  if (CKMApp* app = GetKMApp())
    for (const auto& window : app->OpenWindows())
      if (CKMDoc* doc = window->Document())
        for (qb::desk::View* v : doc->views())
          if (auto* kv = dynamic_cast<CKMView*>(v)) {
            kv->invalidate(true);
            for (CZoomWnd* z : kv->GetCloseUps()) z->invalidate(true);
          }
  // Covers this view and its close-ups even if the loop above didn't reach them, for instance
  // without an application object.
  invalidate(true);
  for (CZoomWnd* z : closeups_) z->invalidate(true);
}

void CKMView::OnUpdateBackgroundCommand(qb::desk::CommandUI& ui) {
  ui.enable(true);
  ui.setcheck(indexofcommand(ui.id()) == GetBackgroundIndex() ? 1 : 0);
}

// The first switch decides by the state of the view and document, the second by the selection. No
// id stands in both, so the second never overrules the first; an id in neither stays enabled.
void CKMView::OnUpdateToolCommand(qb::desk::CommandUI& ui) {
  const int c = static_cast<int>(ui.id());
  ui.setcheck(c == GetCurrentToolId() ? 1 : 0);
  bool enabled = true;
  CViewSelection* sel = GetViewSelection();
  switch (c) {
    case 25521:
      if (Is3DView()) {
        const DisplayWords3D d = displaywords3d(GetZDoc(), GetZView());
        // Background mode 2 still allows this command, unlike the group below: with the flag set
        // and mode 2, 25521 is enabled and 25866 is not.
        enabled = !d.backgroundflag || d.background == 0 || d.background == 2;
      }
      break;
    case 25574: case 25575: case 25828: case 25829: case 25830: case 25831:
    case 25837: case 25838: case 25865: case 25866: case 27792:
      if (Is3DView()) {
        const DisplayWords3D d = displaywords3d(GetZDoc(), GetZView());
        enabled = !d.backgroundflag || d.background == 0;
      }
      break;
    case 25576:
      // No light falls on a wire frame.
      enabled = GetZDoc() == nullptr || displaywords3d(GetZDoc(), GetZView()).w[0] != 1;
      break;
    case 25613:
    case 25614:
      if (Is3DView()) {
        enabled = GetZDoc() != nullptr && iCanMove3dDim(GetZDoc()) != 0;
        clearmsg();
      } else {
        enabled = !sel->IsEmpty() && sel->Kind() == 1 && sel->HasDimensions();
      }
      break;
    case 25801: {
      int records = 0;
      enabled = GetZDoc() != nullptr && igetNumberFrames(GetZDoc(), &records) > 0;
      clearmsg();
      // The replay tool cannot stay current without frames to replay.
      if (!enabled && GetCurrentToolId() == c) {
        CStage* stage = GetStage();
        SelectTool(stage != nullptr ? stage->GetDefaultTool() : 25569);
      }
      break;
    }
    default:
      break;
  }
  switch (c) {
    case 25523: case 25526: case 25527: case 25602: case 25733: case 26521:
      // Kind 5, which PickAndDelete sets for a section item, will do here as well as kind 1; the
      // next group takes kind 1 alone.
      enabled = !sel->IsEmpty() && (sel->Kind() == 1 || sel->Kind() == 5);
      break;
    case 25525: case 25594: case 25595:
      enabled = !sel->IsEmpty() && sel->Kind() == 1;
      break;
    default:
      break;
  }
  ui.enable(enabled);
}

void CKMView::OnUpdateZoomCommand(qb::desk::CommandUI& ui) {
  bool enabled = true;
  if (Is3DView()) {
    const DisplayWords3D d = displaywords3d(GetZDoc(), GetZView());
    enabled = !d.backgroundflag || d.background == 0 || d.background == 2;
  }
  ui.enable(enabled);
}

void CKMView::OnToolBarCommand(uint32_t id) {
  // The range check keeps the table index within 0 to 4: 28402 gives index 2 and so bar 25402.
  if (id < 28400 || id > 28404) return;
  CMainFrame* frame = GetMainFrame();
  if (frame == nullptr) return;
  const int bar = kToolBarCommandBars[id - 28400];
  frame->ShowControlBar(bar, !frame->IsBarVisible(bar));
}

void CKMView::OnUpdateToolBarCommand(qb::desk::CommandUI& ui) {
  const uint32_t id = ui.id();
  if (id < 28400 || id > 28404) return;
  const int bar = kToolBarCommandBars[id - 28400];
  // The id of the bar is also the id of its string, so the menu item carries the bar's own text.
  ui.settext(doubledampersands(std::string(qb::res::string(static_cast<uint32_t>(bar)))));
  CMainFrame* frame = GetMainFrame();
  ui.setcheck(frame != nullptr && frame->IsBarVisible(bar) ? 1 : 0);
  ui.enable(true);
}

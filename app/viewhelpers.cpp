// Helpers of the common view that the commands, the menus and the tools
// use beside the command path: image error texts, the side and grain
// question, the scroll ranges from the plot extent and the adjustments of
// the main frame's menus.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/cadview.h"
#include "ui/common/files/sidegraindlg.h"
#include "ui/common/util/mfglayers.h"
#include "ui/dialogs/smalldialogs.h"
#include "app/kmdoc.h"
#include "app/mainframe.h"
#include "platform/qt/messages.h"
#include "app/closeups.h"
#include "app/splash.h"
#include "core/lang/message.h"
#include "iface/designvars.h"
#include "platform/base/resources.h"
#include "platform/base/codepage.h"
#include "platform/qt/qtdc.h"
#include "iface/viewsettings.h"
#include "iface/selectionrecords.h"
#include "core/model/view.h"
#include "core/style/plotstyles.h"
#include "defaults/catalogue/appgroups.h"
#include "defaults/catalogue/nicks.h"

namespace {

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

// The "%1" of a message text replaced by the name.
std::string insert(std::string text, const std::string& name) {
  // Only the first "%1" is replaced, and a text without one comes back unchanged.
  const size_t at = text.find("%1");
  if (at != std::string::npos) text.replace(at, 2, name);
  return text;
}

}  // namespace

// Codes 5 and 14 have fixed texts and ignore the filename; a code not listed gets the general text
// with the name in it.
std::string ImageErrorText(int code, const std::string& filename) {
  switch (code) {
    case 2: return insert(str(18129), filename);
    case 5: return str(24410);
    case 14: return str(18267);
    default: return insert(str(21784), filename);
  }
}

std::string CKMView::GetSelectionDataText(std::string* penmap, bool window) {
  zdoc_tag* doc = GetZDoc();
  zview_tag* view = GetZView();
  // Zeroed, so the text is empty and terminated even if nothing is written to it.
  char text[kFilterTextSize] = {};
  // The window block is lent out of the filter for the text alone.
  zselblock* const windows = view->viewfilter.windows;
  if (!window) view->viewfilter.windows = nullptr;
  itextseldata(doc, view, nullptr, text);
  // Has to follow the call with no return in between, or the view would lose its window block.
  view->viewfilter.windows = windows;
  clearmsg();
  std::string words = qb::toutf8(text);
  // The display the view adds, in the plot command's own words, so that the
  // command line says what the plot shows.
  const zplotoptions& shown = view->plot.options;
  // The words keep this order, each with its leading blank: allbridges and counteroutline together
  // add " BRI COUNTER".
  if (shown.allbridges != 0) words += " BRI";
  if (shown.arrows != 0) words += " DN";
  if (shown.counteroutline != 0) words += " COUNTER";
  if (penmap != nullptr && doc != nullptr) {
    const zplotstyle* current = igetplotstyle(doc, view);
    // The style is matched by address, not by name, and penmap stays untouched if none matches.
    // The name is read with a length limit because it may fill its array without a closing zero.
    for (const zplotstyle* s = igetallpenmaps(); s != nullptr; s = s->next)
      if (s == current) {
        *penmap = qb::toutf8(std::string(s->name, strnlen(s->name, sizeof s->name)));
        break;
      }
    clearmsg();
  }
  return words;
}

bool CKMView::GetDesignSide() { return coredoc_ != nullptr && iGetDesSide(coredoc_) < 0; }

// Falls back on the frame around this view while no main frame is registered; the result can still
// be null, so callers must test it.
CMainFrame* CKMView::GetMainFrame() const {
  if (CMainFrame* main = CMainFrame::Get()) return main;
  qb::desk::FrameWindow* frame = parentframe();
  auto* child = dynamic_cast<qb::desk::MdiChild*>(frame);
  return child != nullptr ? dynamic_cast<CMainFrame*>(child->mdiframe()) : nullptr;
}

CKMView* CKMView::GetActiveFrameView() {
  CMainFrame* main = CMainFrame::Get();
  return main != nullptr ? main->GetActiveChildView() : nullptr;
}

// If the view itself is hit, the result is true with out and point unchanged, so the caller should
// preset out. A hit on a close-up sets out and converts point to that window's client coordinates.
// A foreign window lying on top gives false.
bool CKMView::WindowAtPoint(CGWnd** out, qb::winpoint* point) {
  if (point == nullptr) return false;
  const qb::winpoint screen = clienttoscreen(*point);
  const qb::windowid under = qb::desk::windowfrompoint(screen);
  if (under == qb::kNoWindow) return false;
  if (under == handle()) return true;
  for (CZoomWnd* z : closeups_)
    if (z != nullptr && z->exists() && z->handle() == under) {
      if (out != nullptr) *out = z;
      *point = z->screentoclient(screen);
      return true;
    }
  return false;
}

// True means that the dialog was shown, even if the user cancelled it. False means there was
// nothing to ask: no document, or grain and side both defined.
bool CKMView::AskSideAndGrain() {
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr) return false;
  if (iIsGrainVarDef(doc) != 0 && iIsSideVarDef(doc) != 0) return false;
  clearmsg();
  // The import's side and grain dialog asks; its OK gives the design both.
  if (AskImportSideGrain(this))
    if (CMainFrame* frame = GetMainFrame()) frame->UpdateSideGrainButtons();
  return true;
}

bool CKMView::UpdateScrollBars() {
  if (!ScrollBarsEnabled() || !DisplaysScrollBars()) return false;
  const qb::winrect client = clientrect();
  const int cw = client.right - client.left, ch = client.bottom - client.top;
  // A fifth of the window keeps showing the plot at either end. With a client width of 1000 and a
  // plot 1500 wide, c is 800 and restw 200, so x runs from -800 to 1300.
  const int c = static_cast<int>(0.8 * cw), d = static_cast<int>(0.8 * ch);
  const int restw = cw - c, resth = ch - d;
  const CFRect plot = GetPlotRect();
  if (plot.IsTiny()) return false;
  const int W = static_cast<int>(WorldToDeviceLength(plot.Width()) + 0.5f);
  const int H = static_cast<int>(WorldToDeviceLength(plot.Height()) + 0.5f);
  const CCoord corner = WorldToDevice(plot.TopLeft());
  // The position is how far the plot's corner lies beyond the window's: a corner at -300 gives
  // 300. The corner can be negative, so lround is used, where adding a half and truncating would
  // round wrongly.
  const int x = -static_cast<int>(std::lround(corner.x)), y = -static_cast<int>(std::lround(corner.y));
  // Both directions are tested before either bar is set, so a position out of range in one leaves
  // both as they were.
  if (x < -c || x > W - restw || y < -d || y > H - resth) return false;
  SetScrollState(0, x, -c, W - restw);
  SetScrollState(1, y, -d, H - resth);
  return true;
}

void CKMView::UpdateFileMenu() {
  CMainFrame* main = GetMainFrame();
  qb::menubar* model = main != nullptr ? main->menumodel() : nullptr;
  CKMDoc* doc = GetDocument();
  if (model == nullptr || doc == nullptr) return;
  for (qb::menuitem& top : model->items) {
    // The menu is found by its text, not its place, so the comparison needs the same string
    // resource that named it.
    if (top.text != str(22789)) continue;
    qb::menuitem* close = qb::desk::findmenuitem(top.items, 57602);
    if (close == nullptr) return;
    const bool saves = qb::desk::findmenuitem(top.items, 57603) != nullptr;
    const std::string before = close->text;
    // The text changes in two cases: kind 4 in a menu with item 57603, and another kind in a menu
    // without it. Otherwise it stays.
    if (saves && doc->GetCoreKind() == 4) close->text = str(23252);
    else if (!saves && doc->GetCoreKind() != 4) close->text = str(22613);
    // An unchanged text spares the redraw of the menu.
    if (close->text != before) main->refreshmenu();
    return;
  }
}

void CKMView::RemoveToolPlaceholders() {
  CMainFrame* main = GetMainFrame();
  qb::menubar* model = main != nullptr ? main->menumodel() : nullptr;
  if (model == nullptr) return;
  // The inner loop repeats until nothing more is removed, so an id that occurs several times goes
  // completely.
  for (uint32_t id = 28405; id <= 28416; ++id)
    while (qb::desk::removemenuitem(*model, id)) {
    }
}

void CKMView::ClearMenuShortcutTexts(const std::vector<qb::desk::accelerator>& table) {
  CMainFrame* main = GetMainFrame();
  qb::menubar* model = main != nullptr ? main->menumodel() : nullptr;
  if (model == nullptr) return;
  // The tab stays at the end with nothing after it: "Text\tKey" becomes "Text\t". Items whose
  // command isn't in the table keep their text.
  for (const qb::desk::accelerator& a : table)
    if (qb::menuitem* item = qb::desk::findmenuitem(model->items, a.command))
      item->text = MenuTextBeforeTab(item->text) + "\t";
}

// Ids count up from 26952 over the listed styles only; hidden and blank ones use none. With the
// second of three hidden, the third gets 26953, so code that turns an id back into a style must
// skip the same entries.
std::vector<qb::menuitem> PenMapMenuItems(const zplotstyle* first, const zplotstyle* current, int lineheight,
                                          int heightlimit) {
  std::vector<qb::menuitem> items;
  int incolumn = 0;
  uint32_t id = 26952;
  for (const zplotstyle* s = first; s != nullptr; s = s->next) {
    if (s->flag != 0) continue;  // hidden
    std::string name(s->name, strnlen(s->name, sizeof s->name));
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    if (name.empty()) continue;
    qb::menuitem item;
    item.text = qb::toutf8(name);
    item.id = id++;
    item.checked = s == current;
    if (item.checked) item.checkstyle = qb::menucheckstyle::checkbox;
    ++incolumn;
    // Each item is reckoned at two line heights. With a line height of 16 and a limit of 480,
    // fifteen items just fit and the 16th gets the break; the count then restarts at 0, so the
    // next break is at the 32nd.
    if (2 * lineheight * incolumn > heightlimit) {
      item.columnbreak = true;
      incolumn = 0;
    }
    items.push_back(std::move(item));
  }
  return items;
}

void CKMView::BuildViewModeMenu(std::vector<qb::menuitem>& parent) {
  // The bottom of the work area of the view's screen bounds a column.
  int limit = 480;
  MonitorInfo info;
  if (GetWindowMonitorInfo(this, &info)) limit = info.work.bottom;
  int32_t width = 0, height = 0;
  qb::desk::QtDC measure(1, 1);
  // A height of 0 would never reach the limit, and the menu would never break into columns.
  if (!measure.textextentutf8("W", &width, &height) || height <= 0) height = 16;
  qb::menuitem popup;
  popup.kind = qb::menuitemkind::popup;
  popup.text = str(22544);
  popup.items = PenMapMenuItems(igetallpenmaps(), igetplotstyle(GetZDoc(), GetZView()), height, limit);
  clearmsg();
  // Goes in front, so the positions of the parent's existing items all move up by one.
  parent.insert(parent.begin(), std::move(popup));
}

// ---------------------------------------------------------------- nick styles

bool ApplyNickStyleByName(const CNickStylesTable& table, const std::string& name, zview_tag* view) {
  if (view == nullptr) return false;
  const auto* style = dynamic_cast<const CNickStyleItem*>(table.FindRow(name));
  // An unknown name returns before anything is touched, and the view keeps its old marks.
  if (style == nullptr) return false;
  znickmarking& marks = view->nickmarks;
  // The symbols read for the old style are not the new style's.
  freebridgemarkdesigns(&marks);
  const std::vector<CNickStyleItemData*> sizes = style->Sizes();
  // Sizes beyond kBridgeMarkStyles are dropped, so count never exceeds the slots.
  const size_t count = std::min<size_t>(sizes.size(), kBridgeMarkStyles);
  marks.count = static_cast<int16_t>(count);
  for (size_t k = 0; k < kBridgeMarkStyles; ++k) {
    zbridgemarkstyle& mark = marks.styles[k];
    // Slots past the count are reset too: a style with two sizes fills slots 0 and 1 and leaves
    // nothing of the old style in the rest.
    mark = zbridgemarkstyle{};
    if (k >= count) continue;
    const CNickStyleItemData* size = sizes[k];
    mark.threshold = size->GetFloat("Size");
    mark.kind = static_cast<int16_t>(size->GetInt("OutputType"));
    mark.tick1 = size->GetFloat("NickStart");
    mark.tick2 = size->GetFloat("NickEnd");
    mark.textsize = size->GetFloat("TextSize");
    mark.lengthfactor = size->GetFloat("LengthFactor");
    mark.lengthaddend = size->GetFloat("SizeFactor");
    const std::string file = qb::fromutf8(size->GetText("WorkspaceName"));
    // A file name too long for the field is cut and still terminated.
    std::snprintf(mark.symbolfile, sizeof mark.symbolfile, "%s", file.c_str());
  }
  return true;
}

// Loads the styles anew at each call; for several views it is cheaper to load one table and use
// the overload above.
bool ApplyNickStyleByName(const std::string& name, zview_tag* view) {
  CNickStylesTable table;
  LoadNickStyles(table);
  return ApplyNickStyleByName(table, name, view);
}

void ApplyStartupNickStyle(const CStartupDefaultPlottingStyle& style, zview_tag* view) {
  if (view == nullptr || !style.GetBool("NickStyle")) return;
  const std::string name = style.GetText("NickStyleName");
  ApplyNickStyleByName(name, view);
  // The lookup uses the name as the table holds it; only the view's own field takes the converted
  // form.
  const std::string core = qb::fromutf8(name);
  std::snprintf(view->nickstylename, sizeof view->nickstylename, "%s", core.c_str());
}

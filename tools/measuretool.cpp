/*
 * Measures what lies under the cursor and shows it as caption and value pairs, or in the second
 * mode lists a rule line's type, pointage, subtype and bridges. Each mouse move picks an item,
 * builds its rows and paints them in a box straight onto the view over a saved background. A click
 * builds rows of the same kind anew and puts them in a pinned window, which a list kept per view
 * owns. Two clicks on points measure the way between them: the first moves the tool from state 0
 * to state 1, the second pins the result and returns it to 0. The rubber band is cut around the
 * box, so it is erased before the box and drawn after it.
 */
#include "tools/measuretool.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "app/appservices.h"
#include "app/msgboxes.h"
#include "app/options.h"
#include "defaults/catalogue/catalogtables.h"
#include "defaults/defaults.h"
#include "app/cadview.h"
#include "app/desview.h"
#include "app/gwnd.h"
#include "app/kmapp.h"
#include "app/mainframe.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/model/item.h"
#include "iface/geometry.h"
#include "iface/items.h"
#include "iface/loops.h"
#include "iface/overlays.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/application.h"
#include "platform/qt/cursors.h"
#include "platform/qt/qtdc.h"
#include "platform/qt/window.h"
#include "tools/dimdraw.h"
#include "tools/toolbarbits.h"
#include "tools/toolpick.h"
#include "ui/common/util/formatting.h"
#include "ui/common/util/ruletypes.h"
#include "ui/common/util/planegeom.h"

namespace {

using toolbarbits::barof;
using toolbarbits::textwidth;

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

// Radians in one degree: dividing an angle by it gives degrees.
constexpr float kDegree = 0.01745329f;
// The limit counts per view and per kind, so one view can hold 100 measure windows and 100
// attribute windows at once.
constexpr int kMaxPinned = 100;
// Runs parallel to kButtonTexts. The first two are the radio buttons of modes 0 and 1, the third
// closes the view's pinned windows and the last finishes the tool; oncommand switches on the same
// numbers.
constexpr uint32_t kButtonIds[4] = {3075, 3056, 3080, 3181};
constexpr uint32_t kButtonTexts[4] = {23418, 23419, 23438, 23482};

// Angles take their decimal places from the application's unit format, or two places when there is
// no application object.
int placesnow() {
  CCadApp* app = GetCadApp();
  return app != nullptr ? app->GetUnitFormat(-1).places : 2;
}

// Owns the dialogs. A closed dialog keeps its slot until a new one replaces it or the view's whole
// entry is erased.
struct pinnedset {
  std::vector<std::unique_ptr<CMeasureDlg>> measures, attributes;
};
std::map<CKMView*, pinnedset>& pinned() {
  static std::map<CKMView*, pinnedset> all;
  return all;
}

// Opens the window in the first free place of the view's list of its kind;
// none when all 100 are taken.
CMeasureDlg* openpinned(CKMView* view, bool attributes, std::unique_ptr<CMeasureDlg> dlg) {
  auto& list = attributes ? pinned()[view].attributes : pinned()[view].measures;
  // Reusing the slot of a closed window keeps the list from growing while windows are opened and
  // closed in turn.
  for (auto& slot : list)
    if (slot == nullptr || slot->Closed()) {
      // This assignment destroys the closed dialog that held the slot, so a pointer kept to it
      // dangles from here on.
      slot = std::move(dlg);
      slot->createmodeless(view);
      return slot.get();
    }
  // With 100 windows open the new dialog is dropped unshown, and leaving the function destroys it.
  if (list.size() >= static_cast<size_t>(kMaxPinned)) return nullptr;
  list.push_back(std::move(dlg));
  list.back()->createmodeless(view);
  return list.back().get();
}

}  // namespace

// ---------------------------------------------------------------- the hover box

qb::winrect MeasureBoxPlace(int x, int y, int width, int height, const qb::winrect& client) {
  // The box starts 10 pixels right of and below the cursor, and each axis flips to the other side
  // on its own. With x 790, width 100 and a client ending at 800, the first try is 800 to 900, so
  // the box goes to 680 to 780.
  qb::winrect r{x + 10, y + 10, x + 10 + width, y + 10 + height};
  if (r.right > client.right) {
    r.left = x - 10 - width;
    r.right = x - 10;
  }
  if (r.bottom > client.bottom) {
    r.top = y - 10 - height;
    r.bottom = y - 10;
  }
  return r;
}

// Returns the band whole, or as the two pieces outside the box, each starting at an outer end. A
// band from (0, 0) to (100, 0) and a box from 40 to 60 across and -10 to 10 down cross at 0.4 and
// 0.6, giving (0, 0) to (40, 0) and (100, 0) to (60, 0).
std::vector<std::pair<CCoord, CCoord>> BandAroundBox(CCoord from, CCoord to, const qb::winrect& box) {
  std::vector<std::pair<CCoord, CCoord>> out;
  // Where the band crosses the box's sides, as fractions along it.
  std::vector<float> at;
  const float l = static_cast<float>(box.left), r = static_cast<float>(box.right);
  const float t = static_cast<float>(box.top), b = static_cast<float>(box.bottom);
  const float dx = to.x - from.x, dy = to.y - from.y;
  // Records where the band meets one side of the box: s is the side's fixed coordinate and lo to
  // hi its extent. A band parallel to the side is left out, which also avoids dividing by nearly
  // zero.
  auto cross = [&](float s, bool upright, float lo, float hi) {
    const float d = upright ? dx : dy;
    if (std::fabs(d) < 1e-6f) return;
    const float f = (s - (upright ? from.x : from.y)) / d;
    if (f < 0.0f || f > 1.0f) return;
    const float other = upright ? from.y + f * dy : from.x + f * dx;
    if (other >= lo && other <= hi) at.push_back(f);
  };
  if (!box.empty()) {
    cross(l, true, t, b);
    cross(r, true, t, b);
    cross(t, false, l, r);
    cross(b, false, l, r);
  }
  std::sort(at.begin(), at.end());
  // A band through a corner meets two sides at the same fraction. Merged into one, a mere touch of
  // the corner does not split the band.
  at.erase(std::unique(at.begin(), at.end(), [](float a, float c) { return std::fabs(a - c) < 1e-6f; }), at.end());
  // Fewer than two crossings means the band misses the box, ends inside it or has no box to avoid;
  // it is then drawn in one piece.
  if (at.size() < 2) {
    out.emplace_back(from, to);
    return out;
  }
  auto along = [&](float f) { return CCoord(from.x + f * dx, from.y + f * dy); };
  out.emplace_back(from, along(at.front()));
  out.emplace_back(to, along(at.back()));
  return out;
}

// ---------------------------------------------------------------- values

std::string MeasureAngleText(float radians) {
  // atan2 gives negative angles for directions below the X axis; adding a full turn makes -90
  // degrees read as 270.
  if (radians < 0.0f) radians += kFullTurn;
  return FormatValue(radians / kDegree, 68, placesnow());
}

// World lengths are divided by the document's unit factor, so 50.8 with a factor of 25.4 reads as
// 2. A factor of zero or less counts as 1.
std::string MeasureLengthText(float world, float unit) {
  return FormatLengthForUnits(world / (unit > 0.0f ? unit : 1.0f), -1);
}

// The slots of values have fixed meanings: 0 angle, 1 length, 2 and 3 the X and Y differences, 4
// radius, 5 the arc's second angle. A slot left empty gives no row in RowsOf. From (0, 0) to (3,
// 4) with unit 1 the length is 5 and the differences are 3 and 4.
MeasureRows MeasureLine(CCoord s, CCoord e, float unit) {
  MeasureRows r;
  r.kind = 0;
  r.values[0] = MeasureAngleText(std::atan2(e.y - s.y, e.x - s.x));
  r.values[1] = MeasureLengthText(std::hypot(e.x - s.x, e.y - s.y), unit);
  r.values[2] = MeasureLengthText(e.x - s.x, unit);
  r.values[3] = MeasureLengthText(e.y - s.y, unit);
  return r;
}

// The length is the arc's own stored length, not the chord, while X and Y are the differences
// between its end points. The radius is shown without its sign.
MeasureRows MeasureArc(const zgeomline& arc, float unit) {
  MeasureRows r;
  r.kind = 1;
  r.values[0] = MeasureAngleText(iatang(&arc));
  r.values[1] = MeasureLengthText(arc.length, unit);
  r.values[2] = MeasureLengthText(arc.endx - arc.startx, unit);
  r.values[3] = MeasureLengthText(arc.endy - arc.starty, unit);
  r.values[4] = MeasureLengthText(std::fabs(arc.radius), unit);
  r.values[5] = MeasureAngleText(ifinishang(&arc));
  clearmsg();
  return r;
}

// Has a direction but no end points, so the angle is the one slot filled.
MeasureRows MeasureConLine(CCoord vector) {
  MeasureRows r;
  r.kind = 2;
  r.values[0] = MeasureAngleText(std::atan2(vector.y, vector.x));
  return r;
}

MeasureRows MeasureConCircle(float radius, float unit) {
  MeasureRows r;
  r.kind = 3;
  r.values[4] = MeasureLengthText(radius, unit);
  return r;
}

// When both coordinates nearly agree there is no distance to show, so the point is measured from
// the origin and marked kind 4. Points (10, 20) and (10, 20) give X 10 and Y 20 with unit 1; any
// other pair becomes kind 5, measured from the first point to the second.
MeasureRows MeasureVector(CCoord from, CCoord to, float unit) {
  MeasureRows r = NearlyEqual(to.x, from.x) && NearlyEqual(to.y, from.y)
                      ? MeasureLine(CCoord(0.0f, 0.0f), to, unit)
                      : MeasureLine(from, to, unit);
  r.kind = NearlyEqual(to.x, from.x) && NearlyEqual(to.y, from.y) ? 4 : 5;
  return r;
}

// The row is the slot number in MeasureRows::values. The kind matters for slot 0 alone; slot 5
// falls under the default.
std::string MeasureCaption(int row, int kind) {
  switch (row) {
    case 0:
      if (kind == 3) return res(21496);
      if (kind == 1 || kind == 4) return res(22105);
      return res(21467);
    case 1: return res(21468);
    case 2: return res(21469);
    case 3: return res(21470);
    case 4: return res(21496);
    default: return res(22106);
  }
}

// The table is indexed by MeasureRows::kind, so a new kind needs an entry here and a wider range
// test; a kind out of range gives an empty title.
std::string MeasureTitle(int kind) {
  static const uint32_t kTitles[6] = {23417, 21949, 22255, 22256, 21950, 23420};
  return kind >= 0 && kind < 6 ? res(kTitles[kind]) : std::string();
}

// Bridge widths are not scaled by the unit factor itself: any factor above 1.005 divides them by
// 25.4, and otherwise they stay as stored. A width of 25.4 reads as 1 with a factor of 25.4 and as
// 25.4 with a factor of 1.
std::string BridgeWidthText(float width, float unit) {
  return FormatLengthForUnits(unit - 1.0f > 0.005f ? width / 25.4f : width, -1);
}

// A width joins the first group whose starting width lies within 0.005 of it, and groups keep the
// order in which they first appear. Widths 3, 5 and 3.004 give 3 with "x2", then 5 with an empty
// count.
std::vector<std::pair<std::string, std::string>> GroupWidths(const std::vector<float>& widths, float unit) {
  std::vector<std::pair<float, int>> groups;
  for (float w : widths) {
    bool found = false;
    for (auto& g : groups)
      if (std::fabs(g.first - w) <= 0.005f) {
        ++g.second;
        found = true;
        break;
      }
    if (!found) groups.emplace_back(w, 1);
  }
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& g : groups)
    out.emplace_back(BridgeWidthText(g.first, unit), g.second >= 2 ? "x" + std::to_string(g.second) : std::string());
  return out;
}

// Varying widths on more than one bridge are listed group by group. Otherwise the bridges share
// one row and the nicks another, each with a common width and a count from two upwards.
std::vector<std::pair<std::string, std::string>> BridgeRows(const zbridgedata& b, bool crease, float length,
                                                            float unit) {
  std::vector<std::pair<std::string, std::string>> rows;
  auto counted = [](int n) { return n >= 2 ? "x" + std::to_string(n) : std::string(); };
  // The counts drive loops over fixed arrays, so they are held to the limits first.
  const int count = std::clamp<int>(b.count, 0, kMaxBridges);
  const int nicks = std::clamp<int>(b.nickcount, 0, kMaxNicks);
  if (count > 1 && b.varying == 1) {
    for (const auto& g : GroupWidths(std::vector<float>(b.widths, b.widths + count), unit))
      rows.emplace_back(res(23424), g.first + "    " + g.second);
    // A crease's end nicks that reach over the line's ends are its returns.
    std::vector<float> grouped;
    std::vector<std::string> returns;
    for (int i = 0; i < nicks; ++i) {
      // The 0.005 makes a nick that just touches the line's end count as reaching over it. With
      // width 4 and length 100, a first nick centred at 2 is a return because 2.005 exceeds 2, and
      // a last one centred at 99 is too because 99 exceeds 97.995.
      const float w = b.nickwidths[i], at = b.nickcentres[i];
      const bool first = i == 0 && w / 2.0f + 0.005f > at;
      const bool last = i == nicks - 1 && at > length - w / 2.0f - 0.005f;
      if (crease && (first || last))
        returns.push_back(BridgeWidthText(w, unit));
      else
        grouped.push_back(w);
    }
    for (const auto& g : GroupWidths(grouped, unit)) rows.emplace_back(res(23425), g.first + "    " + g.second);
    // Returns are not grouped: each end gets a row of its own, even when both widths agree.
    for (const std::string& r : returns) rows.emplace_back(res(24813), r);
    return rows;
  }
  if (count >= 1) rows.emplace_back(res(23424), BridgeWidthText(b.width, unit) + "    " + counted(count));
  if (nicks >= 1) rows.emplace_back(res(23425), BridgeWidthText(b.nickwidth, unit) + "    " + counted(nicks));
  return rows;
}

// The first catalogue is asked before the second, and either may be null. Within a catalogue the
// first subtype item alone is asked.
std::string SubtypeText(int code, const CSubtypeCatalog* two, const CSubtypeCatalog* one) {
  auto nameof = [code](const CSubtypeCatalog* catalog) -> std::string {
    if (catalog == nullptr) return std::string();
    for (CDefault* child : const_cast<CSubtypeCatalog*>(catalog)->Children())
      if (auto* item = dynamic_cast<CSubtypeItem*>(child)) return item->SubtypeName(code);
    return std::string();
  };
  std::string name = nameof(two);
  if (name.empty()) name = nameof(one);
  char text[32];
  std::snprintf(text, sizeof text, "%d", code);
  // The number is shown in either case; the name follows it when one was found.
  return name.empty() ? std::string(text) : std::string(text) + "   " + name;
}

// ---------------------------------------------------------------- pinned windows

CMeasureDlg::CMeasureDlg(uint32_t templateid, std::string title, std::vector<std::pair<std::string, std::string>> rows,
                         qb::winpoint anchor, qb::desk::Window* owner)
    : qb::desk::Dialog(templateid),
      templateid_(templateid),
      title_(std::move(title)),
      rows_(std::move(rows)),
      anchor_(anchor),
      owner_(owner) {}

// Measures the rows before placing any, since the value column starts at the widest caption and
// the window's width depends on both columns.
bool CMeasureDlg::oninitdialog() {
  settext(title_);
  int captions = 0, values = 0, height = 16;
  for (const auto& r : rows_) {
    captions = std::max(captions, textwidth(this, r.first));
    values = std::max(values, textwidth(this, r.second));
  }
  if (widget() != nullptr) height = QFontMetrics(widget()->font()).height() + 2;
  int y = 6;
  // Rows 0 to 2 of an attributes window are the type, pointage and subtype from AttributeRows. The
  // lists start at row 3, and a changed caption starts the next one, so those first three rows
  // must keep their number.
  const bool attributes = templateid_ == 618;
  for (size_t i = 0; i < rows_.size(); ++i) {
    const auto& r = rows_[i];
    // Each list of the attributes begins below a line of its own, 3 pixels
    // in from each side.
    if (attributes && i >= 3 && (i == 3 || r.first != rows_[i - 1].first)) {
      QWidget* line = qb::desk::makecontrol("STATIC", qb::kStyleChild | qb::kStyleVisible | qb::kStaticGrayRect,
                                            std::string(), widget());
      auto s = std::make_unique<qb::desk::Static>();
      if (line != nullptr && s->attach(line, this, 0xFFFF)) {
        s->movewindow(3, y, captions + values + 34, 1);
        // The list keeps the control objects alive as long as the dialog; one that could not be
        // attached is dropped and leaves its place empty.
        statics_.push_back(std::move(s));
      }
      y += 7;
    }
    for (int col = 0; col < 2; ++col) {
      const std::string& text = col == 0 ? r.first : r.second;
      QWidget* w = qb::desk::makecontrol("STATIC", qb::kStyleChild | qb::kStyleVisible, text, widget());
      auto s = std::make_unique<qb::desk::Static>();
      if (w != nullptr && s->attach(w, this, 0xFFFF)) {
        s->movewindow(col == 0 ? 6 : 16 + captions, y, col == 0 ? captions : values, height);
        statics_.push_back(std::move(s));
      }
    }
    y += height + 2;
  }
  const int w = captions + values + 40, h = y + 40;
  // Stands in when there is no screen to ask, large enough that windows are hardly ever moved by
  // it.
  qb::winrect desktop{0, 0, 1 << 15, 1 << 15};
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // QRect's right and bottom name the last pixel inside, while the rectangle here ends one past
    // it: a screen 1920 wide from 0 reports 1919 and is stored as 1920.
    desktop = qb::winrect{area.left(), area.top(), area.right() + 1, area.bottom() + 1};
  }
  qb::winrect main{};
  const qb::desk::Application* app = qb::desk::currentapp();
  qb::desk::Window* frame = app != nullptr ? app->mainwindow() : nullptr;
  const bool owned = owner_ != nullptr && frame != nullptr && frame->exists();
  if (owned) {
    const qb::winrect client = frame->clientrect();
    // The anchor is in screen coordinates, so the frame's client area is converted to them before
    // the two are compared.
    const qb::winpoint tl = frame->clienttoscreen(qb::winpoint{client.left, client.top});
    main = qb::winrect{tl.x, tl.y, tl.x + client.right - client.left, tl.y + client.bottom - client.top};
  }
  const qb::winpoint at = PinnedPlace(anchor_, w, h, owned ? &main : nullptr, desktop);
  movewindow(at.x, at.y, w, h);
  return true;
}

// Inside a main window the place slides back by the overhang; without one it flips to the other
// side of the anchor. With anchor x 780, width 100 and a right edge at 800, sliding gives 700 and
// flipping gives 675.
qb::winpoint PinnedPlace(qb::winpoint anchor, int width, int height, const qb::winrect* main,
                         const qb::winrect& desktop) {
  qb::winpoint at{anchor.x + 5, anchor.y + 5};
  if (main != nullptr) {
    // Moved back by what would stick out of the main window.
    if (at.x + width > main->right) at.x -= at.x + width - main->right;
    if (at.y + height > main->bottom) at.y -= at.y + height - main->bottom;
    return at;
  }
  if (at.x + width > desktop.right) at.x = anchor.x - 5 - width;
  if (at.y + height > desktop.bottom) at.y = anchor.y - 5 - height;
  return at;
}

// Marks the object closed but does not remove it from its list, so the lists can be walked while
// windows are being closed.
void CMeasureDlg::oncancel() {
  closed_ = true;
  destroywindow();
}

// The pointers are borrowed from the view's lists and hold until a slot is reused or
// CloseAllPinned runs. Looking the view up with find keeps a mere question from adding an entry
// for it.
std::vector<CMeasureDlg*> PinnedWindows(CKMView* view, bool attributes) {
  std::vector<CMeasureDlg*> out;
  auto it = pinned().find(view);
  if (it == pinned().end()) return out;
  for (auto& d : attributes ? it->second.attributes : it->second.measures)
    if (d != nullptr && !d->Closed()) out.push_back(d.get());
  return out;
}

void CloseAllPinned(CKMView* view) {
  auto it = pinned().find(view);
  if (it == pinned().end()) return;
  for (auto* list : {&it->second.measures, &it->second.attributes})
    for (auto& d : *list)
      if (d != nullptr && !d->Closed()) d->oncancel();
  // Erasing the entry destroys the dialogs, so it comes after every open window has been closed
  // through oncancel.
  pinned().erase(it);
}

// ---------------------------------------------------------------- controls

bool CMeasureControls::Create(qb::desk::Window* parent, CMeasureTool* tool) {
  // Set before the early return, so a strip that already exists is also tied to the calling tool.
  tool_ = tool;
  if (exists()) return true;
  if (parent == nullptr || !parent->exists()) return false;
  qb::desk::createparams p;
  p.style = qb::kStyleChild | qb::kStyleVisible;
  p.rect = {0, 0, 600, 30};
  p.parent = parent;
  p.id = 1771;
  if (!create(p)) return false;
  int x = 5;
  for (int i = 0; i < 4; ++i) {
    const std::string text = res(kButtonTexts[i]);
    const uint32_t style = i == 0 ? 0x50020009u : i == 1 ? 0x50000009u : 0x50000000u;
    QWidget* b = qb::desk::makecontrol("BUTTON", style, text, widget());
    if (b == nullptr || !buttons_[i].attach(b, this, kButtonIds[i])) return false;
    const int w = textwidth(this, text);
    // The radio buttons are as high as their text, the push buttons 20.
    const int h = i < 2 && widget() != nullptr ? QFontMetrics(widget()->font()).height() : 20;
    // A button is its text plus 20 pixels, and 5 more separate it from the next: a text 60 wide at
    // x 5 gives a button 80 wide and puts the next at 90.
    buttons_[i].movewindow(x, 5, w + 20, h);
    x += w + 25;
  }
  SetMode(0);
  return true;
}

// Sets the strip's own mode and check marks without reporting to the tool. The tool calls this
// from its SetMode and SetState, so a report back would go round in circles.
void CMeasureControls::SetMode(int mode) {
  mode_ = mode != 0 ? 1 : 0;
  if (buttons_[0].exists()) buttons_[0].setcheck(mode_ == 0 ? 1 : 0);
  if (buttons_[1].exists()) buttons_[1].setcheck(mode_ == 1 ? 1 : 0);
}

bool CMeasureControls::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  if (tool_ == nullptr) return qb::desk::Window::oncommand(wparam, lparam);
  switch (id) {
    case 3075: tool_->SetMode(0); return true;
    case 3056: tool_->SetMode(1); return true;
    case 3080:
      // Pinned windows are filed under the CKMView, not under the tool's CCadView.
      if (CCadView* v = tool_->GetCadView()) CloseAllPinned(v->GetView());
      return true;
    case 3181: tool_->Finish(); return true;
    default: return qb::desk::Window::oncommand(wparam, lparam);
  }
}

// ---------------------------------------------------------------- the tool

CMeasureTool::~CMeasureTool() {
  if (controls_.exists()) controls_.destroywindow();
}

// The saved background is dropped instead of painted back, because the window it belongs to is
// closing. Other windows leave the box alone.
void CMeasureTool::OnViewClosing(CGWnd* window) {
  if (window != nullptr && window == Window()) {
    boxsaved_.reset();
    boxrect_ = qb::winrect{};
  }
  CFreePointPick<CDragTool>::OnViewClosing(window);
}

float CMeasureTool::Unit() const {
  CCadView* view = GetCadView();
  const float u = view != nullptr ? view->GetUnitScale() : 1.0f;
  return u > 0.0f ? u : 1.0f;
}

// Sizes the rows, saves the view's pixels under the new place, paints the box off-screen and
// copies it over in one step. With no rows or no window it just removes the old box.
void CMeasureTool::ShowBox(CCoord device) {
  CGWnd* w = Window();
  qb::desk::Window* win = w != nullptr ? w->GetWindow() : nullptr;
  if (win == nullptr || !win->exists() || hover_.empty()) return EraseBox();
  qb::desk::QtDC measure(1, 1);
  int captions = 0, values = 0, height = 0;
  std::vector<int> rowheights;
  std::vector<bool> separators;
  for (size_t i = 0; i < hover_.size(); ++i) {
    int32_t cw = 0, ch = 0, vw = 0, vh = 0;
    // An empty text is measured as a space so that its row still gets a height.
    measure.textextentutf8(hover_[i].first.empty() ? " " : hover_[i].first, &cw, &ch);
    measure.textextentutf8(hover_[i].second.empty() ? " " : hover_[i].second, &vw, &vh);
    captions = std::max(captions, static_cast<int>(cw));
    values = std::max(values, static_cast<int>(vw));
    rowheights.push_back(std::max(ch, vh) + 6);
    // Each list of the attributes begins below a line of its own.
    const bool list = mode_ == 1 && i >= 3 && (i == 3 || hover_[i].first != hover_[i - 1].first);
    separators.push_back(list);
    height += rowheights.back() + (list ? 6 : 0);
  }
  // The 22 is made up of 6 pixels at the left, 10 between the columns and 6 at the right, matching
  // the text positions used further down.
  const int width = captions + values + 22, boxheight = height + 6;
  const qb::winrect client = win->clientrect();
  const qb::winrect r = MeasureBoxPlace(static_cast<int>(device.x), static_cast<int>(device.y), width, boxheight, client);
  // The old box must go before the background is saved; otherwise its pixels would be saved too
  // and put back later as if they belonged to the drawing.
  EraseBox();
  qb::desk::ClientDC dc(*win);
  boxsaved_ = SaveBackground(&dc.dc(), r.left, r.top, width, boxheight);
  // Without a saved background the box could not be removed again, so it is not drawn.
  if (boxsaved_ == nullptr) return;
  boxrect_ = r;
  constexpr qb::colorref kFace = 0xF0F0F0, kShadow = 0xA0A0A0, kHighlight = 0xFFFFFF, kText = 0x000000;
  qb::desk::QtDC box(width, boxheight, kFace);
  box.fillrect(qb::dcrect{0, 0, width, boxheight}, kFace);
  auto line = [&box](int x0, int y0, int x1, int y1, qb::colorref colour) {
    qb::dcpen pen;
    pen.color = colour;
    box.selectpen(pen);
    box.moveto(x0, y0);
    box.lineto(x1, y1);
  };
  // A raised inner edge.
  line(0, boxheight - 1, 0, 0, kHighlight);
  line(0, 0, width - 1, 0, kHighlight);
  line(width - 1, 0, width - 1, boxheight, kShadow);
  line(0, boxheight - 1, width, boxheight - 1, kShadow);
  box.setbkmode(qb::dcbkmode::transparent);
  box.settextcolor(kText);
  int y = 6;
  for (size_t i = 0; i < hover_.size(); ++i) {
    if (separators[i]) {
      line(6, y, width - 6, y, kShadow);
      y += 6;
    }
    box.textoututf8(6, y, hover_[i].first);
    box.textoututf8(6 + captions + 10, y, hover_[i].second);
    y += rowheights[i];
  }
  dc->bitblt(r.left, r.top, width, boxheight, &box, 0, 0, qb::kBlitSrcCopy);
}

// A saved background is the sign that a box is on the view, so calling this twice does no harm.
// When the window is gone the pixels are just discarded.
void CMeasureTool::EraseBox() {
  if (boxsaved_ == nullptr) return;
  CGWnd* w = Window();
  qb::desk::Window* win = w != nullptr ? w->GetWindow() : nullptr;
  if (win != nullptr && win->exists()) {
    qb::desk::ClientDC dc(*win);
    RestoreBackground(&dc.dc(), std::move(boxsaved_), boxrect_.left, boxrect_.top, boxrect_.width(),
                      boxrect_.height());
  }
  boxsaved_.reset();
  boxrect_ = qb::winrect{};
}

void CMeasureTool::Stop() {
  // DrawRubberBand cuts the band by boxrect_, which EraseBox empties, so the band goes first while
  // that rectangle still describes the cut.
  EraseRubberBand();
  EraseBox();
  CFreePointPick<CDragTool>::Stop();
}

bool CMeasureTool::OnSetCursor(CCadView* view, int hittest, uint32_t) {
  if (hittest != qb::kHitClient || view == nullptr || view != GetCadView()) return false;
  qb::desk::setcursor(qb::desk::Cursor::standard(qb::desk::Cursor::shape::arrow));
  return true;
}

void CMeasureTool::SetWindow(CGWnd* window) {
  // The band is drawn around the box: it goes first.
  if (window != Window()) {
    EraseRubberBand();
    EraseBox();
  }
  CFreePointPick<CDragTool>::SetWindow(window);
}

// Without its strip the tool does not start, and nothing is loaded. The user's and the system's
// subtype catalogues are loaded once here and serve each later hover and click.
bool CMeasureTool::Start(CCadView* view) {
  Attach(view);
  if (!controls_.Create(barof(view), this)) return false;
  sourcetwo_ = std::make_unique<CSubtypeCatalog>(nullptr, "");
  sourceone_ = std::make_unique<CSubtypeCatalog>(nullptr, "");
  sourcetwo_->Load(kDefaultsUser, 1);
  // A failure here is shown to the user, and the null catalogue left behind makes SubtypeText fall
  // back to the bare number when the user's catalogue has no name either.
  if (sourceone_->Load(kDefaultsSystem, 1) != 0) {
    CMfcMessageHandler sink;
    sink.ShowMessage(LastOptionsErrorText(), kMessageError, qb::kNoWindow);
    sourceone_.reset();
  }
  SetWindow(view);
  Restart();
  return true;
}

// Drops the hover rows, the view's selection and a half-finished measurement, but keeps the chosen
// mode.
void CMeasureTool::Restart() {
  EraseRubberBand();
  EraseBox();
  hover_.clear();
  hoverclass_ = -1;
  if (controls_.exists() && !controls_.isvisible()) ShowPrompts(true);
  if (CCadView* view = GetCadView()) view->GetViewSelection()->Clear(true);
  CDragTool::Restart();
  SetState(0);
}

void CMeasureTool::Suspend(bool on) {
  if (on) {
    EraseRubberBand();
    EraseBox();
    hover_.clear();
  }
  CDragTool::Suspend(on);
}

// Going back to state 0 gives up a first point already clicked, so a mode change never carries
// half a measurement along.
void CMeasureTool::SetMode(int mode) {
  EraseRubberBand();
  EraseBox();
  hover_.clear();
  mode_ = mode != 0 ? 1 : 0;
  controls_.SetMode(mode_);
  SetState(0);
}

// State 0 waits for an item or a first point, state 1 for the second point. In mode 0 OnMouseMove
// sets these same snap flags again at its end, so a change here has to be made there as well.
void CMeasureTool::SetState(int state) {
  state_ = state;
  if (state == 1) {
    SetAppSnapFlags(ctrl_ ? 0x700 : 0x600);
  } else {
    controls_.SetMode(mode_);
    // Clicking a strip button can leave the focus on the strip; the view needs it back for
    // OnKeyDown to get the keys.
    if (CKMView* k = GetCadView() != nullptr ? GetCadView()->GetView() : nullptr) k->setfocus();
    SetAppSnapFlags(ctrl_ ? 0x700 : 0x10F600);
  }
  ShowStatusPrompt();
}

void CMeasureTool::ShowStatusPrompt() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  // While the view's input is blocked the status text is emptied instead of prompting for a click.
  if (view->IsInputBlocked()) return view->SetFrameText(std::string(), 0);
  view->SetFrameText(res(state_ == 1 ? 21948 : 21956) + res(24503), 0);
}

void CMeasureTool::ShowPrompts(bool show) {
  if (!controls_.exists()) return;
  CCadView* view = GetCadView();
  // Showing is refused while input is blocked; hiding goes through regardless.
  if (show && view != nullptr && view->IsInputBlocked()) return;
  controls_.showwindow(show ? qb::kShowNormal : qb::kShowHide);
}

void CMeasureTool::OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) {
  if (key == 9 || key == 37 || key == 39) {
    SetMode(mode_ == 0 ? 1 : 0);
    // SetMode has just emptied the box, so the last mouse position is replayed to fill it for the
    // new mode without the mouse moving.
    OnMouseMove(view, mouseflags_, static_cast<int>(std::lround(device_.x)), static_cast<int>(std::lround(device_.y)));
    return;
  }
  CDragTool::OnKeyDown(view, key, repeat, flags);
}

// Keeps the slot order and skips empty slots, so a straight line gives four rows and an arc six.
std::vector<std::pair<std::string, std::string>> CMeasureTool::RowsOf(const MeasureRows& rows) const {
  std::vector<std::pair<std::string, std::string>> out;
  for (int i = 0; i < 6; ++i)
    if (!rows.values[i].empty()) out.emplace_back(MeasureCaption(i, rows.kind), rows.values[i]);
  return out;
}

// Gives no rows for anything but a line and then leaves kind as the caller set it. The first three
// rows are fixed; ShowBox and the pinned dialog both count on the lists beginning at the fourth.
std::vector<std::pair<std::string, std::string>> CMeasureTool::AttributeRows(const std::string& itemtext,
                                                                           const zitem* item, int* kind) {
  std::vector<std::pair<std::string, std::string>> rows;
  CCadView* view = GetCadView();
  if (view == nullptr || item == nullptr || item->type != ITEM_LINE) return rows;
  const zlineitem* line = asline(item);
  *kind = line->geom.radius >= 0.0f ? 1 : 0;
  int failed = 0;
  const int type = static_cast<int>(view->EvaluateReal("TYPE(" + itemtext + ")", &failed));
  rows.emplace_back(res(23422), GetRuleTypeName(view->GetZDoc(), view->GetZView(), type));
  clearmsg();
  // Pointage is held as a whole number, with 255 standing for 1.5.
  rows.emplace_back(res(23423), line->pointage == 255 ? std::string("1.5") : std::to_string(line->pointage));
  // The subtype is the line's own word, not its rule type.
  rows.emplace_back(res(24152) + ":", SubtypeText(line->bridgeset, sourcetwo_.get(), sourceone_.get()));
  auto bridges = std::make_unique<zbridgedata>();
  if (igetbridgedata(item, bridges.get()) == 1) {
    const bool crease = iisCreaseType(item, type) != 0;
    for (auto& r : BridgeRows(*bridges, crease, line->geom.length, Unit())) rows.push_back(std::move(r));
  }
  clearmsg();
  return rows;
}

// Works in a fixed order: remove the band, pick, build the rows, show or erase the box, then draw
// the band. The band comes last because it needs the new box's rectangle for its gap.
void CMeasureTool::OnMouseMove(CCadView* view, uint32_t flags, int x, int y) {
  CDragTool::OnMouseMove(view, flags, x, y);
  CCadView* v = GetCadView();
  hover_.clear();
  hoverclass_ = -1;
  if (v == nullptr || Window() == nullptr) return;
  EraseRubberBand();
  ToolPick pick;
  // Ctrl in measure mode: the item's own point, snapped to.
  const int snapflags = GetAppSnapFlags();
  if (mode_ == 0 && ctrl_) SetAppSnapFlags(snapflags | 0x100);
  const bool found = PickItem(v, Window(), world_, pickmode_, &pick);
  // Puts the flags back at once, so the extra one counts for this pick alone.
  SetAppSnapFlags(snapflags);
  const float u = Unit();
  bool pointfound = found && pick.snapped;
  if (mode_ == 0 && found && pick.snapped) {
    second_ = pick.point;
  } else if (mode_ == 0 && found && ctrl_ && !pick.itemtext.empty()) {
    int failedx = 0, failedy = 0;
    // Asked when Ctrl is held and the pick did not snap. If either coordinate cannot be evaluated,
    // the item is measured as a line or con item instead.
    const float px = v->EvaluateReal("xord(" + pick.itemtext + ")", &failedx);
    const float py = v->EvaluateReal("yord(" + pick.itemtext + ")", &failedy);
    clearmsg();
    if (failedx == 0 && failedy == 0) {
      // The evaluated coordinates are in document units, and the rest of the tool works in world
      // units, so they are multiplied by the factor that MeasureLengthText later divides out.
      second_ = CCoord(px * u, py * u);
      pointfound = true;
    }
  }
  if (mode_ == 0 && pointfound) {
    hoverclass_ = 4;
    // With a first point set the rows measure from it to this point; before that they show the
    // point's X and Y alone.
    hover_ = RowsOf(state_ == 1 ? MeasureVector(first_, second_, u) : [&] {
      MeasureRows r;
      r.kind = 4;
      r.values[2] = MeasureLengthText(second_.x, u);
      r.values[3] = MeasureLengthText(second_.y, u);
      return r;
    }());
  } else if (found && pick.type == ITEM_LINE) {
    hoverclass_ = pick.arc ? 1 : 0;
    if (mode_ == 0)
      hover_ = RowsOf(pick.arc ? MeasureArc(pick.line, u)
                               : MeasureLine(CCoord(pick.line.startx, pick.line.starty),
                                             CCoord(pick.line.endx, pick.line.endy), u));
    else {
      int kind = 0;
      hover_ = AttributeRows(pick.itemtext, pick.copy, &kind);
    }
  } else if (found && pick.type == ITEM_CONLINE && mode_ == 0) {
    // For a con circle the length of the vector is the radius; for a con line the vector gives the
    // direction.
    const float r = std::hypot(pick.con.vector.x, pick.con.vector.y);
    hoverclass_ = pick.con.kind > 0 ? 3 : 2;
    hover_ = RowsOf(hoverclass_ == 3 ? MeasureConCircle(r, u) : MeasureConLine(CCoord(pick.con.vector.x, pick.con.vector.y)));
  }
  if (hover_.empty()) EraseBox();
  else ShowBox(DevicePoint());
  if (mode_ == 1) SetAppSnapFlags(0x10C000);
  else if (state_ == 0) SetAppSnapFlags(ctrl_ ? 0x700 : 0x10F600);
  else SetAppSnapFlags(ctrl_ ? 0x700 : 0x600);
  DrawAll();
  drawn_ = true;
}

// There is a band only while the second point is awaited. The first point is kept in world
// coordinates and converted at each draw, while the other end is the cursor's device position.
void CMeasureTool::DrawRubberBand(qb::DeviceContext* dc) {
  CGWnd* w = Window();
  if (w == nullptr) return;
  if (state_ != 1) return;
  // The band leaves a gap where the hover box lies.
  for (const auto& piece : BandAroundBox(w->WorldToDevice(first_), DevicePoint(), BoxShown() ? boxrect_ : qb::winrect{}))
    DrawBandLine(dc, piece.first, piece.second);
}

void CMeasureTool::Pin(const MeasureRows& measured) {
  // A point's window shows its X and Y alone.
  MeasureRows rows = measured;
  if (rows.kind == 4) rows.values[0].clear(), rows.values[1].clear();
  CCadView* view = GetCadView();
  CKMView* k = view != nullptr ? view->GetView() : nullptr;
  if (k == nullptr) return;
  // The window is anchored at the snapped point, not at the cursor, and the position goes through
  // the view to screen coordinates because PinnedPlace works in those.
  const CCoord d = Window() != nullptr ? Window()->WorldToDevice(GetSnapPoint()) : DevicePoint();
  const qb::winpoint at = k->clienttoscreen(qb::winpoint{static_cast<int>(d.x), static_cast<int>(d.y)});
  openpinned(k, false, std::make_unique<CMeasureDlg>(285, MeasureTitle(rows.kind), RowsOf(rows), at, k));
}

// Picks again at the clicked place instead of reusing the hover rows, and opens nothing when the
// pick finds no line.
void CMeasureTool::PinAttributes(CCoord where) {
  CCadView* view = GetCadView();
  CKMView* k = view != nullptr ? view->GetView() : nullptr;
  if (k == nullptr || Window() == nullptr) return;
  ToolPick pick;
  if (!PickItem(view, Window(), where, pickmode_, &pick)) return;
  int kind = 0;
  auto rows = AttributeRows(pick.itemtext, pick.copy, &kind);
  if (rows.empty()) return;
  const CCoord d = Window()->WorldToDevice(where);
  const qb::winpoint at = k->clienttoscreen(qb::winpoint{static_cast<int>(d.x), static_cast<int>(d.y)});
  openpinned(k, true, std::make_unique<CMeasureDlg>(618, MeasureTitle(kind), std::move(rows), at, k));
}

// In state 1 the click supplies the second point and ends the measurement. In state 0 the snap
// kind decides: 0 and 1 pin a line or an arc, 2 and 3 a con item, and anything else becomes the
// first point.
bool CMeasureTool::EndPickStep() {
  EraseRubberBand();
  EraseBox();
  const float u = Unit();
  if (state_ == 1) {
    second_ = GetSnapPoint();
    if (mode_ == 0) Pin(MeasureVector(first_, second_, u));
    SetState(0);
    return true;
  }
  const int kind = GetSnapKind();
  const zgeomline& g = GetPickedGeometry();
  switch (kind) {
    case 0:
      if (mode_ == 0) Pin(MeasureLine(CCoord(g.startx, g.starty), CCoord(g.endx, g.endy), u));
      else PinAttributes(WorldPoint());
      break;
    case 1:
      if (mode_ == 1) PinAttributes(WorldPoint());
      else Pin(MeasureArc(g, u));
      break;
    case 2:
    case 3: {
      // Con items have no attributes to list, so the second mode ignores them. In the first mode
      // the item is picked again because its vector comes with the pick.
      if (mode_ != 0) break;
      ToolPick pick;
      if (PickItem(GetCadView(), Window(), WorldPoint(), pickmode_, &pick) && pick.type == ITEM_CONLINE) {
        const CCoord v(pick.con.vector.x, pick.con.vector.y);
        Pin(pick.con.kind > 0 ? MeasureConCircle(std::hypot(v.x, v.y), u) : MeasureConLine(v));
      }
      break;
    }
    default:
      if (mode_ == 1) break;
      first_ = GetSnapPoint();
      SetState(1);
      // Returns before the common SetState(0) below, which would throw away the first point just
      // taken.
      return true;
  }
  SetState(0);
  return true;
}

/*
 * Keeps the table of tool bars, turns its rows into groups of commands, and draws and runs those
 * bars along with the palette that opens from a held group button. CreateBar stores the groups and
 * loads the picture strip; hit testing, painting, command updates and the palette then all work
 * from that shared state, indexed by group. A press is only noted, and the shown command runs on
 * release unless a palette is open. Docking layouts are separate: CDockStore holds them in memory
 * until Flush hands the changed ones to a writer, and WriteLayout and ReadLayout turn them into
 * registry values and back.
 */
#include "app/controlbars.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "app/keymaps.h"
#include "app/mainframe.h"
#include "platform/base/registry.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/messages.h"
#include "platform/qt/qtdc.h"

namespace {

// One row of the bar table. The strip's 24-pixel frames follow the order of the commands in the
// button text, counted across groups, so adding or moving a command here needs the same change in
// the picture.
struct bardef {
  int id;
  uint32_t strip;
  const char* buttons;  // groups parted by blanks, a group's commands by "/"
};

// The table order is the order every "by index" operation uses.
const bardef kBars[kBarCount] = {
    {25401, 12711, "25521 27792 27791 25866"},
    {25415, 12705, "25597 25598 25603"},
    {25411, 12714, "25573 25588 25581 25580 25879 25876 25881 25877 25901 25921"},
    {25412, 12717, "25582 25583 25613 25614"},
    {25433, 12715, "25801"},
    {25437, 12719, "27772 27785 27786 26027 27787 27802 26128 26029 27773 27774 27775 27952 27955"},
    {25435, 12718, "25521 25865 27792 25828 27791/27750 25866 25574 25867 25868 25837/25838 25831 25575 25576 27793"},
    {25402, 12707, "25520 25601 25528 25536 25537 25534 25535 25696"},
    {25403, 12703, "25541 25612 25544/25546/25545 25547 25811 25559 25618 25560 25561 25862"},
    {25404, 12689, "25511 25787 25870 25514 25512 25725 25517 25502 25504 25627"},
    {25407, 12704, "26521 25526 25602 25527 25733 25525 25595 25594"},
    {25413, 12710, "57643 57644 26147 26148 26149 26150 27795 25715"},
};

// Each layout is a subkey of this key, which lets WriteLayout delete one layout without touching
// the others.
const char kQuorbyxKey[] = "Software\\Plenor\\Quorbyx";

// Pixels a button adds to its 24-pixel picture. CreateBar takes one less for the height, so
// buttons are 31 wide and 30 high.
int buttonpadding() { return 7; }

}  // namespace

int BarIdOfIndex(int index) { return index >= 0 && index < kBarCount ? kBars[index].id : kBarView; }

int BarIndexOfId(int id) {
  for (int i = 0; i < kBarCount; ++i)
    if (kBars[i].id == id) return i;
  // An unknown id counts as row 6, bar 25435, so a caller cannot tell a miss from that bar by the
  // result.
  return 6;
}

uint32_t BarStripImage(int barid) {
  for (const bardef& b : kBars)
    if (b.id == barid) return b.strip;
  // The stage bar has no row in the table, so its strip is named here; 0 means no strip.
  return barid == kBarStage ? 12734 : 0;
}

// Splits a row's text into command lists: "27791/27750 25866" gives {27791, 27750} and {25866}. An
// index outside the table gives no groups.
std::vector<std::vector<uint32_t>> BarGroups(int index) {
  std::vector<std::vector<uint32_t>> groups;
  if (index < 0 || index >= kBarCount) return groups;
  std::istringstream in(kBars[index].buttons);
  std::string word;
  while (in >> word) {
    std::vector<uint32_t> group;
    size_t p = 0;
    while (p <= word.size()) {
      const size_t e = word.find('/', p);
      group.push_back(static_cast<uint32_t>(std::strtoul(word.substr(p, e - p).c_str(), nullptr, 10)));
      if (e == std::string::npos) break;
      p = e + 1;
    }
    groups.push_back(group);
  }
  return groups;
}

// ---------------------------------------------------------------- records

std::string DockRecordText(const DockRecord& r) {
  // Large enough for seven 32-bit numbers at their longest, 11 characters each, with the blanks
  // and the closing zero.
  char text[128];
  std::snprintf(text, sizeof text, "%d %d %d %d %d %d %d", r.id, r.visible ? 1 : 0, static_cast<int>(r.side), r.row,
                r.offset, r.x, r.y);
  return text;
}

// Reads what DockRecordText writes, for example "25401 1 3 0 12 0 0". The result is filled only
// after every check has passed, so a refused text leaves the caller's record as it was.
bool ParseDockRecord(const std::string& text, DockRecord* out) {
  long v[7];
  const char* p = text.c_str();
  for (long& x : v) {
    char* end = nullptr;
    x = std::strtol(p, &end, 10);
    // Text with fewer than seven numbers stops here, because strtol then reads nothing. The limits
    // also keep the later casts to int exact.
    if (end == p || x < -100000 || x > 100000) return false;
    p = end;
  }
  while (*p == ' ') ++p;
  // Only blanks may follow the seventh number. The side must be 0 to 4 before it is cast to
  // DockSide; x and y are left free to be negative.
  if (*p != '\0' || v[0] <= 0 || (v[1] != 0 && v[1] != 1) || v[2] < 0 || v[2] > 4 || v[3] < 0 || v[3] > 64 ||
      v[4] < 0)
    return false;
  out->id = static_cast<int>(v[0]);
  out->visible = v[1] != 0;
  out->side = static_cast<DockSide>(v[2]);
  out->row = static_cast<int>(v[3]);
  out->offset = static_cast<int>(v[4]);
  out->x = static_cast<int>(v[5]);
  out->y = static_cast<int>(v[6]);
  return true;
}

// A layout saved again replaces its old entry and moves to the end, which changes its place in
// Names. It stays marked as changed until Flush has written it.
void CDockStore::Save(const std::string& name, std::vector<DockRecord> records) {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](const entry& e) { return e.name == name; }),
                 entries_.end());
  entries_.push_back(entry{name, std::move(records), true});
}

// The pointer leads into the store itself, so it must not be kept across a Save, which erases and
// appends entries.
const std::vector<DockRecord>* CDockStore::Find(const std::string& name) const {
  for (const entry& e : entries_)
    if (e.name == name) return &e.records;
  return nullptr;
}

// Writes only the entries saved since the last flush and returns how many there were. The writer
// must not call Save on this store, since the loop is walking the same entries.
int CDockStore::Flush(const std::function<void(const std::string&, const std::vector<DockRecord>&)>& write) {
  int n = 0;
  for (entry& e : entries_) {
    if (!e.dirty) continue;
    write(e.name, e.records);
    e.dirty = false;
    ++n;
  }
  return n;
}

std::vector<std::string> CDockStore::Names() const {
  std::vector<std::string> names;
  for (const entry& e : entries_) names.push_back(e.name);
  return names;
}

std::string LayoutKey(const std::string& name) { return std::string(kQuorbyxKey) + "\\" + name; }

void WriteLayout(const std::string& name, const std::vector<DockRecord>& records) {
  const std::string key = LayoutKey(name);
  // The layout replaces what the key held: bars it leaves out are not kept.
  qb::regDeleteKey(qb::RegRoot::CurrentUser, key);
  // One value for each bar, such as Bar25401; ReadLayout checks that name against the id inside
  // the text.
  for (const DockRecord& r : records)
    qb::regSetString(qb::RegRoot::CurrentUser, key, "Bar" + std::to_string(r.id), DockRecordText(r));
}

// Values that cannot be read or parsed are skipped one by one, so a damaged record costs only its
// own bar's place.
std::vector<DockRecord> ReadLayout(const std::string& name) {
  std::vector<DockRecord> records;
  const std::string key = LayoutKey(name);
  for (const std::string& value : qb::regValueNames(qb::RegRoot::CurrentUser, key)) {
    std::string text;
    DockRecord r;
    if (!qb::regGetString(qb::RegRoot::CurrentUser, key, value, text) || !ParseDockRecord(text, &r)) continue;
    // A record filed under another bar's name is not trusted.
    if (value != "Bar" + std::to_string(r.id)) continue;
    records.push_back(r);
  }
  return records;
}

// ---------------------------------------------------------------- the bar

struct stripimage {
  // The image stays null when the strip is missing or cannot be decoded; the drawing methods test
  // for that and the bar then shows buttons without pictures.
  QImage image;
};

namespace {

// One 24 x 24 frame of a strip blended over the colour of each row.
void drawframe(qb::DeviceContext* dc, const QImage& image, int frame, int x, int y, bool disabled,
               const std::function<qb::colorref(int)>& baseat) {
  // The blend below multiplies by the alpha itself, so the pixels must be in the format whose
  // colours are not already multiplied by it.
  const QImage cell = image.copy(frame * 24, 0, 24, 24).convertToFormat(QImage::Format_ARGB32);
  for (int j = 0; j < 24; ++j) {
    // Fetched once a row, since a gradient changes only from top to bottom.
    const qb::colorref base = baseat(j);
    for (int i = 0; i < 24; ++i) {
      const QRgb p = cell.pixel(i, j);
      int a = qAlpha(p);
      int r = qRed(p), g = qGreen(p), b = qBlue(p);
      if (disabled) {
        // Disabled: grey, 40 per cent of its cover.
        a = a * 4 / 10;
        // The weights add up to 0.99, so pure white becomes 252 rather than 255.
        r = g = b = static_cast<int>(0.21 * r + 0.71 * g + 0.07 * b);
      }
      // Fully clear pixels are left alone, so the caller must have filled the ground beforehand.
      if (a == 0) continue;
      const int br = static_cast<int>(base & 0xFF), bg = static_cast<int>((base >> 8) & 0xFF),
                bb = static_cast<int>((base >> 16) & 0xFF);
      // Mixed with the given base colour, not with what is on the screen: base 200 and picture 100
      // at cover 102 give (200 * 153 + 100 * 102) / 255 = 160. The base must therefore match what
      // was filled beneath.
      const int outr = (br * (255 - a) + r * a) / 255, outg = (bg * (255 - a) + g * a) / 255,
                outb = (bb * (255 - a) + b * a) / 255;
      dc->setpixel(x + i, y + j, qb::rgbcolor(static_cast<uint8_t>(outr), static_cast<uint8_t>(outg),
                                              static_cast<uint8_t>(outb)));
    }
  }
}

}  // namespace

CFlyOutToolBar::CFlyOutToolBar() = default;

// The palette keeps a pointer to its bar and draws through it, so it must go first.
CFlyOutToolBar::~CFlyOutToolBar() { closepalette(); }

// The groups and button sizes must be set before BarSize is asked for the window's first
// rectangle. The bar starts out horizontal.
bool CFlyOutToolBar::CreateBar(qb::desk::Window* frame, int barid, std::vector<std::vector<uint32_t>> groups,
                               bool stagebar) {
  barid_ = barid;
  stagebar_ = stagebar;
  groups_ = std::move(groups);
  shown_.clear();
  items_.clear();
  for (const auto& g : groups_) {
    // An empty group still gets an entry, 0, so that shown_ and groups_ keep the same indexes.
    shown_.push_back(g.empty() ? 0 : g[0]);
    for (uint32_t c : g) items_.push_back(c);
  }
  buttonwidth_ = 24 + buttonpadding();
  buttonheight_ = 24 + buttonpadding() - 1;
  auto strip = std::make_shared<stripimage>();
  const std::span<const uint8_t> png = qb::res::image(BarStripImage(barid));
  if (!png.empty()) strip->image.loadFromData(png.data(), static_cast<int>(png.size()), "PNG");
  strip_ = strip;
  qb::desk::createparams p;
  p.parent = frame;
  p.id = static_cast<uint32_t>(barid);
  p.style = qb::kStyleChild;
  p.text = std::string(qb::res::string(static_cast<uint32_t>(barid)));
  const qb::winpoint size = BarSize(false);
  p.rect = qb::winrect{0, 0, size.x, size.y};
  return create(p);
}

// The 4 is a margin of 2 on each side, matching the offset in ButtonRect. Five plain groups make
// 31 * 5 + 4 = 159 by 34. Widened groups count only in a horizontal bar.
qb::winpoint CFlyOutToolBar::BarSize(bool vertical) const {
  const int n = static_cast<int>(groups_.size());
  int extra = 0;
  for (int e : extra_) extra += e;
  return vertical ? qb::winpoint{buttonwidth_ + 4, buttonheight_ * n + 4}
                  : qb::winpoint{buttonwidth_ * n + extra + 4, buttonheight_ + 4};
}

// The width is the whole place wanted, and only the part beyond a normal button is stored: 150
// keeps 119, while anything up to 31 keeps 0.
void CFlyOutToolBar::SetGroupSpan(size_t g, int width) {
  if (g >= groups_.size()) return;
  if (extra_.size() < groups_.size()) extra_.resize(groups_.size(), 0);
  extra_[g] = std::max(0, width - buttonwidth_);
  invalidate(true);
}

// The id is not checked against the group. A command that is not among the bar's own has no frame
// in the strip and is drawn without a picture.
void CFlyOutToolBar::SetShownId(size_t g, uint32_t id) {
  if (g >= shown_.size()) return;
  shown_[g] = id;
  invalidate(true);
}

bool CFlyOutToolBar::HasFlyOut(size_t g) const { return !stagebar_ && g < groups_.size() && groups_[g].size() > 1; }

int CFlyOutToolBar::GroupOfCommand(uint32_t command) const {
  for (size_t g = 0; g < groups_.size(); ++g)
    if (std::find(groups_[g].begin(), groups_[g].end(), command) != groups_[g].end()) return static_cast<int>(g);
  return -1;
}

// The command's frame number in the strip. Zeros stand for no command and have no frame, so the
// commands 25521, 0, 27792 give 27792 frame 1.
int CFlyOutToolBar::ImageOfCommand(uint32_t command) const {
  int n = 0;
  for (uint32_t c : items_) {
    if (c == 0) continue;
    if (c == command) return n;
    ++n;
  }
  return -1;
}

// Makes a command draw the frame so many places from its own. This does not repaint; the new
// picture shows at the next paint.
void CFlyOutToolBar::SetImageShift(uint32_t command, int shift) {
  for (auto& [c, k] : shifts_)
    if (c == command) {
      k = shift;
      return;
    }
  shifts_.emplace_back(command, shift);
}

int CFlyOutToolBar::ImageShift(uint32_t command) const {
  for (const auto& [c, k] : shifts_)
    if (c == command) return k;
  return 0;
}

// With 31-pixel buttons and group 0 widened by 50, group 1 runs from 2 + 31 + 50 = 83 to 114. A
// vertical bar ignores the widening.
qb::winrect CFlyOutToolBar::ButtonRect(size_t g) const {
  const int k = static_cast<int>(g);
  if (Vertical()) return qb::winrect{2, 2 + k * buttonheight_, 2 + buttonwidth_, 2 + (k + 1) * buttonheight_};
  // Groups given a wider place (a list over the bar) push the rest along.
  int before = 0;
  for (size_t i = 0; i < g && i < extra_.size(); ++i) before += extra_[i];
  const int own = g < extra_.size() ? extra_[g] : 0;
  return qb::winrect{2 + k * buttonwidth_ + before, 2, 2 + (k + 1) * buttonwidth_ + before + own, 2 + buttonheight_};
}

// Right and bottom edges are outside a button, so a point on a shared edge belongs to one button
// only. The margin gives -1.
int CFlyOutToolBar::ButtonAt(int x, int y) const {
  for (size_t g = 0; g < groups_.size(); ++g) {
    const qb::winrect r = ButtonRect(g);
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return static_cast<int>(g);
  }
  return -1;
}

// Any change repaints, but the result tells only whether the background changed.
bool CFlyOutToolBar::SetColours(qb::colorref background, qb::colorref hover, bool gradient) {
  const bool bgchanged = background != background_;
  const bool changed = bgchanged || hover != hover_ || gradient != gradient_;
  background_ = background, hover_ = hover, gradient_ = gradient;
  if (changed) invalidate(true);
  return bgchanged;
}

// Which side of the button the palette opens on: 1 right, 2 left, 3 below, 4 above. A docked bar
// opens it away from its edge; a floating one goes by its own shape.
int CFlyOutToolBar::PaletteLayout() const {
  if (side_ == DockSide::left) return 1;
  if (side_ == DockSide::right) return 2;
  if (side_ == DockSide::top) return 3;
  if (side_ == DockSide::bottom) return 4;
  const qb::winrect r = windowrect();
  return r.right - r.left > r.bottom - r.top ? 3 : 1;
}

// Hover colour at the top and bottom rows, background in the middle. For a 30-pixel button half is
// 15: row 0 and row 29 give distance 0, row 15 gives 15. The lower bound of 1 avoids a division by
// zero on a flat rectangle.
qb::colorref CFlyOutToolBar::GradientAt(const qb::winrect& r, int y) const {
  const int half = std::max(1, (r.bottom - r.top) / 2);
  // 0 at the edges, half at the middle: how far from the hover colour.
  const int d = std::clamp(y <= r.top + half ? y - r.top : r.bottom - 1 - y, 0, half);
  auto mix = [&](int shift) {
    const int h = static_cast<int>((hover_ >> shift) & 0xFF), b = static_cast<int>((background_ >> shift) & 0xFF);
    return static_cast<uint8_t>(h + (b - h) * d / half);
  };
  return qb::rgbcolor(mix(0), mix(8), mix(16));
}

// State 0 is plain, 1 lit and 2 disabled. The state picks the base colour for the blend, and the
// gradient rectangle must be the one the button was filled with, or the picture's edges show the
// wrong shade.
void CFlyOutToolBar::DrawButtonImage(qb::DeviceContext* dc, uint32_t command, int x, int y, int state,
                                     const qb::winrect* gradient) const {
  const auto* strip = static_cast<const stripimage*>(strip_.get());
  int frame = ImageOfCommand(command);
  if (strip == nullptr || strip->image.isNull() || frame < 0 || (frame + 1) * 24 > strip->image.width()) return;
  const int shifted = frame + ImageShift(command);
  // A shift that would leave the strip is ignored and the command's own frame is drawn.
  if (shifted >= 0 && (shifted + 1) * 24 <= strip->image.width()) frame = shifted;
  drawframe(dc, strip->image, frame, x, y, state == 2, [&](int j) {
    return state != 1 ? background_ : gradient != nullptr ? GradientAt(*gradient, y + j) : hover_;
  });
}

void CFlyOutToolBar::DrawHotButton(qb::DeviceContext* dc, uint32_t command, const qb::winrect& r, int x,
                                   int y) const {
  if (gradient_) {
    for (int row = r.top; row < r.bottom; ++row)
      dc->fillrect(qb::dcrect{r.left, row, r.right, row + 1}, GradientAt(r, row));
    DrawButtonImage(dc, command, x, y, 1, &r);
  } else {
    // The flat light leaves a rim of 2 pixels in the background colour, while the gradient fills
    // the whole button.
    dc->fillrect(qb::dcrect{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2}, hover_);
    DrawButtonImage(dc, command, x, y, 1);
  }
}

// Takes a raw frame number, without the command lookup or any shift.
void CFlyOutToolBar::DrawStripFrame(qb::DeviceContext* dc, int frame, int x, int y, qb::colorref base) const {
  const auto* strip = static_cast<const stripimage*>(strip_.get());
  if (strip == nullptr || strip->image.isNull() || frame < 0 || (frame + 1) * 24 > strip->image.width()) return;
  drawframe(dc, strip->image, frame, x, y, false, [&](int) { return base; });
}


void CFlyOutToolBar::paint() {
  qb::desk::PaintDC pdc(*this);
  qb::DeviceContext& dc = pdc.dc();
  const qb::winrect all = clientrect();
  dc.fillrect(qb::dcrect{all.left, all.top, all.right, all.bottom}, background_);
  for (size_t g = 0; g < groups_.size(); ++g) {
    const qb::winrect r = ButtonRect(g);
    int x = r.left + (buttonwidth_ - 24) / 2, y = r.top + (buttonheight_ - 24) / 2;
    // A button counts as checked either through the command update or through a state set by
    // SetButtonState.
    const bool checked = IsButtonChecked(g) || ButtonState(shown_[g]) != 0;
    if (!IsButtonEnabled(g)) {
      DrawButtonImage(&dc, shown_[g], x, y, 2);
    } else {
      const bool pressed = static_cast<int>(g) == pressed_;
      // A checked button is sunk in, not lit: only the pointer lights a button.
      const bool hot = static_cast<int>(g) == hot_ || pressed;
      // A checked image sits a pixel lower and to the right, two while pressed too.
      if (checked) x += pressed ? 2 : 1, y += pressed ? 2 : 1;
      if (hot) DrawHotButton(&dc, shown_[g], r, x, y);
      else DrawButtonImage(&dc, shown_[g], x, y, 0);
    }
    if (HasFlyOut(g)) {
      // The corner mark of a group.
      for (int k = 0; k < 6; ++k)
        for (int i = 0; i <= k; ++i) dc.setpixel(r.right - 2 - i, r.bottom - 7 + k, 0);
    }
    // Drawn last so that the edge lies over the light and the picture. A disabled button gets none
    // even when checked.
    if (IsButtonEnabled(g) && (IsButtonChecked(g) || ButtonState(shown_[g]) != 0)) {
      // The sunken edge of a checked button: shadow above and left, light below and right.
      const qb::colorref shadow = qb::rgbcolor(160, 160, 160), light = qb::rgbcolor(255, 255, 255);
      dc.fillrect(qb::dcrect{r.left, r.top, r.right, r.top + 1}, shadow);
      dc.fillrect(qb::dcrect{r.left, r.top, r.left + 1, r.bottom}, shadow);
      dc.fillrect(qb::dcrect{r.left, r.bottom - 1, r.right, r.bottom}, light);
      dc.fillrect(qb::dcrect{r.right - 1, r.top, r.right, r.bottom}, light);
    }
  }
}

void CFlyOutToolBar::UpdateButtons(qb::desk::CommandTarget* target) {
  // CreateBar does not size these lists, so they are brought to one entry for each group here.
  disabled_.resize(groups_.size(), false);
  checked_.resize(groups_.size(), false);
  bool changed = false;
  for (size_t g = 0; g < groups_.size(); ++g) {
    // A group with no command has nobody to ask and keeps its earlier state.
    if (shown_[g] == 0) continue;
    qb::desk::CommandUI ui(shown_[g]);
    qb::desk::updatecommand(target, ui);
    const bool off = !ui.enabled(), on = ui.check() != 0;
    if (off != disabled_[g] || on != checked_[g]) changed = true;
    disabled_[g] = off;
    checked_[g] = on;
  }
  if (changed && exists()) invalidate(false);
}

// Only states other than 0 are stored; setting 0 removes the entry. States belong to commands, not
// groups, so they do not follow a group whose shown command changes.
void CFlyOutToolBar::SetButtonState(uint32_t command, uint8_t state) {
  auto it = std::find_if(states_.begin(), states_.end(), [command](const auto& s) { return s.first == command; });
  if (it != states_.end()) {
    if (state == 0) states_.erase(it);
    else it->second = state;
  } else if (state != 0) {
    states_.emplace_back(command, state);
  }
  if (exists()) invalidate(true);
}

uint8_t CFlyOutToolBar::ButtonState(uint32_t command) const {
  for (const auto& s : states_)
    if (s.first == command) return s.second;
  return 0;
}

void CFlyOutToolBar::run(uint32_t command) {
  if (sink_) {
    sink_(command);
    return;
  }
  // Posted rather than sent, so the command runs after the bar has finished with the mouse
  // message.
  if (Window* frame = parent()) frame->postmessage(qb::kMsgCommand, command, 0);
}

// Opens at most one palette at a time: while one is open, it is returned whatever group is asked
// for. Null when the group has a single command or the window could not be made.
CToolBarButtons* CFlyOutToolBar::OpenPalette(size_t group) {
  if (palette_ == nullptr && HasFlyOut(group)) palette_ = CToolBarButtons::Open(this, group);
  return palette_;
}

// The pressed group, but only while the pointer is still over its button; otherwise -1.
int CFlyOutToolBar::PressedGroupButton(qb::winpoint screen) const {
  if (pressed_ < 0 || !exists()) return -1;
  const qb::winpoint c = screentoclient(screen);
  return ButtonAt(c.x, c.y) == pressed_ ? pressed_ : -1;
}

void CFlyOutToolBar::ResetOtherButtons(size_t group) {
  for (size_t g = 0; g < groups_.size(); ++g)
    if (g != group && ButtonState(shown_[g]) != 0) SetButtonState(shown_[g], 0);
}

void CFlyOutToolBar::closepalette() {
  if (palette_ == nullptr) return;
  CToolBarButtons* p = palette_;
  // Cleared before the window is destroyed, so code that runs during the destruction no longer
  // finds the palette.
  palette_ = nullptr;
  p->destroywindow();
}

// Stacks bars in columns and returns the number of columns; pass null rects just to count. With
// 100 available, heights 60, 30 and 20 put the first two in one column, leaving 10, so the third
// starts a second. The first bar is placed even if it is too tall.
int LayoutColumns(int left, int top, int available, int columnwidth, const std::vector<int>& heights,
                  std::vector<qb::winrect>* rects) {
  if (rects != nullptr) rects->clear();
  if (heights.empty()) return 0;
  int columns = 1, x = left, bottom = top + heights[0], remaining = available - heights[0];
  if (rects != nullptr) rects->push_back(qb::winrect{x, top, x + columnwidth, bottom});
  for (size_t k = 1; k < heights.size(); ++k) {
    const int h = heights[k];
    if (h <= remaining) {
      remaining -= h;
      // Neighbours overlap by 2 pixels. The room left is still counted with full heights, so the
      // overlap does not let another bar in.
      const int y = bottom - 2;
      if (rects != nullptr) rects->push_back(qb::winrect{x, y, x + columnwidth, y + h});
      bottom = y + h;
      continue;
    }
    // A new column at the top, this bar first.
    ++columns;
    x += columnwidth;
    bottom = top + h;
    remaining = available - h;
    if (rects != nullptr) rects->push_back(qb::winrect{x, top, x + columnwidth, bottom});
  }
  return columns;
}

// The resource text is a prompt, a line feed and a tip; without a line feed the whole text is the
// tip. Commands the bar does not hold give an empty tip.
std::string CFlyOutToolBar::ToolTipText(uint32_t command) const {
  if (command == 0 || GroupOfCommand(command) < 0) return std::string();
  const std::string_view full = qb::res::string(command);
  const size_t feed = full.find('\n');
  std::string tip(feed == std::string_view::npos ? full : full.substr(feed + 1));
  // The key of the chosen design profile, when the command has one.
  for (const CUiShortcutItem& item : GetProfileShortcuts())
    if (item.popup == 0 && item.command == command && item.flags != 0 && item.key != 0) {
      const std::string key = ShortcutKeyText(item.flags, item.key);
      if (!key.empty()) tip += " (" + key + ")";
      break;
    }
  return tip;
}

intptr_t CFlyOutToolBar::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // The halves are signed: with the mouse captured, the pointer may be left of or above the bar,
  // where 0xFFFF means -1.
  const int x = static_cast<int16_t>(lparam & 0xFFFF), y = static_cast<int16_t>((lparam >> 16) & 0xFFFF);
  switch (message) {
    case qb::kMsgPaint:
      paint();
      return 0;
    case qb::kMsgEraseBackground:
      // paint fills the whole client area, so nothing is erased first.
      return 1;
    case qb::kMsgLButtonDown:
      pressed_ = ButtonAt(x, y);
      // A disabled button takes no press.
      if (pressed_ >= 0 && !IsButtonEnabled(static_cast<size_t>(pressed_))) pressed_ = -1;
      if (pressed_ < 0) return 0;
      setcapture();
      // A held group button only wakes the frame's idle poll, which times
      // the press and opens the palette.
      if (HasFlyOut(static_cast<size_t>(pressed_))) settimer(1, kFlyOutWake);
      invalidate(false);
      return 0;
    case qb::kMsgTimer:
      return 0;
    case qb::kMsgMouseMove:
      // While a button is held or a palette is open, the lit button stays as it is.
      if (palette_ == nullptr && pressed_ < 0) {
        const int hot = ButtonAt(x, y);
        if (hot != hot_) {
          hot_ = hot, invalidate(false);
          // The light goes with the pointer, however it leaves the bar.
          if (hot >= 0) trackmouseleave();
          // The tip of the button now under the pointer, with its key.
          if (QWidget* w = widget())
            w->setToolTip(hot >= 0 ? QString::fromStdString(ToolTipText(ShownId(static_cast<size_t>(hot))))
                                   : QString());
        }
      }
      return 0;
    case qb::kMsgMouseLeave:
      if (hot_ >= 0) hot_ = -1, invalidate(false);
      return 0;
    case qb::kMsgLButtonUp: {
      killtimer(1);
      qb::desk::releasecapture();
      // Copied before the reset, because the test below still needs to know which button was
      // pressed.
      const int group = pressed_;
      pressed_ = -1;
      invalidate(false);
      // With a palette open the frame's poll takes the release.
      if (group < 0 || palette_ != nullptr) return 0;
      // Releasing away from the pressed button cancels the click.
      if (ButtonAt(x, y) == group) run(shown_[static_cast<size_t>(group)]);
      return 0;
    }
    default:
      return Window::windowproc(message, wparam, lparam);
  }
}

// ---------------------------------------------------------------- palette

CToolBarButtons* CToolBarButtons::Open(CFlyOutToolBar* bar, size_t group) {
  if (bar == nullptr || group >= bar->GroupCount() || bar->Group(group).size() < 2) return nullptr;
  auto* p = new CToolBarButtons(bar, group);
  const int n = static_cast<int>(bar->Group(group).size());
  const int bw = bar->ButtonWidth(), bh = bar->ButtonHeight();
  const qb::winrect button = bar->ButtonRect(group);
  const qb::winpoint tl = bar->clienttoscreen(qb::winpoint{button.left, button.top});
  const qb::winpoint br = bar->clienttoscreen(qb::winpoint{button.right, button.bottom});
  // Both sizes: the layout of a floating bar may turn at the screen's edge.
  const int hw = (bw + 2) * n + 2, hh = bh + 4;
  // Three commands on 31 by 30 buttons take 101 by 34 as a row and 35 by 98 as a column.
  const int vw = bw + 4, vh = (bh + 2) * n + 2;
  int layout = bar->PaletteLayout();
  if (bar->Side() == DockSide::floating) {
    // Stand-by limits for a button whose centre lies on no screen.
    int right = 640, bottom = 480;
    if (QScreen* screen = QGuiApplication::screenAt(QPoint((tl.x + br.x) / 2, (tl.y + br.y) / 2))) {
      const QRect a = screen->availableGeometry();
      right = a.left() + a.width(), bottom = a.top() + a.height();
    }
    // Only a floating bar's palette is turned, and only from below to above or from right to left.
    if (layout == 3 && br.y + vh > bottom) layout = 4;
    if (layout == 1 && br.x + hw > right) layout = 2;
  }
  p->layout_ = layout;
  const bool horizontal = layout == 1 || layout == 2;
  const int w = horizontal ? hw : vw, h = horizontal ? hh : vh;
  // The bar's padding: what a button takes beyond its picture.
  const int padx = bw - 24, pady = bh - 24;
  const bool docked = bar->Side() != DockSide::floating;
  int x = tl.x, y = tl.y;
  switch (layout) {
    case 1: x = br.x, y += docked ? pady : 0; break;
    case 2: x = tl.x - w, y += docked ? pady : 0; break;
    case 3: y = br.y, x += docked ? padx : 0; break;
    default: y = tl.y - h, x += docked ? padx : 0; break;
  }
  qb::desk::createparams c;
  c.style = qb::kStylePopup;
  c.rect = qb::winrect{x, y, x + w, y + h};
  // OpenPalette stores the null it gets back, so a later call can try again.
  if (!p->create(c)) {
    delete p;
    return nullptr;
  }
  // A palette has no frame of its own: it is exactly its cells.
  if (QWidget* widget = p->widget()) {
    // Changing these flags hides a Qt widget, so they must be set before the palette is shown.
    widget->setWindowFlag(Qt::FramelessWindowHint, true);
    widget->setWindowFlag(Qt::WindowDoesNotAcceptFocus, true);
    widget->setGeometry(x, y, w, h);
  }
  // Shown without activation, since the bar still holds the mouse for the press that opened it.
  p->showwindow(qb::kShowNA);
  return p;
}

// The 2-pixel gap after a cell belongs to that cell: in a row with 31-pixel buttons the step is
// 33, so x 2 to 34 is cell 0 and 35 is cell 1. Points past the last cell give -1.
int CToolBarButtons::CellAt(int x, int y) const {
  const bool horizontal = layout_ == 1 || layout_ == 2;
  const int step = horizontal ? bar_->ButtonWidth() + 2 : bar_->ButtonHeight() + 2;
  const int along = horizontal ? x : y, across = horizontal ? y : x;
  const int acrosslimit = horizontal ? bar_->ButtonHeight() + 2 : bar_->ButtonWidth() + 2;
  if (along < 2 || across < 0 || across >= acrosslimit + 2) return -1;
  const int cell = (along - 2) / step;
  return cell < static_cast<int>(Cells()) ? cell : -1;
}

void CToolBarButtons::SetHotButton(int cell) {
  if (cell == hot_) return;
  hot_ = cell;
  invalidate(false);
  // With no hot cell the light goes out, but the status text and tip are left as they were.
  if (cell < 0 || cell >= static_cast<int>(Cells())) return;
  // The cell's command: its prompt in the status bar, its tip over the palette.
  const uint32_t command = bar_->Group(group_)[static_cast<size_t>(cell)];
  const std::string_view full = qb::res::string(command);
  const size_t feed = full.find('\n');
  tip_ = std::string(feed == std::string_view::npos ? full : full.substr(feed + 1));
  if (CMainFrame* frame = CMainFrame::Get())
    frame->SetStatusText(std::string(full.substr(0, feed == std::string_view::npos ? full.size() : feed)), 0);
  // The pointer is the bar's while the button is held, so the palette
  // never sees it hover: the tip is shown at the hot cell at once.
  if (QWidget* w = widget()) {
    w->setToolTip(QString::fromStdString(tip_));
    const bool horizontal = layout_ == 1 || layout_ == 2;
    const int step = cell * ((horizontal ? bar_->ButtonWidth() : bar_->ButtonHeight()) + 2);
    const qb::winpoint under =
        clienttoscreen({2 + (horizontal ? step : 0), 2 + (horizontal ? 0 : step) + bar_->ButtonHeight() + 2});
    QToolTip::showText(QPoint(under.x, under.y), QString::fromStdString(tip_), w);
  }
}

// The tip is a window of Qt's own and could outlast the palette.
CToolBarButtons::~CToolBarButtons() { QToolTip::hideText(); }

intptr_t CToolBarButtons::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgEraseBackground) return 1;
  if (message != qb::kMsgPaint) return Window::windowproc(message, wparam, lparam);
  qb::desk::PaintDC pdc(*this);
  qb::DeviceContext& dc = pdc.dc();
  const qb::winrect all = clientrect();
  dc.fillrect(qb::dcrect{all.left, all.top, all.right, all.bottom}, bar_->GetBackground());
  const bool horizontal = layout_ == 1 || layout_ == 2;
  const std::vector<uint32_t>& group = bar_->Group(group_);
  for (size_t k = 0; k < group.size(); ++k) {
    const int step = static_cast<int>(k) * ((horizontal ? bar_->ButtonWidth() : bar_->ButtonHeight()) + 2);
    // Must agree with the steps in CellAt and SetHotButton, or the lit cell and the pointer part.
    // The 3 used below centres a 24-pixel picture, as paint does: (31 - 24) / 2 and (30 - 24) / 2
    // are both 3.
    const int cx = 2 + (horizontal ? step : 0), cy = 2 + (horizontal ? 0 : step);
    // The hot cell is lit as the bar lights its own hot button.
    if (static_cast<int>(k) == hot_)
      bar_->DrawHotButton(&dc, group[k], qb::winrect{cx, cy, cx + bar_->ButtonWidth(), cy + bar_->ButtonHeight()},
                          cx + 3, cy + 3);
    else
      bar_->DrawButtonImage(&dc, group[k], cx + 3, cy + 3, 0);
  }
  return 0;
}

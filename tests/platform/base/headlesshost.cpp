/*
 * Plays the window system in memory: windows sit in a map by id, each with its own drawing
 * surface, and messages wait in a queue that the caller pumps. Creating, moving and destroying a
 * window call its class procedure directly, while posted input waits until nextmessage hands it
 * out and dispatchmessage passes it on. Paint messages are never queued but made up from a
 * window's pending update area. The pointer position and the clock are shared by all windows and
 * stamp the messages.
 */
#include "tests/platform/base/headlesshost.h"

#include <algorithm>

namespace qb {

// The text is kept with the colour in force at the call; a count of zero or less is recorded as an
// empty string.
void RecordingDC::textout(int32_t x, int32_t y, const char* text, int count) {
  RasterDC::textout(x, y, text, count);
  texts.push_back({x, y, std::string(text, count > 0 ? static_cast<size_t>(count) : 0), textcolor()});
}

HeadlessHost::HeadlessHost(const headlessconfig& config) : config_(config) {}

HeadlessHost::~HeadlessHost() = default;

HeadlessHost::window* HeadlessHost::find(windowid id) {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : &it->second;
}

const HeadlessHost::window* HeadlessHost::find(windowid id) const {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : &it->second;
}

bool HeadlessHost::registerclass(const windowclassinfo& info) {
  if (info.name.empty() || info.proc == nullptr) return false;
  // emplace keeps an existing entry, so registering a name twice succeeds but the first
  // registration stays in force.
  classes_.emplace(info.name, info);
  return true;
}

bool HeadlessHost::isclassregistered(const std::string& name) const {
  return classes_.count(name) != 0;
}

windowid HeadlessHost::createwindow(const std::string& classname, const std::string& title, int32_t x,
                                    int32_t y, int32_t width, int32_t height) {
  auto cls = classes_.find(classname);
  if (cls == classes_.end()) return kNoWindow;
  // Ids only rise, and windowat relies on this to prefer the newest window.
  const windowid id = nextid_++;
  window& w = windows_[id];
  w.classname = classname;
  w.title = title;
  w.rect = {x, y, x + width, y + height};
  w.cursor = cls->second.cursor;
  // One surface for the window's life, as large as the window can become:
  // the core keeps the device context of a window with a context of its own.
  const int32_t sw = std::max(width, config_.workarea.width()) + 1;
  const int32_t sh = std::max(height, config_.workarea.height()) + 1;
  w.dc = std::make_unique<RecordingDC>(sw, sh, cls->second.background);
  cls->second.proc(id, kMsgCreate, 0, 0);
  // The procedure may destroy the window during the create or the size message, so it is looked up
  // after each, and the caller then gets kNoWindow.
  if (find(id) != nullptr) sendsize(id);
  return find(id) != nullptr ? id : kNoWindow;
}

void HeadlessHost::destroywindow(windowid id) {
  window* w = find(id);
  if (w == nullptr) return;
  auto cls = classes_.find(w->classname);
  // The window is still in the map here, so the procedure can query it. The queue is purged last,
  // which also drops anything the procedure posts to the window while handling this message.
  if (cls != classes_.end()) cls->second.proc(id, kMsgDestroy, 0, 0);
  windows_.erase(id);
  queue_.erase(std::remove_if(queue_.begin(), queue_.end(),
                              [id](const winmsg& m) { return m.window == id; }),
               queue_.end());
}

bool HeadlessHost::iswindow(windowid id) const { return find(id) != nullptr; }

void HeadlessHost::showwindow(windowid id, bool show) {
  if (window* w = find(id)) {
    w->shown = show;
    // Showing a window also ends its minimized state; hiding leaves that state alone. Neither
    // sends a message.
    if (show) w->minimized = false;
  }
}

void HeadlessHost::settitle(windowid id, const std::string& title) {
  if (window* w = find(id)) w->title = title;
}

std::string HeadlessHost::title(windowid id) const {
  const window* w = find(id);
  return w != nullptr ? w->title : std::string();
}

winrect HeadlessHost::windowrect(windowid id) const {
  const window* w = find(id);
  return w != nullptr ? w->rect : winrect{};
}

winsize HeadlessHost::clientsize(windowid id) const {
  const window* w = find(id);
  if (w == nullptr) return {};
  const int32_t menu = w->hasmenu ? config_.menuheight : 0;
  // With a border of 4, a caption of 20 and a menu of 20, a 200 by 100 window has a client area of
  // 192 by 52. Windows smaller than their frame give 0, not a negative size.
  return {std::max(0, w->rect.width() - 2 * config_.border),
          std::max(0, w->rect.height() - config_.caption - 2 * config_.border - menu)};
}

// A minimized window still reports its full client size; only the wparam tells the two states
// apart.
void HeadlessHost::sendsize(windowid id) {
  window* w = find(id);
  if (w == nullptr) return;
  const winsize s = clientsize(id);
  auto cls = classes_.find(w->classname);
  if (cls != classes_.end())
    cls->second.proc(id, kMsgSize, w->minimized ? kSizeMinimized : kSizeRestored,
                     makelparam(s.width, s.height));
}

void HeadlessHost::movewindow(windowid id, int32_t x, int32_t y, int32_t width, int32_t height) {
  window* w = find(id);
  if (w == nullptr) return;
  // The move message goes out only when the top left corner changes, and before the size message,
  // which is sent even if the size stays the same.
  const bool moved = w->rect.left != x || w->rect.top != y;
  w->rect = {x, y, x + width, y + height};
  auto cls = classes_.find(w->classname);
  if (moved && cls != classes_.end()) cls->second.proc(id, kMsgMove, 0, makelparam(x, y));
  sendsize(id);
}

winpoint HeadlessHost::clienttoscreen(windowid id, winpoint p) const {
  const window* w = find(id);
  if (w == nullptr) return p;
  const int32_t menu = w->hasmenu ? config_.menuheight : 0;
  // With the same frame of 4, 20 and 20, client point 0,0 of a window at 100,50 is screen point
  // 104,94. The offsets must match those in clientsize.
  return {p.x + w->rect.left + config_.border, p.y + w->rect.top + config_.caption + config_.border + menu};
}

winpoint HeadlessHost::screentoclient(windowid id, winpoint p) const {
  // For an unknown id the origin stays 0,0, so the point comes back unchanged.
  const winpoint origin = clienttoscreen(id, {0, 0});
  return {p.x - origin.x, p.y - origin.y};
}

windowid HeadlessHost::windowat(winpoint p) const {
  // Walks from the highest id down, so the newest shown window wins where several overlap. The
  // right and bottom edges are outside.
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
    const winrect& r = it->second.rect;
    if (it->second.shown && p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
      return it->first;
  }
  return kNoWindow;
}

DeviceContext* HeadlessHost::dc(windowid id) {
  window* w = find(id);
  return w != nullptr ? w->dc.get() : nullptr;
}

// Hands out the same surface as dc, typed so that a test can read the recorded texts.
RecordingDC* HeadlessHost::recorder(windowid id) {
  window* w = find(id);
  return w != nullptr ? w->dc.get() : nullptr;
}

void HeadlessHost::invalidate(windowid id, const winrect* rect, bool /*erase*/) {
  window* w = find(id);
  if (w == nullptr) return;
  const winsize s = clientsize(id);
  winrect r = rect != nullptr ? *rect : winrect{0, 0, s.width, s.height};
  if (r.empty()) return;
  if (!w->hasupdate) {
    w->update = r;
    w->hasupdate = true;
    return;
  }
  // The pending area is one rectangle around all requests: 0,0,10,10 and 20,5,30,8 together become
  // 0,0,30,10, gap included.
  w->update.left = std::min(w->update.left, r.left);
  w->update.top = std::min(w->update.top, r.top);
  w->update.right = std::max(w->update.right, r.right);
  w->update.bottom = std::max(w->update.bottom, r.bottom);
}

bool HeadlessHost::updaterect(windowid id, winrect* rect) const {
  const window* w = find(id);
  if (w == nullptr || !w->hasupdate) return false;
  if (rect != nullptr) *rect = w->update;
  return true;
}

void HeadlessHost::validate(windowid id) {
  // Only the flag is cleared; the old rectangle is overwritten by the next invalidate.
  if (window* w = find(id)) w->hasupdate = false;
}

void HeadlessHost::setmenubar(windowid id, const menubar& bar) {
  window* w = find(id);
  if (w == nullptr) return;
  w->bar = bar;
  // From here on clientsize is smaller by the menu height, but no size message is sent.
  w->hasmenu = true;
}

void HeadlessHost::removemenubar(windowid id) {
  window* w = find(id);
  if (w == nullptr) return;
  w->bar = menubar{};
  w->hasmenu = false;
}

const menubar* HeadlessHost::getmenubar(windowid id) const {
  const window* w = find(id);
  return w != nullptr && w->hasmenu ? &w->bar : nullptr;
}

void HeadlessHost::drawmenubar(windowid id) {
  window* w = find(id);
  if (w == nullptr || !w->hasmenu) return;
  // Counted before the class lookup and the item loop, so a bar without owner-drawn items counts
  // too.
  ++w->menudraws;
  auto cls = classes_.find(w->classname);
  if (cls == classes_.end()) return;
  const int32_t width = std::max(1, w->rect.width() - 2 * config_.border);
  // The strip is kept from one draw to the next and replaced by a fresh one only when the window's
  // inner width changes.
  if (!w->menudc || w->menudc->width() != width)
    w->menudc = std::make_unique<RecordingDC>(width, config_.menuheight, rgbcolor(192, 192, 192));
  // Items are laid out left to right, each as wide as it measures (a
  // command or popup: its text at 8 pixels a byte plus 16).
  int32_t x = 0;
  for (const menuitem& item : w->bar.items) {
    int32_t iw = static_cast<int32_t>(item.text.size()) * 8 + 16;
    if (item.kind == menuitemkind::ownerdraw) {
      ownermeasureitem m;
      m.id = item.id;
      // Measuring comes before drawing because the width it returns sets the item's rectangle.
      // After a first command "File", 4 * 8 + 16 = 48 wide, an owner-drawn item starts at x 48.
      cls->second.proc(id, kMsgMeasureItem, 0, reinterpret_cast<intptr_t>(&m));
      iw = m.width;
      ownerdrawitem d;
      d.id = item.id;
      d.dc = w->menudc.get();
      d.rect = {x, 0, x + iw, config_.menuheight};
      cls->second.proc(id, kMsgDrawItem, 0, reinterpret_cast<intptr_t>(&d));
      // If the procedure destroyed the window, the bar this loop walks is gone with it.
      if (find(id) == nullptr) return;
    }
    x += iw;
  }
}

int HeadlessHost::menubardraws(windowid id) const {
  const window* w = find(id);
  return w != nullptr ? w->menudraws : 0;
}

int32_t HeadlessHost::menubarheight(windowid id) const {
  const window* w = find(id);
  return w != nullptr && w->hasmenu ? config_.menuheight : 0;
}

void HeadlessHost::setwindowcursor(windowid id, cursorshape shape) {
  if (window* w = find(id)) w->cursor = shape;
}

cursorshape HeadlessHost::windowcursor(windowid id) const {
  const window* w = find(id);
  return w != nullptr ? w->cursor : cursorshape::arrow;
}

void HeadlessHost::applycursor(cursorshape shape) { applied_ = shape; }

// Posts no mouse move; later key and command messages simply carry the new position.
void HeadlessHost::warppointer(winpoint p) {
  pointer_ = p;
  warped_ = p;
}

bool HeadlessHost::keydown(uint32_t key) const {
  auto it = keys_.find(key);
  return it != keys_.end() && it->second;
}

void HeadlessHost::setkeystate(uint32_t key, bool down) { keys_[key] = down; }

// Returns at once and keeps the text, so no test waits for an answer.
void HeadlessHost::messagebox(const std::string& text, const std::string& caption, messageicon /*icon*/) {
  boxes_.push_back({text, caption});
}

void HeadlessHost::postmessage(const winmsg& msg) {
  winmsg m = msg;
  // A time of 0 means unstamped; the clock rises by one per stamp, so such messages keep their
  // order. A time set by the caller is kept.
  if (m.time == 0) m.time = ++clock_;
  queue_.push_back(m);
}

namespace {
winmsg makemsg(windowid window, uint32_t message, uintptr_t wparam, intptr_t lparam, winpoint pt) {
  winmsg m;
  m.window = window;
  m.message = message;
  m.wparam = wparam;
  m.lparam = lparam;
  m.pt = pt;
  return m;
}
}  // namespace

void HeadlessHost::postkey(windowid id, uint32_t key, bool shift, bool ctrl) {
  if (shift) postmessage(makemsg(id, kMsgKeyDown, kKeyShift, 0, pointer_));
  if (ctrl) postmessage(makemsg(id, kMsgKeyDown, kKeyControl, 0, pointer_));
  postmessage(makemsg(id, kMsgKeyDown, key, 0, pointer_));
  // Ctrl with a letter types its control character; Ctrl with anything else
  // types nothing.
  int c = keycharacter(key, shift);
  // The third letter with Ctrl gives character 3, whether or not Shift is held.
  if (ctrl) c = (key >= kKeyA && key <= kKeyZ) ? static_cast<int>(key - kKeyA + 1) : 0;
  if (c != 0) postmessage(makemsg(id, kMsgChar, static_cast<uintptr_t>(c), 0, pointer_));
  postmessage(makemsg(id, kMsgKeyUp, key, 0, pointer_));
  if (ctrl) postmessage(makemsg(id, kMsgKeyUp, kKeyControl, 0, pointer_));
  if (shift) postmessage(makemsg(id, kMsgKeyUp, kKeyShift, 0, pointer_));
}

void HeadlessHost::postchar(windowid id, int character) {
  postmessage(makemsg(id, kMsgChar, static_cast<uintptr_t>(character & 0xFF), 0, pointer_));
}

void HeadlessHost::posttext(windowid id, const std::string& text) {
  // Goes byte by byte, so a double-byte character arrives as two messages. The unsigned cast keeps
  // bytes above 127 from turning negative.
  for (char c : text) postchar(id, static_cast<unsigned char>(c));
}

void HeadlessHost::postbutton(windowid id, uint32_t message, int32_t x, int32_t y, uint32_t flags) {
  // The message carries both forms: client coordinates in lparam and the screen position in pt.
  pointer_ = clienttoscreen(id, {x, y});
  postmessage(makemsg(id, message, flags, makelparam(x, y), pointer_));
}

void HeadlessHost::postmousemove(windowid id, int32_t x, int32_t y) {
  pointer_ = clienttoscreen(id, {x, y});
  postmessage(makemsg(id, kMsgMouseMove, 0, makelparam(x, y), pointer_));
}

void HeadlessHost::postcommand(windowid id, uint32_t cmd) {
  postmessage(makemsg(id, kMsgCommand, cmd & 0xFFFF, 0, pointer_));
}

void HeadlessHost::postsyscommand(windowid id, uint32_t cmd) {
  postmessage(makemsg(id, kMsgSysCommand, cmd, 0, pointer_));
}

// Key state changes when a message leaves the queue, not when it is posted. After postkey with
// Ctrl, keydown therefore reports Ctrl as down while the key itself is being dispatched.
void HeadlessHost::taken(const winmsg& msg) {
  if (msg.message == kMsgKeyDown || msg.message == kMsgKeyUp)
    keys_[static_cast<uint32_t>(msg.wparam)] = msg.message == kMsgKeyDown;
}

bool HeadlessHost::nextmessage(winmsg* msg, bool remove) {
  if (!queue_.empty()) {
    *msg = queue_.front();
    // Peeking without removal leaves the key states as they are.
    if (remove) {
      queue_.pop_front();
      taken(*msg);
    }
    return true;
  }
  // A repaint comes once nothing else waits.
  for (auto& [id, w] : windows_) {
    // The lowest id with a pending area comes first, and the same paint is offered again until the
    // window is validated, even when remove is set.
    if (!w.hasupdate) continue;
    *msg = makemsg(id, kMsgPaint, 0, 0, pointer_);
    msg->time = ++clock_;
    return true;
  }
  return false;
}

// Does not block: with nothing queued and nothing to paint it returns false.
bool HeadlessHost::waitmessage(winmsg* msg) { return nextmessage(msg, true); }

bool HeadlessHost::peekmessage(winmsg* msg, bool remove) { return nextmessage(msg, remove); }

intptr_t HeadlessHost::dispatchmessage(const winmsg& msg) {
  window* w = find(msg.window);
  if (w == nullptr) return 0;
  auto cls = classes_.find(w->classname);
  if (cls == classes_.end()) return 0;
  // The window may be gone after this call, so w is not used again and validate looks the id up
  // anew. Areas invalidated during a paint are cleared with the rest.
  const intptr_t r = cls->second.proc(msg.window, msg.message, msg.wparam, msg.lparam);
  // A paint the procedure did not take would come back for ever.
  if (msg.message == kMsgPaint) validate(msg.window);
  return r;
}

intptr_t HeadlessHost::defaultwindowproc(windowid id, uint32_t message, uintptr_t wparam, intptr_t /*lparam*/) {
  window* w = find(id);
  if (w == nullptr) return 0;
  switch (message) {
    case kMsgClose:
      destroywindow(id);
      return 0;
    case kMsgPaint:
      validate(id);
      return 0;
    case kMsgSysCommand:
      switch (syscommandof(wparam)) {
        case kSysMinimize:
          w->minimized = true;
          sendsize(id);
          return 0;
        case kSysRestore:
        // Maximizing is treated as restoring: the rectangle stays as it was.
        case kSysMaximize:
          w->minimized = false;
          sendsize(id);
          return 0;
        case kSysClose:
          // Posted rather than done here, so the window's own procedure gets the close message and
          // can refuse it.
          postmessage(makemsg(id, kMsgClose, 0, 0, pointer_));
          return 0;
        default:
          return 0;
      }
    default:
      return 0;
  }
}

bool HeadlessHost::minimized(windowid id) const {
  const window* w = find(id);
  return w != nullptr && w->minimized;
}

std::vector<windowid> HeadlessHost::windows() const {
  std::vector<windowid> out;
  for (const auto& [id, w] : windows_) out.push_back(id);
  return out;
}

std::string HeadlessHost::classof(windowid id) const {
  const window* w = find(id);
  return w != nullptr ? w->classname : std::string();
}

}  // namespace qb

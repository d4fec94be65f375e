/*
 * Asks a yes-or-no question with a tick box and lets a caller skip the question later in the run.
 * On opening, the dialog measures its message with the label's font, then places the label, the
 * box, the buttons and finally its own frame from top to bottom. The tick is copied into check
 * before the dialog closes, since ConfirmApplyDefaultsToWorkspace reads it after domodal returns
 * and clears the shared flag by it.
 */
#include "tools/checkwarning.h"

#include <QFontMetrics>
#include <QWidget>
#include <algorithm>

#include "app/kmapp.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"

namespace {

constexpr uint32_t kStatic = 6072;
constexpr uint32_t kCheck = 2456;
constexpr uint32_t kYes = 6;
constexpr uint32_t kNo = 7;

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

// Only the corner is converted from screen to client coordinates; the size is carried over, as
// movewindow is later given positions inside the dialog.
qb::winrect clientrectof(qb::desk::Window* dialog, qb::desk::Window* control) {
  const qb::winrect r = control->windowrect();
  const qb::winpoint a = dialog->screentoclient({r.left, r.top});
  return qb::winrect{a.x, a.y, a.x + (r.right - r.left), a.y + (r.bottom - r.top)};
}

int textwidth(qb::desk::Window* w, const std::string& text, int* height) {
  // Without a widget there is no font to measure, so 6 pixels a byte and a height of 13 stand in:
  // 10 bytes give 60.
  if (w == nullptr || w->widget() == nullptr) {
    if (height != nullptr) *height = 13;
    return static_cast<int>(text.size()) * 6;
  }
  const QFontMetrics m(w->widget()->font());
  if (height != nullptr) *height = m.height();
  return m.horizontalAdvance(QString::fromUtf8(text.c_str()));
}

}  // namespace

CCheckBoxWarning::CCheckBoxWarning(qb::desk::Window* parent)
    : qb::desk::Dialog(12497), caption_(res(128)), checktext_(res(20201)), parent_(parent) {}

void CCheckBoxWarning::MessageBox(int linewidth, int lineheight, int lines, int* width, int* height) {
  int n = lines, cx = linewidth;
  if (n == 1 && cx > 350) {
    n = cx / 350 + 2;
    cx = 350;
  }
  *width = cx;
  *height = n * lineheight;
}

bool CCheckBoxWarning::oninitdialog() {
  settext(caption_);
  setdlgitemtext(kCheck, checktext_);
  setdlgitemtext(kStatic, message);
  qb::desk::Window* label = getdlgitem(kStatic);
  qb::desk::Window* box = getdlgitem(kCheck);
  qb::desk::Window* yes = getdlgitem(kYes);
  qb::desk::Window* no = getdlgitem(kNo);
  if (label == nullptr || box == nullptr || yes == nullptr || no == nullptr) return true;
  // The widest line, the last included.
  int lines = 1;
  std::string longest, line;
  for (char c : message + "\n") {
    if (c != '\n') {
      line += c;
      continue;
    }
    if (textwidth(label, line, nullptr) > textwidth(label, longest, nullptr)) longest = line;
    line.clear();
  }
  lines = static_cast<int>(std::count(message.begin(), message.end(), '\n')) + 1;
  int cy = 0;
  const int cx = textwidth(label, longest, &cy);
  int w = 0, h = 0;
  MessageBox(cx, cy, lines, &w, &h);
  const qb::winrect s = clientrectof(this, label);
  label->movewindow(s.left, s.top, w, h);
  // This is the same test as in MessageBox; the two must change together, or the label's size and
  // its wrapping disagree.
  if (label->widget() != nullptr) label->widget()->setProperty("wordWrap", lines == 1 && cx > 350);
  const qb::winrect b = clientrectof(this, box);
  const int bw = textwidth(box, checktext_, nullptr) + 30;
  box->movewindow(s.left, s.top + h + 10, bw, b.bottom - b.top);
  const int top = s.top + h + 10 + (b.bottom - b.top) + 10;
  const qb::winrect y = clientrectof(this, yes);
  const int buttonw = y.right - y.left, buttonh = y.bottom - y.top;
  const int width = std::max(std::max(bw, w) + 20, 2 * buttonw + 26);
  // The buttons and their gap of 6 are centred: at width 370 with buttons of 75, x is 107 and the
  // second one starts at 188.
  const int x = (width - 2 * buttonw - 6) / 2;
  yes->movewindow(x, top, buttonw, buttonh);
  no->movewindow(x + buttonw + 6, top, buttonw, buttonh);
  const qb::winrect me = windowrect();
  movewindow(me.left, me.top, width, top + buttonh + 50);
  check = 0;
  checkdlgbutton(kCheck, qb::kUnchecked);
  return true;
}

void CCheckBoxWarning::updatecheck() { check = isdlgbuttonchecked(kCheck) == qb::kChecked ? 1 : 0; }

void CCheckBoxWarning::oncancel() {
  // Closing without an answer still counts the tick.
  updatecheck();
  qb::desk::Dialog::oncancel();
}

intptr_t CCheckBoxWarning::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgCommand) {
    const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
    if (id == kCheck) {
      updatecheck();
      return 0;
    }
    if (id == kYes || id == kNo) {
      updatecheck();
      enddialog(static_cast<int>(id));
      return 0;
    }
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}

bool& ApplyDefaultsWarningOn() {
  static bool on = true;
  return on;
}

bool ConfirmApplyDefaultsToWorkspace(uint32_t featurestring) {
  if (!ApplyDefaultsWarningOn()) return true;
  CCheckBoxWarning box;
  // The message names no feature; the name is given all the same.
  (void)featurestring;
  box.message = res(18675);
  const int answer = box.domodal();
  // The tick counts with either answer, so it is looked at apart from the answer.
  if (box.check != 0) ApplyDefaultsWarningOn() = false;
  return answer == static_cast<int>(kYes);
}

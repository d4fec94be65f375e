/*
 * Keeps three edits, a logarithmic slider and, if there is one, a live close-up window in step. An
 * edit that finishes sends a command to windowproc, which reads all the edits through UpdateData
 * and then resizes or rescales the close-up. The slider goes the other way: its position gives the
 * scale, which is written back to the edits and the window. The close-up pointer may be null, and
 * then the values still serve as defaults. The object must be heap-allocated, since it deletes
 * itself once its window is gone.
 */
#include "app/closeupoptions.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <QLineEdit>

#include "app/appservices.h"
#include "app/cadview.h"
#include "app/closeups.h"
#include "app/kmapp.h"
#include "app/mainframe.h"
#include "app/msgboxes.h"
#include "platform/qt/controls.h"

namespace {

std::string formatted(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// The whole text as a number, nothing before or after it.
bool readint(const std::string& text, long* out) {
  const char* s = text.c_str();
  while (*s == ' ') ++s;
  char* end = nullptr;
  // strtol reports an out-of-range number only through errno and never clears it, so an older
  // error would otherwise refuse good text.
  errno = 0;
  const long v = std::strtol(s, &end, 10);
  if (end == s || errno != 0) return false;
  while (*end == ' ') ++end;
  if (*end != '\0') return false;
  *out = v;
  return true;
}

bool readreal(const std::string& text, double* out) {
  const char* s = text.c_str();
  while (*s == ' ') ++s;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s, &end);
  // strtod also accepts "inf" and "nan", which the finite test turns away; on any refusal *out
  // keeps its value.
  if (end == s || errno != 0 || !std::isfinite(v)) return false;
  while (*end == ' ') ++end;
  if (*end != '\0') return false;
  *out = v;
  return true;
}

}  // namespace

CZoomOptionsDlg::CZoomOptionsDlg(CKMView* view, CZoomWnd* window, int width, int height, float scale)
    : qb::desk::Dialog(kTemplate), m_pView(view), m_pZoomWnd(window), m_nWidth(width), m_nHeight(height),
      m_fScale(scale) {
  // The initialisers have run by now, so the values that oninitdialog reads are in place before
  // the window is made.
  if (createmodeless(view)) showwindow(qb::kShowNormal);
}

CZoomOptionsDlg::~CZoomOptionsDlg() = default;

void CZoomOptionsDlg::postncdestroy() {
  // The view drops its pointer before the object goes. CZoomWnd::closeoptions clears m_pView
  // beforehand, as it has already told the view itself.
  if (m_pView != nullptr) m_pView->ForgetZoomOptions(this);
  delete this;
}

int CZoomOptionsDlg::SliderPos(float scale) const {
  // A logarithm needs positive scales and the division a positive step; otherwise the slider rests
  // in the middle.
  if (!(scale > 0) || !(m_fScale0 > 0) || !(m_fStep > 0)) return kSliderMiddle;
  // Equal slider distances are equal ratios. With a starting scale of 2, a scale of 20 lies
  // halfway to the hundredfold end: 15000 + 7500 = 22500.
  const double p = (std::log(static_cast<double>(scale)) - std::log(static_cast<double>(m_fScale0))) / m_fStep +
                   kSliderMiddle;
  return static_cast<int>(std::lround(std::clamp(p, 0.0, 2.0 * kSliderMiddle)));
}

bool CZoomOptionsDlg::oninitdialog() {
  PlaceUnderZoomWnd();
  // The scale at opening stays the slider's middle for the dialog's whole life. An opening scale
  // of 2.5 gives the end labels 0.025 and 250.
  m_fScale0 = m_fScale > 0 ? m_fScale : 1.0f;
  m_fMinScale = std::max(m_fScale0 / 100.0f, 1e-10f);
  m_fMaxScale = std::min(m_fScale0 * 100.0f, 1e10f);
  setdlgitemtext(kMinText, formatted("%.3f", m_fMinScale));
  setdlgitemtext(kMaxText, formatted("%.3f", m_fMaxScale));
  // Half the slider's travel covers a factor of 100, so one position adds about 0.000307 to the
  // natural logarithm of the scale.
  m_fStep = static_cast<float>(std::log(100.0) / kSliderMiddle);
  // An edit that loses the focus (or takes Enter) tells the dialog.
  for (uint32_t id : {kWidthEdit, kHeightEdit, kScaleEdit})
    if (qb::desk::Window* w = getdlgitem(id))
      if (auto* e = qobject_cast<QLineEdit*>(w->widget())) {
        if (auto* own = dynamic_cast<qb::desk::Edit*>(w)) own->setkillfocusnotice(false);
        // The handler keeps window ids, not pointers, and looks the dialog up when it runs, so a
        // dialog that is already gone is skipped.
        const qb::windowid me = handle(), edit = w->handle();
        QObject::connect(e, &QLineEdit::editingFinished, e, [me, edit, id] {
          if (qb::desk::Window* d = qb::desk::Window::fromhandle(me))
            d->sendmessage(qb::kMsgCommand, qb::makewparam(static_cast<int>(id), static_cast<int>(qb::kNotifyEditKillFocus)),
                           static_cast<intptr_t>(edit));
        });
      }
  if (auto* t = dynamic_cast<qb::desk::Trackbar*>(getdlgitem(kSlider))) {
    t->setrange(0, 2 * kSliderMiddle);
    t->setpos(SliderPos(m_fScale), true);
  }
  UpdateData(false);
  return true;
}

void CZoomOptionsDlg::PlaceUnderZoomWnd() {
  if (m_pZoomWnd == nullptr || !m_pZoomWnd->exists()) return;
  qb::desk::Window* frame = m_pView != nullptr ? m_pView->GetMainFrame() : nullptr;
  const qb::winrect r0 = frame != nullptr && frame->exists() ? frame->windowrect()
                         : m_pView != nullptr                ? m_pView->windowrect()
                                                             : qb::winrect{};
  const qb::winrect r1 = m_pZoomWnd->windowrect();
  const qb::winrect me = windowrect();
  const int h = me.bottom - me.top;
  int y = r1.bottom;
  // Below the close-up if the frame has room, else above it, else level with its top. With a frame
  // from 0 to 1000, a close-up from 700 to 900 and a dialog 200 high, 1100 does not fit and the
  // dialog goes to 500.
  if (r0.bottom < r1.bottom + h) {
    y = r1.top - h;
    if (y < r0.top) y = r1.top;
  }
  movewindow(r1.left, y, me.right - me.left, h, true);
}

bool CZoomOptionsDlg::UpdateData(bool save) {
  if (!exists()) return true;
  if (!save) {
    setdlgitemtext(kWidthEdit, std::to_string(m_nWidth));
    setdlgitemtext(kHeightEdit, std::to_string(m_nHeight));
    setdlgitemtext(kScaleEdit, formatted("%g", m_fScale));
    return true;
  }
  auto refuse = [this](uint32_t id, const char* text) {
    ShowMessageBox(text, "", qb::kBoxOk | qb::kBoxIconWarning, handle());
    if (qb::desk::Window* w = getdlgitem(id)) w->setfocus();
    return false;
  };
  // All three edits are parsed into locals first, so one bad edit leaves the three members as they
  // were.
  long w = 0, h = 0;
  double s = 0;
  if (!readint(getdlgitemtext(kWidthEdit), &w) || w < 0 || w > 10000)
    return refuse(kWidthEdit, "请输入一个介于 0 和 10000 之间的整数。");
  if (!readint(getdlgitemtext(kHeightEdit), &h) || h < 0 || h > 10000)
    return refuse(kHeightEdit, "请输入一个介于 0 和 10000 之间的整数。");
  if (!readreal(getdlgitemtext(kScaleEdit), &s) || s < 1e-10 || s > 1e10)
    return refuse(kScaleEdit, "请输入一个介于 1e-010 和 1e+010 之间的数。");
  m_nWidth = static_cast<int>(w);
  m_nHeight = static_cast<int>(h);
  m_fScale = static_cast<float>(s);
  return true;
}

void CZoomOptionsDlg::OnHScroll(int position) {
  // The inverse of SliderPos: position 22500 with a starting scale of 2 gives exp(ln 10) * 2 = 20.
  m_fScale = static_cast<float>(std::exp((position - kSliderMiddle) * static_cast<double>(m_fStep)) * m_fScale0);
  UpdateData(false);
  if (m_pZoomWnd != nullptr && m_pZoomWnd->exists()) {
    const qb::winrect c = m_pZoomWnd->clientrect();
    m_pZoomWnd->invalidate(true);
    m_pZoomWnd->SetSizeAndZoom(c.right - c.left, c.bottom - c.top, m_fScale);
    m_pZoomWnd->updatewindow();
  }
}

void CZoomOptionsDlg::OnWidthOrHeight(bool width) {
  const int before = width ? m_nWidth : m_nHeight;
  if (!UpdateData(true)) return;
  const int after = width ? m_nWidth : m_nHeight;
  // Leaving an edit without changing it must not move or recentre the window.
  if (m_pZoomWnd == nullptr || !m_pZoomWnd->exists() || after == before) return;
  // The window keeps its left, top and the other side.
  const qb::winrect r = m_pZoomWnd->windowrect();
  qb::winpoint at{r.left, r.top};
  if (qb::desk::Window* p = m_pZoomWnd->parent()) at = p->screentoclient(at);
  // The edits hold the client size, as the layer's move takes it.
  const qb::winrect c0 = m_pZoomWnd->clientrect();
  // The other side comes from the window, not from its edit, so a size the user has dragged since
  // is kept.
  const int w = width ? after : c0.right - c0.left;
  const int h = width ? c0.bottom - c0.top : after;
  m_pZoomWnd->movewindow(at.x, at.y, w, h, true);
  const qb::winrect c = m_pZoomWnd->clientrect();
  // A factor of -1 tells SetSizeAndZoom to keep the zoom and just recentre the picture.
  m_pZoomWnd->SetSizeAndZoom(c.right - c.left, c.bottom - c.top, -1.0f);
}

void CZoomOptionsDlg::OnScale() {
  const float before = m_fScale;
  if (!UpdateData(true)) return;
  if (auto* t = dynamic_cast<qb::desk::Trackbar*>(getdlgitem(kSlider))) t->setpos(SliderPos(m_fScale), true);
  // The edit shows six significant digits, so 1.2345678 reads back as 1.23457; such a small
  // difference does not rescale the window.
  if (m_pZoomWnd != nullptr && m_pZoomWnd->exists() && std::fabs(m_fScale - before) > 0.005f) {
    const qb::winrect c = m_pZoomWnd->clientrect();
    m_pZoomWnd->SetSizeAndZoom(c.right - c.left, c.bottom - c.top, m_fScale);
  }
}

void CZoomOptionsDlg::StoreDefaults(bool ctrlclick) {
  if (!UpdateData(true)) return;
  if (m_pView == nullptr) return;
  // These are the settings CZoomWnd::Create reads for a new close-up, the first of each pair for a
  // plain click and the second for Ctrl+click. Open close-ups are not touched.
  m_pView->SetValue(ctrlclick ? 27088 : 21609, static_cast<float>(m_nWidth));
  m_pView->SetValue(ctrlclick ? 27087 : 21608, static_cast<float>(m_nHeight));
  m_pView->SetValue(ctrlclick ? 27089 : 21610, m_fScale);
}

intptr_t CZoomOptionsDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case qb::kMsgHScroll:
      // The message carries the sender's handle in lparam; scrolling from another control goes to
      // the base class alone.
      if (auto* t = dynamic_cast<qb::desk::Trackbar*>(getdlgitem(kSlider)))
        if (static_cast<qb::windowid>(lparam) == t->handle()) OnHScroll(t->getpos());
      return qb::desk::Dialog::windowproc(message, wparam, lparam);
    case qb::kMsgClose:
      destroywindow();
      return 0;
    case qb::kMsgCommand: {
      const uint32_t id = qb::loword(wparam), code = qb::hiword(wparam);
      // The commands sent by the editingFinished handlers arrive here, with the control id in the
      // low word and the notice in the high word.
      if (code == qb::kNotifyEditKillFocus) {
        if (id == kWidthEdit || id == kHeightEdit) OnWidthOrHeight(id == kWidthEdit);
        if (id == kScaleEdit) OnScale();
        if (id == kWidthEdit || id == kHeightEdit || id == kScaleEdit) return 0;
      }
      if (code == qb::kNotifyButtonClicked && (id == kClickDefaults || id == kCtrlClickDefaults)) {
        StoreDefaults(id == kCtrlClickDefaults);
        return 0;
      }
      break;
    }
    default:
      break;
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}

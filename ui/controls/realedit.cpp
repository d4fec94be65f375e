/*
 * Reads and shows one real number in an edit, with a small recursive parser of its own. On losing
 * the focus the edit calls ReadValue, which sends its text through ParseRealText, applies m_scale
 * unless m_unscaled is set, and rewrites the text with ShowValue. parse splits a text at its
 * operators until plain numbers are left for leadingnumber. A refused text leaves m_value alone
 * and brings up a message.
 */
#include "ui/controls/realedit.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/commondialogs.h"
#include "platform/qt/window.h"

namespace qb::ui {

namespace {

constexpr uint32_t kRealIgnored = 9615;
// Longer texts are not numbers anyone types; the bound keeps the recursion
// shallow whatever is pasted.
constexpr size_t kMaxRealText = 256;

// The longest leading number, 0 when there is none ("C" conventions).
double leadingnumber(const std::string& t) {
  size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  bool negative = false;
  // from_chars takes no plus sign, so the sign is read here; a second one, as in "+-5", makes the
  // result 0 instead of reaching from_chars.
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) return 0.0;
  double v = 0.0;
  const auto r = std::from_chars(t.data() + i, t.data() + t.size(), v, std::chars_format::general);
  // from_chars leaves v unchanged when the number is out of range, so the sign of the exponent
  // decides which end was passed.
  if (r.ec == std::errc::result_out_of_range) {
    // Too large gives infinity (refused by the caller), too small 0.
    const std::string digits(t.data() + i, r.ptr);
    const size_t e = digits.find_first_of("eE");
    v = e != std::string::npos && e + 1 < digits.size() && digits[e + 1] == '-' ? 0.0 : HUGE_VAL;
  } else if (r.ec != std::errc()) {
    return 0.0;
  }
  return negative ? -v : v;
}

// Splits at the last plus, then the last minus, and the right part keeps its sign, so both cases
// add: "5-3" is 5 + (-3). A sign at position 0 belongs to the number and does not split, which
// also makes every part shorter than the whole and ends the recursion.
bool parse(const std::string& t, double& value) {
  if (t.find_first_of("()*[&{|") != std::string::npos) return false;
  const size_t plus = t.rfind('+');
  if (plus != std::string::npos && plus > 0) {
    double a = 0, b = 0;
    if (!parse(t.substr(0, plus), a) || !parse(t.substr(plus), b)) return false;
    value = a + b;
    return true;
  }
  const size_t minus = t.rfind('-');
  if (minus != std::string::npos && minus > 0) {
    double a = 0, b = 0;
    if (!parse(t.substr(0, minus), a) || !parse(t.substr(minus), b)) return false;
    value = a + b;
    return true;
  }
  const size_t slash = t.find('/');
  if (slash != std::string::npos) {
    if (slash == 0) return false;
    double a = 0, b = 0;
    if (!parse(t.substr(0, slash), a) || !parse(t.substr(slash + 1), b)) return false;
    // NearlyEqual takes a divisor smaller in size than 0.0006 for zero, so "1/0.0005" is refused
    // like "1/0".
    if (NearlyEqual(static_cast<float>(b), 0.0f)) return false;
    value = a / b;
    return true;
  }
  const size_t tick = t.find('`');
  if (tick != std::string::npos) {
    double whole = 0, sixteenths = 0;
    if (tick > 0 && !parse(t.substr(0, tick), whole)) return false;
    if (!parse(t.substr(tick + 1), sixteenths)) return false;
    value = whole + sixteenths * 0.0625;
    return true;
  }
  value = leadingnumber(t);
  return true;
}

}  // namespace

bool NearlyEqual(float a, float b) {
  const double m = std::fabs(static_cast<double>(a));
  const double d = std::fabs(static_cast<double>(a) - static_cast<double>(b));
  if (!std::isfinite(m) || !std::isfinite(d)) return a == b;
  if (m < 6e-4) return d < 6e-4;
  const double t = std::trunc(std::log10(m));
  return d < std::pow(10.0, t - 1.0) * 6e-4;
}

bool ParseRealText(const std::string& text, double& value) {
  if (text.size() > kMaxRealText) return false;
  double v = 0;
  // The finite test refuses an overflowing sum as well as "inf" and "nan", which from_chars reads
  // as numbers.
  if (!parse(text, v) || !std::isfinite(v)) return false;
  value = v;
  return true;
}

CRealEdit::~CRealEdit() {
  if (exists()) destroywindow();
}

bool CRealEdit::Create(const qb::winrect& rect, qb::desk::Window* parent, uint32_t id) {
  if (parent == nullptr || exists()) return false;
  const uint32_t style = qb::kStyleChild | qb::kStyleVisible | qb::kStyleBorder;
  QWidget* w = qb::desk::makecontrol("EDIT", style, "", parent->widget());
  if (w == nullptr || !attach(w, parent, id)) return false;
  qb::desk::connectnotifications(this, "EDIT", style);
  movewindow(rect.left, rect.top, rect.width(), rect.height());
  return true;
}

void CRealEdit::ShowValue() {
  if (m_blank != 0) {
    settext(std::string());
    return;
  }
  const double shown = m_unscaled == 0 && m_scale != 0.0 ? m_value / m_scale : m_value;
  // The longest double has 309 digits before the point; with a sign, the point and at most 20
  // decimals it fits the buffer.
  char buf[512];
  const int decimals = m_decimals < 0 ? 0 : (m_decimals > 20 ? 20 : m_decimals);
  std::snprintf(buf, sizeof buf, "%.*f", decimals, shown);
  settext(buf);
}

// An empty text is no error: the value stays and is shown again, unless m_blank keeps the edit
// empty. m_changed is set only when the value moves beyond the tolerance of NearlyEqual, so
// rereading the rounded display does not normally count as a change.
bool CRealEdit::ReadValue() {
  const double old = m_value;
  const std::string t = text();
  if (!t.empty()) {
    double v = 0;
    if (!ParseRealText(t, v)) {
      ShowValue();
      return false;
    }
    if (m_unscaled == 0) v *= m_scale;
    m_value = v;
    if (!NearlyEqual(static_cast<float>(m_value), static_cast<float>(old))) {
      m_changed = 1;
      m_blank = 0;
    }
  }
  ShowValue();
  return true;
}

intptr_t CRealEdit::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgKillFocus && !ReadValue()) {
    std::string title(qb::res::string(128));
    if (const size_t nl = title.find('\n'); nl != std::string::npos) title.resize(nl);
    qb::desk::Window* owner = parent() != nullptr ? parent() : this;
    qb::desk::messagebox(owner, std::string(qb::res::string(kRealIgnored)), title, qb::kBoxOk);
  }
  return qb::desk::Edit::windowproc(message, wparam, lparam);
}

}  // namespace qb::ui

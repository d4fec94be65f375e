/*
 * Measures a design's width, height and area, shows them in a read-only dialog, and converts
 * lengths between edit fields and stored millimetres. MeasureDesignSize supplies the numbers;
 * CBlankSizeDlg formats them, creates its value boxes beside the template's labels and closes the
 * gap left by two hidden rows. ReadLengthEdit and ShowLengthEdit form a separate pair: one
 * multiplies the typed value by the unit factor, the other divides by it before showing.
 */
#include "ui/common/designsize.h"

#include <QFontMetrics>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/cadview.h"
#include "app/kmdoc.h"
#include "app/msgboxes.h"
#include "core/geom/geomtypes.h"
#include "core/lang/message.h"
#include "iface/evaluation.h"
#include "iface/measuring.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "ui/common/controls/simplelinedlg.h"
#include "ui/common/util/evaluation.h"
#include "ui/common/util/formatting.h"
#include "ui/controls/keypadedit.h"

namespace {

constexpr const char* kRuleCodes = "1..9 13 41..79 93 94 96";
constexpr uint32_t kLabels[3] = {1885, 1889, 1892};
constexpr uint32_t kHiddenRows[2] = {3530, 3531};

std::string threeplaces(float v) {
  char text[48];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(v));
  return text;
}

// Selects the whole text, so the next typing replaces it.
void refocus(qb::desk::Edit* edit) {
  edit->setfocus();
  edit->setsel(0, -1);
}

}  // namespace

// Each axis is settled separately: the design's variable wins, and the measured extent fills in
// only where the variable is missing. Without a document only the inches flag is set.
designsize MeasureDesignSize(zdoc_tag* doc, zview_tag* view, float unitfactor) {
  designsize s;
  s.inches = unitfactor > 1.005f;
  if (doc == nullptr) return s;
  float x = 0, y = 0;
  const bool hasx = ievalreal(doc, view, "#MANSIZEX", &x) != 0;
  clearmsg();
  const bool hasy = ievalreal(doc, view, "#MANSIZEY", &y) != 0;
  clearmsg();
  if (!hasx || !hasy) {
    zsize_tag extent{};
    const bool ok = icalcextent(doc, view, kRuleCodes, &extent) != 0;
    clearmsg();
    const float w = ok ? extent.xmax - extent.xmin : 0, h = ok ? extent.ymax - extent.ymin : 0;
    // The extent is in millimetres, so 254 becomes 10 for inches; a variable's value is taken as
    // it stands.
    if (!hasx) x = s.inches ? w / 25.4f : w;
    if (!hasy) y = s.inches ? h / 25.4f : h;
  }
  s.x = x;
  s.y = y;
  s.area = x * y;
  // At a factor of 1 square millimetres become square centimetres: 200 by 300 gives 60000, then
  // 600.
  if (std::fabs(unitfactor - 1.0f) <= 0.005f) s.area /= 100.0f;
  return s;
}

CBlankSizeDlg::CBlankSizeDlg(CKMView* view, qb::desk::Window* parent)
    : qb::desk::Dialog(346), view_(view), parent_(parent) {}

bool CBlankSizeDlg::oninitdialog() {
  zdoc_tag* doc = view_ != nullptr ? view_->GetZDoc() : nullptr;
  // The document's factor comes first, then the design's own unitscale if positive, else 1.
  float factor = 1.0f;
  if (view_ != nullptr && view_->GetDocument() != nullptr) factor = view_->GetDocument()->GetUnitFactor();
  else if (doc != nullptr && doc->unitscale > 0) factor = doc->unitscale;
  size_ = MeasureDesignSize(doc, view_ != nullptr ? view_->GetZView() : nullptr, factor);
  texts_[0] = FormatLengthForUnits(size_.x, -1);
  texts_[1] = FormatLengthForUnits(size_.y, -1);
  texts_[2] = threeplaces(size_.area);
  texts_[3] = std::string(qb::res::string(size_.inches ? 22179 : 22180));

  const QFont font = CreateFontLike(this);
  const QFontMetrics fm(font);
  int width = 0;
  for (int n = 0; n < 3; ++n) width = std::max(width, fm.horizontalAdvance(QString::fromStdString(texts_[n])));
  width += 15;
  const int height = fm.height() + 2;
  for (int n = 0; n < 3; ++n) {
    qb::desk::Window* label = getdlgitem(kLabels[n]);
    if (label == nullptr) return false;
    // windowrect is in screen coordinates, but a child is placed in its parent's client
    // coordinates, hence the conversion.
    const qb::winrect r = label->windowrect();
    const qb::winpoint at = screentoclient({r.right + 5, r.top});
    const uint32_t style = qb::kStyleChild | qb::kStyleVisible | qb::kStyleBorder | qb::kEditReadOnly;
    QWidget* w = qb::desk::makecontrol("EDIT", style, texts_[n], widget());
    if (w == nullptr || !boxes_[n].attach(w, this, 0xFFFF)) return false;
    w->setGeometry(at.x, at.y, width, height);
    w->setFont(font);
    boxes_[n].setreadonly(true);
    boxes_[n].settext(texts_[n]);
    w->show();
    if (n == 2) {
      QWidget* u = qb::desk::makecontrol("STATIC", qb::kStyleChild | qb::kStyleVisible, texts_[3], widget());
      if (u == nullptr || !unit_.attach(u, this, 0xFFFF)) return false;
      u->setGeometry(at.x + width + 2, at.y, fm.horizontalAdvance(QString::fromStdString(texts_[3])) + 5, height);
      u->setFont(font);
      u->show();
    }
  }
  // The layout-size rows stay hidden; the dialog closes up over them.
  qb::desk::Window* first = getdlgitem(kHiddenRows[0]);
  qb::desk::Window* second = getdlgitem(kHiddenRows[1]);
  if (first != nullptr && second != nullptr) {
    // The distance from one row to the next. With the hidden rows at 60 and 80 it is 20, so the
    // area row moves up by 40.
    const int gap = second->windowrect().top - first->windowrect().top;
    first->showwindow(qb::kShowHide);
    second->showwindow(qb::kShowHide);
    // Collects the lowest edge of the value rows in client coordinates, which the OK button has to
    // stay below.
    int rowsbottom = 0;
    for (qb::desk::Window* w : {getdlgitem(kLabels[2]), static_cast<qb::desk::Window*>(&boxes_[2]),
                                static_cast<qb::desk::Window*>(&unit_)}) {
      if (w == nullptr) continue;
      const qb::winrect r = w->windowrect();
      const qb::winpoint at = screentoclient({r.left, r.top});
      w->movewindow(at.x, at.y - 2 * gap, r.right - r.left, r.bottom - r.top);
      rowsbottom = std::max(rowsbottom, at.y - 2 * gap + r.bottom - r.top);
    }
    for (qb::desk::Window* w : {static_cast<qb::desk::Window*>(&boxes_[0]), static_cast<qb::desk::Window*>(&boxes_[1])})
      rowsbottom = std::max(rowsbottom, screentoclient({0, w->windowrect().bottom}).y);
    // Closed up by the two rows, the OK button would lie over the area and
    // its unit (or below the dialog's edge): it goes under the rows, at its
    // own distance from the right edge, and the dialog ends as far below
    // it as the template has it.
    const qb::winrect client = clientrect();
    int height = client.bottom - 2 * gap;
    if (qb::desk::Window* ok = getdlgitem(1)) {
      const qb::res::dialogtemplate* t = qb::res::dialog(templateid());
      const qb::res::dialogcontrol* c = t != nullptr ? t->find(1) : nullptr;
      // mapdialogrect turns dialog units into pixels: right becomes the space kept above the
      // button, bottom the template's distance from the button to the dialog's lower edge. Without
      // a template entry both are 10 pixels.
      const qb::winrect margins =
          c != nullptr ? mapdialogrect({0, 0, 7, t->cy - (c->y + c->cy)}) : qb::winrect{0, 0, 10, 10};
      const qb::winrect r = ok->windowrect();
      const qb::winpoint at = screentoclient({r.left, r.top});
      // With the button at 150, a gap of 20, rows ending at 120 and a margin of 12, the choice is
      // between 110 and 132, and 132 wins.
      const int top = std::max(at.y - 2 * gap, rowsbottom + margins.right);
      ok->movewindow(at.x, top, r.right - r.left, r.bottom - r.top);
      height = std::max(height, top + (r.bottom - r.top) + margins.bottom);
    }
    const qb::winrect me = windowrect();
    movewindow(me.left, me.top, client.right, height);
  }
  return true;
}

// Returns 1 with the length in *value. A return of 0 leaves *value and *changed as they were, and
// a refused text gets the focus back. *changed is only ever set to true, so one flag can collect
// several edits if the caller clears it first.
int ReadLengthEdit(qb::desk::Edit* edit, float* value, bool* changed, float unitfactor) {
  if (edit == nullptr || value == nullptr) return 0;
  int failed = 0;
  // A value edit bound to a view reads its text in that view's design,
  // whose variables it may name.
  auto* valueedit = dynamic_cast<CDispKeypadEdit*>(edit);
  CCadView* view = valueedit != nullptr ? valueedit->GetCadView() : nullptr;
  const float typed = view != nullptr ? view->EvaluateReal(edit->text(), &failed) : EvalReal(edit->text(), &failed);
  clearmsg();
  if (failed != 0) {
    refocus(edit);
    return 0;
  }
  // The tolerance applies to the typed unit: -0.004 passes, -0.01 is refused.
  if (typed < -0.005f) {
    ShowMessageBoxByIds(28168, 21712, qb::kBoxOk | qb::kBoxIconWarning, qb::kNoWindow);
    refocus(edit);
    return 0;
  }
  // Typing 2 at a factor of 25.4 gives 50.8. A difference of up to 0.005 is not reported as a
  // change, yet the new value is still stored.
  const float mm = typed * unitfactor;
  if (changed != nullptr && std::fabs(mm - *value) > 0.005f) *changed = true;
  *value = mm;
  return 1;
}

int ShowLengthEdit(qb::desk::Edit* edit, float value, float unitfactor) {
  if (edit == nullptr) return 0;
  // 50.8 at a factor of 25.4 is formatted as 2; a factor of 0 shows the value undivided.
  edit->settext(FormatDecimal(unitfactor != 0 ? value / unitfactor : value));
  return 1;
}

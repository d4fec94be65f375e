/*
 * Builds and runs a slider made of an optional label with an editable value box, a scroll bar
 * between its minimum and maximum texts, and two optional buttons. Create lays the parts out from
 * left to right and stores the widths that the later layout methods reuse. Scroll bar actions
 * arrive through Qt signals, list choices through windowproc, and the box's keys, wheel and focus
 * through an event filter. Scrolling and typing both end in pos_, which is an offset from the
 * range minimum and not the value itself, and in a call to the owning tool: OnSliderTrack during a
 * drag, OnSliderCommit for a settled value.
 */
#include "3d/frontend/anglesliderctl.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <QSignalBlocker>
#include <algorithm>

#include "3d/frontend/viewangletool.h"
#include "app/cadview.h"
#include "app/kmapp.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "ui/common/util/formatting.h"
#include "ui/common/util/fronthelpers.h"

namespace {

constexpr uint32_t kSliderSameAsId = 21532;  // "同...一样", also its text
constexpr uint32_t kSliderAlignId = 21533;   // "与...对齐"

std::string resstring(uint32_t id) { return std::string(qb::res::string(id)); }

// Without a widget there is no font to measure, so each byte counts as 8 pixels: "360.00" gives
// 48.
int textwidth(QWidget* w, const std::string& text) {
  return w != nullptr ? QFontMetrics(w->font()).horizontalAdvance(QString::fromUtf8(text.c_str())) : 8 * static_cast<int>(text.size());
}

void waitcursor(bool on) {
  if (CKMApp* app = GetKMApp()) {
    if (on) app->BeginWaitCursor();
    else app->EndWaitCursor();
  }
}

// The value box's keys and focus, and the release over the scroll bar,
// reach the slider through this filter.
class SliderFilter : public QObject {
 public:
  // The slider is held by a plain pointer, so the filter must not outlive it; the slider's
  // destructor deletes the filter.
  explicit SliderFilter(CSlider* slider) : slider_(slider) {}

 protected:
  // One filter serves the combo box, its line edit and the scroll bar, and the cast to QScrollBar
  // tells them apart. Returning true swallows the event; leaving the switch lets the widget handle
  // it as usual.
  bool eventFilter(QObject* object, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress: {
        // Keys pressed on the scroll bar stay with it, and it turns the arrows into its own slider
        // actions.
        if (qobject_cast<QScrollBar*>(object) != nullptr) break;
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Tab and the side arrows move between the sliders, never the caret.
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
          slider_->OnBoxKey(qb::kKeyTab);
          return true;
        }
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
          slider_->OnBoxKey(key == Qt::Key_Left ? qb::kKeyLeft : qb::kKeyRight);
          return true;
        }
        // Enter is the release's: the box's own handling of the press would
        // pick a preset equal to the text and apply it a second time.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
        break;
      }
      case QEvent::KeyRelease: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (qobject_cast<QScrollBar*>(object) == nullptr && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
          slider_->ApplyEditText();
          return true;
        }
        break;
      }
      case QEvent::FocusIn:
        // The event is not swallowed, so the box still takes the focus in the normal way.
        if (qobject_cast<QScrollBar*>(object) == nullptr) slider_->OnBoxFocus();
        break;
      case QEvent::Wheel:
        // The wheel over the box belongs to the view.
        if (qobject_cast<QScrollBar*>(object) == nullptr) {
          slider_->ForwardWheel(static_cast<QWheelEvent*>(event));
          return true;
        }
        break;
      case QEvent::MouseButtonRelease:
        // A filter sees the event before the widget does, so the status pane is cleared first. The
        // bar then handles the release and its sliderReleased signal commits the value, which
        // writes the new status text.
        if (qobject_cast<QScrollBar*>(object) != nullptr) slider_->OnScrollButtonUp();
        break;
      default: break;
    }
    return QObject::eventFilter(object, event);
  }

 private:
  CSlider* slider_;
};

}  // namespace

CSlider::~CSlider() {
  // The filter goes first, so events raised while the window is torn down no longer call back into
  // the slider.
  delete filter_;
  if (exists()) destroywindow();
}

// The width is capped at 1400, which is also the fallback without a screen, so the spacing derived
// from it stops growing on wider screens.
int CSlider::MetricWidth() {
  int w = 1400;
  if (QScreen* s = QGuiApplication::primaryScreen()) w = s->size().width();
  return std::min(w, 1400);
}

// The divisions drop the fraction. At the cap of 1400 the gap is 5, the left margin 20, the top
// margin 5, the preferred bar width 466 and the minimum bar width 84.
int CSlider::GetGap() const { return MetricWidth() / 256; }
int CSlider::GetLeftMargin() const { return MetricWidth() / 68; }
int CSlider::GetTopMargin() const { return MetricWidth() / 256; }
int CSlider::GetPreferredScrollWidth() const { return MetricWidth() / 3; }
int CSlider::GetMinScrollWidth() const { return static_cast<int>(MetricWidth() * 1.5 / 25); }

CCadView* CSlider::GetOwnerView() const { return owner_ != nullptr ? owner_->GetCadView() : nullptr; }

// x0 is both input and output: on success it is moved right by the slider's width and a gap, ready
// for a neighbour. The method returns false at the first part that cannot be made, leaving x0 and
// y0 unchanged and the parts already made in place.
bool CSlider::Create(int* x0, int* y0, CSliderTool* owner, qb::desk::Window* parent) {
  owner_ = owner;
  if (parent == nullptr || !parent->exists()) return false;
  if (!parent->isvisible()) parent->showwindow(qb::kShowNormal);
  qb::desk::createparams p;
  p.text = "CONTROL";
  p.style = qb::kStyleChild | qb::kStyleVisible;
  // The window starts with no size, because its width is known only after all the parts have been
  // measured; the movewindow near the end sets it.
  p.rect = {*x0, *y0, *x0, *y0};
  p.parent = parent;
  p.id = GetControlId();
  if (!create(p)) return false;
  QWidget* me = widget();
  height_ = (me != nullptr ? QFontMetrics(me->font()).height() : 14) + 2;
  const int gap = GetGap();
  int x = GetLeftMargin(), y = GetTopMargin();
  // A value box id of 0 means a slider with neither label nor box. Other methods therefore test
  // box_.exists() before using it.
  if (GetValueBoxId() != 0) {
    if (HasBitmapLabel()) {
      QWidget* w = qb::desk::makecontrol("STATIC", qb::kStyleChild | qb::kStyleVisible | qb::kStaticBitmap, "", me);
      if (w == nullptr || !label_.attach(w, this, 0xFFFF)) return false;
      label_.setimage(GetBitmapId());
      // This width is provisional and stands only if the picture cannot be decoded; otherwise the
      // picture's own width replaces it below.
      labelwidth_ = 16;
      // The picture's grey background takes the button face where the
      // desktop's face is not that grey; the label is as wide as the picture.
      const auto bytes = qb::res::image(GetBitmapId());
      QImage image;
      if (!bytes.empty() && image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG")) {
        const QColor face = QApplication::palette().color(QPalette::Button);
        const uint32_t facecolour = qb::rgbcolor(face.red(), face.green(), face.blue());
        if (facecolour != qb::rgbcolor(192, 192, 192)) {
          image = image.convertToFormat(QImage::Format_RGB32);
          ReplaceBitmapColour(image, qb::rgbcolor(192, 192, 192), facecolour);
        }
        if (auto* l = qobject_cast<QLabel*>(w)) l->setPixmap(QPixmap::fromImage(image));
        labelwidth_ = image.width();
      }
    } else {
      const std::string text = resstring(GetLabelTextId());
      QWidget* w = qb::desk::makecontrol("STATIC", qb::kStyleChild | qb::kStyleVisible, text, me);
      if (w == nullptr || !label_.attach(w, this, 0xFFFF)) return false;
      labelwidth_ = textwidth(me, text);
    }
    label_.movewindow(x, y, labelwidth_, height_);
    x += labelwidth_ + gap;
    // The box is raised by 3 and the following parts come down again by 2. With a top margin of 5,
    // the label sits at 5, the box at 2, and the texts and bar at 4.
    y -= 3;
    const uint32_t style = qb::kStyleChild | qb::kStyleVisible | qb::kComboDropDown | qb::kComboAutoHScroll |
                           qb::kComboHasStrings;
    QWidget* w = qb::desk::makecontrol("COMBOBOX", style, "", me);
    if (w == nullptr || !box_.attach(w, this, GetValueBoxId())) return false;
    qb::desk::connectnotifications(&box_, "COMBOBOX", style);
    boxwidth_ = textwidth(me, "360.00") + 30;
    box_.movewindow(x, y, boxwidth_, height_ + 6);
    filter_ = new SliderFilter(this);
    w->installEventFilter(filter_);
    // The line edit inside an editable combo box is a widget of its own and receives the typed
    // keys, so it needs the filter as well as the combo box.
    if (auto* c = qobject_cast<QComboBox*>(w))
      if (QLineEdit* e = c->lineEdit()) e->installEventFilter(filter_);
    x += boxwidth_;
    y += 2;
  }
  x += gap;
  QWidget* lo = qb::desk::makecontrol("STATIC", qb::kStyleChild | qb::kStyleVisible, GetMinText(), me);
  if (lo == nullptr || !mintext_.attach(lo, this, 0xFFFF)) return false;
  minwidth_ = textwidth(me, GetMinText());
  mintext_.movewindow(x, y, minwidth_, height_);
  x += minwidth_ + gap;
  QWidget* bar = qb::desk::makecontrol("SCROLLBAR", qb::kStyleChild | qb::kStyleVisible, "", me);
  if (bar == nullptr || !scroll_.attach(bar, this, GetControlId())) return false;
  // The bar's left edge is kept because Relayout changes only what lies from here to the right.
  scrollx_ = x;
  scrollwidth_ = GetPreferredScrollWidth();
  scroll_.movewindow(x, y, scrollwidth_, height_);
  if (auto* b = qobject_cast<QScrollBar*>(bar)) {
    // The bar runs from 0, whatever the range minimum. A range of -90 to 90 gives a bar from 0 to
    // 180, with the value 0 at position 90.
    b->setRange(0, GetRangeMax() - GetRangeMin());
    b->setSingleStep(1);
    b->setPageStep(10);
    // The box's filter is reused when there is one; a slider without a box gets its filter here.
    b->installEventFilter(filter_ != nullptr ? filter_ : (filter_ = new SliderFilter(this)));
    // Qt emits actionTriggered after it has moved the slider position but before that becomes the
    // bar's value. Setting the position at the end of the handler therefore replaces Qt's own
    // result, also when the step was refused and pos_ did not change.
    QObject::connect(b, &QScrollBar::actionTriggered, b, [this, b](int action) {
      switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: OnScroll(qb::kScrollLineDown, 0); break;
        case QAbstractSlider::SliderSingleStepSub: OnScroll(qb::kScrollLineUp, 0); break;
        case QAbstractSlider::SliderPageStepAdd: OnScroll(qb::kScrollPageDown, 0); break;
        case QAbstractSlider::SliderPageStepSub: OnScroll(qb::kScrollPageUp, 0); break;
        case QAbstractSlider::SliderToMinimum: OnScroll(qb::kScrollTop, 0); break;
        case QAbstractSlider::SliderToMaximum: OnScroll(qb::kScrollBottom, 0); break;
        case QAbstractSlider::SliderMove: OnScroll(qb::kScrollThumbTrack, b->sliderPosition()); break;
        default: break;
      }
      // The bar shows the slider's position, wrapped as the slider wants.
      b->setSliderPosition(pos_);
    });
    // A drag only tracks; letting go of the thumb is what sends the commit.
    QObject::connect(b, &QScrollBar::sliderReleased, b, [this] { OnScroll(qb::kScrollThumbPosition, pos_); });
  }
  x += scrollwidth_ + gap;
  QWidget* hi = qb::desk::makecontrol("STATIC", qb::kStyleChild | qb::kStyleVisible, GetMaxText(), me);
  if (hi == nullptr || !maxtext_.attach(hi, this, 0xFFFF)) return false;
  maxwidth_ = textwidth(me, GetMaxText());
  maxtext_.movewindow(x, y, maxwidth_, height_);
  x += maxwidth_;
  if (box_.exists()) {
    box_.resetcontent();
    for (const std::string& t : PresetTexts()) box_.addstring(t);
  }
  // The buttons advance x as well, so they count in the slider's final width. Their texts are
  // measured in the parent's font.
  if (HasSameAsButton() && !CreateSameAsButton(&x, &y, parent)) return false;
  if (HasAlignButton() && !CreateAlignButton(&x, &y, parent)) return false;
  movewindow(*x0, *y0, x, y + height_ + 4);
  *x0 = *x0 + x + gap;
  *y0 = y - GetTopMargin();
  return true;
}

const qb::desk::MessageMap* CSlider::classmap() {
  static const qb::desk::MessageEntry entries[] = {
      qb::desk::oncmd<&CSlider::OnSameAs>(kSliderSameAsId),
      qb::desk::oncmd<&CSlider::OnAlign>(kSliderAlignId),
      qb::desk::onupdateui<&CSlider::OnUpdateAlign>(kSliderAlignId),
  };
  // Commands without an entry here are passed on to the base window's map.
  static const qb::desk::MessageMap map{Window::classmap(), entries};
  return &map;
}

// x and y are running layout positions. The button is drawn 2 pixels higher than its neighbours,
// and y is put back on success and failure alike, while x moves past the button only on success.
bool CSlider::CreateButton(qb::desk::Button* button, uint32_t id, int* x, int* y, qb::desk::Window* dcwindow) {
  const std::string text = resstring(id);
  *x += GetGap();
  *y -= 2;
  QWidget* measure = dcwindow != nullptr && dcwindow->widget() != nullptr ? dcwindow->widget() : widget();
  const int w = textwidth(measure, text) + 4;
  const int h = (measure != nullptr ? QFontMetrics(measure->font()).height() : 14) + 4;
  QWidget* b = qb::desk::makecontrol("BUTTON", qb::kStyleChild | qb::kStyleVisible | qb::kButtonPush, text, widget());
  if (b == nullptr || !button->attach(b, this, id)) {
    // b can be null here, in which case the delete does nothing; a widget that was made but could
    // not be attached is released.
    delete b;
    *y += 2;
    return false;
  }
  qb::desk::connectnotifications(button, "BUTTON", qb::kStyleChild | qb::kStyleVisible | qb::kButtonPush);
  button->movewindow(*x, *y, w, h);
  button->showwindow(qb::kShowNormal);
  *x += w;
  *y += 2;
  return true;
}

bool CSlider::CreateSameAsButton(int* x, int* y, qb::desk::Window* dcwindow) {
  if (!CreateButton(&sameas_, kSliderSameAsId, x, y, dcwindow)) return false;
  sameasarmed_ = 0;
  return true;
}

bool CSlider::CreateAlignButton(int* x, int* y, qb::desk::Window* dcwindow) {
  if (!CreateButton(&align_, kSliderAlignId, x, y, dcwindow)) return false;
  alignarmed_ = 0;
  RefreshButtons();
  return true;
}

// How the pick is completed is the owner's business; the control arms it
// and says what to pick.
void CSlider::OnSameAs() {
  SetStatus("选择要复制的带有折叠的折线", 0);
  sameasarmed_ = 1;
  RefreshButtons();
}

void CSlider::OnAlign() {
  SetStatus("选择拾取线", 0);
  alignarmed_ = 1;
  RefreshButtons();
}

void CSlider::OnUpdateAlign(qb::desk::CommandUI& ui) { ui.setcheck(alignarmed_ != 0 ? 1 : 0); }

// The check mark is asked for through the command update, which ends in OnUpdateAlign, so
// alignarmed_ is its only source. The flag has to be set before this is called.
void CSlider::RefreshButtons() {
  if (!align_.exists()) return;
  qb::desk::CommandUI ui(kSliderAlignId);
  qb::desk::updatecommand(this, ui);
  align_.setcheck(ui.check() != 0 ? qb::kChecked : qb::kUnchecked);
}

// Takes the right edge of the part before the buttons and returns the new right edge. With a gap
// of 5, an x of 300 and one button 60 wide, the button goes to 305 and the answer is 365.
// Subtracting the slider's own top turns a button's screen position into one inside the slider, so
// its height and row stay the same.
int CSlider::PlaceButtons(int x) {
  const qb::winrect r = windowrect();
  for (qb::desk::Button* b : {&sameas_, &align_}) {
    if (!b->exists()) continue;
    const qb::winrect br = b->windowrect();
    x += GetGap();
    b->movewindow(x, br.top - r.top, br.right - br.left, br.bottom - br.top);
    x += br.right - br.left;
  }
  return x;
}

intptr_t CSlider::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // The low 16 bits of wparam hold the control's id and the high 16 the notification. The test for
  // a nonzero box id keeps a slider without a box from reacting to commands with id 0.
  if (message == qb::kMsgCommand && (wparam & 0xFFFF) == GetValueBoxId() && GetValueBoxId() != 0 &&
      ((wparam >> 16) & 0xFFFF) == qb::kNotifyComboSelEndOk) {
    ApplyListSelection();
    return 0;
  }
  return Window::windowproc(message, wparam, lparam);
}

void CSlider::Show(bool on) {
  if (exists()) showwindow(on ? qb::kShowNormal : qb::kShowHide);
}

void CSlider::Enable(bool on) {
  for (qb::desk::Window* w : {static_cast<qb::desk::Window*>(&box_), &scroll_, static_cast<qb::desk::Window*>(&label_),
                              static_cast<qb::desk::Window*>(&mintext_), static_cast<qb::desk::Window*>(&maxtext_),
                              static_cast<qb::desk::Window*>(&sameas_), static_cast<qb::desk::Window*>(&align_)})
    if (w->exists()) w->enablewindow(on);
  if (exists()) enablewindow(on);
}

// The text is selected so that typing replaces it. False tells the caller that this slider has no
// box to focus.
bool CSlider::FocusValueBox() {
  if (!box_.exists()) return false;
  box_.setfocus();
  if (auto* c = qobject_cast<QComboBox*>(box_.widget()))
    if (QLineEdit* e = c->lineEdit()) e->setSelection(0, 100);
  return true;
}

void CSlider::SetScrollPos(int pos) {
  pos_ = pos;
  if (auto* b = qobject_cast<QScrollBar*>(scroll_.widget())) {
    // Without the blocker, moving the bar from code could emit actionTriggered and run OnScroll
    // again from inside this call.
    const QSignalBlocker quiet(b);
    b->setValue(pos);
    b->setSliderPosition(pos);
  }
}

std::string CSlider::GetValueBoxText() const { return box_.exists() ? box_.text() : std::string(); }

// Only the display changes: the owner is not called, so a value can be shown without being
// committed. The box is given two decimals while the bar takes whole positions; with a minimum of
// -90, a value of 45.7 puts the bar at 135.
void CSlider::SetValue(float value) {
  if (box_.exists()) {
    if (auto* c = qobject_cast<QComboBox*>(box_.widget())) {
      const QSignalBlocker quiet(c);
      c->setEditText(QString::fromUtf8(FormatValue(value, 'D', 2).c_str()));
    }
    box_.invalidate(true);
  }
  SetScrollPos(static_cast<int>(value) - GetRangeMin());
}

// Adds up the same stored widths that the layout uses. With a gap of 5, a left margin of 20, a
// label of 60 and a box of 70, the part without the bar needs 155; a visible bar adds three more
// gaps, its two end texts, its own width and the buttons.
int CSlider::GetNeededWidth() {
  const int gap = GetGap();
  int w = GetLeftMargin();
  if (label_.exists()) w += labelwidth_;
  w += gap;
  if (box_.exists()) w += boxwidth_;
  if (scrollshown_) {
    w += 3 * gap + minwidth_ + scrollwidth_ + maxwidth_;
    for (qb::desk::Button* b : {&sameas_, &align_})
      if (b->exists()) w += gap + (b->windowrect().right - b->windowrect().left);
  }
  return w;
}

// Label, box and minimum text keep their places; the bar, the maximum text and the buttons are set
// again from scrollx_, and the slider's window is then fitted around them.
void CSlider::Relayout() {
  if (!exists()) return;
  const int gap = GetGap();
  const qb::winrect r = windowrect();
  int right;
  if (scrollshown_) {
    scroll_.movewindow(scrollx_, scroll_.exists() ? scroll_.windowrect().top - r.top : 0, scrollwidth_, height_);
    const int maxx = scrollx_ + scrollwidth_ + gap;
    maxtext_.movewindow(maxx, maxtext_.windowrect().top - r.top, maxwidth_, height_);
    right = PlaceButtons(maxx + maxwidth_) + gap;
  } else if (box_.exists()) {
    // With the bar hidden, the window ends just after the value box.
    right = GetLeftMargin() + labelwidth_ + gap + boxwidth_ + gap;
  } else {
    return;
  }
  // windowrect gives screen coordinates but a child is moved in its parent's, so the corner is
  // converted first. Otherwise the slider would jump by the parent's offset on the screen.
  const qb::winpoint at = parent() != nullptr ? parent()->screentoclient({r.left, r.top}) : qb::winpoint{r.left, r.top};
  movewindow(at.x, at.y, right, r.bottom - r.top);
}

// Negative widths become 0, but GetMinScrollWidth is not applied here, so a caller that wants that
// minimum has to apply it first.
void CSlider::SetScrollWidth(int width) {
  scrollwidth_ = std::max(width, 0);
  Relayout();
}

// scrollwidth_ is kept while the bar is hidden, so showing it again brings back the same width.
void CSlider::ShowScrollPart(bool show) {
  scrollshown_ = show;
  for (qb::desk::Window* w : {&scroll_, static_cast<qb::desk::Window*>(&mintext_), static_cast<qb::desk::Window*>(&maxtext_),
                              static_cast<qb::desk::Window*>(&sameas_), static_cast<qb::desk::Window*>(&align_)})
    if (w->exists()) w->showwindow(show ? qb::kShowNormal : qb::kShowHide);
  Relayout();
}

void CSlider::SetStatus(const std::string& text, int pane) {
  if (CCadView* v = GetOwnerView()) v->SetFrameText(text, pane);
}

// Each movement is turned into a step relative to pos_, and sliderstep decides from the slider's
// definition where that step leads. A thumb at 120 with pos_ at 100 is a step of 20; going to the
// bottom of a 0 to 180 bar from 45 is a step of 135.
void CSlider::OnScroll(uint32_t code, int trackpos) {
  int step = 0;
  switch (code) {
    case qb::kScrollLineUp: step = -1; break;
    case qb::kScrollLineDown: step = 1; break;
    case qb::kScrollPageUp: step = -10; break;
    case qb::kScrollPageDown: step = 10; break;
    case qb::kScrollThumbTrack: step = trackpos - pos_; break;
    case qb::kScrollTop: step = -pos_; break;
    case qb::kScrollBottom: step = (GetRangeMax() - GetRangeMin()) - pos_; break;
    case qb::kScrollThumbPosition:
      // The release after a drag settles where the thumb was left.
      tracking_ = false;
      // pos_ is committed and not trackpos, because each movement of the drag has already gone
      // through sliderstep and been stored there.
      CommitScrollValue(pos_);
      return;
    default: return;
  }
  int next = pos_;
  // A refused step ends here, with the display and the owner untouched.
  if (!sliderstep(def_, pos_, step, &next)) return;
  SetScrollPos(next);
  // A drag reports every movement through the tracking call, without the wait cursor; any other
  // movement is committed at once.
  if (code == qb::kScrollThumbTrack) {
    tracking_ = true;
    TrackScrollValue(next);
  } else {
    CommitScrollValue(next);
  }
}

// The wheel is sent to the tool's view as a window message, with the pointer in screen coordinates
// and the Ctrl and Shift state packed beside the turn.
void CSlider::ForwardWheel(QWheelEvent* e) {
  CSliderTool* tool = GetOwnerTool();
  qb::desk::Window* view = tool != nullptr ? tool->GetKMView() : nullptr;
  if (view == nullptr || !view->exists() || e == nullptr) return;
  const QPoint global = e->globalPosition().toPoint();
  // An event without a vertical turn passes on its horizontal one instead.
  const int delta = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
  int flags = 0;
  if ((e->modifiers() & Qt::ControlModifier) != 0) flags |= qb::kModControl;
  if ((e->modifiers() & Qt::ShiftModifier) != 0) flags |= qb::kModShift;
  view->sendmessage(qb::kMsgMouseWheel, qb::makewparam(flags, delta), qb::makelparam(global.x(), global.y()));
}

void CSlider::OnScrollButtonUp() { SetStatus(std::string(), 1); }

void CSlider::TrackScrollValue(int pos) {
  // The position is turned back into a value by adding the range minimum: with a minimum of -90,
  // position 120 is the value 30.
  const float value = static_cast<float>(GetRangeMin() + pos);
  if (box_.exists()) SetValue(value);
  if (owner_ != nullptr) owner_->OnSliderTrack(this, value);
}

void CSlider::CommitScrollValue(int pos) {
  const float value = static_cast<float>(GetRangeMin() + pos);
  if (box_.exists()) SetValue(value);
  waitcursor(true);
  // The position and the box are already up to date when the owner is called, so it can read the
  // new state from the slider.
  if (owner_ != nullptr) owner_->OnSliderCommit(this, value);
  waitcursor(false);
  SetStatus("滑块设定: " + FormatLengthForUnits(value, -1), 1);
}

// The owner receives the value with its fraction while the bar takes only the whole position: with
// a minimum of -90, 45.5 puts the bar at 135 and is committed as 45.5. The text in the box is not
// rewritten here.
void CSlider::ApplyTypedValue(float value) {
  SetScrollPos(static_cast<int>(value - static_cast<float>(GetRangeMin())));
  waitcursor(true);
  if (owner_ != nullptr) owner_->OnSliderCommit(this, value);
  waitcursor(false);
  SetStatus("要点数值: " + FormatLengthForUnits(value, -1), 1);
}

void CSlider::ApplyValueText(const std::string& text) {
  CCadView* view = GetOwnerView();
  // The flag starts as failed, so a missing view or an empty text takes the error path without
  // being evaluated. That path shows a message and selects the text for retyping; the position and
  // the owner stay as they were.
  int failed = 1;
  float value = 0.0f;
  if (view != nullptr && !text.empty()) value = view->EvaluateReal(text, &failed);
  if (failed != 0) {
    SetStatus(resstring(21466), 1);
    if (auto* c = qobject_cast<QComboBox*>(box_.widget()))
      if (QLineEdit* e = c->lineEdit()) e->setSelection(0, 100);
    return;
  }
  // The evaluated number goes through slidertypedvalue with this slider's definition before the
  // bar or the owner sees it.
  ApplyTypedValue(slidertypedvalue(def_, value));
}

void CSlider::ApplyEditText() {
  if (box_.exists()) ApplyValueText(box_.text());
}

void CSlider::ApplyListSelection() {
  if (!box_.exists()) return;
  // A negative index means that no entry is chosen. The entry's text is read from the list by its
  // index, not from the edit field, and then takes the same path as typed text.
  const int at = box_.getcursel();
  if (at < 0) return;
  ApplyValueText(sliderlisttext(box_.getlbtext(at)));
}

// The slider knows nothing of its neighbours, so keys that move between sliders are left to the
// owner.
void CSlider::OnBoxKey(uint32_t key) {
  if (owner_ != nullptr) owner_->OnToolKey(key);
}

void CSlider::OnBoxFocus() {
  if (owner_ != nullptr) owner_->SetCurrentSlider(this);
}

/*
 * Builds Qt widgets for the native control classes and wraps them so that the program can drive
 * them by window handles and messages. makecontrol chooses the widget, makecontrolwindow the
 * matching wrapper, and connectnotifications ties the widget's signals to messages for the parent;
 * class name and style have to be the same in these calls. The wrappers hold little state and ask
 * the widget instead, answering a neutral value when it is of another kind. Many of their setters
 * block signals, so that changes made by the program are not reported as the user's.
 */
#include "platform/qt/controls.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QElapsedTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>
#include <QValidator>

#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/internal.h"

namespace {

// Typed characters come out in capitals; texts the program sets stay as
// they are, as with the native upper-case edit.
class UppercaseValidator : public QValidator {
 public:
  using QValidator::QValidator;
  // Refuses nothing: the input is rewritten and accepted. Capitals can change a text's length, so
  // the cursor is kept from standing past the end.
  State validate(QString& input, int& pos) const override {
    input = input.toUpper();
    if (pos > input.size()) pos = static_cast<int>(input.size());
    return Acceptable;
  }
};

}  // namespace
#include "platform/qt/messages.h"

namespace qb::desk {
namespace {

// The two arrows of an up-down control and its position.
class UpDownWidget : public QWidget {
 public:
  // The arrows take no focus, so pressing one leaves it where it was, such as in an edit beside
  // the control. They share the height equally.
  explicit UpDownWidget(QWidget* parent) : QWidget(parent) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    for (QToolButton** b : {&up, &down}) {
      *b = new QToolButton(this);
      (*b)->setArrowType(b == &up ? Qt::UpArrow : Qt::DownArrow);
      (*b)->setAutoRepeat(true);
      (*b)->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
      (*b)->setFocusPolicy(Qt::NoFocus);
      box->addWidget(*b);
    }
  }
  QToolButton* up = nullptr;
  QToolButton* down = nullptr;
  // The control shows no number; its position lives here and is kept between low and high by
  // SpinButton's setters and step().
  int low = 0, high = 100, position = 0;
  QElapsedTimer held;
};

}  // namespace
}  // namespace qb::desk

namespace qb::desk {

namespace {

// Compares without regard to ASCII case; b has to be given in lower case. The lengths are compared
// first, so b is not read past its end.
bool isclass(const std::string& a, const char* b) {
  if (a.size() != std::char_traits<char>::length(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

// An unknown image id gives a null pixmap, which callers such as sizetocontent test for.
QPixmap pixmapof(uint32_t imageid) {
  auto bytes = res::image(imageid);
  QPixmap p;
  if (!bytes.empty()) p.loadFromData(bytes.data(), static_cast<uint>(bytes.size()), "PNG");
  return p;
}

// Tells the control's parent.
void notify(windowid control, uint32_t code) {
  // The control is found by its handle each time, not by a kept pointer: an earlier notice may
  // have led the parent to destroy it.
  Window* c = Window::fromhandle(control);
  if (c == nullptr || c->parent() == nullptr) return;
  // The parent gets the control's id and the notice code together in wparam, and the control's
  // handle in lparam.
  c->parent()->sendmessage(kMsgCommand, makewparam(static_cast<int>(c->dlgctrlid()), static_cast<int>(code)),
                           static_cast<intptr_t>(control));
}

// Null when the window's widget is of another type, so a method called on the wrong kind of
// control does nothing or gives its fallback.
template <class T>
T* as(const Window* w) {
  return qobject_cast<T*>(w->widget());
}

// A group box drawn as templates lay their contents out in it: the frame's
// top runs through the middle of the title, which sits on it a character
// in from the left edge. Drawn with the title above the frame, the box
// would reach down onto the controls placed just under its top.
class FrameBox : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QFontMetrics fm(font());
    // With a font 16 pixels high the frame's top line runs at 8, through the middle of the title.
    const int top = fm.height() / 2;
    // Two pixels are left free because drawRect paints its right and bottom edge one beyond the
    // given size and the light copy lies one further still.
    const QRect frame(0, top, width() - 2, height() - top - 2);
    // An etched line: dark, with a light one beside it.
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(frame.translated(1, 1));
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(frame);
    const QString text = title();
    if (text.isEmpty()) return;
    const int left = fm.averageCharWidth();
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic;
    QRect label = fm.boundingRect(QRect(left, 0, std::max(1, width() - 2 * left), fm.height()), flags, text);
    label.setHeight(fm.height());
    // The background is painted over the line behind the title, with 2 pixels to spare on either
    // side, so this has to come after the frame and before the text.
    p.fillRect(label.adjusted(-2, 0, 2, 0), palette().window());
    style()->drawItemText(&p, label, flags, palette(), isEnabled(), text, QPalette::WindowText);
  }
};

// Qt list calls answer -1 for "none"; index arguments out of range fail.
bool inrange(int index, int count) { return index >= 0 && index < count; }

}  // namespace

// ---------------------------------------------------------------- making

QWidget* makecontrol(const std::string& classname, uint32_t style, const std::string& text, QWidget* parent) {
  const QString t = QString::fromStdString(text);
  // Class names are matched without regard to case. The meaning of the low style bits depends on
  // the class, so they are read inside each branch.
  if (isclass(classname, "button")) {
    switch (style & kButtonKindMask) {
      case kButtonCheckBox:
      case kButtonAutoCheckBox:
      case kButton3State:
      case kButtonAuto3State: {
        if (style & kButtonPushLike) {
          // A push-like check box is a button that stays down while checked.
          auto* b = new QPushButton(t, parent);
          b->setCheckable(true);
          b->setAutoDefault(false);
          return b;
        }
        auto* b = new QCheckBox(t, parent);
        const uint32_t k = style & kButtonKindMask;
        // The third state is allowed for the 3-state kinds alone; a plain check box steps between
        // two.
        b->setTristate(k == kButton3State || k == kButtonAuto3State);
        return b;
      }
      case kButtonRadio:
      case kButtonAutoRadio: {
        if (style & kButtonPushLike) {
          auto* b = new QPushButton(t, parent);
          b->setCheckable(true);
          b->setAutoDefault(false);
          return b;
        }
        auto* b = new QRadioButton(t, parent);
        // Qt would treat all radio buttons of one parent as a single group. The groups here follow
        // kStyleGroup instead, and connectnotifications keeps them.
        b->setAutoExclusive(false);
        return b;
      }
      case kButtonGroupBox:
        return new FrameBox(t, parent);
      default: {
        auto* b = new QPushButton(t, parent);
        // Without this, Qt would make a button in a dialog the default as it takes the focus; the
        // default is to be the one whose style says so.
        b->setAutoDefault(false);
        b->setDefault((style & kButtonKindMask) == kButtonDefPush);
        return b;
      }
    }
  }
  if (isclass(classname, "edit")) {
    if (style & kEditMultiline) {
      auto* e = new QPlainTextEdit(t, parent);
      e->setReadOnly(style & kEditReadOnly);
      // A multi-line edit wraps its lines unless it scrolls sideways.
      if ((style & kEditAutoHScroll) || (style & kStyleHScroll)) e->setLineWrapMode(QPlainTextEdit::NoWrap);
      return e;
    }
    auto* e = new QLineEdit(t, parent);
    e->setReadOnly(style & kEditReadOnly);
    if (style & kEditPassword) e->setEchoMode(QLineEdit::Password);
    // The edit is the validator's parent and deletes it with itself.
    if (style & kEditUppercase) e->setValidator(new UppercaseValidator(e));
    // The alignment is a value in the low two bits, not a flag, so it is compared after masking;
    // left needs no call.
    if ((style & 3) == kEditCenter) e->setAlignment(Qt::AlignCenter);
    if ((style & 3) == kEditRight) e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return e;
  }
  if (isclass(classname, "static")) {
    const uint32_t kind = style & kStaticKindMask;
    if (kind == kStaticBlackRect || kind == kStaticGrayRect || kind == kStaticWhiteRect || kind == kStaticBlackFrame ||
        kind == kStaticEtchedHorz) {
      // Rectangles, frames and the etched line carry no text and need no label: the line becomes a
      // QFrame line, the others a box.
      auto* f = new QFrame(parent);
      f->setFrameShape(kind == kStaticEtchedHorz ? QFrame::HLine : QFrame::Box);
      return f;
    }
    // Picture statics start without text; Static::setimage gives them their pixmap.
    auto* l = new QLabel(kind == kStaticBitmap || kind == kStaticIcon ? QString() : t, parent);
    // A static's text is never markup; its lines break between words (or
    // between CJK characters) where the control is too narrow.
    l->setTextFormat(Qt::PlainText);
    if (kind == kStaticLeft || kind == kStaticCenter || kind == kStaticRight) l->setWordWrap(true);
    l->setAlignment(kind == kStaticCenter ? Qt::AlignHCenter | Qt::AlignTop
                    : kind == kStaticRight ? Qt::AlignRight | Qt::AlignTop
                                           : Qt::AlignLeft | Qt::AlignTop);
    // Comes last because it replaces the alignment chosen just above.
    if (style & kStaticCenterImage) l->setAlignment(Qt::AlignCenter);
    return l;
  }
  if (isclass(classname, "combobox")) {
    auto* c = new QComboBox(parent);
    c->setEditable((style & kComboKindMask) != kComboDropDownList);
    // Keeps Qt from adding a typed text to the list when Enter is pressed.
    c->setInsertPolicy(QComboBox::NoInsert);
    // The text goes into the edit part; a drop-down list has none, and the text is not used.
    if (c->isEditable()) c->setEditText(t);
    return c;
  }
  if (isclass(classname, "listbox")) {
    auto* l = new QListWidget(parent);
    l->setSelectionMode((style & (kListMultipleSel | kListExtendedSel)) ? QAbstractItemView::ExtendedSelection
                                                                       : QAbstractItemView::SingleSelection);
    if (style & kListSort) l->setSortingEnabled(true);
    return l;
  }
  // The low bit of the style chooses the upright form; for the slider below it is the second bit.
  if (isclass(classname, "scrollbar")) return new QScrollBar((style & 1) ? Qt::Vertical : Qt::Horizontal, parent);
  if (isclass(classname, "msctls_progress32")) return new QProgressBar(parent);
  if (isclass(classname, "msctls_trackbar32")) return new QSlider((style & 2) ? Qt::Vertical : Qt::Horizontal, parent);
  if (isclass(classname, "msctls_updown32")) return new UpDownWidget(parent);
  if (isclass(classname, "systreeview32")) {
    // A tree has no column heads.
    auto* t = new QTreeWidget(parent);
    t->setHeaderHidden(true);
    return t;
  }
  if (isclass(classname, "syslistview32")) {
    // A list's heads are its owner's to name; until then they are blank.
    auto* t = new QTreeWidget(parent);
    t->setHeaderLabels({QString()});
    return t;
  }
  // Null tells the caller that the class is none of the controls known here.
  return nullptr;
}

// Has to agree with makecontrol: the wrapper's methods expect the widget made for the same name.
// Classes without special methods, such as scroll bars, progress bars and trees, get a plain
// Window.
Window* makecontrolwindow(const std::string& classname) {
  if (isclass(classname, "button")) return new Button;
  if (isclass(classname, "edit")) return new Edit;
  if (isclass(classname, "static")) return new Static;
  if (isclass(classname, "combobox")) return new ComboBox;
  if (isclass(classname, "listbox")) return new ListBox;
  if (isclass(classname, "msctls_trackbar32")) return new Trackbar;
  if (isclass(classname, "msctls_updown32")) return new SpinButton;
  return new Window;
}

// To be called once the control has its widget, and once for each control, since a second call
// would double the notices. The slots keep the handle and look the window up when they run; the
// widget as context drops the connections when it dies.
void connectnotifications(Window* control, const std::string& classname, uint32_t style) {
  QWidget* w = control->widget();
  if (w == nullptr) return;
  const windowid h = control->handle();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    const uint32_t kind = style & kButtonKindMask;
    // The kinds without "auto" leave the check to the parent; for these the click is told but the
    // state is put back first.
    const bool manual = kind == kButtonCheckBox || kind == kButton3State || kind == kButtonRadio;
    // Automatic radio buttons take the check from the others of their group
    // before the click is told, so that the parent reads the new choice.
    if (kind == kButtonAutoRadio) {
      // Qt runs slots in the order of their connection, so this one, made before the notice below,
      // has settled the group by the time the parent hears of the click.
      QObject::connect(b, &QAbstractButton::clicked, b, [h] {
        Window* me = Window::fromhandle(h);
        if (me == nullptr || me->parent() == nullptr) return;
        std::vector<Window*> sibs = me->parent()->children();
        auto it = std::find(sibs.begin(), sibs.end(), me);
        if (it == sibs.end()) return;
        // The group runs from the last sibling with kStyleGroup at or before
        // this one to the next sibling with kStyleGroup.
        auto first = it;
        while (first != sibs.begin() && !((*first)->style() & kStyleGroup)) --first;
        // With siblings A, B, C and D, where A and D have kStyleGroup, a click on C walks back to
        // A, clears A and B and stops at D. Siblings that are not radio buttons are passed over.
        for (auto j = first; j != sibs.end(); ++j) {
          if (j != first && ((*j)->style() & kStyleGroup)) break;
          auto* r = qobject_cast<QAbstractButton*>((*j)->widget());
          const uint32_t k = (*j)->style() & kButtonKindMask;
          if (r != nullptr && (k == kButtonRadio || k == kButtonAutoRadio) && *j != me) r->setChecked(false);
        }
        // A click on a push-like radio button that was down would let it up; checking it again
        // keeps one choice in the group.
        if (auto* r = qobject_cast<QAbstractButton*>(me->widget())) r->setChecked(true);
      });
    }
    if (manual) {
      // A check box or radio button without "auto" changes only when its
      // parent says so: Qt's own toggle is taken back before the click is told.
      QObject::connect(b, &QAbstractButton::pressed, b, [b] {
        // Noted at the press, as Qt changes the check before it emits clicked. The values are
        // those of Qt::CheckState: 0, 1 or 2.
        auto* c = qobject_cast<QCheckBox*>(b);
        b->setProperty("qbcheckbefore", c != nullptr ? static_cast<int>(c->checkState()) : (b->isChecked() ? 2 : 0));
      });
      QObject::connect(b, &QAbstractButton::clicked, b, [b, h] {
        const int before = b->property("qbcheckbefore").toInt();
        {
          // The blocker ends with this inner block, before the parent is told; the restoring
          // itself emits no signal.
          const QSignalBlocker block(b);
          if (auto* c = qobject_cast<QCheckBox*>(b)) c->setCheckState(static_cast<Qt::CheckState>(before));
          else b->setChecked(before != 0);
        }
        notify(h, kNotifyButtonClicked);
      });
    } else {
      QObject::connect(b, &QAbstractButton::clicked, b, [h] { notify(h, kNotifyButtonClicked); });
    }
    return;
  }
  if (auto* c = qobject_cast<QComboBox*>(w)) {
    // Qt emits activated for a choice the user makes, not for one made by setcursel. Two notices
    // follow each other, and the parent may destroy the control in the first.
    QObject::connect(c, &QComboBox::activated, c, [h](int) {
      notify(h, kNotifyComboSelChange);
      notify(h, kNotifyComboSelEndOk);
    });
    if (QLineEdit* e = c->lineEdit()) {
      // The edit part is a widget of its own; mapped to the combo box, its key and focus events
      // count as those of the combo box.
      mapwidget(e, control);
      e->installEventFilter(bridgefilter());
      // textEdited is emitted for typing alone. The plain edits below use textChanged, which also
      // tells of texts set by the program.
      QObject::connect(e, &QLineEdit::textEdited, c, [h](const QString&) {
        notify(h, kNotifyComboEditUpdate);
        notify(h, kNotifyComboEditChange);
      });
    }
    return;
  }
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    QObject::connect(e, &QLineEdit::textChanged, e, [h](const QString&) {
      notify(h, kNotifyEditUpdate);
      notify(h, kNotifyEditChange);
    });
    return;
  }
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
    QObject::connect(e, &QPlainTextEdit::textChanged, e, [h] {
      notify(h, kNotifyEditUpdate);
      notify(h, kNotifyEditChange);
    });
    return;
  }
  if (auto* u = dynamic_cast<UpDownWidget*>(w)) {
    for (QToolButton* b : {u->up, u->down}) {
      // The up arrow raises the position and the down arrow lowers it.
      const int sign = b == u->up ? 1 : -1;
      QObject::connect(b, &QToolButton::pressed, u, [u] { u->held.start(); });
      QObject::connect(b, &QToolButton::clicked, u, [h, u, sign] {
        auto* s = dynamic_cast<SpinButton*>(Window::fromhandle(h));
        if (s == nullptr) return;
        const double seconds = u->held.isValid() ? u->held.elapsed() / 1000.0 : 0.0;
        s->step(sign * s->stepsize(seconds));
      });
    }
    return;
  }
  if (auto* t = qobject_cast<QSlider*>(w)) {
    // Trackbar's setters block signals, so the parent hears of moves made by the user. The
    // orientation decides between the two scroll messages.
    QObject::connect(t, &QSlider::valueChanged, t, [h, t](int value) {
      Window* c = Window::fromhandle(h);
      if (c == nullptr || c->parent() == nullptr) return;
      c->parent()->sendmessage(t->orientation() == Qt::Vertical ? kMsgVScroll : kMsgHScroll,
                               makewparam(static_cast<int>(kScrollThumbPosition), value), static_cast<intptr_t>(h));
    });
    return;
  }
  if (auto* l = qobject_cast<QListWidget*>(w)) {
    // A list box tells its parent about clicks when its style asks for it and otherwise stays
    // silent.
    if (!(style & kListNotify)) return;
    QObject::connect(l, &QListWidget::itemClicked, l, [h](QListWidgetItem*) { notify(h, kNotifyListSelChange); });
    QObject::connect(l, &QListWidget::itemDoubleClicked, l, [h](QListWidgetItem*) { notify(h, kNotifyListDoubleClick); });
  }
  (void)classname;
}

// ---------------------------------------------------------------- buttons

const MessageMap* Button::classmap() {
  // Built on first use and kept; its own list is empty, so it adds nothing to the map of Window it
  // is chained to. The other classmaps here work the same way.
  static const MessageMap map{Window::classmap(), {}};
  return &map;
}

void Button::setcheck(uint32_t state) {
  QWidget* w = widget();
  // Setting the check from the program must not look like a change by the user.
  const QSignalBlocker block(w);
  if (auto* c = qobject_cast<QCheckBox*>(w)) {
    c->setCheckState(state == kChecked ? Qt::Checked : state == kIndeterminate ? Qt::PartiallyChecked : Qt::Unchecked);
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    // Push buttons hold no check until they are made checkable. They know two states, so
    // kIndeterminate shows as unchecked.
    b->setCheckable(true);
    b->setChecked(state == kChecked);
  }
}

uint32_t Button::getcheck() const {
  QWidget* w = widget();
  if (auto* c = qobject_cast<QCheckBox*>(w))
    return c->checkState() == Qt::Checked ? kChecked : c->checkState() == Qt::PartiallyChecked ? kIndeterminate : kUnchecked;
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->isChecked() ? kChecked : kUnchecked;
  return kUnchecked;
}

// The width the button would need to show the text with its present font and style; 0 when the
// widget is no button.
int Button::widthfortext(const std::string& text) const {
  auto* b = as<QAbstractButton>(this);
  if (b == nullptr) return 0;
  QString shown;
  const QString t = QString::fromStdString(text);
  for (qsizetype k = 0; k < t.size(); ++k) {
    // A "&" marks the next character and takes no room itself: "&Save" is measured as "Save", "&&"
    // as one "&", and a "&" at the very end is counted.
    if (t[k] == u'&' && k + 1 < t.size()) ++k;
    shown += t[k];
  }
  // What the style keeps round the text at the button's present size.
  QStyleOptionButton o;
  o.initFrom(b);
  QStyle::SubElement part = QStyle::SE_PushButtonContents;
  if (qobject_cast<QCheckBox*>(b) != nullptr) part = QStyle::SE_CheckBoxContents;
  else if (qobject_cast<QRadioButton*>(b) != nullptr) part = QStyle::SE_RadioButtonContents;
  const QRect room = b->style()->subElementRect(part, &o, b);
  // What the style takes round the text is the width less the contents: with a button 80 wide,
  // contents of 68 and a text of 40, the answer is 40 + 12 = 52.
  return QFontMetrics(b->font()).horizontalAdvance(shown) + (b->width() - room.width());
}

void Button::setimage(uint32_t imageid) {
  if (auto* b = as<QAbstractButton>(this)) {
    QPixmap p = pixmapof(imageid);
    b->setIcon(QIcon(p));
    b->setIconSize(p.size());
    // A text left in place would be drawn beside the picture.
    b->setText(QString());
  }
}

bool Button::loadbitmaps(uint32_t up, uint32_t down, uint32_t focus, uint32_t disabled) {
  // The order is up, down, focus, disabled; 0 stands for no picture. The return value tells of the
  // up picture alone.
  pictures_[0] = up, pictures_[1] = down, pictures_[2] = focus, pictures_[3] = disabled;
  showpicture();
  return !res::image(up).empty();
}

void Button::showpicture() {
  if (pictures_[0] == 0) return;
  uint32_t id = pictures_[0];
  // Disabled goes before pushed, and a missing picture falls back to the up one.
  if (!isenabled() && pictures_[3] != 0) id = pictures_[3];
  else if (pushed_ && pictures_[1] != 0) id = pictures_[1];
  // Avoids decoding and setting a picture that is already shown.
  if (id == shown_) return;
  shown_ = id;
  setimage(id);
}

void Button::sizetocontent() {
  if (pictures_[0] == 0) return;
  const QPixmap p = pixmapof(pictures_[0]);
  if (p.isNull()) return;
  const winrect r = windowrect();
  // windowrect() is in screen coordinates and movewindow takes the parent's, so the corner is
  // converted first; the button keeps its place and changes its size.
  const winpoint at = parent() != nullptr ? parent()->screentoclient({r.left, r.top}) : winpoint{r.left, r.top};
  movewindow(at.x, at.y, p.width(), p.height());
}

void Button::setstate(bool pushed) {
  // Stored before showpicture(), which picks the picture by it.
  pushed_ = pushed;
  if (auto* b = as<QAbstractButton>(this)) b->setDown(pushed);
  showpicture();
}

intptr_t Button::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case kMsgButtonSetState:
      setstate(wparam != 0);
      return 0;
    case kMsgButtonGetState:
      return pushed_ ? kButtonStatePushed : 0;
    case kMsgEnable: {
      // The base handles the message first, so that showpicture() below goes by the new enabled
      // state.
      const intptr_t r = Window::windowproc(message, wparam, lparam);
      // The toolkit lets go of a button it disables; the state is ours.
      if (auto* b = as<QAbstractButton>(this)) b->setDown(pushed_);
      showpicture();
      return r;
    }
    default:
      return Window::windowproc(message, wparam, lparam);
  }
}

// ---------------------------------------------------------------- edits

intptr_t Edit::defwindowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // The default processing runs first and the parent is told afterwards, provided that the control
  // asked for this notice.
  const intptr_t r = Window::defwindowproc(message, wparam, lparam);
  if (message == kMsgKillFocus && killfocusnotice_) notify(handle(), kNotifyEditKillFocus);
  return r;
}

intptr_t ComboBox::defwindowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  const intptr_t r = Window::defwindowproc(message, wparam, lparam);
  if (message == kMsgKillFocus && killfocusnotice_) notify(handle(), kNotifyComboKillFocus);
  return r;
}

const MessageMap* Edit::classmap() {
  static const MessageMap map{Window::classmap(), {}};
  return &map;
}

void Edit::setsel(int start, int end) {
  if (auto* e = as<QLineEdit>(this)) {
    // A negative start removes the selection; a negative end, or one past the text, means up to
    // its end. In "hello", 1 and -1 select the four characters "ello".
    if (start < 0) {
      e->deselect();
      return;
    }
    const int n = static_cast<int>(e->text().size());
    if (end < 0 || end > n) end = n;
    e->setSelection(start, end - start);
  }
}

void Edit::getsel(int* start, int* end) const {
  // Both stay -1 when the widget is no single-line edit. Without a selection both give the
  // cursor's position.
  int a = -1, b = -1;
  if (auto* e = as<QLineEdit>(const_cast<Edit*>(this))) {
    if (e->hasSelectedText()) {
      a = e->selectionStart();
      b = a + static_cast<int>(e->selectedText().size());
    } else {
      a = b = e->cursorPosition();
    }
  }
  if (start != nullptr) *start = a;
  if (end != nullptr) *end = b;
}

void Edit::replacesel(const std::string& text) {
  // Both inserts take the place of a selection, if there is one, and go in at the cursor
  // otherwise.
  if (auto* e = as<QLineEdit>(this)) e->insert(QString::fromStdString(text));
  else if (auto* p = as<QPlainTextEdit>(this)) p->insertPlainText(QString::fromStdString(text));
}

void Edit::setreadonly(bool on) {
  if (auto* e = as<QLineEdit>(this)) e->setReadOnly(on);
  else if (auto* p = as<QPlainTextEdit>(this)) p->setReadOnly(on);
}

void Edit::limittext(int chars) {
  if (auto* e = as<QLineEdit>(this)) {
    // 0 or less lifts the limit to 32767, the line edit's own default.
    e->setMaxLength(chars > 0 ? chars : 32767);
  } else if (auto* p = as<QPlainTextEdit>(this)) {
    // A multi-line edit has no limit of its own: what goes past it is cut
    // off as it arrives, typed or pasted.
    p->setProperty("qbmaxlength", chars > 0 ? chars : 0);
    // The slot is connected once and reads the limit from the property as it runs, so later calls
    // just change the number and 0 switches the cut off.
    if (!p->property("qblimited").toBool()) {
      p->setProperty("qblimited", true);
      QObject::connect(p, &QPlainTextEdit::textChanged, p, [p] {
        const int max = p->property("qbmaxlength").toInt();
        const QString text = p->toPlainText();
        // Cutting the text emits textChanged again from within this slot; the second run finds the
        // text short enough and returns here.
        if (max <= 0 || text.size() <= max) return;
        QTextCursor c = p->textCursor();
        // The cut is made at the end of the text, not at the cursor. With a limit of 5 and
        // "abcdefg" the cursor at 7 moves to 5, while one at 3 stays.
        const int at = std::min(c.position(), max);
        c.setPosition(max);
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        c.setPosition(at);
        p->setTextCursor(c);
      });
    }
  }
}

// ---------------------------------------------------------------- statics

const MessageMap* Static::classmap() {
  static const MessageMap map{Window::classmap(), {}};
  return &map;
}

void Static::setimage(uint32_t imageid) {
  image_ = imageid;
  if (auto* l = as<QLabel>(this)) l->setPixmap(pixmapof(imageid));
}

// ---------------------------------------------------------------- combo boxes

const MessageMap* ComboBox::classmap() {
  static const MessageMap map{Window::classmap(), {}};
  return &map;
}

int ComboBox::addstring(const std::string& text) {
  auto* c = as<QComboBox>(this);
  if (c == nullptr) return kListError;
  const QSignalBlocker block(c);
  const QString t = QString::fromStdString(text);
  // The new entry goes behind those that compare equal: "pear" after "Apple" and "Pear" gets index
  // 2. This relies on the list being in order already, which insertstring does not look after.
  if (style() & kComboSort) {
    int i = 0;
    while (i < c->count() && QString::compare(c->itemText(i), t, Qt::CaseInsensitive) <= 0) ++i;
    c->insertItem(i, t);
    return i;
  }
  c->addItem(t);
  return c->count() - 1;
}

int ComboBox::insertstring(int index, const std::string& text) {
  auto* c = as<QComboBox>(this);
  if (c == nullptr || index > c->count()) return kListError;
  // A negative index appends; one equal to the count does so too, and a larger one fails above.
  if (index < 0) index = c->count();
  const QSignalBlocker block(c);
  c->insertItem(index, QString::fromStdString(text));
  return index;
}

int ComboBox::deletestring(int index) {
  auto* c = as<QComboBox>(this);
  if (c == nullptr || !inrange(index, c->count())) return kListError;
  const QSignalBlocker block(c);
  c->removeItem(index);
  return c->count();
}

void ComboBox::resetcontent() {
  if (auto* c = as<QComboBox>(this)) {
    const QSignalBlocker block(c);
    c->clear();
    // Emptying the list and emptying the edit part are separate steps, so that no old text stays
    // behind.
    if (c->isEditable()) c->setEditText(QString());
  }
}

int ComboBox::getcount() const {
  auto* c = as<QComboBox>(this);
  return c != nullptr ? c->count() : kListError;
}

int ComboBox::setcursel(int index) {
  auto* c = as<QComboBox>(this);
  if (c == nullptr) return kListError;
  const QSignalBlocker block(c);
  // An index out of range, -1 included, clears the choice and the edit part and answers
  // kListError, even where clearing was what the caller wanted.
  if (!inrange(index, c->count())) {
    c->setCurrentIndex(-1);
    if (c->isEditable()) c->setEditText(QString());
    return kListError;
  }
  c->setCurrentIndex(index);
  return index;
}

int ComboBox::getcursel() const {
  auto* c = as<QComboBox>(this);
  if (c == nullptr) return kListError;
  // Typing into the edit part leaves no entry chosen.
  if (c->isEditable() && c->currentIndex() >= 0 && c->currentText() != c->itemText(c->currentIndex())) return kListError;
  return c->currentIndex();
}

std::string ComboBox::getlbtext(int index) const {
  auto* c = as<QComboBox>(this);
  if (c == nullptr || !inrange(index, c->count())) return {};
  return c->itemText(index).toStdString();
}

int ComboBox::findstringexact(int start, const std::string& text) const {
  auto* c = as<QComboBox>(this);
  if (c == nullptr || c->count() == 0) return kListError;
  const QString t = QString::fromStdString(text);
  const int n = c->count();
  // The search starts behind start, wraps round and looks at start itself last: with 4 entries and
  // start 2 the order is 3, 0, 1, 2. A start out of range begins at 0.
  const int from = (start < 0 || start >= n) ? 0 : start + 1;
  for (int k = 0; k < n; ++k) {
    const int i = (from + k) % n;
    if (QString::compare(c->itemText(i), t, Qt::CaseInsensitive) == 0) return i;
  }
  return kListError;
}

void ComboBox::setitemdata(int index, uintptr_t data) {
  auto* c = as<QComboBox>(this);
  // Stored as an unsigned 64-bit number, so a pointer-sized value comes back whole from
  // getitemdata; an entry without data gives 0.
  if (c != nullptr && inrange(index, c->count())) c->setItemData(index, QVariant::fromValue<qulonglong>(data));
}

uintptr_t ComboBox::getitemdata(int index) const {
  auto* c = as<QComboBox>(this);
  if (c == nullptr || !inrange(index, c->count())) return 0;
  return static_cast<uintptr_t>(c->itemData(index).toULongLong());
}

void ComboBox::seteditsel(int start, int end) {
  auto* c = as<QComboBox>(this);
  QLineEdit* e = c != nullptr ? c->lineEdit() : nullptr;
  if (e == nullptr) return;
  // The same rules as Edit::setsel, applied to the edit part; a combo box without one is left
  // alone.
  if (start < 0) {
    e->deselect();
    return;
  }
  const int n = static_cast<int>(e->text().size());
  if (end < 0 || end > n) end = n;
  e->setSelection(start, end - start);
}

void ComboBox::showdropdown(bool show) {
  if (auto* c = as<QComboBox>(this)) {
    if (show) c->showPopup();
    else c->hidePopup();
  }
}

// ---------------------------------------------------------------- list boxes

const MessageMap* ListBox::classmap() {
  static const MessageMap map{Window::classmap(), {}};
  return &map;
}

int ListBox::addstring(const std::string& text) {
  auto* l = as<QListWidget>(this);
  if (l == nullptr) return kListError;
  const QSignalBlocker block(l);
  l->addItem(QString::fromStdString(text));
  if (l->isSortingEnabled()) {
    // A sorting list moves the new entry to its place, so its row is looked up by the text. Among
    // equal entries the first found is answered.
    auto found = l->findItems(QString::fromStdString(text), Qt::MatchExactly);
    return found.isEmpty() ? l->count() - 1 : l->row(found.first());
  }
  return l->count() - 1;
}

int ListBox::insertstring(int index, const std::string& text) {
  auto* l = as<QListWidget>(this);
  if (l == nullptr || index > l->count()) return kListError;
  if (index < 0) index = l->count();
  const QSignalBlocker block(l);
  l->insertItem(index, QString::fromStdString(text));
  return index;
}

int ListBox::deletestring(int index) {
  auto* l = as<QListWidget>(this);
  if (l == nullptr || !inrange(index, l->count())) return kListError;
  const QSignalBlocker block(l);
  // takeItem hands the item to the caller, who has to delete it; removing it from the list alone
  // would leak it.
  delete l->takeItem(index);
  return l->count();
}

void ListBox::resetcontent() {
  if (auto* l = as<QListWidget>(this)) {
    const QSignalBlocker block(l);
    l->clear();
  }
}

int ListBox::getcount() const {
  auto* l = as<QListWidget>(this);
  return l != nullptr ? l->count() : kListError;
}

int ListBox::setcursel(int index) {
  auto* l = as<QListWidget>(this);
  if (l == nullptr) return kListError;
  const QSignalBlocker block(l);
  if (!inrange(index, l->count())) {
    l->setCurrentRow(-1);
    // The current row and the selection are separate in Qt, so both are cleared.
    l->clearSelection();
    return kListError;
  }
  l->setCurrentRow(index);
  return index;
}

int ListBox::getcursel() const {
  auto* l = as<QListWidget>(this);
  return l != nullptr ? l->currentRow() : kListError;
}

std::string ListBox::gettext(int index) const {
  auto* l = as<QListWidget>(this);
  if (l == nullptr || !inrange(index, l->count())) return {};
  return l->item(index)->text().toStdString();
}

int ListBox::entrywidth(const std::string& text) const {
  auto* l = as<QListWidget>(this);
  // Measured in pixels with the list's own font, which makes it fit for sethorizontalextent.
  return l != nullptr ? l->fontMetrics().horizontalAdvance(QString::fromStdString(text)) : 0;
}

void ListBox::sethorizontalextent(int pixels) {
  auto* l = as<QListWidget>(this);
  if (l == nullptr) return;
  // Kept as a property, so that gethorizontalextent can answer it; negative widths are stored as
  // 0. The scroll bar is decided by the list's width at this call, so a later resize needs another
  // one.
  l->setProperty("qbextent", std::max(0, pixels));
  // Entries wider than the list scroll into view only once it has an extent.
  l->setHorizontalScrollBarPolicy(pixels > l->viewport()->width() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

int ListBox::gethorizontalextent() const {
  auto* l = as<QListWidget>(this);
  return l != nullptr ? l->property("qbextent").toInt() : 0;
}

}  // namespace qb::desk

// ---------------------------------------------------------------- sliders

namespace qb::desk {

const MessageMap* Trackbar::classmap() {
  static const MessageMap map{Window::classmap(), {}};
  return &map;
}

void Trackbar::setrange(int minimum, int maximum, bool redraw) {
  if (auto* t = as<QSlider>(this)) {
    // A narrower range can move the slider's value. With signals blocked this is not sent to the
    // parent as scrolling.
    const QSignalBlocker block(t);
    t->setRange(minimum, maximum);
    if (redraw) t->update();
  }
}

void Trackbar::setpos(int position, bool redraw) {
  if (auto* t = as<QSlider>(this)) {
    // Qt keeps the value within the range, so the range has to be set before a position outside
    // the old one.
    const QSignalBlocker block(t);
    t->setValue(position);
    if (redraw) t->update();
  }
}

void Trackbar::setpagesize(int size) {
  if (auto* t = as<QSlider>(this)) t->setPageStep(size);
}

void Trackbar::setlinesize(int size) {
  if (auto* t = as<QSlider>(this)) t->setSingleStep(size);
}

void Trackbar::settickfreq(int frequency) {
  if (auto* t = as<QSlider>(this)) {
    t->setTickInterval(frequency);
    // An interval alone shows nothing while ticks are switched off; a tick position chosen before
    // is kept.
    if (t->tickPosition() == QSlider::NoTicks) t->setTickPosition(QSlider::TicksBelow);
    t->update();
  }
}

int Trackbar::getpagesize() const {
  const auto* t = as<QSlider>(this);
  return t != nullptr ? t->pageStep() : 0;
}

int Trackbar::getlinesize() const {
  const auto* t = as<QSlider>(this);
  return t != nullptr ? t->singleStep() : 0;
}

int Trackbar::gettickfreq() const {
  const auto* t = as<QSlider>(this);
  return t != nullptr ? t->tickInterval() : 0;
}

int Trackbar::getpos() const {
  auto* t = as<QSlider>(this);
  return t != nullptr ? t->value() : 0;
}

int Trackbar::getrangemin() const {
  auto* t = as<QSlider>(this);
  return t != nullptr ? t->minimum() : 0;
}

int Trackbar::getrangemax() const {
  auto* t = as<QSlider>(this);
  return t != nullptr ? t->maximum() : 0;
}

}  // namespace qb::desk

// ---------------------------------------------------------------- up-down controls

namespace qb::desk {

const MessageMap* SpinButton::classmap() {
  static const MessageMap map{Window::classmap(), {}};
  return &map;
}

void SpinButton::setrange(int minimum, int maximum) {
  if (auto* u = dynamic_cast<UpDownWidget*>(widget())) {
    // The limits may come in either order: 100 and 0 give low 0 and high 100. std::clamp needs
    // them ordered, here and in setpos and step. A position outside the new range moves to the
    // nearer end.
    u->low = std::min(minimum, maximum);
    u->high = std::max(minimum, maximum);
    u->position = std::clamp(u->position, u->low, u->high);
  }
}

void SpinButton::setpos(int position) {
  // Sets the position without asking the parent, unlike step().
  if (auto* u = dynamic_cast<UpDownWidget*>(widget())) u->position = std::clamp(position, u->low, u->high);
}

int SpinButton::getpos() const {
  auto* u = dynamic_cast<UpDownWidget*>(widget());
  return u != nullptr ? u->position : 0;
}

int SpinButton::getrangemin() const {
  auto* u = dynamic_cast<UpDownWidget*>(widget());
  return u != nullptr ? u->low : 0;
}

int SpinButton::getrangemax() const {
  auto* u = dynamic_cast<UpDownWidget*>(widget());
  return u != nullptr ? u->high : 0;
}

// The table replaces the earlier one and has to be sorted by rising seconds, since stepsize takes
// the last entry that fits.
void SpinButton::setaccel(const std::vector<accel>& table) { accel_ = table; }

int SpinButton::stepsize(double heldseconds) const {
  // A click (released before the repeats start) is always one.
  if (heldseconds < 0.5) return 1;
  // With entries of 0 seconds for 1, 2 for 5 and 5 for 20, a time of 3 gives 5 and 6 gives 20. If
  // no entry fits, the step stays 1.
  int size = 1;
  for (const accel& a : accel_)
    if (heldseconds >= a.seconds) size = a.increment;
  return size;
}

// Asks the parent before moving: the notice carries the position as it still is and the step
// wanted, and an answer other than 0 keeps the position. Without a parent the step is simply
// taken.
void SpinButton::step(int delta) {
  auto* u = dynamic_cast<UpDownWidget*>(widget());
  if (u == nullptr || !isenabled()) return;
  // Copied before the message, because the object itself may be gone when it returns.
  const windowid self = handle();
  UpDownNotice n;
  n.from = self;
  n.id = dlgctrlid();
  n.position = u->position;
  n.delta = delta;
  // The notice lies on this function's stack and is passed by address, so the parent may use it
  // during the call but must not keep it.
  const intptr_t keep = parent() != nullptr ? parent()->sendmessage(kMsgNotify, n.id, reinterpret_cast<intptr_t>(&n)) : 0;
  // The parent may have closed the window round the control.
  if (keep != 0 || fromhandle(self) != this) return;
  // The step is cut at the limits: 99 + 5 with a high of 100 gives 100. At a limit the parent is
  // still asked, though the position does not change.
  u->position = std::clamp(u->position + delta, u->low, u->high);
}

}  // namespace qb::desk

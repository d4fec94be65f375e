/*
 * Shows the design commands with their shortcut keys in a list, lets the user type a new key over
 * a row, and loads, saves and deletes named profiles of such keys. LoadProfile fills rows_ and the
 * list from a fresh table_ in the order of Commands(), so one row index serves both. A double
 * click opens the single key box over a cell; when the box ends its edit it calls OnKeyAccepted,
 * which writes the key to the row and to table_ and sets modified_. The box asks the dialog
 * through FindKeyOwner whether another row holds the key, and shows the answer in a warning tip.
 * Before the profile changes or the dialog closes, AskSave deals with pending changes, and
 * FillProfileList brings the combo box in line with current_.
 */
#include "app/shortcutsdlg.h"

#include <QApplication>
#include <QWidget>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScrollBar>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <regex>

#include "app/controlbars.h"
#include "app/keymaps.h"
#include "app/mainframe.h"
#include "app/msgboxes.h"
#include "app/prompts.h"
#include "app/stagebar.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/qt/controls.h"
#include "platform/qt/messages.h"
#include "platform/qt/ownerlists.h"
#include "platform/qt/qtdc.h"

namespace {

constexpr uint32_t kProfileCombo = 7790;
constexpr uint32_t kDeleteButton = 7792;
constexpr uint32_t kSaveAsButton = 7802;
constexpr uint32_t kList = 7795;
constexpr uint32_t kKeyBox = 7796;
constexpr uint32_t kNameEdit = 7797;
constexpr uint32_t kClearImage = 12798;
constexpr uint32_t kWarningImage = 12799;
constexpr uint32_t kNoButtonImage = 12794;
constexpr const char* kKeyBoxClass = "QbAccelEdit";

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

// The message font, two pixels taller (the same font as the prompts').
qb::dcfont tipfont() { return PromptFont(); }

// How many profiles the system folder holds (the first names of the list).
size_t systemprofilecount() {
  // A missing folder, or one that cannot be read, counts as no system profiles. FillProfileList
  // uses the count as the border between system and user names, so what is counted here has to
  // agree with what ListKeyMaps puts first.
  const std::string folder = SystemKeyMapFolder();
  std::error_code e;
  if (folder.empty() || !std::filesystem::is_directory(folder, e)) return 0;
  size_t n = 0;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder, e)) {
    std::error_code f;
    if (entry.is_regular_file(f) && entry.path().extension() == std::string(".") + kKeyMapExtension) ++n;
  }
  return n;
}

// Puts the value in place of the first "%s" only. It is pasted in, not used as a format, so a
// percent sign in a profile name does no harm: "Delete %s?" with "50%" gives "Delete 50%?". A text
// without the mark comes back unchanged.
std::string formatted(uint32_t id, const std::string& value) {
  std::string text = str(id);
  const size_t at = text.find("%s");
  return at == std::string::npos ? text : text.substr(0, at) + value + text.substr(at + 2);
}

// Profile names are compared without regard to case, so "Work" and "work" are the same profile.
// The cast to unsigned char is needed because tolower is undefined for negative char values, which
// the bytes of non-ASCII names can be.
bool sameprofile(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Searches depth first, going into popups but never matching a popup's own id. The result points
// into the given items and is valid only as long as they are.
const qb::menuitem* findin(const std::vector<qb::menuitem>& items, uint32_t id) {
  for (const qb::menuitem& m : items) {
    if (m.kind == qb::menuitemkind::popup) {
      if (const qb::menuitem* f = findin(m.items, id)) return f;
    } else if (m.kind != qb::menuitemkind::separator && m.id == id) {
      return &m;
    }
  }
  return nullptr;
}

// The row name of a command: its design menu text; a command the menu
// lacks goes by its tip, else by its command name.
std::string commandtext(uint32_t id) {
  // The result is more than a label: together with the command id it is the key under which table_
  // looks up and stores a shortcut, so a change in how it is built also changes which entries are
  // found.
  const qb::menubar* menu = qb::res::menu(130);
  if (const qb::menuitem* m = menu != nullptr ? findin(menu->items, id) : nullptr) {
    std::string text;
    for (char c : m->text)
      if (c != '&') text += c;
    return MenuTextBeforeTab(text);
  }
  const std::string tip(qb::res::tip(id));
  if (!tip.empty()) return tip;
  return std::string(qb::res::commandname(id));
}

// Without a line break find returns npos, and substr then takes the whole string.
std::string firstline(uint32_t id) {
  const std::string_view s = qb::res::string(id);
  return std::string(s.substr(0, s.find('\n')));
}

// Null when the control is missing or is not a tree widget; callers check this and still keep
// rows_ up to date.
QTreeWidget* listof(const qb::desk::Dialog* d) {
  qb::desk::Window* w = d->getdlgitem(kList);
  return w != nullptr ? qobject_cast<QTreeWidget*>(w->widget()) : nullptr;
}

// A command's button picture from the first of the frame's bars that has
// it (24 by 24 over the button face), else the stage bar's; null for none.
QIcon commandicon(uint32_t command) {
  CMainFrame* frame = CMainFrame::Get();
  // The order matters: the first bar that has a picture for the command wins, and the search stops
  // there.
  static const int kBars[] = {25401, 25415, 25411, 25412, 25433, 25437, 25435, 25402, 25403, 25404, 25407, 25413};
  CFlyOutToolBar* found = nullptr;
  if (frame != nullptr) {
    for (int id : kBars) {
      CFlyOutToolBar* bar = frame->GetBarById(id);
      if (bar != nullptr && bar->BarId() == id && bar->ImageOfCommand(command) >= 0) {
        found = bar;
        break;
      }
    }
    if (found == nullptr) {
      CStageBar* stage = frame->GetStageBar();
      if (stage != nullptr && stage->ImageOfCommand(command) >= 0) found = stage;
    }
  }
  // With no bar to draw from, a stock picture from the resources stands in; the icon is null only
  // when that picture is missing or cannot be decoded.
  if (found == nullptr) {
    const std::span<const uint8_t> png = qb::res::image(kNoButtonImage);
    QImage image;
    if (!png.empty() && image.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"))
      return QIcon(QPixmap::fromImage(image));
    return QIcon();
  }
  qb::desk::QtDC dc(24, 24, kButtonFace);
  found->DrawButtonImage(&dc, command, 0, 0, 0);
  // The copy gives the icon its own pixels, since the drawing context and its image end with this
  // function.
  return QIcon(QPixmap::fromImage(dc.image().copy()));
}

}  // namespace

// Removes each bracketed single capital, as translated menu texts carry them: "Open(O)" becomes
// "Open", while "(o)" and "(AB)" stay. It is meant for display; the table is asked with the full
// name.
std::string WithoutMnemonic(const std::string& name) {
  static const std::regex kMnemonic("\\([A-Z]\\)");
  return std::regex_replace(name, kMnemonic, "");
}

// ---------------------------------------------------------------- warning tip

qb::winpoint CAccelWarningToolTip::TextSize() {
  // The one-pixel context exists only to measure with the font the tip is painted in. The 10 added
  // each way are the 5 pixel margins at which the paint code places the text, so the two must
  // change together.
  qb::desk::QtDC dc(1, 1);
  dc.selectfont(tipfont());
  int32_t w = 0, h = 0;
  dc.textextentutf8(text_, &w, &h);
  return {w + 10, h + 10};
}

intptr_t CAccelWarningToolTip::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message != qb::kMsgPaint) return CCustomToolTip::windowproc(message, wparam, lparam);
  qb::desk::PaintDC paint(*this);
  const qb::winrect r = clientrect();
  paint->fillrect({r.left, r.top, r.right, r.bottom}, qb::rgbcolor(255, 213, 42));
  paint->selectfont(tipfont());
  paint->setbkmode(qb::dcbkmode::transparent);
  paint->settextcolor(qb::rgbcolor(0, 0, 0));
  paint->textoututf8(5, 5, text_);
  return 0;
}

// ---------------------------------------------------------------- key box

CAccelEdit::CAccelEdit() {
  // The window class is registered once; later key boxes find it by name and skip this.
  if (qb::desk::findclass(kKeyBoxClass) == nullptr) {
    qb::desk::windowclass c;
    c.name = kKeyBoxClass;
    c.style = qb::kClassDoubleClicks | qb::kClassHRedraw | qb::kClassVRedraw;
    c.cursor = qb::desk::Cursor::standard(qb::desk::Cursor::shape::ibeam);
    qb::desk::registerclass(c);
  }
}

// Opens an edit of one row. The starting key is kept beside the current one so that Esc can bring
// it back, and the tip is created on first use and kept for later edits. changed() comes last
// because it needs the row, the key and the tip in place.
void CAccelEdit::Begin(const AccelItem& row) {
  row_ = row;
  startflags_ = flags_ = row.flags;
  startkey_ = key_ = row.key;
  open_ = true;
  if (!tip_.exists()) tip_.CreateTip({0, 0, 100, 100}, qb::kStyleBorder, this);
  tip_.SetTarget(this);
  changed();
}

std::string CAccelEdit::KeyText() const { return ShortcutKeyText(flags_, key_); }

// The place of the clear picture: centred in height, 2 pixels from the right edge. In a 100 by 20
// box a 12 by 12 picture gets left 86, top 4, right 98, bottom 16. Painting and the click test
// both use this, so the picture and its active area agree. Without the picture a 12 by 12 area
// remains.
qb::winrect CAccelEdit::ClearRect() const {
  const qb::winrect r = clientrect();
  const qb::desk::bitmap clear = qb::desk::loadbitmap(kClearImage, qb::rgbcolor(255, 255, 255));
  const int w = clear ? clear->width() : 12, h = clear ? clear->height() : 12;
  const int top = (r.height() - h) / 2;
  return {r.right - w - 2, top, r.right - 2, top + h};
}

// Records one key press as the new shortcut, replacing the one shown before.
void CAccelEdit::OnKeyPressed(uint32_t vk, bool shift, bool control, bool alt) {
  switch (vk) {
    // These keys make no shortcut by themselves, so the box keeps what it shows. For Ctrl+Shift+S
    // the presses of Ctrl and Shift end here, and the press of S then records all three through
    // the modifier arguments.
    case 91:
    case 92:
    case qb::kKeyShift:
    case qb::kKeyControl:
    case qb::kKeyMenu:
    case qb::kKeyTab:
    case qb::kKeyCapital:
      return;
    case qb::kKeyEscape:
      // The old key must be back before leave(), because that ends the edit and OnKeyAccepted
      // reads the box. It then finds the row's own key and changes nothing.
      flags_ = startflags_, key_ = startkey_;
      changed();
      leave();
      return;
    default:
      break;
  }
  // The virtual-key flag is set for every recorded key, so flags of 0 occur only for "no
  // shortcut", where the key is 0 too. FindKeyOwner relies on this.
  flags_ = static_cast<uint8_t>(qb::kAccelVirtKey | (shift ? qb::kAccelShift : 0) |
                                (control ? qb::kAccelControl : 0) | (alt ? qb::kAccelAlt : 0));
  key_ = static_cast<uint16_t>(vk);
  changed();
}

// Leaves the row without a shortcut, but the edit stays open: another key can be pressed, or Esc
// brings back the first one.
void CAccelEdit::Clear() {
  flags_ = 0, key_ = 0;
  changed();
}

// Has to run after each change of flags_ or key_: it renews the conflict state, the tip and the
// picture of the box.
void CAccelEdit::changed() {
  // The probe keeps the row's command, so the owner search passes over the row being edited and
  // its own key raises no warning.
  AccelItem probe = row_;
  probe.flags = flags_, probe.key = key_;
  AccelItem owner;
  conflict_ = validator_ != nullptr && validator_->FindKeyOwner(probe, &owner);
  // A conflict only warns. If the user leaves the box with this key, OnKeyAccepted takes it from
  // the other command.
  if (conflict_) {
    tip_.SetText(formatted(117, WithoutMnemonic(owner.name)));
    if (tip_.exists()) {
      const qb::winpoint size = tip_.TextSize();
      // Sized after SetText, as the size depends on the text. The tip must not be activated: a box
      // that loses the focus commits its key and closes.
      tip_.setwindowpos(0, 0, size.x, size.y, qb::kPlaceNoMove | qb::kPlaceNoActivate);
      // The tip follows the pointer over the box (the relayed mouse moves).
      tip_.SetShow(true);
      tip_.invalidate();
    }
    QApplication::beep();
  } else {
    tip_.SetShow(false);
  }
  invalidate();
}

// Ends the edit by handing the focus on. The capture is released first, so that mouse input
// reaches other windows again.
void CAccelEdit::leave() {
  if (qb::desk::getcapture() == handle()) qb::desk::releasecapture();
  qb::desk::Window* dialog = parent();
  // The next control of the dialog takes the focus, which commits the key.
  qb::desk::Window* next = nullptr;
  if (dialog != nullptr) {
    const std::vector<qb::desk::Window*> kids = dialog->children();
    const auto me = std::find(kids.begin(), kids.end(), this);
    // Takes the first visible, enabled tab stop after the box in the order of the children. The
    // search does not wrap round; when nothing follows, the dialog itself gets the focus.
    for (auto it = me == kids.end() ? kids.begin() : me + 1; it != kids.end(); ++it)
      if ((*it)->widget() != nullptr && !(*it)->widget()->isHidden() && (*it)->isenabled() &&
          ((*it)->style() & qb::kStyleTabStop)) {
        next = *it;
        break;
      }
  }
  if (next != nullptr) next->setfocus();
  else if (dialog != nullptr) dialog->setfocus();
  // A focus that did not move (the box never had it) still ends the edit.
  finish();
}

// Reports the end of an edit once, however many ways lead here: leave() can arrive both through
// the lost focus and by its own call. The flag is cleared before the callback because the callback
// hides the box and moves the focus, which can come back here.
void CAccelEdit::finish() {
  if (!open_) return;
  open_ = false;
  if (onleave_) onleave_();
}

// Takes key messages before the dialog can use them, so that Enter, Tab or a menu key is recorded
// or ignored by the box instead of working the dialog.
bool CAccelEdit::pretranslatemessage(qb::winmsg& msg) {
  if (tip_.exists()) tip_.RelayEvent(msg);
  if (msg.window != handle()) return Window::pretranslatemessage(msg);
  switch (msg.message) {
    case qb::kMsgKeyDown:
    // Combinations with Alt arrive as system key messages and need the same handling. The
    // modifiers are read from the key state, as the message names only the key itself.
    case qb::kMsgSysKeyDown:
      OnKeyPressed(static_cast<uint32_t>(msg.wparam), (qb::desk::getkeystate(qb::kKeyShift) & qb::kKeyStateDown) != 0,
                   (qb::desk::getkeystate(qb::kKeyControl) & qb::kKeyStateDown) != 0,
                   (qb::desk::getkeystate(qb::kKeyMenu) & qb::kKeyStateDown) != 0);
      return true;
    case qb::kMsgKeyUp:
    case qb::kMsgSysKeyUp:
    case qb::kMsgChar:
    // Key releases and characters are swallowed as well, since the key press has already done the
    // work.
    case qb::kMsgSysChar:
      return true;
    default:
      return Window::pretranslatemessage(msg);
  }
}

void CAccelEdit::button(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // The coordinates are signed 16-bit values. With the capture held, a press left of or above the
  // box gives negative ones: a low word of 0xFFFB must be read as -5, not 65531.
  const qb::winpoint p = qb::winpoint{static_cast<int16_t>(lparam & 0xFFFF), static_cast<int16_t>((lparam >> 16) & 0xFFFF)};
  const qb::winrect r = clientrect();
  if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) {
    const qb::winrect c = ClearRect();
    if (p.x >= c.left && p.x < c.right && p.y >= c.top && p.y < c.bottom) Clear();
    // A press elsewhere inside the box does nothing and keeps the edit open.
    return;
  }
  // Outside: the box is left and the press goes on to the window under it.
  const qb::winpoint screen = clienttoscreen(p);
  // The screen point is worked out before this call, which closes and hides the box; the window is
  // looked up after it, so that the box is no longer in the way.
  leave();
  const qb::windowid under = qb::desk::windowfrompoint(screen);
  if (qb::desk::Window* w = qb::desk::Window::fromhandle(under); w != nullptr && w != this) {
    const qb::winpoint local = w->screentoclient(screen);
    // Posted, not sent, so it is handled after this handler has returned, and with the point
    // converted to the receiving window's client area.
    w->postmessage(message, wparam, qb::makelparam(local.x, local.y));
  }
}

void CAccelEdit::paint() {
  using qb::desk::syscolour;
  qb::desk::PaintDC paint(*this);
  const qb::winrect r = clientrect();
  paint->fillrect({r.left, r.top, r.right, r.bottom}, qb::desk::getsyscolour(syscolour::window));
  const std::string text = KeyText();
  // Without a key there is nothing to clear, so the clear picture is left out too.
  if (text.empty()) return;
  int x = 3;
  if (conflict_) {
    if (const qb::desk::bitmap warn = qb::desk::loadbitmap(kWarningImage, qb::desk::getsyscolour(syscolour::window))) {
      qb::desk::QtDC source(warn);
      paint->bitblt(x, (r.height() - warn->height()) / 2, warn->width(), warn->height(), &source, 0, 0,
                    qb::kBlitSrcCopy);
      // Moves the text past the warning picture: one 16 pixels wide puts the text at 3 + 16 + 3 =
      // 22.
      x += warn->width() + 3;
    }
  }
  int32_t tw = 0, th = 0;
  paint->textextentutf8(text, &tw, &th);
  paint->fillrect({x, (r.height() - th) / 2, x + tw, (r.height() - th) / 2 + th},
                  qb::desk::getsyscolour(syscolour::highlight));
  paint->setbkmode(qb::dcbkmode::transparent);
  paint->settextcolor(qb::desk::getsyscolour(syscolour::highlighttext));
  paint->textoututf8(x, (r.height() - th) / 2, text);
  if (const qb::desk::bitmap clear = qb::desk::loadbitmap(kClearImage, qb::desk::getsyscolour(syscolour::window))) {
    const qb::winrect c = ClearRect();
    qb::desk::QtDC source(clear);
    paint->bitblt(c.left, c.top, clear->width(), clear->height(), &source, 0, 0, qb::kBlitSrcCopy);
  }
}

intptr_t CAccelEdit::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case qb::kMsgLButtonDown:
    case qb::kMsgRButtonDown:
    case qb::kMsgLButtonDblClk:
    case qb::kMsgRButtonDblClk:
      button(message, wparam, lparam);
      return 0;
    case qb::kMsgKeyDown:
    case qb::kMsgKeyUp:
    case qb::kMsgChar:
      // Keys are recorded in pretranslatemessage; any that still arrive here are dropped so that
      // none counts twice.
      return 0;
    case qb::kMsgKillFocus:
      // Losing the focus commits what the box shows.
      startflags_ = flags_, startkey_ = key_;
      tip_.SetShow(false);
      if (qb::desk::getcapture() == handle()) qb::desk::releasecapture();
      // Comes last: the callback reads the key and hides the box, so the tip and the capture are
      // dealt with before it.
      finish();
      return 0;
    case qb::kMsgPaint:
      paint();
      return 0;
    default:
      return Window::windowproc(message, wparam, lparam);
  }
}

// ---------------------------------------------------------------- name dialog

bool CProfileNameDlg::oninitdialog() {
  if (qb::desk::Window* e = getdlgitem(kNameEdit)) e->setfocus();
  // False because the focus has been set here, as a Win32 dialog's init handler reports it.
  return false;
}

// Each refusal returns with the dialog still open, so the user can correct the name; name_ is set
// only when all checks have passed.
void CProfileNameDlg::onok() {
  std::string name = getdlgitemtext(kNameEdit);
  // Cuts blanks at both ends: " My keys " first loses its tail, then its head. For a name of
  // blanks only, find_last_not_of gives npos, npos + 1 wraps to 0 and the result is empty; the min
  // in the next step then keeps substr within the empty string.
  const std::string trimmed = name.substr(0, name.find_last_not_of(' ') + 1);
  name = trimmed.substr(std::min(trimmed.size(), trimmed.find_first_not_of(' ')));
  // Profiles are named as their files are.
  const std::string& native = name;
  if (IsSystemKeyMap(native)) {
    ShowAppMessageBox(str(114), qb::kBoxOk | qb::kBoxIconError, handle());
    return;
  }
  // A name that cannot be a file of the profiles' folder is refused here,
  // before anything is written.
  if (UserKeyMapPath(native).empty()) {
    ShowAppMessageBox(str(121), qb::kBoxOk | qb::kBoxIconError, handle());
    return;
  }
  if (!FindKeyMapFile(native).empty() &&
      ShowAppMessageBox(formatted(113, name), qb::kBoxYesNo | qb::kBoxIconQuestion, handle()) != qb::kAnswerYes)
    return;
  name_ = native;
  enddialog(qb::kAnswerOk);
}

// ---------------------------------------------------------------- the dialog

const std::vector<uint32_t>& CKeyboardShortcutsDlg::Commands() {
  static const std::vector<uint32_t> kCommands = {
      26102, 57601, 57602, 57603, 57604, 57607, 57665, 26065, 57643, 57644, 26146, 57635, 26169, 57637, 25520, 25601,
      26521, 25526, 25602, 25527, 25733, 25525, 25595, 25594, 27790, 27791, 25521, 27792, 25866, 25584, 26115,
      26101, 26113, 25528, 25536, 25537, 25534, 25535, 25696, 25541, 25612, 25544, 25546, 25545, 25547, 25811,
      25511, 25787, 25870, 25514, 25512, 25725, 25517, 25502, 25504, 25627, 25560, 25561, 25559, 25618, 25862};
  return kCommands;
}

CKeyboardShortcutsDlg::CKeyboardShortcutsDlg()
    : Dialog(12792), table_(std::make_unique<CDesShortcutTable>(nullptr, "")) {}

CKeyboardShortcutsDlg::~CKeyboardShortcutsDlg() = default;

const qb::desk::MessageMap* CKeyboardShortcutsDlg::classmap() {
  static const qb::desk::MessageEntry entries[] = {
      qb::desk::oncmd<&CKeyboardShortcutsDlg::OnDelete>(kDeleteButton),
      qb::desk::oncmd<&CKeyboardShortcutsDlg::OnSaveAs>(kSaveAsButton),
      qb::desk::onnotify<&CKeyboardShortcutsDlg::OnProfileChanged>(qb::kNotifyComboSelChange, kProfileCombo),
  };
  static const qb::desk::MessageMap map{Dialog::classmap(), entries};
  return &map;
}

qb::desk::ComboBox* CKeyboardShortcutsDlg::ProfileBox() const {
  return dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kProfileCombo));
}

bool CKeyboardShortcutsDlg::DeleteEnabled() const { return delete_.exists() && delete_.isenabled(); }

bool CKeyboardShortcutsDlg::oninitdialog() {
  edit_.subclassdlgitem(kKeyBox, this);
  // The box exists for the dialog's whole life but stays hidden until a key cell is
  // double-clicked.
  edit_.showwindow(qb::kShowHide);
  edit_.SetValidator(this);
  edit_.OnLeave() = [this] { OnKeyAccepted(); };
  if (edit_.widget() != nullptr) edit_.widget()->raise();

  {
    CShortcutsProfile choice(nullptr, "");
    if (choice.Load(kDefaultsSystemThenUser, 1) == 0) current_ = choice.GetText("DesignShortcutsProfile");
  }
  if (current_.empty()) current_ = kDefaultProfileName;

  if (QTreeWidget* list = listof(this)) {
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAllColumnsShowFocus(true);
    list->setIconSize(QSize(24, 24));
    list->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid #d0d0d0; border-bottom: 1px solid #d0d0d0; }"));
    list->setColumnCount(3);
    list->setHeaderLabels({QString::fromStdString(str(22192)), QString::fromStdString(str(22193)),
                           QString::fromStdString(str(22194))});
    // Leaves room for the vertical scroll bar and 5 pixels more, then shares the rest as 20, 50
    // and 30 percent: 400 pixels give columns of 80, 200 and 120.
    const int width = list->width() - list->verticalScrollBar()->sizeHint().width() - 5;
    list->setColumnWidth(0, width * 20 / 100);
    list->setColumnWidth(1, width * 50 / 100);
    list->setColumnWidth(2, width * 30 / 100);
    QObject::connect(list, &QTreeWidget::itemDoubleClicked, list, [this, list](QTreeWidgetItem* item, int column) {
      OnRowDoubleClick(list->indexOfTopLevelItem(item), column);
    });
  }
  // Runs before the profile is loaded because it replaces a remembered name that is no longer
  // listed with the default profile.
  FillProfileList();
  LoadProfile(current_);
  if (delete_.subclassdlgitem(kDeleteButton, this)) {
    delete_.LoadPng(12801);
    delete_.SetToolTipText(str(118));
  }
  if (saveas_.subclassdlgitem(kSaveAsButton, this)) {
    saveas_.LoadPng(12802);
    saveas_.SetToolTipText(str(119));
  }
  // Needed a second time: at the first call the delete button was not attached yet, so its enabled
  // state could not be set.
  FillProfileList();
  return true;
}

// Rebuilds the combo box and selects current_. Each entry carries its index in the list of names
// as item data, which OnProfileChanged uses to find the name again.
void CKeyboardShortcutsDlg::FillProfileList() {
  qb::desk::ComboBox* box = ProfileBox();
  if (box == nullptr) return;
  box->resetcontent();
  const std::vector<std::string>& names = ListKeyMaps(true);
  const std::string system = SystemKeyMapFolder();
  auto indexof = [&](const std::string& name) -> int {
    for (size_t k = 0; k < names.size(); ++k)
      if (sameprofile(names[k], name)) return static_cast<int>(k);
    return -1;
  };
  // The default profile first under its own text, then the other system
  // profiles, then the user's (a name listed once per folder).
  const int def = box->addstring(str(120));
  // The index is -1 when the default profile has no file. It is stored as an unsigned value, so
  // readers must cast it back to a signed one before testing it.
  box->setitemdata(def, static_cast<uintptr_t>(static_cast<intptr_t>(indexof(kDefaultProfileName))));
  // The smaller value keeps the system range inside the list even if the folder holds more files
  // than there are names.
  const size_t nsystem = std::min(systemprofilecount(), names.size());
  for (size_t k = 0; k < names.size(); ++k) {
    if (sameprofile(names[k], kDefaultProfileName)) continue;
    // A user profile of a system profile's name is the system one: listed once.
    if (k >= nsystem && std::any_of(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(nsystem),
                                    [&](const std::string& n) { return sameprofile(n, names[k]); }))
      continue;
    // With system names D (the default) and Work, and user names work and Mine, the box gets the
    // default text, Work with index 1 and Mine with index 3; the user's work is passed over.
    const int at = box->addstring(names[k]);
    box->setitemdata(at, k);
  }
  if (indexof(current_) < 0) current_ = kDefaultProfileName;
  const int wanted = indexof(current_);
  for (int i = 0; i < box->getcount(); ++i) {
    const intptr_t stored = static_cast<intptr_t>(box->getitemdata(i));
    // Entry 0 carries a translated text and may have index -1, so it is also chosen by its
    // position when the default profile is current.
    if ((stored >= 0 && stored < static_cast<intptr_t>(names.size()) && sameprofile(names[static_cast<size_t>(stored)], current_)) ||
        (i == 0 && (wanted < 0 || sameprofile(current_, kDefaultProfileName)))) {
      box->setcursel(i);
      break;
    }
  }
  // Only a user profile that has a file can be deleted.
  if (delete_.exists()) delete_.enablewindow(!IsSystemKeyMap(current_) && !FindKeyMapFile(current_).empty());
}

// Shows the given profile and drops unsaved changes, so callers run AskSave first where these
// matter. It does not set current_; that is left to the caller.
void CKeyboardShortcutsDlg::LoadProfile(const std::string& profile) {
  // A fresh table: nothing of the profile shown before stays in it.
  table_ = std::make_unique<CDesShortcutTable>(nullptr, "");
  const std::string file = FindKeyMapFile(profile);
  if (!file.empty()) LoadKeyMap(table_.get(), file);
  modified_ = false;
  rows_.clear();
  QTreeWidget* list = listof(this);
  if (list != nullptr) list->clear();
  for (uint32_t id : Commands()) {
    AccelItem row;
    row.command = id;
    row.name = commandtext(id);
    row.help = firstline(id);
    table_->GetShortcut(qb::fromutf8(row.name), static_cast<int32_t>(id), &row.flags, &row.key);
    // Rows are stored even without a list widget, since the key checks work on rows_ and not on
    // the display.
    rows_.push_back(row);
    if (list == nullptr) continue;
    auto* item = new QTreeWidgetItem(list);
    item->setText(0, QString::fromStdString(WithoutMnemonic(row.name)));
    item->setIcon(0, commandicon(id));
    item->setText(1, QString::fromStdString(row.help));
    item->setText(2, QString::fromStdString(ShortcutKeyText(row.flags, row.key)));
  }
}

std::string CKeyboardShortcutsDlg::ListText(int row, int column) const {
  QTreeWidget* list = listof(this);
  if (list == nullptr || row < 0 || row >= list->topLevelItemCount()) return std::string();
  return list->topLevelItem(row)->text(column).toStdString();
}

// Only the key column can be edited. The row is scrolled into view before its rectangle is taken,
// because the rectangle depends on the scroll position.
void CKeyboardShortcutsDlg::OnRowDoubleClick(int row, int column) {
  if (column != 2 || row < 0 || row >= RowCount()) return;
  QTreeWidget* list = listof(this);
  if (list == nullptr) return;
  QTreeWidgetItem* item = list->topLevelItem(row);
  list->scrollToItem(item);
  // The key column in view, then the box over its cell.
  const int x = list->header()->sectionViewportPosition(2);
  // True when the key column starts left of the view or ends beyond it: at x 250 with width 120 in
  // a view of 300, 370 is too far and the list scrolls sideways.
  if (x < 0 || x + list->columnWidth(2) > list->viewport()->width())
    list->horizontalScrollBar()->setValue(list->header()->sectionPosition(2));
  QRect cell = list->visualItemRect(item);
  cell.setLeft(list->header()->sectionViewportPosition(2));
  cell.setWidth(list->columnWidth(2));
  // The box is placed in the coordinates of the whole window, not in those of the scrolled list
  // area.
  const QPoint at = list->viewport()->mapTo(list->window(), cell.topLeft());
  edited_ = row;
  edit_.Begin(rows_[static_cast<size_t>(row)]);
  edit_.movewindow(at.x(), at.y(), cell.width(), cell.height());
  edit_.showwindow(qb::kShowNormal);
  if (edit_.widget() != nullptr) edit_.widget()->raise();
  edit_.setfocus();
  // The capture brings presses outside the box to it, which is how button() notices them and ends
  // the edit.
  edit_.setcapture();
}

// Changes the row and its cell only. The caller must write the same key to table_ and set
// modified_, or the change is not saved. The row must be a valid index.
void CKeyboardShortcutsDlg::setrowkey(int row, uint8_t flags, uint16_t key) {
  rows_[static_cast<size_t>(row)].flags = flags;
  rows_[static_cast<size_t>(row)].key = key;
  if (QTreeWidget* list = listof(this))
    if (QTreeWidgetItem* item = list->topLevelItem(row))
      item->setText(2, QString::fromStdString(ShortcutKeyText(flags, key)));
}

void CKeyboardShortcutsDlg::OnKeyAccepted() {
  if (edited_ < 0 || edited_ >= RowCount()) return;
  const int row = edited_;
  // Cleared at once, because endedit() moves the focus and can lead back here; the second call
  // then finds no edited row and returns.
  edited_ = -1;
  AccelItem& r = rows_[static_cast<size_t>(row)];
  const uint8_t flags = edit_.Flags();
  const uint16_t key = edit_.Key();
  // An unchanged key, as after Esc, must not mark the profile as modified.
  if (flags != r.flags || key != r.key) {
    // The key is taken from whichever other command held it.
    if (key != 0 && flags != 0)
      for (int k = 0; k < RowCount(); ++k) {
        AccelItem& other = rows_[static_cast<size_t>(k)];
        if (k == row || other.command == r.command || other.flags != flags || other.key != key) continue;
        // Both copies are cleared: rows_ is what the conflict check reads, table_ is what is
        // saved. If Ctrl+S goes from one command to another, the first is left with no key.
        setrowkey(k, 0, 0);
        table_->SetShortcut(qb::fromutf8(other.name), static_cast<int32_t>(other.command), 0, 0);
      }
    setrowkey(row, flags, key);
    table_->SetShortcut(qb::fromutf8(r.name), static_cast<int32_t>(r.command), flags, key);
    modified_ = true;
  }
  endedit();
}

void CKeyboardShortcutsDlg::endedit() {
  edit_.showwindow(qb::kShowHide);
  if (qb::desk::Window* list = getdlgitem(kList)) list->setfocus();
}

// Key and flags must both match, so Ctrl+S and Ctrl+Shift+S do not collide. An empty key has no
// owner; otherwise two commands without shortcuts would count as a conflict.
bool CKeyboardShortcutsDlg::FindKeyOwner(const AccelItem& item, AccelItem* owner) const {
  if (item.key == 0 || item.flags == 0) return false;
  for (const AccelItem& r : rows_)
    if (r.command != item.command && r.flags == item.flags && r.key == item.key) {
      if (owner != nullptr) *owner = r;
      return true;
    }
  return false;
}

void CKeyboardShortcutsDlg::OnProfileChanged() {
  qb::desk::ComboBox* box = ProfileBox();
  if (box == nullptr) return;
  const intptr_t stored = static_cast<intptr_t>(box->getitemdata(box->getcursel()));
  const std::vector<std::string>& names = ListKeyMaps(false);
  std::string chosen;
  // The name is copied here because AskSave can save a new profile and refill the list, after
  // which the index might stand for another name.
  if (stored >= 0 && stored < static_cast<intptr_t>(names.size())) chosen = names[static_cast<size_t>(stored)];
  else if (box->getcursel() == 0) chosen = kDefaultProfileName;  // no file of the default profile yet
  else return;
  AskSave(true);
  // Set only after AskSave, which saves under the old current_ and may itself change it. If the
  // user declined, LoadProfile now discards the changes.
  current_ = chosen;
  LoadProfile(current_);
  FillProfileList();
}

// Returns true only when a file was written. After a refusal, a cancelled name or a failed save,
// modified_ and current_ stay as they were. Without ask the question is skipped, but a system
// profile still needs a new name from the user.
bool CKeyboardShortcutsDlg::AskSave(bool ask) {
  if (!modified_) return false;
  if (ask && ShowAppMessageBox(formatted(111, current_), qb::kBoxYesNo | qb::kBoxIconQuestion, handle()) !=
                 qb::kAnswerYes)
    return false;
  std::string target = current_;
  // A system profile is never written: its changes go under a new name.
  if (IsSystemKeyMap(current_)) {
    CProfileNameDlg name;
    if (name.domodal(this) != qb::kAnswerOk || name.Name().empty()) return false;
    target = name.Name();
  }
  if (!SaveKeyMap(table_.get(), target)) {
    ShowAppMessageBox(str(112), qb::kBoxOk | qb::kBoxIconError, handle());
    return false;
  }
  current_ = target;
  modified_ = false;
  FillProfileList();
  return true;
}

// Writes the table whether or not it was modified. The rows need no reload, as the new profile
// holds the keys already shown.
void CKeyboardShortcutsDlg::OnSaveAs() {
  CProfileNameDlg name;
  if (name.domodal(this) != qb::kAnswerOk || name.Name().empty()) return;
  if (!SaveKeyMap(table_.get(), name.Name())) {
    ShowAppMessageBox(str(112), qb::kBoxOk | qb::kBoxIconError, handle());
    // Set even if nothing had been changed, so that a later AskSave tries to save again.
    modified_ = true;
    return;
  }
  current_ = name.Name();
  modified_ = false;
  FillProfileList();
}

void CKeyboardShortcutsDlg::OnDelete() {
  const std::string name = current_;
  if (ShowAppMessageBox(formatted(115, name), qb::kBoxYesNo | qb::kBoxIconQuestion, handle()) != qb::kAnswerYes)
    return;
  if (!DeleteKeyMap(current_)) {
    ShowAppMessageBox(formatted(116, name), qb::kBoxOk | qb::kBoxIconError, handle());
    return;
  }
  // The list and the rows both show the default profile afterwards.
  current_ = kDefaultProfileName;
  // Also clears modified_, so unsaved changes to the deleted profile go with it and are not
  // offered for saving.
  LoadProfile(current_);
  FillProfileList();
}

void CKeyboardShortcutsDlg::onok() {
  // A key still being typed counts: it is committed before the save, or it would be missing from
  // the file.
  if (edited_ >= 0) OnKeyAccepted();
  AskSave(false);
  CShortcutsProfile choice(nullptr, "");
  // The present settings are loaded first, so that only the chosen profile's name is replaced in
  // them. This follows AskSave, which may have given current_ a new name.
  choice.Load(kDefaultsSystemThenUser, 1);
  choice.SetText("DesignShortcutsProfile", current_);
  SaveShortcutsProfileChoice(choice);
  enddialog(qb::kAnswerOk);
}

void CKeyboardShortcutsDlg::oncancel() {
  if (edited_ >= 0) {
    // Esc while the box is open restores its key; the dialog stays.
    edit_.OnKeyPressed(qb::kKeyEscape, false, false, false);
    return;
  }
  // Cancelling still offers to save changed keys, but the choice of profile is not stored.
  AskSave(true);
  enddialog(qb::kAnswerCancel);
}

/*
 * Checks the user's locale and, when it does not fit, runs a message box and acts on the button
 * pressed. CLocalertApp::InitInstance drives it: check, box, then the region settings program if
 * the first button was chosen. The helpers in the namespace keep decisions apart from effects, so
 * layout, command choice and address test work on plain values. The box reports its choice through
 * done(), while the help button opens its page and leaves the box open. The app's function members
 * stand in for the real calls when set.
 */
#include "localert/localert.h"

#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QProcess>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <clocale>
#include <cstdlib>

#include "platform/base/registry.h"
#include "platform/base/resources.h"

namespace localert {

namespace {

// Changes ASCII letters only, so the result does not depend on the locale that checkLocale has
// set.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Dialog units of the 8-point dialog font in pixels.
int dlux(int x) { return x * 6 / 4; }
// Both conversions drop the fraction: 17 units high gives 221 / 8 = 27 pixels, 63 wide gives 378 /
// 4 = 94.
int dluy(int y) { return y * 13 / 8; }

// Takes the first match in path order. The loop also visits an empty last entry and ends once
// begin passes the size.
std::string findprogram(const std::string& name, const std::string& searchpath) {
  size_t begin = 0;
  while (begin <= searchpath.size()) {
    size_t end = searchpath.find(':', begin);
    if (end == std::string::npos) end = searchpath.size();
    const std::string folder = searchpath.substr(begin, end - begin);
    begin = end + 1;
    // Only absolute folders: an empty or relative entry would run whatever
    // lies in the working folder.
    if (folder.empty() || folder[0] != '/') continue;
    const std::string path = folder + "/" + name;
    struct stat st;
    // The file type is tested too, since a folder usually passes X_OK.
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0) return path;
  }
  return std::string();
}

QString text(uint32_t id) {
  const std::string_view t = qb::res::string(id);
  return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
}

}  // namespace

int languageOf(const std::string& locale) {
  // Cuts the code set and modifier off: "de_DE@euro" becomes "de_DE". Names without either, such
  // as "C", stay whole.
  const std::string name = locale.substr(0, locale.find_first_of(".@"));
  static const std::pair<const char*, int> known[] = {
      {"zh_CN", 2052}, {"zh_TW", 1028}, {"zh_HK", 3076}, {"zh_SG", 4100}, {"en_US", 1033},
      {"en_GB", 2057}, {"de_DE", 1031}, {"fr_FR", 1036}, {"ja_JP", 1041}, {"ko_KR", 1042}};
  for (const auto& [n, id] : known)
    if (name == n) return id;
  return 0;
}

int codePageOf(const std::string& codeset) {
  std::string name;
  // Spellings differ between systems: "utf-8" and "UTF8" both become "UTF8" before the comparison,
  // which is on the whole name.
  for (char c : upper(codeset))
    if (c != '-' && c != '_') name += c;
  for (const char* fit : {"UTF8", "GB18030", "GBK", "GB2312", "CP936"})
    if (name == fit) return kCodePageChinese;
  return 0;
}

LocaleCheck checkLocale() {
  LocaleCheck check;
  // Has to come first: until then the process runs in the "C" locale, and both queries below would
  // describe that one. On refusal both fields stay 0, which does not fit.
  if (std::setlocale(LC_ALL, "") == nullptr) return check;
  if (const char* messages = std::setlocale(LC_MESSAGES, nullptr)) check.language = languageOf(messages);
  if (const char* codeset = nl_langinfo(CODESET)) check.codepage = codePageOf(codeset);
  return check;
}

// Three buttons 94 wide in a window of 438 by 221: spare 146 - 94 = 52, first x 26, step 146, so x
// is 26, 172 and 318 and y is 165.
std::vector<QRect> layoutButtons(int W, int H, int w, int h, int n) {
  std::vector<QRect> places;
  if (n <= 0) return places;
  const int spare = W / n - w;
  const int first = spare / 2;
  // Rounds down for negative values as well: 53 gives 52, and -3 gives -4 when the buttons are
  // wider than their share.
  const int even = spare - ((spare % 2) + 2) % 2;
  const int step = even + w;
  const int y = H * 3 / 4;
  for (int i = 0; i < n; ++i) places.emplace_back(first + i * step, y, w, h);
  return places;
}

std::vector<std::string> regionCommand(const std::string& searchpath, const std::string& desktop) {
  std::vector<std::vector<std::string>> choices = {{"gnome-control-center", "region"},
                                                   {"systemsettings", "kcm_regionandlang"}};
  // Only the order changes; the other desktop's program is still tried when the preferred one is
  // not found.
  if (upper(desktop).find("KDE") != std::string::npos) std::swap(choices[0], choices[1]);
  for (std::vector<std::string>& choice : choices) {
    const std::string path = findprogram(choice[0], searchpath);
    if (path.empty()) continue;
    // The full path makes the launch run the very file that was found.
    choice[0] = path;
    return choice;
  }
  return {};
}

std::string helpAddress(const std::string& host) {
  // The limit covers host and port together, as the text is tested before it is split.
  if (host.empty() || host.size() > 253) return std::string();
  const size_t colon = host.find(':');
  const std::string name = host.substr(0, colon);
  if (name.empty() || name.front() == '.' || name.front() == '-') return std::string();
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
      return std::string();
  // Splitting at the first colon puts a second one into the port, where the digit test refuses it.
  // Five digits at most keep atoi in range; 70000 then fails the number test.
  if (colon != std::string::npos) {
    const std::string port = host.substr(colon + 1);
    if (port.empty() || port.size() > 5) return std::string();
    for (char c : port)
      if (c < '0' || c > '9') return std::string();
    const int number = std::atoi(port.c_str());
    if (number < 1 || number > 65535) return std::string();
  }
  return "https://" + host + "/localSetting.aspx";
}

std::string configuredHelpHost() {
  std::string host;
  qb::regGetString(qb::RegRoot::CurrentUser, "Software\\Plenor\\Quorbyx\\Localert", "HelpHost", host);
  return host;
}

}  // namespace localert

CustomMsgBox::CustomMsgBox(const QString& message, const QString& caption, const QString& button1,
                           const QString& button2, const QString& button3, std::string helpaddress, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint),
      content_(new QLabel(this)),
      help_(std::move(helpaddress)) {
  setWindowTitle(caption);
  setFixedSize(localert::dlux(292), localert::dluy(136));
  content_->setObjectName(QString::number(kContent));
  content_->setWordWrap(true);
  content_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  content_->setTextFormat(Qt::PlainText);
  content_->setText(message);
  const QString texts[3] = {button1, button2, button3};
  // All three buttons exist, so button() can return one that is left out; buttons_ holds just
  // those with a text, and place() shows them.
  for (int i = 0; i < 3; ++i) {
    all_[i] = new QPushButton(this);
    all_[i]->setObjectName(QString::number(kGoToSet + i));
    // An auto-default button becomes the default when it gets the focus; without it the Enter key
    // stays with the button set as default below.
    all_[i]->setAutoDefault(false);
    all_[i]->hide();
    if (!texts[i].isEmpty()) {
      all_[i]->setText(texts[i]);
      buttons_.emplace_back(kGoToSet + i, all_[i]);
    }
  }
  QObject::connect(all_[0], &QPushButton::clicked, this, [this] { done(kGoToSet); });
  QObject::connect(all_[1], &QPushButton::clicked, this, [this] { done(kDontSet); });
  QObject::connect(all_[2], &QPushButton::clicked, this, [this] { onHowToSet(); });
  openurl = [](const std::string& address) { QDesktopServices::openUrl(QUrl(QString::fromStdString(address))); };
  // The box grows when the text needs more than the template's room above
  // the button row (three quarters down), so that none of it is cut off.
  const int needed = content_->heightForWidth(localert::dlux(278)) + localert::dluy(7) + 4;
  // The height is chosen so that three quarters of it hold the text: needed 200 gives 802 / 3 + 1
  // = 268, whose button row starts at 201. The 4 in needed is the gap place() keeps.
  if (needed > height() * 3 / 4) setFixedSize(width(), (needed * 4 + 2) / 3 + 1);
  place();
  all_[0]->setDefault(true);
}

QPushButton* CustomMsgBox::button(int id) const {
  return id >= kGoToSet && id <= kHowToSet ? all_[id - kGoToSet] : nullptr;
}

void CustomMsgBox::place() {
  const int w = localert::dlux(63), h = localert::dluy(17);
  const std::vector<QRect> places =
      localert::layoutButtons(width(), height(), w, h, static_cast<int>(buttons_.size()));
  for (size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i].second->setGeometry(places[i]);
    buttons_[i].second->show();
  }
  // The text stops short of the button row.
  const int top = localert::dluy(7);
  // At least 100 units high, then capped above the buttons: in the 221 pixel box 11 + 162 = 173 is
  // cut to 165 - 4 = 161. Without buttons there is no cap.
  int bottom = std::max(top + localert::dluy(100), top + content_->heightForWidth(localert::dlux(278)));
  if (!places.empty()) bottom = std::min(bottom, places[0].y() - 4);
  content_->setGeometry(localert::dlux(7), top, localert::dlux(278), bottom - top);
}

// Does not call done(), so the user can read the help and then still choose. Without an address
// the click has no effect.
void CustomMsgBox::onHowToSet() {
  if (!help_.empty() && openurl) openurl(help_);
}

// Needs a running QApplication unless the locale fits. Every way out returns 0, also when no
// settings program is found.
int CLocalertApp::InitInstance() {
  if (check().fits()) return 0;
  CustomMsgBox dialog(localert::text(102), localert::text(103), localert::text(104), localert::text(105),
                      localert::text(106), localert::helpAddress(localert::configuredHelpHost()));
  if (openurl) dialog.openurl = openurl;
  // Points at a local object, so it is valid only while runbox runs and is cleared right after.
  box = &dialog;
  const int result = runbox(dialog);
  box = nullptr;
  // Closing the window counts like the second button: nothing is started.
  if (result != CustomMsgBox::kGoToSet) return 0;
  const char* path = std::getenv("PATH");
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  const std::vector<std::string> command = localert::regionCommand(path ? path : "", desktop ? desktop : "");
  if (command.empty()) return 0;
  if (launch) {
    launch(command);
  } else {
    QStringList arguments;
    for (size_t i = 1; i < command.size(); ++i) arguments << QString::fromStdString(command[i]);
    // Detached, so the settings program goes on after this process ends. Element 0 is the program
    // and is left out of the arguments.
    QProcess::startDetached(QString::fromStdString(command[0]), arguments);
  }
  return 0;
}

// The locale reminder: the desktop program's texts are Simplified Chinese
// only. Started at every launch, it ends silently when the user's message
// language is zh_CN and the code set can hold code page 936 text;
// otherwise it shows a three-button warning that opens the desktop's
// region settings or a help page.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace localert {

constexpr int kLanguageChinese = 2052;
constexpr int kCodePageChinese = 936;

// The language id of a message locale name ("zh_CN.UTF-8" gives 2052; 0
// for names it does not know).
int languageOf(const std::string& locale);
// 936 for a code set that holds code page 936 text, else 0.
int codePageOf(const std::string& codeset);

struct LocaleCheck {
  int language = 0;   // of the message locale, 0 when unknown or refused
  int codepage = 0;   // of the code set, 0 when unknown or refused
  bool fits() const { return language == kLanguageChinese && codepage == kCodePageChinese; }
};
// From the environment (LC_ALL, else LC_MESSAGES, else LANG), as setlocale
// resolves it; a locale it refuses does not fit. Leaves the process's
// locale as the environment sets it.
LocaleCheck checkLocale();

// The buttons' places in a window of width W and height H for n buttons
// of w by h: spare W / n - w, first x half the spare, step the spare
// rounded down to even plus w, y three quarters of H.
std::vector<QRect> layoutButtons(int W, int H, int w, int h, int n);

// The desktop's region settings as an argument vector, the first program
// found on the search path (the desktop in use first); empty when none.
std::vector<std::string> regionCommand(const std::string& searchpath, const std::string& desktop);

// The help page: https on the configured host ("HelpHost" under the
// reminder's settings key); empty when no usable host is set.
std::string helpAddress(const std::string& host);
std::string configuredHelpHost();

}  // namespace localert

class CustomMsgBox : public QDialog {
 public:
  static constexpr int kGoToSet = 1001, kDontSet = 1002, kHowToSet = 1003, kContent = 1004;

  // A button whose text is empty is left out.
  CustomMsgBox(const QString& text, const QString& caption, const QString& button1, const QString& button2,
               const QString& button3, std::string helpaddress, QWidget* parent = nullptr);

  QPushButton* button(int id) const;
  const std::vector<std::pair<int, QPushButton*>>& buttons() const { return buttons_; }
  QLabel* content() const { return content_; }
  // Opens an address outside; tests replace it.
  std::function<void(const std::string&)> openurl;

 private:
  void place();
  void onHowToSet();

  QLabel* content_;
  std::vector<std::pair<int, QPushButton*>> buttons_;
  QPushButton* all_[3];
  std::string help_;
};

class CLocalertApp {
 public:
  // The whole program: 0 when it ends (silently or after the box).
  int InitInstance();

  // What it runs; tests replace them.
  std::function<localert::LocaleCheck()> check = localert::checkLocale;
  std::function<int(CustomMsgBox&)> runbox = [](CustomMsgBox& box) { return box.exec(); };
  std::function<bool(const std::vector<std::string>&)> launch;
  std::function<void(const std::string&)> openurl;
  // The box of the last run (tests look at it while runbox runs).
  CustomMsgBox* box = nullptr;
};


/*
 * Checks how a locale is judged to fit, how the reminder box is laid out and what its buttons lead
 * to. A locale fits only with language 2052 and code page 936; otherwise InitInstance shows the
 * box and acts on the button that closed it. The Reminder cases replace the application's check,
 * runbox, launch and openurl functions, so the locale is given, the box is clicked from code, and
 * programs and addresses are only recorded. The environment belongs to the whole process, so the
 * cases that change locale variables or PATH put them back. The last case runs the real program as
 * a child process with an environment of its own.
 */
#include "buildpaths.h"
#include "localert/localert.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "platform/base/registry.h"
#include "platform/base/resources.h"
#include "tests/facility.h"

using namespace localert;

namespace {

// Sets locale variables for one case and puts everything back afterwards.
class LocaleEnv {
 public:
  // All five variables are saved and cleared before the case's own are set, so nothing from the
  // caller's environment can take part. Only these five are restored, so a case must not set
  // others.
  explicit LocaleEnv(const std::map<std::string, std::string>& vars) {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANG", "LANGUAGE"}) {
      const char* old = std::getenv(name);
      // An unset variable is kept apart from an empty one, since the first must be removed again
      // and the second set.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
      unsetenv(name);
    }
    for (const auto& [name, value] : vars) setenv(name.c_str(), value.c_str(), 1);
  }
  ~LocaleEnv() {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    // The empty name makes the C library read the environment, so this has to follow the loop that
    // restores it. Numbers then go back to the C locale, whose decimal sign is a point.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

bool installed(const std::string& name) {
  // Creating the locale is the test for its presence; the process's current locale is not touched.
  locale_t l = newlocale(LC_ALL_MASK, name.c_str(), nullptr);
  if (l == nullptr) return false;
  freelocale(l);
  return true;
}

std::string utf8(const QString& s) { return s.toStdString(); }

}  // namespace

TEST(LocaleFit, NamesAndCodeSets) {
  // The name counts up to the dot or at sign and must match as a whole: "zh_CN.gb2312@x" is 2052,
  // while "zh_CNX" is unknown and gives 0.
  EXPECT_EQ(languageOf("zh_CN.UTF-8"), 2052);
  EXPECT_EQ(languageOf("zh_CN"), 2052);
  EXPECT_EQ(languageOf("zh_CN.gb2312@x"), 2052);
  EXPECT_EQ(languageOf("zh_TW.UTF-8"), 1028);
  EXPECT_EQ(languageOf("en_US.UTF-8"), 1033);
  EXPECT_EQ(languageOf("C"), 0);
  EXPECT_EQ(languageOf("zh_CNX"), 0);
  for (const char* fit : {"UTF-8", "utf8", "GB18030", "GBK", "GB2312"}) EXPECT_EQ(codePageOf(fit), 936) << fit;
  for (const char* misfit : {"ISO-8859-1", "ANSI_X3.4-1968", "BIG5", ""}) EXPECT_EQ(codePageOf(misfit), 0) << misfit;
}

// LC_ALL wins over the single categories, and these win over LANG. The language comes from
// LC_MESSAGES and the code page from LC_CTYPE, so the row that sets these two differently gets
// 2052 from one and 0 from the other.
TEST(LocaleFit, AsTheEnvironmentResolves) {
  struct Case {
    std::map<std::string, std::string> vars;
    int language, codepage;
    std::vector<std::string> needs;
  } cases[] = {
      {{{"LC_ALL", "zh_CN.UTF-8"}}, 2052, 936, {"zh_CN.UTF-8"}},
      {{{"LANG", "zh_CN.UTF-8"}}, 2052, 936, {"zh_CN.UTF-8"}},
      {{{"LC_ALL", "zh_CN.GB2312"}}, 2052, 936, {"zh_CN.GB2312"}},
      {{{"LC_MESSAGES", "zh_CN.UTF-8"}, {"LC_CTYPE", "en_US.ISO-8859-1"}}, 2052, 0,
       {"zh_CN.UTF-8", "en_US.ISO-8859-1"}},
      {{{"LC_ALL", "en_US.UTF-8"}, {"LANG", "zh_CN.UTF-8"}}, 1033, 936, {"en_US.UTF-8"}},
      {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "zh_CN.UTF-8"}}, 2052, 936, {"en_US.UTF-8", "zh_CN.UTF-8"}},
      {{{"LC_ALL", "xx_YY.NOPE"}}, 0, 0, {}},   // refused: does not fit
      {{}, 0, 0, {}},                            // the C locale
  };
  for (const Case& c : cases) {
    bool have = true;
    for (const std::string& n : c.needs) have = have && installed(n);
    // A missing locale fails the test instead of skipping the row quietly, and the remaining rows
    // still run.
    if (!have) {
      ADD_FAILURE() << "locale not installed (scripts/install-deps.sh makes them): " << c.needs[0];
      continue;
    }
    // Lives until the end of this pass, so the check below sees the row's variables and the next
    // row starts from the restored ones.
    LocaleEnv env(c.vars);
    const LocaleCheck check = checkLocale();
    EXPECT_EQ(check.language, c.language) << (c.vars.empty() ? "" : c.vars.begin()->second);
    EXPECT_EQ(check.codepage, c.codepage) << (c.vars.empty() ? "" : c.vars.begin()->second);
    EXPECT_EQ(check.fits(), c.language == 2052 && c.codepage == 936);
  }
}

TEST(ReminderBox, ButtonsSpreadByTheSpareWidth) {
  struct Case {
    int W, H, w, h, n;
    std::vector<int> xs;
    int y;
  } cases[] = {
      {438, 221, 94, 27, 3, {26, 172, 318}, 165},
      {438, 221, 94, 27, 2, {62, 280}, 165},    // spare 125: step 124 + 94
      {438, 221, 94, 27, 1, {172}, 165},
      {200, 100, 94, 27, 3, {-14, 52, 118}, 75},   // too narrow: spare -28
      {438, 221, 94, 27, 0, {}, 0},
  };
  for (const Case& c : cases) {
    // Each button gets an equal share of the spare width, half of it on either side. For three
    // buttons the share is (438 - 3 * 94) / 3 = 52, so the first is at 26 and each next one 52 +
    // 94 = 146 further. The top is at three quarters of the height, 221 * 3 / 4 = 165 in whole
    // numbers.
    const std::vector<QRect> places = layoutButtons(c.W, c.H, c.w, c.h, c.n);
    ASSERT_EQ(places.size(), c.xs.size());
    for (size_t i = 0; i < places.size(); ++i) {
      EXPECT_EQ(places[i], QRect(c.xs[i], c.y, c.w, c.h)) << c.W << " " << c.n << " " << i;
    }
  }
}

TEST(ReminderBox, HelpAddressOnlyForAPlainHost) {
  EXPECT_EQ(helpAddress("help.example.com"), "https://help.example.com/localSetting.aspx");
  EXPECT_EQ(helpAddress("help.example.com:8443"), "https://help.example.com:8443/localSetting.aspx");
  // Only a host name with an optional port is accepted. A path, a space, a user part, a quote, a
  // leading dash, an empty port or one above 65535 gives an empty address.
  for (const char* bad : {"", "a b", "evil.com/x?", "user@host", "host:", "host:99999", "-x", "x\"y"})
    EXPECT_EQ(helpAddress(bad), "") << bad;
}

class Reminder : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp puts the final name in place of the X characters.
    char name[] = "/tmp/localert-test-XXXXXX";
    bin_ = ::mkdtemp(name);
    oldpath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    // Only the temporary directory is searched, so a case finds just the settings programs it
    // creates, whatever the machine has installed.
    setenv("PATH", bin_.c_str(), 1);
    unsetenv("XDG_CURRENT_DESKTOP");
    qb::regSetString(qb::RegRoot::CurrentUser, "Software\\Plenor\\Quorbyx\\Localert", "HelpHost", "help.example.com");
    app_.launch = [this](const std::vector<std::string>& command) {
      launched_.push_back(command);
      return true;
    };
    app_.openurl = [this](const std::string& address) { opened_.push_back(address); };
  }
  void TearDown() override {
    setenv("PATH", oldpath_.c_str(), 1);
    std::filesystem::remove_all(bin_);
  }
  // A program of that name on the search path.
  std::string program(const std::string& name) {
    const std::string path = bin_ + "/" + name;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is made executable.
    std::ofstream(path) << "#!/bin/sh\nexit 0\n";
    ::chmod(path.c_str(), 0755);
    return path;
  }
  void runs(int language, int codepage) {
    // Captured by value, because the function is called after runs() has returned.
    app_.check = [=] {
      LocaleCheck c;
      c.language = language;
      c.codepage = codepage;
      return c;
    };
  }

  CLocalertApp app_;
  std::string bin_, oldpath_;
  std::vector<std::vector<std::string>> launched_;
  std::vector<std::string> opened_;
};

TEST_F(Reminder, FittingLocaleShowsNothing) {
  runs(2052, 936);
  bool shown = false;
  // Takes the place of the box's own wait for the user, so a case never blocks.
  app_.runbox = [&](CustomMsgBox&) {
    shown = true;
    return 0;
  };
  // The result is 0 whether or not the box appeared, so only the flag tells the two apart.
  EXPECT_EQ(app_.InitInstance(), 0);
  EXPECT_FALSE(shown);
}

TEST_F(Reminder, OtherLanguageShowsTheWarningLaidOut) {
  runs(1033, 936);
  const std::string gnome = program("gnome-control-center");
  bool shown = false;
  app_.runbox = [&](CustomMsgBox& box) {
    shown = true;
    box.show();
    EXPECT_EQ(utf8(box.windowTitle()), "警告");
    // Searching backwards from position 0 can match only there, so this asks whether the text
    // starts with these words.
    EXPECT_EQ(utf8(box.content()->text()).rfind("Quorbyx仅支持简体中文，", 0), 0u);
    EXPECT_EQ(box.content()->text().count('\n'), 8);
    EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
    // In order: go to the settings, give up, view the steps for setting it. Their identifiers are
    // 1001 to 1003.
    const char* texts[] = {"去设置", "放弃", "查看设置步骤"};
    const std::vector<QRect> places = layoutButtons(box.width(), box.height(), 94, 27, 3);
    EXPECT_EQ(places[0].x(), 26);
    EXPECT_EQ(places[0].y(), box.height() * 3 / 4);
    EXPECT_EQ(box.buttons().size(), 3u);
    for (int i = 0; i < 3; ++i) {
      QPushButton* b = box.button(1001 + i);
      EXPECT_EQ(utf8(b->text()), texts[i]);
      EXPECT_TRUE(b->isVisible());
      EXPECT_EQ(b->geometry(), places[i]);
    }
    EXPECT_TRUE(box.button(1001)->isDefault());
#ifdef QB_TEST_OUTPUT_DIR
    QDir().mkpath(QB_TEST_OUTPUT_DIR);
    box.grab().save(QStringLiteral(QB_TEST_OUTPUT_DIR "/reminder.png"));
#endif
    // The help page opens and the box stays.
    box.button(1003)->click();
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(opened_, std::vector<std::string>{"https://help.example.com/localSetting.aspx"});
    box.button(1001)->click();
    EXPECT_FALSE(box.isVisible());
    // InitInstance decides by this result, so the settings program is launched only after the box
    // has closed.
    return box.result();
  };
  EXPECT_EQ(app_.InitInstance(), 0);
  EXPECT_TRUE(shown);
  // The program is started by the full path found on the search path, with the region page as its
  // argument.
  EXPECT_EQ(launched_, (std::vector<std::vector<std::string>>{{gnome, "region"}}));
}

TEST_F(Reminder, OnlyTheCodeSetDiffersOpensTheSameRegionSettings) {
  runs(2052, 0);
  const std::string kde = program("systemsettings");
  // Both programs are present, so the desktop variable has to decide; SetUp clears it again for
  // the next case.
  program("gnome-control-center");
  setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
  app_.runbox = [](CustomMsgBox& box) {
    box.show();
    box.button(1001)->click();
    return box.result();
  };
  EXPECT_EQ(app_.InitInstance(), 0);
  EXPECT_EQ(launched_, (std::vector<std::vector<std::string>>{{kde, "kcm_regionandlang"}}));
}

TEST_F(Reminder, ClosingOrDontSetOrNoSettingsProgramRunsNothing) {
  runs(1033, 0);
  program("gnome-control-center");
  app_.runbox = [](CustomMsgBox& box) {
    box.show();
    box.close();   // the window menu's close
    return box.result();
  };
  EXPECT_EQ(app_.InitInstance(), 0);
  app_.runbox = [](CustomMsgBox& box) {
    box.show();
    box.button(1002)->click();
    return box.result();
  };
  EXPECT_EQ(app_.InitInstance(), 0);
  EXPECT_TRUE(launched_.empty());
  // None on the search path (a relative entry is never searched).
  std::filesystem::remove(bin_ + "/gnome-control-center");
  std::filesystem::create_directories(bin_ + "/rel");
  program("rel/gnome-control-center");
  setenv("PATH", "rel::", 1);
  app_.runbox = [](CustomMsgBox& box) {
    box.show();
    box.button(1001)->click();
    return box.result();
  };
  // The relative entry would lead to the program just made if it were followed from here, so an
  // empty launch list proves that it was passed over.
  ASSERT_EQ(::chdir(bin_.c_str()), 0);
  EXPECT_EQ(app_.InitInstance(), 0);
  EXPECT_TRUE(launched_.empty());
  // Leaves the directory before TearDown deletes it.
  ASSERT_EQ(::chdir("/"), 0);
}

TEST_F(Reminder, NoHelpHostOpensNothing) {
  qb::regSetString(qb::RegRoot::CurrentUser, "Software\\Plenor\\Quorbyx\\Localert", "HelpHost", "");
  runs(1033, 936);
  app_.runbox = [](CustomMsgBox& box) {
    box.show();
    box.button(1003)->click();
    EXPECT_TRUE(box.isVisible());
    // The help button keeps the box open, so another one has to close it.
    box.button(1002)->click();
    return box.result();
  };
  EXPECT_EQ(app_.InitInstance(), 0);
  EXPECT_TRUE(opened_.empty());
}

// The program itself: silent and at once in a fitting locale, the box (it
// keeps running) otherwise.
TEST(ReminderProgram, EndsAtOnceOnlyInAFittingLocale) {
  // Both locales are needed: the first for the silent run, the second for the run that shows the
  // box.
  QB_NEED(installed("zh_CN.UTF-8") && installed("en_US.UTF-8"), "the zh_CN.UTF-8 and en_US.UTF-8 locales");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* n : {"LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANG", "LANGUAGE", "DISPLAY", "WAYLAND_DISPLAY"})
    env.remove(n);
  env.insert("LC_ALL", "zh_CN.UTF-8");
  env.insert("QT_QPA_PLATFORM", "no-such-platform");   // any window would fail the run
  QProcess fits;
  fits.setProcessEnvironment(env);
  fits.start(QB_LOCALERT_PROGRAM, {});
  ASSERT_TRUE(fits.waitForFinished(5000));
  // Qt aborts when it cannot load its platform plugin, so a normal exit shows that the program
  // ended before it needed a display.
  EXPECT_EQ(fits.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(fits.exitCode(), 0);

  env.insert("LC_ALL", "en_US.UTF-8");
  // Qt's offscreen platform lets the box open on a machine without a display.
  env.insert("QT_QPA_PLATFORM", "offscreen");
  QProcess misfit;
  misfit.setProcessEnvironment(env);
  misfit.start(QB_LOCALERT_PROGRAM, {});
  ASSERT_TRUE(misfit.waitForStarted(5000));
  EXPECT_FALSE(misfit.waitForFinished(700));   // the box waits for the user
  misfit.terminate();
  // Asked to end first, then killed if it does not. The last wait lets the child finish before its
  // QProcess object is destroyed.
  if (!misfit.waitForFinished(3000)) misfit.kill();
  misfit.waitForFinished(3000);
}

/*
 * Drives the desktop program on top of Qt: start-up, the event loop with its idle work,
 * command-line parsing, the wait cursor and stored settings. Constructing an Application publishes
 * it through currentapp() and hooks it into the core's message boxes and cross-thread posting, so
 * it has to exist before either is used. runapplication then makes sure a Qt application exists,
 * stores the arguments and calls initinstance, and only a true answer leads into run. That loop
 * processes Qt events until quitrequested sets a flag, and both ways out end in exitinstance.
 */
#include "platform/qt/application.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>
#include <utility>

#include "platform/base/crossthread.h"
#include "platform/base/registry.h"
#include "platform/qt/window.h"
#include "platform/qt/commondialogs.h"
#include "platform/qt/internal.h"
#include "platform/qt/messages.h"

namespace qb::desk {

namespace {

// Not owned. The constructor sets it and the destructor clears it only if it still points to that
// same object.
Application* gapp = nullptr;

bool equalsnocase(const std::string& a, const char* b) {
  size_t n = std::char_traits<char>::length(b);
  if (a.size() != n) return false;
  // The casts matter: std::tolower is undefined for negative values, which a plain char can hold
  // for non-ASCII bytes.
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The core's information boxes become the program's message boxes.
void coreinfobox(const std::string& text, const std::string& caption, messageicon icon) {
  uint32_t flags = kBoxOk;
  switch (icon) {
    case messageicon::information: flags |= kBoxIconInformation; break;
    case messageicon::warning: flags |= kBoxIconWarning; break;
    case messageicon::error: flags |= kBoxIconError; break;
  }
  // Without an application, or before it has a main window, the box is shown with no parent.
  Application* app = currentapp();
  messagebox(app != nullptr ? app->mainwindow() : nullptr, text, caption, flags);
}

}  // namespace

// ---------------------------------------------------------------- command line

void CommandLineInfo::parseparam(const std::string& param, bool isswitch, bool last) {
  if (isswitch) parseswitch(param);
  else parseplain(param);
  // Runs after the parameter is stored, so that the closing decisions also take the last one into
  // account.
  parselast(last);
}

void CommandLineInfo::parseswitch(const std::string& p) {
  if (equalsnocase(p, "pt")) {
    command = shellcommand::fileprintto;
  } else if (equalsnocase(p, "p")) {
    command = shellcommand::fileprint;
  } else if (equalsnocase(p, "Register") || equalsnocase(p, "Regserver")) {
    command = shellcommand::appregister;
  } else if (equalsnocase(p, "Unregister") || equalsnocase(p, "Unregserver")) {
    command = shellcommand::appunregister;
  } else if (equalsnocase(p, "dde")) {
    command = shellcommand::filedde;
  } else if (equalsnocase(p, "Embedding")) {
    runembedded = true;
    showsplash = false;
  } else if (equalsnocase(p, "Automation")) {
    runautomated = true;
    showsplash = false;
  }
}

void CommandLineInfo::parseplain(const std::string& p) {
  if (command == shellcommand::fileprintto) {
    if (printername.empty()) printername = p;
    else if (drivername.empty()) drivername = p;
    else if (portname.empty()) portname = p;
    return;
  }
  if (filename.empty()) filename = p;
}

// The choice waits for the last parameter because a switch may follow the file name. "a.txt" alone
// turns filenew into fileopen, while "a.txt /p" has already become fileprint and stays so. With no
// parameters this is never reached and the defaults stand.
void CommandLineInfo::parselast(bool last) {
  if (!last) return;
  if (command == shellcommand::filenew && !filename.empty()) command = shellcommand::fileopen;
  showsplash = !runembedded && !runautomated;
}

// ---------------------------------------------------------------- application

namespace {

// A message from another thread reaches the window through Qt's queue of
// the user-interface thread: the window is looked up there, so one that is
// gone meanwhile gets nothing.
bool postfromworker(qb::windowid window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return false;
  // True means only that the call was queued. Whether the window still existed when it ran is not
  // reported back.
  return QMetaObject::invokeMethod(
      app,
      [=] {
        if (Window* w = Window::fromhandle(window)) w->postmessage(message, wparam, lparam);
      },
      Qt::QueuedConnection);
}

}  // namespace

Application::Application() {
  gapp = this;
  qb::setmessageboxhook(coreinfobox);
  qb::setcrossthreadposter(postfromworker);
}

Application::~Application() {
  if (gapp == this) gapp = nullptr;
  if (qb::messageboxhookof() == coreinfobox) qb::setmessageboxhook(nullptr);
  qb::setcrossthreadposter(nullptr);
  // One restore is enough for any count, since nested begins push a single override cursor. The Qt
  // application may already be gone here: one made by runapplication dies when that function
  // returns, before the Application its caller passed in.
  if (wait_ > 0 && QGuiApplication::instance() != nullptr) QGuiApplication::restoreOverrideCursor();
}

Application* currentapp() { return gapp; }

const MessageMap* Application::classmap() {
  static const MessageMap map{CommandTarget::classmap(), {}};
  return &map;
}

bool walkpretranslatetree(winmsg& msg) {
  for (Window* w = Window::fromhandle(msg.window); w != nullptr; w = w->parent()) {
    if (w->pretranslatemessage(msg)) return true;
    // The walk ends after the first window without the child style, even if that window has a
    // parent. For a field in a pop-up dialog, the field and the dialog are asked but not the
    // window behind them.
    if (!(w->style() & kStyleChild)) break;
  }
  return false;
}

bool Application::pretranslatemessage(winmsg& msg) { return walkpretranslatetree(msg); }

bool Application::onidle(long count) {
  if (count == 0 && main_ != nullptr && main_->exists()) main_->onidleupdate();
  // True for count 0 and false for count 1, so by default each idle spell makes two calls and only
  // the first updates anything.
  return count < 1;
}

// Only records the request; run notices it once the current processEvents call returns.
void Application::quitrequested(int code) {
  exitcode_ = code;
  quit_ = true;
}

int Application::run() {
  quit_ = false;
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  QMetaObject::Connection idle;
  // Qt emits aboutToBlock when the loop is about to wait for events, which serves as the sign that
  // the queue is empty. The count starts again from 0 each time.
  if (dispatcher != nullptr)
    idle = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, [this] {
      if (quit_) return;
      // The limit of 64 rounds keeps an onidle override that always answers true from holding up
      // event processing for good.
      for (long n = 0; n < 64 && onidle(n); ++n) {
      }
    });
  QEventLoop loop;
  while (!quit_) loop.processEvents(QEventLoop::WaitForMoreEvents);
  // The lambda captures this, and the dispatcher can outlive the application object, so the
  // connection must not remain after the loop.
  if (idle) QObject::disconnect(idle);
  return exitinstance();
}

void Application::parsecommandline(CommandLineInfo& info) const {
  for (size_t i = 1; i < args_.size(); ++i) {
    const std::string& a = args_[i];
    const bool isswitch = !a.empty() && (a[0] == '-' || a[0] == '/');
    info.parseparam(isswitch ? a.substr(1) : a, isswitch, i + 1 == args_.size());
  }
}

void Application::beginwaitcursor() {
  // Only the step from 0 to 1 pushes the cursor and only the step back to 0 removes it; begin,
  // begin, end still shows it.
  if (wait_++ == 0 && QGuiApplication::instance() != nullptr) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void Application::endwaitcursor() {
  if (wait_ == 0) return;
  if (--wait_ == 0 && QGuiApplication::instance() != nullptr) QGuiApplication::restoreOverrideCursor();
}

std::string Application::profilekey(const std::string& section) const {
  std::string key = "Software";
  // An empty registry key drops its level, whereas an empty profile name is replaced by
  // "Application". Key "K", profile "P" and section "View" give Software\K\P\View.
  if (!regkey_.empty()) key += "\\" + regkey_;
  key += "\\" + (profile_.empty() ? std::string("Application") : profile_);
  if (!section.empty()) key += "\\" + section;
  return key;
}

uint32_t Application::getprofileint(const std::string& section, const std::string& entry, uint32_t fallback) const {
  uint32_t v = 0;
  // The fallback depends on whether the read succeeded, not on the value, so a stored 0 comes back
  // as 0.
  return regGetDword(RegRoot::CurrentUser, profilekey(section), entry, v) ? v : fallback;
}

std::string Application::getprofilestring(const std::string& section, const std::string& entry,
                                          const std::string& fallback) const {
  std::string v;
  return regGetString(RegRoot::CurrentUser, profilekey(section), entry, v) ? v : fallback;
}

bool Application::writeprofileint(const std::string& section, const std::string& entry, uint32_t value) {
  return regSetDword(RegRoot::CurrentUser, profilekey(section), entry, value);
}

bool Application::writeprofilestring(const std::string& section, const std::string& entry, const std::string& value) {
  return regSetString(RegRoot::CurrentUser, profilekey(section), entry, value);
}

bool installstocktranslations(const std::string& language) {
  // The catalogues stay installed while the application lives: one set
  // per language, made once.
  static std::vector<std::pair<std::string, std::unique_ptr<QTranslator>>> installed;
  if (QCoreApplication::instance() == nullptr || language.empty()) return false;
  for (const auto& [name, translator] : installed)
    if (name == language) return true;
  auto translator = std::make_unique<QTranslator>();
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // qtbase holds the widgets' texts; the "qt" catalogue is only a list of
  // the module catalogues.
  if (!translator->load(QString::fromStdString("qtbase_" + language), folder)) return false;
  if (!QCoreApplication::installTranslator(translator.get())) return false;
  // Recorded only after loading and installing succeeded, so a failed language can be tried again.
  // Qt keeps the bare pointer; the translator stays at its address when the vector grows because
  // only the unique_ptr moves.
  installed.emplace_back(language, std::move(translator));
  return true;
}

int runapplication(Application& app, int argc, char** argv) {
  std::unique_ptr<QApplication> own;
  // QApplication keeps a reference to argc, which is valid here because the parameter outlives
  // own. It also removes the options Qt itself recognises, so the copy made below holds only what
  // is left.
  if (QCoreApplication::instance() == nullptr) own = std::make_unique<QApplication>(argc, argv);
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
  app.setarguments(std::move(args));
  if (!app.initinstance()) return app.exitinstance();
  return app.run();
}

}  // namespace qb::desk

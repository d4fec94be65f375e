// The application object of the desktop program.
//
// One object of a class derived from Application exists per program; its
// start-up (initinstance) decides whether the message loop runs: false ends
// the program at once with exitinstance's answer (0 unless a quit message
// gave another code). The loop dispatches posted messages in order after
// pre-translation (the application's, then each window's from the
// message's window up), and calls onidle with a growing count whenever the
// queue runs dry until it answers false. As the last target of command
// routing it answers commands no window took.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/winmsg.h"
#include "platform/qt/messagemap.h"

namespace qb::desk {

class Window;

// What the command line asks for. parseparam is called for every parameter
// with its text (without the leading '/' or '-' of a switch), whether it was
// a switch, and whether it is the last one; the standard handling takes a
// plain parameter as the file to open and knows the switches "Embedding",
// "Automation", "Register", "Regserver", "Unregister", "Unregserver", "p",
// "pt" and "dde".
class CommandLineInfo {
 public:
  enum class shellcommand : uint8_t { filenew, fileopen, fileprint, fileprintto, filedde, appregister, appunregister, nothing };
  virtual ~CommandLineInfo() = default;
  virtual void parseparam(const std::string& param, bool isswitch, bool last);

  bool showsplash = true;
  bool runembedded = false;
  bool runautomated = false;
  shellcommand command = shellcommand::filenew;
  std::string filename;
  std::string printername, drivername, portname;

 protected:
  void parseswitch(const std::string& param);
  void parseplain(const std::string& param);
  void parselast(bool last);
};

class Application : public CommandTarget {
 public:
  Application();
  ~Application() override;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  static const MessageMap* classmap();
  const MessageMap* messagemap() const override { return classmap(); }

  virtual bool initinstance() { return true; }
  // The exit code: 0, or the code of the quit message.
  virtual int exitinstance() { return exitcode_; }
  // The message loop; returns exitinstance's answer.
  virtual int run();
  // Idle work once the queue is empty; true asks to be called again (with
  // count one higher) before waiting. The default updates the main
  // window's bars on count 0.
  virtual bool onidle(long count);
  // The default walks from the message's window up to its top-level window
  // (each window's pretranslatemessage).
  virtual bool pretranslatemessage(winmsg& msg);

  // The parameters of the program (argv[0] first), as given to runapplication.
  const std::vector<std::string>& arguments() const { return args_; }
  void setarguments(std::vector<std::string> args) { args_ = std::move(args); }
  // Calls info.parseparam for every parameter after the program name.
  void parsecommandline(CommandLineInfo& info) const;

  Window* mainwindow() const { return main_; }
  void setmainwindow(Window* w) { main_ = w; }

  // The wait cursor: shown from the first begin to the matching end.
  void beginwaitcursor();
  void endwaitcursor();
  int waitcursorcount() const { return wait_; }

  // Settings of the application in the settings store, under
  // HKEY_CURRENT_USER\Software\<key>\<profile name>\<section>; texts as the
  // store keeps them.
  void setregistrykey(const std::string& key) { regkey_ = key; }
  void setprofilename(const std::string& name) { profile_ = name; }
  const std::string& registrykey() const { return regkey_; }
  const std::string& profilename() const { return profile_; }
  std::string profilekey(const std::string& section) const;
  uint32_t getprofileint(const std::string& section, const std::string& entry, uint32_t fallback) const;
  std::string getprofilestring(const std::string& section, const std::string& entry,
                               const std::string& fallback = std::string()) const;
  bool writeprofileint(const std::string& section, const std::string& entry, uint32_t value);
  bool writeprofilestring(const std::string& section, const std::string& entry, const std::string& value);

  // The loop ends with this code (from a quit message).
  void quitrequested(int code);
  int exitcode() const { return exitcode_; }

 private:
  Window* main_ = nullptr;
  std::vector<std::string> args_;
  int wait_ = 0;
  int exitcode_ = 0;
  bool quit_ = false;
  std::string regkey_;
  std::string profile_;
};

// The one application object, null before it is made.
Application* currentapp();
// Each window's pretranslatemessage from the message's window up.
bool walkpretranslatetree(winmsg& msg);

// The toolkit's own texts (the stock buttons, the file dialog) in the
// language given ("zh_CN"), whatever the locale: the catalogues of the
// toolkit's translation folder are installed once per process. False when
// none of them could be read (the toolkit's English then stays).
bool installstocktranslations(const std::string& language);

// Starts the application: makes the Qt application when none exists yet,
// runs initinstance, and then the loop (run) or, when initinstance refused,
// exitinstance; answers the exit code.
int runapplication(Application& app, int argc, char** argv);

}  // namespace qb::desk

// The program's companions: the maker's outside service library (server
// configuration and usage records), the push-message daemon (the library
// bulletor, Bulletor::Daemon) and the locale reminder program. On Linux the
// service library is our own: it keeps what it is handed and writes usage
// records to usage.log beside the user's settings file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bulletor/daemon.h"

class QProcess;

// Every companion call is noted here when a test asks for it.
std::vector<std::string>* companiontrace();
void setcompaniontrace(std::vector<std::string>* trace);
void notecompanion(const std::string& call);

namespace QuorbyxServerConf {
void SetVersion(const std::string& version);
void SetUserID(const std::string& id);
void SetAppUUID(const std::string& id);
const std::string& Version();
}  // namespace QuorbyxServerConf

namespace Usage {

class UsageItem {
 public:
  const std::string& GetFeatureId() const { return feature_; }
  void SetFeatureId(const std::string& id) { feature_ = id; }
  void SetArgument(const std::string& argument) { argument_ = argument; }
  const std::string& GetArgument() const { return argument_; }

 private:
  std::string feature_, argument_;
};

class Recorder {
 public:
  static Recorder& Instance();
  void StartRecord();
  void StopRecord();
  bool Recording() const { return recording_; }
  void AddRecord(const std::string& name, const std::string& detail);
  // Records the current item.
  void AddRecord();
  // An action of the tool the current item is about (a button handler
  // and its pixel point), noted before the handler does anything.
  void AddActionToCurrentItem(const std::string& action, int x, int y);
  UsageItem& CurrentItem() { return item_; }

 private:
  bool recording_ = false;
  UsageItem item_;
};

// A feedback text that could not be sent, kept in the usage log whether
// or not usage is being recorded.
void LogFeedback(const std::string& text);

}  // namespace Usage


// The locale reminder: "localert" beside the program, started when it is
// there as a child of this process; ended at exit. The child is reaped
// when it ends on its own, and only a child still running is signalled: a
// remembered process id may name another program once its own has ended.
class LocaleReminder {
 public:
  LocaleReminder();
  ~LocaleReminder();
  LocaleReminder(const LocaleReminder&) = delete;
  LocaleReminder& operator=(const LocaleReminder&) = delete;
  // False when there is no such program or it did not start.
  bool Start(const std::string& programfolder);
  // Ends it when it still runs (the code the original used is 1): asked
  // to end, then ended; either way reaped before this returns.
  void Terminate(int code);
  // The running child's process id, 0 when none runs.
  long long Pid() const;
  bool Running() const;

 private:
  std::unique_ptr<QProcess> child_;
};

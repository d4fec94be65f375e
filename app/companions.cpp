#include "app/companions.h"

#include <signal.h>
#include <sys/types.h>

#include <QProcess>
#include <QStringList>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "platform/base/registry.h"

namespace {

std::vector<std::string>* gtrace = nullptr;
std::string gversion, guserid, gappuuid;

std::string logpath() {
  const std::string user = qb::regFilePath(qb::RegRoot::CurrentUser);
  if (user.empty()) return std::string();
  return (std::filesystem::path(user).parent_path() / "usage.log").string();
}

void logline(const std::string& line) {
  const std::string path = logpath();
  if (path.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  if (FILE* f = std::fopen(path.c_str(), "a")) {
    std::fprintf(f, "%lld\t%s\n", static_cast<long long>(std::time(nullptr)), line.c_str());
    std::fclose(f);
  }
}

}  // namespace

std::vector<std::string>* companiontrace() { return gtrace; }
void setcompaniontrace(std::vector<std::string>* trace) { gtrace = trace; }
void notecompanion(const std::string& call) {
  if (gtrace != nullptr) gtrace->push_back(call);
}

namespace QuorbyxServerConf {
void SetVersion(const std::string& version) {
  gversion = version;
  notecompanion("SetVersion " + version);
}
void SetUserID(const std::string& id) { guserid = id; }
void SetAppUUID(const std::string& id) { gappuuid = id; }
const std::string& Version() { return gversion; }
}  // namespace QuorbyxServerConf

namespace Usage {

Recorder& Recorder::Instance() {
  static Recorder recorder;
  return recorder;
}

void Recorder::StartRecord() {
  recording_ = true;
  notecompanion("StartRecord");
}

void Recorder::StopRecord() {
  recording_ = false;
  notecompanion("StopRecord");
}

void Recorder::AddRecord(const std::string& name, const std::string& detail) {
  notecompanion("AddRecord " + name + " " + detail);
  if (recording_) logline(name + "\t" + detail + "\t" + gversion);
}

void Recorder::AddRecord() {
  if (item_.GetFeatureId().empty()) return;
  AddRecord(item_.GetFeatureId(), item_.GetArgument());
  item_ = UsageItem();
}

void Recorder::AddActionToCurrentItem(const std::string& action, int x, int y) {
  notecompanion("AddAction " + action + " " + std::to_string(x) + " " + std::to_string(y));
}

void LogFeedback(const std::string& text) {
  notecompanion("LogFeedback");
  // One record a line: line feeds and tabs of the text are escaped.
  std::string flat;
  for (char c : text) {
    if (c == '\n') flat += "\\n";
    else if (c == '\t') flat += "\\t";
    else if (c == '\\') flat += "\\\\";
    else if (c != '\r') flat += c;
  }
  logline("FEEDBACK\t" + flat + "\t" + gversion);
}

}  // namespace Usage

bool LocaleReminder::Start(const std::string& programfolder) {
  const std::filesystem::path program = std::filesystem::path(programfolder) / "localert";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(program, ec)) return false;
  qint64 pid = 0;
  if (!QProcess::startDetached(QString::fromStdString(program.string()), QStringList(), QString(), &pid)) return false;
  pid_ = pid;
  notecompanion("Localert Start");
  return true;
}

void LocaleReminder::Terminate(int code) {
  notecompanion("Localert Terminate " + std::to_string(code));
  // A process cannot be given another's exit code here: it is asked to end.
  if (pid_ > 0) kill(static_cast<pid_t>(pid_), SIGTERM);
  pid_ = 0;
}

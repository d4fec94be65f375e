#include "app/companions.h"

#include <QProcess>
#include <QStringList>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "platform/base/registry.h"

namespace {

// How long the reminder is given to start, and to end once asked.
constexpr int kStartWait = 5000, kEndWait = 3000;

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

LocaleReminder::LocaleReminder() = default;

LocaleReminder::~LocaleReminder() {
  if (child_ != nullptr) Terminate(1);
}

bool LocaleReminder::Start(const std::string& programfolder) {
  const std::filesystem::path program = std::filesystem::path(programfolder) / "localert";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(program, ec)) return false;
  // One reminder at a time: a second start replaces a first that still runs.
  if (child_ != nullptr) Terminate(1);
  auto child = std::make_unique<QProcess>();
  child->setProgram(QString::fromStdString(program.string()));
  // It writes where this program writes and reads nothing: no pipe of
  // ours can fill up and stop it.
  child->setProcessChannelMode(QProcess::ForwardedChannels);
  child->setStandardInputFile(QProcess::nullDevice());
  child->start();
  if (!child->waitForStarted(kStartWait)) {
    child->kill();
    child->waitForFinished(kEndWait);
    return false;
  }
  child_ = std::move(child);
  notecompanion("Localert Start");
  return true;
}

void LocaleReminder::Terminate(int code) {
  notecompanion("Localert Terminate " + std::to_string(code));
  if (child_ == nullptr) return;
  // A process cannot be given another's exit code here: it is asked to end.
  // QProcess has reaped a child that ended, and signals only one it has
  // not: no other program's process can be hit.
  if (child_->state() != QProcess::NotRunning) {
    child_->terminate();
    if (!child_->waitForFinished(kEndWait)) {
      child_->kill();
      child_->waitForFinished(kEndWait);
    }
  }
  child_.reset();
}

long long LocaleReminder::Pid() const { return Running() ? static_cast<long long>(child_->processId()) : 0; }

bool LocaleReminder::Running() const {
  if (child_ == nullptr) return false;
  // An end not yet noticed by the event loop is noticed here.
  if (child_->state() == QProcess::Running) child_->waitForFinished(0);
  return child_->state() == QProcess::Running;
}

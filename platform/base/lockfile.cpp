/*
 * Marks a design as being edited through a lock file whose flock state, not its mere existence,
 * tells whether somebody holds it. heldlock::take gets an exclusive lock, writes the record, turns
 * the lock into a shared one and keeps the descriptor open until release. testfilelock tries for
 * an exclusive lock on the same file and, failing that, reads the holder's record through
 * parselockfile.
 */
#include "platform/base/lockfile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace qb {

namespace {

// A lock file is a few dozen bytes; a larger one is read only this far.
constexpr size_t kLockReadLimit = 65536;

std::string systemtext(int error) { return std::strerror(error); }

// Lock files are plain files: a link planted in their place is not
// followed (a lock written through it would overwrite its target), and a
// pipe or device is never waited on.
constexpr int kLockOpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

bool regularfile(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// The owner and instance must be non-empty and hold no line feed: parselockfile goes by line
// position, so an empty owner leaves four lines and a parsing error.
std::string formatlockfile(const lockrecord& record) {
  std::string text = "PlenorCAD Lock File\n1.0\n";
  text += record.owner;
  text += '\n';
  text += std::to_string(static_cast<long long>(record.created));
  text += '\n';
  text += record.instance;
  text += '\n';
  return text;
}

bool parselockfile(const char* bytes, size_t size, lockrecord* record, std::string* message) {
  record->owner.clear();
  record->instance.clear();
  record->created = static_cast<int64_t>(std::time(nullptr));
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i <= size && lines.size() < 5; ++i) {
    if (i == size || bytes[i] == '\n') {
      // The end of the input also ends a line, so the last line needs no line feed. For "a", an
      // empty line and "b", start equals i at the empty line and nothing is added.
      if (i > start) lines.emplace_back(bytes + start, i - start);
      start = i + 1;
    }
  }
  if (lines.size() < 5) {
    if (message != nullptr) *message = "Parsing error";
    return false;
  }
  record->owner = lines[2];
  long long value = 0;
  if (std::sscanf(lines[3].c_str(), "%lld", &value) == 1) record->created = value;
  record->instance = lines[4];
  return true;
}

std::string lockownername() {
  if (const passwd* pw = getpwuid(getuid())) {
    std::string full = pw->pw_gecos != nullptr ? pw->pw_gecos : "";
    // Keeps the part before the first comma: "Full Name,Room 4" gives "Full Name". Without a comma
    // the whole text stays.
    full = full.substr(0, full.find(','));
    if (!full.empty()) return full;
    if (pw->pw_name != nullptr && pw->pw_name[0] != '\0') return pw->pw_name;
  }
  if (const char* login = getlogin(); login != nullptr && login[0] != '\0') return login;
  return "UNKNOWN";
}

bool heldlock::take(const std::string& designpath, const lockrecord& record, std::string* message) {
  release();
  // A design without a path has nothing to lock: this succeeds, yet held() stays false.
  if (designpath.empty()) return true;
  const std::string path = lockfilepath(designpath);
  // Opened without O_TRUNC, because the file may carry another holder's record; it is emptied only
  // once the exclusive lock is ours.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | kLockOpenFlags, 0644);
  if (fd < 0 || !regularfile(fd) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Finding a pipe or directory is no failed system call and sets no errno, so EINVAL is
    // reported for it.
    const int error = fd >= 0 && !regularfile(fd) ? EINVAL : errno;
    if (fd >= 0) ::close(fd);
    if (message != nullptr) *message = "CreateFile error: " + systemtext(error);
    return false;
  }
  const std::string text = formatlockfile(record);
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()) ||
      ::fsync(fd) != 0) {
    // Saved first, since close and unlink may change errno.
    const int error = errno;
    ::close(fd);
    ::unlink(path.c_str());
    if (message != nullptr) *message = "WriteFile error: " + systemtext(error);
    return false;
  }
  // Others may read it now but cannot take it while it is held.
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    ::unlink(path.c_str());
    if (message != nullptr) *message = "CreateFile share error: " + systemtext(error);
    return false;
  }
  // The descriptor must stay open, because closing it would end the flock.
  fd_ = fd;
  path_ = path;
  return true;
}

void heldlock::release() {
  if (fd_ < 0) return;
  // Deleted while still locked, so that no tester sees it half gone.
  ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
  path_.clear();
}

bool testfilelock(const std::string& designpath, lockrecord* record, bool* locked, std::string* message) {
  *locked = false;
  const std::string path = lockfilepath(designpath);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return true;
  int fd = ::open(path.c_str(), O_RDWR | kLockOpenFlags);
  // A holder's shared lock makes this fail even inside the same process, since flock locks belong
  // to the open file and not to the process.
  if (fd >= 0 && regularfile(fd) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    ::close(fd);  // nobody holds it
    return true;
  }
  if (fd >= 0) ::close(fd);
  fd = ::open(path.c_str(), O_RDONLY | kLockOpenFlags);
  if (fd < 0 || !regularfile(fd)) {
    const int error = fd < 0 ? errno : EINVAL;
    if (fd >= 0) ::close(fd);
    if (message != nullptr) *message = "CreateFile share read error " + std::to_string(error);
    return false;
  }
  std::string bytes;
  char buffer[4096];
  while (bytes.size() < kLockReadLimit) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (message != nullptr) *message = "ReadFile error " + std::to_string(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  // The locked flag is set only after the record parses, so a false return comes with locked
  // false.
  if (!parselockfile(bytes.data(), bytes.size(), record, message)) return false;
  *locked = true;
  return true;
}

}  // namespace qb

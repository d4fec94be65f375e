// Design-file locks: a small text file beside a design ("<path>.alck")
// that marks it as being edited.
//
// Exclusion rests on flock(2): the holder keeps the lock file open with a
// shared lock for as long as it edits the design; a tester that can take
// an exclusive lock knows that nobody holds it (a lock file left behind by
// a program that ended is stale and counts as no lock).
#pragma once

#include <cstdint>
#include <string>

namespace qb {

// Five lines, each ended by one line feed: the tag, the version, the
// owner, the seconds since 1970 and the holder's instance identifier.
struct lockrecord {
  std::string owner;
  int64_t created = 0;
  std::string instance;
};

// The file's bytes; readers take only the first five non-empty lines.
std::string formatlockfile(const lockrecord& record);
// False with "Parsing error" when a field is missing or empty; blank lines
// between fields are skipped and anything after the fifth line is ignored.
// created keeps the value it had when line four holds no number.
bool parselockfile(const char* bytes, size_t size, lockrecord* record, std::string* message);

// The lock file of a design path.
inline std::string lockfilepath(const std::string& designpath) { return designpath + ".alck"; }

// The user's display name (the full name of the password database), else
// the login name, else "UNKNOWN".
std::string lockownername();

// A lock held by this process: the open file with its shared lock.
class heldlock {
 public:
  heldlock() = default;
  heldlock(const heldlock&) = delete;
  heldlock& operator=(const heldlock&) = delete;
  ~heldlock() { release(); }

  // Writes the record beside designpath and keeps the file; false with a
  // message (detail after the caller's prefix) when the file cannot be
  // made, locked or written. Any lock held before is released first.
  bool take(const std::string& designpath, const lockrecord& record, std::string* message);
  // Closes the file and deletes it; nothing when no lock is held.
  void release();
  bool held() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

// The state of a design path's lock: false (with message) when a lock
// file is held but cannot be read; otherwise true, with locked set and the
// record filled when another open file holds it.
bool testfilelock(const std::string& designpath, lockrecord* record, bool* locked, std::string* message);

}  // namespace qb

/*
 * Reads and writes the client's database settings and encrypts the sensitive ones with a key file
 * kept in the same folder as the settings store. Sealing and unsealing share one key reader, which
 * remembers the last key it took from disk. The log-in has a second memo on top, holding the
 * unsealed pair for as long as the store's change count, or at least the sealed texts and the key
 * path, stay the same. A generation number tells callers when anything they derived from the pair
 * must be made anew.
 */
#include "db/settings.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/base/registry.h"

namespace qbdb {

const char* const kDatabaseKey = "Software\\Plenor\\Quorbyx\\Database";

// Cuts the store's file path at its last slash: "/home/u/reg" gives "/home/u", "/reg" gives "/",
// and a bare name gives ".".
std::string settingsFolder() {
  std::string f = qb::regFilePath(qb::RegRoot::CurrentUser);
  size_t slash = f.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : f.substr(0, slash);
}

std::string defaultDatabasePath() { return settingsFolder() + "/quorbyx.db"; }
std::string keyFilePath() { return settingsFolder() + "/quorbyxdb.key"; }

namespace {

// The key read last, so that every call does not go to the disk for it.
struct KeyMemo {
  // The memo answers only for this path, so a settings folder that moves leads to a fresh read.
  std::string path;
  unsigned char key[crypto_secretbox_KEYBYTES];
  bool valid = false;
};
KeyMemo& keyMemo() {
  static KeyMemo m;
  return m;
}

// Tries the memo, then the file, then (only with create) makes a new key. unseal passes false,
// because a new key could never open text sealed under an old one.
bool readKey(unsigned char key[crypto_secretbox_KEYBYTES], bool create) {
  if (sodium_init() < 0) return false;
  std::string path = keyFilePath();
  KeyMemo& memo = keyMemo();
  if (memo.valid && memo.path == path) {
    std::memcpy(key, memo.key, crypto_secretbox_KEYBYTES);
    return true;
  }
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st{};
    // A key file others can read is not trusted with the log-in.
    bool ok = fstat(fd, &st) == 0 && (st.st_mode & 077) == 0 && st.st_uid == geteuid() &&
              read(fd, key, crypto_secretbox_KEYBYTES) == static_cast<ssize_t>(crypto_secretbox_KEYBYTES);
    close(fd);
    if (ok) {
      memo.path = path;
      std::memcpy(memo.key, key, crypto_secretbox_KEYBYTES);
      memo.valid = true;
    }
    // A file that opens but fails the checks is a failure even with create set; it is not
    // replaced.
    return ok;
  }
  if (!create) return false;
  mkdir(settingsFolder().c_str(), 0700);
  // The key is written under a side name and renamed, so no reader finds a half-written key under
  // the real one.
  std::string tmp = path + ".new";
  fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  randombytes_buf(key, crypto_secretbox_KEYBYTES);
  bool ok = write(fd, key, crypto_secretbox_KEYBYTES) == static_cast<ssize_t>(crypto_secretbox_KEYBYTES);
  // fsync stands first so that it runs even after a short write; the bytes must be on disk before
  // the rename.
  ok = fsync(fd) == 0 && ok;
  close(fd);
  if (!ok || rename(tmp.c_str(), path.c_str()) != 0) { unlink(tmp.c_str()); return false; }
  return true;
}

std::string hex(const std::vector<unsigned char>& b) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (unsigned char c : b) { s += d[c >> 4]; s += d[c & 15]; }
  return s;
}

// Takes only what hex writes: lower-case digits in pairs. "4f" becomes 4 * 16 + 15 = 79. On false,
// b may hold the bytes decoded so far.
bool unhex(const std::string& s, std::vector<unsigned char>& b) {
  if (s.size() % 2) return false;
  b.clear();
  for (size_t i = 0; i < s.size(); i += 2) {
    auto v = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
    int hi = v(s[i]), lo = v(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    b.push_back(static_cast<unsigned char>(hi * 16 + lo));
  }
  return true;
}

std::string getSetting(const char* name) {
  // Every database call reads the log-in settings: the key text is made once.
  static const std::string key(kDatabaseKey);
  std::string v;
  qb::regGetString(qb::RegRoot::CurrentUser, key, name, v);
  return v;
}

}  // namespace

// The sealed bytes are nonce, MAC and cipher text in that order: a 5-byte text gives 24 + 16 + 5 =
// 45 bytes, or 90 hex digits. The random nonce makes two sealings of one text differ.
bool seal(const std::string& plain, std::string& sealedHex) {
  unsigned char key[crypto_secretbox_KEYBYTES];
  if (!readKey(key, true)) return false;
  std::vector<unsigned char> out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
  randombytes_buf(out.data(), crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(out.data() + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                        plain.size(), out.data(), key);
  sodium_memzero(key, sizeof key);
  sealedHex = hex(out);
  return true;
}

bool unseal(const std::string& sealedHex, std::string& plain) {
  std::vector<unsigned char> in;
  // The length check also keeps the subtraction that sizes the output below from wrapping round.
  if (!unhex(sealedHex, in) || in.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return false;
  unsigned char key[crypto_secretbox_KEYBYTES];
  if (!readKey(key, false)) return false;
  std::vector<unsigned char> out(in.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES);
  int rc = crypto_secretbox_open_easy(out.data(), in.data() + crypto_secretbox_NONCEBYTES,
                                      in.size() - crypto_secretbox_NONCEBYTES, in.data(), key);
  // Wiped before the result is looked at, so that the failing path wipes it too.
  sodium_memzero(key, sizeof key);
  if (rc != 0) return false;
  plain.assign(out.begin(), out.end());
  return true;
}

std::string serverSetting() { return getSetting("Server"); }

std::string serverPassword() {
  std::string s = getSetting("ServerSecret"), p;
  if (s.empty() || !unseal(s, p)) return "";
  return p;
}

bool setServerSetting(const std::string& conninfo, const std::string& password) {
  if (!qb::regSetString(qb::RegRoot::CurrentUser, kDatabaseKey, "Server", conninfo)) return false;
  // An empty password removes the sealed one, so that an earlier server's password does not stay
  // with the new connection text.
  if (password.empty()) {
    qb::regDeleteValue(qb::RegRoot::CurrentUser, kDatabaseKey, "ServerSecret");
    return true;
  }
  std::string s;
  return seal(password, s) && qb::regSetString(qb::RegRoot::CurrentUser, kDatabaseKey, "ServerSecret", s);
}

namespace {
uint64_t g_credentialsGeneration = 1;
}

uint64_t loginCredentialsGeneration() { return g_credentialsGeneration; }

bool loginCredentials(std::string& user, std::string& password) {
  // The last unsealed pair, while the sealed settings and the key file stay.
  // Every database call asks for it: while the settings store has not changed
  // at all (which also means its file, and so the key file's folder, is where
  // it was) the two settings are not even looked up again.
  static std::string memoU, memoP, memoKey, plainU, plainP;
  static uint64_t memoCount = 0;
  // Taken before the settings are read: a change made during the read then leaves an older count
  // in the memo, and the next call looks again.
  const uint64_t count = qb::regChangeCount(qb::RegRoot::CurrentUser);
  if (memoCount != 0 && count == memoCount && keyMemo().valid && keyMemo().path == memoKey) {
    user = plainU;
    password = plainP;
    return true;
  }
  std::string u = getSetting("User"), p = getSetting("Secret");
  // Each call without a stored log-in counts as a change, so the generation rises every time.
  if (u.empty() || p.empty()) { ++g_credentialsGeneration; return false; }
  // The store changed, but not these two values: the kept pair still holds, the new count is
  // adopted and the generation stays.
  if (u == memoU && p == memoP && memoKey == keyFilePath() && keyMemo().valid) {
    user = plainU;
    password = plainP;
    memoCount = count;
    return true;
  }
  // Zero switches the quick path off until both values have been unsealed.
  memoCount = 0;
  ++g_credentialsGeneration;
  if (!unseal(u, user) || !unseal(p, password)) return false;
  memoU = u;
  memoP = p;
  memoKey = keyFilePath();
  plainU = user;
  plainP = password;
  memoCount = count;
  return true;
}

bool setLoginCredentials(const std::string& user, const std::string& password) {
  // Both values are sealed before either is stored, so a sealing failure leaves the stored pair as
  // it was.
  std::string u, p;
  return seal(user, u) && seal(password, p) &&
         qb::regSetString(qb::RegRoot::CurrentUser, kDatabaseKey, "User", u) &&
         qb::regSetString(qb::RegRoot::CurrentUser, kDatabaseKey, "Secret", p);
}

}  // namespace qbdb

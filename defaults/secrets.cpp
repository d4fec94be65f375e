// Passwords of option values at rest, sealed with the user's own key.
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "defaults/defaults.h"
#include "platform/base/registry.h"

namespace {

constexpr const char* kPrefix = "enc1:";

std::string keypath() {
  return (std::filesystem::path(qb::regFilePath(qb::RegRoot::CurrentUser)).parent_path() / "defaults.key").string();
}

bool readall(int fd, unsigned char* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = read(fd, out + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

// The user's key, made with mode 0600 when there is none; false when it
// can be neither read nor made, or is not the user's alone.
bool userkey(unsigned char key[crypto_secretbox_KEYBYTES]) {
  if (sodium_init() < 0) return false;
  const std::string path = keypath();
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      crypto_secretbox_keygen(key);
      const bool ok = write(fd, key, crypto_secretbox_KEYBYTES) == static_cast<ssize_t>(crypto_secretbox_KEYBYTES);
      close(fd);
      if (ok) return true;
      unlink(path.c_str());
      return false;
    }
    // Made by another process meanwhile: read that one.
    fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  }
  if (fd < 0) return false;
  struct stat st{};
  const bool mine = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
  const bool ok = mine && readall(fd, key, crypto_secretbox_KEYBYTES);
  close(fd);
  return ok;
}

}  // namespace

std::string ProtectSecret(const std::string& text) {
  if (text.empty()) return std::string();
  unsigned char key[crypto_secretbox_KEYBYTES];
  if (!userkey(key)) return std::string();
  std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + text.size());
  randombytes_buf(sealed.data(), crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(text.data()),
                        text.size(), sealed.data(), key);
  sodium_memzero(key, sizeof key);
  std::string out(sodium_base64_encoded_len(sealed.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), sealed.data(), sealed.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(std::strlen(out.c_str()));
  return kPrefix + out;
}

std::string RevealSecret(const std::string& stored) {
  if (stored.rfind(kPrefix, 0) != 0) return stored;
  const std::string b64 = stored.substr(std::strlen(kPrefix));
  std::vector<unsigned char> sealed(b64.size());
  size_t n = 0;
  if (sodium_init() < 0 ||
      sodium_base642bin(sealed.data(), sealed.size(), b64.c_str(), b64.size(), nullptr, &n, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      n < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
    return std::string();
  unsigned char key[crypto_secretbox_KEYBYTES];
  if (!userkey(key)) return std::string();
  std::string out(n - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
  const int r = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(out.data()),
                                           sealed.data() + crypto_secretbox_NONCEBYTES,
                                           n - crypto_secretbox_NONCEBYTES, sealed.data(), key);
  sodium_memzero(key, sizeof key);
  return r == 0 ? out : std::string();
}

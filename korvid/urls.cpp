// Reading files from web servers: "http://" addresses opened through one
// shared session, each answer taken whole (up to a limit) and then read and
// positioned like a file.
#include <curl/curl.h>
#include <strings.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "korvid/channels.h"
#include "korvid/devices.h"

namespace {

constexpr const char* kAgent = "PlenorCAD";
constexpr long kConnectMs = 10000;
constexpr long kSlowSeconds = 30;   // an answer that stalls this long fails
constexpr long kTotalSeconds = 300;

struct zurl {
  std::string body;
  size_t pos = 0;
};

CURLSH* session = nullptr;
std::map<int32_t, zurl> opened;
int32_t nexthandle = 1;

size_t takebody(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  const size_t n = size * count;
  // Outside data: a body beyond the limit ends the transfer.
  if (body->size() + n > static_cast<size_t>(kUrlBodyLimit)) return 0;
  body->append(data, n);
  return n;
}

void opensession() {
  static bool started = false;
  if (!started) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    started = true;
  }
  if (session == nullptr) {
    session = curl_share_init();
    if (session != nullptr) {
      curl_share_setopt(session, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
      curl_share_setopt(session, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    }
  }
}

void closesession() {
  if (session != nullptr) curl_share_cleanup(session);
  session = nullptr;
}

int curlstatus(CURLcode c) {
  switch (c) {
    case CURLE_COULDNT_CONNECT: return -ECONNREFUSED;
    case CURLE_COULDNT_RESOLVE_HOST: return -EHOSTUNREACH;
    case CURLE_OPERATION_TIMEDOUT: return -ETIMEDOUT;
    case CURLE_WRITE_ERROR:
    case CURLE_FILESIZE_EXCEEDED: return -EFBIG;
    case CURLE_OUT_OF_MEMORY: return -ENOMEM;
    default: return -EIO;
  }
}

// Fetches the address; 0 with the body, or a negated error. A secure fetch
// takes only "https" and checks the peer's certificate and host name.
int fetch(const char* url, std::string* body, bool secure) {
  CURL* c = curl_easy_init();
  if (c == nullptr) return -ENOMEM;
  // The scheme in capitals is the same address.
  std::string address = url;
  for (size_t i = 0; i < address.size() && address[i] != ':'; ++i) {
    address[i] = static_cast<char>(address[i] | 0x20);
  }
  curl_easy_setopt(c, CURLOPT_URL, address.c_str());
  curl_easy_setopt(c, CURLOPT_USERAGENT, kAgent);
  curl_easy_setopt(c, CURLOPT_SHARE, session);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, secure ? "https" : "http");
  if (secure) {
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  }
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, kConnectMs);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kSlowSeconds);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, kTotalSeconds);
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kUrlBodyLimit));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, takebody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, body);
  const CURLcode r = curl_easy_perform(c);
  long status = 0;
  if (r == CURLE_OK) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(c);
  if (r != CURLE_OK) return curlstatus(r);
  if (status == 200) return 0;
  return status == 404 || status == 410 ? -ENOENT : -EACCES;
}

}  // namespace

int32_t fetchsecureurl(const char* url, std::string* body) {
  body->clear();
  if (url == nullptr) return -EINVAL;
  opensession();
  if (session == nullptr) return -ENOMEM;
  const int r = fetch(url, body, true);
  if (r != 0) body->clear();
  if (opened.empty()) closesession();
  return r;
}

int32_t openurl(const char* url, int32_t* handle) {
  *handle = -1;
  if (url == nullptr || !ishttppath(url)) return -EINVAL;
  opensession();
  if (session == nullptr) return -ENOMEM;
  zurl u;
  const int r = fetch(url, &u.body, false);
  if (r != 0) {
    if (opened.empty()) closesession();
    errno = -r;
    return r;
  }
  const int32_t h = nexthandle++;
  opened.emplace(h, std::move(u));
  *handle = h;
  return 0;
}

int readurl(int32_t handle, char* buffer, int count) {
  auto it = opened.find(handle);
  if (it == opened.end()) return -EBADF;
  zurl& u = it->second;
  size_t n = u.body.size() - u.pos;
  if (count < 0) count = 0;
  if (n > static_cast<size_t>(count)) n = static_cast<size_t>(count);
  std::memcpy(buffer, u.body.data() + u.pos, n);
  u.pos += n;
  return static_cast<int>(n);
}

int seekurl(int32_t handle, int32_t position, int origin) {
  auto it = opened.find(handle);
  if (it == opened.end()) return -1;
  zurl& u = it->second;
  int64_t base = origin == 0 ? 0 : origin == 2 ? static_cast<int64_t>(u.body.size()) : static_cast<int64_t>(u.pos);
  int64_t target = base + position;
  if (target < 0) target = 0;
  if (target > static_cast<int64_t>(u.body.size())) target = static_cast<int64_t>(u.body.size());
  u.pos = static_cast<size_t>(target);
  return static_cast<int>(target);
}

int closeurl(int32_t handle) {
  if (opened.erase(handle) != 0 && opened.empty()) closesession();
  return 0;
}

int openurlcount() { return static_cast<int>(opened.size()); }
bool urlsessionopen() { return session != nullptr; }

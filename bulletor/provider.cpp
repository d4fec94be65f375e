#include "bulletor/provider.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <random>

#include "platform/base/registry.h"

namespace Bulletor {

namespace {

constexpr size_t kMaxStamp = 255;

bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameword(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool loopbackhost(std::string_view host) {
  if (host == "localhost" || host == "[::1]") return true;
  // 127.0.0.0/8 in dotted form only.
  if (host.substr(0, 4) != "127.") return false;
  int parts = 0, digits = 0;
  for (char c : host) {
    if (c == '.') {
      if (digits == 0) return false;
      ++parts;
      digits = 0;
    } else if (c >= '0' && c <= '9') {
      if (++digits > 3) return false;
    } else {
      return false;
    }
  }
  return parts == 3 && digits > 0;
}

void makefolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return;
  const std::string folder = path.substr(0, slash);
  struct stat st;
  if (::lstat(folder.c_str(), &st) == 0) return;
  makefolder(folder);
  ::mkdir(folder.c_str(), 0700);
}

std::once_flag gcurlonce;

struct Transfer {
  HttpAnswer* answer;
  bool head;
  bool toolarge = false;
};

size_t onheader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  // Each answer (a 100 Continue, say) starts again with its status line.
  if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") t->answer->stamp.clear();
  std::string stamp = stampOfHeader(line);
  if (!stamp.empty()) t->answer->stamp = std::move(stamp);
  return size * count;
}

size_t onbody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (t->head || t->answer->body.size() + n > kMaxPage) {
    t->toolarge = true;
    return 0;
  }
  t->answer->body.append(data, n);
  return n;
}

}  // namespace

std::string configuredServer() {
  std::string server;
  qb::regGetString(qb::RegRoot::CurrentUser, "Software\\Plenor\\Quorbyx\\Bulletor", "Server", server);
  return serverBase(server);
}

std::string stampCachePath() {
  std::string base;
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return std::string();
    base = std::string(home) + "/.cache";
  }
  return base + "/quorbyx/LatestPublishTimeStamp.cache";
}

std::string cleanStamp(std::string_view stamp) {
  stamp = trim(stamp);
  if (stamp.size() > kMaxStamp) return std::string();
  for (unsigned char c : stamp)
    if (c < 0x20 || c == 0x7f) return std::string();
  return std::string(stamp);
}

std::string stampOfHeader(std::string_view line) {
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos || !sameword(line.substr(0, colon), "Last-Modified")) return std::string();
  return cleanStamp(line.substr(colon + 1));
}

std::string serverBase(std::string_view setting) {
  setting = trim(setting);
  if (setting.empty()) return std::string();
  std::string scheme = "https";
  const size_t sep = setting.find("://");
  if (sep != std::string_view::npos) {
    scheme.clear();
    for (char c : setting.substr(0, sep)) scheme += lower(c);
    setting.remove_prefix(sep + 3);
  }
  if (scheme != "https" && scheme != "http") return std::string();
  const size_t end = setting.find_first_of("/?#");
  const std::string_view rest = end == std::string_view::npos ? std::string_view() : setting.substr(end);
  if (!rest.empty() && rest != "/") return std::string();
  std::string_view authority = setting.substr(0, end);
  std::string_view host = authority, port;
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::string();
    host = authority.substr(0, close + 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::string();
      port = after.substr(1);
      if (port.empty()) return std::string();
    }
    for (char c : host.substr(1, host.size() - 2))
      if (!((c >= '0' && c <= '9') || (lower(c) >= 'a' && lower(c) <= 'f') || c == ':')) return std::string();
  } else {
    const size_t colon = authority.find(':');
    if (colon != std::string_view::npos) {
      host = authority.substr(0, colon);
      port = authority.substr(colon + 1);
      if (port.empty()) return std::string();
    }
    for (char c : host)
      if (!((c >= '0' && c <= '9') || (lower(c) >= 'a' && lower(c) <= 'z') || c == '.' || c == '-')) return std::string();
  }
  if (host.empty() || host == "[]") return std::string();
  if (port.size() > 5) return std::string();
  long number = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return std::string();
    number = number * 10 + (c - '0');
  }
  if (!port.empty() && (number < 1 || number > 65535)) return std::string();
  std::string lowhost;
  for (char c : host) lowhost += lower(c);
  if (scheme == "http" && !loopbackhost(lowhost)) return std::string();
  std::string base = scheme + "://" + lowhost;
  if (!port.empty()) base += ":" + std::string(port);
  return base;
}

bool onServer(std::string_view address, std::string_view base) {
  if (base.empty() || address.size() < base.size() || address.substr(0, base.size()) != base) return false;
  if (address.size() == base.size()) return true;
  const char next = address[base.size()];
  return next == '/' || next == '?';
}

std::string readStampCache(const std::string& path) {
  if (path.empty()) return std::string();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::string();
  struct stat st;
  std::string text;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    char buf[kMaxStamp + 2];
    ssize_t got;
    while (text.size() < sizeof buf && (got = ::read(fd, buf, sizeof buf - text.size())) > 0)
      text.append(buf, static_cast<size_t>(got));
  }
  ::close(fd);
  const size_t eol = text.find('\n');
  if (eol != std::string::npos) text.resize(eol);
  return cleanStamp(text);
}

bool writeStampCache(const std::string& path, const std::string& stamp) {
  if (path.empty()) return false;
  makefolder(path);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
  if (ok) ok = ::fchmod(fd, 0600) == 0 && ::ftruncate(fd, 0) == 0;
  size_t done = 0;
  while (ok && done < stamp.size()) {
    const ssize_t put = ::write(fd, stamp.data() + done, stamp.size() - done);
    if (put <= 0) ok = false;
    else done += static_cast<size_t>(put);
  }
  if (::close(fd) != 0) ok = false;
  return ok;
}

HttpAnswer httpRequest(const std::string& url, bool head, const std::atomic<bool>* abort) {
  HttpAnswer answer;
  std::call_once(gcurlonce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* easy = curl_easy_init();
  if (easy == nullptr) return answer;
  Transfer t{&answer, head};
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxPage));
  curl_easy_setopt(easy, CURLOPT_NOBODY, head ? 1L : 0L);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onheader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onbody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
  CURLM* multi = curl_multi_init();
  bool finished = false;
  CURLcode result = CURLE_FAILED_INIT;
  if (multi != nullptr && curl_multi_add_handle(multi, easy) == CURLM_OK) {
    int running = 1;
    // Short waits keep a stop prompt however long the server takes.
    while (running > 0) {
      if (abort != nullptr && abort->load()) break;
      if (curl_multi_perform(multi, &running) != CURLM_OK) break;
      if (running > 0 && curl_multi_poll(multi, nullptr, 0, 50, nullptr) != CURLM_OK) break;
    }
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
        finished = true;
        result = msg->data.result;
      }
    }
    curl_multi_remove_handle(multi, easy);
  }
  if (multi != nullptr) curl_multi_cleanup(multi);
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &answer.status);
  curl_easy_cleanup(easy);
  answer.ok = finished && result == CURLE_OK && !t.toolarge && answer.status >= 200 && answer.status < 300;
  if (!answer.ok) {
    answer.stamp.clear();
    answer.body.clear();
  }
  return answer;
}

OnlineMessageProvider::OnlineMessageProvider(std::string server, std::string cachepath)
    : server_(std::move(server)), cachepath_(std::move(cachepath)), stamp_(readStampCache(cachepath_)) {}

bool OnlineMessageProvider::hasNew() {
  if (server_.empty()) return false;
  const HttpAnswer answer = httpRequest(server_ + kPagePath, true, &abort_);
  if (!answer.ok || answer.stamp.empty()) return false;
  const bool fresh = answer.stamp != stamp_;
  stamp_ = answer.stamp;
  return fresh;
}

std::string OnlineMessageProvider::fetch() {
  static std::mutex lock;
  static std::mt19937 numbers(static_cast<unsigned>(std::time(nullptr)) ^ std::random_device{}());
  writeStampCache(cachepath_, stamp_);
  int number;
  {
    std::lock_guard<std::mutex> hold(lock);
    number = static_cast<int>(numbers() % 32768u);
  }
  return server_ + kPagePath + "?rand=" + std::to_string(number);
}

}  // namespace Bulletor

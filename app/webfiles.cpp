#include "app/webfiles.h"

#include <curl/curl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/filerules.h"
#include "korvid/devices.h"

namespace {

constexpr long kConnectMs = 10000;
constexpr long kSlowSeconds = 30;
constexpr long kTotalSeconds = 300;

size_t takebody(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  const size_t n = size * count;
  if (body->size() + n > static_cast<size_t>(kUrlBodyLimit)) return 0;
  body->append(data, n);
  return n;
}

int curlerror(CURLcode c) {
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

// The secure scheme: the same limits as the console's device, only
// "https", the peer's certificate and host name checked, no redirects.
int fetchsecure(const std::string& address, std::string* body) {
  static const bool started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!started) return -ENOMEM;
  CURL* c = curl_easy_init();
  if (c == nullptr) return -ENOMEM;
  std::string url = address;
  for (size_t i = 0; i < 5 && i < url.size(); ++i) url[i] = static_cast<char>(url[i] | 0x20);
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_USERAGENT, "PlenorCAD");
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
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
  if (r != CURLE_OK) return curlerror(r);
  if (status == 200) return 0;
  return status == 404 || status == 410 ? -ENOENT : -EACCES;
}

}  // namespace

int FetchWebFile(const std::string& address, std::string* body) {
  body->clear();
  if (!IsWebAddress(address)) return -EINVAL;
  if (address.size() > 8 && (address[4] | 0x20) == 's') {
    const int r = fetchsecure(address, body);
    if (r != 0) body->clear();
    return r;
  }
  int32_t handle = -1;
  const int32_t r = openurl(address.c_str(), &handle);
  if (r != 0) return r;
  char buffer[65536];
  int n = 0;
  while ((n = readurl(handle, buffer, static_cast<int>(sizeof buffer))) > 0) body->append(buffer, static_cast<size_t>(n));
  closeurl(handle);
  if (n < 0) {
    body->clear();
    return n;
  }
  return 0;
}

int WebBodyDescriptor(const std::string& body) {
  const int fd = ::memfd_create("quorbyx-web", MFD_CLOEXEC);
  if (fd < 0) return -1;
  size_t done = 0;
  while (done < body.size()) {
    const ssize_t w = ::write(fd, body.data() + done, body.size() - done);
    if (w <= 0) {
      ::close(fd);
      return -1;
    }
    done += static_cast<size_t>(w);
  }
  if (::lseek(fd, 0, SEEK_SET) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

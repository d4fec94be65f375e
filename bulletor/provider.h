// Where messages come from: a provider answers whether a newer message has
// been published since the last one shown, and where its page is.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

namespace Bulletor {

class MessageProvider {
 public:
  virtual ~MessageProvider() = default;
  // Whether the server's stamp differs from the one of the last page shown.
  virtual bool hasNew() = 0;
  // Records the stamp as shown and answers the page's address.
  virtual std::string fetch() = 0;
  // Ends a transfer in progress as soon as possible (any thread).
  virtual void abort() {}
};

// The message server as configured: "Server" under the push-message key of
// the user's settings; missing or empty, nothing is ever asked.
std::string configuredServer();

// The stamp cache file in the user's cache folder.
std::string stampCachePath();

// A stamp as received: longer than 255 bytes or holding control characters
// counts as none.
std::string cleanStamp(std::string_view stamp);

// The stamp of a header line ("Last-Modified: ..."), empty for other lines.
std::string stampOfHeader(std::string_view line);

// The server's base address ("scheme://host[:port]") when the setting names
// a usable one: https, or plain http only to a loopback address. Empty
// otherwise.
std::string serverBase(std::string_view setting);

// Whether an address lies on the given server base.
bool onServer(std::string_view address, std::string_view base);

// Reads and writes the stamp cache without following links; a file that is
// a link, a folder or unreadable reads as empty.
std::string readStampCache(const std::string& path);
bool writeStampCache(const std::string& path, const std::string& stamp);

constexpr const char* kPagePath = "/quorbyx/v1/push_message";
constexpr size_t kMaxPage = 1 << 20;

// Transfers of the online provider and the message window: no redirects,
// bounded time and size; abort, when set, ends them within a fraction of a
// second.
struct HttpAnswer {
  bool ok = false;     // a 2xx answer received whole
  long status = 0;
  std::string stamp;   // Last-Modified, cleaned
  std::string body;
};
HttpAnswer httpRequest(const std::string& url, bool head, const std::atomic<bool>* abort);

class OnlineMessageProvider : public MessageProvider {
 public:
  // server: a base address as serverBase() answers it (empty: never asks).
  OnlineMessageProvider(std::string server, std::string cachepath);
  bool hasNew() override;
  std::string fetch() override;
  void abort() override { abort_ = true; }
  const std::string& stamp() const { return stamp_; }

 private:
  std::string server_, cachepath_, stamp_;
  std::atomic<bool> abort_{false};
};

}  // namespace Bulletor

/*
 * Checks how message stamps are parsed, cached and compared, and how HTTP transfers end. The first
 * tests call plain functions that turn a header line into a stamp, a setting into a server base,
 * and a stamp into a cache file and back. The later ones talk to a local PushServer, whose next
 * answer is chosen with set() and whose requests() log shows what was asked. OnlineMessageProvider
 * joins both halves: hasNew() weighs the served stamp against the cached one.
 */
#include "bulletor/provider.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>

#include "bulletor/httpserver.h"
#include "bulletor/testutil.h"

using namespace Bulletor;

// The header name must match whole but in either letter case, and blanks around the value are
// dropped. An empty result means no usable stamp: a control character or DEL rejects the value,
// and so does a length of 256, while 255 passes uncut. The literal after \x01 is split because b
// is a hex digit and would otherwise join the escape.
TEST(PushStamp, HeaderLinesAndCleaning) {
  struct Case {
    std::string line, stamp;
  } cases[] = {
      {"Last-Modified: Sat, 19 Dec 2026 08:00:00 GMT\r\n", "Sat, 19 Dec 2026 08:00:00 GMT"},
      {"last-modified:\tTue\r\n", "Tue"},
      {"Last-Modified:   \r\n", ""},
      {"Last-Modifiedx: Tue\r\n", ""},
      {"Content-Length: 12\r\n", ""},
      {"garbage without colon", ""},
      {"Last-Modified: a\x01" "b\r\n", ""},
      {"Last-Modified: a\x7f\r\n", ""},
      {"Last-Modified: " + std::string(255, 'a') + "\r\n", std::string(255, 'a')},
      {"Last-Modified: " + std::string(256, 'a') + "\r\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(stampOfHeader(c.line), c.stamp) << c.line;
}

// An accepted setting comes back as scheme, lower-case host and optional port, without the closing
// slash; a bare host gains https. Empty means refused. Ports 0 and 70000 lie outside 1 to 65535,
// and a loopback address must be the whole host to allow plain http.
TEST(PushServerSetting, OnlyHttpsOrLoopbackHttp) {
  struct Case {
    std::string setting, base;
  } cases[] = {
      {"msg.example.com", "https://msg.example.com"},
      {"https://Msg.Example.com:8443/", "https://msg.example.com:8443"},
      {"http://msg.example.com", ""},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"http://localhost", "http://localhost"},
      {"http://[::1]:99", "http://[::1]:99"},
      {"http://127.0.0.1.evil.com", ""},
      {"ftp://msg.example.com", ""},
      {"https://user@msg.example.com", ""},
      {"https://msg.example.com/other/path", ""},
      {"https://msg.example.com:0", ""},
      {"https://msg.example.com:70000", ""},
      {"https://msg.example.com:", ""},
      {"", ""},
      {"   ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(serverBase(c.setting), c.base) << c.setting;
  EXPECT_TRUE(onServer("https://a.com/quorbyx/v1/push_message?rand=1", "https://a.com"));
  // The base is a textual prefix of this address and of the next one, so the match must also end
  // where the host and port end.
  EXPECT_FALSE(onServer("https://a.com.evil.org/x", "https://a.com"));
  EXPECT_FALSE(onServer("https://a.com:99/x", "https://a.com"));
  EXPECT_FALSE(onServer("https://a.com/x", ""));
}

TEST(PushStampCache, KeptPrivateAndNeverThroughLinks) {
  TempFolder dir;
  const std::string path = dir.file("sub/LatestPublishTimeStamp.cache");
  EXPECT_EQ(readStampCache(path), "");   // missing
  // TempFolder::file() just joins names, so "sub" does not exist yet and the write has to create
  // it.
  ASSERT_TRUE(writeStampCache(path, "stamp one"));
  EXPECT_EQ(readStampCache(path), "stamp one");
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_TRUE(writeStampCache(path, "two"));
  EXPECT_EQ(readStampCache(path), "two");

  // A link planted where the cache goes is neither read nor written through.
  const std::string victim = dir.file("victim");
  { std::ofstream(victim) << "precious"; }
  const std::string link = dir.file("link.cache");
  ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
  EXPECT_EQ(readStampCache(link), "");
  EXPECT_FALSE(writeStampCache(link, "evil"));
  std::ifstream in(victim);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "precious");

  // A folder, an unreadable name and binary contents read as empty.
  std::filesystem::create_directory(dir.file("folder.cache"));
  EXPECT_EQ(readStampCache(dir.file("folder.cache")), "");
  EXPECT_FALSE(writeStampCache(dir.file("folder.cache"), "x"));
  { std::ofstream(dir.file("binary.cache")) << std::string("a\0b", 3); }
  // The explicit length 3 keeps the NUL inside the string; without it the contents would end after
  // "a" and be a valid stamp.
  EXPECT_EQ(readStampCache(dir.file("binary.cache")), "");
  EXPECT_EQ(readStampCache(""), "");
}

TEST(PushStampCache, InTheUsersCacheFolder) {
  const char* old = std::getenv("XDG_CACHE_HOME");
  const bool had = old != nullptr;
  // The value is copied because the pointer from getenv may no longer be valid once setenv has
  // changed the variable.
  const std::string keep = had ? old : "";
  setenv("XDG_CACHE_HOME", "/x/cache", 1);
  EXPECT_EQ(stampCachePath(), "/x/cache/quorbyx/LatestPublishTimeStamp.cache");
  // A relative cache folder is ignored and the path falls back to .cache under HOME.
  setenv("XDG_CACHE_HOME", "relative", 1);
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  if (!home.empty()) {
    EXPECT_EQ(stampCachePath(), home + "/.cache/quorbyx/LatestPublishTimeStamp.cache");
  }
  if (had) {
    setenv("XDG_CACHE_HOME", keep.c_str(), 1);
  } else {
    unsetenv("XDG_CACHE_HOME");
  }
}

TEST(OnlineProvider, NewStampOncePerPageAndEmptyNeverCounts) {
  PushServer server;
  TempFolder dir;
  const std::string cache = dir.file("LatestPublishTimeStamp.cache");
  {
    // The inner scope destroys this provider before the next one is built, so what the second
    // knows can come from the cache file alone.
    OnlineMessageProvider provider(server.base(), cache);
    EXPECT_TRUE(provider.hasNew());   // no cache: the first stamp is new
    const std::string address = provider.fetch();
    // rfind with position 0 is a prefix test; the number after rand= varies and is left unchecked.
    EXPECT_EQ(address.rfind(server.base() + "/quorbyx/v1/push_message?rand=", 0), 0u) << address;
    EXPECT_EQ(readStampCache(cache), "Sat, 19 Dec 2026 08:00:00 GMT");
    EXPECT_FALSE(provider.hasNew());  // the same stamp again
  }
  EXPECT_EQ(server.requests().front(), "HEAD /quorbyx/v1/push_message HTTP/1.1");
  {
    // The next start reads the stamp back: nothing new.
    OnlineMessageProvider provider(server.base(), cache);
    EXPECT_FALSE(provider.hasNew());
    // No stamp, a failed answer, a binary stamp: nothing new, cache kept.
    PushServer::Answer none;
    none.stamp = "";
    server.set(none);
    EXPECT_FALSE(provider.hasNew());
    PushServer::Answer failed;
    failed.status = 500;
    failed.stamp = "other";
    server.set(failed);
    EXPECT_FALSE(provider.hasNew());
    PushServer::Answer garbage;
    garbage.rawheaders = "HTTP/1.1 200 OK\r\nLast-Modified: bin\x01\x02\r\nConnection: close\r\n\r\n";
    server.set(garbage);
    EXPECT_FALSE(provider.hasNew());
    PushServer::Answer nonsense;
    nonsense.rawheaders = "\x16\x03garbage\r\n\r\n";
    server.set(nonsense);
    EXPECT_FALSE(provider.hasNew());
    EXPECT_EQ(readStampCache(cache), "Sat, 19 Dec 2026 08:00:00 GMT");
    // A changed stamp counts.
    PushServer::Answer fresh;
    fresh.stamp = "Sun, 20 Dec 2026 08:00:00 GMT";
    server.set(fresh);
    EXPECT_TRUE(provider.hasNew());
  }
  // An unconfigured server is never asked.
  const size_t asked = server.requests().size();
  OnlineMessageProvider idle("", cache);
  EXPECT_FALSE(idle.hasNew());
  EXPECT_EQ(server.requests().size(), asked);
}

TEST(OnlineProvider, PagesAreCappedAndRedirectsNotFollowed) {
  PushServer server;
  PushServer::Answer big;
  // This is 10 * 1048576 = 10485760 bytes, above the cap. The oversized page is dropped whole, not
  // cut to the limit.
  big.bodysize = 10u << 20;
  server.set(big);
  HttpAnswer a = httpRequest(server.base() + "/page", false, nullptr);
  EXPECT_FALSE(a.ok);
  EXPECT_TRUE(a.body.empty());
  PushServer::Answer moved;
  moved.rawheaders = "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  server.set(moved);
  a = httpRequest(server.base() + "/page", false, nullptr);
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.status, 302);
  PushServer::Answer good;
  server.set(good);
  a = httpRequest(server.base() + "/page", false, nullptr);
  EXPECT_TRUE(a.ok);
  EXPECT_NE(a.body.find("新消息"), std::string::npos);
}

TEST(OnlineProvider, AbortEndsAHangingTransferAtOnce) {
  PushServer server;
  PushServer::Answer hang;
  hang.hang = true;
  server.set(hang);
  std::atomic<bool> abort{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    abort = true;
  });
  const auto began = std::chrono::steady_clock::now();
  const HttpAnswer a = httpRequest(server.base() + "/quorbyx/v1/push_message", true, &abort);
  const auto took = std::chrono::steady_clock::now() - began;
  // The thread holds a reference to abort and must be joined before either is destroyed.
  stopper.join();
  // The held answer is let go only after the time is taken, so it cannot be what ended the
  // transfer.
  server.release();
  EXPECT_FALSE(a.ok);
  EXPECT_LT(took, std::chrono::milliseconds(1000));
}

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTimer>
#include <chrono>
#include <stdexcept>

#include "buildpaths.h"
#include "bulletor/daemon.h"
#include "bulletor/daemonimpl.h"
#include "bulletor/httpserver.h"
#include "bulletor/pushmsgdlg.h"
#include "bulletor/testutil.h"

using namespace Bulletor;

namespace {

// A provider that answers from a script; a pass may be held until released.
class ScriptProvider : public MessageProvider {
 public:
  std::atomic<int> asked{0}, fetched{0};
  std::atomic<bool> fresh{true}, hold{false}, throws{false};
  bool hasNew() override {
    ++asked;
    while (hold) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (throws) throw std::runtime_error("server");
    return fresh.exchange(false);
  }
  std::string fetch() override {
    ++fetched;
    return "page";
  }
};

class Listener : public MsgFetchingThread::MessageListener {
 public:
  std::atomic<int> messages{0};
  void onMessage(const std::string&) override {
    ++messages;
    throw std::runtime_error("listener");
  }
};

class Recorder : public MessageTarget {
 public:
  std::vector<std::string>* posted;
  explicit Recorder(std::vector<std::string>* p) : posted(p) {}
  void postAddress(const std::string& a) override { posted->push_back(a); }
  void navigate(const std::string&) override {}
  void slideIn() override {}
};

}  // namespace

TEST(Worker, FirstPassAtOnceBusyPulsesDroppedFailuresSwallowed) {
  auto provider = std::make_shared<ScriptProvider>();
  Listener listener;
  MsgFetchingThread worker(provider, &listener);
  ASSERT_TRUE(worker.start());
  ASSERT_TRUE(waitFor([&] { return worker.passes() == 1; }));
  EXPECT_EQ(provider->fetched, 1);
  EXPECT_EQ(listener.messages, 1);   // its exception did not end the worker
  // While a pass runs, pulses are dropped: one pass, not three.
  provider->hold = true;
  worker.pulse();
  ASSERT_TRUE(waitFor([&] { return worker.busy(); }));
  worker.pulse();
  worker.pulse();
  provider->hold = false;
  ASSERT_TRUE(waitFor([&] { return worker.passes() == 2; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(worker.passes(), 2);
  provider->throws = true;
  worker.pulse();
  ASSERT_TRUE(waitFor([&] { return worker.passes() == 3; }));
  provider->throws = false;
  provider->fresh = true;
  worker.pulse();
  ASSERT_TRUE(waitFor([&] { return worker.passes() == 4; }));
  EXPECT_EQ(listener.messages, 2);
  worker.stop();
  worker.stop();
}

TEST(Worker, WithoutListenerOrProviderEndsAtOnce) {
  MsgFetchingThread none(nullptr, nullptr);
  ASSERT_TRUE(none.start());
  none.stop();
  EXPECT_EQ(none.passes(), 0);
}

TEST(Daemon, SameStampOnEveryTickShowsOnce) {
  PushServer server;
  TempFolder dir;
  const std::string cache = dir.file("c/LatestPublishTimeStamp.cache");
  std::vector<std::string> posted;
  DaemonImpl daemon([&] { return std::make_shared<OnlineMessageProvider>(server.base(), cache); },
                    [&] { return std::make_unique<Recorder>(&posted); });
  daemon.startDaemon();
  ASSERT_TRUE(daemon.running());
  ASSERT_NE(daemon.timer(), nullptr);
  EXPECT_EQ(daemon.timer()->interval(), 1200000);
  ASSERT_TRUE(waitFor([&] { return daemon.worker() && daemon.worker()->passes() == 1; }));
  for (int tick = 2; tick <= 4; ++tick) {
    daemon.wakeWorker();
    ASSERT_TRUE(waitFor([&] { return daemon.worker()->passes() == tick; }));
  }
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_EQ(server.count("HEAD"), 4);
  daemon.stopDaemon();
  daemon.stopDaemon();   // nothing the second time
  EXPECT_FALSE(daemon.running());
  EXPECT_EQ(daemon.worker(), nullptr);
  EXPECT_EQ(daemon.target(), nullptr);
}

TEST(Daemon, StopIsPromptWhileTheServerHangs) {
  PushServer server;
  PushServer::Answer hang;
  hang.hang = true;
  server.set(hang);
  TempFolder dir;
  DaemonImpl daemon([&] { return std::make_shared<OnlineMessageProvider>(server.base(), dir.file("c")); },
                    [] { return std::make_unique<PushMsgDlg>(std::string(), false); });
  daemon.startDaemon();
  ASSERT_TRUE(waitFor([&] { return server.requests().size() == 1; }));
  const auto began = std::chrono::steady_clock::now();
  daemon.stopDaemon();
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(1000));
  server.release();
}

// The whole way: HEAD, then the page with a fresh number, the cache
// written, the window shown and slid in; the next daemon with the same
// stamp asks HEAD only.
TEST(Daemon, ShowsANewPageAndNextStartAsksHeadOnly) {
  PushServer server;
  TempFolder dir;
  const std::string cache = dir.file("quorbyx/LatestPublishTimeStamp.cache");
  PushMsgDlg* window = nullptr;
  DaemonImpl daemon([&] { return std::make_shared<OnlineMessageProvider>(server.base(), cache); },
                    [&] {
                      auto w = std::make_unique<PushMsgDlg>(server.base(), false);
                      window = w.get();
                      return w;
                    });
  daemon.startDaemon();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->isVisible());
  ASSERT_TRUE(waitFor([&] { return window->pagesShown() == 1; }));
  ASSERT_TRUE(waitFor([&] { return window->isVisible() && !window->animator().running(); }, 3000));
  const std::vector<std::string> requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0], "HEAD /quorbyx/v1/push_message HTTP/1.1");
  EXPECT_EQ(requests[1].rfind("GET /quorbyx/v1/push_message?rand=", 0), 0u) << requests[1];
  EXPECT_EQ(readStampCache(cache), "Sat, 19 Dec 2026 08:00:00 GMT");
  EXPECT_TRUE(window->browser()->toPlainText().contains(QString::fromUtf8("新消息")));
  EXPECT_EQ(window->pos(), window->animator().target());
  const QImage picture = window->grab().toImage();
  QDir().mkpath(QB_TEST_OUTPUT_DIR);
  picture.save(QStringLiteral(QB_TEST_OUTPUT_DIR "/message-window.png"));
  // The close button's picture stands in the top-right corner.
  EXPECT_EQ(picture.pixelColor(picture.width() - 11, 3), QColor(240, 240, 240));
  daemon.stopDaemon();

  daemon.startDaemon();
  ASSERT_TRUE(waitFor([&] { return daemon.worker() && daemon.worker()->passes() == 1; }));
  EXPECT_EQ(server.count("HEAD"), 2);
  EXPECT_EQ(server.count("GET"), 1);
  EXPECT_EQ(window->pagesShown(), 0);
  daemon.stopDaemon();
}

TEST(Daemon, SingletonStartsAndStopsTwiceQuietly) {
  Daemon& daemon = Daemon::GetInstance();
  EXPECT_EQ(&daemon, &Daemon::GetInstance());
  daemon.Start();
  EXPECT_TRUE(daemon.Running());
  daemon.Stop();
  daemon.Stop();
  EXPECT_FALSE(daemon.Running());
}

// Devices reached over the network, each against a server on the loopback
// address started by the test: the device server link and web addresses.
#include <cstring>
#include <string>

#include "core/func/handlers.h"
#include "core/lang/message.h"
#include "core/model/work.h"
#include "korvid/channels.h"
#include "korvid/devices.h"
#include "korvid/devtab.h"
#include "korvid/settings.h"
#include "korvid_fixture.h"
#include "loopserver.h"

namespace {

// Runs the channel code against a far end that a LoopServer handler plays byte by byte, so the
// test fixes what is sent back and sees what was asked. A test points the device PLOT at the
// server's port, opens chan_, reads or writes a line and closes it, comparing the six-character
// codes; six blanks mean success. The web tests use the same channel against a small page server
// and also call openurl directly. Device table, machine name, search list and port outlive a test,
// so the fixture resets them.
std::string code6(const char* c) { return std::string(c, 6); }

class RemoteTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    resetdevtab();
    setmachinename("CAD1");
    oldlist_ = getsearchlist();
    setsearchlist(nullptr);
    newdevice(&chan_);
  }
  void TearDown() override {
    freedevice(&chan_);
    setsearchlist(oldlist_);
    // SetUp leaves the port alone but remoteplot sets it, so it is put back here or the next test
    // would inherit it.
    setioserverport(0);
    setmachinename(nullptr);
    resetdevtab();
    TempFolderTest::TearDown();
  }
  // The device PLOT on another machine, served at port.
  void remoteplot(const std::string& host, int port) {
    // The bdef block numbers the columns and the row fills them in that order: dname PLOT, dfile
    // PLOT, hostname the given host, data_link rs232.
    writefile("devtab", "bdef\ndname 1\ndfile 2\nhostname 3\ndata_link 4\nedef\nPLOT PLOT " + host +
                            " rs232\n");
    // A test may call this several times with other hosts and ports, so the reset follows the
    // write for the new row to count.
    resetdevtab();
    setioserverport(port);
  }
  std::string open(const std::string& name, bool read) {
    // Six characters without a closing zero, which is why code6 copies by length.
    char code[6];
    assignchannel(name.c_str(), 0, chan_, code);
    openchannel(read, !read, false, false, chan_, code);
    return code6(code);
  }
  std::string close() {
    char code[6];
    closechannel(chan_, code);
    return code6(code);
  }
  zdevice* chan_ = nullptr;
  zsearchentry* oldlist_ = nullptr;
};

// ---- the device server

TEST_F(RemoteTest, ReadingALineFromTheDeviceServer) {
  std::string openrequest, readrequest, tail;
  LoopServer server([&](int fd) {
    openrequest = LoopServer::recvn(fd, 2);
    openrequest += LoopServer::recvuntil(fd, '\0');
    // The length is given because a literal starting with a zero byte would otherwise make an
    // empty string.
    LoopServer::sendtext(fd, std::string("\0\0", 2));
    readrequest = LoopServer::recvn(fd, 4);
    LoopServer::sendtext(fd, std::string("\0\0\0\0", 4) + "HELLO");
    tail = LoopServer::recvall(fd);  // the end byte, then the close
  });
  remoteplot("127.0.0.1", server.port());
  ASSERT_EQ(open("PLOT", true), "      ");
  char text[kChannelLineMax + 1];
  int16_t len = 0;
  readchannelline(chan_, text, &len);
  EXPECT_EQ(std::string(text, len), "HELLO");
  EXPECT_EQ(close(), "      ");
  // The handler fills the captured strings, and its recvall ends when the channel is closed, so
  // they are compared after close and join.
  server.join();
  // The literal is split because \x00 would otherwise take in CAD1 as further hex digits. The 12
  // bytes are two leading bytes, the nine characters of CAD1:PLOT and the zero; the first byte is
  // 1 for reading and 0 for writing.
  EXPECT_EQ(openrequest, std::string("\x01\x00" "CAD1:PLOT\0", 12));
  EXPECT_EQ(readrequest, std::string("\xF0\x00\x00\x84", 4));
  EXPECT_EQ(tail, "\xFF");
}

TEST_F(RemoteTest, WritingALineSendsOneBlockAndWaitsForItsAcknowledgement) {
  std::string openrequest, block, tail;
  LoopServer server([&](int fd) {
    openrequest = LoopServer::recvn(fd, 2);
    openrequest += LoopServer::recvuntil(fd, '\0');
    LoopServer::sendtext(fd, std::string("\0\0", 2));
    // Two characters plus CR LF make four bytes, so the acknowledgement goes back once the whole
    // block is in.
    block = LoopServer::recvn(fd, 4);
    LoopServer::sendtext(fd, "k");
    tail = LoopServer::recvall(fd);
  });
  remoteplot("127.0.0.1", server.port());
  ASSERT_EQ(open("PLOT", false), "      ");
  writechannelline(chan_, "AB", 2);
  EXPECT_EQ(channelstate(chan_), kChanOk);
  EXPECT_EQ(close(), "      ");
  server.join();
  EXPECT_EQ(openrequest, std::string("\x00\x00" "CAD1:PLOT\0", 12));
  EXPECT_EQ(block, "AB\r\n");
  EXPECT_EQ(tail, "");  // no end byte after writing
}

TEST_F(RemoteTest, FailuresBecomeCodesAndLeaveTheChannelClosed) {
  // A host name that cannot resolve (its form keeps it from any name server).
  remoteplot("no!such!host", 1);
  EXPECT_EQ(open("PLOT", true), "UIO301");
  EXPECT_EQ(chan_->open, nullptr);

  // The server refuses the device.
  {
    LoopServer server([](int fd) {
      LoopServer::recvn(fd, 2);
      LoopServer::recvuntil(fd, '\0');
      // High byte first, FE D3 is 65235 - 65536 = -301, and its digits come back in the code
      // UIO301.
      LoopServer::sendtext(fd, std::string("\xFE\xD3", 2));  // -301
    });
    remoteplot("127.0.0.1", server.port());
    EXPECT_EQ(open("PLOT", true), "UIO301");
    EXPECT_EQ(chan_->open, nullptr);
  }
  // A reply cut short, and a read answered with a failure status.
  {
    LoopServer server([](int fd) {
      LoopServer::recvn(fd, 2);
      LoopServer::recvuntil(fd, '\0');
      // One of the two status bytes arrives, and the open fails with a different code from the
      // refusal's.
      LoopServer::sendtext(fd, std::string("\0", 1));
    });
    remoteplot("127.0.0.1", server.port());
    EXPECT_EQ(open("PLOT", true), "UIO104");
  }
  {
    LoopServer server([](int fd) {
      LoopServer::recvn(fd, 2);
      LoopServer::recvuntil(fd, '\0');
      LoopServer::sendtext(fd, std::string("\0\0", 2));
      LoopServer::recvn(fd, 4);
      // A read status has four bytes where an open status has two.
      LoopServer::sendtext(fd, std::string("\xFF\xFF\xFE\xCA", 4));  // -310: timed out
      LoopServer::recvall(fd);
    });
    remoteplot("127.0.0.1", server.port());
    ASSERT_EQ(open("PLOT", true), "      ");
    char text[kChannelLineMax + 1];
    int16_t len = 0;
    readchannelline(chan_, text, &len);
    // The failed read itself just yields an empty line; the state stays on the channel and closing
    // turns it into the code.
    EXPECT_EQ(len, 0);
    EXPECT_EQ(channelstate(chan_), kChanTimedOut);
    EXPECT_EQ(close(), "TIMOUT");
  }
}

// The request text is CAD1: plus the name, so 5 + 254 = 259 characters are refused and 5 + 249 =
// 254 are accepted; the longest length allowed lies between 254 and 258.
TEST_F(RemoteTest, AnOverLongRequestIsRefusedBeforeAnythingIsSent) {
  LoopServer server([](int fd) {
    LoopServer::recvn(fd, 2);
    LoopServer::recvuntil(fd, '\0');
    LoopServer::sendtext(fd, std::string("\0\0", 2));
    LoopServer::recvall(fd);
  });
  remoteplot("127.0.0.1", server.port());
  // The machine name, a colon and the name as assigned: 259 characters.
  const std::string name = "PLOT" + std::string(250, 'X');
  EXPECT_EQ(open(name, true), "UIFLNG");
  EXPECT_EQ(server.connections(), 0);
  // 254 characters still go.
  EXPECT_EQ(open(name.substr(0, 249), false), "      ");
  EXPECT_EQ(close(), "      ");
}

// ---- web addresses

class UrlTest : public RemoteTest {
 protected:
  // Answers /data.txt with two lines, /moved with a redirect to it, and
  // anything else with 404.
  static void serve(int fd) {
    std::string request = LoopServer::recvuntil(fd, '\n');
    std::string rest;
    // Headers are read up to the blank line. An empty result also ends the loop, and the size
    // limit stops it for a client that never sends the blank line.
    while (rest.size() < 8192) {
      std::string line = LoopServer::recvuntil(fd, '\n');
      if (line.empty() || line == "\r\n") break;
      rest += line;
    }
    std::string answer;
    // The blanks on both sides make the whole path match, as in GET /data.txt HTTP/1.1.
    if (request.find(" /data.txt ") != std::string::npos) {
      // The length 14 is two lines of five characters, each with CR LF.
      answer = "HTTP/1.1 200 OK\r\nContent-Length: 14\r\nConnection: close\r\n\r\nline1\r\nline2\r\n";
    } else if (request.find(" /moved ") != std::string::npos) {
      answer = "HTTP/1.1 302 Found\r\nLocation: /data.txt\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    } else {
      answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }
    // Comes last to override the answer chosen above: without the expected User-Agent header even
    // an existing page gives 400.
    if (rest.find("User-Agent: PlenorCAD") == std::string::npos) answer = "HTTP/1.1 400 No\r\n\r\n";
    LoopServer::sendtext(fd, answer);
  }
  std::string url(const std::string& path, const char* scheme = "http://") {
    return scheme + std::string("127.0.0.1:") + std::to_string(server_.port()) + path;
  }
  // As a member it is built before SetUp runs and destroyed after TearDown has freed the channel,
  // so its port is known throughout a test.
  LoopServer server_{serve};
};

TEST_F(UrlTest, AnAddressReadsLikeAFile) {
  // The scheme has to be recognised in upper case too; the other tests use lower case.
  ASSERT_EQ(open(url("/data.txt", "HTTP://"), true), "      ");
  EXPECT_EQ(chan_->open->kind, kDevHttp);
  char text[kChannelLineMax + 1];
  int16_t len = 0;
  readchannelline(chan_, text, &len);
  EXPECT_EQ(std::string(text, len), "line1");
  readchannelline(chan_, text, &len);
  EXPECT_EQ(std::string(text, len), "line2");
  EXPECT_EQ(close(), "      ");
  EXPECT_TRUE(testfileexists(url("/data.txt").c_str()));
  EXPECT_FALSE(testfileexists(url("/gone.txt").c_str()));
}

TEST_F(UrlTest, RewindingAnAddressReadsItAgainFromItsStart) {
  ASSERT_EQ(open(url("/data.txt"), true), "      ");
  char text[kChannelLineMax + 1];
  int16_t len = 0;
  readchannelline(chan_, text, &len);
  readchannelline(chan_, text, &len);
  // Both lines are used up by now, so reading line1 next shows that the content starts over.
  rewindchannel(chan_);
  EXPECT_EQ(chan_->open->errorstate, kChanOk);
  readchannelline(chan_, text, &len);
  EXPECT_EQ(std::string(text, len), "line1");
  EXPECT_EQ(close(), "      ");
}

TEST_F(UrlTest, OpenAddressesShareOneSession) {
  int32_t a = -1, b = -1, c = -1;
  ASSERT_EQ(openurl(url("/data.txt").c_str(), &a), 0);
  ASSERT_EQ(openurl(url("/data.txt").c_str(), &b), 0);
  EXPECT_EQ(openurlcount(), 2);
  // A missing page while others are open leaves the session alone.
  EXPECT_EQ(openurl(url("/missing").c_str(), &c), -ENOENT);
  // The handle keeps its starting value when the open fails.
  EXPECT_EQ(c, -1);
  EXPECT_TRUE(urlsessionopen());
  closeurl(a);
  EXPECT_TRUE(urlsessionopen());
  closeurl(b);
  EXPECT_FALSE(urlsessionopen());
  // With none open, a failed open closes the session again.
  EXPECT_EQ(openurl(url("/missing").c_str(), &c), -ENOENT);
  EXPECT_FALSE(urlsessionopen());
  // The channel level reports the same 404, which openurl returns as -ENOENT, with a code of its
  // own.
  EXPECT_EQ(open(url("/missing"), true), "UFANEX");
}

TEST_F(UrlTest, OnlyAnAnswerOfTwoHundredCounts) {
  int32_t h = -1;
  // The redirect's target would answer 200, so following it would show here as 0.
  EXPECT_EQ(openurl(url("/moved").c_str(), &h), -EACCES);  // a redirect is not followed
  EXPECT_EQ(openurlcount(), 0);
}

TEST_F(UrlTest, WritingAndRunningAddressesAreRefusedWithoutNetworkTraffic) {
  EXPECT_EQ(open(url("/data.txt"), false), "UIFACC");
  clearmsg();
  startexeclevel(1, url("/data.txt").c_str(), 0);
  EXPECT_EQ(code6(gwork->messagecode), "UIFURL");
  clearmsg();
  // The server has been there since the fixture was built, so a count of zero means both refusals
  // came before any connection was made.
  EXPECT_EQ(server_.connections(), 0);
}

}  // namespace

// Serial ports through a pseudo-terminal pair: the channel opens the
// terminal side named in the device table, the test reads its settings back
// and talks to it through the other side. (DTR and RTS cannot be seen on a
// pseudo-terminal.)
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "korvid/channels.h"
#include "korvid/devices.h"
#include "korvid/devtab.h"
#include "korvid/settings.h"
#include "korvid_fixture.h"

namespace {

std::string code6(const char* c) { return std::string(c, 6); }

class SerialTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    resetdevtab();
    oldlist_ = getsearchlist();
    setsearchlist(nullptr);
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slavepath_ = ptsname(master_);
    slave_ = ::open(slavepath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave_, 0);
    newdevice(&chan_);
  }
  void TearDown() override {
    freedevice(&chan_);
    ::close(slave_);
    ::close(master_);
    setsearchlist(oldlist_);
    resetdevtab();
    TempFolderTest::TearDown();
  }
  // A device table with the port under the name TTYA.
  void table(const std::string& params) {
    writefile("devtab", "bdef\ndname 1\ndfile 2\nhostname 3\ndata_link 4\nparameters 5\nedef\nTTYA " +
                            slavepath_ + " direct rs232 " + params + "\n");
    resetdevtab();
  }
  std::string open(bool read) {
    char code[6];
    assignchannel("TTYA", 0, chan_, code);
    openchannel(read, !read, false, false, chan_, code);
    return code6(code);
  }
  std::string close() {
    char code[6];
    closechannel(chan_, code);
    return code6(code);
  }
  termios settings() {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  int master_ = -1;
  int slave_ = -1;
  std::string slavepath_;
  zdevice* chan_ = nullptr;
  zsearchentry* oldlist_ = nullptr;
};

TEST(SerialSettings, ParameterWordsGiveTheLineSettings) {
  struct Case {
    const char* params;
    speed_t speed;
    tcflag_t size;
    tcflag_t parity;  // PARENB and PARODD bits
    tcflag_t stop;
  };
  const Case cases[] = {
      {"9600 cs8 parenb parodd cstopb", B9600, CS8, PARENB | PARODD, CSTOPB},
      {"9600 -cs8 cs7", B9600, CS7, 0, 0},
      {"9600 cs8 echo nosuchword parenb", B9600, CS8, PARENB, 0},  // even parity
      {"CS6 19200 -cstopb", B19200, CS6, 0, 0},                    // capitals too
      {"", B4800, CS5, 0, 0},  // no speed word: 4800
  };
  for (const Case& c : cases) {
    int16_t words[9] = {};
    parseserialparams(words, c.params);
    termios t{};
    t.c_cflag = CRTSCTS | PARODD;
    t.c_iflag = IXANY | ICRNL;
    ASSERT_TRUE(buildserialtermios(words, &t)) << c.params;
    EXPECT_EQ(cfgetospeed(&t), c.speed) << c.params;
    EXPECT_EQ(cfgetispeed(&t), c.speed) << c.params;
    EXPECT_EQ(t.c_cflag & CSIZE, c.size) << c.params;
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD), c.parity) << c.params;
    EXPECT_EQ(t.c_cflag & CSTOPB, c.stop) << c.params;
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u) << c.params;
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | ICRNL), 0u) << c.params;
  }
  int16_t words[9] = {};
  parseserialparams(words, "ixon ixoff ignpar inpck 600");
  termios t{};
  ASSERT_TRUE(buildserialtermios(words, &t));
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | INPCK), static_cast<tcflag_t>(IXON | IXOFF | INPCK));
  EXPECT_EQ(cfgetospeed(&t), B600);
}

// A pseudo-terminal keeps the speed, stop bits and flow control it is given
// (its character size and parity are its own).
TEST_F(SerialTest, TheDeviceTableSettingsReachThePort) {
  table("9600_cs8_cstopb_ixon");
  ASSERT_EQ(open(false), "      ");
  termios t = settings();
  EXPECT_EQ(cfgetospeed(&t), B9600);
  EXPECT_EQ(t.c_cflag & CSTOPB, static_cast<tcflag_t>(CSTOPB));
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON));
  EXPECT_EQ(close(), "      ");
  table("19200_-cstopb");
  ASSERT_EQ(open(false), "      ");
  t = settings();
  EXPECT_EQ(cfgetospeed(&t), B19200);
  EXPECT_EQ(t.c_cflag & CSTOPB, 0u);
  EXPECT_EQ(close(), "      ");
}

TEST_F(SerialTest, WithoutParametersTheStateStaysAndTheQueuesAreCleared) {
  termios t = settings();
  cfmakeraw(&t);
  cfsetospeed(&t, B1200);
  cfsetispeed(&t, B1200);
  t.c_cflag |= CSTOPB;
  ASSERT_EQ(tcsetattr(slave_, TCSANOW, &t), 0);
  ASSERT_EQ(::write(master_, "stale", 5), 5);
  table("");
  ASSERT_EQ(open(true), "      ");
  termios after = settings();
  EXPECT_EQ(cfgetospeed(&after), B1200);
  EXPECT_EQ(after.c_cflag & CSTOPB, static_cast<tcflag_t>(CSTOPB));
  int pending = -1;
  ioctl(slave_, FIONREAD, &pending);
  EXPECT_EQ(pending, 0);
  // What comes after the open is read, line by line.
  ASSERT_EQ(::write(master_, "HELLO\r\nNEXT\r\n", 13), 13);
  char text[kChannelLineMax + 1];
  int16_t len = 0;
  readchannelline(chan_, text, &len);
  EXPECT_EQ(std::string(text, len), "HELLO");
  readchannelline(chan_, text, &len);
  EXPECT_EQ(std::string(text, len), "NEXT");
  EXPECT_EQ(close(), "      ");
}

TEST_F(SerialTest, WrittenLinesReachThePort) {
  table("9600_cs8");
  ASSERT_EQ(open(false), "      ");
  writechannelline(chan_, "AB", 2);
  char buf[8] = {};
  ASSERT_EQ(::read(master_, buf, sizeof buf), 4);
  EXPECT_EQ(std::string(buf, 4), "AB\r\n");
  EXPECT_EQ(close(), "      ");
}

TEST(SerialWords, BaudWordsReplaceTheCodeAndMinusClears) {
  int16_t s[9] = {};
  parseserialparams(s, "9600 1200 cs8 -cs6 ixon -ixon ixoff");
  EXPECT_EQ(s[kSerialControl] & 0x1F, 10);  // the last speed word wins
  EXPECT_EQ(s[kSerialControl] & 0x60, 0x40);
  EXPECT_EQ(s[kSerialInput], 0x1000);
  parseserialparams(s, "-9600");  // a minus does nothing to a speed
  EXPECT_EQ(s[kSerialControl], 16);
  EXPECT_EQ(s[kSerialInput], 0);
}

}  // namespace

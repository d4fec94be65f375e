#include "korvid/channels.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "korvid/settings.h"
#include "tests/platform/base/headlesshost.h"
#include "korvid_fixture.h"

namespace {

std::string code6(const char* c) { return std::string(c, 6); }

class ChannelTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    oldlist_ = getsearchlist();
    setsearchlist(nullptr);
    newdevice(&chan_);
  }
  void TearDown() override {
    freedevice(&chan_);
    if (getsearchlist() != nullptr) freesearchentries(getsearchlist());
    setsearchlist(oldlist_);
    clearsettingoverrides();
    unsetenv("INTSEARCH");
    TempFolderTest::TearDown();
  }
  // Assigns and opens; the open's code.
  std::string open(const std::string& name, bool read, bool write, bool replace = false,
                   bool append = false) {
    char code[6];
    assignchannel(name.c_str(), 0, chan_, code);
    if (code6(code) != "      ") return code6(code);
    openchannel(read, write, replace, append, chan_, code);
    return code6(code);
  }
  std::string close() {
    char code[6];
    closechannel(chan_, code);
    return code6(code);
  }
  // Every line up to the end, with "!" and the channel's code after a line
  // that left one (other than the end of data).
  std::vector<std::string> readall() {
    std::vector<std::string> out;
    char text[kChannelLineMax + 1];
    while (!channeleof(chan_)) {
      int16_t len = -1;
      readchannelline(chan_, text, &len);
      if (channeleof(chan_) && len == 0) break;
      std::string line(text, len);
      EXPECT_EQ(std::strlen(text), static_cast<size_t>(len));
      if (channelstate(chan_) != kChanOk) line += "!" + code6(channelcode(chan_));
      out.push_back(line);
    }
    return out;
  }
  zdevice* chan_ = nullptr;
  zsearchentry* oldlist_ = nullptr;
};

TEST_F(ChannelTest, WrittenLinesReadBackWithOverflowAndEnd) {
  std::string longline(140, 'x');
  ASSERT_EQ(open("out.txt", false, true), "      ");
  for (const std::string& l : {std::string("AB"), std::string(), longline, std::string(132, 'y')})
    writechannelline(chan_, l.data(), static_cast<int16_t>(l.size()));
  // Each line reaches the file as soon as it ends.
  EXPECT_EQ(readfile("out.txt").substr(0, 6), "AB\r\n\r\n");
  writechannelbytes(chan_, "last", 4);
  EXPECT_EQ(close(), "      ");
  ASSERT_EQ(open("out.txt", true, false), "      ");
  EXPECT_EQ(readall(), (std::vector<std::string>{"AB", "", std::string(132, 'x') + "!OVRFLW",
                                                 std::string(8, 'x'), std::string(132, 'y'),
                                                 "last"}));
  EXPECT_TRUE(channeleof(chan_));
  EXPECT_EQ(close(), "      ");  // the end of data is no failure
}

TEST_F(ChannelTest, AllLineEndStylesReadAlike) {
  const char* files[] = {"A\r\nB\r\n\r\nC", "A\nB\n\nC\n", "A\n\rB\n\r\n\rC\n\r", "A\rB\r\rC\r"};
  for (const char* bytes : files) {
    writefile("in.txt", bytes);
    ASSERT_EQ(open("in.txt", true, false), "      ");
    EXPECT_EQ(readall(), (std::vector<std::string>{"A", "B", "", "C"})) << bytes;
    EXPECT_EQ(close(), "      ");
  }
}

// Lines of every length up to a few words, so that each line end falls at
// every place of a word, made of the bytes next to the line ends and of
// bytes that equal them but for the top bit.
TEST_F(ChannelTest, LineEndsAreFoundWhereverTheyFallInAWord) {
  const std::string filler = "\x09\x0B\x0C\x0E\x8A\x8D x";
  std::vector<std::string> lines;
  for (size_t n = 0; n <= 19; ++n) {
    std::string line;
    for (size_t i = 0; i < n; ++i) line += filler[(n + i) % filler.size()];
    lines.push_back(line);
  }
  for (const char* end : {"\r\n", "\n", "\r"}) {
    std::string bytes;
    for (const std::string& l : lines) bytes += l + end;
    writefile("in.txt", bytes);
    ASSERT_EQ(open("in.txt", true, false), "      ");
    EXPECT_EQ(readall(), lines) << int(end[0]) << " " << std::strlen(end);
    EXPECT_EQ(close(), "      ");
  }
}

TEST_F(ChannelTest, OpenFailuresAndTheRememberedFileName) {
  EXPECT_EQ(open("missing.txt", true, false), "UFANEX");
  char name[kChannelNameSize];
  EXPECT_STREQ(getmsgfilename(name), "missing.txt");
  EXPECT_EQ(chan_->open, nullptr);  // closed but still assigned: it can be retried
  writefile("missing.txt", "z");
  char code[6];
  openchannel(true, false, false, false, chan_, code);
  EXPECT_EQ(code6(code), "      ");
  openchannel(true, false, false, false, chan_, code);
  EXPECT_EQ(code6(code), "UFAOPN");
  EXPECT_EQ(close(), "      ");
  EXPECT_EQ(open("missing.txt", true, true), "UFAINV");
  EXPECT_EQ(open("missing.txt", false, false), "UFAINV");
  EXPECT_EQ(open("missing.txt", false, true), "UFAEXT");  // no replace, no append
  EXPECT_EQ(readfile("missing.txt"), "z");
  for (const char* terminal : {"STDOUT", "TTY"}) {
    assignchannel(terminal, 0, chan_, code);
    EXPECT_EQ(code6(code), "UIOSCR") << terminal;
  }
  assignchannel("SCREEN:", 0, chan_, code);
  EXPECT_EQ(code6(code), "UIOSCR");
  EXPECT_EQ(chan_->mode, 4);  // left as it was
  chan_->mode = 2;
  openchannel(false, true, false, false, chan_, code);
  EXPECT_EQ(code6(code), "UIOSCR");
  EXPECT_EQ(open("screen:", false, true), "      ");  // only the exact names are terminals
  EXPECT_EQ(close(), "      ");
}

// A file read and closed is read as it stands at its next opening, whatever
// happened to it in between; two files read in turn each read their own.
TEST_F(ChannelTest, AFileOpenedAgainReadsWhatItHoldsNow) {
  auto readonce = [&](const std::string& name) {
    EXPECT_EQ(open(name, true, false), "      ") << name;
    std::vector<std::string> lines = readall();
    EXPECT_EQ(close(), "      ");
    return lines;
  };
  using lines = std::vector<std::string>;
  writefile("in.txt", "A\n");
  writefile("other.txt", "O\n");
  EXPECT_EQ(readonce("in.txt"), lines{"A"});
  EXPECT_EQ(readonce("in.txt"), lines{"A"});
  writefile("in.txt", "B1\nB2\n");  // written over in place
  EXPECT_EQ(readonce("in.txt"), lines({"B1", "B2"}));
  writefile("new.txt", "C\n");
  std::filesystem::rename(dir_ + "/new.txt", dir_ + "/in.txt");  // another file put in its place
  EXPECT_EQ(readonce("in.txt"), lines{"C"});
  std::filesystem::remove(dir_ + "/in.txt");
  EXPECT_EQ(open("in.txt", true, false), "UFANEX");
  writefile("in.txt", "D\n");  // made anew
  EXPECT_EQ(readonce("in.txt"), lines{"D"});
  EXPECT_EQ(readonce("other.txt"), lines{"O"});
  EXPECT_EQ(readonce("in.txt"), lines{"D"});
  std::filesystem::permissions(dir_ + "/in.txt", std::filesystem::perms::none);
  if (::geteuid() != 0) {
    EXPECT_NE(open("in.txt", true, false), "      ");  // no longer readable
  }
}

// A small file read to its end may be read from memory at its next opening,
// while its status is unchanged: written over in place with as many bytes,
// or made anew, it is read again; positioning inside it reads its bytes.
TEST_F(ChannelTest, AnUnchangedFileReadFromMemoryStillFollowsItsChanges) {
  using lines = std::vector<std::string>;
  // Until the clock has passed the file's change time its bytes are never
  // taken from memory; the test waits for that so that they can be.
  auto settle = [&](const std::string& name) {
    struct stat sb {};
    ASSERT_EQ(::stat((dir_ + "/" + name).c_str(), &sb), 0);
    for (int i = 0; i < 2000; ++i) {
      struct timespec now {};
      ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
      if (now.tv_sec > sb.st_ctim.tv_sec || (now.tv_sec == sb.st_ctim.tv_sec && now.tv_nsec > sb.st_ctim.tv_nsec))
        return;
      ::usleep(1000);
    }
  };
  auto readonce = [&](const std::string& name) {
    EXPECT_EQ(open(name, true, false), "      ") << name;
    lines got = readall();
    EXPECT_EQ(close(), "      ");
    return got;
  };
  writefile("in.txt", "A1\nA2\n");
  settle("in.txt");
  for (int pass = 0; pass < 3; ++pass) EXPECT_EQ(readonce("in.txt"), lines({"A1", "A2"})) << pass;
  // Positioned while its bytes come from memory.
  ASSERT_EQ(open("in.txt", true, false), "      ");
  EXPECT_EQ(readall(), lines({"A1", "A2"}));
  EXPECT_EQ(seekchannel(chan_, 3), 0);
  EXPECT_EQ(readall(), lines{"A2"});
  rewindchannel(chan_);
  EXPECT_EQ(readall(), lines({"A1", "A2"}));
  EXPECT_EQ(close(), "      ");
  writefile("in.txt", "B1\nB2\n");  // in place, the same size
  EXPECT_EQ(readonce("in.txt"), lines({"B1", "B2"}));
  settle("in.txt");
  EXPECT_EQ(readonce("in.txt"), lines({"B1", "B2"}));
  EXPECT_EQ(readonce("in.txt"), lines({"B1", "B2"}));
  writefile("new.txt", "C1\nC2\n");
  std::filesystem::rename(dir_ + "/new.txt", dir_ + "/in.txt");
  EXPECT_EQ(readonce("in.txt"), lines({"C1", "C2"}));
  settle("in.txt");
  EXPECT_EQ(readonce("in.txt"), lines({"C1", "C2"}));
  EXPECT_EQ(readonce("in.txt"), lines({"C1", "C2"}));
  writefile("in.txt", "D1\nD2\nD3\n");  // grown
  EXPECT_EQ(readonce("in.txt"), lines({"D1", "D2", "D3"}));
}

TEST_F(ChannelTest, AppendAndReplace) {
  ASSERT_EQ(open("log.txt", false, true), "      ");
  writechannelline(chan_, "one", 3);
  close();
  ASSERT_EQ(open("log.txt", false, true, false, true), "      ");
  writechannelline(chan_, "two", 3);
  close();
  EXPECT_EQ(readfile("log.txt"), "one\r\ntwo\r\n");
  ASSERT_EQ(open("log.txt", false, true, true, false), "      ");
  writechannelline(chan_, "three", 5);
  close();
  EXPECT_EQ(readfile("log.txt"), "three\r\n");
}

TEST_F(ChannelTest, WindowsStylePathWithDriveDotsAndOtherCase) {
  std::filesystem::create_directory(dir_ + "/Sub");
  writefile("Sub/a.txt", "hello\r\n");
  std::string name = windir() + "\\SUB\\X\\..\\A.TXT";
  std::filesystem::create_directory(dir_ + "/Sub/x");
  ASSERT_EQ(open(name, true, false), "      ");
  EXPECT_EQ(readall(), std::vector<std::string>{"hello"});
  close();
  // A new file in a folder spelt in another case lands in that folder.
  ASSERT_EQ(open(windir() + "\\sub\\NEW.TXT", false, true), "      ");
  writechannelline(chan_, "n", 1);
  close();
  EXPECT_EQ(readfile("Sub/NEW.TXT"), "n\r\n");
}

TEST_F(ChannelTest, LibraryFilesAreReadButNeverWrittenOver) {
  std::filesystem::create_directory(dir_ + "/lib");
  writefile("lib/data.txt", "library\r\n");
  setenv("INTSEARCH", (windir() + "\\lib").c_str(), 1);
  buildsearchlist();
  ASSERT_EQ(open("data.txt", true, false), "      ");
  EXPECT_EQ(readall(), std::vector<std::string>{"library"});
  close();
  ASSERT_EQ(open("data.txt", false, true), "      ");
  writechannelline(chan_, "mine", 4);
  close();
  EXPECT_EQ(readfile("data.txt"), "mine\r\n");
  EXPECT_EQ(readfile("lib/data.txt"), "library\r\n");
}

TEST_F(ChannelTest, LogicalNameGoesThroughTheSettings) {
  writefile("messages.txt", "ABCDEF Some text\r\n");
  setsettingoverride("QBTESTFILE", (windir() + "\\messages.txt").c_str());
  ASSERT_EQ(open("QBTESTFILE", true, false), "      ");
  EXPECT_EQ(readall(), std::vector<std::string>{"ABCDEF Some text"});
  close();
  clearsettingoverrides();
  EXPECT_EQ(open("QBTESTFILE", true, false), "UFANEX");
}

TEST_F(ChannelTest, SeekCharactersAndFirstFailureAtClose) {
  writefile("abc.txt", "0123456789ABCDEF");
  ASSERT_EQ(open("abc.txt", true, false), "      ");
  char c;
  EXPECT_EQ(readchannelchar(chan_, &c), '0');
  EXPECT_EQ(seekchannel(chan_, 10), 0);
  EXPECT_EQ(channelposition(chan_), 10);
  EXPECT_EQ(readchannelchar(chan_, &c), 'A');
  rewindchannel(chan_);
  EXPECT_EQ(readchannelchar(chan_, &c), '0');
  setchannelerror(-16, chan_);  // a device failure earlier in the channel's life
  EXPECT_EQ(readchannelchar(chan_, &c), 0);  // nothing is delivered after it
  EXPECT_TRUE(channeleof(chan_));
  EXPECT_EQ(close(), "UPLINI");
}

TEST_F(ChannelTest, StatusCodes) {
  struct Case { int status; const char* code; } cases[] = {
      {-2, "UFANEX"},  {-13, "UIFACC"},  {-17, "UFAEXT"}, {-28, "UIFSPA"}, {-6, "UPLINI"},
      {-300, "UIFEOF"}, {-308, "OVRFLW"}, {-310, "TIMOUT"}, {-312, "UIO312"},
      {-10061, "UIO061"}, {-19, "UPLINI"}, {0, "      "}};
  for (const Case& k : cases) {
    char code[6];
    errnotocode(k.status, code, "f.txt");
    EXPECT_EQ(code6(code), k.code) << k.status;
  }
}

TEST_F(ChannelTest, NamesAndFileHelpers) {
  for (const char* n : {"a.txt", "", ".\\a", "a\\b"}) EXPECT_TRUE(isbarefilename(n)) << n;
  for (const char* n : {"http://x", "\\a", "/a", "C:a", "*a", "=a", "@a", "[a", "^a", ":a"})
    EXPECT_FALSE(isbarefilename(n)) << n;
  char out[kChannelNameSize];
  makefilepath("A", "b", out);
  EXPECT_STREQ(out, "A\\b");
  makefilepath("A\\", "b", out);
  EXPECT_STREQ(out, "A\\b");
  basename("C:\\dir]x/y:z.txt", out);
  EXPECT_STREQ(out, "z.txt");
  char p[] = "a//b/c\\/d";
  EXPECT_STREQ(normalizepath(p), "a\\/b\\c\\\\d");
  char q[] = "//x\\y", r[] = "xyz";
  EXPECT_STREQ(normalizepath(q), "\\/x\\y");
  EXPECT_STREQ(normalizepath(r), "xyz");
  makefilename("x", 2, out);
  EXPECT_STREQ(out, "x.TMP");
  makefilename("x", 3, out);
  EXPECT_STREQ(out, "x.I");
  char field[19], code[6];
  padname("ABC", field, code);
  EXPECT_EQ(std::string(field, 19), "ABC" + std::string(16, ' '));
  EXPECT_EQ(code6(code), "      ");
  padname("ABCDEFGHIJKLMNOPQRSTU", field, code);
  EXPECT_EQ(code6(code), "UIFLNG");
  trimname(field, out);
  EXPECT_STREQ(out, "ABCDEFGHIJKLMNOPQRS");
  writefile("e.txt", "");
  EXPECT_TRUE(testfileexists("e.txt"));
  EXPECT_FALSE(testfileexists("f.txt"));
  renamefile("e.txt", "f.txt", code);
  EXPECT_EQ(code6(code), "      ");
  deletefile("f.txt", code);
  EXPECT_EQ(code6(code), "      ");
  deletefile("f.txt", code);
  EXPECT_EQ(code6(code), "UFANEX");
  EXPECT_STREQ(getmsgfilename(out), "f.txt");
}

int cbread(int32_t, int32_t, char* buffer, int count);
int cbwrite(int32_t, int32_t, const char* bytes, int count);
int cbseek(int32_t, int32_t, int32_t position, int);
std::string cbdata;
size_t cbpos = 0;
int cbread(int32_t, int32_t, char* buffer, int count) {
  int n = static_cast<int>(std::min<size_t>(count, cbdata.size() - cbpos));
  std::memcpy(buffer, cbdata.data() + cbpos, n);
  cbpos += n;
  return n;
}
int cbwrite(int32_t, int32_t, const char* bytes, int count) {
  cbdata.append(bytes, count);
  return count;
}
int cbseek(int32_t, int32_t, int32_t position, int) {
  cbpos = position;
  return 0;
}

TEST_F(ChannelTest, CallbackChannelWritesAndReadsThroughTheTable) {
  static const zfileiofns_tag table{cbread, cbwrite, cbseek};
  cbdata.clear();
  assigncallbackchannel(1, chan_, &table);
  char code[6];
  openchannel(false, true, false, false, chan_, code);
  EXPECT_EQ(code6(code), "      ");
  writechannelline(chan_, "cb", 2);
  closechannel(chan_, code);
  EXPECT_EQ(cbdata, "cb\r\n");
  assigncallbackchannel(1, chan_, &table);
  openchannel(true, false, false, false, chan_, code);
  EXPECT_EQ(readall(), std::vector<std::string>{"cb"});
  closechannel(chan_, code);
  EXPECT_EQ(cbpos, 0u);  // positioned back to the start
}

}  // namespace

namespace {

// Lines of 1 to 140 characters (some over the limit, one at it) with every
// line-end style, long enough to cross several buffer refills.
std::string mixedlines(std::vector<std::string>* expected) {
  const char* ends[] = {"\r\n", "\n", "\r", "\n\r"};
  std::string bytes;
  for (int i = 0; i < 120; ++i) {
    int len = i == 7 ? kChannelLineMax : (i * 37) % 140 + 1;
    std::string line(static_cast<size_t>(len), static_cast<char>('a' + i % 26));
    bytes += line + ends[i % 4];
    if (len > kChannelLineMax) {
      expected->push_back(line.substr(0, kChannelLineMax) + "!OVRFLW");
      expected->push_back(line.substr(kChannelLineMax));
    } else {
      expected->push_back(line);
    }
  }
  return bytes;
}

// A write the device refuses is told to the user as it happens, not only as
// the channel's code.
TEST_F(ChannelTest, AFailedFlushShowsTheWriteFailure) {
  qb::HeadlessHost host;
  qb::setwindowhost(&host);
  ASSERT_EQ(open("/dev/full", false, true, true), "      ");
  writechannelline(chan_, "one", 3);
  close();
  qb::setwindowhost(nullptr);
  ASSERT_FALSE(host.boxes().empty());
  EXPECT_EQ(host.boxes()[0].text.rfind("File write failed.  Abort from this operation.", 0), 0u)
      << host.boxes()[0].text;
  EXPECT_EQ(host.boxes()[0].caption, "PlenorCAD Message");
}

}  // namespace

TEST_F(ChannelTest, LinesAcrossBufferRefillsKeepLimitsAndLineEnds) {
  std::vector<std::string> expected;
  std::string bytes = mixedlines(&expected);
  // A CR LF pair split by a refill: the LF must not read as an empty line.
  std::string split(kChannelBufferSize - 1, 'q');
  split[kChannelLineMax] = '\n';  // the first line ends well before the pair
  std::string tail = split + "\r\nZ\n";
  for (const std::string& content : {bytes, tail}) {
    writefile("mixed.txt", content);
    ASSERT_EQ(open("mixed.txt", true, false), "      ");
    std::vector<std::string> want = expected;
    if (content == tail) {
      // A line at the limit, then 890 'q's read in pieces of 132, the pair
      // ending the last piece.
      want = {std::string(kChannelLineMax, 'q')};
      int rest = kChannelBufferSize - 2 - kChannelLineMax;
      while (rest > kChannelLineMax) {
        want.push_back(std::string(kChannelLineMax, 'q') + "!OVRFLW");
        rest -= kChannelLineMax;
      }
      want.push_back(std::string(static_cast<size_t>(rest), 'q'));
      want.push_back("Z");
    }
    EXPECT_EQ(readall(), want);
    EXPECT_EQ(close(), "      ");
  }
}

TEST_F(ChannelTest, NearSeekReturnsToRememberedLineStarts) {
  std::vector<std::string> expected;
  writefile("near.txt", mixedlines(&expected));
  ASSERT_EQ(open("near.txt", true, false), "      ");
  uint64_t before[4] = {};
  ASSERT_TRUE(channelfilestamp(chan_, before));
  // Where each line starts: after the end test has taken the second half of
  // the previous line end.
  std::vector<int32_t> starts;
  std::vector<std::string> lines;
  char text[kChannelLineMax + 1];
  while (!channeleof(chan_)) {
    starts.push_back(channelposition(chan_));
    int16_t len = 0;
    readchannelline(chan_, text, &len);
    lines.emplace_back(text, len);
  }
  ASSERT_EQ(lines.size(), expected.size());
  // Back into the last buffer (no read), then far back (a real seek), then
  // forward again; each time the line read is the one that started there.
  size_t picks[] = {lines.size() - 1, lines.size() - 3, 1, 0, 60, 2};
  for (size_t k : picks) {
    ASSERT_EQ(seekchannelnear(chan_, starts[k]), 0) << k;
    EXPECT_FALSE(channeleof(chan_));
    EXPECT_EQ(channelposition(chan_), starts[k]);
    int16_t len = 0;
    readchannelline(chan_, text, &len);
    EXPECT_EQ(std::string(text, len), lines[k]) << k;
    if (channelstate(chan_) == kChanOverflow) readchannelline(chan_, text, &len);
  }
  uint64_t same[4] = {};
  ASSERT_TRUE(channelfilestamp(chan_, same));
  EXPECT_EQ(std::memcmp(before, same, sizeof same), 0);
  EXPECT_EQ(close(), "      ");
  // A file changed on disk no longer carries the same stamp.
  writefile("near.txt", "changed\r\n");
  ASSERT_EQ(open("near.txt", true, false), "      ");
  ASSERT_TRUE(channelfilestamp(chan_, same));
  EXPECT_NE(std::memcmp(before, same, sizeof same), 0);
  EXPECT_EQ(close(), "      ");
  EXPECT_FALSE(channelfilestamp(chan_, same)) << "closed";
}

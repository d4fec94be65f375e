// Design-data files: the scan into a record variable and into the front
// end's list, plain and encoded. Encoded lines are made here by the inverse
// of the codec, so that the decoder is checked against the tables it uses.
#include "core/ws/ddesfile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "korvid/context.h"

namespace {

namespace fs = std::filesystem;

// Five characters whose number is the sum of the weights of the word's bits.
std::string encodeword(uint32_t word, int mode) {
  uint32_t n = 0;
  for (int bit = 0; bit < 30; ++bit)
    if ((word >> bit) & 1u) n += ddesweights[mode][bit];
  std::string group(5, ' ');
  for (int i = 4; i >= 0; --i) {
    group[static_cast<size_t>(i)] = static_cast<char>(n % 95u + 32u);
    n /= 95u;
  }
  return group;
}

uint32_t printableword(const std::string& four) {
  uint32_t w = 0;
  for (char c : four) w = w * 95u + static_cast<uint32_t>(c - 32);
  return w;
}

uint32_t numericword(const std::string& eight) {
  uint32_t w = 0;
  for (char c : eight) w = w * 13u + static_cast<uint32_t>(std::string(ddessymbols).find(c));
  return w;
}

// The encoded form of a text on a line: numeric groups after the first
// seven characters when the rest uses only the numeric symbols.
std::string encodeline(const std::string& text, int linenumber) {
  const int mode = linenumber % 8;
  std::string t = text;
  while (t.size() < 7) t.push_back(' ');
  std::string rest = t.substr(7);
  const bool numeric = rest.find_first_not_of(ddessymbols) == std::string::npos;
  std::string out = encodeword(printableword(std::string(numeric ? "0" : "1") + t.substr(0, 3)), mode);
  out += encodeword(printableword(t.substr(3, 4)), mode);
  const size_t size = numeric ? 8 : 4;
  while (rest.size() % size != 0) rest.push_back(' ');
  for (size_t i = 0; i < rest.size(); i += size) {
    const std::string part = rest.substr(i, size);
    out += encodeword(numeric ? numericword(part) : printableword(part), mode);
  }
  return out;
}

std::string trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

class DdesFile : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = getcurdoc();
    iinitdoc_impl(&doc_);
    doc_.loaded = 1;
    setcurdoc(&doc_);
    clearmsg();
    dir_ = fs::path(::testing::TempDir()) / ("ddes_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    clearmsg();
    setcurdoc(saved_);
    freedoc(&doc_);
    fs::remove_all(dir_);
  }
  std::string write(const std::vector<std::string>& lines) {
    const std::string p = (dir_ / "D.DAT").string();
    std::ofstream f(p, std::ios::binary);
    for (const std::string& l : lines) f << l << "\r\n";
    return p;
  }
  // Scans into the record "X." and returns the code.
  std::string scan(const std::string& file) {
    clearmsg();
    zvarpath rec{};
    setcurdoc(&doc_);
    // The record name through the store's own parser.
    definevarbyname(&doc_, "X.");
    recordname(&rec);
    scanddesfile(&doc_, file.c_str(), nullptr, &rec, nullptr);
    const std::string code = msgok() ? "      " : std::string(gwork->messagecode, 6);
    clearmsg();
    return code;
  }
  float real(const char* name) {
    float v = -1;
    EXPECT_EQ(getrealvarbyname(&doc_, name, &v), 1) << name;
    return v;
  }
  std::string text(const char* name) {
    char buf[4097] = {0};
    EXPECT_EQ(gettextvarbyname(&doc_, name, buf, 4096), 1) << name;
    return buf;
  }
  static void recordname(zvarpath* rec) {
    // "X." is one packed part: X is letter 24, "." is 38 in the last place.
    rec->count = 1;
    rec->relative = 0;
    rec->kind = VARKIND_RECORD;
    rec->parts[0] = -((((24 * 37) * 37) * 37 * 37) * 39 + 38);
  }

  zdoc_tag doc_{};
  zdoc_tag* saved_ = nullptr;
  fs::path dir_;
};

TEST_F(DdesFile, PlainFileGivesDesignsNamesAndComments) {
  const std::string f =
      write({"DESIGN DATA", "M", "*", "BOX1 a b", "\\SIZE 10", "\\DATA 1 2 3", "*", "BOX2", "\\DATA 4"});
  ASSERT_EQ(scan(f), "      ");
  EXPECT_EQ(real("X.N1UPS"), 2.0f);
  EXPECT_EQ(real("X.PLENOR"), 1.0f);
  EXPECT_EQ(text("X.F1.NAM$"), "BOX1");
  EXPECT_EQ(real("X.F1.NC"), 0.0f);
  EXPECT_EQ(text("X.F2.NAM$"), "BOX2");
  EXPECT_EQ(real("X.F2.NC"), 1.0f);
  EXPECT_EQ(text("X.F2.C1$"), "\\SIZE 10");
}

TEST_F(DdesFile, UnitLineLongLinesAndCommentLimit) {
  EXPECT_EQ(scan(write({"H", "Q"})), "DDNOUN");
  // The record stays, empty.
  EXPECT_EQ(getrecvarbyname(&doc_, "X.") != nullptr || varexists(&doc_, "X."), true);
  EXPECT_FALSE(varexists(&doc_, "X.N1UPS"));

  const std::string longname(300, 'L');
  std::vector<std::string> lines = {"H", "N", "*", longname + " rest"};
  for (int i = 1; i <= 150; ++i) lines.push_back("\\C" + std::to_string(i));
  lines.push_back("*");
  lines.push_back("NEXT");
  ASSERT_EQ(scan(write(lines)), "      ");
  EXPECT_EQ(real("X.PLENOR"), 25.4f);
  EXPECT_EQ(text("X.F1.NAM$"), longname);
  // The first hundred comment lines are kept and counted exactly.
  EXPECT_EQ(real("X.F2.NC"), 100.0f);
  EXPECT_EQ(text("X.F2.C1$"), "\\C1");
  EXPECT_EQ(text("X.F2.C100$"), "\\C100");
}

TEST_F(DdesFile, CodecModesFollowTheLineNumber) {
  const std::string plain = "BOX7 width 250.5 -12";
  for (int n : {2, 10, 3, 7}) {
    const std::string enc = encodeline(plain, n);
    EXPECT_EQ(trimmed(decodeddesline(enc.data(), static_cast<int>(enc.size()), n)), plain) << n;
  }
  // Lines 2 and 10 share their mode; line 3 reads them otherwise.
  const std::string two = encodeline(plain, 2);
  EXPECT_EQ(encodeline(plain, 10), two);
  EXPECT_NE(trimmed(decodeddesline(two.data(), static_cast<int>(two.size()), 3)), plain);
  // A numeric tail is carried in the 13-symbol groups.
  const std::string digits = "ABCDEFG12.5 -3 0.25";
  const std::string enc = encodeline(digits, 5);
  EXPECT_EQ(trimmed(decodeddesline(enc.data(), static_cast<int>(enc.size()), 5)), digits);
  // The header is only cleaned: tabs become blanks, accented capitals keep
  // their plain letter, a lone accent mark has no place in the font encoding
  // and stays as its '*', and a control character goes.
  EXPECT_EQ(decodeddesline("PLENOR\tX", 8, 1), "PLENOR X");
  EXPECT_EQ(decodeddesline("\xC8\xCE\xCA\xCF\xB4!\x01", 7, 1), "EIEI*!");
}

TEST_F(DdesFile, EncodedFileThroughTheFrontEndList) {
  // Empty lines count for the line numbers.
  std::vector<std::string> lines = {"PLENOR 3.0"};
  const std::vector<std::string> body = {"M", "*", "TRAY", "", "\\SIZE 20", "*", "LID x"};
  for (const std::string& b : body) {
    const int n = static_cast<int>(lines.size()) + 1;
    lines.push_back(b.empty() ? b : encodeline(b, n));
  }
  zddesinfo* info = iddesgetfileinfo_impl(write(lines).c_str(), 0);
  ASSERT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  EXPECT_EQ(info->count, 2);
  EXPECT_EQ(info->unitscale, 1.0f);
  ASSERT_NE(info->designs, nullptr);
  EXPECT_EQ(trimmed(info->designs->name), "TRAY");
  EXPECT_EQ(info->designs->comments, nullptr);
  ASSERT_NE(info->designs->next, nullptr);
  EXPECT_EQ(trimmed(info->designs->next->name), "LID x");
  ASSERT_NE(info->designs->next->comments, nullptr);
  EXPECT_EQ(trimmed(info->designs->next->comments->text), "\\SIZE 20");
  // A missing file leaves the channel layer's code and an empty list.
  info = iddesgetfileinfo_impl((dir_ / "NONE.DAT").string().c_str(), 0);
  EXPECT_TRUE(msgis("UFANEX"));
  EXPECT_EQ(info->designs, nullptr);
  clearmsg();
}

TEST_F(DdesFile, FileTheFrontEndOpened) {
  const std::string path = write({"H", "N", "*", "TRAY", "\\SIZE 20", "*", "LID"});
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // The name is not used when a handle is given.
  zddesinfo* info = iddesgetfileinfo_impl("NOT THERE", fd);
  ASSERT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  EXPECT_EQ(info->count, 2);
  EXPECT_EQ(info->unitscale, 25.4f);
  ASSERT_NE(info->designs, nullptr);
  EXPECT_EQ(trimmed(info->designs->name), "TRAY");
  // The caller's file stays open.
  EXPECT_NE(::fcntl(fd, F_GETFD), -1);
  ::close(fd);
  // A handle that is no open file.
  info = iddesgetfileinfo_impl(path.c_str(), fd);
  EXPECT_TRUE(msgis("UFANEX"));
  EXPECT_EQ(info->designs, nullptr);
  clearmsg();
}

TEST_F(DdesFile, RandomAndCutFilesScanWithoutHarm) {
  std::mt19937 rng(36);
  std::vector<std::string> good = {"PLENOR", encodeline("M", 2), encodeline("*", 3), encodeline("A B", 4)};
  for (int round = 0; round < 200; ++round) {
    std::string bytes;
    if (round % 2 == 0) {
      const size_t n = rng() % 600;
      for (size_t i = 0; i < n; ++i) bytes.push_back(static_cast<char>(rng() % 128));
    } else {
      for (const std::string& l : good) bytes += l + "\n";
      bytes.resize(rng() % (bytes.size() + 1));
    }
    const std::string p = (dir_ / "R.DAT").string();
    std::ofstream(p, std::ios::binary) << bytes;
    zddesinfo* info = iddesgetfileinfo_impl(p.c_str(), 0);
    int listed = 0;
    for (zddesentry* e = info->designs; e != nullptr; e = e->next) ++listed;
    EXPECT_EQ(listed, msgok() ? info->count : listed);
    clearmsg();
  }
  freeddesinfo(iddesgetfileinfo_impl((dir_ / "NONE.DAT").string().c_str(), 0));
  clearmsg();
}

}  // namespace

// Every message code the sources raise must have a text in the message file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include "buildpaths.h"

namespace {

namespace fs = std::filesystem;

std::string readall(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Six-character literals handed to setmsg/setmsgat, and literal codes copied
// into the message code with memcpy.
std::set<std::string> codesraised() {
  static const std::regex call(R"re(\bsetmsg(?:at)?\s*\(\s*"([A-Z0-9!]{6})")re");
  static const std::regex copy(R"re(memcpy\s*\([^;]*messagecode[^;]*"([A-Z0-9]{6})")re");
  std::set<std::string> codes;
  for (const char* top : {"core", "korvid", "plot", "iface", "platform"}) {
    fs::path dir = fs::path(QB_SOURCE_DIR) / top;
    if (!fs::exists(dir)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      if (!entry.is_regular_file()) continue;
      std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      std::string text = readall(entry.path());
      for (const std::regex* re : {&call, &copy}) {
        for (std::sregex_iterator it(text.begin(), text.end(), *re), end; it != end; ++it)
          codes.insert((*it)[1].str());
      }
    }
  }
  return codes;
}

// The number of double-byte characters of code page 936 in the text; -1
// when a lead byte has no trail byte of its own.
int gbkcharacters(const std::string& s) {
  int count = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x81 || b == 0xFF) continue;
    const auto t = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
    if (t < 0x40 || t == 0x7F || t == 0xFF) return -1;
    ++count;
    ++i;
  }
  return count;
}

std::set<std::string> codesinfile() {
  std::set<std::string> codes;
  std::ifstream in(fs::path(QB_DATA_DIR) / "messages.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() >= 6) codes.insert(line.substr(0, 6));
  }
  return codes;
}

TEST(MessageCodes, EveryRaisedCodeHasAText) {
  std::set<std::string> raised = codesraised();
  ASSERT_FALSE(raised.empty());
  std::set<std::string> known = codesinfile();
  std::string missing;
  for (const std::string& code : raised) {
    // Process-variable codes are one family: "PV" and four letters of the
    // variable's name, with one line for them all.
    if (code.rfind("PV", 0) == 0) {
      if (known.count("PVXXXX") == 0) missing += " " + code + "(no PVXXXX line)";
      continue;
    }
    if (known.count(code) == 0) missing += " " + code;
  }
  EXPECT_TRUE(missing.empty()) << "codes without a line in data/messages.txt:" << missing;
}

TEST(MessageCodes, MessageFileLinesAreWellFormed) {
  std::ifstream in(fs::path(QB_DATA_DIR) / "messages.txt");
  ASSERT_TRUE(in.good());
  static const std::regex form(R"(^[A-Z0-9!-]{6} .{0,125}$)");
  std::string line;
  int number = 0;
  std::set<std::string> seen;
  while (std::getline(in, line)) {
    ++number;
    EXPECT_TRUE(std::regex_match(line, form)) << "line " << number << ": " << line;
    // The texts are shown as the program's own: Simplified Chinese, in the
    // code page the core keeps its texts in (a file saved as UTF-8 breaks
    // the pairs of lead and trail bytes).
    const std::string text = line.size() > 7 ? line.substr(7) : std::string();
    EXPECT_GT(gbkcharacters(text), 0) << "line " << number << " is not Chinese text in code page 936: " << line;
    // The lookup takes the first line of a code: a second one is never shown.
    EXPECT_TRUE(seen.insert(line.substr(0, 6)).second) << "line " << number << " repeats its code: " << line;
  }
}

}  // namespace

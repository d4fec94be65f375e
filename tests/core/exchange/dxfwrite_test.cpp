// The R12 text writer's TEXT value: carets get their blank, double-byte
// characters whose trail byte reads as a caret stay as they are, and the
// value is cut at 4095 bytes on a character's edge.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "core/exchange/dxfwrite.h"

namespace {

// The value of the TEXT's group 1.
std::string writtentext(const std::string& text) {
  const std::string file =
      (std::filesystem::temp_directory_path() / ("qb_dxftext_" + std::to_string(::getpid()) + ".dxf")).string();
  std::unique_ptr<zexporttunerecord> r(newexporttunerecord(4));
  {
    CWriteDxfDwg w(false, "DXF", false, file.c_str(), nullptr);
    EXPECT_TRUE(w.ok());
    w.text(r.get(), text.c_str(), 3, "1", "2", 2.5, "0");
    EXPECT_TRUE(w.close());
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::remove(file.c_str());
  const std::string t = ss.str();
  const std::string head = "  1\r\n";
  const size_t at = t.find(head);
  if (at == std::string::npos) return "?";
  const size_t from = at + head.size();
  return t.substr(from, t.find("\r\n", from) - from);
}

}  // namespace

TEST(DxfTextWriter, CaretsLineBreaksAndTheLengthLimit) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"x^2", "x^ 2"},
      {"\xB0\x5E" "a", "\xB0\x5E" "a"},  // the trail byte 0x5E is no caret
      {"\xB0\x5E^b", "\xB0\x5E^ b"},
      {"a\r\nb", "ab"},
      {std::string(4094, 'a') + "\xB0\xA1", std::string(4094, 'a')},
      {std::string(4094, 'a') + "^", std::string(4094, 'a') + "^"},
      {std::string(5000, 'c'), std::string(4095, 'c')},
  };
  for (const auto& c : cases) EXPECT_EQ(writtentext(c.in), c.out) << c.in.substr(0, 20);
}

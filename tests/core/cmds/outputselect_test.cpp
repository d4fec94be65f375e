// The font an export picks by name among the loaded fonts.
#include <gtest/gtest.h>

#include "core/cmds/outputselect.h"
#include "core/lang/message.h"
#include "core/style/fonts.h"
#include "tests/core/style/strokefontfile.h"

namespace {

// Loads two stroke fonts and checks the lookup against them: name and file stem match regardless
// of case, an empty or null name gives plenor, and an unknown name falls back to the head of the
// loaded list.
TEST(FindFontName, ByNameOrFileStemWithoutRegardToCase) {
  zfont* plenor = loadfontrecord(writestrokefont("PLENOR1", {{"FSIZE", 36}}).c_str(), "");
  zfont* other = loadfontrecord(writestrokefont("OTHER", {{"FSIZE", 36}}).c_str(), "");
  ASSERT_NE(plenor, nullptr);
  ASSERT_NE(other, nullptr);
  struct {
    const char* name;
    zfont* expected;
  } cases[] = {
      {"plenor1", plenor},         {"", plenor},         {nullptr, plenor},
      {"Other", other},            {other->name, other},
      {"no such font", loadedfontlist()},
  };
  // A null name must not reach the stream as a char pointer.
  for (const auto& c : cases) EXPECT_EQ(findfontname(c.name), c.expected) << (c.name ? c.name : "(none)");
  clearmsg();
}

}  // namespace

// Unique names for new layers.
#include "ui/props/layernames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/kmapp.h"
#include "core/mfg/loops.h"

namespace {

// Builds a zeroed table on the heap and files the given names from slot 1 on, so slot 0 stays
// blank and the main design's name is not in the table. strncpy stops one byte short of the slot,
// which leaves the zero from memset as terminator.
std::unique_ptr<zoverlayuse> layers(const std::vector<std::string>& names) {
  auto t = std::make_unique<zoverlayuse>();
  std::memset(t.get(), 0, sizeof *t);
  t->count = static_cast<int>(names.size());
  for (size_t i = 0; i < names.size(); ++i)
    std::strncpy(t->names[i + 1], names[i].c_str(), kOverlayNameSize - 1);
  return t;
}

// The new number is one above the highest in use: "Print" beside "Print (9)" gives "Print (10)".
// The main design's name counts as taken even with an empty table. The limit is 130 characters
// with the suffix: 126 + 4 fits, 127 + 4 is refused and the typed name is left as it was.
TEST(LayerNames, TakenNamesGetTheNextNumber) {
  CKMApp app;
  const struct {
    std::vector<std::string> existing;
    std::string typed;
    bool ok;
    std::string result;
  } cases[] = {
      {{}, "Print", true, "Print"},
      {{"Print"}, "Print", true, "Print (2)"},
      {{"Print", "Print (2)"}, "Print", true, "Print (3)"},
      {{"Print", "Print (2)"}, "Print (2)", true, "Print (3)"},
      {{"Print", "Print (2)"}, "Print (7)", true, "Print (7)"},
      {{"Print"}, "  Print  ", true, "Print (2)"},
      {{"A B"}, " A   B ", true, "A B (2)"},
      {{"Print", "Print (x0)"}, "Print", true, "Print (2)"},
      {{}, "主设计", true, "主设计 (2)"},
      {{"Print (9)", "Print"}, "Print", true, "Print (10)"},
      {{std::string(127, 'P')}, std::string(127, 'P'), false, std::string(127, 'P')},
      {{}, std::string(131, 'P'), false, std::string(131, 'P')},
      {{}, std::string(130, 'P'), true, std::string(130, 'P')},
      {{std::string(126, 'P')}, std::string(126, 'P'), true, std::string(126, 'P') + " (2)"},
  };
  for (const auto& c : cases) {
    auto table = layers(c.existing);
    std::string name = c.typed;
    EXPECT_EQ(MakeUniqueLayerName(*table, name), c.ok) << c.typed;
    EXPECT_EQ(name, c.result) << c.typed;
  }
}

TEST(LayerNames, LongNumbersDoNotOverflow) {
  CKMApp app;
  const std::string digits(100, '9');
  // One hundred nines exceed 64-bit integers, yet adding one must carry through to a 1 and one
  // hundred zeros.
  auto table = layers({"P", "P (" + digits + ")"});
  std::string name = "P";
  ASSERT_TRUE(MakeUniqueLayerName(*table, name));
  EXPECT_EQ(name, "P (1" + std::string(100, '0') + ")");
  // A damaged count reads no more than the slots.
  table->count = 100000;
  name = "Q";
  EXPECT_TRUE(MakeUniqueLayerName(*table, name));
  EXPECT_EQ(name, "Q");
}

}  // namespace

// Entry points whose work has not come yet say so and answer with their
// failure values rather than made-up figures.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/lang/message.h"
#include "core/mfg/sheetestimating.h"
#include "core/model/doc.h"
#include "core/model/work.h"

namespace {

TEST(SheetEstimating, EntryPointsAnswerNotImplemented) {
  zdoc_tag doc{};
  initdoc(&doc);
  struct {
    const char* what;
    std::function<int()> call;
    int expected;
  } cases[] = {
      {"specify nest", [&] { return iILspecifynest(&doc, nullptr, nullptr, nullptr); }, 0},
  };
  for (const auto& c : cases) {
    clearmsg();
    EXPECT_EQ(c.call(), c.expected) << c.what;
    EXPECT_EQ(std::string(gwork->messagecode, 6), "NOTIMP") << c.what;
  }
  clearmsg();
  freedoc(&doc);
}

}  // namespace

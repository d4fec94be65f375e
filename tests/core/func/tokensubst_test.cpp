// Token values written into a report expression.
#include "core/func/tokensubst.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string substitute(const std::string& text, std::initializer_list<std::pair<const char*, int>> values) {
  zexprtoken tokens[kExprTokenCount] = {};
  const int n = ifindtokensinexpr(text.c_str(), tokens);
  for (int i = 0; i < n; ++i)
    for (const auto& v : values)
      if (std::string(tokens[i].name) == v.first) tokens[i].value = v.second;
  char out[kTokenSubstOut];
  SubstituteTokenValues(text.c_str(), n, tokens, out);
  return out;
}

TEST(SubstituteTokenValues, ValuesGoIntoTheTokensPlaces) {
  zexprtoken probe[kExprTokenCount] = {};
  ASSERT_GE(ifindtokensinexpr("costcenter", probe), 1);
  const std::string name = probe[0].name;
  EXPECT_EQ(substitute("CC(" + name + ")", {{name.c_str(), 7}}), "CC(7)");
  EXPECT_EQ(substitute("L*2", {}), "L*2");
  // A repeated token takes its value at every use, beside other tokens.
  EXPECT_EQ(substitute("inknumber+inknumber", {{"inknumber", 2}}), "2+2");
  EXPECT_EQ(substitute("IK(inknumber)*linetype-inknumber/linetype", {{"inknumber", 3}, {"linetype", 40}}),
            "IK(3)*40-3/40");
  // Tokens given out of order are taken by position; a bad one is left out.
  zexprtoken t[3] = {};
  t[0].start = 7, t[0].end = 8, t[0].value = 22;
  t[1].start = 2, t[1].end = 3, t[1].value = 11;
  t[2].start = 40, t[2].end = 44, t[2].value = 99;
  char out[kTokenSubstOut];
  SubstituteTokenValues("F(a) + b", 3, t, out);
  EXPECT_STREQ(out, "F(11) + 22");
  SubstituteTokenValues("F(a)", 0, nullptr, out);
  EXPECT_STREQ(out, "F(a)");
  // Too long: cut within the buffer.
  const std::string big(5000, 'x');
  SubstituteTokenValues(big.c_str(), 0, nullptr, out);
  EXPECT_EQ(std::string(out).size(), static_cast<size_t>(kTokenSubstOut - 1));
}

}  // namespace

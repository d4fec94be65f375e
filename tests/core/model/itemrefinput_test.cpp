// Random bytes and damaged references through the path and reference
// readers and writers (the sanitizer build checks every access).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/fuzz/itemrefinput.h"

namespace {

TEST(ItemRefInput, RandomAndDamagedReferencesStayInTheirBuffers) {
  // The fixed seed repeats the same inputs on each run, so the round number printed on failure is
  // enough to find the input again.
  std::mt19937 rng(4095);
  // The seeds built from 4094 and 4093 letters are both 4097 characters long, so a few edits keep
  // them near that length.
  const std::vector<std::string> seeds = {
      "(A,1.50)", "(:A:U1,2.5)", "A:U1", "A:C12", "^^:A", ":A:B", "L=", "GROUPP12  ", "(A,1e30)",
      std::string(4094, 'A') + ":U1", "(" + std::string(4093, 'A') + ",1)", std::string(300, ':'),
  };
  for (int round = 0; round < 600; ++round) {
    std::string input;
    if (round % 3 == 0) {
      // Odd rounds give 0 to 63 bytes, even ones 0 to 4999.
      const size_t n = rng() % (round % 2 ? 64 : 5000);
      for (size_t i = 0; i < n; ++i) input.push_back(static_cast<char>(rng() & 0xff));
    } else {
      input = seeds[rng() % seeds.size()];
      const int flips = 1 + static_cast<int>(rng() % 4);
      // Erasing can empty a seed as short as "L=", and rng() % 0 would be undefined.
      for (int f = 0; f < flips && !input.empty(); ++f) {
        const size_t at = rng() % input.size();
        switch (rng() % 3) {
          case 0: input[at] = static_cast<char>(rng() & 0xff); break;
          case 1: input.insert(at, 1, "(),:^=U9"[rng() % 8]); break;
          default: input.erase(at, 1); break;
        }
      }
    }
    itemrefinput::run(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    ASSERT_TRUE(msgok()) << round;
  }
}

}  // namespace

// The reader's first bridge table holds at most 10,000 records: a damaged
// file that claims more is refused, a full table is read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/ws/wsbridges.h"
#include "tests/core/ws/wsrawfile.h"

// Writes a raw workspace file holding exactly the limit of first-table records, then one holding
// one more, and reads each back through openwsfile, openwsdesign and readbridgetable in that
// order. The records read gather in the global gwsbridgeread, so each pass ends by releasing it
// and closing the file.
TEST(WsBridgeReadLimits, FirstTableOfMoreThanTenThousandRecordsIsRefused) {
  const std::string path = ::testing::TempDir() + "wsbridgelimits_" + std::to_string(::getpid()) + ".QRD";
  for (int n : {kWsBridgeTable1Max, kWsBridgeTable1Max + 1}) {
    makerawwsfile(path, [n] {
      // Kind 1, count 1..250, no stored values: 12 bytes each.
      std::vector<uint8_t> r(12, 0);
      r[0] = 1;
      putbereal(r.data() + 4, 3.0f);
      for (int k = 0; k < n; ++k) {
        // Keeps the count byte within 1..250: k = 249 gives 250 and k = 250 starts again at 1.
        r[2] = static_cast<uint8_t>(k % 250 + 1);
        wswriterecord(r.data(), 12);
        if (k == 0) setwstocentry(nullptr, kWsKeyBridges1, 0);
      }
      setwstocentry(nullptr, kWsKeyBridges1, 1);
      setwsemptyarea(kWsKeyBridges2);
    });
    clearmsg();
    zwsstate* s = openwsfile(path.c_str(), false, nullptr, nullptr, false);
    ASSERT_NE(s, nullptr) << std::string(gwork->messagecode, 6);
    ASSERT_EQ(openwsdesign(s, nullptr), 1);
    const int r = readbridgetable(nullptr, s, 1);
    if (n == kWsBridgeTable1Max) {
      EXPECT_EQ(r, kBridgeTableSound);
      EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
      EXPECT_EQ(gwsbridgeread.table1.size(), static_cast<size_t>(n));
    } else {
      EXPECT_TRUE(msgis("AWSBRF")) << std::string(gwork->messagecode, 6);
      // A refused table may have been read in part, but not past the limit.
      EXPECT_LE(gwsbridgeread.table1.size(), static_cast<size_t>(kWsBridgeTable1Max));
    }
    clearmsg();
    releasebridgeread();
    closewsfile(&s);
  }
  ::unlink(path.c_str());
}

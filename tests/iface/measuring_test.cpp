// Best-fit transform export: a refused point set reports through the work
// record, not the interface message buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/lang/message.h"
#include "core/model/work.h"
#include "iface/measuring.h"
#include "korvid/context.h"

namespace {

TEST(IfaceMeasuring, RefusedPointSetLeavesItsCodeInTheWorkRecord) {
  struct row {
    int n;
    const char* code;
  };
  const zcoord_tag from[11] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0}, {0, 2}, {2, 2}, {3, 0}, {0, 3}, {3, 3}, {4, 4}};
  for (const row& r : {row{11, "UIDSUR"}, row{0, "UIDMIS"}}) {
    clearmsg();
    std::memcpy(gifacemsg, "      ", 6);
    ztransform_tag out{};
    float error = 0.0f;
    EXPECT_EQ(igettrans(from, from, r.n, 1.0f, &out, &error), 0) << r.n;
    EXPECT_EQ(std::string(gwork->messagecode, 6), r.code) << r.n;
    EXPECT_EQ(gifacemsg[0], ' ') << r.n;
  }
  clearmsg();
}

}  // namespace

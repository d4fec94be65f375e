// Rule type colours through the exports.
#include <gtest/gtest.h>

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "iface/ruletypes.h"
#include "korvid/context.h"

namespace {

// Asks for the same CMYK colour twice and expects one entry number, so the second request must
// find the first entry.
TEST(IfaceRuleTypes, ColoursAddedOnceAndReadBack) {
  zdoc_tag doc{};
  initdoc(&doc);
  doc.loaded = 1;
  zview_tag view{};
  iinitview_impl(&view);
  setdefaultdocview(nullptr, nullptr);
  const int entry = igetcmykcolor(&doc, &view, 0, 100, 100, 0);
  EXPECT_GE(entry, 1);
  EXPECT_EQ(igetcmykcolor(&doc, &view, 0, 100, 100, 0), entry);
  // Adding the colour leaves no document current, while the lookup below does.
  EXPECT_EQ(getcurdoc(), nullptr);
  int r = -1, g = -1, b = -1;
  EXPECT_EQ(ifindcolorrgb(&doc, &view, entry, &r, &g, &b), 1);
  EXPECT_GT(r, g);
  EXPECT_EQ(getcurdoc(), &doc);  // left current
  // Each channel is halved: 0x80 is 128, and 128 * 0.5 = 64 = 0x40.
  EXPECT_EQ(idarkenColor(0x00808080, 0.5f), 0x00404040);
  isetcurrdocview(nullptr, nullptr);
  freeview(&view);
  freedoc(&doc);
  clearmsg();
}

}  // namespace

// The exports given no document, view, item or list: each answers its
// failure value and leaves no context current.
#include <gtest/gtest.h>

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "iface/documents.h"
#include "iface/evaluation.h"
#include "iface/records.h"
#include "iface/holes.h"
#include "iface/images.h"
#include "iface/overlays.h"
#include "iface/ruletypes.h"
#include "iface/run.h"
#include "iface/sheetlayout.h"
#include "iface/viewqueries.h"
#include "korvid/context.h"

namespace {

// Clears the current document and view, then runs the exports one after another with null
// arguments in a single test. Most answer 0 or false, but a few have another failure value, such
// as -1 or 4. Output variables are shared between calls, and the context is cleared again at
// several points on the way. Calls without a checked result only have to return.
TEST(IfaceNullInputs, FailureValuesAndNoContextLeft) {
  setdefaultdocview(nullptr, nullptr);
  isetcurrdocview(nullptr, nullptr);
  char text[512] = "x";
  // A non-zero start shows that the failing call itself sets the count to 0.
  int count = 5;
  zholesec* holes = nullptr;
  EXPECT_EQ(FormHolesFromViewLinesOfType(nullptr, nullptr, "1", &holes, &count), -1);
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(IsLineInsideTheHoles(nullptr, nullptr));
  EXPECT_EQ(igetoverlayclass(nullptr, 1), 0);
  // With no document the layer counts as empty, so the failure value here is true.
  EXPECT_TRUE(ilayerempty(nullptr, nullptr, 1));
  EXPECT_EQ(icreatenewdesc(nullptr), 0);
  // Filled with ones so that xmax reads 0 only if isecextent clears the box; the second call
  // checks that a null box is accepted too.
  zsize_tag box{1, 1, 1, 1};
  isecextent(nullptr, nullptr, "A", &box);
  EXPECT_EQ(box.xmax, 0.0f);
  isecextent(nullptr, nullptr, "A", nullptr);
  EXPECT_FALSE(igetsheetsize(nullptr, &box));
  EXPECT_FALSE(igetmfgsizeexsheet(nullptr, nullptr, &box));
  EXPECT_EQ(iaddhighlightline(nullptr, nullptr), 0);
  EXPECT_EQ(igetundefvars(nullptr, "A+B", text), 0);
  EXPECT_EQ(igetrotdieboardflag(nullptr), 0);
  EXPECT_EQ(igetnumkorvidgeomacroused(nullptr), 0);
  EXPECT_EQ(igetkorvidgeomacrocmd(nullptr, 1, text), 0);
  ilogkorvidgeomacrouse(nullptr, "LINE");
  igetallvars(nullptr, nullptr, &count, text);
  EXPECT_EQ(count, 0);
  isetcurrdocview(nullptr, nullptr);
  EXPECT_EQ(ievalrealexperr(nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(iexecommands(nullptr, nullptr, nullptr, nullptr), 0);
  int r = 0, g = 0, b = 0;
  EXPECT_EQ(ifindcolorrgb(nullptr, nullptr, 1, &r, &g, &b), 0);
  isetcurrdocview(nullptr, nullptr);
  EXPECT_EQ(igetcmykcolor(nullptr, nullptr, 1, 2, 3, 4), 0);
  EXPECT_EQ(ifindtcode(nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(igetgenerictype(nullptr, nullptr), 0);
  EXPECT_EQ(icountitemtypeinview(nullptr, nullptr, 1, &count), 0);
  EXPECT_FALSE(ihaveimageitems(nullptr, nullptr));
  EXPECT_EQ(indragcopytimes(nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(icreateKOVASection(nullptr, nullptr, {0, 0}, {1, 1}, 1), 0);
  EXPECT_EQ(ideleteKOVASection(nullptr, nullptr), 0);
  igetimageproperties(nullptr, nullptr, nullptr, nullptr);
  EXPECT_FALSE(isavecurrstate(nullptr, nullptr));
  EXPECT_FALSE(inewlaydoc(nullptr));
  // A real, zeroed document as the last argument, so the 0 has to come from the null ones.
  zdoc_tag copy{};
  EXPECT_EQ(icopyfiledoc(nullptr, nullptr, &copy), 0);
  EXPECT_EQ(igetvqvartype2(nullptr, "TAB"), 4);
  iconvvqvars(nullptr, 25.4f);
  // Checked after the last call, with no reset since the one before igetcmykcolor.
  EXPECT_EQ(getcurdoc(), nullptr);
  EXPECT_EQ(getcurview(), nullptr);
  clearmsg();
}

}  // namespace

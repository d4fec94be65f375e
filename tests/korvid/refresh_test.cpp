// The refresh area and pending lists of the current view: they change only
// while a shown view is current.
#include <gtest/gtest.h>

#include "core/geom/primitives.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/refresh.h"
#include "korvid/screendraw.h"

namespace {

TEST(Refresh, AreaOpensAndGrowsOnlyOnAShownView) {
  zdoc_tag* saveddoc = getcurdoc();
  zview_tag* savedview = getcurview();
  zdoc_tag doc{};
  initdoc(&doc);
  zview_tag view{};
  iinitview_impl(&view);
  setcurdoc(&doc);
  setcurview(&view);
  gwork->refreshopen = 0;
  const zsize_tag box{1, 2, 3, 4};

  ibeginrefresh();
  growrefreshbybox(&box);
  EXPECT_EQ(gwork->refreshopen, 0);

  viewscreenstate(&view)->wnd.shown = 1;
  const zsize_tag invalid{1e11f, -1e11f, 1e11f, -1e11f};
  growrefreshbybox(&invalid);
  EXPECT_EQ(gwork->refreshopen, 0);
  ibeginrefresh();
  EXPECT_EQ(gwork->refreshopen, 1);
  EXPECT_GE(gwork->refresharea.xmin, UNSETEXTENT);
  growrefreshbybox(&box);
  growrefreshbybox(&invalid);
  EXPECT_EQ(gwork->refresharea.xmin, 1.0f);
  EXPECT_EQ(gwork->refresharea.ymax, 4.0f);
  // Open already: nothing changes.
  ibeginrefresh();
  EXPECT_EQ(gwork->refresharea.xmax, 2.0f);

  gwork->refreshlists[0] = newlinexy(0, 0, 1, 1);
  gwork->refreshlistcount = 1;
  EXPECT_EQ(countrefreshitems(), 1);
  iclearrefreshlists();
  EXPECT_EQ(countrefreshitems(), 0);
  EXPECT_EQ(gwork->refreshlists[0], nullptr);

  gwork->refreshopen = 0;
  view.screenstate->wnd.shown = 0;
  setcurdoc(saveddoc);
  setcurview(savedview);
  freeview(&view);
  freedoc(&doc);
}

}  // namespace

// Single values of documents, views, the work record and the output
// settings that the front end's pages read and set.
#include <gtest/gtest.h>

#include <cstring>

#include "core/fold/foldscene.h"
#include "core/func/docvars.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/plotstyles.h"
#include "iface/appsettings.h"
#include "iface/state3d.h"
#include "iface/viewsettings.h"
#include "korvid/context.h"
#include "korvid/drawcolours.h"
#include "tests/core/model/designfixture.h"

namespace {

class IfaceDisplaySettings : public DesignTest {};

// With no 3D state, setters and getters answer 0, outputs keep their markers and no state is
// created. The rows add up the results of related calls so that one comparison with 0 covers them.
TEST_F(IfaceDisplaySettings, ThreeDStateMissingReadsZeroAndSetsNothing) {
  ASSERT_EQ(doc.foldmodel, nullptr);
  // The sevens are markers: a getter that has no state to read must leave its outputs as they
  // were.
  float v1 = 7.0f, v2 = 7.0f;
  int m1 = 7, m2 = 7, m3 = 7, width = 7;
  struct {
    const char* what;
    int got;
  } cases[] = {
      {"background", iSetBackGrdMode(&doc, 3) + iGetBackGrdMode(&doc)},
      {"edges", iSetEdgesMode(&doc, 2) + iGetEdgesMode(&doc)},
      {"filter", iGetImageFilter(&doc) + iGetSmoothEdges(&doc)},
      {"bbox", iSetRotateBBox(&doc, 1) + iGetRotateBBox(&doc)},
      {"shadow", iGetShadow(&doc, &v1, &v2)},
      {"mate", iSetShowMate(&doc, 1) + iGetShowMate(&doc) + iSetInMateTool(&doc, 1)},
      {"ruler", iSetShowRuler(&doc, 1) + iGetShowRuler(&doc)},
      {"angles", iSetViewAngleMode(&doc, 1, 2, 3) + iGetViewAngleMode(&doc, &m1, &m2, &m3)},
      {"collisions", iCollisionsCalculated(&doc)},
      {"panel copy", static_cast<int>(iSetPanelCopy(&doc, 4))},
      {"roll", static_cast<int>(iGetRollAngle(&doc, &view) + iGetStretchAngle(&doc))},
      {"frames", static_cast<int>(igetFrameDuration(&doc) + igetNextFrameDuration(&doc))},
      {"changed", iChangedFromFrame(&doc) + iIsBoundingBoxOn(&doc)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, 0) << c.what;
  EXPECT_EQ(v1, 7.0f);
  EXPECT_EQ(m1, 7);
  iCSecGetWidth(&doc, &width);
  EXPECT_EQ(width, 7);
  EXPECT_EQ(doc.foldmodel, nullptr) << "no state is made by a setter";
  // This one answers 1 without a state, unlike the rows above. It turns to 0 in the next test,
  // once a design is flagged as not a carton.
  EXPECT_EQ(isCartonsOnly(&doc), 1);

  setdefaultdocview(nullptr, nullptr);
  isetcurrdocview(nullptr, nullptr);
  // The answer is 0 even though there is no selection at all. It becomes 1 for an empty selection
  // only when a 3D state exists, as the next test shows.
  EXPECT_EQ(iDesignSelIsEmpty(&doc), 0);
  EXPECT_EQ(getcurdoc(), &doc) << "without a 3D state the document stays current";
  // The context is cleared again because the call before left the document current;
  // iIsBoundingBoxOn is expected to leave none.
  isetcurrdocview(nullptr, nullptr);
  EXPECT_EQ(iIsBoundingBoxOn(&doc), 0);
  EXPECT_EQ(getcurdoc(), nullptr);
  setcurdoc(&doc);
  setcurview(&view);
}

// The state lives on the stack and is only lent to the document, so the pointer has to be taken
// out again before the test ends.
TEST_F(IfaceDisplaySettings, ThreeDStateSelectionsAndFrameDurations) {
  z3dstate state;
  doc.foldmodel = &state;
  EXPECT_EQ(iSetBackGrdMode(&doc, 3), 3);
  EXPECT_EQ(iGetBackGrdMode(&doc), 3);
  // The state keeps the angle in radians and the getter gives degrees: half of pi reads as 90.
  state.rollangle = 3.14159265f / 2;
  EXPECT_NEAR(iGetRollAngle(&doc, &view), 90.0f, 1e-3f);
  state.panelcopyvalue = 2.5f;
  // The return value is the stored panel copy value, 2.5, while the argument 4 goes into a
  // separate count.
  EXPECT_EQ(iSetPanelCopy(&doc, 4), 2.5f);
  EXPECT_EQ(state.panelcopycount, 4);
  state.designnotcarton = {0, 1};
  EXPECT_EQ(isCartonsOnly(&doc), 0);

  // Missing selection: both "empty"; a label selection is not empty for labels.
  EXPECT_EQ(iDesignSelIsEmpty(&doc), 1);
  EXPECT_EQ(iLabelSelIsEmpty(&doc), 1);
  // A selection is of one kind at a time. With the label flag set it counts as empty for designs
  // and not for labels; with the flag cleared it is not empty for designs.
  state.hasselection = 1;
  state.selectionlabels = 1;
  EXPECT_EQ(iDesignSelIsEmpty(&doc), 1);
  EXPECT_EQ(iLabelSelIsEmpty(&doc), 0);
  state.selectionlabels = 0;
  EXPECT_EQ(iDesignSelIsEmpty(&doc), 0);

  // Without an animation nothing is stored.
  EXPECT_EQ(isetFrameDuration(&doc, 0.5f), 0);
  EXPECT_EQ(state.defaultframeduration, 0.0f);
  state.hasanimation = 1;
  EXPECT_EQ(isetFrameDuration(&doc, 0.5f), 0);
  EXPECT_EQ(state.defaultframeduration, 0.5f) << "without a current frame the default takes it";
  EXPECT_EQ(igetFrameDuration(&doc), 0.5f);
  state.hascurrentframe = 1;
  state.currentframeduration = 1.0f;
  struct {
    float given, stored;
  } cases[] = {{0.01f, 0.02f}, {0.024f, 0.02f} /* within 0.0051: kept */, {0.3f, 0.3f}};
  state.currentframeduration = 1.0f;
  // The rows depend on their order. First 0.01 is raised to the minimum of 0.02; then 0.024
  // differs from that stored 0.02 by only 0.004, so it is dropped; 0.3 is far enough away to be
  // stored.
  for (const auto& c : cases) {
    isetFrameDuration(&doc, c.given);
    EXPECT_FLOAT_EQ(state.currentframeduration, c.stored) << c.given;
  }
  EXPECT_FLOAT_EQ(igetNextFrameDuration(&doc), 0.3f) << "no next frame: the current one's";
  state.hasnextframe = 1;
  state.nextframeduration = 0.7f;
  EXPECT_FLOAT_EQ(igetNextFrameDuration(&doc), 0.7f);
  doc.foldmodel = nullptr;
  setcurdoc(&doc);
  setcurview(&view);
}

TEST_F(IfaceDisplaySettings, NumberFormatsByUnitScale) {
  // The settings are shared by the whole program, so they are copied here and written back at the
  // end.
  const zcoresettings saved = *coresettings;
  // Two formats are stored, one for scale 1 and one for other scales. Reading takes the first when
  // the scale is close to 1: 1.004 and 0.996 still give 2 places and 'F', while 1.006 already
  // gives 4 and 'E'.
  EXPECT_EQ(isetplacesandformat(1.0f, 2, 'F'), 0);
  EXPECT_EQ(isetplacesandformat(25.4f, 4, 'E'), 0);
  struct {
    float scale;
    int places;
    char letter;
  } cases[] = {{1.004f, 2, 'F'}, {0.996f, 2, 'F'}, {1.006f, 4, 'E'}, {25.4f, 4, 'E'}};
  for (const auto& c : cases) {
    int places = 0;
    char letter = 0;
    EXPECT_EQ(igetplacesandformat(c.scale, &places, &letter), 0);
    EXPECT_EQ(places, c.places) << c.scale;
    EXPECT_EQ(letter, c.letter) << c.scale;
  }
  *coresettings = saved;
}

TEST_F(IfaceDisplaySettings, PlotStylesByName) {
  zplotstyle* first = nullptr;
  zplotstyle* second = nullptr;
  newstyle(&first);
  newstyle(&second);
  std::strcpy(first->name, "Pens");
  std::strcpy(second->name, "Wide");
  // The shared style list is swapped for a list of two and put back later. "Wide" stands second,
  // so finding it cannot be confused with the fallback to the first style.
  zplotstyle* saved = gwork->plotstylelist;
  first->next = second;
  second->next = nullptr;
  gwork->plotstylelist = first;

  EXPECT_EQ(igetplotstylebyname("Wide"), second);
  EXPECT_EQ(igetplotstylebyname("wide"), nullptr) << "exact names only";
  EXPECT_EQ(igetplotstylebyname("Wid"), nullptr);
  EXPECT_EQ(igetplotstylebyname(""), nullptr);

  isetplotstylebyname(&doc, &view, "Wide");
  EXPECT_EQ(igetplotstyle(&doc, &view), second);
  EXPECT_EQ(view.viewoptions.plotstyle, second) << "the window shows the style a plot uses";
  // The unknown name is still kept in the view; only the lookup falls back to the first style.
  isetplotstylebyname(&doc, &view, "Nosuch");
  EXPECT_STREQ(view.stylename, "Nosuch");
  EXPECT_EQ(igetplotstyle(&doc, &view), first) << "an unknown name takes the first style";

  // The shared list and the view let go of the two styles before these are freed, and the link
  // between them is cut so that they can be released one by one.
  gwork->plotstylelist = saved;
  view.plot.options.style = nullptr;
  view.viewoptions.plotstyle = nullptr;
  second->next = nullptr;
  freestyle(&second);
  first->next = nullptr;
  freestyle(&first);
  setcurdoc(&doc);
  setcurview(&view);
}

TEST_F(IfaceDisplaySettings, PrintItemListsAndBitmapColours) {
  zprintitem a{}, b{}, c{};
  a.id = 1;
  b.id = 2;
  c.id = 3;
  c.next = &a;  // a stale link is cut
  // Appending to a null list makes the item the head, and the head is what the call returns. After
  // the next two calls the order is a, b, c.
  EXPECT_EQ(iappendprintitem(&c, nullptr), &c);
  EXPECT_EQ(c.next, nullptr);
  EXPECT_EQ(iappendprintitem(&b, &a), &a);
  EXPECT_EQ(iappendprintitem(&c, &a), &a);
  EXPECT_EQ(ifindprintitemid(&a, 3), &c);
  EXPECT_EQ(ifindprintitemid(&a, 4), nullptr);

  // The colour slots are shared state, so they are reset before and after.
  resetdrawcolourslots();
  setdrawcolourslot(1, 5);
  int saved = 0;
  // The call hands out the old colour 5 through its argument and returns the slot's new value.
  // Clearing takes the saved 5 back and returns that, so the two calls must be paired.
  EXPECT_EQ(isetbitmapcolors(&saved), kNoPaletteEntry);
  EXPECT_EQ(saved, 5);
  EXPECT_EQ(drawcolourslot(1), kNoPaletteEntry);
  EXPECT_EQ(iclearbitmapcolors(saved), 5);
  EXPECT_EQ(drawcolourslot(1), 5);
  resetdrawcolourslots();
}

// The number of undos needs a list as well as a count: 3 without a list reads as 0. The rebuilt
// check answers 0 while the count is 3 and 1 once it is 0.
TEST_F(IfaceDisplaySettings, UndoCountsNeedTheirLists) {
  doc.undo.undocount = 3;
  EXPECT_EQ(igetnumundos(&doc), 0) << "a count without a list";
  EXPECT_EQ(iHasDesignBeenRebuilt(&doc), 0);
  doc.undo.undocount = 0;
  EXPECT_EQ(iHasDesignBeenRebuilt(&doc), 1);
  zdoc_tag other;
  initdoc(&other);
  other.undo.maxundosteps = 12;
  other.undo.undoon = 1;
  // The undo settings are taken over, and the document still has no undo list after the copy.
  icopyundoinfo(&doc, &other);
  EXPECT_EQ(doc.undo.maxundosteps, 12);
  EXPECT_EQ(doc.undo.undolist, nullptr);
  freedoc(&other);
  setcurdoc(&doc);
  setcurview(&view);
}

}  // namespace

namespace {

// The blanking-grid identifiers a view is set to show are what its paints
// draw; reading the setting back gives what was set.
TEST_F(IfaceDisplaySettings, TheBlankingGridIdentifiersTurnTheViewsGridDisplayOnAndOff) {
  // Turning on comes first, so the second pass shows that 0 really replaces a stored 1. The marker
  // 9 is neither value, so a getter that writes nothing would fail.
  for (const uint8_t show : {1, 0}) {
    isetPlotBlkGridIdOpts(&view, show, 40.0f);
    EXPECT_EQ(view.plot.options.blankinggrid, show);
    uint8_t read = 9;
    float size = 0;
    igetPlotBlkGridIdOpts(&view, &read, &size);
    EXPECT_EQ(read, show);
    EXPECT_FLOAT_EQ(size, 40.0f);
  }
}

}  // namespace

// What a view sets up for itself: the design's size variables from its
// defaults records, and its scroll bars as its window is made.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "buildpaths.h"
#include "app/cadview.h"
#include "app/eventregistry.h"
#include "app/kmdoc.h"
#include "app/options.h"
#include "core/model/propdefaults.h"
#include "defaults/catalogue/plotstyles.h"
#include "iface/docvars.h"
#include "iface/plotstyles.h"
#include "iface/propdefaults.h"
#include "platform/base/registry.h"
#include "platform/base/winstyles.h"
#include "platform/qt/messages.h"
#include "platform/qt/window.h"

namespace {

// Returns -1 both for a variable that does not exist and for one that cannot be read. The sizes
// compared in these tests are positive, so a missing variable cannot pass for a correct one.
float variable(zdoc_tag* doc, const char* name) {
  float value = -1.0f;
  if (icheckvarexists(doc, name) == 0 || igetirealvar(doc, name, &value) == 0) return -1.0f;
  return value;
}

// Reads each record whole, changes its size and writes it back, so the other defaults keep their
// values. The view must already have its core document and view, which is why the test calls this
// after oninitialupdate.
void setdefaults(CKMView& view, float arrow, float dimension, float text) {
  zarrowprops a{};
  zdimprops d{};
  ztextpropdefaults t{};
  igetarrowpropdefaults(view.GetZDoc(), view.GetZView(), &a);
  igetdimpropdefaults(view.GetZDoc(), view.GetZView(), &d);
  igettextpropdefaults(view.GetZDoc(), view.GetZView(), &t);
  a.size = arrow, d.size = dimension, t.size = text;
  isetarrowpropdefaults(view.GetZDoc(), view.GetZView(), &a);
  isetdimpropdefaults(view.GetZDoc(), view.GetZView(), &d);
  isettextpropdefaults(view.GetZDoc(), view.GetZView(), &t);
}

TEST(ViewSetup, MissingSizesComeFromTheDefaultsOnceAndAllWhenForced) {
  CKMDoc doc;
  doc.settitle("Design1");
  ASSERT_TRUE(doc.OnNewDocument());
  CKMView view;
  view.setdocument(&doc);
  view.oninitialupdate();
  zdoc_tag* core = view.GetZDoc();
  ASSERT_NE(core, nullptr);
  const float scale = view.GetUnitScale();
  ASSERT_GT(scale, 0.0f);
  setdefaults(view, 3.0f, 4.25f, 6.125f);
  int failed = 0;
  // Gives the design an arrow size of its own, different from the default of 3, so that keeping
  // and overwriting can be told apart.
  view.RunCommand("ASIZE 9", &failed);
  ASSERT_EQ(failed, 0);
  // A new design has no dimension or text size of its own.
  ASSERT_EQ(icheckvarexists(core, "DSIZE"), 0);
  ASSERT_EQ(icheckvarexists(core, "TSIZE"), 0);

  // The flag marks sizes still to be applied. The unforced call works while it is set and clears
  // it, which is what makes the second unforced call below do nothing.
  ASSERT_TRUE(doc.GetTextSizeFlag());
  view.ApplyTextSizes(false);
  EXPECT_FALSE(doc.GetTextSizeFlag());
  // The size the design has is kept; only those it lacks are written.
  EXPECT_FLOAT_EQ(variable(core, "ASIZE"), 9.0f);
  // The defaults are divided by the unit scale on their way into the design: with a scale of 2,
  // 4.25 would be stored as 2.125.
  EXPECT_NEAR(variable(core, "DSIZE"), 4.25f / scale, 1e-3f);
  EXPECT_NEAR(variable(core, "TSIZE"), 6.125f / scale, 1e-3f);

  // Once only: a second call without force leaves a changed size alone.
  view.RunCommand("TSIZE 11", &failed);
  view.ApplyTextSizes(false);
  EXPECT_FLOAT_EQ(variable(core, "TSIZE"), 11.0f);

  // Forced, every size follows the defaults (three decimals).
  view.ApplyTextSizes(true);
  // Forcing works although the flag is already cleared, and it replaces even the design's own 9.
  EXPECT_NEAR(variable(core, "ASIZE"), 3.0f / scale, 1e-3f);
  EXPECT_NEAR(variable(core, "DSIZE"), 4.25f / scale, 1e-3f);
  EXPECT_NEAR(variable(core, "TSIZE"), 6.125f / scale, 1e-3f);
  // Detaches the view while both objects still exist.
  view.setdocument(nullptr);
}

TEST(ViewSetup, EventsReachTheirSubscribersInOrderUntilTheyGo) {
  EventRegistry& registry = EventRegistry::Instance();
  std::vector<int> heard;
  auto first = [&heard](intptr_t data) { heard.push_back(static_cast<int>(data)); };
  // Adds 100 so that the list shows who heard an event as well as the order: publishing 7 gives 7
  // from the first subscriber and 107 from the second.
  auto second = [&heard](intptr_t data) { heard.push_back(100 + static_cast<int>(data)); };
  // Publishing a name nobody subscribed to must not create an entry for it.
  registry.Publish("Never Subscribed", 1);
  EXPECT_FALSE(registry.HasEntry("Never Subscribed"));
  // Held by pointer so that it can be destroyed in the middle of the test, while the second
  // subscriber stays.
  auto a = std::make_unique<FunctorSubscriber<decltype(first)>>(first);
  FunctorSubscriber<decltype(second)> b(second);
  EXPECT_TRUE(a->Subscribe("Probe Event"));
  EXPECT_TRUE(b.Subscribe("Probe Event"));
  EXPECT_FALSE(a->Subscribe("Probe Event"));  // once only
  EXPECT_EQ(a->Names().size(), 1u);
  registry.Publish("Probe Event", 7);
  EXPECT_EQ(heard, (std::vector<int>{7, 107}));
  EventSubscriber* gone = a.get();
  // Destroying the subscriber has to remove its subscription without a call to Unsubscribe; the
  // event 8 then reaches just the second one, as 108.
  a.reset();
  EXPECT_FALSE(registry.IsSubscribed(gone, "Probe Event"));
  EXPECT_FALSE(registry.Unsubscribe(gone, "Probe Event"));
  registry.Publish("Probe Event", 8);
  EXPECT_EQ(heard, (std::vector<int>{7, 107, 108}));
}

TEST(ViewSetup, AViewTakesTheCurrentPlottingStyleWhenItChanges) {
  // The core knows the style as one of the user's pen maps.
  zplotstyle* made = nullptr;
  inewplotstyle("Probe Style", &made);
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(imergeuserplotstyle(made), nullptr);  // no older one replaced
  // Kept to compare by address with the style the view ends up using, and to delete the style at
  // the end.
  zplotstyle* known = made;
  CPlottingStyleTable* table = GetPlottingStyleTable();
  const std::string before = table->GetCurrentStyleName();
  // The options file names another style: the table's current one holds.
  CStartupDefaultPlottingStyle style;
  // Stores a name that differs from the table's current style, so the checks below reveal which of
  // the two the view follows.
  style.SetText("Name", "Quorbyx Default");
  ASSERT_TRUE(style.MarkModifiedAndSave());
  table->SetCurrentStyle("Probe Style");
  CKMDoc doc;
  doc.settitle("Design1");
  ASSERT_TRUE(doc.OnNewDocument());
  auto view = std::make_unique<CKMView>();
  view->setdocument(&doc);
  view->oninitialupdate();
  EventRegistry::Instance().Publish(kPlottingStyleChangedEvent, 0);
  EXPECT_STREQ(view->GetZView()->stylename, "Probe Style");
  EXPECT_EQ(view->GetZView()->plot.options.style, known);
  // Removes the stored setting so that later tests do not start from it.
  qb::regDeleteKey(qb::RegRoot::CurrentUser, style.RegistryKey());
  table->SetCurrentStyle("Quorbyx Default");
  EventRegistry::Instance().Publish(kPlottingStyleChangedEvent, 0);
  EXPECT_STREQ(view->GetZView()->stylename, "Quorbyx Default");
  table->SetCurrentStyle(before);
  // A destroyed view is no longer told.
  view->setdocument(nullptr);
  // The last event is published after this, and the test passes if it does not reach the destroyed
  // view.
  view.reset();
  EventRegistry::Instance().Publish(kPlottingStyleChangedEvent, 0);
  // Deleted last, when the table has gone back to its earlier style and the view that used this
  // one is gone.
  ideleteuserplotstyle(&known);
}

TEST(ViewSetup, ASaveWithAFoldedPreviewStillWritesTheDesign) {
  const std::filesystem::path where = std::filesystem::path(QB_TEST_OUTPUT_DIR) / "viewsetup-preview.QRD";
  // A file left by an earlier run would satisfy the size check even if nothing were saved now.
  std::filesystem::remove(where);
  CKMDoc preview;
  preview.settitle("Design1");
  ASSERT_TRUE(preview.OnNewDocument());
  CKMDoc doc;
  doc.settitle("Design2");
  ASSERT_TRUE(doc.OnNewDocument());
  int failed = 0;
  doc.RunDocCommand("FROM 0,0 TO 100,0", &failed);
  ASSERT_EQ(failed, 0);
  // The preview is declared before the document that refers to it, so it is destroyed after it.
  doc.SetPreviewDocument(&preview);
  ASSERT_TRUE(doc.DoSave(where.string(), true));
  EXPECT_GT(std::filesystem::file_size(where), 0u);
  EXPECT_EQ(doc.pathname(), where.string());
}

// Reports itself as a 3D view and changes nothing else, so a case with it differs from a plain
// view in that answer alone.
struct folded : CKMView {
  bool Is3DView() const override { return true; }
};

TEST(ViewSetup, ScrollBarsFollowTheStartUpPlottingStyleExceptInAFoldedView) {
  qb::desk::createparams p;
  p.style = qb::kStylePopup;
  p.rect = {0, 0, 60, 40};
  CStartupDefaultPlottingStyle style;
  // The first case needs a registry without a stored value.
  qb::regDeleteKey(qb::RegRoot::CurrentUser, style.RegistryKey());
  // The order of the rows matters: nothing deletes the value between them, so the row with nothing
  // stored has to come first. It expects the bars to be shown, which makes that the default. The
  // last row stores 1 and still expects none, because the folded view overrides the setting.
  const struct {
    bool stored;   // a value is stored at all
    bool display;  // the stored value
    bool folded;
    bool shown;
  } cases[] = {{false, false, false, true}, {true, false, false, false}, {true, true, false, true},
               {true, true, true, false}};
  for (const auto& c : cases) {
    if (c.stored) {
      style.SetNumber("DisplayScrollBars", c.display ? 1 : 0);
      ASSERT_TRUE(style.MarkModifiedAndSave());
    }
    std::unique_ptr<CKMView> view = c.folded ? std::make_unique<folded>() : std::make_unique<CKMView>();
    ASSERT_TRUE(view->create(p));
    // On failure the three flags are printed as digits, so 110 stands for a stored value of 1 in a
    // plain view.
    EXPECT_EQ(view->DisplaysScrollBars(), c.shown) << c.stored << c.display << c.folded;
    EXPECT_EQ(view->ScrollBarsEnabled(), c.shown);
    // The pointer to the view being created must be cleared again once create returns.
    EXPECT_EQ(view->GetCreatingView(), nullptr);
    view->destroywindow();
  }
  qb::regDeleteKey(qb::RegRoot::CurrentUser, style.RegistryKey());
}

}  // namespace

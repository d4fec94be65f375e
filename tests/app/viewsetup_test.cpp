// What a view sets up for itself: the design's size variables from its
// defaults records, and its scroll bars as its window is made.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/cadview.h"
#include "app/kmdoc.h"
#include "app/options.h"
#include "core/model/propdefaults.h"
#include "iface/docvars.h"
#include "iface/propdefaults.h"
#include "platform/base/registry.h"
#include "platform/base/winstyles.h"
#include "platform/qt/messages.h"
#include "platform/qt/window.h"

namespace {

float variable(zdoc_tag* doc, const char* name) {
  float value = -1.0f;
  if (icheckvarexists(doc, name) == 0 || igetirealvar(doc, name, &value) == 0) return -1.0f;
  return value;
}

void setdefaults(CKMView& view, float arrow, float dimension, float text) {
  zarrowprops a{};
  zdimprops d{};
  ztextprops t{};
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
  view.RunCommand("ASIZE 9", &failed);
  ASSERT_EQ(failed, 0);
  // A new design has no dimension or text size of its own.
  ASSERT_EQ(icheckvarexists(core, "DSIZE"), 0);
  ASSERT_EQ(icheckvarexists(core, "TSIZE"), 0);

  ASSERT_TRUE(doc.GetTextSizeFlag());
  view.ApplyTextSizes(false);
  EXPECT_FALSE(doc.GetTextSizeFlag());
  // The size the design has is kept; only those it lacks are written.
  EXPECT_FLOAT_EQ(variable(core, "ASIZE"), 9.0f);
  EXPECT_NEAR(variable(core, "DSIZE"), 4.25f / scale, 1e-3f);
  EXPECT_NEAR(variable(core, "TSIZE"), 6.125f / scale, 1e-3f);

  // Once only: a second call without force leaves a changed size alone.
  view.RunCommand("TSIZE 11", &failed);
  view.ApplyTextSizes(false);
  EXPECT_FLOAT_EQ(variable(core, "TSIZE"), 11.0f);

  // Forced, every size follows the defaults (three decimals).
  view.ApplyTextSizes(true);
  EXPECT_NEAR(variable(core, "ASIZE"), 3.0f / scale, 1e-3f);
  EXPECT_NEAR(variable(core, "DSIZE"), 4.25f / scale, 1e-3f);
  EXPECT_NEAR(variable(core, "TSIZE"), 6.125f / scale, 1e-3f);
  view.setdocument(nullptr);
}

struct folded : CKMView {
  bool Is3DView() const override { return true; }
};

TEST(ViewSetup, ScrollBarsFollowTheStartUpPlottingStyleExceptInAFoldedView) {
  qb::desk::createparams p;
  p.style = qb::kStylePopup;
  p.rect = {0, 0, 60, 40};
  CStartupDefaultPlottingStyle style;
  qb::regDeleteKey(qb::RegRoot::CurrentUser, style.RegistryKey());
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
    EXPECT_EQ(view->DisplaysScrollBars(), c.shown) << c.stored << c.display << c.folded;
    EXPECT_EQ(view->ScrollBarsEnabled(), c.shown);
    EXPECT_EQ(view->GetCreatingView(), nullptr);
    view->destroywindow();
  }
  qb::regDeleteKey(qb::RegRoot::CurrentUser, style.RegistryKey());
}

}  // namespace

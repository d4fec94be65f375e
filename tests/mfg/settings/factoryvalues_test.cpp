// The factory values of a manufacturing document in both units, filling in
// versus overwriting, and lists that go on past a variable they cannot set.
#include <gtest/gtest.h>

#include "mfg/settings/factorylists.h"
#include "mfg/settings/machinesettings.h"
#include "settingsfixture.h"

namespace {

// The families come first, because values without one are skipped. Whether existing values are
// overwritten depends on the mode s was made with.
void factory(CMachineSettings& s) {
  s.DefineFamilies();
  s.SetDieFactoryValues();
  s.SetManFactoryValues();
  s.SetPrintingFactoryValues();
}

TEST(MfgFactoryValues, ListsHoldTheirEntries) {
  // Adding or removing a list entry means changing the number here too.
  EXPECT_EQ(mfgfactory::DieEntries().size(), 117u);
  EXPECT_EQ(mfgfactory::ManEntries().size(), 143u);
  EXPECT_EQ(mfgfactory::PrintingEntries().size(), 8u);
  EXPECT_EQ(mfgfactory::Families().size(), 39u);
}

TEST(MfgFactoryValues, MetricAndInchDocuments) {
  coredocument metric(1.0f);
  CMachineSettings m(metric.doc, 0);
  factory(m);
  EXPECT_FLOAT_EQ(metric.real("die.yd"), 1016);
  EXPECT_FLOAT_EQ(metric.real("die.hght"), 8);
  EXPECT_FLOAT_EQ(metric.real("strip.wbri"), 5.55625f);
  EXPECT_FLOAT_EQ(metric.real("ref.yoff"), 19.05f);
  EXPECT_FLOAT_EQ(metric.real("DPRS.MAXW"), 1524);
  EXPECT_FLOAT_EQ(metric.real("PPRS.MINW"), 1016);
  EXPECT_FLOAT_EQ(metric.real("strip.grid.bend"), 30);
  EXPECT_FLOAT_EQ(metric.real("sep.def.notch.lower.wid"), 15);
  EXPECT_EQ(metric.text("dprs.chase.fn$"), "SPO1600ERX.REF");
  EXPECT_EQ(metric.text("fstr.carry.endws$"), "MFG_CARRIERRULE.WS");
  EXPECT_TRUE(metric.has("mstrp.auto.pins.ppnam$"));

  // Lengths are divided by the scale: 1016 / 25.4 = 40. The 7 of strip.nbri is not a length and
  // stays as it is.
  coredocument inch(25.4f);
  CMachineSettings i(inch.doc, 0);
  factory(i);
  EXPECT_FLOAT_EQ(inch.real("die.yd"), 40);
  EXPECT_FLOAT_EQ(inch.real("die.hght"), 8 / 25.4f);
  EXPECT_FLOAT_EQ(inch.real("strip.wbri"), 0.21875f);
  EXPECT_FLOAT_EQ(inch.real("strip.nbri"), 7);
}

TEST(MfgFactoryValues, FillInModeKeepsWhatExists) {
  coredocument d;
  d.put("die.yd", 500);
  d.puttext("dprs.chase.fn$", "MINE.REF");
  // Mode -1 keeps the two values put in above and adds the rest; mode 0 further down replaces them
  // in the same document.
  CMachineSettings fill(d.doc, -1);
  factory(fill);
  EXPECT_FLOAT_EQ(d.real("die.yd"), 500);
  EXPECT_EQ(d.text("dprs.chase.fn$"), "MINE.REF");
  EXPECT_FLOAT_EQ(d.real("die.xd"), 1524);

  CMachineSettings all(d.doc, 0);
  all.SetDieFactoryValues();
  EXPECT_FLOAT_EQ(d.real("die.yd"), 1016);
  EXPECT_EQ(d.text("dprs.chase.fn$"), "SPO1600ERX.REF");
}

TEST(MfgFactoryValues, AMissingFamilySkipsItsVariables) {
  coredocument d;
  // Only this family is defined and DefineFamilies is left out on purpose, so fstr.wood.yd has
  // nowhere to go. Skipping it must neither stop the list nor leave a message behind.
  idefinevariable(d.doc, "die.");
  CMachineSettings s(d.doc, 0);
  s.SetDieFactoryValues();
  EXPECT_FLOAT_EQ(d.real("die.yd"), 1016);
  EXPECT_FALSE(d.has("fstr.wood.yd"));
  // Entries after the skipped ones are still written.
  EXPECT_FLOAT_EQ(d.real("die.pobf"), 100);
  EXPECT_TRUE(msgok());
  // No document: nothing happens.
  CMachineSettings none(nullptr, 0);
  none.SetManFactoryValues();
}

}  // namespace

// Pin tables and power stripping of the upper stripping board: what they
// give the core's pin placement.
#include <gtest/gtest.h>

#include <string>

#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/ws/tempdocs.h"
#include "defaults/catalogue/pins.h"

namespace {

// Owns one heap document, created empty with a unitscale of 25.4, so lengths the groups hold in
// millimetres read back in inches: 12.7 comes out as 0.5. The destructor tears down the document's
// contents before freeing it, so pass an instance by reference and never copy it.
struct inchdocument {
  zdoc_tag* doc = new zdoc_tag();
  inchdocument() {
    iinitdoc_impl(doc);
    doc->loaded = 1;
    newemptydoc(doc, "");
    doc->unitscale = 25.4f;
  }
  ~inchdocument() {
    idestroydoc_impl(doc);
    delete doc;
  }
  // Uses EXPECT because a gtest ASSERT cannot return from a function that yields a value. A failed
  // lookup therefore carries on and returns -999, which no test expects, so the caller's own check
  // fails too.
  float real(const std::string& name) {
    float v = -999;
    EXPECT_EQ(getrealvarbyname(doc, name.c_str(), &v), 1) << name;
    return v;
  }
  std::string text(const std::string& name) {
    // One byte longer than the size passed on, and zeroed, so the text stays terminated even if
    // all kVarTextSize bytes are filled.
    char buf[kVarTextSize + 1] = {};
    EXPECT_EQ(gettextvarbyname(doc, name.c_str(), buf, kVarTextSize), 1) << name;
    return buf;
  }
};

TEST(PinTables, RowsAreNumberedFromOneAndKeptUnlessOverwritten) {
  CBlockPinsTable table(nullptr, "");
  const char* names[] = {"A", "B", "C"};
  for (int k = 0; k < 3; ++k) {
    CTableData* row = table.AddRow(names[k]);
    EXPECT_EQ(row->GetKeyName(), names[k]);
    // Row k gets k + 1 inches, so the size alone tells which row ended up under which PIN number:
    // row A, index 0, must give PIN1.SIZE = 1.
    row->SetNumber("Size", 25.4f * (k + 1));
    row->SetNumber("Upper", 12.7f);
    row->SetNumber("Lower", 6.35f);
    row->SetNumber("Clearance", 2.54f);
    row->SetText("Workspace", std::string("PIN") + names[k] + ".WS");
  }
  inchdocument d;
  ASSERT_EQ(table.WriteToDocument(d.doc, 1), 0);
  for (int k = 1; k <= 3; ++k) {
    const std::string p = "MSTRP.AUTO.BPIN.PIN" + std::to_string(k) + ".";
    EXPECT_FLOAT_EQ(d.real(p + "SIZE"), static_cast<float>(k));
    EXPECT_FLOAT_EQ(d.real(p + "MALE"), 0.5f);
    EXPECT_FLOAT_EQ(d.real(p + "FMALE"), 0.25f);
    EXPECT_FLOAT_EQ(d.real(p + "CLRN"), 0.1f);
    EXPECT_EQ(d.text(p + "WS$"), std::string("PIN") + names[k - 1] + ".WS");
  }
  EXPECT_EQ(d.real("MSTRP.AUTO.BPIN.NUM"), 3);

  // 254 mm would read as 10 inches, but force 0 leaves the existing PIN1.SIZE at 1. The count is
  // the exception: it drops from 3 to 2 without force.
  table.FindRow("A")->SetNumber("Size", 254);
  table.Children().erase(2);
  ASSERT_EQ(table.WriteToDocument(d.doc, 0), 0);
  EXPECT_FLOAT_EQ(d.real("MSTRP.AUTO.BPIN.PIN1.SIZE"), 1);
  EXPECT_EQ(d.real("MSTRP.AUTO.BPIN.NUM"), 2);

  // An empty table still writes its count of 0, but no row variables. The second, fresh document
  // also proves that push pins leave the BPIN names alone.
  CPushPinsTable empty(nullptr, "");
  inchdocument e;
  ASSERT_EQ(empty.WriteToDocument(e.doc, 1), 0);
  EXPECT_EQ(e.real("MSTRP.AUTO.PINS.NUM"), 0);
  EXPECT_FALSE(varexists(e.doc, "MSTRP.AUTO.PINS.PIN1.SIZE"));
  EXPECT_FALSE(varexists(e.doc, "MSTRP.AUTO.BPIN.NUM"));
}

TEST(PowerStripping, FollowsItsParentsPrefix) {
  CUpperStripManDefaults upper(nullptr, "");
  ASSERT_EQ(upper.Count(), 4u);
  EXPECT_STREQ(upper.Child(0)->ClassName(), "CWoodCorners");
  EXPECT_STREQ(upper.Child(1)->ClassName(), "CPowerStripping");
  auto* power = upper.At<CDefaultContainer>(1);
  power->SetText("PinName", "P1");
  inchdocument d;
  ASSERT_EQ(upper.WriteToDocument(d.doc, 1), 0);
  EXPECT_FLOAT_EQ(d.real("mstrp.vcrad"), 0.75f);
  EXPECT_EQ(d.real("mstrp.pstrp.rnd"), 1);
  EXPECT_FLOAT_EQ(d.real("mstrp.pstrp.cutl"), 0.25f);
  EXPECT_EQ(d.real("mstrp.pstrp.apins"), 1);
  EXPECT_FLOAT_EQ(d.real("mstrp.pstrp.poff"), 0.375f);
  EXPECT_EQ(d.text("mstrp.pstrp.ppin$"), "P1");
  EXPECT_EQ(d.real("MSTRP.AUTO.BPIN.NUM"), 0);
  EXPECT_EQ(d.real("MSTRP.AUTO.PINS.NUM"), 0);

  // The same group under another parent must write with that parent's prefix, "other." in place of
  // "mstrp.", and nothing under the old one.
  CDefaultSet other(nullptr, "Other", "other.");
  auto* moved = other.Add(new CPowerStripping(&other, ""));
  inchdocument o;
  ASSERT_EQ(other.WriteToDocument(o.doc, 1), 0);
  EXPECT_FLOAT_EQ(o.real("other.pstrp.cutl"), 0.25f);
  EXPECT_FALSE(varexists(o.doc, "mstrp.pstrp.cutl"));

  moved->SetNumber("InterferenceWidth", 1);
  moved->SetNumber("PinOffset", 1);
  moved->RestoreFactoryValues();
  // Group values are in millimetres: 6.35 and 9.525 are the 0.25 and 0.375 inches read from the
  // document above.
  EXPECT_FLOAT_EQ(moved->GetFloat("InterferenceWidth"), 6.35f);
  EXPECT_FLOAT_EQ(moved->GetFloat("PinOffset"), 9.525f);
}

}  // namespace

// Automatic stripping, pins and chop knives: the variables their writes
// give a document beyond the plain values, and the chop knives' exchange
// with the application's settings record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/ws/tempdocs.h"
#include "defaults/catalogue/chopknives.h"
#include "defaults/catalogue/knives.h"
#include "defaults/catalogue/formats.h"
#include "defaults/catalogue/stripping.h"

namespace {

struct document {
  zdoc_tag* doc = new zdoc_tag();
  explicit document(float unitscale) {
    iinitdoc_impl(doc);
    doc->loaded = 1;
    newemptydoc(doc, "");
    doc->unitscale = unitscale;
  }
  ~document() {
    idestroydoc_impl(doc);
    delete doc;
  }
  float real(const char* name) {
    float v = -999;
    EXPECT_EQ(getrealvarbyname(doc, name, &v), 1) << name;
    return v;
  }
  std::string text(const char* name) {
    char buf[kVarTextSize + 1] = {};
    EXPECT_EQ(gettextvarbyname(doc, name, buf, kVarTextSize), 1) << name;
    return buf;
  }
};

CAutoPushPinIntPlaceOptions* internalpins(CAutoStripDefaults& set) { return set.At<CAutoPushPinIntPlaceOptions>(6); }

TEST(Stripping, PinsResolveUnderTheSetAndBoardPaths) {
  CAutoStripDefaults set(nullptr, "");
  ASSERT_EQ(set.Count(), 11u);
  CDefaultContainer* ext = set.At<CDefaultContainer>(7);
  EXPECT_EQ(ext->At<CCADDefault>(2)->GetCoreVariableName(), "mstrp.auto.pins.bsoff");
  EXPECT_EQ(ext->At<CCADDefault>(0)->GetCoreVariableName(), "mstrp.auto.ext.dist");
  EXPECT_EQ(set.At<CDefaultContainer>(8)->At<CCADDefault>(1)->GetCoreVariableName(), "mstrp.auto.bpin.bpnam$");
  EXPECT_EQ(set.At<CDefaultContainer>(9)->GetKeyName(), "Carrier rules");

  CDefaultSet board(nullptr, "Lower blanker board", "BLK.LEDGE.");
  CDefaultContainer* allowances = board.Add(new CAllowanceDefaults(&board, ""));
  EXPECT_EQ(allowances->At<CCADDefault>(0)->GetCoreVariableName(), "BLK.LEDGE.left");
  EXPECT_EQ(allowances->At<CCADDefault>(3)->GetCoreVariableName(), "BLK.LEDGE.bottom");
}

TEST(Stripping, InternalPinsMarkTheCoresPinsByNameOrSize) {
  document d(25.4f);
  for (const char* record : {"MSTRP.", "MSTRP.AUTO.", "MSTRP.AUTO.PINS."}) ASSERT_NE(definevarbyname(d.doc, record), 0);
  ASSERT_EQ(setrealvarbyname(d.doc, "MSTRP.AUTO.PINS.NUM", 3), 1);
  for (int pin = 1; pin <= 3; ++pin) {
    const std::string base = "MSTRP.AUTO.PINS.PIN" + std::to_string(pin) + ".";
    ASSERT_NE(definevarbyname(d.doc, base.c_str()), 0);
    ASSERT_EQ(setrealvarbyname(d.doc, (base + "SIZE").c_str(), 0.25f * pin), 1);
    ASSERT_EQ(settextvarbyname(d.doc, (base + "WS$").c_str(), ("Pin" + std::to_string(pin)).c_str()), 1);
    ASSERT_EQ(setrealvarbyname(d.doc, (base + "USE").c_str(), 1), 1);
  }
  CAutoStripDefaults set(nullptr, "");
  CAutoPushPinIntPlaceOptions* pins = internalpins(set);
  // 12.7 mm is pin 2's half inch; "Pin3" by name; "pin1" matches no name
  // exactly and is no number.
  pins->At<CCADDefault>(3)->SetList({"12.7", "Pin3", "pin1", "99"});
  pins->At<CCADDefault>(4)->SetList({"A", "B"});
  ASSERT_EQ(pins->WriteToDocument(d.doc, 1), 0);
  EXPECT_EQ(d.real("MSTRP.AUTO.PINS.PIN1.USE"), 0);
  EXPECT_EQ(d.real("MSTRP.AUTO.PINS.PIN2.USE"), 1);
  EXPECT_EQ(d.real("MSTRP.AUTO.PINS.PIN3.USE"), 1);
  EXPECT_EQ(d.text("MSTRP.AUTO.PINS.PPNAM$"), "A;B");
  EXPECT_FLOAT_EQ(d.real("mstrp.auto.pins.dist"), 3);

  // Nothing chosen: every flag cleared on a forced write, the names alone.
  pins->At<CCADDefault>(3)->SetList({});
  pins->At<CCADDefault>(4)->SetList({"C"});
  ASSERT_EQ(pins->WriteToDocument(d.doc, 1), 0);
  for (const char* use : {"MSTRP.AUTO.PINS.PIN1.USE", "MSTRP.AUTO.PINS.PIN2.USE", "MSTRP.AUTO.PINS.PIN3.USE"})
    EXPECT_EQ(d.real(use), 0) << use;
  EXPECT_EQ(d.text("MSTRP.AUTO.PINS.PPNAM$"), "C");

  // Unforced, flags that exist are kept.
  ASSERT_EQ(setrealvarbyname(d.doc, "MSTRP.AUTO.PINS.PIN1.USE", 1), 1);
  ASSERT_EQ(pins->WriteToDocument(d.doc, 0), 0);
  EXPECT_EQ(d.real("MSTRP.AUTO.PINS.PIN1.USE"), 1);
}

TEST(Stripping, PinSizesMatchWithinTheApplicationsLastDecimalPlace) {
  document d(25.4f);
  for (const char* record : {"MSTRP.", "MSTRP.AUTO.", "MSTRP.AUTO.PINS.", "MSTRP.AUTO.PINS.PIN1."})
    ASSERT_NE(definevarbyname(d.doc, record), 0);
  ASSERT_EQ(setrealvarbyname(d.doc, "MSTRP.AUTO.PINS.NUM", 1), 1);
  ASSERT_EQ(setrealvarbyname(d.doc, "MSTRP.AUTO.PINS.PIN1.SIZE", 0.5f), 1);
  CAutoStripDefaults set(nullptr, "");
  CAutoPushPinIntPlaceOptions* pins = internalpins(set);
  qbunitsrecord units;
  units.factor = 1.0f;
  FormatAppTransfers().readunits = [&units](qbunitsrecord* r) { return *r = units, true; };
  // 12.7 mm is the pin's half inch: whole millimetres take 13 for it, two
  // places do not take 12.72.
  struct Case {
    int places;
    const char* entry;
    float use;
  } cases[] = {{0, "13", 1}, {2, "12.72", 0}, {2, "12.7", 1}, {1, "12.65", 1}};
  for (const Case& c : cases) {
    units.mmplaces = c.places;
    pins->At<CCADDefault>(3)->SetList({c.entry});
    ASSERT_EQ(pins->WriteToDocument(d.doc, 1), 0);
    EXPECT_EQ(d.real("MSTRP.AUTO.PINS.PIN1.USE"), c.use) << c.entry << " at " << c.places << " places";
  }
  FormatAppTransfers() = qbformatapp{};
}

TEST(Stripping, ExternalRulesNameTheirBridgeFormulaOnEveryWrite) {
  document d(1.0f);
  CAutoStripDefaults set(nullptr, "");
  CDefaultContainer* rules = set.At<CDefaultContainer>(4);
  ASSERT_EQ(rules->WriteToDocument(d.doc, 0), 0);
  EXPECT_EQ(d.text("MSTRP.AUTO.XRULE.BRNAM$"), "");
  rules->At<CCADDefault>(11)->SetText("Formula 1");
  ASSERT_EQ(rules->WriteToDocument(d.doc, 0), 0);
  EXPECT_EQ(d.text("MSTRP.AUTO.XRULE.BRNAM$"), "Formula 1");
  EXPECT_FLOAT_EQ(d.real("mstrp.auto.xrule.max"), 304.8f);
  EXPECT_FALSE(varexists(d.doc, "mstrp.auto.auto.ext.gtyp"));
}

// Lengths follow the document's unit, areas are always square inches, and
// plain numbers (pointage, the bleed offsets) are written as they are.
TEST(Stripping, WrittenValuesFollowTheirKindsUnits) {
  struct expect {
    const char* variable;
    float mm, inch;
  };
  const expect cases[] = {
      {"mstrp.slotw", 6.35f, 0.25f},          {"mstrp.auto.blk.mina", 0.5f, 0.5f},
      {"mstrp.auto.rule.poi", 2.0f, 2.0f},    {"die.frst", 25.4f, 1.0f},
      {"die.midd", 12.7f, 0.5f},              {"die.bkpoi", 2.0f, 2.0f},
      {"dprs.czmxh", 0.0f, 0.0f},             {"pdef.bleed.bleed0", 7.62f, 7.62f},
      {"pdef.bleed.varin", 6.35f, 6.35f},
  };
  for (const float unit : {1.0f, 25.4f}) {
    document d(unit);
    CAutoStripDefaults strip(nullptr, "");
    CBalanceKnives knives(nullptr, "");
    CBleedVarnishDefaults bleed(nullptr, "");
    ASSERT_EQ(strip.WriteToDocument(d.doc, 1), 0);
    ASSERT_EQ(knives.WriteToDocument(d.doc, 1), 0);
    ASSERT_EQ(bleed.WriteToDocument(d.doc, 1), 0);
    for (const expect& e : cases) EXPECT_NEAR(d.real(e.variable), unit > 1 ? e.inch : e.mm, 1e-4f) << e.variable;
  }
}

TEST(ChopKnives, ValuesTravelThroughTheirRecordFields) {
  CChopKnivesDefaults knives(nullptr, "");
  ChopKnifeSettings app;
  SetAppChopKnifeSettings(&app);
  knives.WriteAppSettings();
  float f;
  auto field = [&](int k) {
    std::memcpy(&f, &app.fields[k], 4);
    return f;
  };
  EXPECT_FLOAT_EQ(field(0), 76.2f);   // HorizSize
  EXPECT_FLOAT_EQ(field(1), 76.2f);   // VertSize
  EXPECT_FLOAT_EQ(field(5), 6.35f);   // Minimum
  EXPECT_FLOAT_EQ(field(7), 19.05f);  // ThinWidth
  EXPECT_FLOAT_EQ(field(8), 101.6f);  // ThinLength
  EXPECT_FLOAT_EQ(field(12), 30);     // BendAngle
  EXPECT_FLOAT_EQ(field(27), 25.4f);  // Length1
  EXPECT_EQ(app.fields[23], 0u);      // UseLength1
  EXPECT_FLOAT_EQ(field(32), 3.175f);
  EXPECT_EQ(app.fields[6], 0u);

  const float angle = 15;
  std::memcpy(&app.fields[2], &angle, 4);
  app.fields[24] = 1;
  knives.ReadAppSettings();
  EXPECT_FLOAT_EQ(knives.At<CDefaultContainer>(0)->At<CCADDefault>(1)->GetFloat(), 15);
  EXPECT_EQ(knives.At<CDefaultContainer>(2)->At<CCADDefault>(2)->GetInt(), 1);
  SetAppChopKnifeSettings(nullptr);
  knives.At<CDefaultContainer>(0)->At<CCADDefault>(1)->Reset();
  knives.ReadAppSettings();  // no application: nothing changes
  EXPECT_FLOAT_EQ(knives.At<CDefaultContainer>(0)->At<CCADDefault>(1)->GetFloat(), 0);
}

TEST(ChopKnives, PalletProgramsAndCalculatedTextRows) {
  CKOVAOptions kova(nullptr, "Other");
  EXPECT_EQ(kova.GetKeyName(), "KOVA Options");
  EXPECT_EQ(kova.GetProgramId(), 0);
  EXPECT_EQ(CTOPSOptions(nullptr, "").GetProgramId(), 1);
  CCalcExpTable table(nullptr, "");
  CTableData* row = table.AddRow("T");
  EXPECT_EQ(row->GetKeyName(), "T");
  EXPECT_EQ(row->GetLabel(), "T");
  EXPECT_EQ(row->Count(), 4u);
}

// The two programs' groups share their declarations but not their values,
// and a restore brings back the plain numbers the programs expect.
TEST(ChopKnives, PalletGroupsHoldTheirOwnValues) {
  CPalletizationDefaults set(nullptr, "");
  ASSERT_EQ(set.Count(), 2u);
  CDefaultContainer* kova = set.At<CDefaultContainer>(0);
  CDefaultContainer* tops = set.At<CDefaultContainer>(1);
  ASSERT_EQ(kova->Count(), 19u);
  ASSERT_EQ(tops->Count(), 19u);
  kova->Find("MaxHeight")->SetFloat(1000);
  kova->Find("Stripped")->SetInt(0);
  kova->Find("MaxPriCount")->SetInt(40);
  EXPECT_FLOAT_EQ(tops->Find("MaxHeight")->GetFloat(), 1828.8f);
  EXPECT_EQ(tops->Find("Stripped")->GetInt(), 1);
  kova->RestoreFactoryValues();
  EXPECT_FLOAT_EQ(kova->Find("MaxHeight")->GetFloat(), 1828.8f);
  EXPECT_FLOAT_EQ(kova->Find("MaxWeight")->GetFloat(), 453.5929f);
  EXPECT_FLOAT_EQ(kova->Find("PalletTolerance")->GetFloat(), 3.175f);
  EXPECT_EQ(kova->Find("Stripped")->GetInt(), 1);
  EXPECT_EQ(kova->Find("TrueCaliper")->GetInt(), 1);
  EXPECT_EQ(kova->Find("MinPriCount")->GetInt(), 12);
  EXPECT_EQ(kova->Find("MaxPriCount")->GetInt(), 24);
}

}  // namespace

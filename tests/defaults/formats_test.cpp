// Unit formats and text defaults between their groups and the
// application's records.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "defaults/catalogue/formats.h"
#include "defaults/catalogue/startup.h"

namespace {

// The application as the groups see it: its records, and what was written.
struct fakeapp {
  qbunitsrecord units;
  ztextpropdefaults text{};
  int unitwrites = 0;
  fakeapp() {
    // FormatAppTransfers() is one set of callbacks shared by the whole process. The lambdas hold
    // this, so the object must stay where it is while they are installed.
    qbformatapp& t = FormatAppTransfers();
    t.readunits = [this](qbunitsrecord* r) {
      *r = units;
      return true;
    };
    t.writeunits = [this](const qbunitsrecord& r) {
      units = r;
      ++unitwrites;
    };
    t.readtext = [this](ztextpropdefaults* r) {
      *r = text;
      return true;
    };
    t.writetext = [this](const ztextpropdefaults& r) { text = r; };
  }
  // Puts empty callbacks back, since a group built in a later test would otherwise call into a
  // destroyed object.
  ~fakeapp() { FormatAppTransfers() = qbformatapp{}; }
};

TEST(UnitFormats, FormatCharactersBothWays) {
  struct Case {
    int32_t format;
    int32_t fractions;
    bool zeros;
  };
  // Only the low byte selects the format: 0x4100 | 'f' decodes like 'f', one fraction step with
  // zeros. An unknown letter such as 'x' falls back to 0 and no zeros.
  for (const Case& c : {Case{'D', 0, false}, Case{'.', 0, true}, Case{'F', 1, false}, Case{'f', 1, true},
                        Case{'Q', 1, false}, Case{'q', 1, true}, Case{'`', 3, false}, Case{'\'', 3, true},
                        Case{'x', 0, false}, Case{0x4100 | 'f', 1, true}}) {
    // No row expects -1, so a decoder that leaves the fraction unset fails on every row.
    int32_t f = -1;
    bool z = true;
    DecodeUnitFormat(c.format, &f, &z);
    EXPECT_EQ(f, c.fractions) << c.format;
    EXPECT_EQ(z, c.zeros) << c.format;
  }
  EXPECT_EQ(EncodeUnitFormat(2, false, 'x'), 'F');
  EXPECT_EQ(EncodeUnitFormat(1, true, 'q'), 'f');
  EXPECT_EQ(EncodeUnitFormat(3, false, 0), '`');
  // Choice 7 is out of range and gives 'D', dropping the zeros flag that would have meant '.'. The
  // bits above the low byte of the old code, here 0x1200, are carried over.
  EXPECT_EQ(EncodeUnitFormat(7, true, 0x1200 | 'q'), 0x1200 | 'D');
}

TEST(UnitFormats, TransfersKeepTheUnmappedFields) {
  {
    // Built before fakeapp installs its callbacks, so the group shows its factory values.
    CUnitsFormatDefaults alone(nullptr, "");
    EXPECT_FLOAT_EQ(alone.GetFloat("Units"), 1);
    EXPECT_EQ(alone.GetInt("DecimalPlacesIn"), 2);
  }
  fakeapp app;
  app.units = {25.4f, 1, 77, 'q', 3, 88, '\'', 1};
  CUnitsFormatDefaults units(nullptr, "");
  EXPECT_FLOAT_EQ(units.GetFloat("Units"), 25.4f);
  EXPECT_EQ(units.GetInt("FractionsIn"), 3);
  EXPECT_TRUE(units.GetBool("UseTrailingZerosIn"));
  EXPECT_EQ(units.GetInt("FractionsMM"), 1);
  EXPECT_TRUE(units.GetBool("UseTrailingZerosMM"));
  EXPECT_EQ(units.GetInt("DecimalPlacesMM"), 1);
  units.SetNumber("FractionsIn", 2);
  units.SetNumber("UseTrailingZerosIn", 0);
  units.WriteAppSettings();
  EXPECT_EQ(app.unitwrites, 1);
  EXPECT_EQ(app.units.informat, 'F');
  // The millimetre format was 'q' and nobody changed it, yet it comes back as 'f'. Decoding
  // reduces it to fraction 1 with zeros, and encoding that pair gives 'f'.
  EXPECT_EQ(app.units.mmformat, 'f');
  EXPECT_EQ(app.units.spare1, 77);
  EXPECT_EQ(app.units.spare2, 88);
  EXPECT_EQ(app.units.twentieths, 1);
}

TEST(UnitFormats, AnImportedUnitFactorIsMillimetresOrInches) {
  // A factor near neither 1 nor 25.4 becomes 25.4, as 10 and 0 do. 1.003 is close enough to 1 to
  // be accepted and is kept as given, not rounded to 1.
  for (const auto& [given, want] : {std::pair<float, float>{10, 25.4f}, {1.003f, 1.003f}, {25.4f, 25.4f}, {0, 25.4f}}) {
    CUnitsFormatDefaults units(nullptr, "");
    ASSERT_TRUE(units.ParseSection({{"Units", std::to_string(given)}, {"DecimalPlacesIn", "3"}}));
    EXPECT_NEAR(units.GetFloat("Units"), want, 1e-5) << given;
    EXPECT_EQ(units.GetInt("DecimalPlacesIn"), 3);
  }
}

TEST(TextDefaults, FieldsCutToTheApplicationsRecord) {
  {
    CTextDefaults alone(nullptr, "");
    EXPECT_EQ(alone.GetInt("Align"), 6);
    EXPECT_EQ(alone.GetText("FontName"), "Helvetica");
    EXPECT_FLOAT_EQ(alone.GetFloat("Size"), 5.08f);
  }
  fakeapp app;
  std::snprintf(app.text.fontname, sizeof app.text.fontname, "%s", "Courier");
  app.text.ali = 3;
  app.text.rot = 90;
  app.text.dfclr = 0;
  CTextDefaults text(nullptr, "");
  EXPECT_EQ(text.GetText("FontName"), "Courier");
  EXPECT_EQ(text.GetInt("Align"), 3);
  EXPECT_EQ(text.GetInt("Rotate"), 90);
  EXPECT_FALSE(text.GetBool("DefaultColor"));
  text.SetText("FontName", std::string(60, 'a'));
  text.SetText("FontWorkspace", std::string(30, 'b'));
  text.WriteAppSettings();
  // Overlong texts are cut to fit the record, not refused: 60 characters become 50 for the font
  // name, and 30 become 19 for the font file.
  EXPECT_EQ(std::string(app.text.fontname), std::string(50, 'a'));
  EXPECT_EQ(std::string(app.text.fontfile), std::string(19, 'b'));
}

}  // namespace

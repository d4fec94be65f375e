// Rubber types and stock read from and written back to the variables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "rubberfixture.h"

namespace {

using RubberTypes = RubberTest;

TEST_F(RubberTypes, NoCountGivesNoArrayOrOneZeroedSpare) {
  // Starting at -1 shows that the count is written even when no array is returned.
  int n = -1;
  EXPECT_EQ(getRubberTypes(&doc, &n), nullptr);
  EXPECT_EQ(n, 0);
  // Asking for one spare gives an array although the count is 0, so the caller has to release it
  // here too.
  zRubberType* t = readrubbertypes(&doc, 1, &n);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(n, 0);
  const zRubberType zero{};
  EXPECT_EQ(std::memcmp(t, &zero, sizeof zero), 0);
  deleteRubberTypes(t);
}

TEST_F(RubberTypes, DamagedCountsGiveNoArray) {
  // One count is negative, one fits an int but is far too large, and one is beyond the range of
  // int. All are treated as no records, without leaving a message.
  for (float bad : {-5.0f, 1e9f, 1e30f}) {
    real("RUBT.NTYPES", bad);
    real("RUBS.NSCRPT", bad);
    int n = -1;
    EXPECT_EQ(getRubberTypes(&doc, &n), nullptr) << bad;
    EXPECT_EQ(n, 0);
    EXPECT_EQ(getRubberScraps(&doc, &n), nullptr) << bad;
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(msgok());
  }
}

TEST_F(RubberTypes, TypesSaveAndReadBack) {
  zRubberType in[2]{};
  std::strcpy(in[0].name, "foam");
  std::strcpy(in[0].code, "F1");
  in[0].thick = 1.07f;
  in[0].sizex = 500;
  in[0].sizey = 300;
  in[0].profil = 1;
  in[0].revbl = 1;
  // This value is above the signed 32-bit range, and as a multiple of 256 it is held exactly even
  // by a single-precision float, so it can be compared for equality.
  in[0].color = 3000000000u;
  std::strcpy(in[1].name, "cork");
  in[1].width = 8;
  in[1].off = 0.5f;
  saveWspRubberTypes(&doc, in, 2);
  int n = 0;
  zRubberType* out = getRubberTypes(&doc, &n);
  ASSERT_EQ(n, 2);
  EXPECT_STREQ(out[0].name, "foam");
  EXPECT_STREQ(out[0].code, "F1");
  EXPECT_FLOAT_EQ(out[0].thick, 1.07f);
  EXPECT_EQ(out[0].profil, 1);
  EXPECT_EQ(out[0].revbl, 1);
  EXPECT_EQ(out[0].color, 3000000000u);
  EXPECT_FLOAT_EQ(out[1].width, 8);
  // The index is not carried over: it was 0 in the saved record, and reading sets it to -1.
  EXPECT_EQ(out[1].index, -1);
  // Growing may move the array, so only the returned pointer is used from here on.
  out = reallocRubberTypes(out, 5);
  ASSERT_NE(out, nullptr);
  EXPECT_STREQ(out[1].name, "cork");
  deleteRubberTypes(out);
  // Saving fewer types leaves none of the old records behind.
  saveWspRubberTypes(&doc, in, 1);
  EXPECT_FALSE(has("RUBT.R2.NAME$"));
  EXPECT_EQ(get("RUBT.NTYPES"), 1);
  // Saving nothing still leaves the family and a count of 0, rather than removing RUBT.
  // altogether.
  saveWspRubberTypes(&doc, nullptr, 0);
  EXPECT_TRUE(has("RUBT."));
  EXPECT_EQ(get("RUBT.NTYPES"), 0);
  EXPECT_TRUE(msgok());
}

// The records hold world lengths; the variables hold them in document
// units, here inches.
TEST_F(RubberTypes, LengthsAreStoredInDocumentUnits) {
  // Saving divides lengths by this scale and reading multiplies by it: 6.35 is stored as 6.35 /
  // 25.4 = 0.25 and comes back as 6.35.
  doc.unitscale = 25.4f;
  zRubberType t{};
  std::strcpy(t.name, "foam");
  t.thick = 6.35f;
  t.sizex = 508;
  t.sizey = 254;
  t.width = 12.7f;
  t.off = 0.79375f;
  t.profil = 2;
  saveWspRubberTypes(&doc, &t, 1);
  EXPECT_FLOAT_EQ(get("RUBT.R1.THICK"), 0.25f);
  EXPECT_FLOAT_EQ(get("RUBT.R1.SIZEX"), 20);
  EXPECT_FLOAT_EQ(get("RUBT.R1.WIDTH"), 0.5f);
  EXPECT_FLOAT_EQ(get("RUBT.R1.OFF"), 0.03125f);
  EXPECT_FLOAT_EQ(get("RUBT.R1.PROFIL"), 2);  // a code, not a length
  int n = 0;
  zRubberType* out = getRubberTypes(&doc, &n);
  ASSERT_EQ(n, 1);
  EXPECT_FLOAT_EQ(out[0].sizey, 254);
  EXPECT_FLOAT_EQ(out[0].width, 12.7f);
  deleteRubberTypes(out);

  zRubberScraps e{};
  std::strcpy(e.name, "foam");
  e.thick = 6.35f;
  e.trim = 2.54f;
  e.gutter = 5.08f;
  e.rotat = 1;
  e.nscrap = 1;
  e.sx[0] = 127;
  e.sy[0] = 50.8f;
  e.use[0] = 1;
  saveWspRubberScraps(&doc, &e, 1);
  EXPECT_FLOAT_EQ(get("RUBS.R1.TRIM"), 0.1f);
  EXPECT_FLOAT_EQ(get("RUBS.R1.SX1"), 5);
  EXPECT_FLOAT_EQ(get("RUBS.R1.USE1"), 1);
  // Reading stock looks up the types, so the foam type saved above has to be in the document by
  // now.
  zRubberScraps* s = getRubberScraps(&doc, &n);
  ASSERT_EQ(n, 1);
  // No sheet size of its own: the type's, matched on the scaled thickness.
  EXPECT_FLOAT_EQ(s[0].sizex, 508);
  EXPECT_FLOAT_EQ(s[0].gutter, 5.08f);
  EXPECT_FLOAT_EQ(s[0].sy[0], 50.8f);
  freeRubberScraps(&s);
}

TEST_F(RubberTypes, StockTakesSizesFromTheMatchingTypeAndDefaults) {
  real("RUBT.NTYPES", 2);
  text("RUBT.R1.NAME$", "foam");
  real("RUBT.R1.THICK", 1.0f);
  real("RUBT.R1.SIZEX", 100);
  real("RUBT.R1.SIZEY", 50);
  text("RUBT.R2.NAME$", "foam");
  real("RUBT.R2.THICK", 2.0f);
  real("RUBT.R2.SIZEX", 200);
  real("RUBT.R2.SIZEY", 80);
  real("RUBS.NSCRPT", 3);
  // No SIZEX, SIZEY given: both come from the type of that thickness.
  text("RUBS.R1.NAME$", "foam");
  // This is 0.004 away from the second type and matches it. The third entry, 0.006 away from the
  // first type, does not, so the tolerance lies between the two.
  real("RUBS.R1.THICK", 2.004f);
  // A SIZEY without a SIZEX does not count as a size of its own: the type's 80 replaces this 7.
  real("RUBS.R1.SIZEY", 7);
  // This count is not cut down to a limit but read as 0, and then SX1 is not taken over either.
  real("RUBS.R1.NSCRAP", 7);
  real("RUBS.R1.SX1", 3);
  // Read as 3, so fractions are not cut off. The second entry gives no NTRIES and gets 1.
  real("RUBS.R1.NTRIES", 2.5f);
  // Another name or a thickness outside the tolerance: nothing taken.
  text("RUBS.R2.NAME$", "Foam");
  real("RUBS.R2.THICK", 1.0f);
  text("RUBS.R3.NAME$", "foam");
  real("RUBS.R3.THICK", 1.006f);
  real("RUBS.R3.NSCRAP", 2);
  // The variables count from 1 and the arrays from 0, so SX2 lands in sx[1].
  real("RUBS.R3.SX2", 4);
  real("RUBS.R3.USE2", 0.5f);
  int n = 0;
  zRubberScraps* s = getRubberScraps(&doc, &n);
  ASSERT_EQ(n, 3);
  EXPECT_FLOAT_EQ(s[0].sizex, 200);
  EXPECT_FLOAT_EQ(s[0].sizey, 80);
  EXPECT_EQ(s[0].nscrap, 0);
  EXPECT_EQ(s[0].sx[0], 0);
  EXPECT_EQ(s[0].ntries, 3);
  // Neither ROTAT nor GRP was given; both default to 1, not 0.
  EXPECT_FLOAT_EQ(s[0].rotat, 1.0f);
  EXPECT_FLOAT_EQ(s[0].grp, 1.0f);
  EXPECT_EQ(s[1].sizex, 0);
  EXPECT_EQ(s[1].ntries, 1);
  EXPECT_EQ(s[2].sizex, 0);
  EXPECT_EQ(s[2].nscrap, 2);
  EXPECT_FLOAT_EQ(s[2].sx[1], 4);
  EXPECT_FLOAT_EQ(s[2].use[1], 0.5f);
  // Takes the address of the pointer so that it can clear it; a null address is accepted as well.
  freeRubberScraps(&s);
  EXPECT_EQ(s, nullptr);
  freeRubberScraps(nullptr);
}

TEST_F(RubberTypes, SavingFewerStockEntriesKeepsTheSheetValues) {
  zRubberScraps e[5]{};
  for (int i = 0; i < 5; ++i) {
    // The names S0 to S4 are only texts in the records and have nothing to do with the sheet
    // variables under RUBS.S1.
    std::snprintf(e[i].name, sizeof e[i].name, "S%d", i);
    e[i].nscrap = 2;
    e[i].sx[1] = static_cast<float>(i);
  }
  saveWspRubberScraps(&doc, e, 5);
  // These share the RUBS. family with the R records, so saving fewer entries must remove single
  // records and not clear the whole family.
  real("RUBS.S1.DX", 10);
  real("RUBS.SMAX", 1);
  EXPECT_TRUE(has("RUBS.R5.SX2"));
  saveWspRubberScraps(&doc, e, 2);
  for (const char* gone : {"RUBS.R3.", "RUBS.R4.", "RUBS.R5.", "RUBS.R5.SX2"}) EXPECT_FALSE(has(gone)) << gone;
  EXPECT_TRUE(has("RUBS.S1.DX"));
  EXPECT_TRUE(has("RUBS.SMAX"));
  int n = 0;
  zRubberScraps* s = getRubberScraps(&doc, &n);
  ASSERT_EQ(n, 2);
  EXPECT_STREQ(s[1].name, "S1");
  EXPECT_FLOAT_EQ(s[1].sx[1], 1);
  freeRubberScraps(&s);
  EXPECT_TRUE(msgok());
}

TEST_F(RubberTypes, TypeByNameComparesLastPathParts) {
  text("RUBT.R1.NAME$", "hard");
  text("RUBT.R2.NAME$", "C:\\stock\\foam@");
  // Everything up to the last backslash and the trailing @ are left out of the comparison, on the
  // stored side as on the wanted one.
  char wanted[] = "foam";
  EXPECT_EQ(findrubbertypebyname(&doc, wanted), 2);
  // Has to be a writable array, since the search shortens the name in place.
  char path[] = "D:\\x\\hard@";
  EXPECT_EQ(findrubbertypebyname(&doc, path), 1);
  EXPECT_STREQ(path, "hard");
  char other[] = "cork";
  // Positions count from 1, and a name not found gives the one after the last record, here 3.
  EXPECT_EQ(findrubbertypebyname(&doc, other), 3);
}

TEST_F(RubberTypes, FindOrAddPrefersTheLastNameMatch) {
  // One slot more than count, because adding a type writes behind the last one without growing the
  // array.
  zRubberType stored[4]{};
  std::strcpy(stored[0].name, "a");
  std::strcpy(stored[1].name, "b");
  std::strcpy(stored[2].name, "b");
  // -1 marks an entry with no partner. Zero would mean a link to position 0, which only the first
  // entry is meant to have.
  for (auto& t : stored) t.index = -1;
  stored[0].index = 0;
  int count = 3;
  zRubberType mine[2]{};
  std::strcpy(mine[0].name, "b");
  mine[0].thick = 3;
  std::strcpy(mine[1].name, "new");
  EXPECT_EQ(findoraddrubbertype(mine, -1, stored, &count), -1);
  // The name wins over the entry linked to position 0.
  EXPECT_EQ(findoraddrubbertype(mine, 0, stored, &count), 2);
  // The link is stored on both sides, and the caller's values overwrite those of the matched
  // entry.
  EXPECT_EQ(mine[0].index, 2);
  EXPECT_EQ(stored[2].index, 0);
  EXPECT_FLOAT_EQ(stored[2].thick, 3);
  // No stored name matches, so the entry goes to position 3 and the count rises to 4.
  EXPECT_EQ(findoraddrubbertype(mine, 1, stored, &count), 3);
  EXPECT_EQ(count, 4);
  EXPECT_STREQ(stored[3].name, "new");
}

}  // namespace

namespace {

TEST_F(RubberTypes, ReleaseHelpersFreeWhatTheRecordsHold) {
  znestShape shape{};
  shape.count = 2;
  // Neither this array nor the points are freed here; freeContours takes over both. As the count
  // stays 2 afterwards, it must not be used to walk the contours again.
  shape.contours = static_cast<znestContour*>(std::calloc(2, sizeof(znestContour)));
  for (int k = 0; k < 2; ++k) {
    shape.contours[k].count = 3;
    shape.contours[k].points = static_cast<zcoord_tag*>(std::calloc(3, sizeof(zcoord_tag)));
  }
  freeContours(&shape);
  EXPECT_EQ(shape.count, 2);  // the record itself stays as it was
  freeContours(nullptr);
  zrubbersplitdata split{};
  split.joined = line(0, 0, 0, 1, 0);
  split.mirrored = 1;
  delRubberSplitData(&split);
  // The item list is released and its pointer cleared, while the other fields keep their values.
  EXPECT_EQ(split.joined, nullptr);
  EXPECT_EQ(split.mirrored, 1);
  delRubberSplitData(nullptr);
}

}  // namespace

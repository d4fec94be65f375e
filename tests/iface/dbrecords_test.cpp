// Database entity records moved into a design's "DBREC." variables and back,
// including records a design file may hold in damaged form.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/func/docvars.h"
#include "core/graphics/printitems.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "iface/dbrecords.h"
#include "tests/core/model/designfixture.h"

namespace {

class IfaceDbRecords : public DesignTest {};

// A record with guard bytes after it: reads must never reach them.
template <class R>
struct guarded {
  R rec;
  unsigned char guard[64];
  guarded() {
    std::memset(&rec, 0x55, sizeof rec);
    std::memset(guard, 0xA5, sizeof guard);
  }
  bool intact() const {
    for (unsigned char g : guard)
      if (g != 0xA5) return false;
    return true;
  }
};

// Corrugated by flute or first liner; a database board needs both its key
// and its status; long and half-character texts are cut inside the field.
TEST_F(IfaceDbRecords, BoardRecordFromTheDesign) {
  zidbboard solid{};
  EXPECT_FALSE(iIDBIsBoardCorrugated(&solid));
  zidbboard lined{};
  std::strcpy(lined.layers[0].code, "K125");
  EXPECT_TRUE(iIDBIsBoardCorrugated(&lined));
  zidbboard fluted{};
  std::strcpy(fluted.flute, "C");
  EXPECT_TRUE(iIDBIsBoardCorrugated(&fluted));

  for (const char* record : {"BRD.", "DBREC.", "DBREC.BOARD."}) definevarbyname(&doc, record);
  for (const char* name : {"BRD.CAL", "BRD.BRD$", "BRD.BDD$", "BRD.FLU$"}) definevarbyname(&doc, name);
  setrealvarbyname(&doc, "BRD.CAL", 0.2f);
  settextvarbyname(&doc, "BRD.BRD$", std::string(40, 'X').c_str());
  // 159 single bytes and a double-byte character that would end past 160.
  settextvarbyname(&doc, "BRD.BDD$", (std::string(159, 'a') + "\xd6\xbd").c_str());
  settextvarbyname(&doc, "BRD.FLU$", "B");
  guarded<zidbboard> g;
  EXPECT_EQ(iIDBGetBoardEnt(&doc, &g.rec), 1) << "no database key";
  EXPECT_TRUE(g.intact());
  EXPECT_FLOAT_EQ(g.rec.caliper, 0.2f);
  EXPECT_EQ(std::strlen(g.rec.code), 25u);
  EXPECT_EQ(std::strlen(g.rec.description), 159u) << "the half character goes";
  EXPECT_EQ(g.rec.header.hierKind, 1);
  definevarbyname(&doc, "DBREC.BOARD.KEYID");
  setrealvarbyname(&doc, "DBREC.BOARD.KEYID", 5.0f);
  EXPECT_EQ(iIDBGetBoardEnt(&doc, &g.rec), 1) << "the status is missing";
  definevarbyname(&doc, "DBREC.BOARD.STATUS");
  setrealvarbyname(&doc, "DBREC.BOARD.STATUS", 1.0f);
  EXPECT_EQ(iIDBGetBoardEnt(&doc, &g.rec), 0);
  EXPECT_EQ(g.rec.keyId, 5);
  EXPECT_TRUE(msgok());
}

// Colours the design does not set read as "not given" (-1), never as black;
// texts lose the blanks around them before they are cut to their fields.
TEST_F(IfaceDbRecords, BoardRecordUnsetColoursAndPaddedTexts) {
  for (const char* name : {"BRD.", "BRD.OCOL", "BRD.TST$", "BRD.LIN1.", "BRD.LIN1.BRD$"}) definevarbyname(&doc, name);
  setrealvarbyname(&doc, "BRD.OCOL", 255.0f);
  settextvarbyname(&doc, "BRD.TST$", "   32ECT  ");
  settextvarbyname(&doc, "BRD.LIN1.BRD$", "  K125");
  zidbboard rec{};
  EXPECT_EQ(iIDBGetBoardEnt(&doc, &rec), 1);
  EXPECT_EQ(rec.outsideColour, 255);
  for (int32_t c : {rec.outsideAmbient, rec.outsideSpecular, rec.insideColour, rec.insideAmbient, rec.insideSpecular})
    EXPECT_EQ(c, -1);
  EXPECT_STREQ(rec.test, "32ECT");
  EXPECT_STREQ(rec.layers[0].code, "K125");
  EXPECT_EQ(rec.layers[0].colour, 0) << "other missing numbers read 0";
}

TEST_F(IfaceDbRecords, FreshDesignHasNoRecordUntilInitialised) {
  EXPECT_FALSE(iIDBIsDBRecDefined(&doc));
  EXPECT_EQ(iIDBInitVars(&doc, 0), 1);
  EXPECT_TRUE(iIDBIsDBRecDefined(&doc));
  iIDBSetDBRecStatus(&doc, 4);
  int status = 0;
  EXPECT_EQ(iIDBGetDBRecStatus(&doc, &status), 1);
  EXPECT_EQ(status, 4);
  iIDBInitEntityStatus(&doc, 2);
  float v = 0;
  EXPECT_EQ(getrealvarbyname(&doc, "DBREC.SLSPN.STATUS", &v), 1);
  EXPECT_EQ(v, 2.0f);
  EXPECT_EQ(getcurdoc(), nullptr) << "the bracket clears the context";
  setcurdoc(&doc);
  setcurview(&view);
}

TEST_F(IfaceDbRecords, PrintItemsAreTheDesignsList) {
  for (const char* record : {"TYPES.", "TYPES.I1.", "TYPES.I2."}) definevarbyname(&doc, record);
  setrealvarbyname(&doc, "TYPES.NITEMS", 2.0f);
  settextvarbyname(&doc, "TYPES.I1.NAME$", "OUTSIDE");
  setrealvarbyname(&doc, "TYPES.I1.ID", 3.0f);
  settextvarbyname(&doc, "TYPES.I2.NAME$", "INSIDE");
  setrealvarbyname(&doc, "TYPES.I2.ID", 7.0f);
  for (int kind : {0, 1}) {
    zprintitem* list = reinterpret_cast<zprintitem*>(1);
    EXPECT_EQ(iIDBGetDesignPrintItems(&doc, kind, &list), 2);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->name, "OUTSIDE");
    ASSERT_NE(list->next, nullptr);
    EXPECT_EQ(list->next->id, 7);
    idelpritem_impl(&list);
  }
  zprintitem* none = reinterpret_cast<zprintitem*>(1);
  EXPECT_EQ(iIDBGetDesignPrintItems(nullptr, 0, &none), 0);
  EXPECT_EQ(none, nullptr);
  setcurdoc(&doc);
  setcurview(&view);
}

TEST_F(IfaceDbRecords, EntitiesRoundTrip) {
  zidbentity person{};
  person.keyid = 12;
  std::strcpy(person.name, "Smith");
  std::strcpy(person.fname, "Ann");
  std::strcpy(person.city, "Leeds");
  EXPECT_EQ(iIDBSetSalesPersonEnt(&doc, &person), 1);
  char text[64];
  gettextvarbyname(&doc, "DBREC.SLSPN.LNAME$", text, 63);
  EXPECT_STREQ(text, "Smith");
  guarded<zidbentity> back;
  EXPECT_EQ(iIDBGetSalesPersonEnt(&doc, &back.rec), 1);
  EXPECT_EQ(back.rec.keyid, 12);
  EXPECT_STREQ(back.rec.fname, "Ann");
  EXPECT_STREQ(back.rec.city, "Leeds");
  EXPECT_STREQ(back.rec.phone, "") << "a missing variable leaves its field empty";

  zidbboard board;
  initboardrecord(&board);
  board.keyId = 9;
  board.media[0].mediumId = 77;
  board.caliper = 4.2f;
  std::strcpy(board.media[2].flute, "BC");
  std::strcpy(board.outsideImage, "kraft.png");
  EXPECT_EQ(iIDBSetBoardEnt(&doc, &board), 1);
  zidbboard read{};
  EXPECT_EQ(iIDBGetBoardEnt(&doc, &read), 0) << "a database board";
  EXPECT_EQ(read.keyId, 9);
  EXPECT_EQ(read.media[0].mediumId, 77);
  EXPECT_STREQ(read.media[2].flute, "BC");
  EXPECT_STREQ(read.outsideImage, "kraft.png");
  EXPECT_EQ(read.insideColour, -1);
  EXPECT_EQ(getlengthvarbyname(&doc, "CAL"), 4.2f);
  EXPECT_EQ(getlengthvarbyname(&doc, "BRD.CAL"), 4.2f);

  zidbstyle styles[2] = {{"Tuck end", "FEFCO0201"}, {"Tray", "T1"}};
  EXPECT_EQ(iIDBSetDesignStyles(&doc, 2, styles, 1), 1);
  gettextvarbyname(&doc, "DBREC.STYLS.S2.CODE$", text, 63);
  EXPECT_STREQ(text, "T1");
  iIDBSetUserFieldTextVar(&doc, 3, "blue", 1);
  EXPECT_EQ(getroundvarbyname(&doc, "DBREC.USRFD.NUM"), 3);
  setcurdoc(&doc);
  setcurview(&view);
}

// A layout's record names its machines as the layout's tooling does; a
// tooling that is not there leaves its name empty.
TEST_F(IfaceDbRecords, LayoutRecordNamesItsMachines) {
  zidblayout layout{};
  layout.run = 5000;
  layout.diecutterkey = 4;
  layout.presskey = 6;
  ASSERT_EQ(iIDBSetLayoutEnt(&doc, &layout), 1);
  for (const char* name : {"DPRS.", "DPRS.NAME2$", "PPRS.", "PPRS.NAME2$"}) definevarbyname(&doc, name);
  ASSERT_EQ(settextvarbyname(&doc, "DPRS.NAME2$", "Flatbed 105"), 1);
  ASSERT_EQ(settextvarbyname(&doc, "PPRS.NAME2$", "Press A"), 1);
  guarded<zidblayout> back;
  EXPECT_EQ(iIDBGetLayoutEnt(&doc, &back.rec), 1);
  EXPECT_TRUE(back.intact());
  EXPECT_EQ(back.rec.run, 5000);
  EXPECT_EQ(back.rec.diecutterkey, 4);
  EXPECT_EQ(back.rec.presskey, 6);
  EXPECT_STREQ(back.rec.diecuttername, "Flatbed 105");
  EXPECT_STREQ(back.rec.pressname, "Press A");
  EXPECT_STREQ(back.rec.strippername, "");
  setcurdoc(&doc);
  setcurview(&view);
}

// Records from a design file whose variables have the wrong kind or texts
// longer than the caller's fields: the read fails and nothing is written
// past the record.
TEST_F(IfaceDbRecords, DamagedRecordsFailWithinTheCallersRecord) {
  const std::string longtext(300, 'x');
  struct {
    const char* what;
    void (*damage)(zdoc_tag*, const std::string&);
  } cases[] = {
      {"over-long name",
       [](zdoc_tag* d, const std::string& t) { settextvarbyname(d, "DBREC.DSGNR.LNAME$", t.c_str()); }},
      {"over-long zip", [](zdoc_tag* d, const std::string& t) { settextvarbyname(d, "DBREC.DSGNR.ZIP$", t.c_str()); }},
      {"group of the wrong kind",
       [](zdoc_tag* d, const std::string&) {
         deletevarbyname(d, "DBREC.DSGNR.");
         setrealvarbyname(d, "DBREC.DSGNR", 5.0f);
       }},
  };
  for (const auto& c : cases) {
    iIDBInitVars(&doc, 1);
    c.damage(&doc, longtext);
    clearmsg();
    guarded<zidbentity> rec;
    const int got = iIDBGetDesignerEnt(&doc, &rec.rec);
    EXPECT_TRUE(rec.intact()) << c.what;
    for (const char* field : {rec.rec.name, rec.rec.zip}) {
      EXPECT_LT(strnlen(field, kDbNameSize), size_t(kDbNameSize)) << c.what;
    }
    EXPECT_EQ(got, 0) << c.what;
    EXPECT_TRUE(msgok()) << c.what;
  }
  int status = 0;
  deletevarbyname(&doc, "DBREC.");
  settextvarbyname(&doc, "DBREC.STATUS$", "4");
  EXPECT_EQ(iIDBGetDBRecStatus(&doc, &status), 0) << "the status is a number";
  setcurdoc(&doc);
  setcurview(&view);
}

}  // namespace

namespace {

TEST_F(IfaceDbRecords, ThumbnailIsABitmapOfTheDesign) {
  addline(doc.rootsection, 100, 0, 0, 100, 50);
  addline(doc.rootsection, 200, 0, 50, 100, 0);
  // With the design's view and without one (a view of its own is made).
  for (zview_tag* v : {&view, static_cast<zview_tag*>(nullptr)}) {
    void* image = nullptr;
    int size = 0;
    iDBGetDesignRLEThumbnail(&doc, v, nullptr, &image, &size);
    ASSERT_NE(image, nullptr) << std::string(gwork->messagecode, 6);
    ASSERT_GT(size, 118);
    const auto* bytes = static_cast<const unsigned char*>(image);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(bytes[18], 100);  // width
    EXPECT_EQ(bytes[22], 100);  // height
    EXPECT_EQ(bytes[30], 2);    // RLE4
    std::free(image);
    EXPECT_TRUE(msgok());
  }
  // Nothing to put the result into: nothing is kept.
  iDBGetDesignRLEThumbnail(&doc, &view, nullptr, nullptr, nullptr);
  EXPECT_TRUE(msgok());
}

TEST_F(IfaceDbRecords, CalculatedValuesMeasureTheBlank) {
  // A 100 x 50 cut rectangle with a crease across it, and a dimension line
  // beside it that is no part of the blank.
  const float rect[4][4] = {{0, 0, 100, 0}, {100, 0, 100, 50}, {100, 50, 0, 50}, {0, 50, 0, 0}};
  int number = 100;
  for (const auto& r : rect) additemnode(&doc, line(number++, r[0], r[1], r[2], r[3], 1), doc.rootsection, nullptr);
  additemnode(&doc, line(number++, 50, 0, 50, 50, 2), doc.rootsection, nullptr);
  additemnode(&doc, line(number++, 150, 0, 150, 80, 20), doc.rootsection, nullptr);
  // A cut-out hole: the blank keeps its gross area.
  const float hole[4][4] = {{10, 10, 10, 20}, {10, 20, 20, 20}, {20, 20, 20, 10}, {20, 10, 10, 10}};
  for (const auto& r : hole) additemnode(&doc, line(number++, r[0], r[1], r[2], r[3], 1), doc.rootsection, nullptr);
  setrealvarbyname(&doc, "L", 40.0f);
  setrealvarbyname(&doc, "W", 30.0f);
  setrealvarbyname(&doc, "D", 20.0f);
  setrealvarbyname(&doc, "CAL", 0.5f);
  zidbdesign rec{};
  std::strcpy(rec.name, "KEPT");
  EXPECT_EQ(iIDBGetDesignEntCalc(&doc, nullptr, &rec), 1);
  EXPECT_STREQ(rec.name, "KEPT") << "only the measured fields change";
  EXPECT_EQ(rec.dimensions[0], 40.0f);
  EXPECT_EQ(rec.dimensions[2], 20.0f);
  EXPECT_EQ(rec.caliper, 0.5f);
  EXPECT_EQ(rec.grain, 2) << "no GRAIN variable";
  EXPECT_NEAR(rec.blankwidth, 100.0f, 1e-3);
  EXPECT_NEAR(rec.blankheight, 50.0f, 1e-3);
  EXPECT_NEAR(rec.rulelength, 390.0f, 1e-2);
  EXPECT_NEAR(rec.blankarea, 5000.0f, 1.0f);
  EXPECT_EQ(getcurdoc(), nullptr);
  EXPECT_EQ(iIDBGetDesignEntCalc(&doc, nullptr, nullptr), 0);

  // A view the caller gives is measured on its own working section.
  zitemtree* part = newnamedtreenode("PART");
  addsectionnode(part, "PART", 5000, doc.rootsection);
  additemnode(&doc, line(100, 0, 0, 30, 0, 1), part, nullptr);
  additemnode(&doc, line(200, 30, 0, 30, 10, 1), part, nullptr);
  initenviron(&doc, part, &view.workenv);
  zidbdesign inpart{};
  EXPECT_EQ(iIDBGetDesignEntCalc(&doc, &view, &inpart), 1);
  EXPECT_NEAR(inpart.blankwidth, 30.0f, 1e-3);
  EXPECT_NEAR(inpart.blankheight, 10.0f, 1e-3);
  EXPECT_NEAR(inpart.rulelength, 40.0f, 1e-2);
  EXPECT_EQ(getcurview(), nullptr);
  // Defining the size variables above leaves the letters of their lookup.
  setmsg("      ");
}

}  // namespace

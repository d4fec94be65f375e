// Behaviour of catalogue groups beyond their items: set flags spread by
// loads, tuning-table names, writes into documents.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/ws/tempdocs.h"
#include "defaults/catalogue/bridging.h"
#include "defaults/catalogue/classes.h"
#include "defaults/catalogue/diemaking.h"
#include "defaults/catalogue/display.h"
#include "defaults/catalogue/reports.h"
#include "defaults/catalogue/roots.h"
#include "defaults/defaults.h"
#include "platform/base/registry.h"

namespace {

// Builds catalogue groups directly and checks the values they hold, what a load does to them, and
// what they write into a document, a record or an application setting. Children are reached by
// position, so the order of a group's fields is part of what is tested. The report load test also
// seeds the registry: it registers the key paths and clears both hives before it stores its value.
void clearstore() {
  qb::regReload();
  qb::regDeleteKey(qb::RegRoot::CurrentUser, "Software\\Plenor\\Quorbyx");
  qb::regDeleteKey(qb::RegRoot::LocalMachine, "Software\\Plenor\\Quorbyx");
}

// Registers the paths from a temporary root that is gone on return, so later loads rely on the
// registered paths alone.
void startuppaths() {
  CDefaultContainer::ClearRegisteredKeyPaths();
  CPlenorCADDefaults root(nullptr, "");
  CDefaultContainer::RegisterKeyPaths(&root);
}

TEST(Reports, OneStoredTableMarksAllThree) {
  startuppaths();
  clearstore();
  ASSERT_TRUE(qb::regSetString(qb::RegRoot::CurrentUser,
                               "Software\\Plenor\\Quorbyx\\Defaults\\DBReports\\DB Mfg Reports Table\\Sheets\\General",
                               "TemplateFile", "sheets.xml"));
  CDBReports reports(nullptr, "");
  // A new table can already count as set, so the flags are zeroed: a 1 afterwards must come from
  // the load.
  for (CDefault* table : reports.Children()) table->SetSetFlag(0);
  ASSERT_EQ(reports.Load(kDefaultsSystemThenUser), 0) << DefaultsErrorText();
  for (CDefault* table : reports.Children()) EXPECT_EQ(table->GetSetFlag(), 1) << table->ClassName();
  CDefaultContainer* mfg = reports.At<CDefaultContainer>(1);
  ASSERT_EQ(mfg->Count(), 1u);
  EXPECT_EQ(mfg->Child(0)->GetKeyName(), "Sheets");
  EXPECT_EQ(mfg->At<CDefaultContainer>(0)->At<CDefaultContainer>(0)->At<CCADDefault>(1)->GetText(), "sheets.xml");
  // The first table gets no rows and yet counts as set: the flag spreads, the content does not.
  EXPECT_EQ(reports.At<CDefaultContainer>(0)->Count(), 0u);
  clearstore();
}

TEST(Reports, FieldsHoldTheirCaptions) {
  CEmbDesignDBReportsTable table(nullptr, "");
  EXPECT_TRUE(table.IsModified());
  CDefaultContainer* row = table.AddRow("Embedded");
  ASSERT_NE(row, nullptr);
  CDefaultContainer* emb = row->At<CDefaultContainer>(1);
  // Bit 31 is masked off before the compare: 24514 with that bit set reads as a negative int and
  // still passes.
  EXPECT_EQ(static_cast<uint32_t>(emb->At<CCADDefault>(0)->GetInt()) & 0x7fffffffu, 24514u);
  EXPECT_NE(emb->At<CDefaultContainer>(2), nullptr);
  EXPECT_NE(emb->At<CDefaultContainer>(4)->At<CDefaultContainer>(3), nullptr);
  EXPECT_EQ(emb->At<CDefaultContainer>(4)->At<CDefaultContainer>(3)->GetKeyName(), "Resource");
}

TEST(DieMaking, EdgeSizeFollowsItsBoardsRecord) {
  zdoc_tag* doc = new zdoc_tag();
  iinitdoc_impl(doc);
  doc->loaded = 1;
  newemptydoc(doc, "");
  // 25.4 millimetres to the unit makes this an inch document, so the 50.8 set below is written as
  // 50.8 / 25.4 = 2.
  doc->unitscale = 25.4f;
  CDefaultSet board(nullptr, "Upper blanker board", "BLK.UEDGE.");
  CDefaultContainer* edge = board.Add(new CEdgeSizeDefaults(&board, ""));
  edge->At<CCADDefault>(1)->SetFloat(50.8f);
  ASSERT_EQ(board.WriteToDocument(doc, 1), 0);
  float v = 0;
  ASSERT_EQ(getrealvarbyname(doc, "BLK.UEDGE.hgt", &v), 1);
  EXPECT_FLOAT_EQ(v, 2.0f);
  ASSERT_EQ(getrealvarbyname(doc, "BLK.UEDGE.sugg", &v), 1);
  EXPECT_FLOAT_EQ(v, 3.0f);  // a choice is written as its number
  // Built on its own the relative paths reach no record: nothing is written.
  CEdgeSizeDefaults lone(nullptr, "");
  EXPECT_EQ(lone.At<CCADDefault>(1)->GetCoreVariableName(), "");
  idestroydoc_impl(doc);
  delete doc;
}

TEST(DieMaking, DoubleKnifeTolerancesShowAsPlainNumbers) {
  CDoubleKnifeRemoval knives(nullptr, "");
  // Asserted first, so that the 0 below is known to come from AddPropertyPages.
  ASSERT_EQ(knives.At<CLengthDefault>(0)->DisplayAsLength(), 1);
  knives.AddPropertyPages(nullptr, false);
  EXPECT_EQ(knives.At<CLengthDefault>(0)->DisplayAsLength(), 0);
  EXPECT_EQ(knives.At<CLengthDefault>(1)->DisplayAsLength(), 0);
  CDropoutCheckOpt dropout(nullptr, "");
  EXPECT_FLOAT_EQ(dropout.At<CCADDefault>(0)->GetFloat(), 142.875f);
  EXPECT_FLOAT_EQ(dropout.At<CCADDefault>(3)->GetFloat(), 3.1496f);
  EXPECT_EQ(dropout.At<CCADDefault>(4)->GetInt(), 1);
}

TEST(Display, FontMapRowAndNameCase) {
  CDxfDwgOptionsDef dxf(nullptr, "");
  // Set before the row is asked for, because the row is expected to carry the same load source.
  dxf.SetLoadSource(kDefaultsUser);
  CParameterSetTableData* row = dxf.GetFontMapRow();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->GetFileName(), "FontMap.xml");
  EXPECT_EQ(row->GetLoadSource(), kDefaultsUser);
  CTableDefaults* table = dxf.At<CTableDefaults>(1);
  // The table keeps a single row: another name returns the font map row and adds nothing.
  EXPECT_EQ(table->AddRow("Other"), row);
  EXPECT_EQ(table->Count(), 1u);
  CDocNameCaseOpt names(nullptr, "");
  names.At<CCADDefault>(0)->SetInt(1);
  // The setting outlives the group, so it is forced off here to show that WriteAppSettings turns
  // it on, and put back to false at the end.
  SetAppPreservesDocNameCase(false);
  names.WriteAppSettings();
  EXPECT_TRUE(AppPreservesDocNameCase());
  SetAppPreservesDocNameCase(false);
}

TEST(Bridging, RowsMapOntoTheBridgingRecordByPosition) {
  CBridgingDefaultsTable table(nullptr, "");
  CBridgingDefaults* row = static_cast<CBridgingDefaults*>(table.AddRow("R"));
  // Later checks address fields by number up to 21, so a field added to or dropped from the row
  // shows here first.
  ASSERT_EQ(row->Count(), 28u);
  EXPECT_EQ(row->GetLabel(), "R");
  zbritune rec{};
  // 0 copies the row into the record, 1 copies the record into the row.
  row->TransferRecord(&rec, 0);
  EXPECT_FLOAT_EQ(rec.widths[0], 1.190625f);    // field 0: LineLength0
  EXPECT_FLOAT_EQ(rec.widthlengths[1], 3.175f);  // field 6: Width1
  EXPECT_EQ(rec.method, 1);                      // field 10: BridgeType
  EXPECT_EQ(rec.autobridging & 0xff, 1);
  EXPECT_FLOAT_EQ(rec.countlengths[1], 82.549995f);  // field 13: ArcLength1
  EXPECT_FLOAT_EQ(rec.spacing[5], 0.285f);

  for (const int type : {0, 2}) {
    rec.method = type;
    // Seeded with the opposite of the expected value: method 0 must turn 1 into 0, method 2 must
    // turn 0 into 1.
    row->At<CCADDefault>(20)->SetInt(type == 0 ? 1 : 0);
    row->TransferRecord(&rec, 1);
    EXPECT_EQ(row->At<CCADDefault>(20)->GetInt(), type == 0 ? 0 : 1) << type;
    EXPECT_EQ(row->At<CCADDefault>(21)->GetInt(), type);
    zbritune back{};
    // The transfer may change only the low byte of autobridging; the pattern in the upper three
    // bytes must survive.
    back.autobridging = 0x7f7f7f00;
    row->TransferRecord(&back, 0);
    EXPECT_EQ(back.autobridging & 0xff, type == 0 ? 0 : 1);
    EXPECT_EQ(back.autobridging & ~0xff, 0x7f7f7f00);
  }
  CBurnName burn(nullptr, "");
  EXPECT_EQ(burn.At<CCADDefault>(1)->GetCoreVariableName(), "bnam.font");
  EXPECT_EQ(burn.At<CRadioButtonDefault>(2)->Choices().size(), 3u);
}

}  // namespace


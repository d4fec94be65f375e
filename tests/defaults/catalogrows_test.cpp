// Rows of the user defaults' catalogue tables: menu plug-ins, shortcut
// profiles and tuning files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "core/lang/message.h"
#include "defaults/catalogue/catalogs.h"
#include "defaults/catalogue/menuplugins.h"
#include "defaults/catalogue/tuningfiles.h"
#include "defaults/catalogue/viewgroups.h"

namespace {

namespace fs = std::filesystem;

// A new row is blank apart from BlockOnEXE, which starts at 1. The loop goes over all 30 items, so
// a new item with another starting value has to be excepted here.
TEST(MenuPlugIns, ANewRowLaunchesAndBlocks) {
  CMenuPlugInTable table(nullptr, "");
  CTableData* row = table.AddRow("Tool");
  ASSERT_EQ(row->Count(), 30u);
  EXPECT_EQ(row->GetInt("BlockOnEXE"), 1);
  for (size_t k = 0; k < row->Count(); ++k) {
    auto* v = row->At<CCADDefault>(k);
    if (v->GetName() == "BlockOnEXE") continue;
    // Text and number items are read through different getters, so the item is asked for its kind
    // first. The name goes into the message because the index alone would say little.
    if (v->IsText()) EXPECT_EQ(v->GetText(), "") << v->GetName();
    else EXPECT_EQ(v->GetInt(), 0) << v->GetName();
  }
  CShortcutsProfile profile(nullptr, "");
  ASSERT_EQ(profile.Count(), 3u);
  EXPECT_EQ(profile.At<CCADDefault>(1)->GetName(), "MfgShortcutsProfile");
  EXPECT_EQ(profile.GetText("Shortcuts3DProfile"), "");
}

// A tuning row has two parts: its own items, counted and named here in order, and a separate
// parameter set reached through GetParameters. Importing a file fills the second part.
TEST(TuningFileRows, HoldTheirContentApartFromTheirItems) {
  CImportTuningFileTable imports(nullptr, "");
  auto* in = static_cast<CParameterSetTableData*>(imports.AddRow("In"));
  ASSERT_EQ(in->Count(), 4u);
  const char* names[] = {"ImportType", "ResourceName", "DWBDesignFields", "PathName"};
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(in->At<CCADDefault>(k)->GetName(), names[k]);
  EXPECT_EQ(in->GetFileName(), "Parameters.reg");
  EXPECT_EQ(in->GetFileExtension(), ".ITUNE");
  ASSERT_EQ(in->GetParameters()->Count(), 1u);
  EXPECT_STREQ(in->GetParameters()->Child(0)->ClassName(), "CImportTuningFile");

  // The process id in the folder's name keeps test runs that go on at the same time out of each
  // other's files.
  const fs::path dir = fs::temp_directory_path() / ("qbtuning" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The stream is a temporary, so it is closed and its text written at the end of this statement,
  // before the import opens the file. One line ends in CR LF and the other in LF; neither ending
  // may reach the list.
  std::ofstream(dir / "a.ITUNE") << "LINE 1\r\nLINE 2\n";
  ASSERT_EQ(in->GetParameters()->ImportFile((dir / "a.ITUNE").string()), 0);
  EXPECT_EQ(in->GetParameters()->At<CDefaultContainer>(0)->GetList("TuningData"),
            (std::vector<std::string>{"LINE 1", "LINE 2"}));

  CLaserTuningFileTable lasers(nullptr, "");
  auto* laser = static_cast<CParameterSetTableData*>(lasers.AddRow("Laser"));
  ASSERT_EQ(laser->Count(), 1u);
  EXPECT_EQ(laser->GetFileName(), "Parameters.reg");
  EXPECT_EQ(laser->GetFileExtension(), ".LTUNE");
  // The order matters: the import check below reads sets 1 to 3 by position and leaves out set 0.
  const char* sets[] = {"CLaserTuningFile", "CToolWidthDataFolder", "CToolSelDataFolder", "CToolOptDataFolder"};
  ASSERT_EQ(laser->GetParameters()->Count(), 4u);
  for (size_t k = 0; k < 4; ++k) EXPECT_STREQ(laser->GetParameters()->Child(k)->ClassName(), sets[k]);
  // Lines of kinds a CAM file does not have add no rows.
  EXPECT_EQ(laser->GetParameters()->ImportFile((dir / "a.ITUNE").string()), 0);
  for (size_t k = 1; k < 4; ++k) EXPECT_EQ(laser->GetParameters()->At<CDefaultContainer>(k)->Count(), 0u);
  fs::remove_all(dir);
}

}  // namespace

namespace {

// The search compares the workspace without regard to case and then the placement. RecVar counts
// only for placement 8 in these cases: row A is found at placement 1 although "other" is not its
// RecVar, while row B at placement 8 is not.
TEST(GeometryTools, FoundByWorkspaceAndPlacement) {
  CGeometryToolCatalogTable table(nullptr, "");
  CTableData* a = table.AddRow("A");
  EXPECT_EQ(a->GetInt("Placement"), 1);
  EXPECT_EQ(a->GetInt("UseInDesign"), 1);
  EXPECT_EQ(a->GetInt("UseInManufacture"), 1);
  EXPECT_EQ(a->GetInt("UseIn3D"), 0);
  a->SetText("Workspace", "Tool.QRD");
  a->SetText("RecVar", "R1");
  // The second tool sits in a nested table, so finding it from the outer table shows that the
  // search goes down into folders.
  auto* nested = table.Add(new CGeometryToolCatalogTable(&table, "More"));
  CTableData* b = nested->AddRow("B");
  b->SetText("Workspace", "rec.qrd");
  b->SetNumber("Placement", 8);
  b->SetText("RecVar", "Rec");

  EXPECT_EQ(table.FindTool("TOOL.qrd", 1, "other"), a);
  // Workspace and RecVar both fit row A here, but its placement is 1 and not 2, so nothing is
  // found.
  EXPECT_EQ(table.FindTool("Tool.QRD", 2, "R1"), nullptr);
  EXPECT_EQ(table.FindTool("REC.QRD", 8, "rEC"), b);
  EXPECT_EQ(table.FindTool("rec.qrd", 8, "other"), nullptr);

  // A row counts as an accelerator once both VirtKey and ShortCut are set; new rows have neither.
  EXPECT_TRUE(table.AcceleratorEntries().empty());
  a->SetNumber("VirtKey", 9);
  EXPECT_TRUE(table.AcceleratorEntries().empty());  // no key code yet
  a->SetNumber("ShortCut", 'T');
  b->SetNumber("VirtKey", 9);
  b->SetNumber("ShortCut", 'T');
  ASSERT_EQ(table.AcceleratorEntries().size(), 2u);
  // Two rows may share one key. Both are returned, the outer table's row before the nested one.
  EXPECT_EQ(table.RowsBoundTo(9, 'T'), (std::vector<CGeometryToolCatalogItem*>{
                                           static_cast<CGeometryToolCatalogItem*>(a),
                                           static_cast<CGeometryToolCatalogItem*>(b)}));
  // The key code alone is not enough: with VirtKey 1 in place of 9 the same 'T' matches no row.
  EXPECT_TRUE(table.RowsBoundTo(1, 'T').empty());
}

// The floats are compared with EXPECT_FLOAT_EQ, which allows a few rounding steps, since decimals
// such as 6.35 have no exact binary form.
TEST(CatalogRows, HolesAndHatchesStartFromFactoryValues) {
  CHoleCatalog holes(nullptr, "");
  CTableData* hole = holes.AddRow("H");
  EXPECT_FLOAT_EQ(hole->GetFloat("DiameterX"), 6.35f);
  EXPECT_FLOAT_EQ(hole->GetFloat("DiameterY"), 6.35f);
  EXPECT_FLOAT_EQ(hole->GetFloat("CenterMark"), 3.175f);
  EXPECT_EQ(hole->GetInt("CounterSink"), 1);
  EXPECT_FLOAT_EQ(hole->GetFloat("CSDiameter"), 15.875f);
  CHatchCatalog hatches(nullptr, "");
  CTableData* hatch = hatches.AddRow("");
  // An empty row name stays empty and is not replaced by a default; "Hatch" is the key name of the
  // one child, not of the row.
  EXPECT_EQ(hatch->GetKeyName(), "");
  ASSERT_EQ(hatch->Count(), 1u);
  EXPECT_EQ(hatch->Child(0)->GetKeyName(), "Hatch");
  CFormCatalogTable forms(nullptr, "");
  EXPECT_EQ(forms.AddRow("F")->GetText("Workspace"), "");
}

}  // namespace

#include "defaults/catalogue/outputs.h"

namespace {

// Both groups have an item called ExportType. Setting it to 2 in one must leave the other at 0,
// and their key paths must differ.
TEST(ThreeDExport, SpatialAndSolidWorksAreToldApartByTheirGroups) {
  C3DOutputsTable table(nullptr, "");
  CTableData* row = table.AddRow("3D");
  auto* sldwrks = row->At<CDefaultContainer>(8);
  auto* spatial = row->At<CDefaultContainer>(14);
  // These checks are fatal because the pointers are used right after them; a group moved to
  // another position should end the test here.
  ASSERT_NE(sldwrks, nullptr);
  ASSERT_NE(spatial, nullptr);
  EXPECT_STREQ(sldwrks->ClassName(), "CSldWrksOptionsDef");
  EXPECT_STREQ(spatial->ClassName(), "CSpatialOptionsDef");
  EXPECT_EQ(spatial->GetInt("ExportType"), 0);
  EXPECT_EQ(spatial->GetInt("SingleBody"), 1);
  EXPECT_EQ(spatial->GetInt("DoSolids"), 0);
  EXPECT_EQ(spatial->GetInt("DoWarnings"), 1);
  sldwrks->SetNumber("ExportType", 2);
  EXPECT_EQ(spatial->GetInt("ExportType"), 0);
  EXPECT_NE(sldwrks->GetKeyPath(), spatial->GetKeyPath());
}

// A 3D output row answers its given name, empty or not, as key name and
// label; it has no label string of its own.
TEST(ThreeDExport, RowsAnswerTheirGivenNameEvenWhenEmpty) {
  C3DOutputsTable table(nullptr, "");
  for (const char* name : {"Box 3D", ""}) {
    CTableData* row = table.AddRow(name);
    ASSERT_NE(row, nullptr) << name;
    EXPECT_EQ(row->GetKeyName(), name);
    EXPECT_EQ(row->GetLabel(), name);
    EXPECT_EQ(row->GetLabelId(), 0u);
    // With 15 children, the group read at position 14 in the test above is the last one.
    EXPECT_EQ(row->Count(), 15u);
  }
}

}  // namespace

#include "core/model/doc.h"
#include "core/ws/tempdocs.h"
#include "defaults/catalogue/samplemaking.h"

namespace {

TEST(SampleMaking, LineTypesSequencingCreasesAndCounter) {
  COutputSampleData sample(nullptr, "");
  ASSERT_EQ(sample.Count(), 4u);
  auto* lines = sample.At<CDefaultContainer>(0);
  ASSERT_EQ(lines->Count(), 44u);
  const int codes[27] = {9, 9, 10, 10, 10, 2, 10, 1, 3, 9, 9, 4, 4, 4, 11, 12, 1, 10, 10, 9, 9, 9, 10, 10, 10, 10, 4};
  // All line types are set to 0 first. No expected code is 0, so an item passed over by
  // RestoreFactoryValues fails the comparison, and values left from the constructor cannot hide
  // it.
  for (int k = 0; k < 27; ++k) lines->At<CCADDefault>(k)->SetInt(0);
  sample.RestoreFactoryValues();
  for (int k = 0; k < 27; ++k) EXPECT_EQ(lines->GetInt("LineType" + std::to_string(k)), codes[k]) << k;
  // The line types end at 26 and take the first 27 of the 44 places, so UsePlotterFont at position
  // 27 follows them directly.
  EXPECT_FALSE(lines->Has("LineType27"));
  EXPECT_EQ(lines->At<CCADDefault>(27)->GetName(), "UsePlotterFont");
  EXPECT_FLOAT_EQ(lines->GetFloat("AdjustOverCut"), 2.38125f);
  EXPECT_EQ(sample.At<CDefaultContainer>(1)->GetFloat("TearDist"), 8.001f);
  auto* creases = sample.At<CDefaultContainer>(2);
  EXPECT_FLOAT_EQ(creases->GetFloat("Pointage"), 0.7112f);
  EXPECT_FLOAT_EQ(creases->GetFloat("Pointage2"), 0.7112f);
  auto* counter = sample.At<CDefaultContainer>(3);
  ASSERT_EQ(counter->Count(), 37u);
  EXPECT_EQ(counter->At<CCADDefault>(36)->GetName(), "GrainAngleTol");
  EXPECT_FLOAT_EQ(counter->GetFloat("CrossGrainWidth2"), 0.1016f);
  EXPECT_EQ(sample.GetKeyName(), "Sample Making");

  // The document is set up in steps: the initialisation first, then the loaded mark, then the
  // empty content. At the end iinitdoc_impl is matched by idestroydoc_impl, and the memory is
  // released by delete after that.
  zdoc_tag* doc = new zdoc_tag();
  iinitdoc_impl(doc);
  doc->loaded = 1;
  newemptydoc(doc, "");
  const int before = doc->docvarcount;
  // The write succeeds with 0 and yet adds no document variable, which is why the count is taken
  // just before it.
  EXPECT_EQ(sample.WriteToDocument(doc, 1), 0);
  EXPECT_EQ(doc->docvarcount, before);
  idestroydoc_impl(doc);
  delete doc;
}

}  // namespace

#include "defaults/catalogue/counters.h"

namespace {

TEST(CounterSets, RowsHoldTheirGroupsAndChannelWidths) {
  CIntelligentCountersTable table(nullptr, "");
  CTableData* row = table.AddRow("Counter");
  ASSERT_EQ(row->Count(), 18u);
  // Position 12 is the only plain item among the 18 children; all the others are groups.
  for (size_t k = 0; k < 18; ++k) EXPECT_EQ(row->Child(k)->IsGroup(), k != 12) << k;
  EXPECT_EQ(row->At<CCADDefault>(12)->GetName(), "CICounterType");
  EXPECT_EQ(row->GetInt("CICounterType"), 0);
  EXPECT_EQ(row->GetId(), 0);
  EXPECT_EQ(table.FindById(0), &table);  // the table answers first, itself id 0
  EXPECT_EQ(row->At<CDefaultContainer>(9)->GetText("WorkspaceName"), "CPOSHOLE.QRD");
  // The formula is kept as text and comes back exactly as written, not worked out.
  EXPECT_EQ(row->At<CDefaultContainer>(0)->GetText("CounterThickness"), "ROUNDUP(CAL+0.007*#I,0.002*#I)");
  auto* ends = row->At<CDefaultContainer>(13);
  // This is an exact comparison on purpose of the digits: 0.76199996f is the float one step below
  // 0.762f, and EXPECT_FLOAT_EQ would accept either of them.
  EXPECT_EQ(ends->GetFloat("CESharpWidthFudge"), 0.76199996f);
  EXPECT_FLOAT_EQ(ends->GetFloat("CEShapeWidthFudge"), 0.9906f);
  EXPECT_FLOAT_EQ(row->At<CDefaultContainer>(14)->GetFloat("CBWidthFudge"), 0.9906f);

  auto* crease = row->At<CDefaultContainer>(6);
  auto* cut = row->At<CDefaultContainer>(7);
  ASSERT_EQ(crease->Count(), 8u);
  ASSERT_EQ(cut->Count(), 6u);
  // Every item of the cut group must also be in the crease group with the same value. The loop
  // runs over the shorter group and looks up by name, so the two extra crease items are not
  // compared and the order is free.
  for (size_t k = 0; k < 6; ++k) {
    const std::string name = cut->At<CCADDefault>(k)->GetName();
    EXPECT_EQ(crease->Find(name)->CurrentWord(), cut->At<CCADDefault>(k)->CurrentWord()) << name;
  }

  auto* widths = row->At<CDefaultContainer>(17);
  ASSERT_EQ(widths->Count(), 90u);
  // The number in the key name has at least two digits, so position 0 gives "00". The 90 groups
  // run from 00 to 89.
  EXPECT_EQ(widths->Child(0)->GetKeyName(), "CWGrainDepth00");
  EXPECT_EQ(widths->Child(10)->GetKeyName(), "CWGrainDepth10");
  EXPECT_EQ(widths->Child(89)->GetKeyName(), "CWGrainDepth89");
  EXPECT_EQ(widths->At<CDefaultContainer>(89)->GetFloat("Depth"), 0);

  CIntelligentCountersOutputData output(nullptr, "");
  ASSERT_EQ(output.Count(), 26u);
  // Each position starts out as its own number, 0 to 10, so the tools are first in their natural
  // order.
  for (int k = 0; k <= 10; ++k) EXPECT_EQ(output.GetInt("ToolOrderPosition" + std::to_string(k)), k);
}

}  // namespace

#include "defaults/catalogue/outputgroups.h"

namespace {

TEST(OutputGroups, FilterProcessingAndRubberSheetCodes) {
  COutputInformationFilter filter(nullptr, "");
  ASSERT_EQ(filter.Count(), 40u);
  EXPECT_FALSE(filter.Has("DesignLayer12"));
  EXPECT_FALSE(filter.Has("DesignLayer13"));
  // The layer numbers skip 12 and 13 while the positions run on. Position 21 is layer 11 and
  // position 22 is layer 14, so a layer's position cannot be worked out with one fixed offset.
  EXPECT_EQ(filter.At<CCADDefault>(21)->GetName(), "DesignLayer11");
  EXPECT_EQ(filter.At<CCADDefault>(22)->GetName(), "DesignLayer14");
  EXPECT_EQ(filter.GetKeyName(), "Information Filter");

  COutputRubberSheetData rubber(nullptr, "");
  // The separator is emptied first, so the "_" found afterwards must come from
  // RestoreFactoryValues.
  rubber.SetText("TileCodeSepString", "");
  rubber.RestoreFactoryValues();
  EXPECT_EQ(rubber.GetText("TileCodeSepString"), "_");
  EXPECT_EQ(rubber.GetText("TileCodeIndexSepString"), "_");
  COutputOptimization optimization(nullptr, "");
  EXPECT_FLOAT_EQ(optimization.GetFloat("MinUnderCutLen"), 12.7f);
  EXPECT_EQ(optimization.GetInt("UsePlotterFont"), 3);
  EXPECT_EQ(COutputWVXLink(nullptr, "").GetKeyName(), "WVX Link");
}

}  // namespace

namespace {

TEST(OutputGroups, DeviceFilesAndGroupedOutputs) {
  COutputFiles files(nullptr, "");
  ASSERT_EQ(files.Count(), 9u);
  // The six plain items come before the three groups, which are then read by their positions 6 to
  // 8.
  for (size_t k = 0; k < 6; ++k) EXPECT_FALSE(files.Child(k)->IsGroup()) << k;
  EXPECT_EQ(files.Child(6)->GetKeyName(), "Counter");
  EXPECT_EQ(files.Child(7)->GetKeyName(), "PartialCuts");
  EXPECT_EQ(files.Child(8)->GetKeyName(), "MakeSample");
  EXPECT_EQ(files.Child(6)->GetLabel(), "Counter");
  EXPECT_EQ(COutputFileInfo(nullptr, "").GetKeyName(), "File");

  COutputDevice device(nullptr, "");
  // Both numbers are set to 1, which is not the factory value of either, before the restore is
  // checked.
  device.SetNumber("HighGraphics", 1);
  device.SetNumber("BitmapJPEGQuality", 1);
  device.RestoreFactoryValues();
  EXPECT_EQ(device.GetInt("HighGraphics"), 15000000);
  EXPECT_EQ(device.GetInt("BitmapJPEGQuality"), 70);
  EXPECT_EQ(device.GetInt("ShownInOutput"), 1);
  EXPECT_EQ(device.GetInt("ShownInExport"), 0);

  COutputGroupData group(nullptr, "");
  // The restore must empty a list that has entries, not just leave a new one alone.
  group.SetList("OutputList", {"A"});
  group.RestoreFactoryValues();
  EXPECT_EQ(group.GetInt("GroupedOutputType"), -1);
  EXPECT_TRUE(group.GetList("OutputList").empty());
}

}  // namespace

#include "defaults/catalogue/outputs.h"
#include "platform/base/registry.h"

namespace {

// Other code in these tests reaches the groups by position, so class names and key names are
// checked at the start, the middle and the end of the 21.
TEST(OutputsTable, ARowHoldsItsGroupsInOrder) {
  COutputsTable table(nullptr, "");
  CTableData* row = table.AddRow("Plot");
  EXPECT_EQ(row->GetKeyName(), "Plot");
  EXPECT_EQ(row->GetLabel(), "Plot");
  EXPECT_EQ(row->GetId(), 0);
  ASSERT_EQ(row->Count(), 21u);
  EXPECT_STREQ(row->Child(0)->ClassName(), "COutputDevice");
  EXPECT_STREQ(row->Child(14)->ClassName(), "CAdvacedOutputData");
  EXPECT_STREQ(row->Child(19)->ClassName(), "C2DU3DOptions");
  EXPECT_STREQ(row->Child(20)->ClassName(), "CDefBOMOptions");
  EXPECT_EQ(row->Child(5)->GetKeyName(), "View");
  EXPECT_EQ(row->Child(10)->GetKeyName(), "Tiling Data");
  EXPECT_EQ(row->Child(12)->GetKeyName(), "Send to");
  EXPECT_EQ(row->Child(18)->GetKeyName(), "PDF Options");
  auto* view = row->At<CDefaultContainer>(5);
  // Counting from the end keeps these two checks valid when items are added earlier in the group:
  // the dimension formats come last, with UseSelectionForReports just before them.
  EXPECT_STREQ(view->Child(view->Count() - 1)->ClassName(), "CDimensionFormatDefaults");
  EXPECT_EQ(view->At<CCADDefault>(view->Count() - 2)->GetName(), "UseSelectionForReports");
  EXPECT_EQ(row->Child(10)->GetLabelId(), 23779u);
  EXPECT_EQ(row->At<CDefaultContainer>(6)->Child(1)->GetKeyName(), "PrintSample");

  // Three margin groups, each its own.
  auto* position = row->At<CDefaultContainer>(1);
  auto* sample = row->At<CDefaultContainer>(6);
  auto* sampleposition = row->At<CDefaultContainer>(7);
  // The margin groups are found at child 1, 9 and 1 of their owners. Setting Left to 5 in the
  // first must leave the other two at 0, which would fail if they shared one object.
  position->At<CDefaultContainer>(1)->SetNumber("Left", 5);
  EXPECT_EQ(sample->At<CDefaultContainer>(9)->GetFloat("Left"), 0);
  EXPECT_EQ(sampleposition->At<CDefaultContainer>(1)->GetFloat("Left"), 0);
  EXPECT_EQ(sample->At<CDefaultContainer>(9)->GetKeyName(), "Margins");
  EXPECT_EQ(position->GetInt("PrintSide"), 0);
  // The two position groups differ in their starting PrintSide, 0 for the normal output and 2 for
  // the sample.
  EXPECT_EQ(sampleposition->GetInt("PrintSide"), 2);

  auto* pdf = row->At<CDefaultContainer>(18);
  // The protected mark is set per item: both passwords have it, an ordinary option does not.
  EXPECT_TRUE(pdf->Find("OpenPassword")->IsProtected());
  EXPECT_TRUE(pdf->Find("Password")->IsProtected());
  EXPECT_FALSE(pdf->Find("ImageCompression")->IsProtected());
}

}  // namespace

namespace {

TEST(OutputsTable, PdfPasswordsNeverLeaveInTheClear) {
  CPDFOptions pdf(nullptr, "");
  // The two values share the beginning "topsecret", so one search of the exported text covers
  // both. Their last digits differ, so an import that swapped them would be noticed.
  pdf.SetText("Password", "topsecret1");
  pdf.SetText("OpenPassword", "topsecret2");
  const fs::path file = fs::temp_directory_path() / ("qbpdf" + std::to_string(::getpid()) + ".txt");
  ASSERT_EQ(pdf.ExportFile(file.string(), false), 0);
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().find("topsecret"), std::string::npos);
  CPDFOptions back(nullptr, "");
  // The import into a new object shows that the exported form can be turned back into the original
  // text.
  ASSERT_EQ(back.ImportFile(file.string()), 0);
  EXPECT_EQ(back.GetText("Password"), "topsecret1");
  EXPECT_EQ(back.GetText("OpenPassword"), "topsecret2");
  fs::remove(file);
  back.RestoreFactoryValues();
  EXPECT_EQ(back.GetText("Password"), "");
}

}  // namespace

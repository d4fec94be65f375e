// Rubber ejection: the selections follow SelectionCount once it is read,
// removing them keeps the count, and the set in use is named in the
// document.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/ws/tempdocs.h"
#include "defaults/catalogue/rubber.h"
#include "platform/base/registry.h"

namespace {

namespace fs = std::filesystem;

// Owns a document for one test. The struct is initialised before any field is set, and on the way
// out idestroydoc_impl releases its contents before delete frees the struct itself.
struct document {
  zdoc_tag* doc = new zdoc_tag();
  document() {
    iinitdoc_impl(doc);
    doc->loaded = 1;
    newemptydoc(doc, "");
    doc->unitscale = 25.4f;
  }
  ~document() {
    idestroydoc_impl(doc);
    delete doc;
  }
  std::string text(const char* name) {
    // One byte longer than the size passed on and filled with zeros, so even a text of full length
    // stays terminated.
    char buf[kVarTextSize + 1] = {};
    EXPECT_EQ(gettextvarbyname(doc, name, buf, kVarTextSize), 1) << name;
    return buf;
  }
};

TEST(RubberSelections, ReadCountMakesTheSelectionsAndRemovingKeepsTheCount) {
  const fs::path folder = fs::path(qb::regFilePath(qb::RegRoot::CurrentUser)).parent_path();
  fs::create_directories(folder);
  const std::string path = (folder / "rubber.txt").string();
  // The stream is a temporary and closes at the end of this statement, so the file is complete
  // before the import opens it. Selection keys count from 0, so the section ending in 1 sets the
  // second selection.
  std::ofstream(path) << "PARAMETERS\n[Rubber types]\nSelectionCount=3\n"
                         "[Rubber types\\RubberTypesSelection1]\nWidth=5\n";
  CRubberTypesDefaults group(nullptr, "");
  EXPECT_EQ(group.Count(), 1u);
  ASSERT_EQ(group.ImportFile(path), 0);
  fs::remove(path);
  const std::vector<CRubberSelectionData*> sel = group.Selections();
  ASSERT_EQ(sel.size(), 3u);
  // Child 0 is the SelectionCount value, so selection i is child i + 1.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(group.Child(i + 1), sel[i]);
    EXPECT_EQ(sel[i]->GetKeyName(), "RubberTypesSelection" + std::to_string(i));
  }
  EXPECT_EQ(sel[1]->GetFloat("Width"), 5.0f);
  EXPECT_EQ(sel[0]->GetFloat("Width"), 12.7f);

  group.RemoveSelections();
  ASSERT_EQ(group.Count(), 1u);
  EXPECT_EQ(group.At<CCADDefault>(0)->GetName(), "SelectionCount");
  // A second removal finds no selections and must not take the count value instead.
  group.RemoveSelections();
  EXPECT_EQ(group.Count(), 1u);

  CRubberSelectionData* added = group.AddSelection("Extra");
  EXPECT_EQ(added->GetKeyName(), "Extra");
  EXPECT_EQ(added->GetFloat("Width"), 12.7f);
  EXPECT_EQ(added->GetFloat("OffsetFromRule"), 0.79375f);
  EXPECT_EQ(added->GetFloat("AngleLimit"), 30.0f);
  EXPECT_EQ(added->GetInt("UseSelection"), 1);
  EXPECT_TRUE(added->GetList("LineTypeSelection").empty());
  EXPECT_TRUE(added->GetList("KnifeLocation").empty());
}

TEST(RubberParameters, TheSetInUseIsNamedUnlessTheDocumentNamesOne) {
  CRubberParameters group(nullptr, "");
  document d;
  group.SetText("RubberParameter", "Soft");
  ASSERT_EQ(group.WriteToDocument(d.doc, 0), 0);
  EXPECT_EQ(d.text("RUBP.NAME$"), "Soft");
  group.SetText("RubberParameter", "Hard");
  // With 0 a name already in the document stays, so "Soft" survives; with 1 below it is replaced
  // by "Hard".
  ASSERT_EQ(group.WriteToDocument(d.doc, 0), 0);
  EXPECT_EQ(d.text("RUBP.NAME$"), "Soft");
  ASSERT_EQ(group.WriteToDocument(d.doc, 1), 0);
  EXPECT_EQ(d.text("RUBP.NAME$"), "Hard");

  CRubberTypesDefaults types(nullptr, "");
  types.SetNumber("SelectionCount", 2);
  ASSERT_EQ(types.WriteToDocument(d.doc, 1), 0);
  float n = 0;
  EXPECT_EQ(getrealvarbyname(d.doc, "RUBP.nsel", &n), 1);
  EXPECT_EQ(n, 2);
}

TEST(RubberFactoryValues, OddFloatsComeBackOnRestore) {
  CRubberSeparatorsDefaults sep(nullptr, "");
  CRubberGeneralDefaults general(nullptr, "");
  // The values are first moved away from the factory ones so that Reset has something to undo.
  sep.SetNumber("DistBetweenSep", 1);
  general.SetNumber("TrimGap", 1);
  sep.Find("DistBetweenSep")->Reset();
  general.Find("TrimGap")->Reset();
  // The comparison is exact. Both constants lie one float step below the floats nearest to 82.55
  // and 0.127, so writing the rounder numbers in the catalogue would fail here.
  EXPECT_EQ(sep.GetFloat("DistBetweenSep"), 82.549995f);
  EXPECT_EQ(general.GetFloat("TrimGap"), 0.12699999f);
}

}  // namespace

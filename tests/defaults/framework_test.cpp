// The options framework: key paths of groups in and out of the tree, the
// settings store, core-variable paths and document writes.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/ws/tempdocs.h"
#include "defaults/catalogue/appstate.h"
#include "defaults/catalogue/classes.h"
#include "tests/defaults/groupclasses.h"
#include "defaults/catalogue/diefix.h"
#include "defaults/catalogue/knives.h"
#include "defaults/catalogue/allgroups.h"
#include "defaults/catalogue/roots.h"
#include "defaults/defaults.h"
#include "platform/base/registry.h"

namespace {

const char* kRoot = "Software\\Plenor\\Quorbyx";

// Deletes everything below kRoot in both roots, after a reload so that the store starts from what
// is on disk. Tests call it at both ends, because stored values would otherwise carry over into
// the next test.
void clearstore() {
  qb::regReload();
  qb::regDeleteKey(qb::RegRoot::CurrentUser, kRoot);
  qb::regDeleteKey(qb::RegRoot::LocalMachine, kRoot);
}

// The registered paths belong to the class, not to a tree: root is destroyed on return and the
// paths stay. Tests that load or save a lone group need this first, as such a group has no parent
// from which to build its key.
void startuppaths() {
  CDefaultContainer::ClearRegisteredKeyPaths();
  CPlenorCADDefaults root(nullptr, "");
  CDefaultContainer::RegisterKeyPaths(&root);
}

std::string storekey(const char* path) { return std::string(kRoot) + "\\" + path; }

TEST(KeyPaths, TreeAndLoneGroups) {
  CDefaultContainer::ClearRegisteredKeyPaths();
  {
    CPlenorCADDefaults root(nullptr, "");
    // The root adds nothing to the path, so its children's paths begin with their own key names
    // and no leading backslash.
    EXPECT_EQ(root.GetKeyPath(), "");
    EXPECT_EQ(root.Child(0)->GetKeyPath(), "Defaults");
    EXPECT_EQ(root.Child(1)->GetKeyPath(), "Application Data");
    CDefaultContainer::RegisterKeyPaths(&root);
  }
  // Built on its own before and after start-up.
  const struct {
    const char* cls;
    const char* path;
  } cases[] = {
      {"CStartupDefaults", "Defaults\\Startup Defaults"},
      {"CShortcuts", "Defaults\\Shortcuts"},
      {"CShortcutsProfile", "Defaults\\Shortcuts Profile"},
      {"CDefDlgPosInfo", "Application Data\\DefDlgPosInfo"},
      {"CDieFixLineGap", "Defaults\\Diemakers Fixit Defaults\\Line Gap Sequences"},
      {"CDefImportTuning", "Defaults\\Design Defaults\\Default Import Tuning"},
      {"CDefMFGUserLayers", "Defaults\\Startup Defaults\\Default MFG User Layers"},
      // Only inside table rows: nothing recorded, the key name alone.
      {"CDefBOMOptions", "BOM Options"},
      {"CPlenorCADUserDefaults", "Defaults"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<CDefaultContainer> g(MakeDefaultsGroup(c.cls));
    ASSERT_NE(g, nullptr) << c.cls;
    EXPECT_EQ(g->GetKeyPath(), c.path) << c.cls;
  }
  // A given key name replaces the fixed one, as key and as label text.
  // Met before start-up recorded anything, a lone group records the paths
  // itself and finds the same place.
  CDefaultContainer::ClearRegisteredKeyPaths();
  EXPECT_EQ(CDieFixShortLines(nullptr, "").GetKeyPath(), "Defaults\\Diemakers Fixit Defaults\\Short Lines");
  CPlenorCADUserDefaults named(nullptr, "Other");
  EXPECT_EQ(named.GetKeyName(), "Other");
  EXPECT_EQ(named.GetLabel(), "Other");
  EXPECT_FALSE(named.HasDerivedName());
}

TEST(KeyPaths, ALaterGroupWithTheSameLabelReplacesTheEarlier) {
  CDefaultContainer::ClearRegisteredKeyPaths();
  CDefaultSet top(nullptr, "Top", "");
  CDefaultSet* first = top.Add(new CDefaultSet(&top, "First", ""));
  first->Add(new CDWBViewMode(first, ""));
  CDefaultSet* second = top.Add(new CDefaultSet(&top, "Second", ""));
  second->Add(new CDWBViewMode(second, ""));
  // Paths are recorded by group, and both branches hold a CDWBViewMode. Second is walked after
  // First, so its path is the one a lone group gets.
  CDefaultContainer::RegisterKeyPaths(&top);
  EXPECT_EQ(CDWBViewMode(nullptr, "").GetKeyPath(), "Top\\Second\\DWB View Mode");
  // Puts the real tree's paths back; the "Top" paths would otherwise remain for whatever test runs
  // next in this process.
  startuppaths();
}

TEST(Roots, UserSetHasItsChildrenInOrder) {
  CPlenorCADUserDefaults user(nullptr, "");
  ASSERT_EQ(user.Count(), 47u);
  EXPECT_STREQ(user.Child(0)->ClassName(), "CStartupDefaults");
  EXPECT_STREQ(user.Child(1)->ClassName(), "CStartupDesignDefaults");
  EXPECT_STREQ(user.Child(2)->ClassName(), "CPropertyDefaults");
  EXPECT_EQ(user.At<CDefaultContainer>(24)->GetKeyName(), "Output Destination");
  // The position matters beyond this test: TheWholeUserSetComesBackAsStored reaches the line gap
  // values through child 29, so a group inserted before it breaks both.
  EXPECT_EQ(user.At<CDefaultContainer>(29)->GetKeyName(), "Diemakers Fixit Defaults");
  EXPECT_EQ(user.Child(29)->GetLabelId(), 24117u);
  // Two neighbouring children share one label id, so a label id alone does not identify a child.
  EXPECT_EQ(user.Child(37)->GetLabelId(), user.Child(38)->GetLabelId());
  for (CDefault* child : user.Children()) {
    ASSERT_TRUE(child->IsGroup());
    // Tables start without rows. Their children appear only when rows are added, so a fresh set
    // must show none.
    if (dynamic_cast<CTableDefaults*>(child) != nullptr) {
      EXPECT_EQ(static_cast<CDefaultContainer*>(child)->Count(), 0u) << child->ClassName();
    }
  }
  CPlenorCADApplicationDefaults app(nullptr, "");
  ASSERT_EQ(app.Count(), 4u);
  EXPECT_STREQ(app.Child(3)->ClassName(), "CDefDlgPosInfo");
}

TEST(Store, SystemThenUserValuesWin) {
  startuppaths();
  clearstore();
  const std::string gap = storekey("Defaults\\Diemakers Fixit Defaults\\Line Gap Sequences");
  const float system = 6, user = 7.5f, width = 2;
  uint32_t w;
  // Floats are stored as a Dword holding their bit pattern, not a rounded number: 6.0f goes in as
  // 0x40C00000 and 7.5f as 0x40F00000. memcpy copies the bits without a conversion.
  std::memcpy(&w, &system, 4);
  ASSERT_TRUE(qb::regSetDword(qb::RegRoot::LocalMachine, gap, "MaxGap", w));
  std::memcpy(&w, &width, 4);
  ASSERT_TRUE(qb::regSetDword(qb::RegRoot::LocalMachine, gap, "WidthTol", w));
  std::memcpy(&w, &user, 4);
  ASSERT_TRUE(qb::regSetDword(qb::RegRoot::CurrentUser, gap, "MaxGap", w));
  // The blanks around the number are deliberate: reading the text form must tolerate them.
  ASSERT_TRUE(qb::regSetString(qb::RegRoot::CurrentUser,
                               storekey("Defaults\\Diemakers Fixit Defaults\\Underruns/Overruns"), "MinimumAngle",
                               " 30.5 "));

  CDieFixDefaults fix(nullptr, "");
  ASSERT_EQ(fix.Load(kDefaultsSystemThenUser), 0) << DefaultsErrorText();
  EXPECT_TRUE(fix.IsLoaded());
  // The user's store is read over the system's. MaxGap is 6 and then 7.5, so 7.5 stays; WidthTol
  // exists only in the system store and stays 2; the third value is in neither and keeps its
  // factory 1.0. A value or key that is absent is no error, as Load still answered 0.
  EXPECT_EQ(fix.At<CDefaultContainer>(5)->At<CCADDefault>(0)->GetFloat(), 7.5f);
  EXPECT_EQ(fix.At<CDefaultContainer>(5)->At<CCADDefault>(1)->GetFloat(), 2.0f);
  EXPECT_EQ(fix.At<CDefaultContainer>(5)->At<CCADDefault>(2)->GetFloat(), 1.0f);
  EXPECT_EQ(fix.At<CDefaultContainer>(0)->At<CCADDefault>(0)->GetFloat(), 0.25f);
  // Decimal text of earlier versions still reads.
  EXPECT_EQ(fix.At<CDefaultContainer>(1)->At<CCADDefault>(1)->GetFloat(), 30.5f);

  CDieFixLineGap lone(nullptr, "");
  // Reading the system store alone must ignore the user's 7.5 and give 6.
  ASSERT_EQ(lone.Load(kDefaultsSystem), 0);
  EXPECT_EQ(lone.At<CCADDefault>(0)->GetFloat(), 6.0f);
  clearstore();
}

TEST(Store, SavedValuesComeBackByKind) {
  startuppaths();
  clearstore();
  {
    CDefImportTuning tuning(nullptr, "");
    tuning.At<CCADDefault>(4)->SetText("EPSF table");
    tuning.At<CCADDefault>(10)->SetInt(1);
    CDefMFGUserLayers layers(nullptr, "");
    // The empty entry in the middle is there to show that a list keeps its empty strings and their
    // places, in the store and on the way back.
    layers.At<CCADDefault>(0)->SetList({"Rubber", "", "Notes"});
    CDieFixSmoothLines smooth(nullptr, "");
    smooth.At<CCADDefault>(1)->SetFloat(0.3f);
    ASSERT_EQ(tuning.Save(kDefaultsUser), 0);
    ASSERT_EQ(layers.Save(kDefaultsUser), 0);
    ASSERT_EQ(smooth.Save(kDefaultsUser), 0);
  }
  qb::RegValue r;
  ASSERT_TRUE(qb::regGetValue(qb::RegRoot::CurrentUser, storekey("Defaults\\Diemakers Fixit Defaults\\Smooth Lines"),
                              "MaxCorner", r));
  EXPECT_EQ(r.type, qb::RegType::Dword);
  const float f = 0.3f;
  uint32_t w;
  std::memcpy(&w, &f, 4);
  EXPECT_EQ(r.dword, w);

  CDefImportTuning tuning(nullptr, "");
  CDefMFGUserLayers layers(nullptr, "");
  CDieFixSmoothLines smooth(nullptr, "");
  ASSERT_EQ(tuning.Load(kDefaultsSystemThenUser), 0);
  ASSERT_EQ(layers.Load(kDefaultsUser), 0);
  ASSERT_EQ(smooth.Load(kDefaultsUser), 0);
  // The argument is not the child's position: the text set on child 4 answers to 3. Numbers
  // without a table name, here 9 and 4, give an empty text.
  EXPECT_EQ(tuning.GetTuningTableName(3), "EPSF table");
  EXPECT_EQ(tuning.GetTuningTableName(9), "");
  EXPECT_EQ(tuning.GetTuningTableName(4), "");
  EXPECT_EQ(tuning.At<CCADDefault>(10)->GetInt(), 1);
  EXPECT_EQ(layers.At<CCADDefault>(0)->List(), (std::vector<std::string>{"Rubber", "", "Notes"}));
  EXPECT_EQ(smooth.At<CCADDefault>(1)->GetFloat(), 0.3f);

  std::vector<std::string> names, states;
  qb::RegValue system;
  system.type = qb::RegType::MultiSz;
  system.multi = {"System"};
  ASSERT_TRUE(qb::regSetValue(qb::RegRoot::LocalMachine, storekey(layers.GetKeyPath().c_str()), "LayerList", system));
  // CollectLayers puts the system's layers before the user's, whatever the group held before. It
  // uses up the group's own list on the way: the three entries loaded above are gone afterwards.
  EXPECT_TRUE(layers.CollectLayers(names, states));
  EXPECT_EQ(names, (std::vector<std::string>{"System", "Rubber", "", "Notes"}));
  EXPECT_TRUE(layers.At<CCADDefault>(0)->List().empty());

  // Damaged installation defaults are told about; the user's layers are
  // still offered.
  qb::RegValue damaged;
  damaged.type = qb::RegType::Dword;
  damaged.dword = 7;
  ASSERT_TRUE(qb::regSetValue(qb::RegRoot::LocalMachine, storekey(layers.GetKeyPath().c_str()), "LayerList", damaged));
  // Emptied so that the names checked below can only come from the second call.
  names.clear();
  std::string failure;
  EXPECT_FALSE(layers.CollectLayers(names, states, &failure));
  EXPECT_NE(failure.find("LayerList"), std::string::npos);
  EXPECT_EQ(names, (std::vector<std::string>{"Rubber", "", "Notes"}));
  clearstore();
}

// The options trees' remembered entries are stored as pairs and read back
// into the table, a stray last entry dropped.
TEST(Store, RememberedTreeKeysGoAsPairs) {
  clearstore();
  // A reference to the one table that SaveRemembered and LoadRemembered work on, so changes made
  // here are what gets saved and a load shows up here directly. Being a std::map it is saved in
  // key order, which is why "Options" comes first in the stored list.
  auto& table = CDefTreeLastRegKey::Remembered();
  table = {{"Options", "Defaults\\Startup Defaults"}, {"Parameters", "Defaults\\Die press parameter sets"}};
  ASSERT_TRUE(CDefTreeLastRegKey::SaveRemembered());
  CDefTreeLastRegKey stored(nullptr, "");
  ASSERT_EQ(stored.Load(kDefaultsApplication, 1), 0);
  EXPECT_EQ(stored.GetList("LastRegKey"), (std::vector<std::string>{"Options", "Defaults\\Startup Defaults",
                                                                      "Parameters",
                                                                      "Defaults\\Die press parameter sets"}));
  table.clear();
  ASSERT_TRUE(CDefTreeLastRegKey::LoadRemembered());
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(table["Options"], "Defaults\\Startup Defaults");

  stored.SetList("LastRegKey", {"A", "Defaults", "B"});
  ASSERT_TRUE(stored.MarkModifiedAndSave());
  // The table still holds the two earlier entries here, with no clear in between. That only "A" is
  // left afterwards shows that a load replaces the table and does not merge into it.
  ASSERT_TRUE(CDefTreeLastRegKey::LoadRemembered());
  EXPECT_EQ(table, (std::map<std::string, std::string>{{"A", "Defaults"}}));
  table.clear();
  clearstore();
}

// Every value of the user set changed, stored and read back by a fresh set.
void changeall(CDefaultContainer* g, int& n) {
  // Walks the tree depth first, and n runs on across all groups. It counts the values and also
  // makes the new ones differ from each other, so a value stored under the wrong name is likely to
  // show.
  for (CDefault* child : g->Children()) {
    if (child->IsGroup()) {
      changeall(static_cast<CDefaultContainer*>(child), n);
      continue;
    }
    CCADDefault* v = static_cast<CCADDefault*>(child);
    ++n;
    // Booleans come first and are flipped, which keeps them at 0 or 1; adding n would leave that
    // range, and the store refuses such values. For the others, an integer 3 met as the seventh
    // value becomes 10, and a float 5.0 met as the third becomes 8.5.
    if (v->Kind() == defaultkind::boolean) v->SetInt(1 - v->GetInt());
    else if (v->IsFloat()) v->SetFloat(v->GetFloat() + 0.5f + static_cast<float>(n));
    else if (v->IsNumber()) v->SetInt(v->GetInt() + n);
    else if (v->IsText()) v->SetText("text " + std::to_string(n));
    else v->SetList({"a", std::to_string(n)});
  }
}

bool same(CDefaultContainer* a, CDefaultContainer* b, std::string& where) {
  // Both trees are walked in step by position, and the casts for b follow the kind found in a. The
  // two must therefore be the same class of group; the count check catches only a different number
  // of children. On failure, where names the first place that differs.
  if (a->Count() != b->Count()) {
    where = a->GetKeyPath();
    return false;
  }
  for (size_t k = 0; k < a->Count(); ++k) {
    CDefault* x = a->Child(k);
    CDefault* y = b->Child(k);
    if (x->IsGroup()) {
      if (!same(static_cast<CDefaultContainer*>(x), static_cast<CDefaultContainer*>(y), where)) return false;
      continue;
    }
    const CCADDefault* v = static_cast<CCADDefault*>(x);
    const CCADDefault* w = static_cast<CCADDefault*>(y);
    // Numbers are compared by their stored word, so a float must come back bit for bit, not just
    // nearly. Words, texts and lists are all compared whatever the kind, which spares a case for
    // each.
    if (v->CurrentWord() != w->CurrentWord() || v->GetText() != w->GetText() || v->List() != w->List()) {
      where = a->GetKeyPath() + "\\" + v->GetName();
      return false;
    }
  }
  return true;
}

TEST(Store, TheWholeUserSetComesBackAsStored) {
  startuppaths();
  clearstore();
  CPlenorCADUserDefaults stored(nullptr, "");
  int n = 0;
  changeall(&stored, n);
  // Guards against a walk that finds little or nothing, with which the comparison below would pass
  // without testing anything.
  EXPECT_GT(n, 200);
  ASSERT_EQ(stored.Save(kDefaultsUser), 0) << DefaultsErrorText();
  EXPECT_FALSE(stored.IsModified());
  // A fresh set holds factory values, each of which changeall altered in the other one, so
  // agreement can only come from the store.
  CPlenorCADUserDefaults loaded(nullptr, "");
  ASSERT_EQ(loaded.Load(kDefaultsSystemThenUser), 0) << DefaultsErrorText();
  std::string where;
  EXPECT_TRUE(same(&stored, &loaded, where)) << where;
  // A group on its own finds the same values.
  CDieFixLineGap lone(nullptr, "");
  ASSERT_EQ(lone.Load(kDefaultsUser), 0);
  EXPECT_EQ(lone.At<CCADDefault>(1)->CurrentWord(),
            stored.At<CDefaultContainer>(29)->At<CDefaultContainer>(5)->At<CCADDefault>(1)->CurrentWord());
  clearstore();
}

TEST(Store, DamagedValuesKeepWhatTheyHeld) {
  startuppaths();
  clearstore();
  const std::string key = storekey("Defaults\\Diemakers Fixit Defaults\\Line Gap Sequences");
  // Each damaged value fails differently: text that is no number, 7 for a value that takes 0 or 1,
  // a list in place of a number, and a NaN whose bits are otherwise a proper Dword. Only
  // KeepExisting is good, a "1" stored as text.
  qb::regSetString(qb::RegRoot::CurrentUser, key, "MaxGap", "wide");
  qb::regSetDword(qb::RegRoot::CurrentUser, key, "AllOneWidth", 7);
  qb::regSetString(qb::RegRoot::CurrentUser, key, "KeepExisting", "1");
  qb::RegValue list;
  list.type = qb::RegType::MultiSz;
  list.multi = {"1"};
  qb::regSetValue(qb::RegRoot::CurrentUser, key, "WidthTol", list);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  uint32_t w;
  std::memcpy(&w, &nan, 4);
  qb::regSetDword(qb::RegRoot::CurrentUser, key, "ShiftTol", w);
  qb::regSetDword(qb::RegRoot::CurrentUser, storekey("Defaults\\Design Defaults\\Default Import Tuning"),
                  "DXFTuningTable", 3);

  CDieFixLineGap gap(nullptr, "");
  // The error text is shared and lasts between calls; emptied here, it can only be filled by the
  // load that follows.
  SetDefaultsErrorTextRaw("");
  EXPECT_NE(gap.Load(kDefaultsSystemThenUser), 0);
  EXPECT_NE(DefaultsErrorText(), "");
  // One bad value does not stop the load. Load reports failure, but every bad value keeps its
  // factory setting and the remaining ones are still read.
  EXPECT_EQ(gap.At<CCADDefault>(0)->GetFloat(), 5.0f);
  EXPECT_EQ(gap.At<CCADDefault>(1)->GetFloat(), 1.0f);
  EXPECT_EQ(gap.At<CCADDefault>(2)->GetFloat(), 1.0f);
  EXPECT_EQ(gap.At<CCADDefault>(5)->GetInt(), 0);
  EXPECT_EQ(gap.At<CCADDefault>(6)->GetInt(), 1);  // the good one is read all the same
  CDefImportTuning tuning(nullptr, "");
  EXPECT_NE(tuning.Load(kDefaultsUser), 0);
  EXPECT_EQ(tuning.GetTuningTableName(4), "");
  // 5 is not one of the stores Load accepts, and is answered with a failure.
  EXPECT_NE(gap.Load(5), 0);
  clearstore();
}

TEST(Store, AnUnreadableSettingsFileFailsTheLoad) {
  startuppaths();
  clearstore();
  const char* dir = std::getenv("QUORBYX_REGISTRY_DIR");
  // The test removes and replaces the user's settings file itself, so it runs only where the
  // variable gives the tests a folder of their own.
  if (dir == nullptr) GTEST_SKIP() << "no settings folder of its own";
  const std::filesystem::path user = qb::regFilePath(qb::RegRoot::CurrentUser);
  std::filesystem::remove(user);
  // A directory in the file's place can be neither read nor written as a file, which makes both
  // the load and the save fail.
  std::filesystem::create_directory(user);
  // Without the reload the store could answer from what it already holds and never notice the
  // directory.
  qb::regReload();
  CDieFixMergePoints merge(nullptr, "");
  EXPECT_NE(merge.Load(kDefaultsSystemThenUser), 0);
  EXPECT_NE(DefaultsErrorText().find("user.reg"), std::string::npos);
  EXPECT_EQ(merge.At<CCADDefault>(0)->GetFloat(), 0.25f);
  EXPECT_NE(merge.Save(kDefaultsUser), 0);
  std::filesystem::remove(user);
  qb::regReload();
  // With the directory gone there is no settings file at all, and that is not an error. Only a
  // file that exists but cannot be read fails the load.
  EXPECT_EQ(merge.Load(kDefaultsSystemThenUser), 0);
}

// A group with its own absolute path and relative values, below a set
// with none.
class PathGroup : public CDefaultData {
 public:
  PathGroup(CDefaultContainer* parent, const char* path) : CDefaultData(parent, "Path group", path) {
    // The default lengths are chosen for documents in inches: 25.4 becomes 1 there, and the area
    // 645.16, which is 25.4 squared, also becomes 1. A leading dot makes a path relative to the
    // group's; "other.int" is absolute, and an empty path means no variable.
    qbdef::addlength(this, "Len", 25.4f, ".len");
    qbdef::addfloat(this, "Flt", 7.62f, ".flt");
    qbdef::addint(this, "Int", 3, "other.int");
    qbdef::addtext(this, "Txt", "abc", ".txt$");
    qbdef::addarea(this, "Area", 645.16f, ".area");
    qbdef::addbool(this, "None", 1, "");
    qbdef::addstrings(this, "List", ".list");
  }
  const char* ClassName() const override { return "PathGroup"; }
};

TEST(CorePaths, RelativePathsFollowTheirGroups) {
  PathGroup anchored(nullptr, "grp.");
  // The group's closing dot and the value's leading dot become one: "grp." and ".len" give
  // "grp.len".
  EXPECT_EQ(anchored.At<CCADDefault>(0)->GetCoreVariableName(), "grp.len");
  EXPECT_EQ(anchored.At<CCADDefault>(2)->GetCoreVariableName(), "other.int");
  EXPECT_EQ(anchored.At<CCADDefault>(5)->GetCoreVariableName(), "");
  CDefaultSet set(nullptr, "Set", "top.");
  // "^" takes over the parent's path unchanged, so ".flt" below it ends up directly under "top.".
  // A relative path such as ".sub." is appended instead and gives "top.sub.".
  PathGroup* up = set.Add(new PathGroup(&set, "^"));
  EXPECT_EQ(up->GetCoreVariableName(), "top.");
  EXPECT_EQ(up->At<CCADDefault>(1)->GetCoreVariableName(), "top.flt");
  PathGroup* below = set.Add(new PathGroup(&set, ".sub."));
  EXPECT_EQ(below->At<CCADDefault>(3)->GetCoreVariableName(), "top.sub.txt$");
  // Relative all the way up: no variable.
  PathGroup lone(nullptr, ".sub.");
  EXPECT_EQ(lone.GetCoreVariableName(), "");
  EXPECT_EQ(lone.At<CCADDefault>(0)->GetCoreVariableName(), "");
}

class DocumentWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    doc_ = new zdoc_tag();
    iinitdoc_impl(doc_);
    doc_->loaded = 1;
    newemptydoc(doc_, "");
    // Messages are kept outside the document. Cleared here, a later msgok() speaks only for the
    // test's own calls.
    clearmsg();
  }
  void TearDown() override {
    // Releases what the document holds while the structure still exists; the delete must come
    // after it.
    idestroydoc_impl(doc_);
    delete doc_;
  }
  // Uses EXPECT because gtest's ASSERT macros work only in functions returning void. After a
  // missing variable the test goes on with whatever v holds.
  float real(const char* name) {
    float v = -1;
    EXPECT_EQ(getrealvarbyname(doc_, name, &v), 1) << name;
    return v;
  }
  zdoc_tag* doc_ = nullptr;
};

TEST_F(DocumentWrites, NumbersInDocumentUnitsTextsCut) {
  ASSERT_NE(doc_, nullptr);
  // With 25.4 mm to the unit, lengths are divided by 25.4 and areas by its square. Plain floats
  // are not converted, so 7.62 stays 7.62 although it looks like a length, and the integer 3 is
  // stored as a real.
  doc_->unitscale = 25.4f;
  PathGroup g(nullptr, "wt.");
  std::string longtext(1500, 'x');
  g.At<CCADDefault>(3)->SetText(longtext);
  ASSERT_EQ(g.WriteToDocument(doc_, 1), 0);
  EXPECT_FLOAT_EQ(real("wt.len"), 1.0f);
  EXPECT_FLOAT_EQ(real("wt.flt"), 7.62f);
  EXPECT_FLOAT_EQ(real("other.int"), 3.0f);
  EXPECT_FLOAT_EQ(real("wt.area"), 1.0f);
  char text[kVarTextSize + 1];
  ASSERT_EQ(gettextvarbyname(doc_, "wt.txt$", text), 1);
  // Texts are cut on the way into the document, 1500 characters to 1024, and the write still
  // succeeds.
  EXPECT_EQ(std::strlen(text), 1024u);
  // Lists have no form as a document variable; the value is passed over without an error, even
  // though it has a path.
  EXPECT_FALSE(varexists(doc_, "wt.list"));

  // Force 0 leaves what exists alone, force 1 replaces it.
  g.At<CCADDefault>(1)->SetFloat(1.5f);
  ASSERT_EQ(g.WriteToDocument(doc_, 0), 0);
  EXPECT_FLOAT_EQ(real("wt.flt"), 7.62f);
  ASSERT_EQ(g.WriteToDocument(doc_, 1), 0);
  EXPECT_FLOAT_EQ(real("wt.flt"), 1.5f);

  // Read back in millimetres.
  ASSERT_EQ(setrealvarbyname(doc_, "wt.len", 2.0f), 1);
  PathGroup back(nullptr, "wt.");
  // Answers 0 although the list and the value without a path have nothing to read, so those do not
  // count as missing. The length 2.0 is multiplied back by the unit, giving 50.8.
  ASSERT_EQ(back.ReadFromDocument(doc_), 0);
  EXPECT_FLOAT_EQ(back.At<CCADDefault>(0)->GetFloat(), 50.8f);
  EXPECT_EQ(back.At<CCADDefault>(3)->GetText(), std::string(1024, 'x'));
  PathGroup missing(nullptr, "nowhere.");
  // Reading shares the error code of writing. Variables that are not there make the call fail, and
  // the values keep their factory settings.
  EXPECT_EQ(missing.ReadFromDocument(doc_), kDefaultsWriteFailed);
  EXPECT_EQ(missing.At<CCADDefault>(0)->GetFloat(), 25.4f);
}

TEST_F(DocumentWrites, AbsolutePathsStayOutOfTheGroupsRecord) {
  CBalanceKnives knives(nullptr, "");
  ASSERT_EQ(knives.WriteToDocument(doc_, 1), 0);
  // The group writes under "die.", but this value's path is absolute, so it must not also appear
  // there.
  EXPECT_TRUE(varexists(doc_, "dprs.czmxh"));
  EXPECT_FALSE(varexists(doc_, "die.czmxh"));
  EXPECT_FLOAT_EQ(real("die.frst"), 25.4f);  // a millimetre document
}

TEST_F(DocumentWrites, AVariableThatCannotBeSetAnswers13) {
  ASSERT_NE(doc_, nullptr);
  CDefaultData g(nullptr, "Bad", "");
  // The order matters: the real is written first and creates "num" as a real variable, which the
  // text then cannot be written to.
  qbdef::addfloat(&g, "Real", 1, "num");
  qbdef::addtext(&g, "Text", "t", "num");  // a real variable's name for a text
  SetDefaultsErrorTextRaw("");
  EXPECT_EQ(g.WriteToDocument(doc_, 1), kDefaultsWriteFailed);
  EXPECT_NE(DefaultsErrorText().find("num"), std::string::npos);
  // The failure is reported by the return code and the error text only; the message raised
  // underneath must not be left pending.
  EXPECT_TRUE(msgok());
  EXPECT_FLOAT_EQ(real("num"), 1.0f);  // the other value was written all the same
}

TEST(Helpers, FieldValuesFormatCodesAndErrorTexts) {
  // The first argument sets the top bit over the id, and 0 leaves the id as it is.
  EXPECT_EQ(MakeFieldValue(1, 24520), 24520u | 0x80000000u);
  EXPECT_EQ(MakeFieldValue(0, 24520), 24520u);
  const struct {
    int choice, zeros, code;
  } codes[] = {{0, 0, 'D'}, {0, 1, '.'}, {1, 0, 'F'}, {2, 1, 'f'}, {3, 0, '`'}, {3, 1, '\''}, {7, 1, 'D'}};
  for (const auto& c : codes) {
    EXPECT_EQ(MakeFormatCode(c.choice, c.zeros), c.code) << c.choice;
    // Choice 7 falls back to 'D', which carries no trailing zeros, so its zeros flag of 1 reads
    // back as 0. Choices 1 and 2 share the letters 'F' and 'f', so the code cannot tell them
    // apart.
    EXPECT_EQ(HasTrailingZeros(c.code), c.choice > 3 ? 0 : c.zeros) << c.choice;
  }
  EXPECT_EQ(GetFormatChoice('q'), 1);
  EXPECT_EQ(GetFormatChoice(0x100 | '`'), 3);
  EXPECT_EQ(GetFormatChoice('X'), 0);
  // Compared with a small tolerance: 25.401 still counts as inches.
  EXPECT_TRUE(IsInchFactor(25.401f));
  EXPECT_FALSE(IsInchFactor(1));
  SetDefaultsErrorText(22810, "a.xml", 0);
  EXPECT_NE(DefaultsErrorText().find("a.xml"), std::string::npos);
  // With message id 0 the text is the system's own for the errno value, with nothing added.
  SetDefaultsErrorText(0, "", ENOENT);
  EXPECT_EQ(DefaultsErrorText(), std::strerror(ENOENT));
}

}  // namespace

namespace {

// A page's OK marks its group: the subtree changed, the ancestors changed
// as their children are, and everything changed waiting to be saved.
TEST(Marks, SavePendingFollowsTheChangedGroups) {
  CDefaultData root(nullptr, "Root", "");
  auto* a = root.Add(new CDefaultData(&root, "A", ""));
  auto* b = a->Add(new CDefaultData(a, "B", ""));
  auto* c = root.Add(new CDefaultData(&root, "C", ""));
  // Marking goes upwards from B through A to the root, and the sibling C stays out. Clearing does
  // not travel: after the root is cleared, A is still pending.
  b->SetSavePending(true);
  EXPECT_TRUE(b->IsSavePending());
  EXPECT_TRUE(a->IsSavePending());
  EXPECT_TRUE(root.IsSavePending());
  EXPECT_FALSE(c->IsSavePending());
  root.SetSavePending(false);
  EXPECT_FALSE(root.IsSavePending());
  EXPECT_TRUE(a->IsSavePending()) << "cleared on the group only";

  CDefaultData other(nullptr, "Other", "");
  auto* x = other.Add(new CDefaultData(&other, "X", ""));
  auto* y = x->Add(new CDefaultData(x, "Y", ""));
  auto* z = other.Add(new CDefaultData(&other, "Z", ""));
  x->SetModifiedTree();
  EXPECT_TRUE(x->IsModified());
  EXPECT_TRUE(y->IsModified());
  EXPECT_FALSE(other.IsModified()) << "ancestors are left to UpdateAncestorsModified";
  x->UpdateAncestorsModified();
  EXPECT_TRUE(other.IsModified());
  EXPECT_FALSE(z->IsModified());
  // Turns modified marks into pending saves down the tree. It relies on the ancestors having been
  // updated first; Z, never modified, is passed over.
  other.PromoteModified();
  EXPECT_TRUE(other.IsSavePending());
  EXPECT_TRUE(y->IsSavePending());
  EXPECT_FALSE(z->IsSavePending()) << "unchanged groups are not saved";
  // A child whose change was taken back leaves its parent unchanged.
  CDefaultData lone(nullptr, "Lone", "");
  auto* only = lone.Add(new CDefaultData(&lone, "Only", ""));
  lone.SetModifiedTree();
  only->SetModified(false);
  // The parent's mark is worked out anew from its children, so it can also go off: with its one
  // child unmodified, the mark SetModifiedTree gave the parent is removed.
  only->UpdateAncestorsModified();
  EXPECT_FALSE(lone.IsModified());
}

}  // namespace

// Project records, and the project manager on both back ends.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include <functional>
#include <memory>

#include "db/client.h"
#include "db/designobjects.h"
#include "db/projectobjects.h"
#include "db/settings.h"
#include "db/store.h"
#include "platform/base/registry.h"
#include "tests/db/dbtest.h"

using qbdb::Value;
using qbdbtest::DbTest;

namespace {

TEST(ProjectRecords, TextsDefaultsAndCopies) {
  DBDesignKeyEnt k;
  std::string longName(300, 'x');
  // Trimming comes before cutting: the 302 characters lose their 2 leading spaces and are then cut
  // to 255, which leaves one place for the end mark in a length of 256. Cutting first would leave
  // 253.
  k.SetDesignName(("  " + longName).c_str());
  EXPECT_EQ(std::strlen(k.GetDesignName()), 255u);
  k.SetDesignName("  box  ");
  EXPECT_STREQ(k.GetDesignName(), "box");
  // A null text is taken as an empty one, replacing the name held before.
  k.SetDesignName(nullptr);
  EXPECT_STREQ(k.GetDesignName(), "");

  DBProjectEnt p;
  p.SetDocCounter(-1);
  EXPECT_EQ(p.GetDocCounter(), -1);

  DBProjectDesignEnt d;
  EXPECT_TRUE(d.IsIncludeInBOM());
  EXPECT_EQ(d.GetBOMCount(), 1);
  EXPECT_EQ(d.GetDisplayOrder(), 1);
  // Clear does not return to the state of a new record: a new one is in the BOM with count 1 and
  // order 1, a cleared one is out of it with both at 0.
  d.Clear();
  EXPECT_FALSE(d.IsIncludeInBOM());
  EXPECT_EQ(d.GetBOMCount(), 0);
  EXPECT_EQ(d.GetDisplayOrder(), 0);

  DBDesignKeyEnt a("Box", 3, 2), b("bOX", 3, 2), c("Box", 3, 1);
  // The letter case of the name does not count, but the numbers do: c differs from a only in its
  // last number, 1 against 2, and does not match.
  EXPECT_TRUE(a.IsMatch(&b));
  EXPECT_FALSE(a.IsMatch(&c));
  EXPECT_FALSE(a.IsMatch(nullptr));

  DBProjectCharacteristicEnt first, second;
  first.SetCode("GL");
  first.SetCodeDescription("first");
  second.SetCode("GL");
  second.SetCodeDescription("second");
  DBProjectEnt terms;
  terms.SetProjectSearchCharacteristics({{"GL", &first}});
  // Setting a second map adds to the first, and a code already held keeps its entry: "GL" still
  // has the description "first", and the size stays 1.
  terms.SetProjectSearchCharacteristics({{"GL", &second}});
  DBProjectCharacteristicMap held = terms.GetProjectSearchCharacteristics();
  ASSERT_EQ(held.size(), 1u);
  EXPECT_STREQ(held.begin()->second->GetCodeDescription(), "first");
  // The returned map belongs to the caller, who clears it. The record's own entries stay, as the
  // copy made next still has characteristics.
  DBProjectMgr::ClearDBProjectCharacteristicEntMap(held);
  EXPECT_TRUE(held.empty());
  DBProjectEnt copy(terms);
  EXPECT_TRUE(copy.HasSearchCharacteristics());

  // A key id above the 16-bit range is accepted by the record; it is cut down only when an object
  // is made from it. Key type 3 and operator 1 are the values a new search term starts with.
  DBProjectUserFieldSearchEnt big("P", 40000);
  EXPECT_EQ(big.GetUserFieldKeyType(), 3);
  EXPECT_EQ(big.GetSearchOperator(), 1);

  std::vector<DBProjectDesignEnt*> docs{new DBProjectDesignEnt("P", "a", 1, 0, 0),
                                        new DBProjectDesignEnt("P", "b", 1, 0, 0)};
  // With two documents the valid positions are 0 and 1, so 2 and -1 both throw, and the list must
  // stay usable afterwards.
  EXPECT_THROW(DBProjectDesignEnt::SwapElements(docs, 0, 2), std::out_of_range);
  EXPECT_THROW(DBProjectDesignEnt::SwapElements(docs, -1, 1), std::out_of_range);
  // The swap puts new records into docs instead of exchanging the pointers. The caller has to keep
  // the old pointers and clear both lists, as the end of this test does.
  std::vector<DBProjectDesignEnt*> old = docs;
  DBProjectDesignEnt::SwapElements(docs, 0, 1);
  EXPECT_STREQ(docs[0]->GetDBDesignKeyEnt().GetDesignName(), "b");
  EXPECT_STREQ(docs[1]->GetDBDesignKeyEnt().GetDesignName(), "a");
  DBProjectMgr::ClearDBProjectdesignEntList(old);
  DBProjectMgr::ClearDBProjectdesignEntList(docs);
}

// Outside callers may bind the published lengths and modes by reference: each
// must have its one definition, with its value.
TEST(ProjectRecords, PublishedConstants) {
  // Holding the address of each constant makes the linker need its definition; a constant with
  // only a value in its class could fail to link here.
  struct Case { const int* constant; int value; };
  const Case cases[] = {
      {&DBDesignKeyEnt::DB_DESIGN_NAME_LENGTH, 256},
      {&DBDesignKeyEnt::DB_RESOURCE_DIR_LENGTH, 256},
      {&DBDesignKeyEnt::DB_RESOURCE_NAME_LENGTH, 41},
      {&DBDesignKeyEnt::DB_DESIGN_DESC_LENGTH, 81},
      {&DBPrintItemEnt::DB_PRINT_ITEM_NAME_LENGTH, 41},
      {&DBProjectEnt::DB_PROJECT_CODE_LEN, 81},
      {&DBProjectEnt::DB_PROJECT_DESCRIPTION_LEN, 256},
      {&DBProjectEnt::DB_PROJECT_DATE_LEN, 256},
      {&DBProjectEnt::DB_PROJECT_COMPANY_NAME_LEN, 51},
      {&DBProjectEnt::DB_PROJECT_PERSON_NAME_LEN, 51},
      {&DBProjectCharacteristicEnt::DB_PROJECT_STYLE_CODE_LEN, 21},
      {&DBProjectCharacteristicEnt::DB_PROJECT_STYLE_NAME_LEN, 41},
      {&DBProjectUserFieldEnt::DB_PROJ_USER_FIELD_CUR_VALUE_LEN, 256},
      {&DBProjectUserFieldEnt::DB_PROJ_USER_FIELD_DESCRIPTION_LEN, 256},
      {&DBProjectMgr::SELECT_MODE_PROJECTS, 1},
      {&DBProjectMgr::SELECT_MODE_PRINT_ITEMS, 2},
      {&DBProjectMgr::SELECT_MODE_DESIGNS, 3},
      {&DBProjectMgr::ProjectModifiedDateNull, 0},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) EXPECT_EQ(*cases[i].constant, cases[i].value) << i;
}

class DbProjects : public DbTest {
 protected:
  // Adds a project with customer 4, which the search by customer relies on; projects made without
  // this helper have no customer.
  void addProject(const char* name, const char* description) {
    DBProjectEnt p;
    p.SetProjectName(name);
    p.SetProjectDescription(description);
    p.SetProjectCustomer(4, 4);
    DBProjectMgr::AddNewProject(&p);
  }
  // Copies the names out before clearing, since they belong to the records. The list is empty
  // afterwards and can go straight into the next search.
  std::vector<std::string> found(std::vector<DBProjectEnt*>& list) {
    std::vector<std::string> v;
    for (DBProjectEnt* p : list) v.push_back(p->GetProjectName());
    DBProjectMgr::ClearDBProjectEntList(list);
    return v;
  }
};
QBDB_BACKENDS(DbProjects);

TEST_P(DbProjects, ProjectsAndSearches) {
  // Made without addProject, so this project has no customer, and the search by customer must
  // leave it out.
  DBProjectEnt p;
  p.SetProjectName("Alpha");
  p.SetProjectDescription("Folding cartons");
  DBProjectMgr::AddNewProject(&p);
  EXPECT_GT(p.GetProjectCreatedDate(), 40000.0);   // read back from the server
  EXPECT_GT(p.GetProjectModifiedDate(), 40000.0);
  addProject("Alphabet", "cases");
  addProject("Beta_1", "100% recycled");
  addProject("betaX", "O'Neil's boxes");
  try {
    addProject("Alpha", "again");   // the name is taken
    FAIL();
  } catch (const CDBCException& e) {
    EXPECT_STREQ(e.objectName, "Projects");
    // The code only has to differ from 0 and the message only has to hold some text; neither is
    // compared with a fixed value.
    EXPECT_NE(e.code, 0);
    EXPECT_STREQ(e.call, "AddNewProject");
    EXPECT_STRNE(e.message, "");
  }

  // Starts at 9, a value that is neither answer, so the call must really write its 0.
  unsigned char exists = 9;
  DBProjectMgr::ExistProject("nowhere", &exists);
  EXPECT_EQ(exists, 0);
  DBProjectMgr::ExistProject("Alpha", &exists);
  EXPECT_EQ(exists, 1);
  try {
    // Reading an unknown project raises code 11, unlike SetProject below, which passes over an
    // unknown name in silence.
    DBProjectEnt none;
    DBProjectMgr::GetProject(&none, "nowhere");
    FAIL();
  } catch (const CDBCException& e) {
    EXPECT_STREQ(e.objectName, "Projects");
    EXPECT_EQ(e.code, 11);
    EXPECT_STREQ(e.call, "projCtrl->Execute(ACTION_SELECT)");
  }
  DBProjectEnt unknown;
  unknown.SetProjectName("nowhere");
  DBProjectMgr::SetProject(&unknown, nullptr);   // nothing happens, nothing raised

  struct Case { const char* name; short match; std::vector<std::string> want; };
  // Mode 4 looks for the text inside the name, 7 at its start, and 1 and 2 find just the whole
  // name here. Letter case does not count: "bet" finds Alphabet as well as Beta_1 and betaX. An
  // empty text finds all four. These numbers differ from the operators of the person search, where
  // 7 means "not equal".
  const Case cases[] = {
      {"alpha", 4, {"Alpha", "Alphabet"}}, {"bet", 4, {"Alphabet", "Beta_1", "betaX"}},
      {"Alpha", 7, {"Alpha", "Alphabet"}}, {"Alpha", 1, {"Alpha"}}, {"Alpha", 2, {"Alpha"}},
      {"Beta_", 7, {"Beta_1"}},   // "_" is no wildcard
      {"x' OR '1'='1", 4, {}}, {"", 4, {"Alpha", "Alphabet", "Beta_1", "betaX"}},
  };
  std::vector<DBProjectEnt*> list;
  for (const Case& c : cases) {
    DBProjectMgr::GetProjects(list, c.name, 0, c.match, "", 0);
    EXPECT_EQ(found(list), c.want) << c.name << " " << c.match;
  }
  // If "%" were taken literally, only the description "100% recycled" would match and the count
  // would be 1 instead of 4. In the name search above "_" does stand for itself, so the two texts
  // follow different rules.
  DBProjectMgr::GetProjects(list, "", 0, 0, "%", 4);   // "%" of the caller is a wildcard
  EXPECT_EQ(found(list).size(), 4u);
  // The apostrophe is part of the value and must not end it; the description "O'Neil's boxes"
  // starts with this text.
  DBProjectMgr::GetProjects(list, "", 0, 0, "O'Neil", 7);
  EXPECT_EQ(found(list), (std::vector<std::string>{"betaX"}));
  DBProjectMgr::GetProjects(list, "", 3, 0, "", 0);
  EXPECT_EQ(found(list).size(), 4u);   // all made today
  DBProjectEnt terms;
  // Three of the four projects came from addProject with customer 4; Alpha did not.
  terms.SetProjectCustomer(4, 4);
  DBProjectMgr::GetProjects(list, &terms);
  EXPECT_EQ(found(list).size(), 3u);
  // A date outside the range raises an exception instead of quietly giving an empty list.
  terms.SetProjectModifiedAfterDate(1e9);   // out of range: refused
  EXPECT_THROW(DBProjectMgr::GetProjects(list, &terms), CDBCException);
  // No match is a normal answer: the list is empty and nothing is raised.
  DBProjectMgr::GetProjects(list, "nothing", 0, 1, "", 0);
  EXPECT_TRUE(list.empty());

  p.SetProjectDescription("changed");
  p.SetDocCounter(5);
  // With a null transaction the change is kept at once, as the reading that follows shows.
  DBProjectMgr::SetProject(&p, nullptr);
  DBProjectEnt back;
  DBProjectMgr::GetProject(&back, "Alpha");
  EXPECT_STREQ(back.GetProjectDescription(), "changed");
  EXPECT_EQ(back.GetDocCounter(), 5);
  // Inside a caller's transaction the change goes with it.
  IDispatch* t = DBC_StartTransaction();
  ASSERT_NE(t, nullptr);
  p.SetProjectDescription("rolled back");
  // Passing the transaction makes the update part of it. The rollback takes the new description
  // back, so "changed" must still be there.
  DBProjectMgr::SetProject(&p, t);
  DBC_RollbackTransaction(t);
  DBProjectMgr::GetProject(&back, "Alpha");
  EXPECT_STREQ(back.GetProjectDescription(), "changed");
  DBProjectMgr::RenameProject("Alpha", "Gamma", nullptr);
  DBProjectMgr::ExistProject("Alpha", &exists);
  EXPECT_EQ(exists, 0);
  try {
    // Renaming onto an existing name raises code 10, and the project keeps the name Gamma, under
    // which it is deleted below.
    DBProjectMgr::RenameProject("Gamma", "Alphabet", nullptr);   // the name is taken
    FAIL();
  } catch (const CDBCException& e) {
    EXPECT_EQ(e.code, 10);
    EXPECT_STREQ(e.call, "projCtrl->Rename");
  }
  // Four projects less this one leave 3. Deleting it a second time raises, so a delete is not
  // silent about unknown names as SetProject is.
  DBProjectMgr::DeleteProject("Gamma");
  std::vector<DBProjectEnt*> all = DBProjectMgr::GetAllProjects();
  EXPECT_EQ(found(all).size(), 3u);
  EXPECT_THROW(DBProjectMgr::DeleteProject("Gamma"), CDBCException);
}

TEST_P(DbProjects, DocumentsAndTheirTransaction) {
  addProject("P1", "");
  EXPECT_EQ(DBProjectMgr::GetTotalProjectDesigns("P1"), 0);
  // After the project name come the design name, its resource id, its revision and the print item
  // id. A print item id of 0 stands for the design itself.
  DBProjectDesignEnt alone("P1", "box.ard", 1, 2, 0);
  DBProjectMgr::AddDocumentToProject(&alone, nullptr);   // no print item: the design alone
  DBProjectDesignEnt named("P1", "lid.ard", 1, 0, 0);
  named.GetDBPrintItemEnt().SetPrintItemName("not there");
  DBProjectMgr::AddDocumentToProject(&named, nullptr);   // an unknown name: the design alone
  // The same design as before, but with print item 7: this makes an entry of its own beside the
  // design's, with its own BOM count of 3.
  DBProjectDesignEnt item("P1", "lid.ard", 1, 0, 7);
  item.SetBOMCount(3);
  DBProjectMgr::AddDocumentToProject(&item, nullptr);

  std::vector<DBProjectDesignEnt*> docs;
  DBProjectMgr::GetProjectDesigns(docs, "P1", true);
  // The entries are box.ard, lid.ard and lid.ard with print item 7. Only the last has an id other
  // than 0, so the unknown print item name was dropped and not stored as an item.
  ASSERT_EQ(docs.size(), 3u);
  int items = 0;
  for (DBProjectDesignEnt* d : docs) items += d->GetDBPrintItemEnt().GetPrintItemID() != 0;
  EXPECT_EQ(items, 1);
  DBProjectMgr::ClearDBProjectdesignEntList(docs);

  DBDesignKeyEnt key("BOX.ARD", 1, -1);
  // The search in the database minds letter case, unlike DBDesignKeyEnt::IsMatch, which compares
  // names in memory without it.
  EXPECT_EQ(DBProjectMgr::IsDesignInProject(&key, "P1"), 0);   // names are kept as written
  key.SetDesignName("box.ard");
  EXPECT_EQ(DBProjectMgr::IsDesignInProject(&key, "P1"), 1);   // revision -1: any revision
  key.SetRev(5);
  // The project holds revision 2, so asking for exactly 5 finds nothing; -1 matched just before
  // because it leaves the revision open.
  EXPECT_EQ(DBProjectMgr::IsDesignInProject(&key, "P1"), 0);

  // Print item 0 names the design's own entry, not its print items.
  DBProjectDesignEnt lid("P1", "lid.ard", 1, 0, 0);
  // The new count 9 must reach the entry with print item 0 and no other: the entry of item 7 keeps
  // its 3.
  lid.SetBOMCount(9);
  lid.GetDBPrintItemEnt().SetPrintItemName("ignored");
  DBProjectMgr::SetProjectPrintItem(&lid, nullptr);
  DBProjectMgr::GetProjectDesigns(docs, "P1", true);
  for (DBProjectDesignEnt* d : docs)
    if (std::strcmp(d->GetDBDesignKeyEnt().GetDesignName(), "lid.ard") == 0) {
      EXPECT_EQ(d->GetBOMCount(), d->GetDBPrintItemEnt().GetPrintItemID() == 0 ? 9 : 3);
    }
  DBProjectMgr::ClearDBProjectdesignEntList(docs);

  // Only a listing of the designs marks its records as main designs.
  DBProjectMgr::GetProjectDesigns(docs, "P1", false);
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(docs.empty());
  for (DBProjectDesignEnt* d : docs) EXPECT_EQ(d->GetDBPrintItemEnt().GetMainDesign(), 1);
  DBProjectMgr::ClearDBProjectdesignEntList(docs);
  DBProjectDesignEnt one;
  // Set to 1 beforehand so that the reading has to put it back to 0; a new record alone could not
  // show that.
  one.GetDBPrintItemEnt().SetMainDesign(1);
  DBProjectMgr::GetProjectDesign(one, "P1", "box.ard", 1, 2, 0, "", "", nullptr);
  EXPECT_STREQ(one.GetDBDesignKeyEnt().GetDesignName(), "box.ard");
  EXPECT_EQ(one.GetDBPrintItemEnt().GetMainDesign(), 0);

  DBProjectDesignEnt untouched;
  // A design that is not in the project raises nothing and leaves the record as it was. The 42 and
  // the empty name are how a caller can tell.
  untouched.SetBOMCount(42);
  DBProjectMgr::GetProjectDesign(untouched, "P1", "none.ard", 1, 0, 0, "", "", nullptr);
  EXPECT_EQ(untouched.GetBOMCount(), 42);
  EXPECT_STREQ(untouched.GetDBDesignKeyEnt().GetDesignName(), "");

  // The third document fails: the first two are rolled back with it.
  std::vector<DBProjectDesignEnt*> batch{new DBProjectDesignEnt("P1", "a.ard", 1, 0, 0),
                                         new DBProjectDesignEnt("P1", "b.ard", 1, 0, 0),
                                         new DBProjectDesignEnt("P1", "box.ard", 1, 2, 0)};
  try {
    // The last document is already in P1 as revision 2 and is refused. No transaction is passed,
    // so the call must undo the first two itself; the total stays at 3 rather than rising to 5.
    DBProjectMgr::AddDocumentListToProject(batch, nullptr);
    FAIL();
  } catch (const CDBCException& e) {
    EXPECT_STREQ(e.objectName, "Projects");
    EXPECT_EQ(e.code, 5);
  }
  EXPECT_EQ(DBProjectMgr::GetTotalProjectDesigns("P1"), 3);
  // The test owns the batch, so the refused record is deleted before its pointer is dropped.
  // Without it the same call adds two documents, 3 + 2 = 5, and deleting the same batch brings the
  // total back to 3.
  delete batch.back();
  batch.pop_back();
  DBProjectMgr::AddDocumentListToProject(batch, nullptr);
  EXPECT_EQ(DBProjectMgr::GetTotalProjectDesigns("P1"), 5);
  DBProjectMgr::DeleteDocumentListFromProject(batch, nullptr);
  EXPECT_EQ(DBProjectMgr::GetTotalProjectDesigns("P1"), 3);
  DBProjectMgr::ClearDBProjectdesignEntList(batch);

  // Projects that hold a document.
  addProject("P2", "");
  // The key names box.ard, resource 1, revision 2, which P1 holds. P2 exists but is empty and must
  // not be found.
  std::vector<DBDesignKeyEnt*> keys{new DBDesignKeyEnt("box.ard", 1, 2)};
  std::vector<DBProjectEnt*> list;
  DBProjectMgr::GetProjectsForDocument(list, keys);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_STREQ(list[0]->GetProjectName(), "P1");
  DBProjectMgr::ClearDBProjectEntList(list);
  // No keys still give an array, one without elements, and not an empty value of another type.
  Value none = DBProjectMgr::CreateProjectPrintItemSafeArray({});
  EXPECT_EQ(none.vt, qbdb::VT::Array);
  EXPECT_TRUE(none.arr.empty());
  DBProjectMgr::ClearDBDesignKeyEntList(keys);
}

// Defines a field that projects can then use. Unit 0 makes it a text field; with a unit it holds a
// number.
void addDefinition(int number, int unit) {
  UserFieldDBEnt f;
  DB_InitUserFieldEnt(&f);
  f.keyType = 3;
  f.keyId = number;
  std::snprintf(f.name, sizeof f.name, "field %d", number);
  f.unitTypeId = unit;
  DB_AddNewUserfield(&f);
}

TEST_P(DbProjects, UserFieldsCharacteristicsAndNames) {
  addProject("P1", "");
  // The verified log-in is handed to each unit type object through property 13 before the call
  // that stores it.
  qbdb::Obj login = qbdb::createVerifiedLogin();
  // Unit type 1 counts whole pieces; the others are real numbers.
  int units[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    qbdb::Obj u(qbdb::CreateDispatch(qbdb::kUnitTypeClass));
    u.putDisp(13, login.get());
    u.putText(2, i ? "inch" : "pieces");
    u.putR8(3, i ? 25.4 : 1.0);
    ASSERT_EQ(u.call(11, {qbdb::Value::i2(1)}), 0);
    // The key is read only after the call succeeded. "pieces" is made first so that it gets key 1;
    // "inch" follows.
    units[i] = u.getI4(1);
  }
  // Stops here if the keys come out otherwise, because the rule of whole pieces hangs on unit type
  // 1.
  ASSERT_EQ(units[0], 1);
  // Field 1 is measured in inches, field 2 has no unit and holds text, and field 3 counts pieces.
  addDefinition(1, units[1]);
  addDefinition(2, 0);
  addDefinition(3, units[0]);
  DBProjectUserFieldEnt pieces("P1", 3);
  pieces.SetCurValue("x");
  // The fraction is cut off, not rounded: 4.75 is stored as "4.000000", where rounding would give
  // 5.
  pieces.SetCurValueFloat(4.75f);
  DBProjectMgr::AddUserFieldToProject(&pieces, nullptr);

  DBProjectUserFieldEnt width("P1", 1);
  // For a field with a unit the number is stored and the text dropped, so 2.5 reads back as
  // "2.500000". The note below is the reverse: its field has no unit, so the text stays and the
  // 7.0 is dropped.
  width.SetCurValue("ignored text");
  width.SetCurValueFloat(2.5f);
  DBProjectMgr::AddUserFieldToProject(&width, nullptr);
  DBProjectUserFieldEnt note("P1", 2);
  note.SetCurValue("O'Neil 100%");
  note.SetCurValueFloat(7.0f);
  DBProjectMgr::AddUserFieldToProject(&note, nullptr);
  // Field 9 was never defined. A value cannot be added without its definition, and the failure is
  // raised with code 10 from the lookup.
  DBProjectUserFieldEnt missing("P1", 9);
  missing.SetCurValue("x");
  try {
    DBProjectMgr::AddUserFieldToProject(&missing, nullptr);
    FAIL();
  } catch (const CDBCException& e) {
    EXPECT_EQ(e.code, 10);
    EXPECT_STREQ(e.call, "GetProjectUserFieldFromCache");
  }
  std::map<int, DBProjectUserFieldEnt*> fields;
  DBProjectMgr::GetProjectUserFields(fields, "P1", false);
  // Looking up a missing number with [] would insert a null pointer, so the count is settled
  // before the entries are used.
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_STREQ(fields[1]->GetCurValue(), "2.500000");
  EXPECT_STREQ(fields[3]->GetCurValue(), "4.000000");   // whole pieces
  EXPECT_STREQ(fields[1]->GetFieldDescription(), "field 1");
  EXPECT_STREQ(fields[2]->GetCurValue(), "O'Neil 100%");
  DBProjectMgr::ClearDBProjectUserFieldEntMap(fields);
  // The probe starts without a project name; the check fills in the name of the project it was
  // asked about.
  DBProjectUserFieldEnt probe("", 2);
  EXPECT_EQ(DBProjectMgr::IsUserFieldInProject(&probe, "P1"), 1);
  EXPECT_STREQ(probe.GetProjectName(), "P1");

  // A search term of a key id over 32767 goes as its low 16 bits.
  DBProjectUserFieldSearchEnt term("", 65536 + 2);
  // 65538 less 65536 is 2, so the term reaches field 2. Operator 5 matches the start of its text
  // "O'Neil 100%", and P1 is found.
  term.SetCurValue("O'Neil");
  term.SetSearchOperator(5);
  DBProjectEnt terms;
  terms.SetProjectSearchUserFields({{term.GetUserFieldKeyId(), &term}});
  std::vector<DBProjectEnt*> list;
  DBProjectMgr::GetProjects(list, &terms);
  ASSERT_EQ(list.size(), 1u);
  DBProjectMgr::ClearDBProjectEntList(list);
  term.SetSearchOperator(42);   // an operator the server does not know
  DBProjectEnt bad;
  // The search is refused for its unknown operator, as with a bad date, and does not return an
  // empty list.
  bad.SetProjectSearchUserFields({{1, &term}});
  EXPECT_THROW(DBProjectMgr::GetProjects(list, &bad), CDBCException);

  DBProjectCharacteristicMap chars;
  DBProjectMgr::GetProjectCharacteristics(chars, "P1");
  // A project without characteristics gives an empty map and raises nothing.
  EXPECT_TRUE(chars.empty());
  DBProjectCharacteristicEnt gl, mt;
  gl.SetCode("GL");
  gl.SetTypeId(2);
  mt.SetCode("MT");
  // Added with MT before GL on purpose: the map read back is sorted by code, so GL must come first
  // whatever the order of adding.
  DBProjectMgr::AddCharacteristicsToProject(std::vector<DBProjectCharacteristicEnt*>{&mt, &gl}, "P1", nullptr);
  DBProjectMgr::GetProjectCharacteristics(chars, "P1");
  ASSERT_EQ(chars.size(), 2u);
  EXPECT_EQ(chars.begin()->first, "GL");
  EXPECT_EQ(chars["GL"]->GetTypeId(), 2);
  Value a = DBProjectMgr::CreateProjectCharacteristicSafeArray(chars);
  ASSERT_EQ(a.arr.size(), 2u);
  EXPECT_EQ(qbdb::get(a.arr[0].d, 11).asText(), "GL");   // code order
  // The array elements hold references to objects that the test has to release itself; clearing
  // the map below frees the records only.
  for (Value& e : a.arr) e.d->Release();
  DBProjectMgr::ClearDBProjectCharacteristicEntMap(chars);

  // Names come from the server's counters, in turn.
  DBProjectEnt n1, n2;
  DBProjectMgr::GenerateAutonumProjectName(n1);
  DBProjectMgr::GenerateAutonumProjectName(n2);
  EXPECT_STRNE(n1.GetProjectName(), "");
  EXPECT_STRNE(n1.GetProjectName(), n2.GetProjectName());
  DBDesignKeyEnt d1, d2;
  DBProjectMgr::GenerateAutonumDocumentName(d1, "P1");
  DBProjectMgr::GenerateAutonumDocumentName(d2, "P1");
  // A document name is the project name, a hyphen and a counter of three digits. The second call
  // must give 002 even though no document named P1-001 was added.
  EXPECT_STREQ(d1.GetDesignName(), "P1-001");
  EXPECT_STREQ(d2.GetDesignName(), "P1-002");
  DBDesignKeyEnt longDoc;
  // A project name of 300 characters makes a name too long for the record. It is cut to 255
  // characters without raising, so the counter at the end is lost.
  DBProjectMgr::GenerateAutonumDocumentName(longDoc, std::string(300, 'p').c_str());
  EXPECT_EQ(std::strlen(longDoc.GetDesignName()), 255u);
}

}  // namespace

namespace {

// Adds nothing to DbTest; it gives the object tests a suite of their own, run on both back ends.
class DbProjectObjects : public DbTest {};

}  // namespace

// The manager's own objects: made by class id, filled from their records
// through their named members, the key id cut to its low 16 bits.
TEST_P(DbProjectObjects, MadeAndFilledFromRecords) {
  // 40000 does not fit a signed 16-bit number: the object gets 40000 - 65536 = -25536. The value
  // loses its outer spaces on the way, from " 12.5 " to "12.5".
  DBProjectUserFieldSearchEnt term("P1", 40000);
  term.SetCurValue(" 12.5 ");
  term.SetUserFieldUnitId(7);
  // The caller owns the created object, so a unique_ptr takes it at once and it is deleted even if
  // an assertion ends the test.
  std::unique_ptr<IProjectUserField> field(DBProjectMgr::CreateProjectUserFieldObject(&term));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->GetKeyID(), static_cast<short>(40000 - 65536));
  EXPECT_EQ(field->GetValue(), "12.5");
  EXPECT_EQ(field->GetUnitID(), 7);

  DBProjectCharacteristicEnt c;
  c.SetCode("C7");
  // The type id is cut in the same way: 70000 - 65536 = 4464.
  c.SetTypeId(70000);
  c.SetProjectName("P1");
  std::unique_ptr<IProjectCharacteristic> chr(DBProjectMgr::CreateProjectCharacteristicObject(&c));
  EXPECT_EQ(chr->GetCode(), "C7");
  EXPECT_EQ(chr->GetTypeID(), static_cast<short>(70000 - 65536));
  EXPECT_EQ(chr->GetProjectName(), "P1");

  DBDesignKeyEnt key("box", 3, 2);
  // A design key is enough to fill a print item object: its second value becomes the resource id
  // and its third the revision.
  std::unique_ptr<IProjectPrintItem> item(DBProjectMgr::CreateProjectPrintItemObject(&key));
  EXPECT_EQ(item->GetDesignName(), "box");
  EXPECT_EQ(item->GetResourceID(), 3);
  EXPECT_EQ(item->GetRevision(), 2);
  // These two kinds are made without a record to fill them from, so only their creation is
  // checked.
  std::unique_ptr<IBOMProject> project(DBProjectMgr::CreateBOMProjectsObject());
  std::unique_ptr<IAutoNumber> numbers(DBProjectMgr::CreateAutonumObject());
  EXPECT_NE(project, nullptr);
  EXPECT_NE(numbers, nullptr);
}

QBDB_BACKENDS(DbProjectObjects);

// A settings folder whose database file cannot be opened (a folder stands
// where the file would be), whatever the machine's own settings hold; the
// earlier settings come back afterwards.
class NoDatabase {
 public:
  NoDatabase() {
    if (const char* old = std::getenv("QUORBYX_REGISTRY_DIR")) {
      hadOld_ = true;
      // The text is copied because setenv below may overwrite the storage that getenv points into.
      old_ = old;
    }
    // mkdtemp writes the unique ending into this buffer, so it must be a writable array and not a
    // literal. If it fails, dir_ stays empty and ready() reports it.
    char tmpl[] = "/tmp/qbnodbXXXXXX";
    if (mkdtemp(tmpl)) dir_ = tmpl;
    setenv("QUORBYX_REGISTRY_DIR", dir_.c_str(), 1);
    // The order matters: the settings are read again from the new folder, then the open store and
    // the remembered log-ins are dropped. Otherwise a database opened by an earlier test would go
    // on serving.
    qb::regReload();
    qbdb::closeStore();
    qbdb::forgetVerifiedLogins();
    std::filesystem::create_directory(qbdb::defaultDatabasePath());
  }
  // Closes the store before its folder is removed, and reads the settings again only once the
  // variable is back, so that later tests get the earlier folder.
  ~NoDatabase() {
    qbdb::closeStore();
    if (hadOld_) setenv("QUORBYX_REGISTRY_DIR", old_.c_str(), 1);
    else unsetenv("QUORBYX_REGISTRY_DIR");
    qb::regReload();
    // The form of remove_all with an error code does not throw on a file system error, which would
    // end the program from inside a destructor.
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  // True when the folder was made, no server is set that could be used in place of the file, and
  // opening the store really fails. Without this check the test could pass or fail for the wrong
  // reason.
  bool ready() const { return !dir_.empty() && qbdb::serverSetting().empty() && !qbdb::theStore(); }

 private:
  std::string dir_, old_;
  // Tells a variable that was not set from one set to an empty text, since the destructor unsets
  // the first and restores the second.
  bool hadOld_ = false;
};

// Without a database no object can be made: each creation names its
// object and variable.
TEST(DbProjectObjectsOffline, CreationFailuresNameTheirObject) {
  // Must live until the end of the test: its destructor brings the earlier settings back, also
  // when an assertion returns early.
  NoDatabase offline;
  ASSERT_TRUE(offline.ready());
  struct Case {
    // The creators return pointers of different types; wrapping each in a function without a
    // result lets one table hold them all.
    std::function<void()> make;
    const char* module;
    const char* call;
  };
  const Case cases[] = {
      {[] { delete DBProjectMgr::CreateBOMProjectsObject(); }, "Projects", "dbProjects->CreateDispatch"},
      {[] { delete DBProjectMgr::CreateProjectPrintItemObject(); }, "Project Print Item", "dbProjects->CreateDispatch"},
      {[] { delete DBProjectMgr::CreateProjectUserFieldObject(); }, "Project Print Item", "dbProjects->CreateDispatch"},
      {[] { delete DBProjectMgr::CreateProjectCharacteristicObject(); }, "Project Characteristics",
       "dbProjectCharacteristic->CreateDispatch"},
      {[] { delete DBProjectMgr::CreateAutonumObject(); }, "AutoNumber", "dbAutonum->CreateDispatch"},
      {[] { delete qbdb::createDesignObject(); }, "Design", "dbDesign->CreateDispatch"},
  };
  for (const Case& c : cases) {
    try {
      c.make();
      // Notes the missing exception and goes on with the next creator, where FAIL would leave the
      // test at the first one.
      ADD_FAILURE() << c.call;
    } catch (const CDBCException& e) {
      EXPECT_STREQ(e.objectName, c.module);
      // The code is 201 for each creator, so only the object name and the call tell a caller which
      // creation failed.
      EXPECT_EQ(e.code, 201);
      EXPECT_STREQ(e.call, c.call);
    }
  }
}

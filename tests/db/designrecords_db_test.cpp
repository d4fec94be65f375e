// Design records of the database server on both back ends.
#include <cstring>

#include "db/client.h"
#include "db/store.h"
#include "tests/db/dbtest.h"

using qbdb::Value;
using qbdbtest::DbTest;

namespace {

class DbDesignRecords : public DbTest {
 protected:
  // Stores a small design under resource 1. The tests call it with the same name and other
  // revisions to build up a history.
  void addDesign(const char* name, int revision) {
    DesignDBEnt d;
    DB_InitDesignEnt(&d);
    std::strcpy(d.name, name);
    d.resourceId = 1;
    d.revision = revision;
    DB_SetDesignEntity(nullptr, 1, false, &d);
  }
};
QBDB_BACKENDS(DbDesignRecords);

TEST_P(DbDesignRecords, WriteReadAndRevisions) {
  DesignDBEnt d;
  DB_InitDesignEnt(&d);
  std::strcpy(d.name, "carton.ard");
  d.resourceId = 1;
  d.revision = 1;
  d.dimensions[0] = 2.0f;   // inches
  d.caliper = 0.5f;
  d.grain = 7;
  std::strcpy(d.revisionDate, "2012-3-4");
  std::strcpy(d.author, " Anna ");
  // The 0 says that the lengths are in inches. They are converted in the caller's record itself, 2
  // to 50.8 and 0.5 to 12.7, so d is metric from here on.
  DB_SetDesignEntity(nullptr, 0, false, &d);
  EXPECT_FLOAT_EQ(d.dimensions[0], 50.8f);   // the record is left in millimetres
  EXPECT_FLOAT_EQ(d.caliper, 12.7f);

  std::vector<qbdb::Row> rows;
  std::vector<qbdb::Col> c{qbdb::Col::Real, qbdb::Col::Real};
  // Reads the table directly, past the client, to see what was really stored. Dates are kept as
  // day numbers, with 40972 for 4 March 2012.
  ASSERT_TRUE(qbdb::theStore()->run("SELECT p26, p27 FROM design", {}, &c, &rows, nullptr));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_DOUBLE_EQ(rows[0][0].r, 40972.0);   // 4 March 2012, midnight
  EXPECT_DOUBLE_EQ(rows[0][1].r, 0.0);       // no save date: nothing sent

  DesignDBEnt r;
  DB_InitDesignEnt(&r);
  std::strcpy(r.name, "carton.ard");
  r.resourceId = 1;
  r.revision = 1;
  bool found = false;
  DB_GetDesignEntity(nullptr, 0, &r, &found);
  ASSERT_TRUE(found);
  EXPECT_FLOAT_EQ(r.dimensions[0], 2.0f);
  // The 7 that was written comes back as 2, and the author below comes back without the blanks
  // around the name.
  EXPECT_EQ(r.grain, 2);
  EXPECT_STREQ(r.revisionDate, "2012-3-4");
  EXPECT_STREQ(r.saveDate, "");
  EXPECT_STREQ(r.author, "Anna");
  EXPECT_EQ(r.status, 2);

  std::strcpy(d.saveDate, "2012-13-1");   // no date: refused, nothing stored
  EXPECT_THROW(DB_SetDesignEntity(nullptr, 1, true, &d), CDBCException);

  // Revision 2 is added after 3, so the latest revision must be the highest number and not the
  // last one stored.
  for (int rev : {3, 2}) addDesign("carton.ard", rev);
  int latest = -7;
  DB_GetLatestRev(&latest, "carton.ard", 1, &found);
  EXPECT_TRUE(found);
  EXPECT_EQ(latest, 3);
  latest = -7;
  DB_GetLatestRev(&latest, "other.ard", 1, &found);
  EXPECT_FALSE(found);
  // When nothing is found the output keeps its old value; the -7 shows that it was not written.
  EXPECT_EQ(latest, -7);

  DesignDBEnt* list = nullptr;
  // Revisions 1, 3 and 2 make three; the refused write above added none.
  EXPECT_EQ(DB_GetAllDesigns(0, nullptr, &list), 3);
  DB_FreeDesignEntList(list);
  DBSearchParams params;
  auto* p = new DBSearchParam;
  p->Init(3, 5, 2);   // revision at least 2
  p->SetValueList("2", "2");
  params.AddParam(p);
  Value filter = params.CreateSearchFilterSafeArray();
  // The filter keeps revisions 2 and 3.
  EXPECT_EQ(DB_GetAllDesigns(0, &filter, &list), 2);
  DB_FreeDesignEntList(list);
  // The array holds a reference to each filter object, and the caller has to give them back.
  for (Value& e : filter.arr) e.d->Release();

  // Thumbnails.
  long size = 9;
  // Both outputs start with values that a missing thumbnail must replace, with 0 and a null
  // pointer.
  unsigned char* bytes = reinterpret_cast<unsigned char*>(1);
  short kind = 0;
  DB_GetDesignThumbnail(nullptr, "carton.ard", 1, 1, &size, &bytes, &kind);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(bytes, nullptr);
  // The zero byte in the middle shows that the data is handled by its length and not as a string.
  const unsigned char png[] = {0x89, 'P', 'N', 'G', 0, 0xff};
  DB_SaveDesignThumbnail(nullptr, "carton.ard", 1, 1, 4, sizeof png, png);
  DB_GetDesignThumbnail(nullptr, "carton.ard", 1, 1, &size, &bytes, &kind);
  ASSERT_EQ(size, static_cast<long>(sizeof png));
  EXPECT_EQ(std::memcmp(bytes, png, sizeof png), 0);
  EXPECT_EQ(kind, 4);
  // The buffer belongs to the caller.
  delete[] bytes;
  EXPECT_THROW(DB_SaveDesignThumbnail(nullptr, "carton.ard", 1, 1, 4, -1, png), CDBCException);
}

TEST_P(DbDesignRecords, UserFieldsStylesAndPrintItems) {
  addDesign("box.ard", 1);
  qbdb::Obj login = qbdb::createVerifiedLogin();
  qbdb::Obj u(qbdb::CreateDispatch(qbdb::kUnitTypeClass));
  u.putDisp(13, login.get());
  u.putText(2, "inch");
  u.putR8(3, 25.4);
  ASSERT_EQ(u.call(11, {Value::i2(1)}), 0);
  UserFieldDBEnt def;
  DB_InitUserFieldEnt(&def);
  def.keyType = 1;
  def.keyId = 2;
  // The unit's id is read after the call that stores the unit, and it ties the field to the factor
  // 25.4.
  def.unitTypeId = u.getI4(1);
  std::strcpy(def.name, "width");
  DB_AddNewUserfield(&def);

  UserFieldDataDBEnt* v;
  DB_NewUserFieldDataEnt(&v);
  v->keyId = 2;
  v->number = 2.0f;
  std::strcpy(v->value, "2");
  DB_SetDesignUserFields(nullptr, "box.ard", 1, 1, 0, v, nullptr);
  EXPECT_STREQ(v->value, "2");   // the caller's list is not changed
  DB_FreeUserFieldDataEntList(v);
  std::vector<qbdb::Row> rows;
  std::vector<qbdb::Col> c{qbdb::Col::Int, qbdb::Col::Text};
  ASSERT_TRUE(qbdb::theStore()->run("SELECT num, txt FROM design_field", {}, &c, &rows, nullptr));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].i, 2);
  // The 2 was given in inches and is stored as 2 * 25.4, as text with six decimals.
  EXPECT_EQ(rows[0][1].s, "50.800000");

  DesignStyleDBEnt* s;
  DB_NewDesignStyleEnt(&s);
  std::strcpy(s->code, "FEFCO0201");
  DB_SetDesignStyles(nullptr, "box.ard", 1, 1, s);
  DB_FreeDesignStyleEntList(s);
  PrintItemDBEnt* item;
  DB_NewPrintItemEnt(&item);
  item->printItemId = 3;
  std::strcpy(item->name, "Front");
  DB_SetDesignPrintItems(nullptr, "box.ard", 1, 1, item);
  DB_FreePrintItemEntList(item);
  for (const char* t : {"design_style", "design_item"}) {
    rows.clear();
    ASSERT_TRUE(qbdb::theStore()->run(std::string("SELECT num, txt FROM ") + t, {}, &c, &rows, nullptr));
    EXPECT_EQ(rows.size(), 1u) << t;
  }
  try {
    // The design has to exist even when the list is empty: with no such design the update fails
    // with code 11.
    DB_SetDesignStyles(nullptr, "none.ard", 1, 1, nullptr);
    FAIL();
  } catch (const CDBCException& e) {
    EXPECT_STREQ(e.objectName, "Design");
    EXPECT_EQ(e.code, 11);
    EXPECT_STREQ(e.call, "designDB->Execute(ACTION_UPDATE)");
  }

  DBProjectEnt p;
  p.SetProjectName("P1");
  // The project must be stored first, since a copy or move into an unknown one throws, as the last
  // line checks.
  DBProjectMgr::AddNewProject(&p);
  DB_CopyMoveDesingProject("box.ard", 1, 1, 0, "P1", 0, 0);
  EXPECT_EQ(DBProjectMgr::GetTotalProjectDesigns("P1"), 1);
  EXPECT_THROW(DB_CopyMoveDesingProject("box.ard", 1, 1, 0, "nowhere", 0, 0), CDBCException);
}

}  // namespace

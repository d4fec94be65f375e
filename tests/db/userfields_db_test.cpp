// User-field definitions, unit types, predefined sets and characteristics
// on both back ends.
#include <cstring>

#include "db/client.h"
#include "db/store.h"
#include "tests/db/dbtest.h"

using qbdbtest::DbTest;

namespace {

// The fixture reaches the tables by three routes: the server object for unit types, the client's
// DB_ calls for fields, and plain SQL through the store. The tests rely on the difference, since a
// row changed by SQL stays unknown to the client's caches and so shows whether an answer came from
// a cache or from the server.
class DbUserFields : public DbTest {
 protected:
  // Unit types are kept by the server's administrator; the tests write them
  // through the server object.
  int addUnitType(const char* name, double factor, const char* symbol) {
    qbdb::Obj login = qbdb::createVerifiedLogin();
    qbdb::Obj u(qbdb::CreateDispatch(qbdb::kUnitTypeClass));
    u.putDisp(13, login.get());
    u.putText(2, name);
    u.putR8(3, factor);
    u.putText(5, symbol);
    u.putText(6, "mm");
    // EXPECT is used because ASSERT returns without a value and so cannot stand in a function
    // returning int. Property 1 is read after this call, and callers pass it on as the field's
    // unitTypeId.
    EXPECT_EQ(u.call(11, {qbdb::Value::i2(1)}), 0);
    return u.getI4(1);
  }
  // A unit of 0 means the field has none; it then reads back with a factor of 1. Adding the same
  // kind and number twice makes DB_AddNewUserfield throw.
  void addField(int kind, int number, const char* name, int unit = 0) {
    UserFieldDBEnt f;
    DB_InitUserFieldEnt(&f);
    f.keyType = kind;
    f.keyId = number;
    std::snprintf(f.name, sizeof f.name, "%s", name);
    std::strcpy(f.defaultExpression, "1+1");
    f.unitTypeId = unit;
    // The value lies above the signed 16-bit range, so a trip through a signed short would bring
    // back -2 and fail the comparison with 0xFFFE. The negative longAttribute checks the sign in
    // the other direction.
    f.shortAttribute = 0xFFFE;
    f.longAttribute = -7;
    DB_AddNewUserfield(&f);
  }
  // Rows changed behind the client's back show what the caches serve.
  void renameBehind(int kind, int number, const char* name) {
    // The parameters are bound in the order of the question marks: name, number, kind. A failed
    // ASSERT leaves this helper only, and the calling test goes on.
    ASSERT_TRUE(qbdb::theStore()->run("UPDATE user_field SET p11 = ? WHERE p9 = ? AND p10 = ?",
                                      {qbdb::Value::text(name), qbdb::Value::i4(number), qbdb::Value::i4(kind)},
                                      nullptr, nullptr, nullptr));
  }
};
QBDB_BACKENDS(DbUserFields);

// Counts the entries along the next pointers; a null head gives 0, which is how an empty listing
// looks.
int chainLength(UserFieldDBEnt* h) {
  int n = 0;
  for (; h; h = h->next) ++n;
  return n;
}

TEST_P(DbUserFields, DefinitionsByKindAndTheirCache) {
  int inch = addUnitType("inch", 25.4, "in");
  addField(1, 1, "Design one");
  // Only this field gets the unit, so the listing of kind 2 must show 25.4 and "in" here and the
  // neutral factor 1 for field 2. The fields of kinds 1 and 3 must stay out of that listing.
  addField(2, 1, "Layout one", inch);
  addField(2, 2, "Layout two");
  addField(3, 5, "Project five");

  UserFieldDBEnt* list = nullptr;
  DB_GetAllUserFields(nullptr, 2, &list);
  ASSERT_EQ(chainLength(list), 2);
  EXPECT_STREQ(list->name, "Layout one");
  EXPECT_FLOAT_EQ(list->factor, 25.4f);
  EXPECT_STREQ(list->unitSymbol, "in");
  EXPECT_EQ(list->shortAttribute, 0xFFFE);
  EXPECT_EQ(list->longAttribute, -7);
  EXPECT_FLOAT_EQ(list->next->factor, 1.0f);
  UserFieldDBEnt* f = nullptr;
  // The search hands back a pointer into the list, not a copy. It must not be freed by itself and
  // is no longer valid once the list is freed.
  EXPECT_EQ(DB_FindUserField(list, 2, &f), 1);
  EXPECT_EQ(f, list->next);
  EXPECT_EQ(DB_FindUserField(list, 9, &f), 0);
  DB_FreeUserFieldEntList(list);

  // Without caches the server answers every time.
  UserFieldDBEnt r;
  // 9 is neither of the two answers, so the checks below also prove that the call writes the flag.
  unsigned char found = 9;
  DB_GetUserField(nullptr, 3, 5, &r, &found);
  EXPECT_EQ(found, 1);
  EXPECT_STREQ(r.name, "Project five");
  DB_GetUserField(nullptr, 3, 6, &r, &found);
  EXPECT_EQ(found, 0);

  DB_SetCache(dbCacheOn, dbCacheUserFields);
  DB_GetUserField(nullptr, 2, 2, &r, &found);   // fills the layout map
  EXPECT_EQ(found, 1);
  renameBehind(2, 2, "changed elsewhere");
  renameBehind(2, 1, "changed elsewhere");
  // Field 1 was not asked for since the cache was turned on. That its old name comes back shows
  // that reading field 2 loaded the whole kind, not just one row.
  DB_GetUserField(nullptr, 2, 1, &r, &found);
  EXPECT_EQ(found, 1);
  EXPECT_STREQ(r.name, "Layout one");   // served by the cache
  addField(2, 3, "Layout three");       // the cache follows the client's own changes
  DB_GetUserField(nullptr, 2, 3, &r, &found);
  EXPECT_EQ(found, 1);
  // A number missing from a filled map: not found, without the server.
  ASSERT_TRUE(qbdb::theStore()->run("INSERT INTO user_field (p9, p10, p11) VALUES (4, 2, 'hidden')", {}, nullptr,
                                    nullptr, nullptr));
  DB_GetUserField(nullptr, 2, 4, &r, &found);
  EXPECT_EQ(found, 0);
  UserFieldDBEnt del;
  DB_InitUserFieldEnt(&del);
  del.keyType = 2;
  del.keyId = 3;
  // The delete has to take the field out of the filled map as well; an entry left there would
  // still be found by the next read.
  DB_DeleteUserfield(&del);
  DB_GetUserField(nullptr, 2, 3, &r, &found);
  EXPECT_EQ(found, 0);
  DB_SetCache(dbCacheReload, dbCacheUserFields);
  // Number 4 was denied by the filled map a few lines above. After the reload the same question
  // reaches the row that was inserted by SQL.
  DB_GetUserField(nullptr, 2, 4, &r, &found);
  EXPECT_EQ(found, 1);
  EXPECT_STREQ(r.name, "hidden");

  // An empty result leaves the map empty, so the next call asks again.
  DB_GetAllUserFields(nullptr, 7, &list);
  // The pointer still held the address of the list freed earlier, so null here shows that an empty
  // result writes the output too.
  EXPECT_EQ(list, nullptr);
  DB_SetCache(dbCacheClear, dbCacheUserFields);
  ASSERT_TRUE(qbdb::theStore()->run("DELETE FROM user_field WHERE p10 = 1", {}, nullptr, nullptr, nullptr));
  DB_GetAllUserFields(nullptr, 1, &list);
  EXPECT_EQ(list, nullptr);
  addField(1, 8, "Design eight");
  DB_GetAllUserFields(nullptr, 1, &list);
  // Kind 1 went from no rows to one. A remembered "nothing there" would give a length of 0 here.
  EXPECT_EQ(chainLength(list), 1);
  DB_FreeUserFieldEntList(list);

  // The pair of kind 2 and number 1 exists already, so the insert must throw. FAIL returns from
  // the test at once if it does not. The exception names the object, the code and the text of the
  // call that failed.
  try {
    addField(2, 1, "twice");
    FAIL();
  } catch (const CDBCException& e) {
    EXPECT_STREQ(e.objectName, "UserFields");
    EXPECT_EQ(e.code, 5);
    EXPECT_STREQ(e.call, "userFieldCtrl->Execute(ACTION_INSERT)");
  }
}

// The chain is worked through in order, and entries written before a failure stay written. With a,
// b, c and no field 9 for b, field 1 gets "A", b throws, and field 2 keeps "1+1".
TEST_P(DbUserFields, DefaultExpressionsStopAtTheFirstFailure) {
  addField(1, 1, "one");
  addField(1, 2, "two");
  UserFieldDBEnt* a;
  UserFieldDBEnt* b;
  UserFieldDBEnt* c;
  DB_NewUserFieldEnt(&a);
  DB_NewUserFieldEnt(&b);
  DB_NewUserFieldEnt(&c);
  a->keyId = 1;
  b->keyId = 9;   // no such field
  c->keyId = 2;
  a->next = b;
  b->next = c;
  std::strcpy(a->defaultExpression, "A");
  std::strcpy(c->defaultExpression, "C");
  try {
    // The kind is given once for the whole chain, while each entry supplies its own number and
    // expression.
    DB_UpdateUserFieldsDefExp(1, a);
    FAIL();
  } catch (const CDBCException& e) {
    // 11 is the code these tests expect when the row to be changed or deleted does not exist, as
    // against 5 for a duplicate insert.
    EXPECT_EQ(e.code, 11);
    EXPECT_STREQ(e.call, "userFieldCtrl->Execute()");
  }
  UserFieldDBEnt r;
  DB_InitUserFieldEnt(&r);
  r.keyType = 1;
  r.keyId = 1;
  // The key is taken from the entry itself, so the same entry can be used again by changing only
  // keyId. A result of 1 means the row was found.
  ASSERT_EQ(DB_GetUserfield(&r), 1);
  EXPECT_STREQ(r.defaultExpression, "A");
  r.keyId = 2;
  ASSERT_EQ(DB_GetUserfield(&r), 1);
  EXPECT_STREQ(r.defaultExpression, "1+1");
  DB_FreeUserFieldEntList(a);

  std::vector<UnitTypeDBEnt*> units;
  DB_GetAllUnitTypes(units);
  // The other tests add unit types too, so an empty list shows that this test starts without their
  // rows.
  EXPECT_TRUE(units.empty());
  addUnitType("inch", 25.4, "in");
  DB_GetAllUnitTypes(units);
  ASSERT_EQ(units.size(), 1u);
  EXPECT_STREQ(units[0]->name, "inch");
  EXPECT_FLOAT_EQ(units[0]->factor, 25.4f);
  DB_FreeUnitTypeEntList(units);
}

// Makes an entry on the heap which the caller must free with DB_FreeCharacteristicEnt. The
// description is fixed to "descr", so a later read can be told from text the test put in itself.
CharacteristicDBEnt* newChar(const char* code, const char* name) {
  CharacteristicDBEnt* c;
  DB_NewCharacteristicEnt(c);
  std::strcpy(c->code, code);
  std::strcpy(c->codeDescription, "descr");
  std::strcpy(c->header.name, name);
  std::strcpy(c->header.description, "long text");
  return c;
}

TEST_P(DbUserFields, Characteristics) {
  std::vector<CharacteristicDBEnt*> affected;
  for (const char* code : {"GLOSS", "Matt"}) {
    // With an empty name the stored entry takes the code as its name, spelled as given: "Matt"
    // stays "Matt". The affected list belongs to the caller and is freed in each round.
    CharacteristicDBEnt* c = newChar(code, "");
    DB_AddNewCharacteristicWithDep(c, affected);
    ASSERT_EQ(affected.size(), 1u);
    EXPECT_STREQ(affected[0]->header.name, code);
    EXPECT_GT(affected[0]->header.identifier, 0);
    DB_FreeCharacteristicEntList(affected);
    DB_FreeCharacteristicEnt(c);
  }
  std::vector<CharacteristicDBEnt*> list;
  DB_GetAllCharacteristics(list);
  ASSERT_EQ(list.size(), 2u);
  CharacteristicDBEnt out;
  DB_InitCharacteristicEnt(&out);
  // The lookup by code ignores case, so "gloss" finds "GLOSS". The result goes into the caller's
  // entry.
  EXPECT_EQ(DB_GetCharacteristicByKey("gloss", list, &out), 1);
  EXPECT_STREQ(out.code, "GLOSS");
  EXPECT_EQ(DB_GetCharacteristicByKey("satin", list, &out), 0);

  CharacteristicDBEnt* one = newChar("x", "matt");
  std::strcpy(one->codeDescription, "old");
  // The row is found by header.name, again without regard to case: "matt" reaches the row "Matt",
  // although the code "x" matches nothing.
  ASSERT_EQ(DB_GetCharacteristic(one), 1);
  EXPECT_STREQ(one->codeDescription, "descr");
  EXPECT_STREQ(one->code, "x");   // only the description is read
  std::strcpy(one->code, "MATT2");
  // The write also goes by name, so the row "Matt" gets the new code MATT2, which the listing from
  // the cache shows further down.
  DB_SetCharacteristic(one);

  // With the cache filled, the cache replaces the caller's list.
  DB_SetCache(dbCacheOn, dbCacheCharacteristics);
  DB_FreeCharacteristicEntList(list);
  DB_GetAllCharacteristics(list);   // the listing fills the cache
  EXPECT_EQ(list.size(), 2u);
  // With the table emptied by SQL, the two entries in the next listing can come only from the
  // cache. The list is passed in still full, and its size stays 2 because it is replaced and not
  // added to.
  ASSERT_TRUE(qbdb::theStore()->run("DELETE FROM hier_style", {}, nullptr, nullptr, nullptr));
  DB_GetAllCharacteristics(list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_STREQ(list[1]->code, "MATT2");
  DB_SetCache(dbCacheReload, dbCacheCharacteristics);
  DB_FreeCharacteristicEntList(list);
  DB_GetAllCharacteristics(list);
  EXPECT_TRUE(list.empty());   // a reload of an empty server keeps the cache empty
  DB_FreeCharacteristicEntList(list);

  try {
    // The row is gone from the server, so the delete throws. The local entry is untouched by that
    // and still has to be freed below.
    DB_DeleteCharacteristicWithDep(one, affected);
    FAIL();
  } catch (const CDBCException& e) {
    EXPECT_STREQ(e.objectName, "HierStyle");
    EXPECT_EQ(e.code, 11);
    EXPECT_STREQ(e.call, "dbHStyles->Execute(ACTION_DELETE)");
  }
  DB_FreeCharacteristicEnt(one);
}

// The new value belongs to the set from here on and is freed along with the set's values.
void addValue(PredUserfieldSetDBEnt* s, const char* text) {
  PredUserfieldSetValueDBEnt* v;
  DB_NewPredUserfieldSetValueEnt(v);
  std::strcpy(v->value, text);
  s->values.push_back(v);
}

TEST_P(DbUserFields, PredefinedSets) {
  int inch = addUnitType("inch", 25.4, "in");
  PredUserfieldSetDBEnt* s;
  DB_NewPredUserfieldSetEnt(s);
  std::strcpy(s->name, "Widths");
  s->unitTypeId = inch;
  addValue(s, "25.4");
  addValue(s, "50.8");
  DB_AddNewPredUserfieldSet(s);
  EXPECT_GT(s->identifier, 0);
  // A set without values must be listed too, with an empty vector; it comes second, after the set
  // added first.
  PredUserfieldSetDBEnt* bare;
  DB_NewPredUserfieldSetEnt(bare);
  std::strcpy(bare->name, "Empty");
  DB_AddNewPredUserfieldSet(bare);

  UserFieldDBEnt def;
  DB_InitUserFieldEnt(&def);
  def.unitTypeId = inch;
  def.factor = 25.4f;
  struct Case { unsigned char raw; const char* text; float number; };
  // The first argument chooses between converted and stored numbers. With 0, the stored 25.4 is
  // divided by the unit's factor 25.4 and gives 1; with 1 it comes back as 25.4. Both are written
  // with six decimals.
  for (Case c : {Case{0, "1.000000", 1.0f}, Case{1, "25.400000", 25.4f}}) {
    PredUserfieldSetDBEnt* all = nullptr;
    DB_GetAllPredUserfieldSets(c.raw, &def, &all);
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->values.size(), 2u);
    EXPECT_STREQ(all->values[0]->value, c.text);
    EXPECT_NEAR(all->values[0]->number, c.number, 1e-4);
    ASSERT_NE(all->next, nullptr);
    EXPECT_TRUE(all->next->values.empty());
    DB_FreePredUserfieldSetEntList(all);
  }

  // An update replaces every stored value.
  DB_FreePredUserfieldSetValuesEntList(s->values);
  // The vector is used again straight after its entries were freed, so the free has to leave it
  // empty. Only one value is read back below.
  addValue(s, "10");
  std::strcpy(s->name, "Widths 2");
  DB_SetPredUserfieldSet(s);
  PredUserfieldSetDBEnt* g;
  DB_NewPredUserfieldSetEnt(g);
  g->identifier = s->identifier;
  ASSERT_EQ(DB_GetPredUserfieldSet(g), 1);
  EXPECT_STREQ(g->name, "Widths 2");
  ASSERT_EQ(g->values.size(), 1u);
  // The single read does not convert: the stored 10 would otherwise come back as 10 / 25.4, about
  // 0.394.
  EXPECT_STREQ(g->values[0]->value, "10.000000");

  // A failure while the new values go in leaves the old ones.
  qbdb::Store* st = qbdb::theStore();
  // The trigger makes the database itself refuse one value. PostgreSQL needs a function for the
  // trigger to call, while SQLite takes the RAISE in the trigger's body.
  if (st->isPostgres()) {
    ASSERT_TRUE(st->run("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN IF NEW.value = 'boom' THEN "
                        "RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql",
                        {}, nullptr, nullptr, nullptr)) << st->error();
    ASSERT_TRUE(st->run("CREATE TRIGGER refuse BEFORE INSERT ON pred_value FOR EACH ROW EXECUTE FUNCTION refuse()", {},
                        nullptr, nullptr, nullptr)) << st->error();
  } else {
    ASSERT_TRUE(st->run("CREATE TRIGGER refuse BEFORE INSERT ON pred_value WHEN NEW.value = 'boom' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                        {}, nullptr, nullptr, nullptr)) << st->error();
  }
  // The set now holds "10" and "boom", and only the second is refused. The changed name, the
  // removal of the old values and the accepted "10" must therefore all be undone together.
  addValue(s, "boom");
  std::strcpy(s->name, "never");
  EXPECT_THROW(DB_SetPredUserfieldSet(s), CDBCException);
  // The entry still holds its value from the read before; a size of 1 shows that reading again
  // replaces the values and does not add to them.
  ASSERT_EQ(DB_GetPredUserfieldSet(g), 1);
  EXPECT_STREQ(g->name, "Widths 2");
  ASSERT_EQ(g->values.size(), 1u);
  EXPECT_STREQ(g->values[0]->value, "10.000000");

  DB_DeletePredUserfieldSet(s);
  EXPECT_EQ(DB_GetPredUserfieldSet(g), 0);
  // A second delete finds no row and throws. The local sets are not freed by a delete on the
  // server, so each is freed below.
  EXPECT_THROW(DB_DeletePredUserfieldSet(s), CDBCException);
  EXPECT_THROW(DB_AddNewPredUserfieldSetValues(nullptr, bare), CDBCException);
  DB_FreePredUserfieldSetEntList(s);
  DB_FreePredUserfieldSetEntList(bare);
  DB_FreePredUserfieldSetEntList(g);
}

}  // namespace

namespace {

// Each output is first set to something other than its neutral value, so the checks show that the
// calls reset it even when they return 9. The revision, for one, goes from -5 to -1.
TEST_P(DbUserFields, DesignFunctionsWithoutControl) {
  int r = -5;
  EXPECT_EQ(DB_GetHighestDesignRev("box", 0, &r), 9);
  EXPECT_EQ(r, -1);
  bool found = true;
  DesignDBEnt d;
  DB_InitDesignEnt(&d);
  EXPECT_EQ(DB_GetEmbDesignEntity("lay", 0, 0, 0, true, &d, &found), 9);
  EXPECT_FALSE(found);
  // The address 1 serves only as a pointer that is not null. It must never be read through, and
  // the call has to overwrite it with null.
  DesignStyleDBEnt* styles = reinterpret_cast<DesignStyleDBEnt*>(1);
  EXPECT_EQ(DB_GetAllDesignStyles(&styles), 9);
  EXPECT_EQ(styles, nullptr);
  char name[41] = "x";
  found = true;
  EXPECT_EQ(DB_GetDesignStyleName("box", name, &found), 9);
  EXPECT_STREQ(name, "");
  EXPECT_FALSE(found);
  UserFieldDataDBEnt* values = reinterpret_cast<UserFieldDataDBEnt*>(1);
  EXPECT_EQ(DB_GetLayoutUserFields("lay", 0, 0, false, nullptr, &values), 9);
  EXPECT_EQ(values, nullptr);
  std::vector<unsigned char> thumb{1, 2};
  EXPECT_EQ(DB_GetDesignThumbnailDBX("box", 0, 0, &thumb), 9);
  EXPECT_TRUE(thumb.empty());
  char path[260] = "x";
  EXPECT_EQ(DB_GetDBAutoNumFile(0, 0, path), 9);
  EXPECT_STREQ(path, "");
  // This one answers with a bool, so the missing control shows as "does not exist" and not as the
  // code 9.
  EXPECT_FALSE(DB_CheckAutoNumExistence(0, 0));
  BoardDBEnt* b = qbdbtest::newBoard("B1", 1.0f);
  found = true;
  EXPECT_EQ(DB_FindBoardEx(true, b, &found), 9);
  EXPECT_FALSE(found);
  EXPECT_EQ(DB_AddNewBoardEx(true, b), 9);
  DB_FreeBoardEnt(b);
  int id = 7;
  found = true;
  // Here the return value is 0 and not 9; that nothing was found shows only in the flag and in the
  // id being set to 0.
  EXPECT_EQ(DB_ValidateResource("D:\\data\\", &found, &id, false), 0);
  EXPECT_FALSE(found);
  EXPECT_EQ(id, 0);

  // The conversion of values works without the control.
  int inch = addUnitType("inch", 25.4, "in");
  // Field 1 has a unit and field 2 has none. The value "2.5 cm" starts with a number, so a
  // conversion applied to it by mistake would change the text.
  addField(1, 1, "width", inch);
  addField(1, 2, "note");
  UserFieldDataDBEnt* w;
  UserFieldDataDBEnt* n;
  DB_NewUserFieldDataEnt(&w);
  DB_NewUserFieldDataEnt(&n);
  w->keyId = 1;
  std::strcpy(w->value, "2");
  n->keyId = 2;
  std::strcpy(n->value, "2.5 cm");
  w->next = n;
  // With false the value is multiplied by the factor, 2 * 25.4 = 50.8, and both text and number
  // are updated. With true it is divided again, which brings back 2. The entries are changed in
  // place.
  EXPECT_EQ(DB_ConvertUserFields(w, 1, false), 1);
  EXPECT_STREQ(w->value, "50.800000");
  EXPECT_FLOAT_EQ(w->number, 50.8f);
  EXPECT_STREQ(n->value, "2.5 cm");   // no unit: left alone
  EXPECT_EQ(DB_ConvertUserFields(w, 1, true), 1);
  EXPECT_STREQ(w->value, "2.000000");
  DB_FreeUserFieldDataEntList(w);
}

}  // namespace

// Records, helpers, the exception, the cache switchboard, the XML table and
// search filters: nothing here needs a database.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "db/client.h"
#include "db/dbclient.h"
#include "platform/base/codepage.h"

// Checks the client's in-memory half by calling it directly and comparing results, from record
// allocation and text helpers up to search filters. Records are paired with their matching free
// functions, and those linked by next or child are released through the head. The DbState tests
// work on process-wide state (application name, cache switches, the shared resource cache, the XML
// table), so they first set the state they rely on or clear it when done. Without an open
// connection, the control functions are expected to answer with fixed result codes.
TEST(DbRecords, NewCustomerAndOwnerDefaults) {
  CustomerDBEnt* c = nullptr;
  OwnerDBEnt* o = nullptr;
  DB_NewCustomerEnt(&c);
  DB_NewOwnerEnt(&o);
  for (CustomerDBEnt* r : {c, o}) {
    EXPECT_EQ(r->company.fieldMask, 0xFFFFu);
    EXPECT_EQ(r->status, 0);
    EXPECT_EQ(r->next, nullptr);
  }
  // Linking the owner behind the customer lets one list call release both, so neither may be freed
  // again on its own.
  c->next = o;
  DB_FreeCustomerEntList(c);
  DB_FreeCustomerEntList(nullptr);
}

TEST(DbRecords, BoardDefaultsAndCompareMask) {
  BoardDBEnt *a, *b;
  DB_NewBoardEnt(a);
  DB_NewBoardEnt(b);
  EXPECT_EQ(a->header.hierKind, 1);
  EXPECT_EQ(a->entityKind, 6);
  EXPECT_EQ(a->layers[5].colour, -1);
  EXPECT_EQ(a->transparency, -1.0f);
  // An empty mask compares nothing, so the records count as equal and the mask stays 0.
  uint32_t mask = 0;
  EXPECT_TRUE(DB_CompareBoardEnt(a, b, mask));
  EXPECT_EQ(mask, 0u);
  a->keyId = b->keyId = 7;
  mask = 1;
  EXPECT_TRUE(DB_CompareBoardEnt(a, b, mask));
  std::strcpy(a->code, " K200 ");
  std::strcpy(b->code, "k200");
  a->caliper = 1.0f;
  b->caliper = 1.01f;
  // The mask works both ways: going in it selects the fields to compare, coming out it holds those
  // that differ. " K200 " and "k200" are equal once trimmed and compared without case, while 1.0
  // and 1.01 are further apart than the float tolerance.
  mask = 0x80000000u | 2 | 8;
  EXPECT_FALSE(DB_CompareBoardEnt(a, b, mask));
  EXPECT_EQ(mask, 8u);   // only the caliper differs; the top bit is cleared
  DB_FreeBoardEnt(a);
  std::vector<BoardDBEnt*> v{b};
  DB_FreeBoardEntList(v);
  EXPECT_TRUE(v.empty());
}

TEST(DbRecords, CopyBoardByMask) {
  BoardDBEnt *a, *b;
  DB_NewBoardEnt(a);
  DB_NewBoardEnt(b);
  std::strcpy(a->header.name, "node");
  a->keyId = 5;
  a->layers[2].keyId = 9;
  a->outsideColour = 4;
  // Mask 7 covers the key, the layers and the outside colour but not the header, so the name stays
  // empty until the copy with 8.
  DB_CopyBoardEnt(a, b, 7);
  EXPECT_EQ(b->keyId, 5);
  EXPECT_EQ(b->layers[2].keyId, 9);
  EXPECT_EQ(b->outsideColour, 4);
  EXPECT_STREQ(b->header.name, "");
  DB_CopyBoardEnt(a, b, 8);
  EXPECT_STREQ(b->header.name, "node");
  DB_FreeBoardEnt(a);
  DB_FreeBoardEnt(b);
}

TEST(DbRecords, ServerFilledRecordDefaultsAndCopies) {
  AutonumDBEnt* a = nullptr;
  DB_NewAutonumEnt(a);
  EXPECT_EQ(a->word0, 0);
  EXPECT_EQ(a->word4, 1);
  EXPECT_EQ(a->word56, 1);
  std::strcpy(a->text12, "P-");
  a->word8 = 7;
  AutonumDBEnt* b = nullptr;
  DB_NewAutonumEnt(b);
  // Both records must exist before the copy, which fills b and leaves a as a separate record; each
  // is released through the list below.
  DB_CopyAutonumEnt(a, b);
  EXPECT_STREQ(b->text12, "P-");
  EXPECT_EQ(b->word8, 7);

  BlobDBEnt* blob = nullptr;
  DB_NewBlobEnt(blob);
  EXPECT_EQ(blob->word260, -1);
  EXPECT_EQ(blob->double272, 0.0);

  EmbDesignDBEnt* e = nullptr;
  DB_NewEmbDesignEnt(e);
  EXPECT_EQ(e->design.next, nullptr);
  EXPECT_EQ(e->text0[0], 0);

  std::vector<AutonumDBEnt*> autonums{a, b};
  DB_FreeAutonumEntList(autonums);
  EXPECT_TRUE(autonums.empty());
  std::vector<BlobDBEnt*> blobs{blob};
  DB_FreeBlobEntList(blobs);
  std::vector<EmbDesignDBEnt*> embedded{e};
  DB_FreeEmbDesignEntList(embedded);
  EXPECT_TRUE(embedded.empty());
}

// Three levels with siblings at each: every node is released once (a second
// release or a missed node shows under the sanitizers and the heap checks).
TEST(DbRecords, StyleTreeReleasesEveryNode) {
  auto node = [](const char* name) {
    DesignStyleTreeDBEnt* n = nullptr;
    DB_NewDesignStyleTreeEnt(&n);
    std::strcpy(n->name, name);
    return n;
  };
  // Children hang on child and siblings on next: root has a and b, a has a1 and a2, b has b1. That
  // makes six nodes, all released from the root.
  DesignStyleTreeDBEnt* root = node("root");
  root->child = node("a");
  root->child->next = node("b");
  root->child->child = node("a1");
  root->child->child->next = node("a2");
  root->child->next->child = node("b1");
  DB_FreeDesignStyleTree(root);
  DB_FreeDesignStyleTree(nullptr);
}

TEST(DbRecords, CompanyCompareIgnoresNumberUnlessBothValid) {
  CompanyDBEnt *a, *b;
  DB_NewCompanyEnt(a);
  DB_NewCompanyEnt(b);
  std::strcpy(a->name, "Acme ");
  std::strcpy(b->name, " ACME");
  std::strcpy(a->number, "1");
  std::strcpy(b->number, "2");
  // Bit 0x100 marks the number as valid. With the bit on one side only, "1" against "2" is
  // ignored; with it on both sides, the same numbers make the companies differ.
  a->fieldMask = 0x100;
  b->fieldMask = 0;
  EXPECT_TRUE(DB_CompareCompanyEnt(a, b));
  b->fieldMask = 0x100;
  EXPECT_FALSE(DB_CompareCompanyEnt(a, b));
  DB_FreeCompanyEnt(a);
  DB_FreeCompanyEnt(b);
}

TEST(DbHelpers, CopyTrimmedText) {
  char f[8];
  // The size counts the terminator and applies after trimming: 3 leaves room for "ab", 4 for all
  // of "abc".
  CopyTrimmedText(f, "  abc  ", 3);
  EXPECT_STREQ(f, "ab");
  CopyTrimmedText(f, "  abc  ", 4);
  EXPECT_STREQ(f, "abc");
  CopyTrimmedText(f, "    ", 8);
  EXPECT_STREQ(f, "");
  // A null target must be accepted without a write.
  CopyTrimmedText(nullptr, "x", 8);
  // A double-byte character that does not fit whole is left out.
  CopyTrimmedText(f, "a\xB0\xA1\xB0\xA1", 5);
  // Five bytes hold "a", one two-byte character and the terminator, which makes 4. The single byte
  // left cannot take the second character, so it is dropped whole.
  EXPECT_STREQ(f, "a\xB0\xA1");
}

TEST(DbHelpers, FloatsAndTexts) {
  // The tolerance lies between these two differences: 0.0059 still counts as equal, 0.006 no
  // longer does.
  EXPECT_TRUE(FloatsEqual(1.0f, 1.0059f));
  EXPECT_FALSE(FloatsEqual(1.0f, 1.006f));
  // The last argument turns case sensitivity on; blanks at the ends are ignored either way.
  EXPECT_EQ(CompareTrimmedText(" Abc", "abc ", false), 0);
  EXPECT_NE(CompareTrimmedText(" Abc", "abc ", true), 0);
  EXPECT_TRUE(EqualTrimmedText("x ", " x", true));
}

TEST(DbHelpers, ScaleValueTextIsBounded) {
  char t[256] = "12.7";
  // The text is divided by the factor, 12.7 / 25.4 = 0.5, and rewritten in place with six
  // decimals.
  EXPECT_FLOAT_EQ(ScaleValueText(t, 25.4), 0.5f);
  EXPECT_STREQ(t, "0.500000");
  struct Case { const char* in; double factor; };
  // The first quotient, 1e310, overflows a double; the next two texts give no usable number. The
  // last is finite but needs over 300 characters in fixed notation, more than the 256-byte buffer
  // holds.
  for (Case c : {Case{"1e300", 1e-10}, Case{"abc", 2.0}, Case{"nan", 1.0}, Case{"1e300", 1.0}}) {
    char u[256];
    std::strcpy(u, c.in);
    ScaleValueText(u, c.factor);
    EXPECT_STREQ(u, c.in) << c.in;   // does not read or fit: left alone
  }
  char w[64];
  // The result is the text length without the terminator: "2.500000" has 8 characters.
  EXPECT_EQ(FormatScaledValue(w, 2.5, 1.0, sizeof w), 8);
  EXPECT_STREQ(w, "2.500000");
}

TEST(DbException, LayoutAndBoundedTexts) {
  std::string longCall(400, 'c');
  // 298 letters plus a two-byte character make 300 bytes, so a cut at 299 would leave half a
  // character behind.
  std::string longMsg = std::string(298, 'm') + "\xB0\xA1";
  CDBCException e("A very long object name that does not fit", 202, longCall.c_str(), longMsg.c_str());
  EXPECT_EQ(std::strlen(e.objectName), 29u);
  EXPECT_EQ(std::strlen(e.call), 299u);
  EXPECT_EQ(std::strlen(e.message), 298u);   // the double-byte character is not split
  EXPECT_EQ(e.code, 202);
  // Null texts are stored as empty ones, so readers of the exception need no null check.
  CDBCException n(nullptr, 1, "", nullptr);
  EXPECT_STREQ(n.objectName, "");
}

TEST(DbState, ConnectionAndControlResults) {
  // A null name selects the default application, and the same name in lower case still counts as
  // the default.
  DB_LoadDataBaseDll(nullptr, false);
  EXPECT_EQ(qbdb::getClientApplicationName(), "PlenorCAD");
  EXPECT_TRUE(qbdb::isDefaultClientApplication());
  DB_LoadDataBaseDll("plenorcad", false);
  EXPECT_TRUE(qbdb::isDefaultClientApplication());
  DB_LoadDataBaseDll("", false);
  EXPECT_EQ(DB_VerifyConnectionWReconnect(true), 0);
  EXPECT_EQ(DB_ReopenConnection(), 10);
  EXPECT_EQ(DB_StartTransaction(), 9);
  EXPECT_EQ(DB_CommitTransaction(), 9);
  EXPECT_EQ(DB_CloseConnection(), 9);
  // Starting at 5 shows that the id is set to 0 even when the call fails; the message buffer below
  // is likewise emptied.
  int id = 5;
  EXPECT_EQ(DB_GetDatabaseID(&id), 9);
  EXPECT_EQ(id, 0);
  char msg[8] = "x";
  long code = 0;
  DB_GetError(msg, &code);
  EXPECT_STREQ(msg, "");
}

TEST(DbState, CacheSwitchboard) {
  // The switches outlive a single test, so they are all turned off before the first answer is
  // checked.
  DB_SetCache(dbCacheOff, dbCacheAll);
  // This kind turns nothing on and just reports the general switch: false here, true once
  // resources have switched it on.
  EXPECT_FALSE(DB_SetCache(dbCacheOn, dbCacheNone7));
  EXPECT_TRUE(DB_SetCache(dbCacheOn, dbCacheResources));
  // Customers answer true although only resources were turned on, because both share the general
  // switch. The board kinds have a switch of their own.
  EXPECT_TRUE(DB_SetCache(dbCacheQuery, dbCacheCustomers));
  EXPECT_FALSE(DB_SetCache(dbCacheQuery, dbCacheBoardFlutes));   // the board switch
  EXPECT_TRUE(DB_SetCache(dbCacheOn, dbCacheNone7));              // unchanged general switch
  EXPECT_TRUE(DB_SetCache(dbCacheOn, dbCacheBoardHierarchy));
  EXPECT_TRUE(DB_SetCache(dbCacheQuery, dbCacheBoardFlutes));
  EXPECT_TRUE(DB_SetCache(dbCacheOff, dbCacheBoardHierarchy));    // answers the general switch
  EXPECT_FALSE(DB_SetCache(dbCacheQuery, dbCacheBoardHierarchy));
  ResourceDBEnt r;
  DB_InitResourceEnt(&r);
  r.resourceId = 3;
  EXPECT_TRUE(qbdb::GetResourceCache()->Add(&r));
  // Turning everything off clears both switches and also empties the shared resource cache, which
  // holds a record at this point.
  EXPECT_FALSE(DB_SetCache(dbCacheOff, dbCacheAll));
  EXPECT_FALSE(DB_SetCache(dbCacheQuery, dbCacheCustomers));
  EXPECT_FALSE(DB_SetCache(dbCacheQuery, dbCacheBoardHierarchy));
  EXPECT_TRUE(qbdb::GetResourceCache()->IsEmpty());
}

TEST(DbState, ResourceCache) {
  ResourceDBCache cache;
  ResourceDBEnt a, b;
  DB_InitResourceEnt(&a);
  DB_InitResourceEnt(&b);
  a.resourceId = 1;
  std::strcpy(a.name, "zeta");
  b.resourceId = 2;
  std::strcpy(b.name, "Alpha");
  EXPECT_TRUE(cache.Add(&a));
  // A second record with an id already held is refused; changing a cached one goes through Update.
  EXPECT_FALSE(cache.Add(&a));
  EXPECT_TRUE(cache.Add(&b));
  BoardDBEnt* notResource;
  DB_NewBoardEnt(notResource);
  EXPECT_FALSE(cache.Add(reinterpret_cast<ResourceDBEnt*>(notResource)));   // kind 6, refused
  DB_FreeBoardEnt(notResource);
  std::vector<ResourceDBEnt*> all;
  EXPECT_TRUE(cache.GetAll(all));
  ASSERT_EQ(all.size(), 2u);
  EXPECT_STREQ(all[0]->name, "Alpha");   // name order
  DB_FreeResourceEntList(all);
  qbdb::Value arr;
  // The array form carries each record as a block of 688 bytes, so a change in the record's layout
  // shows up here.
  ASSERT_TRUE(cache.GetRecordArray(&arr));
  ASSERT_EQ(arr.arr.size(), 2u);
  EXPECT_EQ(arr.arr[0].bytes.size(), 688u);
  std::strcpy(a.name, "renamed");
  EXPECT_TRUE(cache.Update(&a));
  // Get hands out a record that the caller must free. Update found its entry by resourceId, since
  // the name had changed.
  ResourceDBEnt* got = cache.Get(1);
  ASSERT_NE(got, nullptr);
  EXPECT_STREQ(got->name, "renamed");
  DB_FreeResourceEnt(got);
  EXPECT_TRUE(cache.Remove(&a));
  EXPECT_FALSE(cache.Remove(&a));
  EXPECT_EQ(cache.Get(1), nullptr);
}

// The process's cache, once gone, is made anew on the next use instead of
// being used after its end; a cache of its own leaves the process's alone.
TEST(DbState, TheResourceCacheForgetsItselfWhenDestroyed) {
  ResourceDBCache* first = qbdb::GetResourceCache();
  ASSERT_NE(first, nullptr);
  { ResourceDBCache local; }
  EXPECT_EQ(qbdb::GetResourceCache(), first);
  // Destroying the shared cache must also clear the process's pointer to it, or the next call
  // would return freed memory. The new cache may land at the old address, so the two pointers are
  // not compared.
  delete first;
  ResourceDBCache* again = qbdb::GetResourceCache();
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->IsEmpty());
}

TEST(DbState, XmlTableAnswersTheAskedEntity) {
  char* path = nullptr;
  char empty[] = "";
  char* e = empty;
  // An empty path is refused, so no redirection is set.
  EXPECT_FALSE(DB_SetXMLDb(dbXMLSet, dbXMLHierarchy, e));
  char file[] = "/tmp/tree.xml";
  char* f = file;
  EXPECT_TRUE(DB_SetXMLDb(dbXMLSet, dbXMLHierarchy, f));
  EXPECT_TRUE(DB_SetXMLDb(dbXMLQuery, dbXMLHierarchy, path));
  ASSERT_NE(path, nullptr);
  EXPECT_STREQ(path, "/tmp/tree.xml");
  // Another entity is not redirected and gets no path.
  EXPECT_FALSE(DB_SetXMLDb(dbXMLQuery, dbXMLFlutes, path));
  EXPECT_EQ(path, nullptr);
  // Clearing matters beyond this test, as the table is process-wide and a path left behind would
  // redirect later reads.
  EXPECT_TRUE(DB_SetXMLDb(dbXMLClear, dbXMLHierarchy, path));
  EXPECT_FALSE(DB_SetXMLDb(dbXMLQuery, dbXMLHierarchy, path));
}

TEST(DbSearch, ExpandForDb) {
  DBSearchParams list;
  auto* p = new DBSearchParam;
  std::vector<std::string> v{"a", "b", "c"}, d{"A", "B", "C"};
  p->SetValueList(&v, &d);
  list.AddParam(p);
  auto* r = new DBSearchParam;
  // Operator 8 takes a pair of values and is split on expansion: 10 goes under operator 2 and 20
  // under operator 3. With the single value 5 it simply becomes operator 2.
  r->SetOperator(8);
  std::vector<std::string> rv{"10", "20"};
  r->SetValueList(&rv, &rv);
  list.AddParam(r);
  auto* one = new DBSearchParam;
  one->SetOperator(8);
  one->SetValueList("5", "5");
  list.AddParam(one);
  qbdb::Value arr = list.CreateSearchFilterSafeArray();
  // Three values, two and one give 3 + 2 + 1 = 6 filters. The expansion runs on a copy, as the
  // count of 3 below shows.
  EXPECT_EQ(arr.arr.size(), 6u);
  // The array's elements hold references that have to be released by hand.
  for (auto& e : arr.arr) if (e.d) e.d->Release();
  EXPECT_EQ(list.GetCount(), 3);   // the caller's list is not changed
  list.ExpandForDB();
  ASSERT_EQ(list.GetCount(), 6);
  auto val = [&](int i) { return list.ElementAt(i)->GetValueArray()->front(); };
  // The first value stays in its filter's place and the others are appended after the original
  // three, the last value first: a, 10, 5, c, b, 20.
  EXPECT_EQ(list.ElementAt(0)->GetValueArray()->size(), 1u);
  EXPECT_EQ(val(0), "a");
  EXPECT_EQ(val(3), "c");
  EXPECT_EQ(val(4), "b");
  EXPECT_EQ(list.ElementAt(1)->GetOperator(), 2);
  EXPECT_EQ(val(1), "10");
  EXPECT_EQ(list.ElementAt(5)->GetOperator(), 3);
  EXPECT_EQ(val(5), "20");
  EXPECT_EQ(list.ElementAt(2)->GetOperator(), 2);
  EXPECT_THROW(list.RemoveAt(6), std::invalid_argument);
  EXPECT_THROW(list.ElementAt(-1), std::invalid_argument);
  list.RemoveAt(7);
  EXPECT_EQ(list.GetCount(), 6);
  // RemoveFirst passes ownership to the caller, hence the delete.
  DBSearchParam* first = list.RemoveFirst();
  EXPECT_EQ(first->GetValueArray()->front(), "a");
  delete first;
  DBSearchParams empty;
  // With no filters the result is an Empty value, not an array of length 0.
  EXPECT_EQ(empty.CreateSearchFilterSafeArray().vt, qbdb::VT::Empty);
}

TEST(DbSearch, ShortDisplayListIsRefused) {
  DBSearchParams list;
  auto* p = new DBSearchParam;
  // Two values with one display text cannot be paired, so expansion must throw rather than read
  // past the shorter list.
  std::vector<std::string> v{"a", "b"}, d{"A"};
  p->SetValueList(&v, &d);
  list.AddParam(p);
  EXPECT_THROW(list.ExpandForDB(), std::invalid_argument);
}

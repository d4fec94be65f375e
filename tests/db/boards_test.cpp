// The board family on both back ends.
#include <cstring>
#include <fstream>

#include "db/client.h"
#include "tests/db/dbtest.h"

using qbdbtest::DbTest;
using qbdbtest::newBoard;

// The fixture adds nothing to DbTest; it gives these tests a suite name of their own, which the
// macro on the next line needs to run each test once on SQLite and once on PostgreSQL.
class DbBoards : public DbTest {};
QBDB_BACKENDS(DbBoards);

namespace {
// The add writes the new key into the record, so it has to be copied out before the record is
// freed.
int addPaper(const char* code) {
  BoardDBEnt* p = newBoard(code, 0.3f);
  DB_AddNewBoard(p);
  int id = p->keyId;
  DB_FreeBoardEnt(p);
  return id;
}
// The flute lives on the stack and needs no free call. The pitch is twice the height, so a height
// of 0.41 gives the 0.82 that the flute cache test expects.
int addFlute(const char* code, float h) {
  BoardFluteDBEnt f;
  DB_InitBoardFluteEnt(&f);
  std::strcpy(f.code, code);
  f.height = h;
  f.pitch = 2 * h;
  DB_AddNewBoardFlute(&f);
  return f.identifier;
}
}  // namespace

// The first argument of the read calls picks the units: 0 gives inches, 1 gives the metric values
// that were stored. The same board is read four times, twice without the cache and twice with it,
// and each read must give the same inch values.
TEST_P(DbBoards, EmptyTableAndInchReads) {
  std::vector<BoardDBEnt*> list;
  DB_GetAllBoards(1, list);
  EXPECT_TRUE(list.empty());
  BoardDBEnt* b = newBoard("K200", 4.0f);
  // 32 has to come back as 32, because this field has no unit to convert. The 25.4 on the next
  // line is a length and reads as 1 inch.
  b->testValue = 32;
  b->outsideImageHeight = 25.4f;
  DB_AddNewBoard(b);
  ASSERT_GT(b->keyId, 0);
  EXPECT_GT(b->header.identifier, 0);   // its hierarchy node came back
  for (bool cacheOn : {false, true}) {
    if (cacheOn) DB_SetCache(dbCacheOn, dbCacheBoardHierarchy);
    for (int round = 0; round < 2; ++round) {   // from the server, then (cache on) from the cache
      BoardDBEnt* r;
      DB_NewBoardEnt(r);
      r->keyId = b->keyId;
      ASSERT_EQ(DB_GetBoard(0, r), 1);
      // Each quantity has its own factor: 4 mm become about 0.1575 inch, the weight of 300 becomes
      // about 0.0614, and the cost of 2 per area becomes about 0.1858.
      EXPECT_NEAR(r->caliper, 4.0f / 25.4f, 1e-6);
      EXPECT_NEAR(r->weightPerArea, 300 / 4882.4277f, 1e-7);
      EXPECT_NEAR(r->costPerArea, 2 / 10.76391f, 1e-6);
      EXPECT_FLOAT_EQ(r->testValue, 32);
      EXPECT_NEAR(r->outsideImageHeight, 1.0f, 1e-6);
      EXPECT_STREQ(r->code, "K200");
      DB_FreeBoardEnt(r);
      // Filling between the two rounds is what makes round 1 a read with a full cache; round 0
      // runs with the cache switched on but still empty.
      if (cacheOn && round == 0) {
        std::vector<BoardDBEnt*> all;
        DB_GetAllBoardsCache(all);   // fills the cache
        DB_FreeBoardEntList(all);
      }
    }
  }
  std::vector<BoardDBEnt*> cached;
  DB_GetAllBoardsCache(cached);
  ASSERT_EQ(cached.size(), 1u);
  EXPECT_FLOAT_EQ(cached[0]->caliper, 4.0f);   // the cache stays metric
  DB_FreeBoardEntList(cached);
  BoardDBEnt* missing;
  DB_NewBoardEnt(missing);
  missing->keyId = 9999;
  // An unknown key is reported by the return value 0 and not by an exception.
  EXPECT_EQ(DB_GetBoard(1, missing), 0);
  DB_FreeBoardEnt(missing);
  DB_FreeBoardEnt(b);
}

TEST_P(DbBoards, ConvertUnitsRoundTrip) {
  BoardDBEnt* b = newBoard("X", 3.0f);
  b->testValue = 44;
  b->transparency = 0.5f;
  // 0 converts the record in place to inches and 1 converts it back, so 3 becomes about 0.1181 and
  // then 3 again. The scaled fields need a tolerance for float rounding; testValue and
  // transparency are compared exactly because neither conversion may touch them.
  DB_ConvBoardEntUnits(b, 0);
  DB_ConvBoardEntUnits(b, 1);
  EXPECT_NEAR(b->caliper, 3.0f, 1e-5);
  EXPECT_NEAR(b->weightPerArea, 300.0f, 1e-3);
  EXPECT_EQ(b->testValue, 44);
  EXPECT_EQ(b->transparency, 0.5f);
  DB_FreeBoardEnt(b);
}

// A medium stands for one pair of paper and flute and is shared by the boards that use that pair.
// The test follows one medium from its creation through sharing to its removal, so the order of
// the two swaps below matters.
TEST_P(DbBoards, MediaAreMadeOnceAndDeletedWhenUnused) {
  int paper = addPaper("P1"), paper2 = addPaper("P2");
  int flute = addFlute("C", 3.6f);
  BoardDBEnt* a = newBoard("A", 4);
  a->layers[0].keyId = paper;
  a->media[0].paperId = paper;
  a->media[0].fluteId = flute;
  DB_AddNewBoard(a);
  // The boards give only paper and flute; the add finds or makes the medium and writes its id back
  // into the caller's record.
  ASSERT_GT(a->media[0].mediumId, 0);
  BoardDBEnt* b = newBoard("B", 4);
  b->layers[0].keyId = paper;
  b->media[0].paperId = paper;
  b->media[0].fluteId = flute;
  DB_AddNewBoard(b);
  EXPECT_EQ(b->media[0].mediumId, a->media[0].mediumId);   // found, not made again
  int shared = a->media[0].mediumId;
  BoardMediumDBEnt m;
  DB_InitBoardMediumEnt(&m);
  m.paperId = paper;
  m.fluteId = flute;
  ASSERT_TRUE(DB_GetBoardMedium(&m));   // by its key
  EXPECT_EQ(m.identifier, shared);

  // Board a swaps its medium: the old one is still used by b and stays.
  a->media[0].mediumId = 0;
  a->media[0].paperId = paper2;
  // With the medium id set to zero the save works from the pair again, now P2 with the same flute,
  // and puts the new medium's id into the record.
  DB_SetBoard(a);
  EXPECT_NE(a->media[0].mediumId, shared);
  // The record still holds the result of the last lookup. Resetting it leaves the identifier as
  // the only thing to search by.
  DB_InitBoardMediumEnt(&m);
  m.identifier = shared;
  EXPECT_TRUE(DB_GetBoardMedium(&m));
  // Now b swaps too: nothing uses the old medium, so it goes.
  b->media[0].mediumId = a->media[0].mediumId;
  // Here b names the new medium by id and still carries P1 as its paper. The board read back below
  // shows P2 for the medium, so an id that is not zero decides over the paper field.
  DB_SetBoard(b);
  DB_InitBoardMediumEnt(&m);
  m.identifier = shared;
  EXPECT_FALSE(DB_GetBoardMedium(&m));

  // Papers and flutes of the layers are filled in.
  BoardDBEnt* full;
  DB_NewBoardEnt(full);
  full->keyId = b->keyId;
  ASSERT_EQ(DB_GetBoard(1, full), 1);
  // Reading a board does not rely on this step for its keys; it adds the codes and flute data that
  // belong to them. The layer still points at P1, while the medium now points at P2.
  DB_GetBoardPapers(1, full);
  EXPECT_STREQ(full->layers[0].code, "P1");
  EXPECT_STREQ(full->media[0].code, "P2");
  EXPECT_STREQ(full->media[0].flute, "C");
  EXPECT_FLOAT_EQ(full->media[0].fluteHeight, 3.6f);

  // Dependents: P2 is the paper of the medium both boards use.
  BoardDBEnt* p2;
  DB_NewBoardEnt(p2);
  p2->keyId = paper2;
  std::vector<BoardDBEnt*> deps;
  // The 2 is not the number of boards found: a later test gets 2 with a single board in the list.
  // In both tests the paper is used through a medium. The list holds the boards that depend on it,
  // here a and b.
  EXPECT_EQ(DB_BoardHasDependents(p2, deps), 2);
  EXPECT_EQ(deps.size(), 2u);
  DB_FreeBoardEntList(deps);
  DB_FreeBoardEnt(p2);
  DB_FreeBoardEnt(full);
  DB_FreeBoardEnt(a);
  DB_FreeBoardEnt(b);
}

// The order of the list depends on where it comes from. The server gives the newest flute first,
// f3, f2, f1, while the cache gives ascending identifiers, so list[0] changes from f3 to f1.
TEST_P(DbBoards, FlutesReverseServerOrderAndCacheIdOrder) {
  int f1 = addFlute("A", 1), f2 = addFlute("BBBBBB", 2), f3 = addFlute("C", 3);
  std::vector<BoardFluteDBEnt*> list;
  DB_GetAllBoardFlutes(1, list);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]->identifier, f3);
  EXPECT_EQ(list[2]->identifier, f1);
  EXPECT_STREQ(list[1]->code, "BBBB");   // cut to four characters
  DB_FreeBoardFluteEntList(list);
  DB_SetCache(dbCacheOn, dbCacheBoardFlutes);
  DB_GetAllBoardFlutes(0, list);   // fills the cache
  DB_FreeBoardFluteEntList(list);
  DB_GetAllBoardFlutes(0, list);   // from the cache
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]->identifier, f1);
  EXPECT_NEAR(list[1]->height, 2 / 25.4f, 1e-6);
  DB_FreeBoardFluteEntList(list);
  BoardFluteDBEnt f;
  DB_InitBoardFluteEnt(&f);
  f.identifier = f2;
  ASSERT_TRUE(DB_GetBoardFlute(0, &f));
  EXPECT_NEAR(f.height, 2 / 25.4f, 1e-6);
  // This field is not a length, so converting the record to metric must leave the 9 alone.
  f.third = 9;
  DB_ConvBoardFluteEntUnits(&f, 1);
  EXPECT_EQ(f.third, 9);
  // Each id becomes eight hex digits, padded with zeros: 255 gives 000000ff and 10 gives 0000000a,
  // joined by an underscore.
  EXPECT_EQ(qbdb::mediumKey(255, 10), "000000ff_0000000a");
}

TEST_P(DbBoards, HierarchyOfFolders) {
  BoardFolderDBEnt *f, *g;
  DB_NewBoardFolderEnt(f);
  DB_NewBoardFolderEnt(g);
  std::strcpy(f->folderName, "Liners");
  std::strcpy(f->header.name, "Liners");
  std::strcpy(g->folderName, "Kraft");
  std::strcpy(g->header.name, "Kraft");
  DB_AddBoardFolderToHierarchy(f);
  DB_AddBoardFolderToHierarchy(g);
  EXPECT_GT(f->folderId, 0);
  std::vector<HierarchicalDBEnt*> tree;
  // The start value of -1 shows that the call writes the count itself. It counts boards only, so
  // two folders and no board give 0 with two nodes in the tree.
  long count = -1;
  DB_GetBoardHierarchy(1, tree, count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(tree.size(), 2u);
  // A list that already holds nodes comes back as it was.
  DB_GetBoardHierarchy(1, tree, count);
  EXPECT_EQ(tree.size(), 2u);
  // Freeing also empties the vector. That is required before it is used again, since a list with
  // nodes in it would come back unchanged.
  DB_FreeBoardHierarchy(tree);
  DB_MoveToBoardFolder(&g->header, f);
  // After the move the node of g carries the name of the folder it was put into.
  EXPECT_STREQ(g->header.description, "Liners");
  BoardDBEnt* b = newBoard("K", 4);
  DB_AddNewBoard(b);
  DB_GetBoardHierarchy(0, tree, count);
  EXPECT_EQ(count, 1);
  // Two folders and one board make three nodes, although the count is 1.
  EXPECT_EQ(tree.size(), 3u);
  DB_FreeBoardHierarchy(tree);
  // Deleting takes the entries out of the database but leaves the records to the caller, who still
  // frees them at the end. Only folder f is left in the tree.
  DB_DeleteBoardFolder(g);
  DB_DeleteBoard(b);
  DB_GetBoardHierarchy(1, tree, count);
  EXPECT_EQ(tree.size(), 1u);
  DB_FreeBoardHierarchy(tree);
  DB_FreeBoardEnt(b);
  DB_FreeBoardFolderEnt(f);
  DB_FreeBoardFolderEnt(g);
}

TEST_P(DbBoards, FailedChangeRollsBackTheWholeBoard) {
  BoardDBEnt* b = newBoard("K", 4);
  b->keyId = 12345;   // no such board
  try {
    DB_SetBoard(b);
    FAIL() << "no exception";
  } catch (const CDBCException& e) {
    // The exception names the object, the code and the very call that failed, so a caller can tell
    // a failed board update from other failures.
    EXPECT_STREQ(e.objectName, "Board");
    EXPECT_EQ(e.code, 11);
    EXPECT_STREQ(e.call, "boardObject->Execute(ACTION_UPDATE)");
  }
  // A bracket of the caller is undone as a whole.
  IDispatch* t = DBC_StartTransaction();
  BoardDBEnt* c = newBoard("Gone", 4);
  DB_AddNewBoard(c);
  DBC_RollbackTransaction(t);
  std::vector<BoardDBEnt*> list;
  DB_GetAllBoards(1, list);
  EXPECT_TRUE(list.empty());
  // The rollback ended the first bracket, so a new one is opened. The rolled back add left nothing
  // behind, and adding the same record again gives one board, not two.
  t = DBC_StartTransaction();
  DB_AddNewBoard(c);
  DBC_CommitTransaction(t);
  DB_GetAllBoards(1, list);
  EXPECT_EQ(list.size(), 1u);
  DB_FreeBoardEntList(list);
  DB_FreeBoardEnt(b);
  DB_FreeBoardEnt(c);
}

TEST_P(DbBoards, SaveAndSelectXml) {
  // The code mixes two bytes above 127 with three characters that XML uses as markup. Saving and
  // reading back has to return the same five bytes.
  BoardDBEnt* b = newBoard("\xB0\xA1<&>", 4);
  DB_AddNewBoard(b);
  std::string file = dir_ + "/boards.xml";
  DB_SaveBoardXML(file.c_str());
  // With the board gone from the database, the one found below can only come from the file.
  DB_DeleteBoard(b);
  char* path = file.data();
  ASSERT_TRUE(DB_SetXMLDb(dbXMLSet, dbXMLBoards, path));
  std::vector<BoardDBEnt*> list;
  DB_GetAllBoards(1, list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_STREQ(list[0]->code, "\xB0\xA1<&>");
  EXPECT_FLOAT_EQ(list[0]->caliper, 4);
  DB_FreeBoardEntList(list);
  DB_SetXMLDb(dbXMLClear, dbXMLBoards, path);
  DB_FreeBoardEnt(b);
}

TEST_P(DbBoards, HostileXmlLandsBounded) {
  std::string file = dir_ + "/hostile.xml";
  {
    // The inner block closes the stream, so the whole text is on disk before the table is read.
    std::ofstream f(file);
    f << "<?xml version=\"1.0\"?><quorbyx-table name=\"board\"><row><v p=\"9\">4</v><v p=\"10\">"
      << std::string(300, 'X') << "</v><v p=\"12\">1e300</v><v p=\"16\">nan</v><v p=\"17\">-1e300</v></row>"
      << "</quorbyx-table>";
  }
  char* path = file.data();
  ASSERT_TRUE(DB_SetXMLDb(dbXMLSet, dbXMLBoards, path));
  std::vector<BoardDBEnt*> list;
  DB_GetAllBoards(1, list);
  ASSERT_EQ(list.size(), 1u);
  // Values from the file are forced into the range of their fields: 300 characters are cut to 25,
  // 1e300 becomes the largest float, nan becomes 0 and -1e300 becomes the lowest float.
  EXPECT_EQ(std::strlen(list[0]->code), 25u);
  EXPECT_EQ(list[0]->caliper, 3.4028234663852886e38f);
  EXPECT_EQ(list[0]->testValue, 0.0f);
  EXPECT_EQ(list[0]->insideLoss, -3.4028234663852886e38f);
  DB_FreeBoardEntList(list);
  {
    // The same path is still set as the source, so overwriting the file is enough to make the next
    // read meet a table that ends in the middle of a row.
    std::ofstream f(file);
    f << "<quorbyx-table name=\"board\"><row>";   // cut off
  }
  try {
    DB_GetAllBoards(1, list);
    FAIL() << "no exception";
  } catch (const CDBCException& e) {
    EXPECT_EQ(e.code, 5);
    EXPECT_STREQ(e.message, "the XML file is damaged");
  }
  EXPECT_TRUE(list.empty());
  DB_SetXMLDb(dbXMLClear, dbXMLBoards, path);
}

TEST_P(DbBoards, HierarchyCacheServesUntilAChange) {
  DB_SetCache(dbCacheOn, dbCacheBoardHierarchy);
  BoardFolderDBEnt* f;
  DB_NewBoardFolderEnt(f);
  std::strcpy(f->folderName, "Old");
  std::strcpy(f->header.name, "Old");
  DB_AddBoardFolderToHierarchy(f);
  BoardDBEnt* b = newBoard("K", 4);
  DB_AddNewBoard(b);
  std::vector<HierarchicalDBEnt*> first, second;
  long n1 = 0, n2 = 0;
  DB_GetBoardHierarchy(0, first, n1);
  // Changed behind the cache's back (another program): the cache still answers.
  BoardFolderDBEnt* g;
  DB_NewBoardFolderEnt(g);
  std::strcpy(g->folderName, "Other");
  std::strcpy(g->header.name, "Other");
  DB_SetCache(dbCacheOn, dbCacheResources);
  DB_GetBoardHierarchy(0, second, n2);
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(n1, 1);
  EXPECT_EQ(n2, 1);
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_STREQ(first[i]->name, second[i]->name);
    // The tree mixes record types behind one node type. The kind has to be checked before the
    // cast: 1 marks a board and 2 a folder.
    if (first[i]->hierKind == 1) {
      EXPECT_FLOAT_EQ(reinterpret_cast<BoardDBEnt*>(first[i])->caliper,
                      reinterpret_cast<BoardDBEnt*>(second[i])->caliper);
    }
  }
  // The second list is filled again below, which works only once it is empty.
  DB_FreeBoardHierarchy(second);
  std::strcpy(f->folderName, "New");
  DB_SetBoardFolder(f);   // clears the cache: the next read goes to the server
  DB_GetBoardHierarchy(1, second, n2);
  bool renamed = false;
  for (HierarchicalDBEnt* n : second)
    if (n->hierKind == 2) renamed = std::strcmp(reinterpret_cast<BoardFolderDBEnt*>(n)->folderName, "New") == 0;
  EXPECT_TRUE(renamed);
  DB_FreeBoardHierarchy(first);
  DB_FreeBoardHierarchy(second);
  DB_FreeBoardEnt(b);
  DB_FreeBoardFolderEnt(f);
  DB_FreeBoardFolderEnt(g);
}

TEST_P(DbBoards, FluteCacheHoldsTheServersValues) {
  // 0.41 mm read in inches and scaled back comes out a rounding step off.
  int f1 = addFlute("A", 0.41f), f2 = addFlute("B", 3.6f);
  DB_SetCache(dbCacheOn, dbCacheBoardFlutes);
  std::vector<BoardFluteDBEnt*> list;
  DB_GetAllBoardFlutes(0, list);   // fills the cache from an inch read
  DB_FreeBoardFluteEntList(list);
  DB_GetAllBoardFlutes(1, list);   // from the cache
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->identifier, f1);
  // The comparison is exact on purpose. A tolerance would hide the rounding step that an inch
  // value scaled back to millimetres leaves behind.
  EXPECT_EQ(list[0]->height, 0.41f);
  EXPECT_EQ(list[0]->pitch, 0.82f);
  EXPECT_EQ(list[1]->identifier, f2);
  EXPECT_EQ(list[1]->height, 3.6f);
  DB_FreeBoardFluteEntList(list);

  // A reload of the board family refills the flute cache from the server:
  // here the flute table's XML file, which holds the first flute only.
  BoardFluteDBEnt f;
  DB_InitBoardFluteEnt(&f);
  f.identifier = f2;
  // The second flute is taken out only while the file is saved and is added again afterwards under
  // a new id. From then on the database and the cache hold two flutes and the file holds one, so
  // the count tells which source was used.
  DB_DeleteBoardFlute(&f);
  std::string file = dir_ + "/flutes.xml";
  DB_SaveBoardFluteXML(file.c_str());
  f2 = addFlute("B", 3.6f);
  DB_GetAllBoardFlutes(1, list);   // the cache again, both flutes
  ASSERT_EQ(list.size(), 2u);
  DB_FreeBoardFluteEntList(list);
  BoardFolderDBEnt* folder;
  DB_NewBoardFolderEnt(folder);
  std::strcpy(folder->folderName, "F");
  std::strcpy(folder->header.name, "F");
  DB_AddBoardFolderToHierarchy(folder);
  std::vector<HierarchicalDBEnt*> tree;
  long count = 0;
  DB_GetBoardHierarchy(1, tree, count);   // the hierarchy cache is filled
  DB_FreeBoardHierarchy(tree);
  char* path = file.data();
  ASSERT_TRUE(DB_SetXMLDb(dbXMLSet, dbXMLFlutes, path));
  // The reload is asked for the board hierarchy, yet it refreshes the flutes as well.
  DB_SetCache(dbCacheReload, dbCacheBoardHierarchy);
  // The file is dropped as the source before the next read. One flute in the list must then come
  // from what the reload cached, since the database would give two.
  DB_SetXMLDb(dbXMLClear, dbXMLFlutes, path);
  DB_GetAllBoardFlutes(1, list);   // what the reload cached
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->identifier, f1);
  DB_FreeBoardFluteEntList(list);

  // A damaged XML file is a failure, not a made-up flute.
  { std::ofstream(file) << "<quorbyx-table name=\"board_flute\"><row>"; }
  // With the cache on, the flute it holds would answer and the damaged file would not be read at
  // all.
  DB_SetCache(dbCacheOff, dbCacheAll);
  ASSERT_TRUE(DB_SetXMLDb(dbXMLSet, dbXMLFlutes, path));
  try {
    DB_GetAllBoardFlutes(1, list);
    FAIL() << "no exception";
  } catch (const CDBCException& e) {
    EXPECT_EQ(e.code, 5);
    EXPECT_STREQ(e.call, "fluteObject->Execute(ACTION_SELECT)");
  }
  EXPECT_TRUE(list.empty());
  DB_SetXMLDb(dbXMLClear, dbXMLFlutes, path);
  DB_FreeBoardFolderEnt(folder);
}

// Reading or adding one board while the cache is empty must not make the cache count as complete.
// Otherwise later calls would take the few boards met so far for the whole table.
TEST_P(DbBoards, ASingleBoardDoesNotPassForAnUnfilledCache) {
  int p = addPaper("P"), q = addPaper("Q");
  int flute = addFlute("C", 3.6f);
  BoardDBEnt* user = newBoard("U", 4);   // uses P through its first medium
  user->layers[0].keyId = q;
  user->media[0].paperId = p;
  user->media[0].fluteId = flute;
  DB_AddNewBoard(user);
  DB_SetCache(dbCacheOn, dbCacheBoardHierarchy);
  BoardDBEnt* r;
  DB_NewBoardEnt(r);
  r->keyId = q;
  ASSERT_EQ(DB_GetBoard(1, r), 1);   // read while the cache is still empty
  BoardDBEnt* added = newBoard("A", 4);
  DB_AddNewBoard(added);
  std::vector<BoardDBEnt*> list;
  DB_GetAllBoardsCache(list);
  // The table holds P, Q, U and A. Had the cache trusted only what it had met, Q and A, the list
  // would have two boards.
  EXPECT_EQ(list.size(), 4u);
  DB_FreeBoardEntList(list);
  // The dependents tests walk the whole table, not the boards met so far.
  DB_SetCache(dbCacheClear, dbCacheAll);
  DB_SetCache(dbCacheOff, dbCacheAll);
  DB_SetCache(dbCacheOn, dbCacheBoardHierarchy);
  ASSERT_EQ(DB_GetBoard(1, r), 1);
  BoardDBEnt* paper;
  DB_NewBoardEnt(paper);
  paper->keyId = p;
  // Only Q has been read since the cache was emptied, and Q does not use P. Finding U therefore
  // takes a walk over the whole table.
  EXPECT_EQ(DB_BoardHasDependents(paper, list), 2);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->keyId, user->keyId);
  DB_FreeBoardEntList(list);
  BoardFluteDBEnt f;
  DB_InitBoardFluteEnt(&f);
  f.identifier = flute;
  // The flute has no direct link from a board; U is found through its medium.
  EXPECT_TRUE(DB_BoardFluteHasDependents(&f, list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->keyId, user->keyId);
  DB_FreeBoardEntList(list);
  DB_FreeBoardEnt(paper);
  DB_FreeBoardEnt(r);
  DB_FreeBoardEnt(added);
  DB_FreeBoardEnt(user);
}

// A medium can be looked up by its pair or by its id, and both ways must agree whether the server
// or the cache answers.
TEST_P(DbBoards, MediumFoundByItsPaperAndFluteWithTheCacheOnOrOff) {
  int paper = addPaper("P"), other = addPaper("Q");
  int flute = addFlute("B", 2.5f);
  BoardDBEnt* b = newBoard("A", 3);
  b->layers[0].keyId = paper;
  b->media[0].paperId = paper;
  b->media[0].fluteId = flute;
  DB_AddNewBoard(b);
  for (bool cacheOn : {false, true}) {
    if (cacheOn) DB_SetCache(dbCacheOn, dbCacheBoardHierarchy);
    for (int round = 0; round < 2; ++round) {   // (cache on) fills the cache, then is served by it
      BoardMediumDBEnt m;
      DB_InitBoardMediumEnt(&m);
      m.paperId = paper;
      m.fluteId = flute;
      ASSERT_TRUE(DB_GetBoardMedium(&m)) << cacheOn;
      EXPECT_EQ(m.identifier, b->media[0].mediumId);
      DB_InitBoardMediumEnt(&m);
      // Paper Q and the flute both exist, but no board pairs them, so there is no medium to find.
      m.paperId = other;
      m.fluteId = flute;
      EXPECT_FALSE(DB_GetBoardMedium(&m)) << cacheOn;
      DB_InitBoardMediumEnt(&m);
      // The lookup by id works the other way round and fills in the paper and the flute.
      m.identifier = b->media[0].mediumId;
      ASSERT_TRUE(DB_GetBoardMedium(&m)) << cacheOn;
      EXPECT_EQ(m.paperId, paper);
      EXPECT_EQ(m.fluteId, flute);
    }
  }
  DB_FreeBoardEnt(b);
}

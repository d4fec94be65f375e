// A damaged or locked database file fails the call with a status and an
// exception, and leaves nothing half applied.
#include <sqlite3.h>

#include <fstream>

#include "db/client.h"
#include "db/store.h"
#include "tests/db/dbtest.h"

using qbdbtest::DbTest;
using qbdbtest::newBoard;

class DbBadStore : public DbTest {};
INSTANTIATE_TEST_SUITE_P(Backends, DbBadStore, ::testing::Values(qbdbtest::Backend::Sqlite), qbdbtest::backendName);

TEST_P(DbBadStore, DamagedFile) {
  qbdb::closeStore();
  {
    std::ofstream f(dir_ + "/quorbyx.db", std::ios::binary | std::ios::trunc);
    f << std::string(4096, '\x5a');
  }
  std::vector<BoardDBEnt*> list;
  try {
    DB_GetAllBoards(1, list);
    FAIL() << "no exception";
  } catch (const CDBCException& e) {
    EXPECT_TRUE(e.code == 4 || e.code == 5) << e.code;
  }
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(DBC_CreateLoginObject(), nullptr);
  // A refused opening holds no process-wide connection, so closing does nothing.
  EXPECT_FALSE(qbdb::openGlobalConnection());
  qbdb::closeGlobalConnection();
}

TEST_P(DbBadStore, LockedFileLeavesNoHalfBoard) {
  BoardDBEnt* b = newBoard("K", 4);
  DB_AddNewBoard(b);   // opens the store and proves it works
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ + "/quorbyx.db").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  BoardDBEnt* c = newBoard("L", 4);
  try {
    DB_AddNewBoard(c);
    FAIL() << "no exception";
  } catch (const CDBCException& e) {
    EXPECT_TRUE(e.code == 4 || e.code == 5) << e.code;
    EXPECT_STRNE(e.message, "");
  }
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  std::vector<BoardDBEnt*> list;
  DB_GetAllBoards(1, list);
  EXPECT_EQ(list.size(), 1u);
  std::vector<HierarchicalDBEnt*> tree;
  long count = 0;
  DB_GetBoardHierarchy(1, tree, count);
  EXPECT_EQ(count, 1);
  DB_FreeBoardHierarchy(tree);
  DB_FreeBoardEntList(list);
  DB_FreeBoardEnt(b);
  DB_FreeBoardEnt(c);
}

// A reload that cannot read the store leaves every cache empty and throws
// nothing out of the switchboard.
TEST_P(DbBadStore, AFailedReloadLeavesTheCachesEmpty) {
  DB_SetCache(dbCacheOn, dbCacheAll);
  ResourceDBEnt r;
  DB_InitResourceEnt(&r);
  r.resourceId = 7;
  ASSERT_TRUE(qbdb::GetResourceCache()->Add(&r));
  qbdb::closeStore();
  {
    std::ofstream f(dir_ + "/quorbyx.db", std::ios::binary | std::ios::trunc);
    f << std::string(4096, '\x5a');
  }
  EXPECT_FALSE(qbdb::GetResourceCache()->Reload());
  EXPECT_TRUE(qbdb::GetResourceCache()->IsEmpty());
  ASSERT_TRUE(qbdb::GetResourceCache()->Add(&r));
  for (dbEntityCache kind : {dbCacheResources, dbCacheAll, dbCacheBoardHierarchy, dbCacheBoardFlutes, dbCacheCustomers,
                             dbCacheDesigners, dbCacheUserFields, dbCacheCharacteristics, dbCacheCompanyTypes}) {
    EXPECT_NO_THROW(DB_SetCache(dbCacheReload, kind)) << kind;
  }
  EXPECT_TRUE(qbdb::GetResourceCache()->IsEmpty());
  DB_SetCache(dbCacheOff, dbCacheAll);
}

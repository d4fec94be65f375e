// Log-in, sealed settings and connection-level transactions.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include <fstream>
#include <sstream>

#include "db/client.h"
#include "tests/db/dbtest.h"
#include "platform/base/registry.h"

using qbdbtest::DbTest;

class DbLogin : public DbTest {};
QBDB_BACKENDS(DbLogin);

// Takes a refused log-in through both kinds of call: creating a log-in object answers with null,
// while a record call raises a CDBCException.
TEST_P(DbLogin, VerifiedAndRefused) {
  IDispatch* l = DBC_CreateLoginObject();
  ASSERT_NE(l, nullptr);
  std::vector<CompanyTypeDBEnt*> list;
  DB_GetAllCompanyTypes(l, list);   // the caller's log-in serves
  DBC_FreeLoginObject(l);
  // Null must be accepted here; loggedIn() below relies on that when the log-in was refused.
  DBC_FreeLoginObject(nullptr);
  EXPECT_NE(DBC_CreateAndValidateLoginObject("tester", "right horse"), nullptr);
  EXPECT_EQ(DBC_CreateAndValidateLoginObject("tester", "wrong"), nullptr);
  EXPECT_EQ(DBC_CreateAndValidateLoginObject("nobody", "right horse"), nullptr);
  for (const char* pw : {"wrong", ""}) {
    // The first round stores a known user with a wrong password, the second an empty user with an
    // empty password. Both must end in the same code 202.
    setLogin(pw[0] ? "tester" : "", pw);
    EXPECT_EQ(DBC_CreateLoginObject(), nullptr);
    try {
      std::vector<BoardDBEnt*> boards;
      DB_GetAllBoards(1, boards);
      FAIL() << "no exception";
    } catch (const CDBCException& e) {
      EXPECT_STREQ(e.objectName, "Login");
      EXPECT_EQ(e.code, 202);
      EXPECT_STREQ(e.call, "dbLogin->VerifyLogin");
      EXPECT_STREQ(e.message, "");
    }
  }
}

// The client keeps the unsealed log-in between calls; a settings file that
// another program rewrote must still count once the store has read it again.
TEST_P(DbLogin, LogInRewrittenOnDiskIsSeen) {
  const std::string file = qb::regFilePath(qb::RegRoot::CurrentUser);
  auto contents = [&]() {
    std::ifstream f(file, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  };
  // Writes a neighbouring file and renames it over the settings, so the file is replaced whole.
  // The unnamed stream is destroyed at the end of its statement, which flushes and closes it
  // before the rename. A failed ASSERT leaves only this lambda, not the test.
  auto rewrite = [&](const std::string& text) {
    std::ofstream(file + ".other", std::ios::binary) << text;
    ASSERT_EQ(std::rename((file + ".other").c_str(), file.c_str()), 0);
    qb::regReload();
  };
  auto loggedIn = []() {
    IDispatch* l = DBC_CreateLoginObject();
    DBC_FreeLoginObject(l);
    return l != nullptr;
  };
  ASSERT_TRUE(loggedIn());
  // Snapshots of the file with the right and the wrong log-in are taken while each is stored, so
  // that the steps below can swap them without calling setLogin.
  const std::string right = contents();
  setLogin("tester", "wrong");
  const std::string wrong = contents();
  EXPECT_FALSE(loggedIn());
  rewrite(right);
  EXPECT_TRUE(loggedIn());
  rewrite(wrong);
  EXPECT_FALSE(loggedIn());
  // The right file comes back once more, this time checked through a record call instead of a
  // log-in object.
  rewrite(right);
  std::vector<BoardDBEnt*> boards;
  EXPECT_NO_THROW(DB_GetAllBoards(1, boards));
  DB_FreeBoardEntList(boards);
}

// Record calls share one verified log-in: each change of the stored log-in,
// in the settings or in their file on disk, still counts at the next call.
TEST_P(DbLogin, RecordCallsSeeEveryLogInChange) {
  const std::string file = qb::regFilePath(qb::RegRoot::CurrentUser);
  // Tells whether a record call is refused for its log-in: code 202 alone counts, and the list is
  // freed on either way out.
  auto refused = []() {
    std::vector<BoardDBEnt*> boards;
    try {
      DB_GetAllBoards(1, boards);
    } catch (const CDBCException& e) {
      DB_FreeBoardEntList(boards);
      return e.code == 202;
    }
    DB_FreeBoardEntList(boards);
    return false;
  };
  // This first call succeeds, so a verified log-in exists that the following changes must put out
  // of use.
  EXPECT_FALSE(refused());
  std::string right;
  {
    std::ifstream f(file, std::ios::binary);
    std::stringstream t;
    t << f.rdbuf();
    right = t.str();
  }
  setLogin("tester", "wrong");
  EXPECT_TRUE(refused());
  setLogin("tester", "right horse");
  EXPECT_FALSE(refused());
  setLogin("tester", "wrong");
  // The settings in memory hold the wrong password at this point. Putting the right file in place
  // and reloading must be enough for the next call to succeed.
  std::ofstream(file + ".other", std::ios::binary) << right;
  ASSERT_EQ(std::rename((file + ".other").c_str(), file.c_str()), 0);
  qb::regReload();
  EXPECT_FALSE(refused());
  setLogin("", "");
  EXPECT_TRUE(refused());
}

// Reads the raw settings file and looks for the plain texts in it, then checks who may open the
// key file beside it.
TEST_P(DbLogin, NoSecretInTheClear) {
  std::ifstream f(qb::regFilePath(qb::RegRoot::CurrentUser));
  std::stringstream s;
  s << f.rdbuf();
  EXPECT_EQ(s.str().find("right horse"), std::string::npos);
  EXPECT_EQ(s.str().find("tester"), std::string::npos);
  EXPECT_EQ(s.str().find("pg-test-secret"), std::string::npos);
  struct stat st{};
  ASSERT_EQ(stat((dir_ + "/quorbyxdb.key").c_str(), &st), 0);
  // The mask 077 covers the permission bits of group and others: mode 0600 gives 0 and passes,
  // 0640 gives 040 and fails.
  EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_P(DbLogin, OwnConnectionsForOtherApplications) {
  // Under another program's name the client no longer counts as the default application, yet
  // adding and reading a record must still work.
  DB_LoadDataBaseDll("Other program", true);
  EXPECT_FALSE(qbdb::isDefaultClientApplication());
  CompanyTypeDBEnt t{};
  std::strcpy(t.code, "C");
  DB_AddNewCompanyType(&t);
  EXPECT_EQ(DB_GetCompanyType(&t), 1);
  DB_UnLoadDataBaseDll(true);
  // Loads under the default name again, so that later tests do not run as the other program.
  DB_LoadDataBaseDll(nullptr, false);
}

TEST_P(DbLogin, CommitOfAnEndedTransactionRaises) {
  IDispatch* t = DBC_StartTransaction();
  // Each commit gives up one reference, the failing one too. With the extra one the object lasts
  // through the first commit, and the second releases it.
  t->AddRef();   // keep the object past the commit for a second try
  DBC_CommitTransaction(t);
  try {
    DBC_CommitTransaction(t);
    FAIL() << "no exception";
  } catch (const CDBCException& e) {
    EXPECT_STREQ(e.objectName, "Connection");
    EXPECT_STREQ(e.call, "connObject->CommitTransaction()");
  }
}

// A transaction's connection whose commit or rollback fails: the error text is
// read, the connection closed and released, and only then the failure raised.
TEST(DbTransactionEnd, FailureClosesAndReleasesBeforeRaising) {
  // A connection that notes the order of its calls. The notes and the flag live in the test,
  // because the object is destroyed before they are read.
  struct FakeConnection : IDispatch {
    std::vector<int>* calls;
    bool* gone;
    FakeConnection(std::vector<int>* c, bool* g) : calls(c), gone(g) {}
    ~FakeConnection() override { *gone = true; }
    qbdb::Value Invoke(int dispid, qbdb::Call, std::vector<qbdb::Value>&) override {
      calls->push_back(dispid);
      // Call 8 answers with the error text and call 2 closes without a result. Any other call,
      // here the commit (4) or rollback (5), returns 7, a failure status.
      if (dispid == 8) return qbdb::Value::text("the server gave up");
      if (dispid == 2) return qbdb::Value();
      return qbdb::Value::i4(7);
    }
  };
  struct Case { void (*end)(IDispatch*); int dispid; const char* call; };
  for (Case c : {Case{DBC_CommitTransaction, 4, "connObject->CommitTransaction()"},
                 Case{DBC_RollbackTransaction, 5, "connObject->RollbackTransaction()"}}) {
    std::vector<int> calls;
    bool gone = false;
    try {
      // The new object's single reference passes to the function under test, so gone turns true
      // only if that function releases it.
      c.end(new FakeConnection(&calls, &gone));
      FAIL() << "no exception";
    } catch (const CDBCException& e) {
      EXPECT_TRUE(gone) << c.call;
      EXPECT_STREQ(e.objectName, "Connection");
      EXPECT_EQ(e.code, 7);
      EXPECT_STREQ(e.call, c.call);
      EXPECT_STREQ(e.message, "the server gave up");
    }
    // The whole order is compared: a commit must give 4, 8, 2 and a rollback 5, 8, 2. Closing
    // before reading the text would give 4, 2, 8 and fail.
    EXPECT_EQ(calls, (std::vector<int>{c.dispid, 8, 2})) << c.call;
  }
}

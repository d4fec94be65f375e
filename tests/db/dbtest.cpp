/*
 * Gives each database test an empty store with one user logged in, and clears it away afterwards.
 * The PostgreSQL server is started once, when a test first asks for its socket folder, and is
 * shared until the program ends; each test then creates its own database on it. SetUp first drops
 * what the previous test left in the process, then prepares the store, adds the user and loads the
 * client, in that order. TearDown closes the store before it removes the folder the files are in.
 */
#include "tests/db/dbtest.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "db/admin.h"
#include "tests/facility.h"
#include "db/client.h"
#include "db/settings.h"
#include "db/store.h"
#include "platform/base/registry.h"

namespace fs = std::filesystem;

namespace qbdbtest {
namespace {

std::string findPgBin(const char* name) {
  for (const char* d : {"/usr/lib/postgresql/15/bin", "/usr/lib/postgresql/16/bin", "/usr/lib/postgresql/17/bin",
                        "/usr/local/bin", "/usr/bin"}) {
    std::string p = std::string(d) + "/" + name;
    if (access(p.c_str(), X_OK) == 0) return p;
  }
  return "";
}

// Runs a command as the server's user (root may not run the server).
int runAs(const std::string& user, const std::string& cmd) {
  std::string full = user.empty() ? cmd : "runuser -u " + user + " -- " + cmd;
  return std::system(full.c_str());
}

// The constructor returns at the first step that fails and leaves up false, which callers see as
// an empty socket folder. The destructor stops the server only if it started, but removes the
// folder whenever one was made.
struct PgServer {
  std::string dir, user, pgctl;
  bool up = false;
  PgServer() {
    std::string initdb = findPgBin("initdb");
    pgctl = findPgBin("pg_ctl");
    if (initdb.empty() || pgctl.empty()) return;
    char tmpl[] = "/tmp/qbpgXXXXXX";
    if (!mkdtemp(tmpl)) return;
    dir = tmpl;
    // PostgreSQL refuses to run as root, so the folder is handed to another user, who must be able
    // to write in it.
    if (geteuid() == 0) {
      user = getpwnam("postgres") ? "postgres" : "nobody";
      struct passwd* pw = getpwnam(user.c_str());
      if (!pw || chown(dir.c_str(), pw->pw_uid, pw->pw_gid) != 0) return;
    }
    std::string pwfile = dir + "/pw";
    { std::ofstream(pwfile) << "pg-test-secret\n"; }
    if (geteuid() == 0) {
      struct passwd* pw = getpwnam(user.c_str());
      if (chown(pwfile.c_str(), pw->pw_uid, pw->pw_gid) != 0) return;
    }
    if (runAs(user, initdb + " -D " + dir + "/data -U qbtest --pwfile=" + pwfile +
                        " -A scram-sha-256 -E UTF8 --locale=C >/dev/null 2>&1") != 0)
      return;
    // The server listens on a socket in its own folder and on no network port, so it cannot clash
    // with another server. Without fsync it is faster, and the data need not survive a crash.
    std::string opts = "-c listen_addresses='' -c unix_socket_directories=" + dir + " -c fsync=off";
    if (runAs(user, pgctl + " -D " + dir + "/data -w -l " + dir + "/log -o \"" + opts + "\" start >/dev/null 2>&1") != 0)
      return;
    up = true;
  }
  ~PgServer() {
    if (up) runAs(user, pgctl + " -D " + dir + "/data -w -m immediate stop >/dev/null 2>&1");
    if (!dir.empty()) fs::remove_all(dir);
  }
};

// The static is built on the first call, so a run with SQLite tests only starts no server.
PgServer& pg() {
  static PgServer s;
  return s;
}

int g_dbCounter = 0;

}  // namespace

const std::string& postgresSocketDir() {
  static const std::string none;
  return pg().up ? pg().dir : none;
}

std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

void DbTest::SetUp() {
  if (GetParam() == Backend::Postgres) QB_NEED(!postgresSocketDir().empty(), "the PostgreSQL server programs");
  char tmpl[] = "/tmp/qbdbXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  dir_ = tmpl;
  setenv("QUORBYX_REGISTRY_DIR", dir_.c_str(), 1);
  qb::regReload();
  qbdb::closeStore();
  qbdb::forgetVerifiedLogins();
  DB_UnLoadDataBaseDll(true);
  DB_SetCache(dbCacheOff, dbCacheAll);
  std::string err;
  if (GetParam() == Backend::Postgres) {
    std::string base = "host=" + postgresSocketDir() + " user=qbtest dbname=";
    std::unique_ptr<qbdb::Store> admin = qbdb::openPostgres(base + "postgres", "pg-test-secret", err);
    ASSERT_TRUE(admin) << err;
    // The process id and the counter keep names apart between runs and between tests, for example
    // qbt4711_1 and then qbt4711_2.
    std::string name = "qbt" + std::to_string(getpid()) + "_" + std::to_string(++g_dbCounter);
    ASSERT_TRUE(admin->run("CREATE DATABASE " + name, {}, nullptr, nullptr, nullptr)) << admin->error();
    ASSERT_TRUE(qbdb::adminSetServer(base + name, "pg-test-secret", err)) << err;
  }
  ASSERT_TRUE(qbdb::adminInit(err)) << err;
  ASSERT_TRUE(qbdb::adminAddUser("tester", "right horse", err)) << err;
  setLogin("tester", "right horse");
  DB_LoadDataBaseDll(nullptr, false);
}

void DbTest::setLogin(const std::string& user, const std::string& password) {
  if (user.empty()) {
    qb::regDeleteValue(qb::RegRoot::CurrentUser, qbdb::kDatabaseKey, "User");
    qb::regDeleteValue(qb::RegRoot::CurrentUser, qbdb::kDatabaseKey, "Secret");
    return;
  }
  std::string err;
  ASSERT_TRUE(qbdb::adminSetLogin(user, password, err)) << err;
}

// GoogleTest calls this even when SetUp failed or skipped, so the folder name may still be empty.
void DbTest::TearDown() {
  DB_SetCache(dbCacheOff, dbCacheAll);
  DB_UnLoadDataBaseDll(true);
  qbdb::closeStore();
  if (!dir_.empty()) fs::remove_all(dir_);
}

// Texts too long for their field are cut by snprintf. The caller owns the record and frees it with
// DB_FreeBoardEnt.
BoardDBEnt* newBoard(const char* code, float caliper) {
  BoardDBEnt* b;
  DB_NewBoardEnt(b);
  std::snprintf(b->code, sizeof b->code, "%s", code);
  std::snprintf(b->description, sizeof b->description, "%s board", code);
  std::snprintf(b->header.name, sizeof b->header.name, "%s", code);
  b->caliper = caliper;
  b->weightPerArea = 300;
  b->costPerArea = 2;
  return b;
}

}  // namespace qbdbtest

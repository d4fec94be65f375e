// The database client on a PostgreSQL server against libpq on the same
// server: one board by key (cache off) through DB_GetBoard, and the same
// select prepared once with libpq and run with the key bound. The server is
// started here, on a Unix socket in a temporary folder, and stopped at the
// end; without the server programs the benchmarks report an error.
// BM_PgGetBoardRatio prints the client's time per board over libpq's, both
// measured in the same run (best of five rounds each, taken in turn), by
// the wall clock and by this process's CPU time.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "db/admin.h"
#include "db/dbclient.h"
#include "db/store.h"
#include "platform/base/registry.h"

namespace {

// Besides the number of rows, this is the range of keys asked for, 1 to 10,000. The insert leaves
// p9 out, so the benchmarks rely on the database numbering the rows from 1.
constexpr int kBoards = 10000;
constexpr const char* kSecret = "pg-bench-secret";
// The order is a contract: Libpq::read takes values by position, from p9 as column 0 to p56 as
// column 39.
const char* kColumns =
    "p9, p10, p11, p12, p13, p15, p16, p17, p18, p19, p25, p26, p29, p30, p31, p32, p33, p34, p35, p36, p37, p38, "
    "p39, p40, p41, p42, p43, p44, p45, p46, p47, p48, p49, p50, p51, p52, p53, p54, p55, p56";

std::string findPgBin(const char* name) {
  for (const char* d : {"/usr/lib/postgresql/15/bin", "/usr/lib/postgresql/16/bin", "/usr/lib/postgresql/17/bin",
                        "/usr/local/bin", "/usr/bin"}) {
    std::string p = std::string(d) + "/" + name;
    if (access(p.c_str(), X_OK) == 0) return p;
  }
  return "";
}

// Root may not run the server: it runs as the postgres user then.
int runAs(const std::string& user, const std::string& cmd) {
  // The shell started by std::system opens the redirections in cmd itself, before runuser changes
  // the user. Callers only compare the status with 0.
  return std::system((user.empty() ? cmd : "runuser -u " + user + " -- " + cmd).c_str());
}

struct PgFixture {
  std::string dir, user, pgctl, conninfo, why;
  // up tells the destructor that there is a server to stop, even when a later step failed. ready
  // is set only after a board has been read; until then why holds the reason the benchmarks
  // report.
  bool up = false, ready = false;

  PgFixture() {
    const std::string initdb = findPgBin("initdb");
    pgctl = findPgBin("pg_ctl");
    if (initdb.empty() || pgctl.empty()) {
      why = "the PostgreSQL server programs (initdb, pg_ctl) are not installed";
      return;
    }
    // mkdtemp writes the chosen name over the X's, so this must be a writable array. The path has
    // to stay short, since the socket lies in this folder and socket paths are limited to about
    // 100 bytes.
    char tmpl[] = "/tmp/qbpgbenchXXXXXX";
    if (!mkdtemp(tmpl)) {
      why = "no temporary folder";
      return;
    }
    dir = tmpl;
    const std::string pwfile = dir + "/pw";
    { std::ofstream(pwfile) << kSecret << "\n"; }
    // initdb refuses to run as root. mkdtemp opens the folder to its owner alone, so the folder
    // and the password file must both change hands before the other user can work with them.
    if (geteuid() == 0) {
      user = getpwnam("postgres") ? "postgres" : "nobody";
      struct passwd* pw = getpwnam(user.c_str());
      if (!pw || chown(dir.c_str(), pw->pw_uid, pw->pw_gid) != 0 || chown(pwfile.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
        why = "the server's folder cannot be given to its user";
        return;
      }
    }
    if (runAs(user, initdb + " -D " + dir + "/data -U qbbench --pwfile=" + pwfile +
                        " -A scram-sha-256 -E UTF8 --locale=C >/dev/null 2>&1") != 0) {
      why = "initdb failed";
      return;
    }
    // An empty listen_addresses turns TCP off, so no port can clash with another server. The
    // single quotes pass through the outer double quotes and are removed by the shell that pg_ctl
    // starts. Doing without fsync only risks data that is deleted at the end anyway.
    const std::string opts = "-c listen_addresses='' -c unix_socket_directories=" + dir + " -c fsync=off";
    if (runAs(user, pgctl + " -D " + dir + "/data -w -l " + dir + "/log -o \"" + opts + "\" start >/dev/null 2>&1") != 0) {
      why = "the server did not start";
      return;
    }
    up = true;
    // The client's settings live in a folder of their own.
    const std::string reg = dir + "/registry";
    mkdir(reg.c_str(), 0700);
    setenv("QUORBYX_REGISTRY_DIR", reg.c_str(), 1);
    qb::regReload();
    qbdb::closeStore();
    std::string err;
    const std::string base = "host=" + dir + " user=qbbench dbname=";
    {
      // CREATE DATABASE needs a connection to a database that already exists. The block ends that
      // connection before the client turns to the new database.
      std::unique_ptr<qbdb::Store> admin = qbdb::openPostgres(base + "postgres", kSecret, err);
      if (!admin || !admin->run("CREATE DATABASE qbbench", {}, nullptr, nullptr, nullptr)) {
        why = "no database: " + (admin ? admin->error() : err);
        return;
      }
    }
    conninfo = base + "qbbench";
    if (!qbdb::adminSetServer(conninfo, kSecret, err) || !qbdb::adminInit(err) ||
        !qbdb::adminAddUser("bench", "bench", err) || !qbdb::adminSetLogin("bench", "bench", err)) {
      why = "the database cannot be set up: " + err;
      return;
    }
    qbdb::Store* st = qbdb::theStore();
    // Adding 4 steps over "p9, " and leaves 39 columns. One "?" here and 38 from the loop match
    // them, so each row below must push exactly 39 values in column order.
    std::string sql = std::string("INSERT INTO board (") + (kColumns + 4) + ") VALUES (?";
    for (int i = 1; i < 39; ++i) sql += ", ?";
    sql += ")";
    // One transaction holds all the rows, which spares a commit for each and leaves no partial set
    // after a failure.
    st->begin();
    for (int i = 0; i < kBoards; ++i) {
      std::vector<qbdb::Value> v;
      v.push_back(qbdb::Value::text("K" + std::to_string(i)));
      v.push_back(qbdb::Value::text("board number " + std::to_string(i)));
      v.push_back(qbdb::Value::r8(4.1));
      v.push_back(qbdb::Value::text("C"));
      v.push_back(qbdb::Value::text("T"));
      for (int k = 0; k < 6; ++k) v.push_back(qbdb::Value::r8(1.5 + k));
      // Libpq::read splits these ten values: 0 to 5 come back as layer keys (columns 12 to 17), 6
      // to 9 as medium ids (columns 18 to 21).
      for (int k = 0; k < 10; ++k) v.push_back(qbdb::Value::i4(k));
      v.push_back(qbdb::Value::r8(-1));
      for (int k = 0; k < 6; ++k) v.push_back(qbdb::Value::i4(-1));
      v.push_back(qbdb::Value::text(""));
      v.push_back(qbdb::Value::r8(0));
      v.push_back(qbdb::Value::i4(-1));
      v.push_back(qbdb::Value::text(""));
      v.push_back(qbdb::Value::r8(0));
      v.push_back(qbdb::Value::i4(-1));
      v.push_back(qbdb::Value::text(""));
      v.push_back(qbdb::Value::i4(-1));
      v.push_back(qbdb::Value::i4(-1));
      v.push_back(qbdb::Value::r8(0));
      v.push_back(qbdb::Value::r8(0));
      if (!st->run(sql, v, nullptr, nullptr, nullptr)) {
        why = "the boards cannot be stored: " + st->error();
        st->rollback();
        return;
      }
    }
    st->commit();
    DB_SetCache(dbCacheOff, dbCacheAll);
    DB_LoadDataBaseDll(nullptr, false);
    // The first call verifies the log-in, which no later call repeats.
    BoardDBEnt* b;
    DB_NewBoardEnt(b);
    b->keyId = 1;
    ready = DB_GetBoard(1, b) != 0;
    DB_FreeBoardEnt(b);
    if (!ready) why = "the first board cannot be read";
  }
  // The order matters: the client lets go of its connection first, then the server stops, and only
  // then is the folder it writes to removed. An immediate stop skips the final checkpoint, which
  // deleted data does not need. After an early failure, up or dir shows what there is to undo.
  ~PgFixture() {
    DB_UnLoadDataBaseDll(true);
    qbdb::closeStore();
    if (up) runAs(user, pgctl + " -D " + dir + "/data -w -m immediate stop >/dev/null 2>&1");
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
};

PgFixture& fixture() {
  // Built on the first call and shared by the benchmarks, so the server starts once and stops at
  // program exit. A failed setup is not tried again; later callers see the same why.
  static PgFixture f;
  return f;
}

// The hand-written reader: one connection, the select prepared once.
struct Libpq {
  PGconn* conn = nullptr;
  explicit Libpq(const PgFixture& f) {
    // The final argument 1 lets libpq expand the dbname value as a whole connection string; the
    // entries after it add to or override what that string sets.
    const char* keys[] = {"dbname", "password", "client_encoding", nullptr};
    const char* vals[] = {f.conninfo.c_str(), kSecret, "UTF8", nullptr};
    conn = PQconnectdbParams(keys, vals, 1);
    // A failed connection needs no test of its own: the prepare then fails too, a null result
    // counts as a fatal error, and ok stays false. The server infers the type of $1 from p9.
    PGresult* r = PQprepare(conn, "board", (std::string("SELECT ") + kColumns + " FROM board WHERE p9 = $1").c_str(),
                            1, nullptr);
    ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
  }
  ~Libpq() { PQfinish(conn); }
  bool ok = false;

  static void text(char* dst, const char* src, size_t size) {
    std::strncpy(dst, src, size - 1);
    dst[size - 1] = 0;
  }
  // Values arrive as text and are parsed here. Without exactly one row it returns false and leaves
  // b untouched. PQgetvalue points into r, so strings must be copied before PQclear.
  bool read(int key, BoardDBEnt* b) {
    const std::string k = std::to_string(key);
    const char* v[] = {k.c_str()};
    PGresult* r = PQexecPrepared(conn, "board", 1, v, nullptr, nullptr, 0);
    const bool found = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
    if (found) {
      auto i = [&](int c) { return static_cast<int32_t>(std::strtol(PQgetvalue(r, 0, c), nullptr, 10)); };
      auto f = [&](int c) { return std::strtod(PQgetvalue(r, 0, c), nullptr); };
      b->keyId = i(0);
      text(b->code, PQgetvalue(r, 0, 1), sizeof b->code);
      text(b->description, PQgetvalue(r, 0, 2), sizeof b->description);
      b->caliper = static_cast<float>(f(3));
      text(b->flute, PQgetvalue(r, 0, 4), sizeof b->flute);
      text(b->test, PQgetvalue(r, 0, 5), sizeof b->test);
      // Columns 6 to 11 fill six floats from testValue on, so these fields must lie side by side
      // in this order. The ids from outsideColour on follow the same rule with columns 23 to 28.
      float* fl = &b->testValue;
      for (int c = 0; c < 6; ++c) fl[c] = static_cast<float>(f(6 + c));
      for (int c = 0; c < 6; ++c) b->layers[c].keyId = i(12 + c);
      for (int c = 0; c < 4; ++c) b->media[c].mediumId = i(18 + c);
      b->transparency = static_cast<float>(f(22));
      int32_t* ids = &b->outsideColour;
      for (int c = 0; c < 6; ++c) ids[c] = i(23 + c);
      // The image buffers must have room for 256 bytes: strncpy pads with zeros, so even a short
      // name writes them all.
      text(b->outsideImage, PQgetvalue(r, 0, 29), 256);
      b->outsideImageHeight = static_cast<float>(f(30));
      b->onp = i(31);
      text(b->insideImage, PQgetvalue(r, 0, 32), 256);
      b->insideImageHeight = static_cast<float>(f(33));
      b->inp = i(34);
      text(b->edgeImage, PQgetvalue(r, 0, 35), 256);
      b->enp = i(36);
      b->wopt = i(37);
      b->weightDouble = f(38);
      b->areaDouble = f(39);
    }
    PQclear(r);
    return found;
  }
};

void BM_PgDbGetBoard(benchmark::State& state) {
  PgFixture& f = fixture();
  if (!f.ready) return state.SkipWithError(f.why.c_str());
  // BM_PgLibpqGetBoard uses the same seed, so both draw the same sequence of keys.
  std::mt19937 rng(7);
  BoardDBEnt* r;
  DB_NewBoardEnt(r);
  for (auto _ : state) {
    r->keyId = static_cast<int>(rng() % kBoards) + 1;
    benchmark::DoNotOptimize(DB_GetBoard(1, r));
  }
  DB_FreeBoardEnt(r);
}
BENCHMARK(BM_PgDbGetBoard);

void BM_PgLibpqGetBoard(benchmark::State& state) {
  PgFixture& f = fixture();
  if (!f.ready) return state.SkipWithError(f.why.c_str());
  Libpq pq(f);
  if (!pq.ok) return state.SkipWithError("the libpq select cannot be prepared");
  std::mt19937 rng(7);
  BoardDBEnt* r;
  DB_NewBoardEnt(r);
  for (auto _ : state) benchmark::DoNotOptimize(pq.read(static_cast<int>(rng() % kBoards) + 1, r));
  DB_FreeBoardEnt(r);
}
BENCHMARK(BM_PgLibpqGetBoard);

struct Spent {
  double wall, cpu;
};

// Runs body once and returns seconds. std::clock leaves out the server process and time spent
// waiting for it, so cpu shows the client side's own work while wall covers the whole round trip.
template <class F>
Spent timed(F body) {
  const auto start = std::chrono::steady_clock::now();
  const std::clock_t c0 = std::clock();
  body();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC};
}

void BM_PgGetBoardRatio(benchmark::State& state) {
  PgFixture& f = fixture();
  if (!f.ready) return state.SkipWithError(f.why.c_str());
  Libpq pq(f);
  if (!pq.ok) return state.SkipWithError("the libpq select cannot be prepared");
  constexpr int kCalls = 2000;
  BoardDBEnt* r;
  DB_NewBoardEnt(r);
  // Larger than any real time, so the first round replaces them. The wall and CPU minima are kept
  // apart and may come from different rounds.
  Spent ours{1e30, 1e30}, theirs{1e30, 1e30};
  for (auto _ : state) {
    for (int round = 0; round < 5; ++round) {
      // Equal seeds make both sides read the same 2,000 keys within a round, while each round has
      // its own set.
      std::mt19937 a(round), b(round);
      const Spent o = timed([&] {
        for (int i = 0; i < kCalls; ++i) {
          r->keyId = static_cast<int>(a() % kBoards) + 1;
          benchmark::DoNotOptimize(DB_GetBoard(1, r));
        }
      });
      const Spent t = timed([&] {
        for (int i = 0; i < kCalls; ++i) benchmark::DoNotOptimize(pq.read(static_cast<int>(b() % kBoards) + 1, r));
      });
      ours = {std::min(ours.wall, o.wall), std::min(ours.cpu, o.cpu)};
      theirs = {std::min(theirs.wall, t.wall), std::min(theirs.cpu, t.cpu)};
    }
  }
  DB_FreeBoardEnt(r);
  state.counters["wall_ratio"] = ours.wall / theirs.wall;
  state.counters["cpu_ratio"] = ours.cpu / theirs.cpu;
  state.counters["us_per_board"] = ours.wall / kCalls * 1e6;
}
// One iteration already holds five rounds of 2,000 boards for each side, 20,000 reads in all. The
// time printed covers both sides together; the comparison is in the counters.
BENCHMARK(BM_PgGetBoardRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

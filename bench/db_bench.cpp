// The database client against SQLite's own C API on the same file: one board
// by id (cache off) and all boards, over 100000 boards; all persons and a
// project search by part of the name, over 100000 of each.
// BM_DbGetBoardRatio and BM_DbGetAllBoardsRatio print the client's time
// over the C API's for the first two, both sides measured in turn in the
// same run.
//
// SQLite's own part of a call (the file lock and the read, about 14 us for
// one board) is the same on both sides, so the ratio shows the client's own
// cost: the server object, its log-in and the record's property reads. The
// file is made in the temporary folder; point TMPDIR away from a slow disk.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>

#include "db/admin.h"
#include "db/dbclient.h"
#include "db/settings.h"
#include "db/store.h"
#include "platform/base/registry.h"

namespace {

// Builds one temporary SQLite database per process and times the same reads against it twice,
// through the database client and through direct SQLite calls. Each benchmark calls fixture()
// before its loop, so the first one to run builds the data outside its timed part. The direct side
// opens its own connection to quorbyx.db in the fixture's folder and fills the client's record
// types, so both sides create and free the same objects. Paired benchmarks seed their generators
// alike and so ask for the same rows. The two ratio benchmarks hand both bodies to ratio(), which
// runs them in turn and divides their best times.
constexpr int kBoards = 100000;
constexpr int kPersons = 100000;
constexpr int kProjects = 100000;
// Forty columns with the key p9 first. The insert in Fixture and the column indexes in readRow
// both depend on this order, so a column added or moved here must be changed in those two places
// too.
const char* kColumns =
    "p9, p10, p11, p12, p13, p15, p16, p17, p18, p19, p25, p26, p29, p30, p31, p32, p33, p34, p35, p36, p37, p38, "
    "p39, p40, p41, p42, p43, p44, p45, p46, p47, p48, p49, p50, p51, p52, p53, p54, p55, p56";

struct Fixture {
  std::string dir;
  Fixture() {
    // TMPDIR lets a run keep its 100000 boards off a full or slow disk.
    const char* tmp = getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp overwrites the six X characters in this
    // buffer, so tmpl holds the real folder name afterwards.
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/qbdbbenchXXXXXX";
    if (!mkdtemp(tmpl.data())) {
      std::perror("qbdbbench folder");
      std::exit(1);
    }
    dir = tmpl;
    // The variable has to be in place before regReload, and both before adminInit, because the
    // direct SQLite benchmarks expect the database file in this same folder.
    setenv("QUORBYX_REGISTRY_DIR", dir.c_str(), 1);
    qb::regReload();
    std::string err;
    qbdb::adminInit(err);
    qbdb::adminAddUser("bench", "bench", err);
    qbdb::adminSetLogin("bench", "bench", err);
    qbdb::Store* st = qbdb::theStore();
    // One transaction spans all 300000 inserts. Left to itself, SQLite would commit after each
    // statement, and the build would take far longer.
    st->begin();
    // Adding 4 skips the characters "p9, ", so the key is left out and the database assigns it.
    // The lookups draw ids from 1 to kBoards and count on the rows having received those.
    std::string sql = std::string("INSERT INTO board (") + (kColumns + 4) + ") VALUES (?" ;
    // One placeholder is already in the text, and 38 more make 39, one for each column after p9.
    for (int i = 1; i < 39; ++i) sql += ", ?";
    sql += ")";
    for (int i = 0; i < kBoards; ++i) {
      // Values are bound by position, so the pushes must follow kColumns from p10 on. The first
      // five fill p10 to p15, the six reals 1.5 to 6.5 go to the next six columns, and the ten
      // integers after them are what readRow splits into six layers and four media.
      std::vector<qbdb::Value> v;
      v.push_back(qbdb::Value::text("K" + std::to_string(i)));
      v.push_back(qbdb::Value::text("board number " + std::to_string(i)));
      v.push_back(qbdb::Value::r8(4.1));
      v.push_back(qbdb::Value::text("C"));
      v.push_back(qbdb::Value::text("T"));
      for (int k = 0; k < 6; ++k) v.push_back(qbdb::Value::r8(1.5 + k));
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
      st->run(sql, v, nullptr, nullptr, nullptr);
    }
    // p10 is not supplied here, though the direct reader sorts by it and takes it as keyId. First
    // names repeat every 1000 rows, so persons 0 and 1000 are both "First0", while last names stay
    // distinct.
    for (int i = 0; i < kPersons; ++i)
      st->run("INSERT INTO person (p9, p11, p12, p13, p14, p15) VALUES (?, 0, 0, ?, ?, ?)",
              {qbdb::Value::i4(i + 1), qbdb::Value::text("Lastname" + std::to_string(i)),
               qbdb::Value::text("First" + std::to_string(i % 1000)), qbdb::Value::text("")},
              nullptr, nullptr, nullptr);
    // The running number in the name is what the project search looks for, see searchName.
    for (int i = 0; i < kProjects; ++i)
      st->run("INSERT INTO project (p9, p12, p13, p14, p16, p17, p18, p19, p20, p21, p22, p23, p35) "
              "VALUES (?, ?, 41000, 41000, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
              {qbdb::Value::text("Project " + std::to_string(i)), qbdb::Value::text("a project")}, nullptr, nullptr,
              nullptr);
    // The rows must be committed before the client and the separate SQLite connections read the
    // file, since another connection does not see an open transaction's changes.
    st->commit();
    DB_LoadDataBaseDll(nullptr, false);
    // The first call verifies the log-in, which no later call repeats.
    BoardDBEnt* b;
    DB_NewBoardEnt(b);
    b->keyId = 1;
    DB_GetBoard(1, b);
    DB_FreeBoardEnt(b);
  }
  // The fixture is a static object, so this runs at normal program exit, after the benchmarks have
  // finished with the folder.
  ~Fixture() { std::filesystem::remove_all(dir); }
};

// The local static is built on the first call and shared from then on. The benchmark library may
// enter a function several times while it settles the iteration count, and the data is still built
// only once.
Fixture& fixture() {
  static Fixture f;
  return f;
}

// What a careful hand-written reader does: one prepared statement, bound id,
// the columns into the record.
void readRow(sqlite3_stmt* s, BoardDBEnt* r) {
  // Indexes count from 0 along kColumns: p9 is 0 and p56 is 39.
  r->keyId = sqlite3_column_int(s, 0);
  std::strncpy(r->code, reinterpret_cast<const char*>(sqlite3_column_text(s, 1)), sizeof r->code - 1);
  std::strncpy(r->description, reinterpret_cast<const char*>(sqlite3_column_text(s, 2)), sizeof r->description - 1);
  r->caliper = static_cast<float>(sqlite3_column_double(s, 3));
  std::strncpy(r->flute, reinterpret_cast<const char*>(sqlite3_column_text(s, 4)), sizeof r->flute - 1);
  std::strncpy(r->test, reinterpret_cast<const char*>(sqlite3_column_text(s, 5)), sizeof r->test - 1);
  // Columns 6 to 11 go into six floats that lie one after another from testValue, so the order of
  // those fields in BoardDBEnt must match the column order.
  float* f = &r->testValue;
  for (int k = 0; k < 6; ++k) f[k] = static_cast<float>(sqlite3_column_double(s, 6 + k));
  for (int k = 0; k < 6; ++k) r->layers[k].keyId = sqlite3_column_int(s, 12 + k);
  for (int k = 0; k < 4; ++k) r->media[k].mediumId = sqlite3_column_int(s, 18 + k);
  r->transparency = static_cast<float>(sqlite3_column_double(s, 22));
  // The same scheme for columns 23 to 28: six consecutive 32-bit fields starting at outsideColour.
  int32_t* ids = &r->outsideColour;
  for (int k = 0; k < 6; ++k) ids[k] = sqlite3_column_int(s, 23 + k);
  std::strncpy(r->outsideImage, reinterpret_cast<const char*>(sqlite3_column_text(s, 29)), 255);
  r->outsideImageHeight = static_cast<float>(sqlite3_column_double(s, 30));
  r->onp = sqlite3_column_int(s, 31);
  std::strncpy(r->insideImage, reinterpret_cast<const char*>(sqlite3_column_text(s, 32)), 255);
  r->insideImageHeight = static_cast<float>(sqlite3_column_double(s, 33));
  r->inp = sqlite3_column_int(s, 34);
  std::strncpy(r->edgeImage, reinterpret_cast<const char*>(sqlite3_column_text(s, 35)), 255);
  r->enp = sqlite3_column_int(s, 36);
  r->wopt = sqlite3_column_int(s, 37);
  r->weightDouble = sqlite3_column_double(s, 38);
  r->areaDouble = sqlite3_column_double(s, 39);
}

void BM_DbGetBoard(benchmark::State& state) {
  fixture();
  // BM_SqliteGetBoard uses the same seed, so both walk the same sequence of ids.
  std::mt19937 rng(7);
  BoardDBEnt* r;
  DB_NewBoardEnt(r);
  for (auto _ : state) {
    // The remainder runs from 0 to 99999, and adding 1 turns it into a valid key. It is set anew
    // each time because the one record serves both as request and as result.
    r->keyId = static_cast<int>(rng() % kBoards) + 1;
    benchmark::DoNotOptimize(DB_GetBoard(1, r));
  }
  DB_FreeBoardEnt(r);
}
BENCHMARK(BM_DbGetBoard);

void BM_SqliteGetBoard(benchmark::State& state) {
  Fixture& f = fixture();
  sqlite3* db;
  sqlite3_open((f.dir + "/quorbyx.db").c_str(), &db);
  sqlite3_stmt* s;
  // Prepared once outside the loop, so the timed part is only reset, bind, step and the copy into
  // the record.
  sqlite3_prepare_v2(db, (std::string("SELECT ") + kColumns + " FROM board WHERE p9 = ?").c_str(), -1, &s, nullptr);
  std::mt19937 rng(7);
  BoardDBEnt* r;
  DB_NewBoardEnt(r);
  for (auto _ : state) {
    // SQLite refuses to bind to a statement that has been stepped and not reset, so the reset
    // comes first. On the first pass it has nothing to undo.
    sqlite3_reset(s);
    sqlite3_bind_int(s, 1, static_cast<int>(rng() % kBoards) + 1);
    if (sqlite3_step(s) == SQLITE_ROW) readRow(s, r);
    benchmark::DoNotOptimize(r->keyId);
  }
  DB_FreeBoardEnt(r);
  // The statement goes before the connection, because sqlite3_close fails with SQLITE_BUSY while a
  // statement is still open.
  sqlite3_finalize(s);
  sqlite3_close(db);
}
BENCHMARK(BM_SqliteGetBoard);

void BM_DbGetAllBoards(benchmark::State& state) {
  fixture();
  for (auto _ : state) {
    std::vector<BoardDBEnt*> list;
    DB_GetAllBoards(1, list);
    benchmark::DoNotOptimize(list.size());
    // Freeing the list is part of the timed work here, as it is in the direct version.
    DB_FreeBoardEntList(list);
  }
}
BENCHMARK(BM_DbGetAllBoards)->Unit(benchmark::kMillisecond);

void BM_SqliteGetAllBoards(benchmark::State& state) {
  Fixture& f = fixture();
  sqlite3* db;
  sqlite3_open((f.dir + "/quorbyx.db").c_str(), &db);
  sqlite3_stmt* s;
  sqlite3_prepare_v2(db, (std::string("SELECT ") + kColumns + " FROM board ORDER BY p9").c_str(), -1, &s, nullptr);
  for (auto _ : state) {
    std::vector<BoardDBEnt*> list;
    sqlite3_reset(s);
    while (sqlite3_step(s) == SQLITE_ROW) {
      // A fresh record for each row, since the list keeps the pointers until DB_FreeBoardEntList
      // releases them.
      BoardDBEnt* r;
      DB_NewBoardEnt(r);
      readRow(s, r);
      list.push_back(r);
    }
    benchmark::DoNotOptimize(list.size());
    DB_FreeBoardEntList(list);
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
}
BENCHMARK(BM_SqliteGetAllBoards)->Unit(benchmark::kMillisecond);

// Both sides of one comparison in the same run: rounds taken in turn, the
// best round of each kept, by the wall clock and by this process's CPU
// time. A loaded machine slows whichever side runs in a slow moment; the
// best of several rounds each is what the load leaves of the work.
struct Spent {
  double wall, cpu;
};

template <class F>
Spent timed(F body) {
  const auto start = std::chrono::steady_clock::now();
  // std::clock counts the CPU time of the whole process, so work done in other threads would be
  // included.
  const std::clock_t c0 = std::clock();
  body();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC};
}

// Both bodies get the same round number, which lets them seed alike. The wall and CPU minimums are
// kept separately and may come from different rounds. If our rounds take 20, 18 and 25 ms and
// theirs 10, 12 and 9 ms, wall_ratio is 18 / 9 = 2, so above 1 means the client is slower.
template <class Ours, class Theirs>
void ratio(benchmark::State& state, int rounds, Ours ours, Theirs theirs) {
  // Start values larger than any real time, so the first round replaces them. At least one round
  // is needed for the ratio to mean anything.
  Spent o{1e30, 1e30}, t{1e30, 1e30};
  for (auto _ : state)
    for (int round = 0; round < rounds; ++round) {
      const Spent a = timed([&] { ours(round); });
      const Spent b = timed([&] { theirs(round); });
      o = {std::min(o.wall, a.wall), std::min(o.cpu, a.cpu)};
      t = {std::min(t.wall, b.wall), std::min(t.cpu, b.cpu)};
    }
  state.counters["wall_ratio"] = o.wall / t.wall;
  state.counters["cpu_ratio"] = o.cpu / t.cpu;
}

// Owns one connection and two prepared statements for the length of a ratio benchmark, which keeps
// opening and preparing out of the measured rounds. The fixture must exist first, as its folder
// holds the file.
struct SqliteBoards {
  sqlite3* db = nullptr;
  sqlite3_stmt* one = nullptr;
  sqlite3_stmt* all = nullptr;
  explicit SqliteBoards(const Fixture& f) {
    sqlite3_open((f.dir + "/quorbyx.db").c_str(), &db);
    sqlite3_prepare_v2(db, (std::string("SELECT ") + kColumns + " FROM board WHERE p9 = ?").c_str(), -1, &one,
                       nullptr);
    sqlite3_prepare_v2(db, (std::string("SELECT ") + kColumns + " FROM board ORDER BY p9").c_str(), -1, &all,
                       nullptr);
  }
  // Both statements are finalized before the close, which would otherwise be refused.
  ~SqliteBoards() {
    sqlite3_finalize(one);
    sqlite3_finalize(all);
    sqlite3_close(db);
  }
};

// One board by key, 1,000 calls a round (about 20 ms) in 15 rounds, and
// all boards, a round each in 7: the more, shorter rounds, the likelier
// each side meets a quiet moment of the loaded machine.
void BM_DbGetBoardRatio(benchmark::State& state) {
  Fixture& f = fixture();
  SqliteBoards c(f);
  constexpr int kCalls = 1000;
  BoardDBEnt* r;
  DB_NewBoardEnt(r);
  ratio(
      state, 15,
      [&](int round) {
        // Seeding with the round number gives both sides the same 1000 ids within a round and a
        // new set in the next.
        std::mt19937 rng(round);
        for (int i = 0; i < kCalls; ++i) {
          r->keyId = static_cast<int>(rng() % kBoards) + 1;
          benchmark::DoNotOptimize(DB_GetBoard(1, r));
        }
      },
      [&](int round) {
        std::mt19937 rng(round);
        for (int i = 0; i < kCalls; ++i) {
          sqlite3_reset(c.one);
          sqlite3_bind_int(c.one, 1, static_cast<int>(rng() % kBoards) + 1);
          if (sqlite3_step(c.one) == SQLITE_ROW) readRow(c.one, r);
          benchmark::DoNotOptimize(r->keyId);
        }
        // An open statement holds its read lock, and the client's calls
        // would then find the file locked by the process already.
        sqlite3_reset(c.one);
      });
  DB_FreeBoardEnt(r);
}
// The repetition happens inside ratio(), so a single iteration already holds all 15 rounds of both
// sides. The reported time covers both together, and the counters carry the result.
BENCHMARK(BM_DbGetBoardRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DbGetAllBoardsRatio(benchmark::State& state) {
  Fixture& f = fixture();
  SqliteBoards c(f);
  ratio(
      state, 7,
      [&](int) {
        std::vector<BoardDBEnt*> list;
        DB_GetAllBoards(1, list);
        benchmark::DoNotOptimize(list.size());
        DB_FreeBoardEntList(list);
      },
      [&](int) {
        std::vector<BoardDBEnt*> list;
        sqlite3_reset(c.all);
        // Running to the end of the rows finishes the statement and lets go of its read lock, so
        // no closing reset is needed here as it is after the single-row lookups.
        while (sqlite3_step(c.all) == SQLITE_ROW) {
          BoardDBEnt* r;
          DB_NewBoardEnt(r);
          readRow(c.all, r);
          list.push_back(r);
        }
        benchmark::DoNotOptimize(list.size());
        DB_FreeBoardEntList(list);
      });
}
BENCHMARK(BM_DbGetAllBoardsRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DbGetAllPersons(benchmark::State& state) {
  fixture();
  for (auto _ : state) {
    std::vector<PersonDBEnt*> list;
    DB_GetAllPersons(list, ePersonAny, false);
    benchmark::DoNotOptimize(list.size());
    DB_FreePersonEntList(list);
  }
  // An item here is one load of the complete list, not one person: 5 loads in a second show as 5
  // items per second.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DbGetAllPersons)->Unit(benchmark::kMillisecond);

// A null source becomes an empty string. Longer text is cut to size - 1 characters and always
// terminated: with size 4, "abcdef" is stored as "abc". size must be at least 1.
void copyText(char* dst, const unsigned char* src, size_t size) {
  std::strncpy(dst, src ? reinterpret_cast<const char*>(src) : "", size - 1);
  dst[size - 1] = 0;
}

void BM_SqliteGetAllPersons(benchmark::State& state) {
  Fixture& f = fixture();
  sqlite3* db;
  sqlite3_open((f.dir + "/quorbyx.db").c_str(), &db);
  sqlite3_stmt* s;
  // p10 is selected ahead of p9, so index 0 fills keyId and index 1 fills pubKey.
  sqlite3_prepare_v2(db, "SELECT p10, p9, p11, p12, p13, p14, p15 FROM person ORDER BY p10", -1, &s, nullptr);
  for (auto _ : state) {
    std::vector<PersonDBEnt*> list;
    sqlite3_reset(s);
    while (sqlite3_step(s) == SQLITE_ROW) {
      PersonDBEnt* r;
      DB_NewPersonEnt(r);
      r->keyId = sqlite3_column_int(s, 0);
      r->pubKey = sqlite3_column_int(s, 1);
      r->companyPubKey = sqlite3_column_int(s, 2);
      r->companyKeyId = sqlite3_column_int(s, 3);
      copyText(r->lastName, sqlite3_column_text(s, 4), sizeof r->lastName);
      copyText(r->firstName, sqlite3_column_text(s, 5), sizeof r->firstName);
      copyText(r->thirdName, sqlite3_column_text(s, 6), sizeof r->thirdName);
      list.push_back(r);
    }
    benchmark::DoNotOptimize(list.size());
    DB_FreePersonEntList(list);
  }
  state.SetItemsProcessed(state.iterations());
  sqlite3_finalize(s);
  sqlite3_close(db);
}
BENCHMARK(BM_SqliteGetAllPersons)->Unit(benchmark::kMillisecond);

// A name that occurs in a handful of the projects.
std::string searchName(std::mt19937& rng) { return std::to_string(rng() % 9000 + 1000); }

void BM_DbGetProjectsByName(benchmark::State& state) {
  fixture();
  // Same seed as in BM_SqliteGetProjectsByName, so both search for the same names in the same
  // order.
  std::mt19937 rng(11);
  std::vector<DBProjectEnt*> list;
  for (auto _ : state) {
    DBProjectMgr::GetProjects(list, searchName(rng).c_str(), 0, 4, "", 0);
    benchmark::DoNotOptimize(list.size());
    DBProjectMgr::ClearDBProjectEntList(list);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DbGetProjectsByName)->Unit(benchmark::kMillisecond);

void BM_SqliteGetProjectsByName(benchmark::State& state) {
  Fixture& f = fixture();
  sqlite3* db;
  sqlite3_open((f.dir + "/quorbyx.db").c_str(), &db);
  sqlite3_stmt* s;
  // The pattern starts with a wildcard, so no index can narrow the search and SQLite tests the
  // name in every project row. The patterns hold only digits between the wildcards, so nothing in
  // them needs the escape character.
  sqlite3_prepare_v2(db,
                     "SELECT p9, p12, p13, p14, p16, p17, p18, p19, p20, p21, p22, p23, p35 FROM project "
                     "WHERE lower(p9) LIKE lower(?) ESCAPE '!' ORDER BY p9",
                     -1, &s, nullptr);
  std::mt19937 rng(11);
  std::vector<DBProjectEnt*> list;
  for (auto _ : state) {
    // searchName yields 1000 to 9999. For 1234 the pattern "%1234%" finds 1234, 12340 to 12349,
    // and 11234 to 91234 in steps of 10000, 20 projects in all.
    std::string pattern = "%" + searchName(rng) + "%";
    sqlite3_reset(s);
    // SQLITE_TRANSIENT makes SQLite take its own copy, since pattern dies at the end of each pass
    // while the statement keeps its binding.
    sqlite3_bind_text(s, 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(s) == SQLITE_ROW) {
      auto* p = new DBProjectEnt;
      p->SetProjectName(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
      p->SetProjectDescription(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
      p->SetProjectCreatedDate(sqlite3_column_double(s, 2));
      p->SetProjectModifiedDate(sqlite3_column_double(s, 3));
      // These four setters each take the later column of their pair first: p17 and then p16 here.
      p->SetProjectCustomer(sqlite3_column_int(s, 5), sqlite3_column_int(s, 4));
      p->SetProjectOwner(sqlite3_column_int(s, 7), sqlite3_column_int(s, 6));
      p->SetProjectSalesperson(sqlite3_column_int(s, 9), sqlite3_column_int(s, 8));
      p->SetProjectDesigner(sqlite3_column_int(s, 11), sqlite3_column_int(s, 10));
      p->SetDocCounter(static_cast<short>(sqlite3_column_int(s, 12)));
      list.push_back(p);
    }
    benchmark::DoNotOptimize(list.size());
    // list outlives the pass, so this call must both free the projects and leave the vector empty
    // before the next search appends to it.
    DBProjectMgr::ClearDBProjectEntList(list);
  }
  state.SetItemsProcessed(state.iterations());
  sqlite3_finalize(s);
  sqlite3_close(db);
}
BENCHMARK(BM_SqliteGetProjectsByName)->Unit(benchmark::kMillisecond);

}  // namespace

/*
 * Supplies the transaction brackets shared by the back ends and owns the one store of the process.
 * The depth counter decides whether a bracket is a real transaction or a save point inside it. The
 * store is opened on demand from the settings, and closing it raises a generation number.
 */
#include "db/store.h"

#include <string>

#include "db/settings.h"
#include "platform/base/registry.h"

namespace qbdb {

bool Store::begin() {
  // The first bracket is BEGIN, the second "SAVEPOINT qb1", the third "SAVEPOINT qb2". The depth
  // rises only if the statement succeeds.
  std::string sql = depth_ == 0 ? "BEGIN" : "SAVEPOINT qb" + std::to_string(depth_);
  if (!run(sql, {}, nullptr, nullptr, nullptr)) return false;
  ++depth_;
  return true;
}

bool Store::commit() {
  if (depth_ == 0) { error_ = "no transaction is open"; return false; }
  // At depth 2 the innermost save point is qb1, hence depth - 1.
  std::string sql = depth_ == 1 ? "COMMIT" : "RELEASE SAVEPOINT qb" + std::to_string(depth_ - 1);
  if (!run(sql, {}, nullptr, nullptr, nullptr)) {
    // A commit that fails leaves nothing half applied: undo the whole bracket.
    if (depth_ == 1) run("ROLLBACK", {}, nullptr, nullptr, nullptr);
    else {
      run("ROLLBACK TO SAVEPOINT qb" + std::to_string(depth_ - 1), {}, nullptr, nullptr, nullptr);
      run("RELEASE SAVEPOINT qb" + std::to_string(depth_ - 1), {}, nullptr, nullptr, nullptr);
    }
    --depth_;
    return false;
  }
  --depth_;
  return true;
}

bool Store::rollback() {
  if (depth_ == 0) { error_ = "no transaction is open"; return false; }
  bool ok;
  if (depth_ == 1) ok = run("ROLLBACK", {}, nullptr, nullptr, nullptr);
  else {
    std::string sp = "qb" + std::to_string(depth_ - 1);
    // Rolling back to a save point leaves it in place, so it is released as well.
    ok = run("ROLLBACK TO SAVEPOINT " + sp, {}, nullptr, nullptr, nullptr) &&
         run("RELEASE SAVEPOINT " + sp, {}, nullptr, nullptr, nullptr);
  }
  --depth_;
  return ok;
}

namespace {
std::unique_ptr<Store> g_store;
std::string g_openError;
}  // namespace

Store* theStore() {
  if (g_store) return g_store.get();
  std::string server = serverSetting();
  std::string err;
  std::unique_ptr<Store> s;
  if (server.empty()) s = openSqlite(defaultDatabasePath(), err);
  else s = openPostgres(server, serverPassword(), err);
  // Failures are not remembered: the next call tries again.
  if (!s) { g_openError = err; return nullptr; }
  if (!createSchema(*s)) { g_openError = s->error(); return nullptr; }
  g_store = std::move(s);
  return g_store.get();
}

const std::string& lastOpenError() { return g_openError; }

namespace {
uint64_t g_storeGeneration = 1;
}

void closeStore() {
  // Pointers that theStore gave out earlier are dead from here on.
  g_store.reset();
  ++g_storeGeneration;
}

uint64_t storeGeneration() { return g_storeGeneration; }

}  // namespace qbdb

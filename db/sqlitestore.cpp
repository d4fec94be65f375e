/*
 * Implements the store on one SQLite connection and replaces SQLite's LIKE with a matcher that
 * walks code-page characters. Opening creates the file, sets up the connection, registers the
 * matcher and probes the file before a store object takes the connection over. One path runs a
 * statement to its end and collects its rows; the other hands out a cursor that steps as rows are
 * asked for. Each path keeps its prepared statements by SQL text in its own map, so running a
 * statement never resets one that a cursor is reading. Cursors must be gone before the store,
 * which finalizes the cached statements they use.
 */
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "db/store.h"
#include "platform/base/codepage.h"

namespace qbdb {
namespace {

// Parameter i goes to placeholder i + 1, since SQLite counts from 1. Kinds without a case of their
// own are bound as NULL.
void bindAll(sqlite3_stmt* st, const std::vector<Value>& params) {
  for (size_t i = 0; i < params.size(); ++i) {
    const Value& v = params[i];
    int n = static_cast<int>(i + 1);
    switch (v.vt) {
      case VT::I2: case VT::I4: sqlite3_bind_int64(st, n, v.i); break;
      case VT::R8:
        // A NaN becomes NULL, and a NULL read back as a Real column is 0.0.
        if (std::isnan(v.r)) sqlite3_bind_null(st, n);
        else sqlite3_bind_double(st, n, v.r);
        break;
      // SQLITE_TRANSIENT makes SQLite copy the bytes: a cursor steps the statement after query has
      // returned, when the caller's params may be gone.
      case VT::Text: sqlite3_bind_text(st, n, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT); break;
      case VT::Bytes: sqlite3_bind_blob(st, n, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT); break;
      default: sqlite3_bind_null(st, n); break;
    }
  }
}

// Overwrites the caller's row in place, so a row used again keeps its buffers. NULL reads as 0,
// 0.0 or an empty text, and integers are cut to 32 bits.
void readColumns(sqlite3_stmt* st, const std::vector<Col>& cols, Row& row) {
  row.resize(cols.size());
  for (size_t c = 0; c < cols.size(); ++c) {
    int ci = static_cast<int>(c);
    Value& v = row[c];
    switch (cols[c]) {
      case Col::Int: v.vt = VT::I4; v.i = static_cast<int32_t>(sqlite3_column_int64(st, ci)); break;
      case Col::Real: v.vt = VT::R8; v.r = sqlite3_column_double(st, ci); break;
      case Col::Text: {
        // The text is fetched before its byte count, because the fetch may convert the value and
        // so change its length.
        const unsigned char* t = sqlite3_column_text(st, ci);
        v.vt = VT::Text;
        if (t) v.s.assign(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(st, ci)));
        else v.s.clear();
        break;
      }
    }
  }
}

// LIKE over code-page texts, character by character and case for case:
// '%' any run of characters, '_' one character, the escape character makes
// the next character literal.
bool likeMatch(const char* p, const char* pe, const char* t, const char* te, char esc) {
  while (p < pe) {
    // A run of '%' counts as one, and at the pattern's end it takes whatever text is left.
    // Otherwise the rest of the pattern is tried at every character start, the end of the text
    // included.
    if (*p == '%') {
      while (p < pe && *p == '%') ++p;
      if (p == pe) return true;
      for (;;) {
        if (likeMatch(p, pe, t, te, esc)) return true;
        if (t >= te) return false;
        t += qb::charlen(t, te);
      }
    }
    if (t >= te) return false;
    size_t tn = qb::charlen(t, te);
    if (*p == '_') { ++p; t += tn; continue; }
    // The skipped escape leaves the next character to the plain comparison, so with '!' as escape
    // "50!%" matches just "50%". An escape that ends the pattern stands for itself.
    if (esc && *p == esc && p + 1 < pe) ++p;
    size_t pn = qb::charlen(p, pe);
    if (pn != tn || std::memcmp(p, t, pn) != 0) return false;
    p += pn;
    t += tn;
  }
  // Text left over is a mismatch: "ab" does not match "abc".
  return t == te;
}

// One character's length; single bytes below the lead-byte range need no lookup.
inline size_t step(const char* t, const char* te) {
  // Without the cast a signed char would make byte 0x90 negative, and a lead byte would pass for a
  // single one.
  return static_cast<uint8_t>(*t) < 0x81 ? 1 : qb::charlen(t, te);
}

// The commonest pattern, "%text%" with no other wildcard or escape: the text
// is tried at every character start, without recursion.
bool containsMatch(const char* p, size_t pn, const char* t, const char* te) {
  // The pattern "%%" has nothing inside and matches every text, the empty one too.
  if (pn == 0) return true;
  for (; t < te && static_cast<size_t>(te - t) >= pn; t += step(t, te))
    if (*t == *p && std::memcmp(t, p, pn) == 0) {
      // The match must end on a character boundary of the text as well.
      const char* q = t;
      while (q < t + pn) q += step(q, te);
      // q runs past the end when the last matched byte is a lead byte whose trail byte lies
      // outside the match; that is half a character and no hit.
      if (q == t + pn) return true;
    }
  return false;
}

bool plainInner(const char* p, const char* pe, char esc) {
  // The length test keeps a lone "%" from serving as both ends.
  if (pe - p < 2 || *p != '%' || pe[-1] != '%') return false;
  // Stepping by characters keeps a trail byte that equals '_' from counting as a wildcard. A final
  // '%' that is escaped is caught as well, since its escape lies inside the range.
  for (const char* q = p + 1; q < pe - 1; q += qb::charlen(q, pe - 1)) {
    size_t n = qb::charlen(q, pe - 1);
    if (n == 1 && (*q == '%' || *q == '_' || (esc && *q == esc))) return false;
  }
  return true;
}

// SQLite turns "X LIKE Y" into like(Y, X), so the pattern comes first and the text second.
// Returning without a result yields NULL.
void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i)
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return;   // NULL answer
  const char* pat = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  int pn = sqlite3_value_bytes(argv[0]);
  const char* txt = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
  int tn = sqlite3_value_bytes(argv[1]);
  char esc = 0;
  if (argc == 3) {
    const char* e = reinterpret_cast<const char*>(sqlite3_value_text(argv[2]));
    if (!e || sqlite3_value_bytes(argv[2]) != 1) {
      sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
      return;
    }
    esc = e[0];
  }
  if (!pat || !txt) return;
  if (plainInner(pat, pat + pn, esc)) {
    // Both '%' are cut off: "%box%" has 5 bytes and leaves the 3 of "box".
    sqlite3_result_int(ctx, containsMatch(pat + 1, static_cast<size_t>(pn - 2), txt, txt + tn) ? 1 : 0);
    return;
  }
  sqlite3_result_int(ctx, likeMatch(pat, pat + pn, txt, txt + tn, esc) ? 1 : 0);
}

struct CachedStatement {
  sqlite3_stmt* st = nullptr;
  bool busy = false;   // a cursor is reading it
};

// Reads either a cached statement, which it marks idle again at its end, or one of its own, which
// it finalizes.
class SqliteCursor : public Cursor {
 public:
  SqliteCursor(sqlite3* db, CachedStatement* cached, sqlite3_stmt* own, const std::vector<Col>& cols)
      : db_(db), cached_(cached), st_(cached ? cached->st : own), cols_(&cols) {}
  ~SqliteCursor() override {
    if (cached_) { sqlite3_reset(st_); cached_->busy = false; }
    else sqlite3_finalize(st_);
  }
  bool next(Row& row) override {
    // Stepping a finished statement again would start it over, so the end is remembered.
    if (done_) return false;
    int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) { readColumns(st_, *cols_, row); return true; }
    done_ = true;
    if (rc != SQLITE_DONE) failed_ = true;
    return false;
  }

 private:
  sqlite3* db_;
  CachedStatement* cached_;
  sqlite3_stmt* st_;
  const std::vector<Col>* cols_;
  bool done_ = false;
};

class SqliteStore : public Store {
 public:
  std::unique_ptr<Cursor> query(const std::string& sql, const std::vector<Value>& params,
                                const std::vector<Col>& cols) override {
    CachedStatement* c = nullptr;
    sqlite3_stmt* own = nullptr;
    auto it = queries_.find(sql);
    // A known, idle statement is used again and an unknown one is prepared and cached. If the same
    // SQL is still being read by another cursor, this one gets a private statement.
    if (it != queries_.end() && !it->second.busy) c = &it->second;
    else {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size() + 1), &st, nullptr) != SQLITE_OK) {
        fail();
        return nullptr;
      }
      // The cursor keeps this address; an unordered_map does not move its elements when it grows.
      if (it == queries_.end()) c = &queries_.emplace(sql, CachedStatement{st, false}).first->second;
      else own = st;
    }
    sqlite3_stmt* st = c ? c->st : own;
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    bindAll(st, params);
    if (c) c->busy = true;
    return std::make_unique<SqliteCursor>(db_, c, own, cols);
  }

  explicit SqliteStore(sqlite3* db) : db_(db) {}
  SqliteStore(const SqliteStore&) = delete;
  ~SqliteStore() override {
    // The statements go first: sqlite3_close refuses to close a connection that still has some.
    for (auto& [sql, st] : cache_) sqlite3_finalize(st);
    for (auto& [sql, q] : queries_) sqlite3_finalize(q.st);
    sqlite3_close(db_);
  }
  bool isPostgres() const override { return false; }

  bool run(const std::string& sql, const std::vector<Value>& params, const std::vector<Col>* cols,
           std::vector<Row>* rows, long long* changes) override {
    sqlite3_stmt* st = nullptr;
    auto it = cache_.find(sql);
    if (it != cache_.end()) st = it->second;
    else {
      if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size() + 1), &st, nullptr) != SQLITE_OK)
        return fail();
      cache_.emplace(sql, st);
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    for (size_t i = 0; i < params.size(); ++i) {
      const Value& v = params[i];
      int n = static_cast<int>(i + 1);
      switch (v.vt) {
        case VT::I2: case VT::I4: sqlite3_bind_int64(st, n, v.i); break;
        case VT::R8:
          if (std::isnan(v.r)) sqlite3_bind_null(st, n);
          else sqlite3_bind_double(st, n, v.r);
          break;
        case VT::Text: sqlite3_bind_text(st, n, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT); break;
        case VT::Bytes: sqlite3_bind_blob(st, n, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT); break;
        default: sqlite3_bind_null(st, n); break;
      }
    }
    for (;;) {
      int rc = sqlite3_step(st);
      if (rc == SQLITE_DONE) break;
      // The reset carries on the error of the failed step, so fail still finds its message.
      if (rc != SQLITE_ROW) { sqlite3_reset(st); return fail(); }
      // Unwanted rows are still stepped through, so that the statement runs to its end.
      if (!rows || !cols) continue;
      Row row;
      row.reserve(cols->size());
      for (size_t c = 0; c < cols->size(); ++c) {
        int ci = static_cast<int>(c);
        switch ((*cols)[c]) {
          case Col::Int: row.push_back(Value::i4(static_cast<int32_t>(sqlite3_column_int64(st, ci)))); break;
          case Col::Real: row.push_back(Value::r8(sqlite3_column_double(st, ci))); break;
          case Col::Text: {
            const unsigned char* t = sqlite3_column_text(st, ci);
            Value v = Value::text(t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(st, ci)) : "");
            row.push_back(std::move(v));
            break;
          }
        }
      }
      // Rows are appended to what the caller passed in, and those read before a failure stay
      // there.
      rows->push_back(std::move(row));
    }
    // SQLite reports the latest INSERT, UPDATE or DELETE, so the number means something only after
    // one of those.
    if (changes) *changes = sqlite3_changes(db_);
    sqlite3_reset(st);
    return true;
  }

 private:
  bool fail() {
    error_ = sqlite3_errmsg(db_);
    return false;
  }
  sqlite3* db_;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
  std::unordered_map<std::string, CachedStatement> queries_;
};

}  // namespace

std::unique_ptr<Store> openSqlite(const std::string& path, std::string& error) {
  // A new database (it holds the users' password hashes) is the user's alone.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  // The exclusive open fails for a file that exists already, which leaves its content and mode
  // alone.
  if (fd >= 0) close(fd);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open mostly still yields a handle, which carries the message and has to be closed.
    error = db ? sqlite3_errmsg(db) : "cannot open the database file";
    sqlite3_close(db);
    return nullptr;
  }
  // A database another program holds is waited for a little, then reported.
  sqlite3_busy_timeout(db, 2000);
  // SQLite keeps this switch per connection, and it has no effect inside a transaction, so it is
  // set here.
  sqlite3_exec(db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
  // Texts are stored in the system code page, which SQLite's own LIKE would
  // read as UTF-8: a trail byte such as '_' would become a wildcard.
  sqlite3_create_function(db, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, likeFunction, nullptr, nullptr);
  sqlite3_create_function(db, "like", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, likeFunction, nullptr, nullptr);
  // A damaged file is found here rather than half way through a change.
  char* msg = nullptr;
  // Opening alone does not read the file; this first query does.
  if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &msg) != SQLITE_OK) {
    error = msg ? msg : "the database file cannot be read";
    sqlite3_free(msg);
    sqlite3_close(db);
    return nullptr;
  }
  return std::make_unique<SqliteStore>(db);
}

}  // namespace qbdb

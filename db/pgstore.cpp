#include <libpq-fe.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "db/store.h"
#include "platform/base/codepage.h"

namespace qbdb {
namespace {

// "?" placeholders become $1, $2 ... (the statement texts hold no quoted "?").
std::string numbered(const std::string& sql) {
  std::string out;
  int n = 0;
  for (char c : sql) {
    if (c == '?') out += "$" + std::to_string(++n);
    else out += c;
  }
  return out;
}

void readRow(PGresult* r, int i, const std::vector<Col>& cols, Row& row) {
  int nf = PQnfields(r);
  row.resize(cols.size());
  for (size_t c = 0; c < cols.size(); ++c) {
    int ci = static_cast<int>(c);
    const char* t = ci < nf && !PQgetisnull(r, i, ci) ? PQgetvalue(r, i, ci) : nullptr;
    switch (cols[c]) {
      case Col::Int: row[c] = Value::i4(t ? static_cast<int32_t>(std::strtoll(t, nullptr, 10)) : 0); break;
      case Col::Real: row[c] = Value::r8(t ? std::strtod(t, nullptr) : 0.0); break;
      case Col::Text: row[c] = Value::text(t ? qb::fromutf8(t) : std::string()); break;
    }
  }
}

class PgCursor : public Cursor {
 public:
  PgCursor(PGresult* r, std::vector<Col> cols) : r_(r), cols_(std::move(cols)) {}
  ~PgCursor() override { PQclear(r_); }
  bool next(Row& row) override {
    if (i_ >= PQntuples(r_)) return false;
    readRow(r_, i_++, cols_, row);
    return true;
  }

 private:
  PGresult* r_;
  std::vector<Col> cols_;
  int i_ = 0;
};

class PgStore : public Store {
 public:
  std::unique_ptr<Cursor> query(const std::string& sql, const std::vector<Value>& params,
                                const std::vector<Col>& cols) override {
    PGresult* r = exec(sql, params);
    if (!r) return nullptr;
    return std::make_unique<PgCursor>(r, cols);
  }

  explicit PgStore(PGconn* c) : conn_(c) {}
  ~PgStore() override { PQfinish(conn_); }
  bool isPostgres() const override { return true; }

  bool run(const std::string& sql, const std::vector<Value>& params, const std::vector<Col>* cols,
           std::vector<Row>* rows, long long* changes) override {
    PGresult* r = exec(sql, params);
    if (!r) return false;
    if (rows && cols && PQresultStatus(r) == PGRES_TUPLES_OK) {
      int nr = PQntuples(r);
      for (int i = 0; i < nr; ++i) {
        Row row;
        readRow(r, i, *cols, row);
        rows->push_back(std::move(row));
      }
    }
    if (changes) {
      const char* n = PQcmdTuples(r);
      *changes = n && *n ? std::strtoll(n, nullptr, 10) : 0;
    }
    PQclear(r);
    return true;
  }

  // The result of one statement, or null with the message in error_.
  PGresult* exec(const std::string& sql, const std::vector<Value>& params) {
    if (PQstatus(conn_) != CONNECTION_OK) {
      PQreset(conn_);
      // A new session knows none of the statements the old one prepared.
      prepared_.clear();
      if (PQstatus(conn_) != CONNECTION_OK) { error_ = "the database server cannot be reached"; return nullptr; }
    }
    texts_.resize(params.size());
    vals_.resize(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
      const Value& v = params[i];
      std::string& t = texts_[i];
      char buf[64];
      switch (v.vt) {
        case VT::I2: case VT::I4: {
          const int n = std::snprintf(buf, sizeof buf, "%d", static_cast<int>(v.i));
          t.assign(buf, static_cast<size_t>(n));
          vals_[i] = t.c_str();
          break;
        }
        case VT::R8: {
          if (std::isnan(v.r)) { vals_[i] = nullptr; break; }
          const int n = std::snprintf(buf, sizeof buf, "%.17g", v.r);
          t.assign(buf, static_cast<size_t>(n));
          vals_[i] = t.c_str();
          break;
        }
        case VT::Text: t = qb::toutf8(v.s); vals_[i] = t.c_str(); break;
        default: vals_[i] = nullptr; break;
      }
    }
    const int n = static_cast<int>(params.size());
    PGresult* r = send(sql, n);
    // The server may have lost a statement this side still holds (it was
    // deallocated, or a table changed under it so that its result type no
    // longer fits): forget it, and where no transaction is open, where the
    // failure changed nothing, run it once more freshly prepared.
    if (r && prepared_.count(sql) && stalePlan(r)) {
      prepared_.erase(sql);
      if (depth() == 0) {
        PQclear(r);
        r = send(sql, n);
      }
    }
    if (!r) return nullptr;
    ExecStatusType s = PQresultStatus(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
      error_ = reason(r);
      PQclear(r);
      return nullptr;
    }
    return r;
  }

 private:
  // The result of sql with the values in vals_, through the statement
  // prepared for it on this connection (prepared now when it is new), or
  // unprepared for one the server would not keep or past the limit. The
  // server parses and plans a prepared statement once per session instead
  // of on every call, and plans it again by itself when a table changes.
  // Null, with the server's reason in error_, when it cannot be prepared.
  PGresult* send(const std::string& sql, int nparams) {
    auto it = prepared_.find(sql);
    if (it == prepared_.end() && preparable(sql) && prepared_.size() < kMostPrepared) {
      // Names are never reused within a session, so none can meet an old one.
      std::string name = "qb" + std::to_string(++preparedCount_);
      PGresult* p = PQprepare(conn_, name.c_str(), numbered(sql).c_str(), nparams, nullptr);
      if (PQresultStatus(p) != PGRES_COMMAND_OK) {
        // Refused as it is written, or by a failed transaction: the same
        // reason the statement itself would get.
        error_ = reason(p);
        PQclear(p);
        return nullptr;
      }
      PQclear(p);
      it = prepared_.emplace(sql, std::move(name)).first;
    }
    PGresult* r = it != prepared_.end()
                      ? PQexecPrepared(conn_, it->second.c_str(), nparams, vals_.data(), nullptr, nullptr, 0)
                      : PQexecParams(conn_, numbered(sql).c_str(), nparams, nullptr, vals_.data(), nullptr, nullptr, 0);
    if (!r) error_ = reason(nullptr);
    return r;
  }

  // The server's message for a failed result, or the connection's when
  // there is no result at all.
  std::string reason(PGresult* r) const {
    const char* m = r ? PQresultErrorMessage(r) : "";
    return qb::fromutf8(m && *m ? m : PQerrorMessage(conn_));
  }

  // The failures of a prepared statement that the same statement prepared
  // afresh does not meet.
  static bool stalePlan(PGresult* r) {
    if (PQresultStatus(r) != PGRES_FATAL_ERROR) return false;
    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    if (!state) return false;
    // 26000: no such prepared statement; 0A000 is what the server reports
    // for "cached plan must not change result type".
    return std::strcmp(state, "26000") == 0 || std::strcmp(state, "0A000") == 0;
  }

  // Only plain reads and changes are kept: the schema's statements and the
  // transaction brackets run once or carry no plan.
  static bool preparable(const std::string& sql) {
    static const char* const kVerbs[] = {"SELECT ", "INSERT ", "UPDATE ", "DELETE ", "WITH "};
    for (const char* v : kVerbs)
      if (sql.compare(0, std::strlen(v), v) == 0) return true;
    return false;
  }

  // Each filter combination of a listing is a statement of its own: past
  // this many the rest run unprepared rather than fill the server's session.
  static constexpr size_t kMostPrepared = 512;
  PGconn* conn_;
  std::unordered_map<std::string, std::string> prepared_;
  unsigned long preparedCount_ = 0;
  std::vector<std::string> texts_;
  std::vector<const char*> vals_;
};

}  // namespace

std::unique_ptr<Store> openPostgres(const std::string& conninfo, const std::string& password, std::string& error) {
  const char* keys[] = {"dbname", "password", "client_encoding", nullptr};
  const char* vals[] = {conninfo.c_str(), password.empty() ? nullptr : password.c_str(), "UTF8", nullptr};
  // expand_dbname: the connection text is parsed as such, the password is separate.
  PGconn* c = PQconnectdbParams(keys, vals, 1);
  if (!c || PQstatus(c) != CONNECTION_OK) {
    error = c ? PQerrorMessage(c) : "out of memory";
    PQfinish(c);
    return nullptr;
  }
  PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
  return std::make_unique<PgStore>(c);
}

}  // namespace qbdb

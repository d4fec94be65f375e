#include <libpq-fe.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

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
      if (PQstatus(conn_) != CONNECTION_OK) { error_ = "the database server cannot be reached"; return nullptr; }
    }
    std::vector<std::string> texts(params.size());
    std::vector<const char*> vals(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
      const Value& v = params[i];
      char buf[64];
      switch (v.vt) {
        case VT::I2: case VT::I4: texts[i] = std::to_string(v.i); vals[i] = texts[i].c_str(); break;
        case VT::R8:
          if (std::isnan(v.r)) { vals[i] = nullptr; break; }
          std::snprintf(buf, sizeof buf, "%.17g", v.r);
          texts[i] = buf; vals[i] = texts[i].c_str();
          break;
        case VT::Text: texts[i] = qb::toutf8(v.s); vals[i] = texts[i].c_str(); break;
        default: vals[i] = nullptr; break;
      }
    }
    std::string q = numbered(sql);
    PGresult* r = PQexecParams(conn_, q.c_str(), static_cast<int>(params.size()), nullptr, vals.data(), nullptr,
                               nullptr, 0);
    ExecStatusType s = PQresultStatus(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
      error_ = qb::fromutf8(PQresultErrorMessage(r));
      PQclear(r);
      return nullptr;
    }
    return r;
  }

 private:
  PGconn* conn_;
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

// Search filters read by the server: conditions become fixed SQL with bound
// values, on both back ends, whatever the texts hold.
#include <cstring>
#include <string>
#include <vector>

#include "db/client.h"
#include "db/filter.h"
#include "db/store.h"
#include "tests/db/dbtest.h"

using qbdbtest::DbTest;

namespace {

// One search condition written as plain numbers and one text, so that a case can be a braced list.
// find() turns it into a DBSearchParam; in the cases the first condition has connector 1 and a
// following one kJoinAnd or kJoinOr.
struct Cond {
  int category, property, op, connector;
  const char* value;
};

// Gives back the object references held in the filter's array. The pointers stay in the array
// afterwards, so the filter must not be read again once this has run.
void release(qbdb::Value& a) {
  for (qbdb::Value& e : a.arr)
    if (e.d) e.d->Release();
}

// The names of the companies the filter finds, in key order, joined by '|';
// "error" when the server refuses the filter.
std::string find(const std::vector<Cond>& conds) {
  DBSearchParams ps;
  for (const Cond& c : conds) {
    auto* p = new DBSearchParam;
    p->Init(c.category, c.property, c.op);
    p->SetConnector(c.connector);
    // A single value goes in as both arguments; RangeExpandsIntoBounds passes two-element lists
    // instead.
    p->SetValueList(c.value, c.value);
    ps.AddParam(p);
  }
  qbdb::Value filter = ps.CreateSearchFilterSafeArray();
  std::string where, err;
  std::vector<qbdb::Value> params;
  // The result is kept in a variable so that the filter's objects are released whether it compiled
  // or not.
  bool ok = qbdb::compileFilter(filter, "company", where, params, err);
  release(filter);
  if (!ok) return "error";
  qbdb::Store* st = qbdb::theStore();
  std::vector<qbdb::Row> rows;
  std::vector<qbdb::Col> cols{qbdb::Col::Text};
  // An empty condition list compiles to an empty text, and then the WHERE must go too: the query
  // becomes "SELECT p4 FROM company ORDER BY p2" and finds every company.
  std::string sql = "SELECT p4 FROM company" + (where.empty() ? "" : " WHERE " + where) + " ORDER BY p2";
  // A filter that compiles but whose SQL does not run gives "failed: ...", so it cannot pass for
  // the "error" of a refused filter.
  if (!st->run(sql, params, &cols, &rows, nullptr)) return "failed: " + st->error();
  std::string out;
  for (auto& r : rows) out += (out.empty() ? "" : "|") + r[0].s;
  return out;
}

}  // namespace

class DbFilters : public DbTest {};
QBDB_BACKENDS(DbFilters);

TEST_P(DbFilters, ConditionsMatchLiterallyWithBoundValues) {
  // Texts in the system code page: "\xd6\xbd\xcf\xe4" is two double-byte
  // characters; "\xb5\x5f" and "\xd5\x5c" end in the bytes of '_' and '\'.
  const char* names[] = {"50% off", "50 pct", "a_b", "axb", "O'Brien", "back\\slash", "wow!", "Wow",
                         "\xd6\xbd\xcf\xe4", "x\xb5\x5f", "y\xd5\x5c"};
  for (const char* n : names) {
    CompanyDBEnt* c;
    DB_NewCompanyEnt(c);
    std::strcpy(c->name, n);
    // The length counts bytes: "wow!" and the two double-byte characters have 4 and become
    // "Short", while "50 pct" has 6 and becomes "Long". The cases that join a name with property 8
    // depend on this split.
    std::strcpy(c->city, std::strlen(n) > 4 ? "Long" : "Short");
    DB_AddNewCompany(c);
    DB_FreeCompanyEnt(c);
  }
  using namespace qbdb;
  const int C = kFilterCompany;
  struct Case { std::vector<Cond> conds; const char* found; };
  // Property 4 is the name, 8 the city and 2 the key, which starts at 1 here: at most "2" finds
  // the first two names added. Letter case counts, so "w" finds "wow!" but not "Wow". Containing
  // "b" and being "Short" leaves a_b and axb, because back\slash is "Long". The expected names
  // stand in the order of adding, which is key order.
  const Case cases[] = {
      {{{C, 4, kOpContains, 1, "%"}}, "50% off"},
      {{{C, 4, kOpContains, 1, "_"}}, "a_b"},
      {{{C, 4, kOpContains, 1, "!"}}, "wow!"},
      {{{C, 4, kOpContains, 1, "'"}}, "O'Brien"},
      {{{C, 4, kOpContains, 1, "\\"}}, "back\\slash"},
      {{{C, 4, kOpEqual, 1, "O'Brien' OR '1'='1"}}, ""},
      {{{C, 4, kOpEqual, 1, "Wow"}}, "Wow"},
      {{{C, 4, kOpStartsWith, 1, "50"}}, "50% off|50 pct"},
      {{{C, 4, kOpStartsWith, 1, "w"}}, "wow!"},
      {{{C, 4, kOpEndsWith, 1, "\xcf\xe4"}}, "\xd6\xbd\xcf\xe4"},
      {{{C, 4, kOpContains, 1, "\xbd\xcf"}}, ""},   // bytes across two characters
      {{{C, 4, kOpEndsWith, 1, "\xb5\x5f"}}, "x\xb5\x5f"},
      {{{C, 4, kOpEndsWith, 1, "\xd5\x5c"}}, "y\xd5\x5c"},
      {{{C, 4, kOpContains, 1, "b"}, {C, 8, kOpEqual, kJoinAnd, "Short"}}, "a_b|axb"},
      {{{C, 4, kOpEqual, 1, "axb"}, {C, 4, kOpEqual, kJoinOr, "Wow"}}, "axb|Wow"},
      {{{C, 4, kOpNotEqual, 1, "x"}, {C, 8, kOpEqual, kJoinAnd, "Short"}}, "a_b|axb|wow!|Wow|\xd6\xbd\xcf\xe4|x\xb5\x5f|y\xd5\x5c"},
      {{{C, 2, kOpAtMost, 1, "2"}}, "50% off|50 pct"},
      {{{C, 2, kOpAtLeast, 1, "1e300"}}, "error"},
      {{{C, 2, kOpEqual, 1, "2; DROP TABLE company"}}, "error"},
      {{{C, 4, 99, 1, "x"}}, "error"},
      {{{C, 2, kOpContains, 1, "1"}}, "error"},
      {{{C, 99, kOpEqual, 1, "x"}}, "error"},
      {{{kFilterBoard, 10, kOpEqual, 1, "x"}}, "error"},   // not a property of companies
      {{}, "50% off|50 pct|a_b|axb|O'Brien|back\\slash|wow!|Wow|\xd6\xbd\xcf\xe4|x\xb5\x5f|y\xd5\x5c"},
  };
  // The last case has no conditions, so conds[0] may be read for the message only after the check
  // for an empty list.
  for (const Case& c : cases)
    EXPECT_EQ(find(c.conds), c.found) << (c.conds.empty() ? "(none)" : c.conds[0].value);
}

TEST_P(DbFilters, RangeExpandsIntoBounds) {
  for (const char* n : {"a", "b", "c", "d"}) {
    CompanyDBEnt* c;
    DB_NewCompanyEnt(c);
    std::strcpy(c->name, n);
    DB_AddNewCompany(c);
    DB_FreeCompanyEnt(c);
  }
  DBSearchParams ps;
  auto* p = new DBSearchParam;
  // Operator 8 takes a lower and an upper value. With "b" and "c" both ends belong to the range,
  // so b and c are found and a and d are not.
  p->Init(qbdb::kFilterCompany, 4, 8);
  std::vector<std::string> v{"b", "c"};
  p->SetValueList(&v, &v);
  ps.AddParam(p);
  qbdb::Value filter = ps.CreateSearchFilterSafeArray();
  std::string where, err;
  std::vector<qbdb::Value> params;
  ASSERT_TRUE(qbdb::compileFilter(filter, "company", where, params, err)) << err;
  // The query below needs only the SQL text and params, so the filter's objects can go before it
  // runs.
  release(filter);
  std::vector<qbdb::Row> rows;
  std::vector<qbdb::Col> cols{qbdb::Col::Text};
  ASSERT_TRUE(qbdb::theStore()->run("SELECT p4 FROM company WHERE " + where + " ORDER BY p4", params, &cols, &rows, nullptr));
  // Stops the test on a wrong count, since the next lines index two rows.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0].s, "b");
  EXPECT_EQ(rows[1][0].s, "c");
}

// The PostgreSQL store keeps each statement prepared on its connection: a
// new session, a statement the server dropped, a changed table or a failed
// transaction between two calls must not leave it running a statement the
// server no longer has, nor give a wrong row.
#include "db/store.h"
#include "tests/db/dbtest.h"

using qbdbtest::DbTest;
using qbdbtest::newBoard;

class DbPgStatements : public DbTest {
 protected:
  // The code of the board read by key through the client, "(none)" when
  // it is not found.
  static std::string boardCode(int key) {
    BoardDBEnt* r;
    DB_NewBoardEnt(r);
    r->keyId = key;
    const std::string code = DB_GetBoard(1, r) != 0 ? r->code : "(none)";
    DB_FreeBoardEnt(r);
    return code;
  }
  // The code of the board read by key through one plain statement, or the
  // store's reason it failed.
  static std::string codeBySelect(qbdb::Store* st, int key) {
    const std::vector<qbdb::Col> cols{qbdb::Col::Text};
    std::vector<qbdb::Row> rows;
    if (!st->run("SELECT p10 FROM board WHERE p9 = ?", {qbdb::Value::i4(key)}, &cols, &rows, nullptr))
      return "failed: " + st->error();
    return rows.size() == 1 ? rows[0][0].s : "(rows: " + std::to_string(rows.size()) + ")";
  }
  static bool exec(qbdb::Store* st, const std::string& sql) { return st->run(sql, {}, nullptr, nullptr, nullptr); }
};
INSTANTIATE_TEST_SUITE_P(Backends, DbPgStatements, ::testing::Values(qbdbtest::Backend::Postgres),
                         qbdbtest::backendName);

TEST_P(DbPgStatements, ANewSessionPreparesAgain) {
  BoardDBEnt* b = newBoard("K1", 4);
  DB_AddNewBoard(b);
  BoardDBEnt* other = newBoard("K9", 5);
  DB_AddNewBoard(other);
  ASSERT_EQ(boardCode(b->keyId), "K1");
  qbdb::Store* st = qbdb::theStore();
  ASSERT_NE(st, nullptr);
  // The server ends the session that prepared the statements; the next
  // call opens another, which knows none of them.
  EXPECT_FALSE(exec(st, "SELECT pg_terminate_backend(pg_backend_pid())"));
  EXPECT_EQ(boardCode(b->keyId), "K1");
  EXPECT_EQ(boardCode(other->keyId), "K9");
  std::snprintf(b->code, sizeof b->code, "K2");
  DB_SetBoard(b);
  EXPECT_EQ(boardCode(b->keyId), "K2");
  // Twice over: the names given in the new session are its own.
  EXPECT_FALSE(exec(st, "SELECT pg_terminate_backend(pg_backend_pid())"));
  EXPECT_EQ(codeBySelect(st, b->keyId), "K2");
  EXPECT_EQ(boardCode(other->keyId), "K9");
  DB_FreeBoardEnt(b);
  DB_FreeBoardEnt(other);
}

TEST_P(DbPgStatements, StatementsTheServerDroppedOrReplannedRunAgain) {
  BoardDBEnt* b = newBoard("K1", 4);
  DB_AddNewBoard(b);
  qbdb::Store* st = qbdb::theStore();
  ASSERT_NE(st, nullptr);
  ASSERT_EQ(boardCode(b->keyId), "K1");
  ASSERT_EQ(codeBySelect(st, b->keyId), "K1");

  // Dropped on the server behind the store's back.
  ASSERT_TRUE(exec(st, "DEALLOCATE ALL")) << st->error();
  EXPECT_EQ(boardCode(b->keyId), "K1");
  EXPECT_EQ(codeBySelect(st, b->keyId), "K1");

  // A new column is planned in by the server itself; a changed column type
  // changes the statements' result, which the server refuses to run.
  ASSERT_TRUE(exec(st, "ALTER TABLE board ADD COLUMN qbextra integer")) << st->error();
  EXPECT_EQ(boardCode(b->keyId), "K1");
  ASSERT_TRUE(exec(st, "ALTER TABLE board ALTER COLUMN p10 TYPE varchar(64)")) << st->error();
  EXPECT_EQ(boardCode(b->keyId), "K1");
  EXPECT_EQ(codeBySelect(st, b->keyId), "K1");

  // Inside a transaction the refusal stands (the transaction has failed),
  // but the statement is not kept: after the rollback it runs.
  ASSERT_TRUE(exec(st, "ALTER TABLE board ALTER COLUMN p10 TYPE text")) << st->error();
  ASSERT_TRUE(st->begin());
  EXPECT_NE(codeBySelect(st, b->keyId), "K1");
  ASSERT_TRUE(st->rollback());
  EXPECT_EQ(codeBySelect(st, b->keyId), "K1");
  EXPECT_EQ(boardCode(b->keyId), "K1");
  DB_FreeBoardEnt(b);
}

TEST_P(DbPgStatements, FailedAndRolledBackTransactions) {
  BoardDBEnt* b = newBoard("K1", 4);
  DB_AddNewBoard(b);
  ASSERT_EQ(boardCode(b->keyId), "K1");
  qbdb::Store* st = qbdb::theStore();
  ASSERT_NE(st, nullptr);

  // Prepared inside a transaction that is rolled back: the statement
  // outlives the transaction, and the rolled-back change is not seen.
  ASSERT_TRUE(st->begin());
  ASSERT_TRUE(st->run("UPDATE board SET p10 = ? WHERE p9 = ?", {qbdb::Value::text("KX"), qbdb::Value::i4(b->keyId)},
                      nullptr, nullptr, nullptr))
      << st->error();
  EXPECT_EQ(codeBySelect(st, b->keyId), "KX");
  ASSERT_TRUE(st->rollback());
  EXPECT_EQ(codeBySelect(st, b->keyId), "K1");
  ASSERT_TRUE(st->run("UPDATE board SET p10 = ? WHERE p9 = ?", {qbdb::Value::text("KY"), qbdb::Value::i4(b->keyId)},
                      nullptr, nullptr, nullptr))
      << st->error();
  EXPECT_EQ(boardCode(b->keyId), "KY");

  // A statement the server refuses, inside a transaction, is not kept; the
  // one after it fails with the transaction, and neither is kept broken.
  const std::string bad = "SELECT nosuchcolumn FROM board WHERE p9 = ?";
  const std::string good = "SELECT p9 FROM board WHERE p9 = ? AND p9 > 0";
  const std::vector<qbdb::Col> cols{qbdb::Col::Int};
  std::vector<qbdb::Row> rows;
  ASSERT_TRUE(st->begin());
  EXPECT_FALSE(st->run(bad, {qbdb::Value::i4(b->keyId)}, &cols, &rows, nullptr));
  EXPECT_NE(st->error().find("nosuchcolumn"), std::string::npos) << st->error();
  EXPECT_FALSE(st->run(good, {qbdb::Value::i4(b->keyId)}, &cols, &rows, nullptr));
  ASSERT_TRUE(st->rollback());
  EXPECT_FALSE(st->run(bad, {qbdb::Value::i4(b->keyId)}, &cols, &rows, nullptr));
  EXPECT_NE(st->error().find("nosuchcolumn"), std::string::npos) << st->error();
  rows.clear();
  ASSERT_TRUE(st->run(good, {qbdb::Value::i4(b->keyId)}, &cols, &rows, nullptr)) << st->error();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].i, b->keyId);
  EXPECT_EQ(boardCode(b->keyId), "KY");
  DB_FreeBoardEnt(b);
}

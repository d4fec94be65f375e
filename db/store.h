// The storage behind our database server: one process-wide store, an SQLite
// file by default or a PostgreSQL server named in the settings. Statement
// texts are fixed by the server's table definitions; every value is bound.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/dispatch.h"

namespace qbdb {

// Column types a query expects back (texts come back in the system code page).
enum class Col { Int, Real, Text };

using Row = std::vector<Value>;

// The rows of one selection, read one at a time.
class Cursor {
 public:
  virtual ~Cursor() = default;
  // False at the end, or on a failure (failed() then tells).
  virtual bool next(Row& row) = 0;
  bool failed() const { return failed_; }

 protected:
  bool failed_ = false;
};

class Store {
 public:
  // A selection whose rows are read as they are needed; null on failure.
  // cols must outlive the cursor.
  virtual std::unique_ptr<Cursor> query(const std::string& sql, const std::vector<Value>& params,
                                        const std::vector<Col>& cols) = 0;
  virtual ~Store() = default;
  // Runs one statement written with "?" placeholders. Rows (when asked) are
  // converted to the given column types; changes receives the rows touched.
  // False on failure, with the store's message in error.
  virtual bool run(const std::string& sql, const std::vector<Value>& params, const std::vector<Col>* cols,
                   std::vector<Row>* rows, long long* changes) = 0;
  virtual bool isPostgres() const = 0;
  const std::string& error() const { return error_; }

  // One real transaction; nested brackets become save points inside it.
  bool begin();
  bool commit();
  bool rollback();
  int depth() const { return depth_; }

 protected:
  std::string error_;

 private:
  int depth_ = 0;
};

std::unique_ptr<Store> openSqlite(const std::string& path, std::string& error);
// conninfo is a libpq connection text; password may be empty.
std::unique_ptr<Store> openPostgres(const std::string& conninfo, const std::string& password, std::string& error);

// The process-wide store, opened on first use from the settings; null when
// it cannot be opened (lastOpenError says why).
Store* theStore();
const std::string& lastOpenError();
// Forgets the store (tests switch back ends; the admin program re-reads the settings).
void closeStore();
// Changes each time the store is closed: what was checked against one store
// holds no longer.
uint64_t storeGeneration();
// Creates the tables that are missing.
bool createSchema(Store& store);

}  // namespace qbdb

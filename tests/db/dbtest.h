// A fresh database for each test: an SQLite file in a private settings
// folder, or a database on a PostgreSQL server the tests start themselves.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "db/dbclient.h"

namespace qbdbtest {

enum class Backend { Sqlite, Postgres };

// The folder of a PostgreSQL server started for this test run, or "" when
// the server programs are not installed (then those tests skip).
const std::string& postgresSocketDir();

class DbTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Stores another log-in for the client (none when user is empty).
  void setLogin(const std::string& user, const std::string& password);
  std::string dir_;
};

std::string backendName(const ::testing::TestParamInfo<Backend>& info);

BoardDBEnt* newBoard(const char* code, float caliper);

}  // namespace qbdbtest

#define QBDB_BACKENDS(suite)                                                                        \
  INSTANTIATE_TEST_SUITE_P(Backends, suite,                                                         \
                           ::testing::Values(qbdbtest::Backend::Sqlite, qbdbtest::Backend::Postgres), \
                           qbdbtest::backendName)

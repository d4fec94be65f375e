// What the administrator does to a database: create its tables, keep users
// with salted password hashes, and store a client's log-in and server.
#pragma once

#include <string>

namespace qbdb {

bool adminInit(std::string& error);
bool adminAddUser(const std::string& user, const std::string& password, std::string& error);
bool adminSetLogin(const std::string& user, const std::string& password, std::string& error);
// An empty conninfo goes back to the SQLite file.
bool adminSetServer(const std::string& conninfo, const std::string& password, std::string& error);

}  // namespace qbdb

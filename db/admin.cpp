#include "db/admin.h"

#include <sodium.h>

#include "db/client.h"
#include "db/settings.h"
#include "db/store.h"

namespace qbdb {

bool adminInit(std::string& error) {
  closeStore();
  if (!theStore()) { error = lastOpenError(); return false; }
  return true;
}

bool adminAddUser(const std::string& user, const std::string& password, std::string& error) {
  if (sodium_init() < 0) { error = "the password hash cannot start"; return false; }
  if (user.empty()) { error = "a user name is needed"; return false; }
  Store* st = theStore();
  if (!st) { error = lastOpenError(); return false; }
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    error = "out of memory for the password hash";
    return false;
  }
  if (!st->run("DELETE FROM qb_user WHERE name = ?", {Value::text(user)}, nullptr, nullptr, nullptr) ||
      !st->run("INSERT INTO qb_user (name, hash) VALUES (?, ?)", {Value::text(user), Value::text(hash)}, nullptr,
               nullptr, nullptr)) {
    error = st->error();
    return false;
  }
  forgetVerifiedLogins();
  return true;
}

bool adminSetLogin(const std::string& user, const std::string& password, std::string& error) {
  if (!setLoginCredentials(user, password)) {
    error = "the log-in cannot be stored (settings file or key file)";
    return false;
  }
  return true;
}

bool adminSetServer(const std::string& conninfo, const std::string& password, std::string& error) {
  if (!setServerSetting(conninfo, password)) {
    error = "the server cannot be stored (settings file or key file)";
    return false;
  }
  closeStore();
  return true;
}

}  // namespace qbdb

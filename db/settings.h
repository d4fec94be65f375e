// The client's database settings under the key
// HKEY_CURRENT_USER\Software\Plenor\Quorbyx\Database: "Server" (a PostgreSQL connection text; empty: the SQLite
// file beside the settings), and the sealed values "User", "Secret" (the
// log-in) and "ServerSecret" (the PostgreSQL password). Sealed values are
// hex of nonce and crypto_secretbox text under a key file that only the user
// can read, kept beside the settings file; they never appear in the clear.
#pragma once

#include <cstdint>
#include <string>

namespace qbdb {

extern const char* const kDatabaseKey;

std::string settingsFolder();
std::string defaultDatabasePath();   // <settings folder>/quorbyx.db
std::string keyFilePath();           // <settings folder>/quorbyxdb.key

std::string serverSetting();
bool setServerSetting(const std::string& conninfo, const std::string& password);
std::string serverPassword();

// The stored log-in; false when none is stored or it cannot be unsealed.
bool loginCredentials(std::string& user, std::string& password);
// Changes whenever loginCredentials answers other than the time before (or
// fails): callers may keep what they made of one pair while it stays.
uint64_t loginCredentialsGeneration();
bool setLoginCredentials(const std::string& user, const std::string& password);

// Sealing with the key file (made on first use, mode 0600).
bool seal(const std::string& plain, std::string& sealedHex);
bool unseal(const std::string& sealedHex, std::string& plain);

}  // namespace qbdb

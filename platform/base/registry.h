// A small settings store in place of the Windows registry.
//
// Keys are backslash paths under two roots, names are case-insensitive, and
// each root is kept in a REGEDIT4-style text file:
//   per user:    $XDG_CONFIG_HOME/quorbyx/user.reg  (~/.config when unset)
//   system-wide: <installation data folder>/system.reg
// QUORBYX_REGISTRY_DIR, when set, holds both files instead (tests use it so
// they never touch the user's files). Writes go to a temporary file that is
// then renamed over the old one. A missing file is an empty store; a file
// that is there but cannot be read makes every write fail with nothing
// changed, and lines of the file that are not understood are written back
// as they were.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qb {

enum class RegRoot { CurrentUser, LocalMachine };
enum class RegType { None, Dword, Sz, MultiSz, Binary };

struct RegValue {
  RegType type = RegType::None;
  uint32_t dword = 0;
  std::string text;                  // Sz: bytes in the system code page
  std::vector<std::string> multi;    // MultiSz
  std::vector<uint8_t> binary;       // Binary
};

// Folder holding system.reg for the installation; set once at start-up.
void regSetSystemFolder(const std::string& folder);
// Re-reads both files (tests that change the environment call it). The
// store keeps what it read: a file changed on disk by another program is
// seen after this call (or when the file's location changes).
void regReload();

// A number that grows whenever what root holds may have changed: a write of
// this process, a re-read of the file, a change of the file's location. While
// it stays the same every read answers as before, so callers that read the
// same settings often can keep what they read.
uint64_t regChangeCount(RegRoot root);

bool regGetValue(RegRoot root, const std::string& key, const std::string& name, RegValue& out);
bool regSetValue(RegRoot root, const std::string& key, const std::string& name, const RegValue& value);
bool regDeleteValue(RegRoot root, const std::string& key, const std::string& name);
bool regDeleteKey(RegRoot root, const std::string& key);   // with its sub-keys
bool regKeyExists(RegRoot root, const std::string& key);
// Makes the key (and its parents) when it is not there; true when it is
// there afterwards.
bool regCreateKey(RegRoot root, const std::string& key);
// False when the root's file is there but could not be read (it is tried
// again at the next use).
bool regRootReadable(RegRoot root);
std::vector<std::string> regSubKeys(RegRoot root, const std::string& key);
std::vector<std::string> regValueNames(RegRoot root, const std::string& key);

// Convenience forms; false when the value is missing or of another type.
bool regGetString(RegRoot root, const std::string& key, const std::string& name, std::string& out);
bool regGetDword(RegRoot root, const std::string& key, const std::string& name, uint32_t& out);
bool regSetString(RegRoot root, const std::string& key, const std::string& name, const std::string& text);
bool regSetDword(RegRoot root, const std::string& key, const std::string& name, uint32_t value);

// The file that holds root now ("" for the system root before
// regSetSystemFolder() when QUORBYX_REGISTRY_DIR is not set: writes fail).
std::string regFilePath(RegRoot root);

}  // namespace qb

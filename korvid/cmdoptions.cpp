#include "korvid/cmdoptions.h"

#include <cstring>

namespace {

zcmdoptions startvalues() {
  zcmdoptions o{};
  o.columns = 80;
  o.lines = 24;
  o.cursortolerance = 2.0f;
  std::memcpy(o.commandentry, "COMMAND   ", 10);
  return o;
}

void freechain(zkeyentry* e) {
  while (e != nullptr) {
    zkeyentry* next = e->next;
    delete e;
    e = next;
  }
}

}  // namespace

zcmdoptions gcmdoptions = startvalues();

void freekeytables() {
  for (auto& device : gcmdoptions.keytables)
    for (zkeyentry*& t : device) {
      freechain(t);
      t = nullptr;
    }
}

void resetcmdoptions() {
  freekeytables();
  gcmdoptions = startvalues();
}

bool addkeyentry(int device, int mode, const char* raw, int length) {
  if (device < 0 || device >= kKeyDevices || mode < 0 || mode >= kKeyModes) return false;
  zkeyentry** tail = &gcmdoptions.keytables[device][mode];
  while (*tail != nullptr) tail = &(*tail)->next;
  zkeyentry* e = new zkeyentry{};
  std::memset(e->rules, ' ', sizeof e->rules);
  if (length > kKeyEntryChars) length = kKeyEntryChars;
  if (raw != nullptr && length > 0) std::memcpy(e->rules, raw, static_cast<size_t>(length));
  *tail = e;
  return true;
}

bool setkeytable(int device, int mode, const char* rules, int length) {
  if (device < 0 || device >= kKeyDevices || mode < 0 || mode >= kKeyModes) return false;
  freechain(gcmdoptions.keytables[device][mode]);
  gcmdoptions.keytables[device][mode] = nullptr;
  // Whole rules go into an entry while they fit; a rule that cannot fit any
  // entry, or a length byte below the blank, ends the table.
  char entry[kKeyEntryChars];
  int used = 0;
  int at = 0;
  while (rules != nullptr && at < length) {
    const int n = static_cast<unsigned char>(rules[at]) - 32;
    if (n <= 0 || at + 1 + n >= length) break;
    const int m = static_cast<unsigned char>(rules[at + 1 + n]) - 32;
    if (m < 0 || at + 2 + n + m > length) break;
    const int size = 2 + n + m;
    if (size > kKeyEntryChars) break;
    if (used + size > kKeyEntryChars) {
      addkeyentry(device, mode, entry, used);
      used = 0;
    }
    std::memcpy(entry + used, rules + at, static_cast<size_t>(size));
    used += size;
    at += size;
  }
  if (used > 0) addkeyentry(device, mode, entry, used);
  return true;
}

/*
 * Keeps output-device records on a free list, writes driver names as fixed-size text, answers the
 * punch device calls with fixed results and trims text by whole characters. A record goes from
 * newoutdevice to its user and back through freeoutdevice, which keeps the memory for the next
 * request. Only freeoutdevices gives memory back to the heap, and it reaches just the records in
 * the pool at that moment.
 */
#include "korvid/outdevices.h"

#include <cstring>

#include "core/lang/message.h"
#include "korvid/punchdevice.h"
#include "platform/base/codepage.h"

namespace {

zoutdevice* devicepool = nullptr;

// The one plot driver: the built-in printer driver.
const char* const kPlotDrivers[] = {"PRTMANu"};

bool isspace8(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

void newoutdevice(zoutdevice** out) {
  zoutdevice* d = devicepool;
  if (d != nullptr) devicepool = d->next;
  else d = new zoutdevice;
  // A reused record still holds its last contents and its pool link, so old and new records are
  // cleared alike before the non-zero start values go in.
  std::memset(static_cast<void*>(d), 0, sizeof *d);
  d->transform = ztransform_tag{0, 0, 1, 0, 0, 1};
  d->flags[1] = 1;
  *out = d;
}

void freeoutdevice(zoutdevice** slot) {
  if (slot == nullptr || *slot == nullptr) return;
  (*slot)->next = devicepool;
  devicepool = *slot;
  *slot = nullptr;
}

void freeoutdevices() {
  while (devicepool != nullptr) {
    zoutdevice* d = devicepool;
    devicepool = d->next;
    delete d;
  }
}

int pooledoutdevices() {
  int n = 0;
  for (const zoutdevice* d = devicepool; d != nullptr; d = d->next) ++n;
  return n;
}

void listplotdrivers(char* text) {
  std::memset(text, 0, kDriverListSize);
  int len = 0;
  for (const char* name : kPlotDrivers) {
    // Writing stops at position 130, so the last of the 132 bytes keeps its NUL from the memset.
    if (len > 0 && len < kDriverListSize - 1) text[len++] = ',';
    for (int k = 0; k < kOutDeviceNameSize && name[k] != '\0' && name[k] != ' ' && len < kDriverListSize - 1; ++k)
      text[len++] = name[k];
  }
}

void igetavailabledrivers_impl(int kind, char* text) {
  std::memset(text, 0, kDriverListSize);
  if (kind == 1) listplotdrivers(text);
  else listpunchdrivers(text);
}

// ---- punch devices

void listpunchdrivers(char* text) { std::memset(text, ' ', kPunchListSize); }

void openpunchchannel(const char* /*name*/, zpunchchannel** channel) {
  *channel = nullptr;
  setmsg("UDVNAM");
}

void sendpunchline(zpunchchannel* /*channel*/, const char* /*text*/, int /*length*/) {}

void closepunchchannel(zpunchchannel** channel) { *channel = nullptr; }

void punchdevicevalue(void* /*device*/, int /*code*/, float /*value*/) {}
void punchdeviceitem(void* /*device*/, const void* /*item*/) {}
const char* punchdevicedrivername(void* /*device*/) { return ""; }
bool punchdeviceremote(void* /*device*/) { return false; }

// ---- text

void trimcopy(const char* text, int size, char* out) {
  if (out == nullptr || size <= 0) return;
  out[0] = '\0';
  if (text == nullptr) return;
  const char* p = text;
  while (*p != '\0' && isspace8(static_cast<uint8_t>(*p))) ++p;
  // The end of the last character that is not white space.
  const char* end = p;
  // Stepping by whole characters keeps the second byte of a double-byte character from being
  // tested as white space.
  for (const char* q = p; *q != '\0';) {
    const size_t n = qb::charlen(q);
    if (!(n == 1 && isspace8(static_cast<uint8_t>(*q)))) end = q + n;
    q += n;
  }
  int len = 0;
  for (const char* q = p; q < end;) {
    const size_t n = qb::charlen(q, end);
    // A character that does not fit whole ends the copy: with size 4, two double-byte characters
    // need 4 bytes but only 3 are free, so just the first is copied.
    if (len + static_cast<int>(n) > size - 1) break;
    std::memcpy(out + len, q, n);
    len += static_cast<int>(n);
    q += n;
  }
  out[len] = '\0';
}

// Exported device services: the entries of the device table and the punch
// drivers.
#pragma once

// Entries of the device table (0 without one).
int iGetNumDriverDevices();
// The name of the entry at a 0-based index below iGetNumDriverDevices(),
// into name (80 bytes).
void iGetDriverDevice(int index, char* name);
// Entry names into 80-byte slots (room for iGetNumDriverDevices() of them);
// the number filled. With a prefix only longer names beginning with it are
// listed, each cut after the character that follows the prefix.
int iGetDriverDevices(const char* prefix, char* names);

// 1 when the name abbreviates a punch format whose driver library loads and
// identifies itself, else 0.
int icheckpunchdriver(const char* format);
// The driver's identification text (overwritten by the next call), or null.
const char* igetpunchid(const char* format);

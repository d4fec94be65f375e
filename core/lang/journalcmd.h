// The JOUrnal verb and the verb-set and log-file services it shares with
// TRACe.
#pragma once

#include <cstdint>

struct zdevice;

// Adds every command code 0 to 375 except CHECKBIT (37).
void addallverbs(uint32_t* set);
// Applies the verb list of the parsed command (values written without a
// keyword: compiled command codes, 62 for ALL, 518 for EXCept) to set, whose
// storage holds at least the words for code 375. With defaultall, a set left
// empty is filled with every verb but CHECKBIT (unless VARiable is given).
// A value that is no command code leaves "AICODE".
void buildverbset(bool defaultall, uint32_t* set);
// Opens the file named by APPend (appending) or else OUTput (replacing) on a
// new channel record left in *slot; neither keyword given: nothing happens.
// On a failure the record is returned and *slot is null again.
void openlogfile(zdevice** slot);

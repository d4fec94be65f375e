// The state of the vector output writers (exchange and plot files): the
// channel written to and the error letters collected while writing, which
// become a message code of the output letter and five error letters.
#pragma once

#include <cstdint>

struct zdevice;
struct zfileiofns_tag;

struct zvectoroutput {
  int32_t value;
  char outputletter;
  char threshold;     // errors at or below this letter are reported
  char errors[5];     // ascending; '[' for an empty slot
  char lowest;        // lowest error letter recorded, '[' none
  char filename[261];
  char modechar;
  zdevice* channel;
};
extern zvectoroutput gvectorout;

void resetvectoroutput(int value, char outputletter, char threshold);
// Keeps five error letters in ascending order; a letter beyond them is lost.
void recordoutputerror(char letter);
// Six blanks when nothing was recorded, else the output letter followed by
// the five error letters ('-' for an empty slot).
void reportoutputerrors(char* code);
// Opens the output channel: to the front end's file table when one is given,
// else to the named file. Failures become the error letters "A" (no channel
// record) and "E" (assign or open failed) and the message code from them.
void openvectorfile(const char* name, const char* device, const zfileiofns_tag* handle, char* code);

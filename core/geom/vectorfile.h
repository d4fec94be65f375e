// Opening the channel of a vector output file (exchange and plot files).
#pragma once

#include <cstdint>

struct zdevice;
struct zfileiofns_tag;

// The channel of a vector output file. The error letters collected while
// writing are the writers' shared output state (plot/vecout.h), so that an
// opening failure and the writers' own errors make one message code.
struct zvectoroutput {
  char filename[261];
  char modechar;
  zdevice* channel;
};
extern zvectoroutput gvectorout;

// Opens the output channel: to the front end's file table when one is given,
// else to the named file. The output state is reset first (mask 127, letter
// "X", threshold "E"); failures become the error letters "A" (no channel
// record) and "E" (assign or open failed) and the message code from them.
void openvectorfile(const char* name, const char* device, const zfileiofns_tag* handle, char* code);

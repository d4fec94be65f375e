// The punch channel the PUNch command sends its lines through, and the
// command helpers it needs from the plot commands and the output devices.
#pragma once

#include <cstdint>

struct zfileiofns_tag;

constexpr int kPunchListSize = 132;
constexpr int kPunchLineMax = 4096;

// An open punch channel of the output devices.
struct zpunchchannel;

// The punch drivers of this system as one 132-character text (no
// terminator); the first character NUL means none.
void listpunchdrivers(char* text);
// TUNE and DEVSIZE of the parsed command into the tuning name and the
// device window.
void readtunedevsize();
// The tuning name TUNE set ("" without).
const char* gettunename();
// Opens the punch channel of a device name ("" the default punch device);
// the message code says why not.
void openpunchchannel(const char* name, zpunchchannel** channel);
// Sends one line; the message code says why not.
void sendpunchline(zpunchchannel* channel, const char* text, int length);
// Closes the channel (none: nothing) and clears the slot; a code set
// before is kept unless closing sets its own.
void closepunchchannel(zpunchchannel** channel);

// The body of the PUNch verb: sends the items of a section to a punch
// device. device (or the first free word), source and extra lines (a null
// ended list) may be null.
void punchcommand(const char* device, const zfileiofns_tag* source, const char* const* extralines);
// Opens the punch channel and sends the device's preamble lines.
void punchdevice(zpunchchannel** channel, const char* device, const zfileiofns_tag* source,
                 const char* const* extralines);
// When a code is set, the text (length characters) becomes the message's
// parameter; the number of characters kept.
int setmsgparam(const char* text, int length);

// The eight numbered text-file channels of command files and the console
// output file: the operations behind OPEn, CLOse, GET, PUT and OUTPUT.
//
// Channel 1 is the default input channel, channel 2 the default output
// channel; "FILe" without a number asks for the lowest closed channel from 3
// to 8. Keywords read from the current command: FILe, APPend, OUTput, DN,
// GET. Failures are message codes: "UFCFUL", "UIFOPN", "UIDVAL", "UFROPN",
// "UFWOPN", "UIFEOF", "INVCHR", "UITBUF" and those of the device layer.
#pragma once

constexpr int kChannelCount = 8;
constexpr int kChannelLineMaxLen = 4095;

enum : int { CHANNEL_CLOSED = 0, CHANNEL_INPUT = 1, CHANNEL_OUTPUT = 2 };

// With "FILe" the lowest closed channel from 3 to 8 ("UFCFUL" when none),
// else the default ("UIFOPN" when it is open); 0 on failure.
int pickchannel(int fallback);
// With "FILe" its number (1 to 8, else "UIDVAL"), else the mode's default
// channel; "UFROPN" or "UFWOPN" when the channel is not open that way.
int getchannel(int expectedmode);
// Opens the file of "APPend" (appending) or "OUTput": for OPEn on a
// numbered channel (a channel above 2 goes into the command's target
// variable), for any other command as the console output file.
void openoutchannel();
// Opens the file of "GET" for reading on a numbered channel.
void openinchannel();
// Closes a channel; the current document's undo log channel switches off
// when it was this one.
void closechannelno(int channel);
// CLOse: the output channel of the command; any other command: the console
// output file.
void closeoutput();
// One line of the input channel into the work record's input line ("DN":
// character by character up to a control character).
void readchanneltext();
// Writes one line of at most 4,095 characters on the output channel.
void writeoutputline(const char* text, int length);

// The same operations under the names the verbs use.
inline void openoutputfile() { openoutchannel(); }
inline void openinputfile() { openinchannel(); }
inline void closeoutputfile() { closeoutput(); }
inline void closeinputfile(int slot) { closechannelno(slot); }
// The channel of kind (1 input, 2 output) that the command names.
inline void checkfileslot(int kind, int* slot) { *slot = getchannel(kind); }
inline void writechannelline(const char* text, int length) { writeoutputline(text, length); }

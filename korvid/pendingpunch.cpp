// Services of the PUNch command that belong to the plot commands and the
// output devices, whose work has not landed yet. Their owners delete these
// and write the bodies in their own files.
#include <cstring>

#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "korvid/punchdevice.h"

// No punch driver is listed in this system: the list is blank.
void listpunchdrivers(char* text) { std::memset(text, ' ', kPunchListSize); }

// Without TUNE and DEVSIZE there is nothing to read: no tuning name and no
// device window.
void readtunedevsize() {
  if (haskey(KEY_TUNE) || haskey(KEY_DEVSIZE)) setmsg("NOTIMP");
}

const char* gettunename() { return ""; }

void openpunchchannel(const char* /*name*/, zpunchchannel** channel) {
  *channel = nullptr;
  setmsg("NOTIMP");
}

void sendpunchline(zpunchchannel* /*channel*/, const char* /*text*/, int /*length*/) { setmsg("NOTIMP"); }

void closepunchchannel(zpunchchannel** channel) { *channel = nullptr; }

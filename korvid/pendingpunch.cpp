// Services of the PUNch command that belong to the plot commands, whose work
// has not landed yet. Their owners delete these and write the bodies in
// their own files.
#include <cstring>

#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "korvid/punchdevice.h"

// Without TUNE and DEVSIZE there is nothing to read: no tuning name and no
// device window.
void readtunedevsize() {
  if (haskey(KEY_TUNE) || haskey(KEY_DEVSIZE)) setmsg("NOTIMP");
}

const char* gettunename() { return ""; }

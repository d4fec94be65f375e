// The JOUrnal verb: starts and ends writing the statements typed at the top
// level to a file.
#include "core/lang/journalcmd.h"

#include <cstring>

#include "core/lang/execloop.h"
#include "core/lang/handlers.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/runsets.h"
#include "core/lang/vocab.h"
#include "core/lang/vocabids.h"
#include "korvid/channels.h"

namespace {

constexpr int kLastVerbCode = 375;
constexpr int kAllMarker = 62;
constexpr int kExceptMarker = 518;

// Word 0 holds the number of words that follow, so the test starts at word 1, and a set of size 0
// is empty.
bool setempty(const uint32_t* set) {
  for (uint32_t i = 1; i <= set[0]; ++i)
    if (set[i] != 0) return false;
  return true;
}

}  // namespace

void addallverbs(uint32_t* set) {
  // The two ranges leave a gap of one code: 0..36 and 38..375.
  addrangetoset(set, 0, VERB_CHECKBIT - 1);
  addrangetoset(set, VERB_CHECKBIT + 1, kLastVerbCode);
}

void buildverbset(bool defaultall, uint32_t* set) {
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  bool removing = false;
  for (int i = 0; i < slot.valuecount && msgok(); ++i) {
    const int code = static_cast<int>(cmdvalue(slot.firstvalue + i));
    // No later value turns adding back on. A list that begins with EXCept takes verbs out of the
    // caller's set, because value 0 is then the marker and the clearing below is not reached.
    if (code == kExceptMarker) {
      removing = true;
      continue;
    }
    // ALL adds to what the caller put in the set (the journal's own set keeps
    // CHECKBIT); only a list that begins with a verb replaces it.
    if (code == kAllMarker) {
      if (removing) {
        for (int v = 0; v <= kLastVerbCode; ++v) removefromset(set, v);
      } else {
        addallverbs(set);
      }
      continue;
    }
    // A code in the index range carries the verb itself: kVerbListIndexBase + 5 gives verb 5.
    const int verb = code >= kVerbListIndexBase && code < kVerbListIndexBase + kImpliedDrawVerb
                         ? code - kVerbListIndexBase
                         : verbofcode(code);
    if (!msgok()) return;
    if (removing) {
      removefromset(set, verb);
    } else {
      // The size in word 0 is read for the length and then cleared with the rest, so the set
      // restarts at size 0.
      if (i == 0) std::memset(set, 0, sizeof(uint32_t) * (set[0] + 1));
      addtoset(set, verb);
    }
  }
  if (msgok() && defaultall && setempty(set) && !haskey(KEY_VARIABLE)) addallverbs(set);
}

void openlogfile(zdevice** slot) {
  const bool append = haskey(KEY_APPEND);
  if (!append && !haskey(KEY_OUTPUT)) return;
  char name[kChannelNameSize] = {};
  getkeypath(append ? KEY_APPEND : KEY_OUTPUT, name);
  if (!msgok()) return;
  char code[7] = "      ";
  newdevice(slot);
  assignchannel(name, 0, *slot, code);
  // A blank first character means success; the open is tried only once the channel is assigned,
  // and one test below handles either failure.
  if (code[0] == ' ') openchannel(false, true, !append, append, *slot, code);
  if (code[0] != ' ') {
    freedevice(slot);
    setmsg(code);
  }
}

void journalcmd() {
  if (haskey(KEY_OFF)) {
    if (gjournal.channel == nullptr) {
      setmsg("WIJOFF");
      return;
    }
    char code[7] = "      ";
    closechannel(gjournal.channel, code);
    // The record goes before the close's code is examined, so a failed close still leaves the
    // journal off.
    freedevice(&gjournal.channel);
    gjournal.pending.clear();
    if (code[0] != ' ') setmsg(code);
    return;
  }
  if (gjournal.channel != nullptr) {
    setmsg("UIJAON");
    return;
  }
  resetjournalverbs();
  buildverbset(false, gjournal.verbset);
  if (!msgok()) {
    resetjournalverbs();
    return;
  }
  // Comes after the list is applied, so neither ALL nor the verb's own name can keep JOUrnal in
  // the set.
  removefromset(gjournal.verbset, VERB_JOURNAL);
  openlogfile(&gjournal.channel);
}

/*
 * Pulls items through linked chains of conversion records. buildstages reads the command's words
 * and insertstage links one record for each ahead of an input record; initstages has to run before
 * the first runstage, as it resets the cursors and sets up the data of the kinds that need it.
 * Items enter at the far end through stageappend, and runstage draws them towards the front by
 * calling itself on the next record. Released records go to one pool that all chains share, until
 * freestagepool empties it.
 */
#include "core/model/outstages.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "core/geom/outputgeom.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/unparser.h"
#include "core/lang/vocabids.h"
#include "core/mfg/toolstages.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/rulesearch.h"
#include "core/model/work.h"
#include "core/style/plotconvert.h"
#include "korvid/context.h"

namespace {

zoutstage* gstagepool = nullptr;
int gpooled = 0;

// The stage words are read through an output buffer of this many characters.
constexpr int kWordBuffer = 4096;

// Both new and reused records are wiped, so next, data and the output list start null whatever the
// record held in an earlier chain.
zoutstage* takestage(int kind) {
  zoutstage* st = gstagepool;
  if (st != nullptr) {
    gstagepool = st->next;
    --gpooled;
  } else {
    st = new zoutstage;
  }
  *st = zoutstage{};
  st->kind = static_cast<int16_t>(kind);
  st->needsinput = 1;
  return st;
}

// Only the record is kept. Its data and output list must be released first, as freestages does,
// because takestage later overwrites the pointers to them.
void poolstage(zoutstage* st) {
  st->next = gstagepool;
  gstagepool = st;
  ++gpooled;
}

void showkeyword(int k, const char* code) {
  unparsekeyword(k, docunitscale(getcurdoc()));
  setmsg(code);
}

// A word is an accepted abbreviation of the name: its capitals must be
// typed, the lower-case rest may follow; case is ignored.
bool abbreviates(const char* word, int length, const char* name) {
  // The leading characters that are not lower case are the required part: "BRIdges" needs 3, so
  // "bri" and "BRIDG" are accepted and "br" is not.
  int required = 0;
  const int n = static_cast<int>(std::strlen(name));
  while (required < n && !std::islower(static_cast<unsigned char>(name[required]))) ++required;
  if (length < required || length > n || length == 0) return false;
  for (int i = 0; i < length; ++i)
    if (std::toupper(static_cast<unsigned char>(word[i])) != std::toupper(static_cast<unsigned char>(name[i])))
      return false;
  return true;
}

struct zstageword {
  const char* name;
  int16_t kind;
};
constexpr zstageword kStageWords[] = {
    {"M", STAGE_M}, {"MO", STAGE_MO}, {"BP", STAGE_BP}, {"BRIdges", STAGE_BRIDGES}, {"PBRIdges", STAGE_PBRIDGES},
};

// The stage kind a word names: 0 with a message code when it names none.
int stagekindofword(int key, const char* word, int length) {
  // The fixed words are tried before the tool names, so a tool whose name accepts the same word is
  // not reached.
  for (const zstageword& w : kStageWords)
    if (abbreviates(word, length, w.name)) return w.kind;
  char name[81];
  // The index has no upper bound here: the loop leaves on a match, on a message, or at the name
  // that begins with "*".
  for (int index = 1;; ++index) {
    stagetoolname(index, name);
    if (!msgok()) return 0;
    if (name[0] == '*') {
      showkeyword(key, "UIDINV");
      return 0;
    }
    if (abbreviates(word, length, name)) return index;
  }
}

// The kind decides how data is released, so a record must keep its kind from initstages until this
// call.
void freestagedata(zdoc_tag* doc, zoutstage* st) {
  (void)doc;
  if (st->kind > 0) {
    freetoolfilter(st);
  } else if (st->kind == STAGE_AUTODIM) {
    freedimensionoutput(st);
  } else if (st->kind == STAGE_BP) {
    freedimlines(st);
  } else if (st->kind == STAGE_TABLE) {
    freeoffsetfilter(st);
  } else if (st->kind == STAGE_M) {
    freemaskfilter(st);
  } else if (st->kind == STAGE_STRETCH) {
    freestretchstage(st);
  } else if (st->kind == STAGE_GEOMETRY && st->data != nullptr) {
    delete static_cast<zclipnesting*>(st->data);
  }
  st->data = nullptr;
}

// One input item converted by the stage's kind into its output list.
void convert(zsearch* search, zview_tag* view, zoutstage* st, const zitem* input) {
  zdoc_tag* doc = getcurdoc();
  if (st->kind > 0) {
    runtoolfilter(search, view, st, input);
    return;
  }
  switch (st->kind) {
    case STAGE_BRIDGES:
    case STAGE_PBRIDGES: {
      if (input == nullptr) return;
      // The expansion works on a local holder that borrows the stage's list. Finding the tail
      // first makes new pieces follow the items already there, and the list head and the expanded
      // flag are copied back afterwards, or the stage would not see them.
      zpieceholder h{st->first, nullptr, -1, st->expanded};
      lastitem(h.first, &h.tail);
      expandfounditem(search, &h, input);
      st->first = h.first;
      st->expanded = h.expanded;
      return;
    }
    case STAGE_AUTODIM:
      autodimstage(doc, st, input);
      return;
    case STAGE_STRETCH:
      stretchstage(st, input);
      return;
    case STAGE_MO:
      runmaskoutline(st, input);
      return;
    case STAGE_M:
      runmaskfilter(st, input);
      return;
    case STAGE_BP:
      dimensionstage(st, input);
      return;
    case STAGE_GEOMETRY:
      geometrystage(st, input);
      return;
    case STAGE_TABLE:
      runoffsetfilter(st, input);
      return;
    default:
      setmsg("UIDINV");
      return;
  }
}

}  // namespace

float docunitscale(const zdoc_tag* doc) { return doc != nullptr ? doc->unitscale : kInchUnitScale; }

zoutstage* insertstage(int kind, zstageholder* holder) {
  if (holder->first == nullptr) {
    zoutstage* input = takestage(STAGE_INPUT);
    holder->first = holder->last = input;
  }
  zoutstage* st = takestage(kind);
  // The new stage lands behind any leading stretch and geometry stages. The words "M BP" give the
  // chain BP, M, input, so items meet M first and then BP, in the order the words were written.
  // The walk stops at the input stage at the latest, which keeps holder->last valid.
  zoutstage** link = &holder->first;
  while (*link != nullptr && ((*link)->kind == STAGE_STRETCH || (*link)->kind == STAGE_GEOMETRY))
    link = &(*link)->next;
  st->next = *link;
  *link = st;
  return st;
}

void addstretchstage(zstageholder* holder) {
  const zkeyslot& s = keyslot(KEY_STRETCH);
  // A missing value counts as 0 and is turned down by the size check below; signs are dropped.
  float width = s.valuecount >= 1 ? std::fabs(cmdvalue(s.firstvalue)) : 0.0f;
  float height = s.valuecount >= 2 ? std::fabs(cmdvalue(s.firstvalue + 1)) : 0.0f;
  if (haskey(KEY_ROTATE)) {
    const zkeyslot& r = keyslot(KEY_ROTATE);
    double degrees = r.valuecount >= 1 ? cmdvalue(r.firstvalue) : 0.0;
    // Brings the angle into -180 to 180. For example 270 becomes -90, which is -1 quarter turns.
    degrees = std::fmod(degrees, 360.0);
    if (degrees > 180.0) degrees -= 360.0;
    if (degrees < -180.0) degrees += 360.0;
    const double radians = degrees * 3.14159265358979323846 / 180.0;
    const double quarters = std::nearbyint(radians / (3.14159265358979323846 / 2.0));
    if (std::fabs(radians - quarters * (3.14159265358979323846 / 2.0)) > 1e-5) {
      showkeyword(KEY_ROTATE, "UIDINV");
      return;
    }
    // An odd number of quarter turns exchanges the sides. The remainder of -1 is -1 and not 1,
    // hence the comparison with 0.
    if (static_cast<long>(quarters) % 2 != 0) std::swap(width, height);
  }
  if (width < 0.005f || height < 0.005f) {
    showkeyword(KEY_STRETCH, "UIDINV");
    return;
  }
  zoutstage* st = insertstage(STAGE_STRETCH, holder);
  st->width = width;
  st->height = height;
  const bool plot = gwork->parsedcmd.cmdcode == VERB_PLOT && !haskey(kFreeValuesKey);
  st->step = plot ? 0.2f : 0.0254f;
}

void buildstages(zdoc_tag* doc, zstageholder* holder, bool withstretch) {
  const bool pipe = haskey(KEY_PIPE), process = haskey(KEY_PROCESS);
  if (pipe && process) {
    showkeyword(KEY_PROCESS, "UIKDUP");
    return;
  }
  if (pipe || process) {
    const int key = pipe ? KEY_PIPE : KEY_PROCESS;
    const zkeyslot& slot = keyslot(key);
    char word[kWordBuffer + 1];
    for (int t = 0; t < slot.textcount && msgok(); ++t) {
      int length = 0;
      const char* text = cmdtextslot(slot.firsttext + t, &length);
      // Checked before the copy: exactly kWordBuffer characters still fit, with the extra byte for
      // the terminator.
      if (length > kWordBuffer) {
        setmsg("UITBUF");
        break;
      }
      if (length > 0) std::memcpy(word, text, static_cast<size_t>(length));
      word[length] = '\0';
      const int kind = stagekindofword(key, word, length);
      if (!msgok()) break;
      insertstage(kind, holder);
    }
  }
  // Added after the words so that it ends up in front of their stages and measures items they have
  // already converted.
  if (withstretch && haskey(KEY_STRETCH) && msgok()) addstretchstage(holder);
  // Every failure above ends here. freestages clears only the pointer to the first stage, so last
  // is cleared by hand.
  if (!msgok()) {
    freestages(doc, &holder->first);
    holder->last = nullptr;
  }
}

void initstages(zoutstage** chain) {
  zdoc_tag* doc = getcurdoc();
  for (zoutstage* st = *chain; st != nullptr; st = st->next) {
    st->work = 0;
    st->cursor = nullptr;
    st->needsinput = 1;
    // The input stage ends the chain. Items left in it from an earlier run are dropped, so a
    // restarted search begins with an empty feed.
    if (st->kind == STAGE_INPUT) {
      idelitemlist_impl(&st->first);
      break;
    }
    if (st->kind > 0) {
      setuptoolfilter(doc, st);
    } else {
      switch (st->kind) {
        case STAGE_BRIDGES:
        case STAGE_PBRIDGES:
          st->expanded = 0;
          break;
        case STAGE_AUTODIM:
          startdimensionoutput(doc, st);
          if (msgok()) st->state = 2;
          break;
        case STAGE_M:
          setupmaskfilter(st);
          break;
        case STAGE_BP:
          st->state = 1;
          break;
        case STAGE_GEOMETRY:
          // A chain can be started more than once, so the earlier nesting data is deleted before
          // it is replaced; on the first start the pointer is null.
          delete static_cast<zclipnesting*>(st->data);
          st->data = new zclipnesting{};
          break;
        case STAGE_STRETCH:
          // A chain started again stretches by what it meets next.
          freestretchstage(st);
          break;
        case STAGE_TABLE:
          setupoffsetfilter(st);
          break;
        default:
          break;
      }
    }
    if (!msgok()) {
      freestages(doc, chain);
      return;
    }
  }
}

void freestages(zdoc_tag* doc, zoutstage** chain) {
  zoutstage* st = *chain;
  *chain = nullptr;
  while (st != nullptr) {
    // Read before poolstage, which reuses the link for the pool.
    zoutstage* next = st->next;
    freestagedata(doc, st);
    idelitemlist_impl(&st->first);
    st->cursor = nullptr;
    poolstage(st);
    st = next;
  }
}

// Before the first hand-out the whole list counts as waiting, afterwards only what follows the
// cursor, because the item handed out last is still in the list.
bool stageidle(const zoutstage* st) { return st->cursor != nullptr ? st->cursor->next == nullptr : st->first == nullptr; }

zoutstage* stageinputend(zoutstage* chain) {
  while (chain != nullptr && chain->kind != STAGE_INPUT) chain = chain->next;
  return chain;
}

void stageappend(zoutstage* chain, zitem* item) {
  zoutstage* input = stageinputend(chain);
  // Without an input end the item is not taken over and stays with the caller.
  if (input == nullptr || item == nullptr) return;
  item->next = nullptr;
  appenditem(&input->first, item);
}

void runstage(zsearch* search, zview_tag* view, zoutstage* st, zitem** result) {
  *result = nullptr;
  if (st == nullptr) return;
  // The input stage skips the conversion loop; it just steps through what stageappend has put
  // there.
  if (st->kind != STAGE_INPUT && stageidle(st)) {
    for (;;) {
      zitem* input = nullptr;
      if (st->needsinput) {
        runstage(search, view, st->next, &input);
        // No input means the stages behind are dry for now. The cursor stays where it is, so a
        // later call can go on after more items are fed in.
        if (input == nullptr || msgfailed()) return;
      }
      convert(search, view, st, input);
      // A warning (a group that yields nothing) lets the walk go on.
      if (msgfailed()) return;
      // A stage that wants no input is called again until it has output.
      if (!stageidle(st)) break;
    }
    if (stageidle(st) && st->cursor != nullptr) return;
  }
  if (st->cursor == nullptr) {
    st->cursor = st->first;
  } else {
    // The item handed out before is deleted only now, and its next pointer has to be read first.
    // The list then starts at the item about to be handed out. Stepping past the last item leaves
    // both first and cursor null, so the next appended item starts a fresh list.
    zitem* next = st->cursor->next;
    if (st->first != nullptr) {
      zitem* passed = st->first;
      ideleteitem_impl(&passed);
      st->first = next;
    }
    st->cursor = next;
  }
  if (msgfailed()) return;
  *result = st->cursor;
}

bool hasconvertingstages(const zoutstage* chain) {
  for (const zoutstage* st = chain; st != nullptr; st = st->next)
    if (st->state > 0 && st->kind != STAGE_AUTODIM && st->kind != STAGE_BP) return true;
  return false;
}

void stagetoolname(int index, char* name) {
  // Filled with blanks so that the trimming below finds the end of a shorter name. A name of
  // blanks only comes out empty; it matches no word and does not end the list.
  char padded[11];
  std::memset(padded, ' ', 10);
  padded[10] = '\0';
  toolcodename(index, padded);
  // The names are blank-padded; the blanks are no part of the keyword.
  int n = 10;
  while (n > 0 && padded[n - 1] == ' ') --n;
  std::memcpy(name, padded, static_cast<size_t>(n));
  name[n] = '\0';
}

void freestagepool() {
  // Reaches pooled records only; those still linked in a chain have to go through freestages
  // first.
  while (gstagepool != nullptr) {
    zoutstage* st = gstagepool;
    gstagepool = st->next;
    delete st;
  }
  gpooled = 0;
}

int pooledstages() { return gpooled; }

// The tool codes of the cutting table and the dispatch of their set-up,
// handler and release; BURN and TACK, which keep no record of their own.
#include <cstring>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/reseq.h"
#include "core/mfg/tablefilters.h"
#include "core/mfg/toolstages.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/outstages.h"
#include "core/model/search.h"
#include "core/model/work.h"
#include "core/style/specialrules.h"
#include "core/style/tacks.h"
#include "korvid/context.h"

namespace {

// Names the cutting-table tools and routes a stage to the functions of its tool by the stage's
// kind. Set-up runs first and leaves what the tool needs in the stage, the handler is then called
// for each input item, and the release ends the stage. Output gathers on the stage's first list
// through the append functions. The kind must stay the same throughout, because the release reads
// the data pointer as the record type that kind stands for.
constexpr const char* kToolNames[TOOL_CODES] = {
    "FILl      ", "CC1       ", "CC4       ", "CC5       ", "TOOl      ", "CONG      ", "INSIDE    ", "OUTSIDE   ",
    "INLOOP    ", "OUTLOOP   ", "ADDLOOP   ", "ACTUAL    ", "BURN      ", "TACK      ", "RESEQ     ",
};

// Falls back to the current document when there is no search or the search has none.
zdoc_tag* searchdoc(zsearch* search) {
  if (search != nullptr && search->document != nullptr) return search->document;
  return getcurdoc();
}

// One item through the special-rule expansion on its own; the plain pieces
// (or the unchanged copy) onto the stage's output.
void expandontooutput(zdoc_tag* doc, int mode, zoutstage* st, const zitem* item) {
  // The expansion works on a copy with its link cut, so the input and the items after it are left
  // alone.
  zitem* list = icopyitem_impl(item);
  list->next = nullptr;
  bool changed = false;
  zitem* last = nullptr;
  zitem* out = expandspecialrule(doc, nullptr, mode, false, &list, &changed, false, nullptr, &last);
  if (out == nullptr) out = list;
  appendtolist(st, out);
}

}  // namespace

// Exactly 10 bytes are copied, so the name must be padded to that length; each begin needs a
// matching appendgroupend.
void appendgroupbegin(zoutstage* st, const char* name10) {
  zitem* s = newsectionitem();
  std::memcpy(assection(s)->name, name10, 10);
  iappitemlist_impl(s, &st->first);
}

void appendgroupend(zoutstage* st) {
  zitem* end = nullptr;
  allocitem(&end, ITEM_SECEND);
  iappitemlist_impl(end, &st->first);
}

void appendtolist(zoutstage* st, zitem* list) {
  // An empty list is allowed and adds nothing.
  if (list != nullptr) iappitemlist_impl(list, &st->first);
}

// The value is scaled only when the read succeeded; on false the message is left standing for the
// caller.
bool readtoolvar(zdoc_tag* doc, const char* name7, float scale, float* value) {
  getprocessvar(doc, name7, value);
  if (!msgok()) return false;
  *value *= scale;
  return true;
}

// Writes 10 characters and no terminator, so the buffer needs room for 10. Code 1 gives "FILl"
// padded with blanks, a code past the table gives ten asterisks, and 0 or less leaves the buffer
// untouched.
void toolcodename(int code, char* name) {
  if (code <= 0) return;
  if (code > TOOL_CODES) {
    std::memset(name, '*', 10);
    return;
  }
  std::memcpy(name, kToolNames[code - 1], 10);
}

void setuptoolfilter(zdoc_tag* doc, zoutstage* st) {
  switch (st->kind) {
    case TOOL_FILL:
      setupfill(doc, st);
      return;
    case TOOL_CC1:
      setupcc1(doc, st);
      return;
    case TOOL_CC4:
      setupcc4(doc, st);
      return;
    case TOOL_CC5:
      setupcc5(doc, st);
      return;
    case TOOL_TOOL:
      inittooloutline(doc, st);
      return;
    case TOOL_INSIDE:
    case TOOL_OUTSIDE:
    case TOOL_INLOOP:
    case TOOL_OUTLOOP:
    case TOOL_ADDLOOP:
      setuploopfilter(doc, st);
      return;
    case TOOL_ACTUAL:
    case TOOL_BURN:
      // These two tools work on each item by itself and open no record.
      st->parameter = 0.0f;
      return;
    case TOOL_TACK:
      setuptackfilter(doc, st);
      return;
    case TOOL_CONG:
      repeatstagestart(doc, st);
      return;
    case TOOL_RESEQ:
      // The channel lives from here until freetoolfilter closes it, carrying its state from item
      // to item.
      st->data = reseqopen();
      return;
    default:
      return;
  }
}

void runtoolfilter(zsearch* search, zview_tag* view, zoutstage* st, const zitem* input) {
  zdoc_tag* doc = searchdoc(search);
  switch (st->kind) {
    case TOOL_FILL:
      runfill(doc, st, input);
      return;
    case TOOL_CC1:
      runcc1(st, input);
      return;
    case TOOL_CC4:
      runcc4(doc, st, input);
      return;
    case TOOL_CC5:
      runcc5(doc, st, input);
      return;
    case TOOL_TOOL:
      tooloutlineitem(st, input);
      return;
    case TOOL_INSIDE:
    case TOOL_OUTSIDE:
    case TOOL_INLOOP:
    case TOOL_OUTLOOP:
    case TOOL_ADDLOOP:
      // By the order of the name table INSIDE is code 7 and ADDLOOP code 11, so the loop filter
      // receives 1 to 5.
      runloopfilter(doc, view != nullptr ? view : getcurview(), st, st->kind - 6, input);
      return;
    case TOOL_ACTUAL:
      actualgeometryitem(search, st, input);
      return;
    case TOOL_BURN:
      runburnfilter(search, st, input);
      return;
    case TOOL_TACK:
      runtackfilter(st, input);
      return;
    case TOOL_CONG:
      repeatstageitem(st, input);
      return;
    case TOOL_RESEQ: {
      auto* ch = static_cast<zreseqchannel*>(st->data);
      if (ch == nullptr) return;
      // Without a document the unit scale falls back to 25.4.
      reseqput(ch, input, doc != nullptr ? doc->unitscale : 25.4f);
      zitem* out = ch->output;
      // Taking the finished items off the channel keeps them from being appended again with the
      // next input or freed along with the channel.
      ch->output = nullptr;
      if (out != nullptr) appendtolist(st, out);
      return;
    }
    default:
      return;
  }
}

void freetoolfilter(zoutstage* st) {
  switch (st->kind) {
    case TOOL_FILL:
      freefill(st);
      return;
    case TOOL_CC1:
      freecc1(st);
      return;
    case TOOL_CC4:
      freecc4(st);
      return;
    case TOOL_CC5:
      freecc5(st);
      return;
    case TOOL_TOOL:
      freetooloutline(st);
      return;
    case TOOL_INSIDE:
    case TOOL_OUTSIDE:
    case TOOL_INLOOP:
    case TOOL_OUTLOOP:
    case TOOL_ADDLOOP:
      freeloopfilter(st);
      return;
    case TOOL_ACTUAL:
    case TOOL_BURN:
      st->data = nullptr;
      return;
    case TOOL_CONG:
      freecongfilter(st);
      return;
    case TOOL_RESEQ: {
      auto* ch = static_cast<zreseqchannel*>(st->data);
      // Items still waiting on the channel are deleted, not sent to the output.
      if (ch != nullptr) idelitemlist_impl(&ch->output);
      reseqclose(&ch);
      st->data = nullptr;
      return;
    }
    default:
      // TACK keeps its state in the step record.
      return;
  }
}

void actualgeometryitem(zsearch* search, zoutstage* st, const zitem* item) {
  if (item == nullptr) return;
  // Every item goes through the full expansion, whereas BURN picks out its special rules first.
  expandontooutput(searchdoc(search), kExpandFull, st, item);
}

void runburnfilter(zsearch* search, zoutstage* st, const zitem* item) {
  if (item == nullptr) return;
  // The item type is tested first, so the typecode is read only from lines and beziers. Both
  // bounds belong to the range: 41 and 79 are expanded, while 40 and 80 are copied as they are.
  const bool special = (item->type == ITEM_LINE || item->type == ITEM_BEZIER) &&
                       static_cast<const zitemhdr*>(item)->typecode >= 41 &&
                       static_cast<const zitemhdr*>(item)->typecode <= 79;
  if (!special) {
    appendtolist(st, icopyitem_impl(item));
    return;
  }
  expandontooutput(searchdoc(search), kExpandBevels, st, item);
}

void setuptackfilter(zdoc_tag* doc, zoutstage* st) {
  zstepoutput out{};
  initstepparams(doc, &out);
  // On a failed read the state keeps its earlier value.
  if (msgok()) st->state = out.mode;
}

void runtackfilter(zoutstage* st, const zitem* item) {
  if (item == nullptr) return;
  // Each item starts with an empty step record, so whatever it yields is appended at once and
  // nothing is held back for the next item.
  zstepoutput out{2, nullptr, nullptr};
  stepoutputitem(&out, item);
  appendtolist(st, out.items);
}

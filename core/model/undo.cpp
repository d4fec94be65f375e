// Undo steps and lists: the records and their pools, the life of a step, the
// limits, the log channel and the verbs that manage the history.
#include "core/model/undo.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "core/lang/consoleline.h"
#include "core/lang/errorreport.h"
#include "core/lang/keygetters.h"
#include "core/lang/lexer.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/recordcopy.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/mfg/layout.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/itemlist.h"
#include "core/model/plothints.h"
#include "core/model/recordslabs.h"
#include "core/model/sectiontree.h"
#include "core/model/undoexec.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/ws/cmdlogfile.h"
#include "korvid/channels.h"
#include "korvid/context.h"

namespace {

// ---- pools: process-wide, each handing out its lowest free record. A log
// is read back oldest first; released records reused in the order they were
// freed (a log cleared, a clean-up dropping commands here and there) would
// strew the next log's records over memory, and every step of its scan
// would wait on a record of its own. Under the address sanitizer each record
// is a heap block of its own, so that a use after release is still caught.
constexpr bool kPoolUndoRecords = !kAddressSanitizer;

// Slabs of 256 records, doubling up to 16Ki: a short history keeps little.
constexpr size_t kFirstUndoSlab = 256;
constexpr size_t kMaxUndoSlab = 16384;

// Made on first use and never torn down: a document released by another
// object's destructor at exit still finds its pools.
template <typename T>
zrecordpool& undopool() {
  static zrecordpool* pool = [] {
    auto* p = new zrecordpool();
    p->setup(sizeof(T), kFirstUndoSlab, kMaxUndoSlab);
    return p;
  }();
  return *pool;
}

// Records held outside the pools (under the sanitizer).
int heapsteps = 0;
int heapcmds = 0;
int heapsnaps = 0;

template <typename T>
T* takeundorecord(int* heapcount) {
  static_assert(std::is_trivially_destructible_v<T>, "pooled records are released without a destructor");
  if (!kPoolUndoRecords) {
    ++*heapcount;
    return new T{};
  }
  return new (undopool<T>().take()) T{};
}

template <typename T>
void giveundorecord(T* rec, int* heapcount) {
  if (!kPoolUndoRecords) {
    --*heapcount;
    delete rec;
    return;
  }
  undopool<T>().give(rec);
}

template <typename T>
int undopoolfree() {
  if (!kPoolUndoRecords) return 0;
  const zrecordpool& p = undopool<T>();
  return static_cast<int>(p.capacity() - p.held());
}

template <typename T>
int undopoolheld(int heapcount) {
  return kPoolUndoRecords ? static_cast<int>(undopool<T>().held()) : heapcount;
}

void setemptyextent(zsize_tag* e) {
  e->xmin = EMPTYEXTENT;
  e->xmax = -EMPTYEXTENT;
  e->ymin = EMPTYEXTENT;
  e->ymax = -EMPTYEXTENT;
}

// A step that is freed must not stay marked as the resize mark.
void forgetstep(zdoc_tag* doc, const zundostep* step) {
  if (doc != nullptr && doc->undo.resizemark == step) doc->undo.resizemark = nullptr;
}

void freesteplist(zdoc_tag* doc, zundostep* list) {
  while (list != nullptr) {
    zundostep* next = list->next;
    forgetstep(doc, list);
    freeundostep(list);
    list = next;
  }
}

void appendcmd(zundocmd** list, zundocmd* rec) {
  rec->next = nullptr;
  while (*list != nullptr) list = &(*list)->next;
  *list = rec;
}

void reversecmds(zundocmd** list) {
  zundocmd* done = nullptr;
  zundocmd* rec = *list;
  while (rec != nullptr) {
    zundocmd* next = rec->next;
    rec->next = done;
    done = rec;
    rec = next;
  }
  *list = done;
}

void freesellist(zundosel** list) {
  zundosel* sel = *list;
  while (sel != nullptr) {
    zundosel* next = sel->next;
    freelongstr(&sel->text);
    delete sel;
    sel = next;
  }
  *list = nullptr;
}

void appendsel(zundosel** list, const char* text, int length) {
  auto* sel = new zundosel{};
  makelongstr(text, length, &sel->text);
  while (*list != nullptr) list = &(*list)->next;
  *list = sel;
}

// A record holding the empty command, pushed to take the snapshots of a
// change that has no command text of its own.
void pushemptycmd(zdoc_tag* doc) {
  addundocmd(doc, 0);
  zundostep* step = doc->undo.undolist;
  if (step == nullptr || step->commands == nullptr) return;
  freelongstr(&step->commands->text);
  step->commands->code = kUndoEmptyCode;
  if (doc->undo.incommand != 0) doc->undo.cmdrecord = step->commands;
}

// A text-only command record from a text.
zundocmd* textrecord(const char* text, int length, int32_t code) {
  zundocmd* rec = allocundocmd();
  makeorderedlongstr(text, length, &rec->text);
  rec->code = code;
  return rec;
}

// The verb code of a text, found without disturbing the command buffer, the
// current command code or the message code.
int32_t verbcodeoftext(const char* text, int length) {
  zwork_tag* w = gwork;
  const int32_t savedcode = w->parsedcmd.cmdcode;
  char savedmsg[6];
  std::memcpy(savedmsg, w->messagecode, sizeof savedmsg);
  const int16_t saved[] = {w->stmtlen, w->wordstart, w->wordend, w->wordlen, w->restpos, w->nextpos};
  savecmdline(text, length);
  nextword();
  lookupverb();
  int32_t code = msgok() ? w->parsedcmd.cmdcode : kNoCommand;
  restorecmdline();
  w->stmtlen = saved[0];
  w->wordstart = saved[1];
  w->wordend = saved[2];
  w->wordlen = saved[3];
  w->restpos = saved[4];
  w->nextpos = saved[5];
  std::memcpy(w->messagecode, savedmsg, sizeof savedmsg);
  w->parsedcmd.cmdcode = savedcode;
  return code;
}

// The text of a 4,096-byte slot: up to its first zero byte.
int slottextlen(const char* slot) {
  const void* end = std::memchr(slot, 0, kRedoSlotSize);
  return end == nullptr ? kRedoSlotSize - 1 : static_cast<int>(static_cast<const char*>(end) - slot);
}

bool hasitemref(const zundocmd* rec) {
  if (rec == nullptr || rec->text == nullptr) return false;
  std::string text = longstrtext(rec->text);
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text.find("ITEMREF (") != std::string::npos;
}

zundosnap* copysnaplist(const zundosnap* snap) {
  zundosnap* head = nullptr;
  zundosnap** tail = &head;
  for (; snap != nullptr; snap = snap->next) {
    zundosnap* c = allocundosnap();
    c->path = copylongstr(snap->path);
    c->first = snap->first;
    c->last = snap->last;
    c->counter = snap->counter;
    c->family = snap->family;
    c->items = copysnapitemlist(snap->family, snap->items);
    *tail = c;
    tail = &c->next;
  }
  return head;
}

zundocmd* copycmdlist(zdoc_tag* doc, const zundocmd* rec) {
  zundocmd* head = nullptr;
  zundocmd** tail = &head;
  for (; rec != nullptr; rec = rec->next) {
    zundocmd* c = allocundocmd();
    zundocmd* keep = c->next;
    *c = *rec;
    c->next = keep;
    forgetafterend(c);
    if (rec->kind == 1) {
      if (rec->varname.kind == VARKIND_TEXT) {
        c->value.text = copylongstr(rec->value.text);
      } else if (rec->varname.kind == VARKIND_RECORD) {
        c->value.members = rec->value.members != nullptr ? copyvarchain(rec->valuedoc, rec->value.members, rec->valuedoc, 0) : nullptr;
      }
    } else {
      c->text = copylongstr(rec->text);
      c->sectionpath = copylongstr(rec->sectionpath);
      c->after = copysnaplist(rec->after);
      c->before = copysnaplist(rec->before);
    }
    (void)doc;
    *tail = c;
    tail = &c->next;
  }
  return head;
}

// Closes the open step; with cont the step joins the next older one.
void closeundostep(zdoc_tag* doc, bool cont) {
  zundoinfo* info = &doc->undo;
  info->stepopen = 0;
  zplothints* hints = curviewhints();
  if (getguirunning() != 0 && hints != nullptr) {
    mergehints(hints);
    if (oneuplayoutcount(doc) != 0) {
      updateoneuplayout(doc, getcurview());
      hintredrawall();
    }
  }
  zundostep* step = info->undolist;
  if (step == nullptr || info->undoon == 0) return;
  if (step->commands == nullptr) {
    // Nothing was recorded: the list is as before the step opened, and the
    // texts carried into the step wait for the next one again.
    info->undolist = step->next;
    info->undocount -= 1;
    zundocmd** tail = &step->pending;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = info->pendingcmds;
    info->pendingcmds = step->pending;
    step->pending = nullptr;
    forgetstep(doc, step);
    freeundostep(step);
    return;
  }
  if (info->replaceredos != 0 && getguirunning() != 0) replacenextredo(doc);
  if (!cont) return;
  zundostep* older = step->next;
  if (older == nullptr) {
    dropoldeststep(doc);
    return;
  }
  // The newer commands go in front; the carried texts stay in their order.
  zundocmd** tail = &step->commands;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = older->commands;
  older->commands = step->commands;
  step->commands = nullptr;
  tail = &older->pending;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = step->pending;
  step->pending = nullptr;
  info->undolist = older;
  info->undocount -= 1;
  forgetstep(doc, step);
  freeundostep(step);
}

// A channel number of the log: the rounded value when it fits 16 bits.
bool roundedvalue(float value, int32_t low, int32_t high, int32_t* out) {
  const double r = std::floor(static_cast<double>(value) + 0.5);
  if (!std::isfinite(r) || r < low || r > high) return false;
  *out = static_cast<int32_t>(r);
  return true;
}

}  // namespace

// ---- undo information

bool undotracing() { return gtrace.all != 0 || gtrace.commands != 0; }

void undotrace(const char* text, const zvarname* name) {
  if (!undotracing()) return;
  std::string line = text;
  if (name != nullptr) {
    char buffer[64];
    int end = 0;
    formatvarname(name, 1, &end, buffer);
    if (end > 0) line.append(buffer, static_cast<size_t>(end));
  }
  outline(line.c_str());
}

void iinitundoinfo_impl(zdoc_tag* doc) {
  if (doc != nullptr) resetundoinfo(&doc->undo);
}

// ---- pools

zundostep* allocundostep() { return takeundorecord<zundostep>(&heapsteps); }

zundocmd* allocundocmd() {
  zundocmd* rec = takeundorecord<zundocmd>(&heapcmds);
  setemptyextent(&rec->extent);
  return rec;
}

zundosnap* allocundosnap() { return takeundorecord<zundosnap>(&heapsnaps); }

void freeundosnap(zundosnap* snap) {
  if (snap == nullptr) return;
  freelongstr(&snap->path);
  freesnapitems(snap->family, &snap->items);
  giveundorecord(snap, &heapsnaps);
}

void freeundosnaplist(zundosnap** list) {
  zundosnap* snap = *list;
  while (snap != nullptr) {
    zundosnap* next = snap->next;
    freeundosnap(snap);
    snap = next;
  }
  *list = nullptr;
}

void freeundocmd(zundocmd* rec) {
  if (rec == nullptr) return;
  if (rec->kind == 1) {
    if (rec->varname.kind == VARKIND_TEXT) {
      freelongstr(&rec->value.text);
    } else if (rec->varname.kind == VARKIND_RECORD && rec->value.members != nullptr) {
      freevarlist(rec->valuedoc, 0, &rec->value.members);
    }
  } else {
    freelongstr(&rec->text);
    freelongstr(&rec->sectionpath);
    freeundosnaplist(&rec->after);
    freeundosnaplist(&rec->before);
  }
  giveundorecord(rec, &heapcmds);
}

void freeundocmdlist(zundocmd** list) {
  zundocmd* rec = *list;
  while (rec != nullptr) {
    zundocmd* next = rec->next;
    freeundocmd(rec);
    rec = next;
  }
  *list = nullptr;
}

void freeundostep(zundostep* step) {
  if (step == nullptr) return;
  freeundocmdlist(&step->commands);
  freeundocmdlist(&step->pending);
  freesellist(&step->selections);
  giveundorecord(step, &heapsteps);
}

void freeundopools() {
  if (!kPoolUndoRecords) return;
  // Only a pool without live records gives its slabs back: another
  // document may still hold a history.
  if (undopool<zundostep>().held() == 0) undopool<zundostep>().clear();
  if (undopool<zundocmd>().held() == 0) undopool<zundocmd>().clear();
  if (undopool<zundosnap>().held() == 0) undopool<zundosnap>().clear();
}

int undopoolsize(int which) {
  switch (which) {
    case 0: return undopoolfree<zundostep>();
    case 1: return undopoolfree<zundocmd>();
    default: return undopoolfree<zundosnap>();
  }
}

int undorecordsinuse(int which) {
  switch (which) {
    case 0: return undopoolheld<zundostep>(heapsteps);
    case 1: return undopoolheld<zundocmd>(heapcmds);
    default: return undopoolheld<zundosnap>(heapsnaps);
  }
}

// ---- life of a step

void beginundostep(zdoc_tag* doc) {
  if (doc == nullptr) return;
  zundoinfo* info = &doc->undo;
  if (info->maxundosteps <= 0 || info->undoon == 0) return;
  if (!(getguirunning() != 0 && info->replaceredos != 0)) clearredolist(doc);
  if (info->stepopen == 0) newundostep(doc);
}

zundostep* newundostep(zdoc_tag* doc) {
  zundoinfo* info = &doc->undo;
  zundostep* step = allocundostep();
  step->steplevel = gwork->execlevel;
  step->pending = info->pendingcmds;
  info->pendingcmds = nullptr;
  step->next = info->undolist;
  info->undolist = step;
  info->undocount += 1;
  info->stepopen = 1;
  info->recording = 0;
  info->cmdopened = 1;
  return step;
}

void openundostep(zdoc_tag* doc) {
  if (doc == nullptr) return;
  zundoinfo* info = &doc->undo;
  if (info->stepopen == 0) beginundostep(doc);
  if (info->stepopen == 0 || info->undolist == nullptr) return;
  info->recording = 1;
  // A command fed by a running redo records into its own record.
  const zundocmd* newest = info->undolist->commands;
  const bool reusable = newest != nullptr && newest->code == kUndoEmptyCode && newest->kind == 0 &&
                        (info->incommand == 0 || newest == info->cmdrecord ||
                         (newest->before == nullptr && newest->after == nullptr));
  if (newest == nullptr || (!reusable && newest != redofedrecord())) pushemptycmd(doc);
}

void addundocmd(zdoc_tag* doc, int length) {
  if (doc == nullptr) return;
  zundoinfo* info = &doc->undo;
  zundostep* step = info->undolist;
  if (step == nullptr) return;
  if (length < 0) length = 0;
  if (length > kCmdTextSize) length = kCmdTextSize;
  zundocmd* rec = allocundocmd();
  setundosection(doc, rec);
  makeorderedlongstr(gwork->cmdtext, length, &rec->text);
  rec->code = gwork->parsedcmd.cmdcode;
  rec->next = step->commands;
  step->commands = rec;
  info->lastbefore = nullptr;
  info->lastafter = nullptr;
  info->lastkind = 1;
  info->lastsection = nullptr;
  info->nextitem = 0;
}

void endundostep(zdoc_tag* doc) {
  if (doc == nullptr) return;
  closeundostep(doc, haskey(KEY_CONTINUE));
}

void endcommandstep(zdoc_tag* doc) {
  if (doc == nullptr) return;
  zundoinfo* info = &doc->undo;
  if (info->cmdopened == 0 || info->stepopen == 0 || info->redorunning != 0) return;
  info->cmdopened = 0;
  closeundostep(doc, false);
}

bool undocurrentrecord(zdoc_tag* doc) {
  if (doc == nullptr || doc->undo.undolist == nullptr) return false;
  doc->undo.stepopen = 1;
  doc->undo.recording = 1;
  pushemptycmd(doc);
  return true;
}

void splitundocmd(zdoc_tag* doc) {
  if (doc == nullptr || doc->undo.recording == 0) return;
  const zundostep* step = doc->undo.undolist;
  if (step != nullptr && step->commands != nullptr && step->commands->after != nullptr) {
    pushemptycmd(doc);
  }
}

void abandonundostep(zdoc_tag* doc) { discardundostep(doc, gwork->execlevel); }

void discardundostep(zdoc_tag* doc, int entrylevel) {
  if (doc == nullptr) return;
  zundoinfo* info = &doc->undo;
  // A command a redo fed failed: the step goes back whole to the redo list.
  if (info->redorunning != 0 || redofedrecord() != nullptr) {
    rollbackredo(doc);
    return;
  }
  zundostep* step = info->undolist;
  // Only a step the failed command opened: a closed step, or one left open by
  // earlier commands outside a bracket, holds their finished work.
  if (step == nullptr || info->stepopen == 0 || info->cmdopened == 0 || step->steplevel < entrylevel) return;
  info->cmdopened = 0;
  freeundocmdlist(&step->commands);
  info->recording = 0;
  closeundostep(doc, false);
}

void recordcmdtext(zdoc_tag* doc) {
  if (doc == nullptr) return;
  zundoinfo* info = &doc->undo;
  if (info->undoon == 0) return;
  const int length = gwork->cmdtextlen < 0 ? 0 : (gwork->cmdtextlen > kCmdTextSize ? kCmdTextSize : gwork->cmdtextlen);
  if (info->startcode == VERB_LOGGEOM) {
    if (info->stepopen != 0 && info->undolist != nullptr) {
      info->recording = 1;
      addundocmd(doc, length);
    } else {
      info->recording = 0;
      writelogtext(doc, gwork->cmdtext, length);
    }
    return;
  }
  info->recording = 0;
  if (info->logchannel <= 0) return;
  zundocmd* rec = allocundocmd();
  setundosection(doc, rec);
  freelongstr(&rec->sectionpath);
  makeorderedlongstr(gwork->cmdtext, length, &rec->text);
  rec->code = gwork->parsedcmd.cmdcode;
  if (info->stepopen != 0 && info->undolist != nullptr) {
    appendcmd(&info->undolist->pending, rec);
  } else if (info->maxundosteps == 0) {
    writelogtext(doc, gwork->cmdtext, length);
    freeundocmd(rec);
  } else {
    appendcmd(&info->pendingcmds, rec);
  }
}

void setundosection(zdoc_tag* doc, zundocmd* rec) {
  rec->kind = 0;
  freeundosnaplist(&rec->after);
  freeundosnaplist(&rec->before);
  freelongstr(&rec->sectionpath);
  setemptyextent(&rec->extent);
  rec->code = kUndoEmptyCode;
  zview_tag* view = getcurview();
  if (view == nullptr) {
    rec->curitem = kUndoNoItem;
    rec->curitem2 = 0;
    rec->ref1 = rec->ref2 = 0;
    rec->real1 = rec->real2 = 0.0f;
    return;
  }
  rec->curitem = static_cast<int16_t>(view->curitem);
  rec->curitem2 = view->itemstep;
  rec->ref1 = view->value3;
  rec->ref2 = 0;
  rec->real1 = view->lastpoint.x;
  rec->real2 = view->lastpoint.y;
  if (doc == nullptr) return;
  if (view->workenv.node == nullptr || view->workenv.node->header == nullptr)
    icopyenviron_impl(&doc->workenv, &view->workenv);
  char path[4096];
  path[0] = '\0';
  if (view->workenv.node != nullptr && !sameenviron(&view->workenv, &doc->workenv))
    getrelativepath(&view->workenv, &doc->workenv, path, sizeof path);
  const int n = static_cast<int>(std::strlen(path));
  if (n > 0) makelongstr(path, n, &rec->sectionpath);
  if (undotracing() && gwork->parsedcmd.cmdcode != VERB_SAVE)
    undotrace((std::string("!set undo section ") + (n > 0 ? path : ":")).c_str());
}

// ---- limits and the log channel

void writelogtext(zdoc_tag* doc, const char* text, int length) {
  if (doc == nullptr || doc->undo.logchannel <= 0 || length <= 0) return;
  const int channel = doc->undo.logchannel;
  if (channel > 8) return;
  zchannel& chan = gwork->channeltable[channel];
  if (chan.device == nullptr || chan.mode != 2) return;
  // Lines of 79 characters and "&"; the last one takes all that remain. A
  // text shorter than two characters still makes one line.
  int lines = (length + 77) / kLogLineWidth;
  if (lines < 1) lines = 1;
  char line[kLogLineWidth + 1];
  int pos = 0;
  for (int i = 0; i + 1 < lines; ++i) {
    std::memcpy(line, text + pos, kLogLineWidth);
    line[kLogLineWidth] = '&';
    writechannelline(chan.device, line, kLogLineWidth + 1);
    pos += kLogLineWidth;
  }
  writechannelline(chan.device, text + pos, static_cast<int16_t>(length - pos));
}

void writefreecmdlist(zdoc_tag* doc, zundocmd** list) {
  zundocmd* rec = *list;
  *list = nullptr;
  while (rec != nullptr) {
    zundocmd* next = rec->next;
    if (rec->kind == 0 && rec->text != nullptr && doc->undo.logchannel > 0) {
      const std::string text = longstrtext(rec->text);
      writelogtext(doc, text.data(), static_cast<int>(text.size()));
    }
    freeundocmd(rec);
    rec = next;
  }
}

void dropoldeststep(zdoc_tag* doc) {
  if (doc == nullptr) return;
  zundoinfo* info = &doc->undo;
  if (info->undolist == nullptr) return;
  zundostep** link = &info->undolist;
  while ((*link)->next != nullptr) link = &(*link)->next;
  zundostep* step = *link;
  *link = nullptr;
  if (info->undolist == nullptr) info->stepopen = 0;
  info->undocount -= 1;
  writefreecmdlist(doc, &step->pending);
  reversecmds(&step->commands);   // oldest first
  writefreecmdlist(doc, &step->commands);
  forgetstep(doc, step);
  freeundostep(step);
  if (info->undolist == nullptr) writefreecmdlist(doc, &info->pendingcmds);
}

void replacenextredo(zdoc_tag* doc) {
  zundoinfo* info = &doc->undo;
  if (info->undolist == nullptr || info->redolist == nullptr) return;
  const bool newref = hasitemref(info->undolist->commands);
  const bool redoref = hasitemref(info->redolist->commands);
  if (!newref && redoref) return;
  zundostep* step = info->redolist;
  info->redolist = step->next;
  info->redocount -= 1;
  forgetstep(doc, step);
  freeundostep(step);
}

// ---- verbs

void cmdsetundo(zdoc_tag* doc) {
  if (doc == nullptr) return;
  zundoinfo* info = &doc->undo;
  int32_t v = 0;
  if (haskey(KEY_FILE)) {
    const zkeyslot& slot = keyslot(KEY_FILE);
    const zkeyslot& free = keyslot(kFreeValuesKey);
    int index = slot.valuecount > 0 ? slot.firstvalue : (free.valuecount > 0 ? free.firstvalue : 0);
    if (index == 0) {
      setmsg("UIDMIS");
      return;
    }
    if (!roundedvalue(cmdvalue(index), INT16_MIN, INT16_MAX, &v)) {
      setmsg("UIDVAL");
      return;
    }
    info->logchannel = static_cast<int16_t>(v);
    return;
  }
  if (haskey(KEY_OFF)) {
    info->undoon = 0;
  } else if (haskey(KEY_ON)) {
    info->undoon = 1;
  } else {
    const zkeyslot& free = keyslot(kFreeValuesKey);
    const int n = free.valuecount < 3 ? free.valuecount : 3;
    int32_t values[3] = {info->maxundosteps, info->undosizelimit, info->logchannel};
    const int32_t low[3] = {0, INT32_MIN, INT16_MIN};
    const int32_t high[3] = {INT32_MAX, INT32_MAX, INT16_MAX};
    for (int i = 0; i < n; ++i) {
      if (!roundedvalue(cmdvalue(free.firstvalue + i), low[i], high[i], &values[i])) {
        setmsg("UIDVAL");
        return;
      }
    }
    info->maxundosteps = values[0];
    info->undosizelimit = values[1];
    info->logchannel = static_cast<int16_t>(values[2]);
  }
  if (info->maxundosteps == 0) clearredolist(doc);
  while (info->undocount > info->maxundosteps && info->undolist != nullptr) dropoldeststep(doc);
}

void cmdflushundo(zdoc_tag* doc) {
  if (doc == nullptr) return;
  clearredolist(doc);
  while (doc->undo.undolist != nullptr) dropoldeststep(doc);
  doc->undo.undocount = 0;
  writefreecmdlist(doc, &doc->undo.pendingcmds);
}

void cmdlog(zdoc_tag* doc) {
  if (doc == nullptr) return;
  if (haskey(KEY_GET)) {
    char path[260];
    getkeypath(KEY_GET, path);
    if (!msgok()) return;
    int line = 0;
    const int result = irestorecmdlogfile_impl(doc, path, &line);
    if (!msgok()) return;
    if (result == 0) {
      setmsgfilename(path);
      setmsg("UFANEX");
    } else if (result == 2) {
      char code[8];
      std::snprintf(code, sizeof code, "L%05d", (line < 0 ? 0 : line) % 100000);
      setmsg(code);
    }
    return;
  }
  if (haskey(KEY_OUTPUT)) {
    char path[260];
    getkeypath(KEY_OUTPUT, path);
    if (!msgok()) return;
    const int result = isavecmdlogfile_impl(doc, path);
    if (msgok() && result == 0) setmsg("UIFWRT");
    return;
  }
  zundoinfo* info = &doc->undo;
  if (info->undoon == 0) return;
  const zkeyslot& free = keyslot(kFreeValuesKey);
  int length = 0;
  const char* text = cmdtextslot(free.textcount > 0 ? free.firsttext : 1, &length);
  if (text == nullptr) return;
  zundocmd* rec = textrecord(text, length, kUndoLogCode);
  zundostep* step = info->undolist;
  if (step == nullptr) {
    writelogtext(doc, text, length);
    freeundocmd(rec);
  } else if (gwork->parsedcmd.cmdcode == VERB_LOGP) {
    appendcmd(&step->pending, rec);
  } else {
    rec->next = step->commands;
    step->commands = rec;
  }
}

namespace {

// With `missing` a variable not yet made is saved as absent, so that its
// undo takes it away again; otherwise it is an error, as OLDVAR reports it.
void savevarinstep(zdoc_tag* doc, zundostep* step, const zvarname* name, int32_t code, bool missing) {
  zvarnode* node = nullptr;
  int position = 0;
  uint16_t index = 0;
  lookupvar(doc, name, 0, &node, &position, &index);
  const bool found = msgok() && index != 0;
  undotrace(found ? "!saveundovar " : "!saveundovar error ", name);
  if (!found && missing) clearmsg();
  if (msgok() && index == 0 && !missing) reportundefvar(name, name->count);
  if (!msgok()) return;
  if (step == nullptr) return;
  // The first value saved in a step is the one to go back to.
  for (const zundocmd* rec = step->commands; rec != nullptr; rec = rec->next) {
    if (rec->kind != 1) continue;
    if (rec->varname.count == name->count && rec->varname.relative == name->relative &&
        std::memcmp(rec->varname.parts, name->parts, sizeof(int32_t) * static_cast<size_t>(name->count)) == 0) {
      return;
    }
  }
  zvarslot value{};
  if (found) getslotvalue(doc, index, &value);
  if (!msgok()) return;
  zvarrecord* members = nullptr;
  if (name->kind == VARKIND_RECORD && value.members != nullptr) {
    members = copyvarchain(doc, value.members, doc, 0);
    if (!msgok()) return;
  }
  zundocmd* rec = allocundocmd();
  rec->kind = 1;
  rec->code = code;
  rec->varname = *name;
  rec->valuedoc = doc;
  rec->absent = found ? 0 : 1;
  if (name->kind == VARKIND_TEXT) {
    rec->value.text = copylongstr(value.text);
  } else if (name->kind == VARKIND_RECORD) {
    rec->value.members = members;
  } else {
    rec->value.real = value.real;
  }
  appendcmd(&step->commands, rec);
}

}  // namespace

void saveundovar(zdoc_tag* doc, const zvarname* name) {
  if (doc == nullptr || name == nullptr) return;
  savevarinstep(doc, doc->undo.undolist, name, gwork->parsedcmd.cmdcode, false);
}

void saveundovarbytext(zdoc_tag* doc, const char* text, int length) {
  if (doc == nullptr || text == nullptr || length <= 0) return;
  if (length > kCmdTextSize) length = kCmdTextSize;
  savecmdline(text, length);
  zvarname name{};
  if (parsevarpath(1, length, &name) != 0 || msgok()) saveundovar(doc, &name);
  restorecmdline();
  clearmsg();
}

void savestepvar(zdoc_tag* doc, const char* text) {
  if (doc == nullptr || text == nullptr || doc->undo.undolist == nullptr) return;
  const int length = static_cast<int>(std::strlen(text));
  if (length <= 0 || length > kCmdTextSize) return;
  savecmdline(text, length);
  zvarname name{};
  if (parsevarpath(1, length, &name) != 0 || msgok())
    savevarinstep(doc, doc->undo.undolist, &name, VERB_OLDVAR, true);
  restorecmdline();
  clearmsg();
}

// ---- lists

void freeundolist(zdoc_tag* doc, zundostep** list) {
  if (list == nullptr) return;
  freesteplist(doc, *list);
  *list = nullptr;
}

void rehomeundolists(zdoc_tag* doc, const zdoc_tag* from, zdoc_tag* to) {
  if (doc == nullptr) return;
  auto rehomecmds = [from, to](zundocmd* rec) {
    for (; rec != nullptr; rec = rec->next) {
      if (rec->valuedoc == from) rec->valuedoc = to;
      for (zundosnap* list : {rec->before, rec->after})
        for (zundosnap* snap = list; snap != nullptr; snap = snap->next)
          if (snap->family == from) snap->family = to;
    }
  };
  for (zundostep* list : {doc->undo.undolist, doc->undo.redolist}) {
    for (zundostep* step = list; step != nullptr; step = step->next) {
      rehomecmds(step->commands);
      rehomecmds(step->pending);
    }
  }
}

void clearredolist(zdoc_tag* doc) {
  if (doc == nullptr) return;
  freeundolist(doc, &doc->undo.redolist);
  doc->undo.redocount = 0;
}

void clearundoredo(zdoc_tag* doc) {
  if (doc == nullptr) return;
  freeundolist(doc, &doc->undo.undolist);
  freeundolist(doc, &doc->undo.redolist);
  doc->undo.undocount = 0;
  doc->undo.redocount = 0;
  doc->undo.stepopen = 0;
  doc->undo.recording = 0;
}

void unlinkundostep(zdoc_tag* doc, zundostep* step) {
  if (doc == nullptr || step == nullptr) return;
  for (zundostep** link = &doc->undo.undolist; *link != nullptr; link = &(*link)->next) {
    if (*link != step) continue;
    if (link == &doc->undo.undolist) doc->undo.stepopen = 0;
    *link = step->next;
    doc->undo.undocount -= 1;
    forgetstep(doc, step);
    freeundostep(step);
    return;
  }
}

zundostep* insertundostep(zdoc_tag* doc, zundostep* step, const char* text, int length) {
  if (doc == nullptr) return nullptr;
  zundostep* added = allocundostep();
  added->steplevel = gwork->execlevel;
  zundocmd* rec = allocundocmd();
  setundosection(doc, rec);
  if (text != nullptr && length > 0) {
    makeorderedlongstr(text, length, &rec->text);
    rec->code = verbcodeoftext(text, length > kCmdTextSize ? kCmdTextSize : length);
  }
  added->commands = rec;
  if (step == nullptr) {
    added->next = doc->undo.undolist;
    doc->undo.undolist = added;
  } else {
    added->next = step->next;
    step->next = added;
  }
  doc->undo.undocount += 1;
  return added;
}

zundostep* copyundostep(zdoc_tag* doc, const zundostep* step) {
  if (step == nullptr) return nullptr;
  zundostep* c = allocundostep();
  c->commands = copycmdlist(doc, step->commands);
  c->pending = copycmdlist(doc, step->pending);
  for (const zundosel* sel = step->selections; sel != nullptr; sel = sel->next) {
    const std::string text = longstrtext(sel->text);
    appendsel(&c->selections, text.data(), static_cast<int>(text.size()));
  }
  c->selectlast = step->selectlast;
  c->steplevel = step->steplevel;
  c->layoutchanged = step->layoutchanged;
  return c;
}

void truncateundolist(zdoc_tag* doc, zundostep* step, zundostep** holder) {
  if (doc == nullptr || step == nullptr) return;
  zundostep** list = holder != nullptr ? holder : &doc->undo.undolist;
  int count = 0;
  const zundostep* s = *list;
  while (s != nullptr && s != step) {
    s = s->next;
    ++count;
  }
  if (s == nullptr) return;   // not on that list: nothing is freed
  zundostep* front = *list;
  while (front != step) {
    zundostep* next = front->next;
    forgetstep(doc, front);
    freeundostep(front);
    front = next;
  }
  *list = step;
  if (list == &doc->undo.undolist) {
    doc->undo.undocount -= count;
    if (count > 0) doc->undo.stepopen = 0;
  }
}

// ---- front-end operations

void iaddundocmd_impl(zdoc_tag* doc, zview_tag* /*view*/, int type, const char* text) {
  if (doc == nullptr || text == nullptr) return;
  const size_t length = std::strlen(text);
  if (length > static_cast<size_t>(kCmdTextSize)) {
    setmsg("UITBUF");
    return;
  }
  zundoinfo* info = &doc->undo;
  if (type == 1 || type == 3) {
    newundostep(doc);
  } else if (type == 2) {
    if (info->undolist == nullptr) newundostep(doc);
    info->undolist->selectlast = 1;
  } else if (type == 4) {
    if (info->undolist == nullptr) newundostep(doc);
  }
  if (info->undolist == nullptr) return;
  std::memcpy(gwork->cmdtext, text, length);
  gwork->cmdtext[length] = '\0';
  gwork->cmdtextlen = static_cast<int16_t>(length);
  nextword();
  lookupverb();
  if (!msgok()) {
    // A text that names no verb is still kept as the step's text.
    clearmsg();
    gwork->parsedcmd.cmdcode = kNoCommand;
  }
  addundocmd(doc, static_cast<int>(length));
}

void imoveundotoredo_impl(zdoc_tag* doc) {
  if (doc == nullptr) return;
  zundoinfo* info = &doc->undo;
  clearredolist(doc);
  int moved = 0;
  while (info->undolist != nullptr) {
    zundostep* step = info->undolist;
    info->undolist = step->next;
    reversecmds(&step->commands);
    step->next = info->redolist;
    info->redolist = step;
    ++moved;
  }
  info->redocount = moved;
  info->undocount = 0;
}

void idelnextredo_impl(zdoc_tag* doc) {
  if (doc == nullptr || doc->undo.redolist == nullptr) return;
  zundostep* step = doc->undo.redolist;
  doc->undo.redolist = step->next;
  doc->undo.redocount -= 1;
  forgetstep(doc, step);
  freeundostep(step);
}

int igetnextredocmdcnt_impl(zdoc_tag* doc) {
  if (doc == nullptr || doc->undo.redolist == nullptr) return 0;
  int n = 0;
  for (const zundocmd* rec = doc->undo.redolist->commands; rec != nullptr; rec = rec->next) ++n;
  return n;
}

int igetnextredocmdlist_impl(zdoc_tag* doc, char* buffer) {
  if (doc == nullptr || buffer == nullptr || doc->undo.redolist == nullptr) return 0;
  int n = 0;
  for (const zundocmd* rec = doc->undo.redolist->commands; rec != nullptr; rec = rec->next, ++n) {
    char* slot = buffer + static_cast<size_t>(n) * kRedoSlotSize;
    std::string text = longstrtext(rec->text);
    if (text.size() > static_cast<size_t>(kRedoSlotSize - 1)) text.resize(kRedoSlotSize - 1);
    std::memcpy(slot, text.data(), text.size());
    slot[text.size()] = '\0';
  }
  return n;
}

namespace {

// Replaces the records of a step by records made from text slots, in order;
// newestfirst for a step of the undo list.
void replacestepcmds(zdoc_tag* doc, zundostep* step, const char* texts, int count, bool newestfirst) {
  freeundocmdlist(&step->commands);
  for (int i = 0; i < count && texts != nullptr; ++i) {
    const char* slot = texts + static_cast<size_t>(i) * kRedoSlotSize;
    zundocmd* rec = allocundocmd();
    setundosection(doc, rec);
    makeorderedlongstr(slot, slottextlen(slot), &rec->text);
    if (newestfirst) {
      rec->next = step->commands;
      step->commands = rec;
    } else {
      appendcmd(&step->commands, rec);
    }
  }
}

zundosel** selectionlist(zundostep* step) { return step != nullptr ? &step->selections : nullptr; }

void appendseltext(zundostep* step, const char* text) {
  if (step == nullptr || text == nullptr) return;
  const size_t length = strnlen(text, kUndoSelTextMax);
  if (length < 1 || length >= static_cast<size_t>(kUndoSelTextMax)) return;
  appendsel(&step->selections, text, static_cast<int>(length));
}

}  // namespace

void isetnextredocmdlist_impl(zdoc_tag* doc, zview_tag* /*view*/, const char* texts, int count) {
  if (doc == nullptr || doc->undo.redolist == nullptr) return;
  replacestepcmds(doc, doc->undo.redolist, texts, count, false);
}

void isetundoredocmdlist_impl(zdoc_tag* doc, zview_tag* /*view*/, int index, const char* texts, int count) {
  if (doc == nullptr || index < 0) return;
  zundoinfo* info = &doc->undo;
  std::vector<zundostep*> undos;
  for (zundostep* s = info->undolist; s != nullptr; s = s->next) undos.push_back(s);
  const int nundo = static_cast<int>(undos.size());
  if (index < nundo) {
    // Index 0 is the oldest undo step, the last of the list.
    replacestepcmds(doc, undos[static_cast<size_t>(nundo - 1 - index)], texts, count, true);
    return;
  }
  int i = index - nundo;
  for (zundostep* s = info->redolist; s != nullptr; s = s->next, --i) {
    if (i == 0) {
      replacestepcmds(doc, s, texts, count, false);
      return;
    }
  }
}

void isetUndoSelection1_impl(zdoc_tag* doc, const char* text) {
  if (doc != nullptr) appendseltext(doc->undo.undolist, text);
}

void isetRedoSelection1_impl(zdoc_tag* doc, const char* text) {
  if (doc != nullptr) appendseltext(doc->undo.redolist, text);
}

zundosel* igetUndoSelection_impl(zdoc_tag* doc) {
  return doc != nullptr && doc->undo.undolist != nullptr ? doc->undo.undolist->selections : nullptr;
}

zundosel* igetRedoSelection_impl(zdoc_tag* doc) {
  return doc != nullptr && doc->undo.redolist != nullptr ? doc->undo.redolist->selections : nullptr;
}

void idelundoseltext_impl(zdoc_tag* doc) {
  if (doc == nullptr) return;
  if (zundosel** list = selectionlist(doc->undo.undolist)) freesellist(list);
}

void idelredoseltext_impl(zdoc_tag* doc) {
  if (doc == nullptr) return;
  if (zundosel** list = selectionlist(doc->undo.redolist)) freesellist(list);
}

void isetundolastitem_impl(zdoc_tag* doc) {
  if (doc == nullptr || doc->undo.undolist == nullptr) return;
  zundostep* step = doc->undo.undolist;
  step->selectlast = 1;
  for (zundocmd* rec = step->commands; rec != nullptr && rec->next != nullptr; rec = rec->next) {
    if (rec->kind != 0) continue;
    freeundosnaplist(&rec->after);
    freeundosnaplist(&rec->before);
    freelongstr(&rec->sectionpath);
  }
  doc->undo.lastbefore = nullptr;
  doc->undo.lastafter = nullptr;
  doc->undo.lastsection = nullptr;
}

bool irepeatedundocmd_impl(zdoc_tag* doc, const char* text) {
  if (doc == nullptr || text == nullptr || doc->undo.undolist == nullptr) return false;
  bool same = false;
  for (const zundocmd* rec = doc->undo.undolist->commands; rec != nullptr; rec = rec->next) {
    if (rec->kind != 0) continue;
    same = longstrtext(rec->text) == text;
  }
  return same;
}

void isetreplaceredos_impl(zdoc_tag* doc, int flag) {
  if (doc != nullptr) doc->undo.replaceredos = static_cast<uint8_t>(flag != 0);
}

int igetreplaceredos_impl(zdoc_tag* doc) { return doc != nullptr ? doc->undo.replaceredos : 0; }

void iclearredo_impl(zdoc_tag* doc, zview_tag* /*view*/, int all) {
  if (doc == nullptr) return;
  clearredolist(doc);
  if (all == 0) return;
  freeundolist(doc, &doc->undo.undolist);
  doc->undo.undocount = 0;
  doc->undo.stepopen = 0;
  doc->undo.recording = 0;
}

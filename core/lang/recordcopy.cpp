#include "core/lang/recordcopy.h"

#include <cstring>

#include "core/lang/errorreport.h"
#include "core/lang/evaluate.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/model/doc.h"
#include "core/model/varname.h"
#include "core/ws/wsaccess.h"
#include "core/ws/wsvars.h"
#include "korvid/context.h"

namespace {

constexpr int kMemberTextMax = 7;

int32_t magnitude(int32_t key) { return key < 0 ? -key : key; }

bool wholedoc(const zvarname* name) { return name->count == 1 && magnitude(name->parts[0]) == kSpecialVarName; }

bool samename(const zvarname* a, const zvarname* b) {
  if (wholedoc(a) && wholedoc(b)) return true;
  return a->count == b->count && a->relative == b->relative &&
         std::memcmp(a->parts, b->parts, sizeof(int32_t) * static_cast<size_t>(a->count)) == 0;
}

// Parses a short text through the command text buffer, whose first bytes are
// put back afterwards.
bool parseshort(const char* text, int length, zvarname* name) {
  zwork_tag* w = gwork;
  char saved[kMemberTextMax + 1];
  const int16_t savedlen = w->cmdtextlen;
  std::memcpy(saved, w->cmdtext, sizeof saved);
  std::memcpy(w->cmdtext, text, static_cast<size_t>(length));
  w->cmdtextlen = static_cast<int16_t>(length);
  *name = zvarname{};
  parsevarpath(1, length, name);
  std::memcpy(w->cmdtext, saved, sizeof saved);
  w->cmdtextlen = savedlen;
  return msgok();
}

// The member text as a path: its first 7 characters up to the first below "!".
bool parsemember(const char* member, zvarname* name) {
  int n = 0;
  while (n < kMemberTextMax && member != nullptr && static_cast<unsigned char>(member[n]) >= '!') ++n;
  if (n == 0) {
    setmsg("UIDMIS");
    return false;
  }
  return parseshort(member, n, name);
}

// A terminated name, "#W." included, parsed through the command text buffer.
bool parsename(const char* text, zvarname* name) {
  const size_t length = text != nullptr ? std::strlen(text) : 0;
  if (length == 0 || length > static_cast<size_t>(kCmdTextSize)) {
    setmsg("UIDMIS");
    return false;
  }
  *name = zvarname{};
  if (length == 3 && text[0] == '#' && (text[1] == 'W' || text[1] == 'w') && text[2] == '.') {
    name->parts[0] = kSpecialVarName;
    name->count = 1;
    name->kind = VARKIND_RECORD;
    return true;
  }
  std::memcpy(gwork->cmdtext, text, length);
  gwork->cmdtextlen = static_cast<int16_t>(length);
  parsevarpath(1, static_cast<int>(length), name);
  return msgok();
}

// Walks the member path; the found entry's index and key.
bool findmember(zdoc_tag* doc, zvarnode* chain, const char* member, uint16_t* index, int32_t* key) {
  zvarname path;
  if (!parsemember(member, &path)) return false;
  if (chain == nullptr) {
    zvarnode* node = nullptr;
    int position = 0;
    lookupvar(doc, &path, 0, &node, &position, index);
    if (!msgok()) return false;
    if (*index == 0) {
      reportundefvar(&path, path.count);
      return false;
    }
    *key = path.parts[path.count - 1];
    return true;
  }
  zvarnode* current = chain;
  for (int c = 0; c < path.count; ++c) {
    zvarnode* node = nullptr;
    int position = 0;
    uint16_t found = 0;
    searchkeynode(path.parts[c], current, &node, &position, &found);
    if (found == 0) {
      reportundefkey(path.parts[c]);
      return false;
    }
    const int32_t stored = static_cast<int32_t>(node->keys[position - 1]);
    if (c == path.count - 1) {
      *index = found;
      *key = path.parts[c] < 0 ? -stored : stored;
      return true;
    }
    if (varnamekind(stored) != VARKIND_RECORD) {
      setmsg("UIVTYP");
      return false;
    }
    zvarslot* slot = varslotat(doc, found);
    current = slot != nullptr ? slot->members : nullptr;
  }
  return false;
}

// The chain slot of a record: the document chain for "#W.". A destination
// that is missing is created (define is the lookup's flag). Null (code set)
// on failure.
zvarnode** recordchain(zdoc_tag* doc, const zvarname* name, uint8_t define, bool destination = false) {
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return nullptr;
  }
  if (wholedoc(name)) {
    if ((doc->loaded & 0xff) == 0) {
      setmsg("UWSCUR");
      return nullptr;
    }
    return &doc->varlist;
  }
  if (name->kind != VARKIND_RECORD) {
    setmsg("UIVTYP");
    return nullptr;
  }
  zvarnode* node = nullptr;
  int position = 0;
  uint16_t index = 0;
  lookupvar(doc, name, define, &node, &position, &index);
  if (destination && index == 0 && msgis("UIVUND")) clearmsg();
  if (!msgok()) return nullptr;
  if (index == 0) {
    if (!destination) {
      reportundefvar(name, name->count);
      return nullptr;
    }
    definevariable(doc, name);
    if (!msgok()) return nullptr;
    lookupvar(doc, name, 0, &node, &position, &index);
    if (!msgok() || index == 0) return nullptr;
  }
  zvarslot* slot = varslotat(doc, index);
  if (slot == nullptr) {
    if (!allocvarslot(doc, index)) return nullptr;
    slot = varslotat(doc, index);
  }
  return &slot->members;
}

// The copy itself: source chain (already resolved) into the destination.
void copychain(zdoc_tag* sourcedoc, const zvarnode* source, zdoc_tag* destdoc, uint8_t define,
               const zvarname* dest) {
  if (wholedoc(dest)) {
    if ((destdoc->loaded & 0xff) == 0) {
      setmsg("UWSCUR");
      return;
    }
    // A source inside the destination's own chain would go with it: take it
    // out first.
    zvarnode* kept = nullptr;
    if (sourcedoc == destdoc) {
      kept = copyvarchain(sourcedoc, source, destdoc, 0);
      if (!msgok()) return;
      source = kept;
    }
    freevarlist(destdoc, 0, &destdoc->varlist);
    destdoc->docvarcount = kDefaultDocVarCount;
    zvarnode* copy = copyvarchain(sourcedoc, source, destdoc, 1);
    if (msgok()) destdoc->varlist = copy;
    if (kept != nullptr) freevarlist(destdoc, 0, &kept);
    notevarstorechange();
    return;
  }
  zvarnode* copy = copyvarchain(sourcedoc, source, destdoc, 0);
  if (!msgok()) return;
  zvarnode** target = recordchain(destdoc, dest, define, true);
  if (target == nullptr) {
    freevarlist(destdoc, 0, &copy);
    return;
  }
  freevarlist(destdoc, 0, target);
  *target = copy;
  notevarstorechange();
}

}  // namespace

// ---------------------------------------------------------------- members

void getrecfield(zdoc_tag* doc, zvarnode* chain, const char* member, zvarslot* value, int* type) {
  std::memset(value, 0, sizeof *value);
  *type = 0;
  uint16_t index = 0;
  int32_t key = 0;
  if (!findmember(doc, chain, member, &index, &key)) return;
  getslotvalue(doc, index, value);
  *type = varnamekind(key);
}

void getrecrealfield(zdoc_tag* doc, zvarnode* chain, const char* member, float* value) {
  *value = 0.0f;
  zvarslot raw{};
  int type = 0;
  getrecfield(doc, chain, member, &raw, &type);
  if (!msgok()) return;
  if (type != VARKIND_REAL) {
    setmsg("UIVTYP");
    return;
  }
  *value = raw.real;
}

void getrecintfield(zdoc_tag* doc, zvarnode* chain, const char* member, int16_t* value) {
  float v = 0.0f;
  getrecrealfield(doc, chain, member, &v);
  *value = static_cast<int16_t>(static_cast<int>(v + 0.5f));
}

void getrectextfield(zdoc_tag* doc, zvarnode* chain, const char* member, char* buffer, int* length,
                     int capacity) {
  *length = 0;
  uint16_t index = 0;
  int32_t key = 0;
  if (!findmember(doc, chain, member, &index, &key)) return;
  if (varnamekind(key) != VARKIND_TEXT) {
    setmsg("UIVTYP");
    return;
  }
  getslottextvalue(doc, index, buffer, length, capacity);
}

void getrecreffield(zdoc_tag* doc, zvarnode* chain, const char* member, zvarnode** out) {
  *out = nullptr;
  zvarslot raw{};
  int type = 0;
  getrecfield(doc, chain, member, &raw, &type);
  if (!msgok()) return;
  if (type != VARKIND_RECORD) {
    setmsg("UIVTYP");
    return;
  }
  *out = raw.members;
}

int readrectextfield(zdoc_tag* doc, zvarnode* chain, const char* member, char* buffer, int* length,
                     int capacity) {
  getrectextfield(doc, chain, member, buffer, length, capacity);
  if (msgok()) return 1;
  clearmsg();
  return 0;
}

int readrecrealfield(zdoc_tag* doc, zvarnode* chain, const char* member, float* value) {
  getrecrealfield(doc, chain, member, value);
  if (msgok()) return 1;
  clearmsg();
  return 0;
}

bool isrealfield(zdoc_tag* doc, zvarnode* chain, const char* member) {
  zvarslot raw{};
  int type = 0;
  getrecfield(doc, chain, member, &raw, &type);
  const bool real = msgok() && type == VARKIND_REAL;
  clearmsg();
  return real;
}

zvarnode* getrecref(zdoc_tag* doc, zvarnode* chain, const char* member) {
  if (member == nullptr || std::strlen(member) > static_cast<size_t>(kMemberTextMax)) return nullptr;
  zvarnode* out = nullptr;
  getrecreffield(doc, chain, member, &out);
  if (!msgok()) out = nullptr;
  clearmsg();
  return out;
}

namespace {

// The slot of a member for a store: found, or (the last component only)
// created in its chain; "UIVUND" for an empty chain.
uint16_t memberforstore(zdoc_tag* doc, zvarnode* chain, const char* member, int kind) {
  if (chain == nullptr) {
    setmsg("UIVUND");
    return 0;
  }
  zvarname path;
  if (!parsemember(member, &path)) return 0;
  if (varnamekind(path.parts[path.count - 1]) != kind) {
    setmsg("UIVTYP");
    return 0;
  }
  zvarnode* current = chain;
  zvarnode** holder = nullptr;
  for (int c = 0; c < path.count; ++c) {
    zvarnode* node = nullptr;
    int position = 0;
    uint16_t found = 0;
    searchkeynode(path.parts[c], current, &node, &position, &found);
    if (c == path.count - 1) {
      if (found != 0) return found;
      if (node == nullptr) {
        setmsg("UIVUND");
        return 0;
      }
      uint16_t index = 0;
      if (!allocvarindex(doc, &index) || !allocvarslot(doc, index)) return 0;
      // The first node of this chain is where the entry goes: the record's
      // slot when it is nested, else the caller's chain head.
      zvarnode* head = holder != nullptr ? *holder : chain;
      insertkeynode(path.parts[c], &head, node, position, index);
      if (holder != nullptr) *holder = head;
      return index;
    }
    if (found == 0) {
      reportundefkey(path.parts[c]);
      return 0;
    }
    zvarslot* slot = varslotat(doc, found);
    if (slot == nullptr) {
      setmsg("UIVUND");
      return 0;
    }
    holder = &slot->members;
    current = slot->members;
  }
  return 0;
}

}  // namespace

void setrecfield(zdoc_tag* doc, zvarnode* chain, const char* member, float value) {
  const uint16_t index = memberforstore(doc, chain, member, VARKIND_REAL);
  if (index != 0) setslotreal(doc, index, value);
}

void setrectextfield(zdoc_tag* doc, zvarnode* chain, const char* member, const char* text, int length) {
  const uint16_t index = memberforstore(doc, chain, member, VARKIND_TEXT);
  if (index != 0) setslottext(doc, index, text, length);
}

void setmemberslot(zdoc_tag* doc, zvarnode* chain, const char* member, zvarslot raw) {
  uint16_t index = 0;
  int32_t key = 0;
  if (!findmember(doc, chain, member, &index, &key)) return;
  zvarslot* slot = varslotat(doc, index);
  if (slot == nullptr) {
    if (!allocvarslot(doc, index)) return;
    slot = varslotat(doc, index);
  }
  *slot = raw;
}

void definememberkey(zdoc_tag* doc, zvarnode** chain, int32_t key, uint16_t* index) {
  *index = 0;
  zvarnode* node = nullptr;
  int position = 0;
  uint16_t found = 0;
  searchkeynode(key, *chain, &node, &position, &found);
  if (found != 0) {
    setmsg("UIVDEF");
    return;
  }
  if (!allocvarindex(doc, index) || !allocvarslot(doc, *index)) return;
  insertkeynode(key, chain, node, position, *index);
}

void definememberbyname(zdoc_tag* doc, const zvarname* record, const char* member, zvarname* out) {
  char text[kMemberTextMax];
  int n = 0;
  for (int i = 0; member != nullptr && member[i] != '\0' && n < kMemberTextMax; ++i)
    if (member[i] != ' ') text[n++] = member[i];
  zvarname tail;
  *out = *record;
  if (n == 0 || !parseshort(text, n, &tail)) {
    if (msgok()) setmsg("UIDMIS");
    return;
  }
  if (record->count + tail.count > kMaxVarPathParts) {
    setmsg("UIVLNG");
    return;
  }
  for (int i = 0; i < tail.count; ++i) out->parts[out->count + i] = tail.parts[i];
  out->count = static_cast<int16_t>(record->count + tail.count);
  out->kind = tail.kind;
  definevariable(doc, out);
  if (msgis("UIVDEF")) clearmsg();
}

// ---------------------------------------------------------------- records

void getrecvar(zdoc_tag* doc, const zvarname* name, zvarnode** chain) {
  *chain = nullptr;
  zvarnode** slot = recordchain(doc, name, 0);
  if (slot != nullptr) *chain = *slot;
}

void getvarraw(zdoc_tag* doc, const zvarname* name, zvarslot* value) {
  std::memset(value, 0, sizeof *value);
  zvarnode* node = nullptr;
  int position = 0;
  uint16_t index = 0;
  lookupvar(doc, name, 0, &node, &position, &index);
  if (!msgok()) return;
  if (index == 0) {
    reportundefvar(name, name->count);
    return;
  }
  getslotvalue(doc, index, value);
}

void clearrecvar(zdoc_tag* doc, const zvarname* name) {
  zvarnode** slot = recordchain(doc, name, 0);
  if (slot != nullptr) freevarlist(doc, 0, slot);
}

zvarnode* copyvarchain(zdoc_tag* source, const zvarnode* chain, zdoc_tag* dest, uint8_t toplevel) {
  zvarnode* head = nullptr;
  zvarnode* tail = nullptr;
  for (const zvarnode* node = chain; node != nullptr; node = node->next) {
    for (int i = 0; i < node->count; ++i) {
      const int32_t key = static_cast<int32_t>(node->keys[i]);
      uint16_t index = 0;
      if (toplevel != 0) {
        if (dest->docvarcount >= kLastDocVarIndex) setmsg("UIVNUM");
        else index = static_cast<uint16_t>(++dest->docvarcount);
      } else {
        allocvarindex(dest, &index);
      }
      if (msgok()) allocvarslot(dest, index);
      if (!msgok()) {
        freevarlist(dest, 0, &head);
        return nullptr;
      }
      appendkeynode(key, &head, &tail, index);
      const zvarslot* from = varslotat(source, node->slots[i]);
      zvarslot* to = varslotat(dest, index);
      if (from == nullptr) continue;  // a slot never filled stays cleared
      switch (varnamekind(key)) {
        case VARKIND_TEXT:
          to->text = from->text != nullptr ? copylongstr(from->text) : nullptr;
          break;
        case VARKIND_RECORD:
          to->members = copyvarchain(source, from->members, dest, 0);
          break;
        default:
          to->real = from->real;
          break;
      }
      if (!msgok()) {
        freevarlist(dest, 0, &head);
        return nullptr;
      }
    }
  }
  notevarstorechange();
  return head;
}

zvarnode* copyvarchaintodoc(zdoc_tag* source, zdoc_tag* dest, const zvarnode* chain) {
  return copyvarchain(source, chain, dest, 0);
}

void copyrecord(zdoc_tag* doc, const zvarname* source, uint8_t define, const zvarname* dest) {
  copyrecordtodoc(doc, doc, source, define, dest);
}

void copyrecordtodoc(zdoc_tag* sourcedoc, zdoc_tag* destdoc, const zvarname* source, uint8_t define,
                     const zvarname* dest) {
  if (!msgok()) return;
  zvarnode** from = recordchain(sourcedoc, source, 0);
  if (from == nullptr) return;
  if (sourcedoc == destdoc && samename(source, dest)) return;
  if (destdoc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  copychain(sourcedoc, *from, destdoc, define, dest);
}

int copyrecvar(zdoc_tag* doc, const char* from, const char* to) { return icopyirecvar2doc_impl(doc, doc, from, to); }

int icopyirecvar2doc_impl(zdoc_tag* sourcedoc, zdoc_tag* destdoc, const char* from, const char* to) {
  if (sourcedoc == nullptr || destdoc == nullptr) return 0;
  zvarname source;
  zvarname dest;
  if (parsename(from, &source) && parsename(to, &dest)) copyrecordtodoc(sourcedoc, destdoc, &source, 1, &dest);
  if (msgok()) return 1;
  clearmsg();
  return 0;
}

zdoc_tag* readwsvarrecords(const char* file) {
  zwsstate* st = openwsfile(file, true, nullptr, nullptr, false);
  if (st == nullptr || !msgok()) {
    if (st != nullptr) closewsfile(&st);
    if (msgok()) setmsg("UFANEX");
    return nullptr;
  }
  auto* doc = new zdoc_tag;
  initdoc(doc);
  doc->loaded = 1;
  if (openwsdesign(st, nullptr) != 0 && msgok()) readwsvars(doc, st, nullptr);
  else if (msgok()) setmsg("UIFWSP");
  const bool ok = msgok();
  closewsfile(&st);
  if (ok && msgok()) return doc;
  if (ok) {
    // The close failed: keep its code.
  } else if (msgok()) {
    setmsg("UIFWSP");
  }
  freedoc(doc);
  delete doc;
  return nullptr;
}

void copywsrecord(zdoc_tag* doc, const char* file, const zvarname* source, uint8_t define, const zvarname* dest) {
  if (!msgok()) return;
  zdoc_tag* filedoc = readwsvarrecords(file);
  if (filedoc == nullptr) return;
  copyrecordtodoc(filedoc, doc, source, define, dest);
  freedoc(filedoc);
  delete filedoc;
}

int icopyiwsrecvar_impl(zdoc_tag* doc, const char* file, const char* from, const char* to) {
  if (doc == nullptr || file == nullptr) return 2;
  zvarname source;
  zvarname dest;
  if (parsename(from, &source) && parsename(to, &dest)) copywsrecord(doc, file, &source, 1, &dest);
  int result = 1;
  if (msgis("UIVUND")) result = 3;
  else if (!msgok()) result = 2;
  clearmsg();
  return result;
}

int loadfilevar(zdoc_tag* doc, const char* file, const char* from, const char* to) {
  return icopyiwsrecvar_impl(doc, file, from, to);
}

// ---------------------------------------------------------------- interpreter

int currecofvar(zdoc_tag* doc, const zvarname* name) {
  if (doc == nullptr || !name->relative) return 0;
  int level = gwork->execlevel;
  if (level < 0) level = 0;
  if (level >= kExecLevels) level = kExecLevels - 1;
  const zvarlevel& lv = gwork->varlevels[level];
  const int records = lv.currecount > kCurrentRecords ? kCurrentRecords : lv.currecount;
  for (int r = 0; r < records; ++r) {
    zvarslot* slot = varslotat(doc, lv.currecs[r].index);
    zvarnode* node = nullptr;
    int position = 0;
    uint16_t found = 0;
    searchkeynode(name->parts[0], slot != nullptr ? slot->members : nullptr, &node, &position, &found);
    if (found != 0) return r + 1;
  }
  return 0;
}

void definecmdvars(zdoc_tag* doc) {
  const zparsedcmd& pc = gwork->parsedcmd;
  for (int i = 0; i < pc.varnamecount && i < kMaxCmdVarNames && msgok(); ++i) {
    const zvarname& name = pc.varnames[i];
    // Document variables only: an "&" name is defined by the store that
    // follows, at the level the store looks at.
    if (name.count != 1 || name.relative || name.parts[0] >= 0 || wholedoc(&name)) continue;
    zvarnode* node = nullptr;
    int position = 0;
    uint16_t index = 0;
    lookupvar(doc, &name, 1, &node, &position, &index);
    if (msgok() && index == 0) definevariable(doc, &name);
    if (msgis("UIVUND") || msgis("UIVDEF")) clearmsg();
  }
}

void runrecordcopy(bool dset) {
  zwork_tag* w = gwork;
  zparsedcmd& pc = w->parsedcmd;
  if (pc.varnamecount < 2) {
    setmsg("UIDMIS");
    return;
  }
  const zvarname dest = pc.varnames[pc.varnamecount - 2];
  const zvarname source = pc.varnames[pc.varnamecount - 1];
  pc.varnamecount = static_cast<int16_t>(pc.varnamecount - 2);
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  const uint8_t define = dset ? 1 : 0;
  if (pc.filevarname[0] == '\0') {
    copyrecord(doc, &source, define, &dest);
  } else if (zdoc_tag* open = dset ? nullptr : igetdocdata1_impl(doc, pc.filevarname)) {
    copyrecordtodoc(open, doc, &source, define, &dest);
  } else {
    copywsrecord(doc, pc.filevarname, &source, define, &dest);
    if (msgis("UIFWSP")) {
      // Not a workspace: a text variable file.
      clearmsg();
      bool owned = false;
      zdoc_tag* textdoc = filevariablesdoc(pc.filevarname, false, &owned);
      if (textdoc != nullptr) {
        copyrecordtodoc(textdoc, doc, &source, define, &dest);
        if (owned) {
          freedoc(textdoc);
          delete textdoc;
        }
      }
      if (!msgok() && !msgis("UIVUND")) setmsg("UIFWSP");
    }
  }
  if (msgok() && isvartraced(&dest)) {
    char target[64];
    char from[64];
    int last = 0;
    formatvarname(&dest, 1, &last, target);
    target[last] = '\0';
    formatvarname(&source, 1, &last, from);
    from[last] = '\0';
    tracerecordassign(target, from, dset ? 1 : 0);
  }
}

void storefilevar(const zvarname* name, bool define) {
  zparsedcmd& pc = gwork->parsedcmd;
  zdoc_tag* doc = getcurdoc();
  zdoc_tag* open = doc != nullptr ? igetdocdata1_impl(doc, pc.filevarname) : nullptr;
  if (open == nullptr) {
    // Files on disk are not written by an assignment.
    setmsg("UIFWRT");
    return;
  }
  if (name->kind == VARKIND_TEXT) {
    static char buffer[kVarTextSize + 1];
    int length = 0;
    const char* text = pc.textcount > 0 ? cmdtextslot(pc.textcount, &length) : nullptr;
    if (text == nullptr) {
      setmsg("UIDMIS");
      return;
    }
    if (length > kVarTextSize - 1) {
      setmsg("UITBUF");
      return;
    }
    std::memcpy(buffer, text, static_cast<size_t>(length));
    popcmdtext();
    settextvar(open, name, define ? 1 : 0, buffer, length);
  } else if (name->kind == VARKIND_REAL) {
    if (pc.valuecount < 1) {
      setmsg("UIDMIS");
      return;
    }
    const float v = pc.values[pc.valuecount];
    popcmdvalue();
    setrealvar(open, name, define ? 1 : 0, v);
  } else {
    setmsg("UIVTYP");
  }
}

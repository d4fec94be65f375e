// Variable store: slots, index ranges, lookup, definition, deletion and the
// value setters and getters over name records and command text.
#include "core/lang/varstore.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/vocab.h"

namespace {

// Where the last component of a path is, or would be inserted.
struct zvarplace {
  // The address of the chain's head pointer rather than the head itself, since inserting before
  // the first node or removing it changes the head.
  zvarnode** head = nullptr;  // its chain (null when there is none to insert into)
  zvarnode* node = nullptr;
  // Counted from 1 within the node. When the key is missing, this is where it has to be inserted
  // to keep the node sorted.
  int position = 1;
  // 0 means not found; slot indices start at 1.
  uint16_t index = 0;
  int level = -1;             // an "&" first component: the level of its chain
};

// The execution level forced into 0..kExecLevels - 1, so that the result can be used to index
// varlevels directly.
int curlevel() {
  int level = gwork->execlevel;
  if (level < 0) level = 0;
  if (level >= kExecLevels) level = kExecLevels - 1;
  return level;
}

zvarlevel& levelvars(int level) { return gwork->varlevels[level]; }

// The free list borrows the key node type: its slots hold member indices free for reuse, and its
// keys are not used.
zvarnode* freelist(zdoc_tag* doc) { return static_cast<zvarnode*>(doc->freeindexlist); }

// The member chain slot of a record's index (null when it has no slot).
zvarnode** memberchain(zdoc_tag* doc, uint16_t index) {
  if (doc == nullptr) return nullptr;
  zvarslot* slot = varslotat(doc, index);
  return slot != nullptr ? &slot->members : nullptr;
}

// A null head is searched like an empty chain, which gives index 0, position 1 and no node.
void searchin(zvarnode** head, int32_t key, zvarplace* p) {
  p->head = head;
  searchkeynode(key, head != nullptr ? *head : nullptr, &p->node, &p->position, &p->index);
}

// Needs a count of at least 1, since a count of 0 would read in front of parts. The setters and
// getters on name records call validname first for this reason.
int32_t lastkey(const zvarname* name) { return name->parts[name->count - 1]; }
int32_t lastkind(const zvarname* name) { return varnamekind(lastkey(name)); }

bool validname(const zvarname* name) {
  if (name->count < 1 || name->count > kMaxVarPathParts) {
    setmsg("UIDMIS");
    return false;
  }
  return true;
}

// Resolves a path; see lookupvar.
void findvar(zdoc_tag* doc, const zvarname* name, uint8_t define, zvarplace* p) {
  *p = zvarplace{};
  if (!validname(name)) return;
  const int n = name->count;
  const int32_t first = name->parts[0];
  // For a path of one component a missing variable is no error while defining. The place then
  // tells the caller where to insert it.
  const bool defineone = define != 0 && n == 1;
  if (name->relative) {
    zvarlevel& lv = levelvars(curlevel());
    if (lv.currecount <= 0) {
      reportundefvar(name, 1);
      setmsg("NOCREC");
      return;
    }
    // A lookup tries up to kCurrentRecords current records in turn, while a definition looks at
    // the first one only, so a new member is not mistaken for one of an outer record.
    const int records = define != 0 ? 1 : (lv.currecount > kCurrentRecords ? kCurrentRecords : lv.currecount);
    for (int r = 0; r < records; ++r) {
      zvarplace found;
      searchin(memberchain(doc, lv.currecs[r].index), first, &found);
      // The place in the first record is kept even without a match, as it is the insertion point
      // when a member is being defined.
      if (r == 0 || found.index != 0) *p = found;
      if (found.index != 0) break;
    }
    if (p->index == 0 && !defineone) {
      reportundefvar(name, 1);
      return;
    }
  } else if (first < 0) {
    searchin(doc != nullptr ? &doc->varlist : nullptr, first, p);
    if (p->index == 0) {
      // A place for a new document variable is offered only when there is a document whose loaded
      // flag has a nonzero low byte; otherwise the name is reported as undefined.
      if (!defineone || doc == nullptr || (doc->loaded & 0xff) == 0) {
        reportundefvar(name, 1);
        return;
      }
    }
  } else {
    // Looks from the current level down to level 0 and stops at the first match, so an inner
    // variable hides an outer one of the same key.
    const int top = curlevel();
    int low = 0;
    if (defineone) {
      low = gwork->vardeffloor;
      if (low < 0) low = 0;
      // Keeps the floor from passing the current level, so that at least the current level is
      // searched.
      if (low > top) low = top;
    }
    for (int level = top; level >= low; --level) {
      searchin(&levelvars(level).chain, first, p);
      p->level = level;
      if (p->index != 0) break;
    }
    if (p->index == 0) {
      if (!defineone) {
        reportundefvar(name, 1);
        return;
      }
      // The insertion point is at the current level: a name defined below
      // the floor is shadowed by the new one.
      searchin(&levelvars(top).chain, first, p);
      p->level = top;
    }
  }
  for (int c = 1; c < n; ++c) {
    if (p->index == 0) return;
    searchin(memberchain(doc, p->index), name->parts[c], p);
    // Only the last component may be missing, and only while defining. Anything missing earlier is
    // reported with its own component number, c + 1.
    if (p->index == 0 && !(c == n - 1 && define != 0)) {
      reportundefvar(name, c + 1);
      return;
    }
  }
}

// As a definition of the parent: one component is looked up with define
// set, several through the parent and then the last key in its members.
void findforchange(zdoc_tag* doc, const zvarname* name, zvarplace* p) {
  *p = zvarplace{};
  if (!validname(name)) return;
  if (name->count == 1) {
    findvar(doc, name, 1, p);
    return;
  }
  // For a path of three components the parent is the first two, looked up as a record; the third
  // key is then searched among its members.
  zvarname parent = *name;
  parent.count = static_cast<int16_t>(name->count - 1);
  parent.kind = VARKIND_RECORD;
  zvarplace up;
  // The parent is looked up without define, so it must already exist. The definition floor does
  // not apply to it either: a record of any lower level can be given new members.
  findvar(doc, &parent, 0, &up);
  if (!msgok()) return;
  if (up.index == 0) {
    reportundefvar(name, name->count - 1);
    return;
  }
  // A missing last key is not reported here. Index 0 means a free place to definevariable and an
  // unknown name to deletevariable.
  searchin(memberchain(doc, up.index), lastkey(name), p);
}

// The key's kind tells how to read the slot: a text pointer, a member chain or a plain real. For a
// record this recurses through freevarlist, so nested records are released as well.
void freevalue(zdoc_tag* doc, uint32_t key, uint16_t index) {
  zvarslot* slot = varslotat(doc, index);
  if (slot == nullptr) return;
  switch (varnamekind(static_cast<int32_t>(key))) {
    case VARKIND_TEXT:
      freelongstr(&slot->text);
      break;
    case VARKIND_RECORD:
      freevarlist(doc, 0, &slot->members);
      break;
    default:
      break;
  }
  // Clearing comes last, after the pointers have been used, and leaves the slot without a stale
  // pointer that a later use of the index could free again.
  std::memset(slot, 0, sizeof *slot);
}

// Renumbers the entry of chain that holds the counter's index to the freed
// one and moves its value along, so the range stays dense. When no entry of
// the chain holds the counter's index, the freed index stays unused rather
// than letting a later definition share a slot with a live variable.
void compacttopvars(zdoc_tag* doc, zvarnode* chain, int16_t* counter, uint16_t freed) {
  // With the counter at 3,300 and index 3,280 freed, the entry that holds 3,300 is given 3,280,
  // its value moves there and the counter becomes 3,299. The deleted key must already be out of
  // the chain.
  notevarstorechange();
  const uint16_t top = static_cast<uint16_t>(*counter);
  if (freed == top) {
    --*counter;
    return;
  }
  for (zvarnode* node = chain; node != nullptr; node = node->next) {
    for (int i = 0; i < node->count; ++i) {
      if (node->slots[i] != top) continue;
      // Only the slot number changes. Keys and their order stay as they are, so neither the
      // sorting nor a chain directory is affected.
      node->slots[i] = freed;
      zvarslot* from = varslotat(doc, top);
      zvarslot* to = varslotat(doc, freed);
      if (to != nullptr) {
        if (from != nullptr) {
          *to = *from;
        } else {
          std::memset(to, 0, sizeof *to);
        }
      }
      // The struct copy duplicated any text or member pointer. Clearing the source leaves one slot
      // as its owner.
      if (from != nullptr) std::memset(from, 0, sizeof *from);
      // Current records refer to records by index: follow the move.
      for (zvarlevel& lv : gwork->varlevels)
        for (zcurrecord& rec : lv.currecs)
          if (rec.index == top) rec.index = freed;
      --*counter;
      return;
    }
  }
}

// Copies a terminated name into the command text buffer and parses it.
bool parsename(const char* text, zvarname* name) {
  // Parsing works on gwork->cmdtext, so every function that takes a name as text overwrites the
  // command text and its length.
  if (text == nullptr) {
    setmsg("UIDMIS");
    return false;
  }
  const size_t length = std::strlen(text);
  if (length > static_cast<size_t>(kCmdTextSize)) {
    setmsg("UIVLNG");
    return false;
  }
  std::memcpy(gwork->cmdtext, text, length);
  gwork->cmdtextlen = static_cast<int16_t>(length);
  std::memset(name, 0, sizeof *name);
  if (length == 0) {
    setmsgat("UIDMIS", 1);
    return false;
  }
  parsevarpath(1, static_cast<int>(length), name);
  // Also false when a message was already pending before the call, even if the name itself parses.
  return msgok();
}

// True (and the slot) when the record/real/text variable is found.
zvarslot* findslot(zdoc_tag* doc, const zvarname* name) {
  zvarplace p;
  findvar(doc, name, 0, &p);
  if (!msgok() || p.index == 0) return nullptr;
  return varslotat(doc, p.index);
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. Values outside the int range are held
// at its limits, since converting them directly would be undefined.
int roundhalfaway(float value) {
  double v = value;
  double r = v >= 0 ? std::floor(v + 0.5) : -std::floor(-v + 0.5);
  if (r > 2147483647.0) return 2147483647;
  if (r < -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(r);
}

// Names resolved to slot indices while gvarstoregen stays. A document key
// (negative) resolves the same at every level; an "&" key is searched from
// the current level down, so the level is part of its entry.
struct zresolved {
  const zdoc_tag* doc = nullptr;
  int32_t key = 0;
  // -1 for a document key, otherwise the execution level at which the name was resolved.
  int16_t level = -1;
  uint16_t index = 0;
  // The value of gvarstoregen when the entry was filled. The entry is ignored once the two differ.
  uint32_t gen = 0;
  int32_t kind = 0;
};
constexpr int kResolvedSlots = 256;
// Each key and level maps to a single entry, and a later name that maps to the same one overwrites
// it. A collision costs a new search but cannot give a wrong slot, because all the fields are
// compared.
zresolved gresolved[kResolvedSlots];

// The slot of the variable of one plain key of the given kind, as findvar
// finds it without defining; null when it is missing or of another kind.
zvarslot* resolvedslot(zdoc_tag* doc, int32_t key, int32_t kind) {
  if (doc == nullptr || key == 0) return nullptr;
  const int16_t level = key < 0 ? static_cast<int16_t>(-1) : static_cast<int16_t>(curlevel());
  const uint32_t h = static_cast<uint32_t>(key) * 2654435761u;
  // The top byte of the hash is 0..255, and combining it with the low byte of the level keeps it
  // in that range, so it fits the 256 entries.
  zresolved& r = gresolved[(h >> 24) ^ (static_cast<uint32_t>(level) & 0xff)];
  uint16_t index = 0;
  if (r.gen == gvarstoregen && r.doc == doc && r.key == key && r.level == level && r.kind == kind && r.gen != 0) {
    index = r.index;
  } else {
    if (varnamekind(key) != kind) return nullptr;
    zvarnode* node = nullptr;
    int position = 0;
    if (key < 0) {
      searchkeynode(key, doc->varlist, &node, &position, &index);
    } else {
      // Goes down to level 0 without regard to the definition floor, as findvar does when it is
      // not defining.
      for (int l = level; l >= 0 && index == 0; --l) searchkeynode(key, levelvars(l).chain, &node, &position, &index);
    }
    // Misses are not stored, so a missing name is searched again on each call.
    if (index == 0) return nullptr;
    if (gvarstoregen == 0) ++gvarstoregen;  // 0 marks an empty entry
    r = zresolved{doc, key, level, index, gvarstoregen, kind};
  }
  // The entry keeps an index, not a pointer, so the block pointer is read afresh from the document
  // each time.
  zvarslot* block = doc->varblocks[index / kVarBlockSlots];
  return block != nullptr ? &block[index % kVarBlockSlots] : nullptr;
}

zvarslot* resolvedreal(zdoc_tag* doc, int32_t key) { return resolvedslot(doc, key, VARKIND_REAL); }

}  // namespace

// Starts at 1 because a generation of 0 marks an empty cache entry or reference.
uint32_t gvarstoregen = 1;

// False means that the caller has to take another way: no message is set, whether the variable is
// missing or of another kind.
bool fastgetreal(zdoc_tag* doc, int32_t key, float* value) {
  zvarslot* slot = resolvedreal(doc, key);
  if (slot == nullptr) return false;
  *value = slot->real;
  return true;
}

// Fills a reference that holds the slot's address along with the generation, document and level it
// was resolved for. It is only good while all three still match.
zvarslot* resolveslotref(zslotref* ref, zdoc_tag* doc, int32_t key, int32_t kind) {
  zvarslot* slot = resolvedslot(doc, key, kind);
  if (slot == nullptr) {
    // Generation 0 marks the reference as empty, so an earlier address left in it is not taken as
    // current.
    ref->gen = 0;
    return nullptr;
  }
  *ref = zslotref{gvarstoregen, doc, key < 0 ? static_cast<int16_t>(-1) : static_cast<int16_t>(curlevel()), slot};
  return slot;
}

zvarslot* fasttextslot(zdoc_tag* doc, int32_t key) { return resolvedslot(doc, key, VARKIND_TEXT); }

// Writes to an existing real only. It does not define a missing variable; it returns false and
// leaves the store unchanged.
bool fastsetreal(zdoc_tag* doc, int32_t key, float value) {
  zvarslot* slot = resolvedreal(doc, key);
  if (slot == nullptr) return false;
  slot->real = value;
  return true;
}

// ---------------------------------------------------------------- slots and indices

zvarslot* varslotat(zdoc_tag* doc, uint16_t index) {
  // Index 0 stands for no variable throughout the store. The result is also null for an index in
  // range whose block has not been allocated yet.
  if (doc == nullptr || index == 0 || index >= kVarSlotEnd) return nullptr;
  zvarslot* block = doc->varblocks[index / kVarBlockSlots];
  return block != nullptr ? &block[index % kVarBlockSlots] : nullptr;
}

bool allocvarslot(zdoc_tag* doc, uint16_t index) {
  if (index == 0 || index >= kVarSlotEnd) {
    setmsg("UIVNUM");
    return false;
  }
  // A reference to the document's own pointer, so the new block is stored there directly. Blocks
  // come from calloc and must be released with std::free, as freedocvars does.
  zvarslot*& block = doc->varblocks[index / kVarBlockSlots];
  if (block == nullptr) {
    block = static_cast<zvarslot*>(std::calloc(kVarBlockSlots, sizeof(zvarslot)));
    if (block == nullptr) {
      setmsg("UIVNUM");
      return false;
    }
  }
  // Clears the slot without releasing what it held, so the caller must pass an index that is new
  // or whose value has been freed.
  std::memset(&block[index % kVarBlockSlots], 0, sizeof(zvarslot));
  return true;
}

// Takes the most recently released member index first and raises the member counter only when the
// free list has none.
bool allocvarindex(zdoc_tag* doc, uint16_t* index) {
  zvarnode* head = freelist(doc);
  if (head != nullptr && head->count > 0) {
    *index = head->slots[head->count - 1];
    --head->count;
    // An emptied node is unlinked at once, so the next call finds either a node with entries or no
    // list at all.
    if (head->count == 0) {
      doc->freeindexlist = head->next;
      delete head;
    }
    return true;
  }
  // Added in unsigned, because in 16 bits 65,535 + 1 would wrap to 0 and pass the limit test.
  const unsigned next = static_cast<unsigned>(doc->membervarcount) + 1;
  if (next >= static_cast<unsigned>(kMemberVarLimit)) {
    setmsg("UIVNUM");
    return false;
  }
  doc->membervarcount = static_cast<uint16_t>(next);
  *index = static_cast<uint16_t>(next);
  return true;
}

// The value must have been freed before this call: the index can be handed out again by the very
// next allocvarindex.
void releasevarindex(zdoc_tag* doc, uint16_t index) {
  notevarstorechange();
  zvarnode* head = freelist(doc);
  // A full node is left as it is and a new one goes in front, so only the first node of the list
  // ever has room.
  if (head == nullptr || head->count >= kVarNodeKeys) {
    auto* node = new zvarnode{};
    node->next = head;
    doc->freeindexlist = node;
    head = node;
  }
  head->slots[head->count++] = index;
}

void geticodevarindex(int n, uint16_t* index) {
  *index = 0;
  // n counts from 1. Anything outside the table gives index 0, which the slot functions treat as
  // no variable.
  if (n < 1 || n > kIcodeVarBlocks * kIcodeVarBlockSize) return;
  *index = levelvars(curlevel()).icodevars[n - 1];
}

// Copies the slot as it is, so a text or member pointer in the copy still belongs to the store and
// must not be freed by the caller. An index without a slot gives all zeros.
void getslotvalue(zdoc_tag* doc, uint16_t index, zvarslot* value) {
  zvarslot* slot = varslotat(doc, index);
  if (slot != nullptr) {
    *value = *slot;
  } else {
    std::memset(value, 0, sizeof *value);
  }
}

void getslottextvalue(zdoc_tag* doc, uint16_t index, char* buffer, int* length, int capacity) {
  *length = 0;
  zvarslot* slot = varslotat(doc, index);
  if (slot == nullptr || slot->text == nullptr) return;
  const int n = longstrlen(slot->text);
  // A text that does not fit is refused as a whole instead of being cut short: the length stays 0
  // and the message is set.
  if (n > capacity) {
    setmsg("UITBUF");
    return;
  }
  int16_t got = 0;
  igettextstr_impl(slot->text, buffer, &got);
  *length = got;
}

void setslotreal(zdoc_tag* doc, uint16_t index, float value) {
  zvarslot* slot = varslotat(doc, index);
  // No slot means that the index is out of range, which allocvarslot reports, or that its block
  // does not exist yet, in which case it is made here.
  if (slot == nullptr) {
    if (!allocvarslot(doc, index)) return;
    slot = varslotat(doc, index);
  }
  slot->real = value;
}

void setslottext(zdoc_tag* doc, uint16_t index, const char* text, int length) {
  zvarslot* slot = varslotat(doc, index);
  if (slot == nullptr) {
    if (!allocvarslot(doc, index)) return;
    slot = varslotat(doc, index);
  }
  setlongstr(&slot->text, text, length);
}

// ---------------------------------------------------------------- name records

void lookupvar(zdoc_tag* doc, const zvarname* name, uint8_t define, zvarnode** node, int* position,
               uint16_t* index) {
  // When the index comes back as 0 without a message, node and position are the insertion place.
  // They hold only until the chain is next changed.
  zvarplace p;
  findvar(doc, name, define, &p);
  *node = p.node;
  *position = p.position;
  *index = p.index;
}

void reportundefvar(const zvarname* name, int n) {
  zvarname part = *name;
  if (n < 1) n = 1;
  // Limits n to the path, so the text ends at the component that could not be found: with n = 2 of
  // 3, the first two are named.
  if (n > part.count) n = part.count;
  part.count = static_cast<int16_t>(n);
  static const char kPrefix[] = "Variable ";
  const int prefix = static_cast<int>(sizeof kPrefix - 1);
  std::memcpy(gwork->cmdtext, kPrefix, prefix);
  int last = prefix;
  formatvarname(&part, prefix + 1, &last, gwork->cmdtext);
  gwork->cmdtextlen = static_cast<int16_t>(last);
  // An earlier message is kept, but the command text has been replaced by the name in either case.
  if (msgok()) setmsg("UIVUND");
  gwork->undefinedvar = name->parts[n - 1];
}

void reportundefkey(int32_t key) {
  static const char kPrefix[] = "Variable ";
  const int prefix = static_cast<int>(sizeof kPrefix - 1);
  std::memcpy(gwork->cmdtext, kPrefix, prefix);
  int last = prefix;
  iunpackvname_impl(key, prefix + 1, &last, gwork->cmdtext);
  gwork->cmdtextlen = static_cast<int16_t>(last);
  if (msgok()) setmsg("UIVUND");
  gwork->undefinedvar = key;
}

// The index comes from one of three ranges: members and relative names from the member range,
// document keys from the top-level range, and "&" keys from the level range. Cleanup later tells
// by the index alone which range a variable belongs to.
void definevariable(zdoc_tag* doc, const zvarname* name) {
  notevarstorechange();
  zvarplace p;
  findforchange(doc, name, &p);
  if (!msgok()) return;
  if (p.index != 0) {
    // Called here for its text, which names the variable. The next line then sets the code that
    // definevarbyname tests for.
    reportundefvar(name, name->count);
    setmsg("UIVDEF");
    return;
  }
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  uint16_t index = 0;
  zvarnode** head = p.head;
  if (name->count > 1 || name->relative) {
    if (head == nullptr) {
      reportundefvar(name, name->count > 1 ? name->count - 1 : 1);
      return;
    }
    if (!allocvarindex(doc, &index)) return;
  } else if (name->parts[0] < 0) {
    // The top-level range ends at 4,544; the next index belongs to members.
    if (doc->docvarcount >= kLastDocVarIndex) {
      setmsg("UIVNUM");
      return;
    }
    index = static_cast<uint16_t>(doc->docvarcount + 1);
    doc->docvarcount = static_cast<int16_t>(index);
    head = &doc->varlist;
  } else {
    // The level range ends at 3,264; the next index is a top-level one.
    if (doc->levelvarcount >= kLastLevelVarIndex) {
      setmsg("UIVNUM");
      return;
    }
    index = static_cast<uint16_t>(doc->levelvarcount + 1);
    doc->levelvarcount = static_cast<int16_t>(index);
    head = &levelvars(curlevel()).chain;
  }
  // The slot is prepared before the key is inserted, so a failed allocation leaves no key in the
  // chain that points to a missing slot.
  if (!allocvarslot(doc, index)) return;
  // The place found at the start is still valid, since nothing in between has changed the chain.
  insertkeynode(lastkey(name), head, p.node, p.position, index);
}

void deletevariable(zdoc_tag* doc, const zvarname* name) {
  notevarstorechange();
  zvarplace p;
  findforchange(doc, name, &p);
  if (!msgok()) return;
  if (p.index == 0 || p.head == nullptr) {
    reportundefvar(name, name->count);
    return;
  }
  const uint16_t index = p.index;
  // The value goes first, because freevalue needs the key to know the kind, and removekeynode
  // shifts the keys or drops the node.
  freevalue(doc, p.node->keys[p.position - 1], index);
  removekeynode(p.head, p.position, p.node);
  if (name->count > 1 || name->relative) {
    // Member indices need not stay dense: they go to the free list, while the two ranges below are
    // closed up by moving their last variable into the gap.
    releasevarindex(doc, index);
  } else if (name->parts[0] < 0) {
    compacttopvars(doc, doc->varlist, &doc->docvarcount, index);
  } else if (p.level == curlevel()) {
    compacttopvars(doc, levelvars(p.level).chain, &doc->levelvarcount, index);
  }
  // An "&" variable of a lower level leaves its index unused until that
  // level ends and the counter goes back: moving a variable of the current
  // level below the current level's saved counter would outlive it.
}

void setrealvar(zdoc_tag* doc, const zvarname* name, uint8_t define, float value) {
  if (!validname(name)) return;
  if (lastkind(name) != VARKIND_REAL) {
    // A real in a text or record slot would later be freed as a pointer.
    setmsg("UIVTYP");
    return;
  }
  zvarplace p;
  findvar(doc, name, define, &p);
  if (!msgok()) return;
  // Reached only with define set, since findvar reports a missing variable otherwise. The second
  // lookup is needed because definevariable does not hand back the new index.
  if (p.index == 0) {
    definevariable(doc, name);
    if (!msgok()) return;
    findvar(doc, name, define, &p);
    if (!msgok()) return;
  }
  setslotreal(doc, p.index, value);
}

void settextvar(zdoc_tag* doc, const zvarname* name, uint8_t define, const char* text, int length) {
  if (!validname(name)) return;
  if (lastkind(name) != VARKIND_TEXT) {
    setmsg("UIVTYP");
    return;
  }
  if (length > 32767) {
    setmsg("UITBUF");
    return;
  }
  // A negative length is stored as an empty text.
  if (length < 0) length = 0;
  zvarplace p;
  findvar(doc, name, define, &p);
  if (!msgok()) return;
  if (p.index == 0) {
    definevariable(doc, name);
    if (!msgok()) return;
    findvar(doc, name, define, &p);
    if (!msgok()) return;
  }
  setslottext(doc, p.index, text, length);
}

void settextvarpart(zdoc_tag* doc, const zvarname* name, uint8_t define, const char* text, int first,
                    int last) {
  // The stretch is first..last, counted from 1 with both ends included: 3..5 passes text + 2 with
  // a count of 3. A last before first sets an empty text.
  if (first < 1) first = 1;
  int count = last - first + 1;
  if (count < 0) count = 0;
  // A stretch is at most one command text long.
  if (count > kVarTextSize) {
    setmsg("UITBUF");
    return;
  }
  settextvar(doc, name, define, count > 0 ? text + (first - 1) : text, count);
}

void getrealvar(float* value, zdoc_tag* doc, const zvarname* name) {
  *value = 0.0f;
  if (doc == nullptr) {
    // Without a document the value is 0, and the name is reported only in modes 2 and 3; in other
    // modes the call returns without a message.
    const int mode = getguirunning();
    if (mode == 2 || mode == 3) reportundefvar(name, 1);
    return;
  }
  if (!validname(name)) return;
  if (lastkind(name) != VARKIND_REAL) {
    setmsg("UIVTYP");
    return;
  }
  zvarslot* slot = findslot(doc, name);
  if (slot != nullptr) *value = slot->real;
}

void gettextvar(zdoc_tag* doc, const zvarname* name, char* buffer, int* length, int capacity) {
  *length = 0;
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  if (!validname(name)) return;
  if (lastkind(name) != VARKIND_TEXT) {
    setmsg("UIVTYP");
    return;
  }
  zvarplace p;
  findvar(doc, name, 0, &p);
  // A text that was never set is no error: the variable exists, and the length stays 0.
  if (!msgok() || p.index == 0) return;
  getslottextvalue(doc, p.index, buffer, length, capacity);
}

void gettextvarchars(zdoc_tag* doc, const zvarname* name, char* buffer, int* count, int capacity) {
  gettextvar(doc, name, buffer, count, capacity);
}

void freevarlist(zdoc_tag* doc, uint8_t levelonly, zvarnode** chain) {
  // The document's slot blocks may be freed next.
  notevarstorechange();
  zvarnode* head = *chain;
  *chain = nullptr;
  if (head == nullptr) return;
  // Used only with levelonly: of a level that began at counter 100, index 101 is freed as its own
  // while 100 and below are left alone. The nodes of the chain are released in either case.
  const int saved = levelvars(curlevel()).savedlevelcount;
  for (zvarnode* node = head; node != nullptr; node = node->next) {
    for (int i = 0; i < node->count; ++i) {
      const uint16_t index = node->slots[i];
      const bool own = levelonly == 0 || (index > saved && index <= kLastLevelVarIndex);
      if (!own) continue;
      freevalue(doc, node->keys[i], index);
      // Indices above the top-level range are members and go back for reuse. The other two ranges
      // are tracked by counters, which the callers set.
      if (index > kLastDocVarIndex && doc != nullptr) releasevarindex(doc, index);
    }
  }
  freekeychain(&head);
}

void freedocvars(zdoc_tag* doc) {
  if (doc == nullptr) return;
  notevarstorechange();
  // The variables go first, while their slot blocks still exist. Doing so adds member indices to
  // the free list, which is therefore released after them, and the blocks come last.
  freevarlist(doc, 0, &doc->varlist);
  zvarnode* free = freelist(doc);
  freekeychain(&free);
  doc->freeindexlist = nullptr;
  for (zvarslot*& block : doc->varblocks) {
    std::free(block);
    block = nullptr;
  }
  doc->docvarcount = kDefaultDocVarCount;
  doc->membervarcount = kDefaultMemberVarCount;
}

// ---------------------------------------------------------------- command text

void setrealvarattext(zdoc_tag* doc, int length, uint8_t define, float value) {
  zvarname name{};
  parsevarpath(1, length, &name);
  if (msgok()) {
    int keyword = kNoKeyword;
    // A name that is also a keyword cannot be set through command text. The reading functions
    // below do not make this check.
    findkeywordat(1, length, &keyword);
    if (keyword != kNoKeyword) {
      setmsg("UIVRES");
    } else if (name.kind != VARKIND_REAL) {
      setmsg("UIVTYP");
    } else {
      setrealvar(doc, &name, define, value);
    }
  }
  // Any failure, also one from deeper in the store, is placed at the end of the name.
  if (!msgok()) gwork->errorcolumn = static_cast<int16_t>(length);
}

void getrealvarattext(zdoc_tag* doc, int length, float* value) {
  *value = 0.0f;
  zvarname name{};
  parsevarpath(1, length, &name);
  if (msgok()) {
    if (name.kind != VARKIND_REAL) {
      setmsg("UIVTYP");
    } else {
      getrealvar(value, doc, &name);
    }
  }
  if (!msgok()) gwork->errorcolumn = static_cast<int16_t>(length);
}

void gettextvarattext(zdoc_tag* doc, int length, char* buffer, int* outlength, int capacity) {
  *outlength = 0;
  zvarname name{};
  parsevarpath(1, length, &name);
  if (msgok()) {
    if (name.kind != VARKIND_TEXT) {
      setmsg("UIVTYP");
    } else {
      gettextvar(doc, &name, buffer, outlength, capacity);
    }
  }
  if (!msgok()) gwork->errorcolumn = static_cast<int16_t>(length);
}

// ---------------------------------------------------------------- name texts

int definevarbyname(zdoc_tag* doc, const char* text) {
  zvarname name;
  if (!parsename(text, &name)) return 0;
  definevariable(doc, &name);
  if (msgis("UIVDEF")) {
    clearmsg();
    return 2;
  }
  return msgok() ? 1 : 0;
}

bool varexists(zdoc_tag* doc, const char* text) {
  zvarname name;
  bool found = false;
  if (parsename(text, &name)) {
    zvarplace p;
    findvar(doc, &name, 0, &p);
    found = msgok() && p.index != 0;
  }
  // Clears the message whatever the outcome, as an undefined name is an ordinary answer here.
  clearmsg();
  return found;
}

int deletevarbyname(zdoc_tag* doc, const char* text) {
  zvarname name;
  if (parsename(text, &name)) deletevariable(doc, &name);
  if (msgok()) return 1;
  clearmsg();
  return 0;
}

int setrealvarbyname(zdoc_tag* doc, const char* text, float value) {
  zvarname name;
  if (parsename(text, &name)) {
    if (lastkind(&name) == VARKIND_TEXT) {
      // A text variable is set to the empty text and the number is ignored, so the call still
      // returns 1.
      settextvar(doc, &name, 1, "", 0);
    } else {
      setrealvar(doc, &name, 1, value);
    }
  }
  if (msgok()) return 1;
  clearmsg();
  return 0;
}

int setintvarbyname(zdoc_tag* doc, const char* text, int value) {
  // A float holds whole numbers exactly only up to 16,777,216, so 16,777,217 is stored as
  // 16,777,216.
  return setrealvarbyname(doc, text, static_cast<float>(value));
}

int settextvarbyname(zdoc_tag* doc, const char* text, const char* value) {
  zvarname name;
  if (parsename(text, &name)) {
    // A null value is treated as an empty text.
    const size_t length = value != nullptr ? std::strlen(value) : 0;
    if (length > 32767) {
      setmsg("UITBUF");
    } else {
      settextvar(doc, &name, 1, value != nullptr ? value : "", static_cast<int>(length));
    }
  }
  if (msgok()) return 1;
  clearmsg();
  return 0;
}

int getrealvarbyname(zdoc_tag* doc, const char* text, float* value) {
  *value = 0.0f;
  zvarname name;
  if (parsename(text, &name)) {
    zvarplace p;
    findvar(doc, &name, 0, &p);
    if (msgok() && p.index != 0) {
      // The kind is tested after the lookup, so a missing variable is reported as undefined even
      // when its name is not of the real kind.
      if (lastkind(&name) != VARKIND_REAL) {
        setmsg("UIVTYP");
      } else {
        zvarslot* slot = varslotat(doc, p.index);
        *value = slot != nullptr ? slot->real : 0.0f;
      }
    } else if (msgok()) {
      setmsg("UIVUND");
    }
  }
  if (msgok()) return 1;
  clearmsg();
  *value = 0.0f;
  return 0;
}

float getlengthvarbyname(zdoc_tag* doc, const char* text) {
  float value = 0.0f;
  // A missing variable gives 0, which the caller cannot tell from a stored 0.
  if (getrealvarbyname(doc, text, &value) == 0) return 0.0f;
  return doc != nullptr ? value * doc->unitscale : value;
}

int getroundvarbyname(zdoc_tag* doc, const char* text, int /*fallback*/) {
  float value = 0.0f;
  if (getrealvarbyname(doc, text, &value) == 0) return 0;
  // Halves go up, not away from zero: -2.5 gives -2 here, while getintvarbyname gives -3.
  const double r = std::floor(static_cast<double>(value) + 0.5);
  if (r > 2147483647.0) return 2147483647;
  if (r < -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(r);
}

int getintvarbyname(zdoc_tag* doc, const char* text, int* value) {
  *value = 0;
  float real = 0.0f;
  if (getrealvarbyname(doc, text, &real) == 0) return 0;
  *value = roundhalfaway(real);
  return 1;
}

int gettextvarbyname(zdoc_tag* doc, const char* text, char* buffer, int capacity) {
  buffer[0] = '\0';
  zvarname name;
  int length = 0;
  if (parsename(text, &name)) {
    gettextvar(doc, &name, buffer, &length, capacity);
  }
  if (msgok()) {
    // The terminator follows the text, so the buffer needs capacity + 1 bytes for a text of full
    // capacity.
    buffer[length] = '\0';
    return 1;
  }
  clearmsg();
  buffer[0] = '\0';
  return 0;
}

// The chain returned still belongs to the store. Null can mean a missing name, another kind or a
// record without members, and the message is cleared in each case.
zvarnode* getrecvarbyname(zdoc_tag* doc, const char* text) {
  zvarname name;
  zvarnode* chain = nullptr;
  if (parsename(text, &name)) {
    if (lastkind(&name) != VARKIND_RECORD) {
      setmsg("UIVTYP");
    } else if (zvarslot* slot = findslot(doc, &name)) {
      chain = slot->members;
    }
  }
  clearmsg();
  return chain;
}

int getgrain(zdoc_tag* doc) {
  if (doc == nullptr) return 0;
  zdoc_tag* source = doc;
  // A document without variables of its own takes the value from the document above it. Only one
  // step up is made.
  if (doc->varlist == nullptr) source = doc->oneupdoc;
  if (source == nullptr) return 0;
  float value = 0.0f;
  if (getrealvarbyname(source, "GRAIN", &value) == 0) return 0;
  return static_cast<int>(value);
}

void getprocessvar(zdoc_tag* doc, const char* code7, float* value) {
  *value = 0.0f;
  int length = 7;
  // The name is padded with blanks to seven characters: "ABC    " is cut to length 3 before it is
  // parsed.
  if (code7[6] == ' ')
    while (length > 0 && code7[length - 1] == ' ') --length;
  // The lookup works on the command text, and an undefined name overwrites it, so the current
  // command line is put aside and brought back before the message is examined.
  savecmdline(code7, length);
  getrealvarattext(doc, length, value);
  restorecmdline();
  if (!msgok()) {
    *value = 0.0f;
    // The message code is built from the name: PV and its first four characters.
    char code[6] = {'P', 'V', code7[0], code7[1], code7[2], code7[3]};
    setmsgat(code, 132);
  }
}

// ---------------------------------------------------------------- levels

void beginlevelvars(zdoc_tag* doc, int level) {
  if (level < 0 || level >= kExecLevels) return;
  notevarstorechange();
  zvarlevel& lv = levelvars(level);
  if (lv.chain != nullptr) freevarlist(doc, 0, &lv.chain);
  // Remembers where the level's indices begin. endlevelvars uses it both to tell own variables
  // from shared ones and to set the counter back.
  lv.savedlevelcount = doc != nullptr ? doc->levelvarcount : kDefaultLevelVarCount;
  lv.currecount = 0;
}

void endlevelvars(zdoc_tag* doc, int level) {
  if (level < 0 || level >= kExecLevels) return;
  notevarstorechange();
  zvarlevel& lv = levelvars(level);
  // A parameter that names a caller's variable shares that variable's slot,
  // which stays the caller's; every other entry of the chain was defined at
  // this level, above the counter it began with.
  zvarnode* head = lv.chain;
  lv.chain = nullptr;
  for (zvarnode* node = head; node != nullptr; node = node->next) {
    for (int i = 0; i < node->count; ++i) {
      const uint16_t index = node->slots[i];
      // With a saved counter of 120, index 118 is a caller's variable and keeps its value, while
      // 121 was made at this level and is freed.
      if (index > lv.savedlevelcount && index <= kLastLevelVarIndex) freevalue(doc, node->keys[i], index);
    }
  }
  freekeychain(&head);
  // Every index above the saved counter becomes available again in one step. The values must have
  // been freed before this.
  if (doc != nullptr && lv.savedlevelcount >= kDefaultLevelVarCount) doc->levelvarcount = lv.savedlevelcount;
  lv.currecount = 0;
}

// ---------------------------------------------------------------- order of the document chain

int icheckwsvarsoutofseq_impl(zdoc_tag* doc) {
  if (doc == nullptr) return 0;
  int faults = 0;
  // The first key has no predecessor to compare with, so even a key of 0 is not counted as a
  // fault.
  bool any = false;
  uint32_t previous = 0;
  for (const zvarnode* node = doc->varlist; node != nullptr; node = node->next) {
    if (node->count > kVarNodeKeys) ++faults;
    // A count beyond the node's capacity is one fault in itself, and reading stops at the last
    // real entry.
    const int count = node->count > kVarNodeKeys ? kVarNodeKeys : node->count;
    for (int i = 0; i < count; ++i) {
      // Equal keys are faults too: the keys 5, 9, 9, 7 give two, one for the second 9 and one for
      // the 7.
      if (any && node->keys[i] <= previous) ++faults;
      previous = node->keys[i];
      any = true;
    }
  }
  return faults;
}

// Rebuilds the chain in ascending order with one entry for each key: all entries are collected
// sorted, the old nodes released, and the survivors appended to a new chain.
void ifixwsvarsoutofseq_impl(zdoc_tag* doc) {
  if (doc == nullptr || doc->varlist == nullptr) return;
  struct entry {
    uint32_t key;
    uint16_t index;
  };
  int total = 0;
  for (const zvarnode* node = doc->varlist; node != nullptr; node = node->next)
    total += node->count > kVarNodeKeys ? kVarNodeKeys : (node->count < 0 ? 0 : node->count);
  auto* entries = new entry[static_cast<size_t>(total) + 1];
  int n = 0;
  for (const zvarnode* node = doc->varlist; node != nullptr; node = node->next) {
    const int count = node->count > kVarNodeKeys ? kVarNodeKeys : node->count;
    for (int i = 0; i < count; ++i) {
      // Insertion sort keeps equal keys in chain order.
      entry e{node->keys[i], node->slots[i]};
      int j = n;
      while (j > 0 && entries[j - 1].key > e.key) {
        entries[j] = entries[j - 1];
        --j;
      }
      entries[j] = e;
      ++n;
    }
  }
  // Releases the nodes only. The values stay in their slots, and entries still holds the indices
  // that lead to them.
  freekeychain(&doc->varlist);
  zvarnode* tail = nullptr;
  for (int i = 0; i < n;) {
    // Among entries of equal key the first in chain order wins, unless the key is a record and a
    // later one weighs more; a tie keeps the earlier.
    int winner = i;
    int j = i + 1;
    const bool record = varnamekind(static_cast<int32_t>(entries[i].key)) == VARKIND_RECORD;
    auto weight = [&](int k) {
      zvarslot* slot = varslotat(doc, entries[k].index);
      // Counts just the first node of the member chain, not the whole record. That is enough to
      // prefer a record with members over an empty one.
      return slot != nullptr && slot->members != nullptr ? slot->members->count : 0;
    };
    for (; j < n && entries[j].key == entries[i].key; ++j)
      if (record && weight(j) > weight(winner)) winner = j;
    // The losers' values go with them.
    for (int k = i; k < j; ++k)
      if (k != winner && entries[k].index != entries[winner].index)
        freevalue(doc, entries[k].key, entries[k].index);
    // appendkeynode does no sorting, so it relies on the ascending order here. The null tail makes
    // the first call start the chain, and later calls go straight to its end.
    appendkeynode(static_cast<int32_t>(entries[winner].key), &doc->varlist, &tail, entries[winner].index);
    i = j;
  }
  delete[] entries;
}

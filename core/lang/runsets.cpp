/*
 * Holds run-time helpers of five kinds: bit sets of non-negative integers, pooled linked lists,
 * the form records of the prompt area, character helpers and the list of fonts an output needs.
 * List nodes, form items, item blocks and saved values go back to free pools when released and are
 * cleared when taken out again. The pools, worklist and promptarea are globals used without
 * locking, and the form release routines act on whichever form promptarea.formnumber selects. Font
 * collection walks the items of sections, numbers their fonts from 41 upward and hands the
 * finished list to the caller, who releases it with freefontlist.
 */
#include "core/lang/runsets.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/lang/keygetters.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/geom/transform.h"
#include "core/style/fontencoding.h"
#include "core/style/fonts.h"
#include "korvid/channels.h"
#include "platform/base/codepage.h"

// --- Bit sets

namespace {

// Drops trailing zero words from the count.
void trimset(uint32_t* set) {
  while (set[0] > 0 && set[set[0]] == 0) --set[0];
}

// Grows the set to hold the word of member k, clearing the new words.
void growset(uint32_t* set, int k) {
  // Nothing is reallocated here: the caller's array must already have room for the count in set[0]
  // plus this many words.
  uint32_t need = static_cast<uint32_t>(setwordsfor(k));
  while (set[0] < need) set[++set[0]] = 0;
}

}  // namespace

// Member k lives in word k / 32 + 1 at bit k % 32, since set[0] holds the word count; 70 is bit 6
// of set[3]. A negative k is ignored, and the pointer returned is the one passed in.
uint32_t* addtoset(uint32_t* set, int k) {
  if (k < 0) return set;
  growset(set, k);
  set[k / 32 + 1] |= 1u << (k % 32);
  return set;
}

// A negative low is raised to 0, and this comes before the emptiness test, so -5 to -1 becomes 0
// to -1 and adds nothing. Growing once for high covers all lower members too.
uint32_t* addrangetoset(uint32_t* set, int low, int high) {
  if (low < 0) low = 0;
  if (high < low) return set;
  growset(set, high);
  for (int k = low; k <= high; ++k) set[k / 32 + 1] |= 1u << (k % 32);
  return set;
}

void removefromset(uint32_t* set, int k) {
  if (k < 0) return;
  uint32_t w = static_cast<uint32_t>(k / 32);
  // A word beyond the count means k is no member; w counts from 0 here, so the last valid value is
  // set[0] - 1.
  if (w >= set[0]) return;
  set[w + 1] &= ~(1u << (k % 32));
  // Clearing the last word must shorten the set, as setequal relies on there being no trailing
  // zero words. A zero word in the middle stays.
  if (set[w + 1] == 0) trimset(set);
}

// Needs no trimming when both inputs are trimmed: the last word of the longer set is nonzero and
// stays so in the result. The array behind out needs room for the longer of the two.
void setunion(uint32_t* out, const uint32_t* a, const uint32_t* b) {
  uint32_t na = a[0], nb = b[0];
  uint32_t n = na > nb ? na : nb;
  // Word by word from the front: out may be a or b itself.
  for (uint32_t w = 1; w <= n; ++w) {
    uint32_t wa = w <= na ? a[w] : 0;
    uint32_t wb = w <= nb ? b[w] : 0;
    out[w] = wa | wb;
  }
  // The count is written last and both counts were read beforehand, so an out that is also a or b
  // is not cut short during the loop.
  out[0] = n;
}

// Words of b beyond the length of a cannot matter, so the result is at most as long as a. With a =
// {1, 40} and b = {40} the second word becomes 0 and trimset lowers the count from 2 to 1. As in
// setunion, out may be a or b.
void setdiff(uint32_t* out, const uint32_t* a, const uint32_t* b) {
  uint32_t na = a[0], nb = b[0];
  for (uint32_t w = 1; w <= na; ++w) {
    uint32_t wb = w <= nb ? b[w] : 0;
    out[w] = a[w] & ~wb;
  }
  out[0] = na;
  trimset(out);
}

// Compares counts first and then words, which is right only for trimmed sets: the same members
// with an extra zero word at the end would compare as different.
int setequal(const uint32_t* a, const uint32_t* b) {
  if (a[0] != b[0]) return 0;
  return std::memcmp(a + 1, b + 1, a[0] * sizeof(uint32_t)) == 0 ? 1 : 0;
}

// Makes a set of members 0 to 31 straight from a bit mask. Zero gives count 0 rather than one zero
// word, to keep the set trimmed.
void setfromword(uint32_t* set, uint32_t w) {
  if (w == 0) {
    set[0] = 0;
    return;
  }
  set[0] = 1;
  set[1] = w;
}

// --- Pooled node lists

namespace {

zlistnode* nodepool = nullptr;
int nodepoolcount = 0;

// Overwrites the node's link, so a caller walking a list must read next beforehand. The node must
// already be out of its list, and may be given back only once.
void freenode(zlistnode* node) {
  node->next = nodepool;
  nodepool = node;
  ++nodepoolcount;
}

// The node must not be null and its chain must end; a ring would loop forever.
zlistnode* tailof(zlistnode* node) {
  while (node->next != nullptr) node = node->next;
  return node;
}

}  // namespace

zlistholder worklist{nullptr, nullptr};

// Reuses the node freed last, or allocates when the pool is empty. Either way the node comes back
// cleared, so old contents and the pool link do not leak into a new list.
zlistnode* newlistnode() {
  zlistnode* node = nodepool;
  if (node != nullptr) {
    nodepool = node->next;
    --nodepoolcount;
  } else {
    node = new zlistnode;
  }
  *node = zlistnode{};
  return node;
}

int freenodecount() { return nodepoolcount; }

// The whole chain goes to the pool, not to the heap. Pointers to its nodes must not be used
// afterwards, because newlistnode may hand the same nodes out again.
void releasenodes(zlistholder* holder) {
  zlistnode* node = holder->first;
  while (node != nullptr) {
    zlistnode* next = node->next;
    freenode(node);
    node = next;
  }
  holder->first = nullptr;
  holder->last = nullptr;
}

// Builds a separate chain in source order; the caller owns it and can hang it into a holder with
// appendtolist. An empty source gives null.
zlistnode* copynodelist(const znodesource* first) {
  zlistnode* head = nullptr;
  zlistnode* tail = nullptr;
  for (const znodesource* src = first; src != nullptr; src = src->next) {
    zlistnode* node = newlistnode();
    node->kind = 1;
    std::memcpy(node->words, src->words, sizeof src->words);
    // Geometry fills words 4 to 11, after the source words are in place, and the two extra words
    // follow at 12 and 13.
    if (src->geometry != nullptr) std::memcpy(node->words + 4, src->geometry, 8 * sizeof(uint32_t));
    node->words[12] = src->extra[0];
    node->words[13] = src->extra[1];
    node->count = 1;
    if (tail == nullptr) {
      head = node;
    } else {
      tail->next = node;
    }
    tail = node;
  }
  return head;
}

// Takes a single node or a whole chain, and returns the tail before the append, null when the list
// was empty. A null node adds nothing but still brings last up to date.
zlistnode* appendtolist(zlistholder* holder, zlistnode* node) {
  zlistnode* previous = nullptr;
  if (holder->first != nullptr) {
    // The walk starts at last when it is set, which is quicker, and still finds the real end if
    // nodes were linked on behind it.
    previous = tailof(holder->last != nullptr ? holder->last : holder->first);
    previous->next = node;
  } else {
    holder->first = node;
  }
  holder->last = node != nullptr ? tailof(node) : previous;
  return previous;
}

// Cuts the node off from whatever followed it, so exactly one node is added; use appendtolist to
// add a chain.
zlistnode* appendnewnode(zlistholder* holder, zlistnode* node) {
  node->next = nullptr;
  return appendtolist(holder, node);
}

// The name is padded with blanks to the full field and cut when longer, so it has no terminator
// and must be read by its field size.
void appendnamenode(zlistholder* holder, const char* name) {
  zlistnode* node = newlistnode();
  node->kind = 2;
  std::memset(node->name, ' ', sizeof node->name);
  size_t n = strnlen(name, sizeof node->name);
  std::memcpy(node->name, name, n);
  appendtolist(holder, node);
}

// Returns the previous tail like appendtolist; the new node itself comes back through added, which
// may be null.
zlistnode* appendemptynode(zlistholder* holder, zlistnode** added) {
  zlistnode* node = newlistnode();
  if (added != nullptr) *added = node;
  return appendtolist(holder, node);
}

void appendgeomnode(zlistholder* holder, const uint32_t words[12]) {
  zlistnode* node = newlistnode();
  node->kind = 1;
  std::memcpy(node->words, words, 12 * sizeof(uint32_t));
  appendtolist(holder, node);
}

void releaseworklist() { releasenodes(&worklist); }

// Takes nodes of kinds 2 and 3 out of worklist and rebuilds it from the others in their old order.
// Names added by appendnamenode are kind 2 and go, while geometry nodes are kind 1 and stay.
void releasechoicenodes() {
  zlistnode* keep = nullptr;
  zlistnode* keeptail = nullptr;
  zlistnode* node = worklist.first;
  while (node != nullptr) {
    zlistnode* next = node->next;
    if (node->kind == 2 || node->kind == 3) {
      freenode(node);
    } else {
      // Each kept node is cut loose first, so the last one kept ends the list even when freed
      // nodes used to follow it.
      node->next = nullptr;
      if (keeptail == nullptr) {
        keep = node;
      } else {
        keeptail->next = node;
      }
      keeptail = node;
    }
    node = next;
  }
  worklist.first = keep;
  worklist.last = keeptail;
}

// --- Form records and the prompt area

zpromptarea promptarea{};

namespace {

zformitem* formitempool = nullptr;
zitemblock* blockpool = nullptr;
zsavedvalue* savedpool = nullptr;

// The pooled types name their free link differently, so the caller passes a function that reads
// it; it is called before the delete, while the node still exists.
template <typename T, typename Next>
void deletepool(T*& pool, Next next) {
  while (pool != nullptr) {
    T* following = next(pool);
    delete pool;
    pool = following;
  }
}

// Deletes only what lies in the pools. Items, blocks and saved values still attached to a form are
// not touched.
void emptyformpools() {
  deletepool(formitempool, [](zformitem* i) { return i->nextfree; });
  deletepool(blockpool, [](zitemblock* b) { return b->next; });
  deletepool(savedpool, [](zsavedvalue* s) { return s->next; });
}

// Fills a fixed field with no terminator: shorter text is padded with blanks, longer text is cut
// at size.
void padcopy(char* dest, size_t size, const char* text) {
  std::memset(dest, ' ', size);
  std::memcpy(dest, text, strnlen(text, size));
}

}  // namespace

// Form numbers run from 1 to kFormLinks and slot 0 stands for no form. The result can also be null
// for a number in range whose slot is empty, so callers must test it.
zform* currentform() {
  int n = promptarea.formnumber;
  if (n < 1 || n > kFormLinks) return nullptr;
  return promptarea.forms[n];
}

void initpromptarea() {
  static const char* const kLabels[12] = {"ACCEPT", "CANCEL", "OVERVIEW", "NEXT", "PREV", "RESET",
                                          "REINIT", "ASSIST", "Up",       "Down", "Enter", "Delete"};
  // Everything owned through promptarea has to be released before the assignment below clears the
  // pointers to it.
  freeformlevels();
  emptyformpools();
  freepromptpanels();
  promptarea = zpromptarea{};
  for (int i = 0; i < 12; ++i) padcopy(promptarea.answerlabels[i], 10, kLabels[i]);
  promptarea.formnumber = 0;
  promptarea.resultcode = 376;
  promptarea.actioncode = 376;
  promptarea.showflag = 1;
  promptarea.preactflag = 0;
  promptarea.screenwidth = 80;
  promptarea.screenlines = 24;
  promptarea.curline = 1;
  promptarea.colstep = 40;
  promptarea.headerline = 1;
  std::memset(promptarea.formmessage, ' ', sizeof promptarea.formmessage);
  std::memset(promptarea.pendingexit, ' ', sizeof promptarea.pendingexit);
  promptarea.itemenabled = 1;
  promptarea.defvartype = 2;
  promptarea.margin = -1;
  zpulldown* first = new zpulldown{};
  padcopy(first->title, sizeof first->title, "ASSIST");
  padcopy(first->entry, sizeof first->entry, "Delete");
  // The help key is the first soft key; definitions of command files follow.
  padcopy(first->name, sizeof first->name, "ASSIST");
  // The length is kept apart because the field is padded with blanks; "ASSIST" has 6 characters.
  first->namelength = 6;
  promptarea.pulldowns[1] = first;
  promptarea.pdcount = 1;
}

void freepromptpanels() {
  for (int i = 1; i <= kPulldowns; ++i) {
    delete promptarea.pulldowns[i];
    promptarea.pulldowns[i] = nullptr;
  }
  promptarea.pdcount = 0;
}

// The release routines work on the current form only, so each level is made current in turn before
// its record is deleted. The items and saved values they put into the pools are then deleted by
// emptyformpools.
void freeformlevels() {
  const int16_t saved = promptarea.formnumber;
  for (int n = 1; n <= kFormLinks; ++n) {
    if (promptarea.forms[n] == nullptr) continue;
    promptarea.formnumber = static_cast<int16_t>(n);
    releaseformitems();
    releaseformsaves();
    delete promptarea.forms[n];
    promptarea.forms[n] = nullptr;
  }
  promptarea.formnumber = saved > 0 && promptarea.forms[saved] != nullptr ? saved : 0;
  emptyformpools();
}

void setstartchecked() { promptarea.startchecked = 1; }

// The item takes the tag of the current form, or 0 without one, but is not entered in that form's
// items; the caller must do that, or releaseformitems will not find it.
void newformitem(zformitem** out) {
  zformitem* item = formitempool;
  if (item != nullptr) {
    formitempool = item->nextfree;
  } else {
    item = new zformitem;
  }
  *item = zformitem{};
  zform* form = currentform();
  item->tag = form != nullptr ? form->tag : 0;
  *out = item;
}

// Frees the buffers handed out by additembuffer, which come from calloc and so go to free, and
// returns the emptied blocks to their pool. Pointers to those buffers are invalid afterwards.
void releaseitemblocks(zformitem* owner) {
  zitemblock* block = owner->blocks;
  while (block != nullptr) {
    zitemblock* next = block->next;
    for (int i = 0; i < block->buffercount && i < 8; ++i) std::free(block->buffers[i]);
    *block = zitemblock{};
    block->next = blockpool;
    blockpool = block;
    block = next;
  }
  owner->blocks = nullptr;
}

void releaseformitems() {
  zform* form = currentform();
  if (form == nullptr) return;
  // Goes through every slot rather than up to itemcount, so gaps between items do no harm.
  for (int i = 1; i <= kFormItems; ++i) {
    zformitem* item = form->items[i];
    if (item == nullptr) continue;
    if (item->blocks != nullptr) releaseitemblocks(item);
    // Long strings must go before the item is pooled: newformitem clears a reused item and would
    // lose the pointers to them.
    freelongstr(&item->text);
    freelongstr(&item->checktext);
    item->nextfree = formitempool;
    formitempool = item;
    form->items[i] = nullptr;
  }
  form->itemcount = 0;
}

// Returns a zeroed buffer that belongs to the item and keeps its address until releaseitemblocks.
// Each block holds 8 buffers, so the ninth request links a second block at the end of the chain.
void* additembuffer(zformitem* owner, int size) {
  zitemblock** link = &owner->blocks;
  while (*link != nullptr && (*link)->buffercount >= 8) link = &(*link)->next;
  if (*link == nullptr) {
    zitemblock* block = blockpool;
    if (block != nullptr) {
      blockpool = block->next;
    } else {
      block = new zitemblock;
    }
    *block = zitemblock{};
    *link = block;
  }
  zitemblock* block = *link;
  void* buffer = std::calloc(1, static_cast<size_t>(size));
  // The count has not been raised yet, so a failed allocation leaves the block consistent, with
  // its slot free for the next request.
  if (buffer == nullptr) return nullptr;
  block->buffers[block->buffercount++] = buffer;
  return buffer;
}

// The value is cleared but linked nowhere; it must be put on a form's saves chain for
// releaseformsaves to release it.
zsavedvalue* newsavedvalue() {
  zsavedvalue* value = savedpool;
  if (value != nullptr) {
    savedpool = value->next;
  } else {
    value = new zsavedvalue;
  }
  *value = zsavedvalue{};
  return value;
}

void releaseformsaves() {
  zform* form = currentform();
  if (form == nullptr) return;
  zsavedvalue* value = form->saves;
  while (value != nullptr) {
    zsavedvalue* next = value->next;
    freelongstr(&value->text);
    value->next = savedpool;
    savedpool = value;
    value = next;
  }
  form->saves = nullptr;
}

// --- Character helpers

int toupperchar(int c) {
  // Only single-byte ASCII letters change; a double-byte character is kept.
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  return c;
}

// Counts bytes, not characters, up to a blank, the terminator or 260. A double-byte character is
// never split: one that starts at byte 259 would reach 261, so the result is 259.
int wordlength(const char* text) {
  int n = 0;
  while (n < 260 && text[n] != '\0' && text[n] != ' ') {
    int step = static_cast<int>(qb::charlen(text + n));
    if (n + step > 260) break;
    n += step;
  }
  return n;
}

// Copies exactly length bytes and adds no terminator. Double-byte characters are copied whole,
// because their second byte can have the value of a lower-case letter and must not be changed.
void uppercopy(char* dest, const char* source, int length) {
  const char* end = source + length;
  const char* p = source;
  while (p < end) {
    size_t step = qb::charlen(p, end);
    if (step == 2) {
      dest[0] = p[0];
      dest[1] = p[1];
    } else {
      *dest = qb::upperascii(*p);
    }
    dest += step;
    p += step;
  }
}

// Judges the character that ends just before pos by the byte two places back, so at least two
// bytes must be readable in front of pos.
int charsize(const char* pos) { return qb::isleadbyte(static_cast<uint8_t>(pos[-2])) ? 2 : 1; }

// Folds a code to a plain character by searching the rows of the table. Codes below 161 and codes
// in no row come back unchanged.
int plainroman8(int c) {
  struct zfold {
    char plain;
    uint8_t codes[8];
  };
  static const zfold kFolds[] = {
      {'A', {161, 162, 208, 211, 216, 224, 225}},
      {'E', {163, 164, 165, 220}},
      {'I', {166, 167, 229, 230}},
      {'U', {173, 174, 219, 237}},
      {'Y', {177, 238}},
      {'y', {178, 239}},
      {'C', {180}},
      {'c', {181}},
      {'N', {182}},
      {'n', {183}},
      {'!', {184}},
      {'?', {185}},
      {'a', {192, 196, 200, 204, 212, 215, 226}},
      {'e', {193, 197, 201, 205}},
      {'o', {194, 198, 202, 206, 214, 234}},
      {'u', {195, 199, 203, 207}},
      {'i', {209, 213, 217, 221}},
      {'O', {210, 218, 223, 231, 232, 233}},
      {'B', {222}},
      {'D', {227}},
      {'d', {228}},
      {'P', {240}},
      {'p', {241}},
  };
  if (c < 161) return c;
  for (const zfold& f : kFolds) {
    for (uint8_t code : f.codes) {
      // Rows with fewer than eight codes are filled up with zeros, which are no entries.
      if (code != 0 && code == c) return f.plain;
    }
  }
  return c;
}

int plainletter(int c) {
  // The font-encoding map keeps bytes below 128.
  if (c < 128) return c;
  char in = static_cast<char>(c);
  char out = in;
  iMapFontEncoding2_impl(&in, 1, &out);
  // When the mapping fails the character is returned as it came, and the message stays set for the
  // caller.
  if (!msgok()) return c;
  // Goes through uint8_t because plain char may be signed; a negative value would fall under 161
  // and skip the folding.
  return plainroman8(static_cast<uint8_t>(out));
}

// --- Output font lists

namespace {

constexpr int kFontListKey = 114;
constexpr int kFontNameMax = 50;
constexpr int kLowFont = 41;
constexpr int kHighFont = 79;
static_assert(kHighFont + 1 == kOutputFontSlots, "the output numbers cover every font number");

// State of one collectfonts run. outnum is indexed by the document's font number and holds the
// output number; the list runs in output order, and the two must change together.
struct zfontcollect {
  zdoc_tag* doc;
  int mode;
  bool listread;
  std::vector<std::string> allowed;
  int16_t outnum[kHighFont + 1];  // 0 none yet, -1 excluded
  // The last output number given out; it starts at 40, so the first font gets 41.
  int counter;
  bool courierdone;
  zfontentry* first;
  zfontentry* last;
};

// The name an output knows the font by: TrueType faces carry their style.
std::string outputfontname(const zfont* font) {
  // At most 50 characters of the face count. For a name starting with "TTF" the style after it
  // picks the suffix, with bold for anything unknown, and blanks turn into hyphens: face "Two
  // Words" with "TTF BI" gives "Two-Words-BoldItalic". Other faces keep their blanks.
  std::string name(font->face, strnlen(font->face, kFontNameMax));
  if (std::strncmp(font->name, "TTF", 3) == 0) {
    const char* style = font->name + 3;
    while (*style == ' ') ++style;
    if (style[0] == 'R') {
      name += "-Regular";
    } else if (style[0] == 'I') {
      name += "-Italic";
    } else if (style[0] == 'B' && style[1] == 'I') {
      name += "-BoldItalic";
    } else {
      name += "-Bold";
    }
    for (char& c : name) {
      if (c == ' ') c = '-';
    }
  }
  return name;
}

// The caller must link the entry into the list; its long string is released by freefontlist.
zfontentry* newfontlistentry(const zfont* font, int16_t number) {
  zfontentry* e = new zfontentry{};
  e->kind = 3;
  e->fontnumber = number;
  const std::string name = outputfontname(font);
  makelongstr(name.data(), static_cast<int>(name.size()), &e->name);
  return e;
}

void appendfontentry(zfontcollect* c, zfontentry* e) {
  e->next = nullptr;
  if (c->last == nullptr) {
    c->first = e;
  } else {
    c->last->next = e;
  }
  c->last = e;
}

// Compares the bare face, without the style suffix of outputfontname, and case counts. An empty
// list allows no font.
bool allowedfont(const zfontcollect* c, const zfont* font) {
  const std::string face(font->face, strnlen(font->face, kFontNameMax));
  for (const std::string& a : c->allowed) {
    if (a == face) return true;
  }
  return false;
}

// Courier stands in for every font the document lacks: it is listed once,
// first, as 41.
void addcourier(zfontcollect* c) {
  if (c->courierdone) return;
  // Set before the lookup, so a failed attempt is not repeated for the next font that is lacking.
  c->courierdone = true;
  zdocfont* entry = nullptr;
  zdocfont* table = c->doc->fonttable != nullptr ? c->doc->fonttable : loadfontlist(c->doc);
  for (zdocfont* e = table; e != nullptr; e = e->next) {
    if (std::strcmp(e->face, "Courier") == 0) {
      entry = e;
      break;
    }
  }
  if (entry == nullptr) findfont(c->doc, "COURIER.FT", "Courier", &entry);
  if (!msgok() || entry == nullptr) return;
  const int number = entry->number;
  zfont* font = getfont(c->doc, number);
  if (font == nullptr) return;
  const bool listed = number >= kLowFont && number <= kHighFont && c->outnum[number] > 0;
  // The output number Courier holds now, or the next free one if it is not listed; every font
  // numbered below it has to move up by one. With three fonts listed and Courier at 43, 41 and 42
  // become 42 and 43 and Courier takes 41.
  const int former = listed ? c->outnum[number] : c->counter + 1;
  for (int f = kLowFont; f <= kHighFont; ++f) {
    // The lower bound leaves 0 (none yet) and -1 (excluded) as they are.
    if (c->outnum[f] >= kLowFont && c->outnum[f] < former) ++c->outnum[f];
  }
  if (number >= kLowFont && number <= kHighFont) c->outnum[number] = kLowFont;
  if (!listed) ++c->counter;
  // Move its entry (or a new one) to the front.
  zfontentry* mine = nullptr;
  zfontentry* prev = nullptr;
  for (zfontentry* e = c->first; e != nullptr; prev = e, e = e->next) {
    if (listed && e->fontnumber == former) {
      mine = e;
      if (prev == nullptr) {
        c->first = e->next;
      } else {
        prev->next = e->next;
      }
      // If Courier was the only entry, prev is null here and last is set again once the entry is
      // back at the front.
      if (c->last == e) c->last = prev;
      break;
    }
  }
  if (mine == nullptr) mine = newfontlistentry(font, kLowFont);
  mine->next = c->first;
  c->first = mine;
  if (c->last == nullptr) c->last = mine;
  int n = kLowFont;
  // Numbering the entries afresh from the front gives the same numbers as the shift in outnum,
  // because the list is in output order.
  for (zfontentry* e = c->first; e != nullptr; e = e->next) e->fontnumber = static_cast<int16_t>(n++);
}

// A number outside 41 to 79, or one the document has no font for, brings in Courier and keeps no
// output number of its own. In mode 1 a font that is not allowed is marked -1, so its name is
// checked only once.
void addfont(zfontcollect* c, int f) {
  zfont* font = f >= kLowFont && f <= kHighFont ? getfont(c->doc, f) : nullptr;
  if (font == nullptr) {
    addcourier(c);
    return;
  }
  if (c->mode == 1 && c->outnum[f] == 0 && !allowedfont(c, font)) c->outnum[f] = -1;
  if (c->outnum[f] != 0) return;
  c->outnum[f] = static_cast<int16_t>(++c->counter);
  appendfontentry(c, newfontlistentry(font, c->outnum[f]));
}

// The allowed names: one a line, blanks trimmed, over-long lines skipped.
// A file that cannot be opened leaves the list empty, silently.
void readallowedfonts(zfontcollect* c) {
  char path[260];
  if (getkeypathpadded(kFontListKey, path) != 0 || path[0] == '\0') return;
  char keep[6];
  // The message code is put back at the end, so trouble with this optional file does not stop
  // collectfonts, which tests msgok.
  std::memcpy(keep, gwork->messagecode, 6);
  zdevice* chan = nullptr;
  newdevice(&chan);
  if (chan == nullptr) return;
  char code[7] = "      ";
  assignchannel(path, 1, chan, code);
  // A blank first character in code means success; each step runs only if the one before it
  // succeeded, and the device is freed in either case.
  if (code[0] == ' ') openchannel(true, false, false, false, chan, code);
  if (code[0] == ' ') {
    c->listread = true;
    while (!channeleof(chan)) {
      char text[kChannelLineMax + 2];
      int16_t len = 0;
      readchannelline(chan, text, &len);
      if (channelstate(chan) != kChanOk) break;
      int a = 0;
      int b = len < 0 ? 0 : len;
      while (a < b && text[a] == ' ') ++a;
      while (b > a && text[b - 1] == ' ') --b;
      if (b - a > kFontNameMax || b == a) continue;
      c->allowed.emplace_back(text + a, static_cast<size_t>(b - a));
    }
    closechannel(chan, code);
  }
  freedevice(&chan);
  std::memcpy(gwork->messagecode, keep, 6);
}

}  // namespace

// The numbers array, if given, must have kOutputFontSlots elements; it receives the output number
// for each document font number, 0 for unused and -1 for excluded. With a null doc it is not
// written. If a message stops the run, the fonts found so far are still handed over and must be
// freed.
void collectfonts(zdoc_tag* doc, const zenviron* sections, int count, int mode, bool withtextfont,
                  zfontentry** out, int16_t* numbers) {
  *out = nullptr;
  if (doc == nullptr) return;
  zfontcollect c{};
  c.doc = doc;
  c.mode = mode;
  c.counter = kLowFont - 1;
  if (mode == 1 && haskey(kFontListKey)) readallowedfonts(&c);
  for (int s = 0; s < count && msgok(); ++s) {
    const zenviron* env = &sections[s];
    if (env->node == nullptr || env->node->left == nullptr) continue;
    zsearch* state = nullptr;
    startnearsearch(env, nullptr, 0.005f, nullptr, 0, &identitytrans, 0, &state);
    zitem* item = nullptr;
    while (state != nullptr) {
      nextnearitem(&state, &item);
      if (item == nullptr) break;
      const int type = item->type;
      if (type == ITEM_TEXT || (type >= ITEM_DIM1 && type <= ITEM_DIM4)) {
        addfont(&c, ashdr(item)->typecode);
      }
      if (type == ITEM_SECEND || type == ITEM_SECTION) ideleteitem_impl(&item);
    }
    // Reached with a live state when the search ran out of items, so it has to be ended here.
    if (state != nullptr) endsearch(&state);
  }
  if (withtextfont && msgok()) {
    // Preset in case getcurtextfont leaves the number alone. This font comes after those of the
    // items, so it gets a new number only if none of them used it.
    int16_t number = kFallbackFontNumber;
    getcurtextfont(doc, &number);
    if (msgok()) addfont(&c, number);
  }
  *out = c.first;
  if (numbers != nullptr) std::memcpy(numbers, c.outnum, sizeof c.outnum);
}

// Frees each name before its entry and sets the caller's pointer to null, so an empty list or a
// second call does nothing.
void freefontlist(zfontentry** list) {
  zfontentry* entry = *list;
  while (entry != nullptr) {
    zfontentry* next = entry->next;
    freelongstr(&entry->name);
    delete entry;
    entry = next;
  }
  *list = nullptr;
}

// Item references: placing items, numbered sub-sections, reference texts.
#include "core/model/itemrefs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/func/numformat.h"
#include "core/geom/primitives.h"
#include "core/lang/evaluate.h"
#include "core/lang/keygetters.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/ruleservices.h"
#include "korvid/context.h"
#include "korvid/echo.h"

namespace {

constexpr int kUBase = 14900;     // "U"k lies at 14,900 + 100 k
// U149, the highest sub-section that parsesubsectionreftext accepts, lies here: 14,900 + 100 * 149
// = 29,800. The "C" sub-sections use 100 to 14,900, so the two ranges do not overlap.
constexpr int kLastUNumber = 29800;

// A section node without content that sections can be made from (a fresh
// node reads as a leaf until it is given a kind).
zitemtree* newemptysection() {
  zitemtree* n = newtreenode();
  n->kind = TREE_INNER;
  return n;
}

// Appends characters while the text stays within the buffer's 4,095
// characters; "UITLNG" for what does not fit.
void appendbounded(char* buffer, int* length, const char* add, int addlen) {
  // What fits before the limit stays in the buffer and is terminated, so the caller has to look at
  // the message to learn that the text was cut. The buffer needs one byte more than
  // kRefBufferChars.
  for (int i = 0; i < addlen; ++i) {
    if (*length >= kRefBufferChars) {
      setmsg("UITLNG");
      break;
    }
    buffer[(*length)++] = add[i];
  }
  buffer[*length] = '\0';
}

// The limit is tested against the length before the word, so a word is refused as a whole rather
// than cut. " INTER(" has 7 characters and the limit 4,088, which ends at 4,095 at the latest.
void appendword(char* buffer, int* length, const char* word, int limit) {
  if (*length > limit) {
    setmsg("UITLNG");
    return;
  }
  appendbounded(buffer, length, word, static_cast<int>(std::strlen(word)));
}

// The view's working environment goes before the document's. The result points into the view or
// the document and is no copy; null means that there is neither.
const zenviron* workingenv(zdoc_tag* doc, zview_tag* view) {
  if (view != nullptr) return &view->workenv;
  if (doc != nullptr) return &doc->workenv;
  return nullptr;
}

// The pointer comes by value, so the caller's own pointer is not cleared and must not be used
// afterwards.
void freeitemorlist(zitem* item) {
  if (item != nullptr) idelitemlist_impl(&item);
}

// Names are ten characters, filled with blanks and without a terminator, so they are compared with
// memcmp over ten and must not be handed to string functions. A longer text is cut.
void padname(char* name10, const char* text) {
  std::memset(name10, ' ', 10);
  for (int i = 0; i < 10 && text[i] != '\0'; ++i) name10[i] = text[i];
}

bool isdigitc(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// A section reference item is consumed when its node is made: what was
// placed is drawn from its node.
void echoplaced(const zenviron* env, const zitemtree* node) {
  if (node == nullptr) return;
  if (node->kind == TREE_LEAF) {
    echoitem(node->item);
    return;
  }
  // The section is drawn through a copy of the environment whose node is replaced, so the caller's
  // environment keeps pointing at the section that received the item.
  zenviron shown;
  icopyenviron_impl(env, &shown);
  shown.node = const_cast<zitemtree*>(node);
  echosection(&shown, 0);
}

namespace {

// "U" or "C" followed by decimal digits and nothing else.
bool numberedname(const char* name, int length) {
  // "U12" passes; "U" alone and "UPPER" do not.
  if (length < 2 || (name[0] != 'U' && name[0] != 'C')) return false;
  for (int i = 1; i < length; ++i)
    if (!isdigitc(name[i])) return false;
  return true;
}

}  // namespace

// Frees both picked items and zeroes the rest, but lets the group mode survive, as it has to be
// read out before the memset.
void clearpickresult(zpickresult* r) {
  if (r == nullptr) return;
  const int32_t groupmode = r->groupmode;
  if (r->item != nullptr) ideleteitem_impl(&r->item);
  if (r->item2 != nullptr) ideleteitem_impl(&r->item2);
  std::memset(static_cast<void*>(r), 0, sizeof *r);
  r->groupmode = groupmode;
}

// ---- Placing items -----------------------------------------------------

int checkwritablesection(const zenviron* env) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("UISWRT");
    return 0;
  }
  if ((doc->loaded & 0xff) == 0) {
    setmsg("UWSCUR");
    return 0;
  }
  // A depth above 0 means that the environment lies inside an included design, which is not
  // changed from here. A null environment skips this test and checks the document alone.
  if (env != nullptr && env->depth > 0) {
    setmsg("UISWRT");
    return 0;
  }
  return 1;
}

// Gives no result: the caller learns the outcome from the message.
void checkcuritem() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr || (doc->loaded & 0xff) == 0) {
    setmsg("UWSCUR");
    return;
  }
  if (view->numberingon == 0) setmsg("UILCUR");
}

// Answers 1 for a "U" sub-section, 2 for a "C" one, 3 for a plain reference and 0 for a text that
// is too long. ":A:U12" gives path ":A", name "U12" and number 14,900 + 1,200 = 16,100; ":A:C12"
// gives 1,200. With 3 or 0 the outputs stay empty, since they are filled after the last test.
int parsesubsectionreftext(const char* text, int length, char* path, int* pathlen, char* name,
                           int* namelen, int* number) {
  path[0] = '\0';
  *pathlen = 0;
  std::memset(name, ' ', 10);
  *namelen = 0;
  *number = 0;
  if (length > kRefBufferChars) {
    setmsg("UITLNG");
    return 0;
  }
  int colon = -1;
  // The loop runs to the end so that the last colon wins: the path itself may contain colons.
  for (int i = 0; i < length; ++i)
    if (text[i] == ':') colon = i;
  // A colon in first place counts as no path, so ":U1" answers 3 here. resolveitemref turns that
  // form into "::U1" to have it split.
  if (colon <= 0) return 3;
  const char* tail = text + colon + 1;
  const int taillen = length - colon - 1;
  // Ten characters is the width of a section name. It also leaves at most nine digits, which k can
  // hold without overflow.
  if (taillen < 2 || taillen > 10) return 3;
  int k = 0;
  for (int i = 1; i < taillen; ++i) {
    if (!isdigitc(tail[i])) return 3;
    k = k * 10 + (tail[i] - '0');
  }
  // The range keeps "C" numbers at or below 14,900 and "U" numbers from 15,000 to 29,800, so a
  // number tells which kind it belongs to.
  if (k < 1 || k > 149) return 3;
  int result = 3;
  if (tail[0] == 'U') {
    result = 1;
    *number = kUBase + 100 * k;
  } else if (tail[0] == 'C') {
    result = 2;
    *number = 100 * k;
  } else {
    return 3;
  }
  std::memcpy(path, text, static_cast<size_t>(colon));
  path[colon] = '\0';
  *pathlen = colon;
  std::memcpy(name, tail, static_cast<size_t>(taillen));
  *namelen = taillen;
  return result;
}

// When the slot's text cannot be read, the outputs are left as the caller had them, so they should
// be initialised before the call.
int parsesubsectionref(int slot, char* path, int* pathlen, char* name, int* namelen, int* number) {
  char text[kCmdTextStoreSize];
  int16_t count = 0;
  getslotchars(slot, text, &count, static_cast<int>(sizeof text));
  if (!msgok()) return 0;
  return parsesubsectionreftext(text, count, path, pathlen, name, namelen, number);
}

// Finds the section that the item reference names, making a missing numbered sub-section on the
// way, and gives the item number in hundredths. The result is that of parsesubsectionreftext,
// except that a sub-section of the root answers 3. The environment is valid only when no message
// is set.
int resolveitemref(zdoc_tag* doc, zenviron* env, int* number) {
  *number = 0;
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return 0;
  }
  const zkeyslot& key = keyslot(KEY_ITEMREF);
  char path[kRefPathSize];
  int pathlen = 0;
  char name[10];
  int namelen = 0;
  int subnumber = 0;
  int r = parsesubsectionref(key.firsttext, path, &pathlen, name, &namelen, &subnumber);
  if (!msgok()) return r;
  bool atroot = false;
  if (r == 3) {
    // The next item reference of a design whose working section is the
    // root reads "(:U1,n)": a numbered sub-section of the root itself,
    // which is made like any other. The reference still answers as a plain
    // one, so that an item placed by it leaves the view's working section
    // at the root, where the design's older items are picked.
    char text[kCmdTextStoreSize];
    int16_t count = 0;
    getslotchars(key.firsttext, text, &count, static_cast<int>(sizeof text) - 1);
    // Exactly one colon, in first place, marks a name directly below the root. With a second colon
    // in front, ":U1" becomes "::U1", whose last colon splits it into path ":" and name "U1".
    if (msgok() && count > 1 && text[0] == ':' && std::memchr(text + 1, ':', static_cast<size_t>(count - 1)) == nullptr) {
      char rooted[kCmdTextStoreSize + 1];
      rooted[0] = ':';
      std::memcpy(rooted + 1, text, static_cast<size_t>(count));
      r = parsesubsectionreftext(rooted, count + 1, path, &pathlen, name, &namelen, &subnumber);
      atroot = true;
    }
    if (!msgok()) return 3;
  }
  if (r == 1 || r == 2) {
    zenviron parent;
    findsectionbyname(path, pathlen, &doc->workenv, &parent);
    if (msgok()) {
      zenviron sub;
      findsectionbyname(name, namelen, &parent, &sub);
      if (!msgok()) {
        // Not finding the sub-section is expected here and leads to making it, so the message of
        // the failed lookup must go or the later msgok tests would stop the command.
        clearmsg();
        // nextitemnum answering the very number it was asked for means that the position is taken.
        // Something else with another name sits there, so the sub-section cannot be made.
        if (nextitemnum(parent.node, subnumber, nullptr) == subnumber) {
          setmsg("UILEXT");
        } else if (parent.depth > 0) {
          // An included design is not changed from here.
          setmsg("UISWRT");
        } else {
          // The parsed name has no terminator; eleven characters hold the full ten and the closing
          // zero.
          char text[11];
          std::memcpy(text, name, static_cast<size_t>(namelen));
          text[namelen] = '\0';
          zitemtree* made = newemptysection();
          addsectionnode(made, text, subnumber, parent.node);
          // The section is part of the change: undoing the command that
          // placed an item in it takes it away again.
          undorecordnode(doc, made);
        }
      }
    }
  }
  if (msgok()) {
    char whole[kCmdTextStoreSize];
    int16_t count = 0;
    // The whole text is looked up anew from the document's working environment. This finds a
    // sub-section made just above as well, and it is the only lookup for a plain reference.
    getslotchars(key.firsttext, whole, &count, static_cast<int>(sizeof whole));
    if (msgok()) findsectionbyname(whole, count, &doc->workenv, env);
  }
  if (msgok()) {
    int16_t n = 0;
    getkeyhundredths(key.firstvalue, &n);
    *number = n;
  }
  return atroot ? 3 : r;
}

// Places an item, or with a name a new section made from the item chain, at the position the
// command or the view gives. The item is taken over: a refused position frees it, so the caller
// must not touch it after a null result. The result is the section that received the item, not a
// section made from it.
zitemtree* additematcurrent(int ignoreitemkey, const char* name, zitem* item, int16_t classcode,
                            int renumber, int* used) {
  if (used != nullptr) *used = 0;
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    freeitemorlist(item);
    return nullptr;
  }
  zenviron env;
  int n = 0;
  int step = 0;
  int r = 0;
  bool byref = false;
  // An item key goes before an item reference, and the view's running number is used when neither
  // is given. placedrefnumber relies on the same order.
  if (haskey(KEY_ITEM) && !ignoreitemkey) {
    int16_t n16 = 0;
    int16_t s16 = 0;
    getkeyitemnum(KEY_ITEM, &n16, doc->unitscale, &s16);
    n = n16;
    step = s16;
    icopyenviron_impl(&view->workenv, &env);
  } else if (haskey(KEY_ITEMREF)) {
    r = resolveitemref(doc, &env, &n);
    byref = true;
  } else if (view->numberingon != 0) {
    icopyenviron_impl(&view->workenv, &env);
    n = view->curitem;
  } else {
    setmsg("UILCUR");
  }
  // The target must be writable and the number free before anything is built, so a refusal leaves
  // the tree as it was, apart from a sub-section that resolveitemref has made.
  if (msgok() && checkwritablesection(&env) && nextitemnum(env.node, n, nullptr) == n) setmsg("UILEXT");
  if (!msgok()) {
    freeitemorlist(item);
    return nullptr;
  }
  zitemtree* placed = nullptr;
  if (name != nullptr) {
    zitemtree* tree = nullptr;
    if (renumber) {
      treeadditems(doc, item, 0, &tree);
    } else {
      treefromchain(doc, item, &tree);
    }
    if (!msgok()) {
      if (tree != nullptr) ideletetree_impl(&tree);
      return nullptr;
    }
    char text[32];
    // The section's name is the given one with the whole item number behind it, cut to ten
    // characters: "AB" at number 1200 gives "AB12".
    std::snprintf(text, sizeof text, "%s%d", name, n / 100);
    text[10] = '\0';
    // An empty chain yields no tree, and the section is then made without content.
    placed = tree != nullptr ? tree : newemptysection();
    // The node gets its name and number without a parent first; it joins the tree below, once its
    // class code is set.
    addsectionnode(placed, text, n, nullptr);
    placed->header->classcode = classcode;
    ijointree_impl(placed, env.node);
  } else {
    if (item->type != ITEM_SECEND) ashdr(item)->itemnum = static_cast<uint16_t>(n);
    addtransformeditemto(doc, item, &env, &placed);
  }
  // The working section follows a reference into a numbered sub-section. A plain one, and one
  // below the root, answers 3 and leaves the view where it was.
  if (byref && r < 3) icopyenviron_impl(&env, &view->workenv);
  if (used != nullptr) *used = n;
  echoplaced(&env, placed);
  // A plain reference places its item aside from the running numbering, so the view's current
  // number and step stay untouched.
  if (!byref || r != 3) {
    view->curitem = static_cast<uint16_t>(n);
    if (step > 0) {
      view->itemstep = static_cast<int16_t>(step);
    } else {
      // Only a narrower step is wanted here: no room is the next step's concern.
      char saved[6];
      std::memcpy(saved, gwork->messagecode, 6);
      int narrowed = 0;
      itemnumberstep(n, nextitemnum(env.node, n + 1, nullptr), 2, view->itemstep, &narrowed);
      std::memcpy(gwork->messagecode, saved, 6);
      if (narrowed > 0 && narrowed < view->itemstep) view->itemstep = static_cast<int16_t>(narrowed);
    }
    nextcuritemnum();
    // A section made here is part of the command's change: undoing the
    // command takes it away again.
    if (name != nullptr && doc->undo.recording != 0) {
      char saved[6];
      std::memcpy(saved, gwork->messagecode, 6);
      undorecorditems(doc, &env, n, n, false, false);
      // An error from the recording must stay visible. If there was none, the code that stood
      // before is put back, so a notice set earlier is not lost.
      if (msgok()) std::memcpy(gwork->messagecode, saved, 6);
    }
  }
  return env.node;
}

zitemtree* addsectionatcurrent(const char* name, int renumber, zitem* list) {
  return additematcurrent(0, name, list, 0, renumber);
}

// Answers 0 when an item key is present, because that key then decides the position.
int placedrefnumber() {
  if (haskey(KEY_ITEM) || !haskey(KEY_ITEMREF)) return 0;
  const zkeyslot& ref = keyslot(KEY_ITEMREF);
  // The conversion to int cuts off, so the 0.1 lifts a product that falls just short: 229.99998
  // still gives 230.
  return ref.valuecount > 0 ? static_cast<int>(cmdvalue(ref.firstvalue) * 100.0f + 0.1f) : 0;
}

// The body stays the caller's: its values are copied into a new item, and the number given to that
// item is written back to it. Null means that nothing was placed.
zitem* addlineatcurrent(zlineitem* body, zitemtree** section) {
  if (section != nullptr) *section = nullptr;
  if (body == nullptr) return nullptr;
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  zlineitem* line = asline(item);
  line->itemnum = body->itemnum;
  line->typecode = body->typecode;
  line->pointage = body->pointage;
  line->bridgeset = body->bridgeset;
  // The copy starts without a bridge of its own, so that the new item and the body do not share
  // one record.
  line->bridgekind = 0;
  line->bridge = nullptr;
  line->geom = body->geom;
  zitemtree* placed = additematcurrent(0, nullptr, item, 0, 0);
  if (placed == nullptr) return nullptr;
  if (section != nullptr) *section = placed;
  // The line's end point and finishing angle become the view's last ones, which happens after the
  // line was really placed.
  if (zview_tag* view = getcurview()) {
    view->lastpoint = zcoord_tag{body->geom.endx, body->geom.endy};
    view->lastangle = ifinishang_impl(&body->geom);
  }
  body->itemnum = line->itemnum;
  return item;
}

// Makes an empty section at the command's item reference, with the prefix and the whole number as
// its name. A number that is already taken is refused with "UILEXT".
zitemtree* newsubsection(const char* prefix) {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return nullptr;
  }
  zitemtree* work = view->workenv.node;
  if (work != nullptr && work->header != nullptr && work->header->name[0] == 'U' &&
      work->header->parentnode != nullptr)
    view->workenv.node = work->header->parentnode;
  int n = 0;
  // The view's own working environment is handed over as the output, so a reference that resolves
  // also moves the view's working section to the section it names.
  resolveitemref(doc, &view->workenv, &n);
  if (!msgok() || !checkwritablesection(&view->workenv)) return nullptr;
  if (nextitemnum(view->workenv.node, n, nullptr) == n) {
    setmsg("UILEXT");
    return nullptr;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%s%d", prefix != nullptr ? prefix : "", n / 100);
  text[10] = '\0';
  zitemtree* node = newemptysection();
  addsectionnode(node, text, n, view->workenv.node);
  // The next number lies one whole position further: after a section at 300 the view stands at
  // 400.
  view->curitem = static_cast<uint16_t>(n + 100);
  return node;
}

zitemtree* newsubsectionin(zdoc_tag* doc, zview_tag* view, const char* prefix, zitemtree* node) {
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return nullptr;
  }
  // newsubsection works on the current document and view, so the given pair has to be made current
  // around the call. There is no return between push and pop, so the two stay paired on failure
  // too.
  pushdocview(doc, view);
  initenviron(doc, node, &view->workenv);
  zitemtree* made = newsubsection(prefix);
  popdocview();
  return made;
}

// Copies the source's content into a new sub-section. The search delivers the tree as a flat run
// of items with section starts and ends, from which the nesting is built again. Without a source
// the sub-section stays empty.
zitemtree* copyintosubsection(const char* prefix, zitemtree* source, int construct,
                              const ztransform_tag* transform) {
  zitemtree* sub = newsubsection(prefix);
  if (sub == nullptr || source == nullptr) return sub;
  zdoc_tag* doc = getcurdoc();
  zseldata filter;
  iinitseldata_impl(&filter);
  filter.kindflags[SELF_CONSTRUCT] = construct != 0 ? 1 : 0;
  zenviron env;
  initenviron(finddocofnode(doc, source) != nullptr ? finddocofnode(doc, source) : doc, source, &env);
  zsearch* state = nullptr;
  startnearsearch(&env, nullptr, 0.005f, &filter, 0, transform, 1, &state);
  zitemtree* target = sub;
  // One entry per open section: whether it moved the target down.
  std::vector<bool> opened;
  zitem* item = nullptr;
  while (state != nullptr && nextnearitem(&state, &item) != nullptr && item != nullptr) {
    if (item->type == ITEM_SECTION) {
      bool moved = false;
      // The first start is that of the source itself. The new sub-section stands in for it, so the
      // start is dropped and its content goes directly into the sub-section.
      if (opened.empty()) {
        ideleteitem_impl(&item);
      } else if (ashdr(item)->typecode == 99) {
        // A section of this type is left out together with its content. It still gets an entry
        // below, one that did not move the target.
        ideleteitem_impl(&item);
        skipsearchnode(state);
      } else {
        zitemtree* node = makeitemnode(doc, &item);
        ijointree_impl(node, target);
        target = node;
        moved = true;
      }
      opened.push_back(moved);
    } else if (item->type == ITEM_SECEND) {
      if (!opened.empty()) {
        // Only an end whose start moved the target goes up again. For a source S holding a section
        // A, the entries are false, then true; A's end returns to the sub-section, and S's end
        // leaves the target there instead of climbing above it.
        if (opened.back() && target->header != nullptr && target->header->parentnode != nullptr)
          target = target->header->parentnode;
        opened.pop_back();
      }
      ideleteitem_impl(&item);
    } else {
      additemnode(doc, item, target, nullptr);
    }
  }
  if (state != nullptr) endsearch(&state);
  idelseldata_impl(&filter);
  return sub;
}

// ---- Reference texts ---------------------------------------------------

void itemrefpath(int kind, char* buffer, zdoc_tag* doc, zview_tag* view) {
  // Kind 0 gives ":S:U", a positive kind such as 3 gives ":O3", and -1 gives the path of the
  // working section. Other negative kinds, or no working environment, leave the text empty.
  buffer[0] = '\0';
  if (kind == 0) {
    std::snprintf(buffer, kRefBufferSize, ":S:U");
    return;
  }
  if (kind > 0) {
    std::snprintf(buffer, kRefBufferSize, ":O%d", kind);
    return;
  }
  if (kind != -1) return;
  const zenviron* working = workingenv(doc, view);
  if (working == nullptr) return;
  getenvironpath(working, buffer, kRefBufferSize);
  if (std::strcmp(buffer, ":GUILL:UPPER:DIE:FIXED") == 0 && doc != nullptr &&
      findsection(doc, doc->rootsection, ":GUILL:UPPER:DIE:GEOM") != nullptr)
    std::snprintf(buffer, kRefBufferSize, ":GUILL:UPPER:DIE:GEOM");
  // Items are referenced through the section above a numbered sub-section.
  const char* colon = std::strrchr(buffer, ':');
  // Cutting ":A:U5" leaves ":A". Cutting ":U5" leaves an empty text, which writenextref looks up
  // as the root.
  const int cut = colon != nullptr ? static_cast<int>(colon - buffer) : 0;
  const char* last = colon != nullptr ? colon + 1 : buffer;
  if (numberedname(last, static_cast<int>(std::strlen(last)))) buffer[cut] = '\0';
}

// Works out the next free place without making anything. If the last numbered sub-section has
// room, the place follows its last item; otherwise it is item 1 of a new sub-section. With "U3" at
// 15,200 and last item 500 the answer is section 300 and item 600, which is written "U3,6". A
// failure is put in the code, not in the global message.
int nextsubsecref(const zenviron* env, int cflag, char* letter, int* secnum, int* itemnum, char* code) {
  std::memcpy(code, "      ", 6);
  *letter = cflag ? 'C' : 'U';
  *secnum = 0;
  *itemnum = 0;
  zitemtree* section = env != nullptr ? env->node : nullptr;
  int a = previtemnum(section, cflag ? kUBase : kLastUNumber, nullptr);
  int s = 0;
  int i = 100;
  const bool none = cflag ? a < 100 : a < kUBase + 100;
  // What was found may be a "C" section or an ordinary item below the "U" range. Starting from the
  // base gives 15,000, that is U1.
  if (!cflag && none) a = kUBase;
  if (none) {
    s = a + 100;
  } else {
    zitemtree* node = nullptr;
    finditembynum(section, a, &node);
    if (node == nullptr || node->header == nullptr) {
      std::memcpy(code, "UILSEC", 6);
      return 0;
    }
    // The number alone does not prove a numbered sub-section, so the name must match too: at
    // 15,200 it has to be "U3". Anything else is left alone and a new sub-section is numbered
    // behind it.
    char expect[16];
    std::snprintf(expect, sizeof expect, "%c%d", *letter, (cflag ? a : a - kUBase) / 100);
    char padded[10];
    padname(padded, expect);
    if (std::memcmp(padded, node->header->name, 10) != 0) {
      s = a + 100;
    } else {
      const int h = lastitemnum(node);
      // From 29,500 on the sub-section counts as full, and the next one is started with item 1.
      if (h > 29499) {
        s = a + 100;
      } else {
        s = a;
        i = h + 100;
      }
    }
  }
  *secnum = cflag ? s : s - kUBase;
  *itemnum = i;
  return 1;
}

// The same search for callers that use the global message: the code is copied there on failure
// only, so success does not overwrite an earlier message.
int curnextsubsecref(const zenviron* env, int cflag, char* letter, int* secnum, int* itemnum) {
  char code[6];
  const int ok = nextsubsecref(env, cflag, letter, secnum, itemnum, code);
  if (!ok) std::memcpy(gwork->messagecode, code, 6);
  return ok;
}

namespace {

// "(path:Lk,n)" for the next free position below the path (the root for an
// empty path); 1 when written.
int writenextref(zdoc_tag* doc, zview_tag* view, const char* path, int cflag, char* buffer) {
  buffer[0] = '\0';
  const zenviron* working = workingenv(doc, view);
  if (working == nullptr) {
    setmsg("UWSCUR");
    return 0;
  }
  const char* lookup = path[0] != '\0' ? path : ":";
  zenviron env;
  findsectionbyname(lookup, static_cast<int>(std::strlen(lookup)), working, &env);
  if (!msgok()) return 0;
  char letter = 'U';
  int secnum = 0;
  int itemnum = 0;
  if (!curnextsubsecref(&env, cflag, &letter, &secnum, &itemnum)) return 0;
  // The path ":" already is the colon that goes before the name, so it gets a form of its own. An
  // empty path takes the other form and gives the same text, such as "(:U1,1)"; ":A" gives
  // "(:A:U1,1)".
  const bool root = std::strcmp(path, ":") == 0;
  const int n = root ? std::snprintf(buffer, kRefBufferSize, "(:%c%d,%d)", letter, secnum / 100, itemnum / 100)
                     : std::snprintf(buffer, kRefBufferSize, "(%s:%c%d,%d)", path, letter, secnum / 100,
                                     itemnum / 100);
  // A reference cut short would name another place, so the buffer is emptied instead.
  if (n < 0 || n >= kRefBufferSize) {
    buffer[0] = '\0';
    setmsg("UITLNG");
    return 0;
  }
  return 1;
}

}  // namespace

int nextsubsecreftext(zdoc_tag* doc, zview_tag* view, int kind, char* buffer) {
  char path[kRefBufferSize];
  itemrefpath(kind, path, doc, view);
  return writenextref(doc, view, path, 0, buffer);
}

int igetnextitemref_impl(int kind, int cflag, char* buffer) {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  char path[kRefBufferSize];
  itemrefpath(kind, path, doc, view);
  return writenextref(doc, view, path, cflag, buffer);
}

// The path must not lie in the buffer, because the buffer is emptied before the path is read.
int igetnextsecitem_impl(const char* path, char* buffer) {
  buffer[0] = '\0';
  if (path == nullptr || std::strlen(path) >= static_cast<size_t>(kRefBufferSize)) {
    setmsg("UITLNG");
    return 0;
  }
  return writenextref(getcurdoc(), getcurview(), path, 0, buffer);
}

// Finds the last item placed in the numbered sub-sections below the path and passes its reference
// and the item itself back. A result of 0 without a message means that there is no such item.
int igetlastitemref_impl(int kind, int cflag, char* buffer, zitem** list) {
  buffer[0] = '\0';
  *list = nullptr;
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  char path[kRefBufferSize];
  itemrefpath(kind, path, doc, view);
  const zenviron* working = workingenv(doc, view);
  if (path[0] == '\0' || working == nullptr) return 0;
  zenviron env;
  findsectionbyname(path, static_cast<int>(std::strlen(path)), working, &env);
  if (!msgok()) return 0;
  int g = previtemnum(env.node, cflag ? kUBase : kLastUNumber + 1, nullptr);
  zitemtree* node = nullptr;
  finditembynum(env.node, g, &node);
  if (node == nullptr || node->header == nullptr) return 0;
  int h = lastitemnum(node);
  // The last sub-section may have been made but not filled yet. The search goes back by one
  // section, and gives up if that one is empty too.
  if (h == 0) {
    g = previtemnum(env.node, g - 1, nullptr);
    finditembynum(env.node, g, &node);
    if (node == nullptr || node->header == nullptr) return 0;
    h = lastitemnum(node);
    if (h == 0) return 0;
  }
  char name[11];
  int len = 0;
  // The name ends at its first blank or after ten characters; it has no terminator of its own.
  while (len < 10 && node->header->name[len] != ' ') {
    name[len] = node->header->name[len];
    ++len;
  }
  name[len] = '\0';
  const int n = std::snprintf(buffer, kRefBufferSize, "(%s:%s,%d)", path, name, h / 100);
  if (n < 0 || n >= kRefBufferSize) {
    buffer[0] = '\0';
    setmsg("UITLNG");
    return 0;
  }
  zenviron sub;
  icopyenviron_impl(&env, &sub);
  sub.node = node;
  copysectionitem(&sub, h, list);
  return 1;
}

// If all words of both texts lead to the same detail section, and that is not the working section,
// the reference is the next item in its section "A". In all other cases it is the ordinary next
// reference.
int igetnextdimitemref_impl(int kind, const char* first, const char* second, char* buffer) {
  buffer[0] = '\0';
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  const zenviron* working = workingenv(doc, view);
  if (working == nullptr) {
    setmsg("UWSCUR");
    return 0;
  }
  // splitlastword adds at most two entries per text, so two texts need no more than these four.
  char entries[4][kSplitEntrySize];
  int count = 0;
  if (first != nullptr) splitlastword(first, entries, &count);
  if (second != nullptr) splitlastword(second, entries, &count);
  zitemtree* common = nullptr;
  bool same = count > 0;
  for (int i = 0; i < count; ++i) {
    zitemtree* detail = nullptr;
    if (!detailsectionof(entries[i], &detail)) {
      // A word that leads to no detail section, without an error, counts as lying in the working
      // section.
      if (!msgok()) return 0;
      detail = working->node;
    }
    if (i == 0) common = detail;
    else if (detail != common) same = false;
  }
  if (same && common != nullptr && common != working->node) {
    zenviron env;
    initenviron(doc, common, &env);
    zenviron sub;
    findsectionbyname("A", 1, &env, &sub);
    if (!msgok()) return 0;
    char path[kLiteralSize];
    getenvironpath(&sub, path, kLiteralSize);
    const int h = lastitemnum(sub.node);
    // Counts on from the last whole number: 500 gives 6, and an empty section gives 1.
    std::snprintf(buffer, kRefBufferSize, "(%s,%d)", path, h / 100 + 1);
    return 1;
  }
  return igetnextitemref_impl(kind, 0, buffer);
}

// Writes the number with its path in front, if there is one. Parentheses appear with a path or
// when forced: ":A" and 300 give "(:A,3)", while no path gives "3", or "(3)" when forced.
void appendparenlist(char* buffer, int* length, const char* path, int pathlen, int number, int force) {
  const bool parens = pathlen > 0 || force != 0;
  if (parens) appendbounded(buffer, length, "(", 1);
  if (pathlen > 0) {
    appendbounded(buffer, length, path, pathlen);
    if (msgok()) appendbounded(buffer, length, ",", 1);
  }
  if (msgok()) {
    char text[kNumTextSize];
    int end = 0;
    formatreal('D', 0, 2, text, 0, &end, number / 100.0);
    if (msgok()) appendbounded(buffer, length, text, end);
  }
  if (parens) appendbounded(buffer, length, ")", 1);
}

// Writes a pick back as command text. The first case that applies wins: literal text, group,
// division, then a point on one item or an intersection of two.
void formatitemreftext(char* buffer, int* length, const zpickresult* r, int pointflag) {
  if (r->literallen > 0) {
    appendbounded(buffer, length, r->literal, r->literallen < kLiteralSize ? r->literallen : kLiteralSize);
    return;
  }
  const int number = r->item != nullptr ? getitemnumber(r->item) : 0;
  if (r->groupmode > 0) {
    // The pick names the section that holds the item, as an item of its parent.
    const zitemtree* section = r->node;
    if (section == nullptr) return;
    zenviron parent;
    char code[6];
    lookupsection(1, "^", &r->env, &parent, code);
    char path[kRefPathSize];
    path[0] = '\0';
    // lookupsection reports through the code, where a blank first character means found. Otherwise
    // the path stays empty and the number is written alone.
    if (code[0] == ' ') {
      const zenviron* working = workingenv(getcurdoc(), getcurview());
      getrelativepath(&parent, working, path, kRefPathSize);
    }
    appendparenlist(buffer, length, path, static_cast<int>(std::strlen(path)), section->firstnum, 1);
    return;
  }
  if (r->division) {
    // Without the point flag only the item's reference is written; the word, the fraction and the
    // closing parenthesis belong together and all depend on the flag.
    if (pointflag) appendword(buffer, length, " DIV(", 4090);
    appendparenlist(buffer, length, r->path, r->pathlen, number, 0);
    if (pointflag && msgok()) {
      appendbounded(buffer, length, ",", 1);
      char text[kNumTextSize];
      int end = 0;
      formatreal('D', 0, 6, text, 0, &end, r->fraction);
      if (msgok()) appendbounded(buffer, length, text, end);
      appendbounded(buffer, length, ")", 1);
    }
    return;
  }
  if (!r->intersection) {
    if (r->centre || r->midpoint) {
      appendword(buffer, length, r->centre ? " CENTER" : " MIDPT", 4087);
    } else {
      appendword(buffer, length, r->startorleft ? " START" : " END", 4088);
    }
    // Parentheses are forced because they follow the word directly, as in " START(3)". Inside "
    // INTER(" the outer ones already enclose both items.
    if (msgok()) appendparenlist(buffer, length, r->path, r->pathlen, number, 1);
    return;
  }
  appendword(buffer, length, " INTER(", 4088);
  if (msgok()) appendparenlist(buffer, length, r->path, r->pathlen, number, 0);
  if (msgok()) appendbounded(buffer, length, ",", 1);
  if (msgok())
    appendparenlist(buffer, length, r->path2, r->path2len, r->item2 != nullptr ? getitemnumber(r->item2) : 0, 0);
  if (msgok()) appendbounded(buffer, length, r->startorleft ? ",LEFT" : ",RIGHT", r->startorleft ? 5 : 6);
  if (msgok()) appendbounded(buffer, length, ")", 1);
}

// ---- Section names and groups ------------------------------------------

int namenumber(const zsechead* header) {
  if (header == nullptr) return 0;
  const char* name = header->name;
  long n = 0;
  int i = 1;
  while (i < 10 && isdigitc(name[i])) {
    n = n * 10 + (name[i] - '0');
    ++i;
  }
  if (i == 1) return 0;
  char expect[32];
  std::snprintf(expect, sizeof expect, "%c%ld", name[0], n);
  char padded[10];
  padname(padded, expect);
  return std::memcmp(padded, name, 10) == 0 ? static_cast<int>(n) : 0;
}

void lettername(int number, char letter, char* name) {
  char text[24];
  std::snprintf(text, sizeof text, "%c%d", letter, number);
  padname(name, text);
}

// Replaces a trailing "P" number or appends one: with 12, "ABP3" becomes "ABP12" and "AB3" becomes
// "AB3P12". The length is tested before anything is written, so a name without room stays
// unchanged.
bool setpnumber(int number, char* name) {
  int end = 10;
  while (end > 0 && name[end - 1] == ' ') --end;
  int start = end;
  while (start > 0 && isdigitc(name[start - 1])) --start;
  int at = -1;
  if (start < end && start > 0 && name[start - 1] == 'P') {
    at = start - 1;
  } else {
    for (int i = 0; i < 10; ++i) {
      if (name[i] == ' ') {
        at = i;
        break;
      }
    }
  }
  char text[24];
  const int len = std::snprintf(text, sizeof text, "P%d", number);
  if (at < 0 || at + len > 10) {
    setmsg("USNLNG");
    return false;
  }
  std::memcpy(name + at, text, static_cast<size_t>(len));
  // Blanks wipe out the rest of a longer former number: "ABP123" with 4 becomes "ABP4", not
  // "ABP423".
  std::memset(name + at + len, ' ', static_cast<size_t>(10 - at - len));
  return true;
}

// Climbs past sections with stroke 0 or 20 to the first other one. That is the answer if its class
// code lies from 1000 to 1999; otherwise the node itself is.
void groupsectionof(zitemtree* node, zitemtree** out) {
  *out = node;
  zitemtree* n = node;
  while (n != nullptr && n->header != nullptr && (n->header->stroke == 0 || n->header->stroke == 20))
    n = n->header->parentnode;
  if (n != nullptr && n->header != nullptr && n->header->classcode >= 1000 && n->header->classcode <= 1999)
    *out = n;
}

// Climbs from the node until a section yields a group number other than 0. Class code 1005 gives
// group 5; codes from 900 to 1000 give 0, so the climb goes on and a section further up may
// replace the one noted.
void strokegroupof(zitemtree* node, int mode, zitemtree** out, int* group, int* flag) {
  *out = nullptr;
  *group = 0;
  *flag = 0;
  for (zitemtree* n = node; n != nullptr && n->header != nullptr && *group == 0; n = n->header->parentnode) {
    const int c = n->header->classcode;
    if (c < 900 || c > 1999) continue;
    *group = c <= 1000 ? 0 : c % 1000;
    // A section with a placement counts as stroke 0, whatever its header says.
    const int t = n->header->placement != nullptr ? 0 : n->header->stroke;
    // Mode 3 accepts strokes from 10 up, but 20 only below a parent whose stroke is above 9. A
    // refused section has its group set back to 0, which keeps the loop climbing.
    if (mode == 3) {
      if (t < 10) {
        *group = 0;
      } else if (t == 20) {
        const zitemtree* p = n->header->parentnode;
        if (p != nullptr && p->header != nullptr && p->header->stroke > 9) *out = n;
        else *group = 0;
      } else {
        *out = n;
      }
    } else {
      // Mode 4 passes over strokes that are multiples of ten, 0 included. The flag is set for a
      // stroke below 10 even then, and stays set for the rest of the climb.
      if (mode == 4 && t % 10 == 0) *group = 0;
      else *out = n;
      if (t < 10) *flag = 1;
    }
  }
}

// Adds one or two upper-case entries behind those already in the table, so the caller must
// initialise the count and keep two rows free. "UPPER DIE A" gives "UPPER DIE" and "A". The value
// buffer is static, so calls must not overlap.
void splitlastword(const char* text, char (*table)[kSplitEntrySize], int* count) {
  if (text == nullptr) return;
  static char value[kEvalTextSize];
  char msg[kEvalMsgSize];
  char saved[6];
  // Evaluating is only an attempt, so the message from before is put back whatever comes of it.
  std::memcpy(saved, gwork->messagecode, 6);
  // A text that is no text expression (a plain reference) is taken as it is.
  if (evaltexttext(text, value, msg) != 0) {
    std::snprintf(value, sizeof value, "%s", text);
  }
  std::memcpy(gwork->messagecode, saved, 6);
  for (char* c = value; *c != '\0'; ++c)
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
  auto put = [&](const char* from, size_t len) {
    if (len > kSplitEntrySize - 1) len = kSplitEntrySize - 1;
    std::memcpy(table[*count], from, len);
    table[*count][len] = '\0';
    ++*count;
  };
  const char* blank = std::strrchr(value, ' ');
  if (blank != nullptr) {
    put(value, static_cast<size_t>(blank - value));
    put(blank + 1, std::strlen(blank + 1));
  } else {
    put(value, std::strlen(value));
  }
}

// ---- Extension records -------------------------------------------------

namespace {

// Freed records wait here, linked through their next field, and are handed out again before new
// memory is taken.
zextendrec* extendpool = nullptr;

// A new record is all zero, but a pooled one still has its former content, so the callers have to
// reset what they rely on. The result is never null.
zextendrec* takeextendrec() {
  zextendrec* rec = extendpool;
  if (rec != nullptr) {
    extendpool = rec->next;
  } else {
    rec = static_cast<zextendrec*>(std::calloc(1, sizeof(zextendrec)));
    if (rec == nullptr) std::abort();
  }
  return rec;
}

// Adds at the end, so the list keeps the order of picking. The record's next field must be null
// already.
void appendto(zextendrec** list, zextendrec* rec) {
  zextendrec** at = list;
  while (*at != nullptr) at = &(*at)->next;
  *at = rec;
}

}  // namespace

// The item, number and text are not reset here, so the caller must set them. Without a current
// view the record is in no list and stays with the caller.
void newextendrec(zextendrec** out) {
  zextendrec* rec = takeextendrec();
  rec->next = nullptr;
  rec->text2 = nullptr;
  rec->mode = 0;
  // A pooled record must not keep where an earlier item was picked.
  rec->age = 0;
  rec->lineflag = 0;
  rec->envnode = nullptr;
  rec->pathnode = nullptr;
  if (zview_tag* view = getcurview()) appendto(&view->extlist1, rec);
  *out = rec;
}

// Unlike newextendrec this clears the whole record, and it goes into the view's second list.
void newextendselrec(zextendrec** out) {
  zextendrec* rec = takeextendrec();
  std::memset(static_cast<void*>(rec), 0, sizeof *rec);
  if (zview_tag* view = getcurview()) appendto(&view->extlist2, rec);
  *out = rec;
}

// The record must be out of its list before the call, because its next field is reused to link it
// into the pool.
void freeextendrec(zextendrec* rec) {
  if (rec == nullptr) return;
  if (rec->item != nullptr) ideleteitem_impl(&rec->item);
  freelongstr(&rec->text);
  freelongstr(&rec->text2);
  rec->next = extendpool;
  extendpool = rec;
}

void freeextendlist(zextendrec** list) {
  while (*list != nullptr) {
    // The head moves on before the record is freed, since freeing overwrites its next field.
    zextendrec* rec = *list;
    *list = rec->next;
    freeextendrec(rec);
  }
}

void iadd_extend_item_impl(const zitem* item, const zenviron* env) {
  if (item == nullptr || getcurview() == nullptr) return;
  // Only items that have a record of their own can be kept (a section's
  // start has none): an entry without its item would be read as one.
  zitem* copy = icopyitem_impl(item);
  if (copy == nullptr) return;
  zextendrec* rec = nullptr;
  newextendrec(&rec);
  rec->item = copy;
  // The copy stands alone in its record and must not lead on into a chain.
  rec->item->next = nullptr;
  rec->number = item->type >= ITEM_LINE && item->type <= ITEM_FILEWIN
                    ? static_cast<int16_t>(static_cast<const zitemhdr*>(item)->itemnum)
                    : 0;
  rec->text = nullptr;
  if (env == nullptr) return;
  rec->envnode = env->node;
  rec->pathnode = env->depth > 0 ? env->includes[1] : nullptr;
  char path[kRefPathSize];
  // The path is kept as text besides the node pointers, so that relookupextendnodes can find the
  // section again. If it cannot be formed, the record stays without a text and the message is
  // dropped.
  getenvironpath(env, path, static_cast<int>(sizeof path));
  if (msgok()) setlongstr(&rec->text, path, static_cast<int>(std::strlen(path)));
  else clearmsg();
}

// Sets the node pointers of the view's first list anew from the stored paths, for use when the
// nodes may have been replaced. Records without a node or a path are passed over.
void relookupextendnodes(zdoc_tag* doc, zview_tag* view) {
  if (doc == nullptr || view == nullptr) return;
  for (zextendrec* rec = view->extlist1; rec != nullptr; rec = rec->next) {
    if (rec->envnode == nullptr || rec->text == nullptr) continue;
    const std::string path = longstrtext(rec->text);
    if (path.empty()) continue;
    zenviron env;
    char code[6];
    lookupsection(static_cast<int>(path.size()), path.data(), &doc->workenv, &env, code);
    // A path that no longer leads to a section leaves the record's pointers as they were.
    if (code[0] != ' ' || env.node == nullptr) continue;
    rec->envnode = env.node;
    rec->pathnode = env.depth > 0 ? env.includes[1] : nullptr;
  }
}

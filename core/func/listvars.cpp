/*
 * Supplies the values of list variables to running macros, with one static state holding the value
 * cache, the nesting levels and the workspace switch. KMVAREXE raises a level and looks for the
 * name in the cache, then in the design's definition table, which names either a variable to read
 * or a macro to start. KMVARSET follows when that is done: it gathers what a macro left in its "#"
 * arguments, frees the macro's variables and lowers the level. KMVARITEM chooses the one-up
 * document and item, and forgets cached values that depended on them. While the one-up is active
 * it is the current document, so the design is remembered separately.
 */
#include "core/func/listvars.h"

#include <cstring>
#include <vector>

#include "core/func/cmdfiles.h"
#include "core/func/execlevels.h"
#include "core/func/handlers.h"
#include "core/func/numparse.h"
#include "core/func/stdformvars.h"
#include "core/func/textutil.h"
#include "core/lang/cmdscan.h"
#include "core/lang/consoleline.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/ws/wsrestore.h"
#include "korvid/context.h"
#include "platform/base/codepage.h"

namespace {

// A list-variable name: at most 10 characters, upper case, without the
// blanks after its last character.
using zlistname = std::string;

// Entries are found by name alone. The workspace is kept so that a change of one-up item can drop
// the values read there.
struct zcacheentry {
  zlistname name;
  int workspace;
  bool istext;
  float real;
  std::string text;
};

// A "#" argument of a macro: the list variable whose value the macro leaves
// in the level variable made for the argument.
struct zlistarg {
  zlistname name;
  // Number of the level variable in argdoc, counted on from varcounter.
  uint16_t slot;
};

// One KMVAREXE still waiting for its KMVARSET. pending is set only when a macro was started; for a
// cached or directly read value KMVARSET has nothing to collect and just lowers the level.
struct zlistlevel {
  zlistname name;
  bool istext = false;
  int workspace = kWorkspaceCurrent;
  int index = 0;
  bool pending = false;
  std::vector<zlistarg> args;
  zdoc_tag* argdoc = nullptr;    // where the macro's level variables were made
  int16_t varcounter = 0;        // that document's level counter before the macro
  int execlevel = 0;             // the execution level KMVAREXE ran at
};

struct zlistvarstate {
  std::vector<zcacheentry> cache;
  zlistlevel levels[kListVarLevels + 1];   // 1..10 used
  int level = 0;
  // The design whose one-up workspace is active, and the view state the
  // switch put aside.
  zdoc_tag* activedesign = nullptr;
  // Compared with the current view on the way back, so the saved environment is not written into a
  // different view.
  zview_tag* view = nullptr;
  zenviron savedenv{};
  uint16_t saveditem = 0;
  int16_t savedstep = 0;
  // One block of kListVarResults values for each run depth. Results count from 1, so element 0
  // stays unused and the extra element makes room for the last index.
  float reals[(kExecLevels + 1) * kListVarResults + 1] = {};
  std::string texts[(kExecLevels + 1) * kListVarResults + 1];
};

zlistvarstate& state() {
  static zlistvarstate s;
  return s;
}

int resultbase() {
  const int depth = gwork->listrundepth;
  // Depths 0 and 1 share the first block, and so does a depth out of range; depth 3 starts at 2 *
  // kListVarResults. Writers and readers must therefore run at the same depth to see the same
  // results.
  return (depth > 0 && depth <= kExecLevels ? depth - 1 : 0) * kListVarResults;
}

void storeresult(int index, bool istext, float real, const std::string& text) {
  zlistvarstate& s = state();
  const int slot = resultbase() + index;
  // A result number out of range is ignored without a message, which is also what happens when
  // KMVAREXE was given no number.
  if (index < 1 || index > kListVarResults) return;
  if (istext) s.texts[slot] = text;
  else s.reals[slot] = real;
}

// The pointer leads into a vector, so it holds only until the next entry is added or erased.
zcacheentry* findcache(const zlistname& name) {
  for (zcacheentry& e : state().cache)
    if (e.name == name) return &e;
  return nullptr;
}

void addcache(const zlistname& name, int workspace, bool istext, float real, const std::string& text) {
  // Replacing an existing entry keeps names unique, which findcache relies on when it returns the
  // first match.
  if (zcacheentry* e = findcache(name)) {
    *e = zcacheentry{name, workspace, istext, real, text};
    return;
  }
  state().cache.push_back(zcacheentry{name, workspace, istext, real, text});
}

zlistname cleanname(const char* text, int length) {
  std::string n(text, static_cast<size_t>(length > 0 ? length : 0));
  // The cut comes before the trimming, so blanks that the cut leaves at the end are removed too.
  if (n.size() > static_cast<size_t>(kListVarNameSize)) n.resize(kListVarNameSize);
  while (!n.empty() && static_cast<unsigned char>(n.back()) <= ' ') n.pop_back();
  qb::upperascii(n);
  return n;
}

zlistvarws* workspaceof(zdoc_tag* doc, bool make) {
  if (doc == nullptr) return nullptr;
  // Made on demand for KMVARITEM alone; lookups pass false and treat a missing record as the
  // current workspace. The document owns it until freelistvarws deletes it.
  if (doc->listvarws == nullptr && make) doc->listvarws = new zlistvarws{};
  return doc->listvarws;
}

// The folder-free name of a file, upper case.
std::string filekey(const char* name) {
  std::string n = name != nullptr ? name : "";
  // Everything up to the last separator goes, so "a/b/one.x" and "one.x" give the same key, ONE.X.
  const size_t cut = n.find_last_of("\\/:");
  if (cut != std::string::npos) n = n.substr(cut + 1);
  qb::upperascii(n);
  return n;
}

// Workspace of a definition's second record: its first word.
int definitionworkspace(const std::string& rec2, int fallback) {
  std::string w = rec2;
  const size_t start = w.find_first_not_of(' ');
  if (start == std::string::npos) return fallback;
  w = w.substr(start, w.find(' ', start) == std::string::npos ? std::string::npos : w.find(' ', start) - start);
  qb::upperascii(w);
  if (w.compare(0, 2, "ON") == 0) return 2;
  // The fourth and fifth letters decide here, so "ABCOUT" gives 1. The size test must come first,
  // because compare throws when its start lies beyond the end of the string.
  if (w.size() >= 5 && w.compare(3, 2, "OU") == 0) return 1;
  if (w.size() >= 5 && w.compare(3, 2, "IN") == 0) return 3;
  if (w.compare(0, 2, "CU") == 0) return 0;
  return fallback;
}

// The words of a definition's first record (quoted words keep their quote).
std::vector<std::string> recordwords(const std::string& text) {
  std::vector<std::string> out;
  size_t p = 0;
  const size_t n = text.size();
  while (p < n) {
    while (p < n && static_cast<unsigned char>(text[p]) < '!') ++p;
    if (p >= n) break;
    size_t end = p;
    if (text[p] == '\'') {
      // A quoted word may contain blanks and ends at the next quote, or at the end of the text
      // when there is none. EXE F 0001 'A B' 12 gives five words, the fourth being 'A B' with its
      // quotes.
      end = text.find('\'', p + 1);
      end = end == std::string::npos ? n : end + 1;
    } else {
      while (end < n && static_cast<unsigned char>(text[end]) >= '!') ++end;
    }
    out.push_back(text.substr(p, end - p));
    p = end;
  }
  return out;
}

// The definition of a list variable in the design's table "&DEF.KMVAR.".
bool finddefinition(zdoc_tag* doc, const zlistname& name, std::string* rec1, std::string* rec2) {
  using namespace stdform;
  const std::string table = "&DEF.KMVAR.";
  const int menus = readint(doc, table + "NUMNOD", 0);
  for (int r = 1; r <= menus; ++r) {
    const std::string menu = table + "R" + std::to_string(r) + ".";
    const int entries = readint(doc, menu + "NUMREC", 0);
    for (int e = 1; e <= entries; ++e) {
      const std::string entry = menu + "N" + std::to_string(e) + ".";
      std::string ter;
      // The comparison is exact and the sought name is upper case, so an entry stored in lower
      // case is not found. The first match wins.
      if (!readtext(doc, entry + "TER$", &ter, kVarTextSize) || ter != name) continue;
      readtext(doc, entry + "ZDATA.REC1$", rec1, kVarTextSize);
      readtext(doc, entry + "ZDATA.REC2$", rec2, kVarTextSize);
      return true;
    }
  }
  return false;
}

// Reads the named variable of the current document as the level's kind.
bool readvariable(const std::string& name, bool istext, float* real, std::string* text) {
  zvarname path{};
  if (!parsevarnametext(name.c_str(), &path)) return false;
  // A text name needs a text variable and a number name a real one. The second test is for the
  // number case, where a record would otherwise pass as not being text.
  if ((path.kind == VARKIND_TEXT) != istext || path.kind == VARKIND_RECORD) {
    setmsg("UIVTYP");
    return false;
  }
  zdoc_tag* doc = getcurdoc();
  if (istext) {
    // Static to keep a buffer of this size off the stack; the value is copied into the caller's
    // string before returning.
    static char buffer[kVarTextSize + 1];
    int length = 0;
    gettextvar(doc, &path, buffer, &length);
    if (!msgok()) return false;
    text->assign(buffer, static_cast<size_t>(length));
    return true;
  }
  zvarnode* node = nullptr;
  int position = 0;
  uint16_t index = 0;
  // Looks the variable up before reading it, so that an undefined one (index 0) is reported
  // instead of being read.
  lookupvar(doc, &path, 0, &node, &position, &index);
  if (msgok() && index == 0) reportundefvar(&path, path.count);
  if (!msgok()) return false;
  getrealvar(real, doc, &path);
  return msgok();
}

// A number argument of a macro: "UIDINV" for a byte of 128 or more.
bool argnumber(const std::string& word, float* value) {
  // The byte is taken as unsigned, since with a signed char the test for 128 or more could not
  // succeed.
  for (unsigned char c : word)
    if (c >= 128) {
      setmsg("UIDINV");
      return false;
    }
  char code[6];
  {
    // The keeper shields the running statement from the number parser. The message code is copied
    // out while the keeper lives and written back after it has gone, so the outcome of the parse
    // outlasts the state it puts back.
    zparsekeeper keep;
    parsemixednumbertext(word.c_str(), 1, static_cast<int>(word.size()), value);
    std::memcpy(code, gwork->messagecode, 6);
  }
  std::memcpy(gwork->messagecode, code, 6);
  return msgok();
}

// Frees the level variables made for a finished macro and what of them the
// caller's level took over.
void releasemacrovars(const zlistlevel& l) {
  zdoc_tag* doc = l.argdoc;
  if (doc == nullptr) return;
  const int level = gwork->execlevel;
  if (level >= 0 && level < kExecLevels) {
    // The first pass takes the macro's variables out of the name chain of the level now running,
    // the second clears the remaining slots above the old counter.
    zvarnode** chain = &gwork->varlevels[level].chain;
    for (zvarnode* n = *chain; n != nullptr;) {
      bool removed = false;
      for (int i = 0; i < n->count; ++i) {
        // Slots up to varcounter existed before the macro started and must stay.
        if (n->slots[i] <= l.varcounter) continue;
        const uint16_t index = n->slots[i];
        const int32_t kind = varnamekind(static_cast<int32_t>(n->keys[i]));
        if (zvarslot* slot = varslotat(doc, index)) {
          // The text or member list is released before the slot is zeroed, because zeroing first
          // would lose the only pointer to it.
          if (kind == VARKIND_TEXT) freelongstr(&slot->text);
          else if (kind == VARKIND_RECORD) freevarlist(doc, 0, &slot->members);
          std::memset(slot, 0, sizeof *slot);
        }
        // Chosen before the removal: a node holding a single key is left behind for its successor,
        // a fuller one is scanned again from its first key because the positions have changed.
        zvarnode* next = n->count == 1 ? n->next : n;
        removekeynode(chain, i + 1, n);
        n = next;
        removed = true;
        break;
      }
      if (!removed) n = n->next;
    }
  }
  for (int index = l.varcounter + 1; index <= doc->levelvarcount; ++index) {
    if (zvarslot* slot = varslotat(doc, static_cast<uint16_t>(index))) std::memset(slot, 0, sizeof *slot);
  }
  // Lets the next level reuse these numbers, without taking the counter below the default count.
  if (l.varcounter >= kDefaultLevelVarCount) doc->levelvarcount = l.varcounter;
  notevarstorechange();
}

bool loweredlevel() {
  zlistvarstate& s = state();
  if (s.level > 0) {
    // The entry is reset as well, so a later KMVAREXE at this depth does not inherit arguments or
    // a pending mark. At level 0 nothing happens.
    s.levels[s.level] = zlistlevel{};
    --s.level;
  }
  return false;
}

// Ends in one of three ways: the cached value is stored, a variable is read, or a macro is
// started. In all three the level stays raised for KMVARSET to lower. Every failure after the
// level was raised must lower it here, or the nesting count would drift.
void runkmvarexe() {
  zwork_tag* w = gwork;
  zlistvarstate& s = state();
  if (s.level >= kListVarLevels) {
    setmsg("KMVARL");
    return;
  }
  ++s.level;
  zlistlevel& l = s.levels[s.level];
  l = zlistlevel{};
  // Inherits the workspace of the calling level, which is used when the definition does not name
  // one.
  l.workspace = s.level > 1 ? s.levels[s.level - 1].workspace : kWorkspaceCurrent;
  l.execlevel = w->execlevel;
  const zkeyslot& k = keyslot(kFreeValuesKey);
  const float v = cmdvalue(k.firstvalue);
  // Rounds to the nearest whole number, away from zero at halves: 2.6 gives 3 and -1.5 gives -2.
  // Without a value the index is 0.
  l.index = k.valuecount > 0 ? static_cast<int>(v + (v < 0 ? -0.5f : 0.5f)) : 0;
  int length = 0;
  const char* text = k.textcount > 0 ? cmdtextslot(k.firsttext, &length) : nullptr;
  l.name = cleanname(text != nullptr ? text : "", length);
  if (l.name.empty()) {
    setmsg("UIDMIS");
    loweredlevel();
    return;
  }
  // The name is known to be non-empty here, which back() requires. Its last character fixes the
  // kind of the result and of all "#" arguments.
  l.istext = l.name.back() == '$';
  if (const zcacheentry* e = findcache(l.name)) {
    storeresult(l.index, l.istext, e->real, e->text);
    return;
  }
  zdoc_tag* doc = getcurdoc();
  std::string rec1, rec2;
  if (doc == nullptr || !finddefinition(doc, l.name, &rec1, &rec2)) {
    // Removes whatever the table lookup left, so that KMVARN is the code reported.
    clearmsg();
    setmsg("KMVARN");
    loweredlevel();
    return;
  }
  l.workspace = definitionworkspace(rec2, l.workspace);
  const std::vector<std::string> words = recordwords(rec1);
  if (words.empty()) {
    setmsg("UIDMIS");
    loweredlevel();
    return;
  }
  if (words[0] != "EXE") {
    switchworkspace(l.workspace);
    float real = 0.0f;
    std::string value;
    const bool ok = readvariable(words[0], l.istext, &real, &value);
    // Switched back before the outcome is tested, so a failed read does not leave the one-up
    // document current.
    switchworkspace(kWorkspaceCurrent);
    if (!ok) {
      loweredlevel();
      return;
    }
    storeresult(l.index, l.istext, real, value);
    addcache(l.name, l.workspace, l.istext, real, value);
    return;
  }
  // A macro definition has at least EXE, a file name, a four-character word and one argument.
  if (words.size() < 4 || words[1].size() > static_cast<size_t>(kCmdFileNameSize) || words[2].size() != 4) {
    setmsg("UIDMIS");
    loweredlevel();
    return;
  }
  // The macro's arguments: reals first, then texts, as a library call passes
  // them; a "#" argument passes an empty value of the level's kind.
  std::vector<float> reals;
  std::vector<std::string> texts;
  struct zpending {
    zlistname name;
    bool text;
    int position;
  };
  std::vector<zpending> hashargs;
  for (size_t i = 3; i < words.size() && msgok(); ++i) {
    const std::string& a = words[i];
    if (a[0] == '\'') {
      std::string t = a.substr(1);
      // Only the outer quotes go: 'A B' becomes A B, and an unclosed 'AB becomes AB.
      if (!t.empty() && t.back() == '\'') t.pop_back();
      texts.push_back(t);
    } else if (a[0] == '#') {
      const zlistname n = cleanname(a.c_str() + 1, static_cast<int>(a.size()) - 1);
      // The placeholder holds the argument's place on the stack, and position records its index
      // among arguments of the same kind. The level's kind decides here, not the argument's own
      // name.
      if (l.istext) {
        hashargs.push_back({n, true, static_cast<int>(texts.size())});
        texts.emplace_back();
      } else {
        hashargs.push_back({n, false, static_cast<int>(reals.size())});
        reals.push_back(0.0f);
      }
    } else {
      float value = 0.0f;
      if (argnumber(a, &value)) reals.push_back(value);
    }
  }
  if (!msgok()) {
    loweredlevel();
    return;
  }
  l.pending = true;
  switchworkspace(l.workspace);
  // Taken after the switch, because the macro's level variables are made in the document that is
  // current when it starts.
  zdoc_tag* argdoc = getcurdoc();
  if (w->echo != 0) outline(("KMVAREXE " + words[1]).c_str());
  const int16_t before = w->execlevel;
  // The arguments are pushed on top of the statement's own values. Putting these counts back after
  // the level is opened drops them and leaves the statement's values in place.
  const int16_t savedvalues = w->parsedcmd.valuecount;
  const int16_t savedtexts = w->parsedcmd.textcount;
  const int16_t savedtextlen = w->parsedcmd.textlen;
  for (float r : reals) pushcmdvalue(r);
  for (const std::string& t : texts) pushcmdtext(t.data(), static_cast<int>(t.size()));
  w->procargcount = static_cast<int16_t>(reals.size());
  glibrarytextargs = static_cast<int16_t>(texts.size());
  int32_t position = 0;
  // Opens the macro's level and does not run it to its end, as a library function would: its
  // statements are executed after this command returns.
  if (msgok()) execlevel(kLevelLibrary, nullptr, words[1].c_str(), "", &position);
  glibrarytextargs = 0;
  w->procargcount = 0;
  w->parsedcmd.valuecount = savedvalues;
  w->parsedcmd.textcount = savedtexts;
  w->parsedcmd.textlen = savedtextlen;
  // A file that opened no new level counts as a failure even without a message, and then gets
  // AEXLEV. The code is carried across the workspace switch so that the original reason is
  // reported.
  if (!msgok() || w->execlevel <= before) {
    char code[6];
    std::memcpy(code, w->messagecode, 6);
    clearmsg();
    switchworkspace(kWorkspaceCurrent);
    std::memcpy(w->messagecode, code, 6);
    if (msgok()) setmsg("AEXLEV");
    loweredlevel();
    return;
  }
  // The macro's variables outlive its level until KMVARSET has read them.
  zlevelinfo& info = glevels.levels[w->execlevel];
  // Without this mark the variables would go with the level, before KMVARSET could read the "#"
  // arguments.
  info.keepvars = 1;
  l.argdoc = argdoc;
  l.varcounter = info.varcounter;
  for (const zpending& p : hashargs) {
    // Level variables are numbered reals first, then texts. With varcounter 20 and two reals, the
    // first real is slot 21 and the text at position 1 is slot 20 + 1 + 3 = 24.
    const int place = p.text ? static_cast<int>(reals.size()) + p.position : p.position;
    l.args.push_back({p.name, static_cast<uint16_t>(info.varcounter + 1 + place)});
  }
}

void runkmvarset() {
  zlistvarstate& s = state();
  // With this key the command only empties the cache; no level is lowered.
  if (haskey(KEY_INITIAL)) {
    s.cache.clear();
    return;
  }
  if (s.level < 1) return;
  zlistlevel& l = s.levels[s.level];
  if (l.pending) {
    // Returns to the caller's workspace. The reads below name argdoc explicitly, so they do not
    // depend on which document is current.
    switchworkspace(s.level > 1 ? s.levels[s.level - 1].workspace : kWorkspaceCurrent);
    for (const zlistarg& a : l.args) {
      float real = 0.0f;
      std::string text;
      if (l.argdoc != nullptr) {
        if (l.istext) {
          static char buffer[kVarTextSize + 1];
          int length = 0;
          getslottextvalue(l.argdoc, a.slot, buffer, &length);
          // An argument that cannot be read must not stop the collection of the others.
          clearmsg();
          text.assign(buffer, static_cast<size_t>(length));
        } else {
          zvarslot v{};
          getslotvalue(l.argdoc, a.slot, &v);
          real = v.real;
        }
      }
      // Every "#" argument is cached, so a single macro run can supply several list variables;
      // only the one the level asked for becomes its result.
      addcache(a.name, l.workspace, l.istext, real, text);
      if (a.name == l.name) storeresult(l.index, l.istext, real, text);
    }
    // Must follow the loop, since it wipes the slots just read.
    releasemacrovars(l);
  }
  loweredlevel();
}

std::string itemoverlay(zdoc_tag* oneup, const std::string& item) {
  using namespace stdform;
  if (oneup != nullptr) {
    const int n = readint(oneup, "TYPES.NITEMS", 0);
    for (int d = 1; d <= n; ++d) {
      const std::string rec = "TYPES.I" + std::to_string(d) + ".";
      std::string name;
      if (!readtext(oneup, rec + "NAME$", &name, kVarTextSize) || name != item) continue;
      std::string ov;
      readtext(oneup, rec + "OV$", &ov, kVarTextSize);
      // An item without an overlay gets "1..", the same answer as an unknown item or a missing
      // one-up document.
      return ov.empty() ? "1.." : ov;
    }
  }
  return "1..";
}

void droponeupcache() {
  auto& c = state().cache;
  for (size_t i = 0; i < c.size();) {
    // Codes 2 and 3 are the definitions that begin with ON or have IN as fourth and fifth letters.
    // The index stays put after an erase, because the next entry has moved into its place.
    if (c[i].workspace == 2 || c[i].workspace == 3) c.erase(c.begin() + static_cast<std::ptrdiff_t>(i));
    else ++i;
  }
}

// Releases one use of the one-up document; the last use frees it. The
// design itself is never released.
void releaseoneup(zdoc_tag* design, zlistvarws* ws) {
  zdoc_tag* oneup = ws->oneupdoc;
  // The link is cut before the document may be deleted, so the workspace record does not point at
  // freed memory.
  ws->oneupdoc = nullptr;
  ws->itemname.clear();
  ws->overlayname.clear();
  if (oneup == nullptr || oneup == design) return;
  if (--oneup->usecount < 1 && oneup->docchaintop != nullptr) deletedoc(oneup);
}

void runkmvaritem() {
  // Must come first: while the one-up is active, getcurdoc would return it instead of the design.
  switchworkspace(kWorkspaceCurrent);
  zdoc_tag* design = getcurdoc();
  if (design == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  const zkeyslot& k = keyslot(kFreeValuesKey);
  int length = 0;
  const char* t = k.textcount > 0 ? cmdtextslot(k.firsttext, &length) : nullptr;
  std::string file(t != nullptr ? t : "", static_cast<size_t>(length > 0 ? length : 0));
  qb::upperascii(file);
  t = k.textcount > 1 ? cmdtextslot(k.firsttext + 1, &length) : nullptr;
  const std::string item(t != nullptr ? t : "", static_cast<size_t>(t != nullptr && length > 0 ? length : 0));
  // The code steers the command: 0 releases the one-up, 1 to 99 loads one when needed, and 100 or
  // more loads nothing and switches to workspace code - 100, so 102 means workspace 2.
  const int c = k.valuecount > 0 ? static_cast<int>(cmdvalue(k.firstvalue)) : 0;
  const int b = k.valuecount > 1 ? static_cast<int>(cmdvalue(k.firstvalue + 1)) : 0;
  zlistvarws* ws = workspaceof(design, true);
  // Names are compared without their folder, so the same file name in another folder does not
  // cause a reload.
  const bool reload = c < 100 && (ws->oneupdoc == nullptr || c == 0 ||
                                  filekey(ws->oneupdoc->docfilename) != filekey(file.c_str()));
  if (reload && ws->oneupdoc != nullptr) releaseoneup(design, ws);
  if (reload && c > 0) {
    // Reading the design runs the parser: the statement's state is kept,
    // the reader's code is not.
    char code[6];
    const int16_t scanpos = gwork->scanpos;
    {
      zparsekeeper keep;
      zdoc_tag* oneup = addembeddoc(design, file.c_str());
      if (oneup == nullptr || oneup == design) {
        // A document that already has a root section is in memory and is simply shared; the file
        // is read only for a new one.
        if (msgok()) setmsg("UIFWSP");
      } else if (oneup->rootsection == nullptr && restoredesignfile(oneup, file.c_str()) == 0) {
        if (msgok()) setmsg("UIFWSP");
        char failed[6];
        std::memcpy(failed, gwork->messagecode, 6);
        // Deleted only when nobody else uses it, with the failure code kept safe across the
        // deletion.
        if (oneup->usecount < 1) deletedoc(oneup);
        std::memcpy(gwork->messagecode, failed, 6);
      } else {
        // Matched by the decrement in releaseoneup, which deletes the document when the last use
        // goes.
        ++oneup->usecount;
        ws->oneupdoc = oneup;
      }
      std::memcpy(code, gwork->messagecode, 6);
    }
    std::memcpy(gwork->messagecode, code, 6);
    gwork->scanpos = scanpos;
    // After a failed load oneupdoc is still null, so the next call with a code from 1 to 99 tries
    // again.
    if (!msgok()) return;
  }
  // The item number decides whether the item changed. The overlay is worked out once here and kept
  // until the next change.
  if (reload || b != ws->itemnumber) {
    droponeupcache();
    ws->itemname = item;
    ws->overlayname = itemoverlay(ws->oneupdoc, item);
    ws->itemnumber = b;
    ws->itemcode = c;
  }
  if (c >= 100) switchworkspace(c - 100);
}

}  // namespace

void switchworkspace(int mode) {
  zlistvarstate& s = state();
  // Modes other than kWorkspaceOneup all count as the current workspace.
  const int target = mode == kWorkspaceOneup ? kWorkspaceOneup : kWorkspaceCurrent;
  zdoc_tag* design = s.activedesign != nullptr ? s.activedesign : getcurdoc();
  zlistvarws* ws = workspaceof(design, false);
  const int active = ws != nullptr ? ws->mode : kWorkspaceCurrent;
  // Past this point the mode really changes. On the way back this also proves ws is not null,
  // since a missing record counts as the current workspace.
  if (design == nullptr || target == active) return;
  zview_tag* view = getcurview();
  char name[kDocFileNameSize + 1];
  if (target == kWorkspaceOneup) {
    zdoc_tag* oneup = ws != nullptr ? ws->oneupdoc : nullptr;
    // Without a one-up document the switch is quietly left out, and callers carry on in the
    // design.
    if (oneup == nullptr || oneup == design) return;
    s.activedesign = design;
    s.view = view;
    if (view != nullptr) {
      // The view's position is saved before its environment is pointed at the one-up; swapping the
      // two would save the wrong one.
      s.savedenv = view->workenv;
      s.saveditem = view->curitem;
      s.savedstep = view->itemstep;
      initenviron(oneup, oneup->rootsection, &view->workenv);
    }
    setcurdoc(oneup);
    ws->mode = kWorkspaceOneup;
    std::snprintf(name, sizeof name, "%s", oneup->docfilename);
    if (gwork->echo != 0) outline((std::string("!KMVAR oneup workspace ") + name).c_str());
    return;
  }
  setcurdoc(design);
  if (s.view != nullptr && s.view == view) {
    view->workenv = s.savedenv;
    view->curitem = s.saveditem;
    view->itemstep = s.savedstep;
  }
  s.view = nullptr;
  s.activedesign = nullptr;
  ws->mode = kWorkspaceCurrent;
  std::snprintf(name, sizeof name, "%s", design->docfilename);
  if (gwork->echo != 0) outline((std::string("!KMVAR current workspace ") + name).c_str());
}

zdoc_tag* listvardesign() {
  zlistvarstate& s = state();
  return s.activedesign != nullptr ? s.activedesign : getcurdoc();
}

const zlistvarws* listvarworkspace(const zdoc_tag* doc) { return doc != nullptr ? doc->listvarws : nullptr; }

void freelistvarws(zdoc_tag* doc) {
  if (doc == nullptr || doc->listvarws == nullptr) return;
  zlistvarstate& s = state();
  // Undoes an active switch before the record is deleted, so the state holds no pointer to a
  // design that is going away.
  if (s.activedesign == doc) {
    if (getcurdoc() == doc->listvarws->oneupdoc) setcurdoc(doc);
    if (s.view != nullptr && getcurview() == s.view) s.view->workenv = s.savedenv;
    s.activedesign = nullptr;
    s.view = nullptr;
  }
  // The one-up document belongs to the design's family: it goes with it.
  delete doc->listvarws;
  doc->listvarws = nullptr;
}

bool listvarrealresult(int index, float* value) {
  // A number out of range returns false and leaves the caller's value untouched.
  if (index < 1 || index > kListVarResults) return false;
  *value = state().reals[resultbase() + index];
  return true;
}

bool listvartextresult(int index, std::string* text) {
  if (index < 1 || index > kListVarResults) return false;
  *text = state().texts[resultbase() + index];
  return true;
}

int listvarcachesize() { return static_cast<int>(state().cache.size()); }
int listvarlevel() { return state().level; }

void freelistvarcache() {
  zlistvarstate& s = state();
  s.cache.clear();
  s.cache.shrink_to_fit();
  for (auto& l : s.levels) l = zlistlevel{};
  s.level = 0;
  // Swapping with an empty string gives the memory back, whereas clear() may keep the capacity.
  for (auto& t : s.texts) std::string().swap(t);
}

void cmdkmvarexe() { runkmvarexe(); }
void cmdkmvarset() { runkmvarset(); }
void cmdkmvaritem() { runkmvaritem(); }

// Verbs over the engine's own tables: the library search list (SEArch),
// text macros (MACro), the current records of a procedure level (RECORD),
// deleting variables by name or pattern (DV) and the working folder
// (DIRectory).
#include "core/lang/tablecmds.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/func/wildcard.h"
#include "core/lang/blockstore.h"
#include "core/lang/consoleline.h"
#include "core/lang/execloop.h"
#include "core/lang/handlers.h"
#include "core/lang/keygetters.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/filehelpers.h"
#include "core/model/searchlist.h"
#include "core/model/varname.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/settings.h"

namespace {

constexpr int kSearchPathMax = 260;
constexpr int kFolderTextMax = 132;

bool menucurrent() { return gwork->menulevel > 0; }

void listsearchlist() {
  const zsearchentry* list = getsearchlist();
  if (list == nullptr) {
    outline("No search list");
    return;
  }
  size_t size = 1;
  for (const zsearchentry* e = list; e != nullptr; e = e->next) size += std::strlen(e->path) + 3;
  std::vector<char> text(size + 1);
  int end = 0;
  searchlisttext(0, text.data(), &end);
  outtext("Current search list: ");
  outbytes(text.data(), end);
  newline();
}

void buildsearchlistfromtexts() {
  const zkeyslot& k = keyslot(kFreeValuesKey);
  zsearchentry* fresh = nullptr;
  bool all = true;
  for (int j = 0; j < k.textcount; ++j) {
    int length = 0;
    const char* text = cmdtextslot(k.firsttext + j, &length);
    if (length >= kSearchPathMax + 1) {
      setmsg("UIFLNG");
      all = false;
      break;
    }
    char path[kSearchPathMax + 1] = {};
    if (length > 0) std::memcpy(path, text, static_cast<size_t>(length));
    int16_t kind = 0;
    getkeycount(k.firstvalue + j, &kind);
    if (!msgok()) {
      all = false;
      break;
    }
    if (kind < 0 || kind > 3) kind = 3;
    addsearchentry(path, "", kind, &fresh, false);
    if (!msgok()) {
      all = false;
      break;
    }
  }
  if (all) {
    zsearchentry* old = getsearchlist();
    setsearchlist(nullptr);
    iclearsearch_impl(&old);
    setsearchlist(fresh);
  } else {
    iclearsearch_impl(&fresh);
  }
}

void listmacros() {
  const zmacro* m = gwork->macros;
  if (m == nullptr) {
    outline("No currently defined macros.");
    return;
  }
  outline("Currently defined macros:");
  static char text[kInputLineSize + 1];
  for (; m != nullptr; m = m->next) {
    int16_t length = 0;
    // Macros are defined from statements, which never exceed the buffer.
    if (longstrlen(m->text) <= kInputLineSize) igettextstr_impl(m->text, text, &length);
    outtext("MAC");
    outname10nb(m->name);
    outtext(" = ");
    outbytes(text, length);
    newline();
  }
}

// A name unpacked from a key of the chain of that kind.
int keyname(uint32_t magnitude, zvarchainkind kind, char* buffer) {
  int at = 1;
  if (kind == VARCHAIN_MEMBERS) buffer[at++ - 1] = '.';
  const int32_t packed = kind == VARCHAIN_LEVEL ? static_cast<int32_t>(magnitude) : -static_cast<int32_t>(magnitude);
  int last = at - 1;
  iunpackvname_impl(packed, at, &last, buffer);
  return last;
}

zvarname chainname(uint32_t magnitude, zvarchainkind kind) {
  zvarname name{};
  name.count = 1;
  name.relative = kind == VARCHAIN_MEMBERS ? 1 : 0;
  name.parts[0] = kind == VARCHAIN_LEVEL ? static_cast<int32_t>(magnitude) : -static_cast<int32_t>(magnitude);
  name.kind = varnamekind(name.parts[0]);
  return name;
}

}  // namespace

int enclosedinquotes(const char* text, int length) {
  if (length <= 0 || (text[0] != '\'' && text[0] != '"')) return 0;
  const char q = text[0];
  int p = 1;
  while (p < length) {
    const unsigned char c = static_cast<unsigned char>(text[p]);
    if (c >= 0x81 && c <= 0xFE && p + 1 < length) {
      p += 2;
    } else if (text[p] != q) {
      ++p;
    } else if (p + 1 < length && text[p + 1] == q) {
      p += 2;
    } else {
      return p == length - 1 ? 1 : -1;
    }
  }
  return -1;
}

void unquotepattern(const char** text, int* length) {
  if (enclosedinquotes(*text, *length) == 1) {
    ++*text;
    *length -= 2;
  }
}

void deletevarsmatching(zdoc_tag* doc, const char* patterns, int length, zvarnode** chain, zvarchainkind kind,
                        int* count) {
  if (chain == nullptr || *chain == nullptr || length <= 0) return;
  // Deleting a variable never changes whether another one matches, so the
  // matches of one pass over the chain are all there is to delete.
  std::vector<uint32_t> doomed;
  char name[16];
  for (const zvarnode* node = *chain; node != nullptr; node = node->next) {
    for (int i = 0; i < node->count; ++i) {
      const int n = keyname(node->keys[i], kind, name);
      if (namepatternmatches('=', patterns, length, name, n)) doomed.push_back(node->keys[i]);
    }
  }
  for (uint32_t key : doomed) {
    const zvarname v = chainname(key, kind);
    deletevariable(doc, &v);
    if (msgok()) {
      ++*count;
    } else {
      clearmsg();
    }
  }
}

void searchcmd() {
  if (keyslot(kFreeValuesKey).textcount > 0) {
    buildsearchlistfromtexts();
  } else {
    listsearchlist();
  }
  // The next EXEcute looks its command files up along the new list.
  char keep[6];
  std::memcpy(keep, gwork->messagecode, 6);
  clearmsg();
  releaseallfiles();
  if (keep[0] != ' ') std::memcpy(gwork->messagecode, keep, 6);
}

void macrocmd() {
  const zkeyslot& k = keyslot(kFreeValuesKey);
  if (k.textcount <= 0) {
    listmacros();
    return;
  }
  char name[10];
  getvarnametext(name);
  if (!msgok()) return;
  int namelength = 10;
  while (namelength > 0 && name[namelength - 1] == ' ') --namelength;
  int length = 0;
  const char* text = k.textcount > 1 ? cmdtextslot(k.firsttext + 1, &length) : "";
  definemacro(name, namelength, text, length);
}

void recordcmd() {
  zwork_tag* w = gwork;
  zvarlevel& level = w->varlevels[w->execlevel >= 0 && w->execlevel < kExecLevels ? w->execlevel : 0];
  const zparsedcmd& p = w->parsedcmd;
  if (p.varnamecount <= 0) {
    if (level.currecount <= 0) {
      outline("No current record.");
      return;
    }
    outtext("Current records:");
    for (int i = 0; i < level.currecount && i < kCurrentRecords; ++i) {
      outtext(" ");
      outvarrecord(&level.currecs[i].name);
    }
    newline();
    return;
  }
  // The level keeps at most eight current records.
  if (p.varnamecount > kCurrentRecords) {
    setmsg("UIDSUR");
    return;
  }
  zdoc_tag* doc = getcurdoc();
  zcurrecord found[kCurrentRecords];
  for (int i = 0; i < p.varnamecount; ++i) {
    const zvarname& name = p.varnames[i];
    // Members are read through a current record's slot: it must hold one.
    if (name.kind != VARKIND_RECORD) {
      setmsg("UIVTYP");
      return;
    }
    zvarnode* node = nullptr;
    int position = 0;
    uint16_t index = 0;
    lookupvar(doc, &name, 0, &node, &position, &index);
    if (!msgok()) return;
    if (index == 0) {
      reportundefvar(&name, name.count);
      return;
    }
    found[i].name = name;
    found[i].index = index;
  }
  for (int i = 0; i < p.varnamecount; ++i) level.currecs[i] = found[i];
  level.currecount = p.varnamecount;
  notevarstorechange();
}

void deletevarscmd() {
  zwork_tag* w = gwork;
  zdoc_tag* doc = getcurdoc();
  const zparsedcmd& p = w->parsedcmd;
  int deleted = 0;
  for (int i = 0; i < p.varnamecount; ++i) {
    deletevariable(doc, &p.varnames[i]);
    if (msgok()) {
      ++deleted;
    } else {
      clearmsg();
    }
  }
  std::string docpatterns, levelpatterns, memberpatterns;
  const zkeyslot& k = keyslot(kFreeValuesKey);
  for (int j = 0; j < k.textcount; ++j) {
    int length = 0;
    const char* text = cmdtextslot(k.firsttext + j, &length);
    unquotepattern(&text, &length);
    if (length <= 0) continue;
    std::string& group = text[0] == '&' ? levelpatterns : text[0] == '.' ? memberpatterns : docpatterns;
    group += ' ';
    group.append(text, static_cast<size_t>(length));
  }
  if (!docpatterns.empty()) {
    if (doc == nullptr || (doc->loaded & 0xff) == 0) {
      setmsg("UWSCUR");
      return;
    }
    deletevarsmatching(doc, docpatterns.data(), static_cast<int>(docpatterns.size()), &doc->varlist,
                       VARCHAIN_DOCUMENT, &deleted);
  }
  const int levelno = w->execlevel >= 0 && w->execlevel < kExecLevels ? w->execlevel : 0;
  zvarlevel& level = w->varlevels[levelno];
  if (!levelpatterns.empty() && doc != nullptr)
    deletevarsmatching(doc, levelpatterns.data(), static_cast<int>(levelpatterns.size()), &level.chain,
                       VARCHAIN_LEVEL, &deleted);
  if (!memberpatterns.empty() && doc != nullptr && level.currecount > 0) {
    zvarslot* slot = varslotat(doc, level.currecs[0].index);
    if (slot != nullptr)
      deletevarsmatching(doc, memberpatterns.data(), static_cast<int>(memberpatterns.size()), &slot->members,
                         VARCHAIN_MEMBERS, &deleted);
  }
  if (msgok() && deleted == 0) setmsg("WIVSEL");
}

void directorycmd() {
  const bool given = keyslot(kFreeValuesKey).textcount > 0;
  if (given) {
    char folder[kFolderTextMax + 1];
    int16_t length = 0;
    getkeyline(kFreeValuesKey, folder, &length);
    if (!msgok()) return;
    // A folder written in quotes, as DO takes a quoted command line; words
    // after the closing quote are no part of the folder's name.
    const char* name = folder;
    int namelength = length;
    if (enclosedinquotes(name, namelength) < 0) {
      setmsg("UIDSUR");
      return;
    }
    unquotepattern(&name, &namelength);
    char code[6];
    changefolder(name, namelength, code);
    if (code[0] != ' ') {
      setmsg(code);
      return;
    }
  }
  if (given && menucurrent()) return;
  char text[kHelperPathSize + 1];
  int length = 0;
  currentfoldertext(text, &length);
  outbytes(text, length);
  newline();
}

#include "core/func/execlevels.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/func/cmdfiles.h"
#include "core/func/cmdparams.h"
#include "core/func/handlers.h"
#include "core/geom/transform.h"
#include "core/lang/blockstore.h"
#include "core/lang/consoleline.h"
#include "core/lang/controllevels.h"
#include "core/lang/dictionaries.h"
#include "core/lang/errorreport.h"
#include "core/lang/formlevels.h"
#include "core/lang/formrecords.h"
#include "core/lang/formruntime.h"
#include "core/lang/handlers.h"
#include "core/lang/icode.h"
#include "core/lang/lexer.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/varname.h"
#include "core/model/view.h"
#include "core/model/searchlist.h"
#include "core/model/work.h"
#include "korvid/channels.h"
#include "korvid/context.h"
#include "korvid/settings.h"
#include "platform/base/paths.h"

zlevelstack glevels{};

namespace {

// The pending command text of the caller of each typed level, put back when
// the level ends.
std::string gcallerpending[kMaxExecLevel + 2];

zlevellabel* glabelpool = nullptr;

constexpr ztransform_tag kIdentity{0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};

bool isidentity(const ztransform_tag* t) {
  return t == nullptr || (t->tx == 0.0f && t->ty == 0.0f && t->m11 == 1.0f && t->m12 == 0.0f &&
                          t->m21 == 0.0f && t->m22 == 1.0f);
}

int filetype(uint8_t filecode) {
  zfilecode* f = filecodeentry(filecode);
  return f != nullptr ? f->type : 0;
}

bool istextlevel(int level) {
  const zexeclevel& l = gwork->execlevels[level];
  return level > 0 && l.filecode != 0 && filetype(l.filecode) == kFileText;
}

// At most kLevelNameSize characters and the end.
void copyname(char* out, const char* in) {
  const std::size_t n = in != nullptr ? strnlen(in, kLevelNameSize) : 0;
  if (n > 0) std::memcpy(out, in, n);
  out[n] = '\0';
}

// The folder of a path (with its trailing separator), empty when none.
std::size_t folderlength(const char* path) {
  std::size_t n = 0;
  for (std::size_t i = 0; path[i] != '\0'; ++i)
    if (path[i] == '/' || path[i] == '\\') n = i + 1;
  return n;
}

// Through the path helper: the name as the language gives it (upper-cased,
// Windows separators) finds the file in any letter case. Readable as
// opening it for reading would find, without opening it.
bool fileexists(const char* path) {
  return ::faccessat(AT_FDCWD, qb::tosyspath(qb::resolvepath(path)).c_str(), R_OK, AT_EACCESS) == 0;
}

// Opens a command file: through the library search list, then beside the
// calling level's file, then as given.
uint8_t openprocfile(const char* filename, int32_t* position) {
  zwork_tag* w = gwork;
  *position = 0;
  // Statements are never taken from a web server: whatever it sent would
  // run unchecked. Refused before any address is tried.
  if (ishttppath(filename)) {
    setmsg("UIFURL");
    return 0;
  }
  char name[kLevelNameSize + 1];
  copyname(name, filename);
  *position = 0;
  // The looks at the file system of the search, the existence tests and the
  // opening see one state of it, each asked once.
  qb::lookupscope scope;
  uint8_t fc = 0;
  const zexeclevel& caller = w->execlevels[w->execlevel];
  openinsearchlist(w->execlevel > 0 ? caller.filecode : 0, name, &fc, position, true);
  if (fc != 0 && msgok()) {
    zfilecode* f = filecodeentry(fc);
    if (f == nullptr || f->type != kFileBlockRead) return fc;
    // A plain text file found through a compiled-code folder entry is read
    // as the text command file it is.
    int32_t a = 0, b = 0;
    if (*position >= kBlockSize) readicode(fc, *position, 1, &a, &b);
    if (*position >= kBlockSize && msgok()) return fc;
    clearmsg();
    char path[kFileNameSize + 1];
    std::snprintf(path, sizeof path, "%s", f->name);
    releasefilecode(fc);
    clearmsg();
    *position = 0;
    fc = getfilecode(kFileText, kCmdFileRead, path, "");
    if (fc != 0 && msgok()) return fc;
    if (msgok()) setmsg("UFANEX");
    return 0;
  }
  char full[2 * kLevelNameSize + 2];
  const std::size_t folder = w->execlevel > 0 ? folderlength(caller.filename) : 0;
  const bool relative = name[0] != '/' && name[0] != '\\';
  if (folder > 0 && relative) {
    std::snprintf(full, sizeof full, "%.*s%s", static_cast<int>(folder), caller.filename, name);
  } else {
    std::snprintf(full, sizeof full, "%s", name);
  }
  // The channel would look a relative name up along the search list again
  // and, missing it there, the file found here would be read as compiled
  // code: it is opened by its full path.
  if (getsearchlist() != nullptr && isbarefilename(full)) {
    char here[kChannelNameSize];
    getcurdir(here, sizeof here);
    if (here[0] != '\0' && std::strlen(here) + 1 + std::strlen(full) < kChannelNameSize) {
      makefilepath(here, full, full);
    } else if (fileexists(full)) {
      // Too long a path to be named whole (getcurdir gives nothing then).
      setmsg("UIFLNG");
      return 0;
    }
  }
  if (std::strlen(full) <= kLevelNameSize && fileexists(full)) {
    clearmsg();
    *position = 0;
    fc = getfilecode(kFileText, kCmdFileRead, full, "");
    if (fc != 0 && msgok()) return fc;
  }
  if (msgok()) setmsg("UFANEX");
  return 0;
}

// A file read as a stream (a terminal) cannot be positioned. While its slot
// still holds line, the last one read from it, the stream stands just after
// that line: the line can be taken up again where it was left.
bool streamholdsline(uint8_t filecode, int line) {
  zfilecode* f = filecodeentry(filecode);
  if (f == nullptr || f->slot == 0) return false;
  const zioslot& slot = gwork->store.slots[f->slot];
  if (slot.owner != filecode || slot.channel == nullptr || slot.channel->open == nullptr) return false;
  if (slot.stmtline != line || slot.linecounter != line) return false;
  zopendevice* od = slot.channel->open;
  if (od->kind != kDevFile || od->errorstate != kChanOk) return false;
  if (od->handle[0] >= 0 && od->seekablehandle == od->handle[0]) return false;
  if (seekfilehandle(od->handle[0], 0, 1) < 0) return true;
  od->seekablehandle = od->handle[0];
  return false;
}

}  // namespace

void positiontextfile(uint8_t filecode, int line, int column) {
  zwork_tag* w = gwork;
  if (line < 1) {
    repositioncmdfile(filecode, 1);
    w->scanpos = 0;
    return;
  }
  if (streamholdsline(filecode, line)) {
    usefilecode(filecode);
    w->curlinenum = static_cast<int16_t>(line);
    w->scanpos = static_cast<int16_t>(column);
    return;
  }
  repositioncmdfile(filecode, line);
  if (!msgok()) return;
  zioslot* slot = currentioslot();
  if (slot == nullptr || slot->channel == nullptr) return;
  if (channeleof(slot->channel)) return;
  char text[kChannelLineMax + 2];
  int16_t len = 0;
  readchannelline(slot->channel, text, &len);
  ++slot->linecounter;
  slot->stmtline = slot->linecounter;
  w->curlinenum = slot->linecounter;
  slot->textlen = 0;
  if (len > 0) storesourceline(slot, text, len);
  w->scanpos = static_cast<int16_t>(column);
}

namespace {

zlevellabel* newlabel() {
  zlevellabel* l = glabelpool;
  if (l != nullptr) {
    glabelpool = l->next;
  } else {
    l = new zlevellabel{};
  }
  l->next = nullptr;
  return l;
}

void droplabels(zlevellabel** list) {
  while (*list != nullptr) {
    zlevellabel* l = *list;
    *list = l->next;
    l->next = glabelpool;
    glabelpool = l;
  }
}

uint32_t be32(const uint8_t* b) {
  return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
         (static_cast<uint32_t>(b[2]) << 8) | b[3];
}

// Bytes a..b of a compiled file (a section of its table of contents).
bool readsection(uint8_t filecode, int32_t tocpos, int section, std::string* out) {
  out->clear();
  int32_t a = 0, b = 0;
  readicode(filecode, tocpos, section, &a, &b);
  if (!msgok()) {
    if (msgis("ATABLE")) clearmsg();  // a missing section is an empty one
    return msgok();
  }
  for (int32_t pos = a; pos < b && msgok(); ++pos) {
    int16_t p = getblock(filecode, pos / kBlockSize);
    if (p == 0) break;
    out->push_back(static_cast<char>(pagedata(p)[pos % kBlockSize]));
  }
  return msgok();
}

// The labels of a compiled file (section 8: a length byte, the name, a
// big-endian code position).
void readlabels(int level) {
  zexeclevel& l = gwork->execlevels[level];
  std::string s;
  if (!readsection(l.filecode, l.tocpos, 8, &s)) return;
  zlevellabel** tail = &glevels.levels[level].labels;
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t n = static_cast<uint8_t>(s[i]);
    if (i + 1 + n + 4 > s.size()) break;
    zlevellabel* lab = newlabel();
    const std::size_t keep = n > kLevelNameSize ? kLevelNameSize : n;
    std::memcpy(lab->name, s.data() + i + 1, keep);
    lab->name[keep] = '\0';
    lab->position = static_cast<int32_t>(be32(reinterpret_cast<const uint8_t*>(s.data()) + i + 1 + n));
    *tail = lab;
    tail = &lab->next;
    i += 1 + n + 4;
  }
}

// Sets up the variables of a compiled file. The parameters (section 7) are
// bound to the values passed, the variables the file uses (section 4) enter
// the level's variable chain, and the code's reference table (what its
// global slot instructions index) lists the parameters' slots in order, then
// the external variables the file names (section 5) as found now.
void setupcompiledvars(int level) {
  zwork_tag* w = gwork;
  zdoc_tag* doc = getcurdoc();
  zexeclevel& l = w->execlevels[level];
  zlevelinfo& info = glevels.levels[level];
  std::string params, vars, externals;
  if (!readsection(l.filecode, l.tocpos, 7, &params)) return;
  const int declared = static_cast<int>(params.size());
  if (declared < info.passedcount) {
    setmsg("UIVNUM");
    return;
  }
  if (!readsection(l.filecode, l.tocpos, 4, &vars)) return;
  if (!readsection(l.filecode, l.tocpos, 5, &externals)) return;
  zvarlevel& lv = w->varlevels[level];
  std::memset(lv.icodevars, 0, sizeof lv.icodevars);
  const int count = static_cast<int>(vars.size() / 4);
  const int nexternal = static_cast<int>(externals.size() / 4);
  if (declared + nexternal > kIcodeVarBlocks * kIcodeVarBlockSize) {
    setmsg("AMXEXT");
    return;
  }
  auto freshslot = [&](uint16_t* slot) {
    *slot = 0;
    if (doc == nullptr) return true;
    if (doc->levelvarcount >= kLastLevelVarIndex) {
      setmsg("UIVNUM");
      return false;
    }
    const uint16_t next = static_cast<uint16_t>(doc->levelvarcount + 1);
    if (!allocvarslot(doc, next)) return false;
    doc->levelvarcount = static_cast<int16_t>(next);
    *slot = next;
    return true;
  };
  // The slot of each declared parameter: the value or variable passed, else
  // a fresh, clear one.
  std::vector<uint16_t> paramslots(static_cast<size_t>(declared), 0);
  for (int p = 0; p < declared && msgok(); ++p) {
    if (p < info.passedcount)
      paramslots[static_cast<size_t>(p)] = passedslot(info, p);
    else if (!freshslot(&paramslots[static_cast<size_t>(p)]))
      return;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(vars.data());
  for (int v = 0; v < count && msgok(); ++v) {
    const int32_t key = static_cast<int32_t>(be32(bytes + 4 * v));
    int param = -1;
    for (int p = 0; p < declared; ++p) {
      if (static_cast<uint8_t>(params[static_cast<size_t>(p)]) == v + 1) {
        param = p;
        break;
      }
    }
    uint16_t slot = 0;
    if (param >= 0) {
      slot = paramslots[static_cast<size_t>(param)];
      if (param < info.passedcount) {
        const int cls = (key < 0 ? -key : key) % 39;
        const int kind = cls == 37 ? VARKIND_TEXT : cls == 38 ? VARKIND_RECORD : VARKIND_REAL;
        if (kind != passedkind(info, param)) {
          setmsg("UIVTYP");
          break;
        }
      }
    } else if (!freshslot(&slot)) {
      break;
    }
    if (slot == 0) continue;
    zvarnode* node = nullptr;
    int pos = 0;
    uint16_t found = 0;
    searchkeynode(key, lv.chain, &node, &pos, &found);
    if (found == 0) insertkeynode(key, &lv.chain, node, pos, slot);
  }
  if (!msgok()) return;
  for (int p = 0; p < declared; ++p) lv.icodevars[p] = paramslots[static_cast<size_t>(p)];
  // An external variable that does not exist yet keeps entry 0: the code
  // reports it by name when it uses it.
  const auto* names = reinterpret_cast<const uint8_t*>(externals.data());
  for (int e = 0; e < nexternal && doc != nullptr; ++e) {
    zvarname name{};
    name.parts[0] = static_cast<int32_t>(be32(names + 4 * e));
    name.count = 1;
    name.kind = varnamekind(name.parts[0]);
    zvarnode* node = nullptr;
    int pos = 0;
    uint16_t index = 0;
    lookupvar(doc, &name, 0, &node, &pos, &index);
    if (!msgok()) {
      clearmsg();
      index = 0;
    }
    lv.icodevars[declared + e] = index;
  }
}

// Joins the "&" variables of a level that ends into its caller's chain, so
// that they survive it (REAd, and the ACTION and GOSUB levels that share the
// caller's variables).
void mergelevelvars(int level) {
  zwork_tag* w = gwork;
  zvarnode** from = &w->varlevels[level].chain;
  zvarnode** to = &w->varlevels[level - 1].chain;
  for (zvarnode* n = *from; n != nullptr; n = n->next) {
    for (int i = 0; i < n->count; ++i) {
      zvarnode* node = nullptr;
      int pos = 0;
      uint16_t index = 0;
      searchkeynode(static_cast<int32_t>(n->keys[i]), *to, &node, &pos, &index);
      if (index == 0) insertkeynode(static_cast<int32_t>(n->keys[i]), to, node, pos, n->slots[i]);
    }
  }
  freekeychain(from);
  w->varlevels[level].currecount = 0;
}

}  // namespace

bool codevariablekey(int level, int n, int32_t* key) {
  *key = 0;
  zwork_tag* w = gwork;
  if (level < 0 || level >= kExecLevels || n < 1) return false;
  const zexeclevel& l = w->execlevels[level];
  zfilecode* f = l.filecode != 0 ? filecodeentry(l.filecode) : nullptr;
  if (f == nullptr || f->type == kFileText) return false;
  // The reference table: the parameters' variables, then the externals.
  std::string params, vars, externals;
  if (!readsection(l.filecode, l.tocpos, 7, &params)) return false;
  const int declared = static_cast<int>(params.size());
  if (n <= declared) {
    if (!readsection(l.filecode, l.tocpos, 4, &vars)) return false;
    const int v = static_cast<uint8_t>(params[static_cast<size_t>(n - 1)]);
    if (v < 1 || 4 * static_cast<std::size_t>(v) > vars.size()) return false;
    *key = static_cast<int32_t>(be32(reinterpret_cast<const uint8_t*>(vars.data()) + 4 * (v - 1)));
    return true;
  }
  if (!readsection(l.filecode, l.tocpos, 5, &externals)) return false;
  const int e = n - declared;
  if (4 * static_cast<std::size_t>(e) > externals.size()) return false;
  *key = static_cast<int32_t>(be32(reinterpret_cast<const uint8_t*>(externals.data()) + 4 * (e - 1)));
  return true;
}

void resetexeclevels() {
  droplabels(&glevels.levels[0].labels);
  glevels = zlevelstack{};
  glevels.placements[0] = kIdentity;
  glevels.inverses[0] = kIdentity;
}

void freelabelpool() {
  for (auto& l : glevels.levels) droplabels(&l.labels);
  while (glabelpool != nullptr) {
    zlevellabel* next = glabelpool->next;
    delete glabelpool;
    glabelpool = next;
  }
}

bool findlabel(int level, const char* name, int32_t* position) {
  if (level < 0 || level > kMaxExecLevel + 1 || name == nullptr) return false;
  for (zlevellabel* l = glevels.levels[level].labels; l != nullptr; l = l->next) {
    if (std::strncmp(l->name, name, kLevelNameSize) == 0) {
      *position = l->position;
      return true;
    }
  }
  return false;
}

namespace {

// A one-line ACTION: the level ends where the line ends.
void endactionwithline() {
  zioslot* slot = currentioslot();
  if (slot == nullptr) return;
  static const char kEnd[] = ";ENDACTION";
  const int n = static_cast<int>(sizeof kEnd - 1);
  if (slot->textlen + n > kSlotLineSize) return;
  std::memcpy(slot->text + slot->textlen, kEnd, static_cast<size_t>(n));
  slot->textlen = static_cast<int16_t>(slot->textlen + n);
}

// Index 0 is the identity whether or not the stack was reset.
const ztransform_tag& placementat(int i) { return i <= 0 ? kIdentity : glevels.placements[i]; }
const ztransform_tag& inverseat(int i) { return i <= 0 ? kIdentity : glevels.inverses[i]; }

// Carries the current view's current point and direction from the
// coordinates of one placement into those of another (through the design's).
void carrycurrentpoint(int from, int to) {
  zview_tag* view = getcurview();
  if (view == nullptr || from == to) return;
  const ztransform_tag t = composedtrans(placementat(from), inverseat(to));
  zcoord_tag p{};
  transpoint(view->lastpoint.x, view->lastpoint.y, &t, &p);
  view->lastpoint = p;
  transangle(&t, &view->lastangle);
}

// The working environments of the current document and view take the
// placement of the level that is now current.
void recomputeenvirons() {
  zdoc_tag* doc = getcurdoc();
  if (doc != nullptr) calcenvtransform(true, &doc->workenv);
  zview_tag* view = getcurview();
  if (view != nullptr) calcenvtransform(true, &view->workenv);
}

}  // namespace

void execlevel(int kind, const ztransform_tag* placement, const char* filename, const char* label,
               int32_t* position) {
  zwork_tag* w = gwork;
  const int16_t before = w->execlevel;
  const int limit = glevels.readchain > 0 ? kMaxExecLevel + 1 : kMaxExecLevel;
  if (before >= limit || before + 1 >= kExecLevels) {
    setmsg("AEXLEV");
    return;
  }
  if (kind == kLevelExecute && !isidentity(placement) && glevels.placementdepth >= kMaxPlacements) {
    setmsg("AEXLEV");
    return;
  }
  const zexeclevel caller = w->execlevels[before];
  const int next = before + 1;

  uint8_t filecode = 0;
  int32_t start = 0;
  char name[kLevelNameSize + 1];
  copyname(name, filename);
  const bool haslabel = label != nullptr && label[0] != '\0';
  if (kind == kLevelTyped) {
    // Reported under the name of the level it was typed at.
    copyname(name, caller.filename);
    filecode = 0;
  } else if (kind == kLevelAction || kind == kLevelGosub) {
    copyname(name, caller.filename);
    filecode = caller.filecode;
    if (kind == kLevelGosub && !findlabel(before, label, position)) {
      setmsg("UISNEX");
      return;
    }
  } else if (kind == kLevelListRun) {
    filecode = 0;
  } else {
    filecode = openprocfile(filename, &start);
    if (filecode == 0) return;
    *position = start;
  }

  // The caller resumes where it stands.
  zlevelinfo& callerinfo = glevels.levels[before];
  callerinfo.resumecolumn = w->scanpos;
  callerinfo.resumeline = 0;
  if (istextlevel(before)) {
    zfilecode* f = filecodeentry(caller.filecode);
    if (f != nullptr && f->slot != 0) callerinfo.resumeline = w->store.slots[f->slot].stmtline;
  }

  w->execlevel = static_cast<int16_t>(next);
  zexeclevel& level = w->execlevels[next];
  level = caller;
  copyname(level.filename, name);
  level.filecode = filecode;
  level.leveltype = static_cast<int16_t>(kind == kLevelListRun ? 6 : kind == kLevelAction || kind == kLevelTyped ? 4
                                         : kind == kLevelGosub ? 5 : 1);
  zlevelinfo& info = glevels.levels[next];
  droplabels(&info.labels);
  info = zlevelinfo{};
  info.kind = static_cast<int16_t>(kind == kLevelListRun ? kLevelAction : kind);
  info.listrun = kind == kLevelListRun ? 1 : 0;
  info.keepvars = 0;
  info.placement = callerinfo.placement;
  info.formcount = glevels.formcount;
  zdoc_tag* doc = getcurdoc();
  info.varcounter = doc != nullptr ? doc->levelvarcount : 0;
  info.varafterparams = info.varcounter;
  markcontrollevel();
  info.savedcontrol = gcontrol.count;
  info.savedlabels = gcontrol.labelcount;
  beginlevelvars(doc, next);
  if (kind == kLevelAction || kind == kLevelListRun) {
    zparsedcmd& pc = w->parsedcmd;
    pc.textcount = 0;
    pc.textlen = 0;
    pc.textmark = 0;
  }

  const int type = kind == kLevelListRun ? kFileBlockRead : filecode == 0 ? kFileBlockRead : filetype(filecode);
  // Code run in the caller's compiled file goes on with the caller's
  // variables and, but for the list-variable procedure, its labels.
  bool borrowedlabels = false;
  if (kind >= kLevelAction && kind <= kLevelListRun && type != kFileText) {
    std::memcpy(w->varlevels[next].icodevars, w->varlevels[before].icodevars,
                sizeof w->varlevels[next].icodevars);
    if (kind != kLevelListRun) {
      info.labels = callerinfo.labels;
      callerinfo.labels = nullptr;
      borrowedlabels = true;
    }
  }
  if (kind <= kLevelMenuFile) {
    level.tocpos = start;
    level.codepos = 0;
    if (type == kFileText) positiontextfile(filecode, 0, 0);
  } else {
    info.entry = *position;
    if (type == kFileText) {
      const int32_t p = *position < 0 ? -*position : *position;
      positiontextfile(filecode, p / 256, p % 256);
      if (*position < 0 && kind == kLevelAction && msgok()) endactionwithline();
    } else {
      level.codepos = *position;
    }
  }

  if (msgok() && (kind == kLevelExecute || kind == kLevelLibrary)) {
    glevels.commandlevel = static_cast<int16_t>(next);
    if (kind == kLevelExecute && !isidentity(placement)) {
      const int from = info.placement;
      const int d = ++glevels.placementdepth;
      // The new placement is the given transform followed by the caller's.
      glevels.placements[d] = composedtrans(*placement, placementat(from));
      glevels.inverses[d] = invertedtrans(glevels.placements[d]);
      info.placement = static_cast<int16_t>(d);
      // The level's environments see the design through the inverse, so
      // what it draws in its own coordinates lands where the placement puts it.
      w->cmdtransforms[d] = glevels.inverses[d];
      level.transform = static_cast<int16_t>(d);
      carrycurrentpoint(from, d);
      recomputeenvirons();
    }
    bindpassedvalues(kind);
    if (msgok() && type != kFileText) readlabels(next);
    if (msgok() && haslabel) {
      int32_t target = 0;
      if (!findlabel(next, label, &target)) setmsg("UISNEX");
      else level.codepos = target;
    }
  } else if (msgok() && kind == kLevelRead) {
    if (glevels.readchain == before) glevels.readchain = static_cast<int16_t>(next);
  } else if (msgok() && kind == kLevelMenuFile) {
    glevels.commandlevel = static_cast<int16_t>(next);
    if (type != kFileText) readlabels(next);
    int32_t target = 0;
    if (msgok() && haslabel) {
      if (!findlabel(next, label, &target)) setmsg("UISNEX");
      else level.codepos = target;
    }
  }
  if (msgok() && kind <= kLevelMenuFile && type != kFileText) setupcompiledvars(next);
  if (msgok()) info.varafterparams = doc != nullptr ? doc->levelvarcount : 0;

  if (!msgok()) {
    // A failed entry leaves the level number as it was.
    char code[6];
    std::memcpy(code, w->messagecode, 6);
    clearmsg();
    releaseunboundparams(next, 0);
    endlevelvars(doc, next);
    dropcontrollevels(next);
    if (borrowedlabels) {
      callerinfo.labels = info.labels;
      info.labels = nullptr;
    }
    droplabels(&info.labels);
    const bool placed = info.placement != callerinfo.placement;
    if (placed) {
      carrycurrentpoint(info.placement, callerinfo.placement);
      --glevels.placementdepth;
    }
    if (kind <= kLevelMenuFile && filecode != 0) releasefilecode(filecode);
    if (glevels.readchain > before) glevels.readchain = before;
    if (glevels.commandlevel > before) glevels.commandlevel = before;
    w->execlevel = before;
    w->execlevels[next].filecode = 0;
    if (placed) recomputeenvirons();
    if (istextlevel(before)) positiontextfile(caller.filecode, callerinfo.resumeline, callerinfo.resumecolumn);
    else w->scanpos = callerinfo.resumecolumn;
    clearmsg();
    std::memcpy(w->messagecode, code, 6);
  }
}

namespace {

// The name a traceback gives the file of a level.
const char* levelfilename(int level) {
  const zexeclevel& rec = gwork->execlevels[level];
  const zfilecode* entry = rec.filecode != 0 ? filecodeentry(rec.filecode) : nullptr;
  return entry != nullptr ? entry->name : rec.filename;
}

}  // namespace

void checklevelend() {
  zwork_tag* w = gwork;
  const int level = w->execlevel;
  if (level <= 0 || !istextlevel(level)) return;
  const int mark = gcontrol.controlmark[level];
  if (gcontrol.count > mark) {
    const zcontrollevel& c = gcontrol.levels[gcontrol.count];
    const char* code = "AENDME";
    if (c.kind == kCtlIf) code = "AMENDI";
    else if (c.kind == kCtlTry || c.kind == kCtlRecover) code = "AMENDT";
    w->curlinenum = c.line;
    setmsg(code);
    noteendedlevel(c.line, levelfilename(level));
    return;
  }
  if (gcontrol.skip == kSkipFindLabel) {
    w->curlinenum = gcontrol.labels[0].line;
    setmsg("ULBMIS");
    noteendedlevel(gcontrol.labels[0].line, levelfilename(level));
  }
}

void leavelevel(int continueflag) {
  zwork_tag* w = gwork;
  const int level = w->execlevel;
  if (level <= 0) return;
  zexeclevel& l = w->execlevels[level];
  zlevelinfo& info = glevels.levels[level];
  zdoc_tag* doc = getcurdoc();
  dropcontrollevels(level);
  droplevelphrases(level);
  if (info.kind == kLevelTyped) {
    // Typed statements define their variables for the level they were typed
    // at, as the top level's typed statements do for it.
    mergelevelvars(level);
    droplabels(&info.labels);
    const std::string& pending = gcallerpending[level];
    std::memcpy(w->nextcmdtext, pending.data(), pending.size());
    w->nextcmdlen = static_cast<int16_t>(pending.size());
    gcallerpending[level].clear();
  } else if (info.kind == kLevelAction || info.kind == kLevelGosub) {
    // The same file goes on: the level's variables belong to the caller.
    mergelevelvars(level);
    if (info.labels != nullptr && glevels.levels[level - 1].labels == nullptr)
      glevels.levels[level - 1].labels = info.labels;
    else
      droplabels(&info.labels);
    info.labels = nullptr;
  } else {
    // Texts passed to a text file that no PARameter took are owned by no
    // variable; a compiled file's map owns its passed values.
    if (istextlevel(level)) releaseunboundparams(level, 0);
    if (l.filecode != 0) releasefilecode(l.filecode);
    droplabels(&info.labels);
    if (info.kind == kLevelRead || info.keepvars != 0) {
      mergelevelvars(level);
    } else {
      endlevelvars(doc, level);
      if (doc != nullptr && info.varcounter >= 64) doc->levelvarcount = info.varcounter;
    }
  }
  l.filecode = 0;
  const int16_t placement = info.placement;
  const int16_t kind = info.kind;
  --w->execlevel;
  const int caller = w->execlevel;
  zlevelinfo& callerinfo = glevels.levels[caller];
  const bool replaced = callerinfo.placement < placement;
  if (replaced) {
    carrycurrentpoint(placement, callerinfo.placement);
    glevels.placementdepth = callerinfo.placement;
  }
  w->parsedcmd.cmdcode = kNoCommand;
  if (replaced) recomputeenvirons();
  if (w->menulevel > w->execlevel) w->menulevel = w->execlevel;
  // A menu's file or action that ends normally hands back to its form,
  // which reports nothing.
  const bool toform = continueflag != 0 && (kind == kLevelMenuFile || kind == kLevelAction);
  if (caller > 0) {
    if (!toform && w->echo != 0 && gtrace.commands != 0) {
      char text[kLevelNameSize + 16];
      std::snprintf(text, sizeof text, "RETURN to %s", w->execlevels[caller].filename);
      outline(text);
    }
    if (istextlevel(caller)) {
      char code[6];
      std::memcpy(code, w->messagecode, 6);
      clearmsg();
      positiontextfile(w->execlevels[caller].filecode, callerinfo.resumeline, callerinfo.resumecolumn);
      if (msgok()) std::memcpy(w->messagecode, code, 6);
    } else {
      w->scanpos = callerinfo.resumecolumn;
    }
  } else {
    w->scanpos = callerinfo.resumecolumn;
  }
}

void unwindlevels(int all, int checkendings, int menufile) {
  zwork_tag* w = gwork;
  (void)menufile;
  const bool unwinding = w->execlevel > 0;
  while (w->execlevel > 0) {
    if (checkendings != 0 && msgok()) checklevelend();
    char code[6];
    std::memcpy(code, w->messagecode, 6);
    clearmsg();
    const bool abnormal = std::memcmp(code, "ZZSTOP", 6) == 0 || code[0] == 'A';
    const zlevelinfo& ending = glevels.levels[w->execlevel];
    const bool action = (ending.kind == kLevelAction && ending.listrun == 0) || ending.kind == kLevelMenuFile ||
                        ending.kind == kLevelTyped;
    const int16_t forms = ending.formcount;
    leavelevel(abnormal ? 0 : 1);
    // The forms the level opened close with it; an action that ended
    // normally hands its form the answer.
    closeformsto(forms);
    if (action && code[0] == ' ' && !abnormal && menudepth() > 0) returnaction();
    if (glevels.readchain > w->execlevel) glevels.readchain = w->execlevel;
    if (glevels.commandlevel > w->execlevel) glevels.commandlevel = w->execlevel;
    if (msgok()) std::memcpy(w->messagecode, code, 6);
    if (w->execlevel == 0) break;
    if (all == 0 || !msgok()) break;
  }
  if (w->execlevel == 0) {
    w->errorcolumn = 4095;
    gcontrol.skip = kSkipNone;
    // Every form belongs to the level that opened it and closes with it; one
    // still open once all levels are gone would wait for a file that no
    // longer runs.
    if (unwinding && menudepth() > 0) {
      outline("**Internal menu level error");
      closeformsto(0);
    }
  } else {
    int c = glevels.commandlevel;
    while (c > 0 && glevels.levels[c].kind != kLevelExecute && glevels.levels[c].kind != kLevelMenuFile) --c;
    glevels.commandlevel = static_cast<int16_t>(c);
  }
  if (w->menulevel > w->execlevel) w->menulevel = w->execlevel;
  glevels.formcount = promptarea.formnumber;
  clearcmdstate();
}

// ---------------------------------------------------------------- the interpreter's entry points

void starttypedlevel(const char* text, int length) {
  zwork_tag* w = gwork;
  if (length < 0 || length > kPendingTextSize) {
    setmsg("UITBUF");
    return;
  }
  const int16_t before = w->execlevel;
  std::string pending(w->nextcmdtext, static_cast<size_t>(std::clamp<int>(w->nextcmdlen, 0, kPendingTextSize)));
  int32_t position = 0;
  execlevel(kLevelTyped, nullptr, "", "", &position);
  if (!msgok() || w->execlevel == before) return;
  gcallerpending[w->execlevel] = std::move(pending);
  if (length > 0) std::memcpy(w->nextcmdtext, text, static_cast<size_t>(length));
  w->nextcmdlen = static_cast<int16_t>(length);
  w->scanpos = 0;
}

bool typedlevel() {
  const int l = gwork->execlevel;
  return l > 0 && l <= kMaxExecLevel + 1 && glevels.levels[l].kind == kLevelTyped;
}

void startexeclevel(int type, const char* name, int position) {
  int32_t pos = position;
  execlevel(type, nullptr, name, "", &pos);
}

void endexeclevel(int all, int endoffile, int menu) {
  zwork_tag* w = gwork;
  if (w->execlevel <= 0 && all == 0 && endoffile == 0 && menu == 0) {
    clearcmdstate();
    return;
  }
  unwindlevels(all, endoffile, menu);
}

// Restore of files into core documents.
//
// A restore into a document reads into a scratch document first and hands
// the result over only when the file was read: a damaged or foreign file
// leaves the document as it was.
#include "core/ws/wsrestore.h"

#include "core/mfg/tackbridges.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "core/exchange/importforeign.h"
#include "core/exchange/vellumimport.h"
#include "core/fold/foldscene.h"
#include "core/lang/consoleline.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/mfg/layerconvert.h"
#include "core/mfg/stripboards.h"
#include "core/model/doc.h"
#include "core/model/undo.h"
#include "core/model/environ.h"
#include "core/model/filetype.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/style/restorehelpers.h"
#include "core/style/rulequeries.h"
#include "core/style/ruletypes.h"
#include "core/style/typetables.h"
#include "core/ws/oldwsread.h"
#include "core/ws/ws3d.h"
#include "core/ws/wsaccess.h"
#include "core/ws/wsbridges.h"
#include "core/ws/wsitems.h"
#include "core/ws/wslog.h"
#include "core/ws/wslayout.h"
#include "core/ws/wsvars.h"
#include "korvid/channels.h"
#include "korvid/context.h"

namespace {

// A console line; the console's own failure does not change the outcome.
void consoleout(const char* text) {
  char keep[6];
  std::memcpy(keep, gwork->messagecode, 6);
  outline(text);
  std::memcpy(gwork->messagecode, keep, 6);
}

int collectmode = 0;
// What the standard list reader returned in the last native restore.
int gwsstdread = 0;
// Documents whose last restore was stopped part way, by address and serial
// (a later document at the same address has another serial).
std::set<std::pair<const zdoc_tag*, int32_t>> incompletedocs;

void markincomplete(const zdoc_tag* doc, bool incomplete) {
  if (incomplete) incompletedocs.insert({doc, doc->serial});
  else incompletedocs.erase({doc, doc->serial});
}

const char* basenameof(const char* path) {
  const char* s = std::strrchr(path, '/');
  return s != nullptr ? s + 1 : path;
}

void setpendingfrom(const char* code) { std::memcpy(gwork->pendingcode, code, 6); }

struct writerpos {
  uint8_t filecode;
  int32_t block;
  int16_t page;
  int16_t offset;
  int32_t pos;
};

writerpos savewriter() {
  zwork_tag* w = gwork;
  return {w->compilefilecode, w->compileblock, w->compilepage, w->compileoffset, w->compilepos};
}

void putwriter(const writerpos& p) {
  zwork_tag* w = gwork;
  w->compilefilecode = p.filecode;
  w->compileblock = p.block;
  w->compilepage = p.page;
  w->compileoffset = p.offset;
  w->compilepos = p.pos;
}

void closingmessage(const zdoc_tag* doc, int embedded) {
  if (gwork->parsedcmd.cmdcode != VERB_RESTORE) return;
  switch (doc->fileformat) {
    case 1:
      if (embedded == 0) {
        consoleout(" Workspace restored.");
      } else if (embedded == 1) {
        consoleout("Workspace restored with 1 embedded oneup");
      } else {
        char line[80];
        std::snprintf(line, sizeof line, "Workspace restored with %d embedded oneups", embedded);
        consoleout(line);
      }
      break;
    case 2: consoleout("  Old format workspace restored."); break;
    // Kinds the restore refuses today keep their lines, so that a file
    // kind taken in again reports itself as the others do.
    case 3: consoleout("  EPSF file restored."); break;
    case 4: consoleout("  DXF file restored."); break;
    case 5: consoleout("  DDES file restored."); break;
    case 6: consoleout("  PLENOR file restored."); break;
    case 7: consoleout("  HPGL file restored."); break;
    case 10: consoleout("  ELCEDE file restored."); break;
    case 11: consoleout("  DDES3 file restored."); break;
    case 14: consoleout("  DWG/DXF file restored."); break;
    default: break;  // 8, 9, 12 and 13 say nothing
  }
}

// The command log and the standard command list of a restore with
// playback. A damaged log or list fails the restore.
void readplayback(zdoc_tag* doc, zwsstate* st, zwsdirectory* dir, char* text, int* status) {
  static char message[kLogMessageSize];
  const int r = readwslog(doc, st, message);
  if (!msgok()) return;
  if (r > 1 && status != nullptr) *status = r;
  if (doc->undo.undolist != nullptr) doc->parametric = 1;
  const char* name = dir != nullptr && dir->sought[0] != '\0' ? dir->sought : doc->docfilename;
  const int t = readwsstdlist(st, doc, name, message);
  if (!msgok()) return;
  if (t == kStdReadFile || t == kStdReadText) {
    doc->parametric = 1;
    if (t == kStdReadText && status != nullptr) *status = 4;
  } else if (t >= kStdRejectedFile) {
    if (text != nullptr) {
      const size_t n = std::min(std::strlen(message), static_cast<size_t>(kRestoreTextSize - 1));
      std::memcpy(text, message, n);
      text[n] = '\0';
    }
    if (status != nullptr) *status = t == kStdRejectedFile ? 5 : 6;
    doc->parametric = 0;
    clearmsg();
  }
  gwsstdread = t;
}

// The standard-file information of a design replayed from its list.
void settlestdfileinfo(zdoc_tag* doc) {
  if (gwsstdread == kStdReadText) {
    float rerun = 0.0f;
    if (getrealvarbyname(doc, "ZRERUN", &rerun) != 0 && rerun >= -0.5f) {
      static char name[kVarTextSize + 1];
      name[0] = '\0';
      if (gettextvarbyname(doc, "CFN$", name, kVarTextSize) != 0) deletevarbyname(doc, "CFN$");
      clearmsg();
      float menus = 0.0f;
      float zmn = 0.0f;
      int oldmn = 0;
      if (getrealvarbyname(doc, "STDV.NMEN", &menus) != 0 && std::lround(menus) > 0) oldmn = 2;
      else if (getrealvarbyname(doc, "ZMN", &zmn) != 0 && std::lround(zmn) > 0) oldmn = 1;
      clearmsg();
      definevarbyname(doc, "CFN.");
      clearmsg();
      definevarbyname(doc, "CFN.STD.");
      clearmsg();
      settextvarbyname(doc, "CFN.STD.CFN$", name);
      setrealvarbyname(doc, "CFN.STD.STYPE", 7.0f);
      settextvarbyname(doc, "CFN.STD.IFRM$", "");
      settextvarbyname(doc, "CFN.STD.DIR$", "");
      settextvarbyname(doc, "CFN.STD.RES$", "");
      setrealvarbyname(doc, "CFN.STD.OLDMN", static_cast<float>(oldmn));
    } else {
      doc->parametric = 0;
    }
    clearmsg();
  }
  if (doc->parametric == 0) {
    bool whole = true;
    for (const char* member : {"CFN.STD.CFN$", "CFN.STD.STYPE", "CFN.STD.IFRM$", "CFN.STD.DIR$", "CFN.STD.RES$"})
      whole = whole && varexists(doc, member);
    clearmsg();
    if (whole) doc->parametric = 1;
  }
}

// Native workspace steps of restorebytype.
void readnative(zdoc_tag* doc, zwsstate* st, const char* secpath, int playback, zwsdirectory* dir,
                int foldedonly, const char* extractdir, char* text, int* status) {
  gwslastversion = st->fileversion;
  gwslastlevel = st->formatlevel;
  // The design remembers the version of the file it came from.
  doc->creatingversion = st->fileversion;
  // The design's table of contents gives the areas of the embedded files
  // and the bridge tables, so it is read first.
  if (openwsdesign(st, dir) == 0) {
    if (msgok()) setmsg("NEMBED");
    return;
  }
  if (!msgok()) return;
  if (extractdir != nullptr && extractdir[0] != '\0') extractwsfiles(extractdir, st);
  // The first table's result decides the conversions of older files; a
  // repair in either table is reported.
  int first = 0;  // the first table's own result: -1 when the file has none
  if (msgok()) {
    first = readbridgetable(dir, st, 1);
    int repaired = first;
    if (msgok()) {
      const int r2 = readbridgetable(dir, st, 2);
      if (r2 > 1) repaired = r2;
    }
    if (repaired > 1 && status != nullptr) *status = repaired;
  }
  if (!msgok()) return;
  if (secpath != nullptr && static_cast<unsigned char>(secpath[0]) > ' ' &&
      static_cast<unsigned char>(secpath[0]) < 128) {
    if (!seekwssection(secpath, st, dir)) return;
  } else if (foldedonly && st->level3d > 0) {
    if (!seekwssection(":FOLDED", st, dir)) return;
  }
  bool recompute = false;
  zitemtree* root = readwsstdtree(doc, st, &recompute);
  // The items hold their own uses of the bridge records now.
  releasebridgeread();
  const bool nopath = secpath == nullptr || static_cast<unsigned char>(secpath[0]) <= ' ' ||
                      static_cast<unsigned char>(secpath[0]) >= 128;
  if (root != nullptr && foldedonly && nopath && root->header != nullptr &&
      std::memcmp(root->header->name, "FOLDED    ", 10) == 0) {
    // The folded part read alone sits where a whole 3D document has it.
    zitemtree* top = newnamedtreenode("");
    root->firstnum = root->lastnum = 200;
    ijointree_impl(root, top);
    root = top;
  }
  if (root != nullptr) {
    releasetree(&doc->rootsection);
    doc->rootsection = root;
  }
  keepeofcode();
  if (!msgok()) return;
  if (root == nullptr) {
    setmsg("UIFWSP");
    return;
  }
  initenviron(doc, doc->rootsection, &doc->workenv);
  readwsvars(doc, st, dir);
  keepeofcode();
  if (!msgok()) return;
  if (!foldedonly) {
    const int r3 = read3dareas(doc, st);
    if (r3 != 0) {
      // A 3D scene of a newer form, or a damaged one, is not taken half.
      if (status != nullptr) *status = 20;
      setmsg(r3 == -2 ? "UWSPCE" : "CICODE");
      return;
    }
  }
  doc->parametric = 0;
  // A design that was not read to its end gets no log to replay.
  if (playback != 0 && std::memcmp(gwork->pendingcode, "UIFEOF", 6) != 0) {
    readplayback(doc, st, dir, text, status);
    if (!msgok()) return;
  }
  // Some releases laid out centred perforations whose land falls in the
  // rounding band differently: the user is told which rule type may cut
  // otherwise than that release showed it.
  const int version = st->fileversion;
  const bool oldlayout = (playback != 0 && status != nullptr && *status == 0 && version >= 9608 && version <= 9611) ||
                         (version >= 10003 && version <= 10006);
  if (oldlayout) {
    freeruletypes(doc);
    char name[kRuleNameSize] = {};
    if (findambiguousland(doc, name, sizeof name)) {
      if (status != nullptr) *status = 9;
      if (text != nullptr) std::snprintf(text, 132, "%s", name);
    }
    clearmsg();
  }
  doc->loaded = 1;
  if (recompute) fixemptysectionextents(doc->rootsection, doc);
  // Files without a bridge table are of the releases that kept tacked
  // rules as rule types: those become tack bridges. Later files hold tack
  // bridges only, and a rule type of theirs is left as it was written.
  if (first == -1) restoretackrules(doc);
  // Manufacturing layers of older files take the rule types of their roles.
  gwslayerconversion = first == -1 ? 3 : (st->fileversion <= 10012 ? 5 : 0);
  if (gwslayerconversion != 0) convertmfglayers(doc, gwslayerconversion);
  // Stripping boards of older or disordered files are put into their
  // layout; a folded view alone holds no boards to put in order.
  if (!foldedonly) repairstripboards(doc);
  // A file written with two rule types of one name reads back with the
  // earlier ones renamed, so that the type lists tell them apart.
  uniqueruletypenames(doc);
}

}  // namespace

int gwslayerconversion = 0;
int16_t gwslastversion = 0;
int16_t gwslastlevel = 0;

int getcollectmode() { return collectmode; }
void setcollectmode(int mode) { collectmode = mode; }
bool docincomplete(const zdoc_tag* doc) {
  return doc != nullptr && incompletedocs.count({doc, doc->serial}) != 0;
}

int countembeddeddocs(zdoc_tag* doc) {
  int n = 0;
  for (zdoc_tag* d = doc; d != nullptr; d = d->docchainnext) ++n;
  return n;
}

void orderembeddeddocs(zdoc_tag* doc, zwsdirectory* dir) {
  // A single entry is still added to the chain when nothing placed it.
  if (dir == nullptr || dir->count < 1) return;
  zdoc_tag* top = doc->docchaintop != nullptr ? doc->docchaintop : doc;
  std::vector<std::pair<int, zdoc_tag*>> order;
  for (int i = 0; i < dir->count && i < kWsMaxEmbedded; ++i) {
    const char* name = dir->entries[i].name;
    zdoc_tag* d = igetdocdata1_impl(top, basenameof(name));
    if (d == nullptr) d = addembeddoc(top, basenameof(name));
    if (d == nullptr) continue;
    d->value3 = i + 1;
  }
  // Stable reorder of the chain by index (documents not in the directory last).
  std::vector<zdoc_tag*> chain;
  for (zdoc_tag* d = top->docchainnext; d != nullptr; d = d->docchainnext) chain.push_back(d);
  std::stable_sort(chain.begin(), chain.end(), [](const zdoc_tag* a, const zdoc_tag* b) {
    int ia = a->value3 > 0 ? a->value3 : 1 << 30;
    int ib = b->value3 > 0 ? b->value3 : 1 << 30;
    return ia < ib;
  });
  zdoc_tag** link = &top->docchainnext;
  for (zdoc_tag* d : chain) {
    *link = d;
    link = &d->docchainnext;
    d->value3 = 0;
  }
  *link = nullptr;
}

void restorebytype(zdoc_tag* doc, int flag, int restoretype, const char* secpath,
                   const zfileiofns_tag* callbacks, int* oldformat, const char* tuning,
                   int playback, int search, zwsdirectory* dir, int foldedonly,
                   const char* extractdir, char* text, int* status) {
  writerpos saved = savewriter();
  const char* name = dir != nullptr && dir->filename[0] != '\0' ? dir->filename : doc->docfilename;
  zsearchentry* found = nullptr;
  zwsstate* st = openwsfile(name, restoretype == kRestoreQuiet || search != 0, callbacks, &found,
                            foldedonly != 0);
  doc->fileformat = kRestoreKindNative;
  if (st != nullptr && msgok()) {
    if (oldformat != nullptr) *oldformat = 0;
    gwsstdread = 0;
    readnative(doc, st, secpath, playback, dir, foldedonly, extractdir, text, status);
    keepeofcode();
    closewsfile(&st);
    if (playback != 0 && msgok() && doc->rootsection != nullptr) settlestdfileinfo(doc);
  } else {
    if (st != nullptr) closewsfile(&st);
    if (msgis("UIFWSP") && callbacks == nullptr) {
      // Not a workspace: what kind of file it is decides the reader.
      clearmsg();
      int kind = getfiletypebyname(nullptr, name);
      if (msgok()) {
        static const char digits[] = "0123456789ABCDE";
        if (kind >= 2 && kind <= 14) {
          char code[7] = "FTYPE0";
          code[5] = digits[kind];
          setmsg(code);
        } else {
          setmsg("UIFWSP");
        }
      }
    }
    if (msgis("FTYPE2") || (msgis("UIFWSP") && callbacks != nullptr)) {
      // A workspace of the older format. An included design it names is a
      // file of its own, read as any design is.
      const bool notws = msgis("UIFWSP");
      clearmsg();
      if (restoretype == kRestoreEmbedded && dir != nullptr && dir->sought[0] != '\0') {
        auto own = std::make_unique<zwsdirectory>();
        std::memset(own.get(), 0, sizeof(zwsdirectory));
        std::snprintf(own->filename, sizeof own->filename, "%s", dir->sought);
        restorebytype(doc, flag, restoretype, nullptr, nullptr, oldformat, nullptr, 0, 1, own.get(),
                      foldedonly, nullptr, text, status);
      } else if (restoreoldformatfile(doc, name, callbacks) == 1) {
        if (oldformat != nullptr) *oldformat = 1;
      } else if (notws && msgis("UIFWSP")) {
        setmsg("UIFWSP");
      }
    } else if (msgis("FTYPE4") || msgis("FTYPEA") || msgis("FTYPEE")) {
      // DXF, ELCEDE and DWG-typed drawings go to the foreign-file import.
      const int format = msgis("FTYPE4") ? 4 : msgis("FTYPEA") ? 10 : 14;
      clearmsg();
      if (std::strcmp(doc->docfilename, name) != 0)
        std::snprintf(doc->docfilename, sizeof doc->docfilename, "%s", name);
      // 255: the importers ask no questions.
      importforeignfile(doc, format, 0, tuning, flag == 255 ? 1 : 0);
    } else if (msgis("FTYPEC")) {
      // A Vellum drawing, with the configuration found on the library
      // search path (none: the built-in one).
      clearmsg();
      if (std::strcmp(doc->docfilename, name) != 0)
        std::snprintf(doc->docfilename, sizeof doc->docfilename, "%s", name);
      const std::string config = findvellumtuning();
      char code[7];
      importvellumdrawing(doc, config.c_str(), code);
      if (code[0] != ' ') setmsg(code);
    } else if (msgis("FTYPE3") || msgis("FTYPE5") || msgis("FTYPE6") || msgis("FTYPE7") ||
               msgis("FTYPE8") || msgis("FTYPEB") || msgis("FTYPED")) {
      setmsg("DRISYS");
    }
  }
  putwriter(saved);
}

void restorefile(zdoc_tag* doc, const char* filename, int flag, int restoretype,
                 const char* secpath, const zfileiofns_tag* callbacks, int* oldformat,
                 const char* tuning, int playback, int search, int foldedonly, char* text,
                 int* status, const char* extractdir) {
  if (text != nullptr) text[0] = '\0';
  if (status != nullptr) *status = 0;
  zdoc_tag* target = doc;
  if (restoretype == kRestoreEmbedded) {
    target = addembeddoc(doc, filename);
    if (target == nullptr) {
      setmsg("UFANEX");
      return;
    }
    ++target->usecount;
    if (target->rootsection != nullptr) return;
  }

  // The file is read into a scratch document; the target takes it over only
  // when the restore succeeded.
  zdoc_tag* scratch = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  if (scratch == nullptr) std::abort();
  initdoc(scratch);
  std::snprintf(scratch->docfilename, sizeof scratch->docfilename, "%s",
                restoretype == kRestoreEmbedded ? target->docfilename : filename);
  scratch->unitscale = target->unitscale;
  scratch->docchaintop = restoretype == kRestoreEmbedded ? target->docchaintop : nullptr;
  zdoc_tag* prevdoc = getcurdoc();
  setcurdoc(restoretype == kRestoreEmbedded && target->docchaintop != nullptr ? target->docchaintop
                                                                               : scratch);

  auto dir = std::make_unique<zwsdirectory>();
  std::memset(dir.get(), 0, sizeof(zwsdirectory));
  std::snprintf(dir->filename, sizeof dir->filename, "%s", filename);

  if (i3DImportFileType_impl(filename) != 0) {
    // The model itself is imported by the front end into an empty 3D
    // document.
    newfolddocument(scratch, true);
  } else {
    restorebytype(scratch, flag, restoretype, secpath, callbacks, oldformat, tuning, playback,
                  search, dir.get(), foldedonly, extractdir, text, status);
  }
  bool stopped = msgis("ZZSTOP");
  bool ok = msgok() || (gwork->messagecode[0] == 'W');

  if (ok && restoretype != kRestoreEmbedded) {
    // Embedded designs of the chain, from the same file. One-ups the
    // directory lists belong to the file even when no section places them
    // (the chain is empty then): they are restored too.
    if (scratch->docchainnext != nullptr || dir->count > 0) {
      if (dir->count > 0) orderembeddeddocs(scratch, dir.get());
      for (zdoc_tag* e = scratch->docchainnext; e != nullptr && ok; e = e->docchainnext) {
        if (scratch->fileformat != 1 && scratch->fileformat != 2) break;
        int before = countembeddeddocs(scratch);
        std::snprintf(dir->sought, sizeof dir->sought, "%s", e->docfilename);
        setcurdoc(scratch);
        restorebytype(e, flag, kRestoreEmbedded, nullptr, callbacks, nullptr, tuning, 0, search,
                      dir.get(), foldedonly, nullptr, text, status);
        if (msgok()) {
          e->oneupcount = static_cast<int16_t>(countembeddeddocs(scratch) - before);
          if (e->rootsection != nullptr) initenviron(e, e->rootsection, &e->workenv);
          continue;
        }
        if (msgis("ZZSTOP")) {
          stopped = true;
          ok = false;
          break;
        }
        if (msgis("UFANEX") || std::strncmp(gwork->messagecode, "UIO", 3) == 0) setmsg("UFAINC");
        if (collectmode == 1) {
          if (status != nullptr && *status == 0) *status = 8;
          if (text != nullptr) {
            size_t have = std::strlen(text);
            size_t add = std::strlen(e->docfilename) + (have > 0 ? 1 : 0);
            if (have + add < static_cast<size_t>(kRestoreTextSize)) {
              if (have > 0) std::strcat(text, "\t");
              std::strcat(text, e->docfilename);
            }
          }
          gwork->pendingcode[0] = ' ';
        } else {
          // The warning names the design that is missing.
          setpendingfrom(gwork->messagecode);
          setmsgfilename(e->docfilename);
        }
        clearmsg();
      }
      dir->sought[0] = '\0';
    }
  }
  if (ok && dir->count == 0) {
    refreshembeddedextents(scratch);
    clearmsg();
  }

  setcurdoc(prevdoc);
  if (!ok) {
    // A failed or stopped restore leaves the target as it was; a stopped one
    // also marks it incomplete, so that it is not saved over its file.
    char code[6];
    std::memcpy(code, gwork->messagecode, 6);
    clearmsg();
    freedoc(scratch);
    std::free(scratch);
    if (restoretype == kRestoreEmbedded) deletedoc(target);
    else if (stopped) markincomplete(doc, true);
    std::memcpy(gwork->messagecode, code, 6);
    return;
  }
  int embeddedcount = countembeddeddocs(scratch) - 1;
  // Hand the result over.
  int32_t serial = target->serial;
  int16_t uses = target->usecount;
  zdoc_tag* top = target->docchaintop;
  zdoc_tag* next = target->docchainnext;
  if (restoretype == kRestoreEmbedded) {
    freedocvars(target);
    releasetree(&target->rootsection);
    char fname[kDocFileNameSize];
    std::memcpy(fname, target->docfilename, sizeof fname);
    std::memcpy(target, scratch, sizeof(zdoc_tag));
    std::memcpy(target->docfilename, fname, sizeof fname);
    target->docchainnext = next;
  } else {
    freedoc(target);
    std::memcpy(target, scratch, sizeof(zdoc_tag));
    for (zdoc_tag* e = target->docchainnext; e != nullptr; e = e->docchainnext) e->docchaintop = target;
  }
  target->serial = serial;
  markincomplete(target, false);
  target->usecount = uses;
  target->docchaintop = top;
  // Changes made while reading (repairs of older layouts) were recorded
  // against the scratch block, which is freed below.
  rehomeundolists(target, scratch, target);
  for (zdoc_tag* e = target->docchainnext; e != nullptr; e = e->docchainnext) rehomeundolists(e, scratch, target);
  if (target->rootsection != nullptr) initenviron(target, target->rootsection, &target->workenv);
  else initenviron(target, nullptr, &target->workenv);
  std::free(scratch);
  if (restoretype != kRestoreEmbedded && scratch != nullptr) {
    // A restore that brought embedded designs along marks the layout as one
    // saved with them: a layout made by an import holds its one-ups only so.
    if (embeddedcount > 0) target->value4 = 1;
  }
  if (restoretype == kRestoreInto && (secpath == nullptr || secpath[0] == '\0')) closingmessage(target, embeddedcount);
}

int restoredesignfile(zdoc_tag* doc, const char* filename, int playback) {
  clearmsg();
  int status = 0;
  char text[kRestoreTextSize + 1] = {0};
  int oldformat = 0;
  gwork->pendingcode[0] = ' ';
  restorefile(doc, filename, 0, kRestoreInto, nullptr, nullptr, &oldformat, nullptr, playback, 0, 0, text,
              &status, nullptr);
  if (gwork->messagecode[0] == 'W') clearmsg();
  // A file that ended early gave only the part of the design before the
  // break: that is no success for a caller who asked for the design.
  if (msgok() && std::memcmp(gwork->pendingcode, "UIFEOF", 6) == 0) {
    gwork->pendingcode[0] = ' ';
    setmsg("UIFEOF");
    // Nor does it come with the log and the standard list read from it.
    freeundolist(doc, &doc->undo.undolist);
    freeundolist(doc, &doc->undo.redolist);
    doc->undo.undocount = 0;
    doc->undo.redocount = 0;
    freestdlist(doc);
  }
  return msgok() ? 1 : 0;
}

int irestore_impl(const zfileiofns_tag* callbacks, const char* filename, void* /*unused3*/, zdoc_tag* doc,
             const char* secpath, const char* tuning, void* /*unused7*/, int playback, char* text,
             int* status, int16_t* failcode, int16_t* tableversion, int* skippedcount, void* skipped,
             int typetwo, const char* extractdir, int flag, void* /*unused18*/) {
  zdoc_tag* prevdoc = getcurdoc();
  zview_tag* prevview = getcurview();
  setcurdoc(doc);
  int localstatus = 0;
  char localtext[kRestoreTextSize + 1] = {0};
  char* t = text != nullptr ? text : localtext;
  int* s = status != nullptr ? status : &localstatus;
  int oldformat = 0;
  clearmsg();
  gwork->pendingcode[0] = ' ';
  restorefile(doc, filename != nullptr ? filename : "", flag, typetwo == 1 ? kRestoreQuiet : kRestoreInto,
              secpath, callbacks, &oldformat, tuning, playback, 0, 0, t, s, extractdir);
  char code[6];
  std::memcpy(code, gwork->messagecode, 6);
  if (code[0] == ' ') std::memcpy(code, gwork->pendingcode, 6);
  clearmsg();
  gwork->pendingcode[0] = ' ';
  if (failcode != nullptr) *failcode = gwsskipped.failingcode;
  if (tableversion != nullptr) *tableversion = gwsskipped.tableversion;
  if (skippedcount != nullptr) *skippedcount = gwsskipped.count;
  if (skipped != nullptr) std::memcpy(skipped, gwsskipped.entries, sizeof gwsskipped.entries);
  setcurdoc(prevdoc);
  setcurview(prevview);
  // A stopped restore ends as one that ran to its end. A file that ended
  // early is no success: the document keeps what could be read, and the
  // caller learns of the break through the code.
  bool failed = !(code[0] == ' ' || code[0] == '\0' || code[0] == 'W' || std::memcmp(code, "ZZSTOP", 6) == 0);
  if (failed) {
    if (std::memcmp(code, "NICODW", 6) == 0 || std::memcmp(code, "UWSPCE", 6) == 0 ||
        std::memcmp(code, "CICODE", 6) == 0)
      std::snprintf(t, kRestoreTextSize, "%.6s", code);
    // The code stays pending for the caller (the export hands it on).
    std::memcpy(gwork->messagecode, code, 6);
    return 0;
  }
  if (gwsskipped.count > 0) return 2;
  return 1;
}

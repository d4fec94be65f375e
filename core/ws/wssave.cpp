// Saving a document as a native workspace file.
//
// A named save never touches the target until the new file is complete: it
// is written to a temporary file created exclusively in the target's folder,
// flushed to disk and renamed over the target in one step, so that a failed
// rename leaves the old design in place and the new one beside it.
#include "core/ws/wssave.h"

#include "core/mfg/tackbridges.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/fold/animrecords.h"
#include "core/fold/designrecords.h"
#include "core/fold/foldscene.h"
#include "core/lang/consoleline.h"
#include "core/lang/engineutil.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/ws/ws3d.h"
#include "core/ws/wsaccess.h"
#include "core/ws/wsbridges.h"
#include "core/ws/wsembedded.h"
#include "core/ws/wsimages.h"
#include "core/ws/wsitems.h"
#include "core/ws/wslog.h"
#include "core/ws/cmdlogexport.h"
#include "core/ws/cmdlogoptimise.h"
#include "core/func/sizecmds.h"
#include "core/ws/wsrecords.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wsvars.h"
#include "platform/base/paths.h"
#include "korvid/context.h"
#include "korvid/handlers.h"

// The temporary file of a named save: made new in the target's folder and
// written through its own descriptor from the first block to the flush, so
// that nothing placed at its name meanwhile is ever written.
struct zsavetemp {
  char name[600] = {0};
  int fd = -1;
  dev_t dev = 0;
  ino_t ino = 0;
};

namespace {

// A console line; the console's own failure does not change the outcome.
void consoleout(const char* text) {
  char keep[6];
  std::memcpy(keep, gwork->messagecode, 6);
  outline(text);
  std::memcpy(gwork->messagecode, keep, 6);
}

int renamefailures = 0;
// Class code of the die-saw sections of a layout's output.
constexpr int16_t kDieSawClass = 954;

std::string folderof(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Writes one tree node and everything below it in tree order. Sections are
// written as a start, their content and an end; includes are not entered.
// A section of the fold diagrams ("UNFOLDED") in a fold subset save.
bool underunfolded(const zitemtree* node) {
  const zitemtree* parent = node->header != nullptr ? node->header->parentnode : nullptr;
  return parent != nullptr && parent->header != nullptr && std::memcmp(parent->header->name, "UNFOLDED  ", 10) == 0;
}

// Records are carved from their slabs in the order they are made, and a
// design is mostly walked in about the order its items were drawn or read:
// the memory a little past the node and the item in hand is likely that of
// the ones that follow. Asking for it early lets the walk stream through
// memory instead of waiting on each record (asking never faults).
inline void askahead(const void* record) {
  constexpr uintptr_t kAhead = 4096;
  __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(record) + kAhead));
}

void writenode(zwsstate* st, zdoc_tag* doc, zitemtree* node, bool top) {
  if (node == nullptr || !msgok()) return;
  askahead(node);
  const bool section = node->header != nullptr;
  zitemtree* content = node;
  if (section) {
    zitem* s = sectionitemfromnode(node);
    if (s == nullptr) return;
    if (top) {
      // The top section goes out with a blank name and class code 0.
      std::memset(assection(s)->name, ' ', sizeof assection(s)->name);
      assection(s)->typecode = 0;
    } else if (st->savetype == kSaveFold && !st->fold.alldesigns && node->kind != TREE_INCLUDE &&
               underunfolded(node)) {
      // Only the saved designs keep their diagrams, numbered among them.
      int16_t code = 0;
      if (!foldsectiontest(doc, st, node, assection(s)->name, &code, &content)) {
        ideleteitem_impl(&s);
        return;
      }
      assection(s)->typecode = code;
    }
    writewsitem(st, s, doc);
    ideleteitem_impl(&s);
  } else if (node->kind == TREE_LEAF) {
    askahead(node->item);
    writewsitem(st, node->item, doc);
    return;
  }
  // Older versions have no die-saw sections: the section goes out empty.
  const bool diesaw = section && st->targetrev >= 1 && st->targetrev <= 3 && node->header->classcode == kDieSawClass;
  if ((!section || node->kind != TREE_INCLUDE) && !diesaw) {
    // The right child is reached only after the whole left subtree: asking
    // for it now has it in the cache by then, in a large design whose
    // nodes lie scattered in memory.
    __builtin_prefetch(content->left);
    __builtin_prefetch(content->right);
    writenode(st, doc, content->left, false);
    writenode(st, doc, content->right, false);
  }
  if (section) {
    zsecenditem end{};
    end.type = ITEM_SECEND;
    writewsitem(st, &end, doc);
  }
}

// Creates the temporary file exclusively (never through a link) so that a
// name somebody placed there is never written or removed.
bool createtempfile(const std::string& folder, zsavetemp* t) {
  for (int attempt = 0; attempt < 64; ++attempt) {
    char name[700];
    if (attempt == 0) {
      savetempname(folder.c_str(), name, sizeof name);
    } else {
      char base[512];
      savetempname(folder.c_str(), base, sizeof base);
      size_t n = std::strlen(base);
      char letter = base[n - 1];
      base[n - 1] = '\0';
      std::snprintf(name, sizeof name, "%s_%d%c", base, attempt, letter);
    }
    int fd = ::open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      struct stat sb {};
      size_t len = std::strlen(name);
      if (len >= sizeof t->name || ::fstat(fd, &sb) != 0) {
        // A cut name would point the save at another file than the one made.
        ::close(fd);
        ::unlink(name);
        setmsg(len >= sizeof t->name ? "UIFLNG" : "UFAOPN");
        return false;
      }
      std::memcpy(t->name, name, len + 1);
      t->fd = fd;
      t->dev = sb.st_dev;
      t->ino = sb.st_ino;
      return true;
    }
    if (errno != EEXIST) break;
  }
  setmsg("UFAOPN");
  return false;
}

// The temporary name still stands for the file this save made.
bool stillours(const zsavetemp& t) {
  struct stat sb {};
  return ::lstat(t.name, &sb) == 0 && sb.st_dev == t.dev && sb.st_ino == t.ino;
}

// Removes the temporary file after a failure (only while its name is still
// the save's) and closes it.
void droptemp(zsavetemp* t) {
  if (t->fd < 0) return;
  if (stillours(*t)) ::unlink(t->name);
  ::close(t->fd);
  t->fd = -1;
}

void syncfolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

bool consolequiet() { return false; }

void finishnamedsave(zsavetemp* temp, const std::string& target);

}  // namespace

int failedrenames() { return renamefailures; }
void notefailedrename() { ++renamefailures; }

void savetempname(const char* folder, char* out, int outsize) {
  int pid = static_cast<int>(::getpid() % 100000);
  char letter = static_cast<char>('A' + renamefailures % 26);
  std::snprintf(out, static_cast<size_t>(outsize), "%s/SAVE%d%c", folder, pid, letter);
}

namespace {
std::vector<std::string> gembedfiles;
bool gtypesonly = false;
}  // namespace

void setwssavetypesonly(bool on) { gtypesonly = on; }

void setwssaveembeds(const char* const* files, int count) {
  gembedfiles.clear();
  for (int k = 0; k < count && files != nullptr; ++k) {
    if (files[k] != nullptr) gembedfiles.emplace_back(files[k]);
  }
}

void saveworkspace(zdoc_tag* doc, const char* varsubset, int keeplog, int savetype, int revision,
                   const zfileiofns_tag* file, zwsembedsave* embed, const char* /*opentext*/,
                   int levelflag) {
  const std::vector<std::string> embedfiles = std::move(gembedfiles);
  gembedfiles.clear();
  const bool continuing = embed != nullptr && embed->state != nullptr;
  if (doc == nullptr) {
    setmsg("UWSCUR");
    if (continuing) abandonembeddedsave(embed);
    return;
  }
  if (docincomplete(doc)) {
    // The design was not read completely: writing it would replace the
    // whole design by the part that was read.
    setmsg("UFAINC");
    if (continuing) abandonembeddedsave(embed);
    return;
  }
  if (file != nullptr) {
    // A save through the front end's file leaves out the paste buffer: a
    // layout's always, a design's unless its log pastes from it (the replay
    // needs it then) or the log was optimised.
    const int32_t kind = doc->docmode != 0 || doc->docchaintop == nullptr ? doc->docmode : doc->docchaintop->docmode;
    char keep[6];
    std::memcpy(keep, gwork->messagecode, 6);
    if (kind == 3 || (kind == 1 && doc->logoptimised == 0 && !logusespaste(doc))) idelpastesec_impl(doc, 0);
    std::memcpy(gwork->messagecode, keep, 6);
  }
  const std::string target = embed != nullptr && embed->targetname[0] != '\0' ? embed->targetname
                                                                              : doc->docfilename;
  // A named save goes through a temporary file and a rename; a save of
  // several designs keeps its one temporary file open from the first design
  // to the rename after the last.
  const bool named = (savetype == kSaveNamed || savetype == kSaveFold) && file == nullptr;
  if (named && !continuing && target.empty()) {
    setmsg("UFANEX");
    return;
  }
  // A device or a pipe at the name is refused before anything is written.
  if (named && !continuing && !qb::replaceablebyrename(target)) {
    setmsg("UFAOPN");
    return;
  }
  // The log goes with the design that is not one of an embedded save; it
  // is optimised first unless that was done.
  const bool withlog = keeplog != 0 && !continuing && !gtypesonly;
  if (withlog && doc->logoptimised == 0) {
    ioptimiselogfile_impl(doc);
    shrinkpasteimages(doc);
    clearmsg();
  }
  zsavetemp owntemp;
  zsavetemp* temp = &owntemp;
  if (named && continuing) {
    if (embed->savetemp == nullptr) {
      setmsg("UFATMP");
      abandonembeddedsave(embed);
      return;
    }
    temp = embed->savetemp;
  }
  if (named && !continuing && !createtempfile(folderof(target), temp)) return;
  int32_t handle = -1;
  if (named && !continuing) {
    // The file layer writes through a descriptor of its own; this one stays
    // for the flush and the rename.
    handle = ::fcntl(temp->fd, F_DUPFD_CLOEXEC, 0);
    if (handle < 0) {
      droptemp(temp);
      setmsg("UFAOPN");
      return;
    }
    if (embed != nullptr) {
      embed->savetemp = new zsavetemp(*temp);
      temp = embed->savetemp;
    }
  }
  // The live animations are what the file keeps; their records are made
  // before the writer decides which animation area the file gets.
  if (is3ddocument(doc)) storeanimationrecords(doc);
  const char* written = named ? temp->name : target.c_str();
  zwsstate* st = createwsfile(doc, written, target.c_str(), embed, static_cast<int16_t>(revision), file,
                              !embedfiles.empty(), levelflag != 0, handle);
  if (st == nullptr) {
    if (embed != nullptr) abandonembeddedsave(embed);
    else droptemp(temp);
    return;
  }
  resetwswrite(st);
  st->savetype = static_cast<int16_t>(savetype);
  st->fold = zfoldsave{};
  // The file keeps the live 3D designs as records: brought up to date
  // before anything counts or numbers them.
  if (is3ddocument(doc)) storedesignrecords(doc);
  if (savetype == kSaveFold && is3ddocument(doc)) countfoldbases(doc, st);
  gwork->wssaving = 1;
  // Older versions keep tack settings and tacked rules in their own form;
  // the rule types added for them are taken back after the write.
  const bool oldtacks = revision >= 1 && revision <= 3;
  *currenttacksave() = ztacksave{};
  if (oldtacks) savetacksettings(doc);
  writenode(st, doc, doc->rootsection, true);
  if (doc->rootsection == nullptr && msgok()) {
    // An empty design still has its (empty) top section.
    zitem* s = newsectionitem();
    std::memset(assection(s)->name, ' ', sizeof assection(s)->name);
    writewsitem(st, s, doc);
    ideleteitem_impl(&s);
    zsecenditem end{};
    end.type = ITEM_SECEND;
    writewsitem(st, &end, doc);
  }
  if (msgok()) {
    // The writers note the area's start at the first variable; an empty area
    // is a little padding, which readers pass over.
    bool any = writewsvariables(doc, st, varsubset, gtypesonly, revision);
    if (msgok() && !any) {
      const uint8_t pad[4] = {0, 0, 0, 0};
      wswriterecord(pad, 4);
      if (msgok()) setwstocentry(embed, kWsKeyVariables, 0);
    }
    if (msgok()) endwsvariables(embed, false);
  }
  if (oldtacks) deleteoldtacksettings(doc);
  droptackruletypes(doc, currenttacksave());
  if (msgok() && (revision == 0 || revision >= 4)) {
    writebridgetable(st, 1);
    writebridgetable(st, 2);
  }
  if (msgok()) write3dareas(doc, st);
  if (msgok()) putimagearea(st, st);
  if (msgok() && !embedfiles.empty()) {
    std::vector<const char*> paths;
    for (const std::string& f : embedfiles) paths.push_back(f.c_str());
    writeembeddedfiles(st, paths.data(), static_cast<int>(paths.size()), st);
  }
  if (msgok() && withlog && (doc->parametric != 0 || doc->logvalid != 0)) {
    writewslog(doc, st);
    if (msgok()) writewsstdlist(doc, st);
  }
  endwswrite();
  gwork->wssaving = 0;
  if (!msgok()) {
    // The target is untouched; the partial temporary file is removed.
    if (embed != nullptr) {
      abandonembeddedsave(embed);
    } else {
      closewsfile(&st);
      droptemp(temp);
    }
    return;
  }
  const bool last = embed == nullptr || embed->closeflag;
  if (last) {
    closewsfile(&st);
    if (embed != nullptr) embed->state = nullptr;
  }
  if (!msgok()) {
    if (embed != nullptr) abandonembeddedsave(embed);
    else droptemp(temp);
    return;
  }
  doc->fileformat = kRestoreKindNative;
  if (!named || !last) return;
  finishnamedsave(temp, target);
  if (embed != nullptr) {
    delete embed->savetemp;
    embed->savetemp = nullptr;
  }
}

void abandonembeddedsave(zwsembedsave* embed) {
  if (embed == nullptr) return;
  char code[6];
  std::memcpy(code, gwork->messagecode, 6);
  if (code[0] == ' ') std::memcpy(code, "UFAWRI", 6);
  if (embed->state != nullptr) {
    gwork->wssaving = 0;
    closewsfile(&embed->state);
    embed->state = nullptr;
  }
  if (embed->savetemp != nullptr) {
    droptemp(embed->savetemp);
    delete embed->savetemp;
    embed->savetemp = nullptr;
  }
  std::memcpy(gwork->messagecode, code, 6);
}

namespace {

// The complete temporary file takes the target's place in one step.
void finishnamedsave(zsavetemp* temp, const std::string& target) {
  if (::fsync(temp->fd) != 0) {
    droptemp(temp);
    setmsg("UFAWRI");
    return;
  }
  if (!stillours(*temp)) {
    // Something else stands at the temporary name now: it is neither
    // renamed over the target nor removed.
    droptemp(temp);
    setmsg("UFATMP");
    return;
  }
  const bool renamed = std::rename(temp->name, target.c_str()) == 0;
  ::close(temp->fd);
  temp->fd = -1;
  if (renamed) {
    syncfolder(folderof(target));
    if (!consolequiet()) {
      std::string line = "  Workspace saved in file " + target + ".";
      consoleout(line.c_str());
    }
    return;
  }
  std::string l1 = std::string("  Workspace saved as ") + temp->name;
  consoleout(l1.c_str());
  std::string l2 = std::string("*** Error renaming ") + temp->name + " as " + target;
  consoleout(l2.c_str());
  // The design now lies only in the temporary file: the user is held until
  // the name shown has been read.
  {
    char keep[6];
    std::memcpy(keep, gwork->messagecode, 6);
    outtext("Hit enter to continue > ");
    flushconsole();
    if (hascmdwindow()) {
      char reply[kInputLineSize + 1];
      int16_t length = 0;
      prepareinput();
      readinputline(reply, &length);
    }
    std::memcpy(gwork->messagecode, keep, 6);
  }
  notefailedrename();
  setmsg("UFAREN");
}

}  // namespace

bool savenamefits(const zdoc_tag* doc, const char* filename) {
  if (std::strlen(filename) < sizeof doc->docfilename) return true;
  setmsg("UIFLNG");
  return false;
}

int savedesignfile(zdoc_tag* doc, const char* filename, int revision) {
  if (doc == nullptr || filename == nullptr || filename[0] == '\0') {
    setmsg("UFANEX");
    return 0;
  }
  if (!savenamefits(doc, filename)) return 0;
  std::snprintf(doc->docfilename, sizeof doc->docfilename, "%s", filename);
  zdoc_tag* prevdoc = getcurdoc();
  setcurdoc(doc);
  saveworkspace(doc, nullptr, 1, kSaveNamed, revision, nullptr, nullptr, nullptr, 0);
  setcurdoc(prevdoc);
  return msgok() ? 1 : 0;
}

int isavedesign_impl(zdoc_tag* doc, const zfileiofns_tag* file, int revision, const char* embedname) {
  zdoc_tag* prevdoc = getcurdoc();
  setcurdoc(doc);
  zdoc_tag* which = doc;
  if (embedname != nullptr && embedname[0] != '\0') {
    which = igetdocdata1_impl(doc, embedname);
    if (which == nullptr) {
      setcurdoc(prevdoc);
      return 0;
    }
  }
  clearmsg();
  // Only a log that can rebuild the design goes with it; any other log is
  // left as it is (not optimised for a file that would not hold it).
  const bool keeplog = which == doc && (doc->parametric != 0 || doc->logvalid != 0);
  saveworkspace(which, nullptr, keeplog ? 1 : 0, file != nullptr ? kSaveThroughCode : kSaveNamed, revision, file,
                nullptr, nullptr, 0);
  int result = msgok() ? 1 : 0;
  clearmsg();
  setcurdoc(prevdoc);
  return result;
}

// The included design documents of a layout: design files read into
// embedded documents, designs included as one-ups, the replacing design of
// LREPLACE, the LAY.FIL<n> file records and the included files that changed
// on disk since they were included.
#include "core/mfg/includeddocs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/graphics/printitems.h"
#include "core/lang/message.h"
#include "core/lang/recordcopy.h"
#include "core/lang/varstore.h"
#include "core/mfg/designoutline.h"
#include "core/mfg/exportcontext.h"
#include "core/mfg/layout.h"
#include "core/mfg/layoutmodel.h"
#include "core/mfg/overlaps.h"
#include "core/mfg/layoutverbs.h"
#include "core/mfg/oneupplacement.h"
#include "core/mfg/sheetestimating.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/style/typetables.h"
#include "core/ws/wslayout.h"
#include "core/ws/wsrestore.h"
#include "korvid/context.h"
#include "platform/base/paths.h"

namespace {

// Manages the designs embedded in a layout: reading them from files, copying open documents into
// the layout, replacing, merging and measuring them, keeping the LAY.FIL records, and lending a
// design to a separate editing document. The embedded documents hang on the layout's docchainnext
// chain with docchaintop naming their parent, and include nodes in the trees point at them through
// their placements. Hence each change of a record has to keep three things in step: the chain, the
// placement pointers and the use counts. Content is therefore mostly exchanged inside a record
// that stays where it is, or the placements are repointed before the old record goes. Trees are
// freed before the records they name, and the shared message code is saved around clean-up that
// would clear it.
const char* filepart(const char* path) {
  const char* p = path;
  for (const char* c = path; *c != '\0'; ++c) {
    if (*c == '/' || *c == '\\' || *c == ':') p = c + 1;
  }
  return p;
}

// The message code of a failure kept while the clean-up runs.
struct keptcode {
  char code[6];
  // The code is taken at construction, so the object must be made before clearmsg is called.
  keptcode() { std::memcpy(code, gwork->messagecode, 6); }
  void restore() const { std::memcpy(gwork->messagecode, code, 6); }
};

void setfilename(zdoc_tag* doc, const char* name) {
  std::snprintf(doc->docfilename, sizeof doc->docfilename, "%s", name);
}

}  // namespace

// Reads a file into a document record that has no tree yet; one with a tree is left as it is and
// counts as success. A caller that wants fresh content empties the record first.
bool loaddesignfile(zdoc_tag* doc, const char* file) {
  if (doc->rootsection != nullptr) return true;
  // The full path stands in the record while the file is read, and is cut to the bare file name
  // afterwards.
  std::snprintf(doc->docfilename, sizeof doc->docfilename, "%s", file);
  auto dir = static_cast<zwsdirectory*>(std::calloc(1, sizeof(zwsdirectory)));
  if (dir == nullptr) std::abort();
  std::snprintf(dir->filename, sizeof dir->filename, "%s", file);
  int status = 0;
  char text[kRestoreTextSize + 1] = {0};
  restorebytype(doc, 0, kRestoreEmbedded, nullptr, nullptr, nullptr, nullptr, 0, 1, dir, 0, nullptr, text, &status);
  std::free(dir);
  setfilename(doc, filepart(file));
  // A restore that reports nothing but leaves no tree is turned into a failure, so that the test
  // below catches both cases.
  if (msgok() && doc->rootsection == nullptr) setmsg("UFAINC");
  if (!msgok()) {
    // A file that broke off leaves nothing half read behind.
    keptcode kept;
    clearmsg();
    ideletetree_impl(&doc->rootsection);
    kept.restore();
    return false;
  }
  doc->loaded = 1;
  // The working environment points into the tree, so it is set up again for the new root.
  initenviron(doc, doc->rootsection, &doc->workenv);
  return true;
}

zdoc_tag* includedesignfile(zdoc_tag* layout, const char* file) {
  const char* name = filepart(file);
  zdoc_tag* existing = igetdocdata1_impl(layout, name);
  // The name must not lead to the layout itself or to a document without a parent, since the
  // content of the record found is destroyed below.
  if (existing == layout || (existing != nullptr && existing->docchaintop == nullptr)) {
    setmsg("NEMBED");
    return nullptr;
  }
  zdoc_tag* doc = existing;
  if (doc != nullptr) {
    // Just the content goes. The record keeps its address, so placements that name it stay valid
    // and show the new content.
    destroydoc(doc);
  } else {
    doc = addembeddoc(layout, name);
    if (doc == nullptr) {
      setmsg("UFANEX");
      return nullptr;
    }
    doc->usecount = 0;
  }
  if (!loaddesignfile(doc, file)) {
    // A record added here is removed again on failure. An existing one stays, though empty,
    // because one-ups may still point at it.
    if (existing == nullptr) {
      keptcode kept;
      clearmsg();
      deletedoc(doc);
      kept.restore();
    }
    return nullptr;
  }
  return doc;
}

// Changes the name in place: "parts/box.CF2" becomes "parts/box.QRD", while an MFG extension in
// either case is kept. Size is that of the whole buffer.
void replacementname(char* name, int size) {
  char* dot = std::strrchr(name, '.');
  const char* slash = std::strrchr(name, '/');
  // A dot before the last slash belongs to a folder: in "a.b/box" nothing is cut and the result is
  // "a.b/box.QRD".
  if (dot != nullptr && slash != nullptr && dot < slash) dot = nullptr;
  if (dot != nullptr && (dot[1] == 'M' || dot[1] == 'm') && (dot[2] == 'F' || dot[2] == 'f') &&
      (dot[3] == 'G' || dot[3] == 'g') && dot[4] == '\0')
    return;
  if (dot != nullptr) *dot = '\0';
  const size_t n = std::strlen(name);
  // Room is needed for four characters and the terminator; without it nothing is appended.
  if (n + 4 < static_cast<size_t>(size)) std::memcpy(name + n, ".QRD", 5);
}

namespace {
void repairoverlaps(zdoc_tag* design, float tolerance);
}  // namespace

// Looks at the placements in this tree alone. The document behind an include is not entered, so
// indirect use has to be followed by the caller, as ownembeds does.
bool treereferencesdoc(const zitemtree* tree, const zdoc_tag* doc) {
  if (tree == nullptr) return false;
  if (tree->kind == TREE_INCLUDE)
    return tree->header != nullptr && tree->header->placement != nullptr && tree->header->placement->document == doc;
  if (tree->kind == TREE_LEAF) return false;
  return treereferencesdoc(tree->left, doc) || treereferencesdoc(tree->right, doc);
}

namespace {

bool listed(const std::vector<zdoc_tag*>& list, const zdoc_tag* d) {
  return std::find(list.begin(), list.end(), d) != list.end();
}

// The documents after the design in the chain that its tree places, and
// those they place in turn, unless the top or another document of the
// family still places them (those stay, with what they place).
std::vector<zdoc_tag*> ownembeds(zdoc_tag* top, zdoc_tag* design) {
  std::vector<zdoc_tag*> own;
  // Repeated until a pass adds nothing, because a document may stand in the chain before the one
  // that places it. With the chain design, B, A, where the design places A and A places B, the
  // first pass finds A and the second finds B.
  for (bool grew = true; grew;) {
    grew = false;
    // The search covers the chain after the design, so documents read with it have to stand behind
    // it; followdesign arranges that.
    for (zdoc_tag* q = design->docchainnext; q != nullptr; q = q->docchainnext) {
      if (listed(own, q)) continue;
      bool placed = treereferencesdoc(design->rootsection, q);
      for (size_t k = 0; !placed && k < own.size(); ++k) placed = treereferencesdoc(own[k]->rootsection, q);
      if (placed) {
        own.push_back(q);
        grew = true;
      }
    }
  }
  std::vector<zdoc_tag*> kept;
  auto placedby = [](const std::vector<zdoc_tag*>& by, const zdoc_tag* q) {
    for (const zdoc_tag* d : by)
      if (d != q && treereferencesdoc(d->rootsection, q)) return true;
    return false;
  };
  // The possible outside users: the top and each chained document that is neither the design nor
  // one of its own.
  std::vector<zdoc_tag*> others{top};
  for (zdoc_tag* d = top->docchainnext; d != nullptr; d = d->docchainnext)
    if (d != design && !listed(own, d)) others.push_back(d);
  // Keeping spreads in the same way. If another design places A and A places B, then A is kept in
  // one step and B because of A.
  for (bool grew = true; grew;) {
    grew = false;
    for (zdoc_tag* q : own) {
      if (listed(kept, q) || !(placedby(others, q) || placedby(kept, q))) continue;
      kept.push_back(q);
      grew = true;
    }
  }
  std::vector<zdoc_tag*> gone;
  for (zdoc_tag* q : own)
    if (!listed(kept, q)) gone.push_back(q);
  return gone;
}

// The documents appended to the chain after `last` move up to follow the
// design.
void followdesign(zdoc_tag* design, zdoc_tag* last) {
  // With no marker, with the design itself as the last document, or with nothing appended, there
  // is nothing to move.
  if (last == nullptr || last == design || last->docchainnext == nullptr) return;
  zdoc_tag* first = last->docchainnext;
  zdoc_tag* end = first;
  while (end->docchainnext != nullptr) end = end->docchainnext;
  // The appended run is cut off before it is linked in behind the design; otherwise the chain
  // would close into a ring. With D, E and the new X, Y the order becomes D, X, Y, E.
  last->docchainnext = nullptr;
  end->docchainnext = design->docchainnext;
  design->docchainnext = first;
}

void repointfamily(zdoc_tag* top, zdoc_tag* newdoc, zdoc_tag* olddoc, bool count);

zdoc_tag* chainend(zdoc_tag* top) {
  zdoc_tag* d = top;
  while (d->docchainnext != nullptr) d = d->docchainnext;
  return d;
}

}  // namespace

// Returns the record that is to stand for the replacing design. With split it is handed back
// unread, with the content an existing record had or empty when new; otherwise the file is read
// into it. Null comes with a message code.
zdoc_tag* replacementdesign(zdoc_tag* layout, const char* file, bool split, bool regroup) {
  const char* name = filepart(file);
  zdoc_tag* existing = igetdocdata1_impl(layout, name);
  if (existing == layout || (existing != nullptr && existing->docchaintop == nullptr)) {
    setmsg("NEMBED");
    return nullptr;
  }
  zdoc_tag* doc = existing;
  if (doc == nullptr) {
    doc = addembeddoc(layout, name);
    if (doc == nullptr) {
      setmsg("UFANEX");
      return nullptr;
    }
    doc->usecount = 0;
  } else if (!split) {
    // The placements in the layout keep pointing at this record, so its count must outlive the
    // destruction of the content.
    const int16_t uses = doc->usecount;
    // Found while the old tree still exists, as the search starts from its placements.
    const std::vector<zdoc_tag*> gone = ownembeds(doc->docchaintop != nullptr ? doc->docchaintop : layout, doc);
    // Trees let go of the documents they place as they are freed: every
    // tree goes before any record does.
    destroydoc(doc);
    for (zdoc_tag* q : gone) destroydoc(q);
    for (zdoc_tag* q : gone) deletedoc(q);
    doc->usecount = uses;
  }
  if (split) return doc;
  const int16_t uses = doc->usecount;
  zdoc_tag* top = doc->docchaintop != nullptr ? doc->docchaintop : layout;
  // Marks the end of the chain before reading, so that followdesign can tell which documents the
  // read appended.
  zdoc_tag* last = existing != nullptr ? chainend(top) : nullptr;
  if (!loaddesignfile(doc, file)) {
    if (existing == nullptr) {
      keptcode kept;
      clearmsg();
      deletedoc(doc);
      kept.restore();
    }
    return nullptr;
  }
  // The count is set again after reading: the old one for a record already placed, 0 for a new one
  // that no one-up shows yet.
  doc->usecount = existing == nullptr ? 0 : uses;
  zdoc_tag* rest = existing != nullptr ? doc->docchainnext : nullptr;
  // Must come before the merge, which walks the documents directly behind the design.
  followdesign(doc, last);
  // The designs read with it stand for those of the same name elsewhere in
  // the chain.
  mergeduplicatedocs(top, doc, rest);
  // Done after the merge, so the design carries the name it was read under until then.
  replacementname(doc->docfilename, static_cast<int>(sizeof doc->docfilename));
  doc->docchaintop = layout;
  if (regroup) repairoverlaps(doc, 0.254f);
  return doc;
}

void copydocvariables(zdoc_tag* source, zdoc_tag* target) {
  // The target's list is freed before the copy is made, so copying a document onto itself would
  // lose its variables.
  if (source == target) return;
  freevarlist(target, 0, &target->varlist);
  target->docvarcount = kDefaultDocVarCount;
  if (source->varlist == nullptr) return;
  zvarnode* copy = copyvarchain(source, source->varlist, target, 1);
  // The chain is attached only when it was copied without a message.
  if (msgok()) target->varlist = copy;
  notevarstorechange();
}

void copydesigninto(zdoc_tag* source, zdoc_tag* target, const char* file) {
  // The copy takes the source's settings, variables and type tables
  // (icopydocument_impl); the target keeps its own place in the layout's
  // chain, its parent and its identity.
  zdoc_tag* next = target->docchainnext;
  zdoc_tag* parent = target->docchaintop;
  const auto serial = target->serial;
  // The record copy that follows overwrites the target's pointers, so what they hold has to be
  // freed first.
  freedocownparts(target);
  icopydocument_impl(source, target, false, nullptr);
  target->docchainnext = next;
  target->docchaintop = parent;
  target->serial = serial;
  setfilename(target, filepart(file));
  // The caller counts the uses again for the placements that show the target.
  target->usecount = 0;
  target->loaded = 1;
}

// ---- including an open design

namespace {

void repointfamily(zdoc_tag* top, zdoc_tag* newdoc, zdoc_tag* olddoc, bool count);
zdoc_tag* newembeddedcopy(zdoc_tag* from);
void takeoverrefs(zdoc_tag* top, const std::vector<std::pair<zdoc_tag*, zdoc_tag*>>& copies);

// A layout included as a design brings copies of its own embedded designs:
// they follow its copy in the layout's chain, so that the one-ups of the
// copy never show documents of the open layout, which may be closed.
void includeembedded(zdoc_tag* layout, zdoc_tag* doc, zdoc_tag* design) {
  // Pairs of original and copy, by which takeoverrefs later translates the placements.
  std::vector<std::pair<zdoc_tag*, zdoc_tag*>> copies;
  zdoc_tag* after = doc;
  zdoc_tag* rest = doc->docchainnext;
  for (zdoc_tag* e = design->docchainnext; e != nullptr; e = e->docchainnext) {
    zdoc_tag* copy = newembeddedcopy(e);
    // Each copy goes behind the one before, so the copies stand in the same order as the
    // originals.
    copy->docchainnext = after->docchainnext;
    after->docchainnext = copy;
    copy->docchaintop = layout;
    after = copy;
    copies.emplace_back(e, copy);
  }
  // Runs once all copies exist, and before the merge: it matches placements by the address of the
  // original document.
  takeoverrefs(doc, copies);
  // Names are one per layout: a copy stands for the design of its name the
  // layout had already.
  mergeduplicatedocs(layout, doc, rest);
}

// The design's overlapping rules repaired against themselves. Neither the
// design nor its layout records the repair: it is part of reading it in.
void repairoverlaps(zdoc_tag* design, float tolerance) {
  if (design->rootsection == nullptr) return;
  zdoc_tag* layout = design->docchaintop;
  // Both flags are kept and put back as found, since either may have been off already.
  const uint8_t recording = design->undo.recording;
  const uint8_t layoutrecording = layout != nullptr ? layout->undo.recording : 0;
  design->undo.recording = 0;
  if (layout != nullptr) layout->undo.recording = 0;
  // The repair runs with a view of the design in place of whatever is current, and the pop below
  // has to match it.
  pushdocview(design, getcurview());
  checkoverlapdefault(design->rootsection, design->rootsection, tolerance);
  popdocview();
  design->undo.recording = recording;
  if (layout != nullptr) layout->undo.recording = layoutrecording;
}

}  // namespace

// Brings an open design into the layout and places its one-ups; returns what placeoneups gives, or
// 0 with a message code. A design of the same name is refreshed in its own record, so one-ups
// already placed show the new content.
int ilincludedoc_impl(zdoc_tag* layout, zdoc_tag* design, bool grid, float gapx, float gapy, bool checkoverlaps,
                      float tolerance, bool dropzerolength) {
  char name[260];
  // A copy of the name is used, as it is needed after the record it might come from has been
  // rewritten.
  std::snprintf(name, sizeof name, "%s", filepart(design->docfilename));
  zdoc_tag* doc = igetdocdata1_impl(layout, name);
  if (doc == layout) {
    setmsg("NEMBED");
    return 0;
  }
  const bool created = doc == nullptr;
  // An existing copy's content is freed by copydesigninto below.
  if (created) {
    doc = addembeddoc(layout, name);
    if (doc == nullptr) {
      setmsg("UFANEX");
      return 0;
    }
  }
  // A design that is already the layout's own embedded document needs no copying and goes straight
  // to the clean-up and the placing.
  if (doc != design) {
    // Asked of the source, which is a layout itself when it counts file records; its embedded
    // designs must then come along.
    const bool haslayout = getroundvarbyname(design, "LAY.N1UPS") > 0;
    clearmsg();
    // The embedded designs only the old content placed go with it; every
    // tree goes before any record does.
    const std::vector<zdoc_tag*> gone = created ? std::vector<zdoc_tag*>{} : ownembeds(layout, doc);
    // The old tree is freed in here, which is why the documents it alone placed were listed before
    // and are deleted after.
    copydesigninto(design, doc, name);
    for (zdoc_tag* q : gone) destroydoc(q);
    for (zdoc_tag* q : gone) deletedoc(q);
    if (haslayout) includeembedded(layout, doc, design);
    // The one-ups already placed show the new content: their uses stay
    // counted, so that deleting one of them cannot release the document
    // another still shows.
    doc->usecount = 0;
    // Old and new are the same document, so no pointer changes: the walk just counts. Three
    // placements in the layout's family give a use count of 3.
    if (!created) repointfamily(layout, doc, doc, true);
  }
  doc->docchaintop = layout;
  if (checkoverlaps) repairoverlaps(doc, tolerance);
  if (dropzerolength) {
    // Like the overlap repair, the deletion works under a view of the design. Its messages are
    // dropped, as they do not decide whether the include succeeds.
    pushdocview(doc, getcurview());
    iDeleteZeroLength_impl(doc, 0);
    popdocview();
    clearmsg();
  }
  if (created) doc->usecount = 0;
  return placeoneups(layout, doc, false, gapx, grid, gapy);
}

// The entry for outside callers, which wraps the work in an undo step. The two unnamed arguments
// have no effect.
int ilincludedoc(zdoc_tag* doc, zdoc_tag* design, int, int, int grid, float gapx, float gapy, int checkoverlaps,
                 float tolerance, int dropzerolength) {
  if (doc == nullptr || design == nullptr) return 0;
  // Whatever view is current may belong to another document.
  const zexportcontext context(doc, nullptr);
  beginundostep(doc);
  openundostep(doc);
  const int n = ilincludedoc_impl(doc, design, grid != 0, gapx, gapy, checkoverlaps != 0, tolerance,
                                  dropzerolength != 0);
  // Reached after failures as well, since the call above reports them by its result and the
  // message code.
  endundostep(doc);
  return n;
}

// ---- one-ups and their files

int icountl1oneup(zdoc_tag* doc, const char* file, int kind) {
  const zexportcontext context(doc, nullptr);
  if (doc == nullptr || file == nullptr) return 0;
  return countl1includes(doc, file, kind);
}

// Fills the selection with the one-ups that show the named design and returns how many there are,
// not how many ranges. The old references are released first, so on a result of 0 the selection is
// empty.
int igetlayinclsel(zdoc_tag* doc, const char* file, zselection* selection) {
  const zexportcontext context(doc, nullptr);
  idelselitemlst_impl(&selection->refs);
  selection->mode = 20;
  zenviron l1{};
  if (doc == nullptr || file == nullptr || !lookupl1(doc, &l1)) {
    clearmsg();
    return 0;
  }
  zdoc_tag* design = igetdocdata1_impl(doc, file);
  if (design == nullptr || design == doc) return 0;
  int count = 0;
  // The number of the previous matching entry, or -1 after an entry that does not match, which
  // ends the run. Entries 10 and 20 of the design, 30 of another and 40 of the design give the
  // ranges 10 to 20 and 40 to 40, and a count of 3.
  int previous = -1;
  zitemrangenode* last = nullptr;
  foreachsectionentry(l1.node, [&](zitemtree* n) {
    const bool shows = n->kind == TREE_INCLUDE && n->header != nullptr && n->header->placement != nullptr &&
                       n->header->placement->document == design;
    if (!shows) {
      previous = -1;
      return;
    }
    ++count;
    if (selection->refs == nullptr) {
      // The first match creates the reference together with its first range; later ranges are
      // linked behind it.
      selection->refs = makeselitemrefrange(&l1, n->firstnum, n->firstnum);
      last = selection->refs->ranges;
    } else if (previous >= 0 && last != nullptr) {
      // A neighbour in the walk extends the open range instead of starting a new one.
      last->to = static_cast<uint16_t>(n->firstnum);
    } else {
      zitemrangenode* r = allocrangenode();
      r->from = r->to = static_cast<uint16_t>(n->firstnum);
      r->next = nullptr;
      if (last != nullptr) last->next = r;
      last = r;
    }
    previous = n->firstnum;
  });
  return count;
}

namespace {

// Compares the chosen one-ups: 0 for none, 1 when file and item agree, 2 for different files, 3
// for one file with different items. The name buffer must hold kDocFileNameSize characters, since
// the whole array is copied into it. The output pointers may be null.
int checksameitem(zdoc_tag* doc, const zselitemref* refs, int type, char* name, int* item, char* itemname) {
  if (name != nullptr) name[0] = '\0';
  if (itemname != nullptr) itemname[0] = '\0';
  if (item != nullptr) *item = 0;
  int list[kMaxSelOneUps];
  const int count = listseloneups(doc, refs, list);
  clearmsg();
  // For type 1 more than one one-up is already a difference, and the outputs stay empty.
  if (type == 1 && count > 1) return 2;
  zenviron l1{};
  if (count == 0 || !lookupl1(doc, &l1)) {
    clearmsg();
    return 0;
  }
  int result = 0, firstitem = 0;
  char first[kDocFileNameSize] = {};
  for (int k = 0; k < count; ++k) {
    zitemtree* n = nullptr;
    finditembynum(l1.node, list[k], &n);
    // Numbers that no longer lead to a placement are passed over and do not affect the result.
    if (n == nullptr || n->header == nullptr || n->header->placement == nullptr) continue;
    const zdoc_tag* d = n->header->placement->document;
    // Embedded documents keep their names without folders: the file name
    // stands for the full name too.
    const char* file = d->docfilename;
    if (result == 0) {
      result = 1;
      std::snprintf(first, sizeof first, "%s", file);
      // The first usable one-up sets the file and item that the rest are compared with.
      firstitem = n->header->classcode;
    } else if (!samedesignname(first, file)) {
      // A different file outweighs a different item. Items 1 and 2 of file A followed by file B
      // give 1, then 3, then 2, and after a 2 the item test no longer applies.
      result = 2;
    } else if (result == 1 && n->header->classcode != firstitem) {
      result = 3;
    }
  }
  if (name != nullptr) std::memcpy(name, first, sizeof first);
  if (item != nullptr) *item = firstitem;
  if (firstitem > 0 && itemname != nullptr && result != 0) {
    zitemtree* n = nullptr;
    finditembynum(l1.node, list[0], &n);
    int flag = 0, length = 0;
    if (n != nullptr) printitemnametext(n->header->placement->document, firstitem, &flag, itemname, &length);
    clearmsg();
  }
  return result;
}

}  // namespace

int icheckl1sameitem(zdoc_tag* doc, const zselitemref* oneups, int type, char* name, int* item, char* itemname) {
  const zexportcontext context(doc, nullptr);
  if (doc == nullptr) return 0;
  return checksameitem(doc, oneups, type, name, item, itemname);
}

// Different items of one file count as the same file here, so 3 becomes 1. The name buffer has the
// same size requirement as in checksameitem.
int icheckl1samefile(zdoc_tag* doc, const zselitemref* oneups, char* name) {
  const zexportcontext context(doc, nullptr);
  if (doc == nullptr) return 0;
  const int r = checksameitem(doc, oneups, 3, name, nullptr, nullptr);
  return r == 3 ? 1 : r;
}

int igetoneupsize(zdoc_tag* doc, const char* file, zsize_tag* box, int fromdisk) {
  const zexportcontext context(doc, nullptr);
  *box = zsize_tag{0, 0, 0, 0};
  if (doc == nullptr || file == nullptr) return 0;
  // An embedded design of that name is measured as it stands unless the caller asks for the file
  // on disk.
  zdoc_tag* design = fromdisk != 0 ? nullptr : igetdocdata1_impl(doc, file);
  if (design == doc) design = nullptr;
  zdoc_tag* temporary = nullptr;
  if (design == nullptr) {
    // The file is read into a throwaway layout, so the real one gains neither a chained document
    // nor a variable.
    temporary = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    if (temporary == nullptr) return 0;
    initdoc(temporary);
    design = addembeddoc(temporary, file);
    if (design == nullptr) {
      std::free(temporary);
      return 0;
    }
    // Read as a design of the current document, whose folder and units it
    // is looked up with.
    design->docchaintop = doc;
    loaddesignfile(design, file);
    // The parent is put back before the clean-up, so the design is released as part of the
    // temporary layout and not of the real one.
    design->docchaintop = temporary;
  }
  clearmsg();
  // Without a tree the box stays at zero, and the result is still 1.
  if (design->rootsection != nullptr) {
    oneupextent(design, design->rootsection, box);
    clearmsg();
  }
  if (temporary != nullptr) {
    freedoc(temporary);
    std::free(temporary);
  }
  return 1;
}

// ---- the file records

namespace {

// File numbers start at 1: file 2 with "TIME$" gives "LAY.FIL2.TIME$".
std::string fieldname(int file, const char* field) {
  char var[64];
  std::snprintf(var, sizeof var, "LAY.FIL%d.%s", file, field);
  return var;
}

bool gettext(zdoc_tag* doc, const std::string& name, char* out, int size) {
  out[0] = '\0';
  // One character is held back for the terminator. The message is cleared afterwards, so a missing
  // field is an ordinary false and not an error for the caller.
  const bool found = gettextvarbyname(doc, name.c_str(), out, size - 1) != 0;
  clearmsg();
  return found;
}

void settext(zdoc_tag* doc, const std::string& name, const char* text) {
  // The variable is defined first, so that a field the record did not have yet can be set.
  definevarbyname(doc, name.c_str());
  settextvarbyname(doc, name.c_str(), text);
  clearmsg();
}

void setreal(zdoc_tag* doc, const std::string& name, float value) {
  definevarbyname(doc, name.c_str());
  setrealvarbyname(doc, name.c_str(), value);
  clearmsg();
}

// The number of LAY.FIL records. A missing, zero or negative value gives 0, and a fraction is cut
// off.
int filecount(zdoc_tag* doc) {
  float n = 0.0f;
  if (getrealvarbyname(doc, "LAY.N1UPS", &n) == 0) n = 0.0f;
  clearmsg();
  return n > 0.0f ? static_cast<int>(n) : 0;
}

bool parsetime(const char* text, int64_t* out) {
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  // No digits at all is a failure; text after the number is ignored, so "120x" reads as 120.
  if (end == text) return false;
  *out = static_cast<int64_t>(v);
  return true;
}

// Plain decimal seconds, the form that parsetime reads back.
void timetext(int64_t t, char* out, int size) { std::snprintf(out, static_cast<size_t>(size), "%" PRId64, t); }

}  // namespace

// Lists the included files whose disk time is later than the time last accepted, and returns how
// many were written to records.
int icheckincludeddoctimes(zdoc_tag* doc, int max, zchangedfile* records) {
  if (doc == nullptr || records == nullptr) return 0;
  int n = filecount(doc);
  // The limit applies to the file records looked at, so the slot index cannot pass the end of the
  // caller's array.
  if (max < n) n = max;
  int slot = 0;
  for (int i = 1; i <= n; ++i) {
    char full[264];
    if (!gettext(doc, fieldname(i, "ONAME$"), full, sizeof full)) continue;
    // The slot is reused until a file proves changed, so the entry after the last one counted may
    // hold values from a file that was passed over.
    zchangedfile& r = records[slot];
    r.reserved = 0;
    r.version = 0;
    char text[64];
    if (!gettext(doc, fieldname(i, "TIME$"), text, sizeof text)) {
      // A record without a time gets the present time and is not reported now; later calls compare
      // against it.
      timetext(static_cast<int64_t>(std::time(nullptr)), text, sizeof text);
      settext(doc, fieldname(i, "TIME$"), text);
      continue;
    }
    int64_t included = 0;
    if (text[0] == '\0' || !parsetime(text, &included)) continue;
    struct stat sb {};
    // A file that cannot be found on disk is passed over and not reported as changed.
    if (::stat(qb::tosyspath(qb::resolvepath(full)).c_str(), &sb) != 0) continue;
    const int64_t modified = static_cast<int64_t>(sb.st_mtime);
    r.included = included;
    r.modified = modified;
    int64_t seen = included;
    char textm[64];
    int64_t acknowledged = 0;
    // A time accepted through isavelastmodifieddate replaces the include time. Included at 100 and
    // accepted at 150, a file dated 150 is quiet and one dated 180 is reported.
    if (gettext(doc, fieldname(i, "TIMEM$"), textm, sizeof textm) && textm[0] != '\0' &&
        parsetime(textm, &acknowledged))
      seen = acknowledged;
    if (modified > seen) {
      std::snprintf(r.fullname, sizeof r.fullname, "%s", full);
      ++slot;
    }
  }
  return slot;
}

// Stores the reported times as accepted, so that the next check stays quiet until the file changes
// again. Returns how many entries found their record.
int isavelastmodifieddate(zdoc_tag* doc, int count, const zchangedfile* records) {
  if (doc == nullptr || records == nullptr) return 0;
  const int n = filecount(doc);
  int used = 0;
  for (int a = 1; a <= n && used < count; ++a) {
    char full[264];
    if (!gettext(doc, fieldname(a, "ONAME$"), full, sizeof full)) continue;
    // Both lists are walked once side by side, so the entries must be in the order of the file
    // records, as icheckincludeddoctimes writes them. An entry without a match holds up those
    // after it.
    if (std::strcmp(full, records[used].fullname) != 0) continue;
    const zchangedfile& r = records[used++];
    // An entry with a version is accepted by that number, in VERM; the others by their time, in
    // TIMEM$.
    if (r.version > 0) {
      setreal(doc, fieldname(a, "VERM"), static_cast<float>(r.version));
    } else {
      char text[64];
      timetext(r.modified, text, sizeof text);
      settext(doc, fieldname(a, "TIMEM$"), text);
    }
  }
  return used;
}

// Rebuilds the LAY.FIL records from the documents in the chain. The old fields are read into
// memory, the uses counted, the old records deleted and new ones written without gaps, in chain
// order.
int ifixlayrecord(zdoc_tag* doc) {
  if (doc == nullptr) return 0;
  struct entry {
    zdoc_tag* doc;
    char full[264];
    char time[17];
    char timem[17];
    float ver;
    float verm;
    int uses;
    bool taken;
  };
  std::vector<entry> entries;
  for (zdoc_tag* d = doc->docchainnext; d != nullptr; d = d->docchainnext) {
    entry e{};
    e.doc = d;
    entries.push_back(e);
  }
  const int n = filecount(doc);
  for (int a = 1; a <= n; ++a) {
    char name[264];
    if (!gettext(doc, fieldname(a, "NAME$"), name, sizeof name)) continue;
    zdoc_tag* d = igetdocdata1_impl(doc, name);
    for (entry& e : entries) {
      // The first record that names a document supplies its fields; a second one for the same
      // document is ignored. A name without an embedded document matches no entry, and its record
      // disappears.
      if (e.doc != d || e.taken) continue;
      e.taken = true;
      gettext(doc, fieldname(a, "TIME$"), e.time, sizeof e.time);
      gettext(doc, fieldname(a, "TIMEM$"), e.timem, sizeof e.timem);
      gettext(doc, fieldname(a, "ONAME$"), e.full, sizeof e.full);
      getrealvarbyname(doc, fieldname(a, "VER").c_str(), &e.ver);
      getrealvarbyname(doc, fieldname(a, "VERM").c_str(), &e.verm);
      clearmsg();
    }
  }
  zenviron l1{};
  if (lookupl1(doc, &l1)) {
    // The uses are counted from the placements in the L1 section itself, not taken from the
    // documents' own counts.
    foreachsectionentry(l1.node, [&](zitemtree* node) {
      if (node->kind != TREE_INCLUDE || node->header == nullptr || node->header->placement == nullptr) return;
      for (entry& e : entries)
        if (e.doc == node->header->placement->document) ++e.uses;
    });
  }
  clearmsg();
  // All old records go before the first is written. The new numbers can differ from the old ones,
  // so mixing the two steps would delete or overwrite fresh records.
  for (int a = 1; a <= n; ++a) {
    char record[32];
    std::snprintf(record, sizeof record, "LAY.FIL%d.", a);
    deletevarbyname(doc, record);
    clearmsg();
  }
  int c = 1;
  for (const entry& e : entries) {
    // A document that is neither placed nor recorded before gets no record. One with an old record
    // keeps it even with 0 uses.
    if (e.uses == 0 && !e.taken) continue;
    char record[32];
    std::snprintf(record, sizeof record, "LAY.FIL%d.", c);
    definevarbyname(doc, record);
    clearmsg();
    settext(doc, fieldname(c, "NAME$"), e.doc->docfilename);
    // Without a recorded full name the embedded name stands in, so the field is not left empty.
    settext(doc, fieldname(c, "ONAME$"), e.full[0] != '\0' ? e.full : e.doc->docfilename);
    setreal(doc, fieldname(c, "NG1"), static_cast<float>(e.uses));
    setreal(doc, fieldname(c, "NS1"), static_cast<float>(e.uses));
    if (e.time[0] != '\0') settext(doc, fieldname(c, "TIME$"), e.time);
    if (e.timem[0] != '\0') settext(doc, fieldname(c, "TIMEM$"), e.timem);
    if (e.ver > 0.0f) setreal(doc, fieldname(c, "VER"), e.ver);
    if (e.verm > 0.0f) setreal(doc, fieldname(c, "VERM"), e.verm);
    ++c;
  }
  definevarbyname(doc, "LAY.N1UPS");
  // The counter has run one past the last record: two records written leave c at 3 and store 2.
  setrealvarbyname(doc, "LAY.N1UPS", static_cast<float>(c - 1));
  clearmsg();
  return 1;
}

// ---- copies of documents

namespace {

// Every reference to old below the tree (references not entered) names new;
// with count each adds a use of new.
void repointrefs(zitemtree* tree, zdoc_tag* newdoc, zdoc_tag* olddoc, bool count) {
  if (tree == nullptr) return;
  if (tree->kind == TREE_INCLUDE) {
    zplacement* p = tree->header != nullptr ? tree->header->placement : nullptr;
    if (p != nullptr && p->document == olddoc) {
      p->document = newdoc;
      // The old document's count is not lowered here; callers set it or count again themselves.
      if (count && newdoc != nullptr) ++newdoc->usecount;
    }
    return;
  }
  if (tree->kind == TREE_LEAF) return;
  repointrefs(tree->left, newdoc, olddoc, count);
  repointrefs(tree->right, newdoc, olddoc, count);
}

// Covers the top's own tree and those of the documents chained to it, since embedded designs can
// place one another.
void repointfamily(zdoc_tag* top, zdoc_tag* newdoc, zdoc_tag* olddoc, bool count) {
  repointrefs(top->rootsection, newdoc, olddoc, count);
  for (zdoc_tag* d = top->docchainnext; d != nullptr; d = d->docchainnext)
    repointrefs(d->rootsection, newdoc, olddoc, count);
}

}  // namespace

// For each document after first and before stop, another of the same name in the chain is
// dissolved into it. The newer one survives, and the placements of the other move over to it.
void mergeduplicatedocs(zdoc_tag* top, zdoc_tag* first, zdoc_tag* stop) {
  if (top == nullptr || first == nullptr) return;
  for (zdoc_tag* q = first->docchainnext; q != nullptr && q != stop; q = q->docchainnext) {
    zdoc_tag* dup = nullptr;
    for (zdoc_tag* d = top->docchainnext; d != nullptr; d = d->docchainnext)
      if (d != q && d != first && samedesignname(d->docfilename, q->docfilename)) dup = d;
    if (dup == nullptr) continue;
    // The end marker would be deleted with the duplicate and the loop would run past it, so it
    // moves on by one.
    if (dup == stop) stop = dup->docchainnext;
    // The uses of the references taken over are counted on q, so that q
    // goes only with the last one-up that shows it.
    repointfamily(top, q, dup, true);
    // No placement in the family names the duplicate any more, so its count is cleared before the
    // record is deleted.
    dup->usecount = 0;
    deletedoc(dup);
  }
}

namespace {

void cleareditinglink(const zdoc_tag* doc);

void appendtochain(zdoc_tag* top, zdoc_tag* doc) {
  zdoc_tag** link = &top->docchainnext;
  while (*link != nullptr) link = &(*link)->docchainnext;
  *link = doc;
  // A copied record may carry a link of its own, which must not drag other documents into this
  // chain.
  doc->docchainnext = nullptr;
  doc->docchaintop = top;
}

// A new record holding a copy of an embedded document, with no uses yet.
zdoc_tag* newembeddedcopy(zdoc_tag* from) {
  auto* copy = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  if (copy == nullptr) std::abort();
  initdoc(copy);
  // The source's chain is left alone; embedded documents are copied one by one by the callers.
  icopydocument_impl(from, copy, false, nullptr);
  copy->usecount = 0;
  return copy;
}

// The tree copies of the top and of the new copies hold uses of the
// documents they were copied from: each goes to the copy of its document.
void takeoverrefs(zdoc_tag* top, const std::vector<std::pair<zdoc_tag*, zdoc_tag*>>& copies) {
  for (const auto& pair : copies) {
    zdoc_tag* const from = pair.first;
    zdoc_tag* const to = pair.second;
    int taken = 0;
    // A std::function, because the lambda has to call itself for both branches.
    std::function<void(zitemtree*)> walk = [&](zitemtree* t) {
      if (t == nullptr) return;
      if (t->kind == TREE_INCLUDE) {
        zplacement* p = t->header != nullptr ? t->header->placement : nullptr;
        if (p != nullptr && p->document == from) {
          p->document = to;
          ++taken;
        }
        return;
      }
      if (t->kind == TREE_LEAF) return;
      walk(t->left);
      walk(t->right);
    };
    walk(top->rootsection);
    // Embedded designs may place each other, so the copies' trees are searched too: if A places B,
    // the copy of A has to end up naming the copy of B.
    for (const auto& c : copies) walk(c.second->rootsection);
    // The uses move along with the placements: 5 on the original with 2 taken over leaves 3 there
    // and adds 2 to the copy.
    from->usecount = static_cast<int16_t>(from->usecount - taken);
    if (from->usecount < 0) from->usecount = 0;
    to->usecount = static_cast<int16_t>(to->usecount + taken);
  }
}

// Copies of the selected items of a document, in selection order.
zitem* copyselecteditems(const zselection* selection) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  if (selection == nullptr) return nullptr;
  foreachrefnode(selection->refs, [&](const zselitemref&, zitemtree*, int, zitemtree* node) {
    // Only leaves with an item are copied; selected sections and includes are passed over.
    if (node == nullptr || node->kind != TREE_LEAF || node->item == nullptr) return;
    zitem* copy = icopyitem_impl(node->item);
    if (copy == nullptr) return;
    copy->next = nullptr;
    if (head == nullptr)
      head = copy;
    else
      tail->next = copy;
    tail = copy;
  });
  return head;
}

}  // namespace

// Makes target a copy of doc. Without a selection the whole tree is duplicated, otherwise a new
// tree is built from copies of the chosen items. With movechain the embedded documents of a layout
// pass to the target and the source loses them.
void icopydocument_impl(zdoc_tag* doc, zdoc_tag* target, bool movechain, const zselection* selection) {
  copydocrecord(doc, target);
  target->tagentries = nullptr;
  const bool layoutvars = varexists(doc, "LAY.N1UPS");
  clearmsg();
  if (doc->rootsection != nullptr) {
    if (selection != nullptr) {
      target->docmode = 1;
      target->usecount = 1;
      // A selection gets a fixed frame: an unnamed root, S within it and D within S. The items are
      // joined to D below.
      target->rootsection = newnamedtreenode("");
      zitemtree* s = newnamedtreenode("S");
      addsectionnode(s, "S", 100, target->rootsection);
      zitemtree* d = newnamedtreenode("D");
      addsectionnode(d, "D", 100, s);
      // The tree service numbers them and, for a selection too large for
      // one section, splits them into sub-sections rather than dropping the
      // items whose numbers would pass 30,000.
      zitem* items = copyselecteditems(selection);
      zitem* kept = nullptr;
      zitem** tail = &kept;
      while (items != nullptr) {
        zitem* next = items->next;
        items->next = nullptr;
        // Items of a type below ITEM_LINE are deleted here, and the rest keep their order through
        // the tail link.
        if (items->type >= ITEM_LINE) {
          *tail = items;
          tail = &items->next;
        } else {
          ideleteitem_impl(&items);
        }
        items = next;
      }
      zitemtree* tree = nullptr;
      treeadditems(target, kept, 0, &tree);
      if (tree != nullptr) ijointree_impl(tree, d);
      target->loaded = 1;
    } else {
      target->rootsection = duplicatetree(doc->rootsection, nullptr);
    }
  }
  if (target->rootsection != nullptr) {
    // The parent links and the working environment must refer to the target's own tree, whichever
    // way it was built.
    setsubsectionparents(target->rootsection, nullptr);
    initenviron(target, target->rootsection, &target->workenv);
  } else {
    initenviron(target, nullptr, &target->workenv);
  }
  copydocvariables(doc, target);
  clearmsg();
  refreshtypetables(target);
  clearmsg();
  // Both conditions are needed: the caller allows the move, and the source has the variables of a
  // layout.
  if (movechain && layoutvars) {
    target->docmode = 3;
    target->docchainnext = doc->docchainnext;
    doc->docchainnext = nullptr;
    // The moved documents must name their new layout as parent, since names and replacements are
    // looked up through it.
    for (zdoc_tag* e = target->docchainnext; e != nullptr; e = e->docchainnext) e->docchaintop = target;
    // The placements of the tree copy already name the moved documents.
  }
  // The target now holds content of its own, so an editing link left under the same address no
  // longer applies.
  cleareditinglink(target);
}

// Copies a layout with its embedded designs, leaving the source complete. The placements are
// translated after the loop, when each original has its copy.
void copylayoutdoc(zdoc_tag* source, zdoc_tag* target) {
  icopydocument_impl(source, target, false, nullptr);
  std::vector<std::pair<zdoc_tag*, zdoc_tag*>> copies;
  for (zdoc_tag* e = source->docchainnext; e != nullptr; e = e->docchainnext) {
    zdoc_tag* copy = newembeddedcopy(e);
    appendtochain(target, copy);
    copies.emplace_back(e, copy);
  }
  takeoverrefs(target, copies);
}

void icopydocument(zdoc_tag* doc, zdoc_tag* target) {
  const zexportcontext context(doc, nullptr);
  if (doc == nullptr || target == nullptr) return;
  // In mode 3 the source keeps its embedded documents and the target gets copies. In other modes
  // they move to the target if the source has layout variables.
  if (doc->docmode == 3)
    copylayoutdoc(doc, target);
  else
    icopydocument_impl(doc, target, true, nullptr);
}

void icopydocumentsel(zdoc_tag* doc, zdoc_tag* target, const zselection* selection) {
  const zexportcontext context(doc, nullptr);
  if (doc == nullptr || target == nullptr) return;
  icopydocument_impl(doc, target, false, selection);
}

void layoutfromselection(zdoc_tag* doc, zdoc_tag* target, int /*flag*/, const zselection* selection) {
  if (doc == nullptr || target == nullptr || selection == nullptr) return;
  icopydocument_impl(doc, target, false, selection);
}

// ---- an embedded design edited in a document of its own

namespace {

// Which editing document holds an embedded design's content, and which
// embedded design an editing document stands for.
std::unordered_map<const zdoc_tag*, zdoc_tag*>& editingof() {
  static std::unordered_map<const zdoc_tag*, zdoc_tag*> map;
  return map;
}
std::unordered_map<const zdoc_tag*, zdoc_tag*>& embeddedof() {
  static std::unordered_map<const zdoc_tag*, zdoc_tag*> map;
  return map;
}

void cleareditinglink(const zdoc_tag* doc) { editingof().erase(doc); }

// The content moves from one record to the other: the tree is held by one
// of them only, so that neither frees what the other shows.
void handoverdoccontent(zdoc_tag* from, zdoc_tag* to) {
  // What the receiving record still holds (the variable blocks and tables
  // of a design given back) goes before it is set up again.
  freedocownparts(to);
  initdoc(to);
  to->rootsection = from->rootsection;
  // Cleared at once, so the tree has one owner when either record is freed later.
  from->rootsection = nullptr;
  if (to->rootsection != nullptr) initenviron(to, to->rootsection, &to->workenv);
  std::snprintf(to->docfilename, sizeof to->docfilename, "%s", from->docfilename);
  to->unitscale = from->unitscale;
  to->docmode = from->docmode;
  to->loaded = 1;
  // Variables are copied, not moved, so the source's list is freed separately on the next line.
  copydocvariables(from, to);
  freevarlist(from, 0, &from->varlist);
  clearmsg();
  editingof()[from] = to;
  editingof().erase(to);
  refreshtypetables(to);
  clearmsg();
}

// The new document takes the old one's place in its layout's chain and
// every one-up of the old shows the new.
zdoc_tag* replaceembeddoc(zdoc_tag* olddoc, zdoc_tag* newdoc) {
  // Found through the old document's parent; without one there is no chain to change and null is
  // returned.
  zdoc_tag* parent = olddoc->docchaintop;
  if (parent == nullptr) return nullptr;
  // Walking the links instead of the documents lets the first in the chain be replaced in the same
  // way as a later one.
  for (zdoc_tag** link = &parent->docchainnext; *link != nullptr; link = &(*link)->docchainnext) {
    if (*link != olddoc) continue;
    newdoc->docchainnext = olddoc->docchainnext;
    *link = newdoc;
    olddoc->docchainnext = nullptr;
    break;
  }
  newdoc->docchaintop = parent;
  // The count starts at zero and repointfamily adds one for each placement it turns over.
  newdoc->usecount = 0;
  repointfamily(parent, newdoc, olddoc, true);
  return parent;
}

}  // namespace

// Moves the content to the editing document and remembers the pair. The chain and the placements
// still name the embedded record afterwards; setupembeddeddoc changes those.
void isetupembeddeddoc1(zdoc_tag* embedded, zdoc_tag* editdoc) {
  if (embedded == nullptr || editdoc == nullptr) return;
  zdoc_tag* parent = embedded->docchaintop;
  handoverdoccontent(embedded, editdoc);
  // Set after the handover, which initialises the receiving record anew.
  editdoc->docchaintop = parent;
  embeddedof()[editdoc] = embedded;
}

// Opens an embedded design for editing, adding an empty one if the layout has none of that name.
// The record returned is empty and out of the chain, and must be kept until icloseembeddesign_impl
// fills it again.
zdoc_tag* setupembeddeddoc(zdoc_tag* layout, zdoc_tag* editdoc, const char* file) {
  if (layout == nullptr || editdoc == nullptr || file == nullptr) return nullptr;
  zdoc_tag* embedded = igetdocdata1_impl(layout, file);
  if (embedded == layout) {
    setmsg("NEMBED");
    return nullptr;
  }
  if (embedded == nullptr) embedded = addembeddoc(layout, filepart(file));
  if (embedded == nullptr) {
    setmsg("UFANEX");
    return nullptr;
  }
  isetupembeddeddoc1(embedded, editdoc);
  // The editing document takes the place in the chain, so the layout's one-ups show the edits as
  // they are made.
  replaceembeddoc(embedded, editdoc);
  return embedded;
}

zdoc_tag* editedembedded(const zdoc_tag* editdoc) {
  auto it = embeddedof().find(editdoc);
  return it != embeddedof().end() ? it->second : nullptr;
}

// Ends the editing: content, chain place and placements go back to the embedded record. Returns 0
// when the document is not linked to one.
int icloseembeddesign_impl(zdoc_tag* editdoc, zview_tag* view) {
  zdoc_tag* embedded = editedembedded(editdoc);
  if (editdoc == nullptr || embedded == nullptr) return 0;
  // Closed while the editing document still has its content, before the handover empties it.
  closeadjacentlayer(editdoc, view);
  clearmsg();
  handoverdoccontent(editdoc, embedded);
  editingof().erase(embedded);
  embeddedof().erase(editdoc);
  // Comes after the handover, which sets the embedded record up anew and would undo an earlier
  // setting.
  embedded->docchaintop = editdoc->docchaintop;
  replaceembeddoc(editdoc, embedded);
  // The editing document stays in existence but no longer belongs to the layout.
  editdoc->docchaintop = nullptr;
  return 1;
}

// Gives the chain place and the placements back to the embedded record, while the content and the
// link between the two stay with the editing document.
void ireplacepdocptr(zdoc_tag* editdoc) {
  zdoc_tag* embedded = editedembedded(editdoc);
  if (editdoc == nullptr || embedded == nullptr) return;
  embedded->docchaintop = editdoc->docchaintop;
  replaceembeddoc(editdoc, embedded);
}

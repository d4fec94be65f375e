// The rebuild snapshot of a design (section "REBUILD" and the log restarted
// with PASTEINIT), and the overlays set aside while a parametric standard
// builds its own.
#include "core/ws/rebuild.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/lang/recordcopy.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/ws/handlers.h"
#include "core/ws/loglayers.h"
#include "core/ws/wslog.h"
#include "korvid/context.h"

namespace {

// Takes a snapshot of the working section's items, restarts the log so that replaying it begins
// from that snapshot, and moves overlays out of the way and back. The snapshot hangs under the
// root as a section of its own, and cmdpasteinit later grafts its layers onto the layers of the
// same name. The overlay pair works through names alone: renaming to TEMPO1, TEMPO2 and so on
// frees O1, O2 for new layers, and the reset must follow to undo it. Both halves keep the variable
// ZNOL in step with the overlays present, and cmdpasteinit relies on that count.
constexpr int kRebuildNumber = 29000;
constexpr int kSnapshotFirst = 100;
constexpr int kSnapshotLast = 28999;

// Deletes the named section of the working section; a missing one is
// passed over.
void deletenamedsection(zdoc_tag* doc, const char* name) {
  char code[6];
  zitemtree* node = findlayer(doc, name, code);
  clearmsg();
  // A failed lookup leaves its message already cleared, so callers can delete sections that may
  // not exist. A section without a parent is kept, because deletion goes through the parent by
  // item number.
  if (node == nullptr || node->header == nullptr) return;
  zitemtree* parent = node->header->parentnode;
  if (parent == nullptr) return;
  deleteitembynum(parent, node->firstnum);
  clearmsg();
}

// Renames a section to the name of 10 blank-padded characters.
void renamesection(zitemtree* node, const char* name) {
  char padded[10];
  std::memset(padded, ' ', sizeof padded);
  const size_t n = std::strlen(name);
  // The stored name has no terminator: TEMPO12 takes seven characters and three blanks, and
  // anything past ten is cut.
  std::memcpy(padded, name, n < sizeof padded ? n : sizeof padded);
  std::memcpy(node->header->name, padded, sizeof padded);
}

// The numbers of a section's own items outside the snapshot's range.
void specialnumbers(const zitemtree* node, std::vector<int>* out) {
  if (node == nullptr) return;
  // A leaf or a node with a header is one numbered item, and its inside is not searched. Other
  // nodes only join a range of numbers.
  if (node->header != nullptr || node->kind == TREE_LEAF) {
    if (node->firstnum < kSnapshotFirst || node->firstnum > kSnapshotLast) out->push_back(node->firstnum);
    return;
  }
  // A range wholly inside the limits holds nothing to report. For example, 200 to 900 is skipped,
  // while 50 to 300 is searched further because of its lower end.
  if (node->firstnum >= kSnapshotFirst && node->lastnum <= kSnapshotLast) return;
  specialnumbers(node->left, out);
  specialnumbers(node->right, out);
}

// Removes from a section the items numbered outside the snapshot's range.
void dropspecials(zitemtree* section) {
  // The numbers are gathered first and deleted afterwards, since deleting would change the tree
  // while it is being walked.
  std::vector<int> numbers;
  specialnumbers(section->left, &numbers);
  specialnumbers(section->right, &numbers);
  for (int number : numbers) {
    deleteitembynum(section, number);
    clearmsg();
  }
}

}  // namespace

void ienablerebuild_impl(zdoc_tag* doc, zview_tag* view) {
  if (view != nullptr) view->lastpoint = zcoord_tag{0.0f, 0.0f};
  deletenamedsection(doc, "REBUILD");
  deletenamedsection(doc, "PASTE");
  deletenamedsection(doc, "REBUILD");
  zitemtree* root = doc->rootsection;
  // Without a root or a working section no snapshot is made, yet the log is still restarted below.
  if (root != nullptr && doc->workenv.node != nullptr) {
    // Filled while detached: the working section is the copy's source.
    zitemtree* snapshot = newlayernode();
    snapshot->header = newsechead();
    snapshot->kind = TREE_SECTION;
    graftsection(doc->workenv.node, snapshot);
    // The graft brings over the whole working section, so items from 29000 up and below 100 have
    // to be taken out of the copy again.
    dropspecials(snapshot);
    clearmsg();
    addsectionnode(snapshot, "REBUILD", kRebuildNumber, root);
    snapshot->header->classcode = 99;
    snapshot->header->parentnode = root;
    fixtreeparents(snapshot);
  }
  clearredolist(doc);
  doc->undo.redocount = 0;
  freeundolist(doc, &doc->undo.undolist);
  doc->undo.resizemark = nullptr;
  freestdlist(doc);
  iaddundocmd_impl(doc, nullptr, 3, "PASTEINIT");
  clearmsg();
  // Zeroed after PASTEINIT is added, so the count ends at zero with that entry standing in the
  // log.
  doc->undo.undocount = 0;
  doc->logvalid = 1;
  doc->undo.stepopen = 0;
  if (view != nullptr) view->lastpoint = zcoord_tag{0.0f, 0.0f};
}

void ienablerebuild(zdoc_tag* doc, zview_tag* view) {
  if (doc == nullptr) return;
  isetcurrdocview(doc, view);
  ienablerebuild_impl(doc, view);
  isetcurrdocview(nullptr, nullptr);
}

void cmdpasteinit(zdoc_tag* doc) {
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  char code[6];
  zitemtree* snapshot = findlayer(doc, ":REBUILD", code);
  if (snapshot == nullptr) return;
  // With ZNOL at 2 the loop copies S, O1 and O2 in that order. The first layer the snapshot does
  // not hold ends the command without a message.
  const int n = docintvar(doc, "ZNOL");
  for (int i = 0; i <= n; ++i) {
    char name[16];
    if (i == 0) std::snprintf(name, sizeof name, "S");
    else std::snprintf(name, sizeof name, "O%d", i);
    zitemtree* from = findsubsection(snapshot, name);
    clearmsg();
    if (from == nullptr) return;
    zitemtree* to = findlayer(doc, name, code);
    if (to == nullptr) {
      // The design lacks a layer the snapshot holds: the lookup's code ends
      // the command.
      std::memcpy(gwork->messagecode, code[0] != ' ' ? code : "USNNOT", 6);
      return;
    }
    graftsection(from, to);
    if (!msgok()) return;
  }
}

int irenameoverlaysforvqstandard_impl(zdoc_tag* doc) {
  int count = 0;
  for (int i = 1;; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "O%d", i);
    char code[6];
    zitemtree* node = findlayer(doc, name, code);
    clearmsg();
    // The first missing overlay ends the search: with O1, O2 and O4 present, only O1 and O2 are
    // set aside.
    if (node == nullptr) break;
    char temp[16];
    std::snprintf(temp, sizeof temp, "TEMPO%d", i);
    renamesection(node, temp);
    count = i;
  }
  if (count > 0) {
    definevarbyname(doc, "TMPOV.");
    clearmsg();
    for (int j = 1; j <= count; ++j) {
      char from[16];
      char to[24];
      std::snprintf(from, sizeof from, "O%dN$", j);
      std::snprintf(to, sizeof to, "TMPOV.O%dN$", j);
      static char text[kVarTextSize + 1];
      // Emptied on each pass, so an overlay without a name variable does not inherit the text of
      // the one before it.
      text[0] = '\0';
      gettextvarbyname(doc, from, text, kVarTextSize);
      clearmsg();
      settextvarbyname(doc, to, text);
      clearmsg();
    }
  }
  setrealvarbyname(doc, "ZNOL", 0.0f);
  clearmsg();
  return count;
}

int iresetoverlaysforvqstandard_impl(zdoc_tag* doc) {
  // The standard's overlays must go before the old ones are renamed, otherwise both would carry
  // the same names and this loop would delete the restored ones too. If two were set aside and the
  // standard made three, O1 to O3 are deleted, TEMPO1 and TEMPO2 become O1 and O2, and ZNOL ends
  // at 2.
  for (int i = 1;; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, ":O%d", i);
    char code[6];
    zitemtree* node = findlayer(doc, name, code);
    clearmsg();
    if (node == nullptr || node->header == nullptr || node->header->parentnode == nullptr) break;
    deleteitembynum(node->header->parentnode, node->firstnum);
    clearmsg();
  }
  int count = 0;
  for (int j = 1;; ++j) {
    char name[16];
    std::snprintf(name, sizeof name, "TEMPO%d", j);
    char code[6];
    zitemtree* node = findlayer(doc, name, code);
    clearmsg();
    if (node == nullptr) break;
    char back[16];
    std::snprintf(back, sizeof back, "O%d", j);
    renamesection(node, back);
    count = j;
  }
  if (count > 0) {
    for (int j = 1; j <= count; ++j) {
      char from[24];
      char to[16];
      std::snprintf(from, sizeof from, "TMPOV.O%dN$", j);
      std::snprintf(to, sizeof to, "O%dN$", j);
      static char text[kVarTextSize + 1];
      text[0] = '\0';
      // Only a name that was found is written back.
      if (gettextvarbyname(doc, from, text, kVarTextSize) != 0) settextvarbyname(doc, to, text);
      clearmsg();
    }
    deletevarbyname(doc, "TMPOV.");
    clearmsg();
  }
  setrealvarbyname(doc, "ZNOL", static_cast<float>(count));
  clearmsg();
  return count;
}

// The message is cleared on both sides, so the count is all the caller learns. Unlike
// ienablerebuild, this leaves the document and view selected as current.
int irenameoverlaysforvqstandard(zdoc_tag* doc, zview_tag* view) {
  if (doc == nullptr) return 0;
  isetcurrdocview(doc, view);
  clearmsg();
  const int r = irenameoverlaysforvqstandard_impl(doc);
  clearmsg();
  return r;
}

int iresetoverlaysforvqstandard(zdoc_tag* doc, zview_tag* view) {
  if (doc == nullptr) return 0;
  isetcurrdocview(doc, view);
  clearmsg();
  const int r = iresetoverlaysforvqstandard_impl(doc);
  clearmsg();
  return r;
}

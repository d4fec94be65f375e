// Instances of a template among the numbered sub-sections of a section, with
// the transform that carries the template onto each, and the copies of a
// blanking part onto every instance.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/geom/congruence.h"
#include "core/geom/itemends.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/stripboards.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"
#include "mfg/blanking/blanking.h"

namespace {

// Makes the document and view current for the length of a scope. The end sets both to none rather
// than to what was current before, so an inner pair would leave the rest of an outer scope without
// a current document.
struct currentpair {
  currentpair(zdoc_tag* doc, zview_tag* view) { isetcurrdocview(doc, view); }
  ~currentpair() { isetcurrdocview(nullptr, nullptr); }
};

bool issection(const zitemtree* n) { return n != nullptr && n->kind != TREE_LEAF && n->header != nullptr; }

// The name field is up to ten characters, ended by a blank, a null or its full length, so it is no
// ordinary string. The buffer needs 11 characters: ten and the terminator.
void headername(const zsechead* h, char* out) {
  int n = 0;
  while (n < 10 && h->name[n] != ' ' && h->name[n] != '\0') {
    out[n] = h->name[n];
    ++n;
  }
  out[n] = '\0';
}

// The first sub-section of that name wins. The visit cannot be stopped from inside, so later
// entries are simply passed over.
zitemtree* childnamed(zitemtree* parent, const char* name) {
  zitemtree* found = nullptr;
  foreachsectionentry(parent, [&](zitemtree* n) {
    if (found != nullptr || !issection(n)) return;
    char own[11];
    headername(n->header, own);
    if (std::strcmp(own, name) == 0) found = n;
  });
  return found;
}

// Copies of the items below a node (without section markers).
zitem* copyitems(zitemtree* node) {
  zitem* all = sectionlinechain(node);
  return all;
}

// The four numbers of the turning part of a transform: unturned, half turn and the two quarter
// turns. None of them mirrors. The order matters, because orientationcount allows a leading part
// of the table.
const float kOrientations[4][4] = {{1, 0, 0, 1}, {-1, 0, 0, -1}, {0, -1, 1, 0}, {0, 1, -1, 0}};

// Kind 1 tries the unturned position, 2 adds the half turn, and 3 or more tries all four. At 0 or
// below nothing can match.
int orientationcount(int kind) {
  if (kind <= 0) return 0;
  if (kind == 1) return 1;
  if (kind == 2) return 2;
  return 4;
}

// The text of the format with the number; false when it does not fit.
bool expand(const char* format, int number, char* out) {
  // snprintf returns the length the whole text would need, so a path that was cut short is refused
  // instead of being used in its cut form.
  const int n = std::snprintf(out, kBlkPathSize, format, number);
  return n > 0 && n < kBlkPathSize;
}

// A copy of the source section carried by the transform, its items turned
// to run counter-clockwise when asked; none without a source.
zitemtree* makecopy(zdoc_tag* doc, const char* sourcepath, const ztransform_tag* t, bool keepdirection,
                    int16_t* code) {
  zitemtree* source = FindSectionByPath(doc, sourcepath);
  if (source == nullptr) return nullptr;
  *code = source->header != nullptr ? source->header->classcode : 0;
  // The transform is applied while duplicating, so the source stays untouched. Its class code goes
  // back separately, for hang to set.
  zitemtree* copy = duplicatetree(source, t);
  if (copy == nullptr || !keepdirection) return copy;
  zitem* lines = sectionlinechain(copy);
  // A negative area means that the chain runs clockwise. The chain is reversed, the copy emptied,
  // and the lines entered again one by one under new numbers.
  if (lines != nullptr && calcchainarea(lines) < 0) {
    reverseitemlist(&lines);
    freetreenode(copy);
    int number = kFirstItemNumber;
    while (lines != nullptr) {
      zitem* item = lines;
      lines = lines->next;
      item->next = nullptr;
      if (number > kMaxItemNumber) {
        idelitemlist_impl(&item);
        continue;
      }
      static_cast<zitemhdr*>(item)->itemnum = static_cast<uint16_t>(number);
      // Numbers rise by 100 to leave room between the items. Once another 100 would pass the limit
      // they rise by 1, so a long outline can still use the numbers that remain.
      number += number + 100 <= kMaxItemNumber ? 100 : 1;
      additemnode(doc, item, copy, nullptr);
    }
  }
  idelitemlist_impl(&lines);
  return copy;
}

// Hangs the copy below the parent at its next number under the name.
bool hang(zitemtree* copy, zitemtree* parent, const char* name, int16_t code) {
  // On false the copy has not been hung and still belongs to the caller, who frees it.
  const int number = lastitemnum(parent) + 1;
  if (number > kMaxItemNumber) return false;
  addsectionnode(copy, name, number, parent);
  copy->header->classcode = code;
  copy->header->parentnode = parent;
  updateancestors(copy);
  return true;
}

}  // namespace

// The list is left null, so freeing it a second time does nothing. The entries come from calloc,
// hence free.
void FreeCongList(zblkconginst** list) {
  if (list == nullptr) return;
  while (*list != nullptr) {
    zblkconginst* next = (*list)->next;
    std::free(*list);
    *list = next;
  }
}

// Returns 1 whenever the search could be made, even if it found nothing; -1 means a missing
// argument, parent or template. The list belongs to the caller and is released with FreeCongList.
int FindCongruentSisters(zdoc_tag* doc, int kind, char* parentPath, char* templateName, zblkconginst** list) {
  if (list != nullptr) *list = nullptr;
  if (doc == nullptr || list == nullptr || templateName == nullptr) return -1;
  currentpair pair(doc, nullptr);
  zitemtree* parent = FindSectionByPath(doc, parentPath);
  if (parent == nullptr) return -1;
  zitemtree* tmpl = childnamed(parent, templateName);
  if (tmpl == nullptr) return -1;
  zitem* t = copyitems(tmpl);
  const int orientations = orientationcount(kind);
  if (orientations == 0 || t == nullptr) {
    idelitemlist_impl(&t);
    return 1;
  }
  zsize_tag text;
  itemlistextent(t, &text);
  const size_t tlen = std::strlen(templateName);
  zblkconginst* tail = nullptr;
  int n = 0;
  int next = 0;
  while (nextitemnumafter(parent, n, &next), next > 0 && next <= kMaxItemNumber) {
    n = next;
    zitemtree* node = nullptr;
    finditembynum(parent, n, &node);
    if (!issection(node)) continue;
    char name[11];
    headername(node->header, name);
    if (std::strncmp(name, templateName, tlen) == 0) continue;
    // The instance number is what follows the first character of the name: "N12" gives 12, while
    // "EDGE" gives 0 and is passed over.
    const int number = name[0] != '\0' ? std::atoi(name + 1) : 0;
    if (number <= 0) continue;
    zitem* s = copyitems(node);
    if (s == nullptr) continue;
    zsize_tag sext;
    itemlistextent(s, &sext);
    // The first orientation that matches is taken and ends the search, so a symmetrical part that
    // fits in several positions is listed once.
    for (int o = 0; o < orientations; ++o) {
      ztransform_tag tr{0, 0, kOrientations[o][0], kOrientations[o][1], kOrientations[o][2], kOrientations[o][3]};
      zsize_tag turned;
      itransextent_impl(&tr, &text, &turned);
      // The shift brings the lower left corners of both extents together. It is taken from the
      // turned template, since turning moves its corner: a turned xmin of 5 and an instance xmin
      // of 120 give 115. Only then are the lines compared.
      tr.tx = sext.xmin - turned.xmin;
      tr.ty = sext.ymin - turned.ymin;
      if (!listsmatchdefault(t, &tr, s)) continue;
      auto* e = static_cast<zblkconginst*>(std::calloc(1, sizeof(zblkconginst)));
      if (e == nullptr) break;
      e->number = number;
      e->transform = tr;
      // Adding at the end keeps the instances in the order in which the parent's entries were
      // walked.
      if (tail == nullptr) *list = e; else tail->next = e;
      tail = e;
      break;
    }
    idelitemlist_impl(&s);
  }
  idelitemlist_impl(&t);
  clearmsg();
  return 1;
}

// Returns 1 when at least one copy was made, -1 when none was, and 0 when the target format cannot
// be split into parent and name. An instance that fails is skipped and the others go on.
int CopyToOnCongList(zdoc_tag* doc, zview_tag* view, zplothints* hints, char* sourcePath, char* targetFormat,
                     zblkconginst** list, int replace, int keepDirection) {
  currentpair pair(doc, view);
  char parentformat[kBlkPathSize], lastformat[kBlkPathSize];
  if (!SplitSectionPath(targetFormat, parentformat, lastformat)) return 0;
  if (doc == nullptr || view == nullptr || list == nullptr) return -1;
  int made = 0;
  for (zblkconginst* e = *list; e != nullptr; e = e->next) {
    char target[kBlkPathSize], parentpath[kBlkPathSize], name[kBlkPathSize];
    // The same instance number goes into the whole path, the parent's path and the name, so the
    // three belong together.
    if (!expand(targetFormat, e->number, target) || !expand(parentformat, e->number, parentpath) ||
        !expand(lastformat, e->number, name) || std::strlen(name) > static_cast<size_t>(kBlkMaxMadeName))
      continue;
    zitemtree* existing = FindSectionByPath(doc, target);
    if (existing != nullptr && replace == 0) continue;
    zitemtree* parent = FindSectionByPath(doc, parentpath);
    if (parent == nullptr) continue;
    // The copy is made before an existing target goes, so that an instance
    // whose copy cannot be made keeps the part it has.
    int16_t code = 0;
    zitemtree* copy = makecopy(doc, sourcePath, &e->transform, keepDirection != 0, &code);
    if (copy == nullptr) continue;
    if (existing != nullptr) {
      // The old part is recorded while it is still in place. It also goes before hang asks for the
      // parent's next number.
      RecordOldSecForUndo(doc, view, hints, existing);
      unlinktreenode(existing);
      ideletetree_impl(&existing);
    }
    if (!hang(copy, parent, name, code)) {
      ideletetree_impl(&copy);
      continue;
    }
    RecordNewSecForUndo(doc, view, hints, copy);
    ++made;
  }
  clearmsg();
  return made > 0 ? 1 : -1;
}

// Here the instance number chooses the parent, which is created if need be, and the name comes
// from the parent's own next number. Existing parts are therefore added to, not replaced.
int CopyToOnCongList2Tmpl(zdoc_tag* doc, zview_tag* view, zplothints* hints, char* sourcePath, char* parentFormat,
                          char* nameFormat, zblkconginst** list) {
  currentpair pair(doc, view);
  if (doc == nullptr || view == nullptr || list == nullptr || parentFormat == nullptr || nameFormat == nullptr)
    return -1;
  int made = 0;
  for (zblkconginst* e = *list; e != nullptr; e = e->next) {
    char parentpath[kBlkPathSize];
    int created = 0;
    // A parent that cannot be named or made ends the whole run, while a failed name or copy costs
    // just that instance.
    if (!expand(parentFormat, e->number, parentpath)) break;
    zitemtree* parent = GetOrCreateSection(doc, parentpath, 0, &created);
    if (parent == nullptr) break;
    char name[kBlkPathSize];
    const int number = lastitemnum(parent) + 1;
    if (!expand(nameFormat, number, name) || std::strlen(name) > static_cast<size_t>(kBlkMaxMadeName)) continue;
    int16_t code = 0;
    // The copy keeps the running direction that the transform gives it; it is not turned
    // counter-clockwise here.
    zitemtree* copy = makecopy(doc, sourcePath, &e->transform, false, &code);
    if (copy == nullptr) continue;
    if (!hang(copy, parent, name, code)) {
      ideletetree_impl(&copy);
      continue;
    }
    RecordNewSecForUndo(doc, view, hints, copy);
    ++made;
  }
  clearmsg();
  return made > 0 ? 1 : -1;
}

/*
 * Stores the size settings of a design as variables and document fields, scales dimension sizes to
 * the design, deletes sections left by a rebuild and writes out item references from the undo
 * record. The three size verbs share setsizevar, and cmddsize goes on to derive the dimension
 * fields through icalcmsize_impl. Sections are reached by name through topsection, which never
 * returns the root. The helper functions clear the message code when they finish, whereas the
 * verbs leave theirs standing.
 */
#include "core/func/sizecmds.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/func/handlers.h"
#include "core/func/markersize.h"
#include "core/lang/keygetters.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"

namespace {

// The command's number, saved for undo and stored in the variable.
bool setsizevar(zdoc_tag* doc, const char* name, float* value) {
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return false;
  }
  *value = cmdvalue(keyslot(kFreeValuesKey).firstvalue);
  if (keyslot(kFreeValuesKey).valuecount < 1) {
    setmsg("UIDMIS");
    return false;
  }
  // The undo record must be made before the write, while the variable still has its old value. The
  // codes are then cleared so that msgok below judges the write alone.
  if (doc->undo.undoon != 0) saveundovarbytext(doc, name, static_cast<int>(std::strlen(name)));
  clearmsg();
  return setrealvarbyname(doc, name, *value) != 0 && msgok();
}

// The section of that name below the design's top section.
zitemtree* topsection(zdoc_tag* doc, const char* name) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zenviron top;
  initenviron(doc, doc->rootsection, &top);
  zenviron found;
  char code[6];
  std::memset(code, ' ', sizeof code);
  lookupsection(static_cast<int>(std::strlen(name)), name, &top, &found, code);
  clearmsg();
  // The root itself counts as not found, so a deletion by name can't remove the whole tree.
  if (code[0] != ' ' || found.node == nullptr || found.node == doc->rootsection) return nullptr;
  return found.node;
}

bool deletetopsection(zdoc_tag* doc, const char* name) {
  zitemtree* node = topsection(doc, name);
  if (node == nullptr) return false;
  // The node is taken out of the tree before it is freed, so no link to it remains.
  unlinktreenode(node);
  ideletetree_impl(&node);
  clearmsg();
  return true;
}

std::string sectionname(const zitemtree* node) {
  if (node == nullptr || node->header == nullptr) return std::string();
  // The name is a fixed field padded with blanks or NULs and need not end in a NUL, so it is built
  // by size and then trimmed.
  std::string name(node->header->name, sizeof node->header->name);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  return name;
}

}  // namespace

void cmdasize(zdoc_tag* doc) {
  float value = 0.0f;
  setsizevar(doc, "ASIZE", &value);
}

void cmdtsize(zdoc_tag* doc) {
  float value = 0.0f;
  setsizevar(doc, "TSIZE", &value);
}

void cmddsize(zdoc_tag* doc) {
  float value = 0.0f;
  if (!setsizevar(doc, "DSIZE", &value)) return;
  const float d = value * doc->unitscale;
  doc->dimsize = d;
  doc->dimsizescaled = d;
  // r turns a given length into a scaled one, and e turns a scaled one back. Both stay 1 without
  // relative sizes. With scale 1, design size 500 and DSIZE 3, the scaled size is 1000 x 3 / 500 =
  // 6, so r = 2 and e = 1000 / 500 = 2.
  float r = 1.0f;
  float e = 1.0f;
  if (doc->reldimsize != 0) {
    float scaled = 0.0f;
    // A size of 0 makes this return 0, which also keeps the division by d from being reached.
    if (icalcmsize_impl(doc, d, &scaled) != 0) {
      doc->dimsizescaled = scaled;
      r = scaled / d;
    }
    const float design = markersize(doc) * doc->unitscale;
    clearmsg();
    if (design > 0.0f) e = 1000.0f / design;
  }
  const struct {
    int key;
    float* given;
    float* scaled;
  } keys[] = {{KEY_EXTGAP, &doc->extgap, &doc->extgapscaled},
              {KEY_EXTLEN, &doc->extlen, &doc->extlenscaled},
              {KEY_SWIDTH, &doc->swidth, &doc->swidthscaled}};
  for (const auto& k : keys) {
    // Without its keyword the scaled length stays as it was and the given one is worked back from
    // it. A keyword that can't be read ends the command, with the lengths before it already
    // stored.
    if (!haskey(k.key)) {
      *k.given = *k.scaled / e;
      continue;
    }
    float length = 0.0f;
    getkeylength(k.key, getdocunitscale(), &length);
    if (!msgok()) return;
    *k.given = length;
    *k.scaled = length * r;
  }
}

int icalcmsize_impl(zdoc_tag* doc, float size, float* scaled) {
  *scaled = 0.0f;
  if (doc == nullptr) return 0;
  const float design = markersize(doc);
  clearmsg();
  if (!(design != 0.0f)) return 0;
  const float s = 1000.0f * (size / doc->unitscale) / design;
  // Written as a negation so that a result that is not a number is refused as well.
  if (!(s > 0.0f)) return 0;
  *scaled = s;
  return 1;
}

void idelrebuildsecs_impl(zdoc_tag* doc) {
  deletetopsection(doc, "REBUILD");
  deletetopsection(doc, "PASTE");
  clearmsg();
}

int idelpastesec_impl(zdoc_tag* doc, int item) {
  if (item <= 0) {
    const bool deleted = deletetopsection(doc, "PASTE");
    clearmsg();
    return deleted ? 1 : 0;
  }
  zitemtree* paste = topsection(doc, "PASTE");
  zitemtree* node = nullptr;
  // Looked up first, so that the return value tells whether there was such an item to delete.
  if (paste != nullptr) finditembynum(paste, item, &node);
  if (node == nullptr) {
    clearmsg();
    return 0;
  }
  deleteitembynum(paste, item);
  clearmsg();
  return 1;
}

int igetlastitemrefs_impl(zdoc_tag* doc, char* text) {
  text[0] = '\0';
  if (doc == nullptr || doc->undo.undolist == nullptr) return 0;
  std::string out;
  int count = 0;
  // The groups are the command records of the newest step (variable records
  // are skipped); their entries are the ranges each command made.
  for (const zundocmd* rec = doc->undo.undolist->commands; rec != nullptr; rec = rec->next) {
    if (rec->kind != 0) continue;
    for (const zundosnap* s = rec->after; s != nullptr; s = s->next) {
      char path[256];
      const int n = s->path != nullptr ? copylongtext(s->path, path, 255) : 0;
      if (n <= 0) continue;
      path[n] = '\0';
      zitemtree* node = nullptr;
      // The path ":" keeps a null node, whose name is empty, so its entries fail the test for U
      // below.
      if (std::strcmp(path, ":") != 0) {
        node = topsection(doc, path);
        if (node == nullptr) continue;
      }
      const int first = s->first;
      const int last = s->last;
      char entry[300];
      if (std::strcmp(path, ":L1") == 0) {
        // Ranges are recorded in hundredths of an item: 100 to 300 is written as (:L1,1..3).
        std::snprintf(entry, sizeof entry, "(%s,%d..%d)", path, first / 100, last / 100);
      } else {
        const bool whole = last % 100 == 0;
        // Outside :L1 only a single whole item in a section whose name starts with U is listed; 0
        // to 100 counts as item 1.
        const bool single = first == last || (first == 0 && last == 100);
        if (!whole || !single || sectionname(node).compare(0, 1, "U") != 0) continue;
        std::snprintf(entry, sizeof entry, "(%s,%d)", path, last / 100);
      }
      // The separating blank is counted in, and the test with >= keeps the last byte free for the
      // NUL.
      const size_t extra = std::strlen(entry) + (out.empty() ? 0 : 1);
      if (out.size() + extra >= static_cast<size_t>(kLastItemRefsSize)) break;
      if (!out.empty()) out += ' ';
      out += entry;
      ++count;
    }
  }
  std::memcpy(text, out.c_str(), out.size() + 1);
  clearmsg();
  return count;
}

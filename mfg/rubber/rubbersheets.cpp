// The rubber sheet layouts a nesting run leaves below RLAYOUT ("S<k>RT<t>",
// and "S<k>OT<t>" once type t is gone) with their values RUBS.S<k>: cleared
// before a run, dropped with their types, and renumbered after a run from
// the top of the drawing down, each sheet's values moving along with it.
// Nothing here records undo: the nesting run that calls it owns the step.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/sectiontree.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubbertree.h"
#include "core/mfg/rubbervars.h"

namespace {

using rubbervars::name;

// The values that travel with a sheet when its number changes. A member missing from this list is
// not carried to the new number.
const char* const kSheetMembers[] = {"DXFULL", "DYFULL", "DX", "DY", "WASTE", "SCRPDX", "SCRPDY", "RT", "NSHEET"};

// A sheet count far beyond any nesting: a larger "RUBS.SMAX" is no count
// and moves nothing rather than walking millions of empty records.
constexpr int kMaxSheets = 9999;

enum class sheetkind { none, rubber, obsolete };

// The numbers read from a layout's name, both 1-based there. Test kind before using them: a name
// such as "S3X" gives kind none and still leaves sheet at 3.
struct sheetname {
  sheetkind kind = sheetkind::none;
  int sheet = 0;
  int type = 0;
};

sheetname readname(const zitemtree* node) {
  sheetname out;
  if (node == nullptr || node->header == nullptr || node->kind == TREE_INCLUDE || node->header->name[0] != 'S')
    return out;
  const std::string s = rubbertree::nameof(node);
  int k = 0, t = 0;
  // "S3RT2" gives rubber, sheet 3, type 2; "S3OT2" fails here after the 3 and matches the second
  // pattern.
  if (std::sscanf(s.c_str(), "S%dRT%d", &k, &t) == 2) out.kind = sheetkind::rubber;
  else if (std::sscanf(s.c_str(), "S%dOT%d", &k, &t) == 2) out.kind = sheetkind::obsolete;
  out.sheet = k;
  out.type = t;
  return out;
}

zitemtree* rlayout(zdoc_tag* doc) {
  return doc != nullptr && doc->rootsection != nullptr ? rubbertree::child(doc->rootsection, "RLAYOUT") : nullptr;
}

// The item numbers of the section children of RLAYOUT, in order: nodes move
// as siblings are unlinked, so each is looked up afresh by number.
std::vector<int> childnumbers(zitemtree* layout) {
  std::vector<int> out;
  foreachsectionentry(layout, [&](zitemtree* n) {
    if (n->header != nullptr && n->kind != TREE_INCLUDE) out.push_back(n->firstnum);
  });
  return out;
}

// The node is looked up by its item number at the moment of deletion and unlinked before it is
// freed, so the tree keeps no link to it. A number that finds nothing is ignored.
void deletechild(zitemtree* layout, int number) {
  zitemtree* n = rubbertree::childat(layout, number);
  if (n == nullptr) return;
  unlinktreenode(n);
  ideletetree_impl(&n);
}

// Deletes every sheet layout the test picks by its name.
template <typename F>
void deletesheets(zdoc_tag* doc, F&& pick) {
  zitemtree* layout = rlayout(doc);
  if (layout == nullptr) return;
  for (int number : childnumbers(layout)) {
    const sheetname s = readname(rubbertree::childat(layout, number));
    if (s.kind != sheetkind::none && pick(s)) deletechild(layout, number);
  }
}

// Names are ten characters, padded with blanks and without a terminating zero: "S12RT3" is
// followed by four blanks. snprintf returns the full length even when it has to cut the text, so
// the test on n also catches that case.
void setname(zitemtree* node, const char* format, int sheet, int type) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, format, sheet, type);
  if (n <= 0 || n > 10) return;  // no room in the name: it stays
  std::memset(node->header->name, ' ', 10);
  std::memcpy(node->header->name, text, static_cast<size_t>(n));
}

void setsheetname(zitemtree* node, int sheet, int type) { setname(node, "S%dRT%d", sheet, type); }
void setothersheetname(zitemtree* node, int sheet, int type) { setname(node, "S%dOT%d", sheet, type); }

int sheetmax(zdoc_tag* doc) { return rubbervars::count(rubbervars::real(doc, "RUBS.SMAX"), kMaxSheets); }

// Defines the parent record before the numbered one inside it, then clears any message the two
// calls leave behind.
void defrecord(zdoc_tag* doc, const char* record) {
  definevarbyname(doc, "RUBS.");
  definevarbyname(doc, record);
  clearmsg();
}

// Empties the listed values of the S records into T records of the same number. Renumbering can
// then write any S record without overwriting one still to be read, as when sheets 1 and 2 trade
// places.
void movesheetvarstotemp(zdoc_tag* doc) {
  const int s = sheetmax(doc);
  for (int n = 1; n <= s; ++n) {
    defrecord(doc, name("RUBS.T%d.", n));
    for (const char* m : kSheetMembers) {
      const name from("RUBS.S%d.%s", n, m);
      if (!rubbervars::exists(doc, from)) continue;
      const float v = rubbervars::real(doc, from);
      deletevarbyname(doc, from);
      rubbervars::putreal(doc, name("RUBS.T%d.%s", n, m), v);
    }
  }
}

// Copies temporary record a to sheet b and leaves a in place, so two layouts with the same sheet
// number, such as S3RT1 and S3RT2, both receive its values. The target record is defined at the
// first value found; a sheet without values gets none.
void copysheetvars(zdoc_tag* doc, int a, int b) {
  bool defined = false;
  for (const char* m : kSheetMembers) {
    const name from("RUBS.T%d.%s", a, m);
    if (!rubbervars::exists(doc, from)) continue;
    if (!defined) defrecord(doc, name("RUBS.S%d.", b));
    defined = true;
    const float v = rubbervars::real(doc, from);
    const name to("RUBS.S%d.%s", b, m);
    deletevarbyname(doc, to);
    clearmsg();
    rubbervars::putreal(doc, to, v);
  }
}

void deletetemprecords(zdoc_tag* doc) {
  const int s = sheetmax(doc);
  for (int n = 1; n <= s; ++n) {
    const name record("RUBS.T%d.", n);
    if (rubbervars::exists(doc, record)) deletevarbyname(doc, record);
    clearmsg();
  }
}

// A layout is kept when it has at least two children with a header, one or more of them named
// SHEET..., and each of those directly holds three or more leaves. One SHEET with two leaves
// rejects the whole layout, whatever the others hold.
bool validsheet(zitemtree* node) {
  int children = 0, sheets = 0;
  bool thin = false;
  foreachsectionentry(node, [&](zitemtree* c) {
    if (c->header == nullptr) return;
    ++children;
    if (std::memcmp(c->header->name, "SHEET", 5) != 0) return;
    ++sheets;
    int items = 0;
    foreachsectionentry(c, [&](zitemtree* i) {
      if (i->kind == TREE_LEAF) ++items;
    });
    if (items < 3) thin = true;
  });
  return sheets > 0 && !thin && children >= 2;
}

void renumberrubbersheets(zdoc_tag* doc) {
  zitemtree* layout = rlayout(doc);
  if (layout == nullptr) return;
  movesheetvarstotemp(doc);
  std::vector<int> rubber;  // item numbers of the S<k>RT<t> layouts in order
  int i = 0;
  for (int number : childnumbers(layout)) {
    zitemtree* n = rubbertree::childat(layout, number);
    const sheetname s = readname(n);
    if (s.kind != sheetkind::rubber) continue;
    ++i;
    copysheetvars(doc, s.sheet, i);
    setsheetname(n, i, s.type);
    rubber.push_back(number);
  }
  // Obsolete layouts are numbered on from the last rubber one, so they cannot take a number the
  // rubber layouts use.
  for (int number : childnumbers(layout)) {
    zitemtree* n = rubbertree::childat(layout, number);
    const sheetname s = readname(n);
    if (s.kind == sheetkind::obsolete) setothersheetname(n, ++i, s.type);
  }
  const int c = static_cast<int>(rubber.size());
  // The values now sit under the numbers of the first pass, so after this move the layout at
  // rubber[k] has its values in T record k + 1. The last loop relies on that.
  movesheetvarstotemp(doc);
  std::vector<float> key(static_cast<size_t>(c));
  std::vector<int> order(static_cast<size_t>(c));
  for (int k = 0; k < c; ++k) {
    key[static_cast<size_t>(k)] = rubbertree::childat(layout, rubber[static_cast<size_t>(k)])->extent.ymin;
    order[static_cast<size_t>(k)] = k;
  }
  // Sorts by lower edge, highest first. Layouts with equal edges may end up in either order.
  for (int p = 0; p < c; ++p)
    for (int q = p + 1; q < c; ++q)
      if (key[static_cast<size_t>(order[static_cast<size_t>(q)])] > key[static_cast<size_t>(order[static_cast<size_t>(p)])])
        std::swap(order[static_cast<size_t>(p)], order[static_cast<size_t>(q)]);
  for (int r = 0; r < c; ++r) {
    zitemtree* n = rubbertree::childat(layout, rubber[static_cast<size_t>(order[static_cast<size_t>(r)])]);
    setsheetname(n, r + 1, readname(n).type);
  }
  // With lower edges 100 and 400, order becomes {1, 0}: the second layout was renamed sheet 1
  // above and takes its values from T2 here, the first becomes sheet 2 from T1.
  for (int r = 0; r < c; ++r) copysheetvars(doc, order[static_cast<size_t>(r)] + 1, r + 1);
  deletetemprecords(doc);
}

}  // namespace

// Deletion comes before renumbering so the remaining sheets are numbered without gaps. A child
// whose name merely starts with S must pass validsheet too, even when it does not read as
// S<k>RT<t>.
void cleanUpRubberSheets(zdoc_tag* doc) {
  zitemtree* layout = rlayout(doc);
  if (layout == nullptr) return;
  for (int number : childnumbers(layout)) {
    zitemtree* n = rubbertree::childat(layout, number);
    if (n == nullptr || n->header->name[0] != 'S') continue;
    if (readname(n).kind == sheetkind::obsolete || !validsheet(n)) deletechild(layout, number);
  }
  renumberrubbersheets(doc);
}

// Obsolete layouts stay, but the values of all sheets up to RUBS.SMAX go.
void deleteAllRubberSheets(zdoc_tag* doc) {
  if (rlayout(doc) == nullptr) return;
  deletesheets(doc, [](const sheetname& s) { return s.kind == sheetkind::rubber && s.type > 0; });
  deleteRubberSheetVars(doc);
}

void deleteObsoleteRubberSheets(zdoc_tag* doc) {
  deletesheets(doc, [](const sheetname& s) { return s.kind == sheetkind::obsolete; });
}

// The index is 0-based and the names are 1-based: index 2 deletes the S<k>RT3 layouts. Obsolete
// layouts go whatever the index, and the RUBS values are left alone.
void deleteRubberSheets(zdoc_tag* doc, int typeindex) {
  deletesheets(doc, [typeindex](const sheetname& s) {
    return s.kind == sheetkind::obsolete || (s.kind == sheetkind::rubber && s.type == typeindex + 1);
  });
}

// flags[0] stands for type 1. Types outside 1 to count are kept, and with null flags just the
// obsolete layouts go.
void deleteRubberSheetTypes(zdoc_tag* doc, int count, const bool* flags) {
  deletesheets(doc, [count, flags](const sheetname& s) {
    if (s.kind == sheetkind::obsolete) return true;
    return flags != nullptr && s.type >= 1 && s.type <= count && flags[s.type - 1];
  });
}

void deleteRubberSheetVars(zdoc_tag* doc) {
  if (rlayout(doc) == nullptr) return;
  // Read before RUBS.SMAX is deleted, since it bounds the loop below.
  const int s = sheetmax(doc);
  if (rubbervars::exists(doc, "RUBS.SMAX")) deletevarbyname(doc, "RUBS.SMAX");
  clearmsg();
  for (int n = 1; n <= s; ++n) {
    const name record("RUBS.S%d.", n);
    if (rubbervars::exists(doc, record)) deletevarbyname(doc, record);
    clearmsg();
  }
}

// oldindexes[k] is the former 0-based index of the type now at k. With {2, 0}, RT3 becomes RT1,
// RT1 becomes RT2, and RT2, found nowhere, becomes OT2. Each layout is renamed once from its own
// old name, so exchanged types do not run into each other; null oldindexes makes all rubber
// layouts obsolete.
void renameOldRubberLayoutSections(zdoc_tag* doc, int count, const int* oldindexes) {
  zitemtree* layout = rlayout(doc);
  if (layout == nullptr) return;
  for (int number : childnumbers(layout)) {
    zitemtree* n = rubbertree::childat(layout, number);
    const sheetname s = readname(n);
    if (s.kind != sheetkind::rubber) continue;
    int j = 0;
    for (int k = 0; oldindexes != nullptr && k < count; ++k)
      if (oldindexes[k] + 1 == s.type) j = k + 1;
    if (j > 0) setsheetname(n, s.sheet, j);
    else setothersheetname(n, s.sheet, s.type);
  }
}

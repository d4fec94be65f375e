// The information filter: what the user chose not to hand on is removed
// from a design or a manufacturing layout in place.
#include "core/mfg/infofilter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/func/stdmenus.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "core/mfg/mfgoutput.h"
#include "core/mfg/oldruletypes.h"
#include "core/mfg/outputupkeep.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

constexpr int kLayoutMode = 3;
constexpr int kDesignMode = 1;
constexpr int kRebuildClass = 11;

bool islayoutdoc(const zdoc_tag* doc) { return doc != nullptr && doc->docmode == kLayoutMode; }

// The embedded documents of the layout (not the layout itself).
std::vector<zdoc_tag*> embeddeddocs(zdoc_tag* layout) {
  // The list is a snapshot, so callers may delete the documents while they walk it, as clearoneups
  // does.
  std::vector<zdoc_tag*> out;
  // A layout without a chain top counts as the head itself. The walk starts after the head, so the
  // head is not in the list.
  zdoc_tag* top = layout->docchaintop != nullptr ? layout->docchaintop : layout;
  for (zdoc_tag* d = top->docchainnext; d != nullptr; d = d->docchainnext)
    if (d != layout) out.push_back(d);
  return out;
}

// The message is cleared whether or not the name existed; one left standing would make
// deleteoverlaysbyclass give up.
void dropgroup(zdoc_tag* doc, const char* name) {
  deletevarbyname(doc, name);
  clearmsg();
}

// The record filtering of one document, current meanwhile.
void filterrecords(zdoc_tag* doc, const uint8_t* f) {
  // removesectionatpath takes no document and works on the current one, hence the switch here and
  // the restore at the end.
  zdoc_tag* saved = getcurdoc();
  setcurdoc(doc);
  if (f[0] == 0 && doc->undo.undolist != nullptr) clearrebuildinfo(doc);
  if (f[1] == 0) clearstandardanswers(doc);
  // Pairs a byte of the filter record with the variable group it governs; a zero byte means the
  // group is removed.
  static const struct {
    int byte;
    const char* group;
  } kRecords[] = {{4, "DBREC.CUST."}, {2, "DBREC.DSGNR."}, {3, "DBREC.SLSPN."}, {5, "DBREC.OWNER."},
                  {7, "DBREC.USRFD."}};
  for (const auto& r : kRecords)
    if (f[r.byte] == 0) dropgroup(doc, r.group);
  setcurdoc(saved);
}

}  // namespace

// On a layout the overlay step does nothing, since deleteoverlaysbyclass returns at once for
// layouts.
void clearrebuildinfo(zdoc_tag* doc) {
  if (doc == nullptr) return;
  zdoc_tag* saved = getcurdoc();
  setcurdoc(doc);
  removesectionatpath("REBUILD");
  removesectionatpath("PASTE");
  clearundoredo(doc);
  dropgroup(doc, "CFN.");
  deleteoverlaysbyclass(doc, nullptr, kRebuildClass);
  setcurdoc(saved);
}

// The menu entries hold the names of other variables, and those hold the answers. They are deleted
// through the entries first, so the STDV. group has to go last.
void clearstandardanswers(zdoc_tag* doc) {
  if (doc == nullptr) return;
  const int menus = getroundvarbyname(doc, "STDV.NMEN", 0);
  clearmsg();
  std::vector<char> text(kVarTextSize + 1);
  char name[64];
  for (int m = 1; m <= menus; ++m) {
    const bool radio = getvqmenukind(doc, m) == kStdMenuRadio;
    clearmsg();
    std::snprintf(name, sizeof name, radio ? "STDV.M%d.NRST" : "STDV.M%d.NVAR", m);
    const int entries = getroundvarbyname(doc, name, 0);
    clearmsg();
    for (int k = 1; k <= entries; ++k) {
      // For the second entry of menu 3 this gives "STDV.M3.RAD2.CURR$" for a radio menu, otherwise
      // "STDV.M3.V2.VAR$". The text stored there is the name of the variable to delete.
      std::snprintf(name, sizeof name, radio ? "STDV.M%d.RAD%d.CURR$" : "STDV.M%d.V%d.VAR$", m, k);
      if (varexists(doc, name) && gettextvarbyname(doc, name, text.data()) == 1 && text[0] != '\0')
        deletevarbyname(doc, text.data());
      clearmsg();
    }
  }
  dropgroup(doc, "STDV.");
}

// Thirty settings (three prefixes by ten suffixes, such as DIE.YD) outlive the removal: they are
// read first, the groups are dropped and defined anew, then the values are written back.
void clearlayouttooling(zdoc_tag* doc) {
  static const char* kPrefixes[] = {"DIE.", "FSTR.WOOD.", "MSTRP."};
  static const char* kSuffixes[] = {"YD", "XD", "X1", "X2", "Y2", "SUGG", "POSTYP", "LASER", "XOFF", "YOFF"};
  float kept[3][10] = {};
  char name[64];
  for (int p = 0; p < 3; ++p)
    for (int s = 0; s < 10; ++s) {
      std::snprintf(name, sizeof name, "%s%s", kPrefixes[p], kSuffixes[s]);
      // A setting that can't be read is kept as 0, so it exists with the value 0 afterwards even
      // if it was missing before.
      if (getrealvarbyname(doc, name, &kept[p][s]) == 0) kept[p][s] = 0.0f;
      clearmsg();
    }
  for (const char* g : {"DIE.", "FSTR.", "MSTRP.", "MSTR.", "STRIP.", "OTHER.", "DPRS.", "PPRS.", "BNAM.", "PSET."})
    dropgroup(doc, g);
  for (const char* g : {"FSTR.", "DIE.", "FSTR.WOOD.", "MSTRP."}) {
    definevarbyname(doc, g);
    clearmsg();
  }
  for (int p = 0; p < 3; ++p)
    for (int s = 0; s < 10; ++s) {
      std::snprintf(name, sizeof name, "%s%s", kPrefixes[p], kSuffixes[s]);
      setrealvarbyname(doc, name, kept[p][s]);
      clearmsg();
    }
}

void clearoneups(zdoc_tag* doc) {
  zenviron env{};
  // Without the :L1 section nothing else is touched: the embedded documents and the LAY.FIL
  // records stay.
  if (igetsecenv_impl(doc, ":L1", &env) == 0 || env.node == nullptr) {
    clearmsg();
    return;
  }
  cleartreenode(env.node);
  updateancestors(env.node);
  for (zdoc_tag* d : embeddeddocs(doc)) deletedoc(d);
  // The count is read before it is zeroed because the loop below still needs it: with 2 it drops
  // LAY.FIL1. and LAY.FIL2.
  const int n = getroundvarbyname(doc, "LAY.N1UPS", 0);
  clearmsg();
  if (n > 0) setrealvarbyname(doc, "LAY.N1UPS", 0.0f);
  char name[32];
  for (int k = 1; k <= n; ++k) {
    std::snprintf(name, sizeof name, "LAY.FIL%d.", k);
    dropgroup(doc, name);
  }
  clearmsg();
}

// The document must be current, because the sections are removed by path alone. ZNOL gives the
// number of layers, with OLAY.SHT1.N as the fallback and 0 when neither can be read.
void deleteoneuplayers(zdoc_tag* doc) {
  float n = 0.0f;
  if (!varexists(doc, "ZNOL") || getrealvarbyname(doc, "ZNOL", &n) == 0) {
    clearmsg();
    if (getrealvarbyname(doc, "OLAY.SHT1.N", &n) == 0) n = 0.0f;
  }
  clearmsg();
  // Rounded, not truncated, so a stored 2.9999 still counts as 3 layers.
  const int count = static_cast<int>(std::lround(n));
  char path[32];
  for (int k = 1; k <= count; ++k) {
    std::snprintf(path, sizeof path, "L1O%d", k);
    removesectionatpath(path);
  }
}

// A negative c selects by flags, where class k is dropped when flags[k - 1] is 0; a positive c
// drops just that class and ignores flags; 0 drops nothing.
void deleteoverlaysbyclass(zdoc_tag* doc, const uint8_t* flags, int c) {
  if (doc == nullptr || islayoutdoc(doc)) return;
  if (!msgok()) {
    clearmsg();
    return;
  }
  float n = 0.0f;
  if (getrealvarbyname(doc, "ZNOL", &n) == 0) {
    clearmsg();
    return;
  }
  zdoc_tag* saved = getcurdoc();
  setcurdoc(doc);
  int position = 0;
  for (;;) {
    // The order is fetched afresh on each pass because a deletion changes it. After deleting
    // position 2 the same position is looked at again; position moves on only when an overlay
    // stays or its deletion fails, which also ends the loop.
    int32_t order[kOverlaySlots + 1] = {};
    const int count = igetoverlayorder_impl(doc, order);
    clearmsg();
    if (count <= 0 || position > count) break;
    const zitemtree* s = findoverlaysec(doc, order[position]);
    // An overlay without a section or header gets class 0, which neither way of selecting matches,
    // so it stays.
    const int klass = s != nullptr && s->header != nullptr ? s->header->classcode : 0;
    bool drop = false;
    if (c < 0) drop = flags != nullptr && klass >= 1 && klass <= 25 && flags[klass - 1] == 0;
    else if (c > 0) drop = klass == c;
    // The base overlay stays: it holds the design itself.
    if (drop && order[position] != 0 && ideleteoverlay_impl(doc, getcurview(), position) == 1) {
      clearmsg();
      continue;
    }
    clearmsg();
    ++position;
  }
  setcurdoc(saved);
}

void deletedesignoverlays(zdoc_tag* doc, const uint8_t* flags) {
  for (zdoc_tag* d : embeddeddocs(doc)) {
    if (islayoutdoc(d)) continue;
    deleteoverlaysbyclass(d, flags, -1);
  }
}

void deletelayoutlayers(zdoc_tag* doc, const uint8_t* flags) {
  // Made current for the removals by path, including those in deleteoneuplayers.
  zdoc_tag* saved = getcurdoc();
  setcurdoc(doc);
  if (flags[0] == 0) clearoneups(doc);
  if (flags[1] == 0) {
    removesectionatpath(":DIE");
    removesectionatpath(":STRIP");
  }
  if (flags[2] == 0) removesectionatpath(":FSTRIP");
  if (flags[3] == 0) removesectionatpath(":MSTRIP");
  if (flags[4] == 0) deleteoneuplayers(doc);
  if (flags[5] == 0)
    for (const char* p : {":BLANK", ":BLKFRAME", ":BLKLTOOL", ":BLKUTOOL", ":BLKPUSHER"}) removesectionatpath(p);
  if (flags[7] == 0)
    for (const char* p : {":RUBBER", ":RCOVER", ":RLAYOUT"}) removesectionatpath(p);
  if (flags[6] == 0) removesectionatpath(":RULEPATH");
  setcurdoc(saved);
}

// Answers 1 in every case, also for a null document or record. A zero byte in the record means
// remove. Bytes 12 to 36 are the overlay flags for classes 1 to 25, and bytes 37 to 44 the layout
// layer flags, so a layout needs a record of at least 45 bytes.
int idoinfofilter_impl(zdoc_tag* doc, void* record, int version) {
  if (doc == nullptr || record == nullptr) return 1;
  const uint8_t* f = static_cast<const uint8_t*>(record);
  const bool layout = islayoutdoc(doc);
  filterrecords(doc, f);
  // Embedded documents have their own records and are filtered one by one; the variables dropped
  // for byte 6 below go only from the document passed in.
  if (layout)
    for (zdoc_tag* d : embeddeddocs(doc)) filterrecords(d, f);
  if (f[6] == 0)
    for (const char* v : {"CCEN.", "LAYP.BRDC", "CSTARA", "WSHARA", "LAYP.DIE.CMM", "LAYP.DIE.CSQM", "LAYP.DIE.EXP$"})
      dropgroup(doc, v);
  if (f[10] == 0) {
    if (doc->docmode == kDesignMode) dropgroup(doc, "MFG.");
    else if (layout) clearlayouttooling(doc);
  }
  if (layout) {
    deletedesignoverlays(doc, f + 12);
  } else {
    dropgroup(doc, "STATE.OVSON$");
    deleteoverlaysbyclass(doc, f + 12, -1);
    // Classes 12 and 13 also follow the bytes of classes 8 and 11 (12 + 8 - 1 = 19, 12 + 11 - 1 =
    // 22), so either byte being zero removes them.
    if (f[19] == 0) deleteoverlaysbyclass(doc, nullptr, 12);
    if (f[22] == 0) deleteoverlaysbyclass(doc, nullptr, 13);
  }
  // Only versions 1 to 5 are converted. A design is finished after that, while a layout goes on to
  // have its layers removed.
  if (version > 0 && version <= 5) {
    iConvertToOldTypes_impl(version, doc);
    clearmsg();
    if (!layout) return 1;
    dropgroup(doc, "PSET.NAME$");
  }
  if (layout) deletelayoutlayers(doc, f + 37);
  clearmsg();
  return 1;
}

// Turning a layout over: the variables that describe positions across the
// sheet follow the mirror (margins and paired positions swap, offsets change
// sign, every design's reversal flag toggles), and the rubber elements run
// the other way round.
#include "core/mfg/layoutside.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/geom/itemends.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/layout.h"
#include "core/mfg/layoutmodel.h"
#include "core/mfg/looptrees.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"

namespace {

bool readreal(zdoc_tag* doc, const char* name, float* value) { return getrealvarbyname(doc, name, value) == 1; }

// Exchanges two reals when both can be read; true when they were.
bool swapreals(zdoc_tag* doc, const char* a, const char* b, float* olda = nullptr, float* oldb = nullptr) {
  // Both values are read before either is written, so when one of the pair is missing neither
  // changes. The old values go out only after a completed swap.
  float va = 0.0f, vb = 0.0f;
  if (!readreal(doc, a, &va) || !readreal(doc, b, &vb)) return false;
  setrealvarbyname(doc, a, vb);
  setrealvarbyname(doc, b, va);
  if (olda != nullptr) *olda = va;
  if (oldb != nullptr) *oldb = vb;
  return true;
}

// Works like swapreals for texts: both are read first, and a pair with one text missing stays as
// it was. The buffers leave room for the closing zero after kVarTextSize characters.
void swaptexts(zdoc_tag* doc, const char* a, const char* b) {
  char ta[kVarTextSize + 1], tb[kVarTextSize + 1];
  if (gettextvarbyname(doc, a, ta) != 1 || gettextvarbyname(doc, b, tb) != 1) return;
  settextvarbyname(doc, a, tb);
  settextvarbyname(doc, b, ta);
}

// A variable that cannot be read is passed over and is not created.
void negate(zdoc_tag* doc, const char* name) {
  float v = 0.0f;
  if (readreal(doc, name, &v)) setrealvarbyname(doc, name, -v);
}

// Swaps the pair and moves the offset by the old first minus the old second
// (so that it keeps its place measured from the other side).
void swapwithoffset(zdoc_tag* doc, const char* x1, const char* x2, const char* xoff) {
  // The sum of the first value and the offset stays the same. With X1 30, X2 50 and XOFF 5, the
  // pair becomes 50 and 30 and the offset 5 + 30 - 50 = -15, and 50 - 15 is again 35. The pair is
  // swapped even when the offset cannot be read.
  float a = 0.0f, b = 0.0f, off = 0.0f;
  if (swapreals(doc, x1, x2, &a, &b) && readreal(doc, xoff, &off)) setrealvarbyname(doc, xoff, off + a - b);
}

// Has to run before the first write to a family, since it is the old values that undo needs. The
// message is cleared so that saving leaves no code behind.
void saveforundo(zdoc_tag* doc, bool recordundo, const char* name) {
  if (!recordundo) return;
  saveundovarbytext(doc, name, static_cast<int>(std::strlen(name)));
  clearmsg();
}

// Whether the record exists, found by trying to define it: a record that
// was only made by the test goes again.
bool familyexists(zdoc_tag* doc, const char* name) {
  // Result 2 means the record was there already, 1 that this call made it. Any other result counts
  // as absent.
  const int r = definevarbyname(doc, name);
  clearmsg();
  if (r == 2) return true;
  if (r == 1) deletevarbyname(doc, name);
  clearmsg();
  return false;
}

// The sections among the direct entries of a section, in item order.
std::vector<zitemtree*> subsections(zitemtree* section) {
  // The sections are gathered into a list first, so a caller can rebuild them without disturbing a
  // walk that is still going on. Each one returned has a header, which callers read without
  // testing.
  std::vector<zitemtree*> out;
  forsectionentries(section, [&](zitemtree* n) {
    // Returning false ends the walk, so nothing numbered above 30000 is looked at.
    if (n->firstnum > 30000) return false;
    if (n->header != nullptr && n->header->placement == nullptr && n->kind != TREE_INCLUDE) out.push_back(n);
    return true;
  });
  return out;
}

bool firstentryissection(zitemtree* section) {
  bool issection = false;
  forsectionentries(section, [&](zitemtree* n) {
    issection = n->header != nullptr;
    // Stops at the first entry, whatever it is; an empty section gives false.
    return false;
  });
  return issection;
}

}  // namespace

void reverselayoutvars(zdoc_tag* doc, bool recordundo) {
  if (doc == nullptr) return;
  saveforundo(doc, recordundo, "LAY.");
  float count = 0.0f;
  char name[64];
  if (readreal(doc, "LAY.N1UPS", &count)) {
    // Counts are stored as reals, so they are rounded to the nearest whole number: 2.9999 gives 3
    // and not 2. The loop stops at 10000 even if the variable holds more.
    const int n = static_cast<int>(count + 0.5f);
    for (int i = 1; i <= n && i <= 10000; ++i) {
      std::snprintf(name, sizeof name, "LAY.FIL%d.FLIP", i);
      float flip = 0.0f;
      if (readreal(doc, name, &flip)) {
        // Toggles between 0 and 1 after rounding: 0 becomes 1, and 0.9999 counts as 1 and becomes
        // 0.
        setrealvarbyname(doc, name, 1.0f - static_cast<float>(static_cast<int>(flip + 0.5f)));
      } else {
        // A design without the flag counts as not reversed, so the flag is created and set to 1.
        definevarbyname(doc, name);
        setrealvarbyname(doc, name, 1.0f);
      }
      std::snprintf(name, sizeof name, "LAY.FIL%d.NEST.", i);
      deletevarbyname(doc, name);
      clearmsg();
    }
  }
  swapreals(doc, "LAY.SHT1.LEFT", "LAY.SHT1.RIGHT");
  if (readreal(doc, "LAY.NEST.NNESTS", &count)) {
    const int n = static_cast<int>(count + 0.5f);
    for (int j = 1; j <= n && j <= 10000; ++j) {
      std::snprintf(name, sizeof name, "LAY.NEST.N%d.XOFF", j);
      // The name buffer is filled afresh for each nest; a nest without an offset is skipped by
      // negate.
      negate(doc, name);
    }
  }
  saveforundo(doc, recordundo, "STRIP.");
  swapreals(doc, "STRIP.LEFT", "STRIP.RIGHT");
  // The test comes before the undo save because it may create the record for a moment and delete
  // it again. The families below follow the same order: test, save, change.
  if (familyexists(doc, "DIE.")) {
    saveforundo(doc, recordundo, "DIE.");
    negate(doc, "DIE.HO");
    swapwithoffset(doc, "DIE.X1", "DIE.X2", "DIE.XOFF");
  }
  // Here the test is for the one variable FS.HO and not for the family. Without it the FS.X1 and
  // FS.X2 pair is not swapped either; MS. below is handled in the same way.
  if (familyexists(doc, "FS.HO")) {
    saveforundo(doc, recordundo, "FS.");
    negate(doc, "FS.HO");
    swapreals(doc, "FS.X1", "FS.X2");
  }
  if (familyexists(doc, "MS.HO")) {
    saveforundo(doc, recordundo, "MS.");
    negate(doc, "MS.HO");
    swapreals(doc, "MS.X1", "MS.X2");
  }
  if (familyexists(doc, "MSTRP.")) {
    saveforundo(doc, recordundo, "MSTRP.");
    swapwithoffset(doc, "MSTRP.X1", "MSTRP.X2", "MSTRP.XOFF");
  }
  if (familyexists(doc, "FSTR.")) {
    saveforundo(doc, recordundo, "FSTR.");
    swaptexts(doc, "FSTR.WTYP.P1$", "FSTR.WTYP.P2$");
    swapwithoffset(doc, "FSTR.WOOD.X1", "FSTR.WOOD.X2", "FSTR.WOOD.XOFF");
  }
  // Reads of variables the layout does not have may have left a message, which must not look like
  // a failure to the caller.
  clearmsg();
}

void reversesection(zdoc_tag* doc, zitemtree* section) {
  if (section == nullptr) return;
  zitem* copies = nullptr;
  zitem* tail = nullptr;
  forsectionentries(section, [&](zitemtree* n) {
    // Only plain items directly in the section and numbered below 29900 are copied. The copies are
    // complete before the section is emptied, because the originals are not used after that.
    if (n->kind == TREE_LEAF && n->header == nullptr && n->item != nullptr && n->firstnum < 29900) {
      zitem* copy = icopyitem_impl(n->item);
      if (copy != nullptr) {
        copy->next = nullptr;
        appenditemtail(copy, &copies, &tail);
      }
    }
    return true;
  });
  // With nothing to reverse, the section is left exactly as it is.
  if (copies == nullptr) return;
  reverseitemlist(&copies);
  freetreenode(section);
  // The ancestors are brought up to date once for the emptied section and again after the reversed
  // items have been joined.
  updateancestors(section);
  zitemtree* tree = nullptr;
  treeadditems(doc, copies, 0, &tree);
  if (tree != nullptr) ijointree_impl(tree, section);
  updateancestors(section);
}

void reverserubberlayers(zdoc_tag* doc) {
  for (const char* layer : {":RUBBER", ":RCOVER"}) {
    // The elements sit two levels down, as sections within the layer's entries. A layer the layout
    // does not have is skipped.
    zitemtree* top = layoutlayer(doc, layer);
    if (top == nullptr) continue;
    for (zitemtree* entry : subsections(top)) {
      for (zitemtree* element : subsections(entry)) {
        if (element->header->name[0] != 'R' || element->header->classcode != 1000) continue;
        // An element made of sections has each part reversed by itself, so the parts keep their
        // places and only the items within them change order.
        if (firstentryissection(element)) {
          for (zitemtree* part : subsections(element)) reversesection(doc, part);
        } else {
          reversesection(doc, element);
        }
      }
    }
  }
}

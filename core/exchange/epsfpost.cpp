// An imported EPSF drawing made ready for the import tuning: every
// distinct colour and line width becomes an attribute, its colour sections
// attribute sections, and the attribute texts go into "EPSF.L<n>$".
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/exchange/importlayout.h"
#include "core/exchange/importtuning.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/chainutils.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/ws/tempdocs.h"
#include "platform/base/codepage.h"

namespace {

// A full table gives every further pair its last index: 901 + 99 is the
// plain class 1000, no attribute of its own.
constexpr int kAttrTable = 100;
constexpr float kEmpty = 1e11f;

bool isinclude(const zitemtree* n) { return n->header != nullptr && n->header->placement != nullptr; }

bool rule99(const zitem* item) {
  return (item->type == ITEM_LINE || item->type == ITEM_BEZIER) && asline(item)->typecode == 99;
}

// Drops the rule 99 lines and Beziers of the section and below; the other
// entries keep their numbers and nesting.
void droprule99(zitemtree* section) {
  if (section == nullptr || section->kind == TREE_LEAF) return;
  std::vector<zitemtree*> entries, kept;
  foreachsectionentry(section, [&](zitemtree* n) { entries.push_back(n); });
  bool any = false;
  for (zitemtree* n : entries) {
    if (n->header != nullptr && !isinclude(n)) droprule99(n);
    if (n->kind == TREE_LEAF && n->item != nullptr && rule99(n->item)) any = true;
  }
  if (!any) return;
  detachsectionentries(section, entries);
  for (zitemtree* n : entries) {
    if (n->kind == TREE_LEAF && n->item != nullptr && rule99(n->item)) freeleafnode(&n);
    else kept.push_back(n);
  }
  attachsectionentries(section, kept);
}

// Image sections, like includes, are passed by whole: their classes say
// how the picture is drawn.
void plainbelow(zitemtree* section) {
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->header == nullptr || isinclude(n) || std::strncmp(n->header->name, "IMAG", 4) == 0) return;
    n->header->classcode = 0;
    n->header->stroke = 0;
    // A new class moves no extent: the edit is marked by hand.
    touchtreenode(n);
    plainbelow(n);
  });
}

struct attr {
  int classcode;
  float width;
};

void attributes(zitemtree* section, std::vector<attr>* table) {
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->header == nullptr || isinclude(n)) return;
    zsechead* h = n->header;
    if (std::strncmp(h->name, "IMAG", 4) == 0) return;
    if (h->classcode >= 1000 && h->classcode <= 1999 && h->stroke >= 1 && h->stroke <= 9) {
      int index = -1;
      for (size_t k = 0; k < table->size(); ++k)
        if ((*table)[k].classcode == h->classcode && std::fabs((*table)[k].width - h->strokewidth) < 0.005f)
          index = static_cast<int>(k);
      if (index < 0) {
        if (static_cast<int>(table->size()) >= kAttrTable) {
          index = kAttrTable - 1;
        } else {
          table->push_back(attr{h->classcode, h->strokewidth});
          index = static_cast<int>(table->size()) - 1;
        }
      }
      h->classcode = static_cast<int16_t>(901 + index);
      h->stroke = 0;
      // A new class moves no extent: the edit is marked by hand, so that
      // what was worked out from the section before is worked out again.
      touchtreenode(n);
      droprule99(n);
      plainbelow(n);
      return;
    }
    attributes(n, table);
  });
}

std::string colourname(zdoc_tag* doc, int c) {
  char name[64];
  std::snprintf(name, sizeof name, "TYPES.C%d.NAME$", c);
  char buf[kVarTextSize + 1] = {};
  if (gettextvarbyname(doc, name, buf, kVarTextSize) != 1) buf[0] = '\0';
  clearmsg();
  if (buf[0] != '\0') return buf;
  float v[4] = {};
  const char* members[4] = {"CYAN", "MAGNTA", "YELLOW", "BLACK"};
  for (int k = 0; k < 4; ++k) {
    std::snprintf(name, sizeof name, "TYPES.C%d.%s", c, members[k]);
    if (getrealvarbyname(doc, name, &v[k]) != 1 || !std::isfinite(v[k]) || std::fabs(v[k]) > 1e6f) v[k] = 0.0f;
    clearmsg();
  }
  char text[96];
  std::snprintf(text, sizeof text, "C%d M%d Y%d K%d", static_cast<int>(v[0]), static_cast<int>(v[1]),
                static_cast<int>(v[2]), static_cast<int>(v[3]));
  return text;
}

}  // namespace

void ipostimportepsf_impl(zdoc_tag* doc, int mode) {
  if (doc == nullptr || mode < 0 || mode > 2 || doc->rootsection == nullptr) return;
  resetdocworksection(doc);
  clearmsg();
  // Colour sections painted by more than a stroke are no stroked colours.
  if (mode == 0 || mode == 2) setloopsectioncodes(doc, nullptr, 1000, false);
  if (mode == 2) return;
  std::vector<attr> table;
  attributes(doc->rootsection, &table);
  definevarbyname(doc, "EPSF.");
  setrealvarbyname(doc, "EPSF.NATTR", static_cast<float>(table.size()));
  for (size_t n = 0; n < table.size(); ++n) {
    std::string text = colourname(doc, table[n].classcode - 1000);
    // Cut on a whole character, then padded to the column.
    text.resize(qb::wholechars(text.data(), text.size(), 40));
    text.resize(40, ' ');
    char width[64];
    std::snprintf(width, sizeof width, "%8.2f", static_cast<double>(table[n].width) * 72.0 / 25.4);
    text += width;
    if (text.size() > 48) text.resize(48);
    char name[32];
    std::snprintf(name, sizeof name, "EPSF.L%d$", static_cast<int>(n) + 1);
    settextvarbyname(doc, name, text.c_str());
  }
  clearmsg();
}

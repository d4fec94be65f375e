// The overlays of a design: their sections, count, names and kinds as the
// overlay table shows them, and the one-up a section of a layout belongs to.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"

namespace {

// Whether the selection's top-level section block shows the section of
// that item number (no block: every section is shown).
uint8_t showssection(const zseldata* filter, const zitemtree* section) {
  if (filter == nullptr) return 0;
  const zselblock* block = findselblock(filter, SELK_ITEMS);
  if (block == nullptr) return 1;
  const int number = section != nullptr ? section->firstnum : 100;
  for (const zselblock* r = block; r != nullptr; r = r->nextrange)
    if (number >= r->u.i.rangefrom && number <= r->u.i.rangeto) return 1;
  return 0;
}

}  // namespace

zitemtree* findoverlaysec(zdoc_tag* doc, int n) {
  if (doc == nullptr || doc->workenv.node == nullptr || n < 0) return nullptr;
  char path[16];
  if (n == 0) std::snprintf(path, sizeof path, ":S");
  else std::snprintf(path, sizeof path, ":O%d", n);
  char keep[6];
  std::memcpy(keep, gwork->messagecode, 6);
  zenviron found{};
  char code[6];
  lookupsection(static_cast<int>(std::strlen(path)), path, &doc->workenv, &found, code);
  std::memcpy(gwork->messagecode, keep, 6);
  if (code[0] != ' ' || found.node == nullptr || found.node->header == nullptr) return nullptr;
  return found.node;
}

int getoverlaycount(zdoc_tag* doc) {
  if (doc == nullptr) return 0;
  char keep[6];
  std::memcpy(keep, gwork->messagecode, 6);
  float value = 0.0f;
  const int got = getrealvarbyname(doc, "ZNOL", &value);
  std::memcpy(gwork->messagecode, keep, 6);
  return got != 0 ? static_cast<int>(value) : 0;
}

void igetoverlaysused_impl(zdoc_tag* doc, const zseldata* filter, zoverlayuse* out) {
  if (doc == nullptr || out == nullptr) return;
  if (doc->docmode != 0 && doc->docmode != 1 && doc->docmode != 4) return;
  out->count = 0;
  out->kinds[0] = 0;
  std::snprintf(out->names[0], kOverlayNameSize, "S");
  out->shown[0] = showssection(filter, findoverlaysec(doc, 0));
  if (!varexists(doc, "ZNOL")) {
    clearmsg();
    return;
  }
  float value = 0.0f;
  if (getrealvarbyname(doc, "ZNOL", &value) == 0) {
    setmsg("UIVTYP");
    return;
  }
  int znol = static_cast<int>(value);
  if (znol > kOverlaySlots - 1) znol = kOverlaySlots - 1;
  for (int n = 1; n <= znol; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "O%dN$", n);
    out->names[n][0] = '\0';
    if (varexists(doc, name) && gettextvarbyname(doc, name, out->names[n], kOverlayNameSize - 1) == 0) {
      setmsg("UIVTYP");
      return;
    }
    clearmsg();
    zitemtree* section = findoverlaysec(doc, n);
    if (section == nullptr) {
      // The overlays that exist are the ones counted.
      out->count = n - 1;
      setrealvarbyname(doc, "ZNOL", static_cast<float>(n - 1));
      clearmsg();
      return;
    }
    out->kinds[n] = section->header->classcode;
    out->shown[n] = showssection(filter, section);
  }
  out->count = znol;
}

int getoneupindex(zdoc_tag* doc, zitemtree* node) {
  if (doc == nullptr || node == nullptr || (doc->docmode != 3 && doc->docmode != 6)) return -1;
  // The top-level section above the node: the one whose parent is the root.
  zitemtree* section = node;
  while (section != nullptr && section->header == nullptr) section = section->parent;
  while (section != nullptr) {
    zitemtree* parent = section->header != nullptr ? section->header->parentnode : nullptr;
    if (parent == nullptr) return -1;
    if (parent->header == nullptr || parent->header->parentnode == nullptr) break;
    section = parent;
  }
  if (section == nullptr || section->header == nullptr) return -1;
  const char* name = section->header->name;
  if (std::memcmp(name, "L1O", 3) != 0) return -1;
  int number = 0;
  int k = 3;
  for (; k < 10 && name[k] >= '0' && name[k] <= '9'; ++k) number = number * 10 + (name[k] - '0');
  if (k == 3 || number < 1 || number > 100) return -1;
  for (; k < 10; ++k) {
    if (name[k] != ' ') return -1;
  }
  return number;
}

#include "iface/selections.h"

#include "iface/frame.h"
#include "core/model/doc.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/seltext.h"
#include "core/model/work.h"
#include "core/model/rangesel.h"
#include "core/model/sectioncopy.h"
#include "core/model/view.h"

void igraftsection(zitemtree* source, zitemtree* target) { graftsection(source, target); }

int ioneselrangeok(const char* text) { return ioneselrangeok_impl(text, 1) ? 1 : 0; }

void isetuprangesel(zdoc_tag* doc, zview_tag* view, int kind, const char* text, zselblock** blocks) {
  return frbracket(doc, view, [&] {
    isetuprangesel_impl(kind, text, blocks);
  });
}

int iisallruleselected(zdoc_tag* doc, zview_tag* view, int code, const zselitemref* entries) {
  if (doc == nullptr) return 0;
  return frbracket(doc, view, [&] {
    return iisallruleselected_impl(&doc->workenv, code, entries) ? 1 : 0;
  });
}

void ifixplotitemnums(zdoc_tag* doc, zview_tag* view, const int16_t* itemnumbers) {
  if (view == nullptr) return;
  return frbracket(doc, view, [&] {
    ifixplotitemnums_impl(doc, itemnumbers, &view->viewfilter);
  });
}

int igetSecClassSelText(zdoc_tag* doc, zview_tag* view, zselection* selection, int klass, char* text) {
  return frbracket(doc, view, [&] {
    if (text == nullptr) return 0;
    text[0] = '\0';
    if (selection == nullptr) return 0;
    zselection found{selection->mode, nullptr};
    for (const zselitemref* ref = selection->refs; ref != nullptr; ref = ref->next) {
      zitemtree* node = ref->env.node;
      if (node == nullptr) continue;
      for (const zitemrangenode* r = ref->ranges; r != nullptr; r = r->next) {
        for (int n = nextitemnum(node, r->from, nullptr); n <= r->to && n < kNoItemAbove;
             n = nextitemnumafter(node, n, nullptr)) {
          zitemtree* entry = nullptr;
          finditembynum(node, n, &entry);
          if (entry == nullptr || entry->header == nullptr || entry->header->classcode != klass) continue;
          // Sections of one parent share one group of the text.
          zselitemref* group = found.refs;
          while (group != nullptr && group->env.node != node) group = group->next;
          if (group == nullptr) {
            appendselitemref(makeselitemref(&ref->env, n), &found.refs);
            continue;
          }
          zitemrangenode** tail = &group->ranges;
          while (*tail != nullptr) tail = &(*tail)->next;
          *tail = allocrangenode();
          (*tail)->from = static_cast<uint16_t>(n);
          (*tail)->to = static_cast<uint16_t>(n);
          (*tail)->next = nullptr;
        }
      }
    }
    if (found.refs == nullptr) return 0;
    // Paths are written in full so that the text reads the same from any
    // working section.
    const uint8_t saved = gwork->fullpathflag;
    gwork->fullpathflag = 1;
    const int r = iformatseltext(&found, 1, text, kSecClassSelText + 1);
    gwork->fullpathflag = saved;
    idelselitemlst_impl(&found.refs);
    return r;
  });
}

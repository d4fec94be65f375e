/*
 * Reads designs into temporary or embedded documents and keeps the state that drawing continues
 * from. loadtempdesignof restores a file into a private document, moves copies of the wanted items
 * into a chain and frees the document, so the caller owns what comes back. loadembeddeddesign
 * reads a document of the family and then those chained behind it. Failures are passed through the
 * shared message code, which some functions clear and others leave for the caller. The 3D paste
 * section is one file-wide pointer, replaced or freed through the functions at the end.
 */
#include "core/ws/tempdocs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/fold/modelediting.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/typetables.h"
#include "core/ws/wslayout.h"
#include "core/ws/wsrestore.h"
#include "korvid/context.h"

namespace {

// Owns the last section made by iMake3DPasteSec_impl. Pointers handed out refer to this tree or a
// node in it, so they end when it is replaced or deleted.
zitemtree* gpaste3d = nullptr;

// The chosen items of one temporary document.
bool keeptempitem(const zitem* item, int kind, bool* counts) {
  *counts = false;
  // Being kept and being counted differ: section markers are kept for kTempWithSections but never
  // count, so a file with markers and no geometry still gives null.
  switch (item->type) {
    case ITEM_LINE:
      *counts = true;
      return true;
    case ITEM_SECEND:
    case ITEM_SECTION:
      return kind == kTempWithSections;
    case ITEM_BEZIER:
      if (kind == kTempCurves || kind == kTempRuledCurves || kind > 0) {
        *counts = kind > 0;
        return kind > 0;
      }
      return false;
    case ITEM_CONLINE:
    case ITEM_MASK:
    case ITEM_FILEWIN:
      return false;
    default:
      if (kind == kTempCurves || kind == kTempRuledCurves) return false;
      *counts = kind > 0;
      return kind > 0;
  }
}

}  // namespace

void initviewcurrentitem(zview_tag* view) {
  if (view == nullptr) return;
  // The defaults are set before any early return, so a view without a usable item has no direction
  // and zero length. The last point is left as it was.
  view->lastangle = kNoAngle;
  view->curlength = 0.0f;
  view->curpointset = 0;
  zitemtree* section = view->workenv.node;
  if (section == nullptr) return;
  int n = 0;
  previtemnum(section, view->curitem, &n);
  if (n < 1) return;
  zitem* copy = nullptr;
  // The copy belongs to this function and is freed after the switch; the cases must therefore not
  // return early.
  copysectionitem(&view->workenv, n, &copy);
  if (copy == nullptr) {
    clearmsg();
    return;
  }
  switch (copy->type) {
    case ITEM_LINE: {
      const zgeomline& g = asline(copy)->geom;
      view->lastpoint = {g.endx, g.endy};
      view->curlength = g.length;
      view->lastangle = ifinishang_impl(&g);
      break;
    }
    case ITEM_TEXT: {
      const ztextitem* t = astext(copy);
      view->lastangle = t->cell.angle;
      view->curlength = t->cell.size;
      view->lastpoint = {t->cell.anchorx, t->cell.anchory};
      break;
    }
    case ITEM_ARROW: {
      zgeomline g{};
      curvetogeomline(asarrow(copy), &g);
      view->lastpoint = {g.endx, g.endy};
      view->curlength = g.length;
      view->lastangle = ifinishang_impl(&g);
      break;
    }
    case ITEM_DIM1:
    case ITEM_DIM2:
    case ITEM_DIM3:
    case ITEM_DIM4: {
      const zdimpoints& p = asdim(copy)->pts;
      float length = 0.0f, angle = 0.0f;
      // The direction runs from b to a. When the two lie less than 0.005 apart it would be
      // meaningless, so it is taken from g to a and turned by a quarter.
      igetdistangle_impl(static_cast<double>(p.a.x) - p.b.x, static_cast<double>(p.a.y) - p.b.y, &length,
                         &angle);
      if (length < 0.005f) {
        float l2 = 0.0f, a2 = 0.0f;
        igetdistangle_impl(static_cast<double>(p.a.x) - p.g.x, static_cast<double>(p.a.y) - p.g.y, &l2, &a2);
        angle = normangle(static_cast<double>(a2) + M_PI / 2);
      }
      view->curlength = length;
      view->lastangle = angle;
      view->lastpoint = p.a;
      break;
    }
    case ITEM_BEZIER: {
      const zbezieritem* b = asbezier(copy);
      float length = 0.0f, angle = 0.0f;
      // The last control leg gives the direction at the curve's end. The length is that of this
      // leg, not of the whole curve.
      igetdistangle_impl(static_cast<double>(b->p[3].x) - b->p[2].x,
                         static_cast<double>(b->p[3].y) - b->p[2].y, &length, &angle);
      view->curlength = length;
      view->lastangle = angle;
      view->lastpoint = b->p[3];
      break;
    }
    default:
      break;
  }
  ideleteitem_impl(&copy);
}

zitem* loadtempdesign(const char* filename, int kind) { return loadtempdesignof(filename, kind, nullptr, nullptr); }

zitem* loadtempdesignof(const char* filename, int kind, const char* classes, const char* types) {
  zdoc_tag* temp = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  if (temp == nullptr) std::abort();
  initdoc(temp);
  int status = 0;
  char text[kRestoreTextSize + 1] = {0};
  // The caller's document is put back as current right after the read, and it is also the one
  // whose type tables receive the fonts and colours below.
  zdoc_tag* prevdoc = getcurdoc();
  restorefile(temp, filename != nullptr ? filename : "", 0, kRestoreQuiet, nullptr, nullptr, nullptr, nullptr, 0,
              0, 0, text, &status, nullptr);
  setcurdoc(prevdoc);
  zitem* head = nullptr;
  zitem* tail = nullptr;
  int counted = 0;
  if (msgok() && temp->rootsection != nullptr) {
    zseldata filter;
    iinitseldata_impl(&filter);
    if (classes != nullptr || types != nullptr) parsetypeset(&filter, classes, types);
    zenviron env;
    initenviron(temp, temp->rootsection, &env);
    zsearch* state = nullptr;
    startnearsearch(&env, nullptr, 0.005f, &filter, 0, nullptr, 1, &state);
    zitem* item = nullptr;
    // Each item the search returns belongs to this loop: it is either deleted or linked into the
    // result.
    while (state != nullptr && nextnearitem(&state, &item) != nullptr && item != nullptr) {
      bool counts = false;
      bool keep = keeptempitem(item, kind, &counts);
      if (keep && kind == kTempRuledCurves && item->type >= ITEM_LINE && ashdr(item)->typecode < 0) keep = false;
      if (!keep) {
        ideleteitem_impl(&item);
        continue;
      }
      if (counts) ++counted;
      item->next = nullptr;
      // Texts and dimensions carry the temporary document's fonts and
      // colours: they take the current document's before they arrive.
      if (item->type == ITEM_TEXT || (item->type >= ITEM_DIM1 && item->type <= ITEM_DIM4)) {
        // This has to happen while the temporary document still exists, because its tables are the
        // source of the merge.
        if (prevdoc != nullptr) mergepastedtypes(temp, prevdoc, 0, &item);
        clearmsg();
      }
      appenditemtail(item, &head, &tail);
    }
    if (state != nullptr) endsearch(&state);
    idelseldata_impl(&filter);
  }
  clearmsg();
  freedoc(temp);
  std::free(temp);
  // Kept section markers may still be in the chain here. The next pointer is read before each
  // delete, which ends the item holding it.
  if (counted == 0) {
    while (head != nullptr) {
      zitem* next = head->next;
      ideleteitem_impl(&head);
      head = next;
    }
    return nullptr;
  }
  return head;
}

zitem* loadtemplines(const char* filename) { return loadtempdesign(filename, kTempLinesOnly); }

zdoc_tag* loadembeddeddesign(zdoc_tag* top, const char* filename, int search) {
  zdoc_tag* doc = addembeddoc(top, filename);
  if (doc == nullptr) {
    setmsg("UFANEX");
    return nullptr;
  }
  // A document that already has a tree is returned unread, so repeated requests share one copy.
  if (doc->rootsection != nullptr) return doc;
  auto readone = [&](zdoc_tag* d) {
    auto dir = static_cast<zwsdirectory*>(std::calloc(1, sizeof(zwsdirectory)));
    if (dir == nullptr) std::abort();
    std::snprintf(dir->filename, sizeof dir->filename, "%s", d->docfilename);
    int status = 0;
    char text[kRestoreTextSize + 1] = {0};
    restorebytype(d, 0, kRestoreEmbedded, nullptr, nullptr, nullptr, nullptr, 0, search, dir, 0, nullptr, text,
                  &status);
    std::free(dir);
    if (msgok() && d->rootsection != nullptr) {
      d->loaded = 1;
      initenviron(d, d->rootsection, &d->workenv);
    }
  };
  readone(doc);
  if (!msgok()) {
    char code[6];
    // The code is saved across the cleanup, since clearmsg wipes it and the caller needs the
    // reason for the null result.
    std::memcpy(code, gwork->messagecode, 6);
    clearmsg();
    deletedoc(doc);
    std::memcpy(gwork->messagecode, code, 6);
    return nullptr;
  }
  // A failure in one of these documents is cleared and does not fail the main one. The next link
  // is taken after the read, so documents linked in behind this one meanwhile are reached too.
  for (zdoc_tag* e = doc->docchainnext; e != nullptr; e = e->docchainnext) {
    if (e->rootsection != nullptr) continue;
    clearmsg();
    readone(e);
  }
  clearmsg();
  return doc;
}

void resetdocworksection(zdoc_tag* doc) { resetdocworksection(doc, getcurview()); }

void newemptydoc(zdoc_tag* doc, const char* filename) {
  if (doc == nullptr) return;
  std::snprintf(doc->docfilename, sizeof doc->docfilename, "%s", filename != nullptr ? filename : "");
  doc->usecount = 1;
  if (doc->rootsection != nullptr) ideletetree_impl(&doc->rootsection);
  doc->rootsection = newnamedtreenode("");
  // Both working environments must be set anew, as the old ones may point into the tree just
  // deleted.
  initenviron(doc, doc->rootsection, &doc->workenv);
  zview_tag* view = getcurview();
  if (view != nullptr) initenviron(doc, doc->rootsection, &view->workenv);
}

void isetfilename_impl(zdoc_tag* doc, const char* path) {
  if (doc == nullptr || path == nullptr) return;
  // The document keeps the full path; its bare name (stripdirectory) is
  // derived where it is shown, so the two never disagree.
  std::snprintf(doc->docfilename, sizeof doc->docfilename, "%s", path);
}

void iInitKorvidCmdCurrentItem_impl(zdoc_tag* doc, zview_tag* view) {
  // Paired with popdocview at the end; nothing in between may return.
  pushdocview(doc, view);
  char buffer[kRefBufferSize] = {0};
  igetnextitemref_impl(0, 0, buffer);
  char path[kRefBufferSize] = {0};
  float number = 0.0f;
  // "(AB,12.5)" gives path "AB" and number 12.5. An empty path does not match, and the view then
  // stays unchanged.
  if (msgok() && view != nullptr && std::sscanf(buffer, "(%4095[^,],%f)", path, &number) == 2) {
    // The lookup works on a copy, so a path that is not found leaves the view's section alone.
    zenviron env = view->workenv;
    findsectionincurrent(path, static_cast<int>(std::strlen(path)), &env);
    if (msgok()) {
      view->workenv = env;
      view->numberingon = env.depth == 0 ? 1 : 0;
      // Item numbers are held in hundredths: 12.5 becomes 1250. Zero, negative numbers and those
      // above 300 give 0.
      const float scaled = std::round(number * 100.0f);
      view->curitem = scaled > 0.0f && scaled <= 30000.0f ? static_cast<uint16_t>(scaled) : 0;
      initviewcurrentitem(view);
    }
  }
  clearmsg();
  popdocview();
}

zitemtree* iMake3DPasteSec_impl(zdoc_tag* doc, zview_tag* view) {
  zitemtree* made = nullptr;
  int mode = 0;
  make3dimagesec(doc, view, 0, &made, &mode);
  // The old paste section is given up only once a new one exists; a failed attempt keeps it.
  if (made == nullptr) return nullptr;
  iDelete3DPasteSec_impl();
  gpaste3d = made;
  if (mode != 2 && mode != 3 && mode != 4) {
    // The picture alone, when one was made; a section of edges only is
    // handed over whole.
    zitemtree* node = nullptr;
    // The node found lies inside the kept section, which still owns it, so the caller must not
    // free it.
    finditembynum(made, 100, &node);
    if (node != nullptr) return node;
  }
  return made;
}

zitemtree* iDelete3DPasteSec_impl() {
  if (gpaste3d != nullptr) ideletetree_impl(&gpaste3d);
  gpaste3d = nullptr;
  return nullptr;
}

zitemtree* get3dpastesection() { return gpaste3d; }

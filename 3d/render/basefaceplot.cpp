// The set-base-face dialog's side of the 3D code: the plot of the unfolded
// designs it shows, its base face queries, and the fit-to-scene track of
// an animation interpolated between its key frames.
#include "3d/render/basefaceplot.h"

#include <cstdio>
#include <vector>
#include <cstring>

#include "core/fold/baseface.h"
#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "core/fold/unfolded.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/rangesel.h"
#include "core/model/search.h"
#include "core/model/selfilter.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

namespace {

struct zbasefacedialog {
  zfolddesign* list = nullptr;  // not owned; linked through next
  zitemtree* plot = nullptr;    // owned
  zdoc_tag* side = nullptr;     // the side document of the last plot; not owned
};

zbasefacedialog& dialog() {
  static zbasefacedialog d;
  return d;
}

bool islist(const zfolddesign* design) { return design != nullptr && design == dialog().list; }

// Whether the side document shows the designs from their inside, with the
// mirror that turns them.
bool sideflip(zdoc_tag* sidedoc, ztransform_tag* mirror) {
  if (sidedoc == nullptr || dialog().list == nullptr) return false;
  const bool flip = getdesignside(sidedoc, mirror);
  clearmsg();
  return flip;
}

zitem* copyitems(const zitem* items) {
  zitem* tail = nullptr;
  return items != nullptr ? icopyitemlist_impl(items, &tail) : nullptr;
}

}  // namespace

void setbasefacedialoglist(zfolddesign* first) {
  // The side of an earlier plot belongs to that plot's document.
  dialog().list = first;
  dialog().side = nullptr;
}
zfolddesign* basefacedialoglist() { return dialog().list; }
zitemtree* basefacedialogplot() { return dialog().plot; }

bool dialogsideflip(ztransform_tag* mirror) {
  ztransform_tag none{0, 0, 1, 0, 0, 1};
  return sideflip(dialog().side, mirror != nullptr ? mirror : &none);
}

zitemtree* iplotunfolded_impl(zdoc_tag* sidedoc, zfolddesign* design) {
  zbasefacedialog& dlg = dialog();
  if (dlg.plot != nullptr) ideletetree_impl(&dlg.plot);
  // The points picked on the plot are read back on the same side.
  dlg.side = sidedoc;
  if (design == nullptr) return nullptr;
  if (!islist(design)) return design->facesection;
  zdoc_tag* doc = getcurdoc();
  ztransform_tag mirror{0, 0, 1, 0, 0, 1};
  const bool flip = sideflip(sidedoc, &mirror);
  zitemtree* root = newnamedtreenode(" ");
  zseldata filter{};
  iinitseldata_impl(&filter);
  parsetypeset(&filter, "0..2,8,17,100..899,991..", "1..6,8..9,13..16,108..109,206,223..224,251..256,261");
  int n = 0;
  for (zfolddesign* d = dlg.list; d != nullptr; d = d->next) {
    // Repeat copies show the same flat design as their master.
    if (d->copynumber >= 1) continue;
    // What a plot shows of the design's section: its drawn lines and
    // graphics, not its construction and reference items.
    zitemtree* tree = nullptr;
    if (d->facesection != nullptr) {
      zenviron env{};
      initenviron(doc, d->facesection, &env);
      treeofcmditems(&env, &filter, &tree);
      clearmsg();
    }
    if (tree == nullptr) tree = newnamedtreenode(" ");
    // The face outlines, one sub-section each, in "H" after its last item.
    zitemtree* h = nullptr;
    int k = 0;
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      zitem* chain = copyitems(f->outlineitems);
      if (chain == nullptr) continue;
      if (h == nullptr) h = newnamedtreenode("H");
      zitemtree* sub = treefromitems(doc, chain);
      if (sub == nullptr) continue;
      ++k;
      addsectionnode(sub, ("H" + std::to_string(k)).c_str(), k, h);
      if (sub->header != nullptr) sub->header->parentnode = h;
    }
    if (h != nullptr) {
      const int last = tree->lastnum > 0 ? tree->lastnum : 0;
      addsectionnode(h, "H", last + 1, tree);
      if (h->header != nullptr) h->header->parentnode = tree;
    }
    if (flip) transformsectiontree(&mirror, tree);
    ++n;
    addsectionnode(tree, ("D" + std::to_string(n)).c_str(), n, root);
    if (tree->header != nullptr) tree->header->parentnode = root;
  }
  idelseldata_impl(&filter);
  clearmsg();
  dlg.plot = root;
  return root;
}

zfoldface* igetbaseface_impl(zfolddesign* design, int* count) {
  if (count != nullptr) *count = 0;
  if (design == nullptr) return nullptr;
  if (!islist(design)) {
    if (count != nullptr) *count = 1;
    return design->basefacep;
  }
  zfoldface* first = nullptr;
  int n = 0;
  for (zfolddesign* d = design; d != nullptr; d = d->next) {
    ++n;
    if (first == nullptr) first = d->basefacep;
  }
  if (count != nullptr) *count = n;
  return first;
}

zitem* igetbasefaceoutline_impl(zdoc_tag* sidedoc, zfolddesign* design, zfoldface* face) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  auto take = [&](const zfoldface* f) {
    if (f == nullptr) return;
    zitem* t = nullptr;
    zitem* c = f->outlineitems != nullptr ? icopyitemlist_impl(f->outlineitems, &t) : nullptr;
    if (c == nullptr) return;
    if (tail == nullptr) head = c;
    else tail->next = c;
    tail = t;
  };
  if (islist(design)) {
    for (zfolddesign* d = design; d != nullptr; d = d->next)
      if (d->copynumber == 0) take(d->basefacep);
  } else {
    take(face);
  }
  // Rule type 99 marks lines that are no part of the face's edge.
  for (zitem** slot = &head; *slot != nullptr;) {
    zitem* i = *slot;
    if (i->type == ITEM_LINE && static_cast<zitemhdr*>(i)->typecode == 99) {
      *slot = i->next;
      i->next = nullptr;
      idelitemlist_impl(&i);
      continue;
    }
    slot = &i->next;
  }
  ztransform_tag mirror{0, 0, 1, 0, 0, 1};
  if (sideflip(sidedoc, &mirror))
    for (zitem* i = head; i != nullptr; i = i->next) itranspitem_impl(&mirror, i);
  return head;
}

void iclosebaseface_impl() {
  zbasefacedialog& dlg = dialog();
  if (dlg.plot != nullptr) ideletetree_impl(&dlg.plot);
  dlg.list = nullptr;
  dlg.side = nullptr;
  // The dialog is gone, so no design is on offer any more.
  endbasefacechoice(nullptr);
}

void interpolatefittrack(zfitentry* table, const float* durations, int count) {
  if (table == nullptr || count <= 0) return;
  std::vector<double> time(static_cast<size_t>(count) + 1, 0.0);
  for (int j = 2; j <= count; ++j) time[j] = time[j - 1] + (durations != nullptr ? durations[j - 1] : 1.0f);
  int firstkey = 0, lastkey = 0;
  for (int j = 1; j <= count; ++j)
    if (table[j].key != 0) {
      if (firstkey == 0) firstkey = j;
      lastkey = j;
    }
  if (firstkey == 0) return;
  int prev = firstkey;
  for (int j = 1; j <= count; ++j) {
    if (table[j].key != 0) {
      prev = j;
      continue;
    }
    if (j < firstkey) {
      table[j].angle = table[firstkey].angle;
    } else if (j > lastkey) {
      table[j].angle = table[lastkey].angle;
    } else {
      int next = j + 1;
      while (next <= lastkey && table[next].key == 0) ++next;
      const double span = time[next] - time[prev];
      const double f = span > 0 ? (time[j] - time[prev]) / span : 0.0;
      table[j].angle = static_cast<float>(table[prev].angle + f * (table[next].angle - table[prev].angle));
    }
  }
}

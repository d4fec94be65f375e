/*
 * Drops the data that folded designs and placed models keep for drawing, and renders the pictures
 * of printed groups again. A design with a model number above 0 is a placed model; the numbers
 * count from 1, so model or group k sits at index k - 1. Both picture rebuilds go through one
 * helper that replaces the image item in the group's section, then point the model's meshes at the
 * new item and free its buffers. One fills in only empty pictures, the other forces the group of a
 * given section.
 */
#include "3d/render/displayrelease.h"

#include <vector>

#include "3d/render/drawdesigns.h"
#include "3d/render/glcontext.h"
#include "3d/render/groupimage.h"
#include "3d/render/solidbuffers.h"
#include "core/fold/camera3d.h"
#include "core/fold/displaydata.h"
#include "core/fold/docqueries3d.h"
#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "core/fold/unfolded.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"

namespace {

// The entry of the section (an item or a subsection) with the number.
zitemtree* entryof(zitemtree* section, int number) {
  // The walk visits the remaining entries too; the null test keeps the first match.
  zitemtree* found = nullptr;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (found == nullptr && n->firstnum == number) found = n;
  });
  return found;
}

// A missing entry does not count as empty, nor does an image that has source data but no pixels
// yet. Without the always switch, a group with no entry 200 is therefore left alone.
bool emptyimage(const zitemtree* n) {
  if (n == nullptr || n->kind != TREE_LEAF || n->item == nullptr || n->item->type != ITEM_IMAGE) return false;
  const auto* im = static_cast<const zimageitem*>(n->item);
  return im->pixels == nullptr && im->sourcelen <= 0;
}

// The group's image made again from its outline; false when the group's
// section is not one to rebuild. A picture already made is kept unless its
// artwork changed (always).
bool rebuildgroup(zdoc_tag* doc, zfolddesign* design, zmodelgroup* g, int mode, bool always = false) {
  zitemtree* section = g->section;
  if (section == nullptr || entryof(section, 90) == nullptr || entryof(section, 100) == nullptr) return false;
  if (!always && !emptyimage(entryof(section, 200))) return false;
  zitem* outline = nullptr;
  gettreeitems(entryof(section, 100), &outline);
  // The rendering works on a copy of the outline, freed below, so the section keeps its own items.
  outline = icopyitemlist_impl(outline, nullptr);
  // Taking a node out may move its neighbours' nodes: each entry is looked
  // up again after every change.
  zitemtree* old = entryof(section, 200);
  unlinktreenode(old);
  ideletetree_impl(&old);
  // The outline's node is only unlinked, not deleted, and is joined again below whether or not an
  // image was made.
  zitemtree* clip = entryof(section, 100);
  unlinktreenode(clip);
  zimageitem* image = makegroupimage(doc, design, g, outline, 0, mode);
  clearmsg();
  idelitemlist_impl(&outline);
  if (image != nullptr) {
    ashdr(image)->itemnum = 200;
    additemnode(doc, image, section, nullptr);
  }
  ijointree_impl(clip, section);
  zitemtree* made = entryof(section, 200);
  // When no image could be made this becomes null and the result is still true, so the callers
  // clear the meshes' pointers to the deleted picture too.
  g->image = made != nullptr ? made->item : nullptr;
  g->clip = entryof(section, 100);
  return true;
}

}  // namespace

void releasedesigndisplay(zdoc_tag* doc, zview_tag* view, zfolddesign* design, int freesolids) {
  if (doc == nullptr || design == nullptr) return;
  if (design->model > 0) {
    if (freesolids != 0) freevertexbuffers(designsolid(doc, design));
    return;
  }
  // The view's see-through switch is the second flag word of its camera.
  const bool flagged = view != nullptr && view->camera.transparency != 0;
  // An opaque, visible design drawn from its buffer keeps its face data: at a transparency of 0.05
  // nothing is released, at 0.2 it is.
  if (!(design->transparency >= 0.1f || design->invisible != 0 || flagged || !hascartonbuffer(design))) return;
  releasefacelists(design);
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next)
    if (f->curnode != nullptr) releasefacenode(doc, design, f);
}

void freesolidbuffers(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    if (d->model > 0) freevertexbuffers(designsolid(doc, d));
}

void rebuildsolidgraphics(zdoc_tag* doc, int mode) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  z3dstate* s = doc->foldmodel;
  std::vector<z3dmodel>& models = s->scene.models;
  for (size_t k = 0; k < models.size(); ++k) {
    z3dmodel& m = models[k];
    // Several designs may place the same model; the first one in the list supplies the section and
    // the settings for its images. A model no design places is skipped.
    zfolddesign* first = nullptr;
    for (zfolddesign* d = s->designlist; d != nullptr && first == nullptr; d = d->next)
      if (d->model == static_cast<int32_t>(k + 1)) first = d;
    if (first == nullptr) continue;
    zitemtree* section = first->facesection != nullptr ? first->facesection : finddessec(doc, first);
    clearmsg();
    if (section == nullptr || findsubsection(section, "G1") == nullptr) {
      clearmsg();
      continue;
    }
    for (size_t g = 0; g < m.printgroups.size(); ++g) {
      zmodelgroup& group = m.printgroups[g];
      if (!rebuildgroup(doc, first, &group, mode)) continue;
      for (z3dmesh& part : m.meshes)
        if (part.printgroup == static_cast<int32_t>(g + 1)) part.textureimage = group.image;
    }
    // This follows the new pictures, so that groups built later take them up; it happens even when
    // no group needed a new one.
    freevertexbuffers(&m);
  }
}

void rebuildvertexdisplay(zdoc_tag* doc, zfolddesign* design, zitemtree* groupsection) {
  if (doc == nullptr || design == nullptr || groupsection == nullptr) return;
  z3dmodel* m = designsolid(doc, design);
  if (m == nullptr) return;
  for (size_t g = 0; g < m->printgroups.size(); ++g) {
    zmodelgroup& group = m->printgroups[g];
    if (group.section != groupsection || !rebuildgroup(doc, design, &group, 0, true)) continue;
    // The parts held the picture that went.
    for (z3dmesh& part : m->meshes)
      if (part.printgroup == static_cast<int32_t>(g + 1)) part.textureimage = group.image;
  }
  freevertexbuffers(m);
}

void refresh3dviews(zdoc_tag* doc, int mode) {
  (void)mode;
  // Nothing is drawn here; only flags are set, and the current view is touched only when it
  // belongs to this document.
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  doc->foldmodel->redraw = 1;
  // The view showing the document draws again at its next paint.
  if (doc == getcurdoc())
    if (zview_tag* v = getcurview()) v->refresh = 1;
}

void rebuildgraphics(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  rebuildall3d(doc, true);
  // This reaches the placed models only; the folded designs' graphics go with the call after it.
  freesolidbuffers(doc);
  releasedesigngraphics(doc, true);
}

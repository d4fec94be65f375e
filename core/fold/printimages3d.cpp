/*
 * Finds the picture printed on one side of a folded design, reports its size and place, and puts a
 * new picture from a file there. Print is graded face by face, and the largest face with print
 * speaks for the whole side. The setter first runs the getter, because the new picture takes over
 * the size and centre reported for the old one. Designs with vertex data go another way: their
 * picture is item 200 in the "ORIGINAL" section of the selected group, and the faces are not
 * consulted.
 */
#include "core/fold/printimages3d.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/fold/boardlook.h"
#include "core/fold/boardtexture.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/render3d.h"
#include "core/fold/sourcedocs3d.h"
#include "core/fold/surfaces3d.h"
#include "core/graphics/imagefiles.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

float extentarea(const zsize_tag& e) { return (e.ymax - e.ymin) * (e.xmax - e.xmin); }

zitemtree* child(zitemtree* sec, const char* path) {
  if (sec == nullptr) return nullptr;
  zitemtree* r = findsubsection(sec, path);
  // A missing section is an ordinary answer here, so no message from the search is left standing.
  clearmsg();
  return r;
}

void imagename(const zimageitem* im, char* out, int size) {
  out[0] = '\0';
  if (im == nullptr || im->name == nullptr) return;
  // One byte is held back for the terminator, and a negative count gives an empty name.
  const int n = copylongtext(im->name, out, size - 1);
  out[n < 0 ? 0 : n] = '\0';
}

zimageitem* copyimage(const zimageitem* image) {
  zitem* one = const_cast<zimageitem*>(image);
  zitem* keep = one->next;
  // The item is cut from its list during the call, so that its followers are not copied too, and
  // linked back afterwards.
  one->next = nullptr;
  zitem* tail = nullptr;
  zitem* c = icopyitemlist_impl(one, &tail);
  one->next = keep;
  return static_cast<zimageitem*>(c);
}

// The section emptied, or made when missing.
zitemtree* emptiedsection(zdoc_tag* doc, zitemtree* parent, const char* name, int number) {
  if (zitemtree* old = child(parent, name)) {
    // Unlinked before it is deleted, so the parent keeps no link to freed memory. Pointers into
    // the old section are invalid after this.
    unlinktreenode(old);
    ideletetree_impl(&old);
  }
  return addsubsection(doc, parent, name, number, 0);
}

// Size, name and status from the picture, when there is one.
void setimageprops(const zimageitem* im, z3dimageproperties* props) {
  // Without a picture the properties stay as they are, so the caller must set defaults first.
  if (im == nullptr) return;
  zsize_tag e{};
  imageextent(im, &e);
  props->width = e.xmax - e.xmin;
  props->height = e.ymax - e.ymin;
  imagename(im, props->name, sizeof props->name);
  // 2 for a picture with a name, 1 for one without.
  props->status = props->name[0] != '\0' ? 2 : 1;
}

}  // namespace

// The item still belongs to the section; a node that is not a leaf counts as not found.
zitem* itemnumbered(zitemtree* sec, int number) {
  if (sec == nullptr) return nullptr;
  zitemtree* leaf = nullptr;
  finditembynum(sec, number, &leaf);
  clearmsg();
  return leaf != nullptr && leaf->kind == TREE_LEAF ? leaf->item : nullptr;
}

// Measures the upright box around the corners, not the picture itself: a unit square turned by 45
// degrees counts as 2.
float imagecornerarea(const zimageitem* im) {
  float xmin = im->corners[0].x, xmax = xmin, ymin = im->corners[0].y, ymax = ymin;
  for (int i = 1; i < 4; ++i) {
    xmin = std::fmin(xmin, im->corners[i].x);
    xmax = std::fmax(xmax, im->corners[i].x);
    ymin = std::fmin(ymin, im->corners[i].y);
    ymax = std::fmax(ymax, im->corners[i].y);
  }
  return (xmax - xmin) * (ymax - ymin);
}

// Returns 0 for no print, 1 for a picture covering the face, 2 for partial print, 3 for other
// print and 4 when only the design's own graphics are there. The picture handed out remains the
// section's property.
int classifyfaceprint(zdoc_tag* doc, zfolddesign* design, int strict, bool back, zfoldface* face,
                      zimageitem** image) {
  if (image != nullptr) *image = nullptr;
  if (face == nullptr || face->outlinesection == nullptr) return 0;
  const float a = extentarea(face->outlinesection->extent);
  // The print is sought under the face section when there is one, but the area compared is always
  // that of the outline.
  zitemtree* holder = face->facesection != nullptr ? face->facesection : face->outlinesection;
  bool partial = false, other = false;
  zimageitem* covering = nullptr;
  for (int n = 1; n < 10000; ++n) {
    char path[32];
    std::snprintf(path, sizeof path, back ? "BACKPRINT:F%d" : "PRINT:F%d", n);
    zitemtree* sec = child(holder, path);
    // The sections must be numbered without gaps, since the first missing number ends the search.
    if (sec == nullptr) break;
    zitem* it = sec->header != nullptr && sec->header->classcode == kSectionClassImages ? itemnumbered(sec, 200)
                                                                                        : nullptr;
    if (it == nullptr || it->type != ITEM_IMAGE) {
      other = true;
      continue;
    }
    zimageitem* im = static_cast<zimageitem*>(it);
    // Until one covers the face, the first picture met is the face's.
    if (image != nullptr && *image == nullptr) *image = im;
    const float t = imagecornerarea(im);
    // For a face of area 100, a picture of 110 covers it, 120 or 50 is partial, and 20 is other
    // print.
    if (t > 0.99f * a && t < 1.16f * a) {
      covering = im;
      if (image != nullptr) *image = im;
    } else if (t > 0.25f * a) {
      partial = true;
    } else {
      other = true;
    }
  }
  int result = 0;
  // One partial picture outweighs the rest, and other print outweighs a covering picture.
  if (partial) {
    result = 2;
  } else if (other) {
    result = 3;
  } else if (covering != nullptr) {
    // In strict mode a covering picture with extflag 1 and a name is graded as partial.
    result = strict != 0 && covering->extflag == 1 && covering->name != nullptr ? 2 : 1;
  } else if (design != nullptr && doc != nullptr) {
    zitem* g = designprintgraphics(doc, design, back ? 2 : 1);
    if (g != nullptr) {
      result = 4;
      // The graphics were fetched only to see whether there are any, and the list is released
      // here.
      idelitemlist_impl(&g);
    }
  }
  // An overlap overrides every grade above, even 0.
  if (design != nullptr && reboardoverlap(doc, design, back ? 1 : 0, face->outlinesection->extent) != 0)
    result = 2;
  return result;
}

zfoldface* largestprintface(zdoc_tag* doc, zfolddesign* design, bool back, int required, zimageitem** image,
                            int* pending) {
  if (image != nullptr) *image = nullptr;
  if (pending != nullptr) *pending = 0;
  if (design == nullptr) return nullptr;
  float best = 0.0f;
  zfoldface* taken = nullptr;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    if (f->outlinesection == nullptr) continue;
    const float area = extentarea(f->outlinesection->extent);
    // Only faces larger than the best so far are graded. With printed faces of 50, 80 and 60, the
    // 80 is taken and the 60 is never looked at; of equal faces the first one stays.
    if (!(area > best)) continue;
    zimageitem* im = nullptr;
    const int c = classifyfaceprint(doc, design, 0, back, f, &im);
    // Grade 4 is reported through pending but does not qualify a face when print is required. The
    // flag stays set even if another face is taken.
    if (c == 4 && pending != nullptr) *pending = 1;
    if ((c >= 1 && c <= 3) || required == 0) {
      best = area;
      taken = f;
      if (image != nullptr) *image = im;
    }
  }
  return taken;
}

// Side 1 is the back. The flag can be true along with a returned picture, as it only tells that
// some graded face had grade 4.
zimageitem* getsideprint(zdoc_tag* doc, zfolddesign* design, int side, bool* unusable) {
  zimageitem* image = nullptr;
  int pending = 0;
  largestprintface(doc, design, side == 1, 1, &image, &pending);
  if (unusable != nullptr) *unusable = pending != 0;
  return image;
}

// Returns 0 or 2 when the selection gives no design to read, otherwise 3 plus the status: 3 for no
// picture, 4 for one without a name, 5 for one with a name.
int iGet3dImageData_impl(zdoc_tag* doc, bool back, z3dimageproperties* props) {
  zfolddesign* d = nullptr;
  void* part = nullptr;
  const int sel = selectionsharessolid(doc, &d, &part);
  if (sel == 0 || sel == 2 || d == nullptr) return sel == 2 ? 2 : 0;
  if (props == nullptr) return 0;
  props->status = 0;
  std::snprintf(props->name, sizeof props->name, "0");
  props->width = props->height = 0.0f;
  props->centrex = props->centrey = 0.0f;
  const zimageitem* im = nullptr;
  if (d->vertexdata != nullptr) {
    const zselextra3d* x = static_cast<const zselextra3d*>(part);
    char path[40];
    std::snprintf(path, sizeof path, "G%d:ORIGINAL", x != nullptr ? x->group : 0);
    zitem* it = itemnumbered(child(d->facesection, path), 200);
    if (it != nullptr && it->type == ITEM_IMAGE) im = static_cast<const zimageitem*>(it);
  } else {
    zimageitem* found = nullptr;
    int pending = 0;
    // With no printed face, control falls through to the end with a null picture: the size stays
    // zero and the result is 3.
    if (largestprintface(doc, d, back, 1, &found, &pending) != nullptr) {
      im = found;
      if (d->facesection != nullptr) {
        const zsize_tag& e = d->facesection->extent;
        // The centre of the whole face section stands in unless a tile below replaces it.
        props->centrex = (e.xmin + e.xmax) * 0.5f;
        props->centrey = (e.ymin + e.ymax) * 0.5f;
      }
      setimageprops(im, props);
      // The tile the print was sized to, when the design keeps one, gives
      // the size and place the picture was set with, also for a face that
      // holds other print than a picture.
      const zitem* sized = itemnumbered(d->facesection, back ? 29999 : 30000);
      if (sized != nullptr && sized->type == ITEM_MASK) {
        const zmaskitem* tile = static_cast<const zmaskitem*>(sized);
        props->width = tile->width;
        props->height = tile->length;
        props->centrex = tile->pos.x;
        props->centrey = tile->pos.y;
      }
      return props->status + 3;
    }
  }
  setimageprops(im, props);
  return props->status + 3;
}

int iSet3dImageData_impl(zdoc_tag* doc, bool front, const char* file) {
  z3dimageproperties p{};
  const int got = iGet3dImageData_impl(doc, front, &p);
  // Results under 3 carry no size or place, so they go straight back to the caller.
  if (got < 3) return got;
  zfolddesign* d = nullptr;
  void* part = nullptr;
  selectionsharessolid(doc, &d, &part);
  const zselextra3d* x = static_cast<const zselextra3d*>(part);
  // Refused before the file is read, so there is nothing to release.
  if (x != nullptr && x->printflag == 0) return 3;
  if (d == nullptr || file == nullptr) return 3;
  zimageitem* im = readimagefile(file);
  if (im == nullptr) {
    clearmsg();
    return 4;
  }
  const bool inside = !front;
  float w = p.width / 2;
  // A negative half width swaps left and right and so mirrors the picture. With centre 50 and
  // width 40, corner 0 lies at x 70 and corner 1 at 30.
  if (inside && d->vertexdata == nullptr) w = -w;
  im->fourcorner = 1;
  im->corners[0] = {p.centrex - w, p.centrey - p.height / 2};
  im->corners[1] = {p.centrex + w, p.centrey - p.height / 2};
  im->corners[2] = {p.centrex - w, p.centrey + p.height / 2};
  im->corners[3] = {p.centrex + w, p.centrey + p.height / 2};
  zitem* read = im;
  if (d->vertexdata != nullptr) {
    char name[24];
    std::snprintf(name, sizeof name, "G%d", x != nullptr ? x->group : 0);
    zitemtree* group = child(d->facesection, name);
    zitemtree* sec = child(group, "ORIGINAL");
    zitemtree* leaf = nullptr;
    if (sec != nullptr) finditembynum(sec, 200, &leaf);
    clearmsg();
    if (sec == nullptr || leaf == nullptr) {
      idelitemlist_impl(&read);
      return 5;
    }
    // The old picture goes first, so that number 200 stays unique in the section.
    unlinktreenode(leaf);
    ideletetree_impl(&leaf);
    im->itemnum = 200;
    // The section takes over the picture that was read, so this path must not delete it.
    additemnode(doc, im, sec, nullptr);
    // The group drawn on the model is made from the picture that "ORIGINAL"
    // holds: it is made again, and nothing of the faces' print is touched.
    rebuildvertexdisplay(doc, d, group);
    refresh3dviews(doc, 1);
    return 5;
  } else {
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      if (f->facesection == nullptr) continue;
      // Earlier print of the face is dropped whole, so the new "F1" is the only picture
      // classifyfaceprint will meet.
      zitemtree* print = emptiedsection(doc, f->facesection, inside ? "BACKPRINT" : "PRINT", inside ? 400 : 300);
      zitemtree* group = addsubsection(doc, print, "F1", 100, kSectionClassImages);
      zitemtree* clip = addsubsection(doc, group, "CLIP", 100, kSectionClassOwnExtent);
      zitem* tail = nullptr;
      zitem* outline = f->outlineitems != nullptr ? icopyitemlist_impl(f->outlineitems, &tail) : nullptr;
      for (zitem* i = outline; i != nullptr;) {
        // The follower is saved before the link is cut, because the outline items are added one at
        // a time.
        zitem* next = i->next;
        i->next = nullptr;
        if (i->type == ITEM_LINE && static_cast<zlineitem*>(i)->typecode == 1) static_cast<zlineitem*>(i)->typecode = 14;
        additemnode(doc, i, clip, nullptr);
        i = next;
      }
      // Each face section owns its picture, so each gets a copy; the one read from the file is
      // deleted after the loop.
      if (zimageitem* c = copyimage(im)) {
        c->itemnum = 200;
        additemnode(doc, c, group, nullptr);
      }
    }
  }
  idelitemlist_impl(&read);
  renewprinttexture(doc, d, inside ? 2 : 1);
  // Designs that have this one as their master are released along with it.
  for (zfolddesign* g = doc->foldmodel->designlist; g != nullptr; g = g->next)
    if (g == d || g->masterp == d) releasedesignfaces(doc, g);
  return 5;
}

/*
 * Stores a design's board look in a document's variables, compares the solids of the selected
 * designs, and sets the off-stage flags inside tear groups. The three functions do not call one
 * another. The last two start from the document's foldmodel state, one reading its selection list
 * and one its design list, and stop early when that state is absent.
 */
#include "core/fold/boardlook.h"

#include <string>

#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"

void writeboardappearance(zdoc_tag* doc3d, zdoc_tag* target, zfolddesign* design) {
  if (target == nullptr || design == nullptr) return;
  static const char* const kImages[3] = {"BRD.OIMG$", "BRD.IIMG$", "BRD.EIMG$"};
  // A design that never had its board written has no record to write into;
  // one that has keeps the members written here not.
  if (definevarbyname(target, "BRD.") == 0) return;
  setrealvarbyname(target, "BRD.OCOL", static_cast<float>(design->outside.diffuse));
  setrealvarbyname(target, "BRD.OAMB", static_cast<float>(design->outside.ambient));
  setrealvarbyname(target, "BRD.OIMH", design->board.outimh);
  setrealvarbyname(target, "BRD.ICOL", static_cast<float>(design->inside.diffuse));
  setrealvarbyname(target, "BRD.IAMB", static_cast<float>(design->inside.ambient));
  setrealvarbyname(target, "BRD.IIMH", design->board.inimh);
  // The textures come from the renderer; what it cannot tell stays its
  // message, the colours above being written already.
  for (int side = 1; side <= 3 && msgok(); ++side) {
    std::string name;
    if (sidetextureimage(doc3d, design, side, &name) == nullptr || name.empty()) continue;
    // A long name is written whole or not at all: a cut name would name
    // another file.
    if (name.size() >= static_cast<size_t>(kVarTextSize)) continue;
    settextvarbyname(target, kImages[side - 1], name.c_str());
  }
}

int selectionsharessolid(zdoc_tag* doc, zfolddesign** design, void** part) {
  if (design != nullptr) *design = nullptr;
  if (part != nullptr) *part = nullptr;
  // Both outputs are cleared before this point, so a caller that gets 0 back finds null in them.
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || s->designselection == nullptr) return 0;
  zfolddesign* r = nullptr;
  bool firstsolid = false, differ = false;
  const zselnode3d* first = s->designselection;
  for (const zselnode3d* n = first; n != nullptr && !differ; n = n->next) {
    const zfolddesign* d = n->design;
    if (d == nullptr) continue;
    const bool solid = d->vertexdata != nullptr;
    if (n == first) {
      // For a solid this finds the first entry of the design list with the same vertex data, which
      // need not be the selected design itself.
      for (zfolddesign* c = s->designlist; c != nullptr && r == nullptr; c = c->next)
        if (c->vertexdata == d->vertexdata) r = c;
      firstsolid = solid;
      if (part != nullptr) *part = n->second;
      continue;
    }
    if (solid != firstsolid) {
      differ = true;
    } else if (solid) {
      differ = d->vertexdata != first->design->vertexdata;
    } else {
      // A design without a master stands for itself, so a master and its copy compare as equal.
      const zfolddesign* m = d->masterp != nullptr ? d->masterp : d;
      const zfolddesign* rm = r == nullptr ? nullptr : (r->masterp != nullptr ? r->masterp : r);
      differ = m != rm;
    }
  }
  if (design != nullptr && r != nullptr) *design = firstsolid ? r : (r->masterp != nullptr ? r->masterp : r);
  return differ ? 2 : 1;
}

void syncgroupstage(zdoc_tag* doc) {
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return;
  for (zfolddesign* p = s->designlist; p != nullptr; p = p->next) {
    if (p->tearparts <= 0 || p->teargroup <= 0 || p->tearpart != 0) continue;
    const bool off = p->invisible != 0;
    int shown = 0;
    // The shown pieces are counted before the next loop rewrites the flags the count depends on.
    for (const zfolddesign* q = p->next; q != nullptr; q = q->next)
      if (q->teargroup == p->teargroup && q->tearpart > 0 && q->invisible == 0) ++shown;
    for (zfolddesign* q = p->next; q != nullptr; q = q->next)
      if (q->teargroup == p->teargroup)
        q->invisible = static_cast<int16_t>((off && shown > 0) == (q->tearpart <= 0));
  }
}

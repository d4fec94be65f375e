// Counter plate milling: the items of milling codes 100 to 111 in an output
// become tool paths grouped by tool, written back as "C1", "C2" ... in the
// tool order the user chose.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/geom/itemends.h"
#include "core/lang/message.h"
#include "core/mfg/counterparams.h"
#include "core/mfg/millpaths.h"
#include "core/mfg/reseq.h"
#include "core/mfg/samplecuts.h"
#include "core/mfg/samplegeom.h"
#include "core/mfg/sampleoutput.h"
#include "core/mfg/samplewalk.h"
#include "core/mfg/tablefilters.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "korvid/context.h"

using namespace samplegeom;

namespace {

// Must equal the length of ToolOrderPosition, which the writing loop indexes with it.
constexpr int kToolGroups = 11;
constexpr int kSpecialChannels = 9;
constexpr float kPi = 3.14159265f;

float unitscale() {
  zdoc_tag* d = getcurdoc();
  return d != nullptr ? d->unitscale : 25.4f;
}

float pointsof(int p) { return p == 255 ? 1.5f : static_cast<float>(p); }

// An empty list gives null rather than an empty tree, which makes the writing loop skip that tool.
zitemtree* treeof(zitem* list) {
  if (list == nullptr) return nullptr;
  zitemtree* t = nullptr;
  treeadditems(nullptr, list, 0, &t);
  return t;
}

}  // namespace

// Turns items in place to run towards greater y when axis equals grain, else towards greater x.
// With axis 1 and grain 1, a line from y 50 to y 10 then runs from 10 to 50.
void orientalongaxis(int axis, int grain, zitem* items) {
  const bool alongy = axis == grain;
  for (zitem* i = items; i != nullptr; i = i->next) {
    if (i->type == ITEM_ARROW) {
      zarrowitem* a = static_cast<zarrowitem*>(i);
      if (alongy ? a->end.y < a->start.y : a->end.x < a->start.x) {
        std::swap(a->start, a->end);
        // With its ends swapped, the arrow needs the opposite sweep to keep its curve.
        a->sweep = -a->sweep;
      }
      continue;
    }
    if (!isline(i) && i->type != ITEM_BEZIER) continue;
    const zcoord_tag s = startof(i), e = endof(i);
    if (alongy ? e.y < s.y : e.x < s.x) reverseitem(i);
  }
}

// Takes the list apart and rebuilds it, putting passes in place of an item whose channel is wider
// than the tool. A special key's width wins over the correction for pointage.
void setchannelpasses(zitem** list, int nominalpointage, float basewidth, float toolwidth, const int16_t* specialkeys,
                      const float* specialwidths, float overlap, int passmode) {
  if (list == nullptr) return;
  zitem* in = *list;
  *list = nullptr;
  while (in != nullptr) {
    zitem* it = in;
    in = it->next;
    // channelpasses works on a list, so the item is first cut off from the rest.
    it->next = nullptr;
    float width = basewidth;
    bool special = false;
    if (isline(it) && specialkeys != nullptr && specialwidths != nullptr) {
      const int key = asline(it)->bridgeset;
      for (int k = 0; key != 0 && k < kSpecialChannels && !special; ++k) {
        if (specialkeys[k] == key) {
          width = specialwidths[k];
          special = true;
        }
      }
    }
    const int g = secondcode(it);
    // With nominal 2, an item of 3 gets 0.3556 more than the base width and one of 255, meaning
    // 1.5 points, 0.1778 less.
    if (!special && g != 0 && nominalpointage != 0 && g != nominalpointage)
      width = basewidth + (pointsof(g) - pointsof(nominalpointage)) * 0.3556f;
    if (std::isfinite(width) && std::isfinite(toolwidth) && toolwidth > 0 && width > toolwidth + kTol)
      channelpasses(&it, passmode, width, toolwidth, overlap);
    clearmsg();
    iappitemlist_impl(it, list);
  }
}

// The order of steps matters: copies are gathered before the section's items are replaced, then
// turned into passes, grouped by tool and written under outnode.
void makedocmillpaths(zdoc_tag* doc, const zmillsettings* settings, zitemtree* outnode) {
  if (settings == nullptr || outnode == nullptr) return;
  int grain = documentgrain(doc);
  if (gwork->grainreversed == 1) grain = 3 - grain;
  static zcounterparams plate;
  // The record is static, so without this reset values of the previous document could remain.
  plate = zcounterparams{};
  if (doc != nullptr) irescounterparams_impl(doc, &plate);
  clearmsg();
  const int pntw = std::fabs(pointsof(plate.pntw) - 1.5f) <= kTol ? 255 : plate.pntw;
  const int pntx = std::fabs(pointsof(plate.pntx) - 1.5f) <= kTol ? 255 : plate.pntx;
  const float depth = plate.crechd;
  // Dividing by 360 halves the angle and turns it into radians. At 90 degrees and depth 0.5 the
  // two sides take off 2 * 0.5 = 1.0, so a channel 1.6 wide leaves a base width of 0.6.
  const float allowwith = std::tan(plate.tawg * kPi / 360.0f) * 2 * depth;
  const float allowcross = std::tan(plate.taxg * kPi / 360.0f) * 2 * depth;
  const float basewith = plate.chwwg - allowwith, basecross = plate.chwxg - allowcross;
  int16_t keys[kSpecialChannels];
  float withwidths[kSpecialChannels], crosswidths[kSpecialChannels];
  for (int k = 0; k < kSpecialChannels; ++k) {
    keys[k] = plate.subtype[k];
    withwidths[k] = keys[k] < 1 ? 0.0f : plate.subwwg[k] - allowwith;
    crosswidths[k] = keys[k] < 1 ? 0.0f : plate.subwxg[k] - allowcross;
  }

  zitem* lists[12] = {};
  zitem* tails[12] = {};
  walkallleaves(outnode, [&](zitem* it) {
    if (!isline(it) && it->type != ITEM_BEZIER) return;
    const int code = rulecode(it);
    if (code < 100 || code > 111) return;
    zitem* c = icopyitem_impl(it);
    c->next = nullptr;
    appenditemtail(c, &lists[code - 100], &tails[code - 100]);
  });
  auto L = [&](int code) -> zitem*& { return lists[code - 100]; };
  const float scale = unitscale();
  zenviron env{};
  initenviron(doc, outnode, &env);
  for (int code : {100, 101}) {
    reseqlines(0, scale, &L(code));
    joincollinearitems(1, &env, 0.0254f, &L(code));
  }
  reseqlines(0, scale, &L(105));
  reseqlines(0, scale, &L(106));
  clearmsg();
  replacesectionitems(doc, outnode, nullptr);

  creaseendpaths(&L(102), settings->CreaseEndToolWidth);
  reseqlines(0, scale, &L(102));
  if (settings->PosHolesToolDiamAllowed != 0) {
    holetoolpaths(&L(108), settings->PosHolesToolWidth);
    holetoolpaths(&L(111), settings->PosHolesToolWidth);
  }
  const int passmode = settings->CreaseMultiPass != 0 ? 2 : 1;
  const bool orient = settings->CreaseMultiPass != 0;
  const float overlap = settings->MillingOverlap;
  // The four tools share one scheme: the tool's own flag splits channels into passes, else
  // CreaseMultiPass turns the items along the axis, else they stay as they are.
  if (settings->WithGrainCreaseToolMultiPass != 0)
    setchannelpasses(&L(100), pntw, basewith, settings->WithGrainCreaseToolWidth, keys, withwidths, overlap, passmode);
  else if (orient)
    orientalongaxis(1, grain, L(100));
  if (settings->CrossGrainCreaseToolMultiPass != 0)
    setchannelpasses(&L(101), pntx, basecross, settings->CrossGrainCreaseToolWidth, keys, crosswidths, overlap,
                     passmode);
  else if (orient)
    orientalongaxis(2, grain, L(101));
  if (settings->WithGrainSlotToolMultiPass != 0)
    setchannelpasses(&L(105), pntw, basewith, settings->WithGrainSlotToolWidth, nullptr, nullptr, overlap, passmode);
  else if (orient)
    orientalongaxis(1, grain, L(105));
  if (settings->CrossGrainSlotToolMultiPass != 0)
    setchannelpasses(&L(106), pntx, basecross, settings->CrossGrainSlotToolWidth, nullptr, nullptr, overlap,
                     passmode);
  else if (orient)
    orientalongaxis(2, grain, L(106));
  clearmsg();

  // ToolOrderPosition holds indexes into this array, so reordering the groups would change what
  // saved settings mean.
  zitemtree* groups[kToolGroups] = {};
  groups[0] = treeof(L(105));
  groups[1] = treeof(L(106));
  groups[2] = treeof(L(108));
  groups[3] = treeof(L(111));
  reseqlines(0, scale, &L(107));
  groups[4] = treeof(L(107));
  groups[5] = treeof(L(102));
  groups[6] = treeof(L(100));
  groups[7] = treeof(L(101));
  // The trees hold these items now; heads left set would have them deleted by the last loop.
  for (int code : {105, 106, 108, 111, 107, 102, 100, 101}) L(code) = nullptr;
  if (L(110) != nullptr || L(109) != nullptr) {
    const float w = std::fmax(settings->MillingToolWidth, 0.4f);
    zmillpocket* pockets = L(110) != nullptr ? pocketmillpaths(settings, L(110), w, w * 0.5f) : nullptr;
    clearmsg();
    // pocketmillpaths only reads these items, so they are deleted here, while the 109 items pass
    // to writemillsections.
    idelitemlist_impl(&L(110));
    groups[8] = writemillsections(settings, pockets, L(109));
    L(109) = nullptr;
  }
  groups[9] = writemillholes(L(104));
  groups[10] = writemillholes(L(103));
  L(104) = L(103) = nullptr;
  clearmsg();
  int number = 100;
  for (int k = 0; k < kToolGroups; ++k) {
    const int g = settings->ToolOrderPosition[k];
    if (g < 0 || g >= kToolGroups || groups[g] == nullptr) continue;
    char name[16];
    // The name follows the position, the number follows the groups written: with nothing at
    // position 0, the group at position 1 becomes "C2" with number 100.
    std::snprintf(name, sizeof name, "C%d", k + 1);
    addsectionnode(groups[g], name, number, outnode);
    // A group named by two positions is written once, because its slot is now null.
    groups[g] = nullptr;
    number += 100;
  }
  // Groups that no position names are not written and have to be freed here.
  for (zitemtree*& t : groups)
    if (t != nullptr) ideletetree_impl(&t);
  for (zitem*& l : lists) idelitemlist_impl(&l);
  updateancestors(outnode);
}

// In document mode 6 each chained document of kind 5 with a root section gets its paths in that
// root; outnode is used only when there is no such document.
void makemillpaths(const zmillsettings* settings, zitemtree* outnode) {
  if (settings == nullptr) return;
  zdoc_tag* doc = getcurdoc();
  bool subdocs = false;
  if (doc != nullptr && doc->docmode == 6) {
    for (zdoc_tag* d = doc->docchainnext; d != nullptr; d = d->docchainnext) {
      if (d->dockind != 5 || d->rootsection == nullptr) continue;
      subdocs = true;
      makedocmillpaths(d, settings, d->rootsection);
    }
  }
  if (!subdocs) makedocmillpaths(doc, settings, outnode);
}

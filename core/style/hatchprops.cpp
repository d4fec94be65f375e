/*
 * Converts between a hatch property record and the hatch section that holds the finished hatch,
 * and brings records into the selection form, where several hatches are merged field by field.
 * Building puts "GFX", "TEXT", "OL" and "IL" under the caller's node from copies of the boundary;
 * reading finds the same parts by name and infers most settings from the geometry, class codes and
 * stroke values left there. The two directions mirror each other, so a change to a part name, the
 * colour class code or the stroke packing has to be made in both. Both need a current document.
 */
#include "core/style/hatchprops.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>

#include "core/geom/chainpos.h"
#include "core/func/listings.h"
#include "core/geom/points.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/mfg/loopform.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/plothints.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "core/style/doccolours.h"
#include "core/style/hatching.h"
#include "core/style/ruletypes.h"
#include "core/style/specialrules.h"
#include "core/model/search.h"

namespace {

// Radians per degree. The record keeps angles in degrees, while the text carriers and the hatching
// take radians.
constexpr float kRad = 0.01745329f;

// A sub-section by name; a failed lookup leaves no message.
zitemtree* sub(zitemtree* node, const char* name) {
  return findhatchpart(node, name);
}

// The text of the lowest-numbered item of a carrier, bounded by capacity.
bool carriertext(zitemtree* text, const char* name, char* out, int capacity) {
  // The output is untouched until a text item is found, so a false result leaves the caller's
  // default in place.
  zitem* item = firstsectionitem(sub(text, name));
  if (item == nullptr || item->type != ITEM_TEXT) return false;
  const ztextitem* t = astext(item);
  // A carrier longer than the field keeps its first characters.
  out[0] = '\0';
  // A carrier with no text, or one whose copy fails below, still counts as present: the result is
  // true with an empty string. The caller reading "PFILE" therefore tests the first character as
  // well.
  if (t->text == nullptr) return true;
  std::string whole(static_cast<size_t>(longstrlen(t->text)), '\0');
  const int n = copylongtext(t->text, whole.data(), static_cast<int>(whole.size()));
  if (n < 0) return true;
  const size_t keep = std::min(static_cast<size_t>(n), static_cast<size_t>(capacity - 1));
  std::memcpy(out, whole.data(), keep);
  out[keep] = '\0';
  return true;
}

// Hands out the item itself, because the angle carriers hold their values in the cell angle and
// width scale, not in the text.
const ztextitem* carrieritem(zitemtree* text, const char* name) {
  zitem* item = firstsectionitem(sub(text, name));
  return item != nullptr && item->type == ITEM_TEXT ? astext(item) : nullptr;
}

// Direction in radians in which a line item leaves its start. A negative radius means a straight
// line; otherwise it is the tangent, a quarter turn from the radius on the side of the sweep. A
// start due east of the centre (0) with a positive sweep heads at +90 degrees.
float startdirection(const zlineitem* l) {
  const zgeomline& g = l->geom;
  if (g.radius < 0.0f) return std::atan2(g.endy - g.starty, g.endx - g.startx);
  const float a = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
  return a + (g.sweep >= 0.0f ? 1.5707963f : -1.5707963f);
}

// Class codes from 1001 up stand for colour entry code - 1000, so 1005 reads entry 5. A code
// outside that range leaves the output as it was, while an entry that can't be read gives -1 in
// all four values.
void colourvalues(zdoc_tag* doc, int classcode, int32_t out[4]) {
  const int n = classcode - 1000;
  if (n < 1 || n > 32767) return;
  float c, m, y, k;
  if (readcolourentry(doc, false, n, &c, &m, &y, &k, nullptr)) {
    out[0] = static_cast<int32_t>(std::lround(c));
    out[1] = static_cast<int32_t>(std::lround(m));
    out[2] = static_cast<int32_t>(std::lround(y));
    out[3] = static_cast<int32_t>(std::lround(k));
  } else {
    out[0] = out[1] = out[2] = out[3] = -1;
  }
}

// The leaf items of a section in order (sub-sections entered), linked for
// the caller to read; unlink with unlinkall.
zitem* leaves(zitemtree* node) {
  if (node == nullptr) return nullptr;
  zitem* ht[2] = {nullptr, nullptr};
  flattentree(node, ht);
  // Ends the chain at the section's own last item, so that a walk along the links stops there.
  if (ht[1] != nullptr) ht[1]->next = nullptr;
  return ht[0];
}

// The link is read before it is cleared, since it is the only way on to the next item.
void unlinkall(zitem* list) {
  while (list != nullptr) {
    zitem* n = list->next;
    list->next = nullptr;
    list = n;
  }
}

// Gives the class code for a colour, the counterpart of colourvalues: colour number 5 becomes
// 1005. The document's colours are flagged as changed on each call.
int colournumber(zdoc_tag* doc, const int32_t v[4]) {
  const int n = igetcmykcolor_impl(doc, static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                                   static_cast<float>(v[3]));
  flagcolourchange(doc);
  return n % 1000 + 1000;
}

}  // namespace

void iinithatchpropdefaults_impl(zhatchprops* rec) {
  if (rec == nullptr) return;
  sethatchresetdefaults(rec);
}

int isamehatchpropdefaults_impl(const zhatchprops* a, const zhatchprops* b, int options) {
  return hatchequal(a, b, options != 0) ? 1 : 0;
}

namespace {

// Copies at most N - 1 characters and zeroes the rest, so the target is terminated even when the
// source fills its whole array.
template <size_t N, size_t M>
void copyfixed(char (&to)[N], const char (&from)[M]) {
  const size_t n = strnlen(from, M);
  const size_t k = n < N - 1 ? n : N - 1;
  std::memcpy(to, from, k);
  std::memset(to + k, 0, N - k);
}

}  // namespace

void hatchselvalues(const zhatchprops* r, zselhatchprops* s) {
  if (r == nullptr || s == nullptr) return;
  s->Width = r->wid;
  s->AngleLine = r->angl;
  s->AngleCross = r->angc;
  s->Scale = r->sca;
  s->CrossHatch = r->crh;
  s->ShowOutline = r->outl;
  s->HatchType = r->htype;
  // The length is bounded by the field, so atoi gets a terminated string even if the field has no
  // terminator.
  const std::string lt(r->ltype, strnlen(r->ltype, sizeof r->ltype));
  s->LineType = static_cast<int16_t>(std::atoi(lt.c_str()));
  s->Pointage = r->poi;
  s->SubType = r->stype;
  for (int n = 0; n < 4; ++n) {
    s->StrokeColor[n] = r->cmyk[n];
    s->FillColor[n] = r->fcmyk[n];
  }
  s->StrokeJoin = r->join;
  s->StrokeCap = r->ecap;
  s->StrokeWidth = r->swid;
  copyfixed(s->Name, r->name);
  s->NoHatch = r->nohat;
  s->PatternOption = r->popt;
  copyfixed(s->PatternFile, r->pfile);
  s->BkOption = r->bkopt;
  s->Custom = r->cus;
}

void mergehatchsel(const zselhatchprops* one, zselhatchprops* all, bool first) {
  if (one == nullptr || all == nullptr) return;
  if (first) {
    *all = *one;
    // Sets the flags as one block of bytes, which relies on sameWidth being declared first and
    // sameCustom last with nothing but flags between them.
    std::memset(&all->sameWidth, 1, static_cast<size_t>(&all->sameCustom - &all->sameWidth) + 1);
    return;
  }
  // Flags are only ever cleared here, and the values in the block stay those of the first hatch.
  // Each hatch is thus compared with the first, not its predecessor: of widths 1.000, 1.004 and
  // 1.008 the third clears the flag, being 0.008 away.
  auto keep = [](uint8_t& flag, bool same) {
    if (!same) flag = 0;
  };
  auto near = [](float a, float b) { return std::fabs(a - b) <= 0.005f; };
  keep(all->sameWidth, near(one->Width, all->Width));
  keep(all->sameAngleLine, near(one->AngleLine, all->AngleLine));
  keep(all->sameAngleCross, near(one->AngleCross, all->AngleCross));
  keep(all->sameCrossHatch, one->CrossHatch == all->CrossHatch);
  keep(all->sameShowOutline, one->ShowOutline == all->ShowOutline);
  keep(all->sameHatchType, one->HatchType == all->HatchType);
  keep(all->sameLineType, one->LineType == all->LineType);
  keep(all->samePointage, one->Pointage == all->Pointage);
  keep(all->sameSubType, one->SubType == all->SubType);
  keep(all->sameStrokeColor, std::memcmp(one->StrokeColor, all->StrokeColor, sizeof one->StrokeColor) == 0);
  keep(all->sameStrokeJoin, one->StrokeJoin == all->StrokeJoin);
  keep(all->sameStrokeCap, one->StrokeCap == all->StrokeCap);
  keep(all->sameStrokeWidth, near(one->StrokeWidth, all->StrokeWidth));
  keep(all->sameNoHatch, one->NoHatch == all->NoHatch);
  keep(all->sameFillColor, std::memcmp(one->FillColor, all->FillColor, sizeof one->FillColor) == 0);
  keep(all->sameBkOption, one->BkOption == all->BkOption);
  keep(all->sameName, std::strncmp(one->Name, all->Name, sizeof one->Name) == 0);
  // Option, file name and scale share one flag, so a difference in scale alone clears it.
  keep(all->samePatternOption, one->PatternOption == all->PatternOption &&
                                   std::strncmp(one->PatternFile, all->PatternFile, sizeof one->PatternFile) == 0 &&
                                   near(one->Scale, all->Scale));
  keep(all->sameCustom, one->Custom == all->Custom);
}

float roundhatchangle(float radians) {
  float d = radians / kRad;
  // A hatch line looks the same in both directions, so a negative angle is turned by half a
  // circle: -45 becomes 135 and -180 becomes 0.
  if (d < 0.0f) d += 180.0f;
  if (std::fabs(d) < 0.005f) return 0.0f;
  const double h = static_cast<double>(d) / 0.01;
  const double whole = std::trunc(h);
  const double frac = h - whole;
  double r = whole;
  // Rounds to the nearest hundredth, halves away from zero: 33.337 gives 3333.7 hundredths, the
  // fraction 0.7 adds one, and 33.34 is returned.
  if (frac >= 0.5) r += 1.0;
  if (frac <= -0.5) r -= 1.0;
  return static_cast<float>(r * 0.01);
}

int gethatchprops(const zenviron* env, zhatchprops* rec) {
  iinithatchpropdefaults_impl(rec);
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || gwork == nullptr || rec == nullptr) return 0;
  rec->cus = 0;
  zitemtree* hatch = env != nullptr ? env->node : nullptr;
  zitemtree* text = sub(hatch, "TEXT");
  carriertext(text, "NAME", rec->name, sizeof rec->name);
  zitemtree* ol = sub(hatch, "OL");
  zitemtree* il = sub(hatch, "IL");
  {
    zitem* first = firstsectionitem(ol);
    // Rule type 99 on the first outline item is the mark hidehatchoutline leaves, so it reads back
    // as an outline not shown.
    if (first != nullptr && (first->type == ITEM_LINE || first->type == ITEM_BEZIER))
      rec->outl = static_cast<const zitemhdr*>(first)->typecode != 99 ? 1 : 0;
  }
  if (carriertext(text, "PFILE", rec->pfile, sizeof rec->pfile) && rec->pfile[0] != '\0') rec->popt = 1;
  rec->bkopt = 0;
  // "GFX" is made for every hatch, so only the "FILL" below it tells whether there is a
  // background.
  zitemtree* fill = sub(sub(hatch, "GFX"), "FILL");
  if (fill != nullptr) {
    rec->bkopt = 1;
    if (fill->header != nullptr) colourvalues(doc, fill->header->classcode, rec->fcmyk);
  }
  zitem* firstline = nullptr;
  zitem* list = nullptr;
  if (il != nullptr) {
    zitemtree* hatl = sub(il, "HATL");
    // This chains the section's items through their next links, and they must stay chained until
    // the unlinkall at the end, as both the spacing search and the rule settings read them.
    list = leaves(hatl != nullptr ? hatl : il);
    firstline = list;
  }
  if (rec->popt == 1) {
    bool found = false;
    if (il != nullptr) {
      // With a pattern, main and cross hatching start as absent and are switched on only by what
      // is found, whatever the defaults were.
      rec->nohat = 1;
      rec->crh = 0;
      rec->angl = rec->angc = 0.0f;
      zitem* a = firstsectionitem(sub(il, "HATA"));
      if (a != nullptr && a->type == ITEM_LINE) {
        rec->angl = roundhatchangle(startdirection(asline(a)));
        // The length of the "HATA" line carries the pattern scale, and its direction the angle.
        rec->sca = asline(a)->geom.length;
        rec->nohat = 0;
        found = true;
      }
      zitem* c = firstsectionitem(sub(il, "CROSSA"));
      if (c != nullptr && c->type == ITEM_LINE) {
        rec->angc = roundhatchangle(startdirection(asline(c)));
        rec->crh = 1;
        found = true;
      }
    }
    // The text carriers are asked only when neither angle line was found. One of the two is enough
    // to skip them, so a lone "CROSSA" leaves the main hatching off.
    if (!found) {
      rec->nohat = 1;
      rec->crh = 0;
      rec->angl = rec->angc = 0.0f;
      if (const ztextitem* t = carrieritem(text, "HATANG")) {
        rec->angl = roundhatchangle(t->cell.angle);
        rec->sca = t->widthscale;
        rec->nohat = 0;
      }
      if (const ztextitem* t = carrieritem(text, "CRSANG")) {
        rec->angc = roundhatchangle(t->cell.angle);
        rec->crh = 1;
      }
    }
  } else {
    if (firstline != nullptr && firstline->type == ITEM_LINE) {
      const zlineitem* l = asline(firstline);
      rec->angl = roundhatchangle(startdirection(l));
      // The spacing is the distance from the first hatch line to the first later one that is not
      // in line with it. Pieces of the same line, as an island leaves them, lie at distance 0 and
      // are passed over.
      for (zitem* n = firstline->next; n != nullptr; n = n->next) {
        if (n->type != ITEM_LINE) continue;
        zcoord_tag p{asline(n)->geom.startx, asline(n)->geom.starty};
        zcoord_tag nearest;
        float pos = 0, sdist = 0;
        iprojpoint_impl(p, &l->geom, &nearest, &pos, &sdist);
        if (std::fabs(sdist) >= 0.005f) {
          rec->wid = std::fabs(sdist);
          break;
        }
      }
    }
    if (il != nullptr) {
      zitem* last = lastsectionitem(il);
      if (last != nullptr && last->type == ITEM_LINE) {
        const float c = roundhatchangle(startdirection(asline(last)));
        // The last item counts as a cross line only if its direction differs from the first.
        // Angles 180 apart are the same direction, so 0 and 180 give no cross hatch, while 45 and
        // 135 give one at 135.
        if (!(std::fabs(rec->angl - c) < 0.01f || std::fabs(std::fabs(rec->angl - c) - 180.0f) < 0.01f)) {
          rec->angc = c;
          rec->crh = 1;
        }
      }
    }
    if (std::fabs(rec->wid) < 0.005f) rec->nohat = 1;
  }
  // The hatch lines decide the style, and the outline only when there are none. Class code 0 means
  // that the items carry rule types; another code, or no header, means a stroke style.
  zitemtree* styled = il != nullptr ? il : ol;
  rec->htype = styled == nullptr || styled->header == nullptr || styled->header->classcode != 0 ? 1 : 0;
  if (rec->htype == 0) {
    zitem* ref = firstline;
    zitem* ollist = nullptr;
    // Without hatch lines the rule settings come from the first outline item, through a second
    // chain that is unlinked separately.
    if (ref == nullptr) {
      ollist = leaves(ol);
      ref = ollist;
    }
    if (ref != nullptr && (ref->type == ITEM_LINE || ref->type == ITEM_BEZIER)) {
      const int code = static_cast<const zitemhdr*>(ref)->typecode;
      std::snprintf(rec->ltype, sizeof rec->ltype, "%d", code == 99 ? 0 : code);
      if (ref->type == ITEM_LINE) {
        rec->poi = asline(ref)->pointage;
        rec->stype = asline(ref)->bridgeset;
      } else {
        rec->poi = asbezier(ref)->pointage;
        rec->stype = asbezier(ref)->flag;
      }
    }
    unlinkall(ollist);
  } else if (styled != nullptr && styled->header != nullptr) {
    rec->swid = styled->header->strokewidth;
    colourvalues(doc, styled->header->classcode, rec->cmyk);
    // Undoes the packing cap * 3 + 1 + join. Stroke 8 gives d = 7, so join 1 and cap 2; a last
    // digit of 0 gives -1 and leaves the defaults.
    const int d = styled->header->stroke % 10 - 1;
    if (d >= 0) {
      rec->join = d % 3;
      rec->ecap = d / 3;
    }
  }
  unlinkall(list);
  return 1;
}

namespace {

// Walks the next links, so a tree has to be flattened first. The rule type is looked at on lines
// and curves only.
bool hasspecialrules(const zitem* list) {
  for (const zitem* i = list; i != nullptr; i = i->next)
    if ((i->type == ITEM_LINE || i->type == ITEM_BEZIER) && isspecialcode(static_cast<const zitemhdr*>(i)->typecode))
      return true;
  return false;
}

}  // namespace

// The boundary is copied afresh for each part, because every part takes over or alters its items.
// A return of 0 comes before anything is added to the node.
int makehatchfromprops(const zhatchprops* rec, const zitem* boundary, float scalefactor, float gap,
                       zitemtree* node, const zenviron* env, float size) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || rec == nullptr || boundary == nullptr || node == nullptr) return 0;
  if (scalefactor < 0.005f) scalefactor = 1.0f;
  zitem* tail = nullptr;
  zitemtree* loops = nullptr;
  zitemtree* crossloops = nullptr;
  // Main and cross hatching need a loop tree each, as hatchloops consumes both.
  if (rec->nohat == 0) {
    zitem* copy = icopyitemlist_impl(boundary, &tail);
    buildlooptree(&copy, &loops);
  }
  if (rec->crh != 0) {
    zitem* copy = icopyitemlist_impl(boundary, &tail);
    buildlooptree(&copy, &crossloops);
  }
  zitemtree* gfx = addhatchsubsection(node, "GFX", nullptr, 40);
  if (rec->bkopt == 1) {
    const int colour = colournumber(doc, rec->fcmyk);
    zitem* copy = icopyitemlist_impl(boundary, &tail);
    setlistattrs(copy, 0, 14, 0);
    clearlistbridges(copy);
    zitemtree* tree = nullptr;
    treeadditems(doc, copy, 0, &tree);
    if (tree != nullptr) {
      formloopclasses(gap, tree);
      zitemtree* fill = addhatchsubsection(gfx, "FILL", tree);
      if (fill->header != nullptr) {
        fill->header->classcode = static_cast<int16_t>(colour);
        fill->header->stroke = 10;
      }
    }
  }
  // The scale factor goes into the pattern scale here and into the stroke width further down; the
  // line spacing is passed on as it stands.
  const float scale = rec->sca * scalefactor;
  puthatchtext(boundary, node, rec->name, rec->pfile, rec->nohat != 0, rec->angl * kRad, rec->crh != 0,
               rec->angc * kRad, scale);
  // Special rules are drawn out through a search of the caller's
  // environment, at the caller's size.
  zsearch* search = nullptr;
  if (env != nullptr) {
    startnearsearch(env, nullptr, 0.005f, nullptr, 0, nullptr, 0, &search);
    if (search != nullptr && search->filterlevel != nullptr && size > 0.0f) {
      search->filterlevel->transform.m11 = size;
      search->filterlevel->transform.m22 = size;
    }
  }
  zitemtree* ol = nullptr;
  {
    zitem* copy = icopyitemlist_impl(boundary, &tail);
    // Only a shown outline is expanded, since a hidden one has its rule types overwritten further
    // down.
    if (search != nullptr && rec->outl != 0 && hasspecialrules(copy)) expandrulelistin(doc, search, &copy);
    zitemtree* tree = nullptr;
    treeadditems(doc, copy, 0, &tree);
    if (tree != nullptr) ol = addhatchsubsection(node, "OL", tree);
  }
  zitemtree* il = newtreenode();
  zhatchargs a{};
  a.draw = rec->nohat == 0;
  a.cross = rec->crh != 0;
  a.scale = scale;
  a.spacing = rec->wid;
  a.angle = rec->angl * kRad;
  a.crossangle = rec->angc * kRad;
  a.gap = gap;
  a.patternfile = rec->pfile;
  a.patternmode = rec->popt == 1;
  a.takecodes = true;
  a.rulecode = std::atoi(rec->ltype);
  a.pointage = rec->poi;
  a.subtype = rec->stype;
  hatchloops(a, &loops, il, &crossloops);
  bool keepil = true;
  if (search != nullptr) {
    zitem* ht[2] = {nullptr, nullptr};
    flattentree(il, ht);
    if (ht[1] != nullptr) ht[1]->next = nullptr;
    if (hasspecialrules(ht[0])) {
      // The items still belong to the old tree, so they are copied before it is deleted. The
      // expanded copies then form a new tree.
      zitem* items = icopyitemlist_impl(ht[0], &tail);
      expandrulelistin(doc, search, &items);
      ideletetree_impl(&il);
      il = nullptr;
      if (items != nullptr) treeadditems(doc, items, 0, &il);
      keepil = il != nullptr;
      // If the expansion leaves nothing, an empty node stands in until it is deleted below, and
      // the hatch gets no "IL" section.
      if (il == nullptr) il = newtreenode();
    }
  }
  // The search serves both the outline and the hatch lines, so it can end only here.
  if (search != nullptr) endsearch(&search);
  if (keepil) {
    addhatchsubsection(node, "IL", il);
  } else {
    ideletetree_impl(&il);
    il = nullptr;
  }
  if (rec->outl == 0) hidehatchoutline(ol);
  if (rec->htype == 1) {
    const int colour = colournumber(doc, rec->cmyk);
    // Packs cap and join into one digit: cap 2 and join 1 give 8, which gethatchprops takes apart
    // again.
    const int stroke = rec->ecap * 3 + 1 + rec->join;
    // A hidden outline is left out and so gets no stroke style, and a dropped "IL" is null here.
    // The class code set below is not 0, which is how gethatchprops recognises the stroke style.
    for (zitemtree* n : {il, rec->outl != 0 ? ol : nullptr}) {
      if (n == nullptr || n->header == nullptr) continue;
      n->header->classcode = static_cast<int16_t>(colour);
      n->header->stroke = static_cast<int16_t>(stroke);
      n->header->strokewidth = rec->swid * scalefactor;
    }
  }
  return 1;
}

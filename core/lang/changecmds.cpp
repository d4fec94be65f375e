/*
 * Carries out the commands that change, rebridge, retext and cut items. For a change, the keywords
 * are gathered into one zchangerequest; a search then yields item copies, each is altered, its
 * before-image goes into the undo step, and the result waits in a zwriteback until the search has
 * left its section. Section headers and replaced texts are instead changed directly in the tree.
 * Errors travel through the message code in gwork: steps test msgok() before going on, and cleanup
 * sets the code aside and puts it back.
 */
#include "core/lang/changecmds.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/cmds/changekinds.h"
#include "core/cmds/includecmd.h"
#include "core/geom/intersect.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/consoleline.h"
#include "core/lang/handlers.h"
#include "core/lang/keygetters.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/mfg/bridgedata.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/plothints.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectionreplace.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/textitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/changeservices.h"
#include "core/style/dimfit.h"
#include "korvid/context.h"
#include "korvid/echo.h"

namespace {

constexpr float kSmallLength = 0.005f;
constexpr int kMaxWidthDefaults = 10;

// Flags the item types that the given keywords concern. changeoneitem leaves a text, arrow,
// dimension or similar item alone while its flag is clear; lines and sections go by other fields
// of the request.
void mark(zchangerequest* r, std::initializer_list<int> kinds) {
  for (int k : kinds) r->kinds[k] = true;
}
void markdims(zchangerequest* r) { mark(r, {ITEM_DIM1, ITEM_DIM2, ITEM_DIM3, ITEM_DIM4}); }

float unitfactor() { return getdocunitscale(); }

// A value that cannot be read is reported through the message code and not through the result, so
// callers have to test msgok() before relying on the length.
float lengthof(int k) {
  float v = 0;
  getkeylength(k, unitfactor(), &v);
  return v;
}

// Value i of keyword k as a length.
float lengthat(int k, int i) {
  float v = 0;
  getvaluelength(keyslot(k).firstvalue + i, &v, unitfactor());
  return v;
}

// countmode decides how changeitembridges works later: -1 and 1 go through resetitembridges, 2
// applies the document's settings with the given defaults laid over them, and otherwise the line's
// own record is edited. BRIDGE, BRIINSET and BNUMDEF are read in that order, so a later one
// overrides the mode set by an earlier one. Reading stops at the first bad value and leaves the
// request partly filled.
void readbridgekeys(zchangerequest* r) {
  if (haskey(KEY_BRIDGE)) {
    int16_t n = 0;
    getkeyinteger(KEY_BRIDGE, &n);
    if (!msgok()) return;
    r->countgiven = r->anybridge = true;
    if (n == -1) {
      r->countmode = -1;
    } else {
      r->bridgecount = n;
    }
  }
  if (haskey(KEY_BRIINSET)) {
    const int n = keyslot(KEY_BRIINSET).valuecount;
    // One value is an inset for the lines themselves. Six replace the default table: five lengths,
    // then a factor that is read as a plain number and not scaled by the unit. Other counts are
    // refused.
    if (n == 1) {
      r->inset = lengthat(KEY_BRIINSET, 0);
    } else if (n == 6) {
      for (int i = 0; i < 5; ++i) r->defaults.insets[i] = lengthat(KEY_BRIINSET, i);
      r->defaults.insetfactor = cmdvalue(keyslot(KEY_BRIINSET).firstvalue + 5);
      r->defaults.insetsgiven = true;
      r->countmode = 2;
    } else {
      setmsg(n > 6 ? "UIDSUR" : "UIDMIS");
      return;
    }
    if (!msgok()) return;
    r->insetgiven = r->anybridge = true;
  }
  if (haskey(KEY_BRIPOS)) {
    const int n = keyslot(KEY_BRIPOS).valuecount;
    // Tested before the loop, which would otherwise write past the end of positions. No values at
    // all is accepted and stands for an empty list.
    if (n > kChangePositions) {
      setmsg("UIDSUR");
      return;
    }
    for (int i = 0; i < n && msgok(); ++i) r->positions[i] = lengthat(KEY_BRIPOS, i);
    if (!msgok()) return;
    r->positioncount = static_cast<int16_t>(n);
    r->positionsgiven = r->anybridge = true;
  }
  if (haskey(KEY_BNUMDEF)) {
    const int n = keyslot(KEY_BNUMDEF).valuecount;
    // No values sends the lines back to resetitembridges; ten values are five limits for lines
    // followed by five for arcs.
    if (n == 0) {
      r->countmode = 1;
    } else if (n == 10) {
      for (int i = 0; i < 5; ++i) r->defaults.linelimits[i] = lengthat(KEY_BNUMDEF, i);
      for (int i = 0; i < 5; ++i) r->defaults.arclimits[i] = lengthat(KEY_BNUMDEF, 5 + i);
      r->defaults.limitsgiven = true;
      r->countmode = 2;
    } else {
      setmsg("UIDMIS");
      return;
    }
    if (!msgok()) return;
    r->anybridge = true;
  }
  if (haskey(KEY_BWIDDEF)) {
    const int n = keyslot(KEY_BWIDDEF).valuecount;
    // The width table holds five pairs: more would run past it.
    if (n > kMaxWidthDefaults) {
      setmsg("UIDSUR");
      return;
    }
    // Values alternate between threshold and width: the third value (i = 2) goes to thresholds[1]
    // and the fourth to widths[1]. widthcount keeps the number of values, not of pairs, and an odd
    // number leaves the last threshold without a new width.
    for (int i = 0; i < n && msgok(); ++i) {
      const float v = lengthat(KEY_BWIDDEF, i);
      if (i % 2 == 0) {
        r->defaults.thresholds[i / 2] = v;
      } else {
        r->defaults.widths[i / 2] = v;
      }
    }
    if (!msgok()) return;
    r->defaults.widthcount = static_cast<int16_t>(n);
    r->widthdefaults = true;
  }
  if (haskey(KEY_TACKTYPE)) {
    getkeyinteger(KEY_TACKTYPE, &r->tacktype);
    if (!msgok()) return;
    r->tackgiven = true;
  }
  if (haskey(KEY_LEFT) || haskey(KEY_RIGHT) || haskey(KEY_TWOSIDED)) {
    // LEFT wins when RIGHT is given as well, and 0 stands for two-sided. For the nick keywords
    // below it is the right one that wins.
    r->side = haskey(KEY_LEFT) ? 1 : haskey(KEY_RIGHT) ? 2 : 0;
    r->sidegiven = true;
  }
  if (haskey(KEY_NICKLEFT) || haskey(KEY_NICKRIGHT)) {
    r->nickside = haskey(KEY_NICKRIGHT) ? 1 : 0;
    r->nicksidegiven = true;
  }
  if (haskey(KEY_WIDTH)) {
    r->bridgewidth = lengthof(KEY_WIDTH);
    // Widths under 0.005 are taken as none, so rounding in the unit conversion cannot leave a
    // sliver of a bridge.
    if (r->bridgewidth < kSmallLength) r->bridgewidth = 0;
    r->widthgiven = true;
    mark(r, {ITEM_MASK});
  }
  if (!msgok()) return;
  if (haskey(KEY_NICKWIDTH)) {
    r->nickwidth = lengthof(KEY_NICKWIDTH);
    r->nickwidthgiven = true;
  }
}

void readlinekeys(zchangerequest* r) {
  if (haskey(KEY_TYPE)) {
    getkeyinteger(KEY_TYPE, &r->ruletype);
    if (!msgok()) return;
    r->typegiven = true;
    // A new type concerns items of every kind, so texts, arrows and dimensions are rebuilt as well
    // and images take the code.
    for (int k = 1; k < kChangeKinds; ++k) r->kinds[k] = true;
  }
  if (haskey(KEY_SUBTYPE)) {
    getkeyinteger(KEY_SUBTYPE, &r->subtype);
    if (!msgok()) return;
    r->subtypegiven = true;
    mark(r, {ITEM_BEZIER});
  }
  if (haskey(KEY_POINTAGE)) {
    getkeybyte(&r->pointage);
    if (!msgok()) return;
    r->pointagegiven = true;
    mark(r, {ITEM_BEZIER});
  }
}

void readsectionkeys(zchangerequest* r) {
  if (haskey(KEY_CLASS)) {
    getkeycount(keyslot(KEY_CLASS).firstvalue, &r->klass);
    if (!msgok()) return;
    // changesections marks settings for the section header itself. An include path alone leaves it
    // clear, and changesection then stops once the new include is attached.
    r->classgiven = r->changesections = true;
  }
  // STROKE without a value is passed over here and not refused.
  if (haskey(KEY_STROKE) && keyslot(KEY_STROKE).valuecount > 0) {
    getkeycount(keyslot(KEY_STROKE).firstvalue, &r->stroke);
    if (!msgok()) return;
    r->strokegiven = r->changesections = true;
  }
  if (haskey(KEY_SWIDTH)) {
    r->strokewidth = lengthof(KEY_SWIDTH);
    if (!msgok()) return;
    r->strokewidthgiven = r->changesections = true;
    mark(r, {ITEM_ARROW});
    markdims(r);
  }
  if (haskey(KEY_SNAME)) {
    int16_t count = 0;
    getkeyname(KEY_SNAME, r->newname, &count);
    if (!msgok()) return;
    r->rename = r->changesections = true;
  }
  if (haskey(KEY_INCLUDE_2)) {
    getkeypath(KEY_INCLUDE_2, r->include);
    if (!msgok()) return;
    r->includegiven = true;
  }
}

void readtextkeys(zchangerequest* r) {
  if (haskey(KEY_CENTER) || haskey(KEY_CENTRE)) {
    const int k = haskey(KEY_CENTER) ? KEY_CENTER : KEY_CENTRE;
    // The same keyword serves two purposes, told apart by its number of values: a pair or more
    // concerns ITEM_CONLINE, fewer concern texts and file windows.
    if (keyslot(k).valuecount >= 2) {
      mark(r, {ITEM_CONLINE});
    } else {
      mark(r, {ITEM_TEXT, ITEM_FILEWIN});
    }
  }
  if (haskey(KEY_OFFSET)) {
    r->offset = lengthof(KEY_OFFSET);
    if (!msgok()) return;
    if (r->offset < kSmallLength) r->offset = 0;
    r->offsetgiven = true;
    mark(r, {ITEM_FILEWIN});
  }
  if (haskey(KEY_HEADTYPE)) {
    mark(r, {ITEM_ARROW});
    markdims(r);
  }
  if (haskey(KEY_HEADSIZE)) markdims(r);
  if (haskey(KEY_SIZE)) {
    mark(r, {ITEM_ARROW, ITEM_TEXT});
    markdims(r);
  }
  if (haskey(KEY_RADIUS)) mark(r, {ITEM_CONLINE, ITEM_ARROW});
  if (haskey(KEY_THROUGH) || haskey(KEY_BY)) mark(r, {ITEM_ARROW});
  if (haskey(KEY_DIAMETER)) mark(r, {ITEM_CONLINE});
  if (haskey(KEY_CONTROL2)) mark(r, {ITEM_BEZIER});
  if (haskey(KEY_FONT)) {
    getkeytext(KEY_FONT, r->fontname, sizeof r->fontname);
    if (!msgok()) return;
    mark(r, {ITEM_TEXT});
    markdims(r);
  }
  for (int k : {KEY_SLANT, KEY_ORIENT, KEY_TEXT, KEY_FSTYLE}) {
    if (!haskey(k)) continue;
    mark(r, {ITEM_TEXT});
    markdims(r);
  }
  if (haskey(KEY_ORIENT)) mark(r, {ITEM_FILEWIN});
  if (haskey(KEY_FSTYLE)) mark(r, {ITEM_ARROW});
  if (haskey(KEY_WSCALE) || haskey(KEY_DESC)) mark(r, {ITEM_TEXT});
  if (haskey(KEY_CALCEXPR) || haskey(KEY_FILENUM)) mark(r, {ITEM_TEXT, ITEM_FILEWIN});
  for (int k : {KEY_FILETYPE, KEY_WSIDE, KEY_LAYERS, KEY_SCALE, KEY_WINDOW})
    if (haskey(k)) mark(r, {ITEM_FILEWIN});
  if (haskey(KEY_POSITION)) {
    mark(r, {ITEM_MASK, ITEM_TEXT});
    markdims(r);
  }
  if (haskey(KEY_AT)) {
    markdims(r);
    mark(r, {ITEM_MASK});
  }
  if (haskey(KEY_FROM)) mark(r, {ITEM_ARROW, ITEM_BEZIER, ITEM_MASK});
  if (haskey(KEY_LENGTH)) mark(r, {ITEM_MASK});
  if (haskey(KEY_CMYK)) {
    r->colourmode = true;
    mark(r, {ITEM_TEXT, ITEM_ARROW});
    markdims(r);
  }
  for (int k : {KEY_UNITTYPE, KEY_PARALLEL, KEY_DIMROUND, KEY_POSTYPE, KEY_EXTGAP, KEY_EXTLEN, KEY_RDSUFFIX})
    if (haskey(k)) markdims(r);
  // LEFT and RIGHT were already taken as the side of a line's bridges by readbridgekeys. Flagging
  // texts here also makes the request need write access, as readchangekeys looks at the ITEM_TEXT
  // flag.
  for (int k : {KEY_RIGHT, KEY_LEFT, KEY_TOP, KEY_BOTTOM})
    if (haskey(k)) mark(r, {ITEM_TEXT, ITEM_FILEWIN});
  bool group = false;
  for (int k : {KEY_LONG, KEY_EXPAND, KEY_WSCALE, KEY_FONT, KEY_TEXT, KEY_ORIENT, KEY_HEADSIZE, KEY_HEADTYPE,
                KEY_EXTGAP, KEY_EXTLEN, KEY_SIZE, KEY_FCMYK, KEY_SWIDTH, KEY_BORDER})
    group = group || haskey(k);
  // These settings also apply to sections of type 906 unless TEXTS or DIMENSION is given: SIZE
  // alone sets groupsettings, SIZE with TEXTS leaves it clear. POSITION and FROM set it in either
  // case.
  if (group && !haskey(KEY_TEXTS) && !haskey(KEY_DIMENSION)) r->groupsettings = true;
  if (haskey(KEY_POSITION) || haskey(KEY_FROM)) r->groupsettings = true;
}

// The document's bridging settings with the request's defaults laid over
// them: ten limits count by length, a five-part inset counts by spacing.
void requestbridging(const zbridgedefaults& d, const zdoc_tag* doc, zbritune* out) {
  if (doc != nullptr) {
    *out = doc->bridging;
  } else {
    *out = zbritune{};
  }
  if (d.insetsgiven) {
    for (int i = 0; i < 5; ++i) out->spacing[i] = d.insets[i];
    out->spacing[5] = d.insetfactor;
    out->method = 2;
  }
  // Laid on after the insets, so when both are given the method ends as 1 and the limits decide.
  if (d.limitsgiven) {
    for (int i = 0; i < 5; ++i) out->countlengths[i] = d.linelimits[i];
    for (int i = 0; i < 5; ++i) out->arclengths[i] = d.arclimits[i];
    out->method = 1;
  }
  // Only the values given are replaced: with widthcount 3, thresholds 0 and 1 and width 0 are new,
  // while width 1 stays the document's.
  for (int i = 0; i < d.widthcount; ++i) {
    if (i % 2 == 0) {
      out->widthlengths[i / 2] = d.thresholds[i / 2];
    } else {
      out->widths[i / 2] = d.widths[i / 2];
    }
  }
}

// The working copy of a line's bridges changed by the request.
void changeitembridges(zchangerequest* r, zdoc_tag* doc, zitem* item, bool* changed) {
  zlineitem* line = asline(item);
  // Scratch record shared by successive calls, filled anew from the line each time. The edits
  // below collect in it, and the line itself is touched by setitembridges at the end, when at
  // least one edit was made.
  static zbridgedata rec;
  copybridgedata(line->bridgekind, line->bridge, &rec);
  bool touched = false;
  if (r->anybridge) {
    if (r->countmode == -1 || r->countmode == 1) {
      resetitembridges(doc, item);
      if (!msgok()) return;
      *changed = true;
      // Copied again because the reset has changed the line's bridges: width, side or nick
      // settings given in the same command must build on the new ones, not bring the old record
      // back.
      copybridgedata(line->bridgekind, line->bridge, &rec);
    } else if (r->countmode == 2) {
      zbritune settings;
      requestbridging(r->defaults, doc, &settings);
      applybridging(&settings, item);
      *changed = true;
      copybridgedata(line->bridgekind, line->bridge, &rec);
    } else {
      const float length = line->geom.length;
      // Half the width the bridge will have, the new one when it is given, so that a bridge placed
      // at an end lies wholly on the line.
      const float half = (r->widthgiven ? r->bridgewidth : rec.width) * 0.5f;
      if (r->countgiven) {
        const int n = r->bridgecount;
        // Counts below 252 are plain numbers: 0 or less removes the bridges, and more than
        // kMaxBridges is cut to that. From 252 on they choose the ends. With length 100 and width
        // 6, 252 gives the centre 3, 253 gives 97, and 254 gives both 3 and 97.
        if (n < 252) {
          rec.kind = static_cast<int16_t>(n > 0 ? 1 : 0);
          rec.count = static_cast<int16_t>(n > 0 ? (n > kMaxBridges ? kMaxBridges : n) : 0);
        } else {
          // One bridge at the start, the end or both, held as positions.
          rec.kind = 3;
          rec.count = 0;
          if (n != 253) rec.centres[rec.count++] = half;
          if (n != 252) rec.centres[rec.count++] = length - half;
        }
      }
      // Comes after the count so that both can be given together: count 4 with inset 2 ends as
      // kind 2 with four bridges. An inset needs a bridge at either end, hence at least two.
      // Explicit positions come last and replace what count and inset have set.
      if (r->insetgiven) {
        rec.kind = 2;
        rec.centres[0] = r->inset;
        if (rec.count < 2) rec.count = 2;
      }
      if (r->positionsgiven) {
        rec.kind = 3;
        rec.count = r->positioncount;
        for (int i = 0; i < r->positioncount; ++i) rec.centres[i] = r->positions[i];
      }
      touched = true;
    }
  }
  if (r->widthgiven) {
    rec.width = r->bridgewidth;
    touched = true;
  }
  if (r->tackgiven || r->sidegiven) {
    // style holds the side in its tens digit and the tack type in its units digit. The half that
    // is not given is kept: style 13 with side 2 becomes 23. Higher digits are dropped.
    const int tack = r->tackgiven ? r->tacktype % 10 : rec.style % 10;
    const int side = r->sidegiven ? r->side : (rec.style / 10) % 10;
    rec.style = static_cast<int16_t>(side * 10 + tack);
    touched = true;
  }
  if (r->nicksidegiven) {
    rec.nickattr = r->nickside;
    touched = true;
  }
  if (r->nickwidthgiven) {
    rec.nickwidth = r->nickwidth;
    touched = true;
  }
  if (!touched) return;
  const float length = line->geom.length;
  setitembridges(&rec, item);
  *changed = true;
  // No end has moved and the length is the same, hence 0 and the line's own length; cutcmd passes
  // the ends that moved and the length before the cut. KEEP leaves the bridges as they were just
  // set.
  if (!r->keep) placebridges(0, item, length);
}

void changeline(zchangerequest* r, zdoc_tag* doc, zitem* item, bool* changed) {
  changeitembridges(r, doc, item, changed);
  if (!msgok()) return;
  zlineitem* line = asline(item);
  if (r->typegiven) {
    // A special rule of the same code is expanded anew: it counts as changed.
    const bool special = r->ruletype >= 41 && r->ruletype <= 79;
    if (line->typecode != r->ruletype || special) *changed = true;
    line->typecode = r->ruletype;
  }
  // The low bit of bridgeset also tells cutcmd which part of the line survives a single cut, so a
  // new subtype can change the result of later cuts.
  if (r->subtypegiven && line->bridgeset != r->subtype) {
    line->bridgeset = static_cast<uint8_t>(r->subtype);
    *changed = true;
  }
  if (r->pointagegiven && line->pointage != r->pointage) {
    line->pointage = r->pointage;
    *changed = true;
  }
}

// A sub-section or include reference: its header changes in place.
void changesection(zchangerequest* r, zdoc_tag* doc, const zenviron* env, zitem* item, bool* changed) {
  zsectionitem* s = assection(item);
  zitemtree* node = nullptr;
  // The item is a copy made by the search. The header to change belongs to the tree node, found by
  // the item's number in the section that holds it.
  if (env->node != nullptr) finditembynum(env->node, s->itemnum, &node);
  if (node == nullptr || node->header == nullptr) {
    setmsg("UILNEX");
    return;
  }
  openundostep(doc);
  // The section is saved before anything is altered, and a failed save ends the change here:
  // without the saved state undo could not bring the header back.
  undosavesection(doc, node);
  if (!msgok()) return;
  zsechead* h = node->header;
  // The header changes in place: what was computed from the sections
  // holding it no longer stands.
  touchtreenode(node);
  // Loading comes first, so a design that cannot be loaded leaves the present reference in place.
  // A plain sub-section has include 0 and ignores the path.
  if (r->includegiven && s->include != 0) {
    zdoc_tag* included = loadincludedoc(doc, r->include, 1);
    if (!msgok() || included == nullptr) return;
    attachinclude(doc, node, r->include, item);
    if (!msgok()) return;
    *changed = true;
  }
  if (!r->changesections) return;
  if (r->rename) {
    // The name is made unique in a local copy, so a failure leaves both header and item with the
    // old one. Every renamed section passes through here, and a search that meets several gives
    // each a name of its own.
    char name[10];
    std::memcpy(name, r->newname, sizeof name);
    uniquesectionname(1, env, name);
    if (!msgok()) return;
    std::memcpy(h->name, name, sizeof name);
    std::memcpy(s->name, name, sizeof name);
    *changed = true;
  }
  if (r->classgiven) {
    h->classcode = r->klass;
    s->typecode = r->klass;
    *changed = true;
  }
  if (r->strokegiven) {
    h->stroke = r->stroke;
    // Only a sub-section keeps stroke settings in u.sub; for an include reference the header alone
    // is changed.
    if (s->include == 0) s->u.sub.strokecode = r->stroke;
    *changed = true;
  }
  // A stroke code ending in 0 takes no width. The test comes after the new code is stored, so a
  // code given in the same command counts: with stroke 20 the width is ignored, with 21 it is set.
  if (r->strokewidthgiven && (h->stroke % 10) != 0) {
    h->strokewidth = r->strokewidth;
    if (s->include == 0) s->u.sub.strokewidth = r->strokewidth;
    *changed = true;
  }
}

void outint(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  outtext(text);
}

// Writes a changed copy back where it came from and draws it.
void writeitemback(zitem* item, const zenviron* env) {
  replaceitem(item, env);
  if (msgok()) echoitem(item);
}

// Items at an environment depth above 0 are out of reach for requests that need write access.
// changeitems counts them, passes on, and ends with UISWRT when nothing else went wrong.
bool writeprotected(const zenviron* env) { return env->depth > 0; }

// Arrows are rebuilt in colour mode as well, but they stay where they are and are not moved into a
// colour group.
bool colouredkind(int type) {
  return type == ITEM_TEXT || type == ITEM_DIM1 || type == ITEM_DIM2 || type == ITEM_DIM3 || type == ITEM_DIM4;
}

// Names the item by section and number and not by pointer, because the changed copy belongs to the
// write-back before the move is made.
struct zcolourmove {
  zenviron env;
  int number;
};

}  // namespace

// Gives a changed item its colour through the class code of the section around it. Either the
// section that holds it alone takes the code, or the item is wrapped in a new section that takes
// over its number. Without a section, or with a message code already set, nothing happens.
void movetocolourgroup(zdoc_tag* doc, const zenviron* env, int number, int group) {
  zitemtree* section = env != nullptr ? env->node : nullptr;
  if (doc == nullptr || section == nullptr || section->header == nullptr || !msgok()) return;
  int entries = 0;
  foreachsectionentry(section, [&](zitemtree*) { ++entries; });
  // A section that holds the item alone is the group already; a "U"
  // section belongs to the drawing tools and is never made a group, nor is
  // the design's top.
  if (entries == 1 && section->header->name[0] != 'U' && section->parent != nullptr) {
    openundostep(doc);
    undosavesection(doc, section);
    if (!msgok()) return;
    section->header->classcode = static_cast<int16_t>(group);
    touchtreenode(section);
    return;
  }
  zitemtree* leaf = nullptr;
  finditembynum(section, number, &leaf);
  if (leaf == nullptr || leaf->kind != TREE_LEAF || leaf->item == nullptr) return;
  // The copy and its tree are built while the section is still untouched, so a failure up to the
  // deletion below leaves the original item in place.
  zitem* item = icopyitem_impl(leaf->item);
  item->next = nullptr;
  // Numbers count in hundredths, so the copy becomes item 1 of its new section. Item 5, stored as
  // 500, thus turns into a section COLOR5 with number 500 that holds item 1.
  ashdr(item)->itemnum = 100;
  zitemtree* tree = nullptr;
  treefromchain(doc, item, &tree);
  if (!msgok() || tree == nullptr) {
    if (tree != nullptr) ideletetree_impl(&tree);
    return;
  }
  // The item's before-image is in the undo step already (the change saved
  // it): the group at its number is what undo takes away.
  deleteitembynum(section, number);
  char name[32];
  std::snprintf(name, sizeof name, "COLOR%d", number / 100);
  // Section names are cut to ten characters, which leaves room for five digits after COLOR.
  name[10] = '\0';
  addsectionnode(tree, name, number, nullptr);
  tree->header->classcode = static_cast<int16_t>(group);
  ijointree_impl(tree, section);
  openundostep(doc);
  undorecordnode(doc, tree);
}

namespace {

void changeitems(zdoc_tag* doc, zview_tag* view, const zenviron* env, zchangerequest* r) {
  (void)view;
  if (r->colourmode) {
    // The colour is entered once for the whole command. Adding 1000 turns its number into a class
    // code: colour 7 gives group 1007, the code movetocolourgroup stores.
    const int colour = addcurrentcolor(doc);
    if (!msgok()) return;
    r->colourgroup = 1000 + colour;
    // A colour new to the table changes how the whole view draws.
    hintredrawall();
  }
  zsearch* search = nullptr;
  startcmdsearch(env, &commandfilter, 0, nullptr, nullptr, 2, &search);
  zwriteback pending(writeitemback);
  // Texts and dimensions changed in colour mode go into their colour group
  // once the search is over: making a group changes the tree it walks.
  std::vector<zcolourmove> moves;
  while (msgok() && search != nullptr) {
    zitem* item = nullptr;
    nextsearchitem(&search, &item);
    if (!msgok() || item == nullptr) {
      ideleteitem_impl(&item);
      break;
    }
    // nextsearchitem works on the handle itself, which can be null while an item is still
    // returned. Depth and environment then fall back to the command's own section.
    const int depth = search != nullptr ? search->sectionlevel : 0;
    zenviron itemenv = search != nullptr ? search->environment : *env;
    // Must come before the item is handled: copies waiting for a section the search has left are
    // written now, while those of sections still being walked go on waiting, as writing them would
    // alter the tree under the search.
    pending.reached(depth, itemenv.node);
    if (!msgok()) {
      ideleteitem_impl(&item);
      break;
    }
    // Section ends, and sections the request has no settings for, are dropped without counting as
    // examined.
    if (item->type == ITEM_SECEND ||
        (item->type == ITEM_SECTION && !(r->changesections || r->includegiven))) {
      ideleteitem_impl(&item);
      continue;
    }
    ++r->examined;
    if (r->writeneeded && writeprotected(&itemenv)) {
      ++r->protectedcount;
      ideleteitem_impl(&item);
      continue;
    }
    zitem* work = icopyitem_impl(item);
    const bool changed = changeoneitem(r, doc, &itemenv, work);
    if (!msgok()) {
      // One item that cannot be changed does not end the command. The first such code is kept in
      // pending, where a leading blank means none so far, and the message code is cleared so that
      // the loop can go on.
      if (r->pending[0] == ' ') std::memcpy(r->pending, gwork->messagecode, 6);
      clearmsg();
      warnnotchanged(getitemnumber(item), &itemenv);
      ideleteitem_impl(&work);
      ideleteitem_impl(&item);
      continue;
    }
    // An unchanged copy is dropped before openundostep is reached, so a command that changes
    // nothing opens no undo step here.
    if (!changed) {
      ideleteitem_impl(&work);
      ideleteitem_impl(&item);
      continue;
    }
    ++r->updated;
    // Sub-sections changed their header in place (saved for undo before);
    // the copy has done its work.
    if (work->type == ITEM_SECTION) {
      ideleteitem_impl(&work);
      ideleteitem_impl(&item);
      continue;
    }
    // The section still holds the item as it was: its before-image, kept in
    // the open undo step (a bracket's step, or one opened for this command)
    // only once something has changed.
    openundostep(doc);
    undosaveitem(doc, &itemenv, getitemnumber(item));
    ideleteitem_impl(&item);
    // Without a before-image the change could not be undone, so the copy is dropped and the search
    // ends.
    if (!msgok()) {
      ideleteitem_impl(&work);
      break;
    }
    // The number is read now because add() takes the copy over; work must not be used after that.
    if (r->colourmode && colouredkind(work->type)) moves.push_back({itemenv, getitemnumber(work)});
    pending.add(depth, itemenv, work);
  }
  // Whatever waits goes back even when the search ended early.
  char keep[6];
  std::memcpy(keep, gwork->messagecode, 6);
  // flush() throws copies away while a message code is set, so the search's code is put aside
  // first. Restoring it afterwards lets the earlier error win; with a blank saved code, an error
  // from the flush itself stays.
  clearmsg();
  pending.flushall();
  if (keep[0] != ' ') std::memcpy(gwork->messagecode, keep, 6);
  if (search != nullptr) endsearch(&search);
  // The write-back has to be complete by now, since movetocolourgroup looks each item up in the
  // tree by its number and copies what it finds.
  for (const zcolourmove& m : moves) {
    if (!msgok()) break;
    movetocolourgroup(doc, &m.env, m.number, r->colourgroup);
  }
  if (msgok() && r->protectedcount > 0) setmsg("UISWRT");
}

}  // namespace

// ---------------------------------------------------------------- write-back

zwriteback::zwriteback(writer w) : write_(w) {}

// Copies still waiting are freed, not written. A command that wants them in the document has to
// call flushall() first.
zwriteback::~zwriteback() {
  for (zchain& c : chains_)
    for (zitem*& item : c.items) ideleteitem_impl(&item);
}

// Takes ownership of the item. Copies are chained by depth and section node, so that all of one
// section's can be written together with one environment.
void zwriteback::add(int depth, const zenviron& env, zitem* item) {
  for (zchain& c : chains_) {
    if (c.depth == depth && c.env.node == env.node) {
      c.items.push_back(item);
      return;
    }
  }
  chains_.push_back(zchain{depth, env, {item}});
}

void zwriteback::flush(zchain& chain) {
  for (zitem*& item : chain.items) {
    if (!msgok()) {
      ideleteitem_impl(&item);
      continue;
    }
    // On success the writer takes the item over. After the first failure the rest of the chain is
    // freed unwritten, so the items before it are changed in the document and those after it are
    // not.
    write_(item, &chain.env);
    // A failed write leaves the item with us.
    if (!msgok()) ideleteitem_impl(&item);
  }
  chain.items.clear();
}

void zwriteback::reached(int depth, const zitemtree* section) {
  for (auto it = chains_.begin(); it != chains_.end();) {
    // A search at this depth has finished with deeper sections and with other sections of the same
    // depth. With chains at depths 0, 1 and 2, reaching another section at depth 1 writes those at
    // 1 and 2 while the one at 0 waits.
    if (it->depth > depth || (it->depth == depth && it->env.node != section)) {
      flush(*it);
      it = chains_.erase(it);
    } else {
      ++it;
    }
  }
}

void zwriteback::flushall() {
  for (zchain& c : chains_) flush(c);
  chains_.clear();
}

int zwriteback::waiting() const {
  int n = 0;
  for (const zchain& c : chains_) n += static_cast<int>(c.items.size());
  return n;
}

// ---------------------------------------------------------------- request

void readchangekeys(zchangerequest* r) {
  *r = zchangerequest{};
  readbridgekeys(r);
  if (msgok()) readlinekeys(r);
  if (msgok()) readsectionkeys(r);
  if (msgok()) readtextkeys(r);
  if (haskey(KEY_CORNER) || haskey(KEY_BLEND)) {
    r->corner = haskey(KEY_CORNER) ? 1 : 0;
    r->cornergiven = true;
  }
  if (haskey(KEY_KEEP)) r->keep = true;
  if (!msgok()) return;
  // Corner settings cannot be combined with bridge settings in one command.
  if (r->cornergiven && (r->anybridge || r->widthgiven || r->widthdefaults)) {
    setmsg("UIKCON");
    return;
  }
  // A request for a bridge count or width alone leaves this clear, so changeitems then also takes
  // lines at greater depths. It also decides the access changecmd asks for when it gets the
  // section.
  r->writeneeded = r->typegiven || r->pointagegiven || r->kinds[ITEM_TEXT] || r->kinds[ITEM_FILEWIN] ||
                   r->kinds[ITEM_IMAGE] || r->rename || r->includegiven || r->changesections;
}

// Alters the item in place and tells whether it changed, so callers pass a copy. On failure the
// item may be half changed: test msgok() before the result. Sections are the exception to working
// on the copy, as changesection alters the header in the tree.
bool changeoneitem(zchangerequest* r, zdoc_tag* doc, const zenviron* env, zitem* item) {
  bool changed = false;
  switch (item->type) {
    case ITEM_LINE:
      changeline(r, doc, item, &changed);
      break;
    case ITEM_SECTION: {
      zsectionitem* s = assection(item);
      // A 906 section takes group settings and nothing else, so a class, name or stroke given in
      // the command passes it by. Codes 907 to 909 are left alone altogether.
      if (s->typecode == 906) {
        if (r->groupsettings) {
          changegroup906(env, item);
          changed = msgok();
        }
      } else if (s->typecode >= 907 && s->typecode <= 909) {
        break;
      } else if ((s->include != 0 && r->includegiven) || r->changesections) {
        changesection(r, doc, env, item, &changed);
      }
      break;
    }
    case ITEM_TEXT:
      if (r->kinds[ITEM_TEXT] && astext(item)->cell.size > kSmallLength) {
        readtextcommand(astext(item), r->fontname[0] != '\0' ? r->fontname : nullptr);
        // The text is rebuilt without being compared with its former state, so success alone
        // counts as a change. The same holds for the kinds and dimensions below.
        changed = msgok();
      }
      break;
    case ITEM_ARROW:
    case ITEM_CONLINE:
    case ITEM_MASK:
    case ITEM_BEZIER:
    case ITEM_FILEWIN:
      if (!r->kinds[item->type]) break;
      if (item->type == ITEM_ARROW) changekind4(item);
      if (item->type == ITEM_CONLINE) changekind9(item);
      if (item->type == ITEM_MASK) changekind10(item);
      if (item->type == ITEM_BEZIER) changekind11(item);
      if (item->type == ITEM_FILEWIN) changekind13(item);
      changed = msgok();
      break;
    case ITEM_DIM1:
    case ITEM_DIM2:
    case ITEM_DIM3:
    case ITEM_DIM4:
      if (!r->kinds[item->type]) break;
      rebuilddimension(doc, item);
      changed = msgok();
      break;
    case ITEM_IMAGE:
      if (r->kinds[ITEM_IMAGE] && r->typegiven) {
        ashdr(item)->typecode = r->ruletype;
        changed = true;
      }
      break;
    default:
      break;
  }
  return changed;
}

void warnnotchanged(int itemnumber, const zenviron* env) {
  // Silent above level 0; changecmd then hands the first failure back as a message code.
  if (gwork->execlevel != 0) return;
  outtext("  Warning:");
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  const zenviron* working = view != nullptr ? &view->workenv : doc != nullptr ? &doc->workenv : nullptr;
  // The section path is printed only when the item lies outside the working section.
  if (env != nullptr && working != nullptr && env->node != working->node) {
    char path[4096];
    getrelativepath(env, working, path, sizeof path);
    outtext(" section ");
    outtext(path);
  }
  outtext(" item ");
  char number[32];
  const double n = itemnumber / 100.0;
  // Numbers are stored in hundredths and printed with as few decimals as they need: 500 as 5, 550
  // as 5.5 and 525 as 5.25.
  if (itemnumber % 100 == 0) {
    std::snprintf(number, sizeof number, "%d", itemnumber / 100);
  } else if (itemnumber % 10 == 0) {
    std::snprintf(number, sizeof number, "%.1f", n);
  } else {
    std::snprintf(number, sizeof number, "%.2f", n);
  }
  outtext(number);
  outline(" could not be changed");
}

// ---------------------------------------------------------------- verbs

void changecmd(zdoc_tag* doc, zview_tag* view) {
  zwork_tag* w = gwork;
  initselfilter(doc, 0);
  static zchangerequest request;
  if (msgok()) readchangekeys(&request);
  zenviron env{};
  if (msgok()) getcmdsection(&env, request.writeneeded ? 1 : 0);
  if (msgok()) {
    // A new class needs no refresh afterwards: the document keeps no table
    // of its sections' classes, every class filter reads the section's own
    // code when it searches.
    changeitems(doc, view, &env, &request);
  }
  if (msgok()) {
    if (w->execlevel == 0) {
      if (request.examined > 0) {
        outtext("  ");
        outint(request.examined);
        outline(" items examined.");
        if (request.updated > 0) {
          outtext("  ");
          outint(request.updated);
          outline(" items updated.");
        } else {
          setmsg("WILUPD");
        }
      } else {
        setmsg("WILNON");
      }
    } else if (request.updated == 0 && request.pending[0] != ' ') {
      // Above level 0 no counts are printed. The first item failure becomes the command's result
      // only when nothing was updated, so a partly successful change reports none.
      std::memcpy(w->messagecode, request.pending, 6);
    }
  }
  releasedocref(&env);
  char keep[6];
  // The filter is released whether or not the command succeeded, and the result code is put back
  // whatever the release leaves there.
  std::memcpy(keep, w->messagecode, 6);
  idelseldata_impl(&commandfilter);
  std::memcpy(w->messagecode, keep, 6);
}

namespace {

bool sametext(const zlongstring* text, const char* old, int length) {
  // The length is compared first. Besides saving work this keeps the copy within the buffer, since
  // the searched text came from a buffer of the same size.
  if (longstrlen(text) != length) return false;
  static char buffer[kInputLineSize + 1];
  int16_t n = 0;
  igettextstr_impl(text, buffer, &n);
  return n == length && std::memcmp(buffer, old, static_cast<size_t>(length)) == 0;
}

// Whether a distance dimension's text stands on the line between its two
// ends, where a longer text must still fit between the arrowheads.
bool textbetweenends(const zdimitem& d) {
  const double ax = d.pts.a.x, ay = d.pts.a.y;
  const double dx = d.pts.b.x - ax, dy = d.pts.b.y - ay;
  const double px = d.cell.anchorx - ax, py = d.cell.anchory - ay;
  const double len2 = dx * dx + dy * dy;
  if (len2 <= 0.0) return std::hypot(px, py) <= 0.005;
  // t is the place of the anchor along the line, 0 at one end and 1 at the other. With ends (0,0)
  // and (10,0), the anchor (4, 0.003) has t = 0.4 and lies 0.003 off the line, which passes;
  // (12,0) has t = 1.2 and fails. Ends that coincide have no direction, so there the plain
  // distance decides.
  const double t = (px * dx + py * dy) / len2;
  if (t < 0.0 || t > 1.0) return false;
  return std::fabs(px * dy - py * dx) / std::sqrt(len2) <= 0.005;
}

// A new text too long for its dimension is made smaller, 4 % of its size at
// a time, but never below 35 % of the size it had.
void shrinktofit(zdoc_tag* doc, zdimitem* d) {
  const float original = d->cell.size;
  for (int step = 1; msgok() && textfitcheck(doc, d, 2, zcoord_tag{0.0f, 0.0f}, -1.0f, 0.0f, 0.0f) == 1;
       ++step) {
    // Each step is reckoned from the original size, not from the last one: size 10 goes to 9.6,
    // 9.2 and so on. Step 16 gives 3.6; step 17 would give 3.2, below the 35 % floor, so the text
    // stays at 3.6 even if it is still too long.
    const float size = original * (1.0f - 0.04f * static_cast<float>(step));
    if (size < 0.35f * original) break;
    d->cell.size = size;
  }
}

// Every leaf of the section and of its sub-sections (not of included
// designs) whose text or dimension reads exactly old gets a copy rebuilt
// with the new text.
void changetexts(zdoc_tag* doc, zitemtree* node, const char* old, int length, const char* now, int nowlength) {
  if (node == nullptr || !msgok()) return;
  if (node->kind == TREE_INCLUDE) return;
  if (node->kind != TREE_LEAF) {
    changetexts(doc, node->left, old, length, now, nowlength);
    changetexts(doc, node->right, old, length, now, nowlength);
    return;
  }
  zitem* item = node->item;
  if (item == nullptr) return;
  zitem* copy = nullptr;
  if (item->type == ITEM_TEXT && sametext(astext(item)->text, old, length)) {
    copy = icopyitem_impl(item);
    readtextcommand(astext(copy), nullptr);
  } else if (item->type >= ITEM_DIM1 && item->type <= ITEM_DIM4) {
    const zdimitem* d = asdim(item);
    if (d->textlen != length || std::memcmp(d->text, old, static_cast<size_t>(length)) != 0) return;
    // Too long a text ends the whole walk, as the recursion returns while a message code is set.
    // Leaves replaced before this one keep their new text.
    if (nowlength > kDimTextSize) {
      setmsg("UITBUF");
      return;
    }
    copy = icopyitem_impl(item);
    zdimitem* c = asdim(copy);
    std::memcpy(c->text, now, static_cast<size_t>(nowlength));
    c->textlen = static_cast<int16_t>(nowlength);
    // Judged where the text stands now: the rebuild moves a text that does
    // not fit out past an end.
    if (copy->type == ITEM_DIM1 && textbetweenends(*c)) shrinktofit(doc, c);
    if (msgok()) rebuilddimension(doc, copy);
  } else {
    return;
  }
  // The leaf still holds its old item at this point, so a failed rebuild costs only the copy.
  if (!msgok()) {
    ideleteitem_impl(&copy);
    return;
  }
  // From here the leaf owns the copy. Its extent has to be renewed before updateancestors, so that
  // the nodes above do not go on with the old measure.
  ideleteitem_impl(&node->item);
  node->item = copy;
  // The copy was measured as it was rebuilt.
  itemextent(nullptr, copy, 1, &node->extent);
  updateancestors(node);
}

// The part of a geometric line from a to b, both on it, a before b.
zgeomline partofline(const zgeomline& g, zcoord_tag a, zcoord_tag b) {
  zgeomline out = g;
  out.startx = a.x;
  out.starty = a.y;
  out.endx = b.x;
  out.endy = b.y;
  // A radius below 0 marks a straight line, which needs no sweep. For an arc the difference of the
  // angles is brought to the sign of the original sweep: from 170 to -170 degrees it is -340, and
  // with a positive sweep one full turn is added, giving 20.
  if (g.radius >= 0.0f) {
    const double twopi = 6.283185307179586;
    const double a0 = std::atan2(a.y - g.centrey, a.x - g.centrex);
    const double a1 = std::atan2(b.y - g.centrey, b.x - g.centrex);
    double d = a1 - a0;
    if (g.sweep > 0) {
      while (d <= 0) d += twopi;
    } else {
      while (d >= 0) d -= twopi;
    }
    out.sweep = static_cast<float>(d);
  }
  calcgeomlength(&out);
  return out;
}

// Distance along the line from its start to a point on it.
float alongline(const zgeomline& g, zcoord_tag p) {
  zcoord_tag start{g.startx, g.starty};
  return partofline(g, start, p).length;
}

}  // namespace

void changetextcmd(zdoc_tag* doc, zview_tag* view) {
  static char old[kInputLineSize + 1];
  static char now[kInputLineSize + 1];
  int16_t oldlength = 0, nowlength = 0;
  getkeylongtext(kFreeValuesKey, old, &oldlength);
  if (msgok()) getkeylongtext(KEY_TEXT, now, &nowlength);
  if (!msgok()) return;
  // The low byte of loaded is tested; a document without it set counts as having no current
  // workspace. The walk starts at the view's working section when there is one, otherwise at the
  // document's.
  if (doc == nullptr || (doc->loaded & 0xff) == 0) {
    setmsg("UWSCUR");
    return;
  }
  zitemtree* section = view != nullptr && view->workenv.node != nullptr ? view->workenv.node : doc->workenv.node;
  changetexts(doc, section, old, oldlength, now, nowlength);
}

// Runs the same search and write-back as changeitems, but for lines alone, whose bridges are reset
// one by one. An error on a line ends the command, where a change would warn and go on.
void rebridgecmd(zdoc_tag* doc) {
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  initselfilter(doc, 0);
  zenviron env{};
  if (msgok()) getcmdsection(&env, 1);
  zsearch* search = nullptr;
  if (msgok()) startcmdsearch(&env, &commandfilter, 0, nullptr, nullptr, 2, &search);
  zwriteback pending(writeitemback);
  while (msgok() && search != nullptr) {
    zitem* item = nullptr;
    nextsearchitem(&search, &item);
    if (!msgok() || item == nullptr) {
      ideleteitem_impl(&item);
      break;
    }
    const int depth = search != nullptr ? search->sectionlevel : 0;
    const zenviron itemenv = search != nullptr ? search->environment : env;
    pending.reached(depth, itemenv.node);
    // The message code is tested too because reached() may just have failed to write; the item is
    // then dropped and the loop condition ends the search.
    if (item->type != ITEM_LINE || !msgok()) {
      ideleteitem_impl(&item);
      continue;
    }
    // The line as drawn now goes first; the write-back draws it anew.
    eraseenvitem(&itemenv, item);
    zitem* work = icopyitem_impl(item);
    resetitembridges(doc, work);
    if (msgok()) {
      // The section still holds the old line, so the before-image can be taken after the copy was
      // reset, and is taken only when that worked.
      openundostep(doc);
      undosaveitem(doc, &itemenv, getitemnumber(item));
    }
    ideleteitem_impl(&item);
    if (!msgok()) {
      ideleteitem_impl(&work);
      break;
    }
    pending.add(depth, itemenv, work);
  }
  char keep[6];
  std::memcpy(keep, gwork->messagecode, 6);
  clearmsg();
  pending.flushall();
  if (keep[0] != ' ') std::memcpy(gwork->messagecode, keep, 6);
  if (search != nullptr) endsearch(&search);
  releasedocref(&env);
  std::memcpy(keep, gwork->messagecode, 6);
  idelseldata_impl(&commandfilter);
  std::memcpy(gwork->messagecode, keep, 6);
}

void cutcmd() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  const zkeyslot& refs = keyslot(kFreeValuesKey);
  if (refs.valuecount <= 0) {
    setmsg("UIDMIS");
    return;
  }
  initselfilter(doc, 0);
  zenviron env{};
  zitem* cutter = nullptr;
  // The cutter is a copy owned by this function and freed at the end. Its section becomes the one
  // searched.
  if (msgok()) getkeyitemcopy(refs.firstvalue, refs.textcount > 0 ? refs.firsttext : 0, true, &env, &cutter);
  zgeomline cut{};
  if (msgok() && cutter != nullptr) {
    if (cutter->type == ITEM_LINE) {
      cut = asline(cutter)->geom;
    } else if (cutter->type == ITEM_CONLINE) {
      const zconline c = conlineofitem(ascon(cutter));
      icongeomline_impl(&c, &cut);
    } else {
      setmsg("UILDAT");
    }
  }
  zsearch* search = nullptr;
  // Only items within 0.005 of the cutter are visited, which leaves the exact intersection below
  // few lines to test.
  if (msgok()) startnearsearch(&env, cutter, 0.005f, &commandfilter, 0, nullptr, 1, &search);
  const int cutternumber = cutter != nullptr ? getitemnumber(cutter) : 0;
  zwriteback pending(writeitemback);
  while (msgok() && search != nullptr) {
    zitem* item = nullptr;
    nextnearitem(&search, &item);
    if (item == nullptr) break;
    const zenviron itemenv = search != nullptr ? search->environment : env;
    // Both section and number must agree, as another section can hold an item with the same
    // number.
    const bool self = itemenv.node == env.node && getitemnumber(item) == cutternumber;
    if (item->type != ITEM_LINE || self) {
      ideleteitem_impl(&item);
      continue;
    }
    zlineitem* line = asline(item);
    int16_t count = 0;
    zcoord_tag p1{}, p2{};
    iintersect_impl(&line->geom, &cut, &count, &p1, &p2);
    if (count <= 0) {
      ideleteitem_impl(&item);
      continue;
    }
    eraseenvitem(&itemenv, item);
    const zgeomline before = line->geom;
    zcoord_tag start{before.startx, before.starty}, end{before.endx, before.endy};
    int moved = 0;  // 1 the start moved, 2 the end, 3 both
    if (count >= 2) {
      // The two crossings may come in either order, while partofline needs the earlier one first.
      // A line from 0 to 10 crossed at 7 and 3 is swapped to 3 and 7, and the piece between them
      // is kept.
      if (alongline(before, p2) < alongline(before, p1)) std::swap(p1, p2);
      line->geom = partofline(before, p1, p2);
      moved = 3;
    } else if ((line->bridgeset & 1) != 0) {
      // The flag keeps the part after the cut.
      line->geom = partofline(before, p1, end);
      moved = 1;
    } else {
      line->geom = partofline(before, start, p1);
      moved = 2;
    }
    openundostep(doc);
    // The geometry cut above belongs to the search's copy. The section still holds the whole line,
    // and that is what goes into the undo step.
    undosaveitem(doc, &itemenv, getitemnumber(item));
    // Needs the length before the cut, since the line now has its new one, and moved to tell at
    // which end the bridges lost ground.
    if (msgok()) placebridges(moved, item, before.length);
    if (!msgok()) {
      ideleteitem_impl(&item);
      break;
    }
    // The search's own copy is handed over here, so it must not be freed. As reached() is not
    // called in this loop, the cut lines wait until flushall() and the tree stays as it was during
    // the search.
    pending.add(search != nullptr ? search->sectionlevel : 0, itemenv, item);
  }
  char keep[6];
  std::memcpy(keep, gwork->messagecode, 6);
  // Set aside as in the other commands, so that lines already cut are still written when a later
  // one failed.
  clearmsg();
  pending.flushall();
  if (keep[0] != ' ') std::memcpy(gwork->messagecode, keep, 6);
  if (search != nullptr) endsearch(&search);
  ideleteitem_impl(&cutter);
  releasedocref(&env);
  std::memcpy(keep, gwork->messagecode, 6);
  idelseldata_impl(&commandfilter);
  std::memcpy(gwork->messagecode, keep, 6);
}

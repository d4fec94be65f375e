/*
 * Turns the bleed and flap state of a panel set into log texts and matching number lists.
 * iGetBleedFlapLog_impl first settles each panel's print kind from document variables, lets the
 * given points override it, and then writes one group for each logged panel with the hinges and
 * fold angles of its flaps. Panels are named by the record number that registerpanelpoints gave
 * them, not by their index in the set. Font, colour and arrow texts are built from document
 * variables read through realvar and textvar. Texts and numbers are filled in the same steps, so a
 * change to one form needs the same change in the other.
 */
#include "core/graphics/flaplog.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/func/markersize.h"
#include "core/graphics/fillpanel.h"
#include "core/graphics/panelset.h"
#include "core/geom/itemends.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// Missing variables read 0 or empty and leave no code.
float realvar(zdoc_tag* doc, const std::string& name) {
  // A message already pending is put aside and put back afterwards, so reading a variable neither
  // hides it nor adds its own. A value that is not finite also reads as 0.
  char saved[6];
  std::memcpy(saved, gwork->messagecode, 6);
  clearmsg();
  float v = 0.0f;
  if (doc == nullptr || !varexists(doc, name.c_str()) || getrealvarbyname(doc, name.c_str(), &v) == 0 ||
      !std::isfinite(v))
    v = 0.0f;
  std::memcpy(gwork->messagecode, saved, 6);
  return v;
}

std::string textvar(zdoc_tag* doc, const std::string& name) {
  char saved[6];
  std::memcpy(saved, gwork->messagecode, 6);
  clearmsg();
  // The buffer is shared by all calls, so its text is copied into a string before returning.
  static char buffer[kVarTextSize + 1];
  std::string out;
  if (doc != nullptr && varexists(doc, name.c_str()) && gettextvarbyname(doc, name.c_str(), buffer, kVarTextSize) != 0)
    out = buffer;
  std::memcpy(gwork->messagecode, saved, 6);
  return out;
}

template <size_t N>
void put(char (&field)[N], const std::string& text) {
  // Text that does not fit with its terminator leaves the field empty and sets no message, unlike
  // append below.
  if (text.size() < N) {
    std::memcpy(field, text.c_str(), text.size() + 1);
  } else {
    field[0] = '\0';
  }
}

std::string sizetext(float s) {
  char t[64];
  std::snprintf(t, sizeof t, "%7.5f", static_cast<double>(modelsizefraction(s)));
  return t;
}

std::string colourtext(zdoc_tag* doc, const std::string& group, const char* keyword, const char* prefix) {
  // Values are cut to whole numbers: 0, 50.9, 100 and 0 under CMYK give " CMYK 0 50 100 0".
  char t[96];
  std::snprintf(t, sizeof t, " %s %d %d %d %d", keyword, static_cast<int>(realvar(doc, group + prefix + "0")),
                static_cast<int>(realvar(doc, group + prefix + "1")), static_cast<int>(realvar(doc, group + prefix + "2")),
                static_cast<int>(realvar(doc, group + prefix + "3")));
  return t;
}

void fontsandsizes(zdoc_tag* doc, const std::string& group, bool second, zflaplogtexts* out) {
  const std::string s1 = textvar(doc, group + "T1.FONTW$"), n1 = textvar(doc, group + "T1.FONTN$");
  const std::string s2 = textvar(doc, group + "T2.FONTW$"), n2 = textvar(doc, group + "T2.FONTN$");
  std::string fonts = " FONT '" + s1 + "' '" + n1 + "'";
  // The second font and size are written only where they differ from the first; sizes within 0.005
  // of each other count as the same.
  if (second && (s1 != s2 || n1 != n2)) fonts += " FONTTWO '" + s2 + "' '" + n2 + "'";
  put(out->fonts, fonts);
  // modelsizefraction takes only a length, so the document is made current before the sizes are
  // worked out.
  setcurdoc(doc);
  const float z1 = realvar(doc, group + "T1.SIZE"), z2 = realvar(doc, group + "T2.SIZE");
  std::string sizes = " SIZE " + sizetext(z1) + "*#MSIZE";
  if (second && std::fabs(z2 - z1) > 0.005f) sizes += " SIZETWO " + sizetext(z2) + "*#MSIZE";
  put(out->sizes, sizes);
}

}  // namespace

float modelsizefraction(float length) { return msizefactor(length); }

void printarealabeltexts(zdoc_tag* doc, zflaplogtexts* out) {
  const std::string g = "PDEF.PAREA.";
  // A missing DFCLR reads 0, so the colour clause is written unless the variable is there and
  // above 0.
  put(out->colour, realvar(doc, g + "DFCLR") > 0.0f ? std::string() : colourtext(doc, g, "CMYK", "CLR"));
  fontsandsizes(doc, g, realvar(doc, g + "T2.USE") > 0.0f, out);
  if (realvar(doc, g + "UARROW") > 0.0f) {
    char t[200];
    const float thick = realvar(doc, g + "ARTHCK");
    // A thickness below 0.005 is written as a plain 0, without the #MSIZE factor.
    const std::string width = thick < 0.005f ? std::string("0") : sizetext(thick) + "*#MSIZE";
    std::snprintf(t, sizeof t, " HEADSIZE %s*#MSIZE HEADTYPE %d SWIDTH %s", sizetext(realvar(doc, g + "ARSIZE")).c_str(),
                  static_cast<int>(realvar(doc, g + "ARTYPE")), width.c_str());
    put(out->arrows, t);
  } else {
    put(out->arrows, "");
  }
}

void iGetDynamicArtFontLog_impl(zdoc_tag* doc, bool secondtext, zflaplogtexts* out) {
  const std::string g = "PDEF.DART.";
  std::string colour = realvar(doc, g + "DFCLR") > 0.0f ? std::string() : colourtext(doc, g, "CMYK", "CLR");
  // The two colour clauses are switched separately, so the text may hold none, one or both. The
  // arrows field is not touched here.
  if (!(realvar(doc, g + "FDFCLR") > 0.0f)) colour += colourtext(doc, g, "FCMYK", "FCLR");
  put(out->colour, colour);
  fontsandsizes(doc, g, secondtext, out);
}

namespace {

// Appends whole or not at all.
template <size_t N>
bool append(char (&field)[N], const std::string& text) {
  const size_t used = std::strlen(field);
  // The comparison keeps one byte for the terminator: a field of 10 takes at most 9 characters.
  if (used + text.size() >= N) {
    setmsg("UITBUF");
    return false;
  }
  std::memcpy(field + used, text.c_str(), text.size() + 1);
  return true;
}

template <size_t N>
void separate(char (&field)[N], const std::string& text) {
  append(field, field[0] != '\0' ? " " + text : text);
}

struct zcodeeffect {
  int side;   // -2 unchanged
  int kind;
};

// Codes 0 to 13 index the table: 3 gives side 2 and kind 1, while 9 keeps the side and gives kind
// 2. Codes from 14 up act like 11.
zcodeeffect codeeffect(int code) {
  static const zcodeeffect table[14] = {{-1, 1}, {0, 1},  {0, 1},  {2, 1},  {3, 1},  {1, 1},  {4, 1},
                                        {5, 1},  {-2, 1}, {-2, 2}, {-1, 3}, {-2, 4}, {-1, 5}, {-1, 0}};
  if (code >= 0 && code < 14) return table[code];
  if (code >= 14) return {-2, 4};
  return {-1, code - 7};  // negative codes: no side, the kind is the code minus 7
}

}  // namespace

// With codes, a group starts with record, kind, passthrough and flap count; without them, with
// record and flap count. Texts and log are cleared first, so a null set gives empty ones. Callers
// have to check the message, since a limit met part way leaves the earlier groups written.
void iGetBleedFlapLog_impl(zdoc_tag* doc, zview_tag* view, zpanelset* set, const int* sides, const float* angles,
                           const zcoord_tag* points, int npoints, const int* codes, zflaplogtexts* texts,
                           zflaplognum* log) {
  *texts = zflaplogtexts{};
  *log = zflaplognum{};
  log->markedpos = -1;
  if (set == nullptr) return;
  if (npoints > 100 || set->count > 100) {
    setmsg("UIDSUR");
    return;
  }
  const bool mirror = realvar(doc, "SIDE") < 0.0f;
  const float f = doc != nullptr && doc->unitscale > 0.0f ? doc->unitscale : 25.4f;
  // With f at 25.4 and CAL at 0.02 the reach is 1.016 + 2 = 3.016. It serves both the visibility
  // test and the hinge references.
  const float reach = 2.0f * f * realvar(doc, "CAL") + 2.0f;
  const std::string g = "PDEF.PAREA.";
  bool pavis = false, papvis = false, ifinv = false, ifpvis = false, ifbot = false;
  // The export hands codes without points: the kinds then stand as they
  // are, but the log is still written in its coded form.
  const bool hascodes = codes != nullptr;
  const bool withcodes = points != nullptr && hascodes && npoints > 0;
  if (withcodes) {
    pavis = realvar(doc, g + "PAVIS") > 0.0f;
    papvis = realvar(doc, g + "PAPVIS") > 0.0f;
    ifinv = realvar(doc, g + "IFINV") > 0.0f;
    ifpvis = realvar(doc, g + "IFPVIS") > 0.0f;
    ifbot = realvar(doc, g + "IFBOT") > 0.0f;
  }
  if (set->assigned == 0 && points != nullptr && npoints > 0 && codes != nullptr)
    addpanelatpoint(doc, view, points, npoints, mirror, set);
  if (!msgok()) return;
  // The count is read only now because addpanelatpoint works on the set before it.
  const int n = set->count;
  for (int i = 0; i < n; ++i) {
    zpanelentry& e = set->entries[i];
    if (points == nullptr || npoints <= 0) continue;
    if (withcodes) {
      const float area = calcchainarea(e.outline);
      const float length = listlength(e.outline);
      const float visible = e.visible != nullptr ? calcchainarea(e.visible) : 0.0f;
      // Both limits must be missed. With area 1000, length 130 and reach 3, a visible area of 300
      // is under 500 but not under 195, so the panel is not hidden.
      const bool hidden = e.visible == nullptr || (visible < 0.5f * area && visible < 0.5f * reach * length);
      // The first case that holds wins, so a side 5 panel gets kind 5 under IFBOT even when it is
      // hidden or has flaps.
      if (e.side == 5 && ifbot) e.printkind = 5;
      else if (hidden) e.printkind = ifinv ? 3 : 0;
      else if (e.flapcount == 0) e.printkind = pavis ? 1 : 0;
      else if (papvis) e.printkind = 2;
      else e.printkind = ifpvis ? 4 : 0;
    } else {
      e.printkind = e.flapcount > 0 ? 2 : 1;
    }
  }
  std::vector<zfillpoint> records;
  std::vector<int> entryrec, givenrec;
  int count = 0;
  if (!set->fromselection)
    count = registerpanelpoints(view, doc, set, n, points, points != nullptr ? npoints : 0, mirror, &entryrec,
                                &givenrec, &records);
  // Entries without a record hold -1, and the resize keeps the indexes below valid when
  // registration was skipped.
  entryrec.resize(static_cast<size_t>(n) + static_cast<size_t>(npoints > 0 ? npoints : 0), -1);
  if (!msgok()) {
    freefillpoints(&records);
    return;
  }
  for (int p = 0; p < npoints && points != nullptr; ++p) {
    const int entry = matchpanelatpoint(doc, set, n, mirror, points[p]);
    if (entry < 0) continue;
    zpanelentry& e = set->entries[entry];
    if (codes == nullptr) {
      // Without codes a point toggles its panel: kind 1 becomes 0, and another kind becomes 1.
      e.printkind = e.printkind == 1 ? 0 : 1;
    } else {
      const int code = codes[p];
      // This works on the whole set, so it comes before the code's own side and kind are stored in
      // this entry.
      if (code == 1 && set->assigned > 0 && sides != nullptr) setpanelsides(set, sides, angles, sides[entry]);
      const zcodeeffect c = codeeffect(code);
      if (c.side != -2) e.side = c.side;
      e.printkind = c.kind;
      if (code == 8) set->marked = entry;
    }
    // A kind of 0 or above 2 takes the mark off the panel.
    if ((e.printkind == 0 || e.printkind > 2) && set->marked == entry) set->marked = -1;
  }
  for (int r = 0; r < count && r < 100; ++r) {
    const zfillpoint& rec = records[static_cast<size_t>(r)];
    separate(texts->points, rec.text);
    separate(texts->flags, std::to_string(rec.flag));
    log->points[r] = rec.point;
    log->flags[r] = rec.flag;
  }
  log->npoints = count < 100 ? count : 100;
  freefillpoints(&records);
  if (hascodes) {
    for (int a = 0; a < n; ++a)
      for (int b = a + 1; b < n; ++b) {
        // Two entries may share a record, but only one may log it. If entries 2 and 5 both have
        // record 3, entry 5 keeps it when its side is 0 or more; otherwise entry 2 does.
        if (entryrec[static_cast<size_t>(a)] < 0 || entryrec[static_cast<size_t>(a)] != entryrec[static_cast<size_t>(b)]) continue;
        if (set->entries[b].side >= 0) entryrec[static_cast<size_t>(a)] = -1;
        else entryrec[static_cast<size_t>(b)] = -1;
      }
  }
  int printed = 0;
  for (int i = 0; i < n && msgok(); ++i) {
    zpanelentry& e = set->entries[i];
    const int rec = entryrec[static_cast<size_t>(i)];
    // The coded form lists panels that print and have a record; the other form lists the
    // exceptions, those whose kind is not 1.
    const bool logged = hascodes ? (e.printkind >= 1 && rec >= 0) : e.printkind != 1;
    if (!logged) continue;
    const bool noflaps = hascodes ? (e.printkind == 1 || e.printkind == 3 || e.printkind == 5) : e.printkind == 0;
    std::vector<int> flaps;
    if (!noflaps)
      for (int k = 0; k < e.flapcount && k < kMaxFlaps; ++k) {
        const int owner = e.flaps[k].panel;
        // A flap whose panel has no record could not be named, so it is dropped here, before the
        // count is written. That keeps the count equal to the owners that follow it.
        if (owner >= 0 && owner < n && entryrec[static_cast<size_t>(owner)] >= 0) flaps.push_back(k);
      }
    // Room is checked for the whole group before its numbers are stored, so the lists cannot
    // overrun. Three flaps need up to 7 list places and 6 hinge points.
    if (printed >= 100 || log->nlist + 4 + static_cast<int>(flaps.size()) > 230 ||
        log->nhinges + 2 * static_cast<int>(flaps.size()) > 200) {
      setmsg("UIDSUR");
      break;
    }
    char group[64];
    if (hascodes) {
      // Record 4 of kind 2 with passthrough 0 and flaps from records 7 and 9 ends up as "4 2 0 2 7
      // 9".
      std::snprintf(group, sizeof group, "%d %d %d %d", rec, e.printkind, e.passthrough, static_cast<int>(flaps.size()));
      for (int v : {rec, e.printkind, e.passthrough, static_cast<int>(flaps.size())}) log->panellist[log->nlist++] = v;
    } else {
      std::snprintf(group, sizeof group, "%d %d", rec, static_cast<int>(flaps.size()));
      for (int v : {rec, static_cast<int>(flaps.size())}) log->panellist[log->nlist++] = v;
    }
    std::string text = group;
    const float angle = e.printkind >= 3 ? 0.0f : e.labelangle;
    char la[48];
    // The text has the angle in degrees while the log keeps radians: 1.5708 is written as 90.00.
    std::snprintf(la, sizeof la, "%4.2f %d", static_cast<double>(angle) * 57.29578, e.side);
    separate(texts->labelangles, la);
    log->labelangles[printed] = angle;
    log->sides[printed] = e.side;
    // The mark is logged as a position among the logged panels: entry 5, written third, gives 2.
    if (set->marked == i) log->markedpos = printed;
    ++printed;
    for (int k : flaps) {
      const zflaprec& fl = e.flaps[k];
      const int owner = entryrec[static_cast<size_t>(fl.panel)];
      text += " " + std::to_string(owner);
      log->panellist[log->nlist++] = owner;
      char ra[kFillRefSize], rb[kFillRefSize];
      zcoord_tag a2 = fl.a, b2 = fl.b;
      nearestpointref(doc, view, reach, mirror, fl.a, ra, sizeof ra, &a2);
      nearestpointref(doc, view, reach, mirror, fl.b, rb, sizeof rb, &b2);
      const ztransform_tag& t = fl.placement;
      // The place found has its x flipped when mirrored, while the placement works on unflipped
      // points, so x is flipped back before it and flipped again after it.
      const float ax = mirror ? -a2.x : a2.x;
      float tx = t.m11 * ax + t.m12 * a2.y + t.tx;
      const float ty = t.m21 * ax + t.m22 * a2.y + t.ty;
      if (mirror) tx = -tx;
      // The second hinge end is written as an offset from its reference. A placed point (12, 5)
      // with b2 at (10, 5) gives (2.0000*#M,0.0000*#M), and the log stores the sum, (12, 5).
      const float kx = tx - b2.x, ly = ty - b2.y;
      char hinge[2 * kFillRefSize + 80];
      std::snprintf(hinge, sizeof hinge, "%s VECADD(%s,(%6.4f*#M,%6.4f*#M))", ra, rb, static_cast<double>(kx),
                    static_cast<double>(ly));
      separate(texts->hinges, hinge);
      log->hinges[log->nhinges++] = a2;
      log->hinges[log->nhinges++] = {b2.x + kx, b2.y + ly};
      // Mirroring turns the fold the other way, so the sign changes in both text and log.
      const float fold = mirror ? -fl.angle : fl.angle;
      char fa[32];
      std::snprintf(fa, sizeof fa, "%5.3f", static_cast<double>(fold) * 57.29578);
      separate(texts->angles, fa);
      log->foldangles[log->nangles++] = fold;
    }
    separate(texts->panels, text);
  }
  log->npanels = printed;
  if (!hascodes || !msgok()) return;
  char head[300];
  // The marked position goes in front only now, because it is known once the panels are written.
  // With no marked panel logged the text begins with -1.
  std::snprintf(head, sizeof head, "%d %s", log->markedpos, texts->panels);
  if (std::strlen(head) < sizeof texts->panels) std::memcpy(texts->panels, head, std::strlen(head) + 1);
  else setmsg("UITBUF");
  printarealabeltexts(doc, texts);
}

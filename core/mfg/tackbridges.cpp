/*
 * Converts tack bridges between two forms: special rule types with codes 41 to 79 described in the
 * TYPES variables, and bridge records on the lines themselves, whose style is type plus ten times
 * side. restoretackrules goes from rule types to records and then has restoretacksettings rebuild
 * the TACK variables from the older ones, while savetacksettings writes the older variables back.
 * tackruletype goes the other way for one line, finding or adding a matching rule type, and
 * droptackruletypes removes the added ones again. The two share a ztacksave that remembers the
 * range of added types, so the drop must follow the additions it undoes.
 */
#include "core/mfg/tackbridges.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/lang/recordcopy.h"
#include "core/lang/varstore.h"
#include "core/mfg/bridgedata.h"
#include "core/geom/transform.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/style/ruletypes.h"
#include "core/style/typevars.h"

namespace {

// A missing variable leaves *v as it was, because the read is not tried. The message is cleared
// either way, so probing for optional variables leaves no error behind.
bool readreal(zdoc_tag* doc, const std::string& name, float* v) {
  const bool ok = varexists(doc, name.c_str()) && getrealvarbyname(doc, name.c_str(), v) != 0;
  clearmsg();
  return ok;
}

float realor(zdoc_tag* doc, const std::string& name, float fallback) {
  float v = 0.0f;
  return readreal(doc, name, &v) ? v : fallback;
}

void definegroup(zdoc_tag* doc, const std::string& group);

void setreal(zdoc_tag* doc, const std::string& name, float v) {
  definegroup(doc, name);
  definevarbyname(doc, name.c_str());
  clearmsg();
  setrealvarbyname(doc, name.c_str(), v);
  clearmsg();
}

// The text after the last dot is not defined, so a group name must end in a dot. "TACK.DIE.TKDIS"
// defines "TACK." and then "TACK.DIE.", the outer level first.
void definegroup(zdoc_tag* doc, const std::string& group) {
  // Each level of a dotted group name is a record of its own.
  for (size_t dot = group.find('.'); dot != std::string::npos; dot = group.find('.', dot + 1)) {
    definevarbyname(doc, group.substr(0, dot + 1).c_str());
    clearmsg();
  }
}

void deletevar(zdoc_tag* doc, const char* name) {
  deletevarbyname(doc, name);
  clearmsg();
}

std::string tp(int n, const char* member) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "TYPES.TP%d.%s", n, member);
  return buf;
}

int typecount(zdoc_tag* doc) {
  float n = 0.0f;
  return readreal(doc, "TYPES.NTYPE", &n) ? static_cast<int>(n) : 0;
}

// Style of an old tack rule type from its variables.
int oldstyle(float width, float bottom, float left, float right, float* topwidth) {
  // Side 0 means offsets on both sides, 1 mainly left, 2 mainly right. The smaller offset counts
  // only when it is more than half the larger: left 2 and right 1 give side 1, left 2 and right
  // 1.5 give side 0.
  int side;
  float larger;
  if (left > right) {
    side = right <= left / 2.0f ? 1 : 0;
    larger = left;
  } else {
    side = left > right / 2.0f ? 0 : 2;
    larger = right;
  }
  if (larger < 0.005f) {
    *topwidth = width;
    return 0;
  }
  *topwidth = std::fabs(width);
  // A negative width mirrors the tack, so left and right change places. tackruletype relies on
  // this: it stores side 1 as a negative width with only a right offset, which reads here as side
  // 2 and is swapped back to 1.
  if (width < 0.0f) side = side == 1 ? 2 : (side == 2 ? 1 : side);
  // The flare on one side over the larger offset gives the slope angle, split at 15 and 38
  // degrees. Top 1, bottom 3 and offset 1 give atan(1), 45 degrees, hence type 3.
  const float a = std::atan2((bottom - *topwidth) / 2.0f, larger);
  const int type = a < 0.2617993f ? 1 : (a < 0.66322504f ? 2 : 3);
  return type + 10 * side;
}

// Walks depth first, left before right, and does not descend into include nodes, so lines reached
// only through an include are not changed.
void visitlines(zitemtree* node, const std::function<void(zlineitem*)>& fn) {
  if (node == nullptr) return;
  if (node->kind == TREE_LEAF) {
    if (node->item != nullptr && node->item->type == ITEM_LINE) fn(static_cast<zlineitem*>(node->item));
    return;
  }
  if (node->kind == TREE_INCLUDE) return;
  visitlines(node->left, fn);
  visitlines(node->right, fn);
}

ztacksave gsave;

}  // namespace

// The slope is taken over a depth equal to the top width, at 30 degrees for type 2 and 45 for type
// 3. A top of 1 gives about 2.155 and 3; types 0 and 1 have straight sides.
float tackbottomwidth(int type, float top) {
  if (type <= 1) return top;
  if (type == 4) return top * 1.8229166f;
  if (type == 2) return top + 2.0f * top * std::tan(0.5235987f);
  return top + 2.0f * top * std::tan(0.7853981f);
}

// Side is coded differently here than in a bridge record's style: 1 means both sides and 0 one
// side only. The defaults of restoretacksettings, top 1.190625, bottom 2.778125, right 0.79375 and
// left 0, give a 45 degree slope, so type 3 and side 0.
void tackshape(float top, float bottom, float right, float left, int* type, int* side) {
  const float larger = std::max(right, left), smaller = std::min(right, left);
  *side = smaller > larger / 2.0f ? 1 : 0;
  if (larger < 0.005f) {
    *type = 0;
    *side = 0;
    return;
  }
  const float a = std::atan2((bottom - std::fabs(top)) / 2.0f, larger);
  *type = a < 0.2617993f ? 1 : (a < 0.66322504f ? 2 : 3);
}

void deleteoldtacksettings(zdoc_tag* doc) {
  if (doc == nullptr) return;
  for (const char* name : {"DIE.TAK.", "FSTR.TAK.", "MSTRP.TAK.", "SEP.DEF.TACK.", "OTHER.TAK.", "DIE.TKDIS",
                           "MSTRP.TKDIS", "SEP.DEF.TACKOT", "FSTR.TACK.IND", "FSTR.TACK.OUTD", "FSTR.WOOD.TKDIS"})
    deletevar(doc, name);
}

void restoretacksettings(zdoc_tag* doc) {
  if (doc == nullptr || doc->docmode == 4) return;
  // An existing TACK group wins: nothing is converted and the older variables stay.
  if (varexists(doc, "TACK.")) {
    clearmsg();
    return;
  }
  clearmsg();
  char units[32] = {};
  const bool haveunits = varexists(doc, "UNI$") && gettextvarbyname(doc, "UNI$", units, 30) != 0;
  clearmsg();
  // The defaults below are in millimetres and are divided by u. Inch units, or no unit variable at
  // all, give 25.4, so 254 becomes 10.
  const float u = haveunits && units[0] != 'I' && units[0] != 'i' ? 1.0f : 25.4f;
  for (const char* g : {"TACK.", "TACK.DIE.", "TACK.STRIP.", "TACK.STRIP.INTR.", "TACK.STRIP.EXTR.",
                        "TACK.STRIP.AHOLE.", "TACK.BLK.", "TACK.BLK.INTR.", "TACK.BLK.EXTR."})
    definegroup(doc, g);
  setreal(doc, "TACK.DIE.TKDIS", realor(doc, "DIE.TKDIS", 254.0f / u));
  const float ind = realor(doc, "FSTR.TACK.IND", 101.6f / u);
  setreal(doc, "TACK.STRIP.INTR.TKDIS", ind);
  setreal(doc, "TACK.STRIP.AHOLE.TKDIS", ind);
  const float outd = realor(doc, "FSTR.TACK.OUTD", 254.0f / u);
  for (const char* n : {"TACK.STRIP.EXTR.TKDIS", "TACK.BLK.INTR.TKDIS", "TACK.BLK.EXTR.TKDIS"}) setreal(doc, n, outd);
  auto shape = [&](const char* from, std::initializer_list<const char*> to) {
    const std::string f(from);
    const float t = realor(doc, f + "TWID", 1.190625f / u), b = realor(doc, f + "BWID", 2.778125f / u);
    const float r = realor(doc, f + "ROFF", 0.79375f / u), l = realor(doc, f + "LOFF", 0.0f);
    int type = 0, side = 0;
    tackshape(t, b, r, l, &type, &side);
    for (const char* g : to) {
      const std::string p(g);
      setreal(doc, p + "TWID", t);
      setreal(doc, p + "TYPE", static_cast<float>(type));
      setreal(doc, p + "SIDE", static_cast<float>(side));
    }
  };
  shape("DIE.TAK.", {"TACK.DIE."});
  shape("FSTR.TAK.", {"TACK.STRIP.INTR.", "TACK.STRIP.EXTR.", "TACK.STRIP.AHOLE."});
  // Must come after both shape calls and the distance reads above, which take their values from
  // the variables deleted here.
  deleteoldtacksettings(doc);
  // Block tack shapes are not read from any older variable, so they start from fixed values: 45
  // degree slope, one side.
  for (const char* g : {"TACK.BLK.INTR.", "TACK.BLK.EXTR."}) {
    const std::string p(g);
    setreal(doc, p + "TWID", 1.190625f / u);
    setreal(doc, p + "TYPE", 3.0f);
    setreal(doc, p + "SIDE", 0.0f);
  }
}

int restoretackrules(zdoc_tag* doc) {
  if (doc == nullptr) return 0;
  const int n = typecount(doc);
  if (n < 1) return 0;
  // Indexed directly by rule code, so only codes below 80 may be used as an index. A style of -1
  // marks a code that is not a tack, and newcode starts as the identity so that codes without a
  // record stay unchanged.
  int style[80], newcode[80];
  float width[80];
  for (int c = 0; c < 80; ++c) {
    style[c] = -1;
    newcode[c] = c;
    width[c] = 0.0f;
  }
  struct zkeep {
    int number;
    int code;
  };
  std::vector<zkeep> keep;
  bool anytack = false;
  int next = 41;
  for (int i = 1; i <= n; ++i) {
    float tc = 0.0f;
    const bool coded = readreal(doc, tp(i, "TCODE"), &tc);
    const int c = coded ? static_cast<int>(tc) : 0;
    if (c < 41 || c > 79) {
      // An entry of another code keeps its own code through the renumbering.
      keep.push_back({i, c});
      continue;
    }
    float tb = 0, gen = 0, w = 0;
    // These three members together mark a tack type. Its lines go back to the base rule in GENTP,
    // while other special types close up from 41: with 41 a tack and 42 not, 42 becomes 41.
    if (readreal(doc, tp(i, "TACKBR"), &tb) && readreal(doc, tp(i, "GENTP"), &gen) &&
        readreal(doc, tp(i, "WIDTH"), &w)) {
      const float l = realor(doc, tp(i, "TACKL"), 0.0f), r = realor(doc, tp(i, "TACKR"), 0.0f);
      float top = 0.0f;
      style[c] = oldstyle(w, tb, l, r, &top);
      width[c] = top;
      newcode[c] = static_cast<int>(gen);
      anytack = true;
    } else {
      newcode[c] = next;
      keep.push_back({i, next});
      ++next;
    }
  }
  // Nothing has been written up to here, so a document without tack types is left unchanged.
  if (!anytack) return 0;
  // The remaining types move down to 1, 2, 3 ...
  int k = 0;
  for (const zkeep& e : keep) {
    ++k;
    char from[32], to[32];
    std::snprintf(from, sizeof from, "TYPES.TP%d.", e.number);
    std::snprintf(to, sizeof to, "TYPES.TP%d.", k);
    // The kept entries are in rising order, so k never passes e.number and the target has already
    // been moved or dropped. With 2 a tack, 3 is copied to 2 and then 4 to 3. Deleting the target
    // first keeps its old members out of the copy.
    if (e.number != k) {
      deletevar(doc, to);
      copyrecvar(doc, from, to);
      clearmsg();
    }
    if (e.code != 0) setreal(doc, tp(k, "TCODE"), static_cast<float>(e.code));
  }
  for (int i = k + 1; i <= n; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "TYPES.TP%d.", i);
    deletevar(doc, name);
  }
  setreal(doc, "TYPES.NTYPE", static_cast<float>(k));
  freeruletypes(doc);
  zbridgedata* rec = new zbridgedata;
  visitlines(doc->rootsection, [&](zlineitem* l) {
    const int c = l->typecode;
    if (c < 41 || c > 79) return;
    // Each line goes through the table once, so a line moved from 42 to 41 is not then taken for
    // an old 41.
    l->typecode = static_cast<int16_t>(newcode[c]);
    if (style[c] < 0) return;
    std::memset(rec, 0, sizeof(zbridgedata));
    rec->kind = 1;
    rec->count = 1;
    rec->style = static_cast<int16_t>(style[c]);
    // Pointage 255 is the 1.5-point rule: taken at face value it would
    // leave every such tack at the least width.
    const float points = l->pointage == 255 ? 1.5f : static_cast<float>(l->pointage);
    // The stored width is reduced by 0.3556 per point of the rule: a width of 2 on a 2-point rule
    // leaves 1.2888. The floor of 0.1 keeps narrow tacks from reaching zero or below.
    rec->width = std::max(width[c] - 0.3556f * points, 0.1f);
    setitembridges(rec, l);
  });
  delete rec;
  restoretacksettings(doc);
  return 1;
}

// Does nothing without a TACK group, and leaves that group in place after writing the older
// variables.
void savetacksettings(zdoc_tag* doc) {
  if (doc == nullptr) return;
  if (!varexists(doc, "TACK.")) {
    clearmsg();
    return;
  }
  clearmsg();
  const float unit = doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
  setreal(doc, "DIE.TKDIS", realor(doc, "TACK.DIE.TKDIS", 254.0f / unit));
  setreal(doc, "FSTR.TACK.IND", realor(doc, "TACK.STRIP.INTR.TKDIS", 254.0f / unit));
  definegroup(doc, "FSTR.WOOD.");
  definegroup(doc, "FSTR.TACK.");
  definegroup(doc, "MSTRP.");
  definegroup(doc, "SEP.DEF.");
  const float outd = realor(doc, "TACK.STRIP.EXTR.TKDIS", 254.0f / unit);
  for (const char* n : {"FSTR.TACK.OUTD", "FSTR.WOOD.TKDIS", "MSTRP.TKDIS", "SEP.DEF.TACKOT"}) setreal(doc, n, outd);
  auto write = [&](const char* from, std::initializer_list<const char*> to) {
    const std::string f(from);
    const float t = realor(doc, f + "TWID", 1.190625f / unit);
    const int side = static_cast<int>(realor(doc, f + "SIDE", 0.0f));
    const int type = static_cast<int>(realor(doc, f + "TYPE", 3.0f));
    for (const char* g : to) {
      const std::string p(g);
      definegroup(doc, p);
      setreal(doc, p + "TWID", t);
      setreal(doc, p + "BWID", tackbottomwidth(type, t));
      // The offset equals the top width because tackbottomwidth flares over that same depth, so
      // tackshape finds the same angle again for types 1 to 3. For side 1 both offsets are equal,
      // which reads back as both sides.
      setreal(doc, p + "ROFF", t);
      setreal(doc, p + "LOFF", side == 1 ? t : 0.0f);
    }
  };
  write("TACK.DIE.", {"DIE.TAK."});
  write("TACK.STRIP.INTR.", {"MSTRP.TAK.", "FSTR.TAK.", "OTHER.TAK.", "SEP.DEF.TACK."});
}

ztacksave* currenttacksave() { return &gsave; }

void tackruletype(zdoc_tag* doc, const zbridgedata* rec, ztacksave* save, zlineitem* line) {
  if (doc == nullptr || rec == nullptr || line == nullptr) return;
  // A line that already has a special code is left alone, so a repeated call changes nothing.
  if (line->typecode >= 41 && line->typecode <= 79) return;
  const int s = rec->style;
  // Style 12, for example, is type 2 on side 1.
  const int type = s % 10, side = s / 10;
  const float w = rec->width;
  float width = w, bottom = tackbottomwidth(type, w), right = w, left = 0.0f;
  if (type == 0) {
    right = 0.0f;
    left = 0.0f;
  } else if (side == 1) {
    left = 0.0f;
    width = -w;
  } else if (side == 2) {
    left = 0.0f;
  } else {
    left = w;
  }
  // Starting at 40 makes the first new code 41. New codes go above the largest in use and gaps are
  // not filled: 41 and 45 in use give 46.
  int found = -1, largest = 40, last = 0;
  for (int i = 1;; ++i) {
    float gen = 0.0f;
    if (!readreal(doc, tp(i, "GENTP"), &gen)) break;
    last = i;
    float tc = 0.0f;
    if (readreal(doc, tp(i, "TCODE"), &tc)) largest = std::max(largest, static_cast<int>(tc));
    if (found >= 0 || static_cast<int>(gen) != line->typecode) continue;
    float v[4];
    if (!readreal(doc, tp(i, "WIDTH"), &v[0]) || !readreal(doc, tp(i, "TACKBR"), &v[1]) ||
        !readreal(doc, tp(i, "TACKL"), &v[2]) || !readreal(doc, tp(i, "TACKR"), &v[3]))
      continue;
    if (std::fabs(v[0] - width) < 0.005f && std::fabs(v[1] - bottom) < 0.005f && std::fabs(v[2] - left) < 0.005f &&
        std::fabs(v[3] - right) < 0.005f)
      found = i;
  }
  int code;
  if (found >= 0) {
    float tc = 0.0f;
    readreal(doc, tp(found, "TCODE"), &tc);
    code = static_cast<int>(tc);
  } else {
    // The scan stops at the first record without GENTP, which may come before the stored count, so
    // the new number is put beyond both.
    const int n = std::max(last, typecount(doc)) + 1;
    code = largest + 1;
    if (code > 79) return;  // no special code left: the line keeps its own
    deftypesrecord(doc);
    char sub[24];
    std::snprintf(sub, sizeof sub, "TP%d.", n);
    definetypessubrecord(doc, sub);
    clearmsg();
    setreal(doc, tp(n, "GENTP"), static_cast<float>(line->typecode));
    setreal(doc, tp(n, "WIDTH"), width);
    setreal(doc, tp(n, "TACKBR"), bottom);
    setreal(doc, tp(n, "TACKL"), left);
    setreal(doc, tp(n, "TACKR"), right);
    setreal(doc, tp(n, "TCODE"), static_cast<float>(code));
    char name[40];
    std::snprintf(name, sizeof name, "Tack bridge %d", n);
    definevarbyname(doc, tp(n, "NAME$").c_str());
    clearmsg();
    settextvarbyname(doc, tp(n, "NAME$").c_str(), name);
    clearmsg();
    setreal(doc, "TYPES.NTYPE", static_cast<float>(n));
    if (save != nullptr) {
      // firstadded holds the number of types before the first addition, not the number of the
      // added one. Adding types 6 and 7 to five leaves 5 and 7 here, and droptackruletypes deletes
      // 6 to 7 and sets the count back to 5.
      if (save->firstadded < 0) save->firstadded = n - 1;
      save->lastadded = n;
    }
    freeruletypes(doc);
  }
  line->typecode = static_cast<int16_t>(code);
}

// Deletes the whole range between the two marks, so other types must not be added at the end of
// the table in the meantime. Lines keep whatever codes they have; only the type records and the
// count are put back.
void droptackruletypes(zdoc_tag* doc, ztacksave* save) {
  if (doc == nullptr || save == nullptr || save->lastadded < 0) return;
  for (int i = save->firstadded + 1; i <= save->lastadded; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "TYPES.TP%d.", i);
    deletevar(doc, name);
  }
  setreal(doc, "TYPES.NTYPE", static_cast<float>(save->firstadded));
  freeruletypes(doc);
  *save = ztacksave{};
}

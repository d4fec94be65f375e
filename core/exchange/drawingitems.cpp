/*
 * Turns elements of an imported drawing into the document's own items and files them in its
 * section tree. Most makers fill one item and pass it to dwbputitem, which looks up the layer
 * section, gets a block and a number there, and takes over the item even when it fails. Centre
 * marks and cumulative dimensions go into a group section of their own instead, and
 * iputdesignline_impl writes straight into ":S:D". Lookups report through the shared message
 * state, so a failed layer search leaves its code there for the caller.
 */
#include "core/exchange/drawingitems.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/func/numformat.h"
#include "core/func/textutil.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/dimtext.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/mfglayers.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/textitems.h"
#include "core/model/worksubsections.h"
#include "core/style/dimfields.h"
#include "core/style/dimlayout.h"
#include "core/style/fonts.h"
#include "core/style/plotshapes.h"
#include "core/style/ruledefs.h"
#include "core/style/textruns.h"
#include "core/style/typevars.h"
#include "core/ws/loglayers.h"

namespace {

constexpr float kTol = 0.005f;
constexpr float kTwoPi = 6.2831853f;
constexpr float kDegToRad = 0.01745329f;
constexpr int16_t kMarkRuleType = 20;
constexpr int kLineLimit = 131;

float chord(const zgeomline& g) { return std::hypot(g.endx - g.startx, g.endy - g.starty); }

// Each axis is compared by itself, so ends that are 0.004 apart in both x and y still meet.
bool endsmeet(const zgeomline& g) {
  return std::fabs(g.endx - g.startx) <= kTol && std::fabs(g.endy - g.starty) <= kTol;
}

// Gives a straight line without an item number. A caller that wants an arc overwrites centre,
// radius and sweep afterwards and must then see to the length too, as the one set here is the
// chord.
zlineitem* newline(int ruletype, int pointage, zcoord_tag a, zcoord_tag b) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  zlineitem* l = asline(item);
  l->typecode = static_cast<int16_t>(ruletype);
  l->pointage = static_cast<int16_t>(pointage);
  l->geom.startx = a.x;
  l->geom.starty = a.y;
  l->geom.endx = b.x;
  l->geom.endy = b.y;
  // A negative radius marks a straight line; idwb_adjustcumesum_impl tells arcs by a radius above
  // 0.
  l->geom.radius = -1.0f;
  l->geom.sweep = 0.0f;
  l->geom.length = chord(l->geom);
  return l;
}

// The layer section, found below the root.
zitemtree* layersection(zdoc_tag* doc, int layer) {
  char path[16];
  if (!designlayerpath(doc, layer, path)) {
    // Set only when no message is pending, so that an earlier, more exact cause is kept.
    if (msgok()) setmsg("UILSEC");
    return nullptr;
  }
  zenviron root{}, found{};
  initenviron(doc, doc->rootsection, &root);
  // Six blanks mean success. After the lookup a first character other than a blank is an error
  // code, which goes to the shared message without its terminator.
  char code[7] = "      ";
  lookupsection(static_cast<int>(std::strlen(path)), path, &root, &found, code);
  if (!msgok()) return nullptr;
  if (code[0] != ' ' || found.node == nullptr) {
    std::memcpy(gwork->messagecode, code, 6);
    return nullptr;
  }
  return found.node;
}

// The block of the layer that takes the next item (made when missing).
zitemtree* targetblock(zdoc_tag* doc, int layer, int* item) {
  zitemtree* section = layersection(doc, layer);
  if (section == nullptr) return nullptr;
  return newitemblock(doc, section, 0, item);
}

// A group section of class 1000 at the next item number of the layer's
// block.
zitemtree* newgroup(zdoc_tag* doc, int layer, const char* format, char letter, int* number) {
  int item = 0;
  zitemtree* block = targetblock(doc, layer, &item);
  if (block == nullptr) return nullptr;
  // Item numbers run in hundreds and names in ones: item 300 with letter 'C' and "%c%d" gives
  // "C3", and with no letter and "CUM%d" it gives "CUM3". The format must take a character first
  // exactly when a letter is given.
  char name[16];
  if (letter != '\0')
    std::snprintf(name, sizeof name, format, letter, item / 100);
  else
    std::snprintf(name, sizeof name, format, item / 100);
  *number = item;
  return addlayersection(block, name, item, 1000);
}

}  // namespace

int findspecialtypebyname(zdoc_tag* doc, const char* name) {
  if (doc == nullptr || name == nullptr) return -1;
  const int count = typescount(doc);
  // An empty table is an ordinary "not found", so a message left by the count is cleared.
  if (count < 1) {
    clearmsg();
    return -1;
  }
  for (int i = 1; i <= count; ++i) {
    const ztypeentry e(doc, "TP", i);
    // The code is read only to check that the entry is well formed; the result comes from the
    // entry's position.
    float code = 0.0f;
    std::string text;
    // A malformed entry is reported and passed over.
    if (!e.real("TCODE", &code) || !e.text("NAME$", &text)) {
      setmsg("UIVTYP");
      continue;
    }
    // Entries count from 1, so the third one gives 43. With equal names the first wins.
    if (text == name) return i + 40;
  }
  return -1;
}

// Plain kinds map to fixed codes, and so do 5 and 7 in mode 0. In other modes these two look for
// the name first and define a new type only when it is missing, so repeated calls with one name
// share a type. Kind 6 and unknown kinds give 0.
int idwb_getlinetype_impl(zdoc_tag* doc, int kind, int, int mode, const char* name, const float* params) {
  switch (kind) {
    case 1:
      return 1;
    case 2:
      return 2;
    case 3:
      return 5;
    case 4:
      return 4;
    case 5:
      if (mode == 0) return 3;
      break;
    case 7:
      if (mode == 0) return 13;
      break;
    default:
      return 0;
  }
  const int found = findspecialtypebyname(doc, name);
  if (found >= 0) return found;
  // When params is given it must hold at least two values; null counts as two zeros.
  const float p1 = params != nullptr ? params[0] : 0.0f;
  const float p2 = params != nullptr ? params[1] : 0.0f;
  zruletexts def;
  def.name = name != nullptr ? name : "";
  char a[160], b[160];
  if (kind == 5) {
    def.kind = mode == 1 ? 3 : 6;
    std::snprintf(a, sizeof a, "%.3f %.3f %.3f %d %d", p1, p2, 0.0, 0, 1);
    std::snprintf(b, sizeof b, "%d %.4f", 2, 0.7112);
  } else {
    // Splits p1 into c and s so that c + s = p1 and s is c times 0.7071, the leg of a 45 degree
    // diagonal of length c. With p1 = 10, c is 5.858 and s is 4.142, so the first number written
    // is p1 + p2. The mode changes only the sign of the third number.
    const double c = p1 / (std::sqrt(2.0) * 0.5 + 1.0);
    const double s = c * std::sqrt(2.0) * 0.5;
    def.kind = -1;
    std::snprintf(a, sizeof a, "%.3f %d %.3f %.3f", s + c + p2, 1, mode == 1 ? s : -s, s);
    std::snprintf(b, sizeof b, "%.3f %.3f %.3f %.3f %.3f", 0.0, c, s, c, 0.0);
  }
  def.texta = a;
  def.textb = b;
  return idefnewltype_impl(doc, def, -1);
}

int dwbtargetpath(zdoc_tag* doc, int layer, int* item, int* block, std::string* path) {
  char layerpathtext[16];
  if (doc == nullptr || !designlayerpath(doc, layer, layerpathtext)) return 0;
  zitemtree* section = layersection(doc, layer);
  if (section == nullptr) return 0;
  zenviron env{};
  initenviron(doc, section, &env);
  char letter = 'U';
  int number = 0;
  if (nextsubsectionref(&env, 0, &letter, &number, item) == 0) return 0;
  *block = number + 14900;
  char tail[24];
  // The number counts in hundreds: letter 'U' with 300 gives ":U3", while the block number is 300
  // + 14900 = 15200.
  std::snprintf(tail, sizeof tail, ":%c%d", letter, number / 100);
  *path = std::string(layerpathtext) + tail;
  return 1;
}

int dwbputitem(zdoc_tag* doc, zitem* item, int layer) {
  if (item == nullptr) return 0;
  int number = 0;
  zitemtree* block = doc != nullptr ? targetblock(doc, layer, &number) : nullptr;
  if (block == nullptr) {
    // The item is freed here on failure, so a caller must not touch or free it after the call,
    // whatever the result.
    idelitemlist_impl(&item);
    return 0;
  }
  // One item goes in per call. A chain behind it would be lost here, so a caller with several must
  // walk the list itself, as idwb_maketext_impl does.
  item->next = nullptr;
  ashdr(item)->itemnum = static_cast<uint16_t>(number);
  additemnode(doc, item, block, nullptr);
  return 1;
}

// A null radius leaves the line straight. An arc needs both centre and radius, which are checked
// apart from each other.
int idwb_makeline_impl(zdoc_tag* doc, zcoord_tag start, zcoord_tag end, const zcoord_tag* centre,
                       const float* radius, int direction, int ruletype, int pointage, int bridgecount,
                       float bridgewidth) {
  if (doc == nullptr) return 0;
  zlineitem* l = newline(ruletype, pointage, start, end);
  l->itemnum = 0;
  if (centre != nullptr) {
    l->geom.centrex = centre->x;
    l->geom.centrey = centre->y;
  }
  if (radius != nullptr) {
    l->geom.radius = *radius;
    // The sweep gets only its sign here, 1 or -1, for the direction. When the ends meet they
    // cannot tell a full circle from an arc of no length, so a whole turn is set.
    l->geom.sweep = direction > 0 ? 1.0f : -1.0f;
    if (endsmeet(l->geom)) l->geom.sweep = direction > 0 ? kTwoPi : -kTwoPi;
  }
  // Must follow the settings above, since the length set by newline is only the chord.
  calcgeomlength(&l->geom);
  zbridgedata rec{};
  rec.kind = 1;
  rec.count = static_cast<int16_t>(bridgecount);
  rec.width = bridgewidth;
  setitembridges(&rec, l);
  return dwbputitem(doc, l, kDrawingLineLayer);
}

int idwb_makedim_impl(zdoc_tag* doc, const zdwbdim& d) {
  if (doc == nullptr || d.kind < ITEM_DIM1 || d.kind > ITEM_DIM4) return 0;
  zitem* item = nullptr;
  allocitem(&item, d.kind);
  zdimitem* dim = asdim(item);
  int16_t fontnum = 20;
  zfont* font = findfontnumber(doc, d.fontstyle, d.fontname, &fontnum);
  // The search may have changed the number even though it found no font, so the default is set
  // again.
  if (font == nullptr) fontnum = 20;
  dim->typecode = fontnum;
  dim->value = d.value;
  uint16_t format = 0;
  encodenumformat(d.letter, d.digits2, d.digits, &format);
  dim->format = static_cast<int16_t>(format);
  dimformat2(dim) = 0;
  // A scale of 1.003 gives 2, as it is less than 0.005 from 1; a scale of 25.4 gives 1.
  dimunits(dim) = static_cast<int16_t>(std::fabs(d.unitscale - 1.0f) < kTol ? 2 : 1);
  dimpostype(dim) = static_cast<int16_t>(d.postype);
  dim->cell.size = d.size;
  dim->cell.angle = d.angle;
  dim->cell.slant = 0.0f;
  dim->cell.anchorx = d.textpos.x;
  dim->cell.anchory = d.textpos.y;
  // The caller's width and height are provisional: they stay only if the shown text cannot be made
  // below.
  dim->cell.width = d.textwidth;
  dim->cell.height = d.textheight;
  dim->pts.kind = static_cast<int16_t>(d.kind);
  dim->pts.a = d.p[0];
  dim->pts.b = d.p[1];
  dim->pts.g = d.p[2];
  dim->pts.h = d.p[3];
  dim->pts.e1 = d.ext1;
  dim->pts.e2 = d.ext2;
  dimswidth(dim) = 0.0f;
  dimheadtype(dim) = 0;
  const size_t len = d.text != nullptr ? std::strlen(d.text) : 0;
  // The stored text holds 131 characters; longer texts are cut.
  dim->textlen = static_cast<int16_t>(len < kDimTextSize - 1 ? len : kDimTextSize - 1);
  std::memset(dim->text, 0, sizeof dim->text);
  if (dim->textlen > 0) std::memcpy(dim->text, d.text, static_cast<size_t>(dim->textlen));
  char shown[kDimTextSize + 8] = {};
  int16_t shownlen = 0;
  // Value, format, units and stored text must be filled in before this, as the shown text is built
  // from the item and not from d.
  dimensiontext(dim, shown, &shownlen);
  if (msgok()) {
    float w = 0.0f, h = 0.0f;
    measuretextlines(font, shown, 0.0f, shownlen, d.size, 0, &w, &h);
    dim->cell.width = w;
    dim->cell.height = h;
  }
  // Position type 2 keeps the points and text position as given. The other types are laid out
  // anew, after the text has been measured.
  if (d.postype != 2) relayoutdim(doc, dim);
  return dwbputitem(doc, item, kDrawingDimLayer);
}

int countlines(const char* text) {
  if (text == nullptr) return 0;
  int n = 0;
  const char* p = text;
  while (*p != '\0') {
    const char* e = std::strchr(p, '\n');
    const size_t len = e != nullptr ? static_cast<size_t>(e - p) : std::strlen(p);
    // Empty pieces do not count: "a", two line feeds, "b" and a final line feed give 2.
    if (len > 0) ++n;
    if (e == nullptr) break;
    p = e + 1;
  }
  return n;
}

std::string joinimportedtext(const char* text) {
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(countlines(text)));
  const char* p = text != nullptr ? text : "";
  while (*p != '\0') {
    const char* e = std::strchr(p, '\n');
    std::string line(p, e != nullptr ? static_cast<size_t>(e - p) : std::strlen(p));
    // Emptiness is tested before the cut at the carriage return. A line holding only a carriage
    // return therefore stays as an empty line, and countlines counts it too.
    if (!line.empty()) {
      const size_t cr = line.find('\r');
      if (cr != std::string::npos) line.resize(cr);
      if (line.size() > kLineLimit) line.resize(kLineLimit);
      lines.push_back(line);
    }
    if (e == nullptr) break;
    p = e + 1;
  }
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (i + 1 < lines.size()) {
      // The marker stays within the line's 131 characters.
      if (line.size() >= 128) line.resize(127);
      // A full line of 131 characters is cut to 127, and the four of the marker bring it back to
      // 131. The last line gets no marker and may keep all 131.
      line += "{nl}";
    }
    joined += line;
  }
  return joined;
}

void dwbtextitems(zdoc_tag* doc, const char* fontname, const char* fontstyle, float size, float angledeg,
                  zcoord_tag pos, int justify, const char* text, zitem** out) {
  const std::string joined = joinimportedtext(text);
  zitem* item = nullptr;
  newplottextitem(fontname, fontstyle, size, angledeg, 0.0f, 1.0f, pos, static_cast<int16_t>(justify),
                  joined.c_str(), static_cast<int>(joined.size()), &item);
  if (item == nullptr) return;
  ashdr(item)->itemnum = 0;
  // Up to 132 characters stay one item. Two lines of 100 and 40 characters join to 144 with the
  // marker and are split into runs.
  if (joined.size() < 133) {
    iappitemlist_impl(item, out);
    return;
  }
  const ztextitem* t = astext(item);
  // The single item now serves only as a pattern for the runs, giving them its cell and type code.
  // It is deleted after the call below, because t still points into it.
  ztextcell cell = t->cell;
  zplotlist runs;
  textitemtoruns(doc, joined.c_str(), static_cast<int>(joined.size()), cell, justify, t->typecode, 0.0f, 1.0f,
                 &runs);
  idelitemlist_impl(&item);
  iappitemlist_impl(runs.head, out);
}

int idwb_maketext_impl(zdoc_tag* doc, const char* fontname, const char* fontstyle, float size, float angledeg,
                       zcoord_tag pos, int justify, const char* text) {
  if (doc == nullptr) return 0;
  zitem* list = nullptr;
  dwbtextitems(doc, fontname, fontstyle, size, angledeg, pos, justify, text, &list);
  // The result stays 1 when the text gave no items at all.
  int result = 1;
  while (list != nullptr) {
    // The successor is saved and cut off first, because dwbputitem takes over the item. After the
    // first failure the remaining items are deleted, while those already placed stay in the
    // document.
    zitem* next = list->next;
    list->next = nullptr;
    if (result == 1) {
      if (dwbputitem(doc, list, kDrawingTextLayer) == 0) result = 0;
    } else {
      idelitemlist_impl(&list);
    }
    list = next;
  }
  return result;
}

int idwb_makecenmark_impl(zdoc_tag* doc, zcoord_tag centre, float size, int flag) {
  if (doc == nullptr) return 0;
  int number = 0;
  // The group comes first, so a failure here leaves no items to free.
  zitemtree* group = newgroup(doc, kDrawingTextLayer, "%c%d", flag != 0 ? 'R' : 'C', &number);
  if (group == nullptr) return 0;
  // The circle starts and ends at its top point, where the upright ends too. With centre (10, 10)
  // and size 3 that is (10, 13), and the upright starts at (10, 7).
  const zcoord_tag top{centre.x, centre.y + size};
  zlineitem* circle = newline(kMarkRuleType, 2, top, top);
  circle->geom.radius = size;
  circle->geom.centrex = centre.x;
  circle->geom.centrey = centre.y;
  circle->geom.sweep = kTwoPi;
  // Set by hand, since newline measured a chord of 0 between equal ends.
  circle->geom.length = kTwoPi * size;
  circle->itemnum = 100;
  zlineitem* upright = newline(kMarkRuleType, 2, {centre.x, centre.y - size}, top);
  upright->itemnum = 200;
  zlineitem* across = newline(kMarkRuleType, 2, {centre.x - size, centre.y}, {centre.x + size, centre.y});
  across->itemnum = 300;
  for (zlineitem* l : {circle, upright, across}) additemnode(doc, l, group, nullptr);
  return 1;
}

int idwb_makecumesum_impl(zdoc_tag* doc, const char* fontname, const char* fontstyle, float size,
                          zcoord_tag textpos, zcoord_tag start, zcoord_tag end, const char* text, int justify,
                          zitemtree** group, float* width, float* height) {
  if (doc == nullptr || group == nullptr) return 0;
  // Each call takes two numbers, n for the text and n + 100 for its line. A new group starts with
  // 100 and 200, and the next call on it gets 300 and 400. idwb_adjustcumesum_impl relies on this
  // distance.
  const int n = *group == nullptr ? 100 : lastitemnum(*group) + 100;
  const size_t len = text != nullptr ? std::strlen(text) : 0;
  zitem* label = nullptr;
  newplottextitem(fontname, fontstyle, size, 0.0f, 0.0f, 1.0f, textpos, static_cast<int16_t>(justify),
                  text != nullptr ? text : "", static_cast<int>(len), &label);
  if (label == nullptr) return 0;
  ashdr(label)->itemnum = static_cast<uint16_t>(n);
  zlineitem* line = newline(kMarkRuleType, 2, start, end);
  line->itemnum = static_cast<uint16_t>(n + 100);
  // Made only once the label exists, so a failed label leaves no empty group behind. If the group
  // fails, neither item has an owner yet and both are freed here.
  if (*group == nullptr) {
    int number = 0;
    *group = newgroup(doc, kDrawingTextLayer, "CUM%d", '\0', &number);
    if (*group == nullptr) {
      idelitemlist_impl(&label);
      zitem* l = line;
      idelitemlist_impl(&l);
      return 0;
    }
  }
  // Read before the label is handed to the tree.
  if (width != nullptr) *width = astext(label)->cell.width;
  if (height != nullptr) *height = astext(label)->cell.height;
  additemnode(doc, label, *group, nullptr);
  additemnode(doc, line, *group, nullptr);
  return n;
}

namespace {

// The item numbered so in the group, taken out of it.
zitem* takeout(zitemtree* group, int number) {
  // Only a leaf with an item is taken; a section with this number stays untouched. The copy is
  // made before the node is deleted, and the caller owns it and must put it back.
  zitemtree* node = nullptr;
  finditemnode(group, group, number, &node);
  if (node == nullptr || node->kind != TREE_LEAF || node->item == nullptr) return nullptr;
  zitem* copy = icopyitem_impl(node->item);
  unlinktreenode(node);
  ideletetree_impl(&node);
  return copy;
}

}  // namespace

// Moves a text and its line by taking each out, changing the copy and adding it again. A missing
// number or group is passed over, and the result is 1 in every case.
int idwb_adjustcumesum_impl(zdoc_tag* doc, zitemtree* group, int textnum, zcoord_tag textpos, zcoord_tag start,
                            zcoord_tag end) {
  if (group == nullptr) return 1;
  if (zitem* label = takeout(group, textnum); label != nullptr) {
    if (label->type == ITEM_TEXT) {
      astext(label)->cell.anchorx = textpos.x;
      astext(label)->cell.anchory = textpos.y;
    }
    additemnode(doc, label, group, nullptr);
  }
  if (zitem* item = takeout(group, textnum + 100); item != nullptr) {
    if (item->type == ITEM_LINE) {
      zgeomline& g = asline(item)->geom;
      g.startx = start.x;
      g.starty = start.y;
      g.endx = end.x;
      g.endy = end.y;
      // An arc whose new ends meet is turned into a straight line before the length is worked out.
      if (g.radius > 0.0f && endsmeet(g)) g.radius = -1.0f;
      calcgeomlength(&g);
    }
    additemnode(doc, item, group, nullptr);
  }
  return 1;
}

// The meaning of a1 to a4 depends on the kind. For a curve they are the two inner control points;
// for an arc they are centre x, centre y, radius and sweep in degrees; a straight line ignores
// them.
int iputdesignline_impl(zdoc_tag* doc, int kind, int ruletype, float x1, float y1, float x2, float y2, float a1,
                        float a2, float a3, float a4) {
  if (doc == nullptr) return 0;
  zenviron env{};
  char code[7] = "      ";
  lookupsection(4, ":S:D", &doc->workenv, &env, code);
  if (!msgok() || code[0] != ' ' || env.node == nullptr) {
    clearmsg();
    return 0;
  }
  const int highest = previtemnum(env.node, kMaxItemNumber, nullptr);
  // Numbers rise by one here, not by hundreds, and 30000 is the last one given out.
  if (highest > 29999) return 0;
  zitem* item = nullptr;
  if (kind > 2) {
    allocitem(&item, ITEM_BEZIER);
    zbezieritem* b = asbezier(item);
    b->typecode = static_cast<int16_t>(ruletype);
    b->pointage = 2;
    b->p[0] = {x1, y1};
    b->p[1] = {a1, a2};
    b->p[2] = {a3, a4};
    b->p[3] = {x2, y2};
  } else {
    zlineitem* l = newline(ruletype, 2, {x1, y1}, {x2, y2});
    if (kind != 1) {
      l->geom.centrex = a1;
      l->geom.centrey = a2;
      l->geom.radius = a3;
      l->geom.sweep = a4 * kDegToRad;
      if (!endsmeet(l->geom)) {
        fixarccentre(&l->geom);
      } else if (std::fabs(a4) >= 359.0f) {
        l->geom.sweep = a4 < 0.0f ? -kTwoPi : kTwoPi;
        l->geom.length = kTwoPi * a3;
      } else {
        l->geom.radius = -1.0f;
        l->geom.sweep = 0.0f;
        l->geom.length = chord(l->geom);
      }
    }
    item = l;
  }
  ashdr(item)->itemnum = static_cast<uint16_t>(highest + 1);
  additemnode(doc, item, env.node, nullptr);
  return 1;
}

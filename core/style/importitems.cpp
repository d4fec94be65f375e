#include "core/style/importitems.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/func/numformat.h"
#include "core/func/textutil.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/dimtext.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/bridgedata.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/textitems.h"
#include "core/model/work.h"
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
// Imported names and texts are outside input: fields hold at most this many.
constexpr size_t kImportTextMax = 131;
constexpr int kBlockBase = 14900;

std::string bounded(const char* text, size_t limit = kImportTextMax) {
  if (text == nullptr) return std::string();
  size_t n = 0;
  while (n < limit && text[n] != '\0') ++n;
  return std::string(text, n);
}

// The last leaf or section of a section's content numbered at or below the
// limit: one walk down the ordered tree.
zitemtree* lastatorbelow(zitemtree* node, int limit) {
  if (node == nullptr || node->firstnum > limit) return nullptr;
  if (node->kind == TREE_LEAF || node->header != nullptr) return node;
  if (zitemtree* r = lastatorbelow(node->right, limit)) return r;
  return lastatorbelow(node->left, limit);
}

zitemtree* lastinsection(zitemtree* section, int limit) {
  if (section == nullptr) return nullptr;
  if (zitemtree* r = lastatorbelow(section->right, limit)) return r;
  return lastatorbelow(section->left, limit);
}

// The highest item number inside a section; 0 when it is empty.
int highestin(const zitemtree* section) {
  int high = 0;
  for (const zitemtree* c : {section->left, section->right})
    if (c != nullptr && c->lastnum > high) high = c->lastnum;
  return high;
}

void paddedname(const char* name, char out[10]) {
  std::memset(out, ' ', 10);
  const size_t n = std::strlen(name);
  std::memcpy(out, name, n < 10 ? n : 10);
}

// Whether the node is the block of that number.
bool isblock(const zitemtree* node, int number) {
  if (node == nullptr || node->header == nullptr || node->kind != TREE_SECTION) return false;
  char name[16];
  std::snprintf(name, sizeof name, "U%d", number);
  char padded[10];
  paddedname(name, padded);
  return std::memcmp(node->header->name, padded, 10) == 0;
}

// The layer section, made when missing.
zitemtree* layernode(zdoc_tag* doc, int layer, std::string* path) {
  *path = layerpath(layer);
  char code[8] = {};
  zitemtree* node = findlayer(doc, *path, code);
  if (node != nullptr) return node;
  zitemtree* root = doc->rootsection;
  if (root == nullptr) {
    setmsg("USNNOT");
    return nullptr;
  }
  if (layer == 0) {
    zitemtree* s = findlayer(doc, ":S", code);
    if (s == nullptr) s = addlayersection(root, "S", nextoverlaynumber(root), 0);
    return addlayersection(s, "U", nextoverlaynumber(s), 0);
  }
  // Overlays count from 1 without gaps: the missing ones below are made
  // too, each with its name variable, and the count covers them.
  zitemtree* made = nullptr;
  for (int n = 1; n <= layer; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "O%d", n);
    zitemtree* section = findlayer(doc, std::string(":") + name, code);
    if (section == nullptr) section = addlayersection(root, name, nextoverlaynumber(root), 0);
    char var[24];
    std::snprintf(var, sizeof var, "O%dN$", n);
    if (!varexists(doc, var)) settextvarbyname(doc, var, name);
    made = section;
  }
  float count = 0.0f;
  if (getrealvarbyname(doc, "ZNOL", &count) == 0 || count < static_cast<float>(layer))
    setrealvarbyname(doc, "ZNOL", static_cast<float>(layer));
  clearmsg();
  return made;
}

void straightline(zlineitem* l, zcoord_tag a, zcoord_tag b) {
  l->geom.startx = a.x;
  l->geom.starty = a.y;
  l->geom.endx = b.x;
  l->geom.endy = b.y;
  l->geom.radius = -1.0f;
  l->geom.sweep = 0.0f;
  l->geom.length = pointdistance(a, b);
}

zlineitem* newrule(int code, int pointage) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  zlineitem* l = asline(item);
  l->typecode = static_cast<int16_t>(code);
  l->pointage = static_cast<int16_t>(pointage);
  return l;
}

// A full circle of radius r about c starting and ending at (c.x, c.y + r).
void fullcircle(zlineitem* l, zcoord_tag c, float r, float sign) {
  l->geom.startx = l->geom.endx = c.x;
  l->geom.starty = l->geom.endy = c.y + r;
  l->geom.centrex = c.x;
  l->geom.centrey = c.y;
  l->geom.radius = r;
  l->geom.sweep = sign < 0.0f ? -kTwoPi : kTwoPi;
  l->geom.length = kTwoPi * r;
}

// Arc geometry of given ends refitted: ends that meet make a full circle,
// others have their centre moved onto the chord's bisector.
void refitarc(zgeomline* g) {
  if (std::fabs(g->startx - g->endx) < kTol && std::fabs(g->starty - g->endy) < kTol) {
    g->sweep = g->sweep < 0.0f ? -kTwoPi : kTwoPi;
    g->length = kTwoPi * g->radius;
    return;
  }
  fixarccentre(g);
}

zitem* textitem(zdoc_tag* doc, const char* fontname, const char* fontstyle, float size, float angle,
                zcoord_tag position, int justification, const std::string& text) {
  int16_t number = 20;
  zfont* font = fontrecordbyname(doc, bounded(fontname).c_str(), bounded(fontstyle).c_str(), &number);
  clearmsg();
  if (font == nullptr) number = 20;
  zitem* out = nullptr;
  newtextitem(font, 0.0f, 1.0f, text.c_str(), static_cast<int>(text.size()), position, ztextsas{size, angle, 0.0f},
              number, &out);
  if (out != nullptr) astext(out)->justify = static_cast<int16_t>(justification);
  return out;
}

zitemtree* addgroup(zitemtree* block, const char* name, int number) {
  return addlayersection(block, name, number, 1000);
}

void putin(zdoc_tag* doc, zitem* item, zitemtree* section) {
  zitemtree* result = nullptr;
  additemnode(doc, item, section, &result);
}

// Takes the item of that number out of the section; none when missing.
zitem* takeitem(zitemtree* section, int number) {
  zitemtree* node = nullptr;
  finditembynum(section, number, &node);
  if (node == nullptr || node->kind != TREE_LEAF || node->item == nullptr) return nullptr;
  unlinktreenode(node);
  zitem* item = node->item;
  node->item = nullptr;
  ideletetree_impl(&node);
  item->next = nullptr;
  return item;
}

}  // namespace

int findspecialtypebyname(zdoc_tag* doc, const char* name) {
  if (doc == nullptr || name == nullptr) return -1;
  float ntype = 0.0f;
  if (getrealvarbyname(doc, "TYPES.NTYPE", &ntype) == 0 || !msgok()) {
    clearmsg();
    return -1;
  }
  const int n = static_cast<int>(ntype);
  if (n < 1) return -1;
  const std::string wanted = bounded(name);
  bool malformed = false;
  int found = -1;
  for (int i = 1; i <= n && found < 0; ++i) {
    const ztypeentry e(doc, "TP", i);
    float tcode = 0.0f;
    std::string text;
    const bool good = e.real("TCODE", &tcode) && e.text("NAME$", &text);
    clearmsg();
    if (!good) {
      malformed = true;
      continue;
    }
    if (text.substr(0, kImportTextMax) == wanted) found = i + 40;
  }
  if (malformed) setmsg("UIVTYP");
  return found;
}

int idwb_getlinetype_impl(zdoc_tag* doc, int kind, int /*unused*/, int mode, const char* name, const float* params) {
  switch (kind) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 5;
    case 4: return 4;
    case 5:
    case 7: break;
    default: return 0;
  }
  if (mode == 0) return kind == 5 ? 3 : 13;
  const int known = findspecialtypebyname(doc, name);
  if (known >= 0) return known;
  const float p1 = params != nullptr ? params[0] : 0.0f;
  const float p2 = params != nullptr ? params[1] : 0.0f;
  zruletexts def;
  def.name = bounded(name);
  char a[160], b[160];
  if (kind == 5) {
    def.kind = mode == 1 ? 3 : 6;
    std::snprintf(a, sizeof a, "%.3f %.3f %.3f %d %d", p1, p2, 0.0, 0, 1);
    std::snprintf(b, sizeof b, "%d %.4f", 2, 0.7112);
  } else {
    const double half = std::sqrt(2.0) * 0.5;
    const double c = p1 / (half + 1.0);
    const double bb = c * half;
    def.kind = -1;
    std::snprintf(a, sizeof a, "%.3f %d %.3f %.3f", bb + c + p2, 1, mode == 1 ? bb : -bb, bb);
    std::snprintf(b, sizeof b, "%.3f %.3f %.3f %.3f %.3f", 0.0, c, bb, c, 0.0);
  }
  def.texta = a;
  def.textb = b;
  return idefnewltype_impl(doc, def, -1);
}

zitemtree* dwbtargetpath(zdoc_tag* doc, int layer, int* itemnum, int* blocknum, std::string* path) {
  *itemnum = 0;
  *blocknum = 0;
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return nullptr;
  }
  zitemtree* node = layernode(doc, layer, path);
  if (node == nullptr || !msgok()) return nullptr;
  // Only the layer's last item up to the last block place is examined: the
  // current block, or the item after which a new block opens.
  zitemtree* last = lastinsection(node, kImportLastBlockNum);
  int block = 1;
  zitemtree* target = nullptr;
  if (last != nullptr) {
    const int lastblock = (last->firstnum - kBlockBase) / 100;
    if (last->firstnum > kBlockBase && (last->firstnum - kBlockBase) % 100 == 0 && isblock(last, lastblock) &&
        highestin(last) < kImportLastItemNum) {
      target = last;
      block = lastblock;
      *itemnum = highestin(last) + 100;
    } else {
      block = last->firstnum >= kImportFirstBlockNum ? (last->firstnum - kBlockBase) / 100 + 1 : 1;
    }
  }
  if (target == nullptr) {
    const int number = kBlockBase + 100 * block;
    if (number > kImportLastBlockNum) {
      setmsg("UILFUL");
      return nullptr;
    }
    char name[16];
    std::snprintf(name, sizeof name, "U%d", block);
    target = addlayersection(node, name, number, 0);
    *itemnum = 100;
  }
  *blocknum = block;
  char tail[16];
  std::snprintf(tail, sizeof tail, ":%c%d", 'U', block);
  *path += tail;
  return target;
}

int dwbputitem(zdoc_tag* doc, zitem* item, int layer) {
  int number = 0, block = 0;
  std::string path;
  zitemtree* target = dwbtargetpath(doc, layer, &number, &block, &path);
  if (target == nullptr || !msgok()) return 0;
  ashdr(item)->itemnum = static_cast<uint16_t>(number);
  putin(doc, item, target);
  return msgok() ? 1 : 0;
}

int idwb_makeline_impl(zdoc_tag* doc, zcoord_tag start, zcoord_tag end, const zcoord_tag* centre,
                       const float* radius, int direction, int ruletype, int pointage, int bridgecount,
                       float bridgewidth) {
  zlineitem* l = newrule(ruletype, pointage);
  zgeomline& g = l->geom;
  g.startx = start.x;
  g.starty = start.y;
  g.endx = end.x;
  g.endy = end.y;
  if (centre != nullptr) {
    g.centrex = centre->x;
    g.centrey = centre->y;
  }
  if (radius != nullptr) {
    g.radius = *radius;
    g.sweep = direction > 0 ? 1.0f : -1.0f;
    refitarc(&g);
  } else {
    g.radius = -1.0f;
    g.length = pointdistance(start, end);
  }
  if (bridgecount > 0) {
    zbridgedata rec{};
    rec.kind = 1;
    rec.count = static_cast<int16_t>(bridgecount > 300 ? 300 : bridgecount);
    rec.width = bridgewidth;
    setitembridges(&rec, l);
  }
  zitem* item = l;
  if (dwbputitem(doc, item, 0) == 1) return 1;
  ideleteitem_impl(&item);
  return 0;
}

int idwb_makedim_impl(zdoc_tag* doc, int kind, const char* fontname, const char* fontstyle, float value,
                      char letter, int digits, int digits2, float textsize, float textangle, zcoord_tag textpos,
                      float textwidth, float textheight, const float* points, float ext1, float ext2,
                      const char* text, int postype, float unitscale) {
  if (doc == nullptr || kind < ITEM_DIM1 || kind > ITEM_DIM4) return 0;
  zitem* item = nullptr;
  allocitem(&item, kind);
  zdimitem* dim = asdim(item);
  int16_t number = 20;
  zfont* font = fontrecordbyname(doc, bounded(fontname).c_str(), bounded(fontstyle).c_str(), &number);
  clearmsg();
  if (font == nullptr) number = 20;
  dim->typecode = number;
  dim->value = value;
  uint16_t format = 0;
  encodenumformat(letter, digits, digits2, &format);
  dim->format = static_cast<int16_t>(format);
  dim->vals[0] = 0;
  dim->vals[1] = static_cast<int16_t>(std::fabs(unitscale - 1.0f) < kTol ? 2 : 1);
  dim->vals[2] = static_cast<int16_t>(postype);
  dim->cell.size = textsize;
  dim->cell.angle = textangle;
  dim->cell.slant = 0.0f;
  dim->cell.anchorx = textpos.x;
  dim->cell.anchory = textpos.y;
  dim->cell.width = textwidth;
  dim->cell.height = textheight;
  dim->pts.kind = static_cast<int16_t>(kind);
  if (points != nullptr) {
    dim->pts.a = {points[0], points[1]};
    dim->pts.b = {points[2], points[3]};
    dim->pts.g = {points[4], points[5]};
    dim->pts.h = {points[6], points[7]};
  }
  dim->pts.e1 = ext1;
  dim->pts.e2 = ext2;
  const std::string shown = bounded(text, kDimTextSize - 1);
  std::memcpy(dim->text, shown.data(), shown.size());
  dim->textlen = static_cast<int16_t>(shown.size());
  char buffer[kDimTextMax + 1];
  int16_t length = 0;
  dimensiontext(dim, buffer, &length);
  if (msgok()) {
    float w = 0.0f, h = 0.0f;
    measuretextlines(font, buffer, 1.0f, length, textsize, 0, &w, &h);
    dim->cell.width = w;
    dim->cell.height = h;
  }
  if (postype != 2) relayoutdim(doc, dim);
  if (dwbputitem(doc, item, 3) == 1) return 1;
  ideleteitem_impl(&item);
  return 0;
}

int countlines(const char* text) {
  int n = 0;
  bool filled = false;
  for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
    if (*p == '\n') {
      if (filled) ++n;
      filled = false;
    } else {
      filled = true;
    }
  }
  return filled ? n + 1 : n;
}

void dwbtextitems(zdoc_tag* doc, const char* fontname, const char* fontstyle, float size, float angledeg,
                  zcoord_tag position, int justification, const char* text, zitem** list) {
  std::vector<std::string> lines;
  const char* p = text != nullptr ? text : "";
  while (*p != '\0') {
    const char* e = std::strchr(p, '\n');
    std::string line = e != nullptr ? std::string(p, e) : std::string(p);
    p = e != nullptr ? e + 1 : p + line.size();
    const size_t cr = line.find('\r');
    if (cr != std::string::npos) line.resize(cr);
    if (line.size() > kImportTextMax) line.resize(kImportTextMax);
    if (!line.empty()) lines.push_back(line);
  }
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (i + 1 < lines.size()) {
      // The marker takes the place of the 128th character of a long line.
      if (line.size() >= 128) line.resize(127);
      line += "{nl}";
    }
    joined += line;
  }
  const float angle = angledeg * kDegToRad;
  zitem* item = textitem(doc, fontname, fontstyle, size, angle, position, justification, joined);
  if (item == nullptr) return;
  if (joined.size() < 133) {
    appenditem(list, item);
    return;
  }
  zplotlist runs;
  textitemtoruns(doc, joined.c_str(), static_cast<int>(joined.size()), astext(item)->cell, justification,
                 astext(item)->typecode, 0.0f, 1.0f, &runs);
  ideleteitem_impl(&item);
  // The whole chain of runs goes on the list.
  zitem** end = list;
  while (*end != nullptr) end = &(*end)->next;
  *end = runs.head;
}

int idwb_maketext_impl(zdoc_tag* doc, const char* fontname, const char* fontstyle, float size, float angledeg,
                       zcoord_tag position, int justification, const char* text) {
  if (doc == nullptr) return 0;
  zitem* list = nullptr;
  dwbtextitems(doc, fontname, fontstyle, size, angledeg, position, justification, text, &list);
  clearmsg();
  int result = 1;
  while (list != nullptr) {
    zitem* item = list;
    list = item->next;
    item->next = nullptr;
    if (result == 1 && dwbputitem(doc, item, 5) == 1) continue;
    result = 0;
    ideleteitem_impl(&item);
  }
  return result;
}

int idwb_makecenmark_impl(zdoc_tag* doc, zcoord_tag centre, float size, int flag) {
  int number = 0, block = 0;
  std::string path;
  zitemtree* target = dwbtargetpath(doc, 5, &number, &block, &path);
  if (target == nullptr || !msgok()) return 0;
  char name[16];
  std::snprintf(name, sizeof name, "%c%d", flag != 0 ? 'R' : 'C', number / 100);
  zitemtree* group = addgroup(target, name, number);
  zlineitem* circle = newrule(20, 2);
  fullcircle(circle, centre, size, 1.0f);
  circle->itemnum = 100;
  zlineitem* upright = newrule(20, 2);
  straightline(upright, {centre.x, centre.y - size}, {centre.x, centre.y + size});
  upright->itemnum = 200;
  zlineitem* across = newrule(20, 2);
  straightline(across, {centre.x - size, centre.y}, {centre.x + size, centre.y});
  across->itemnum = 300;
  for (zlineitem* l : {circle, upright, across}) putin(doc, l, group);
  return msgok() ? 1 : 0;
}

int idwb_makecumesum_impl(zdoc_tag* doc, const char* fontname, const char* fontstyle, float size,
                          zcoord_tag textpos, zcoord_tag start, zcoord_tag end, const char* text, int justification,
                          zitemtree* groupin, zitemtree** groupout, float* outwidth, float* outheight) {
  if (doc == nullptr) return 0;
  const int n = groupin == nullptr ? 100 : highestin(groupin) + 100;
  if (n + 100 > 30000) {
    setmsg("UILFUL");
    return 0;
  }
  zitem* t = textitem(doc, fontname, fontstyle, size, 0.0f, textpos, justification, bounded(text));
  if (t == nullptr) return 0;
  astext(t)->itemnum = static_cast<uint16_t>(n);
  zlineitem* l = newrule(20, 2);
  straightline(l, start, end);
  l->itemnum = static_cast<uint16_t>(n + 100);
  zitemtree* group = groupin;
  if (group == nullptr) {
    int number = 0, block = 0;
    std::string path;
    zitemtree* target = dwbtargetpath(doc, 5, &number, &block, &path);
    if (target == nullptr || !msgok()) {
      zitem* li = l;
      ideleteitem_impl(&t);
      ideleteitem_impl(&li);
      return 0;
    }
    char name[16];
    std::snprintf(name, sizeof name, "CUM%d", number / 100);
    group = addgroup(target, name, number);
    if (groupout != nullptr) *groupout = group;
  }
  if (outwidth != nullptr) *outwidth = astext(t)->cell.width;
  if (outheight != nullptr) *outheight = astext(t)->cell.height;
  putin(doc, t, group);
  putin(doc, l, group);
  return n;
}

int idwb_adjustcumesum_impl(zdoc_tag* doc, zitemtree* group, int textnum, zcoord_tag textpos, zcoord_tag start,
                            zcoord_tag end) {
  if (doc == nullptr || group == nullptr) return 1;
  if (zitem* t = takeitem(group, textnum); t != nullptr) {
    if (t->type == ITEM_TEXT) {
      astext(t)->cell.anchorx = textpos.x;
      astext(t)->cell.anchory = textpos.y;
    }
    putin(doc, t, group);
  }
  if (zitem* item = takeitem(group, textnum + 100); item != nullptr) {
    if (item->type == ITEM_LINE) {
      zgeomline& g = asline(item)->geom;
      g.startx = start.x;
      g.starty = start.y;
      g.endx = end.x;
      g.endy = end.y;
      if (g.radius >= 0.0f && pointdistance(start, end) < kTol) g.radius = -1.0f;
      if (g.radius < 0.0f) g.length = pointdistance(start, end);
      else refitarc(&g);
    }
    putin(doc, item, group);
  }
  return 1;
}

int iputdesignline_impl(zdoc_tag* doc, int kind, int ruletype, float x1, float y1, float x2, float y2, float a1,
                        float a2, float a3, float a4) {
  if (doc == nullptr) return 0;
  zenviron found{};
  char code[8] = {};
  lookupsection(4, ":S:D", &doc->workenv, &found, code);
  if (code[0] != ' ' || !msgok() || found.node == nullptr || found.node->header == nullptr) {
    clearmsg();
    return 0;
  }
  const int high = highestin(found.node);
  if (high > 29999) return 0;
  zitem* item = nullptr;
  if (kind > 2) {
    allocitem(&item, ITEM_BEZIER);
    zbezieritem* b = asbezier(item);
    b->p[0] = {x1, y1};
    b->p[1] = {a1, a2};
    b->p[2] = {a3, a4};
    b->p[3] = {x2, y2};
    b->pointage = 2;
  } else {
    zlineitem* l = newrule(ruletype, 2);
    item = l;
    if (kind == 1) {
      straightline(l, {x1, y1}, {x2, y2});
    } else {
      zgeomline& g = l->geom;
      g.startx = x1;
      g.starty = y1;
      g.endx = x2;
      g.endy = y2;
      g.centrex = a1;
      g.centrey = a2;
      g.radius = a3;
      g.sweep = a4 * kDegToRad;
      if (std::fabs(x1 - x2) < kTol && std::fabs(y1 - y2) < kTol) {
        if (std::fabs(a4) >= 359.0f) {
          g.sweep = a4 < 0.0f ? -kTwoPi : kTwoPi;
          g.length = kTwoPi * g.radius;
        } else {
          straightline(l, {x1, y1}, {x2, y2});
        }
      } else {
        fixarccentre(&g);
      }
    }
  }
  ashdr(item)->typecode = static_cast<int16_t>(ruletype);
  ashdr(item)->itemnum = static_cast<uint16_t>(high + 1);
  putin(doc, item, found.node);
  if (!msgok()) return 0;
  return 1;
}

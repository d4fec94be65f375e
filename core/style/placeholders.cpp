/*
 * Builds the section tree of a placeholder and refits outline and image when it is turned.
 * makeplaceholder runs the whole build: it empties the node, measures the outline, moves it into
 * its own section, then has texts, white boxes and an image or sample text made to suit it. Small
 * helpers find, copy, empty and fill sections, and fittextinloop shrinks a text to the chord the
 * outline leaves it. additems takes over the lists it is given, so work on loose items must come
 * before it or use copies.
 */
#include "core/style/placeholders.h"

#include <cmath>
#include <functional>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/itemintersect.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/graphics/imagefiles.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/filehelpers.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/textitems.h"
#include "core/style/doccolours.h"
#include "core/style/fonts.h"
#include "core/style/placeholderparts.h"
#include "core/ws/loglayers.h"
#include "platform/base/paths.h"

const char* const kSampleText =
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit. Phasellus aliquam posuere velit, et aliquam eros "
    "euismod non. Aenean posuere magna non sem dignissim semper. Nullam eros magna, interdum eu consequat at, "
    "sagittis scelerisque nisi. Fusce egestas tincidunt rhoncus. Pellentesque pulvinar rutrum hendrerit";

namespace {

constexpr float kTol = 0.005f;
constexpr float kHalfPi = 1.5707963f;

}  // namespace

int placefontnum(const zdocfont* font) { return font != nullptr ? font->number : 20; }

zitem* placetext(zdocfont* font, float size, float angle, zcoord_tag pos, int just, const std::string& text,
                 int fontnum) {
  zitem* out = nullptr;
  newtextitem(font != nullptr ? font->font : nullptr, 0.0f, 1.0f, text.c_str(), static_cast<int>(text.size()), pos,
              ztextsas{size, angle, 0.0f}, static_cast<int16_t>(fontnum), &out);
  // The justification is not among the arguments of newtextitem, so it is set on the finished
  // item. Null is returned when no item was made.
  if (out != nullptr) astext(out)->justify = static_cast<int16_t>(just);
  return out;
}

// Nodes without a header only hold the binary tree together, so the walk passes through them. It
// stops at a leaf or a headed section, whose own content is not visited.
static void eachchild(zitemtree* node, const std::function<void(zitemtree*)>& fn) {
  if (node == nullptr) return;
  if (node->kind == TREE_LEAF || node->header != nullptr) {
    fn(node);
    return;
  }
  eachchild(node->left, fn);
  eachchild(node->right, fn);
}

// Starts at the two branches, because eachchild would hand a headed section itself to fn and go no
// deeper.
void eachcontent(zitemtree* section, const std::function<void(zitemtree*)>& fn) {
  if (section == nullptr) return;
  eachchild(section->left, fn);
  eachchild(section->right, fn);
}

zitemtree* childat(zitemtree* section, int number) {
  zitemtree* found = nullptr;
  // The walk cannot be broken off, so the test on found is what keeps the first match.
  eachcontent(section, [&](zitemtree* n) {
    if (found == nullptr && n->header != nullptr && n->firstnum == number) found = n;
  });
  return found;
}

zitemtree* childnamed(zitemtree* section, const char* name) {
  // Names are compared as ten characters filled with blanks and without a terminator: W1 is
  // matched with eight blanks behind it, and a longer name by its first ten characters.
  char padded[10];
  std::memset(padded, ' ', 10);
  std::memcpy(padded, name, std::strlen(name) < 10 ? std::strlen(name) : 10);
  zitemtree* found = nullptr;
  eachcontent(section, [&](zitemtree* n) {
    if (found == nullptr && n->header != nullptr && std::memcmp(n->header->name, padded, 10) == 0) found = n;
  });
  return found;
}

// The item still belongs to the tree, so a caller about to empty the section must copy it first.
zitem* firstitemof(zitemtree* section, int type) {
  zitem* found = nullptr;
  eachcontent(section, [&](zitemtree* n) {
    if (found == nullptr && n->kind == TREE_LEAF && n->item != nullptr && n->item->type == type) found = n->item;
  });
  return found;
}

// Copies of the leaf items of a section, in number order.
zitem* copiesof(zitemtree* section) {
  // Only leaves directly inside the section are copied. The new list belongs to the caller, and a
  // section without leaves gives null.
  zitem* head = nullptr;
  zitem* tail = nullptr;
  eachcontent(section, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF && n->item != nullptr) appenditemtail(icopyitem_impl(n->item), &head, &tail);
  });
  return head;
}

void emptysection(zitemtree* node) {
  if (node == nullptr) return;
  cleartreenode(node);
  node->left = nullptr;
  node->right = nullptr;
  // The limits are inverted so that the first item merged in sets all four. The ancestors are
  // updated last, once the node is in its empty state.
  node->extent = zsize_tag{EMPTYEXTENT, -EMPTYEXTENT, EMPTYEXTENT, -EMPTYEXTENT};
  updateancestors(node);
}

void deletechild(zitemtree* node) {
  if (node == nullptr) return;
  // Unlinking comes first so that the tree no longer refers to the node when it is deleted.
  unlinktreenode(node);
  ideletetree_impl(&node);
}

zitemtree* addsub(zitemtree* parent, const std::string& name, int number, int classcode) {
  return addlayersection(parent, name.c_str(), number, classcode);
}

// Adds the items of a list numbered 100, 200, ... (below 29900) to a section.
void additems(zdoc_tag* doc, zitemtree* section, zitem* list) {
  // Takes over the list. The numbers 100 to 29800 make room for 298 items; further ones are
  // deleted, not handed back.
  int n = 100;
  while (list != nullptr) {
    zitem* item = list;
    list = item->next;
    // Each item becomes a node of its own, so its link is cut, and the next item has to be read
    // before that.
    item->next = nullptr;
    if (n >= 29900) {
      ideleteitem_impl(&item);
      continue;
    }
    ashdr(item)->itemnum = static_cast<uint16_t>(n);
    n += 100;
    zitemtree* r = nullptr;
    additemnode(doc, item, section, &r);
  }
}

static void listextent(const zitem* list, zsize_tag* e) { itemlistextent(list, e); }

zcoord_tag extentcentre(const zsize_tag& e) { return {(e.xmin + e.xmax) * 0.5f, (e.ymin + e.ymax) * 0.5f}; }

void turnlist(zitem* list, zcoord_tag about, float angle) {
  ztransform_tag t = identitytrans;
  rotscaleabout(about, &t, angle, 1.0f);
  for (zitem* i = list; i != nullptr; i = i->next) itranspitem_impl(&t, i);
}

// Gives a unit vector for lines and Beziers. Other types give the zero vector, which lastleftward
// cannot pick.
zcoord_tag starttangentof(const zitem* item) {
  if (item->type == ITEM_LINE) {
    const float a = iatang_impl(&asline(item)->geom);
    return {std::cos(a), std::sin(a)};
  }
  if (item->type == ITEM_BEZIER) {
    const zbezieritem* b = asbezier(item);
    zcoord_tag u{};
    float d = 0.0f;
    unitvecdist(b->p[0], b->p[1], &u, &d);
    // A control point lying on the start gives no usable direction, so the direction to the end
    // point is taken.
    if (d < kTol) unitvecdist(b->p[0], b->p[3], &u, &d);
    return u;
  }
  return {0.0f, 0.0f};
}

// For a Bezier this is the straight distance between its ends, not the length along the curve.
static float itemlen(const zitem* item) {
  if (item->type == ITEM_LINE) return asline(item)->geom.length;
  if (item->type == ITEM_BEZIER) return pointdistance(asbezier(item)->p[0], asbezier(item)->p[3]);
  return 0.0f;
}

zcoord_tag midpointof(const zitem* item) {
  zcoord_tag m{};
  igetmidpt_impl(item, &m);
  return m;
}

// The last leftward item of the outline (start tangent x below -0.865).
const zitem* lastleftward(const zitem* list) {
  const zitem* found = nullptr;
  for (const zitem* i = list; i != nullptr; i = i->next)
    if (starttangentof(i).x < -0.865f) found = i;
  return found;
}

namespace {

// Signed positions along the line p + s d where it meets the outline items.
void chordhits(zcoord_tag p, zcoord_tag d, const zitem* list, float reach, std::vector<float>* hits) {
  zlineitem* probe = newlinexy(p.x - reach * d.x, p.y - reach * d.y, p.x + reach * d.x, p.y + reach * d.y);
  for (const zitem* i = list; i != nullptr; i = i->next) {
    if (i->type == ITEM_LINE && asline(i)->geom.radius < 0.0f) {
      const zgeomline& g = asline(i)->geom;
      const zcoord_tag a{g.startx, g.starty};
      const zcoord_tag e{g.endx - g.startx, g.endy - g.starty};
      const float den = d.x * e.y - d.y * e.x;
      const float ax = a.x - p.x, ay = a.y - p.y;
      if (std::fabs(den) < 1e-6f) {
        // Along the line: both ends count when the item lies on it.
        if (std::fabs(ax * d.y - ay * d.x) < kTol) {
          hits->push_back(ax * d.x + ay * d.y);
          hits->push_back((g.endx - p.x) * d.x + (g.endy - p.y) * d.y);
        }
        continue;
      }
      // Solves p + s d = a + u e by cross products. u must lie on the item, with a small margin so
      // that a hit at a corner is not lost between two neighbours.
      const float s = (ax * e.y - ay * e.x) / den;
      const float u = (ax * d.y - ay * d.x) / den;
      if (u >= -1e-5f && u <= 1.0f + 1e-5f) hits->push_back(s);
      continue;
    }
    if (i->type != ITEM_LINE && i->type != ITEM_BEZIER) continue;
    int16_t count = 0;
    intentry entries[kMaxIntEntries];
    intitems(probe, i, kTol, &count, entries);
    clearmsg();
    for (int k = 0; k < count && k < kMaxIntEntries; ++k)
      hits->push_back((entries[k].x - p.x) * d.x + (entries[k].y - p.y) * d.y);
  }
  zitem* pr = probe;
  ideleteitem_impl(&pr);
}

// The chord through p along d: from the nearest meeting behind p to the
// nearest ahead; false when one side has none.
bool chordat(zcoord_tag p, zcoord_tag d, const zitem* list, float reach, float* back, float* ahead) {
  std::vector<float> hits;
  chordhits(p, d, list, reach, &hits);
  bool hb = false, ha = false;
  // Hits within kTol of p count for neither side. Of -30, -8, 12 and 40 the chord runs from -8 to
  // 12.
  for (float s : hits) {
    if (s < -kTol && (!hb || s > *back)) {
      *back = s;
      hb = true;
    }
    if (s > kTol && (!ha || s < *ahead)) {
      *ahead = s;
      ha = true;
    }
  }
  return hb && ha;
}

}  // namespace

// Centres the text on the chord through its anchor and scales it down if the chord is too short;
// it is never enlarged. With turn set it may be rotated by a quarter turn to use a longer chord.
void fittextinloop(bool turn, bool nofloor, zitemtree* outline, ztextitem* text) {
  if (outline == nullptr || text == nullptr) return;
  zitem* items = copiesof(outline);
  if (items == nullptr) return;
  zsize_tag e{};
  listextent(items, &e);
  // Width plus height is at least the diagonal, so a probe from a point within the extent spans
  // the whole outline.
  const float reach = (e.xmax - e.xmin) + (e.ymax - e.ymin) + 10.0f;
  zcoord_tag p{text->cell.anchorx, text->cell.anchory};
  if (pointinloop(&p, outline, kTol) == 2) p = extentcentre(e);
  zcoord_tag d{std::cos(text->cell.angle), std::sin(text->cell.angle)};
  float back = 0.0f, ahead = 0.0f;
  bool found = chordat(p, d, items, reach, &back, &ahead);
  // A text that already has room along itself keeps its direction.
  if (turn && (!found || ahead - back < text->cell.width)) {
    const zcoord_tag n{-d.y, d.x};
    float b2 = 0.0f, a2 = 0.0f;
    // The chord across wins if there was none along the text or if it is over 1.2 times as long:
    // against 50, a chord of 60 is not enough but 61 is.
    if (chordat(p, n, items, reach, &b2, &a2) && (!found || (a2 - b2) > 1.2f * (ahead - back))) {
      d = n;
      back = b2;
      ahead = a2;
      found = true;
      // The text reads along the chord it was measured against.
      float a = text->cell.angle + 1.5707964f;
      if (a > 3.1415927f) a -= 6.2831855f;
      text->cell.angle = a;
    }
  }
  idelitemlist_impl(&items);
  // The anchor is stored even when no chord was found, as p may have been moved to the centre.
  text->cell.anchorx = p.x;
  text->cell.anchory = p.y;
  if (!found) return;
  const float mid = (back + ahead) * 0.5f;
  text->cell.anchorx = p.x + mid * d.x;
  text->cell.anchory = p.y + mid * d.y;
  const float chord = ahead - back;
  const float width = text->cell.width;
  // A chord of 30 for a width of 100 asks for the factor 0.3. Without nofloor it stops at 0.4, and
  // the text stays wider than the chord.
  if (width > 0.0f && chord < width - kTol) {
    float f = chord / width;
    if (!nofloor && f < 0.4f) f = 0.4f;
    text->cell.width *= f;
    text->cell.height *= f;
    text->cell.size *= f;
  }
}

// The copy is turned level before measuring, which gives a close box in the text's own frame. The
// rectangle is turned back about the same origin and so lands on the text.
zitem* whiteboxitems(zdoc_tag* doc, const ztextitem* text, float angle) {
  zitem* copy = icopyitem_impl(text);
  turnlist(copy, {0.0f, 0.0f}, -angle);
  zsize_tag e{};
  itemextent(doc, copy, 0, &e);
  ideleteitem_impl(&copy);
  const float inset = 0.18f * text->cell.size;
  zitem* rect = makerectitems(e.xmin + inset, e.ymin + inset, e.xmax - inset, e.ymax - inset, 14);
  turnlist(rect, {0.0f, 0.0f}, angle);
  return rect;
}

// Works in a level frame: the outline copy is turned by -angle about its centre, words are wrapped
// against that extent at angle 0, and only the final text gets the real angle.
zitem* sampletext(zdoc_tag* doc, zdocfont* font, const zitem* outline, float size, float angle) {
  zitem* tail = nullptr;
  zitem* copy = icopyitemlist_impl(outline, &tail);
  zsize_tag e{};
  listextent(copy, &e);
  const zcoord_tag c = extentcentre(e);
  turnlist(copy, c, -angle);
  listextent(copy, &e);
  idelitemlist_impl(&copy);
  const float right = e.xmax + kTol;
  const int fontnum = placefontnum(font);
  auto measure = [&](const std::string& t, zsize_tag* box) {
    zitem* trial = placetext(font, size, 0.0f, c, 4, t, fontnum);
    if (trial == nullptr) return 0.0f;
    itemextent(doc, trial, 0, box);
    const float w = astext(trial)->cell.width;
    ideleteitem_impl(&trial);
    return w;
  };
  const std::string sample = kSampleText;
  std::string text;
  size_t pos = 0;
  bool first = true;
  while (pos < sample.size()) {
    // Searching from pos + 1 steps over the blank that starts a word. Words thus carry their blank
    // along and lose it only at the start of a line.
    size_t end = sample.find(' ', pos + 1);
    if (end == std::string::npos) end = sample.size();
    const std::string word = sample.substr(pos, end - pos);  // with its leading blank after the first
    zsize_tag box{};
    measure(text + word, &box);
    // The first word goes in even if it is too wide; the scaling at the end brings it down.
    if (box.xmax < right || first) {
      text += word;
    } else if (size * 0.75f + box.ymax > e.ymax + kTol) {
      // A further line, reckoned as 0.75 of the size above the present top, would pass the upper
      // edge of the outline.
      break;
    } else {
      text += "{NL}";
      text += word[0] == ' ' ? word.substr(1) : word;
    }
    first = false;
    pos = end;
  }
  zsize_tag box{};
  const float width = measure(text, &box);
  float fitted = size;
  // A text 100 wide in an outline 80 wide brings size 5 down to 4; a narrower text keeps its size.
  if (width > 0.0f && (e.xmax - e.xmin) / width < 1.0f) fitted = size * (e.xmax - e.xmin) / width;
  return placetext(font, fitted, angle, c, 4, text, fontnum);
}

// Tries the name as given, then along the search path, then inside the GS1_Symbols folder.
// Messages from failed tries are cleared, so null alone tells the caller that nothing was found.
zitem* findsymbolimage(zdoc_tag* doc, const char* name) {
  if (name == nullptr || name[0] == '\0') return nullptr;
  const std::string given(name, strnlen(name, 259));
  zimageitem* image = readimagefile(given.c_str());
  clearmsg();
  if (image != nullptr) return image;
  char path[4096] = {};
  if (findinsearchpath(doc, given.c_str(), nullptr, path)) {
    image = readimagefile(path);
    clearmsg();
    if (image != nullptr) return image;
  }
  char folder[4096] = {};
  if (findinsearchpath(doc, "GS1_Symbols", nullptr, folder)) {
    clearmsg();
    const std::string joined = qb::normalisepath(std::string(folder) + "\\" + given);
    image = readimagefile(joined.c_str());
    clearmsg();
    if (image != nullptr) return image;
  }
  clearmsg();
  return nullptr;
}

zitem* placeholdertexts(zdoc_tag* doc, const std::string& desc, const std::string& expr, const std::string& content,
                        zdocfont* font1, zdocfont* font2, float size1, float size2, float angle, bool contentflag,
                        zcoord_tag position, zcoord_tag centre, zitemtree* outline, zitem** contentout,
                        zitem** carrierout) {
  (void)doc;
  zitem* items = copiesof(outline);
  float descangle = angle;
  // The last leftward edge, if there is one, replaces the position passed in. The text runs
  // against the direction of that edge, so it reads rightwards along it.
  if (const zitem* left = lastleftward(items); left != nullptr) {
    const zcoord_tag t = starttangentof(left);
    position = midpointof(left);
    descangle = ratan2(-t.y, -t.x);
  }
  idelitemlist_impl(&items);
  zitem* description = placetext(font1, size1, descangle, position, 7, desc, placefontnum(font1));
  // The description keeps its direction, and without a floor it may shrink as far as the chord
  // demands.
  if (description != nullptr && outline != nullptr) fittextinloop(false, true, outline, astext(description));
  // Unlike the other two texts, the carrier is not fitted to the outline.
  if (carrierout != nullptr) *carrierout = placetext(nullptr, 0.5f, angle, centre, 4, expr, 99);
  if (contentout != nullptr) {
    *contentout = nullptr;
    if (contentflag) {
      zitem* c = placetext(font2, size2, angle, centre, 4, content, placefontnum(font2));
      if (c != nullptr && outline != nullptr) fittextinloop(false, true, outline, astext(c));
      *contentout = c;
    }
  }
  return description;
}

void makewhiteboxes(zdoc_tag* doc, const ztextitem* content, zitemtree* w, const ztextitem* desc, float angle) {
  if (w == nullptr) return;
  const int white = igetcmykcolor_impl(doc, 0.0f, 0.0f, 0.0f, 0.0f);
  clearmsg();
  auto box = [&](const char* name, int number, const ztextitem* text) {
    zitemtree* node = addsub(w, name, number, 1000 + white);
    if (node != nullptr && node->header != nullptr) node->header->stroke = 10;
    additems(doc, node, whiteboxitems(doc, text, angle));
  };
  if (desc != nullptr) box("W1", 100, desc);
  if (content != nullptr) box("W2", 200, content);
}

void placeimage(zdoc_tag* doc, zitem* image, float f, float angle, zcoord_tag centre) {
  zsize_tag e{};
  itemextent(doc, image, 0, &e);
  const zcoord_tag c = extentcentre(e);
  // Moving the image onto the point first makes that point its middle, so the turn and scaling
  // that follow leave it centred.
  translateitems(image, centre.x - c.x, centre.y - c.y);
  ztransform_tag t = identitytrans;
  rotscaleabout(centre, &t, angle, f);
  itranspitem_impl(&t, image);
}

namespace {

// Width and height of a list's extent in the frame turned by angle.
void turnedsize(zdoc_tag* doc, const zitem* list, float angle, float* w, float* h) {
  zitem* tail = nullptr;
  zitem* copy = icopyitemlist_impl(list, &tail);
  // The choice of origin does not matter, since only the size of the extent is used.
  turnlist(copy, {0.0f, 0.0f}, angle);
  zsize_tag e{EMPTYEXTENT, -EMPTYEXTENT, EMPTYEXTENT, -EMPTYEXTENT};
  for (const zitem* i = copy; i != nullptr; i = i->next) {
    zsize_tag one{};
    itemextent(doc, i, 0, &one);
    if (one.xmin < e.xmin) e.xmin = one.xmin;
    if (one.xmax > e.xmax) e.xmax = one.xmax;
    if (one.ymin < e.ymin) e.ymin = one.ymin;
    if (one.ymax > e.ymax) e.ymax = one.ymax;
  }
  idelitemlist_impl(&copy);
  *w = e.xmax - e.xmin;
  *h = e.ymax - e.ymin;
}

}  // namespace

zcoord_tag turnplaceholder(zdoc_tag* doc, zitemtree* outline, zitemtree* imagenode, int quarters, float angle) {
  zitem* items = copiesof(outline);
  zsize_tag e{};
  itemlistextent(items, &e);
  const zcoord_tag c = extentcentre(e);
  const float turn = static_cast<float>(quarters) * kHalfPi;
  turnlist(items, c, turn);
  zcoord_tag position = c;
  if (const zitem* left = lastleftward(items); left != nullptr) {
    position = midpointof(left);
  } else {
    // Without a leftward edge the midpoint of the third item serves; with fewer than three items
    // the centre stays.
    int n = 0;
    for (const zitem* i = items; i != nullptr; i = i->next)
      if (++n == 3) position = midpointof(i);
  }
  zitem* tail = nullptr;
  // additems takes over items, so this copy is kept for measuring the turned outline.
  zitem* turned = icopyitemlist_impl(items, &tail);
  emptysection(outline);
  additems(doc, outline, items);
  if (imagenode != nullptr) {
    zitem* image = firstitemof(imagenode, ITEM_IMAGE);
    if (image != nullptr) {
      float ow = 0, oh = 0, iw = 0, ih = 0;
      turnedsize(doc, turned, -angle, &ow, &oh);
      zitem* one = icopyitem_impl(image);
      // The image is not turned yet, so turn is part of its measuring angle but not of the
      // outline's. An outline of 50 by 100 and an image of 40 by 50 give the smaller of 1.25 and
      // 2.
      turnedsize(doc, one, turn - angle, &iw, &ih);
      ideleteitem_impl(&one);
      float f = 1.0f;
      if (iw > 0.0f && ih > 0.0f) f = std::fmin(ow / iw, oh / ih);
      // The copy must be made before emptysection, because image still belongs to the section
      // being cleared.
      zitem* moved = icopyitem_impl(image);
      ztransform_tag t = identitytrans;
      rotscaleabout(c, &t, turn, f);
      itranspitem_impl(&t, moved);
      emptysection(imagenode);
      additems(doc, imagenode, moved);
    }
  }
  idelitemlist_impl(&turned);
  return position;
}

// Takes over outline in every case; without a node the list is deleted. The former content of the
// node is dropped, so the call also serves to rebuild one.
void makeplaceholder(zdoc_tag* doc, zitemtree* node, zitem* outline, const zplacedef& def) {
  if (node == nullptr) {
    idelitemlist_impl(&outline);
    return;
  }
  emptysection(node);
  if (node->header != nullptr) node->header->classcode = kPlaceholderClass;
  for (zitem* i = outline; i != nullptr; i = i->next)
    if (i->type >= ITEM_LINE) ashdr(i)->typecode = kPlaceholderRule;
  // The top item: the one whose midpoint lies farthest up in the
  // placeholder's own frame.
  const zcoord_tag up{-std::sin(def.angle), std::cos(def.angle)};
  const zitem* top = nullptr;
  float best = 0.0f;
  zcoord_tag position{};
  for (const zitem* i = outline; i != nullptr; i = i->next) {
    const zcoord_tag m = midpointof(i);
    // At angle 0 up is (0, 1) and v is just the y of the midpoint. On a tie the earlier item
    // stays.
    const float v = m.x * up.x + m.y * up.y;
    if (top == nullptr || v > best) {
      top = i;
      best = v;
      position = m;
    }
  }
  zcoord_tag tangent{1.0f, 0.0f};
  float toplen = 0.0f, nextlen = 0.0f;
  if (top != nullptr) {
    tangent = starttangentof(top);
    toplen = itemlen(top);
    // The outline is read as a closed run, so the first item follows the last. Both lengths must
    // be taken while the items are still linked, and later limit the width and height of the
    // image.
    nextlen = itemlen(top->next != nullptr ? top->next : outline);
  }
  char name[24];
  std::snprintf(name, sizeof name, "L%d", def.outlinenum);
  zitemtree* lnode = addsub(node, name, 200, 0);
  additems(doc, lnode, outline);
  const zcoord_tag centre = extentcentre(lnode->extent);
  zitem* content = nullptr;
  zitem* carrier = nullptr;
  zitem* desc = placeholdertexts(doc, def.desc, def.expr, def.content, def.font1, def.font2, def.size1, def.size2,
                                 def.angle, def.contentflag, position, centre, lnode, &content, &carrier);
  zitem* image = nullptr;
  const bool sample = def.image == "L";
  if (!def.image.empty() && !sample) image = findsymbolimage(doc, def.image.c_str());
  if (sample || image != nullptr) {
    zitemtree* w = addsub(node, "W", 300, 0);
    // The boxes are measured from the loose texts, before T0 and B take them over.
    makewhiteboxes(doc, content != nullptr ? astext(content) : nullptr, w,
                   desc != nullptr ? astext(desc) : nullptr, def.angle);
  }
  zitemtree* t0 = addsub(node, "T0", 400, def.descclass);
  if (desc != nullptr) additems(doc, t0, desc);
  std::snprintf(name, sizeof name, "B%d", def.contentnum);
  zitemtree* b = addsub(node, name, 500, def.contentclass);
  if (content != nullptr) additems(doc, b, content);
  std::snprintf(name, sizeof name, "X%d", def.exprnum);
  zitemtree* x = addsub(node, name, 600, 0);
  if (carrier != nullptr) additems(doc, x, carrier);
  if (image != nullptr) {
    const float iw = asimage(image)->naturalw, ih = asimage(image)->naturalh;
    zsize_tag ie{};
    itemextent(doc, image, 0, &ie);
    // An extent without width or height falls back on the natural size of the image.
    const float w = ie.xmax - ie.xmin > 0.0f ? ie.xmax - ie.xmin : iw;
    const float h = ie.ymax - ie.ymin > 0.0f ? ie.ymax - ie.ymin : ih;
    float f = 1.0f;
    // Edges of 60 and 40 with an image of 30 by 40 give the smaller of 2 and 1, so the image fits
    // both ways.
    if (w > 0.0f && h > 0.0f) f = std::fmin(toplen / w, nextlen / h);
    placeimage(doc, image, f, ratan2(-tangent.y, -tangent.x), centre);
    // Added last but numbered 100, so it comes before the outline, the white boxes and the texts
    // in number order.
    zitemtree* inode = addsub(node, "I", 100, 0);
    additems(doc, inode, image);
  } else if (sample) {
    zitem* outlinecopy = copiesof(lnode);
    zitem* s = sampletext(doc, def.font2, outlinecopy, def.size2, def.angle);
    // sampletext works on its own copy of the outline, so this one is still to be deleted here.
    idelitemlist_impl(&outlinecopy);
    zitemtree* inode = addsub(node, "I", 100, def.contentclass);
    if (s != nullptr) additems(doc, inode, s);
  }
}

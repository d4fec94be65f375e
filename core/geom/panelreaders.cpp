/*
 * Turns a panel or dynamic art tree into a flat record of plain values. Both readers first reset
 * their record, then look up sub-sections by number or name, take the leading items of each and
 * convert them through shared helpers for text, colour and number. Missing pieces are not errors:
 * their fields keep the reset value, which is -1 for colours and 0 or empty elsewhere. Font names
 * are resolved last, because that step depends on the message state and on which texts were found.
 */
#include "core/geom/panelreaders.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/style/fonts.h"

namespace {

// The tree node of an item number below the object, when it is a section.
zitemtree* partbynumber(zitemtree* obj, int number) {
  zitemtree* node = nullptr;
  finditembynum(obj, number, &node);
  return node != nullptr && node->header != nullptr ? node : nullptr;
}

// A hit without a section header counts as not found, so callers may read part->header of a
// non-null result unchecked.
zitemtree* partbyname(zdoc_tag* doc, zitemtree* obj, const char* name) {
  zitemtree* node = findsection(doc, obj, name);
  return node != nullptr && node->header != nullptr ? node : nullptr;
}

// The number comes from the text after the first character of the name, so "P200" gives 200; with
// no digits there the result stays 0. The ten name bytes are copied first so that sscanf meets a
// terminator.
int numberinname(const zitemtree* part) {
  char name[11];
  std::memcpy(name, part->header->name, 10);
  name[10] = '\0';
  int n = 0;
  std::sscanf(name + 1, "%d", &n);
  return n;
}

// Chains the left subtree before the right one through a shared head and tail pair, then ends the
// chain at the tail. A part with no subtrees gives null.
zitem* items(zitemtree* part) {
  zitem* ht[2] = {nullptr, nullptr};
  if (part->left != nullptr) flattentree(part->left, ht);
  if (part->right != nullptr) flattentree(part->right, ht);
  if (ht[1] != nullptr) ht[1]->next = nullptr;
  return ht[0];
}

void readtext(const zdoc_tag* doc, const zitem* item, zpaneltext* out) {
  const ztextitem* t = static_cast<const ztextitem*>(item);
  int16_t len = 0;
  if (t->text != nullptr) igettextstr_impl(t->text, out->text, &len);
  out->text[len < 0 ? 0 : len] = '\0';
  out->font = t->typecode;
  // A missing document or a zero unit scale divides by 1, leaving sizes as stored.
  const float scale = doc != nullptr && doc->unitscale != 0 ? doc->unitscale : 1.0f;
  out->height = t->cell.size / scale;
  // The stored angle is in radians: 1.570796 / 0.01745329 gives 90 degrees.
  out->angle = t->cell.angle / 0.01745329f;
  out->position = {t->cell.anchorx, t->cell.anchory};
}

void partcmyk(zdoc_tag* doc, const zitemtree* part, float* cmyk) {
  const int code = part->header->classcode;
  // Class codes from 1001 up carry a colour number above 1000, so 1003 reads colour 3; lower codes
  // give -1 in all four values.
  if (code >= 1001) {
    colourcmyk(doc, code - 1000, &cmyk[0], &cmyk[1], &cmyk[2], &cmyk[3]);
  } else {
    for (int i = 0; i < 4; ++i) cmyk[i] = -1;
  }
}

void fontnames(zdoc_tag* doc, int font, char* name, char* style) {
  name[0] = '\0';
  style[0] = '\0';
  const zfont* f = getfont(doc, font);
  if (f == nullptr || !msgok()) return;
  getfontstylename(f, name, kPanelFontNameSize, style, kPanelFontNameSize);
}

}  // namespace

void colourcmyk(zdoc_tag* doc, int colour, float* c, float* m, float* y, float* k) {
  float* out[4] = {c, m, y, k};
  for (float* v : out) *v = -1;
  if (doc == nullptr) return;
  static const char* const kMembers[4] = {"CYAN", "MAGNTA", "YELLOW", "BLACK"};
  // Values are gathered here first, so a colour lacking one member leaves all four outputs at -1
  // instead of half filled.
  float values[4];
  for (int i = 0; i < 4; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "C%d.%s", colour, kMembers[i]);
    if (getrealvarbyname(doc, name, &values[i]) != 1) return;
  }
  for (int i = 0; i < 4; ++i) *out[i] = values[i];
}

int16_t anglequadrant(float degrees) {
  double q = degrees / 90.0 + 0.5;
  // Lifts negative angles by a full turn before truncation: -90 gives -0.5, then 3.5, so quadrant
  // 3.
  if (q < 0) q += 4;
  return static_cast<int16_t>(std::trunc(q));
}

void readpanel(zdoc_tag* doc, zitemtree* panel, zpanelinfo* out) {
  std::memset(out, 0, sizeof *out);
  for (float& v : out->cmyk) v = -1;
  if (panel == nullptr) return;
  out->outlineflag = partbyname(doc, panel, "L") != nullptr ? 0 : 1;
  zitemtree* p200 = partbynumber(panel, 200);
  bool font2 = false, font1 = false;
  if (p200 != nullptr) {
    out->number = numberinname(p200);
    zitem* first = items(p200);
    if (first != nullptr && first->type == ITEM_TEXT) {
      readtext(doc, first, &out->text1);
      font1 = true;
      out->angle = out->text1.angle;
      out->position = out->text1.position;
      zitem* second = first->next;
      if (second != nullptr && second->type == ITEM_TEXT) {
        readtext(doc, second, &out->text2);
        out->twotexts = 1;
        font2 = true;
        // With two texts the panel's position is the midpoint of their anchors: x of 10 and 30
        // gives 20. The angle stays that of the first text.
        out->position = {(out->text1.position.x + out->text2.position.x) * 0.5f,
                         (out->text1.position.y + out->text2.position.y) * 0.5f};
      }
    }
    partcmyk(doc, p200, out->cmyk);
  }
  if (zitemtree* a = partbyname(doc, panel, "A"); a != nullptr) {
    zitem* first = items(a);
    if (first != nullptr && first->type == ITEM_ARROW) {
      const zarrowitem* m = static_cast<const zarrowitem*>(first);
      const float scale = doc != nullptr && doc->unitscale != 0 ? doc->unitscale : 1.0f;
      out->apart = 1;
      out->avalue = m->headflags;
      out->asize1 = m->headsize / scale;
      out->asize2 = m->width / scale;
    }
  }
  if (out->text2.height == 0) out->text2.height = out->text1.height;
  if (font1) fontnames(doc, out->text1.font, out->fontname1, out->fontstyle1);
  // The second lookup is skipped when the first has left a message pending.
  if (font2 && msgok()) fontnames(doc, out->text2.font, out->fontname2, out->fontstyle2);
}

void readdynamicart(zdoc_tag* doc, zitemtree* art, zdynamicartinfo* out) {
  std::memset(out, 0, sizeof *out);
  for (float& v : out->cmyk1) v = -1;
  for (float& v : out->cmyk2) v = -1;
  if (art == nullptr) return;
  zitemtree* p200 = partbynumber(art, 200);
  zitemtree* p400 = partbynumber(art, 400);
  zitemtree* p500 = partbynumber(art, 500);
  zitemtree* p600 = partbynumber(art, 600);
  bool font1 = false, font2 = false;
  if (p400 != nullptr) {
    out->number400 = numberinname(p400);
    if (p500 != nullptr) out->number500 = numberinname(p500);
    zitem* t1 = items(p400);
    if (t1 != nullptr && t1->type == ITEM_TEXT) {
      readtext(doc, t1, &out->text1);
      font1 = true;
    }
    zitem* t2 = p500 != nullptr ? items(p500) : nullptr;
    if (t2 != nullptr && t2->type == ITEM_TEXT) {
      readtext(doc, t2, &out->text2);
      out->angle = out->text2.angle;
      out->secondtext = 1;
      font2 = true;
    } else {
      // Without a text in part 500, the second text's position is the centre of part 200, and
      // sub-section "I" lends only angle, font and height. Its wording is not copied and
      // secondtext stays 0.
      if (p200 != nullptr) {
        out->text2.position = {(p200->extent.xmin + p200->extent.xmax) * 0.5f,
                               (p200->extent.ymin + p200->extent.ymax) * 0.5f};
      }
      if (zitemtree* in = partbyname(doc, art, "I"); in != nullptr) {
        zitem* ti = items(in);
        if (ti != nullptr && ti->type == ITEM_TEXT) {
          zpaneltext t{};
          readtext(doc, ti, &t);
          out->angle = t.angle;
          out->text2.font = t.font;
          out->text2.height = t.height;
          font2 = true;
        }
      }
    }
    partcmyk(doc, p400, out->cmyk1);
    if (p500 != nullptr) partcmyk(doc, p500, out->cmyk2);
  }
  if (p600 != nullptr) {
    out->number600 = numberinname(p600);
    zitem* t3 = items(p600);
    if (t3 != nullptr && t3->type == ITEM_TEXT) {
      readtext(doc, t3, &out->text3);
      // Part 600 is read last, so its text's angle overrides one taken from part 500 or "I". The
      // quadrant is therefore computed only after this block.
      out->angle = out->text3.angle;
    }
  }
  out->quadrant = anglequadrant(out->angle);
  if (out->text2.height == 0) out->text2.height = out->text1.height;
  if (p200 != nullptr) out->number200 = numberinname(p200);
  if (font1) fontnames(doc, out->text1.font, out->fontname1, out->fontstyle1);
  if (font2 && msgok()) fontnames(doc, out->text2.font, out->fontname2, out->fontstyle2);
}

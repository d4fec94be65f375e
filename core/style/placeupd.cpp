// PLACEUPD: changes texts, fonts, sizes, colours, numbers, orientation and
// image of existing artwork placeholders.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/points.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/plothints.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/style/doccolours.h"
#include "core/style/dynartselprops.h"
#include "core/style/fonts.h"
#include "core/style/handlers.h"
#include "core/style/placeholderparts.h"
#include "core/style/placeholders.h"

namespace {

constexpr float kDegToRad = 0.01745329f;
constexpr float kHalfPi = 1.5707963f;

// The state of one placeholder, as readplaceholder finds it in the section tree. updateone
// overlays the given keywords on it and rebuilds from the result, so whatever the command leaves
// out keeps its present value. A colour of -1 means that the section carries no colour class.
struct zplacesettings {
  std::string face1, style1, face2, style2;
  float size1 = 0.0f, size2 = 0.0f;  // internal units
  float angle = 0.0f;                // radians
  int quarters = 0;
  std::string desc, expr, content;
  int desccolour = -1, contentcolour = -1;
  bool contentflag = false;
  int outlinenum = 0, descnum = 0, contentnum = 0, exprnum = 0;
  bool hasdescpos = false;
  // Set only when hasdescpos is true; without a description text, updateone starts from the centre
  // of the outline instead.
  zcoord_tag descpos{};              // where the description stands
};

// A null item or one that is not a text gives an empty string, so callers can pass the result of a
// failed lookup straight in.
std::string textof(const zitem* item) {
  if (item == nullptr || item->type != ITEM_TEXT) return std::string();
  const zlongstring* s = static_cast<const ztextitem*>(item)->text;
  std::string out(static_cast<size_t>(longstrlen(s)), '\0');
  if (!out.empty()) copylongtext(s, out.data(), static_cast<int>(out.size()));
  return out;
}

// The header name is a field of 10 bytes that need not end in a zero, hence the copy into 11. The
// number starts after one letter: "L12" gives 12, and a bare "B" followed by blanks gives 0, as
// does a missing section.
int numberinname(const zitemtree* node) {
  if (node == nullptr || node->header == nullptr) return 0;
  char name[11];
  std::memcpy(name, node->header->name, 10);
  name[10] = '\0';
  return std::atoi(name + 1);
}

// Colours are kept in the class code with 1000 added: class 1012 is colour 12. Class 1000, the
// plain one, and anything below it give -1.
int colourofheader(const zitemtree* node) {
  if (node == nullptr || node->header == nullptr) return -1;
  const int c = node->header->classcode - 1000;
  return c >= 1 && c <= 32767 ? c : -1;
}

// Face and style of font number n of the document's table.
void fontnames(zdoc_tag* doc, int n, std::string* face, std::string* style) {
  // Both names are emptied first, so a number that is not in the font list comes back as empty
  // strings, which readplaceholder tests for.
  face->clear();
  style->clear();
  for (zdocfont* f = loadfontlist(doc); f != nullptr; f = f->next) {
    if (f->number != n) continue;
    *face = std::string(f->face, strnlen(f->face, sizeof f->face));
    *style = std::string(f->name, strnlen(f->name, sizeof f->name));
    break;
  }
  // Clears the message state, so that trouble with the font list shows as empty names and does not
  // stop the command at its next msgok test.
  clearmsg();
}

// Null when the face is empty or findfont delivers no entry. The message is cleared because
// callers deal with the null themselves: updateone puts the first font in place of a missing
// second one.
zdocfont* fontbynames(zdoc_tag* doc, const std::string& face, const std::string& style) {
  if (face.empty()) return nullptr;
  zdocfont* entry = nullptr;
  findfont(doc, style.c_str(), face.c_str(), &entry);
  clearmsg();
  return entry;
}

// Collects the settings from the texts in the sub-sections. Text size, font and angle of the
// content come from the content section or, when that holds no text, from the sample text in the
// image section; contentflag is set only in the first case. If neither has a text, the angle is
// taken from the expression text, the second font falls back to the first, and the second size to
// the first.
void readplaceholder(zdoc_tag* doc, zitemtree* node, zplacesettings* s) {
  const float unit = doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
  zitemtree* t = childat(node, 400);
  zitemtree* b = childat(node, 500);
  zitemtree* x = childat(node, 600);
  zitemtree* image = childnamed(node, "I");
  int font1 = 20, font2 = -1;
  bool angleknown = false;
  if (zitem* d = firstitemof(t, ITEM_TEXT); d != nullptr) {
    s->desc = textof(d);
    font1 = astext(d)->typecode;
    s->size1 = astext(d)->cell.size / unit;
    s->descpos = {astext(d)->cell.anchorx, astext(d)->cell.anchory};
    s->hasdescpos = true;
  }
  zitem* c = firstitemof(b, ITEM_TEXT);
  if (c != nullptr) {
    s->content = textof(c);
    s->contentflag = true;
  } else {
    c = firstitemof(image, ITEM_TEXT);
  }
  if (c != nullptr) {
    font2 = astext(c)->typecode;
    s->size2 = astext(c)->cell.size / unit;
    s->angle = astext(c)->cell.angle;
    angleknown = true;
  }
  if (zitem* e = firstitemof(x, ITEM_TEXT); e != nullptr) {
    s->expr = textof(e);
    if (!angleknown) s->angle = astext(e)->cell.angle;
  }
  s->desccolour = colourofheader(t);
  // The content colour follows the same choice as the text: the content section's class if a text
  // stands there, otherwise that of the image section, where a sample text has its colour.
  s->contentcolour = colourofheader(c != nullptr && b != nullptr && firstitemof(b, ITEM_TEXT) != nullptr ? b : image);
  fontnames(doc, font1, &s->face1, &s->style1);
  if (font2 >= 0) fontnames(doc, font2, &s->face2, &s->style2);
  if (s->face2.empty()) {
    s->face2 = s->face1;
    s->style2 = s->style1;
  }
  if (s->size2 <= 0.0f) s->size2 = s->size1;
  s->outlinenum = numberinname(childat(node, 200));
  s->descnum = numberinname(t);
  s->contentnum = numberinname(b);
  s->exprnum = numberinname(x);
  // Rounds the angle to the nearest quarter turn. 90 degrees gives 1.5, cut to 1; -90 degrees
  // gives -0.5, raised to 3.5 and cut to 3. An angle just under a full turn, such as 350 degrees,
  // gives 4 and not 0, so users of the value must reduce it modulo 4.
  float q = s->angle / kDegToRad / 90.0f + 0.5f;
  if (q < 0.0f) q += 4.0f;
  s->quarters = static_cast<int>(q);
  // The sizes leave in the units of the text cells again; dynartselvalues divides by the scale
  // once more for its own output.
  s->size1 *= unit;
  s->size2 *= unit;
}

// The raw first text of a keyword (bounded).
std::string keytext(int k, size_t limit) {
  const zkeyslot& slot = keyslot(k);
  if (slot.textcount < 1) return std::string();
  int length = 0;
  const char* text = cmdtextslot(slot.firsttext, &length);
  if (text == nullptr || length <= 0) return std::string();
  return std::string(text, static_cast<size_t>(length) < limit ? static_cast<size_t>(length) : limit);
}

// Style and face of FONt / FONTTWO, held to what the fields take.
void keyfont(int k, std::string* style, std::string* face) {
  // The first text is the style and the second the face. One that is missing comes back empty, and
  // with an empty face fontbynames finds no font.
  const zkeyslot& slot = keyslot(k);
  int length = 0;
  const char* text = slot.textcount >= 1 ? cmdtextslot(slot.firsttext, &length) : nullptr;
  *style = text != nullptr ? std::string(text, static_cast<size_t>(std::min(length, kPlaceStyleMax))) : "";
  text = slot.textcount >= 2 ? cmdtextslot(slot.firsttext + 1, &length) : nullptr;
  *face = text != nullptr ? std::string(text, static_cast<size_t>(std::min(length, kPlaceFaceMax))) : "";
}

// The keywords of one command, read once and applied to every placeholder found. A value counts
// only when its flag is set, since zero and an empty text are values that can be given.
struct zplacekeys {
  bool size = false, size2 = false, font = false, font2 = false, orient = false, text = false, calc = false,
       desc = false, ln = false, dn = false, cmyk = false, fcmyk = false, png = false;
  float sizev = 0, size2v = 0;
  std::string style1, face1, style2, face2, content, expr, description, image;
  int16_t quarters = 0, exprnum = 0, outlinenum = 0;
  int desccolour = 0, contentcolour = 0;
};

// Reads all keywords before any placeholder is touched, and returns false as soon as a message is
// pending, so a bad value leaves the placeholders unchanged.
bool readkeys(zdoc_tag* doc, zplacekeys* k) {
  const float unit = doc->unitscale;
  if ((k->size = haskey(KEY_SIZE))) getkeylength(KEY_SIZE, unit, &k->sizev);
  if (!msgok()) return false;
  if ((k->size2 = haskey(KEY_SIZETWO))) getkeylength(KEY_SIZETWO, unit, &k->size2v);
  if (!msgok()) return false;
  if ((k->font = haskey(KEY_FONT))) keyfont(KEY_FONT, &k->style1, &k->face1);
  if ((k->font2 = haskey(KEY_FONTTWO))) keyfont(KEY_FONTTWO, &k->style2, &k->face2);
  if ((k->orient = haskey(KEY_ORIENT))) getkeyint(keyslot(KEY_ORIENT).firstvalue, &k->quarters);
  if (!msgok()) return false;
  if ((k->text = haskey(KEY_TEXT))) k->content = keytext(KEY_TEXT, 4095);
  if ((k->calc = haskey(KEY_CALCEXPR))) k->expr = keytext(KEY_CALCEXPR, 4095);
  if ((k->desc = haskey(KEY_DESC))) k->description = keytext(KEY_DESC, 4095);
  // LN supplies the number in the name of the expression section ("X"), DN the one in the name of
  // the outline section ("L").
  if ((k->ln = haskey(KEY_LN))) getkeycount(keyslot(KEY_LN).firstvalue, &k->exprnum);
  if (!msgok()) return false;
  if ((k->dn = haskey(KEY_DN))) getkeycount(keyslot(KEY_DN).firstvalue, &k->outlinenum);
  if (!msgok()) return false;
  // A negative first value counts as not given: the flag stays false and the present colour is
  // kept.
  if (haskey(KEY_CMYK) && cmdvalue(keyslot(KEY_CMYK).firstvalue) >= 0.0f) {
    k->cmyk = true;
    // Colour 1000 (the name "-") is no colour: the plain class 1000.
    k->desccolour = addcurrentcolor(doc) % 1000;
    if (!msgok()) return false;
    flagcolourchange(doc);
  }
  if (haskey(KEY_FCMYK) && cmdvalue(keyslot(KEY_FCMYK).firstvalue) >= 0.0f) {
    k->fcmyk = true;
    k->contentcolour = addfillcolor() % 1000;
    if (!msgok()) return false;
    flagcolourchange(doc);
  }
  if ((k->png = haskey(KEY_PNG))) k->image = keytext(KEY_PNG, 259);
  return msgok();
}

std::string numbered(const char* letter, int n) {
  char name[24];
  std::snprintf(name, sizeof name, "%s%d", letter, n);
  return name;
}

// Works in a fixed order: read the settings, save the section for undo, overlay the keywords,
// turn, then rebuild texts, image and white boxes. Later steps depend on earlier ones, as the
// texts are placed with the turned angle and the white boxes are made from the new texts.
void updateone(zdoc_tag* doc, zitemtree* node, const zplacekeys& k) {
  zplacesettings s;
  readplaceholder(doc, node, &s);
  // Has to come before the first change to the node, because the turn, the names and the class
  // codes below are edited in place.
  undosavesection(doc, node);
  if (k.size) s.size1 = k.sizev;
  if (k.size2) s.size2 = k.size2v;
  if (k.font) {
    s.style1 = k.style1;
    s.face1 = k.face1;
  }
  if (k.font2) {
    s.style2 = k.style2;
    s.face2 = k.face2;
  }
  if (k.ln) s.exprnum = k.exprnum;
  if (k.text) s.content = k.content;
  if (k.calc) s.expr = k.expr;
  if (k.desc) s.desc = k.description;
  zitemtree* outline = childat(node, 200);
  zitemtree* t0 = childat(node, 400);
  zitemtree* content = childat(node, 500);
  zitemtree* carrier = childat(node, 600);
  if (outline == nullptr || t0 == nullptr || carrier == nullptr) return;
  // An outline without a leftward edge keeps its description where it
  // stood, or where the turn puts it.
  zcoord_tag descpos = s.hasdescpos ? s.descpos : extentcentre(outline->extent);
  int q = 0;
  if (k.orient) {
    // The difference is in quarter turns and may be negative; adding 4 before the remainder keeps
    // q in 0 to 3. Going from 3 to 0 gives d = -3, which takes 270 degrees off the angle and makes
    // q = 1, the same position reached by one turn forward.
    const int d = k.quarters - s.quarters;
    s.angle = normangle(d * kHalfPi + s.angle);
    q = (d + 4) % 4;
    if (q != 0) descpos = turnplaceholder(doc, outline, childnamed(node, "I"), q, s.angle);
  }
  if (k.dn && outline->header != nullptr) {
    char name[24];
    // The eight blanks make the string at least 10 characters long even for one digit ("L7" plus
    // 8), so the copy below fills the whole name field and leaves nothing of the old name behind.
    std::snprintf(name, sizeof name, "L%d        ", k.outlinenum);
    std::memcpy(outline->header->name, name, 10);
  }
  int contentclass = 0;
  // A content section that has yet to be created starts from the given colour, or from plain class
  // 1000 when none was given.
  if (k.fcmyk || content == nullptr) contentclass = k.contentcolour + 1000;
  else if (content->header != nullptr) contentclass = content->header->classcode;
  bool sampleflag = false;
  zitemtree* image = childnamed(node, "I");
  if (zitem* it = firstitemof(image, ITEM_TEXT); it != nullptr) {
    sampleflag = true;
    // With a sample text present, its section holds the colour in use, so that takes precedence
    // over the content section's class.
    if (!k.fcmyk && image->header != nullptr) contentclass = image->header->classcode;
  }
  zitem* newimage = nullptr;
  bool imagefailed = false;
  // The name "L" asks for the sample text and is handled further down. Any other name replaces a
  // sample, so the flag is dropped even if the image cannot be found; the image section is then
  // emptied.
  if (k.png && k.image != "L") {
    newimage = findsymbolimage(doc, k.image.c_str());
    imagefailed = newimage == nullptr;
    sampleflag = false;
  }
  // Colours, the outline number and a new image alone leave the texts as they stand.
  const bool rebuild = k.desc || k.calc || k.text || k.font || k.font2 || k.size || k.size2 || q >= 1;
  bool dropsample = false;
  zdocfont* font1 = nullptr;
  zdocfont* font2 = nullptr;
  if (rebuild || (k.png && k.image == "L") || sampleflag) {
    font1 = fontbynames(doc, s.face1, s.style1);
    font2 = fontbynames(doc, s.face2, s.style2);
    if (font2 == nullptr) font2 = font1;
    if (k.text) {
      // A real content text takes the place of the sample, which is then removed and not set
      // again.
      dropsample = sampleflag;
      sampleflag = false;
    }
  }
  const zcoord_tag centre = extentcentre(outline->extent);
  zitem* descitem = nullptr;
  zitem* contentitem = nullptr;
  if (rebuild) {
    zitem* carrieritem = nullptr;
    // The description and content items remain owned here and the sections get copies, because the
    // white boxes are measured from them later. The carrier item is handed to its section directly
    // and must not be freed.
    descitem = placeholdertexts(doc, s.desc, s.expr, s.content, font1, font2, s.size1, s.size2, s.angle, true,
                                descpos, centre, outline, &contentitem, &carrieritem);
    emptysection(t0);
    if (descitem != nullptr) additems(doc, t0, icopyitem_impl(descitem));
    // The section is made anew and not just emptied, so that its name takes the current expression
    // number.
    deletechild(carrier);
    zitemtree* x = addsub(node, numbered("X", s.exprnum), 600, 0);
    if (carrieritem != nullptr) additems(doc, x, carrieritem);
    if (content == nullptr) content = addsub(node, numbered("B", s.contentnum), 500, contentclass);
    emptysection(content);
    if (content->header != nullptr) content->header->classcode = static_cast<int16_t>(contentclass);
    if (contentitem != nullptr && !s.content.empty()) additems(doc, content, icopyitem_impl(contentitem));
  }
  if (k.cmyk && t0->header != nullptr) t0->header->classcode = static_cast<int16_t>(k.desccolour + 1000);
  if (k.fcmyk && content != nullptr && content->header != nullptr)
    content->header->classcode = static_cast<int16_t>(k.contentcolour + 1000);
  image = childnamed(node, "I");
  if ((k.png && k.image == "L") || sampleflag) {
    if (!dropsample) {
      deletechild(image);
      zitem* outlineitems = copiesof(outline);
      zitem* sample = sampletext(doc, font2, outlineitems, s.size2, s.angle);
      idelitemlist_impl(&outlineitems);
      int cls = contentclass;
      // Without any class to carry over, the sample is given the class of 100 percent black.
      if (cls == 0) cls = 1000 + igetcmykcolor_impl(doc, 0.0f, 0.0f, 0.0f, 100.0f);
      clearmsg();
      image = addsub(node, "I", 100, cls);
      if (sample != nullptr) additems(doc, image, sample);
    } else if (image != nullptr) {
      emptysection(image);
    }
  } else if (dropsample || imagefailed) {
    if (image != nullptr) emptysection(image);
  } else if (k.png && newimage != nullptr) {
    deletechild(image);
    zitem* outlineitems = copiesof(outline);
    zitem* tail = nullptr;
    zitem* turned = icopyitemlist_impl(outlineitems, &tail);
    // Turning a copy of the outline back by the placeholder's angle lets its extent be measured
    // along the placeholder's own axes; the outline in the section is not moved.
    turnlist(turned, centre, -s.angle);
    zsize_tag oe{};
    itemlistextent(turned, &oe);
    // The image as read stands in its own frame already: the turn below
    // brings it into the placeholder's.
    zsize_tag ie{};
    itemextent(doc, newimage, 0, &ie);
    float f = 1.0f;
    const float iw = ie.xmax - ie.xmin, ih = ie.ymax - ie.ymin;
    // The smaller ratio keeps the whole image inside the outline in proportion: a 50 x 50 image in
    // a 200 x 100 outline has ratios 4 and 2 and is scaled by 2. An image without width or height
    // keeps the factor 1.
    if (iw > 0.0f && ih > 0.0f) f = std::fmin((oe.xmax - oe.xmin) / iw, (oe.ymax - oe.ymin) / ih);
    idelitemlist_impl(&turned);
    idelitemlist_impl(&outlineitems);
    placeimage(doc, newimage, f, s.angle, centre);
    image = addsub(node, "I", 100, 0);
    additems(doc, image, newimage);
    // The section owns the image now; clearing the pointer keeps the deletion below from freeing
    // it.
    newimage = nullptr;
  }
  if (newimage != nullptr) ideleteitem_impl(&newimage);
  zitemtree* w = childnamed(node, "W");
  image = childnamed(node, "I");
  if (rebuild && image != nullptr && w != nullptr) {
    emptysection(w);
    // An empty content text is passed as null, although an item may exist for it, so that it
    // counts as absent.
    makewhiteboxes(doc, contentitem != nullptr && !s.content.empty() ? astext(contentitem) : nullptr, w,
                   descitem != nullptr ? astext(descitem) : nullptr, s.angle);
  }
  if (descitem != nullptr) ideleteitem_impl(&descitem);
  if (contentitem != nullptr) ideleteitem_impl(&contentitem);
  undorecordnode(doc, node);
}

}  // namespace

// Reads the keywords, collects the placeholders among the selected items, then updates them one by
// one. The undo step is opened only after reading and searching have succeeded, and a message
// during an update ends the loop with the remaining placeholders untouched.
void cmdplaceupd(zdoc_tag* doc, zview_tag* view) {
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  const zkeyslot& free = keyslot(kFreeValuesKey);
  if (free.valuecount == 0 && free.textcount == 0) return;
  zplacekeys keys;
  if (!readkeys(doc, &keys)) return;
  zselitemref* refs = getkeyitemrefs(kFreeValuesKey, 0, &view->workenv);
  if (refs == nullptr || !msgok()) {
    if (refs != nullptr) idelselitemlst_impl(&refs);
    return;
  }
  // The sections are found first: updating them changes the trees a search
  // would still be walking.
  std::vector<zitemtree*> found;
  zsearchholder holder{};
  startsearchholder(&view->workenv, nullptr, refs, kPlaceholderClass, &holder);
  zenviron env{};
  while (msgok() && nextsectionofclass(&holder, &env))
    if (env.node != nullptr) found.push_back(env.node);
  if (holder.state != nullptr) endsearch(&holder.state);
  idelselitemlst_impl(&refs);
  if (!msgok()) return;
  openundostep(doc);
  for (zitemtree* node : found) {
    updateone(doc, node, keys);
    if (!msgok()) return;
  }
}

// Reports the settings of a single placeholder through the same reader the command uses. The
// output is reset first, so a node that is not a placeholder returns false with default values.
bool dynartselvalues(zdoc_tag* doc, zitemtree* node, zseldynartprops* out) {
  *out = zseldynartprops{};
  if (doc == nullptr || node == nullptr || node->kind == TREE_LEAF || node->header == nullptr ||
      node->header->classcode != kPlaceholderClass)
    return false;
  zplacesettings s;
  readplaceholder(doc, node, &s);
  const float unit = doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
  // Cuts a text to the room of its field, less one byte for the closing zero.
  const auto put = [](char* to, size_t room, const std::string& text) {
    const size_t n = std::min(text.size(), room - 1);
    std::memcpy(to, text.data(), n);
    to[n] = '\0';
  };
  put(out->labelfont, sizeof out->labelfont, s.face1);
  put(out->labelstyle, sizeof out->labelstyle, s.style1);
  put(out->textfont, sizeof out->textfont, s.face2);
  put(out->textstyle, sizeof out->textstyle, s.style2);
  out->labelsize = s.size1 / unit;
  out->textsize = s.size2 / unit;
  // The remainder turns the 4 that readplaceholder can deliver into 0.
  out->orient = s.quarters % 4;
  put(out->labeltext, sizeof out->labeltext, s.desc);
  put(out->text, sizeof out->text, s.content);
  out->instances = s.outlinenum;
  for (int f : {0, 1, 2, 3, 4, 5, 7, 8, 9, 14}) out->same[f] = 1;
  return true;
}

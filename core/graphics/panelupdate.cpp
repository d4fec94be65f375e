/*
 * Reads the label, print area and arrow of a panel out of its section tree, and rebuilds those
 * parts when the panel update command changes them. getpanelattrs gathers the present state into
 * one structure; cmdpanelupd lays the command's keywords over it and writes the result back as new
 * items. Sections are addressed by number inside the panel: 200 for the label, 300 for the arrows
 * with the arrow itself in 100 below it. Lengths and angles are stored in the document's own scale
 * and in radians, so both functions convert on the way in and out. Between an edit's undo calls
 * the order matters, since later steps read what earlier ones wrote.
 */
#include "core/graphics/panelupdate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/graphics/handlers.h"
#include "core/graphics/panelcmds.h"
#include "core/graphics/printareas.h"
#include "core/graphics/ruleoffsets.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/plothints.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/doccolours.h"
#include "core/style/fonts.h"
#include "korvid/context.h"

namespace {

constexpr float kDeg = 57.29578f;
constexpr size_t kStyleMax = 19, kNameMax = 50, kTextMax = 255;

// A stored length is the user's value times this factor, so reading divides and writing
// multiplies. With the fallback, 2 is stored as 50.8.
float unitfactor(const zdoc_tag* doc) { return doc != nullptr && doc->unitscale > 0.0f ? doc->unitscale : 25.4f; }

template <class F>
void eachleaf(zitemtree* node, F&& visit) {
  if (node == nullptr) return;
  std::vector<zitemtree*> work{node};
  while (!work.empty()) {
    zitemtree* n = work.back();
    work.pop_back();
    // A node with a header, other than the starting one, opens a sub-section, and its contents are
    // left out.
    if (n != node && n->header != nullptr) continue;
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr) visit(n);
      continue;
    }
    // The right child is pushed first, so the left one is popped first and leaves are visited from
    // left to right.
    if (n->right != nullptr) work.push_back(n->right);
    if (n->left != nullptr) work.push_back(n->left);
  }
}

zitemtree* child(zitemtree* panel, int number) {
  zitemtree* n = nullptr;
  finditembynum(panel, number, &n);
  // An ordinary item that happens to carry the number is not a section and counts as absent.
  return n != nullptr && n->header != nullptr ? n : nullptr;
}

std::string sectionname(const zitemtree* n) {
  // The name is a fixed field of ten characters without a terminator, padded with blanks, so the
  // padding is stripped before names are compared.
  std::string s(n->header->name, 10);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

void setname(zitemtree* n, const char* name) {
  std::memset(n->header->name, ' ', 10);
  std::memcpy(n->header->name, name, std::min<size_t>(std::strlen(name), 10));
}

// Removes every leaf of the section (its own items, not sub-sections).
void emptysection(zitemtree* section) {
  // The numbers are collected first, because deleting while eachleaf walks could remove nodes it
  // still has to visit.
  std::vector<int> numbers;
  eachleaf(section, [&](zitemtree* leaf) { numbers.push_back(leaf->firstnum); });
  for (int n : numbers) deleteitembynum(section, n);
}

// The chain into the emptied section, numbered after 29,900. A chain too
// long for the hundred numbers left there (a print area following a round
// panel) is numbered through the whole section instead, so that no item of
// it is lost.
void refill(zdoc_tag* doc, zitemtree* section, zitem* chain) {
  emptysection(section);
  // The numbers 29901 to 30000 hold exactly 100 items, so a chain of 101 already takes the other
  // way.
  if (countlist(chain) > 30000 - 29900) {
    insertitems(doc, chain, section, 30000);
    return;
  }
  int number = 29901;
  while (chain != nullptr) {
    zitem* i = chain;
    chain = chain->next;
    // Each item is cut from the chain before it goes into the tree, so it does not drag the rest
    // along.
    i->next = nullptr;
    ashdr(i)->itemnum = static_cast<uint16_t>(number++);
    additemnode(doc, i, section, nullptr);
  }
}

std::string slottext(int s) {
  int length = 0;
  const char* t = cmdtextslot(s, &length);
  return t != nullptr && length > 0 ? std::string(t, static_cast<size_t>(length)) : std::string();
}

bool fontkeyword(int k, std::string* style, std::string* name) {
  // The first text is the style and the second the name. A keyword with a style alone yields an
  // empty name, and that empty name then replaces the panel's own.
  if (!haskey(k) || keyslot(k).textcount < 1) return false;
  *style = slottext(keyslot(k).firsttext);
  *name = keyslot(k).textcount >= 2 ? slottext(keyslot(k).firsttext + 1) : std::string();
  return true;
}

bool keytext(int k, std::string* out) {
  // A keyword without a text still counts as given and yields an empty string. This is how an
  // empty KEY_DESC takes the second label away.
  if (!haskey(k)) return false;
  *out = keyslot(k).textcount >= 1 ? slottext(keyslot(k).firsttext) : std::string();
  return true;
}

float keyvalue(int k, float fallback) {
  return haskey(k) && keyslot(k).valuecount >= 1 ? cmdvalue(keyslot(k).firstvalue) : fallback;
}

float realvar(zdoc_tag* doc, const char* name) {
  char saved[6];
  // As in textvar, the pending message is saved and restored, so an absent variable simply reads
  // as 0 and does not stop the command.
  std::memcpy(saved, gwork->messagecode, 6);
  clearmsg();
  float v = 0.0f;
  if (doc == nullptr || !varexists(doc, name) || getrealvarbyname(doc, name, &v) == 0) v = 0.0f;
  std::memcpy(gwork->messagecode, saved, 6);
  return v;
}

std::string textvar(zdoc_tag* doc, const char* name) {
  char saved[6];
  std::memcpy(saved, gwork->messagecode, 6);
  clearmsg();
  // The buffer is shared by all calls and overwritten by the next one, so the text is copied into
  // out before returning.
  static char buffer[kVarTextSize + 1];
  std::string out;
  if (doc != nullptr && varexists(doc, name) && gettextvarbyname(doc, name, buffer, kVarTextSize) != 0) out = buffer;
  std::memcpy(gwork->messagecode, saved, 6);
  return out;
}

}  // namespace

bool getpanelattrs(const zenviron* panel, zpanelattrs* out) {
  *out = zpanelattrs{};
  // On false the output has already been reset, so the caller never sees values of an earlier
  // panel.
  if (panel == nullptr || panel->node == nullptr || panel->node->header == nullptr) return false;
  zdoc_tag* doc = panel->document != nullptr ? panel->document : getcurdoc();
  const float f = unitfactor(doc);
  zitemtree* p = panel->node;
  zitemtree* label = child(p, 200);
  if (label != nullptr) {
    const std::string n = sectionname(label);
    // The side code follows the letter in the section name: "T3" gives 3. Other names leave the
    // default.
    if (n.size() > 1 && n[0] == 'T') out->areacode = std::atoi(n.c_str() + 1);
    // The colour is kept in the class code with 1000 added, so 1005 means colour 5; cmdpanelupd
    // writes it back the same way.
    out->colour = label->header->classcode - 1000;
    // Counts the text items: the first is the upper label, the second the lower one, and further
    // texts are ignored. The position is taken from the first text only.
    int k = 0;
    eachleaf(label, [&](zitemtree* leaf) {
      if (leaf->item->type != ITEM_TEXT) return;
      const ztextitem* t = astext(leaf->item);
      zfont* font = getfont(doc, t->typecode);
      std::string style = font != nullptr ? font->name : "", name = font != nullptr ? font->face : "";
      if (k == 0) {
        out->text1 = longstrtext(t->text);
        out->size1 = t->cell.size / f;
        out->style1 = style;
        out->name1 = name;
        out->orient = t->cell.angle * kDeg;
        out->position = {t->cell.anchorx, t->cell.anchory};
      } else if (k == 1) {
        out->text2 = longstrtext(t->text);
        out->size2 = t->cell.size / f;
        out->style2 = style;
        out->name2 = name;
        out->hassecond = true;
      }
      ++k;
    });
    if (!out->hassecond) out->size2 = out->size1;
  }
  zitemtree* area = printareasection(p);
  out->areaplain = area != nullptr && sectionname(area) == "L";
  zitemtree* arrows = child(p, 300);
  zitemtree* inner = arrows != nullptr ? child(arrows, 100) : nullptr;
  // A null section is accepted by eachleaf, so a panel without an arrow keeps the reset values.
  eachleaf(inner, [&](zitemtree* leaf) {
    if (leaf->item->type != ITEM_ARROW) return;
    const zarrowitem* a = asarrow(leaf->item);
    out->headtype = a->headflags;
    out->headsize = a->headsize / f;
    out->strokewidth = a->width / f;
  });
  return true;
}

void cmdpanelupd() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) return;
  // From here on each early return has to release the item references and the command filter.
  openundostep(doc);
  zselitemref* refs = getkeyitemrefs(kFreeValuesKey, 0, &view->workenv);
  if (!msgok() || refs == nullptr) {
    idelselitemlst_impl(&refs);
    idelseldata_impl(&commandfilter);
    return;
  }
  const float f = unitfactor(doc);
  // Texts that do not fit the panel's fields are refused before anything
  // changes.
  std::string style1, name1, style2, name2, text1, text2;
  const bool font1 = fontkeyword(KEY_FONT, &style1, &name1);
  const bool font2 = fontkeyword(KEY_FONTTWO, &style2, &name2);
  const bool hastext = keytext(KEY_TEXT, &text1);
  const bool hasdesc = keytext(KEY_DESC, &text2);
  if ((font1 && (style1.size() > kStyleMax || name1.size() > kNameMax)) ||
      (font2 && (style2.size() > kStyleMax || name2.size() > kNameMax)) || text1.size() > kTextMax ||
      text2.size() > kTextMax) {
    setmsg("UITBUF");
    idelselitemlst_impl(&refs);
    idelseldata_impl(&commandfilter);
    return;
  }
  // A colour of -1 leaves the panel's colour alone. It also stays -1 when the first of the four
  // values is negative.
  int colour = -1;
  if (haskey(KEY_CMYK)) {
    const zkeyslot& k = keyslot(KEY_CMYK);
    float v[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && i < k.valuecount; ++i) v[i] = cmdvalue(k.firstvalue + i);
    if (v[0] >= 0.0f) colour = igetcmykcolor_impl(doc, v[0], v[1], v[2], v[3]);
  }
  // The label texts are rebuilt only for these keywords. A change of colour or arrow alone keeps
  // the existing text items.
  const bool relabel = font1 || font2 || haskey(KEY_SIZE) || haskey(KEY_SIZETWO) || hastext || hasdesc ||
                       haskey(KEY_ORIENT) || haskey(KEY_WSIDE) || haskey(KEY_CP);
  for (zselitemref* ref = refs; ref != nullptr && msgok(); ref = ref->next) {
    for (zitemrangenode* r = ref->ranges; r != nullptr && msgok(); r = r->next) {
      // The numbers are collected before any panel is changed and each node is looked up again by
      // number, so no node pointer is carried across an edit.
      std::vector<int> panels;
      for (int n = r->from; n <= r->to && n <= 30000; ++n) {
        zitemtree* node = nullptr;
        finditembynum(ref->env.node, n, &node);
        if (node != nullptr && node->header != nullptr && node->header->classcode == 908) panels.push_back(n);
      }
      for (int number : panels) {
        zitemtree* p = nullptr;
        finditembynum(ref->env.node, number, &p);
        if (p == nullptr) continue;
        zenviron penv;
        icopyenviron_impl(&ref->env, &penv);
        penv.node = p;
        zpanelattrs a;
        getpanelattrs(&penv, &a);
        zitemtree* area = printareasection(p);
        zitemtree* label = child(p, 200);
        if (area == nullptr || area->left == nullptr || label == nullptr) continue;
        float cutd = 0.0f, crease = 0.0f;
        bool distances = false;
        // The present distances are read before the print area is touched, because the new outline
        // is worked out as a difference from them.
        if (haskey(KEY_OFFSET)) distances = getprintareaoffsets(doc, view, &penv, &cutd, &crease);
        if (!msgok()) break;
        // The former state has to be saved before the first change to the panel; undorecordenvitem
        // below closes the pair with the new state.
        undosaveitem(doc, &ref->env, number);

        if (haskey(KEY_SIZE)) a.size1 = keyvalue(KEY_SIZE, a.size1);
        if (haskey(KEY_SIZETWO)) {
          a.size2 = keyvalue(KEY_SIZETWO, a.size2);
        } else if (!a.hassecond) {
          // A panel that had no second label takes its size in the proportion of the default
          // variables. With defaults of 2 and 1 and a first size of 3, the second becomes 1 * 3 /
          // 2 = 1.5. Without a first default both sizes are equal.
          const float t1 = realvar(doc, "PDEF.PAREA.T1.SIZE");
          a.size2 = t1 != 0.0f ? realvar(doc, "PDEF.PAREA.T2.SIZE") * a.size1 / t1 : a.size1;
        }
        if (font1) {
          a.style1 = style1;
          a.name1 = name1;
        }
        if (font2) {
          a.style2 = style2;
          // With no second label there is no font to keep, so the defaults are used in case this
          // command adds one.
          a.name2 = name2;
        } else if (!a.hassecond) {
          a.style2 = textvar(doc, "PDEF.PAREA.T2.FONTW$");
          a.name2 = textvar(doc, "PDEF.PAREA.T2.FONTN$");
        }
        if (haskey(KEY_ORIENT)) a.orient = keyvalue(KEY_ORIENT, a.orient);
        if (haskey(KEY_HEADTYPE)) a.headtype = static_cast<int>(keyvalue(KEY_HEADTYPE, 0));
        if (haskey(KEY_HEADSIZE)) a.headsize = keyvalue(KEY_HEADSIZE, a.headsize);
        if (haskey(KEY_SWIDTH)) a.strokewidth = keyvalue(KEY_SWIDTH, a.strokewidth);
        // Decided after the keywords are applied, so KEY_HEADSIZE with 0 removes an existing
        // arrow.
        const bool arrow = a.headsize > 0.005f;

        if (haskey(KEY_CP)) {
          const int cp = static_cast<int>(keyvalue(KEY_CP, 0));
          // The name has to be set before the label block below, which derives mode from it.
          setname(area, cp != 0 ? "L1" : "L");
          if (cp != 0) a.hassecond = true;
        }
        if (haskey(KEY_WSIDE) || haskey(KEY_CP)) {
          const int code = haskey(KEY_WSIDE) ? static_cast<int>(keyvalue(KEY_WSIDE, a.areacode)) : a.areacode;
          a.areacode = code;
          char name[16];
          std::snprintf(name, sizeof name, "T%d", code);
          setname(label, name);
          eachleaf(area, [&](zitemtree* leaf) {
            if (leaf->item->type == ITEM_LINE) asline(leaf->item)->typecode = static_cast<int16_t>(printarearule(code));
          });
          zlabelsettings s;
          getlabelsettings(doc, &s);
          // Codes 0 to 5 name a side directly; higher ones carry no side and select a kind
          // instead. Code 3 gives side 3 and kind 1, code 7 gives side -1 and kind 3.
          int side = code < 6 ? code : -1;
          const int kind = code == 6 ? 1 : code == 7 ? 3 : code > 7 ? 5 : 1;
          int mode = sectionname(area) == "L1" ? 1 : 0;
          bool firstown = s.firstown, secondown = s.secondown;
          int firstkind = kind;
          // mode and firstkind are passed by address, so labelkind may adjust them before the
          // texts are made from them.
          const bool second = labelkind(s.seconduse, kind, side, firstown, secondown, &mode, &firstkind);
          a.text1 = firstown ? s.firsttext : sidenametext(doc, firstkind, side);
          a.hassecond = second;
          a.text2 = second ? secondlabeltext(doc, side, mode, secondown, s.secondtext, firstkind) : std::string();
          // Two equal texts are shown once.
          if (a.text2 == a.text1) a.hassecond = false;
        }
        // Texts given in the command are applied after the generated ones and so take precedence
        // over them.
        if (hastext) a.text1 = text1;
        if (hasdesc) {
          a.text2 = text2;
          a.hassecond = !text2.empty();
        }
        if (colour >= 0) label->header->classcode = static_cast<int16_t>(1000 + colour);

        if (haskey(KEY_OFFSET) && distances) {
          float d1 = 0.0f, d2 = 0.0f;
          getvaluelength(keyslot(KEY_OFFSET).firstvalue, &d1, f);
          // One distance serves both kinds of line unless KEY_OFFSET2 brings its own value.
          d2 = d1;
          if (haskey(KEY_OFFSET2) && keyslot(KEY_OFFSET2).valuecount > 0)
            getvaluelength(keyslot(KEY_OFFSET2).firstvalue, &d2, f);
          if (!msgok()) break;
          // The panel's outline moved onto the new distances run by run.
          int16_t former = 262;
          // The line type is picked up after a change of side has been applied, so the new outline
          // keeps the rule just set. The last line visited decides, and 262 is used when the area
          // has no lines.
          eachleaf(area, [&](zitemtree* leaf) {
            if (leaf->item->type == ITEM_LINE) former = asline(leaf->item)->typecode;
          });
          zitem* items = printareaatdies(doc, view, &penv, cutd, crease);
          // The changes are passed as the old distance less the new one: going from 3 to 2 gives
          // 1.
          perrulebleedoutline(&items, 0.0f, cutd - d1, crease - d2, 0.0f);
          if (!msgok() || items == nullptr) {
            idelitemlist_impl(&items);
            break;
          }
          for (zitem* i = items; i != nullptr; i = i->next) {
            if (i->type != ITEM_LINE) continue;
            asline(i)->typecode = former;
            asline(i)->pointage = 0;
          }
          refill(doc, area, items);
        }
        if (relabel) {
          // Sizes and angle go back to stored units here. The two labels are set apart while still
          // separate items and are then linked for refill, which takes the chain over.
          zitem* l1 = newlabeltext(a.text1, a.position, a.size1 * f, a.orient / kDeg, a.style1, a.name1);
          zitem* l2 = a.hassecond && !a.text2.empty()
                          ? newlabeltext(a.text2, a.position, a.size2 * f, a.orient / kDeg, a.style2, a.name2)
                          : nullptr;
          separatelabels(l1, l2);
          if (l1 != nullptr) l1->next = l2;
          refill(doc, label, l1);
        }
        zitemtree* arrows = child(p, 300);
        zitemtree* inner = arrows != nullptr ? child(arrows, 100) : nullptr;
        // The arrow is made from the label's first text, so the old one is always removed and
        // built anew, after the label has been refilled.
        if (inner != nullptr) emptysection(inner);
        if (arrow) {
          zitem* first = nullptr;
          eachleaf(label, [&](zitemtree* leaf) {
            if (first == nullptr && leaf->item->type == ITEM_TEXT) first = leaf->item;
          });
          if (first != nullptr) {
            zitem* ar = newsidearrow(first, a.headtype, a.headsize * f, a.strokewidth * f);
            // Without an arrow section, one is built around the new arrow as number 100. Its
            // parent 300 is made and joined to the panel first if that is absent too, so that the
            // new section has something to hang from.
            if (inner == nullptr) {
              zitemtree* t = nullptr;
              ashdr(ar)->itemnum = 100;
              treeadditems(doc, ar, 0, &t);
              addsectionnode(t, "A", 100, nullptr);
              t->header->classcode = label->header->classcode;
              if (arrows == nullptr) {
                arrows = newtreenode();
                arrows->kind = TREE_INNER;
                addsectionnode(arrows, "A", 300, nullptr);
                arrows->header->classcode = label->header->classcode;
                ijointree_impl(arrows, p);
              }
              ijointree_impl(t, arrows);
            } else {
              // The arrow's section is made anew: it shows the label's colour.
              refill(doc, inner, ar);
              inner->header->classcode = label->header->classcode;
            }
          }
        }
        undorecordenvitem(doc, &ref->env, number);
      }
    }
  }
  idelselitemlst_impl(&refs);
  idelseldata_impl(&commandfilter);
  // Redrawing is requested once, after all panels have been handled.
  hintredrawall();
}

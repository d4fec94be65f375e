// Congruent rubber editing: the congruent list of an edit and the matching
// items of congruent pieces.
#include "core/mfg/rubbercongruent.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/geom/congruence.h"
#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/rubberedits.h"
#include "core/mfg/rubberexpand.h"
#include "core/mfg/rubbersections.h"
#include "core/mfg/samplecuts.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/model/undoexec.h"
#include "core/model/undorecords.h"
#include "core/model/selitems.h"
#include "core/model/work.h"

namespace {

constexpr float kTol = 0.005f;
constexpr float kItemMatch = 0.01f;

zrubberlayouthooks ghooks{};
zitemgroup* gcongruent = nullptr;
// Where the undo record stood once the prepared edit had recorded its type
// sections' old state.
zundosnapmark gmark{};

std::string nameof(const zitemtree* n) {
  if (n == nullptr || n->header == nullptr) return {};
  std::string s(n->header->name, 10);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

zitemtree* parentof(const zitemtree* n) { return n != nullptr && n->header != nullptr ? n->header->parentnode : nullptr; }

bool istypesection(const zitemtree* n) {
  int t = 0;
  char rest = 0;
  return n != nullptr && std::sscanf(nameof(n).c_str(), "RT%d%c", &t, &rest) == 1 && nameof(parentof(n)) == "RUBBER";
}

bool piecename(const zitemtree* n, int* piece, int* element) {
  int a = 0, b = 0;
  if (std::sscanf(nameof(n).c_str(), "R%dN%d", &a, &b) != 2) return false;
  if (piece != nullptr) *piece = a;
  if (element != nullptr) *element = b;
  return true;
}

// The numbered piece a section belongs to (itself or its parent).
zitemtree* pieceof(zitemtree* section) {
  for (zitemtree* n = section; n != nullptr; n = parentof(n))
    if (piecename(n, nullptr, nullptr) && (istypesection(parentof(n)) || istypesection(parentof(parentof(n)))))
      return n;
  return nullptr;
}

zitem* copyitems(zitemtree* node) {
  zitem* held = nullptr;
  gettreeitems(node, &held);
  zitem* out = nullptr;
  zitem* tail = nullptr;
  for (const zitem* it = held; it != nullptr; it = it->next) {
    if (it->type == ITEM_SECTION || it->type == ITEM_SECEND) continue;
    zitem* c = icopyitem_impl(it);
    c->next = nullptr;
    appenditemtail(c, &out, &tail);
  }
  return out;
}

// Pooled group records come back as they were left: what this code stored
// in them is cleared before they go back, so that no later user of the pool
// reads a stale item number or transform.
void cleargroup(zitemgroup* g) {
  g->user = nullptr;
  std::memset(g->uservals, 0, sizeof g->uservals);
  std::memset(g->userreals, 0, sizeof g->userreals);
  g->transform = identitytrans;
}

void releasegroups(zitemgroup* list) {
  for (zitemgroup* g = list; g != nullptr; g = g->next) cleargroup(g);
  freeitemgroups(list);
}

void droplist() {
  releasegroups(gcongruent);
  gcongruent = nullptr;
  gmark = zundosnapmark{};
}


// The section emptied and the items inserted in it again below the
// number that the chain services keep free above a piece.
void placeitems(zdoc_tag* doc, zitemtree* section, zitem* items) {
  replacesectionitems(doc, section, nullptr);
  if (items == nullptr) return;
  const bool wasok = msgok();
  insertitems(doc, items, section, kMaxChainItems);
  zitem* held = nullptr;
  gettreeitems(section, &held);
  // No room ("UILSPA") leaves the chain here: it is numbered as a whole.
  if (held == nullptr) {
    if (wasok) clearmsg();
    replacesectionitems(doc, section, items);
  }
}

bool isself(const zitemgroup* g) {
  return std::fabs(g->transform.tx) <= kTol && std::fabs(g->transform.ty) <= kTol && transisidentity(&g->transform);
}

}  // namespace

void setrubberlayouthooks(const zrubberlayouthooks* hooks) { ghooks = hooks != nullptr ? *hooks : zrubberlayouthooks{}; }

void isetRubberCongruent_impl(int mode) { setrubbercongruent(mode); }

zitem* expandrubberoutline(zdoc_tag* doc, zitemtree* piece, int* changed) {
  if (changed != nullptr) *changed = 0;
  return iexpandRubberOutline_impl(doc, piece, changed);
}

bool isrubberpiece(const zitemtree* section) { return pieceof(const_cast<zitemtree*>(section)) != nullptr; }

int congruentrubbercount() { return countitemgroups(gcongruent); }

zitemtree* findcongruentrubber(zdoc_tag* doc, zitemtree* piece) {
  droplist();
  if (doc == nullptr || piece == nullptr) return nullptr;
  const int t = rubbertypeofelement(piece);
  if (t > 0) {
    getrubbertypesection(doc, t - 1);
    // The old state goes into the step the edit and the relayout record in,
    // whether or not the edit has opened it yet.
    openundostep(doc);
    undorubbertypes(doc, t - 1, false);
    clearmsg();
    gmark = markundosnaps(doc);
  }
  zitemgroup* all = congruentrubberelements(doc, rubbercongruent(), piece);
  for (zitemgroup* g = all; g != nullptr;) {
    zitemgroup* next = g->next;
    if (isself(g)) {
      unlinkitemgroup(g, &all);
      cleargroup(g);
      freeitemgroup(&g);
    }
    g = next;
  }
  gcongruent = all;
  return piece;
}

zitemtree* congruentrubberfromcommand(const char* verb, zdoc_tag* doc, char* path) {
  if (rubbercongruent() == 0 || verb == nullptr || doc == nullptr) return nullptr;
  const int len = std::min<int>(gwork->cmdtextlen, std::min<int>(4096, static_cast<int>(sizeof gwork->cmdtext) - 1));
  if (len <= 0) return nullptr;
  std::string text(gwork->cmdtext, static_cast<size_t>(len));
  std::string upper = text;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string v(verb);
  for (char& c : v) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  size_t at = upper.find(v + " ");
  if (at == std::string::npos) return nullptr;
  at = upper.find("(:RUBBER:RT", at + v.size());
  if (at == std::string::npos) return nullptr;
  const size_t from = at + 1;
  const size_t comma = text.find(',', from);
  std::string p = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
  while (!p.empty() && (p.back() == ' ' || p.back() == ')')) p.pop_back();
  int colons = 0;
  for (char c : p) colons += c == ':' ? 1 : 0;
  if (colons >= 4) p = p.substr(0, p.rfind(':'));
  zenviron root{}, found{};
  initenviron(doc, doc->rootsection, &root);
  char code[6];
  lookupsection(static_cast<int>(p.size()), p.c_str(), &root, &found, code);
  if (code[0] != ' ' || found.node == nullptr) {
    clearmsg();
    return nullptr;
  }
  zitemtree* piece = pieceof(found.node);
  if (piece == nullptr) return nullptr;
  if (path != nullptr) std::snprintf(path, 4096, "%s", p.c_str());
  return findcongruentrubber(doc, piece);
}

zitemtree* congruentrubberfromselection(zdoc_tag* doc, char* path, zselitemref* a, zselitemref* b, zselitemref* c) {
  if (rubbercongruent() == 0 || doc == nullptr) return nullptr;
  zitemtree* piece = nullptr;
  zselitemref* lists[3] = {a, b, c};
  for (zselitemref* list : lists)
    for (zselitemref* r = list; r != nullptr; r = r->next) {
      zitemtree* node = r->env.node;
      zitemtree* p = pieceof(node);
      if (p == nullptr) {
        // Outside the rubber: ignored; inside it but no piece: nothing.
        bool inrubber = false;
        for (zitemtree* n = node; n != nullptr && !inrubber; n = parentof(n)) inrubber = istypesection(n);
        if (inrubber) return nullptr;
        continue;
      }
      if (piece != nullptr && p != piece) return nullptr;
      piece = p;
    }
  if (piece == nullptr) return nullptr;
  if (path != nullptr) {
    zenviron e{};
    initenviron(doc, piece, &e);
    getenvironpath(&e, path, 4096);
  }
  return findcongruentrubber(doc, piece);
}

int relayoutrubberelement(zdoc_tag* doc, zitemtree* piece) {
  if (doc == nullptr || piece == nullptr) {
    droplist();
    return 0;
  }
  const int t = rubbertypeofelement(piece);
  const zundosnapmark mark = gmark;
  int pn = 0, element = 0;
  piecename(piece, &pn, &element);
  zitem* edited = copyitems(piece);
  if (ghooks.replaceseparators != nullptr && t > 0) ghooks.replaceseparators(doc, t - 1, &edited);
  zitem* mine = nullptr;
  for (const zitem* it = edited; it != nullptr; it = it->next) {
    zitem* cpy = icopyitem_impl(it);
    cpy->next = nullptr;
    appenditem(&mine, cpy);
  }
  placeitems(doc, piece, mine);
  if (element > 0 && gcongruent != nullptr) {
    zitemtree* section = parentof(piece);
    for (zitemgroup* g = gcongruent; g != nullptr; g = g->next) {
      zitemtree* other = nullptr;
      // By number: the node the list was made from may be gone by now.
      foreachsectionentry(section, [&](zitemtree* n) {
        if (other == nullptr && n->header != nullptr && n->firstnum == g->uservals[0] && n != piece) other = n;
      });
      if (other == nullptr) continue;  // gone since the list was made
      zitem* copy = nullptr;
      for (const zitem* it = edited; it != nullptr; it = it->next) {
        zitem* c = icopyitem_impl(it);
        c->next = nullptr;
        itranspitem_impl(&g->transform, c);
        appenditem(&copy, c);
      }
      if (transmirrors(&g->transform)) reverseitemlist(&copy);
      placeitems(doc, other, copy);
    }
  }
  idelitemlist_impl(&edited);
  droplist();
  if (ghooks.renumberlayout != nullptr && t > 0) ghooks.renumberlayout(doc, t - 1, false);
  if (t <= 0) return 1;
  const int result = undorubbertypes(doc, t - 1, true);
  // The type sections are now recorded whole in both states: what the edit
  // and the layout recorded inside them since is left out, or undo would
  // look for it once the whole sections are taken away.
  dropsnapsbelowtypes(doc, t - 1, mark);
  return result;
}

std::vector<zrubbernickcopy> congruentnickitems(zdoc_tag* doc, const zenviron* env, int number, int mode) {
  std::vector<zrubbernickcopy> out;
  if (doc == nullptr || env == nullptr || env->node == nullptr) return out;
  zitemtree* piece = pieceof(env->node);
  zitemtree* leaf = nullptr;
  finditembynum(env->node, number, &leaf);
  out.push_back({*env, number, false, identitytrans});
  if (piece == nullptr || leaf == nullptr || leaf->kind != TREE_LEAF || leaf->item == nullptr ||
      leaf->item->type != ITEM_LINE)
    return out;
  zitemtree* typesection = parentof(piece);
  // The section holding the item stands for the piece: a grouped piece is
  // compared part by part.
  zitem* own = copyitems(env->node);
  zitemgroup* all = congruentrubberelements(doc, mode, piece);
  for (zitemgroup* g = all; g != nullptr; g = g->next) {
    if (static_cast<zitemtree*>(g->user) == piece && isself(g)) continue;
    zitem* moved = icopyitem_impl(leaf->item);
    moved->next = nullptr;
    itranspitem_impl(&g->transform, moved);
    zitem* shape = nullptr;
    for (const zitem* it = own; it != nullptr; it = it->next) {
      zitem* c = icopyitem_impl(it);
      c->next = nullptr;
      itranspitem_impl(&g->transform, c);
      appenditem(&shape, c);
    }
    zsize_tag box{};
    itemlistextent(shape, &box);
    bool done = false;
    // The candidate's outline must be alike the moved piece before one of
    // its items is taken for the moved item.
    auto search = [&](zitemtree* section) {
      if (done) return;
      zitem* theirs = copyitems(section);
      const bool alike = theirs != nullptr && listscongruent(shape, theirs, nullptr);
      idelitemlist_impl(&theirs);
      if (!alike) return;
      foreachsectionentry(section, [&](zitemtree* n) {
        if (done || n->kind != TREE_LEAF || n->item == nullptr || n->item->type != ITEM_LINE) return;
        if (laserpath::codeof(n->item) == 99 || !sameitemtol(n->item, moved, kItemMatch)) return;
        for (const zrubbernickcopy& c : out)
          if (c.env.node == section && c.number == n->firstnum) return;
        zrubbernickcopy c{};
        initenviron(doc, section, &c.env);
        c.number = n->firstnum;
        c.transform = g->transform;
        // Rubber outlines run counterclockwise, so the copy on a mirrored
        // piece usually runs against the moved item; its direction decides.
        const zcoord_tag a = laserpath::startof(n->item), b = laserpath::startof(moved);
        c.reversed = std::hypot(a.x - b.x, a.y - b.y) >= kItemMatch;
        out.push_back(c);
        done = true;
      });
    };
    if (typesection != nullptr)
      foreachsectionentry(typesection, [&](zitemtree* p) {
        if (done || p->header == nullptr || p->kind == TREE_INCLUDE || !piecename(p, nullptr, nullptr)) return;
        zitemtree* first = nullptr;
        foreachsectionentry(p, [&](zitemtree* n) {
          if (first == nullptr) first = n;
        });
        if (first == nullptr) return;
        // The piece's first child stands for it in the overlap test.
        zsize_tag e = first->extent;
        if (first->kind == TREE_LEAF && first->item != nullptr) itemlistextent(first->item, &e);
        if (e.xmin > box.xmax + kTol || e.xmax < box.xmin - kTol || e.ymin > box.ymax + kTol ||
            e.ymax < box.ymin - kTol)
          return;
        if (first->kind != TREE_LEAF && first->header != nullptr && first->kind != TREE_INCLUDE) {
          foreachsectionentry(first, [&](zitemtree* n) {
            if (n->kind != TREE_LEAF && n->header != nullptr && n->kind != TREE_INCLUDE) search(n);
          });
        } else {
          search(p);
        }
      });
    idelitemlist_impl(&shape);
    ideleteitem_impl(&moved);
  }
  idelitemlist_impl(&own);
  releasegroups(all);
  return out;
}

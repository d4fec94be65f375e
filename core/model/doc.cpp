#include "core/model/doc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/fold/foldmodel.h"
#include "core/func/listvars.h"
#include "core/lang/message.h"
#include "core/mfg/bridging.h"
#include "core/mfg/layout.h"
#include "core/mfg/loops.h"
#include "core/lang/consoleline.h"
#include "core/lang/docrelease.h"
#include "core/lang/varstore.h"
#include "core/model/environ.h"
#include "core/model/itemlist.h"
#include "core/model/rangesel.h"
#include "core/model/sectionpath.h"
#include "core/model/selfilter.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/ws/wslog.h"
#include "korvid/palette.h"
#include "core/style/dimdraw.h"
#include "core/style/plotstyles.h"
#include "core/style/ruletypes.h"
#include "korvid/context.h"
#include "korvid/refresh.h"
#include "plot/plotstate.h"
#include "platform/base/codepage.h"
#include "platform/base/paths.h"

namespace {

constexpr ztransform_tag kIdentity{0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};

int32_t lastserial = 0;

// The pairs saved by pushdocview.
struct zdocviewpair {
  zdoc_tag* doc;
  zview_tag* view;
};
std::vector<zdocviewpair> docviewstack;

void setenv(zenviron* env, zdoc_tag* doc, zitemtree* node) {
  *env = zenviron{};
  env->document = doc;
  env->node = node;
  env->transform = kIdentity;
}

void allkindsfilter(zseldata* filter) {
  *filter = zseldata{};
  for (uint8_t& flag : filter->kindflags) flag = 1;
}

void copyname(char* dest, const std::string& name) {
  std::size_t n = name.size() < kDocFileNameSize - 1 ? name.size() : kDocFileNameSize - 1;
  std::memcpy(dest, name.data(), n);
  dest[n] = '\0';
}

// The top document of a family: the document itself or the one holding it.
zdoc_tag* topof(zdoc_tag* doc) { return doc->docchaintop != nullptr ? doc->docchaintop : doc; }

void freevarblocks(zdoc_tag* doc) {
  for (zvarslot*& block : doc->varblocks) {
    std::free(block);
    block = nullptr;
  }
}

// What a document owns, except the embedded documents of its chain.
void freedocparts(zdoc_tag* doc) {
  // The undo history goes first (its snapshots hold uses of placed designs
  // and its saved records hold slots of the variables), then a loaded
  // document's variables and rule types.
  releasedoccontents(doc);
  ideletetree_impl(&doc->rootsection);
  freelistvarws(doc);  // a one-up workspace gives the variables back first
  // A document that never held a workspace may still have variables.
  freedocvars(doc);  // the variables with their texts, records and slot blocks
  freeruletypes(doc);  // the rule type records and the font table
  std::free(doc->protectedtypes);
  doc->protectedtypes = nullptr;
  freedoclayout(doc);
  freefoldmodel(doc);
  freeundolist(doc, &doc->undo.undolist);
  freeundolist(doc, &doc->undo.redolist);
  freeundocmdlist(&doc->undo.pendingcmds);
  doc->undo.undocount = 0;
  doc->undo.redocount = 0;
  freedoclayoutlist(doc);
  freestdlist(doc);
  std::free(doc->extrablock);
  doc->extrablock = nullptr;
  delete doc->rulespacing;
  doc->rulespacing = nullptr;
  freetagentries(doc);
  std::free(doc->rubbercutlist);
  doc->rubbercutlist = nullptr;
  doc->rubbercutcount = 0;
  for (int32_t k = 0; doc->outindextable != nullptr && k < doc->outindexcount; ++k)
    idelitemlist_impl(&doc->outindextable[k].list);
  std::free(doc->outindextable);
  doc->outindextable = nullptr;
  doc->outindexcount = 0;
  // The screen's colour map of the document goes with it: a document made
  // later at the same place starts without one.
  forgetdoccolourmap(doc);
}

}  // namespace

void freedocnodes(zdoc_tag* doc) {
  if (doc == nullptr) return;
  zsmallrecord* rec = doc->smallrecords;
  while (rec != nullptr) {
    zsmallrecord* next = rec->next;
    std::free(rec);
    rec = next;
  }
  doc->smallrecords = nullptr;
}

void initdoc(zdoc_tag* doc) {
  std::memset(doc, 0, sizeof *doc);
  doc->pointtol = 0.005f;
  doc->unitscale = 1.0f;
  setenv(&doc->workenv, doc, nullptr);
  doc->defcuritem = 100;
  doc->docvarcount = kDefaultDocVarCount;
  doc->levelvarcount = kDefaultLevelVarCount;
  doc->membervarcount = kDefaultMemberVarCount;
  doc->pickends = 1;
  doc->pickdivdistance = 1.0f;
  resetundoinfo(&doc->undo);
  allkindsfilter(&doc->docfilter);
  zdrawdefaults& d = doc->drawdefaults;
  d.textsize = 2.5f;
  d.fonttype = 1;
  d.justification = 6;
  d.numformat = 'U';
  d.numdecimals = 99;
  d.widthfactor = 1.0f;
  d.linetype = 1;
  d.pointage = 2;
  d.contype = 34;
  d.conwidth = 5.08f;
  d.conlength = 5.08f;
  doc->serial = ++lastserial;
  doc->savedunitscale = 1.0f;
  doc->fileformat = 1;
  doc->bridging = zbritune{};
  iinitbridging_impl(doc);
}

void iinitdoc_impl(zdoc_tag* doc) { initdoc(doc); }

void addtagentry(zdoc_tag* doc, int16_t code) {
  if (doc == nullptr) return;
  doc->tagentries = new ztagentry{code, doc->tagentries};
}

int counttagentries(const zdoc_tag* doc, int16_t code) {
  int n = 0;
  for (const ztagentry* e = doc != nullptr ? doc->tagentries : nullptr; e != nullptr; e = e->next) n += e->code == code;
  return n;
}

void freetagentries(zdoc_tag* doc) {
  while (doc->tagentries != nullptr) {
    ztagentry* e = doc->tagentries;
    doc->tagentries = e->next;
    delete e;
  }
}

void freedoc(zdoc_tag* doc) {
  if (doc == nullptr) return;
  freedocparts(doc);
  if (doc->docchaintop != nullptr) return;
  // A top document also ends its chain of embedded documents.
  zdoc_tag* embedded = doc->docchainnext;
  doc->docchainnext = nullptr;
  // The loop below frees every member: the includes of their trees must not
  // free one on its last use meanwhile.
  for (zdoc_tag* e = embedded; e != nullptr; e = e->docchainnext) e->dockind = 0;
  // An embedded design placed by another member is counted down when that
  // member's tree goes, so no member is released before every tree is.
  for (zdoc_tag* e = embedded; e != nullptr; e = e->docchainnext) freedocparts(e);
  while (embedded != nullptr) {
    zdoc_tag* next = embedded->docchainnext;
    std::free(embedded);
    embedded = next;
  }
}

void freedocownparts(zdoc_tag* doc) {
  if (doc != nullptr) freedocparts(doc);
}

void destroydoc(zdoc_tag* doc) { freedoc(doc); }

int idestroydoc_impl(zdoc_tag* doc) {
  if (doc == nullptr) return 0;
  // The document is current while it goes; a pair left pointing at it
  // afterwards would name a released document.
  zdoc_tag* previous = getcurdoc();
  setcurdoc(doc);
  destroydoc(doc);
  setcurdoc(previous == doc ? nullptr : previous);
  return 1;
}

void deletedoc(zdoc_tag* doc) {
  if (doc == nullptr) return;
  zdoc_tag* top = doc->docchaintop;
  if (top != nullptr) {
    for (zdoc_tag** link = &top->docchainnext; *link != nullptr; link = &(*link)->docchainnext) {
      if (*link == doc) {
        *link = doc->docchainnext;
        break;
      }
    }
    doc->docchainnext = nullptr;
  }
  freedoc(doc);
  std::free(doc);
}

zdoc_tag* igetdocdata1_impl(zdoc_tag* doc, const char* filename) {
  if (doc == nullptr || filename == nullptr) return nullptr;
  const std::string name = qb::basename(filename);
  for (zdoc_tag* d = topof(doc); d != nullptr; d = d->docchainnext) {
    if (qb::equalsicase(d->docfilename, name)) return d;
  }
  return nullptr;
}

zdoc_tag* addembeddoc(zdoc_tag* doc, const char* filename) {
  zdoc_tag* found = igetdocdata1_impl(doc, filename);
  if (found != nullptr) return found;
  auto* added = static_cast<zdoc_tag*>(std::malloc(sizeof(zdoc_tag)));
  initdoc(added);
  copyname(added->docfilename, qb::basename(filename != nullptr ? filename : ""));
  if (doc == nullptr) return added;
  zdoc_tag* top = topof(doc);
  added->docchaintop = top;
  zdoc_tag** link = &top->docchainnext;
  while (*link != nullptr) link = &(*link)->docchainnext;
  *link = added;
  return added;
}

float getdocunitscale() {
  zdoc_tag* doc = getcurdoc();
  return doc != nullptr ? doc->unitscale : kInchUnitScale;
}

bool getdocfilename(const zdoc_tag* doc, char* out, int outsize) {
  if (doc == nullptr || (doc->loaded & 0xff) == 0 || outsize <= 0) return false;
  const zdoc_tag* from = doc;
  if (doc->oneupswitch != 0 && doc->oneupcount >= 2 && doc->oneupdoc != nullptr) from = doc->oneupdoc;
  std::size_t n = strnlen(from->docfilename, kDocFileNameSize);
  if (n > static_cast<std::size_t>(outsize - 1)) n = static_cast<std::size_t>(outsize - 1);
  std::memcpy(out, from->docfilename, n);
  out[n] = '\0';
  return true;
}

void releasedocref(zenviron* holder) {
  if (holder == nullptr || holder->document == nullptr || holder->auxflag == 0) return;
  zdoc_tag* top = topof(holder->document);
  if (top != getcurdoc()) {
    freedoc(top);
    std::free(top);
  }
  holder->document = nullptr;
}

void iclosetemporarydesign_impl(zdoc_tag* doc) {
  if (doc == nullptr) return;
  freedoc(doc);
  std::free(doc);
}

void copydocrecord(const zdoc_tag* source, zdoc_tag* dest) {
  std::memcpy(static_cast<void*>(dest), source, sizeof *dest);
  dest->varlist = nullptr;
  dest->freeindexlist = nullptr;
  dest->smallrecords = nullptr;
  for (zvarslot*& block : dest->varblocks) block = nullptr;
  resetundoinfo(&dest->undo);
  setenv(&dest->workenv, dest, nullptr);
  dest->foldmodel = nullptr;
  allkindsfilter(&dest->docfilter);
  dest->docchainnext = nullptr;
  dest->docchaintop = nullptr;
  dest->rootsection = nullptr;
  dest->layoutlist = nullptr;
  dest->layoutpool = nullptr;
  dest->layout = nullptr;
  dest->estimate = nullptr;
  dest->layoutref1 = nullptr;
  dest->layoutref2 = nullptr;
  dest->ref1 = nullptr;
  dest->ref2 = nullptr;
  dest->listhead1 = nullptr;
  dest->listhead2 = nullptr;
  dest->listhead3 = nullptr;
  dest->listhead4 = nullptr;
  dest->ruletypes = nullptr;
  dest->fonttable = nullptr;
  dest->protectedtypes = nullptr;
  dest->extrablock = nullptr;
  dest->rulespacing = nullptr;
  dest->hasbaseenv = 0;
  dest->templist = nullptr;
  dest->stdlist = nullptr;
  dest->dimpass = nullptr;
  dest->listvarws = nullptr;
  dest->rubbercutlist = nullptr;
  dest->rubbercutcount = 0;
  // Both are freed with the document that holds them.
  dest->tagentries = nullptr;
  dest->outindextable = nullptr;
  dest->outindexcount = 0;
}

void pushdocview(zdoc_tag* doc, zview_tag* view) {
  docviewstack.push_back({getcurdoc(), getcurview()});
  setcurdoc(doc);
  setcurview(view);
  setcur3dstate(doc != nullptr ? doc->foldmodel : nullptr);
}

void popdocview() {
  if (!docviewstack.empty()) {
    zdocviewpair pair = docviewstack.back();
    docviewstack.pop_back();
    setcurdoc(pair.doc);
    setcurview(pair.view);
  }
  zdoc_tag* doc = getcurdoc();
  setcur3dstate(doc != nullptr ? doc->foldmodel : nullptr);
}

int docviewdepth() { return static_cast<int>(docviewstack.size()); }

void clearworkspace(zdoc_tag* doc, zview_tag* view) {
  if (doc == nullptr) return;
  iclearrefreshlists();
  gwork->changeddesigncount = 0;
  resetdoclayoutstate(doc);
  freeundolist(doc, &doc->undo.undolist);
  freeundolist(doc, &doc->undo.redolist);
  doc->undo.undocount = 0;
  doc->undo.redocount = 0;
  if (view != nullptr) {
    idelitemlist_impl(&view->itemlist);
    idelitemlist_impl(&view->labels);
  }
  if ((doc->loaded & 0xff) == 0) return;
  doc->loaded = 0;
  if (view != nullptr) {
    view->state0 = 0;
    view->display[2] = 0;
  }
  // The variable records are the language engine's; the value blocks are ours.
  freevarlist(doc, 0, &doc->varlist);
  freevarblocks(doc);
  doc->docvarcount = kDefaultDocVarCount;
  freeruletypes(doc);
  // What the view last plotted belongs to the cleared design.
  if (view != nullptr) releaseviewplot(view);
  if (gwork->execlevel == 0) outline("  Workspace clear.");
  --doc->usecount;
  setenv(&doc->workenv, getcurdoc(), nullptr);
  if (view != nullptr) setenv(&view->workenv, getcurdoc(), nullptr);
  doc->oneupswitch = 0;
  if (zview_tag* cur = getcurview()) cur->pickref = nullptr;
}

namespace {

constexpr const char* kBaseLayers = "0.1,0.2";

// Whether the document's working section holds item 10, the marker of a
// design with overlay layers.
bool hasoverlaymarker(zdoc_tag* doc) {
  zitemtree* node = nullptr;
  if (doc->workenv.node != nullptr) finditembynum(doc->workenv.node, 10, &node);
  return node != nullptr;
}

// ",n" for the overlay section of that level (its item number / 100).
void appendoverlaylevel(zdoc_tag* doc, int level, std::string* text) {
  if (const zitemtree* o = findoverlaysec(doc, level)) *text += "," + std::to_string(o->firstnum / 100);
}

// The layers of a design shown by default: the base layers and every
// overlay up to "ZNOL"; empty on any failure.
std::string getoverlaystate(zdoc_tag* doc) {
  // A missing or wrongly typed "ZNOL" leaves no code behind.
  float count = 0.0f;
  if (getrealvarbyname(doc, "ZNOL", &count) == 0 || !msgok()) {
    clearmsg();
    return std::string();
  }
  std::string text;
  if (hasoverlaymarker(doc)) {
    text = kBaseLayers;
    const int levels = static_cast<int>(std::lround(count));
    for (int level = 0; level <= levels && level <= kOverlaySlots; ++level) appendoverlaylevel(doc, level, &text);
  }
  return text;
}

}  // namespace

namespace {

// A bound of the layer block as the range texts write it: the item number
// in hundredths ("2" for 200, "1.05" for 105).
std::string hundredths(int value) {
  std::string text = std::to_string(value / 100);
  if (value % 100 != 0) {
    char digits[8];
    std::snprintf(digits, sizeof digits, ".%02d", value % 100);
    text += digits;
  }
  return text;
}

std::string rangestext(const std::vector<std::pair<int, int>>& ranges) {
  std::string text;
  for (const auto& [low, high] : ranges) {
    if (!text.empty()) text += ' ';
    if (low > 0) text += hundredths(low);
    if (high > low) {
      text += "..";
      if (high < 32767) text += hundredths(high);
    }
  }
  return text;
}

}  // namespace

std::string shownlayerstext(const zseldata* filter) {
  const zselblock* block = filter != nullptr ? findselblock(filter, SELK_ITEMS) : nullptr;
  if (block == nullptr) return "0..";
  std::vector<std::pair<int, int>> ranges;
  for (const zselblock* r = block; r != nullptr; r = r->nextrange)
    ranges.emplace_back(std::max<int>(0, r->u.i.rangefrom), r->u.i.rangeto);
  std::string text = rangestext(ranges);
  if (text.size() <= static_cast<size_t>(kRangeListSize)) return text;
  // Too long to be read back: the same numbers in fewer ranges.
  std::sort(ranges.begin(), ranges.end());
  std::vector<std::pair<int, int>> merged;
  for (const auto& r : ranges) {
    if (!merged.empty() && r.first <= merged.back().second + 1) merged.back().second = std::max(merged.back().second, r.second);
    else merged.push_back(r);
  }
  return rangestext(merged);
}

bool igetcurrstate_impl(zdoc_tag* doc, zview_tag* view, bool design) {
  if (doc == nullptr || view == nullptr) return false;
  std::string text;
  if (design) {
    if (hasoverlaymarker(doc)) {
      text = kBaseLayers;
      appendoverlaylevel(doc, 0, &text);
    }
  } else if (!varexists(doc, "STATE.OVSON$")) {
    text = getoverlaystate(doc);
  } else {
    char value[kVarTextSize];
    gettextvarbyname(doc, "STATE.OVSON$", value, kVarTextSize - 1);
    // The saved list parts its numbers by blanks, the range list by
    // commas: read as it stands, every layer after the first would stay
    // hidden in a design opened again.
    for (const char* c = value; *c != '\0'; ++c) {
      if (*c != ' ') text += *c;
      else if (!text.empty() && text.back() != ',') text += ',';
    }
    while (!text.empty() && text.back() == ',') text.pop_back();
    if (text.find(kBaseLayers) == std::string::npos) text = text.empty() ? kBaseLayers : kBaseLayers + ("," + text);
  }
  if (text.empty()) text = "0..290";
  zselblock* layers = nullptr;
  isetuprangesel_impl(8, text.c_str(), &layers);
  if (layers != nullptr) {
    // The state replaces the layers an earlier state chose.
    removeselblock(&view->viewfilter, 8);
    layers->nextblock = view->viewfilter.blocks;
    view->viewfilter.blocks = layers;
  }
  if (msgok() && varexists(doc, "STATE.CURX") && varexists(doc, "STATE.CURY")) {
    getrealvarbyname(doc, "STATE.CURX", &view->lastpoint.x);
    if (msgok()) getrealvarbyname(doc, "STATE.CURY", &view->lastpoint.y);
  }
  if (msgok() && varexists(doc, "STATE.PSTYL$")) {
    char name[kStyleNameSize];
    gettextvarbyname(doc, "STATE.PSTYL$", name, kStyleNameSize - 1);
    for (zplotstyle* style = gwork->plotstylelist; style != nullptr; style = style->next)
      if (std::strcmp(style->name, name) == 0) {
        view->viewoptions.plotstyle = style;
        break;
      }
  }
  // A design's locks are read by overlay number whichever layers it shows;
  // a layout's by its layer names and overlay numbers, as its state saves
  // them.
  if (msgok()) applyoverlaylock(doc, doc->docmode == 3 || doc->docmode == 6 ? 1 : 0);
  if (msgok()) return true;
  clearmsg();
  return false;
}

int getgraindir(zdoc_tag* doc) {
  const int grain = getgrain(doc);
  return gwork->grainreversed == 1 ? 3 - grain : grain;
}

zdoc_tag* inewtemporarydesign_impl() {
  // Freed by iclosetemporarydesign_impl with the C allocator.
  auto* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  if (doc == nullptr) return nullptr;
  initdoc(doc);
  std::snprintf(doc->docfilename, sizeof doc->docfilename, "%s", "TEMPDESIGN.QRD");
  doc->usecount = 1;
  doc->loaded = 1;
  zitem* root = newsectionitem();
  doc->rootsection = makeitemnode(doc, &root);
  initenviron(doc, doc->rootsection, &doc->workenv);
  zitemtree* s = newtreenode();
  addsectionnode(s, "S", 100, doc->rootsection);
  addsectionnode(newtreenode(), "D", 100, s);
  addsectionnode(newtreenode(), "U", 200, s);
  setrealvarbyname(doc, "SIDE", -1.0f);
  return doc;
}

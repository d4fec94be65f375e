/*
 * Writes a document's drawing to a DXF file (kind 0) or an EPSF file (other kinds).
 * writevectoroutput opens the file, builds the header tables, then pulls items from a search and
 * passes them one at a time to takeitem, which routes them by type and nesting depth. A zvecrun
 * carries the state between items: section depths, the open rule-type layer, the current dash and
 * the search. Rules in the special range pass through expandspecialrule, which can hold lines
 * back, so the pending ones are flushed before a section ends and before the search is closed. The
 * handlers below takeitem take over the item they are given, except writedxfitem, whose callers
 * delete it afterwards.
 */
#include "core/exchange/vectoroutput.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/cmds/exchange.h"
#include "core/exchange/dxfout.h"
#include "core/exchange/dxfwrite.h"
#include "core/geom/bezierexpand.h"
#include "core/geom/transform.h"
#include "core/graphics/imagefiles.h"
#include "core/lang/cmdtransform.h"
#include "core/lang/keygetters.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/recordcopy.h"
#include "core/lang/runsets.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/search.h"
#include "core/model/selfilter.h"
#include "core/model/work.h"
#include "core/style/dimdraw.h"
#include "core/style/plotconvert.h"
#include "core/style/specialrules.h"
#include "korvid/channels.h"
#include "korvid/settings.h"
#include "plot/vecout.h"
#include "plot/epswriter.h"

namespace {

// Outside files of the output are small; a damaged one is read only this far.
constexpr uint32_t kMaxDefaultsFile = 4u * 1024 * 1024;

// The name is tried as a file first; only if that cannot be read is the setting of the same name
// used as a path. On failure text is left untouched.
bool readoutsidefile(const char* name, std::string* text) {
  std::string file = name;
  const char* value = getenvsetting(name);
  std::vector<uint8_t> bytes;
  if (!readwholefile(file.c_str(), &bytes, kMaxDefaultsFile)) {
    if (value == nullptr || value[0] == '\0' || !readwholefile(value, &bytes, kMaxDefaultsFile)) return false;
  }
  text->assign(bytes.begin(), bytes.end());
  return true;
}

// A number word of an outside file: its leading integer, clamped; none gives
// the fallback.
int wordnumber(const std::string& w, int fallback) {
  const char* s = w.c_str();
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  if (end == s) return fallback;
  // The result is kept within 16 bits. A number too large for strtol comes back as its limit and
  // is clamped here too, so "99999" gives 32767, while "12ab" gives 12.
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<int>(v);
}

// The words of one line, split at blanks and tabs.
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t s = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    // A word longer than 1023 characters is cut there and its rest is dropped, not made into a
    // second word.
    if (i > s) out.emplace_back(line, s, std::min<size_t>(i - s, 1023));
  }
  return out;
}

std::vector<std::string> lines(const char* text, size_t length) {
  std::vector<std::string> out;
  size_t s = 0;
  for (size_t i = 0; i <= length; ++i) {
    // The loop runs one step past the text so that a last line without a newline is still taken.
    // Empty lines inside the text are kept, because the parsers below go by line position; nothing
    // is added after a final newline.
    if (i == length || text[i] == '\n') {
      size_t e = i;
      if (e > s && text[e - 1] == '\r') --e;
      if (i < length || e > s) out.emplace_back(text + s, e - s);
      s = i + 1;
    }
  }
  return out;
}


// Adds a new colour at the end of the list, so list order is the order of the calls. The name is
// padded with blanks and has no terminator when it fills the field. The caller owns the list and
// releases it with freeepscolours.
zepscolour* appendcolour(zepscolour** list, const char* name, float c, float m, float y, float k) {
  zepscolour* n = new zepscolour{};
  std::memset(n->name, ' ', sizeof n->name);
  const size_t len = std::min<size_t>(std::strlen(name), sizeof n->name);
  std::memcpy(n->name, name, len);
  n->cyan = c;
  n->magenta = m;
  n->yellow = y;
  n->black = k;
  n->next = nullptr;
  zepscolour** tail = list;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = n;
  return n;
}

int countcolours(const zepscolour* c) {
  int n = 0;
  for (; c != nullptr; c = c->next) ++n;
  return n;
}

// The colours of the document's rule types, "TYPES.C1." onwards.
void ruletypecolours(zdoc_tag* doc, zepscolour** list) {
  for (int c = 1; c < 1000 && msgok(); ++c) {
    char record[32];
    std::snprintf(record, sizeof record, "TYPES.C%d.", c);
    zvarnode* chain = getrecvarbyname(doc, record);
    // A record that fails to read ends the list just as a missing one does, and its message is
    // cleared so that the output goes on. The records must therefore be numbered without gaps: if
    // C3 is missing, C4 is not looked at.
    if (!msgok()) {
      clearmsg();
      break;
    }
    if (chain == nullptr) break;
    float v[4] = {};
    const char* members[4] = {"CYAN", "MAGNTA", "YELLOW", "BLACK"};
    for (int i = 0; i < 4; ++i) {
      getrecrealfield(doc, chain, members[i], &v[i]);
      // A member that is missing, unreadable or not finite counts as 0, and the message is cleared
      // so that the next member starts clean.
      if (!msgok() || !std::isfinite(v[i])) v[i] = 0.0f;
      clearmsg();
    }
    char name[kVarTextSize + 1] = {};
    int length = 0;
    getrectextfield(doc, chain, "NAME$", name, &length, kVarTextSize);
    if (!msgok()) name[0] = '\0';
    clearmsg();
    name[std::min(std::max(length, 0), 19)] = '\0';
    appendcolour(list, name, v[0], v[1], v[2], v[3]);
  }
}

// The state of one output run.
struct zvecrun {
  zdoc_tag* doc = nullptr;
  zview_tag* view = nullptr;
  bool dxf = true;
  bool dimensions = false;
  zdxfmaprec* map = nullptr;
  // Also serves the special-rule expansion, so it has to stay open until the last flush.
  zsearch* search = nullptr;
  // EPSF rule-type layers.
  bool layeropen = false;
  // Only meaningful while layeropen is set.
  int layertype = -1;
  // Set while a layer section has been sent whose end marker is still owed. It can outlast
  // layeropen, which only says that more lines may join the layer.
  bool layerbegun = false;
  // Added to a rule type to give its layer's section code. With three document colours it becomes
  // 1004, so rule type 2 is written as 1006.
  int base = 1001;
  int tablecount = 17;
  int dash = 0;
  // Traversal.
  int depth = 0;
  int skipdepth = 0;        // a section with an empty extent and what lies below
  // Depth of the outermost colour section, 0 outside one. colourclass follows the coloured
  // sections nested in it.
  int colourdepth = 0;
  int colourclass = 0;
  // Depth of a class 0 section inside a colour section whose start was dropped, so that its end
  // marker is dropped as well.
  int flatdepth = 0;
  std::vector<int> dropends;  // depths whose end markers are dropped
  char message[6] = {' ', ' ', ' ', ' ', ' ', ' '};
  // EPSF: the output number of each document font (0 not listed), and the
  // one that stands in for a font the document lacks.
  int16_t fontnumbers[kOutputFontSlots] = {};
  int16_t standin = 0;
};

// The last step for items going to the EPSF writer. Callers neither use nor delete an item after
// handing it over.
void epsitem(zvecrun* run, zitem* item) {
  if (item->type == ITEM_TEXT) {
    // The header declares the fonts by their output numbers.
    ztextitem* t = astext(item);
    const int f = t->typecode;
    const int16_t n = f >= 0 && f < kOutputFontSlots ? run->fontnumbers[f] : 0;
    t->filenum = n > 0 ? n : run->standin;
  }
  epsoutitem(item, run->message);
}

// Maps a rule type to a dash pattern number. Types 0, 2, 6 and 10 give 2, type 3 gives 4 and the
// others up to 10 give 3, apart from the undashed type 1. Of 31 to 38, types 31 and 35 give 2 and
// the rest 3. The remaining types are undashed.
int dashoftype(int t) {
  if (t == 1) return 0;
  if (t == 0 || (t <= 10 && t % 4 == 2)) return 2;
  if (t == 3) return 4;
  if (t <= 10) return 3;
  if (t <= 30) return 0;
  if (t <= 38) return t % 4 == 3 ? 2 : 3;
  return 0;
}

// Starts a section that gathers lines of one rule type. Types beyond the table share the single
// code after its last entry: with base 1001 and 17 entries, types 18 and 40 both become 1019.
void opentypelayer(zvecrun* run, int t) {
  zsectionitem* s = assection(newsectionitem());
  std::memcpy(s->name, "#TYPE     ", 10);
  s->typecode = static_cast<int16_t>(run->base + (t <= run->tablecount ? t : run->tablecount + 1));
  s->include = 0;
  s->u.sub.strokecode = 1;
  s->u.sub.strokewidth = 0.35277778f;
  epsitem(run, s);
  const int dash = dashoftype(t);
  // The dash outlives the layer, so it is sent only when it differs from the last one sent.
  if (dash != run->dash) {
    epsdash(dash);
    run->dash = dash;
  }
  run->layeropen = true;
  run->layertype = t;
  run->layerbegun = true;
}

void writeline(zvecrun* run, zitem* item);

// Items that came out of the special-rule expansion go on as plain items.
void writeexpanded(zvecrun* run, zitem* list) {
  while (list != nullptr) {
    zitem* next = list->next;
    // Unlinked first, because writeline deletes the item or gives it away and its next pointer
    // cannot be read afterwards.
    list->next = nullptr;
    writeline(run, list);
    list = next;
  }
}

// Calls the expansion with an empty list and writes whatever it still returns. It needs the
// search, so it does nothing once that is gone.
void flushexpansion(zvecrun* run) {
  if (run->search == nullptr) return;
  zitem* list = nullptr;
  bool changed = false;
  zitem* last = nullptr;
  zitem* out = expandspecialrule(run->doc, run->search, kExpandFull, false, &list, &changed, false, nullptr, &last);
  writeexpanded(run, out);
}

void endmarker(zvecrun* run) {
  zitem* e = nullptr;
  allocitem(&e, ITEM_SECEND);
  epsitem(run, e);
}

void closetypelayer(zvecrun* run) {
  if (!run->layeropen) return;
  run->layeropen = false;
  flushexpansion(run);
  // Cleared a second time because the flushed lines go through writeline, which may have opened a
  // layer again.
  run->layeropen = false;
}

// The flush comes before the end marker, so that lines held back by the expansion still land
// inside a layer.
void endlayer(zvecrun* run) {
  closetypelayer(run);
  if (run->layerbegun) {
    run->layerbegun = false;
    endmarker(run);
  }
}

// Texts, dimensions, arrows and Beziers as the plain items a DXF file holds.
void writedxfitem(zvecrun* run, zitem* item) {
  const int type = item->type;
  if (type == ITEM_SECEND || type == ITEM_SECTION || type == ITEM_CONLINE || type == ITEM_MASK) return;
  bool direct = type == ITEM_LINE;
  if (type == ITEM_TEXT) {
    const ztextitem* t = astext(item);
    // A text goes out directly only if it is one line high. With size 4 the unit is 6: height 6
    // gives 1.3, cut to 1, and is direct; height 12 gives 2.3, cut to 2, and is converted below.
    // The finite check comes first because converting an infinite or NaN value to int is
    // undefined.
    const float unit = 1.5f * t->cell.size;
    direct = unit > 0.0f && std::isfinite(t->cell.height) &&
             static_cast<int>(t->cell.height / unit + 0.3f) <= 1;
  } else if (type >= ITEM_DIM1 && type <= ITEM_DIM4) {
    direct = run->dimensions;
  }
  if (direct) {
    dxfoutitem(run->map, item, run->doc);
    return;
  }
  zitem* list = nullptr;
  if (type == ITEM_BEZIER) {
    list = icopyitem_impl(item);
    expandbeziers(run->doc, &list);
  } else if (type == ITEM_TEXT) {
    // Drawn with the DXF forms of its symbols in place, a text's pieces are
    // its lines: a symbol does not cut a line into the runs the core draws
    // it in.
    zitem* copy = icopyitem_impl(item);
    if (copy == nullptr) return;
    ztextitem* ct = astext(copy);
    // The calculated text is used when there is one, otherwise the text as entered.
    const zlongstring* from = ct->calctext != nullptr && longstrlen(ct->calctext) > 0 ? ct->calctext : ct->text;
    const int n = longstrlen(from);
    std::string text(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) copylongtext(from, text.data(), n + 1);
    text.resize(std::strlen(text.c_str()));
    const std::string written = dxfwrittentext(text.c_str());
    // Both texts of the copy are freed and only one is set again, so the conversion sees just the
    // rewritten form. The caller's item is not changed.
    freelongstr(&ct->calctext);
    freelongstr(&ct->text);
    makelongstr(written.data(), static_cast<int>(written.size()), &ct->text);
    igetplottextitem_impl(run->doc, run->view, copy, &list);
    ideleteitem_impl(&copy);
    for (zitem* p = list; p != nullptr; p = p->next)
      if (p->type != ITEM_SECEND) ashdr(p)->typecode = 20;
  } else if (type == ITEM_ARROW || (type >= ITEM_DIM1 && type <= ITEM_DIM4)) {
    igetplottextitem_impl(run->doc, run->view, item, &list);
    for (zitem* p = list; p != nullptr; p = p->next)
      if (p->type != ITEM_SECEND) ashdr(p)->typecode = 20;
  }
  for (zitem* p = list; p != nullptr && msgok(); p = p->next) {
    // This is the same limit as the one-line test above: for size 4 both change over at a height
    // of 10.2.
    if (p->type == ITEM_TEXT && astext(p)->cell.height > 1.5f * astext(p)->cell.size * 1.7f) {
      // A text of several lines the plot conversion kept whole.
      astext(p)->cell.height = astext(p)->cell.size;
    }
    if (p->type == ITEM_LINE || p->type == ITEM_TEXT) dxfoutitem(run->map, p, run->doc);
  }
  idelitemlist_impl(&list);
}

bool tooshort(const zitem* item) {
  if (item->type != ITEM_LINE) return false;
  const float l = asline(item)->geom.length;
  // Written as a negated comparison so that a length that is not a number also counts as too
  // short.
  return !(l >= 0.005f);
}

// A line, arc or Bezier outside a colour section (or out of the expansion).
void writeline(zvecrun* run, zitem* item) {
  if (item->type != ITEM_LINE && item->type != ITEM_BEZIER) {
    if (run->dxf) {
      writedxfitem(run, item);
      ideleteitem_impl(&item);
    } else {
      epsitem(run, item);
    }
    return;
  }
  // Generated stroke lines and lines too short to see are no part of the
  // drawing handed on, in either format.
  const int code = ashdr(item)->typecode;
  if (code == 99 || tooshort(item)) {
    ideleteitem_impl(&item);
    return;
  }
  if (run->dxf) {
    writedxfitem(run, item);
    ideleteitem_impl(&item);
    return;
  }
  if (!run->layeropen || run->layertype != code) {
    // The end marker is sent directly and not through endlayer, whose flush would start another
    // expansion while the results of one may still be being written.
    if (run->layeropen) {
      run->layeropen = false;
      run->layerbegun = false;
      endmarker(run);
    }
    opentypelayer(run, code);
  }
  epsitem(run, item);
}

// Sends a line with code 41 to 79 through the expansion, which may return other items, or none
// yet. The item belongs to the expansion from then on and must not be used again.
void offerline(zvecrun* run, zitem* item) {
  const int code = ashdr(item)->typecode;
  if (run->search != nullptr && code >= 41 && code <= 79) {
    zitem* list = item;
    bool changed = false;
    zitem* last = nullptr;
    zitem* out = expandspecialrule(run->doc, run->search, kExpandFull, false, &list, &changed, false, nullptr, &last);
    writeexpanded(run, out);
    return;
  }
  writeline(run, item);
}

// Sends the colour of a section class to the EPSF writer: class 1003 reads TYPES.C3. If any of the
// four parts or the name is missing or unreadable, nothing is sent and the current colour stays.
void setcolourfromtypes(zdoc_tag* doc, int c) {
  c %= 1000;
  float v[4] = {};
  const char* members[4] = {"CYAN", "MAGNTA", "YELLOW", "BLACK"};
  char name[64];
  for (int i = 0; i < 4; ++i) {
    std::snprintf(name, sizeof name, "TYPES.C%d.%s", c, members[i]);
    if (!varexists(doc, name)) return;
    getrealvarbyname(doc, name, &v[i]);
    if (!msgok()) {
      clearmsg();
      return;
    }
  }
  std::snprintf(name, sizeof name, "TYPES.C%d.NAME$", c);
  char text[kVarTextSize + 1] = {};
  if (!varexists(doc, name) || gettextvarbyname(doc, name, text, kVarTextSize) != 1) return;
  zepscolour colour{};
  std::memset(colour.name, ' ', sizeof colour.name);
  std::memcpy(colour.name, text, std::min<size_t>(std::strlen(text), 19));
  colour.cyan = v[0];
  colour.magenta = v[1];
  colour.yellow = v[2];
  colour.black = v[3];
  colour.next = nullptr;
  epssetcolour(&colour);
}

void sectionitem(zvecrun* run, zitem* item, int d) {
  zsectionitem* s = assection(item);
  if (!run->dxf) {
    // The rule-type layer must be closed before the new section starts, or the sections would not
    // nest properly.
    endlayer(run);
  }
  if (isextentempty(&s->extent)) {
    // From here takeitem drops everything up to the end marker of this same depth.
    run->skipdepth = d;
    ideleteitem_impl(&item);
    return;
  }
  // An included section is treated as a plain class 1000 section without a stroke, whatever its
  // own class was.
  if (s->include != 0) {
    s->include = 0;
    s->typecode = 1000;
    s->u.sub.strokecode = 0;
    s->u.sub.strokewidth = 0.0f;
  }
  if (s->typecode > 1999) {
    s->typecode = 0;
    s->u.sub.strokecode = 0;
  }
  const int klass = s->typecode;
  if (run->colourdepth == 0) {
    // In DXF a top-level section always sets the layer and so never starts a colour section, even
    // if its class is a colour. Deeper sections can.
    if (d == 1 && run->dxf) {
      dxfsetlayer(dxflayername(run->doc, s->name).c_str());
    } else if ((klass >= 1001 && klass <= 1999) || (klass == 1000 && s->u.sub.strokecode > 0)) {
      run->colourdepth = d;
      run->colourclass = klass;
      // Lines in a colour section are written without a layer of their own, so a dash left from
      // the last layer would otherwise carry over to them.
      if (!run->dxf && run->dash != 0) {
        epsdash(0);
        run->dash = 0;
      }
    }
  } else {
    if (klass > 1000) run->colourclass = klass;
    // Only the outermost class 0 section is noted here. One nested in it goes on to the end of the
    // function, where its depth is pushed on dropends.
    if (klass == 0 && run->flatdepth == 0) {
      run->flatdepth = d;
      ideleteitem_impl(&item);
      return;
    }
  }
  if (run->dxf) {
    ideleteitem_impl(&item);
    return;
  }
  if (klass >= 1000 && klass <= 1999) {
    s->typecode = 1000;
    // A class 1000 section inside a coloured one takes over that colour: within class 1003 it is
    // sent with the colour of TYPES.C3.
    const int colour = klass == 1000 && run->colourclass > 1000 ? run->colourclass : klass;
    epsitem(run, item);
    setcolourfromtypes(run->doc, colour);
  } else if (run->colourdepth == 0) {
    s->typecode = 0;
    s->u.sub.strokecode = 0;
    epsitem(run, item);
  } else {
    // The start is not written, so the matching end marker has to be dropped too. Sections nest,
    // so the last depth pushed is the first to be met again.
    run->dropends.push_back(d);
    ideleteitem_impl(&item);
  }
}

// Here d is the depth the section was opened with, which lets it be compared with the depths noted
// by sectionitem. Flushing comes first, while the state of the ending section still holds.
void enditem(zvecrun* run, zitem* item, int d) {
  flushexpansion(run);
  if (!run->dxf) endlayer(run);
  bool drop = run->dxf;
  // A marker at depth 0 or below has no open section and is dropped.
  if (d <= 0 || (run->flatdepth > 0 && d <= run->flatdepth)) {
    if (run->flatdepth > 0 && d <= run->flatdepth) run->flatdepth = 0;
    drop = true;
  }
  if (run->colourdepth > 0 && d <= run->colourdepth) {
    run->colourdepth = 0;
    run->colourclass = 0;
  }
  if (!run->dropends.empty() && run->dropends.back() == d) {
    run->dropends.pop_back();
    drop = true;
  }
  if (drop) ideleteitem_impl(&item);
  else epsitem(run, item);
}

void takeitem(zvecrun* run, zitem* item) {
  if (item->type == ITEM_SECTION) {
    // Depth is counted for skipped sections too; otherwise the end of a skipped inner section
    // would be taken for the end of the outer one.
    const int d = ++run->depth;
    if (run->skipdepth > 0) {
      ideleteitem_impl(&item);
      return;
    }
    sectionitem(run, item, d);
    return;
  }
  if (item->type == ITEM_SECEND) {
    const int d = run->depth--;
    if (run->skipdepth > 0) {
      if (d <= run->skipdepth) run->skipdepth = 0;
      ideleteitem_impl(&item);
      return;
    }
    enditem(run, item, d);
    return;
  }
  if (run->skipdepth > 0) {
    ideleteitem_impl(&item);
    return;
  }
  if (item->type == ITEM_LINE || item->type == ITEM_BEZIER) {
    // Lines in a colour section all get code 14 and bypass the expansion, the layers and the test
    // for short lines.
    if (run->colourdepth > 0) {
      ashdr(item)->typecode = 14;
      if (run->dxf) {
        writedxfitem(run, item);
        ideleteitem_impl(&item);
      } else {
        epsitem(run, item);
      }
      return;
    }
    offerline(run, item);
    return;
  }
  if (run->dxf) {
    writedxfitem(run, item);
    ideleteitem_impl(&item);
    return;
  }
  // Text and other drawn items stand outside the rule-type layers, so pending lines are flushed
  // and the layer is ended before they are written.
  closetypelayer(run);
  if (run->layerbegun) {
    run->layerbegun = false;
    endmarker(run);
  }
  // Texts (a plot text per line, the text sequences resolved), dimensions
  // and arrows go out as what they are drawn with.
  zitem* list = nullptr;
  if (item->type == ITEM_TEXT || item->type == ITEM_ARROW || (item->type >= ITEM_DIM1 && item->type <= ITEM_DIM4))
    igetplottextitem_impl(run->doc, run->view, item, &list);
  // Types that are not converted above leave the list empty, so they end here without any output.
  ideleteitem_impl(&item);
  while (list != nullptr) {
    zitem* next = list->next;
    list->next = nullptr;
    if (list->type == ITEM_LINE || list->type == ITEM_TEXT || list->type == ITEM_BEZIER) epsitem(run, list);
    else ideleteitem_impl(&list);
    list = next;
  }
}

// The tables of the DXF header: a layer per top-level section, a dimension
// style per distinct rule type and text height.
void collectdxftables(zdoc_tag* doc, const zenviron* env, std::vector<std::string>* layers,
                      std::vector<zitem*>* styles) {
  zseldata filter;
  iinitseldata_impl(&filter);
  isetallselect_impl(&filter);
  zsearch* search = nullptr;
  ztransform_tag t = identitytrans;
  // Runs with the identity transform, so the text sizes compared below are those of the document,
  // not of the stretched output.
  startsearch(env, &filter, nullptr, 0, &t, nullptr, 0, &search);
  int depth = 0;
  while (msgok() && search != nullptr) {
    zitem* item = nullptr;
    nextsearchitem(&search, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_SECTION) {
      if (++depth == 1) layers->push_back(dxflayername(doc, assection(item)->name));
    } else if (item->type == ITEM_SECEND) {
      --depth;
    } else if (item->type >= ITEM_DIM1 && item->type <= ITEM_DIM4) {
      const zdimitem* d = asdim(item);
      bool known = false;
      for (const zitem* s : *styles) {
        const zdimitem* e = asdim(const_cast<zitem*>(s));
        // Sizes closer than 0.005 share a style: 3.500 and 3.503 are one, 3.50 and 3.51 are two.
        known = known || (e->typecode == d->typecode && std::fabs(e->cell.size - d->cell.size) < 0.005f);
      }
      if (!known) {
        styles->push_back(item);
        // The continue skips the delete below. The item now belongs to the styles list, and the
        // caller has to delete it.
        continue;
      }
    }
    ideleteitem_impl(&item);
  }
  if (search != nullptr) endsearch(&search);
  idelseldata_impl(&filter);
}

}  // namespace

// Reads records of two lines: an input code and layer, then a colour, line type and output layer.
// "3 MY_LAYER" followed by "5 DASHED OUT" maps code 3 on layer "MY LAYER" to colour 5. A star for
// a number becomes -1, as does a word that is not a number. File order is kept, and the caller
// owns the list.
zdxfmaprec* parsedxfoutdefaults(const char* text, size_t length) {
  const std::vector<std::string> all = lines(text, length);
  zdxfmaprec* first = nullptr;
  zdxfmaprec** tail = &first;
  for (size_t i = 0; i < all.size(); i += 2) {
    zdxfmaprec* r = new zdxfmaprec;
    *tail = r;
    tail = &r->next;
    const std::vector<std::string> a = words(all[i]);
    if (a.size() < 2) {
      if (!a.empty()) r->incode = a[0] == "*" ? -1 : wordnumber(a[0], -1);
      // A short line ends the reading, but its record is already linked and stays in the list with
      // the defaults of its unset members.
      break;
    }
    r->incode = a[0] == "*" ? -1 : wordnumber(a[0], -1);
    r->inlayer = a[1];
    if (r->inlayer != "*")
      for (char& c : r->inlayer)
        if (c == '_') c = ' ';
    if (i + 1 >= all.size()) break;
    const std::vector<std::string> b = words(all[i + 1]);
    if (!b.empty()) r->colour = b[0] == "*" ? -1 : wordnumber(b[0], -1);
    if (b.size() > 1) r->linetype = b[1];
    if (b.size() > 2) r->outlayer = b[2];
    if (b.size() < 3) break;
  }
  return first;
}

zdxfmaprec* readdxfoutdefaults(const char* filename) {
  std::string text;
  if (filename == nullptr || filename[0] == '\0' || !readoutsidefile(filename, &text)) return nullptr;
  return parsedxfoutdefaults(text.data(), text.size());
}

// Adds a black colour for each style line, starting at the third line and taking at most 17. The
// name is what follows the first word: " 2 Thick rule" gives "*Thick rule". A line with T as its
// second character is the last one read, and is counted.
void parsetablestyles(const char* text, size_t length, zepscolour** colours, int* count) {
  *count = 17;
  const std::vector<std::string> all = lines(text, length);
  for (size_t i = 2; i < all.size() && i <= 18; ++i) {
    const std::string& l = all[i];
    *count = static_cast<int>(i) - 1;
    size_t p = 1;
    while (p < l.size() && (l[p] == ' ' || l[p] == '\t')) ++p;
    while (p < l.size() && l[p] != ' ' && l[p] != '\t') ++p;
    while (p < l.size() && (l[p] == ' ' || l[p] == '\t')) ++p;
    const std::string name = p < l.size() ? l.substr(p) : std::string();
    // Colours added before the long name stay in the list, so the caller still has to free it.
    if (name.size() > 19) {
      setmsg("UIVLNG");
      return;
    }
    appendcolour(colours, ("*" + name).c_str(), 0.0f, 0.0f, 0.0f, 100.0f);
    if (l.size() > 1 && l[1] == 'T') break;
  }
}

void freeepscolours(zepscolour** colours) {
  while (*colours != nullptr) {
    zepscolour* next = (*colours)->next;
    delete *colours;
    *colours = next;
  }
}

// Gives the DXF layer of a section name, which must have ten readable bytes, padded with blanks or
// nulls. The header table and the drawing both use it, so their layer names agree.
std::string dxflayername(zdoc_tag* doc, const char* name) {
  int length = 10;
  while (length > 0 && (name[length - 1] == ' ' || name[length - 1] == '\0')) --length;
  const std::string n(name, static_cast<size_t>(length));
  if (n.size() >= 2 && n[0] == 'S' && n[1] == ' ') return "0";
  // A section without a name has no layer of its own either.
  if (n == "S" || n.empty()) return "0";
  // A short name starting with O may have a title: "O12" looks up "O12N$", and a title
  // "Front/left" gives the layer "Front_left". The msgok test matters because the clearmsg below
  // would otherwise wipe out an earlier error.
  if (!n.empty() && n[0] == 'O' && n.size() <= 4 && doc != nullptr && msgok()) {
    const std::string var = n + "N$";
    char text[kVarTextSize + 1] = {};
    const bool found = varexists(doc, var.c_str()) && gettextvarbyname(doc, var.c_str(), text, kVarTextSize) == 1;
    // A missing or unreadable title leaves the section's own name.
    clearmsg();
    if (found && text[0] != '\0') {
      std::string s = text;
      for (char& c : s)
        if (c == '/') c = '_';
      return s;
    }
  }
  return n;
}

void writevectoroutput(zdoc_tag* doc, zview_tag* view, int kind, int flag, const char* filename) {
  if (doc == nullptr || doc->rootsection == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  zvecrun run;
  run.doc = doc;
  run.view = view;
  run.dxf = kind == 0;
  // The key has to be read before it is taken out of the set, and it is taken out before
  // initselfilter runs.
  run.dimensions = haskey(KEY_DIMENSION);
  removefromset(gwork->parsedcmd.keyset, KEY_DIMENSION);
  char tune[kChannelNameSize] = {0};
  if (haskey(KEY_TUNE)) getkeypath(KEY_TUNE, tune);
  if (!msgok()) return;
  initselfilter(doc, 0);
  if (!msgok()) return;
  freedimlines(doc);
  ztransform_tag transform = identitytrans;
  zcoord_tag from{}, pivot{}, move{}, position{};
  buildcmdtransform(&from, &transform, &pivot, &move, &position);
  // Only a stretched output is placed by its position: the from-point
  // lands where POSition says.
  if (msgok() && haskey(KEY_STRETCH) && haskey(KEY_POSITION)) {
    zcoord_tag landed{};
    // If the from-point lands at (20, 20) and the position is (50, 40), the whole output shifts by
    // (30, 20).
    transpoint(from.x, from.y, &transform, &landed);
    transform.tx += position.x - landed.x;
    transform.ty += position.y - landed.y;
  }
  zenviron env{};
  initenviron(doc, doc->rootsection, &env);

  std::vector<zitem*> styles;
  zepscolour* colours = nullptr;
  zfontentry* fontlist = nullptr;
  std::vector<std::string> fontnames;
  std::vector<zepsfont> epsfonts;
  char message[6];
  // Six blanks mean no error. The code below tests the first character to decide whether the file
  // was opened.
  std::memset(message, ' ', 6);
  if (msgok() && run.dxf) {
    std::vector<std::string> layers;
    collectdxftables(doc, &env, &layers, &styles);
    if (!run.dimensions) {
      for (zitem* s : styles) ideleteitem_impl(&s);
      // Cleared as well as deleted, since the cleanup at the end deletes whatever is still in the
      // list.
      styles.clear();
    }
    dxfoutopen(filename, message);
    if (message[0] == ' ') {
      const float scale = haskey(KEY_INCH) ? 25.4f : 1.0f;
      std::vector<const zitem*> dims(styles.begin(), styles.end());
      dxfoutheader(layers, dims, &scale);
      // Without a TUNE name the default one is used. If no such file can be read the map stays
      // null.
      run.map = readdxfoutdefaults(tune[0] != '\0' ? tune : "DXFOUTDEF");
    }
  } else if (msgok()) {
    epsoutopen(filename, flag, message);
    if (message[0] == ' ') {
      // The fonts the design's texts and dimensions use; a font the
      // document lacks is written in the Courier that leads the list.
      collectfonts(doc, &env, 1, 0, false, &fontlist, run.fontnumbers);
      // A failure to collect fonts is not allowed to stop the output.
      clearmsg();
      for (const zfontentry* e = fontlist; e != nullptr; e = e->next) {
        const int n = longstrlen(e->name);
        std::string name(static_cast<size_t>(n > 0 ? n : 0), '\0');
        if (n > 0) copylongtext(e->name, name.data(), n);
        name.resize(std::strlen(name.c_str()));
        // An unnamed font keeps its place as a blank name, so the later fonts do not move up in
        // the list.
        fontnames.push_back(name.empty() ? std::string(" ") : name);
      }
      // The vector gets its full size before pointers into it are taken, and fontnames no longer
      // grows; either one growing later would leave dangling pointers.
      epsfonts.resize(fontnames.size());
      for (size_t i = 0; i < fontnames.size(); ++i) {
        epsfonts[i].name = fontnames[i].c_str();
        epsfonts[i].next = i + 1 < fontnames.size() ? &epsfonts[i + 1] : nullptr;
      }
      if (fontlist != nullptr && std::strncmp(fontnames[0].c_str(), "Courier", 7) == 0) run.standin = 41;
      ruletypecolours(doc, &colours);
      std::string text;
      if (readoutsidefile("TBLSTYDF", &text)) {
        // Counted before the table styles are added, so that only the document's own colours move
        // the base. Four of them give 1005.
        run.base = 1001 + countcolours(colours);
        parsetablestyles(text.data(), text.size(), &colours, &run.tablecount);
      } else {
        run.base = 1001 + countcolours(colours);
      }
    }
  }
  if (msgok() && message[0] == ' ' && !run.dxf) {
    // A copy, so that replacing an empty extent by zeros does not change the document.
    zsize_tag extent = doc->rootsection->extent;
    if (isextentempty(&extent)) extent = {0, 0, 0, 0};
    zsize_tag placed;
    itransextent_impl(&transform, &extent, &placed);
    epsoutheader(epsfonts.empty() ? nullptr : epsfonts.data(), colours, doc->docfilename, &placed,
                 kind == 3 ? 3 : 8, nullptr);
  }
  if (msgok() && message[0] == ' ') {
    // The command's free text is the file name, not an item reference.
    startsearch(&env, &commandfilter, nullptr, 0, &transform, nullptr, 0, &run.search);
    if (run.search != nullptr) run.search->pending = 2;
    while (msgok() && run.search != nullptr && !run.search->done) {
      zitem* item = nullptr;
      nextsearchitem(&run.search, &item);
      if (item == nullptr) break;
      takeitem(&run, item);
      if (!outputwritable()) break;
    }
    // Must come before endsearch, as the expansion works on the open search. After an error the
    // held-back lines are not written.
    if (msgok()) flushexpansion(&run);
    if (!run.dxf) endlayer(&run);
  }
  if (run.search != nullptr) endsearch(&run.search);
  char result[6];
  std::memset(result, ' ', 6);
  if (run.dxf) {
    // Closed only if the open succeeded, while the map is freed in either case.
    if (message[0] == ' ') dxfoutclose(&run.map, result);
    freedxfmap(&run.map);
  } else if (message[0] == ' ') {
    epsouttrailer(false, result);
  }
  for (zitem* s : styles) ideleteitem_impl(&s);
  freeepscolours(&colours);
  freefontlist(&fontlist);
  // The command filter is shared, so it is set back to selecting everything and this command's
  // choice does not reach the next one.
  idelseldata_impl(&commandfilter);
  iinitseldata_impl(&commandfilter);
  isetallselect_impl(&commandfilter);
  // The first error wins: a message already set is kept, then comes a failure to open, then one on
  // closing.
  if (msgok() && message[0] != ' ') setmsg(std::string(message, 6).c_str());
  else if (msgok() && result[0] != ' ') setmsg(std::string(result, 6).c_str());
}

void deviceoutput(zdoc_tag* doc, zview_tag* view, int mode, int filecode, const char* comment) {
  (void)filecode;
  (void)comment;
  char target[kChannelNameSize] = {0};
  // A file name given as free text is used first, otherwise the document's own. With no document
  // the name stays empty and writevectoroutput reports the error.
  if (keyslot(kFreeValuesKey).textcount > 0) getkeypath(kFreeValuesKey, target);
  if (!msgok()) return;
  if (target[0] == '\0' && doc != nullptr) std::snprintf(target, sizeof target, "%s", doc->docfilename);
  writevectoroutput(doc, view, mode, 0, target);
}

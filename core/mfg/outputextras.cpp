// Named sections that the die and strip output adds to its tree: dimensions
// as "DIM%d" sections, the bar identification "BARID" with the number texts
// of the blanking grid's pieces, the crease-end annotation "CCANN" and the
// rubber fills and outlines.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/laserpaths.h"
#include "core/mfg/loops.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/creaseendmarks.h"
#include "core/mfg/rubbertrees.h"
#include "core/mfg/tempoutput.h"
#include "core/mfg/textoutput.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/style/fonts.h"
#include "core/style/strokeoutlines.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/textitems.h"
#include "core/style/typetables.h"
#include "korvid/context.h"

using namespace laserpath;

namespace {

// Collects copies of the lines and curves below a node in tree order, left before right, without
// entering placed designs. The caller owns the chain and frees it; the tree is left as it was.
zitem* leafcopies(zitemtree* n) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  struct walk {
    static void go(zitemtree* n, zitem** h, zitem** t) {
      if (n == nullptr || n->kind == TREE_INCLUDE) return;
      if (n->kind == TREE_LEAF) {
        if (n->item != nullptr && (n->item->type == ITEM_LINE || n->item->type == ITEM_BEZIER)) {
          zitem* c = icopyitem_impl(n->item);
          c->next = nullptr;
          appenditemtail(c, h, t);
        }
        return;
      }
      go(n->left, h, t);
      go(n->right, h, t);
    }
  };
  walk::go(n, &head, &tail);
  return head;
}

// The tool code of a rule-18 line, or 18 without a tooling record; -1 when
// the filters give it no tool.
int class18(zdoc_tag* doc, const zoutputtooling* tooling) {
  if (tooling == nullptr) return 18;
  // The filters judge an item, not a bare code, so a throwaway line of type 18 is put to them and
  // freed once the answer is known.
  zlineitem* probe = newlinexy(0, 0, 3, 0);
  probe->typecode = 18;
  const int code = outputfiltercode(doc, tooling, probe);
  zitem* p = probe;
  ideleteitem_impl(&p);
  return code;
}

void addtree(zitemtree* parent, const char* name, int number, zitem* items) {
  zitemtree* s = newnamedtreenode(name);
  addsectionnode(s, name, number, parent);
  addnumbereditems(getcurdoc(), s, items);
}

}  // namespace

// Takes over the chain: each item ends up either in the section or deleted, so the caller must not
// use the list afterwards. Items below ITEM_LINE are added without a number but still use up a
// step.
void addnumbereditems(zdoc_tag* doc, zitemtree* section, zitem* chain) {
  int count = 0;
  for (zitem* i = chain; i != nullptr; i = i->next) ++count;
  // Numbers go up in tens while they fit below 29990 and closer together after that: 2999 items
  // get step 10, 5000 items get 29990 / 5000 = 5. From 29990 items on the step is 1, and the loop
  // below deletes what would be numbered past the limit.
  const int step = count * 10 <= 29990 ? 10 : std::max(1, 29990 / std::max(count, 1));
  int n = 0;
  for (zitem* i = chain; i != nullptr;) {
    // The successor is read first because the item is unlinked and then handed to the tree or
    // deleted.
    zitem* next = i->next;
    i->next = nullptr;
    n += step;
    if (n > 29990) {
      ideleteitem_impl(&i);
    } else {
      if (i->type >= ITEM_LINE) ashdr(i)->itemnum = static_cast<uint16_t>(n);
      additemnode(doc, i, section, nullptr);
    }
    i = next;
  }
}

int outputdimensions(zitem* dims, int kind, int klass, bool mirror, zitemtree* parent) {
  if (dims == nullptr || parent == nullptr) return 0;
  zdoc_tag* doc = getcurdoc();
  int count = 0;
  for (zitem* d = dims; d != nullptr; d = d->next) ++count;
  // The sections are numbered after what the parent already holds, with a gap of 100. The step is
  // worked out from the count beforehand, so that all of them fit below 29900 or none is added.
  const int start = lastitemnum(parent) + 100;
  int step = 0;
  itemnumberstep(start, 29900, count, curviewitemstep(), &step);
  if (step <= 0) {
    // The dimensions belong to this function by now, so they are freed when no numbers are left,
    // just as they are used up when there is room.
    idelitemlist_impl(&dims);
    setmsg("UILSPA");
    return 0;
  }
  int number = start;
  int k = 0;
  for (zitem* d = dims; d != nullptr;) {
    zitem* next = d->next;
    d->next = nullptr;
    // As the output's other annotations: a mirrored output reads its
    // dimensions the right way round, and kinds that take dimensions whole
    // keep them.
    zitem* geometry = d;
    // The dimension goes in and the output geometry comes back through the same pointer, so d must
    // not be used after this call.
    textoutputlist(doc, 3, kind, klass, mirror, &geometry);
    clearmsg();
    char name[16];
    std::snprintf(name, sizeof name, "DIM%d", ++k);
    addtree(parent, name, number, geometry);
    // addtree returns no node, so the new section is looked up again by its name to set its class.
    if (zitemtree* s = findsubsection(parent, name)) s->header->classcode = 1000;
    clearmsg();
    number += step;
    d = next;
  }
  return k;
}

// Each grid section named N with a number gives one text: its outline is copied, a point inside it
// is found and moved through the transform, and the number is set there. The caller owns the
// resulting chain, which is null when the identification is switched off or there is no grid.
zitem* gridnumbertexts(zdoc_tag* doc, const ztransform_tag* transform, const zoutputsettings* settings, int pathmode,
                       int code) {
  if (doc == nullptr || doc->rootsection == nullptr || settings == nullptr || settings->baridentification == 0)
    return nullptr;
  zitemtree* frame = findsection(doc, doc->rootsection, "BLKFRAME");
  zitemtree* grid = frame != nullptr ? findsubsection(frame, "GRID") : nullptr;
  clearmsg();
  if (grid == nullptr) return nullptr;
  const ztransform_tag& t = transform != nullptr ? *transform : identitytrans;
  // The root of the determinant is the mean scale of the transform, and fabs keeps it valid for a
  // mirrored one. With a scale of 2 both ways the determinant is 4 and the factor 2, so a
  // baridsize of 10 gives 2 * 10 * 0.254 = 5.08.
  const float height = std::sqrt(std::fabs(t.m11 * t.m22 - t.m12 * t.m21)) * settings->baridsize * 0.254f;
  int16_t fontnumber = 20;
  zfont* font = getcurtextfont(doc, &fontnumber);
  clearmsg();
  zitem* out = nullptr;
  zitem* tail = nullptr;
  foreachsectionentry(grid, [&](zitemtree* n) {
    if (n->header == nullptr || n->firstnum > 30000 || n->extent.xmin >= 1e10f) return;
    char name[11] = {};
    // The stored name may fill its field without a terminator; the eleventh byte, zeroed above,
    // ends the string for sscanf.
    std::memcpy(name, n->header->name, 10);
    int number = -1;
    // "N12" yields 12, while a name such as "N-3" or one without digits after the N is passed
    // over.
    if (name[0] != 'N' || std::sscanf(name, "N%d", &number) != 1 || number < 0) return;
    zitem* loop = leafcopies(n);
    if (loop == nullptr) return;
    zcoord_tag at{};
    findinsidepointchain(loop, &at);
    freechain(&loop);
    clearmsg();
    zcoord_tag p{};
    // The offset of 5 is added before the transform, so it scales and turns with the layout.
    transpoint(at.x + 5, at.y + 5, &t, &p);
    char text[16];
    const int len = std::snprintf(text, sizeof text, "%d", number);
    zitem* item = nullptr;
    newtextitem(font, 0.0f, 1.0f, text, len, p, ztextsas{height, 0.0f, 0.0f}, fontnumber, &item);
    clearmsg();
    if (item == nullptr) return;
    item->next = nullptr;
    astext(item)->justify = 4;
    // Above path mode 1 the text serves as the source of drawn pieces and is freed once they
    // exist. Otherwise the text item itself goes into the chain, and at mode 0 it keeps its font
    // and type.
    if (pathmode > 1 && font != nullptr) {
      zitem* lines = textoutputitems(doc, pathmode, true, item, code);
      clearmsg();
      ideleteitem_impl(&item);
      for (zitem* i = lines; i != nullptr;) {
        zitem* next = i->next;
        i->next = nullptr;
        appenditemtail(i, &out, &tail);
        i = next;
      }
    } else {
      if (pathmode > 0) {
        // A device that draws texts itself writes the number in the built-in
        // font, which it carries, under the output's rule type.
        builtinfonttext(doc, astext(item));
        clearmsg();
        ashdr(item)->typecode = static_cast<int16_t>(code);
      }
      appenditemtail(item, &out, &tail);
    }
  });
  return out;
}

bool outputbarid(const zoutputtooling* tooling, const ztransform_tag* transform, zitemtree* root,
                 const zoutputsettings* settings) {
  zdoc_tag* doc = getcurdoc();
  const int klass = class18(doc, tooling);
  if (klass < 0 || settings == nullptr) return false;
  int pathmode = settings->pathmode;
  // Path mode 3 needs a tooling record, so without one the numbers stay plain texts.
  if (tooling == nullptr && pathmode == 3) pathmode = 0;
  zitem* texts = gridnumbertexts(doc, transform, settings, pathmode, klass);
  if (texts == nullptr) return false;
  addtree(root, "BARID", 710, texts);
  return true;
}

zitem* outputcounterannotation(const zenviron* env, const zoutputsettings* settings, const zoutputtooling* tooling,
                               zdoc_tag* doc, const zseldata* filter) {
  if (settings == nullptr || doc == nullptr) return nullptr;
  // The tool code is settled before any marks are built, so a rejected rule leaves nothing to
  // free. Without tooling the marks keep the type codes they were made with.
  const int klass = class18(doc, tooling);
  if (klass < 0) return nullptr;
  zitem* marks = creaseendmarks(doc, filter, env, static_cast<int>(settings->optionword),
                                 doc->drawdefaults.textsize);
  if (tooling != nullptr)
    for (zitem* i = marks; i != nullptr; i = i->next)
      if (i->type >= ITEM_LINE) ashdr(i)->typecode = static_cast<int16_t>(klass);
  return marks;
}

// Codes from 1001 to 1999 may need a different number in the output document. A probe line with
// the code goes through the merge used for pasted items, and the code it carries afterwards is the
// answer; if no probe comes back, the code stays unchanged.
int carryruletype(zdoc_tag* source, zdoc_tag* output, int klass) {
  if (klass < 1001 || klass > 1999 || source == nullptr || output == nullptr || source == output) return klass;
  zitem* probe = newlinexy(0, 0, 100, 0);
  ashdr(probe)->typecode = static_cast<int16_t>(klass);
  ashdr(probe)->itemnum = 100;
  mergepastedtypes(source, output, 0, &probe);
  clearmsg();
  const int carried = probe != nullptr && probe->type >= ITEM_LINE ? ashdr(probe)->typecode : klass;
  idelitemlist_impl(&probe);
  return carried;
}

void outputrubberfills(const zoutputtooling* tooling, const ztransform_tag* transform, bool mirror, int bits,
                       bool outline, bool layoutoutline, bool reportbase, zitemtree* root,
                       const zoutputsettings* settings) {
  // The mirror is in the search transform already; the labels read it from
  // there.
  (void)mirror;
  if (root == nullptr || settings == nullptr) return;
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) return;
  // The base moves the label sections alone: they get 710 and 720, or 10210 and 10220 for a
  // report. The fills stay at 10 and 20.
  const int base = reportbase ? 10200 : 700;
  const int klass = class18(doc, tooling);
  int pathmode = settings->pathmode;
  if (tooling == nullptr && pathmode == 3) pathmode = 0;
  const ztransform_tag& t = transform != nullptr ? *transform : identitytrans;
  const zrubberoutputoptions options = rubberoutputoptions(*settings);
  // A builder that returns no tree adds no section, so the output holds no empty rubber sections.
  auto put = [&](const char* name, int number, zitemtree* tree) {
    if (tree != nullptr) addsectionnode(tree, name, number, root);
  };
  if ((bits & 1) != 0 && settings->rubberfill != 0) put("RUBFILL", 10, buildrubberoutput(doc, &t, &options, 1));
  // Labels depend on their own flag and a valid tool code, not on the fill bits, so they can be
  // output without the fill and the fill without them.
  if (outline && klass >= 0)
    put("RUBELN", base + 10, buildrubberlabels(doc, &t, false, &options, pathmode, klass, 1));
  if ((bits & 2) != 0 && settings->rubberfill != 0) put("RLFILL", 20, buildrubberoutput(doc, &t, &options, 2));
  if (layoutoutline && klass >= 0)
    put("RLELN", base + 20, buildrubberlabels(doc, &t, false, &options, pathmode, klass, 2));
  clearmsg();
}

zrubberoutputoptions rubberoutputoptions(const zoutputsettings& settings) {
  zrubberoutputoptions o{};
  o.palette = settings.rubberfillbyte != 0 ? 1 : 0;
  o.altfont = settings.rubberoutlinebyte != 0 ? 1 : 0;
  o.labelsize = settings.rubberfillvalue;
  return o;
}

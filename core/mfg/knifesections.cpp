/*
 * Copies lines and Beziers of a design placed in a layout into knife sections beside the one-ups,
 * and keeps a list of the designs changed that way. The copying takes the items to their place on
 * the sheet, then enters them for each one-up of the same design in the same holder, and last
 * gives the design's own items another rule type. The list lives in gwork, newest first, and
 * refers to designs by document serial and section numbers instead of pointers, so an entry is
 * looked up anew each time it is read. Section numbers and paths serve the same end while the tree
 * is being changed.
 */
#include "core/mfg/knifesections.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>

#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undorecords.h"
#include "core/model/work.h"
#include "core/style/typetables.h"
#include "korvid/context.h"

namespace {

ztransform_tag inverseof(const ztransform_tag& t) {
  ztransform_tag r{};
  inverttrans(t.tx, t.ty, t.m11, t.m12, t.m21, t.m22, &r);
  return r;
}

bool isoneupnode(const zitemtree* n) {
  return n != nullptr && (n->kind == TREE_INCLUDE || (n->header != nullptr && n->header->placement != nullptr));
}

bool hasfolder(const char* path) { return std::strchr(path, '/') != nullptr || std::strchr(path, '\\') != nullptr; }

// The part after the last slash, backslash or colon, as a pointer into the given path: "a/b:c.x"
// gives "c.x".
const char* bareof(const char* path) {
  const char* p = path;
  for (const char* c = path; *c != '\0'; ++c)
    if (*c == '/' || *c == '\\' || *c == ':') p = c + 1;
  return p;
}

// Where the design's file lies: its own name when that names a folder, else
// the file record of the layout that included it (LAY.FIL<n>, whose ONAME$
// keeps the file as it was included). Empty when neither knows.
void designpath(const zdoc_tag* doc, char* out, size_t size) {
  out[0] = '\0';
  if (hasfolder(doc->docfilename)) {
    std::snprintf(out, size, "%s", doc->docfilename);
    return;
  }
  zdoc_tag* top = doc->docchaintop;
  if (top == nullptr) return;
  char code[6];
  // The message code is put back at the end, so a failed variable lookup here does not show as an
  // error of the caller.
  std::memcpy(code, gwork->messagecode, 6);
  float n = 0.0f;
  if (getrealvarbyname(top, "LAY.N1UPS", &n) == 0) n = 0.0f;
  for (int i = 1; i <= static_cast<int>(n) && out[0] == '\0'; ++i) {
    char var[64], name[264], full[264];
    std::snprintf(var, sizeof var, "LAY.FIL%d.NAME$", i);
    if (gettextvarbyname(top, var, name, sizeof name - 1) == 0) continue;
    // Only the bare names are compared, without regard to case, since the two names may be given
    // with different folders.
    if (strcasecmp(bareof(name), bareof(doc->docfilename)) != 0) continue;
    std::snprintf(var, sizeof var, "LAY.FIL%d.ONAME$", i);
    // A path cut to fit would name another file: only one that fits whole is taken.
    const size_t length = gettextvarbyname(top, var, full, sizeof full - 1) != 0 ? std::strlen(full) : 0;
    if (length > 0 && length < size && hasfolder(full)) std::memcpy(out, full, length + 1);
  }
  std::memcpy(gwork->messagecode, code, 6);
}

}  // namespace

// One entry per document: a later note of the same design, even for another section or flag,
// leaves the first as it is. Nothing is noted while the GUI runs or once the list is full.
void notechangeddesign(const zenviron* design, int flag) {
  if (design == nullptr || design->document == nullptr || getguirunning() != 0) return;
  const int32_t serial = design->document->serial;
  for (int i = 0; i < gwork->changeddesigncount; ++i)
    if (gwork->changeddesigns[i].serial == serial) return;
  if (gwork->changeddesigncount >= kChangedDesigns) return;
  zchangeddesignref ref{};
  ref.serial = serial;
  ref.flag = flag;
  // The section by its numbers from the root, outermost first.
  int16_t numbers[kChangedDesignLevels];
  int levels = 0;
  // Walks from the section up to the root, so the numbers come innermost first; section 200 inside
  // section 100 gives 200, 100 and is turned round below. A path with too many levels, or a node
  // without a header, ends the walk with -1.
  for (const zitemtree* n = design->node; n != nullptr && n != design->document->rootsection;) {
    if (n->header == nullptr || levels == kChangedDesignLevels) {
      levels = -1;
      break;
    }
    numbers[levels++] = n->firstnum;
    n = n->header->parentnode;
  }
  if (levels < 0) levels = 0;  // not reachable by numbers: the design's root
  ref.levels = static_cast<int16_t>(levels);
  for (int k = 0; k < levels; ++k) ref.numbers[k] = numbers[levels - 1 - k];
  ref.hastransform = design->hastransform;
  ref.transform = design->transform;
  designpath(design->document, ref.path, sizeof ref.path);
  // The newest entry goes to the front; the count was checked above, so there is room to move the
  // others up by one.
  std::memmove(&gwork->changeddesigns[1], &gwork->changeddesigns[0],
               sizeof(zchangeddesignref) * static_cast<size_t>(gwork->changeddesigncount));
  gwork->changeddesigns[0] = ref;
  ++gwork->changeddesigncount;
}

int changeddesigncount() { return gwork->changeddesigncount; }

// False when the document is no longer in the chain or a section on the way is gone. The
// environment is written only after the whole path has been found, so on failure it keeps its
// contents.
bool changeddesignat(int i, zenviron* env, int* flag) {
  if (i < 0 || i >= gwork->changeddesigncount || env == nullptr) return false;
  const zchangeddesignref& ref = gwork->changeddesigns[i];
  zdoc_tag* cur = getcurdoc();
  if (cur == nullptr) return false;
  zdoc_tag* top = cur->docchaintop != nullptr ? cur->docchaintop : cur;
  zdoc_tag* doc = nullptr;
  for (zdoc_tag* d = top; d != nullptr && doc == nullptr; d = d->docchainnext)
    if (d->serial == ref.serial) doc = d;
  if (doc == nullptr || doc->rootsection == nullptr) return false;
  zitemtree* node = doc->rootsection;
  for (int k = 0; k < ref.levels; ++k) {
    zitemtree* next = nullptr;
    finditembynum(node, ref.numbers[k], &next);
    if (next == nullptr || next->header == nullptr || next->kind == TREE_LEAF) return false;
    node = next;
  }
  initenviron(doc, node, env);
  // The transform comes from the note, as the section numbers alone do not tell where the design
  // lay.
  env->hastransform = ref.hastransform;
  if (ref.hastransform != 0) env->transform = ref.transform;
  if (flag != nullptr) *flag = ref.flag;
  return true;
}

// The pointer leads into the list itself: noting or dropping a design can put another path behind
// it. The text is empty when the design's folder was not known.
const char* changeddesignpath(int i) {
  return i >= 0 && i < gwork->changeddesigncount ? gwork->changeddesigns[i].path : nullptr;
}

// Later entries move down by one, so a loop that drops entries should run from the last to the
// first.
void dropchangeddesign(int i) {
  if (i < 0 || i >= gwork->changeddesigncount) return;
  std::memmove(&gwork->changeddesigns[i], &gwork->changeddesigns[i + 1],
               sizeof(zchangeddesignref) * static_cast<size_t>(gwork->changeddesigncount - i - 1));
  --gwork->changeddesigncount;
}

void clearchangeddesigns() { gwork->changeddesigncount = 0; }

// The result is ten characters padded with blanks, without a closing null: "KNIFE" and 12 give
// "KNIFE12" and three blanks. What goes past ten characters is cut from the number's end.
void appendnumbertoname(const char* name, int number, char* out10) {
  char text[32];
  int len = 0;
  while (len < 10 && name[len] != '\0') ++len;
  while (len > 0 && name[len - 1] == ' ') --len;
  std::memcpy(text, name, static_cast<size_t>(len));
  std::snprintf(text + len, sizeof text - static_cast<size_t>(len), "%d", number);
  const size_t total = std::strlen(text);
  std::memset(out10, ' ', 10);
  std::memcpy(out10, text, total < 10 ? total : 10);
}

// The next full hundred above the last number: 250 gives 300, and 300 gives 400.
int nextknifenumber(const zitemtree* section) {
  const int last = lastitemnum(section);
  return last / 100 * 100 + 100;
}

// A number of 0 or less asks for the next free hundred. A section already at the number is
// returned whatever its name; an item or a one-up there is an error.
zitemtree* enternumberedsection(zdoc_tag* doc, zitemtree* section, int number, const char* name) {
  (void)doc;
  if (section == nullptr) return nullptr;
  if (number <= 0) number = nextknifenumber(section);
  if (number > kMaxItemNumber) {
    setmsg("UILSPA");
    return nullptr;
  }
  zitemtree* node = nullptr;
  finditembynum(section, number, &node);
  if (node != nullptr) {
    if (node->kind == TREE_LEAF || node->header == nullptr || isoneupnode(node)) {
      setmsg("UILSEC");
      return nullptr;
    }
    return node;
  }
  char padded[11];
  std::memset(padded, ' ', 10);
  padded[10] = '\0';
  const size_t n = std::strlen(name);
  std::memcpy(padded, name, n < 10 ? n : 10);
  zitemtree* fresh = newtreenode();
  addsectionnode(fresh, padded, number, section);
  // Fetched by number, since adding the section may have moved nodes; node pointers a caller took
  // earlier may be stale for the same reason.
  zitemtree* made = nullptr;
  finditembynum(section, number, &made);
  return made;
}

// The one-up at the first include level, even when the environment lies several includes deep;
// null at depth 0.
zitemtree* oneupofenv(const zenviron* env) {
  if (env == nullptr || env->depth <= 0) return nullptr;
  return env->includes[1];
}

// The knife section sits beside its one-up, numbered one higher: one-up 200 has 201. Its name
// takes the first five characters of the one-up's, so "BOX" gives "KNIFEBOX". Without a holder the
// nearest parent with a header is used, passing over nodes that have none.
zitemtree* oneupknifesection(zdoc_tag* doc, zitemtree* oneup, zitemtree* holder) {
  if (oneup == nullptr || oneup->header == nullptr) return nullptr;
  if (holder == nullptr) {
    holder = oneup->parent;
    while (holder != nullptr && holder->header == nullptr) holder = holder->parent;
  }
  if (holder == nullptr) return nullptr;
  const int number = oneup->firstnum + 1;
  if (number > kMaxItemNumber) {
    setmsg("UILEXT");
    return nullptr;
  }
  char name[11] = "KNIFE";
  std::memcpy(name + 5, oneup->header->name, 5);
  name[10] = '\0';
  for (int k = 9; k >= 5 && name[k] == ' '; --k) name[k] = '\0';
  return enternumberedsection(doc, holder, number, name);
}

// The path begins with a colon, and a lone colon means the root, which sectionatpath answers
// without a lookup. The current message is cleared, so check it before calling.
std::string sectionpathof(zdoc_tag* doc, zitemtree* section) {
  zenviron env;
  initenviron(doc, section, &env);
  char path[1024] = "";
  getenvironpath(&env, path, sizeof path);
  clearmsg();
  std::string text = path;
  if (text.empty() || text[0] != ':') text = ":" + text;
  return text;
}

zitemtree* sectionatpath(zdoc_tag* doc, const std::string& path) {
  zenviron env{};
  if (path == ":") return doc->rootsection;
  if (igetsecenv_impl(doc, path.c_str(), &env) == 0) {
    clearmsg();
    return nullptr;
  }
  return env.node;
}

bool localiseoneupitem(zdoc_tag* doc, const zenviron* env, int itemnum, zenviron* outenv, int* outnum) {
  return copypathtosplitsections(doc, env, {itemnum}, itemnum, kSupersededRule, true, outenv, outnum);
}

// All items must be lines or Beziers, or nothing is changed. The picked number must be among the
// item numbers, as only its copy sets outnum and lets the call succeed.
bool copypathtosplitsections(zdoc_tag* doc, const zenviron* env, const std::vector<int>& itemnums, int pickednum,
                        int16_t rule, bool note, zenviron* outenv, int* outnum, std::vector<int>* outnums) {
  zitemtree* oneup = oneupofenv(env);
  if (oneup == nullptr || env->node == nullptr || oneup->header == nullptr || oneup->header->placement == nullptr)
    return false;
  std::vector<zitemtree*> leaves;
  for (int itemnum : itemnums) {
    zitemtree* leaf = nullptr;
    finditembynum(env->node, itemnum, &leaf);
    if (leaf == nullptr || leaf->kind != TREE_LEAF || leaf->item == nullptr ||
        (leaf->item->type != ITEM_LINE && leaf->item->type != ITEM_BEZIER))
      return false;
    leaves.push_back(leaf);
  }
  if (leaves.empty()) return false;
  zitemtree* holder = oneup->parent;
  while (holder != nullptr && holder->header == nullptr) holder = holder->parent;
  if (holder == nullptr) return false;
  // The design is shared: every one-up of it keeps the rule, from its own
  // knife section, once the design's copy is set aside. Inserting sections
  // may move the tree's nodes: one-ups are found again by number.
  const zdoc_tag* design = oneup->header->placement->document;
  const int picked = oneup->firstnum;
  const std::string holderpath = sectionpathof(doc, holder);
  std::vector<zitem*> sheets;
  for (zitemtree* leaf : leaves) {
    // The leaves, the sheet copies and the item numbers share one order, so index k means the same
    // item in each.
    zitem* sheet = icopyitem_impl(leaf->item);
    sheet->next = nullptr;
    if (env->hastransform != 0) itranspitem_impl(&env->transform, sheet);
    sheets.push_back(sheet);
  }
  // Leads from the sheet back into the picked one-up; another one-up's placement then leads out
  // again. With plain shifts of 10 and 30, a point at x 12 becomes 2 and then 32.
  const ztransform_tag inside = inverseof(oneup->header->placement->transform);
  std::vector<std::pair<int, ztransform_tag>> ups;
  foreachsectionentry(holder, [&](zitemtree* n) {
    if (n->header != nullptr && n->header->placement != nullptr && n->header->placement->document == design)
      ups.emplace_back(n->firstnum, n->header->placement->transform);
  });
  bool done = false;
  for (const auto& [number, placement] : ups) {
    zitemtree* section = sectionatpath(doc, holderpath);
    zitemtree* up = nullptr;
    if (section != nullptr) finditembynum(section, number, &up);
    zitemtree* knife = up != nullptr ? oneupknifesection(doc, up, section) : nullptr;
    if (knife == nullptr || !msgok()) break;
    const int at = nextknifenumber(knife);
    // Checked before the first copy goes in, so a knife section gets all the copies or none: three
    // items from 300 on need numbers up to 500.
    if (at + 100 * (static_cast<int>(sheets.size()) - 1) > kMaxItemNumber) {
      setmsg("UILSPA");
      break;
    }
    zenviron kenv;
    initenviron(doc, knife, &kenv);
    for (size_t k = 0; k < sheets.size(); ++k) {
      zitem* copy = icopyitem_impl(sheets[k]);
      copy->next = nullptr;
      // The picked one-up's copies already lie right; taking them through the inverse and back
      // would only add rounding.
      if (number != picked) {
        itranspitem_impl(&inside, copy);
        itranspitem_impl(&placement, copy);
      }
      const int num = at + 100 * static_cast<int>(k);
      ashdr(copy)->itemnum = static_cast<uint16_t>(num);
      additemnode(doc, copy, knife, nullptr);
      initenviron(doc, knife, &kenv);
      undorecordenvitem(doc, &kenv, num);
      if (number == picked && outnums != nullptr) outnums->push_back(num);
      if (number == picked && itemnums[k] == pickednum) {
        // Its knife section is found again once the others are in place.
        *outnum = num;
        done = true;
      }
    }
    // The copies still carry rule types of the design's document, so those types have to be known
    // in the layout too.
    if (env->document != nullptr && env->document != doc) mergeruletypes(env->document, 0, &kenv);
    clearmsg();
  }
  for (zitem*& sheet : sheets) ideleteitem_impl(&sheet);
  if (!done || !msgok()) return false;
  // The picked one-up's knife section, where it lies now.
  zitemtree* section = sectionatpath(doc, holderpath);
  zitemtree* knife = nullptr;
  // The picked number plus one, the numbering oneupknifesection uses.
  if (section != nullptr) finditembynum(section, picked + 1, &knife);
  if (knife == nullptr) return false;
  initenviron(doc, knife, outenv);
  // The design's items change last, so a copy that failed before this leaves their rule types as
  // they were.
  for (zitemtree* leaf : leaves) ashdr(leaf->item)->typecode = rule;
  if (note) notechangeddesign(env, 0);
  return true;
}

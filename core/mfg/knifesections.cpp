#include "core/mfg/knifesections.h"

#include <cstdio>
#include <cstring>

#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undorecords.h"
#include "core/model/work.h"
#include "core/style/typetables.h"

namespace {

std::vector<zchangeddesign> gchanged;

bool isoneupnode(const zitemtree* n) {
  return n != nullptr && (n->kind == TREE_INCLUDE || (n->header != nullptr && n->header->placement != nullptr));
}

}  // namespace

void notechangeddesign(const zenviron* design, int flag) {
  if (design == nullptr || design->document == nullptr || getguirunning() != 0) return;
  for (const zchangeddesign& c : gchanged)
    if (c.document == design->document) return;
  gchanged.insert(gchanged.begin(), zchangeddesign{design->document, *design, flag});
}

const std::vector<zchangeddesign>& changeddesigns() { return gchanged; }

void clearchangeddesigns() { gchanged.clear(); }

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

int nextknifenumber(const zitemtree* section) {
  const int last = lastitemnum(section);
  return last / 100 * 100 + 100;
}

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
  zitemtree* made = nullptr;
  finditembynum(section, number, &made);
  return made;
}

zitemtree* oneupofenv(const zenviron* env) {
  if (env == nullptr || env->depth <= 0) return nullptr;
  return env->includes[1];
}

zitemtree* oneupknifesection(zdoc_tag* doc, zitemtree* oneup) {
  if (oneup == nullptr || oneup->header == nullptr) return nullptr;
  zitemtree* holder = oneup->header->parentnode;
  if (holder == nullptr) holder = oneup->parent;
  while (holder != nullptr && holder->header == nullptr) holder = holder->parent;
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

bool localiseoneupitem(zdoc_tag* doc, const zenviron* env, int itemnum, zenviron* outenv, int* outnum) {
  zitemtree* oneup = oneupofenv(env);
  if (oneup == nullptr || env->node == nullptr) return false;
  zitemtree* leaf = nullptr;
  finditembynum(env->node, itemnum, &leaf);
  if (leaf == nullptr || leaf->kind != TREE_LEAF || leaf->item == nullptr || leaf->item->type != ITEM_LINE) return false;
  zitemtree* knife = oneupknifesection(doc, oneup);
  if (knife == nullptr || !msgok()) return false;
  const int number = nextknifenumber(knife);
  if (number > kMaxItemNumber) {
    setmsg("UILSPA");
    return false;
  }
  zitem* copy = icopyitem_impl(leaf->item);
  if (env->hastransform != 0) itranspitem_impl(&env->transform, copy);
  ashdr(copy)->itemnum = static_cast<uint16_t>(number);
  additemnode(doc, copy, knife, nullptr);
  zenviron kenv;
  initenviron(doc, knife, &kenv);
  if (env->document != nullptr && env->document != doc) mergeruletypes(env->document, 0, &kenv);
  clearmsg();
  undorecordenvitem(doc, &kenv, number);
  // The design keeps the rule for its other one-ups, set aside here.
  ashdr(leaf->item)->typecode = kSupersededRule;
  notechangeddesign(env, 0);
  *outenv = kenv;
  *outnum = number;
  return true;
}

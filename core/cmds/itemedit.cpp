/*
 * Hands commands copies of the items they refer to and puts edited or new items into a section's
 * tree. A read turns a keyword's slot into value and text indices and resolves them to a copy, its
 * section and its number; the last two later lead a replacement back to the same leaf. Items
 * passed in for replacing or placing belong to these functions from then on, on failure as well.
 */
#include "core/cmds/itemedit.h"

#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undorecords.h"
#include "core/style/restorehelpers.h"
#include "korvid/echo.h"

int keyitemcount(int k) {
  if (!haskey(k)) return 0;
  const zkeyslot& slot = keyslot(k);
  return slot.textcount > 0 ? slot.textcount : slot.valuecount;
}

bool readkeyitem(int k, int j, zitem** copy, zenviron* env, int* number, bool writable) {
  *copy = nullptr;
  const zkeyslot& slot = keyslot(k);
  if (!haskey(k) || j >= keyitemcount(k)) {
    setmsg("UIDMIS");
    return false;
  }
  // Ranges of references carry two values each: the number and an end.
  const int stride = slot.textcount > 0 && slot.valuecount >= 2 * slot.textcount ? 2 : 1;
  // With two references and four values from index 10, the second reference reads value 12; with
  // only two values it reads 11.
  const int v = slot.firstvalue + j * stride;
  const int s = j < slot.textcount ? slot.firsttext + j : 0;
  return readitemat(v, s, copy, env, number, writable);
}

bool readitemat(int v, int s, zitem** copy, zenviron* env, int* number, bool writable) {
  *copy = nullptr;
  int16_t n = 0;
  getkeyhundredths(v, &n);
  if (!msgok()) return false;
  getkeysecref(v, s, writable, copy, env);
  if (!msgok()) return false;
  if (*copy == nullptr) {
    setmsg("UILNEX");
    return false;
  }
  *number = n;
  return true;
}

void replaceitem(zdoc_tag* doc, const zenviron* env, int number, zitem* item) {
  zitemtree* node = nullptr;
  finditembynum(env->node, number, &node);
  if (node == nullptr || node->kind != TREE_LEAF) {
    ideleteitem_impl(&item);
    setmsg("UILNEX");
    return;
  }
  // The old state must be saved while the leaf still holds it. The leaf is then looked up again,
  // so nothing depends on the earlier pointer outlasting the save.
  undosaveitem(doc, env, number);
  finditembynum(env->node, number, &node);
  ashdr(item)->itemnum = static_cast<uint16_t>(number);
  if (env->hastransform) invtransitemlist(&env->transform, item);
  ideleteitem_impl(&node->item);
  node->item = item;
  item->next = nullptr;
  node->hasconstr = static_cast<uint8_t>(item->type == ITEM_CONLINE || item->type == ITEM_MASK);
  itemextent(doc, item, 0, &node->extent);
  updateancestors(node);
  undorecordenvitem(doc, env, number);
}

void replaceitemshown(zdoc_tag* doc, const zenviron* env, int number, zitem* item) {
  zitemtree* node = nullptr;
  finditembynum(env->node, number, &node);
  // Erasing comes first because replaceitem frees the old item, and the drawing is taken off from
  // that item.
  if (node != nullptr && node->kind == TREE_LEAF && node->item != nullptr) eraseenvitem(env, node->item);
  replaceitem(doc, env, number, item);
  if (!msgok()) return;
  finditembynum(env->node, number, &node);
  if (node != nullptr && node->kind == TREE_LEAF && node->item != nullptr) echoenvitem(env, node->item);
}

bool placeitemat(zdoc_tag* doc, const zenviron* env, int number, zitem* item) {
  // A number outside 1 to 30000 is refused like a taken one, and no message is set here: the
  // caller has only the false result to go by.
  if (number < 1 || number > 30000 || nextitemnum(env->node, number, nullptr) == number) {
    ideleteitem_impl(&item);
    return false;
  }
  ashdr(item)->itemnum = static_cast<uint16_t>(number);
  zitemtree* placed = nullptr;
  addtransformeditemto(doc, item, env, &placed);
  if (placed != nullptr && placed->kind == TREE_LEAF) echoenvitem(env, placed->item);
  undorecordenvitem(doc, env, number);
  return true;
}

/*
 * Hands the caller an item copy of its own from one of two sources: the item a report run carries,
 * or a design file read into a scratch document that is torn down again before returning.
 */
#include "core/mfg/output.h"

#include <cstdlib>
#include <cstring>

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/ws/wsrestore.h"
#include "korvid/context.h"

namespace {

zitem* firstplainitem(zitemtree* node) {
  if (node == nullptr) return nullptr;
  if (node->kind == TREE_LEAF)
    return node->item != nullptr && node->item->type != ITEM_CONLINE ? node->item : nullptr;
  if (node->kind == TREE_INCLUDE) return nullptr;
  if (zitem* i = firstplainitem(node->left)) return i;
  return firstplainitem(node->right);
}

}  // namespace

bool dupitemtemplate(zitem** out) {
  *out = nullptr;
  zdoc_tag* saveddoc = getcurdoc();
  if (saveddoc == nullptr) return false;
  if (saveddoc->handovermode == 2) {
    if (saveddoc->handoveritem != nullptr) *out = icopyitem_impl(saveddoc->handoveritem);
    return *out != nullptr;
  }
  auto* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  if (doc == nullptr) return false;
  initdoc(doc);
  const int ok = restoredesignfile(doc, "DUPITEM.QRD");
  // The caller's document is made current again whether or not the restore worked, and before the
  // scratch document is freed, so the current document cannot be left pointing at released memory.
  setcurdoc(saveddoc);
  if (ok != 0) {
    if (const zitem* first = firstplainitem(doc->rootsection)) *out = icopyitem_impl(first);
  }
  clearmsg();
  freedoc(doc);
  std::free(doc);
  return *out != nullptr;
}

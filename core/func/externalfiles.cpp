#include "core/func/externalfiles.h"

#include <algorithm>

#include "core/lang/longstr.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/search.h"
#include "core/geom/transform.h"

namespace {

// The file an item refers to, empty when it holds its data itself.
std::string externalfile(const zitem* item) {
  if (item->type == ITEM_IMAGE) {
    const zimageitem* im = static_cast<const zimageitem*>(item);
    if ((im->extflag & 0xff) != 0) return longstrtext(im->name);
  } else if (item->type == ITEM_FILEWIN) {
    return longstrtext(static_cast<const zfilewinitem*>(item)->filename);
  }
  return {};
}

}  // namespace

int listexternalfiles(zdoc_tag* doc, int maximum, std::vector<std::string>* files) {
  files->clear();
  if (doc == nullptr || doc->rootsection == nullptr || maximum <= 0) return 0;
  zenviron env;
  initenviron(doc, doc->rootsection, &env);
  zsearch* state = nullptr;
  startnearsearch(&env, nullptr, 0.005f, nullptr, 0, &identitytrans, 0, &state);
  zitem* item = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    const bool marker = item->type == ITEM_SECTION || item->type == ITEM_SECEND;
    std::string name = externalfile(item);
    if (marker) ideleteitem_impl(&item);
    if (name.empty() || std::find(files->begin(), files->end(), name) != files->end()) continue;
    files->push_back(std::move(name));
    if (static_cast<int>(files->size()) >= maximum) {
      endsearch(&state);
      break;
    }
  }
  return static_cast<int>(files->size());
}

/*
 * Repeats one outline trace with a fresh environment per tolerance. A path that falls short is
 * freed before the next try; a returned one belongs to the caller.
 */
#include "core/fold/enclosingpath.h"

#include <cmath>
#include <initializer_list>

#include "core/lang/message.h"
#include "core/mfg/followpath.h"
#include "core/mfg/loops.h"
#include "core/model/environ.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/selfilter.h"

zitem* enclosingpath(float arealimit, zitemtree* tree) {
  if (tree == nullptr) return nullptr;
  zseldata all;
  iinitseldata_impl(&all);
  for (float gap : {0.01f, 0.1f, 0.25f}) {
    zenviron env;
    initenviron(nullptr, tree, &env);
    zitem* path = followoutline(&env, &all, gap);
    clearmsg();
    // The area's sign can depend on the walking direction, so only its size is compared.
    if (path != nullptr && std::fabs(calcchainarea(path)) >= arealimit) return path;
    idelitemlist_impl(&path);
  }
  return nullptr;
}

// A design as text for comparing two states of it: every entry of every
// section with its item number (sections by name and class, items by type
// and extent), then every item in the structure dump's text form (the
// command log and the variables left out).
#pragma once

#include <cstdio>
#include <string>

#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectiontree.h"
#include "core/model/structuredump.h"

namespace designtree_detail {

inline void entries(zitemtree* section, const std::string& path, std::string* out) {
  foreachsectionentry(section, [&](zitemtree* n) {
    char line[256];
    const zsize_tag& e = n->extent;
    if (n->header != nullptr) {
      const std::string name(n->header->name, 10);
      std::snprintf(line, sizeof line, "%s %d section '%s' class %d\n", path.c_str(), n->firstnum, name.c_str(),
                    n->header->classcode);
      out->append(line);
      std::string below = name;
      below.erase(below.find_last_not_of(' ') + 1);
      entries(n, path + ":" + below, out);
      return;
    }
    const int type = n->item != nullptr ? n->item->type : -1;
    if (e.xmin < 1e10f) {
      std::snprintf(line, sizeof line, "%s %d type %d %.3f %.3f %.3f %.3f\n", path.c_str(), n->firstnum, type,
                    e.xmin, e.xmax, e.ymin, e.ymax);
    } else {
      std::snprintf(line, sizeof line, "%s %d type %d\n", path.c_str(), n->firstnum, type);
    }
    out->append(line);
  });
}

}  // namespace designtree_detail

inline std::string designtree(zdoc_tag* doc) {
  std::string out;
  if (doc == nullptr || doc->rootsection == nullptr) return out;
  designtree_detail::entries(doc->rootsection, "", &out);
  const std::string dump = structuredump(doc);
  const size_t from = dump.find("\nWorkspace:\n");
  const size_t to = dump.find("\nVariables:");
  if (from != std::string::npos) out += dump.substr(from, to == std::string::npos ? std::string::npos : to - from);
  return out;
}

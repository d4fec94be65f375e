// The font import map and its file "FontMap.xml".
#include "core/exchange/fontmap.h"

#include <cstdio>
#include <string>

#include "core/exchange/xmlhelper.h"
#include "core/model/filehelpers.h"
#include "platform/base/codepage.h"
#include "platform/base/paths.h"

#include <sys/stat.h>

namespace {

// Keeps a table from font names, compared without regard to case, to shared map items, and reads
// and writes it as XML. Loading first goes back to the built-in table and swaps it for the file's
// entries once the file has parsed, so a failed load still leaves a usable map. Lookup adds
// unknown names as they are asked for and sets the dirty flag, which SaveIfDirty reads to decide
// whether to write.
const char* const kDefaultName = "*Default";
const char* const kFileName = "FontMap.xml";

struct builtin {
  const char* name;
  const char* mapto;
  float width;
  float height;
  bool bold;
  bool italic;
};

// The first row gives romans.shx the font Arial with width factor 1.0 and height factor 1.32,
// neither bold nor italic. Reset copies the rows into fresh items, so changing an item of the map
// leaves the table as it is.
const builtin kBuiltins[] = {
    {"romans.shx", "Arial", 1.0f, 1.32f, false, false},
    {"sas_____.pfb", "Arial", 0.75f, 0.96f, false, false},
    {"romand.shx", "Arial", 1.0f, 1.26f, true, false},
    {"sasb____.pfb", "Arial", 0.75f, 0.95f, true, false},
    {"romant.shx", "Times-Bold", 1.0f, 1.5f, false, false},
    {"romb____.pfb", "Times New Roman", 0.75f, 0.95f, true, false},
    {"italict.shx", "Times New Roman", 1.0f, 1.59f, true, true},
    {"romanc.shx", "Times New Roman", 1.0f, 1.56f, false, false},
    {"rom_____.pfb", "Times New Roman", 0.8f, 0.88f, false, false},
    {"eur_____.pfb", "Times New Roman", 0.8f, 0.88f, false, false},
    {"par_____.pfb", "Times New Roman", 0.8f, 0.88f, false, false},
    {"suf_____.pfb", "Times New Roman", 0.8f, 0.88f, false, false},
    {"italicc.shx", "Times New Roman", 1.0f, 1.6f, false, true},
    {"romi____.pfb", "Times New Roman", 0.8f, 0.88f, false, true},
    {"euro____.pfb", "Times New Roman", 0.8f, 0.9f, false, true},
    {"saso____.pfb", "Arial", 0.75f, 0.96f, false, true},
    {"sasbo___.pfb", "Arial", 0.75f, 0.94f, true, true},
    {"txt", "Courier New", 1.1f, 1.0f, true, false},
    {"monotxt.shx", "Courier New", 1.1f, 1.02f, true, false},
};

// A folder of that name does not count: the path must lead to a regular file.
bool fileexists(const std::string& path) {
  struct stat st;
  return qb::statpath(qb::tosyspath(qb::resolvepath(path)), &st) == 0 && S_ISREG(st.st_mode);
}

// Empty when there is no client library folder. Load takes an empty path as a request for the
// built-in table, SaveIfDirty as nowhere to write.
std::string inclientlib() {
  char folder[kHelperPathSize] = {};
  if (!igetclientlibdir_impl(folder) || folder[0] == '\0') return std::string();
  std::string path = folder;
  if (path.back() != '/' && path.back() != '\\') path += "/";
  return path + kFileName;
}

}  // namespace

std::string CFontMapItem::GetStyledName() const {
  return mapto + "|b" + (bold ? "1" : "0") + "|i" + (italic ? "1" : "0");
}

// Names that differ only in case are one key, so TXT finds the entry txt. Storing under such a
// name replaces the item but keeps the key's first spelling.
bool CFontImportMap::lessicase::operator()(const std::string& a, const std::string& b) const {
  return qb::compareicase(a, b) < 0;
}

CFontImportMap::CFontImportMap() { Load(std::string(), nullptr); }

void CFontImportMap::Reset(bool builtins) {
  entries_.clear();
  // Lookup on the emptied map creates the default entry and marks the map dirty on the way; the
  // flag is put back because no new name was met.
  const bool dirty = dirty_;
  Lookup(kDefaultName);
  dirty_ = dirty;
  if (!builtins) return;
  for (const builtin& b : kBuiltins) AddItem(b.bold, b.italic, b.name, b.mapto, b.width, b.height);
}

// Stores a fresh item, so names that shared the former one keep it. The dirty flag is not touched.
void CFontImportMap::AddItem(bool bold, bool italic, const std::string& name, const std::string& mapto, float width,
                             float height) {
  auto item = std::make_shared<CFontMapItem>();
  item->bold = bold;
  item->italic = italic;
  item->mapto = mapto;
  item->widthfactor = width;
  item->heightfactor = height;
  entries_[name] = item;
}

// An entry with a null item counts as unknown. The default item itself is stored, not a copy: a
// change made through the returned pointer also shows under the default and the other names that
// fell back on it, until saving and loading gives each name its own item.
std::shared_ptr<CFontMapItem> CFontImportMap::Lookup(const std::string& name) {
  auto at = entries_.find(name);
  if (at != entries_.end() && at->second != nullptr) return at->second;
  auto def = entries_.find(kDefaultName);
  if (def == entries_.end() || def->second == nullptr) {
    AddItem(false, false, kDefaultName, "Courier New", 1.0f, 1.0f);
    def = entries_.find(kDefaultName);
  }
  std::shared_ptr<CFontMapItem> item = def->second;
  entries_[name] = item;
  dirty_ = true;
  return item;
}

bool CFontImportMap::Load(const std::string& path, std::string* error) {
  std::string sink;
  if (error == nullptr) error = &sink;
  error->clear();
  dirty_ = false;
  Reset(true);
  if (path.empty()) return true;
  if (!fileexists(path)) {
    *error = "File '" + path + "' not found.";
    return false;
  }
  try {
    CXmlDocumentParser parser;
    XmlErrorText text;
    XmlNode* doc = parser.Parse(path.c_str(), &text);
    if (doc == nullptr) {
      *error = text.text;
      if (error->empty()) *error = "Font map failure.";
      return false;
    }
    // From here the file's entries take the place of the built-in rows. The default entry is made
    // anew, so a file without one still has a fallback.
    Reset(false);
    XmlNode* root = XmlFindElement(doc, "FontMap");
    for (XmlNode* n = XmlFirstChild(root); n != nullptr; n = XmlNextSibling(n)) {
      if (XmlNodeName(n) != "Font") continue;
      std::string name;
      if (!XmlGetAttribute(n, "Name", &name) || name.empty()) continue;
      auto item = std::make_shared<CFontMapItem>();
      std::string text;
      // A missing child element leaves the item's initial value: factors of 1, not bold, not
      // italic.
      if (XmlGetChildText(n, "MapTo", &text)) item->mapto = text;
      double d = 0.0;
      if (XmlGetChildDouble(n, "WidthFactor", &d)) item->widthfactor = static_cast<float>(d);
      if (XmlGetChildDouble(n, "HeightFactor", &d)) item->heightfactor = static_cast<float>(d);
      int v = 0;
      if (XmlGetChildInt(n, "Bold", &v)) item->bold = v > 0;
      if (XmlGetChildInt(n, "Italic", &v)) item->italic = v > 0;
      // The last of several elements with one name wins, and one named *Default replaces the entry
      // Reset made.
      entries_[name] = item;
    }
    dirty_ = false;
    return true;
  } catch (...) {
    *error += "Font map failure.";
    // Drops whatever was read before the exception, so the map is never half a file.
    Reset(true);
    dirty_ = false;
    return false;
  }
}

// The search path comes before the client library. Without a client library folder the load
// succeeds with the built-in table; with a folder that lacks the file it returns false, with the
// same table in force.
bool CFontImportMap::LoadDefault(std::string* error) {
  char path[kHelperPathSize] = {};
  if (ifileexists_in_searchpath_impl(kFileName, 2, path)) return Load(path, error);
  const std::string lib = inclientlib();
  return Load(lib, error);
}

// Names that share the default item are written out in full like the others. The dirty flag stays
// as it was, so clearing it is up to the caller.
bool CFontImportMap::Save(const std::string& path, std::string* error) const {
  std::string sink;
  if (error == nullptr) error = &sink;
  error->clear();
  if (path.empty()) {
    *error = "Empty font map path";
    return false;
  }
  try {
    CXmlDocumentParser parser;
    XmlErrorText text;
    XmlNode* doc = parser.CreateEmptyDocument(&text);
    XmlAddComment(doc, "Mapping table for fonts");
    XmlNode* root = XmlAddElement(doc, doc, "FontMap");
    if (root == nullptr) {
      *error = "Font map failure.";
      return false;
    }
    for (const auto& [name, item] : entries_) {
      if (item == nullptr) continue;
      XmlNode* font = XmlAddElement(doc, root, "Font");
      XmlSetAttribute(font, "Name", name.c_str());
      XmlAddTextElement(doc, font, "MapTo", item->mapto.c_str());
      XmlAddFloatElement(doc, font, "WidthFactor", item->widthfactor);
      XmlAddFloatElement(doc, font, "HeightFactor", item->heightfactor);
      XmlAddIntElement(doc, font, "Bold", item->bold ? 1 : 0);
      XmlAddIntElement(doc, font, "Italic", item->italic ? 1 : 0);
    }
    if (!XmlSaveFile(doc, path.c_str())) {
      *error = "Error saving to file '" + path + "'.";
      return false;
    }
    return true;
  } catch (...) {
    *error += "Font map failure.";
    return false;
  }
}

void CFontImportMap::SaveIfDirty(const std::string& path) const {
  if (!dirty_) return;
  std::string error;
  if (!path.empty()) {
    Save(path, &error);
    return;
  }
  const std::string lib = inclientlib();
  if (!lib.empty()) Save(lib, &error);
}

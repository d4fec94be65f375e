// The font import map: which installed font, width and height factors and
// style an imported drawing's font name (a shape font file, an outline
// font file or a typeface) gets. It is kept in "FontMap.xml"; a built-in
// table stands in when there is none. Names the map does not know are
// added with the default entry, so that the map can be written back for
// the user to complete.
#pragma once

#include <map>
#include <memory>
#include <string>

class CFontMapItem {
 public:
  CFontMapItem() = default;
  CFontMapItem(const CFontMapItem&) = default;
  CFontMapItem& operator=(const CFontMapItem&) = default;
  virtual ~CFontMapItem() = default;

  // The map-to name with the style, as "Arial|b1|i0".
  std::string GetStyledName() const;

  std::string mapto;
  float widthfactor = 1.0f;
  float heightfactor = 1.0f;
  bool bold = false;
  bool italic = false;
};

class CFontImportMap {
 public:
  struct lessicase {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  using entrymap = std::map<std::string, std::shared_ptr<CFontMapItem>, lessicase>;

  CFontImportMap();
  // Copies share the items.
  CFontImportMap(const CFontImportMap&) = default;
  CFontImportMap& operator=(const CFontImportMap&) = default;
  virtual ~CFontImportMap() = default;

  void SetIsDirty(bool dirty) { dirty_ = dirty; }
  bool GetIsDirty() const { return dirty_; }

  void Reset(bool builtins);
  void AddItem(bool bold, bool italic, const std::string& name, const std::string& mapto, float width, float height);
  // The item of the name; an unknown name gets the default item (stored
  // under the name, the map becomes dirty).
  std::shared_ptr<CFontMapItem> Lookup(const std::string& name);
  bool Load(const std::string& path, std::string* error);
  bool LoadDefault(std::string* error);
  bool Save(const std::string& path, std::string* error) const;
  void SaveIfDirty(const std::string& path) const;

  const entrymap& Entries() const { return entries_; }

 private:
  entrymap entries_;
  bool dirty_ = false;
};

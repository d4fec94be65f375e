// Building blocks of the catalogue's option groups: the fixed names of a
// group class and the makers of its values, each appended to the group in
// the order it is made.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "defaults/defaults.h"

// The members every catalogue group class declares: its constructor
// (parent or none, key name), its class name, fixed key name and label id.
#define QB_GROUP_NAMES(cls, key, label)                                  \
 public:                                                                 \
  explicit cls(CDefaultContainer* parent = nullptr, std::string keyname = std::string()); \
  const char* ClassName() const override { return #cls; }                \
  std::string FixedKeyName() const override { return key; }              \
  uint32_t GetLabelId() const override { return label; }

// A group class with nothing beyond its names and constructor.
#define QB_GROUP(cls, base, key, label) \
  class cls : public base {             \
    QB_GROUP_NAMES(cls, key, label)     \
  };

namespace qbdef {

inline CBooleanDefault* addbool(CDefaultContainer* g, const char* name, int32_t value, const char* path = "",
                                uint32_t label = kGenericLabel) {
  return g->Add(new CBooleanDefault(g, name, path, label, value));
}
inline CIntegerDefault* addint(CDefaultContainer* g, const char* name, int32_t value, const char* path = "",
                               uint32_t label = kGenericLabel) {
  return g->Add(new CIntegerDefault(g, name, path, label, value));
}
inline CFloatDefault* addfloat(CDefaultContainer* g, const char* name, float value, const char* path = "",
                               uint32_t label = kGenericLabel) {
  return g->Add(new CFloatDefault(g, name, path, label, value));
}
inline CLengthDefault* addlength(CDefaultContainer* g, const char* name, float mm, const char* path = "",
                                 uint32_t label = kGenericLabel) {
  return g->Add(new CLengthDefault(g, name, path, label, mm));
}
inline CInchAreaDefault* addarea(CDefaultContainer* g, const char* name, float mm2, const char* path = "",
                                 uint32_t label = kGenericLabel) {
  return g->Add(new CInchAreaDefault(g, name, path, label, mm2));
}
inline CTextDefault* addtext(CDefaultContainer* g, const char* name, const char* text, const char* path = "",
                             uint32_t label = kGenericLabel) {
  return g->Add(new CTextDefault(g, name, path, label, text));
}
// A password: kept in protected form wherever it is stored or exported.
inline CTextDefault* addpassword(CDefaultContainer* g, const char* name, const char* path = "",
                                 uint32_t label = kGenericLabel) {
  CTextDefault* v = g->Add(new CTextDefault(g, name, path, label, ""));
  v->SetProtected(true);
  return v;
}
inline CFileDefault* addfile(CDefaultContainer* g, const char* name, const char* text, const char* path = "",
                             uint32_t label = kGenericLabel) {
  return g->Add(new CFileDefault(g, name, path, label, text));
}
inline CRegKeyDefault* addregkey(CDefaultContainer* g, const char* name, const char* text, const char* path = "",
                                 uint32_t label = kGenericLabel) {
  return g->Add(new CRegKeyDefault(g, name, path, label, text));
}
inline CTransTextDefault* addtranstext(CDefaultContainer* g, const char* name, const char* text,
                                       const char* path = "", uint32_t label = kGenericLabel) {
  return g->Add(new CTransTextDefault(g, name, path, label, text));
}
inline CStringArrayDefault* addstrings(CDefaultContainer* g, const char* name, const char* path = "",
                                       uint32_t label = kGenericLabel) {
  return g->Add(new CStringArrayDefault(g, name, path, label));
}
// A radio value of a kind with its own choices.
template <class Kind>
Kind* addradio(CDefaultContainer* g, const char* name, int32_t choice, const char* path = "",
               uint32_t label = kGenericLabel) {
  return g->Add(new Kind(g, name, choice, path, label));
}

}  // namespace qbdef

// A radio-button kind with a fixed list of choices.
#define QB_RADIO_KIND(cls, ...)                                                                           \
  class cls : public CRadioButtonDefault {                                                                \
   public:                                                                                                \
    cls(CDefaultContainer* container, std::string name, int32_t choice, std::string corepath,             \
        uint32_t labelid)                                                                                 \
        : CRadioButtonDefault(container, std::move(name), choice, std::move(corepath), labelid) {         \
      for (uint32_t id : {__VA_ARGS__}) AddChoice(id);                                                    \
    }                                                                                                     \
    const char* ClassName() const override { return #cls; }                                               \
  };

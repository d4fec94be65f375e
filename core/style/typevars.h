// Reading and writing the members of one TYPES entry ("TYPES.TP3.",
// "TYPES.F2.", "TYPES.C7.") by member name.
//
// A missing member, or one of the wrong kind, reads as absent and leaves no
// message code (the variable store's name readers clear it).
#pragma once

#include <cstdint>
#include <string>

struct zdoc_tag;

class ztypeentry {
 public:
  // kind "TP", "F" or "C"; number the entry number.
  ztypeentry(zdoc_tag* doc, const char* kind, int number);
  // The entry of a prefix already formed ("TYPES.TP3.").
  ztypeentry(zdoc_tag* doc, const std::string& prefix) : doc_(doc), prefix_(prefix) {}

  const std::string& prefix() const { return prefix_; }
  std::string path(const char* member) const { return prefix_ + member; }

  // True and the value when the real member exists.
  bool real(const char* member, float* value) const;
  // The value, or 0 when missing.
  float realor0(const char* member) const;
  // Rounded as the tables round: value + 0.5, truncated.
  bool rounded(const char* member, int16_t* value) const;
  bool has(const char* member) const;
  // True and the text (at most capacity characters) when the text member
  // exists; longer texts read as missing.
  bool text(const char* member, char* buffer, int capacity) const;
  bool text(const char* member, std::string* out) const;

  void setreal(const char* member, float value) const;
  void settext(const char* member, const char* text) const;
  void remove(const char* member) const;

 private:
  zdoc_tag* doc_;
  std::string prefix_;
};

// value + 0.5 truncated to int16 (the tables' rounding), clamped to the
// int16 range.
int16_t roundtotypes(float value);
// The value truncated toward zero, clamped to the int16 range.
int16_t trunctotypes(float value);
// "TYPES.NTYPE" truncated, 0 when missing.
int typescount(zdoc_tag* doc);

// Keeps the command text buffer across a table build: the variable store's
// name readers parse names in that buffer, and a table built while a command
// runs must not change the text its reports show.
class zkeepcmdtext {
 public:
  zkeepcmdtext();
  ~zkeepcmdtext();
  zkeepcmdtext(const zkeepcmdtext&) = delete;
  zkeepcmdtext& operator=(const zkeepcmdtext&) = delete;

 private:
  std::string text_;
  int16_t length_;
};

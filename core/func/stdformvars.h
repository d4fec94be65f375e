// Reading and writing the variables of a standard's input form by their
// dotted paths ("STDV.M<m>.V<i>.FORM$" and the rest): the helpers that the
// form services share. Reads of missing variables take their fallback and
// leave the message code blank.
#pragma once

#include <string>

struct zdoc_tag;
struct zview_tag;

namespace stdform {

// "STDV." or, for the file copy, "STDVF.".
const char* rootof(int fromfile);
// "STDV.M<m>." and the entry record "STDV.M<m>.V<i>." / "STDV.M<m>.RAD<i>.".
std::string menupath(int fromfile, int m);
std::string entrypath(int fromfile, int m, bool radio, int i);

// The variable exists; no message remains.
bool exists(zdoc_tag* doc, const std::string& name);
// A real read as an integer (value + 0.5, truncated); false (0) when missing.
bool readint(zdoc_tag* doc, const std::string& name, int* value);
int readint(zdoc_tag* doc, const std::string& name, int fallback);
// A text cut to at most limit bytes (never inside a double-byte character);
// false (empty) when missing.
bool readtext(zdoc_tag* doc, const std::string& name, std::string* out, size_t limit);
bool settext(zdoc_tag* doc, const std::string& name, const char* text);

// The text cut to at most limit bytes without splitting a double-byte
// character.
std::string cut(const std::string& text, size_t limit);
// Copies the text, cut to room - 1 bytes, into a terminated field.
void copyto(char* field, size_t room, const std::string& text);
std::string upper(std::string s);
std::string stripleading(const std::string& s);
bool endswith(const std::string& s, char c);
// A variable name as the form uses it: 7 characters, upper case.
std::string formname(const std::string& text);

// The menu kind (getvqmenukind) of a menu of the form or of its file copy.
int menukind(zdoc_tag* doc, int fromfile, int m);
// NRST for a radio menu, else NVVAR, else NVAR.
int visiblecount(zdoc_tag* doc, int fromfile, int m);
// The entry count: NRST for a radio menu, else NVAR.
int entrycount(zdoc_tag* doc, int fromfile, int m);
// The variable name of an entry (CURR$ of a radio group, VAR$ of a
// variable); false (empty) when missing.
bool entryname(zdoc_tag* doc, int fromfile, int m, bool radio, int i, std::string* name);

// Makes a document current for the life of the scope (and the document and
// view before current again afterwards): expressions of a form are evaluated in its own
// design.
class docscope {
 public:
  explicit docscope(zdoc_tag* doc);
  ~docscope();
  docscope(const docscope&) = delete;
  docscope& operator=(const docscope&) = delete;

 private:
  zdoc_tag* saved_;
  zview_tag* savedview_;
};

}  // namespace stdform

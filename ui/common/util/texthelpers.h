// Small text helpers of the front end: cutting, quoting, copying and
// parsing the texts of fields and command lines. They keep no state and
// need nothing of the application, so any layer may use them. Texts are
// UTF-8, as everywhere in the front end: a character of several bytes is
// never split or taken apart.
#pragma once

#include <string>
#include <vector>

// The text without its leading space characters (only ' ' counts).
std::string TrimLeadingBlanks(const std::string& text);
// The text between quote characters with every quote inside doubled; an
// empty text stays empty.
std::string QuoteText(const std::string& text, char quote);
// The n-th (from 1) word of the text, words parted by runs of blanks; with
// underscores, every '_' of that word becomes a blank. Empty when n < 1 or
// the words run out.
std::string GetNthWord(const std::string& text, int n, bool underscores);
// The same word by a plain scan (blanks are ' ' alone).
std::string ExtractWord(const std::string& text, int n);
std::string ReplaceChar(const std::string& text, char from, char to);
// Removes every such character in place; answers how many went.
int RemoveChar(std::string& text, char c);
// Copies the text into buffer (size bytes with the terminating zero); a
// longer text is cut at a character boundary. A null buffer or size < 1
// is left alone.
void CopyTextToBuffer(const std::string& text, int size, char* buffer);
// Blanks trimmed, then digits with an optional leading '-': the value is
// stored and the answer is whether it is at least minimum. Anything else
// (or an empty text) answers false and leaves value alone. A lone '-' is 0;
// a number beyond the range of int counts as not a number.
bool ParseIntAtLeast(const std::string& text, int minimum, int& value);
// Position of the first element equal to text, -1 when none.
int FindInStringList(const std::string& text, const std::vector<std::string>& list);

// What the rule-type lists and the pointage fields show and accept: the
// list texts of used types, the text column and sample line of a list
// item, the sample pictures of the special rules, drop-down heights and
// the pointage a text stands for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 0 with the pointage ("1.5" is 255, else a whole number 0 to 250); the
// string of the refusal otherwise (21961 no whole number, 21873 out of
// range).
uint32_t ParsePointageValue(const std::string& text, int* pointage);
// The pointage as a list shows it.
std::string PointageValueText(int pointage);
// The list text of a used type: its display name, else "类型 <n>".
std::string UsedTypeListText(int type, const std::string& displayname);
// Type 99 is never listed from a design's used types.
bool ListsUsedType(int type);
// The width of the text column of an item: the widest text plus 5 or half
// the item, at most 0.618 of it.
int TypeTextColumn(int itemwidth, int widesttext);
// The pixel width of a rule's sample line (at least 1).
int SampleLineWidth(int pointage);
// The sample picture of a special rule by its kind keyword, else by words
// of its name; 0 for none.
uint32_t SamplePictureOf(const std::string& keyword, const std::string& name);
// Lines of a type list's drop-down: the items (at most 20), fewer when
// they would not fit the usable height; the drop-down is two lines more.
int TypeDropDownLines(int count, int usableheight, int lineheight);
// Lines of the pointage drop-down.
int PointageDropDownLines(int count);
// The texts of a list's items, in order, as the core document keeps them:
// joined with two backslashes into one text of at most 4,096 bytes (its
// terminator included). A text that would run past that is left out
// whole, never cut to another name.
std::string RuleTypeListText(const std::vector<std::string>& texts);

// The file windows of a document grouped by file, and the check that report
// file numbers and window kinds agree before a report is made.
#pragma once

#include <cstdint>
#include <vector>

struct zdoc_tag;
struct zitem;

// One group of file windows: the file number, the kind and copies of the
// group's file-window items.
struct zFilewinType {
  int32_t filenum;
  int32_t kind;
  zitem* items;
};

// Selector 1 the windows of kinds 1 to 4, 2 those of kind 6, any other none;
// groups run by file number, a kind-4 group first among one number's.
std::vector<zFilewinType*> getfilewindowlist(zdoc_tag* doc, int selector);
void iFreeFilewinTypeList_impl(std::vector<zFilewinType*>* list);
// The highest file number the document uses (texts' report field numbers up
// to 100, file windows' numbers, 1 for a kind-1 window).
int highestfilenumber(zdoc_tag* doc);
// 0 when the report file numbers agree; 1 kinds in conflict on one number,
// 2 a kind-4 window off file 1, 3 kind 1 never on file 1, 4 report field
// numbers above 100 without 101.
int icheckreportfilenumbers_impl(zdoc_tag* doc);

// Stripping components: design files placed on the male board as element
// sections "GT<n>" whose class 701..799 names the file through the
// document's text variables "STCOM.C<k>.W$" (class 700 + k). A component's
// alignment marks (rule types 203, 204) and its outline (190) are kept in a
// child section "ALIGN".
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zenviron;
struct zitem;
struct zitemtree;

constexpr int16_t kClassPlainElement = 700;
constexpr int kMaxComponentClasses = 99;

// The element section for a component placed by the transform: in
// MSTRIP:STRIPIN when its origin lies in a female hole, else in
// MSTRIP:STRIPOUT:GUL (both made when missing).
zitemtree* newcomponentsection(zdoc_tag* doc, const ztransform_tag& placement);
// Files the placed component: its sections take the document's classes of
// their files, its marks are rebuilt in "ALIGN" sections, and the section
// takes the class of the file.
void registercomponent(zdoc_tag* doc, zdoc_tag* source, const char* file, const ztransform_tag& placement,
                       bool split, zitemtree* section);
// True when a class holds the name (case ignored); *cls is that class or
// the first free one (0 when all 99 hold other names).
bool findcomponentclass(zdoc_tag* doc, const char* name, int* cls);
// The class number (1..99) of the name, registered when new; 0 when every
// class holds another name.
int componentclassof(zdoc_tag* doc, const char* name);
bool getcomponentfile(zdoc_tag* doc, int cls, char* text, int capacity);
// The lower half of the closed outline (190) as marks of rule type 203,
// left to right; none when the outline does not close.
zitem* componentlowermarks(const zitem* items);
// The frame point and the transform from document coordinates into the
// component's frame.
void componentframe(const zitem* marks, const zitem* others, zcoord_tag* point, ztransform_tag* transform);
bool ispinsonly(const zitem* items);
zitemtree* getfemalemodsection(zdoc_tag* doc);
zitem* getenvironitems(const zenviron* env);
zitem* getsectionitemsofrule(zdoc_tag* doc, zitemtree* section, int16_t rule);
bool sameextent(const zitem* a, const zitem* b);

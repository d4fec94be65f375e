// Defaults of a standard's variables: each variable's formula (an
// expression, optionally rounded up or down to a step, or a macro line
// beginning "EXE" that hands its result back in "&VALUE"), the default item
// of a radio group, a whole menu's defaults with overrides, and the values a
// report or counter design takes over from the design it is made for.
//
// Formula errors are reported by the results; no message code is left,
// except that a carry-over keeps the code of a neighbouring service that
// has not been built (its board settings).
#pragma once

#include <string>

#include "core/func/stdmenus.h"

struct zdoc_tag;
struct zview_tag;

// 1 when variable i of menu m got its default; 0 when it cannot be read, its
// formula failed or it cannot be set.
int isetvqvardefault_impl(zdoc_tag* doc, int m, int i);
// The default of a real variable without setting it (0 for an empty formula
// and for text variables); 1, or 0 on failure.
int igetvqrealvardef_impl(zdoc_tag* doc, int m, int i, float* value);
// The design variable of radio group i gets its default item number.
int setstdradiodefault(zdoc_tag* doc, int m, int i);
// Every variable of menu m gets its default, then the first n pairs of list
// override them (a text variable named there becomes empty). 1 when every
// default was set.
int isetvqmenudefaults_impl(zdoc_tag* doc, int m, int n, const zstdvarvalue* list);
// The standard variables of dst take the values of the same variables in
// src (lengths converted between inch and millimetre designs). dst and its
// view stay current.
void copystdvalues(zdoc_tag* src, zview_tag* srcview, zdoc_tag* dst, zview_tag* dstview);

// The formula text that an expression default evaluates: the formula, or
// "ROUNDUP(" / "ROUNDDOWN(" formula "," step ")" by the rounding mode.
std::string stdroundedformula(const char* formula, int round, const char* step);

// Property defaults carried in a document's "PDEF." variables, so that they
// travel with designs, standards and templates: each family's record is
// written into its own record variable and read back from it.
//
// Restoring returns 1, or 0 when a required member is missing (the record
// is then partly filled); missing optional members take their defaults.
// Integer and flag fields are read back by truncation, clamped to their
// width; texts are cut to their fields. No code is left in the message.
#pragma once

#include "core/model/propdefaults.h"

struct zdoc_tag;

void isavearrowpropdefaults_impl(zdoc_tag* doc, const zarrowprops* rec);
int irestorearrowpropdefaults_impl(zdoc_tag* doc, zarrowprops* rec);
void isavedimpropdefaults_impl(zdoc_tag* doc, const zdimprops* rec);
int irestoredimpropdefaults_impl(zdoc_tag* doc, zdimprops* rec);
void isavetextpropdefaults_impl(zdoc_tag* doc, const ztextpropdefaults* rec);
int irestoretextpropdefaults_impl(zdoc_tag* doc, ztextpropdefaults* rec);
void isavehatchpropdefaults_impl(zdoc_tag* doc, const zhatchprops* rec);
int irestorehatchpropdefaults_impl(zdoc_tag* doc, zhatchprops* rec);
void isavegraphicspropdefaults_impl(zdoc_tag* doc, const zgraphicsprops* rec);
int irestoregraphicspropdefaults_impl(zdoc_tag* doc, zgraphicsprops* rec);
void isavelinetypelabeldef_impl(zdoc_tag* doc, const zltlabeldefaults* rec);
int irestorelinetypelabeldef_impl(zdoc_tag* doc, zltlabeldefaults* rec);
void isavematedef_impl(zdoc_tag* doc, const zmatelabelprops* rec);
int irestorematedef_impl(zdoc_tag* doc, zmatelabelprops* rec);
void isaveprintareadef_impl(zdoc_tag* doc, const zprintareaprops* rec);
int irestoreprintareadef_impl(zdoc_tag* doc, zprintareaprops* rec);
void isavedynamicartdef_impl(zdoc_tag* doc, const zdynamicartprops* rec);
int irestoredynamicartdef_impl(zdoc_tag* doc, zdynamicartprops* rec);
void isavegeompropdefaults_impl(zdoc_tag* doc, const zgeomprops* rec);
int irestoregeompropdefaults_impl(zdoc_tag* doc, zgeomprops* rec);

// The rounding value of an 'S' format dimension: 20 in twentieths mode,
// else 20 becomes 0 and any other positive value 16.
void fixsixteenthsrounding(zdimprops* rec);

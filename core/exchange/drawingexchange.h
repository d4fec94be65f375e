// Services of the drawing exchange formats (DDES3 files).
#pragma once

#include <cstdint>

#include "core/fold/fold3dtypes.h"
#include "core/geom/geomtypes.h"

// Handles, tables and flags are passed as void pointers, so the compiler cannot catch a wrong
// type; the caller must match what the implementation expects.
int iddes3checkfile_impl(const char* file, void* handle);
bool iddes3gettable_impl(const char* file, void* table);
bool iddes3getattrs_impl(const char* file, int* a, int* b, int* c, int* d);
bool iddes3badlines_impl(const char* file, void* handle, int* a, int* b, char* text, int c, int d);
int iddes3fiximportflags_impl(const char* file, void* flags);
void iddes3setimportopt_impl(int option);

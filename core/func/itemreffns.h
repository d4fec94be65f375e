// The front end's questions about item references in expressions.
#pragma once

// 2 when the expression is an intersection of two item references one of
// which is the given reference (the other is copied to out), 1 when it is
// such an intersection of two others, 0 otherwise (out empty). out holds
// 4,096 bytes.
int iinteritemrefs_impl(const char* reference, const char* expression, char* out);

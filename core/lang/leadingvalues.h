// Leading values of verbs: the values written straight after the verb word,
// before the first keyword.
#pragma once

// Compiles the leading text start..end (start > end: empty) of the current
// verb in the verb's form. Success is a blank message code.
void compileleadingvalues(int start, int end);

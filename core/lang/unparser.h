// Writing the parsed command back as command text (command log, echo and
// the context of a message).
#pragma once

// Empties the command text buffer and writes keyword k (0..290, 290 = the
// verb's leading values) with its values in the keyword's form; magnitude
// chooses the number format (below 10 the small-number pair). May set
// "UITBUF". Not built yet: sets "NOTIMP".
void unparsekeyword(int k, float magnitude);

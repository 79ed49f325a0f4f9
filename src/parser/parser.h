// parser: cutting a command line into words.
#pragma once

// Splits str in place into at most maxArgs - 1 words, honouring quotes, and
// stops at the first ';' outside quotes.  TRUE with the words in argv and
// their count in *argc; *remainder then points at the text after that ';'
// (blanks skipped, possibly empty), or is NULL when the line is used up.
// FALSE after a message for an unmatched double quote or too many words.
// Words keep their double quotes; 'c' in single quotes is the character c.
bool ParsSplit(char *str, int maxArgs, int *argc, char **argv, char **remainder);

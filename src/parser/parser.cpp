// Splitting command lines into words.
#include <cctype>

#include "parser/parser.h"
#include "utils/utils.h"

static inline bool parsIsBlank(char c)
{
    return c != '\0' && isspace((unsigned char) c);
}

bool ParsSplit(char *str, int maxArgs, int *argc, char **argv, char **remainder)
{
    // Words are copied towards the front of the line; the copy never
    // overtakes the text still to be read, so this works in place.
    char *src = str;
    char *dst = str;

    *argc = 0;
    while (parsIsBlank(*src)) src++;
    char stop = *src;
    argv[0] = dst;

    while (*src != '\0' && *src != ';') {
        if (src[0] == '\'' && src[1] != '\0' && src[2] == '\'') {
            *dst++ = src[1];
            src += 3;
        } else if (*src == '"') {
            char quote = *src;
            *dst++ = *src++;
            while (*src != quote) {
                if (*src == '\\') {
                    *dst++ = *src++;
                    if (*src == '\0') break;
                    *dst++ = *src++;
                    continue;
                }
                if (*src == '\0') break;
                *dst++ = *src++;
            }
            if (*src == '\0') {
                TxError("Unmatched %c in string.\n", quote);
                return false;
            }
            *dst++ = *src++;
        } else {
            *dst++ = *src++;
        }

        if (*src == '\0' || *src == ';' || parsIsBlank(*src)) {
            while (parsIsBlank(*src)) src++;
            // Read the stop character before the terminator is stored: the
            // terminator may land on it.
            stop = *src;
            *dst++ = '\0';
            (*argc)++;
            if (*argc >= maxArgs) {
                TxError("Too many arguments.\n");
                if (remainder) *remainder = nullptr;
                return false;
            }
            argv[*argc] = dst;
            if (stop == '\0' || stop == ';') break;
        }
    }

    if (remainder == nullptr) {
        ReportBotch("ParsSplit");
        return false;
    }
    if (stop == ';') {
        src++;
        while (parsIsBlank(*src)) src++;
        *remainder = src;
    } else {
        *remainder = nullptr;
    }
    return true;
}

/* A pass-through libintl for the Windows build of GLib: Pellacot ships no
 * message catalogues for GLib, so every lookup returns the text it was given
 * (with the plural form chosen the English way). GLib only needs the names to
 * link and to compile; GNU gettext itself would add a library and a runtime
 * DLL for nothing. */
#ifndef PELLACOT_LIBINTL_H
#define PELLACOT_LIBINTL_H

#include <locale.h>

/* The Windows C runtime has no LC_MESSAGES; GNU libintl uses this value. */
#ifndef LC_MESSAGES
#define LC_MESSAGES 1729
#endif

/* The lookups return one of their arguments; saying so lets the compiler
 * check a translated printf format against its arguments (GLib builds with
 * -Werror=format-nonliteral). */
#if defined(__GNUC__)
#define PELLACOT_INTL_FORMAT_ARG(n) __attribute__((__format_arg__(n)))
#else
#define PELLACOT_INTL_FORMAT_ARG(n)
#endif

#ifdef __cplusplus
extern "C" {
#endif

char* gettext(const char* msgid) PELLACOT_INTL_FORMAT_ARG(1);
char* dgettext(const char* domainname, const char* msgid) PELLACOT_INTL_FORMAT_ARG(2);
char* dcgettext(const char* domainname, const char* msgid, int category) PELLACOT_INTL_FORMAT_ARG(2);
char* ngettext(const char* msgid1, const char* msgid2, unsigned long n) PELLACOT_INTL_FORMAT_ARG(1)
    PELLACOT_INTL_FORMAT_ARG(2);
char* dngettext(const char* domainname, const char* msgid1, const char* msgid2, unsigned long n)
    PELLACOT_INTL_FORMAT_ARG(2) PELLACOT_INTL_FORMAT_ARG(3);
char* dcngettext(const char* domainname, const char* msgid1, const char* msgid2, unsigned long n,
                 int category) PELLACOT_INTL_FORMAT_ARG(2) PELLACOT_INTL_FORMAT_ARG(3);
char* textdomain(const char* domainname);
char* bindtextdomain(const char* domainname, const char* dirname);
char* bind_textdomain_codeset(const char* domainname, const char* codeset);

#ifdef __cplusplus
}
#endif

#endif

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

#ifdef __cplusplus
extern "C" {
#endif

char *gettext(const char *msgid);
char *dgettext(const char *domainname, const char *msgid);
char *dcgettext(const char *domainname, const char *msgid, int category);
char *ngettext(const char *msgid1, const char *msgid2, unsigned long n);
char *dngettext(const char *domainname, const char *msgid1, const char *msgid2, unsigned long n);
char *dcngettext(const char *domainname, const char *msgid1, const char *msgid2, unsigned long n,
                 int category);
char *textdomain(const char *domainname);
char *bindtextdomain(const char *domainname, const char *dirname);
char *bind_textdomain_codeset(const char *domainname, const char *codeset);

#ifdef __cplusplus
}
#endif

#endif

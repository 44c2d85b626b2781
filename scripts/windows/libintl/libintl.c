/* Pass-through message lookups: see libintl.h for why. */
#include "libintl.h"

#include <stddef.h>

static char default_domain[] = "messages";

char* gettext(const char* msgid) { return (char*)msgid; }

char* dgettext(const char* domainname, const char* msgid) {
    (void)domainname;
    return (char*)msgid;
}

char* dcgettext(const char* domainname, const char* msgid, int category) {
    (void)domainname;
    (void)category;
    return (char*)msgid;
}

char* ngettext(const char* msgid1, const char* msgid2, unsigned long n) {
    return (char*)(n == 1 ? msgid1 : msgid2);
}

char* dngettext(const char* domainname, const char* msgid1, const char* msgid2, unsigned long n) {
    (void)domainname;
    return ngettext(msgid1, msgid2, n);
}

char* dcngettext(const char* domainname, const char* msgid1, const char* msgid2, unsigned long n,
                 int category) {
    (void)domainname;
    (void)category;
    return ngettext(msgid1, msgid2, n);
}

/* textdomain(NULL) asks for the current domain; GLib compares it with the
 * default one to decide whether translating could ever matter. */
char* textdomain(const char* domainname) { return domainname != NULL ? (char*)domainname : default_domain; }

char* bindtextdomain(const char* domainname, const char* dirname) {
    (void)domainname;
    return (char*)dirname;
}

char* bind_textdomain_codeset(const char* domainname, const char* codeset) {
    (void)domainname;
    return (char*)codeset;
}

/*
 * GMime is initialised once per process on the first call. Each call then builds parser options
 * whose fallback charsets are UTF-8 and then ISO-8859-1, and parses the header. It keeps only the
 * mailbox entries, skipping any other kind of address, and releases the list and the options
 * before returning.
 */
#include "mimenames.hpp"

#include <gmime/gmime.h>

namespace smoke {

std::vector<Mailbox> parsemailboxes(const std::string& header) {
    // A function-local static is initialised once, even when callers race, so g_mime_init runs a
    // single time.
    static const bool ready = [] {
        g_mime_init();
        return true;
    }();
    (void)ready;

    GMimeParserOptions* options = g_mime_parser_options_new();
    // Raw 8-bit names that are not UTF-8 are most often Latin-1 in old mail.
    const char* fallback[] = {"UTF-8", "ISO-8859-1", nullptr};
    g_mime_parser_options_set_fallback_charsets(options, fallback);

    std::vector<Mailbox> result;
    InternetAddressList* list = internet_address_list_parse(options, header.c_str());
    if (list != nullptr) {
        for (int i = 0; i < internet_address_list_length(list); ++i) {
            InternetAddress* ia = internet_address_list_get_address(list, i);
            if (!INTERNET_ADDRESS_IS_MAILBOX(ia)) continue;
            const char* name = internet_address_get_name(ia);
            const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(ia));
            // A missing name or address becomes an empty string, since a std::string cannot be
            // built from a null pointer.
            result.push_back({name != nullptr ? name : "", addr != nullptr ? addr : ""});
        }
        g_object_unref(list);
    }
    g_mime_parser_options_free(options);
    return result;
}

}  // namespace smoke

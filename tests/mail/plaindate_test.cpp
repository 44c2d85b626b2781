/*
 * Checks readplaindate against GMime's own date decoding, case by case. Each value it accepts must
 * come out as the same Unix seconds GMime gives, and each value it declines must return no value.
 * bygmime turns GMime's result into the same optional form, so both answers compare directly.
 */
#include "mail/plaindate.hpp"

#include "mail/gobjectptr.hpp"
#include "mail/messagereader.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pellacot::mail {
namespace {

// An empty result means GMime could not decode the value; the GDateTimePtr owns the decoded time
// and releases it.
std::optional<std::int64_t> bygmime(const std::string& value) {
    const GDateTimePtr when(g_mime_utils_header_decode_date(value.c_str()));
    if (!when) return std::nullopt;
    return static_cast<std::int64_t>(g_date_time_to_unix(when.get()));
}

struct DateCase {
    const char* value;
    bool plain;  // read here; else left to GMime
};

// Every date read here reads as GMime reads it; the other forms are declined.
TEST(PlainDate, AgreesWithGmimeOrDeclines) {
    // Cases marked false need only be declined here, whether or not GMime could decode them.
    const DateCase cases[] = {
        {"Thu, 22 Aug 2002 07:36:16 -0400", true},
        {"Thu, 22 Aug 2002 07:36:16 -0400 (EDT)", true},
        {"  Mon, 2 Sep 2002 00:00:00 +0000", true},
        {"22 Aug 2002 12:36:16 +0100", true},
        {"Sat, 29 Feb 2020 23:59:59 +1400", true},
        {"Wed, 31 Dec 1969 23:59:59 +0000", false},  // before 1970
        {"Fri, 1 Jan 2010 00:00:00 -0930", true},
        {"Thu, 22 Aug 2002 07:36:16 EDT", false},  // a zone name
        {"Thu, 22 Aug 02 07:36:16 -0400", false},  // a two-digit year
        {"Thu, 22 Aug 2002 07:36 -0400", false},   // no seconds
        {"Thu,22 Aug 2002 07:36:16 -0400", false},
        {"Thu, 22 aug 2002 07:36:16 -0400", false},
        {"Thu, 30 Feb 2002 07:36:16 -0400", false},  // no such day
        {"Thu, 22 Aug 2002 24:00:00 -0400", false},
        {"Thu, 22 Aug 2002 07:36:16 -0400 trailing", false},
        {"Thu, 22 Aug 2002 07:36:16 -0400 (a) (b)", false},
        {"Xyz, 22 Aug 2002 07:36:16 -0400", false},
        {"no date at all", false},
        {"", false},
    };
    initmime();
    for (const DateCase& c : cases) {
        const std::optional<std::int64_t> plain = readplaindate(c.value);
        EXPECT_EQ(plain.has_value(), c.plain) << c.value;
        // Both sides are optionals, so a value GMime rejects also fails. For example, 07:36:16
        // -0400 on 22 Aug 2002 must give 1030016176 from both.
        if (plain) EXPECT_EQ(plain, bygmime(c.value)) << c.value;
    }
}

}  // namespace
}  // namespace pellacot::mail

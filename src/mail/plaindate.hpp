#pragma once
// Most Date fields are written exactly as the standard writes them:
// "Thu, 22 Aug 2002 07:36:16 -0400", perhaps with a comment after. Such a
// date is read here; any other form (zone names, two-digit years, missing
// seconds, odd spacing) is left to GMime, which reads them all.

#include <cstdint>
#include <optional>
#include <string_view>

namespace pellacot::mail {

// Seconds since 1970-01-01 UTC; nothing when the value is not of that plain
// form (or not a real date), so that the full parser decides.
std::optional<std::int64_t> readplaindate(std::string_view value);

}  // namespace pellacot::mail

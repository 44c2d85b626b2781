#pragma once
// Most address fields are plain: addresses, or names of plain words before
// an address in angle brackets, separated by commas, all in ASCII. Such a
// list reads the same without GMime, at a fraction of the cost of building
// and freeing its objects; anything else (quotes, comments, groups, encoded
// words, routes, 8-bit text, addresses our rule rejects) is left to GMime.

#include <string_view>
#include <vector>

namespace pellacot::mail {

struct PlainAddress {
    std::string_view address;  // as written; valid by isvalidaddress
    std::string_view name;     // the words before it as written, blanks included; empty when none
};

// The mailboxes of a plain list, in their order; false (out undefined) when
// the value is not plain and needs the full parser.
bool readplainaddresses(std::string_view value, std::vector<PlainAddress>& out);

}  // namespace pellacot::mail

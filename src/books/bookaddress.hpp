#pragma once
// The addresses an address book's field holds, by the rules contacts mode
// uses for the addresses of a message (mail/addressrule.hpp), lower-cased as
// the output holds them.

#include <string>
#include <string_view>
#include <vector>

namespace pellacot::books {

// The addresses of one field's value: a bare address, "mailto:" and all;
// the addresses in angle brackets of "Name <address>" lists; else each word
// of a list separated by commas, semicolons, white space or Google's " ::: "
// that is an address, quoted names and (comments) left aside; else any
// address written in the text. Appends to found, lower-cased.
void addressesin(std::string_view value, std::vector<std::string>& found);

}  // namespace pellacot::books

#pragma once
// What contacts mode calls an address, and the bare addresses of a text.

#include <string>
#include <string_view>
#include <vector>

namespace pellacot::mail {

// A dot-atom local part (letters, digits and ! # $ % & ' * + - / = ? ^ _ `
// { | } ~, single dots between atoms), '@', and a domain of two or more
// labels of letters, digits and hyphens.
bool isvalidaddress(std::string_view address);

// The addresses written in a text as they are written: bare name@domain
// and mailto: links (percent-escapes undone), each valid by isvalidaddress.
// Around a bare address only letters, digits and . _ + - ' count as its
// local part, since running text and links put = ? / & right before
// addresses. Appends to found; the same address may come more than once.
void findtextaddresses(std::string_view text, std::vector<std::string>& found);

}  // namespace pellacot::mail

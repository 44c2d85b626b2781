#include "books/bookaddress.hpp"

#include "common/strings.hpp"
#include "mail/addressrule.hpp"

namespace pellacot::books {

namespace {

bool isspace_(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isspace_(s.front())) s.remove_prefix(1);
    while (!s.empty() && isspace_(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view withoutmailto(std::string_view s) {
    if (s.size() > 7 && equalsnocase(s.substr(0, 7), "mailto:")) s.remove_prefix(7);
    return s;
}

bool take(std::string_view candidate, std::vector<std::string>& found) {
    candidate = withoutmailto(trimmed(candidate));
    if (!mail::isvalidaddress(candidate)) return false;
    found.push_back(lowerascii(candidate));
    return true;
}

}  // namespace

void addressesin(std::string_view value, std::vector<std::string>& found) {
    value = trimmed(value);
    if (value.find('@') == std::string_view::npos) return;
    if (take(value, found)) return;

    // "Name" <address>, <address>: the brackets say which part is the address.
    const std::size_t before = found.size();
    bool bracketed = false;
    for (std::size_t open = value.find('<'); open != std::string_view::npos;
         open = value.find('<', open + 1)) {
        const std::size_t close = value.find('>', open + 1);
        if (close == std::string_view::npos) break;
        bracketed = true;
        take(value.substr(open + 1, close - open - 1), found);
    }
    if (bracketed && found.size() > before) return;

    // A list of bare addresses; quoted names and comments hold none.
    std::string word;
    bool inquote = false;
    int comment = 0;
    const auto endword = [&] {
        if (!word.empty()) take(word, found);
        word.clear();
    };
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (inquote) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inquote = false;
            continue;
        }
        if (comment > 0) {
            if (c == '(')
                ++comment;
            else if (c == ')')
                --comment;
            continue;
        }
        if (c == '"') {
            endword();
            inquote = true;
        } else if (c == '(') {
            endword();
            comment = 1;
        } else if (isspace_(c) || c == ',' || c == ';' || c == '<' || c == '>') {
            endword();
        } else if (c == ':' && !(word.size() == 6 && equalsnocase(word, "mailto"))) {
            endword();
        } else {
            word += c;
        }
    }
    endword();
    if (found.size() > before) return;

    // Anything else: the addresses written in it, as in a message's text.
    std::vector<std::string> intext;
    mail::findtextaddresses(value, intext);
    for (const std::string& address : intext) found.push_back(lowerascii(address));
}

}  // namespace pellacot::books

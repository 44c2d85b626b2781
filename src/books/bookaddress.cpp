/*
 * Pulls the addresses out of one field value in up to three tries, each run only when the one
 * before added nothing. First the whole trimmed value is tried as a single address. Then it is
 * scanned as a list of items, where bracketed parts and bare words are tried one at a time. Last,
 * mail::findtextaddresses searches the raw text. The first two tries keep only what
 * mail::isvalidaddress accepts. Results are appended lower-cased to the caller's vector, so its
 * earlier contents stay, and the list try measures its success against the size it started with.
 */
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
    // Without an '@' no try could yield an address, so the value is left at once.
    if (value.find('@') == std::string_view::npos) return;
    if (take(value, found)) return;

    // A list: items separated by commas or semicolons outside quoted names,
    // (comments) and <brackets>. In an item, brackets say which part is the
    // address; without them each word that is an address counts.
    const std::size_t before = found.size();
    std::string item, word;
    bool inquote = false, bracketed = false, inbracket = false;
    // Depth of nested (comments): '(' raises it and ')' lowers it, and the comment ends when it is
    // back at 0.
    int comment = 0;
    const auto endword = [&] {
        if (!word.empty()) take(word, found);
        word.clear();
    };
    const auto enditem = [&] {
        if (!bracketed) {
            for (const char c : item) {
                if (isspace_(c) || c == ':')
                    endword();
                else
                    word += c;
            }
            endword();
        }
        item.clear();
        bracketed = false;
    };
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (inquote) {
            // A backslash inside quotes skips the next character, so an escaped quote does not end
            // the name.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inquote = false;
        } else if (comment > 0) {
            comment += c == '(' ? 1 : c == ')' ? -1 : 0;
        } else if (inbracket) {
            if (c == '>') {
                take(word, found);
                word.clear();
                inbracket = false;
            } else {
                word += c;
            }
        } else if (c == '"') {
            // A quoted name or a comment puts one space in the item instead of its text, so words
            // on either side stay apart and the name's words are never tried.
            item += ' ';
            inquote = true;
        } else if (c == '(') {
            item += ' ';
            comment = 1;
        } else if (c == '<') {
            // Once an item has brackets, enditem drops its bare words; only the bracketed address
            // counts.
            bracketed = true;
            inbracket = true;
            word.clear();
        } else if (c == ',' || c == ';') {
            enditem();
        } else if (c == ':' && i + 2 < value.size() && value[i + 1] == ':' && value[i + 2] == ':') {
            enditem();  // Google's separator of several values in one cell
            i += 2;
        } else if (c == ':' && lowerascii(std::string_view(item).substr(item.size() >= 6 ? item.size() - 6
                                                                                         : 0)) == "mailto") {
            item.resize(item.size() - 6);  // mailto:address is the address
        } else {
            item += c;
        }
    }
    // With a '<' never closed, the half-read address in word is dropped rather than taken.
    if (!inbracket) enditem();
    // The free-text search runs only when the list try added nothing, so a list's addresses are
    // not appended twice.
    if (found.size() > before) return;

    // Anything else: the addresses written in it, as in a message's text.
    std::vector<std::string> intext;
    mail::findtextaddresses(value, intext);
    for (const std::string& address : intext) found.push_back(lowerascii(address));
}

}  // namespace pellacot::books

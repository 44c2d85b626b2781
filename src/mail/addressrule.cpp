#include "mail/addressrule.hpp"

#include <cstring>

namespace pellacot::mail {

namespace {

bool isalnum_(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool isatext(char c) {
    if (isalnum_(c)) return true;
    switch (c) {
        case '!':
        case '#':
        case '$':
        case '%':
        case '&':
        case '\'':
        case '*':
        case '+':
        case '-':
        case '/':
        case '=':
        case '?':
        case '^':
        case '_':
        case '`':
        case '{':
        case '|':
        case '}':
        case '~':
            return true;
        default:
            return false;
    }
}

bool istextlocal(char c) { return isalnum_(c) || c == '.' || c == '_' || c == '+' || c == '-' || c == '\''; }

bool isdomainchar(char c) { return isalnum_(c) || c == '-'; }

bool validlocal(std::string_view local) {
    if (local.empty() || local.front() == '.' || local.back() == '.') return false;
    char previous = 0;
    for (const char c : local) {
        if (c == '.') {
            if (previous == '.') return false;
        } else if (!isatext(c)) {
            return false;
        }
        previous = c;
    }
    return true;
}

bool validdomain(std::string_view domain) {
    std::size_t labels = 0, length = 0;
    for (const char c : domain) {
        if (c == '.') {
            if (length == 0) return false;
            ++labels;
            length = 0;
        } else if (isdomainchar(c)) {
            ++length;
        } else {
            return false;
        }
    }
    if (length == 0) return false;
    return labels + 1 >= 2;
}

int hexvalue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool startsnocase(std::string_view text, std::size_t at, std::string_view word) {
    if (text.size() - at < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = text[at + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

// The addresses of a mailto: link's address part, its escapes undone.
void mailtoaddresses(std::string_view text, std::size_t at, std::vector<std::string>& found) {
    std::string current;
    for (std::size_t i = at;; ++i) {
        const char c = i < text.size() ? text[i] : '\0';
        const bool ends = c == '\0' || c == '?' || c == '&' || c == '"' || c == '\'' || c == '<' ||
                          c == '>' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ')' || c == ']';
        if (ends || c == ',' || c == ';') {
            if (isvalidaddress(current)) found.push_back(current);
            current.clear();
            if (ends) return;
            continue;
        }
        if (c == '%' && i + 2 < text.size() && hexvalue(text[i + 1]) >= 0 && hexvalue(text[i + 2]) >= 0) {
            current += static_cast<char>(hexvalue(text[i + 1]) * 16 + hexvalue(text[i + 2]));
            i += 2;
        } else {
            current += c;
        }
        if (current.size() > 512) return;
    }
}

}  // namespace

bool isvalidaddress(std::string_view address) {
    const std::size_t at = address.rfind('@');
    if (at == std::string_view::npos) return false;
    return validlocal(address.substr(0, at)) && validdomain(address.substr(at + 1));
}

void findtextaddresses(std::string_view text, std::vector<std::string>& found) {
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t from = 0;
    while (from < size) {
        const void* hit = std::memchr(data + from, '@', size - from);
        if (hit == nullptr) break;
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
        // In running text, = / ? & and the like separate more often than
        // they belong to an address (title=john@..., ?email=john@...): the
        // local part is taken from the characters addresses really use.
        std::size_t start = at;
        while (start > 0 && (istextlocal(data[start - 1]))) --start;
        std::size_t end = at + 1;
        while (end < size && (isdomainchar(data[end]) || data[end] == '.')) ++end;
        from = end > at + 1 ? end : at + 1;
        // Punctuation around an address is not part of it: the local part
        // starts at a letter, digit or underscore after the last double dot,
        // the domain ends before a final dot or hyphen.
        std::size_t localstart = start;
        for (std::size_t i = start; i + 1 < at; ++i)
            if (data[i] == '.' && data[i + 1] == '.') localstart = i + 2;
        while (localstart < at && !isalnum_(data[localstart]) && data[localstart] != '_') ++localstart;
        std::size_t domainend = end;
        while (domainend > at + 1 && (data[domainend - 1] == '.' || data[domainend - 1] == '-')) --domainend;
        const std::string_view candidate = text.substr(localstart, domainend - localstart);
        if (isvalidaddress(candidate)) found.emplace_back(candidate);
    }
    // mailto: links may hide the '@' behind %40.
    for (std::size_t i = 0; i + 7 <= size; ++i) {
        const void* hit = std::memchr(data + i, ':', size - i);
        if (hit == nullptr) break;
        i = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
        if (i >= 6 && startsnocase(text, i - 6, "mailto")) mailtoaddresses(text, i + 1, found);
    }
}

}  // namespace pellacot::mail

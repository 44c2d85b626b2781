/*
 * Reads the header fields that tell how a message was sent into a MessageSignals, and finds the
 * charset a message's header declares. A caller asks issignalfield, which compares a name against
 * a fixed list of ten field names, and hands only matching fields to readsignal. readsignal only
 * ever sets flags, so one MessageSignals must be cleared before each message; it keeps the latest
 * Return-Path and the first List-Post address. declaredcharset walks the header by itself through
 * HeaderFields, preferring a Content-Type charset to that of the first encoded word.
 */
#include "mail/messagesignals.hpp"

#include "common/strings.hpp"
#include "mail/headerfields.hpp"

#include <array>

namespace pellacot::mail {

namespace {

// CR and LF count as blanks, so a value that keeps a line end trims clean.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// The value up to a comment or parameter: "bulk (from the list)" is bulk.
std::string_view firstword(std::string_view value) {
    value = trim(value);
    // A comment right at the start leaves nothing: "(auto) yes" gives an empty word, which every
    // caller treats as no signal.
    const std::size_t end = value.find_first_of(" \t;(");
    return end == std::string_view::npos ? value : value.substr(0, end);
}

bool startsnocase(std::string_view text, std::string_view prefix) {
    // The length test comes first so the substring never runs past the text.
    return text.size() >= prefix.size() && equalsnocase(text.substr(0, prefix.size()), prefix);
}

// The address in "<a@b>", "a@b" or "<mailto:a@b?subject=x>", lower-cased.
std::string bracketed(std::string_view value) {
    value = trim(value);
    const std::size_t open = value.find('<');
    if (open != std::string_view::npos) {
        const std::size_t close = value.find('>', open);
        // With no closing bracket, everything after '<' is kept.
        value = value.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
    }
    value = trim(value);
    if (startsnocase(value, "mailto:")) value.remove_prefix(7);
    const std::size_t query = value.find_first_of("?>");
    if (query != std::string_view::npos) value = value.substr(0, query);
    return lowerascii(trim(value));
}

// readsignal tests the same ten names; a name missing here never reaches it.
constexpr std::array<std::string_view, 10> signalfields = {
    "Auto-Submitted", "X-Autoreply", "X-Autorespond", "Precedence",   "List-Id",
    "List-Unsubscribe", "List-Post", "Return-Path",   "Content-Type", "X-Auto-Reply"};

// A charset name as a header writes it; nothing for what no charset is called.
std::string charsetname(std::string_view name) {
    name = trim(name);
    // Only one pair of surrounding quotes is removed.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    if (name.empty() || name.size() > 40) return {};
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == ':' || c == '-';
        if (!ok) return {};
    }
    std::string lower = lowerascii(name);
    // US-ASCII counts as no declaration, so declaredcharset goes on to look for an encoded word.
    if (lower == "us-ascii" || lower == "ascii") return {};
    return lower;
}

// The charset parameter of a Content-Type value.
std::string contentcharset(std::string_view value) {
    // Each parameter after a ';' is tried; "charsets=x" fails the '=' test below and the search
    // moves on.
    std::size_t at = value.find(';');
    while (at != std::string_view::npos) {
        std::string_view rest = trim(value.substr(at + 1));
        if (startsnocase(rest, "charset")) {
            rest.remove_prefix(7);
            rest = trim(rest);
            if (!rest.empty() && rest.front() == '=') {
                rest = trim(rest.substr(1));
                std::size_t end;
                // A quoted value runs to its closing quote, which charsetname strips; an unclosed
                // one runs to the end.
                if (!rest.empty() && rest.front() == '"') {
                    end = rest.find('"', 1);
                    end = end == std::string_view::npos ? rest.size() : end + 1;
                } else {
                    end = rest.find_first_of("; \t");
                    if (end == std::string_view::npos) end = rest.size();
                }
                return charsetname(rest.substr(0, end));
            }
        }
        at = value.find(';', at + 1);
    }
    return {};
}

// The charset of the first encoded word (=?charset?B?...?=, RFC 2047; a
// language after '*' as RFC 2231 allows) in a value.
std::string encodedwordcharset(std::string_view value) {
    // Example: in "=?UTF-8*en?Q?caf=C3=A9?=" the name is "UTF-8*en", cut at '*' to "utf-8".
    for (std::size_t at = value.find("=?"); at != std::string_view::npos; at = value.find("=?", at + 2)) {
        const std::size_t start = at + 2;
        const std::size_t mark = value.find('?', start);
        // With no later '?', no later encoded word can be complete either.
        if (mark == std::string_view::npos) return {};
        if (mark + 2 < value.size() && value[mark + 2] == '?' &&
            (value[mark + 1] == 'b' || value[mark + 1] == 'B' || value[mark + 1] == 'q' || value[mark + 1] == 'Q')) {
            std::string_view name = value.substr(start, mark - start);
            name = name.substr(0, name.find('*'));
            // A word whose charset name is unusable is passed over for the next "=?".
            if (std::string charset = charsetname(name); !charset.empty()) return charset;
        }
    }
    return {};
}

}  // namespace

bool issignalfield(std::string_view name) {
    for (const std::string_view field : signalfields)
        if (equalsfieldname(name, field)) return true;
    return false;
}

void readsignal(std::string_view name, std::string_view value, MessageSignals& marks) {
    if (equalsfieldname(name, "Auto-Submitted")) {
        const std::string_view word = firstword(value);
        if (!word.empty() && !equalsnocase(word, "no")) marks.autosubmitted = true;
    } else if (equalsfieldname(name, "X-Autoreply") || equalsfieldname(name, "X-Autorespond") ||
               equalsfieldname(name, "X-Auto-Reply")) {
        const std::string_view word = firstword(value);
        // These older markers also write "false" or "0" to say no, unlike Auto-Submitted.
        if (!word.empty() && !equalsnocase(word, "no") && !equalsnocase(word, "false") && word != "0")
            marks.autosubmitted = true;
    } else if (equalsfieldname(name, "Precedence")) {
        const std::string_view word = firstword(value);
        if (equalsnocase(word, "bulk") || equalsnocase(word, "junk")) marks.bulk = true;
        if (equalsnocase(word, "list")) marks.list = true;
        if (equalsnocase(word, "auto_reply")) marks.autosubmitted = true;
    } else if (equalsfieldname(name, "List-Id") || equalsfieldname(name, "List-Unsubscribe")) {
        if (!trim(value).empty()) marks.list = true;
    } else if (equalsfieldname(name, "List-Post")) {
        if (trim(value).empty()) return;
        marks.list = true;
        // "NO" says the list takes no posts; a list may name several ways,
        // the mailto: among them is its address.
        const std::size_t mailto = lowerascii(value).find("mailto:");
        // Only the first List-Post address is kept when several fields carry one.
        if (mailto != std::string_view::npos && marks.listpost.empty())
            marks.listpost = bracketed(value.substr(mailto));
    } else if (equalsfieldname(name, "Return-Path")) {
        marks.hasreturnpath = true;
        // A later Return-Path replaces the address, but the flags set before stay set.
        marks.returnpath = bracketed(value);
        // A message that passed several hops may carry several; the null
        // path of any of them marks it.
        if (marks.returnpath.empty()) marks.nullreturnpath = true;
    } else if (equalsfieldname(name, "Content-Type")) {
        if (startsnocase(trim(value), "multipart/report")) marks.report = true;
    }
}

std::string declaredcharset(std::string_view message) {
    HeaderFields fields(message);
    std::string encoded;
    while (fields.next()) {
        const std::string_view name = fields.name();
        // A Content-Type charset wins even when an encoded word came earlier; the continue keeps
        // the Content-Type value itself from being searched for encoded words.
        if (equalsfieldname(name, "Content-Type")) {
            std::string charset = contentcharset(fields.value());
            if (!charset.empty()) return charset;
            continue;
        }
        // Only the first encoded word's charset is kept, and a search that finds no usable name
        // lets a later field try.
        if (encoded.empty() && fields.value().find("=?") != std::string::npos)
            encoded = encodedwordcharset(fields.value());
    }
    return encoded;
}

}  // namespace pellacot::mail

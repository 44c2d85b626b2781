// The address books kept as lines of text: mutt alias files, abook's own
// file and plain lists of addresses.

#include "books/bookaddress.hpp"
#include "books/bookformats.hpp"
#include "books/booktext.hpp"
#include "common/strings.hpp"
#include "mail/addressrule.hpp"

#include <string>

namespace pellacot::books {

namespace {

bool isblank_(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isblank_(s.front())) s.remove_prefix(1);
    while (!s.empty() && isblank_(s.back())) s.remove_suffix(1);
    return s;
}

// The next word of a line and what follows it.
std::string_view nextword(std::string_view& rest) {
    rest = trimmed(rest);
    std::size_t end = 0;
    while (end < rest.size() && !isblank_(rest[end])) ++end;
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    return word;
}

// A reader that sees each line whole (up to keptlength bytes).
class LineReader : public FormatReader {
public:
    explicit LineReader(FoundAddress found)
        : found_(std::move(found)),
          lines_(keptlength, [this](std::string_view line, bool cut, char) { online(line, cut); }) {}
    void feed(std::string_view text) override { lines_.feed(text); }
    void finish() override {
        lines_.finish();
        done();
    }

protected:
    virtual void online(std::string_view line, bool cut) = 0;
    virtual void done() {}
    void addresses(std::string_view value) {
        found.clear();
        addressesin(value, found);
        for (const std::string& address : found) found_(address);
    }

private:
    FoundAddress found_;
    LineSplitter lines_;
    std::vector<std::string> found;
};

// mutt reads "alias" lines with its configuration parser: a backslash
// escapes the next character, a backslash at the end of a line joins the
// next one, "#" outside quotes starts a comment.
class MuttReader : public LineReader {
public:
    using LineReader::LineReader;

private:
    void online(std::string_view line, bool cut) override {
        if (joined_.size() < keptlength) joined_.append(line.substr(0, keptlength - joined_.size()));
        std::size_t backslashes = 0;
        while (backslashes < line.size() && line[line.size() - 1 - backslashes] == '\\') ++backslashes;
        if (!cut && backslashes % 2 == 1) {
            if (!joined_.empty() && joined_.back() == '\\') joined_.pop_back();
            return;
        }
        command(joined_);
        joined_.clear();
    }
    void done() override {
        if (!joined_.empty()) command(joined_);
        joined_.clear();
    }

    void command(std::string_view line) {
        std::string_view rest = line;
        if (!equalsnocase(nextword(rest), "alias")) return;
        std::string_view word = nextword(rest);
        while (word == "-group") {
            nextword(rest);
            word = nextword(rest);
        }
        // word is the key; the rest is the address list.
        std::string value;
        bool quoted = false;
        for (std::size_t i = 0; i < rest.size(); ++i) {
            const char c = rest[i];
            if (c == '\\' && i + 1 < rest.size()) {
                value += rest[++i];
                continue;
            }
            if (c == '"') quoted = !quoted;
            if (c == '#' && !quoted && (value.empty() || isblank_(value.back()))) break;
            value += c;
        }
        addresses(value);
    }

    std::string joined_;
};

// abook: "[format]" and then one numbered section per contact, its
// addresses in "email=" separated by commas.
class AbookReader : public LineReader {
public:
    using LineReader::LineReader;

private:
    void online(std::string_view line, bool) override {
        line = trimmed(line);
        if (line.empty() || line.front() == '#') return;
        if (line.front() == '[') {
            informat_ = equalsnocase(line, "[format]");
            return;
        }
        const auto equals = line.find('=');
        if (informat_ || equals == std::string_view::npos) return;
        if (equalsnocase(trimmed(line.substr(0, equals)), "email")) addresses(line.substr(equals + 1));
    }

    bool informat_ = false;
};

class ListReader : public LineReader {
public:
    using LineReader::LineReader;

private:
    void online(std::string_view line, bool) override {
        line = trimmed(line);
        if (mail::isvalidaddress(line)) addresses(line);
    }
};

}  // namespace

std::unique_ptr<FormatReader> muttreader(FoundAddress found) {
    return std::make_unique<MuttReader>(std::move(found));
}
std::unique_ptr<FormatReader> abookreader(FoundAddress found) {
    return std::make_unique<AbookReader>(std::move(found));
}
std::unique_ptr<FormatReader> listreader(FoundAddress found) {
    return std::make_unique<ListReader>(std::move(found));
}

}  // namespace pellacot::books

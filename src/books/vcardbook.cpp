// vCard files: only EMAIL properties matter. A physical line that starts
// with a space or tab continues the one before (RFC 2425 folding); in a
// vCard 2.1 quoted-printable value a line ending in "=" continues too.

#include "books/bookaddress.hpp"
#include "books/bookformats.hpp"
#include "books/booktext.hpp"
#include "common/strings.hpp"

#include <string>

namespace pellacot::books {

namespace {

int hexvalue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string quotedprintable(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '=' && i + 2 < value.size() && hexvalue(value[i + 1]) >= 0 &&
            hexvalue(value[i + 2]) >= 0) {
            out += static_cast<char>(hexvalue(value[i + 1]) * 16 + hexvalue(value[i + 2]));
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

// A vCard text value with its escapes undone; a line break separates.
std::string unescaped(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            out += (next == 'n' || next == 'N') ? ' ' : next;
        } else {
            out += value[i];
        }
    }
    return out;
}

// The part of a content line before its value: name and parameters. The
// value starts at the first colon outside a quoted parameter value.
std::size_t valuestart(std::string_view line) {
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == ':' && !quoted) return i;
    }
    return std::string_view::npos;
}

bool isquotedprintable(std::string_view head) {
    // ENCODING=QUOTED-PRINTABLE, or vCard 2.1's bare QUOTED-PRINTABLE parameter.
    const std::string lower = lowerascii(head);
    return lower.find("quoted-printable") != std::string::npos;
}

class VcardReader : public FormatReader {
public:
    explicit VcardReader(FoundAddress found)
        : found_(std::move(found)), lines_(keptlength, [this](std::string_view line, bool cut, char last) {
              physical(line, cut, last);
          }) {}

    void feed(std::string_view text) override { lines_.feed(text); }
    void finish() override {
        lines_.finish();
        flush();
    }

private:
    void physical(std::string_view line, bool cut, char last) {
        if (pending_ && !line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            append(line.substr(1), cut);
        } else if (pending_ && quotedprintable_ && softbreak_) {
            if (!logical_.empty() && logical_.back() == '=') logical_.pop_back();
            append(line, cut);
        } else {
            flush();
            pending_ = true;
            logical_.assign(line);
            const std::size_t colon = valuestart(logical_);
            quotedprintable_ = isquotedprintable(std::string_view(logical_).substr(0, colon));
        }
        softbreak_ = last == '=';
    }

    void append(std::string_view more, bool cut) {
        if (cut || logical_.size() >= keptlength) return;
        logical_.append(more.substr(0, keptlength - logical_.size()));
    }

    void flush() {
        if (!pending_) return;
        pending_ = false;
        const std::string_view line = logical_;
        const std::size_t colon = valuestart(line);
        if (colon == std::string_view::npos) return;
        std::string_view name = line.substr(0, std::min(colon, line.find(';')));
        if (const auto dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
        if (!equalsnocase(name, "EMAIL")) return;
        std::string_view value = line.substr(colon + 1);
        const std::string decoded = quotedprintable_ ? quotedprintable(value) : std::string(value);
        addresses_.clear();
        addressesin(unescaped(decoded), addresses_);
        for (const std::string& address : addresses_) found_(address);
    }

    FoundAddress found_;
    LineSplitter lines_;
    std::string logical_;
    bool pending_ = false;
    bool quotedprintable_ = false;
    bool softbreak_ = false;
    std::vector<std::string> addresses_;
};

}  // namespace

std::unique_ptr<FormatReader> vcardreader(FoundAddress found) {
    return std::make_unique<VcardReader>(std::move(found));
}

}  // namespace pellacot::books

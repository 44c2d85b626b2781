#include "mail/addresspieces.hpp"

#include <algorithm>

namespace pellacot::mail {

namespace {

std::size_t colonsin(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), ':'));
}

// Gathers consecutive addresses into pieces.
class PieceBuilder {
public:
    PieceBuilder(std::string_view value, AddressPieces& out) : value_(value), out_(out) {}

    // The next stretch of the value, [start, end), starting where the last one ended.
    void add(std::size_t start, std::size_t end) {
        const std::size_t colons = colonsin(value_.substr(start, end - start));
        if (colons > maxcolons) {
            finish();
            out_.leftout = true;
            begin_ = end_ = end;
            return;
        }
        if (end_ - begin_ + (end - start) > piecebytes || colons_ + colons > maxcolons) finish();
        end_ = end;
        colons_ += colons;
    }

    void finish() {
        if (end_ > begin_) out_.pieces.push_back(value_.substr(begin_, end_ - begin_));
        begin_ = end_;
        colons_ = 0;
    }

private:
    std::string_view value_;
    AddressPieces& out_;
    std::size_t begin_ = 0, end_ = 0, colons_ = 0;
};

}  // namespace

bool fitsonecall(std::string_view value) {
    return value.size() <= piecebytes && colonsin(value) <= maxcolons;
}

void cutaddresses(std::string_view value, AddressPieces& out) {
    out.pieces.clear();
    out.leftout = false;
    PieceBuilder builder(value, out);
    std::size_t start = 0;
    std::size_t soft = 0;  // after the last blank, comma or semicolon of the stretch
    int comment = 0;
    bool quoted = false, angle = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == ' ' || c == '\t' || c == ',' || c == ';') soft = i + 1;
        bool cut = false;
        if (quoted) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
        } else if (comment > 0) {
            if (c == '\\')
                ++i;
            else if (c == '(')
                ++comment;
            else if (c == ')')
                --comment;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '(') {
            comment = 1;
        } else if (c == '<') {
            angle = true;
        } else if (c == '>') {
            angle = false;
        } else if (!angle && (c == ',' || c == ';')) {
            cut = true;
        }
        const std::size_t end = std::min(i + 1, value.size());
        if (cut) {
            builder.add(start, end);
            start = soft = end;
        } else if (end - start >= piecebytes) {
            // An unclosed quote, comment or angle bracket, or no separator at
            // all: no address is this long, so any cut will do.
            const std::size_t at = soft > start ? soft : end;
            builder.add(start, at);
            start = soft = at;
            comment = 0;
            quoted = angle = false;
        }
    }
    if (start < value.size()) builder.add(start, value.size());
    builder.finish();
}

}  // namespace pellacot::mail

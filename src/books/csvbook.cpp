// CSV exports of address books, read record by record with a small state
// machine, so quoted fields may hold line breaks and a file of any size is
// read in bounded memory. Only the e-mail columns' cells are kept.

#include "books/bookaddress.hpp"
#include "books/bookformats.hpp"
#include "common/strings.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace pellacot::books {

namespace {

// The fields of one record, quotes undone.
std::vector<std::string> splitrecord(std::string_view text, char delimiter) {
    // Starts with one empty field, so empty text gives one empty name. A quote toggles quoting
    // wherever it appears, and inside quotes "" stands for one quote: "x""y",z gives x"y and z.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == delimiter) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

bool ismailcolumn(std::string_view name) {
    const std::string lower = lowerascii(name);
    // Lower-cased first, so "Primary Email" and "E-mail 1 - Value" both match through "mail".
    return lower.find("mail") != std::string::npos || lower.find("courriel") != std::string::npos;
}

class CsvReader : public FormatReader {
public:
    CsvReader(CsvLayout layout, FoundAddress found) : layout_(std::move(layout)), found_(std::move(found)) {
        // Sorted so that keeping can use binary_search on each character.
        std::sort(layout_.columns.begin(), layout_.columns.end());
    }

    void feed(std::string_view text) override {
        for (const char c : text) step(c);
    }
    void finish() override {
        // A last record without a line end is still ended. A file ending in a line end leaves
        // fieldstart and column 0, so no empty record is added.
        if (state_ != State::fieldstart || column_ > 0) endrecord();
    }

private:
    enum class State { fieldstart, unquoted, quoted, quoteinquoted };

    void step(char c) {
        const bool lineend = c == '\r' || c == '\n';
        switch (state_) {
            case State::fieldstart:
                if (c == '"') {
                    state_ = State::quoted;
                } else if (c == layout_.delimiter) {
                    endfield();
                } else if (lineend) {
                    // An empty line, or the LF of a CR LF, ends no record.
                    if (column_ > 0) endrecord();
                } else {
                    state_ = State::unquoted;
                    add(c);
                }
                return;
            case State::unquoted:
                if (c == layout_.delimiter) {
                    endfield();
                } else if (lineend) {
                    endrecord();
                } else {
                    add(c);
                }
                return;
            case State::quoted:
                // Inside quotes, CR and LF are cell text, so a quoted field may span lines.
                if (c == '"')
                    state_ = State::quoteinquoted;
                else
                    add(c);
                return;
            case State::quoteinquoted:
                // A doubled quote inside a quoted field stands for one quote and stays quoted.
                if (c == '"') {
                    add(c);
                    state_ = State::quoted;
                } else if (c == layout_.delimiter) {
                    endfield();
                } else if (lineend) {
                    endrecord();
                } else {
                    // Text after a closing quote: taken as it comes, as spreadsheets do.
                    state_ = State::unquoted;
                    add(c);
                }
                return;
        }
    }

    bool keeping() const {
        // Record 0 is the header, whose names are never read as addresses.
        return record_ > 0 && std::binary_search(layout_.columns.begin(), layout_.columns.end(), column_);
    }
    void add(char c) {
        // A cell keeps at most keptlength bytes; the rest of a long cell is dropped.
        if (keeping() && cell_.size() < keptlength) cell_ += c;
    }
    void endfield() {
        // Empty cells are skipped; addresses_ is reused for every cell, so it is cleared first.
        if (keeping() && !cell_.empty()) {
            addresses_.clear();
            addressesin(cell_, addresses_);
            for (const std::string& address : addresses_) found_(address);
        }
        cell_.clear();
        ++column_;
        state_ = State::fieldstart;
    }
    void endrecord() {
        // The record's last field is ended as any other before the column count restarts.
        endfield();
        column_ = 0;
        ++record_;
    }

    CsvLayout layout_;
    FoundAddress found_;
    State state_ = State::fieldstart;
    std::size_t column_ = 0;
    std::size_t record_ = 0;  // the header is record 0
    std::string cell_;
    std::vector<std::string> addresses_;
};

}  // namespace

std::optional<CsvLayout> csvlayout(std::string_view header) {
    for (const char delimiter : std::array<char, 3>{',', ';', '\t'}) {
        // Semicolon and tab are tried only when the header holds them, while comma is always
        // tried. A one-column header such as "Email" can therefore still give a layout.
        if (header.find(delimiter) == std::string_view::npos && delimiter != ',') continue;
        const std::vector<std::string> names = splitrecord(header, delimiter);
        CsvLayout layout{delimiter, {}};
        // A column is named, not an address: a first line with one is data.
        if (std::any_of(names.begin(), names.end(),
                        [](const std::string& name) { return name.find('@') != std::string::npos; }))
            continue;
        for (std::size_t i = 0; i < names.size(); ++i)
            if (ismailcolumn(names[i])) layout.columns.push_back(i);
        // A split that yields one name counts only for the comma; for semicolon or tab it is
        // passed over.
        if (!layout.columns.empty() && (names.size() > 1 || delimiter == ',')) return layout;
    }
    return std::nullopt;
}

std::unique_ptr<FormatReader> csvreader(CsvLayout layout, FoundAddress found) {
    return std::make_unique<CsvReader>(std::move(layout), std::move(found));
}

}  // namespace pellacot::books

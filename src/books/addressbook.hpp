#pragma once
// The addresses of the address books a user already keeps, so that a run
// can leave out the people already known. What a book is is read from its
// content, never from its name.
//
//     KnownAddresses known;
//     const BookReading reading = readaddressbook(path, known);
//     if (!reading.ok) ... reading.error ...;

#include "books/booktext.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace pellacot::books {

class FormatReader;

enum class BookFormat {
    empty,  // nothing but blank lines: a book with no one in it yet
    vcard,  // vCard 2.1, 3.0 or 4.0, one or many cards a file
    vdir,   // a folder of vCard files, one card a file (khard, vdirsyncer, Evolution)
    csv,    // a CSV export with e-mail columns (Thunderbird, Google, Outlook)
    mutt,   // mutt alias lines
    abook,  // abook's own addressbook file
    list,   // one address a line (Pellacot's own lists)
};

// "vCard", "vCard folder", "CSV", "mutt aliases", "abook", "address list", "empty".
std::string_view bookformatname(BookFormat format);

// The known addresses, lower-cased.
class KnownAddresses {
public:
    void add(std::string_view address) { addresses_.emplace(address); }
    // Looked up as it is: a run asks for every address it finds.
    bool contains(std::string_view address) const { return addresses_.find(address) != addresses_.end(); }
    std::size_t size() const { return addresses_.size(); }
    bool empty() const { return addresses_.empty(); }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::unordered_set<std::string, Hash, std::equal_to<>> addresses_;
};

// Reads any bytes, in pieces of any size, as one address book file: the
// encoding and the format are told from its first 64 KiB.
class BookReader {
public:
    explicit BookReader(KnownAddresses& into);
    ~BookReader();
    BookReader(const BookReader&) = delete;
    BookReader& operator=(const BookReader&) = delete;

    void feed(std::string_view bytes);
    // True once the first bytes showed that this is no address book; the
    // rest need not be read.
    bool refused() const;
    // After the last bytes: the format, or nothing when the bytes are no
    // address book Pellacot reads.
    std::optional<BookFormat> finish();
    // Addresses found, each time one was found (a book may repeat one).
    std::int64_t found() const { return found_; }

private:
    void decoded(std::string_view text);
    void start(bool atend);

    KnownAddresses& into_;
    std::int64_t found_ = 0;
    TextDecoder decoder_;
    std::string text_;     // decoded text of the piece at hand
    std::string pending_;  // decoded text, until the format is known
    std::optional<BookFormat> format_;
    std::unique_ptr<FormatReader> reader_;
    bool refused_ = false;
};

struct BookReading {
    bool ok = false;
    std::string error;  // why not, naming the path
    BookFormat format = BookFormat::empty;
    std::int64_t files = 0;      // files read (a folder's cards)
    std::int64_t addresses = 0;  // addresses read, repeats included
};

// Reads the address book at path into known: a file in any format above,
// or a folder of vCard files (*.vcf, *.vcard in it and its subfolders, no
// links followed). A folder may hold other files; they are passed over.
BookReading readaddressbook(const std::string& path, KnownAddresses& known);

}  // namespace pellacot::books

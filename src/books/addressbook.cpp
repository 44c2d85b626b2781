/*
 * Reads an address book from a file, or from a folder of vCards, into KnownAddresses. BookReader
 * collects decoded text in pending_ until sniffsize bytes have gathered or the input ends. sniff
 * then picks a format from the first lines, and start hands the pending text and all later text to
 * that format's reader. That reader's callback adds each address and counts it. readfile feeds one
 * file a block at a time; readfolder reads each card file in sorted order and sums the results.
 */
#include "books/addressbook.hpp"

#include "books/bookformats.hpp"
#include "common/readfile.hpp"
#include "common/strings.hpp"
#include "mail/addressrule.hpp"
#include "platform/fspath.hpp"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <vector>

namespace pellacot::books {

namespace {

// The text the format is told from. Every format shows itself in its first
// line that is not blank (or a comment); a list of addresses, in every line.
constexpr std::size_t sniffsize = 64 * 1024;

// The lines of the start of a text; the last one only when the text ends
// there or it is a whole line.
std::vector<std::string_view> startlines(std::string_view text, bool whole) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            // Without whole, a final line with no break may be cut off by the window, so it is
            // left out.
            if (whole) lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
        // A CR followed by LF counts as one break, so "a\r\nb" gives two lines, not an empty line
        // between them.
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    return lines;
}

// The first record of a CSV text (a quoted field may hold line breaks).
std::optional<std::string_view> firstrecord(std::string_view text, bool whole) {
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A doubled quote toggles the state twice, so escaped quotes inside a field leave it as it
        // was.
        if (text[i] == '"') quoted = !quoted;
        if (!quoted && (text[i] == '\r' || text[i] == '\n')) return text.substr(0, i);
    }
    // At the end of the text, all of it is the one record; before the end, the record may go on
    // past the window, so there is no answer yet.
    if (whole) return text;
    return std::nullopt;
}

bool issectionnumber(std::string_view line) {
    // Accepts a bracketed run of digits such as "[0]"; "[]" fails the size check.
    if (line.size() < 3 || line.front() != '[' || line.back() != ']') return false;
    const std::string_view inside = line.substr(1, line.size() - 2);
    return std::all_of(inside.begin(), inside.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct Sniffed {
    BookFormat format;
    CsvLayout layout;
};

std::optional<Sniffed> sniff(std::string_view text, bool whole) {
    const std::vector<std::string_view> lines = startlines(text, whole);
    std::optional<std::string_view> first, firstcode;
    // first is the first non-blank line even if it is a comment, since a vCard is told from it.
    // firstcode is the first non-blank line that does not start with '#'.
    for (const std::string_view line : lines) {
        const std::string_view t = trimmed(line);
        if (t.empty()) continue;
        if (!first) first = t;
        if (t.front() != '#') {
            firstcode = t;
            break;
        }
    }
    // Only blank lines: at the end that is an empty book; otherwise the result is nullopt, which
    // start treats as a refusal.
    if (!first) {
        if (whole) return Sniffed{BookFormat::empty, {}};
        return std::nullopt;
    }
    if (first->size() >= 11 && equalsnocase(first->substr(0, 11), "BEGIN:VCARD"))
        return Sniffed{BookFormat::vcard, {}};
    if (firstcode) {
        if (equalsnocase(*firstcode, "[format]") || issectionnumber(*firstcode))
            return Sniffed{BookFormat::abook, {}};
        // Needs "alias", then a space or tab, then more text: "alias x" (size 7) passes, while
        // "alias " (size 6) fails.
        if (firstcode->size() > 6 && equalsnocase(firstcode->substr(0, 5), "alias") &&
            (firstcode->at(5) == ' ' || firstcode->at(5) == '\t'))
            return Sniffed{BookFormat::mutt, {}};
    }
    // Blank space and breaks before the first record are skipped. A non-blank line was found
    // above, so skipped is a real position.
    const std::size_t skipped = text.find_first_not_of("\r\n \t");
    // The text is CSV only when csvlayout gives a layout for its first record; otherwise it may
    // still be a list.
    if (const auto record = firstrecord(text.substr(skipped), whole))
        if (const auto layout = csvlayout(*record)) return Sniffed{BookFormat::csv, *layout};
    // A list: every line an address (the last one may be cut by the window).
    bool any = false;
    // These lines come from startlines, so with whole false a cut-off last line is already left
    // out. A single line that is not a valid address rejects the text.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view t = trimmed(lines[i]);
        if (t.empty()) continue;
        if (!mail::isvalidaddress(t)) return std::nullopt;
        any = true;
    }
    if (any) return Sniffed{BookFormat::list, {}};
    return std::nullopt;
}

// Reads one file through a BookReader, a block at a time. No device or pipe:
// it might never end.
BookReading readfile(const std::string& path, KnownAddresses& known) {
    BookReading reading;
    ReadFile file(path);
    // The message says why opening failed: either the path is not a regular file, or the error the
    // file reports.
    if (!file.isopen()) {
        reading.error = "Cannot read the address book " + path + ": " +
                        (file.notregular() ? std::string("it is no regular file") : file.error());
        return reading;
    }
    BookReader reader(known);
    // The file is read in 1 MiB blocks, and each block is fed as it arrives.
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const long n = file.read(buffer.data(), buffer.size());
        if (n < 0) {
            reading.error = "Cannot read the address book " + path + ": " + file.error();
            return reading;
        }
        if (n == 0) break;
        reader.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        // After a refusal, reading the rest of the file cannot change the outcome.
        if (reader.refused()) break;
    }
    file.close();
    // finish flushes the decoder and sniffs any text still pending; nullopt means no format fits.
    const auto format = reader.finish();
    if (!format) {
        reading.error = path +
                        " is no address book Pellacot reads: give a vCard file or a folder of them, a CSV "
                        "file with an e-mail column (Thunderbird, Google, Outlook), a mutt alias file, an "
                        "abook addressbook or a list of addresses, one a line";
        return reading;
    }
    reading.ok = true;
    reading.format = *format;
    reading.files = 1;
    reading.addresses = reader.found();
    return reading;
}

bool iscardname(const std::filesystem::path& path) {
    // The extension is compared in lowercase, so ".VCF" and ".vCard" count too.
    const std::string extension = lowerascii(platform::utf8of(path.extension()));
    return extension == ".vcf" || extension == ".vcard";
}

BookReading readfolder(const std::string& path, KnownAddresses& known) {
    BookReading reading;
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::string> files;
    fs::recursive_directory_iterator it(platform::fspath(path), fs::directory_options::none, ec);
    // Any error, whether opening the folder or advancing through it, ends the walk and fails the
    // whole folder.
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::error_code kind;
        // Symlinks are skipped, whether they point to files or to folders.
        if (entry.is_symlink(kind)) continue;
        if (entry.is_regular_file(kind) && iscardname(entry.path()))
            files.push_back(platform::utf8of(entry.path()));
    }
    if (ec) {
        reading.error = "Cannot read the address book folder " + path + ": " + ec.message();
        return reading;
    }
    // Sorting makes the cards be read in the same order on every run.
    std::sort(files.begin(), files.end());
    reading.format = BookFormat::vdir;
    for (const std::string& file : files) {
        const BookReading card = readfile(file, known);
        if (!card.ok) {
            // A card that cannot be read could hold anyone: the run would
            // harvest people the user already has.
            if (card.error.starts_with("Cannot read")) {
                reading.error = card.error;
                return reading;
            }
            continue;  // a file named .vcf that holds no card
        }
        ++reading.files;
        reading.addresses += card.addresses;
    }
    reading.ok = true;
    return reading;
}

}  // namespace

std::string_view bookformatname(BookFormat format) {
    // In the order BookFormat lists them.
    static constexpr std::string_view names[] = {"empty",        "vCard", "vCard folder", "CSV",
                                                 "mutt aliases", "abook", "address list"};
    // The static_assert fails the build unless the table holds exactly BookFormat::list + 1 names.
    static_assert(std::size(names) == static_cast<std::size_t>(BookFormat::list) + 1);
    return names[static_cast<std::size_t>(format)];
}

BookReader::BookReader(KnownAddresses& into) : into_(into) {}
BookReader::~BookReader() = default;

void BookReader::feed(std::string_view bytes) {
    if (refused_) return;
    // text_ is cleared before each block is decoded into it; after a refusal, incoming bytes are
    // dropped.
    text_.clear();
    decoder_.feed(bytes, text_);
    decoded(text_);
}

bool BookReader::refused() const { return refused_; }

void BookReader::decoded(std::string_view text) {
    if (reader_) {
        reader_->feed(text);
        return;
    }
    pending_.append(text);
    // The format is chosen as soon as pending_ reaches sniffsize, so a large file is judged from
    // roughly its first 64 KiB.
    if (pending_.size() >= sniffsize) start(false);
}

// Tells the format from the text so far and hands it to its reader.
void BookReader::start(bool atend) {
    const auto sniffed = sniff(pending_, atend);
    if (!sniffed) {
        // A refusal discards the gathered text; feed and finish do nothing from then on.
        refused_ = true;
        pending_.clear();
        return;
    }
    format_ = sniffed->format;
    // Each address a reader reports is added to the target and counted for found().
    const FoundAddress found = [this](std::string_view address) {
        into_.add(address);
        ++found_;
    };
    switch (sniffed->format) {
        case BookFormat::vcard:
            reader_ = vcardreader(found);
            break;
        case BookFormat::csv:
            reader_ = csvreader(sniffed->layout, found);
            break;
        case BookFormat::mutt:
            reader_ = muttreader(found);
            break;
        case BookFormat::abook:
            reader_ = abookreader(found);
            break;
        case BookFormat::list:
        case BookFormat::empty:
        case BookFormat::vdir:
            // Blank lines read as a list finds nobody; later lines may still.
            reader_ = listreader(found);
            break;
    }
    std::string text;
    // Swapping leaves pending_ empty, and from now on decoded passes text straight to the reader.
    text.swap(pending_);
    reader_->feed(text);
}

std::optional<BookFormat> BookReader::finish() {
    if (refused_) return std::nullopt;
    text_.clear();
    // The decoder's remaining bytes are flushed first. If no format was chosen yet, sniffing then
    // runs with atend true, so a short or all-blank text is judged as a whole.
    decoder_.finish(text_);
    decoded(text_);
    if (!reader_) start(true);
    if (refused_) return std::nullopt;
    reader_->finish();
    return format_;
}

BookReading readaddressbook(const std::string& path, KnownAddresses& known) {
    std::error_code ec;
    // A folder is read as a folder of cards. Any other path, or one whose type cannot be
    // determined, goes to readfile, which reports the error.
    if (std::filesystem::is_directory(platform::fspath(path), ec)) return readfolder(path, known);
    return readfile(path, known);
}

}  // namespace pellacot::books

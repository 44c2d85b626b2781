#pragma once
// Export writers: contacts to address-book files, a piece at a time, each
// piece appended to a byte buffer that the caller writes through its own
// file handling (the writers never open files).
//
//     ExportWriter writer(format, exportencoding(format, contacts));
//     std::string bytes;
//     writer.begin(bytes);
//     for (const auto& c : contacts)
//         if (!writer.add(c, bytes)) ...;  // only a Windows-1252 writer can refuse
//     writer.end(bytes);
//
// exportcontacts() does all of this for a whole list. A vdir writer gives
// one card file's bytes per add (VdirWriter writes them to the folder).
//
// Any byte in a name is handled: text that is not UTF-8 is repaired
// (see repairutf8), characters a format cannot carry are escaped, quoted or
// shown as visible symbols, never dropped.

#include "common/contact.hpp"
#include "output/exportformat.hpp"

#include <set>
#include <span>
#include <string>
#include <string_view>

namespace pellacot {

enum class ExportEncoding {
    utf8,         // UTF-8 without a byte-order mark
    utf8bom,      // UTF-8 starting with the byte-order mark EF BB BF
    windows1252,  // Windows-1252 ("ANSI" on Western Windows)
};

// The encoding a file in this format gets when its contacts are not known
// beforehand: the one its importer reads that can hold any name.
ExportEncoding defaultexportencoding(ExportFormat format);

// The encoding a file of exactly these contacts gets: the importer's own
// when it can hold every name and address, else the default one.
ExportEncoding exportencoding(ExportFormat format, std::span<const Contact> contacts);

class ExportWriter {
public:
    explicit ExportWriter(ExportFormat format);
    // Only the CSV formats take another encoding than UTF-8; asking for one
    // elsewhere is a programming error (std::invalid_argument).
    ExportWriter(ExportFormat format, ExportEncoding encoding);

    ExportFormat format() const { return format_; }
    ExportEncoding encoding() const { return encoding_; }

    // The start of the file: a byte-order mark, a header row.
    void begin(std::string& out);
    // One contact. False, with nothing appended, when the file's encoding
    // cannot hold one of its characters (a Windows-1252 file and a name in
    // another script); exportencoding() chooses an encoding where this cannot happen.
    [[nodiscard]] bool add(const Contact& contact, std::string& out);
    // The end of the file.
    void end(std::string& out);

private:
    ExportFormat format_;
    ExportEncoding encoding_;
    std::set<std::string> muttkeys_;  // alias keys given so far; mutt matches them without regard to case
    std::size_t abooknumber_ = 0;     // the next abook section's number
};

// A whole file of these contacts, in the encoding exportencoding() chooses.
std::string exportcontacts(ExportFormat format, std::span<const Contact> contacts);

}  // namespace pellacot

#pragma once
// The output file: an optional header line, then every address followed by
// the separator. Each step reports whether it completed.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pellacot {

inline constexpr std::string_view headerline = "E-mail Address";

// Whether a spreadsheet opens the file at path as comma-separated values:
// its name ends in ".csv", in any letter case.
bool opensinspreadsheet(std::string_view path);

// Whether an address must be written behind an apostrophe in an output
// file that a spreadsheet opens. The byte scan's addresses are made only of
// letters, digits, '.', '_', '-' and '@' and never start with '@': one may
// start with '-' but can then call or link nothing, and stays as it is, so
// the byte scan's output never changes. An address read from a message
// header may be anything an address may be ("=cmd|'/c calc'!a0@example.org"):
// one that starts like a formula (exporttext's startslikeformula) other than
// such a '-' gets the apostrophe that makes a spreadsheet show it as text.
bool needsapostrophe(std::string_view address);

// The address as the output file at path holds it: with the apostrophe
// when the path opens in a spreadsheet and the address needs it.
std::string outputentry(std::string_view path, std::string_view address);

// One address a line, wherever such a list is written: the output file
// (during a run, by Add anyway and by Sort), its NUL-separated form, and the
// lines export for Unix tools. They differ only in how an address is put and
// what ends its line.
class AddressLines {
public:
    enum class Entry {
        asfound,      // the address as it is
        spreadsheet,  // as outputentry puts it in a file a spreadsheet opens
        visible,      // valid UTF-8 (repairutf8), controls but TAB shown as pictures (showcontrols)
    };
    AddressLines(Entry entry, std::string lineend) : entry_(entry), lineend_(std::move(lineend)) {}

    // The output file at path: each address as outputentry gives it,
    // followed by the separator (CR LF unless the user chose another).
    static AddressLines outputfile(std::string_view path, std::string separator);
    // The lines export: each address as visible text on a line of its own
    // ended by LF, as grep, sort and the shell read lines; no control
    // character can break a line in two.
    static AddressLines unixlines() { return {Entry::visible, "\n"}; }

    // Appends the address and its line end to out.
    void add(std::string_view address, std::string& out) const;

private:
    Entry entry_;
    std::string lineend_;
};

// Creates the file anew (emptying an existing one) with the header line and CR LF when asked.
bool createoutputfile(const std::string& path, bool header);

// Appends the address (as outputentry gives it) and the separator to the
// existing file; a missing file is a failure.
bool appendaddress(const std::string& path, std::string_view address, std::string_view separator);

// Rewrites the file with every entry (as outputentry gives it) followed by
// CR LF; no header, no separator.
bool rewritesorted(const std::string& path, const std::vector<std::string>& entries);

}  // namespace pellacot

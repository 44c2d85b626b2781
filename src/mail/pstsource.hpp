#pragma once
// The items of an Outlook data file (.pst, .ost, either format: the 32-bit
// one of Outlook 97-2002 and the 64-bit one since), read through libpff.
//
// The folder tree is walked from the top, each folder's items in their
// order; then, when asked, the items libpff recovers (deleted ones, and
// items no folder reaches any more). Per message: the sender and every
// recipient with their names (an Exchange addressee by the SMTP address
// Outlook keeps for it, else as its transport headers name it), the
// transport headers, the date; per contact its name with each address; per
// distribution list its one-off members. A password on the file is only a
// check Outlook makes, not encryption: the file is read without it. An item
// libpff cannot read counts as damaged and the reading goes on; a file that
// is no Outlook data file, or one so damaged that libpff cannot open it, is
// one failure.

#include "mail/archiveitem.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pellacot::mail {

class PstSource : public ArchiveSource {
public:
    ~PstSource() override;
    PstSource(const PstSource&) = delete;
    PstSource& operator=(const PstSource&) = delete;

    // The file, or nothing with the reason in why.
    static std::unique_ptr<PstSource> open(const std::string& path, const ArchiveOptions& options,
                                           std::string& why);
    // Bytes in memory (the source reads a copy); name stands for them in
    // error texts.
    static std::unique_ptr<PstSource> open(std::string_view bytes, const ArchiveOptions& options,
                                           std::string& why, const std::string& name);

    PulledItem next() override;

    // Whether the first bytes are those of an Outlook data file ("!BDN").
    static bool signature(std::string_view head);

    struct Impl;  // the libpff handles and the walk, kept in the .cpp

private:
    explicit PstSource(std::unique_ptr<Impl> impl);
    void start(std::int64_t size);
    std::unique_ptr<Impl> impl_;
};

}  // namespace pellacot::mail

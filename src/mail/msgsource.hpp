#pragma once
// The message of a saved Outlook message (.msg), read through libolecf.
//
// A .msg file is an OLE compound file: the message's properties are its
// streams (__substg1.0_<tag>, strings in UTF-16 or in the message's code
// page; fixed-size ones together in __properties_version1.0) and each
// recipient a storage of its own (__recip_version1.0_#<n>). The item handed
// out holds the transport headers' addresses when the message kept them,
// then the sender and every recipient with the names and SMTP addresses the
// properties give. Messages attached to it are not read.

#include "mail/archiveitem.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace pellacot::mail {

// Whether a reason open() gave says that the file is a compound file all
// right, but holds no Outlook message (a Word or Excel file).
bool isnomessage(const std::string& why);

class MsgSource : public ArchiveSource {
public:
    ~MsgSource() override;
    MsgSource(const MsgSource&) = delete;
    MsgSource& operator=(const MsgSource&) = delete;

    // The file, its message read, or nothing with the reason in why: a file
    // that is no compound file, or a compound file that holds no Outlook
    // message.
    static std::unique_ptr<MsgSource> open(const std::string& path, std::string& why);
    // Bytes in memory (the source reads a copy); name stands for them in
    // error texts.
    static std::unique_ptr<MsgSource> open(std::string_view bytes, std::string& why, const std::string& name);

    // The message once, then the end.
    PulledItem next() override;

    // Whether the first bytes are those of a compound file (which may hold
    // something else than a message: open() tells).
    static bool signature(std::string_view head);

    struct Impl;  // the libolecf handles, kept in the .cpp

private:
    explicit MsgSource(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace pellacot::mail

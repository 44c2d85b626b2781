#pragma once
// What a run is checked against before anything is opened, and the other
// file steps the front ends share with the job: the mailboxes a list of
// arguments stands for, and the export of contacts after a run.

#include "engine/job.hpp"

#include <optional>
#include <string>
#include <vector>

namespace pellacot {

// Every refusal of a run, before anything is opened or written: a missing
// mailbox or output, a missing known book (but a vCard folder output that
// is one, made by the run), an output, excluded or temporary file that is a
// known book (but that folder), the output, excluded or temporary file being
// a mailbox, a protected file or each other (by device and inode where they exist, so
// links and other spellings are caught), one of them lying anywhere in a
// folder mailbox (by the device and inode of the folders it would be written
// in) or being a message file it reads, an output or excluded file that is
// no regular file (the null device aside: it takes every byte and holds
// none), an existing one without `overwrite`, "-" for a standard stream that
// was closed when the program started, a malformed separator code or length
// limit. Nothing when the request may run.
std::optional<HarvestError> checkrequest(const HarvestRequest& request);

// The temporary file's path for a request: temporaryfolder + "/autoremove.tmp".
std::string temporarypathof(const HarvestRequest& request);

// The files a list of mailbox arguments stands for: a file as it is, a folder
// as the files directly in it whose names end in ".dbx" (any letter case), in
// name order. An error when an argument names nothing usable.
std::optional<std::vector<std::string>> expandmailboxes(const std::vector<std::string>& args,
                                                        HarvestError& error);

// Writes the contacts to an address-book file at path (a whole new file that
// replaces any old one only once it is complete), or for vdir into the
// folder at path, card by card (VdirWriter). Refused, writing nothing,
// when path names one of readfiles (the mailboxes), lies in one that is a
// folder or is one of its messages, or is no regular file.
std::optional<HarvestError> exportcontactsto(const std::string& path, ExportFormat format,
                                             const std::vector<Contact>& contacts,
                                             const std::vector<std::string>& readfiles);

}  // namespace pellacot

#include "engine/checks.hpp"

#include "common/descriptors.hpp"
#include "common/fileidentity.hpp"
#include "common/paths.hpp"
#include "common/strings.hpp"
#include "common/textfile.hpp"
#include "engine/contactstage.hpp"
#include "engine/runmessages.hpp"
#include "mail/mailfolder.hpp"
#include "output/exportwriter.hpp"
#include "output/separator.hpp"
#include "output/vdirwriter.hpp"

#include "platform/files.hpp"
#include "platform/fspath.hpp"

#include <algorithm>
#include <filesystem>
#include <set>

namespace pellacot {

namespace messages = runmessages;

namespace {

// What names a file for the same-file refusals: the file itself when it
// exists, else the folder it would be created in and its name there.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string name;  // only for a file that does not exist yet

    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identityof(const std::string& path) {
    if (path.empty()) return std::nullopt;
    if (isnulldevice(path)) return std::nullopt;  // holds nothing: no run's files meet there
    if (const auto st = platform::statpath(path)) return FileIdentity{st->device, st->inode, {}};
    std::string folder = folderpart(path);
    if (folder.empty()) folder = ".";
    const auto st = platform::statpath(folder);
    if (!st) return std::nullopt;
    return FileIdentity{st->device, st->inode, filenamepart(path)};
}

// A standard stream redirected to or from a file names that file; a pipe or
// a terminal names nothing another path could name.
std::optional<FileIdentity> identityofstream(int fd) {
    const auto st = platform::statdescriptor(fd);
    if (!st || st->type != platform::FileType::regular) return std::nullopt;
    return FileIdentity{st->device, st->inode, {}};
}

bool sameidentity(const std::optional<FileIdentity>& a, const std::optional<FileIdentity>& b) {
    return a && b && *a == *b;
}

bool isregularfile(const std::string& path) {
    const auto st = platform::statpath(path);
    return st && st->type == platform::FileType::regular;
}

HarvestError inputerror(std::string message) { return {ErrorKind::input, std::move(message), {}}; }

// A folder mailbox stands for every file in it and below it: the run reads
// the files it lists when it begins, and a file written anywhere in it could
// be one of them, or a message delivered meanwhile.
struct MailFolder {
    std::string path;          // as the user gave it
    std::set<FileId> folders;  // the mailbox folder and each folder whose files are read
    std::set<FileId> files;    // the files read, some perhaps through links from outside
};

std::vector<MailFolder> mailfoldersof(const std::vector<std::string>& mailboxes) {
    std::vector<MailFolder> mailfolders;
    for (const std::string& mailbox : mailboxes) {
        if (pathkind(mailbox) != PathKind::folder) continue;
        MailFolder folder{mailbox, {}, {}};
        if (const auto id = fileidof(mailbox)) folder.folders.insert(*id);
        const mail::Detection detection = mail::detectcontainer(mailbox);
        mail::FolderListing listing;
        std::string why;
        if (detection.ok() && mail::listmailfolder(mailbox, detection.kind, listing, why)) {
            folder.folders.insert(listing.folders.begin(), listing.folders.end());
            for (const mail::FolderEntry& entry : listing.entries)
                if (entry.note.empty()) folder.files.insert(entry.id);
        }
        mailfolders.push_back(std::move(folder));
    }
    return mailfolders;
}

// How a file written at path would meet a folder mailbox: "is in the mail
// folder ..." or "is a message of the mail folder ...", for the refusal's
// text; nothing when it would not.
std::optional<std::string> inmailfolder(const std::string& path, const std::vector<MailFolder>& mailfolders) {
    if (mailfolders.empty() || path.empty()) return std::nullopt;
    const auto file = fileidof(path);
    const std::vector<FileId> holding = foldersholding(path);
    for (const MailFolder& folder : mailfolders) {
        for (const FileId& id : holding)
            if (folder.folders.count(id) != 0) return "is in the mail folder " + folder.path;
        if (file && folder.files.count(*file) != 0) return "is a message of the mail folder " + folder.path;
    }
    return std::nullopt;
}

// A vCard folder output: a folder, or a name where one can be made, and
// never inside a mail folder being read (its cards would be read as
// messages, or added to the user's mail).
std::optional<HarvestError> checkcardfolder(const std::string& output, bool stream,
                                            const std::vector<MailFolder>& mailfolders) {
    if (stream || isnulldevice(output))
        return inputerror(
            "A vCard folder is written as one file per card into a folder: give a folder as "
            "the output, not " +
            output);
    const PathKind kind = pathkind(output);
    if (kind != PathKind::folder && kind != PathKind::missing)
        return inputerror("The output " + output +
                          " is no folder: a vCard folder holds one file per card. Please choose a folder.");
    // The folder's cards go directly into it: what would hold them is what counts.
    if (const auto clash = inmailfolder(joinpath(output, "card.vcf"), mailfolders))
        return inputerror("The output-folder " + *clash + "! Please choose another output-folder.");
    return std::nullopt;
}

}  // namespace

std::string temporarypathof(const HarvestRequest& request) {
    if (request.temporaryfolder.empty()) return {};
    return joinpath(request.temporaryfolder, temporaryname);
}

std::optional<HarvestError> checkrequest(const HarvestRequest& request) {
    if (!parseseparator(request.separatorcode))
        return inputerror("Malformed separator code \"" + cuttext(request.separatorcode) +
                          "\": give one or two decimal character codes, like 44 or 13&10");
    if (request.mailboxes.empty() || std::any_of(request.mailboxes.begin(), request.mailboxes.end(),
                                                 [](const std::string& m) { return m.empty(); }))
        return inputerror("You forgot to give a dbx-file... please check input!");
    const auto isstream = [&](const std::string& path) {
        return request.standardstreams && path == standardstream;
    };
    for (const std::string& mailbox : request.mailboxes)
        if (!isstream(mailbox) && pathkind(mailbox) != PathKind::file &&
            !(request.mode == HarvestMode::contacts && pathkind(mailbox) == PathKind::folder)) {
            HarvestError error = inputerror(messages::nomailbox);
            error.mailbox = mailbox;
            return error;
        }
    const std::string& output = request.outputpath;
    if (output.empty()) return inputerror(messages::nooutput);

    // A standard descriptor closed at start holds /dev/null only to keep its
    // number taken: "-" there would read nothing or write into nothing.
    if (isstream(output) && standarddescriptorwasclosed(platform::standardoutput))
        return HarvestError{ErrorKind::failure, messages::outputunusable("standard output is closed"), {}};
    for (const std::string& mailbox : request.mailboxes)
        if (isstream(mailbox) && standarddescriptorwasclosed(platform::standardinput))
            return HarvestError{
                ErrorKind::failure, messages::mailboxunreadable("standard input is closed"), {}};

    // Writing the output, excluded or temporary file over a file the run
    // reads, or one over another, would destroy the user's file.
    std::vector<std::optional<FileIdentity>> readfiles;
    for (const std::string& mailbox : request.mailboxes)
        readfiles.push_back(isstream(mailbox) ? identityofstream(platform::standardinput)
                                              : identityof(mailbox));
    const auto outputid = isstream(output) ? identityofstream(platform::standardoutput) : identityof(output);
    for (const auto& mailbox : readfiles)
        if (sameidentity(outputid, mailbox)) return inputerror(messages::outputismailbox);
    for (const std::string& path : request.protectedpaths)
        if (sameidentity(outputid, identityof(path)))
            return inputerror("The output-file is the filter-file " + path +
                              "! Please choose another output-file.");
    std::vector<std::string> readpaths;
    for (const std::string& mailbox : request.mailboxes)
        if (!isstream(mailbox)) readpaths.push_back(mailbox);
    const std::vector<MailFolder> mailfolders = mailfoldersof(readpaths);
    const bool vdir = request.format == OutputFormat::exported && exportsfolder(request.exportformat);
    if (vdir) {
        if (const auto refusal = checkcardfolder(output, isstream(output), mailfolders)) return refusal;
    } else if (!isstream(output)) {
        if (const auto clash = inmailfolder(output, mailfolders))
            return inputerror(messages::outputinmailfolder(*clash));
    }

    // The user's own address books are read, never written: only a vCard
    // folder output may be one of them, and it only gets new cards.
    for (const std::string& book : request.knownbooks) {
        const auto bookid = identityof(book);
        const bool isoutput = !isstream(output) && sameidentity(bookid, outputid);
        if (book.empty() || (pathkind(book) == PathKind::missing && !(vdir && isoutput)))
            return inputerror("The address book " + book + " does not exist!??? Please check input data");
        if (isoutput && !vdir)
            return inputerror("The output-file is the address book " + book +
                              "! Please choose another output-file.");
        if (request.excludedpath && sameidentity(bookid, identityof(*request.excludedpath)))
            return inputerror("The file for the excluded addresses " + *request.excludedpath +
                              " is the address book " + book + "! Please choose another file.");
        const std::string temporary = temporarypathof(request);
        if (!temporary.empty() && sameidentity(bookid, identityof(temporary)))
            return inputerror(messages::temporaryneeded(temporary));
    }

    const std::string temporary = temporarypathof(request);
    if (!temporary.empty()) {
        const auto temporaryid = identityof(temporary);
        bool clash = sameidentity(temporaryid, outputid);
        for (const auto& mailbox : readfiles) clash = clash || sameidentity(temporaryid, mailbox);
        for (const std::string& path : request.protectedpaths)
            clash = clash || sameidentity(temporaryid, identityof(path));
        if (request.excludedpath)
            clash = clash || sameidentity(temporaryid, identityof(*request.excludedpath));
        if (clash) return inputerror(messages::temporaryneeded(temporary));
        if (const auto inside = inmailfolder(temporary, mailfolders))
            return inputerror("The file " + temporary + " is needed as temporary file during a run and " +
                              *inside + "! Please choose another output folder.");
    }

    if (request.excludedpath) {
        const std::string& excluded = *request.excludedpath;
        const auto excludedid = identityof(excluded);
        bool clash = sameidentity(excludedid, outputid);
        for (const auto& mailbox : readfiles) clash = clash || sameidentity(excludedid, mailbox);
        for (const std::string& path : request.protectedpaths)
            clash = clash || sameidentity(excludedid, identityof(path));
        if (clash)
            return inputerror("The file for the excluded addresses " + excluded +
                              " is a file this run reads or writes! Please choose another file.");
        if (const auto inside = inmailfolder(excluded, mailfolders))
            return inputerror("The file for the excluded addresses " + excluded + " " + *inside +
                              "! Please choose another file.");
    }

    // A device or a pipe might never take the bytes (or wait for ever), and a
    // folder cannot take them at all. The null device takes them at once and
    // holds nothing that could be lost.
    if (!vdir && !isstream(output) && pathkind(output) != PathKind::missing && !isnulldevice(output)) {
        if (!isregularfile(output))
            return HarvestError{ErrorKind::failure, messages::outputuncreatable(output), {}};
        if (!request.overwrite) return inputerror(output + " already exists; give -y to overwrite it");
    }
    if (request.excludedpath && pathkind(*request.excludedpath) != PathKind::missing &&
        !isnulldevice(*request.excludedpath)) {
        const std::string& excluded = *request.excludedpath;
        if (!isregularfile(excluded))
            return HarvestError{
                ErrorKind::failure, "Unable to write to " + excluded + ": it is no regular file", {}};
        if (!request.overwrite) return inputerror(excluded + " already exists; give -y to overwrite it");
    }

    if (auto refusal = checkcontactsrequest(request)) return refusal;
    if (request.filter.longeron && !parsedecimal(request.filter.longerthan))
        return inputerror("The length limit \"" + cuttext(request.filter.longerthan) +
                          "\" is not a whole number... please check the exclude filter!");
    return std::nullopt;
}

std::optional<std::vector<std::string>> expandmailboxes(const std::vector<std::string>& args,
                                                        HarvestError& error) {
    std::vector<std::string> files;
    for (const std::string& arg : args) {
        const PathKind kind = pathkind(arg);
        if (kind == PathKind::missing) {
            error = inputerror(messages::nomailbox);
            error.mailbox = arg;
            return std::nullopt;
        }
        if (kind == PathKind::file) {
            files.push_back(arg);
            continue;
        }
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(platform::fspath(arg), ec)) {
            const std::string name = platform::utf8of(entry.path().filename());
            if (name.size() >= 4 && equalsnocase(std::string_view(name).substr(name.size() - 4), ".dbx") &&
                entry.is_regular_file(ec))
                names.push_back(name);
        }
        if (ec) {
            error = {ErrorKind::failure, "Cannot read folder " + arg, {}};
            return std::nullopt;
        }
        if (names.empty()) {
            error = inputerror("No .dbx files in folder " + arg);
            return std::nullopt;
        }
        std::sort(names.begin(), names.end());
        for (const auto& name : names) files.push_back(joinpath(arg, name));
    }
    return files;
}

std::optional<HarvestError> exportcontactsto(const std::string& path, ExportFormat format,
                                             const std::vector<Contact>& contacts,
                                             const std::vector<std::string>& readfiles) {
    if (path.empty()) return inputerror(messages::nooutput);
    const auto target = identityof(path);
    for (const std::string& file : readfiles)
        if (sameidentity(target, identityof(file))) return inputerror(messages::outputismailbox);
    if (exportsfolder(format)) {
        if (const auto refusal = checkcardfolder(path, false, mailfoldersof(readfiles))) return refusal;
        VdirWriter cards;
        std::string why;
        if (!cards.open(path, why)) return HarvestError{ErrorKind::failure, why, {}};
        for (const Contact& contact : contacts)
            if (cards.write(contact) == VdirWriter::Written::failed)
                return HarvestError{ErrorKind::failure, messages::outputunwritable(cards.failedpath()), {}};
        return std::nullopt;
    }
    if (const auto clash = inmailfolder(path, mailfoldersof(readfiles)))
        return inputerror(messages::outputinmailfolder(*clash));
    if (pathkind(path) != PathKind::missing && !isregularfile(path))
        return HarvestError{ErrorKind::failure, messages::outputuncreatable(path), {}};
    if (!replacefile(path, exportcontacts(format, contacts)))
        return HarvestError{ErrorKind::failure, messages::outputunwritable(path), {}};
    return std::nullopt;
}

}  // namespace pellacot

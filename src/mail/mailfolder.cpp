#include "mail/mailfolder.hpp"

#include "common/paths.hpp"
#include "mail/bytefile.hpp"
#include "mail/dbxfolders.hpp"

#include "platform/files.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>

namespace pellacot::mail {

namespace {

bool isdirectory(const std::string& path) {
    const auto st = platform::statpath(path);
    return st && st->type == platform::FileType::folder;
}

bool hidden(const std::string& name) { return !name.empty() && name.front() == '.'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

bool endswithnocase(std::string_view text, std::string_view end) {
    if (text.size() < end.size()) return false;
    const std::string_view tail = text.substr(text.size() - end.size());
    return std::equal(tail.begin(), tail.end(), end.begin(),
                      [](char a, char b) { return lower(a) == lower(b); });
}

// Maildir++ keeps every folder as a subfolder of the top, its name after a
// dot, and folders below folders with dots between: ".Lists.Debian".
std::string maildirplusplus(const std::string& name) {
    std::string folder = name.substr(1);
    std::replace(folder.begin(), folder.end(), '.', '/');
    return folder;
}

// Files of a Thunderbird profile that are no mail folder: the indexes of
// the folders, the filters and the state the program keeps, its settings.
bool mozillaprogramfile(const std::string& name) {
    for (const char* extension :
         {".msf", ".dat", ".json", ".js", ".sqlite", ".sqlite-wal", ".sqlite-shm", ".mab", ".mozlz4", ".db",
          ".ini", ".log", ".lz4", ".bak", ".html", ".txt", ".rdf", ".xpi"})
        if (endswithnocase(name, extension)) return true;
    return false;
}

// Files of an Outlook Express store that hold no mail: the folder list, the
// actions taken offline, the messages left on a POP3 server, the log of
// the last compacting.
bool oeprogramfile(const std::string& name) {
    for (const char* file : {"folders.dbx", "offline.dbx", "pop3uidl.dbx"}) {
        if (name.size() != std::strlen(file)) continue;
        if (endswithnocase(name, file)) return true;
    }
    return false;
}

FileId idof(const platform::FileStatus& st) { return {st.device, st.inode}; }

class Lister {
public:
    explicit Lister(FolderListing& listing) : listing_(listing) {}

    // The mailbox folder itself, whose contents were read.
    void top(const std::string& path, ContainerKind kind, const FolderContents& contents) {
        if (FileId id; visited_.enter(path, &id)) listing_.folders.push_back(id);
        // An Apple Mail mailbox picked by itself is the folder it names.
        Place place;
        const std::string name = filenamepart(path);
        if (kind == ContainerKind::emlfolder && endswithnocase(name, ".mbox") && name.size() > 5) {
            place.folder = name.substr(0, name.size() - 5);
            place.applemail = true;
        }
        if (kind == ContainerKind::oestore)
            oestore(path, contents);
        else
            read(path, kind, contents, 0, place);
    }

private:
    // Where the walk is: the mail folder its files lie in, and whether it is
    // inside an Apple Mail mailbox (whose inner folders, a store's number,
    // Data, Messages, name no mail folder).
    struct Place {
        std::string folder;
        bool applemail = false;
    };

    void read(const std::string& path, ContainerKind kind, const FolderContents& contents, int depth,
              const Place& place) {
        if (kind == ContainerKind::maildir)
            maildir(path, contents, depth, place);
        else if (kind == ContainerKind::profile)
            profile(path, contents, depth, place);
        else
            messagefiles(path, contents, depth, place);
    }

    void add(const std::string& path, const FolderContents::File& f, const Place& place,
             bool isfolder = false, bool mozilla = false) {
        FolderEntry entry{path, f.size, f.id, {}, place.folder, isfolder, mozilla};
        listing_.entries.push_back(std::move(entry));
    }

    // Every .dbx file of the store but those of the program, each named by
    // the store's folder list; the files come in name order.
    void oestore(const std::string& path, const FolderContents& contents) {
        std::map<std::string, std::string> names;
        if (const FolderContents::File* list = findfile(contents, oefolderlist)) {
            const std::string listpath = joinpath(path, list->name);
            std::string why;
            std::vector<DbxFolder> folders;
            std::unique_ptr<FileBytes> file = FileBytes::open(listpath, why);
            if (file && readdbxfolders(*file, listpath, folders, why))
                names = dbxfolderpaths(folders);
            else
                note(listpath, "cannot read the folder names of " + listpath + ": " +
                                   (why.empty() ? std::string("unknown error") : why) +
                                   "; its folders are named by their files.");
        }
        for (const FolderContents::File& f : contents.files) {
            if (hidden(f.name) || !endswithnocase(f.name, ".dbx") || oeprogramfile(f.name)) continue;
            std::string key = f.name;
            std::transform(key.begin(), key.end(), key.begin(), lower);
            const auto named = names.find(key);
            Place place;
            place.folder = named != names.end() ? named->second : f.name.substr(0, f.name.size() - 4);
            add(joinpath(path, f.name), f, place, true);
        }
    }

    // The mbox files (a name with its .msf beside it, or any other file
    // but the program's own: Thunderbird writes the index only once a folder
    // was opened), each a mail folder named by the .sbd folders above it and
    // its own name; any other mail file there (a message saved by hand) is
    // read too, in the folder it lies in. A Maildir (Thunderbird can keep folders so) is read as
    // one; other folders (Mail, ImapMail, an account's) name no folder.
    void profile(const std::string& path, const FolderContents& contents, int depth, const Place& place) {
        for (const FolderContents::File& f : contents.files) {
            // An mbox file adds its name to the folder it lies in.
            if (!hidden(f.name) && !mozillaprogramfile(f.name))
                add(joinpath(path, f.name), f, place, false, true);
        }
        for (const FolderContents::Folder& sub : contents.folders) {
            // Thunderbird on Windows keeps a copy of each message of a
            // folder for the system's search in "Name.mozmsgs": read, they
            // would count every message twice.
            if (hidden(sub.name) || endswithnocase(sub.name, ".mozmsgs")) continue;
            const std::string folder = joinpath(path, sub.name);
            Place inner = place;
            if (endswithnocase(sub.name, ".sbd") && sub.name.size() > 4) {
                inner.folder =
                    joinfolder(place.folder, std::string_view(sub.name).substr(0, sub.name.size() - 4));
            } else if (ismaildir(folder)) {
                inner.folder = joinfolder(place.folder, sub.name);
                enter(folder, ContainerKind::maildir, sub.link, depth + 1, inner);
                continue;
            }
            enter(folder, ContainerKind::profile, sub.link, depth + 1, inner);
        }
    }

    // cur/ and new/ together in name order, which is the order of delivery;
    // tmp/ holds messages still being written. Then the subfolders that are
    // Maildirs themselves; other folders there belong to the mail program.
    void maildir(const std::string& path, const FolderContents& contents, int depth, const Place& place) {
        std::vector<std::pair<std::string, FolderEntry>> files;
        for (const char* sub : {"cur", "new"}) {
            const std::string folder = joinpath(path, sub);
            if (!platform::statpath(folder, platform::Follow::none))
                continue;  // a Maildir may lack one of them
            const auto st = platform::statpath(folder);
            if (!st) {
                note(folder, "cannot open " + folder + ": " + std::strerror(errno));
                continue;
            }
            if (st->type != platform::FileType::folder) {
                note(folder, "cannot open " + folder + ": it is no folder");
                continue;
            }
            FileId id;
            if (!visited_.enter(folder, &id)) continue;
            FolderContents inner;
            std::string why;
            if (!readfolder(folder, inner, why)) {
                note(folder, "cannot open " + folder + ": " + why);
                continue;
            }
            listing_.folders.push_back(id);
            for (const FolderContents::File& f : inner.files)
                if (!hidden(f.name))
                    files.push_back(
                        {f.name, {joinpath(folder, f.name), f.size, f.id, {}, place.folder, false, false}});
        }
        std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
            return std::tie(a.first, a.second.path) < std::tie(b.first, b.second.path);
        });
        for (auto& [name, entry] : files) listing_.entries.push_back(std::move(entry));

        for (const FolderContents::Folder& sub : contents.folders) {
            if (sub.name == "cur" || sub.name == "new" || sub.name == "tmp") continue;
            const std::string folder = joinpath(path, sub.name);
            Place inner = place;
            inner.folder = hidden(sub.name) && sub.name.size() > 1
                               ? joinfolder(place.folder, maildirplusplus(sub.name))
                               : joinfolder(place.folder, sub.name);
            if (ismaildir(folder))
                enter(folder, ContainerKind::maildir, sub.link, depth + 1, inner);
            else if (!sub.link && !platform::statpath(joinpath(folder, "cur")) && errno == EACCES)
                // Maybe one of the user's folders: whether it is cannot be seen.
                note(folder, "cannot open " + folder + ": " + std::strerror(EACCES));
        }
    }

    // The files, then the subfolders (each a Maildir or a folder of message
    // files in turn); hidden ones are not the user's mail.
    void messagefiles(const std::string& path, const FolderContents& contents, int depth,
                      const Place& place) {
        for (const FolderContents::File& f : contents.files)
            if (!hidden(f.name)) add(joinpath(path, f.name), f, place);
        for (const FolderContents::Folder& sub : contents.folders) {
            if (hidden(sub.name)) continue;
            const std::string folder = joinpath(path, sub.name);
            // Apple Mail keeps each mailbox as a "Name.mbox" folder, its
            // messages some folders further down, mailboxes in mailboxes
            // as "Name.mbox" folders inside it. The folders between (the
            // mail program's version, an account's number, a store's, Data,
            // Messages) are its own and name nothing.
            Place inner = place;
            if (endswithnocase(sub.name, ".mbox") && sub.name.size() > 5) {
                const std::string_view stem = std::string_view(sub.name).substr(0, sub.name.size() - 5);
                inner.folder = place.applemail ? joinfolder(place.folder, stem) : std::string(stem);
                inner.applemail = true;
            } else if (!place.applemail) {
                inner.folder = joinfolder(place.folder, sub.name);
            }
            enter(folder, ismaildir(folder) ? ContainerKind::maildir : ContainerKind::emlfolder, sub.link,
                  depth + 1, inner);
        }
    }

    void enter(const std::string& path, ContainerKind kind, bool link, int depth, const Place& place) {
        if (link) {
            note(path,
                 path + " is not read: it is a link to a folder, and links to folders are not followed.");
            return;
        }
        if (depth > maxfolderdepth) {
            note(path, path + " is not read: it lies more than " + std::to_string(maxfolderdepth) +
                           " folders deep.");
            return;
        }
        FileId id;
        if (!visited_.enter(path, &id)) return;  // read once already
        FolderContents contents;
        std::string why;
        if (!readfolder(path, contents, why)) {
            note(path, "cannot open " + path + ": " + why);
            return;
        }
        listing_.folders.push_back(id);
        read(path, kind, contents, depth, place);
    }

    void note(const std::string& path, std::string text) {
        FolderEntry entry;
        entry.path = path;
        entry.note = std::move(text);
        listing_.entries.push_back(std::move(entry));
    }

    FolderListing& listing_;
    VisitedFolders visited_;
};

}  // namespace

std::string joinfolder(const std::string& folder, std::string_view name) {
    if (name.empty()) return folder;
    return folder.empty() ? std::string(name) : folder + '/' + std::string(name);
}

std::string folderstep(std::string_view name) {
    std::string step;
    step.reserve(name.size());
    for (const char c : name) {
        if (c == '/')
            step += "\u2215";
        else
            step += c;
    }
    return step;
}

bool readfolder(const std::string& path, FolderContents& contents, std::string& why) {
    const bool listed =
        platform::listfolder(path, [&](const std::string& name, const platform::FileStatus& entry) {
            const bool link = entry.type == platform::FileType::link;
            std::optional<platform::FileStatus> target;
            if (link) target = platform::statpath(joinpath(path, name));
            if (link && !target) return;  // a link to nothing
            const platform::FileStatus& st = link ? *target : entry;
            if (st.type == platform::FileType::folder)
                contents.folders.push_back({name, link});
            else if (st.type == platform::FileType::regular)
                contents.files.push_back({name, st.size, idof(st)});
        });
    if (!listed) {
        why = std::strerror(errno);
        return false;
    }
    std::sort(contents.files.begin(), contents.files.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    std::sort(contents.folders.begin(), contents.folders.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    return true;
}

const FolderContents::File* findfile(const FolderContents& contents, std::string_view name) {
    for (const FolderContents::File& f : contents.files)
        if (f.name.size() == name.size() && endswithnocase(f.name, name)) return &f;
    return nullptr;
}

bool ismaildir(const std::string& path) {
    return isdirectory(joinpath(path, "cur")) || isdirectory(joinpath(path, "new"));
}

bool VisitedFolders::enter(const std::string& path, FileId* id) {
    const auto found = fileidof(path);
    if (!found) return false;
    if (id != nullptr) *id = *found;
    return seen_.insert(*found).second;
}

bool listmailfolder(const std::string& path, ContainerKind kind, FolderListing& listing, std::string& why) {
    if (kind == ContainerKind::maildir && !ismaildir(path)) {
        why = path + " is not a Maildir folder: it has neither cur/ nor new/.";
        return false;
    }
    FolderContents contents;
    std::string reason;
    if (!readfolder(path, contents, reason)) {
        why = "cannot open " + path + ": " + reason;
        return false;
    }
    Lister(listing).top(path, kind, contents);
    return true;
}

}  // namespace pellacot::mail

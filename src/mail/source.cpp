#include "mail/source.hpp"

#include "mail/archivemessages.hpp"
#include "mail/bytefile.hpp"
#include "mail/dbxsource.hpp"
#include "mail/foldersource.hpp"
#include "mail/headerfields.hpp"
#include "mail/mboxsource.hpp"
#include "mail/msgsource.hpp"
#include "mail/pstsource.hpp"
#include "mail/spoolsource.hpp"

#include "platform/files.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pellacot::mail {

void MessageText::add(std::string_view piece, const SourceOptions& options) {
    if (!collecting) return;
    // resume while the header's end is looked for; then this.
    constexpr std::size_t headerfound = std::string::npos;
    const std::size_t most = options.messagebytes;
    const std::size_t room = most > text.size() ? most - text.size() : 0;
    const bool over = piece.size() > room;
    text.append(piece.data(), over ? room : piece.size());
    bool done = false;
    if (resume != headerfound) {
        // A header is held whole or cut at maxheaderbytes, bodies or not:
        // nothing after a header that long would be read as one anyway.
        const std::size_t end = findheaderend(text, resume);
        const std::size_t limit = std::min(maxheaderbytes, most);
        if (end != std::string::npos && end <= limit) {
            headerend = end;
            if (options.headersonly) {
                text.resize(end);
                collecting = false;
                return;
            }
            resume = headerfound;
        } else if (end != std::string::npos || text.size() > limit) {
            text.resize(limit);
            done = true;
        }
    }
    if (over) done = true;
    if (!done) return;
    // Cut short, the text ends at its last whole line: the line cut through
    // could name a shortened address, which is no address at all.
    cut = true;
    const std::size_t lastline = text.rfind('\n');
    if (lastline != std::string::npos) text.resize(lastline + 1);
    collecting = false;
}

namespace {

// An Outlook data file or message, from its path or (path empty) from bytes.
std::unique_ptr<MessageSource> openoutlook(ContainerKind kind, std::string_view bytes,
                                           const std::string& name, std::string& error,
                                           const std::string& path = {}) {
    std::unique_ptr<ArchiveSource> archive;
    if (kind == ContainerKind::pst) {
        const ArchiveOptions options;
        archive = path.empty() ? PstSource::open(bytes, options, error, name)
                               : PstSource::open(path, options, error);
    } else {
        archive = path.empty() ? MsgSource::open(bytes, error, name) : MsgSource::open(path, error);
    }
    if (!archive) return nullptr;
    return std::make_unique<ArchiveMessages>(std::move(archive));
}

OpenedSource openbytes(std::unique_ptr<ByteFile> file, ContainerKind kind, const SourceOptions& options,
                       const std::string& name) {
    OpenedSource opened;
    opened.kind = kind;
    switch (kind) {
        case ContainerKind::dbx:
            opened.source = std::make_unique<DbxSource>(std::move(file), options, name);
            break;
        case ContainerKind::mbox:
        case ContainerKind::empty:
            opened.source = std::make_unique<MboxSource>(std::move(file), options, MboxSource::Layout::mbox);
            break;
        case ContainerKind::eml:
            opened.source =
                std::make_unique<MboxSource>(std::move(file), options, MboxSource::Layout::single);
            break;
        case ContainerKind::emlx:
            opened.source = std::make_unique<MboxSource>(std::move(file), options, MboxSource::Layout::emlx);
            break;
        case ContainerKind::pst:
        case ContainerKind::msg: {
            // libpff and libolecf read at any offset of what they are given.
            const char* all = file->direct();
            if (all == nullptr) {
                opened.error = name + " is an " + std::string(kindname(kind)) +
                               ": contacts mode reads one only from a file, not from a stream. Give the "
                               "file's name.";
                break;
            }
            const std::string_view bytes(all, static_cast<std::size_t>(file->size()));
            opened.source = openoutlook(kind, bytes, name, opened.error);
            break;
        }
        default:
            opened.error = unreadablekindtext(kind, name);
            break;
    }
    return opened;
}

}  // namespace

OpenedSource opensource(const std::string& path, const SourceOptions& options) {
    const Detection detection = detectcontainer(path);
    OpenedSource opened;
    opened.kind = detection.kind;
    if (!detection.ok()) {
        opened.error = detection.error;
        return opened;
    }
    switch (detection.kind) {
        case ContainerKind::maildir:
        case ContainerKind::emlfolder:
        case ContainerKind::oestore:
        case ContainerKind::profile:
            opened.source = FolderSource::open(path, detection.kind, options, opened.error);
            return opened;
        case ContainerKind::pst:
        case ContainerKind::msg:
            opened.source = openoutlook(detection.kind, {}, path, opened.error, path);
            if (!opened.source)
                opened.notmail = detection.kind == ContainerKind::msg && isnomessage(opened.error);
            return opened;
        default:
            break;
    }
    std::string why;
    std::unique_ptr<FileBytes> file = FileBytes::open(path, why);
    if (!file) {
        opened.kind = ContainerKind::unreadable;
        opened.error = "cannot open " + path + ": " + why;
        return opened;
    }
    return openbytes(std::move(file), detection.kind, options, path);
}

OpenedSource opensource(std::string_view bytes, const SourceOptions& options, const std::string& name) {
    const ContainerKind kind = detectbytes(bytes.substr(0, 1024));
    return openbytes(std::make_unique<MemoryBytes>(bytes), kind, options, name);
}

namespace {

// What detectbytes needs to see of a stream: up to this many bytes, or fewer
// once they name a kind that more bytes would not change.
constexpr std::size_t streamhead = 1024;

bool kindknown(std::string_view head) {
    switch (detectbytes(head)) {
        case ContainerKind::dbx:
        case ContainerKind::dbxfolderlist:
        case ContainerKind::mbox:
        case ContainerKind::eml:
        case ContainerKind::emlx:
        case ContainerKind::pst:
        case ContainerKind::msg:
            return true;
        default:
            return false;
    }
}

}  // namespace

OpenedSource openstream(int fd, const SourceOptions& options, const std::string& name) {
    OpenedSource opened;
    opened.kind = ContainerKind::unreadable;
    const int own = platform::duplicate(fd);
    const auto st = own >= 0 ? platform::statdescriptor(own) : std::nullopt;
    if (!st) {
        opened.error = "cannot read " + name + ": " + std::strerror(errno);
        if (own >= 0) platform::closefile(own);
        return opened;
    }
    if (st->type == platform::FileType::folder) {
        platform::closefile(own);
        opened.error = "cannot read " + name + ": it is a folder";
        return opened;
    }
    if (st->type == platform::FileType::regular) {
        std::string why;
        std::unique_ptr<FileBytes> file = FileBytes::adopt(own, name, why);
        if (!file) {
            opened.error = "cannot read " + name + ": " + why;
            return opened;
        }
        std::string head(std::min<std::int64_t>(file->size(), streamhead), '\0');
        const std::int64_t got = file->readat(0, head.data(), head.size());
        if (got < 0) {
            opened.error = file->error();
            return opened;
        }
        head.resize(static_cast<std::size_t>(got));
        return openbytes(std::move(file), detectbytes(head), options, name);
    }
    auto stream = std::make_unique<StreamBytes>(own, name, options.stop);
    if (!stream->peek(streamhead, kindknown)) {
        opened.stopped = stream->stopped();
        opened.error = stream->error();
        return opened;
    }
    opened.kind = detectbytes(stream->peeked());
    if (opened.kind == ContainerKind::dbx) {
        opened.source = std::make_unique<SpooledDbxSource>(std::move(stream), options, name);
        return opened;
    }
    return openbytes(std::move(stream), opened.kind, options, name);
}

}  // namespace pellacot::mail

#include "mail/source.hpp"

#include "mail/bytefile.hpp"
#include "mail/dbxsource.hpp"
#include "mail/foldersource.hpp"
#include "mail/mboxsource.hpp"

namespace pellacot::mail {

namespace {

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
    if (detection.kind == ContainerKind::maildir || detection.kind == ContainerKind::emlfolder) {
        opened.source = FolderSource::open(path, detection.kind, options, opened.error);
        return opened;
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

}  // namespace pellacot::mail

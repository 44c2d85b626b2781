#include "output/vdirwriter.hpp"

#include "common/paths.hpp"
#include "common/strings.hpp"
#include "common/textfile.hpp"
#include "output/contactuid.hpp"
#include "output/exportparts.hpp"
#include "output/exportwriter.hpp"

#include "platform/files.hpp"
#include "platform/fspath.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace pellacot {

namespace {

bool iscardfile(const std::string& name) {
    const std::string lower = lowerascii(name);
    return lower.ends_with(".vcf") || lower.ends_with(".vcard");
}

}  // namespace

std::vector<std::string> carduids(std::string_view text) {
    std::vector<std::string> uids;
    std::string logical;
    const auto property = [&] {
        const std::string_view line = logical;
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) return;
        std::string_view name = line.substr(0, std::min(colon, line.find(';')));
        if (const auto dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
        if (equalsnocase(name, "UID")) uids.push_back(lowerascii(trimmed(line.substr(colon + 1))));
    };
    for (const std::string& line : splitlines(text)) {
        if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            logical.append(line, 1);
            continue;
        }
        property();
        logical = line;
    }
    property();
    return uids;
}

bool VdirWriter::open(const std::string& folder, std::string& why) {
    folder_ = folder;
    cards_.clear();
    counts_ = {};
    if (pathkind(folder) == PathKind::missing && !platform::makefolder(folder, 0777)) {
        why = "Cannot make the folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(platform::fspath(folder), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code kind;
        const fs::directory_entry& entry = *it;
        const std::string name = platform::utf8of(entry.path().filename());
        if (entry.is_symlink(kind) || !entry.is_regular_file(kind) || !iscardfile(name)) continue;
        const std::string path = joinpath(folder, name);
        const auto bytes = readwholefile(path);
        if (!bytes) {
            why = "Cannot read the card " + path;
            return false;
        }
        const bool written = exportparts::iswrittencard(*bytes);
        for (std::string& uid : carduids(*bytes)) {
            // Two files with one UID: the one of someone else wins, so neither is touched.
            auto [at, added] = cards_.try_emplace(std::move(uid), Card{path, written});
            if (!added && !written) at->second = Card{path, false};
        }
    }
    if (ec) {
        why = "Cannot read the folder " + folder + ": " + ec.message();
        return false;
    }
    return true;
}

VdirWriter::Written VdirWriter::write(const Contact& contact) {
    std::string card;
    ExportWriter writer(ExportFormat::vdir);
    (void)writer.add(contact, card);  // UTF-8 holds every name
    const std::string uid = lowerascii(contactuid(contact.address));

    const auto written = [&](const std::string& path, Written how) {
        if (!replacefile(path, card)) {
            failedpath_ = path;
            return Written::failed;
        }
        cards_[uid] = Card{path, true};
        ++(how == Written::added ? counts_.added : counts_.updated);
        return how;
    };
    if (const auto at = cards_.find(uid); at != cards_.end()) {
        if (!at->second.written) {
            ++counts_.kept;
            return Written::kept;
        }
        // Read again: it may have been edited since the folder was listed.
        const auto old = readwholefile(at->second.path);
        if (old && *old == card) {
            ++counts_.unchanged;
            return Written::unchanged;
        }
        if (!old || !exportparts::iswrittencard(*old)) {
            at->second.written = false;
            ++counts_.kept;
            return Written::kept;
        }
        return written(at->second.path, Written::updated);
    }
    const std::string path = joinpath(folder_, contactuid(contact.address) + ".vcf");
    if (platform::statpath(path, platform::Follow::none)) {
        // Something that is no card with this UID has the name: not ours to replace.
        ++counts_.kept;
        return Written::kept;
    }
    return written(path, Written::added);
}

}  // namespace pellacot

#include "mail/dbxfolders.hpp"

#include "common/charsets.hpp"
#include "mail/mailfolder.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace pellacot::mail {

namespace {

constexpr unsigned char magic[8] = {0xcf, 0xad, 0x12, 0xfe, 0xc6, 0xfd, 0x74, 0x6f};
constexpr std::size_t headerneeded = 0xF0;
// The roots of the list's three trees; the first names every folder, the
// others some of them again.
constexpr std::size_t rootsat[] = {0xE4, 0xE8, 0xEC};

constexpr std::size_t nodehead = 0x18;
constexpr std::size_t nodeentry = 12;
constexpr int nodemaxentries = 0x33;
constexpr std::size_t maxdepth = 64;

constexpr std::size_t infohead = 12;
// A folder info is a few hundred bytes; a length beyond this is damage.
constexpr std::uint32_t infomaxlength = 1u << 16;
// No store has more folders (a news account subscribes to some thousands of
// groups at most); a larger count comes from damage or a crafted file.
constexpr std::size_t maxfolders = 1 << 16;

std::uint32_t word(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
           (std::uint32_t(b[3]) << 24);
}

std::string totext(std::string_view bytes) { return repairutf8(bytes); }

class Reader {
public:
    Reader(ByteFile& file, std::vector<DbxFolder>& folders) : window_(file, 1 << 16), folders_(folders) {}

    void tree(std::uint32_t root) {
        std::vector<std::pair<std::uint32_t, std::size_t>> pending{{root, 0}};
        while (!pending.empty() && folders_.size() < maxfolders) {
            const auto [node, depth] = pending.back();
            pending.pop_back();
            if (node == 0 || depth >= maxdepth || !nodes_.insert(node).second) continue;
            const char* p = window_.view(node, nodehead);
            if (p == nullptr || word(p) != node || static_cast<unsigned char>(p[17]) > nodemaxentries)
                continue;
            const int count = static_cast<unsigned char>(p[17]);
            p = window_.view(node, nodehead + nodeentry * static_cast<std::size_t>(count));
            if (p == nullptr) continue;
            // In order: the leftmost child, then each value and its child.
            // The stack takes them in reverse.
            std::vector<std::uint32_t> values;
            std::vector<std::pair<std::uint32_t, std::size_t>> children{{word(p + 8), depth + 1}};
            for (int i = 0; i < count; ++i) {
                const char* e = p + nodehead + nodeentry * static_cast<std::size_t>(i);
                values.push_back(word(e));
                children.push_back({word(e + 4), depth + 1});
            }
            // The values of a node come between its children; a walk in
            // order would need the values in the stack too: they are read
            // now and the children after, which keeps a node's folders in
            // their order and the tree's order among nodes close enough for
            // a list of names.
            for (const std::uint32_t value : values) info(value);
            for (auto c = children.rbegin(); c != children.rend(); ++c) pending.push_back(*c);
        }
    }

private:
    void info(std::uint32_t offset) {
        if (offset == 0 || !infos_.insert(offset).second) return;
        const char* p = window_.view(offset, infohead);
        if (p == nullptr || word(p) != offset) return;
        const std::uint32_t length = word(p + 4);
        const std::size_t count = static_cast<unsigned char>(p[10]);
        if (length > infomaxlength || length < 4 * count) return;
        p = window_.view(offset, infohead + length);
        if (p == nullptr) return;
        const std::string_view object(p, infohead + length);
        const std::string_view data = object.substr(infohead + 4 * count);
        DbxFolder folder;
        bool hasid = false;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t entry = word(p + infohead + 4 * i);
            const unsigned index = entry & 0x7F;
            const bool direct = (entry & 0x80) != 0;
            const std::uint32_t value = entry >> 8;
            auto number = [&]() -> std::optional<std::uint32_t> {
                if (direct) return value;
                if (std::uint64_t(value) + 4 > data.size()) return std::nullopt;
                return word(data.data() + value);
            };
            auto string = [&]() -> std::string {
                if (direct || value >= data.size()) return {};
                const std::string_view rest = data.substr(value);
                return totext(rest.substr(0, rest.find('\0')));
            };
            switch (index) {
                case 0:
                    if (const auto id = number()) {
                        folder.id = *id;
                        hasid = true;
                    }
                    break;
                case 1:
                    folder.parent = number().value_or(0xFFFFFFFF);
                    break;
                case 2:
                    folder.name = string();
                    break;
                case 3:
                    folder.file = string();
                    break;
                default:
                    break;
            }
        }
        if (!hasid || !ids_.insert(folder.id).second) return;
        folders_.push_back(std::move(folder));
    }

    Window window_;
    std::vector<DbxFolder>& folders_;
    std::unordered_set<std::uint32_t> nodes_;
    std::unordered_set<std::uint32_t> infos_;
    std::unordered_set<std::uint32_t> ids_;
};

}  // namespace

bool readdbxfolders(ByteFile& file, const std::string& name, std::vector<DbxFolder>& folders,
                    std::string& why) {
    folders.clear();
    Window head(file, headerneeded);
    const char* h = head.view(0, headerneeded);
    if (h == nullptr) {
        why = head.status() == Window::Status::failed
                  ? "cannot read " + name + ": " + file.error()
                  : name + " is cut short: it is too small for the header of a folder list.";
        return false;
    }
    if (std::memcmp(h, magic, sizeof magic) != 0) {
        why = name + " is not an Outlook Express folder list.";
        return false;
    }
    std::uint32_t roots[std::size(rootsat)];
    for (std::size_t i = 0; i < std::size(rootsat); ++i) roots[i] = word(h + rootsat[i]);
    Reader reader(file, folders);
    for (const std::uint32_t root : roots) reader.tree(root);
    return true;
}

std::map<std::string, std::string> dbxfolderpaths(const std::vector<DbxFolder>& folders) {
    std::unordered_map<std::uint32_t, const DbxFolder*> byid;
    for (const DbxFolder& f : folders) byid.emplace(f.id, &f);
    std::map<std::string, std::string> paths;
    for (const DbxFolder& f : folders) {
        if (f.file.empty()) continue;
        std::vector<const std::string*> names{&f.name};
        const DbxFolder* at = &f;
        // A parent chain that loops ends where it comes round.
        for (std::size_t steps = 0; steps < folders.size(); ++steps) {
            const auto up = byid.find(at->parent);
            if (up == byid.end() || up->second == at) break;
            at = up->second;
            names.push_back(&at->name);
        }
        // The top of the tree (it has no parent) stands for the store itself.
        if (names.size() > 1 && at->parent == 0xFFFFFFFF) names.pop_back();
        std::string path;
        for (auto n = names.rbegin(); n != names.rend(); ++n) {
            if ((*n)->empty()) continue;
            path = joinfolder(path, folderstep(**n));
        }
        std::string key = f.file;
        std::transform(key.begin(), key.end(), key.begin(),
                       [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; });
        paths.emplace(std::move(key), std::move(path));
    }
    return paths;
}

}  // namespace pellacot::mail

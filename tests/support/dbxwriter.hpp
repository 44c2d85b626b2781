#pragma once
// Writes .dbx mail folder files in memory for tests and fuzzing, laid out as
// the mail program that made them does: file header, file info, message
// blocks of 0x210 bytes in chains, message info objects and a B-tree of
// them. It also tells where everything went, so that a test can damage a
// particular word.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace pellacot::testing {

struct DbxMessage {
    std::string text;
    bool deleted = false;  // written as the free chain a deleted message leaves
};

struct DbxOptions {
    int nodeentries = 0x33;           // entries per tree node (the format allows 0x33)
    bool indirectfirstblock = false;  // entry 4 of the info object in its data area
    bool reverseblocks = false;       // each chain runs from the last block back to the first
    bool folderlist = false;          // the magic of a folder list file
};

struct DbxLayout {
    std::string bytes;
    std::vector<std::vector<std::uint32_t>> blocks;  // per message given, its blocks in chain order
    std::vector<std::uint32_t> infos;                // per message given, its info object (0: deleted)
    std::vector<std::uint32_t> nodes;                // tree nodes, root first
    std::uint32_t root = 0;
};

inline constexpr std::uint32_t dbxheadersize = 0x24BC;
inline constexpr std::uint32_t dbxfileinfosize = 0x618;
inline constexpr std::uint32_t dbxblock = 0x210;
inline constexpr std::uint32_t dbxblockdata = 0x200;
inline constexpr std::uint32_t dbxnode = 0x27C;

inline void putword(std::string& bytes, std::size_t at, std::uint32_t value) {
    if (bytes.size() < at + 4) bytes.resize(at + 4, '\0');
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline std::uint32_t getword(std::string_view bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

namespace dbxdetail {

inline std::size_t capacity(int height, int m) {
    return height == 1 ? std::size_t(m) : std::size_t(m) + std::size_t(m + 1) * capacity(height - 1, m);
}

// Writes a B-tree node (and its subtrees) holding values in order; returns
// its offset and the number of values under it.
inline std::pair<std::uint32_t, std::uint32_t> buildtree(std::string& out, std::vector<std::uint32_t>& nodes,
                                                         const std::vector<std::uint32_t>& values,
                                                         std::uint32_t parent, int id, int height, int m) {
    const std::uint32_t off = static_cast<std::uint32_t>(out.size());
    out.resize(out.size() + dbxnode, '\0');
    nodes.push_back(off);
    std::vector<std::uint32_t> separators;
    std::vector<std::vector<std::uint32_t>> groups;
    const std::size_t n = values.size();
    if (height == 1) {
        separators = values;
    } else {
        const std::size_t cap = capacity(height - 1, m);
        std::size_t c = 1;
        while (c * cap + (c - 1) < n) ++c;
        c = std::min<std::size_t>(c, std::size_t(m) + 1);
        const std::size_t rest = n - (c - 1);
        std::size_t pos = 0;
        for (std::size_t i = 0; i < c; ++i) {
            const std::size_t size = rest / c + (i < rest % c ? 1 : 0);
            groups.emplace_back(values.begin() + std::ptrdiff_t(pos),
                                values.begin() + std::ptrdiff_t(pos + size));
            pos += size;
            if (i + 1 < c) separators.push_back(values[pos++]);
        }
    }
    std::pair<std::uint32_t, std::uint32_t> child0{0, 0};
    std::vector<std::pair<std::uint32_t, std::uint32_t>> kids;
    if (!groups.empty()) {
        child0 = buildtree(out, nodes, groups[0], off, 0, height - 1, m);
        for (std::size_t i = 1; i < groups.size(); ++i)
            kids.push_back(buildtree(out, nodes, groups[i], off, int(i), height - 1, m));
    }
    putword(out, off, off);
    putword(out, off + 4, 0);
    putword(out, off + 8, child0.first);
    putword(out, off + 12, parent);
    out[off + 16] = static_cast<char>(id);
    out[off + 17] = static_cast<char>(separators.size());
    putword(out, off + 20, child0.second);
    for (std::size_t i = 0; i < separators.size(); ++i) {
        const std::size_t e = off + 0x18 + 12 * i;
        putword(out, e, separators[i]);
        putword(out, e + 4, kids.empty() ? 0 : kids[i].first);
        putword(out, e + 8, kids.empty() ? 0 : kids[i].second);
    }
    return {off, static_cast<std::uint32_t>(n)};
}

}  // namespace dbxdetail

inline DbxLayout makedbx(const std::vector<DbxMessage>& messages, const DbxOptions& options = {}) {
    DbxLayout layout;
    std::string& out = layout.bytes;
    out.assign(dbxheadersize + dbxfileinfosize, '\0');
    static const unsigned char magic[16] = {0xcf, 0xad, 0x12, 0xfe, 0xc5, 0xfd, 0x74, 0x6f,
                                            0x66, 0xe3, 0xd1, 0x11, 0x9a, 0x4e, 0x00, 0xc0};
    std::memcpy(out.data(), magic, sizeof magic);
    if (options.folderlist) out[4] = static_cast<char>(0xc6);
    putword(out, 0x10, 0xD409A34F);
    putword(out, 0x14, 5);
    putword(out, 0x18, 5);
    putword(out, 0x1C, dbxfileinfosize);

    // The message chains, one after the other.
    for (const DbxMessage& m : messages) {
        const std::size_t count = std::max<std::size_t>(1, (m.text.size() + dbxblockdata - 1) / dbxblockdata);
        std::vector<std::uint32_t> offs(count);
        const std::uint32_t base = static_cast<std::uint32_t>(out.size());
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t slot = options.reverseblocks ? count - 1 - i : i;
            offs[i] = base + static_cast<std::uint32_t>(slot * dbxblock);
        }
        out.resize(out.size() + count * dbxblock, '\0');
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t off = offs[i];
            const std::string_view chunk =
                std::string_view(m.text).substr(std::min(m.text.size(), i * dbxblockdata), dbxblockdata);
            const std::uint32_t next = i + 1 < count ? offs[i + 1] : 0;
            putword(out, off, off);
            putword(out, off + 4, m.deleted ? 0x1FC : dbxblockdata);
            putword(out, off + 8, m.deleted ? dbxblock : static_cast<std::uint32_t>(chunk.size()));
            putword(out, off + 12, next);
            std::memcpy(out.data() + off + 16, chunk.data(), chunk.size());
            if (m.deleted) putword(out, off + 16, i ? offs[i - 1] : 0);
        }
        layout.blocks.push_back(offs);
    }

    // Message info objects: index, flags, then entry 4 (the first block).
    std::vector<std::uint32_t> live;
    std::uint32_t index = 0;
    for (std::size_t k = 0; k < messages.size(); ++k) {
        if (messages[k].deleted) {
            layout.infos.push_back(0);
            continue;
        }
        const std::uint32_t off = static_cast<std::uint32_t>(out.size());
        const std::uint32_t first = layout.blocks[k][0];
        std::vector<std::uint32_t> entries = {0x80u | (++index << 8), 0x81u | (0x81u << 8)};
        std::string data;
        if (options.indirectfirstblock || first >= (1u << 24)) {
            entries.push_back(0x04u | (0u << 8));
            putword(data, 0, first);
        } else {
            entries.push_back(0x84u | (first << 8));
        }
        const std::uint32_t bodylength = static_cast<std::uint32_t>(entries.size() * 4 + data.size());
        out.resize(out.size() + 12 + bodylength, '\0');
        putword(out, off, off);
        putword(out, off + 4, bodylength);
        out[off + 10] = static_cast<char>(entries.size());
        out[off + 11] = 1;
        for (std::size_t i = 0; i < entries.size(); ++i) putword(out, off + 12 + 4 * i, entries[i]);
        std::memcpy(out.data() + off + 12 + 4 * entries.size(), data.data(), data.size());
        layout.infos.push_back(off);
        live.push_back(off);
    }

    // The tree, as low as its node size allows.
    if (!live.empty()) {
        int height = 1;
        while (dbxdetail::capacity(height, options.nodeentries) < live.size()) ++height;
        layout.root = dbxdetail::buildtree(out, layout.nodes, live, 0, 0, height, options.nodeentries).first;
    }
    putword(out, 0xC4, static_cast<std::uint32_t>(live.size()));
    putword(out, 0xE4, layout.root);
    putword(out, 0x7C, static_cast<std::uint32_t>(out.size()));
    return layout;
}

// One folder of an Outlook Express store's folder list (Folders.dbx).
struct DbxFolderInfo {
    std::uint32_t id = 0;
    std::uint32_t parent = 0xFFFFFFFF;  // none: the top of the tree
    std::string name;
    std::string file;  // the .dbx file of its messages; empty for a folder of folders
};

// A folder list: the header of a mail folder file with the folder list's
// magic, a folder info (an indexed info: 0 number, 1 parent, 2 name, 3 file)
// per folder, and a tree of them at the first root.
inline DbxLayout makefolderlist(const std::vector<DbxFolderInfo>& folders, const DbxOptions& options = {}) {
    DbxOptions list = options;
    list.folderlist = true;
    DbxLayout layout = makedbx({}, list);
    std::string& out = layout.bytes;
    std::vector<std::uint32_t> infos;
    for (const DbxFolderInfo& f : folders) {
        const std::uint32_t off = static_cast<std::uint32_t>(out.size());
        std::vector<std::uint32_t> entries;
        std::string data;
        if (f.id < (1u << 24)) {
            entries.push_back(0x80u | (f.id << 8));
        } else {
            entries.push_back(0x00u | (static_cast<std::uint32_t>(data.size()) << 8));
            putword(data, data.size(), f.id);
        }
        entries.push_back(0x01u | (static_cast<std::uint32_t>(data.size()) << 8));
        putword(data, data.size(), f.parent);
        entries.push_back(0x02u | (static_cast<std::uint32_t>(data.size()) << 8));
        data.append(f.name).push_back('\0');
        if (!f.file.empty()) {
            entries.push_back(0x03u | (static_cast<std::uint32_t>(data.size()) << 8));
            data.append(f.file).push_back('\0');
        }
        const std::uint32_t bodylength = static_cast<std::uint32_t>(entries.size() * 4 + data.size());
        out.resize(out.size() + 12 + bodylength, '\0');
        putword(out, off, off);
        putword(out, off + 4, bodylength);
        out[off + 10] = static_cast<char>(entries.size());
        out[off + 11] = 1;
        for (std::size_t i = 0; i < entries.size(); ++i) putword(out, off + 12 + 4 * i, entries[i]);
        std::memcpy(out.data() + off + 12 + 4 * entries.size(), data.data(), data.size());
        infos.push_back(off);
    }
    layout.infos = infos;
    if (!infos.empty()) {
        int height = 1;
        while (dbxdetail::capacity(height, options.nodeentries) < infos.size()) ++height;
        layout.root = dbxdetail::buildtree(out, layout.nodes, infos, 0, 0, height, options.nodeentries).first;
    }
    putword(out, 0xC4, static_cast<std::uint32_t>(infos.size()));
    putword(out, 0xE4, layout.root);
    putword(out, 0x7C, static_cast<std::uint32_t>(out.size()));
    return layout;
}

// A hostile file: the header of a mail folder with an empty tree, then a
// block header every `step` bytes (a multiple of 4) up to `size`, each
// claiming a whole block of text, which overlaps the blocks after it, and
// linking to the next one. Followed unchecked, it is one message of
// size / step * 0x200 bytes.
inline std::string overlappingblocks(std::size_t size, std::uint32_t step, bool deleted) {
    std::string out = makedbx({}).bytes.substr(0, dbxheadersize);
    for (std::uint32_t at = dbxheadersize; at + step <= size; at += step) {
        out.resize(at + step, '\0');
        putword(out, at, at);
        putword(out, at + 4, deleted ? 0x1FC : dbxblockdata);
        putword(out, at + 8, deleted ? dbxblock : dbxblockdata);
        putword(out, at + 12, at + step);
    }
    out.resize(size, '\0');
    return out;
}

// The text a deleted message's chain still holds: the first four bytes of
// each block's text were overwritten by the link to the previous block.
inline std::string deletedtext(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += dbxblockdata) {
        const std::string_view chunk = text.substr(i, dbxblockdata);
        if (chunk.size() > 4) out.append(chunk.substr(4));
    }
    return out;
}

}  // namespace pellacot::testing

/*
 * Opens a saved Outlook message, from a path or from bytes in memory, through libolecf, after
 * checkheader has refused any header whose sector counts exceed what the file can hold. Impl owns
 * the libolecf file and, for bytes, the libbfio memory handle and the padded copy it reads. Its
 * read() fills one ArchiveItem: the transport headers first, then the sender, then each recipient
 * storage, with dates from the properties when the headers give none. Properties reads a storage's
 * fixed-size property stream into a map once, and fetches string properties by identifier when
 * asked. next() hands that one item out on its first call and nothing afterwards.
 */
#include "mail/msgsource.hpp"

#include "common/readfile.hpp"
#include "mail/libyalerror.hpp"
#include "mail/mapiaddress.hpp"
#include "mail/messagereader.hpp"
#include "platform/files.hpp"

#include <libbfio.h>
#include <libolecf.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace pellacot::mail {

namespace {

// No property of a message comes near this; a stream that claims more is
// damage, and is not read.
constexpr std::uint32_t maxstream = 64u << 20;

using Error = LibraryError<libolecf_error_t, libolecf_error_free, libolecf_error_backtrace_sprint,
                           libolecf_error_sprint>;

// Deleter for Item: libolecf frees an item through a pointer to its pointer, so the deleter passes
// the address of its own copy of the pointer.
struct ItemFree {
    void operator()(libolecf_item_t* item) const { libolecf_item_free(&item, nullptr); }
};
using Item = std::unique_ptr<libolecf_item_t, ItemFree>;

// Gives the sub-item of parent with exactly this UTF-8 name, owned by the returned Item. It gives
// nullptr both when no such sub-item exists and when libolecf fails, so callers cannot tell the
// two apart.
Item child(libolecf_item_t* parent, const std::string& name) {
    Error error;
    libolecf_item_t* sub = nullptr;
    if (libolecf_item_get_sub_item_by_utf8_name(parent, reinterpret_cast<const std::uint8_t*>(name.data()),
                                                name.size(), &sub, error.out()) != 1)
        return nullptr;
    return Item(sub);
}

// Gives the whole content of the named stream under parent. It gives nullopt when the stream is
// missing, when its size cannot be read, when it is larger than maxstream or when the read fails.
// A read that returns fewer bytes than the size shrinks the result to what came. A zero-length
// stream gives an empty string without a read call.
std::optional<std::string> stream(libolecf_item_t* parent, const std::string& name) {
    Item sub = child(parent, name);
    if (!sub) return std::nullopt;
    Error error;
    std::uint32_t size = 0;
    if (libolecf_item_get_size(sub.get(), &size, error.out()) != 1 || size > maxstream) return std::nullopt;
    std::string bytes(size, '\0');
    if (size == 0) return bytes;
    const ssize_t got = libolecf_stream_read_buffer(sub.get(), reinterpret_cast<std::uint8_t*>(bytes.data()),
                                                    size, error.out());
    if (got < 0) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(got));
    return bytes;
}

// Gives the item's name in UTF-8, cut at its first NUL because the reported size may count a
// terminator. It is empty when the name is empty or cannot be read.
std::string itemname(libolecf_item_t* item) {
    Error error;
    std::size_t size = 0;
    if (libolecf_item_get_utf8_name_size(item, &size, error.out()) != 1 || size == 0) return {};
    std::string name(size, '\0');
    if (libolecf_item_get_utf8_name(item, reinterpret_cast<std::uint8_t*>(name.data()), size, error.out()) !=
        1)
        return {};
    name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
    return name;
}

// Gives the unsigned little-endian value of the n bytes starting at offset at: the bytes 0x10 0x02
// give 0x0210. The caller keeps at + n within bytes.
std::uint64_t little(const std::string& bytes, std::size_t at, int n) {
    std::uint64_t value = 0;
    for (int i = 0; i < n; ++i)
        value |= std::uint64_t(static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]))
                 << (8 * i);
    return value;
}

// The properties of one storage: the fixed-size ones by their whole tag
// (identifier and type), the strings read on request.
class Properties {
public:
    // header: the bytes before the first fixed-size property, 32 for the
    // message itself, 8 for a recipient.
    Properties(libolecf_item_t* storage, std::size_t header) : storage_(storage) {
        // A storage without this stream is taken to hold no properties: found_ stays false and the
        // map stays empty.
        const auto fixed = stream(storage, "__properties_version1.0");
        if (!fixed) return;
        found_ = true;
        // Each entry is 16 bytes long and follows the header: the tag is in its first four bytes,
        // the value in its last eight. With a 32-byte header and a 72-byte stream, entries start
        // at 32 and 48, and the 8 bytes from 64 are left as an incomplete entry. A repeated tag
        // keeps the later value.
        for (std::size_t at = header; at + 16 <= fixed->size(); at += 16)
            fixed_[static_cast<std::uint32_t>(little(*fixed, at, 4))] = little(*fixed, at + 8, 8);
    }
    bool found() const { return found_; }
    std::optional<std::uint64_t> fixed(std::uint32_t tag) const {
        const auto it = fixed_.find(tag);
        if (it == fixed_.end()) return std::nullopt;
        return it->second;
    }
    // Reads a string property by its identifier. The UTF-16 stream is tried first, then the 8-bit
    // one, which is cut at its first NUL and converted from codepage. For identifier 0x0042 it
    // looks for "__substg1.0_0042001F" and then "__substg1.0_0042001E". It gives an empty string
    // when neither stream exists.
    std::string text(std::uint32_t id, std::uint32_t codepage) const {
        char name[32];
        std::snprintf(name, sizeof name, "__substg1.0_%04X001F", id);
        if (const auto wide = stream(storage_, name)) return utf16toutf8(*wide);
        std::snprintf(name, sizeof name, "__substg1.0_%04X001E", id);
        if (const auto narrow = stream(storage_, name))
            return codepagetoutf8(std::string_view(*narrow).substr(0, narrow->find('\0')), codepage);
        return {};
    }

private:
    // Not owned: the storage item must outlive this object, because text() opens streams under it.
    libolecf_item_t* storage_;
    bool found_ = false;
    std::map<std::uint32_t, std::uint64_t> fixed_;
};

// libolecf sizes its sector tables by what the file header claims before it
// reads them, so a damaged header can have it ask for gigabytes. Every
// sector of those tables lies in the file: a header that counts more of
// them than the file has sectors is refused before libolecf reads it.
std::string checkheader(std::string_view head, std::uint64_t size) {
    if (head.size() < 76) return {};  // libolecf tells a cut header itself
    // These 76 bytes hold every field read below. The last one, four bytes at 0x48, ends exactly
    // at 76, so little() stays inside the copy.
    const std::string bytes(head.substr(0, 76));
    // The shift gives the sector size as a power of two: a shift of 9 means 512-byte sectors.
    // Shifts outside 7..16, that is sectors below 128 bytes or above 64 KiB, are refused.
    const auto shift = little(bytes, 0x1e, 2);
    if (shift < 7 || shift > 16) return "its sector size is damaged";
    // A 1 MiB file with a shift of 9 holds 2048 sectors, so either count above 2049 is refused.
    const std::uint64_t sectors = size >> shift;
    if (little(bytes, 0x2c, 4) > sectors + 1 || little(bytes, 0x48, 4) > sectors + 1)
        return "its header counts more sectors than the file holds";
    return {};
}

bool startswith(const std::string& text, std::string_view prefix) {
    return text.size() >= prefix.size() && std::string_view(text).substr(0, prefix.size()) == prefix;
}

constexpr std::string_view nomessage = "it holds no message properties";

}  // namespace

// why carries the "Cannot read <name> as an Outlook message: " prefix, so only its end is compared
// with nomessage.
bool isnomessage(const std::string& why) { return why.ends_with(nomessage); }

struct MsgSource::Impl {
    // Set only when opening bytes; libolecf reads the file through it.
    libbfio_handle_t* memory = nullptr;
    std::string copy;  // the bytes read from memory, with the room past their end
    libolecf_file_t* file = nullptr;
    std::string name;
    MessageReader reader;
    ArchiveItem item;
    bool delivered = false;

    // The file reads through memory, so the file is closed and freed before the handle is.
    ~Impl() {
        if (file != nullptr) {
            libolecf_file_close(file, nullptr);
            libolecf_file_free(&file, nullptr);
        }
        if (memory != nullptr) libbfio_handle_free(&memory, nullptr);
    }

    // Reads the message into item; an error text when the file holds none.
    std::string read() {
        Error error;
        libolecf_item_t* rootitem = nullptr;
        if (libolecf_file_get_root_item(file, &rootitem, error.out()) != 1)
            return "Cannot read " + name + " as an Outlook message: " + error.text();
        Item root(rootitem);
        // The message's fixed-size entries follow a 32-byte header. Without that stream the
        // compound file is taken to be some other document, and isnomessage recognises the reason
        // given.
        const Properties message(root.get(), 32);
        if (!message.found())
            return "Cannot read " + name + " as an Outlook message: " + std::string(nomessage);

        // 8-bit strings are in the message's code page; Outlook writes the
        // one of the Windows that saved the message.
        std::uint32_t codepage = 1252;
        // The first of the two fixed properties that is present gives the code page; 1252 is used
        // when neither is.
        if (const auto page = message.fixed(0x3ffd0003))
            codepage = static_cast<std::uint32_t>(*page);
        else if (const auto body = message.fixed(0x3fde0003))
            codepage = static_cast<std::uint32_t>(*body);

        item.clear();
        item.headers = message.text(0x007d, codepage);
        // readtransportheaders works from item.headers, so headers is set first, and the addresses
        // it finds come before the ones read from properties.
        readtransportheaders(reader, item);
        Addressee from{message.text(0x0042, codepage), message.text(0x5d02, codepage),
                       message.text(0x0065, codepage), message.text(0x0064, codepage), Field::from};
        Addressee sender{message.text(0x0c1a, codepage), message.text(0x5d01, codepage),
                         message.text(0x0c1f, codepage), message.text(0x0c1e, codepage), Field::sender};
        // A message with no From properties at all gets its sender properties as From. Otherwise
        // the sender is added only when it differs from From: the same email plus an empty or
        // equal SMTP address count as the same. With From smtp a@x and email E, a sender with
        // empty smtp and email E adds nothing, while email F adds a second addressee.
        if (from.smtp.empty() && from.email.empty() && from.name.empty()) {
            sender.field = Field::from;
            addaddressee(item, sender);
        } else {
            addaddressee(item, from);
            if (!((sender.smtp.empty() || sender.smtp == from.smtp) && sender.email == from.email))
                addaddressee(item, sender);
        }

        int count = 0;
        // A failed count means no recipients are read; the message is still read.
        if (libolecf_item_get_number_of_sub_items(root.get(), &count, error.out()) != 1) count = 0;
        for (int i = 0; i < count; ++i) {
            libolecf_item_t* subitem = nullptr;
            if (libolecf_item_get_sub_item(root.get(), i, &subitem, error.out()) != 1) continue;
            Item sub(subitem);
            // Only storages named as recipients are read; every other sub-item is skipped.
            if (!startswith(itemname(sub.get()), "__recip_version1.0_")) continue;
            // Recipient storages have an 8-byte header before their fixed-size entries.
            const Properties recipient(sub.get(), 8);
            Addressee who{
                recipient.text(0x3001, codepage), recipient.text(0x39fe, codepage),
                recipient.text(0x3003, codepage), recipient.text(0x3002, codepage),
                recipientfield(static_cast<std::uint32_t>(recipient.fixed(0x0c150003).value_or(1)))};
            // A second name property is tried when the first one is empty.
            if (who.name.empty()) who.name = recipient.text(0x5ff6, codepage);
            addaddressee(item, who);
        }
        // Property dates are used only when the transport headers gave none: the first of two time
        // properties that is present, converted by filetimeseconds.
        if (!item.addresses.date)
            if (const auto sent = message.fixed(0x00390040)) item.addresses.date = filetimeseconds(*sent);
        if (!item.addresses.date)
            if (const auto received = message.fixed(0x0e060040))
                item.addresses.date = filetimeseconds(*received);
        return {};
    }
};

MsgSource::MsgSource(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
MsgSource::~MsgSource() = default;

bool MsgSource::signature(std::string_view head) {
    return head.substr(0, 8) == std::string_view("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8);
}

std::unique_ptr<MsgSource> MsgSource::open(const std::string& path, std::string& why) {
    auto impl = std::make_unique<Impl>();
    impl->name = path;
    // The header is checked first: libolecf trusts the sizes it gives.
    ReadFile file(path);
    if (!file.isopen()) {
        why = "Cannot read " + path + " as an Outlook message: " + file.error();
        return nullptr;
    }
    const std::int64_t size = file.size();
    char head[76];
    std::size_t got = 0;
    // read may return fewer bytes than asked, so the loop goes on until it has 76 bytes or the
    // read hits the end or an error. A shorter file leaves got below 76, and checkheader leaves
    // that case to libolecf.
    for (long n; got < sizeof head && (n = file.read(head + got, sizeof head - got)) > 0;)
        got += static_cast<std::size_t>(n);
    // The file is closed before libolecf opens the same path on its own.
    file.close();
    if (const std::string damage = checkheader(std::string_view(head, got), static_cast<std::uint64_t>(size));
        !damage.empty()) {
        why = "Cannot read " + path + " as an Outlook message: " + damage;
        return nullptr;
    }
    Error error;
    if (libolecf_file_initialize(&impl->file, error.out()) != 1 ||
        libolecf_file_open(impl->file, platform::librarypath(path).c_str(), LIBOLECF_OPEN_READ,
                           error.out()) != 1) {
        why = "Cannot read " + path + " as an Outlook message: " + error.text();
        // A file that was initialized but failed to open is freed here, without the close the
        // destructor would call.
        if (impl->file != nullptr) libolecf_file_free(&impl->file, nullptr);
        return nullptr;
    }
    // read's error text becomes why. impl, with its handles, is destroyed when it goes out of
    // scope.
    if (why = impl->read(); !why.empty()) return nullptr;
    std::unique_ptr<MsgSource> source(new MsgSource(std::move(impl)));
    // total_ holds the file's size; next() hands it to setconsumed when it delivers the message.
    source->total_ = size;
    return source;
}

std::unique_ptr<MsgSource> MsgSource::open(std::string_view bytes, std::string& why,
                                           const std::string& name) {
    // The header is checked on the caller's bytes, before anything is copied.
    if (const std::string damage = checkheader(bytes, bytes.size()); !damage.empty()) {
        why = "Cannot read " + name + " as an Outlook message: " + damage;
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->name = name;
    Error error;
    libbfio_error_t* bfioerror = nullptr;
    // The libbfio Debian ships copies as many bytes as a read asks for even
    // where the range ends first (it counts only those in the range as
    // read): the bytes are read from a copy with room past their end for
    // the longest read the libraries make.
    impl->copy.reserve(bytes.size() + overread);
    // reserve makes a single allocation hold both the bytes and the padding. libbfio keeps the
    // data pointer taken below, so copy must not change while memory is in use.
    impl->copy.assign(bytes);
    impl->copy.append(overread, '\0');
    auto* start = reinterpret_cast<std::uint8_t*>(impl->copy.data());
    // The steps run in order and stop at the first failure. The range covers only bytes.size(), so
    // the zero padding lies outside what libolecf sees as the file.
    const bool opened =
        libbfio_memory_range_initialize(&impl->memory, &bfioerror) == 1 &&
        libbfio_memory_range_set(impl->memory, start, bytes.size(), &bfioerror) == 1 &&
        libolecf_file_initialize(&impl->file, error.out()) == 1 &&
        libolecf_file_open_file_io_handle(impl->file, impl->memory, LIBOLECF_OPEN_READ, error.out()) == 1;
    if (bfioerror != nullptr) libbfio_error_free(&bfioerror);
    if (!opened) {
        why = "Cannot read " + name + " as an Outlook message: " + error.text();
        if (impl->file != nullptr) libolecf_file_free(&impl->file, nullptr);
        return nullptr;
    }
    if (why = impl->read(); !why.empty()) return nullptr;
    std::unique_ptr<MsgSource> source(new MsgSource(std::move(impl)));
    // total_ counts the caller's bytes, not the padding.
    source->total_ = static_cast<std::int64_t>(bytes.size());
    return source;
}

// The item is delivered once: delivered blocks later calls. The pointer into Impl stays valid as
// long as the source lives, and the unresolved count is added only on that one delivery.
PulledItem MsgSource::next() {
    Impl& s = *impl_;
    if (s.delivered) return {};
    s.delivered = true;
    setconsumed(total_);
    unresolved_ += s.item.unresolved;
    return {PulledItem::Kind::item, &s.item, {}};
}

}  // namespace pellacot::mail

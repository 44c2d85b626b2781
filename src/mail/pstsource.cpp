/*
 * Hands out the messages, contacts and distribution lists of an Outlook data file, read through
 * libpff, one ArchiveItem per call to next. Impl keeps the open file and a stack of folder frames,
 * so that a depth-first walk of the folder tree can stop at each item and resume on the next call.
 * Once the tree is done and recovery is on, the recovered items come next, then the orphan items.
 * An identifier set keeps an item from being handed out twice across these phases. Progress is the
 * share of the tree's items passed, scaled to the file's size. A source is opened from a path or
 * from bytes in memory, and start counts the tree and enters its root.
 */
#include "mail/pstsource.hpp"

#include "mail/libyalerror.hpp"
#include "mail/mailfolder.hpp"
#include "mail/mapiaddress.hpp"
#include "mail/messagereader.hpp"
#include "platform/files.hpp"
#include "platform/fspath.hpp"

#include <libbfio.h>
#include <libpff.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace pellacot::mail {

namespace {

// Property tags (the identifier half; libpff matches any value type). The
// named properties of contacts and lists are the numbers libpff maps them to.
enum : std::uint32_t {
    sentrepresentingname = 0x0042,
    sentrepresentingtype = 0x0064,
    sentrepresentingemail = 0x0065,
    sentrepresentingsmtp = 0x5d02,
    sendername = 0x0c1a,
    sendertype = 0x0c1e,
    senderemail = 0x0c1f,
    sendersmtp = 0x5d01,
    transportheaders = 0x007d,
    submittime = 0x0039,
    deliverytime = 0x0e06,
    displayname = 0x3001,
    addresstype = 0x3002,
    emailaddress = 0x3003,
    smtpaddress = 0x39fe,
    recipienttype = 0x0c15,
    recipientdisplayname = 0x5ff6,
    messagecodepage = 0x3ffd,
    listoneoffmembers = 0x8054,
    listmembers = 0x8055,
};
// A contact's three addresses: the address, its type one below it.
constexpr std::uint32_t contactaddresses[] = {0x8083, 0x8093, 0x80a3};

// Deeper folder trees come only from damage or a crafted file.
constexpr std::size_t maxdepth = 256;

using Error =
    LibraryError<libpff_error_t, libpff_error_free, libpff_error_backtrace_sprint, libpff_error_sprint>;

// Deleter, so that each item handle libpff hands out is freed when its Item goes out of scope.
struct ItemFree {
    void operator()(libpff_item_t* item) const { libpff_item_free(&item, nullptr); }
};
using Item = std::unique_ptr<libpff_item_t, ItemFree>;

// Frees the record set on scope exit; findentry fills it, and text, number, time and binaries own
// it.
struct RecordSet {
    libpff_record_set_t* set = nullptr;
    ~RecordSet() {
        if (set != nullptr) libpff_record_set_free(&set, nullptr);
    }
};
struct Entry {
    libpff_record_entry_t* entry = nullptr;
    ~Entry() {
        if (entry != nullptr) libpff_record_entry_free(&entry, nullptr);
    }
};

// The entry of a property in one record set of an item (a recipient is a
// record set of the recipients item), or false when it has none.
bool findentry(libpff_item_t* item, int set, std::uint32_t type, RecordSet& records, Entry& entry) {
    Error error;
    // Set 0 holds the item's own properties; a recipients item has one set per recipient.
    if (libpff_item_get_record_set_by_index(item, set, &records.set, error.out()) != 1) return false;
    return libpff_record_set_get_entry_by_type(records.set, type, 0, &entry.entry,
                                               LIBPFF_ENTRY_VALUE_FLAG_MATCH_ANY_VALUE_TYPE,
                                               error.out()) == 1;
}

// A string property as UTF-8, or empty when it is missing or cannot be read.
std::string text(libpff_item_t* item, int set, std::uint32_t type) {
    RecordSet records;
    Entry entry;
    if (!findentry(item, set, type, records, entry)) return {};
    Error error;
    std::size_t size = 0;
    if (libpff_record_entry_get_data_as_utf8_string_size(entry.entry, &size, error.out()) != 1 || size == 0)
        return {};
    std::string value(size, '\0');
    if (libpff_record_entry_get_data_as_utf8_string(
            entry.entry, reinterpret_cast<std::uint8_t*>(value.data()), size, error.out()) != 1)
        return {};
    // The value is cut at its first NUL, so the terminating zero libpff writes does not stay in
    // the string.
    value.resize(value.find('\0') == std::string::npos ? value.size() : value.find('\0'));
    return value;
}

std::optional<std::uint32_t> number(libpff_item_t* item, int set, std::uint32_t type) {
    RecordSet records;
    Entry entry;
    if (!findentry(item, set, type, records, entry)) return std::nullopt;
    Error error;
    std::uint32_t value = 0;
    if (libpff_record_entry_get_data_as_32bit_integer(entry.entry, &value, error.out()) != 1)
        return std::nullopt;
    return value;
}

// A FILETIME property of the item's own set, converted by filetimeseconds; nothing when it is
// missing.
std::optional<std::int64_t> time(libpff_item_t* item, std::uint32_t type) {
    RecordSet records;
    Entry entry;
    if (!findentry(item, 0, type, records, entry)) return std::nullopt;
    Error error;
    std::uint64_t value = 0;
    if (libpff_record_entry_get_data_as_filetime(entry.entry, &value, error.out()) != 1) return std::nullopt;
    return filetimeseconds(value);
}

// The binary values of a multi-valued property. Its data is read as stored
// (a count, the offset of each value, then the values), as the multi-value
// reading of the libpff Debian ships finds no values in it.
std::vector<std::string> binaries(libpff_item_t* item, std::uint32_t type) {
    std::vector<std::string> values;
    RecordSet records;
    Entry entry;
    if (!findentry(item, 0, type, records, entry)) return values;
    Error error;
    std::size_t size = 0;
    if (libpff_record_entry_get_data_size(entry.entry, &size, error.out()) != 1 || size < 4) return values;
    std::string data(size, '\0');
    if (libpff_record_entry_get_data(entry.entry, reinterpret_cast<std::uint8_t*>(data.data()), size,
                                     error.out()) != 1)
        return values;
    // Reads four bytes at `at` as a little-endian 32-bit number.
    auto word = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(data[at + i])) << (8 * i);
        return v;
    };
    const std::uint32_t count = word(0);
    // Each offset takes four bytes after the four-byte count, so 20 bytes of data allow at most 4
    // values.
    if (count > (size - 4) / 4) return values;  // more offsets than the data could hold
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t begin = word(4 + 4 * i);
        // A value ends where the next one begins; the last one runs to the end of the data. With
        // count 2, offsets 12 and 20, and size 28, the values are bytes 12 to 20 and 20 to 28.
        const std::uint32_t end = i + 1 < count ? word(8 + 4 * i) : static_cast<std::uint32_t>(size);
        // A value that starts inside the offset table, ends before it begins, or runs past the
        // data is skipped, and the rest are still read.
        if (begin < 4 + 4 * count || begin > end || end > size) continue;
        values.push_back(data.substr(begin, end - begin));
    }
    return values;
}

// Nothing when libpff gives no identifier; callers then skip their loop and repeat checks for that
// item.
std::optional<std::uint32_t> identifier(libpff_item_t* item) {
    Error error;
    std::uint32_t id = 0;
    if (libpff_item_get_identifier(item, &id, error.out()) != 1) return std::nullopt;
    return id;
}

}  // namespace

struct PstSource::Impl {
    // One folder on the walk: its handle, its path, and how many messages and subfolders it has,
    // with the index of the next one of each. Messages are taken before subfolders.
    struct Frame {
        Item folder;
        std::string path;
        int messages = 0;
        int nextmessage = 0;
        int folders = 0;
        int nextfolder = 0;
    };
    // The phases follow in this order, and next only moves forward through them.
    enum class Phase { tree, recovered, orphans, done };

    // Set only when the file is opened from memory; copy owns the bytes this handle reads, so both
    // must live as long as file.
    libbfio_handle_t* memory = nullptr;
    std::string copy;  // the bytes read from memory, with the room past their end
    libpff_file_t* file = nullptr;
    std::string name;
    ArchiveOptions options;
    MessageReader reader;
    ArchiveItem item;
    std::vector<Frame> stack;
    std::unordered_set<std::uint32_t> seenfolders;
    std::unordered_set<std::uint32_t> seenitems;
    Phase phase = Phase::tree;
    int extra = 0;  // recovered or orphan items in the file
    int nextextra = 0;
    // Starts at 1 and is set to the tree's count plus 1, so the division in next never has a zero
    // divisor.
    std::int64_t planned = 1;  // items of the folder tree, counted first, for progress
    std::int64_t done = 0;
    // Set by start when the file has no root folder; next hands it out once, then clears it.
    std::string failure;  // to report at the next pull

    ~Impl() {
        // The file is closed before the memory handle it reads through is freed.
        if (file != nullptr) {
            libpff_file_close(file, nullptr);
            libpff_file_free(&file, nullptr);
        }
        if (memory != nullptr) libbfio_handle_free(&memory, nullptr);
    }

    std::string foldername(libpff_item_t* folder) {
        Error error;
        std::size_t size = 0;
        if (libpff_folder_get_utf8_name_size(folder, &size, error.out()) != 1 || size == 0) return {};
        std::string value(size, '\0');
        if (libpff_folder_get_utf8_name(folder, reinterpret_cast<std::uint8_t*>(value.data()), size,
                                        error.out()) != 1)
            return {};
        value.resize(value.find('\0') == std::string::npos ? value.size() : value.find('\0'));
        return value;
    }

    // Enters a folder unless the tree has led to it before (a loop) or too
    // deep.
    bool enter(Item folder, std::string path) {
        const auto id = identifier(folder.get());
        // A refused folder is freed here, since the Item was moved in. A folder without an
        // identifier is caught only by the depth limit.
        if (stack.size() >= maxdepth || (id && !seenfolders.insert(*id).second)) return false;
        Error error;
        Frame frame;
        // A count libpff cannot give is taken as zero, so the folder adds nothing and the walk
        // goes on.
        if (libpff_folder_get_number_of_sub_messages(folder.get(), &frame.messages, error.out()) != 1)
            frame.messages = 0;
        if (libpff_folder_get_number_of_sub_folders(folder.get(), &frame.folders, error.out()) != 1)
            frame.folders = 0;
        frame.folder = std::move(folder);
        frame.path = std::move(path);
        stack.push_back(std::move(frame));
        return true;
    }

    // Items the folder tree holds, for progress: a walk of the folders only.
    std::int64_t countitems(libpff_item_t* folder, std::size_t depth,
                            std::unordered_set<std::uint32_t>& seen) {
        const auto id = identifier(folder);
        if (depth >= maxdepth || (id && !seen.insert(*id).second)) return 0;
        Error error;
        int messages = 0, folders = 0;
        if (libpff_folder_get_number_of_sub_messages(folder, &messages, error.out()) != 1) messages = 0;
        if (libpff_folder_get_number_of_sub_folders(folder, &folders, error.out()) != 1) folders = 0;
        std::int64_t count = messages;
        for (int i = 0; i < folders; ++i) {
            libpff_item_t* sub = nullptr;
            if (libpff_folder_get_sub_folder(folder, i, &sub, error.out()) != 1) continue;
            Item held(sub);
            count += countitems(sub, depth + 1, seen);
        }
        return count;
    }

    void addmessage(libpff_item_t* message) {
        item.kind = ArchiveItem::Kind::message;
        // The transport headers are read first; the MAPI properties below then add the addresses
        // and fill the date only if it is still missing.
        item.headers = text(message, 0, transportheaders);
        readtransportheaders(reader, item);

        Addressee from{text(message, 0, sentrepresentingname), text(message, 0, sentrepresentingsmtp),
                       text(message, 0, sentrepresentingemail), text(message, 0, sentrepresentingtype),
                       Field::from};
        Addressee sender{text(message, 0, sendername), text(message, 0, sendersmtp),
                         text(message, 0, senderemail), text(message, 0, sendertype), Field::sender};
        // When the message has no sent-representing properties at all, the sender properties stand
        // for From.
        const bool nofrom = from.smtp.empty() && from.email.empty() && from.name.empty();
        if (nofrom) {
            sender.field = Field::from;
            addaddressee(item, sender);
        } else {
            addaddressee(item, from);
            // Outlook fills in the sender as the same person when nobody sent
            // on another's behalf.
            const bool same = (sender.smtp.empty() || sender.smtp == from.smtp) && sender.email == from.email;
            if (!same) addaddressee(item, sender);
        }

        Error error;
        libpff_item_t* recipients = nullptr;
        if (libpff_message_get_recipients(message, &recipients, error.out()) == 1) {
            Item held(recipients);
            int count = 0;
            if (libpff_item_get_number_of_record_sets(recipients, &count, error.out()) != 1) count = 0;
            for (int i = 0; i < count; ++i) {
                Addressee who{text(recipients, i, displayname), text(recipients, i, smtpaddress),
                              text(recipients, i, emailaddress), text(recipients, i, addresstype),
                              recipientfield(number(recipients, i, recipienttype).value_or(1))};
                // Uses the other display-name property when the first one is empty.
                if (who.name.empty()) who.name = text(recipients, i, recipientdisplayname);
                addaddressee(item, who);
            }
        }
        // Used only when no date is set yet: the submit time first, then the delivery time.
        if (!item.addresses.date) item.addresses.date = time(message, submittime);
        if (!item.addresses.date) item.addresses.date = time(message, deliverytime);
    }

    void addcontact(libpff_item_t* contact) {
        item.kind = ArchiveItem::Kind::contact;
        const std::string name = text(contact, 0, displayname);
        // Each of the three addresses is added under the contact's display name, with its type
        // read from the tag one below it.
        for (const std::uint32_t tag : contactaddresses)
            addaddressee(item, {name, "", text(contact, 0, tag), text(contact, 0, tag - 1), Field::contact});
    }

    void addlist(libpff_item_t* list) {
        item.kind = ArchiveItem::Kind::distlist;
        // Falls back to Windows code page 1252 for oneoffentry when the list has no code page.
        const std::uint32_t codepage = number(list, 0, messagecodepage).value_or(1252);
        // Outlook keeps every member twice, as a one-off identifier and as a
        // member identifier (which points at the contact when the member is
        // one); either list alone may survive.
        for (const std::uint32_t tag : {listoneoffmembers, listmembers})
            for (const std::string& value : binaries(list, tag))
                if (auto who = oneoffentry(value, codepage)) addaddressee(item, *who);
    }

    // Reads one item into item; false when it is nothing to hand out (a
    // folder, an attachment) or was read before.
    bool read(libpff_item_t* source) {
        // Cleared first, so that a skipped item leaves nothing of the item read before it.
        item.clear();
        // Checked before the type, so a recovered or orphan copy of an item already read in the
        // tree is skipped. The identifier is noted for skipped types too.
        if (const auto id = identifier(source); id && !seenitems.insert(*id).second) return false;
        Error error;
        std::uint8_t type = LIBPFF_ITEM_TYPE_UNDEFINED;
        if (libpff_item_get_type(source, &type, error.out()) != 1) type = LIBPFF_ITEM_TYPE_UNDEFINED;
        switch (type) {
            case LIBPFF_ITEM_TYPE_FOLDER:
            case LIBPFF_ITEM_TYPE_ATTACHMENT:
            case LIBPFF_ITEM_TYPE_ATTACHMENTS:
            case LIBPFF_ITEM_TYPE_RECIPIENTS:
            case LIBPFF_ITEM_TYPE_SUB_ASSOCIATED_CONTENTS:
            case LIBPFF_ITEM_TYPE_SUB_FOLDERS:
            case LIBPFF_ITEM_TYPE_SUB_MESSAGES:
                return false;
            case LIBPFF_ITEM_TYPE_CONTACT:
                addcontact(source);
                break;
            case LIBPFF_ITEM_TYPE_DISTRIBUTION_LIST:
                addlist(source);
                break;
            // Every other type, including one whose type cannot be read, is read as a message.
            default:
                addmessage(source);
                break;
        }
        return true;
    }
};

PstSource::PstSource(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PstSource::~PstSource() = default;

// An Outlook data file begins with these four bytes; a shorter head never matches.
bool PstSource::signature(std::string_view head) { return head.substr(0, 4) == "!BDN"; }

namespace {

std::unique_ptr<PstSource::Impl> startimpl(const ArchiveOptions& options, const std::string& name) {
    auto impl = std::make_unique<PstSource::Impl>();
    impl->options = options;
    impl->name = name;
    return impl;
}

}  // namespace

std::unique_ptr<PstSource> PstSource::open(const std::string& path, const ArchiveOptions& options,
                                           std::string& why) {
    auto impl = startimpl(options, path);
    Error error;
    if (libpff_file_initialize(&impl->file, error.out()) != 1 ||
        libpff_file_open(impl->file, platform::librarypath(path).c_str(), LIBPFF_OPEN_READ, error.out()) !=
            1) {
        why = "Cannot read " + path + " as an Outlook data file: " + error.text();
        if (impl->file != nullptr) libpff_file_free(&impl->file, nullptr);
        return nullptr;
    }
    std::error_code failed;
    // When the size cannot be read it is 0, and progress then stays at 0.
    const auto size = std::filesystem::file_size(platform::fspath(path), failed);
    std::unique_ptr<PstSource> source(new PstSource(std::move(impl)));
    source->start(failed ? 0 : static_cast<std::int64_t>(size));
    return source;
}

std::unique_ptr<PstSource> PstSource::open(std::string_view bytes, const ArchiveOptions& options,
                                           std::string& why, const std::string& name) {
    auto impl = startimpl(options, name);
    Error error;
    libbfio_error_t* bfioerror = nullptr;
    // The libbfio Debian ships copies as many bytes as a read asks for even
    // where the range ends first (it counts only those in the range as
    // read): the bytes are read from a copy with room past their end for
    // the longest read the libraries make.
    impl->copy.reserve(bytes.size() + overread);
    impl->copy.assign(bytes);
    impl->copy.append(overread, '\0');
    auto* start = reinterpret_cast<std::uint8_t*>(impl->copy.data());
    // The && chain stops at the first failing call.
    const bool opened =
        libbfio_memory_range_initialize(&impl->memory, &bfioerror) == 1 &&
        libbfio_memory_range_set(impl->memory, start, bytes.size(), &bfioerror) == 1 &&
        libpff_file_initialize(&impl->file, error.out()) == 1 &&
        libpff_file_open_file_io_handle(impl->file, impl->memory, LIBPFF_OPEN_READ, error.out()) == 1;
    // The libbfio error is freed whether or not opening succeeded; the message in why comes from
    // the libpff error only.
    if (bfioerror != nullptr) libbfio_error_free(&bfioerror);
    if (!opened) {
        why = "Cannot read " + name + " as an Outlook data file: " + error.text();
        if (impl->file != nullptr) libpff_file_free(&impl->file, nullptr);
        return nullptr;
    }
    std::unique_ptr<PstSource> source(new PstSource(std::move(impl)));
    source->start(static_cast<std::int64_t>(bytes.size()));
    return source;
}

// The size is the file's own: libpff gives the one its header claims, which
// a cut file does not have.
void PstSource::start(std::int64_t size) {
    Impl& s = *impl_;
    Error error;
    total_ = size;
    libpff_item_t* root = nullptr;
    if (libpff_file_get_root_folder(s.file, &root, error.out()) == 1) {
        Item held(root);
        std::unordered_set<std::uint32_t> seen;
        // The root itself is counted as one more item, which also keeps planned above zero for a
        // tree without messages.
        s.planned = s.countitems(root, 0, seen) + 1;
        s.enter(std::move(held), "");
    } else {
        // No folder tree at all: what the file holds can only be recovered.
        s.failure = "Cannot read the folders of " + s.name + ": " + error.text();
    }
}

PulledItem PstSource::next() {
    Impl& s = *impl_;
    // The failure is returned once and cleared, so the next call goes on with the walk.
    if (!s.failure.empty()) return {PulledItem::Kind::failure, nullptr, std::exchange(s.failure, {})};
    Error error;
    // The item handed out points at the one ArchiveItem the source reuses, so it holds only until
    // the next call reads another.
    auto deliver = [&]() {
        unresolved_ += s.item.unresolved;
        return PulledItem{PulledItem::Kind::item, &s.item, {}};
    };
    while (s.phase == Impl::Phase::tree && !s.stack.empty()) {
        // The frame is taken anew on each pass, since enter can grow the stack and move its
        // frames.
        Impl::Frame& frame = s.stack.back();
        if (frame.nextmessage < frame.messages) {
            libpff_item_t* message = nullptr;
            const int index = frame.nextmessage++;
            ++s.done;
            // Every message slot counts toward progress, failed or skipped too: with a total of
            // 1000 bytes, planned 11 and done 5, consumed is 1000 × 5 / 11 = 454.
            setconsumed(total_ * s.done / s.planned);
            if (libpff_folder_get_sub_message(frame.folder.get(), index, &message, error.out()) != 1) {
                // A message libpff cannot open is counted as damaged and skipped.
                ++damaged_;
                continue;
            }
            Item held(message);
            if (!s.read(message)) continue;
            // Set after read, because read clears the item.
            s.item.folder = frame.path;
            return deliver();
        }
        if (frame.nextfolder < frame.folders) {
            libpff_item_t* folder = nullptr;
            if (libpff_folder_get_sub_folder(frame.folder.get(), frame.nextfolder++, &folder, error.out()) !=
                1) {
                ++damaged_;
                continue;
            }
            Item held(folder);
            std::string path = joinfolder(frame.path, folderstep(s.foldername(folder)));
            // When enter refuses the folder (a loop, or too deep), it is dropped without being
            // counted as damaged.
            s.enter(std::move(held), std::move(path));
            continue;
        }
        s.stack.pop_back();
    }
    // Runs once, when the tree is done. Items are recovered only when options.recover is set, and
    // a failure to recover or count them leaves none.
    if (s.phase == Impl::Phase::tree) {
        s.phase = Impl::Phase::recovered;
        s.nextextra = 0;
        s.extra = 0;
        if (s.options.recover &&
            (libpff_file_recover_items(s.file, 0, error.out()) != 1 ||
             libpff_file_get_number_of_recovered_items(s.file, &s.extra, error.out()) != 1))
            s.extra = 0;
        if (!s.options.recover) s.extra = 0;
    }
    // Recovered items are taken by index first, then orphan items, each from 0 to extra − 1.
    while (s.phase == Impl::Phase::recovered || s.phase == Impl::Phase::orphans) {
        if (s.nextextra >= s.extra) {
            if (s.phase == Impl::Phase::orphans) {
                s.phase = Impl::Phase::done;
                break;
            }
            s.phase = Impl::Phase::orphans;
            s.nextextra = 0;
            // Orphan items are read only with recovery on; when they cannot be counted, there are
            // none.
            if (!s.options.recover ||
                libpff_file_get_number_of_orphan_items(s.file, &s.extra, error.out()) != 1)
                s.extra = 0;
            continue;
        }
        libpff_item_t* found = nullptr;
        const int index = s.nextextra++;
        const int got = s.phase == Impl::Phase::recovered
                            ? libpff_file_get_recovered_item_by_index(s.file, index, &found, error.out())
                            : libpff_file_get_orphan_item_by_index(s.file, index, &found, error.out());
        if (got != 1) {
            ++damaged_;
            continue;
        }
        Item held(found);
        // Items already handed out from the tree or the recovered set are skipped here by their
        // identifier.
        if (!s.read(found)) continue;
        // Marks both recovered and orphan items.
        s.item.recovered = true;
        return deliver();
    }
    // Reached once all phases are done, and again on every later call: progress is set to the
    // whole file and an empty PulledItem is returned.
    setconsumed(total_);
    return {};
}

}  // namespace pellacot::mail

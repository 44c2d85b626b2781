// People mode's rules on a mailbox, for looking at real archives: the owner
// it finds (or is given), and every address with the verdict on it, its name
// and its counts; with --items, each message's folder, addresses and marks.
// Reads Outlook data files too, which the run does not read yet.
//
//   pellacot_peopledump [--me ADDRESS]... [--items] MAILBOX...
//
// The folder of an Outlook item is its path in the file's folder tree, the
// marks of automatic and list mail come from its transport headers; other
// mailboxes are read as contacts mode reads them.

#include "mail/contacttable.hpp"
#include "mail/headerfields.hpp"
#include "mail/people.hpp"
#include "mail/pstsource.hpp"
#include "mail/source.hpp"

#include <fstream>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

const char* verdictname(pellacot::mail::Verdict v) {
    using pellacot::mail::Verdict;
    switch (v) {
        case Verdict::ownerwrote:
            return "kept: the owner wrote to it";
        case Verdict::wroteowner:
            return "kept: wrote to the owner";
        case Verdict::owner:
            return "left out: the owner";
        case Verdict::automated:
            return "left out: automatic";
        case Verdict::list:
            return "left out: list mail";
        case Verdict::others:
            return "left out: others' mail";
    }
    return "?";
}

struct Dump {
    pellacot::mail::ContactTable table;
    pellacot::mail::Correspondence correspondence;
    std::int64_t items = 0;
    bool show = false;

    void add(const pellacot::mail::MessageAddresses& found, const pellacot::mail::MessageSignals& marks,
             const std::string& folder) {
        using namespace pellacot;
        ++items;
        table.beginmessage(found.date);
        correspondence.beginmessage(marks, folder);
        if (show)
            std::printf("item in \"%s\"%s:", folder.c_str(), mail::issentfolder(folder) ? " (Sent)" : "");
        for (const mail::FoundAddress& a : found.addresses) {
            if (show) std::printf(" %s:%s", std::string(mail::fieldname(a.field)).c_str(), a.address.c_str());
            correspondence.addoccurrence(
                table.addoccurrence(a.address, mail::contactname(a, marks), a.field == mail::Field::from)
                    .index,
                a.field);
        }
        if (show)
            std::printf("%s%s\n", mail::isautomated(marks) ? " [automatic]" : "",
                        mail::islisttraffic(marks) ? " [list]" : "");
        correspondence.endmessage();
    }
};

bool readoutlook(const std::string& path, Dump& dump) {
    using namespace pellacot;
    std::string why;
    auto source = mail::PstSource::open(path, mail::ArchiveOptions{}, why);
    if (!source) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return false;
    }
    for (;;) {
        const mail::PulledItem pulled = source->next();
        if (pulled.kind == mail::PulledItem::Kind::end) break;
        if (pulled.kind == mail::PulledItem::Kind::failure) {
            std::fprintf(stderr, "%s\n", pulled.error.c_str());
            continue;
        }
        const mail::ArchiveItem& item = *pulled.item;
        if (item.kind != mail::ArchiveItem::Kind::message) continue;
        mail::MessageSignals marks;
        mail::HeaderFields fields(item.headers);
        while (fields.next())
            if (mail::issignalfield(fields.name())) mail::readsignal(fields.name(), fields.value(), marks);
        dump.add(item.addresses, marks, item.folder);
    }
    return true;
}

bool readmail(const std::string& path, Dump& dump) {
    using namespace pellacot;
    mail::initmime();
    mail::SourceOptions options;
    options.headersonly = true;
    mail::OpenedSource opened = mail::opensource(path, options);
    if (!opened.ok()) {
        std::fprintf(stderr, "%s\n", opened.error.c_str());
        return false;
    }
    mail::MessageReader reader(mail::ReaderOptions{false, true});
    mail::MessageAddresses found;
    const std::string file = path.substr(path.find_last_of('/') + 1);
    for (;;) {
        const mail::Pulled pulled = opened.source->next();
        if (pulled.kind == mail::Pulled::Kind::end) break;
        if (pulled.kind == mail::Pulled::Kind::failure) {
            std::fprintf(stderr, "%s\n", pulled.error.c_str());
            continue;
        }
        reader.read(pulled.text, found);
        dump.add(found, found.marks, pulled.folder.empty() ? file : std::string(pulled.folder));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace pellacot;
    std::vector<std::string> me, paths;
    Dump dump;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--me" && i + 1 < argc) {
            me.emplace_back(argv[++i]);
        } else if (arg == "--items") {
            dump.show = true;
        } else if (!arg.empty() && arg[0] != '-') {
            paths.emplace_back(arg);
        } else {
            paths.clear();
            break;
        }
    }
    if (paths.empty()) {
        std::fprintf(stderr, "usage: %s [--me ADDRESS]... [--items] MAILBOX...\n", argv[0]);
        return 2;
    }
    for (const std::string& path : paths) {
        std::ifstream in(path, std::ios::binary);
        std::string head(4, '\0');
        in.read(head.data(), 4);
        const bool outlook = in.gcount() == 4 && mail::PstSource::signature(head);
        if (!(outlook ? readoutlook(path, dump) : readmail(path, dump))) return 1;
    }
    mail::ContactTable& table = dump.table;
    mail::Correspondence& correspondence = dump.correspondence;
    const std::int64_t items = dump.items;
    std::vector<Contact> contacts = table.contacts();
    const mail::Owner owner = correspondence.findowner(me, contacts);
    std::vector<mail::Verdict> verdicts;
    correspondence.tally(owner, contacts, &verdicts);
    std::printf("%lld messages; owner: %s\n", static_cast<long long>(items), mail::ownertext(owner).c_str());
    for (std::size_t i = 0; i < contacts.size(); ++i)
        std::printf("%-40s %-28s %-30s messages %lld, from %lld, sent to %lld\n", contacts[i].address.c_str(),
                    verdictname(verdicts[i]), ("\"" + contacts[i].name + "\"").c_str(),
                    static_cast<long long>(contacts[i].messages),
                    static_cast<long long>(contacts[i].fromthem),
                    static_cast<long long>(contacts[i].fromowner));
    return 0;
}

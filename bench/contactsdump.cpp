// Contacts mode on the command line, for measuring until pellacot-cli takes
// it over: reads the mailboxes named, prints one JSON object per contact on
// standard output and the count of damaged messages on standard error.
//
//   pellacot_contacts [--bodies] [--mboxo] [--stats] MAILBOX...
//
// --bodies  also the addresses written in the message texts
// --mboxo   mbox files quote only "From " lines (mboxo), not ">From " (mboxrd)
// --stats   messages, contacts, time and table memory on standard error

#include "mail/contacttable.hpp"
#include "mail/messagereader.hpp"
#include "mail/source.hpp"

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

void putjson(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    out += '"';
}

}  // namespace

int main(int argc, char** argv) {
    using namespace pellacot;
    mail::SourceOptions sourceoptions;
    mail::ReaderOptions readeroptions;
    bool stats = false;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--bodies")
            readeroptions.bodies = true;
        else if (arg == "--mboxo")
            sourceoptions.mboxformat = mail::MboxFormat::o;
        else if (arg == "--stats")
            stats = true;
        else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "usage: %s [--bodies] [--mboxo] [--stats] MAILBOX...\n", argv[0]);
            return 2;
        } else
            paths.emplace_back(arg);
    }
    if (paths.empty()) {
        std::fprintf(stderr, "usage: %s [--bodies] [--mboxo] [--stats] MAILBOX...\n", argv[0]);
        return 2;
    }
    sourceoptions.headersonly = !readeroptions.bodies;

    const auto start = std::chrono::steady_clock::now();
    mail::MessageReader reader(readeroptions);
    mail::MessageAddresses found;
    mail::ContactTable table;
    std::int64_t damaged = 0, messages = 0, recovered = 0, unread = 0;
    int status = 0;
    for (const std::string& path : paths) {
        mail::OpenedSource opened = mail::opensource(path, sourceoptions);
        if (!opened.ok()) {
            std::fprintf(stderr, "%s\n", opened.error.c_str());
            status = 1;
            continue;
        }
        for (;;) {
            const mail::Pulled pulled = opened.source->next();
            if (pulled.kind == mail::Pulled::Kind::end) break;
            if (pulled.kind == mail::Pulled::Kind::failure) {
                std::fprintf(stderr, "%s\n", pulled.error.c_str());
                status = 1;
                continue;
            }
            ++messages;
            if (pulled.recovered) ++recovered;
            reader.read(pulled.text, found);
            unread += found.unreadfields;
            table.add(found);
        }
        damaged += opened.source->damaged();
    }
    const auto read = std::chrono::steady_clock::now();

    std::string line;
    for (const Contact& c : table.contacts()) {
        line.clear();
        line += "{\"address\":";
        putjson(line, c.address);
        line += ",\"name\":";
        putjson(line, c.name);
        line += ",\"messages\":" + std::to_string(c.messages);
        line += ",\"first\":" + (c.first ? std::to_string(*c.first) : std::string("null"));
        line += ",\"last\":" + (c.last ? std::to_string(*c.last) : std::string("null"));
        line += "}\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    if (std::fflush(stdout) != 0) status = 1;
    std::fprintf(stderr, "damaged %lld\n", static_cast<long long>(damaged));
    if (unread > 0) std::fprintf(stderr, "address fields left unread %lld\n", static_cast<long long>(unread));
    if (stats)
        std::fprintf(stderr, "messages %lld (recovered %lld), contacts %zu, read %.3f s, table %.1f MB\n",
                     static_cast<long long>(messages), static_cast<long long>(recovered), table.size(),
                     std::chrono::duration<double>(read - start).count(), table.memoryused() / 1e6);
    return status;
}

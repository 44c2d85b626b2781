#include "mailboxgenerator.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace pellacot::bench {

namespace {

// xorshift64*: small, fast and the same on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed != 0 ? seed : 0x9E3779B97F4A7C15ull) {}
    std::uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1Dull;
    }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    bool chance(unsigned percent) { return below(100) < percent; }
    template <typename T, std::size_t N>
    const T& pick(const std::array<T, N>& items) {
        return items[below(N)];
    }

private:
    std::uint64_t state_;
};

constexpr std::array<std::string_view, 48> words = {
    "the",      "meeting", "report",   "please",   "attached", "project",  "budget",  "review",
    "thanks",   "regards", "tomorrow", "office",   "update",   "server",   "invoice", "order",
    "delivery", "price",   "account",  "password", "weekend",  "family",   "holiday", "photos",
    "question", "answer",  "problem",  "solution", "client",   "contract", "draft",   "final",
    "version",  "change",  "schedule", "call",     "team",     "lunch",    "morning", "evening",
    "list",     "free",    "offer",    "click",    "here",     "now",      "limited", "time"};
constexpr std::array<std::string_view, 16> firstnames = {"John", "Mary", "Peter", "Anna", "Mark",  "Linda",
                                                         "Paul", "Sara", "David", "Emma", "Chris", "Julia",
                                                         "Tom",  "Eva",  "Frank", "Helen"};
constexpr std::array<std::string_view, 16> lastnames = {
    "Smith", "Jones",  "Brown", "Miller", "Davis",  "Wilson", "Moore", "Taylor",
    "White", "Martin", "Clark", "Lewis",  "Walker", "Hall",   "Young", "King"};
constexpr std::array<std::string_view, 12> domains = {
    "example.com",    "example.org",          "mail.example.net",  "corp.example.co.uk",
    "isp.example.de", "Example.COM",          "lists.example.org", "news.example.info",
    "example.nl",     "students.example.edu", "shop.example.biz",  "mx.example.fr"};
constexpr std::array<std::string_view, 14> tags = {"<p>",     "</p>",
                                                   "<br>",    "<b>",
                                                   "</b>",    "<div class=\"msg\">",
                                                   "</div>",  "<font face=\"Arial\" size=2>",
                                                   "</font>", "<td align=left>",
                                                   "</td>",   "<span style=\"color:#336699\">",
                                                   "</span>", "<hr>"};

class MessageWriter {
public:
    explicit MessageWriter(Random& random) : r_(random) {}

    std::string message(std::uint64_t number) {
        m_.clear();
        const std::string from = address();
        const std::string to = address();
        m_ += "Return-Path: <" + lower(from) + ">\r\n";
        m_ += "Received: from relay" + std::to_string(r_.below(90)) + "." + std::string(r_.pick(domains)) +
              " ([10." + std::to_string(r_.below(256)) + "." + std::to_string(r_.below(256)) + ".1]) by mx." +
              std::string(r_.pick(domains)) + " with ESMTP id " + hex(10) + " for <" + lower(to) +
              ">; Mon, 3 Sep 2001 14:0" + std::to_string(r_.below(10)) + ":12 +0200\r\n";
        m_ += "Message-ID: <" + hex(16) + "." + std::to_string(number) + "@" + std::string(r_.pick(domains)) +
              ">\r\n";
        m_ += "From: \"" + std::string(r_.pick(firstnames)) + " " + std::string(r_.pick(lastnames)) + "\" <" +
              from + ">\r\n";
        m_ += "To: <" + to + ">";
        for (std::size_t i = r_.below(4); i > 0; --i)
            m_ += ", \"" + std::string(r_.pick(firstnames)) + "\" <" + address() + ">";
        m_ += "\r\n";
        if (r_.chance(30)) m_ += "Cc: " + address() + "\r\n";  // bare, without brackets
        if (r_.chance(40)) m_ += "In-Reply-To: <" + hex(12) + "@" + std::string(r_.pick(domains)) + ">\r\n";
        m_ += "Subject: " + sentence(3 + r_.below(6)) + "\r\n";
        m_ += "Date: Mon, 3 Sep 2001 14:05:12 +0200\r\nMIME-Version: 1.0\r\n";
        const std::string boundary = "----=_NextPart_000_" + hex(8);
        m_ += "Content-Type: multipart/mixed;\r\n\tboundary=\"" + boundary + "\"\r\n";
        m_ += "X-Mailer: Microsoft Outlook Express 6.00.2800.1106\r\nX-Priority: 3\r\n\r\n";
        m_ += "This is a multi-part message in MIME format.\r\n\r\n--" + boundary + "\r\n";
        m_ += "Content-Type: text/plain;\r\n\tcharset=\"iso-8859-1\"\r\n\r\n";
        for (std::size_t i = 2 + r_.below(14); i > 0; --i) {
            if (r_.chance(15)) m_ += "> ";
            m_ += sentence(6 + r_.below(10));
            if (r_.chance(5)) m_ += " write to " + lower(address());
            if (r_.chance(3)) m_ += " 3 < 4 and 5 > 2";
            m_ += "\r\n";
        }
        m_ += "\r\n--" + boundary + "\r\nContent-Type: text/html;\r\n\tcharset=\"iso-8859-1\"\r\n\r\n";
        m_ +=
            "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n<HTML><HEAD>\r\n"
            "<META http-equiv=Content-Type content=\"text/html; charset=iso-8859-1\">\r\n</HEAD>\r\n<BODY "
            "bgColor=#ffffff>\r\n";
        for (std::size_t i = 2 + r_.below(14); i > 0; --i) {
            m_ += r_.pick(tags);
            m_ += sentence(4 + r_.below(8));
            m_ += r_.pick(tags);
            if (r_.chance(10)) {
                const std::string a = address();
                m_ += "<a href=\"mailto:" + a + "\">" + a + "</a>";
            }
            m_ += "\r\n";
        }
        m_ += "</BODY></HTML>\r\n\r\n";
        if (r_.chance(25)) {
            m_ += "--" + boundary + "\r\nContent-Type: application/octet-stream;\r\n\tname=\"" +
                  std::string(r_.pick(words)) + ".doc\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
            for (std::size_t lines = 20 + r_.below(400); lines > 0; --lines) m_ += base64line();
            m_ += "\r\n";
        }
        m_ += "--" + boundary + "--\r\n\r\n";
        return m_;
    }

private:
    std::string address() {
        std::string a;
        switch (r_.below(4)) {
            case 0:
                a = std::string(r_.pick(firstnames)) + "." + std::string(r_.pick(lastnames));
                break;
            case 1:
                a = lower(std::string(r_.pick(firstnames))) + std::to_string(r_.below(1000));
                break;
            case 2:
                a = lower(std::string(r_.pick(lastnames))) + "_" + std::string(r_.pick(words));
                break;
            default:
                a = std::string(r_.pick(words)) + "-" + std::string(r_.pick(words));
                break;
        }
        return a + "@" + std::string(r_.pick(domains));
    }
    std::string sentence(std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) {
            if (i != 0) s += ' ';
            s += r_.pick(words);
        }
        return s;
    }
    std::string hex(std::size_t n) {
        static constexpr char digits[] = "0123456789ABCDEF";
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += digits[r_.below(16)];
        return s;
    }
    std::string base64line() {
        static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string s(76, ' ');
        for (char& c : s) c = digits[r_.below(64)];
        return s + "\r\n";
    }
    static std::string lower(std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        return s;
    }

    Random& r_;
    std::string m_;
};

void putint(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

bool generatemailbox(const std::string& path, std::uint64_t size, std::uint64_t seed) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) return false;
    Random random(seed);
    MessageWriter writer(random);

    constexpr std::size_t blockdata = 0x200;
    // A file header of the usual size, mostly zeros, before the first message.
    std::string out(0x2ad4, '\0');
    std::uint64_t written = 0;
    std::uint64_t number = 0;
    while (written < size) {
        const std::string text = writer.message(number++);
        for (std::size_t at = 0; at < text.size(); at += blockdata) {
            const std::size_t n = std::min(blockdata, text.size() - at);
            const auto offset = static_cast<std::uint32_t>(written + out.size());
            putint(out, offset);
            putint(out, blockdata);
            putint(out, static_cast<std::uint32_t>(n));
            putint(out, at + n < text.size() ? offset + 0x210 : 0);
            out.append(text, at, n);
            out.append(blockdata - n, '\0');
        }
        if (out.size() >= (1u << 20)) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), size - written));
            if (std::fwrite(out.data(), 1, n, file.get()) != n) return false;
            written += n;
            out.clear();
        }
    }
    return std::fflush(file.get()) == 0;
}

bool repeatfile(const std::string& source, const std::string& path, std::uint64_t size) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(source.c_str(), "rb"), &std::fclose);
    if (!in) return false;
    std::string text;
    std::vector<char> buffer(1 << 20);
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), in.get())) > 0;)
        text.append(buffer.data(), n);
    if (text.empty()) return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!out) return false;
    for (std::uint64_t written = 0; written < size;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(text.size(), size - written));
        if (std::fwrite(text.data(), 1, n, out.get()) != n) return false;
        written += n;
    }
    return std::fflush(out.get()) == 0;
}

}  // namespace pellacot::bench

#pragma once
// What a message's header says about how it was sent, beside its addresses:
// by a program rather than a person (an automatic reply, bulk mail, a
// delivery report), through a mailing list, and the charset its writer's
// mail program declares. People mode judges its senders by these; reading
// them costs a few comparisons per header field, so a reader looks for them
// only when asked.

#include <string>
#include <string_view>

namespace pellacot::mail {

struct MessageSignals {
    // Auto-Submitted with any value but "no" (RFC 3834), or the older
    // auto-reply markers vacation programs write (X-Autoreply,
    // X-Autorespond, Precedence: auto_reply).
    bool autosubmitted = false;
    // Precedence: bulk or junk.
    bool bulk = false;
    // Mailing-list mail: List-Id, List-Unsubscribe or List-Post (RFC 2369,
    // RFC 2919), or Precedence: list.
    bool list = false;
    // A delivery or read report (Content-Type multipart/report).
    bool report = false;
    // A Return-Path field was there; nullreturnpath when it was <> (what
    // bounces and other automatic mail carry, RFC 5321 section 4.5.5).
    bool hasreturnpath = false;
    bool nullreturnpath = false;
    // The Return-Path address, lower-cased; empty when none or null.
    std::string returnpath;
    // The list's posting address from List-Post (its mailto:), lower-cased.
    std::string listpost;

    void clear() { *this = MessageSignals{}; }
    bool operator==(const MessageSignals&) const = default;
};

// Whether a field with this name may carry a signal: the reader hands only
// those to readsignal.
bool issignalfield(std::string_view name);

// Takes in one header field (name as written, value unfolded).
void readsignal(std::string_view name, std::string_view value, MessageSignals& marks);

// The charset a message declares for its text: the charset parameter of its
// Content-Type, else that of the first encoded word in its header (a
// multipart message declares its text's charset only in its parts, which a
// header-only read does not see, but its Subject is mostly encoded in it).
// Lower-cased; empty when the header names none, or only US-ASCII or a name
// no charset has (anything but letters, digits and . _ : - within 40 bytes).
std::string declaredcharset(std::string_view message);

}  // namespace pellacot::mail

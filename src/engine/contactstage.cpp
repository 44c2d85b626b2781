/*
 * Holds the contacts-mode steps around a run. Checks refuse contact options outside contacts mode
 * and parse owner addresses. finishcontacts takes every contact found and finds the owner, tallies
 * verdicts, filters to people and by limits, then sorts. The summary lines report what the owner,
 * people and filter steps left out.
 */
#include "engine/contactstage.hpp"

#include "common/strings.hpp"
#include "mail/addressrule.hpp"

namespace pellacot {

bool writesatend(const HarvestRequest& request) {
    // Each of these options works on the whole list at once in finishcontacts, so the output
    // cannot be written contact by contact.
    return request.mode == HarvestMode::contacts && (request.people || request.order || request.limits.any());
}

std::optional<std::vector<std::string>> parseowneraddresses(std::string_view text, std::string& error) {
    std::vector<std::string> addresses;
    std::size_t at = 0;
    while (at < text.size()) {
        // A run of separators such as ", " yields empty words, which are skipped below.
        const std::size_t end = text.find_first_of(",; \t\r\n", at);
        const std::string_view word = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        // With no separator left, the word runs to the end and the loop stops.
        at = end == std::string_view::npos ? text.size() : end + 1;
        if (word.empty()) continue;
        if (!mail::isvalidaddress(word)) {
            error = "\"" + cuttext(word) + "\" is not an e-mail address";
            return std::nullopt;
        }
        addresses.push_back(lowerascii(word));
    }
    return addresses;
}

std::optional<HarvestError> checkcontactsrequest(const HarvestRequest& request) {
    // limits.any() is false for a minimum of 1 message, so that limit alone is not refused here.
    if (request.mode != HarvestMode::contacts &&
        (request.people || request.order || request.limits.any() || !request.owner.empty()))
        return HarvestError{ErrorKind::input,
                            "People mode, the owner's addresses and the order of contacts need contacts mode "
                            "(reading the messages).",
                            {}};
    // The first invalid owner address is the one named in the refusal.
    for (const std::string& address : request.owner)
        if (!mail::isvalidaddress(address))
            return HarvestError{ErrorKind::input, "The owner address \"" + cuttext(address) +
                                                      "\" is not an e-mail address.", {}};
    return std::nullopt;
}

std::vector<std::string> contactssummary(const HarvestResult& result, const ExcludeFilter& filter) {
    std::vector<std::string> lines;
    if (result.owner) lines.push_back("Owner: " + mail::ownertext(*result.owner) + ".");
    if (const auto& p = result.people) {
        const auto n = [](std::int64_t v) { return std::to_string(v); };
        lines.push_back("People: kept " + n(p->ownerwrote + p->wroteowner) + " (" + n(p->ownerwrote) +
                        " the owner wrote to, " + n(p->wroteowner) + " who wrote to the owner); left out " +
                        n(p->owner) + " of the owner's, " + n(p->automated) + " automatic senders, " + n(p->list) +
                        " seen only in list mail, " + n(p->others) + " seen only in others' mail.");
    }
    // A filter line appears only when the filter left something out.
    if (result.excludedlonger > 0 || result.excludeditems > 0)
        lines.push_back("The filter left out " + std::to_string(result.excludedlonger) + " longer than " +
                        filter.longerthan + " characters and " + std::to_string(result.excludeditems) +
                        " by the specific items.");
    return lines;
}

ContactsStage finishcontacts(const HarvestRequest& request, std::vector<Contact> all,
                             const mail::Correspondence& correspondence) {
    ContactsStage stage;
    // The owner must be known first, since tally is given it.
    stage.owner = correspondence.findowner(request.owner, all);
    std::vector<mail::Verdict> verdicts;
    // Verdicts are gathered only in people mode, one per contact in the order of all.
    correspondence.tally(stage.owner, all, request.people ? &verdicts : nullptr);
    if (request.people) {
        stage.people.emplace();
        std::vector<Contact> kept;
        for (std::size_t i = 0; i < all.size(); ++i) {
            // Every verdict is counted, including those of the contacts left out.
            stage.people->add(verdicts[i]);
            if (mail::kept(verdicts[i])) kept.push_back(std::move(all[i]));
        }
        all.swap(kept);
    }
    if (request.limits.any()) {
        std::vector<Contact> within;
        for (Contact& c : all)
            if (request.limits.admits(c)) within.push_back(std::move(c));
        all.swap(within);
    }
    // Without an explicit order, people mode ranks by message count, and otherwise contacts stay
    // in found order.
    const ContactOrder order = request.order.value_or(request.people ? ContactOrder::count : ContactOrder::appearance);
    sortcontacts(all, order);
    stage.contacts = std::move(all);
    return stage;
}

}  // namespace pellacot

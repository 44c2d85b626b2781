#pragma once
// The fast readers of header values (address lists, dates) read a value
// exactly as GMime reads it, or decline it and leave it to GMime.

#include "mail/messagereader.hpp"

#include <gtest/gtest.h>

#include <span>

namespace pellacot::mail {

struct PlainCase {
    const char* value;
    bool plain;  // read here; else left to GMime
};

// Each value is taken or declined as its case says, and what is taken
// reads as GMime reads it. `read` gives an optional reading, `bygmime`
// GMime's reading of the same value.
template <class Read, class ByGmime>
void expectasgmime(std::span<const PlainCase> cases, Read read, ByGmime bygmime) {
    initmime();
    for (const PlainCase& c : cases) {
        const auto ours = read(c.value);
        EXPECT_EQ(ours.has_value(), c.plain) << c.value;
        if (ours) {
            EXPECT_EQ(*ours, bygmime(c.value)) << c.value;
        }
    }
}

}  // namespace pellacot::mail

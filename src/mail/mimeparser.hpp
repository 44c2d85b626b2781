#pragma once
// GMime set up the way every reader of this library uses it; for the
// library's own files only (GMime stays inside the library).

#include "mail/gobjectptr.hpp"

#include <string>

namespace pellacot::mail {

// Parser settings for reading mail as it is written: loose address lists
// and encoded words, and names in 8 bits without a declared charset taken
// as UTF-8 when they are valid UTF-8, else as the Windows superset of
// Latin-1.
ParserOptionsPtr newparseroptions();
// The same, with the charset a message declares tried for undeclared 8-bit
// text after UTF-8 and before Windows-1252 (empty: none).
ParserOptionsPtr newparseroptions(const std::string& declared);

}  // namespace pellacot::mail

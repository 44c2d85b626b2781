#pragma once
// GMime set up the way every reader of this library uses it; for the
// library's own files only (GMime stays inside the library).

#include "mail/gobjectptr.hpp"

namespace pellacot::mail {

// Parser settings for reading mail as it is written: loose address lists
// and encoded words, and names in 8 bits without a declared charset taken
// as UTF-8 when they are valid UTF-8, else as the Windows superset of
// Latin-1.
ParserOptionsPtr newparseroptions();

}  // namespace pellacot::mail

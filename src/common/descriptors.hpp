#pragma once
// The process's standard descriptors.

namespace pellacot {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. A program
// started with one of them closed would otherwise hand that number to the
// next file it opens, and every later message meant for stdout or stderr
// would land in that file (a settings file, an output file). Call it first
// thing in main, before anything opens a file. False when a closed one could
// not be filled.
bool claimstandarddescriptors();

// Whether descriptor fd (0, 1 or 2) was closed when claimstandarddescriptors
// ran. Such a descriptor holds /dev/null only to keep its number taken: it
// is no stream to read a mailbox from or write an output to, and a run that
// names it must fail as cat's does, not read nothing or write into nothing.
bool standarddescriptorwasclosed(int fd);

}  // namespace pellacot

#pragma once
// A run of the core job in a temporary folder: the request a test fills in,
// the events it records, and what the run left at its output path.

#include "engine/job.hpp"
#include "support/tempfolder.hpp"

#include <string>

namespace pellacot::testing {

template <class Events>
struct JobRun {
    HarvestResult run() { return runharvest(request, events); }
    std::string output() const { return readbytes(request.outputpath).value_or("<none>"); }

    TempFolder dir;
    HarvestRequest request;
    Events events;
};

}  // namespace pellacot::testing

// What a run allocates, counted by this executable's own operator new
// (support/heapcount).

#include "engine/job.hpp"

#include "support/heapcount.hpp"
#include "support/tempfolder.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace pellacot {
namespace {

using testing::TempFolder;

// Counts without keeping: a recorder that copied the texts would allocate
// for them itself.
class CountingEvents : public HarvestEvents {
public:
    void found(std::string_view, std::string_view) override { ++kept; }
    void failed(const HarvestError& error) override { ADD_FAILURE() << error.message; }
    std::int64_t kept = 0;
};

// n distinct addresses, each longer than a short string holds in place, and
// each found twice.
std::string mailof(int n) {
    std::string mail;
    char line[96];
    for (int i = 0; i < n; ++i) {
        std::snprintf(line, sizeof line,
                      "To: <someone.%06d@example.org>\r\nCc: <Someone.%06d@example.org>\r\n", i, i);
        mail += line;
    }
    return mail;
}

struct Shape {
    const char* name;
    OutputFormat format;
    bool writeeachaddress;  // a window's output, else a command line's
    bool temporaryfile;
    bool longlimit;  // the length limit on, every address shorter
};

// A kept address is written, judged for doubles and told to the front end
// from the job's own buffers: the allocations of a run grow with how often
// its buffers and sets double in size, not with the addresses it keeps.
TEST(JobMemory, AKeptAddressCostsNoAllocation) {
    const Shape shapes[] = {
        {"a window's text output with its temporary file", OutputFormat::txt, true, true, true},
        {"a command line's text output", OutputFormat::txt, false, false, false},
        {"NUL-separated output", OutputFormat::nul, false, false, false},
    };
    TempFolder dir;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        std::size_t allocations[2] = {};
        const int counts[2] = {4000, 8000};
        for (int k = 0; k < 2; ++k) {
            HarvestRequest request;
            request.mailboxes = {dir.write("mail" + std::to_string(k) + ".dbx", mailof(counts[k]))};
            request.outputpath = dir / "out.txt";
            request.overwrite = true;
            request.format = shape.format;
            request.writeeachaddress = shape.writeeachaddress;
            if (shape.temporaryfile) request.temporaryfolder = dir.path();
            request.filter.doubleson = true;
            request.filter.longeron = shape.longlimit;
            request.filter.longerthan = "100";
            CountingEvents events;
            const std::size_t before = testing::heapallocations();
            const HarvestResult result = runharvest(request, events);
            allocations[k] = testing::heapallocations() - before;
            ASSERT_EQ(result.outcome, HarvestOutcome::complete);
            ASSERT_EQ(events.kept, counts[k]);
        }
        // 4000 more kept addresses (and 4000 more doubles) may cost a few
        // more doublings, never one allocation each.
        EXPECT_LT(allocations[1] - allocations[0], 400u)
            << allocations[0] << " allocations for " << counts[0] << " addresses, " << allocations[1]
            << " for " << counts[1];
    }
}

}  // namespace
}  // namespace pellacot

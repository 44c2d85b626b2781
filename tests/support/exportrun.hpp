#pragma once
// The request of a run that writes an address book, whole, at the end: the
// one output kind whose file is not grown address by address.

#include "engine/job.hpp"

#include <string>
#include <vector>

namespace pellacot::testing {

inline HarvestRequest exportrun(std::vector<std::string> mailboxes, std::string output, ExportFormat format) {
    HarvestRequest request;
    request.mailboxes = std::move(mailboxes);
    request.outputpath = std::move(output);
    request.format = OutputFormat::exported;
    request.exportformat = format;
    request.writeeachaddress = false;
    return request;
}

}  // namespace pellacot::testing

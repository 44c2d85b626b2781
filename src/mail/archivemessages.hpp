#pragma once
// An Outlook archive (.pst, .ost, .msg) as a message source: each item a
// message whose addresses the archive's reader has read already (from the
// item's properties) and whose text is the transport headers it kept. The
// folder of each item, the deleted items the library recovers, damage and
// the Exchange addressees left out come through as a source tells them.

#include "mail/archiveitem.hpp"
#include "mail/source.hpp"

#include <memory>

namespace pellacot::mail {

class ArchiveMessages : public MessageSource {
public:
    explicit ArchiveMessages(std::unique_ptr<ArchiveSource> archive);
    Pulled next() override;

private:
    void follow();
    std::unique_ptr<ArchiveSource> archive_;
};

}  // namespace pellacot::mail

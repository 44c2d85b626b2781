#include "mail/archivemessages.hpp"

namespace pellacot::mail {

ArchiveMessages::ArchiveMessages(std::unique_ptr<ArchiveSource> archive) : archive_(std::move(archive)) {
    total_ = archive_->total();
}

void ArchiveMessages::follow() {
    setconsumed(archive_->consumed());
    damaged_ = archive_->damaged();
    unresolved_ = archive_->unresolved();
}

Pulled ArchiveMessages::next() {
    const PulledItem item = archive_->next();
    follow();
    Pulled pulled;
    switch (item.kind) {
        case PulledItem::Kind::end:
            setconsumed(total_);
            break;
        case PulledItem::Kind::failure:
            pulled.kind = Pulled::Kind::failure;
            pulled.error = item.error;
            break;
        case PulledItem::Kind::item:
            pulled.kind = Pulled::Kind::message;
            pulled.text = item.item->headers;
            pulled.parsed = &item.item->addresses;
            pulled.folder = item.item->folder;
            pulled.recovered = item.item->recovered;
            break;
    }
    return pulled;
}

}  // namespace pellacot::mail

#include "ui/contactsmodel.hpp"

#include "ui/qtstrings.hpp"

#include <QDateTime>

#include <algorithm>

namespace pellacot {

void ContactsModel::setcontacts(std::vector<Contact> contacts) {
    beginResetModel();
    contacts_ = std::move(contacts);
    endResetModel();
}

void ContactsModel::addcontact(Contact contact) {
    const int row = rowCount();
    beginInsertRows({}, row, row);
    contacts_.push_back(std::move(contact));
    endInsertRows();
}

void ContactsModel::removecontacts(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // From the last, in runs of neighbours, so the rows not yet removed keep their numbers.
    for (auto last = rows.rbegin(); last != rows.rend();) {
        auto first = last;
        while (std::next(first) != rows.rend() && *std::next(first) == *first - 1) ++first;
        beginRemoveRows({}, *first, *last);
        contacts_.erase(contacts_.begin() + *first, contacts_.begin() + *last + 1);
        endRemoveRows();
        last = std::next(first);
    }
}

int ContactsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(contacts_.size());
}

int ContactsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns; }

QVariant ContactsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Contact& c = contacts_[static_cast<std::size_t>(index.row())];
    if (role == Qt::TextAlignmentRole && (index.column() == messages || index.column() == sentto))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    switch (index.column()) {
        case name:
            return QString::fromUtf8(c.name.data(), static_cast<qsizetype>(c.name.size()));
        case address:
            return qs(c.address);
        case messages:
            return QVariant::fromValue<qlonglong>(c.messages);
        case sentto:
            return QVariant::fromValue<qlonglong>(c.fromowner);
        case lastseen:
            if (!c.last) return QString();
            return QDateTime::fromSecsSinceEpoch(*c.last, Qt::UTC).toString("yyyy-MM-dd");
        default:
            return {};
    }
}

QVariant ContactsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
        case name:
            return QStringLiteral("Name");
        case address:
            return QStringLiteral("Address");
        case messages:
            return QStringLiteral("Messages");
        case sentto:
            return QStringLiteral("Sent to");
        case lastseen:
            return QStringLiteral("Last seen");
        default:
            return {};
    }
}

namespace {

// Names sort as people read them: without regard to case, empty ones last.
int comparenames(const std::string& a, const std::string& b) {
    if (a.empty() != b.empty()) return a.empty() ? 1 : -1;
    const auto lower = [](unsigned char ch) { return ch >= 'A' && ch <= 'Z' ? ch + 32 : ch; };
    const auto mismatch = std::mismatch(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) {
        return lower(static_cast<unsigned char>(x)) == lower(static_cast<unsigned char>(y));
    });
    if (mismatch.first == a.end()) return mismatch.second == b.end() ? 0 : -1;
    if (mismatch.second == b.end()) return 1;
    return lower(static_cast<unsigned char>(*mismatch.first)) <
                   lower(static_cast<unsigned char>(*mismatch.second))
               ? -1
               : 1;
}

}  // namespace

bool ContactsModel::sortsbefore(int a, int b, int column) const {
    const Contact& x = contacts_[static_cast<std::size_t>(a)];
    const Contact& y = contacts_[static_cast<std::size_t>(b)];
    switch (column) {
        case name:
            if (const int c = comparenames(x.name, y.name); c != 0) return c < 0;
            break;
        case messages:
            if (x.messages != y.messages) return x.messages < y.messages;
            break;
        case sentto:
            if (x.fromowner != y.fromowner) return x.fromowner < y.fromowner;
            break;
        case lastseen:
            if (x.last != y.last) return x.last < y.last;  // never seen first
            break;
        default:
            break;
    }
    // Ties, and the address column: by address, which is unique.
    return x.address < y.address;
}

ContactsView::ContactsView(ContactsModel* model, QObject* parent)
    : QSortFilterProxyModel(parent), model_(model) {
    setSourceModel(model);
}

void ContactsView::setnarrowing(const QString& text) {
    if (text == narrowing_) return;
    narrowing_ = text;
    invalidateRowsFilter();
}

bool ContactsView::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    return model_->sortsbefore(left.row(), right.row(), left.column());
}

bool ContactsView::filterAcceptsRow(int row, const QModelIndex&) const {
    if (narrowing_.isEmpty()) return true;
    const Contact& c = model_->contacts()[static_cast<std::size_t>(row)];
    return QString::fromUtf8(c.name.data(), static_cast<qsizetype>(c.name.size()))
               .contains(narrowing_, Qt::CaseInsensitive) ||
           qs(c.address).contains(narrowing_, Qt::CaseInsensitive);
}

std::vector<Contact> ContactsView::shown() const {
    std::vector<Contact> out;
    out.reserve(static_cast<std::size_t>(rowCount()));
    for (int row = 0; row < rowCount(); ++row)
        out.push_back(model_->contacts()[static_cast<std::size_t>(mapToSource(index(row, 0)).row())]);
    return out;
}

std::vector<Contact> ContactsView::shown(const QModelIndexList& rows) const {
    std::vector<int> proxyrows;
    for (const QModelIndex& i : rows) proxyrows.push_back(i.row());
    std::sort(proxyrows.begin(), proxyrows.end());
    proxyrows.erase(std::unique(proxyrows.begin(), proxyrows.end()), proxyrows.end());
    std::vector<Contact> out;
    for (const int row : proxyrows)
        out.push_back(model_->contacts()[static_cast<std::size_t>(mapToSource(index(row, 0)).row())]);
    return out;
}

QString ContactsView::copytext(const std::vector<Contact>& contacts) {
    QString text;
    for (const Contact& c : contacts) {
        const QString address = qs(c.address);
        text += c.name.empty() ? address
                               : QString::fromUtf8(c.name.data(), static_cast<qsizetype>(c.name.size())) +
                                     " <" + address + ">";
        text += '\n';
    }
    return text;
}

}  // namespace pellacot

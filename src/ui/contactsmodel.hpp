#pragma once
// The found contacts of a run that read messages, as a table: the core's
// Contact records themselves, not copies in widgets. ContactsView sorts and
// filters it without touching the records; it compares the records
// directly, so half a million rows sort in about as long as std::sort takes.

#include "common/contact.hpp"

#include <QAbstractTableModel>
#include <QModelIndexList>
#include <QSortFilterProxyModel>

#include <vector>

namespace pellacot {

class ContactsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { name, address, messages, sentto, lastseen, columns };

    using QAbstractTableModel::QAbstractTableModel;

    void setcontacts(std::vector<Contact> contacts);
    const std::vector<Contact>& contacts() const { return contacts_; }
    // Adds a record at the end (an address taken with Add anyway).
    void addcontact(Contact contact);
    // Removes the records at these rows.
    void removecontacts(std::vector<int> rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Whether row a sorts before row b by column.
    bool sortsbefore(int a, int b, int column) const;

private:
    std::vector<Contact> contacts_;
};

// Sorted by any column, narrowed to the rows whose name or address holds a
// text (without regard to case).
class ContactsView : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit ContactsView(ContactsModel* model, QObject* parent = nullptr);

    void setnarrowing(const QString& text);
    // The records in the order shown, of all rows or of the given proxy rows.
    std::vector<Contact> shown() const;
    std::vector<Contact> shown(const QModelIndexList& rows) const;
    // "Name <address>" (or the bare address) a line, for the clipboard.
    static QString copytext(const std::vector<Contact>& contacts);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override;

private:
    ContactsModel* model_;
    QString narrowing_;
};

}  // namespace pellacot

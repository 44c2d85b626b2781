#include "ui/opendialog.hpp"

#include "ui/qtstrings.hpp"

#include <QFileInfo>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>

namespace pellacot {

namespace {

// Lists the folders and the files that fit the chosen filter's patterns.
class PatternProxy : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setpatterns(std::string patterns) {
        patterns_ = std::move(patterns);
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files == nullptr) return true;
        const QModelIndex index = files->index(row, 0, parent);
        if (files->isDir(index)) return true;
        return patterns_.empty() || matchesfilepatterns(ss(files->fileName(index)), patterns_);
    }

private:
    std::string patterns_;
};

class OpenDialog : public QFileDialog {
public:
    OpenDialog(QWidget* owner, const FileDialogRequest& request)
        : QFileDialog(owner, qs(request.title), qs(request.initialfolder)), request_(request) {
        setOption(QFileDialog::DontUseNativeDialog);
        setFileMode(request.acceptnewname ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        setAcceptMode(QFileDialog::AcceptOpen);
        if (request.filters.empty()) return;
        auto* proxy = new PatternProxy(this);
        setProxyModel(proxy);
        QStringList descriptions;
        for (const auto& filter : request.filters) descriptions << qs(filter.first);
        setNameFilters(descriptions);
        proxy_ = proxy;
        usefilter(0);
        connect(this, &QFileDialog::filterSelected, this,
                [this](const QString& chosen) { usefilter(nameFilters().indexOf(chosen)); });
    }

    void accept() override {
        // Open on a chosen folder takes the folder (Qt's dialog would go
        // into it) when folders are wanted.
        if (request_.acceptfolder) {
            const QStringList chosen = selectedFiles();
            if (chosen.size() == 1 && QFileInfo(chosen.first()).isDir()) {
                QDialog::accept();
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    // The dialog reads patterns out of the descriptions and hides what
    // they leave out; the proxy decides instead.
    void usefilter(qsizetype index) {
        if (index < 0 || index >= static_cast<qsizetype>(request_.filters.size())) return;
        if (auto* files = qobject_cast<QFileSystemModel*>(proxy_->sourceModel())) files->setNameFilters({});
        proxy_->setpatterns(request_.filters[static_cast<std::size_t>(index)].second);
    }

    FileDialogRequest request_;
    PatternProxy* proxy_ = nullptr;
};

}  // namespace

std::unique_ptr<QFileDialog> makeopendialog(QWidget* owner, const FileDialogRequest& request) {
    return std::make_unique<OpenDialog>(owner, request);
}

}  // namespace pellacot

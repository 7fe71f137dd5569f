#pragma once

#include <QAbstractListModel>

class ZipArchives;
class ZipIconCache;

// The pages tree: one row per HTML entry of the selected archive, its text the file name with the
// comment suffix; `PathRole` gives the entry's name inside the archive.
class ZipPagesModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int PathRole = Qt::UserRole + 1;

    ZipPagesModel(ZipArchives& archives, ZipIconCache& icons, QObject* parent = nullptr);

    QString PathAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void Reset(int count);

    ZipArchives& archives_;
    ZipIconCache& icons_;
    int shown_ = 0;
};

#pragma once

#include <QAbstractTableModel>
#include <QSet>

class ConnectionPool;
class TTKSocket;

// The rows of the Connections view: one per slot of the pool, in pool order. Slots added or
// removed show at once; the values of their rows are redrawn by Refresh, which the view calls
// once a second while it is shown, for the rows the dispatcher refreshed since.
class SocketsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { colRetrieving, colProgress, colBytes, colSize, colStatus, ColumnCount };

    explicit SocketsModel(ConnectionPool& pool, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Redraws the rows whose slots were refreshed since the last call.
    void Refresh();
    // The "Progress" text as drawn: the bar characters are a block glyph the font has.
    static QString ProgressDrawn(int percent);

private:
    ConnectionPool& pool_;
    // Slots the dispatcher has refreshed at least once: their caption is their address.
    QSet<const TTKSocket*> refreshed_;
    QSet<const TTKSocket*> dirty_;
};

#pragma once

#include <QWidget>

class ConnectionPool;
class QLabel;
class QSlider;
class QTimer;
class QTreeView;
class SocketsModel;
class TTKApp;

// The "Sockets" view: one row per connection slot of the pool with the address it fetches, the
// progress, bytes, size and status, and the two sliders that set the number of connections and
// how pages are weighed against media files. Rows are redrawn once a second, only while shown.
class TFormDownloader : public QWidget {
    Q_OBJECT
public:
    TFormDownloader(TTKApp& app, ConnectionPool& pool, QWidget* parent = nullptr);

    // Moves the "Connections:" slider to `n`, which resizes the pool and stores the setting.
    void SetConnections(int n);
    // Moves the "Download Priority:" slider to `priority`, which stores the setting.
    void SetPriority(int priority);
    // The panel colour of the settings.
    void ApplyColours();
    SocketsModel& Model() const { return *model_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void ConnectionsChanged(int n);

    TTKApp& app_;
    ConnectionPool& pool_;
    SocketsModel* model_ = nullptr;
    QTreeView* lvSockets_ = nullptr;
    QWidget* panel_ = nullptr;
    QLabel* lblSockets_ = nullptr;
    QSlider* tbSockets_ = nullptr;
    QSlider* tbPriority_ = nullptr;
    QTimer* refresh_ = nullptr;
};

/*
 * Builds the connections view: a list of the pool's slots above a panel with two sliders, one for
 * the number of connections and one for download priority. The sliders start from the pool and the
 * settings, and moving them calls the pool. The pool's wantedChanged signal moves the connections
 * slider back without calling the pool again. A one-second timer refreshes the list model, and it
 * runs only between showEvent and hideEvent.
 */
#include "ui/main/TFormDownloader.h"

#include "engine/documents/TTKApp.h"
#include "engine/transfer/ConnectionPool.h"
#include "ui/main/SocketsModel.h"

#include <QApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSlider>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Bold navy label, used for the two slider captions and the connection count.
QLabel* NavyLabel(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));
    label->setPalette(p);
    return label;
}

// Horizontal slider where every key step and page step moves one unit, with a tick at each value.
QSlider* TrackBar(const QString& name, int minimum, int maximum, QWidget* parent) {
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setObjectName(name);
    bar->setRange(minimum, maximum);
    bar->setPageStep(1);
    bar->setSingleStep(1);
    bar->setTickInterval(1);
    bar->setTickPosition(QSlider::TicksAbove);
    return bar;
}

} // namespace

TFormDownloader::TFormDownloader(TTKApp& app, ConnectionPool& pool, QWidget* parent)
    : QWidget(parent), app_(app), pool_(pool) {
    setObjectName("TFormDownloader");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    model_ = new SocketsModel(pool_, this);
    lvSockets_ = new QTreeView(this);
    lvSockets_->setObjectName("lvSockets");
    lvSockets_->setModel(model_);
    lvSockets_->setRootIsDecorated(false);
    lvSockets_->setUniformRowHeights(true);
    lvSockets_->setItemsExpandable(false);
    lvSockets_->setSelectionMode(QAbstractItemView::NoSelection);
    lvSockets_->setFocusPolicy(Qt::NoFocus);
    lvSockets_->setFrameShape(QFrame::NoFrame);
    lvSockets_->header()->setStretchLastSection(false);
    // One width per list column; the loop reads ColumnCount entries from this array.
    const int widths[] = {200, 100, 70, 70, 150};
    for (int c = 0; c < SocketsModel::ColumnCount; ++c)
        lvSockets_->setColumnWidth(c, widths[c]);
    QPalette list = lvSockets_->palette();
    list.setColor(QPalette::Base, QColor(51, 102, 153));
    list.setColor(QPalette::Text, Qt::white);
    lvSockets_->setPalette(list);
    layout->addWidget(lvSockets_, 1);

    panel_ = new QWidget(this);
    panel_->setObjectName("Panel1");
    panel_->setAutoFillBackground(true);
    panel_->setFixedHeight(56);
    auto* grid = new QGridLayout(panel_);
    grid->setContentsMargins(8, 4, 8, 2);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(0);
    auto* connections = new QHBoxLayout;
    connections->addWidget(NavyLabel("Connections:", "Label1", panel_));
    lblSockets_ = NavyLabel(QString(), "lblSockets", panel_);
    connections->addWidget(lblSockets_);
    connections->addStretch();
    grid->addLayout(connections, 0, 0);
    // The connections slider runs from 1 to 16 and the priority slider from 0 to 10; the captions
    // "Pages" and "Media files" sit under the two ends of the priority slider.
    tbSockets_ = TrackBar("tbSockets", 1, 16, panel_);
    grid->addWidget(tbSockets_, 1, 0);
    grid->addWidget(NavyLabel("Download Priority:", "Label2", panel_), 0, 1, 1, 2);
    tbPriority_ = TrackBar("tbPriority", 0, 10, panel_);
    grid->addWidget(tbPriority_, 1, 1, 1, 2);
    auto* pages = new QLabel("Pages", panel_);
    pages->setObjectName("Label3");
    auto* media = new QLabel("Media files", panel_);
    media->setObjectName("Label4");
    grid->addWidget(pages, 2, 1, Qt::AlignLeft);
    grid->addWidget(media, 2, 2, Qt::AlignRight);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    layout->addWidget(panel_);

    // The sliders start where the pool and the settings are; moving them changes both.
    tbSockets_->setValue(pool_.Wanted());
    // The label is set here because the setValue above runs before the connect below, so it
    // triggers no ConnectionsChanged call.
    lblSockets_->setText(QString::number(pool_.Wanted()));
    tbPriority_->setValue(app_.Priority);
    connect(tbSockets_, &QSlider::valueChanged, this, &TFormDownloader::ConnectionsChanged);
    // Priority goes straight to the pool, without the wait cursor that changing connections uses.
    connect(tbPriority_, &QSlider::valueChanged, this, [this](int value) { pool_.SetPriority(value); });
    // The end of a run may move the slider back to the number of slots the pool still held.
    connect(&pool_, &ConnectionPool::wantedChanged, this, [this](int n) {
        // Blocking the slider's signals keeps this from reaching ConnectionsChanged, which would
        // call SetConnections on the pool again.
        const QSignalBlocker quiet(tbSockets_);
        tbSockets_->setValue(n);
        lblSockets_->setText(QString::number(n));
    });

    refresh_ = new QTimer(this);
    refresh_->setInterval(1000);
    connect(refresh_, &QTimer::timeout, model_, &SocketsModel::Refresh);
    ApplyColours();
}

void TFormDownloader::SetConnections(int n) {
    // QSlider emits valueChanged only on a real change, so an equal value calls ConnectionsChanged
    // directly and n still reaches the pool.
    if (tbSockets_->value() == n)
        ConnectionsChanged(n);
    else
        tbSockets_->setValue(n);
}

void TFormDownloader::SetPriority(int priority) {
    tbPriority_->setValue(priority);
}

void TFormDownloader::ConnectionsChanged(int n) {
    // The wait cursor and the frozen list cover the time pool_.SetConnections takes; the list
    // repaints once updates are turned back on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    lvSockets_->setUpdatesEnabled(false);
    lblSockets_->setText(QString::number(n));
    pool_.SetConnections(n);
    lvSockets_->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
}

void TFormDownloader::ApplyColours() {
    QPalette p = panel_->palette();
    // PanelColor is read as an RGBA value, alpha included.
    p.setColor(QPalette::Window, QColor::fromRgba(app_.PanelColor));
    panel_->setPalette(p);
}

void TFormDownloader::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Refreshing at once fills the list without waiting a second for the first timer tick.
    model_->Refresh();
    refresh_->start();
}

void TFormDownloader::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Stopping the timer keeps a hidden view from refreshing its model.
    refresh_->stop();
}

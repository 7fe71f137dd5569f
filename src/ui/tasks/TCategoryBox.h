#pragma once

#include <QComboBox>

// The task list's category box: editable, and it asks for its items again each time it drops
// down, as the folders may have changed meanwhile.
class TCategoryBox : public QComboBox {
    Q_OBJECT
public:
    explicit TCategoryBox(QWidget* parent = nullptr);

    // The items, keeping the text the box shows.
    void SetItems(const QStringList& items);
    void showPopup() override;

signals:
    void dropDown();
};

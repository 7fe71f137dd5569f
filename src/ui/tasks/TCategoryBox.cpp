#include "ui/tasks/TCategoryBox.h"

#include <QSignalBlocker>

TCategoryBox::TCategoryBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // Typing a name shows that category; it becomes an item once its folder exists.
    setInsertPolicy(QComboBox::NoInsert);
}

void TCategoryBox::SetItems(const QStringList& items) {
    const QString text = currentText();
    const QSignalBlocker block(this);
    clear();
    addItems(items);
    setEditText(text);
}

void TCategoryBox::showPopup() {
    emit dropDown();
    QComboBox::showPopup();
}

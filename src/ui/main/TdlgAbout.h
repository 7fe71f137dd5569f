#pragma once

#include <QDialog>

// The About box: the program's name and version, what it is, its licence and the credits.
class TdlgAbout : public QDialog {
    Q_OBJECT
public:
    explicit TdlgAbout(QWidget* parent = nullptr);
};

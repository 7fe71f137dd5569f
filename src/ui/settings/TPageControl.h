#pragma once

#include <QTabWidget>

// A page control whose tab captions are drawn by the program (TOwnerDrawTabBar).
class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget* parent = nullptr);
};

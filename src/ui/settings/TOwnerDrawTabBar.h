#pragma once

#include <QTabBar>

// A tab bar that draws its captions itself: each caption sits at a fixed offset from its tab's
// top left corner instead of being centred by the style. The tabs' shapes are the style's.
class TOwnerDrawTabBar : public QTabBar {
    Q_OBJECT
public:
    // Where a caption starts inside its tab.
    static constexpr int kCaptionLeft = 5;
    static constexpr int kCaptionTop = 3;

    explicit TOwnerDrawTabBar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize tabSizeHint(int index) const override;
};

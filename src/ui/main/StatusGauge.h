#pragma once

#include <QColor>
#include <QProgressBar>

// A gauge of the status strip: a bar of one colour over the panel's colour with its caption
// ("4/10 -> 40%") centred on it. The caption is drawn dark where it lies over the bar and light
// where it lies over the empty part, so that it reads on the pale aqua and yellow bars as well as
// on the dark panel; a caption wider than the gauge is drawn in a smaller type.
class StatusGauge : public QProgressBar {
    Q_OBJECT
public:
    StatusGauge(const QColor& bar, QWidget* parent = nullptr);

    // The colour of the empty part (the panel's).
    void SetEmptyColour(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor bar_;
    QColor empty_;
};

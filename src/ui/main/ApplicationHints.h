#pragma once

#include <QColor>
#include <QObject>

class QApplication;

// The program's hints (tool tips): they appear after 800 ms, stay 10000 ms whatever their length,
// and are drawn on pale yellow. Apply sets this up for the whole application once, before the
// first window is shown.
class ApplicationHints : public QObject {
public:
    static constexpr int kWakeUpMs = 800;
    static constexpr int kShowMs = 10000;
    static QColor Colour() { return QColor(255, 255, 128); }

    // The style's delay (the application's style is wrapped), the hints' palette, and a filter
    // that shows every widget's hint for kShowMs; the filter belongs to `application`.
    static void Apply(QApplication& application);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

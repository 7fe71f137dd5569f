#include "ui/main/ApplicationHints.h"

#include <QApplication>
#include <QHelpEvent>
#include <QProxyStyle>
#include <QToolTip>
#include <QWidget>

namespace {

class HintDelayStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ToolTip_WakeUpDelay)
            return ApplicationHints::kWakeUpMs;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void ApplicationHints::Apply(QApplication& application) {
    // The proxy keeps the platform's style under it.
    QApplication::setStyle(new HintDelayStyle);
    QPalette hints = QToolTip::palette();
    hints.setColor(QPalette::ToolTipBase, Colour());
    hints.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(hints);
    application.installEventFilter(new ApplicationHints(&application));
}

bool ApplicationHints::eventFilter(QObject* watched, QEvent* event) {
    // A widget shows its own hint for a time that grows with the text; here every hint stays
    // as long. Views, tab bars and the like that show hints of their items keep their own way.
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->toolTip().isEmpty() || widget->toolTipDuration() > 0)
        return false;
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), widget->toolTip(), widget, QRect(),
                       kShowMs);
    return true;
}

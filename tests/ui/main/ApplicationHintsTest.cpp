/*
 * Checks that ApplicationHints::Apply sets the style's tooltip wake-up delay. For both a
 * two-letter hint and a 300-character one, it sends a tooltip help event to a shown widget. It
 * then expects the tooltip to show exactly that text, on a label whose ToolTipBase colour equals
 * ApplicationHints::Colour().
 */
#include "ui/main/ApplicationHints.h"

#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>
#include <QWidget>
#include <gtest/gtest.h>

// Hints come after 800 ms, on pale yellow, for widgets whose hint is long as well as short.
TEST(ApplicationHints, ComeLateOnPaleYellow) {
    ApplicationHints::Apply(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 800);
    for (const QString& hint : {QStringLiteral("Go"), QString(300, QLatin1Char('x'))}) {
        QWidget widget;
        widget.setToolTip(hint);
        widget.resize(50, 50);
        widget.show();
        QHelpEvent event(QEvent::ToolTip, QPoint(5, 5), widget.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&widget, &event);
        ASSERT_TRUE(QToolTip::isVisible()) << hint.size();
        EXPECT_EQ(QToolTip::text(), hint);
        QWidget* label = nullptr;
        // The tooltip label is a separate top-level widget, found only by its object name. Each
        // pass hides the tooltip at its end, so the next hint starts from no tooltip showing.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("qtooltip_label"))
                label = w;
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->palette().color(QPalette::ToolTipBase), ApplicationHints::Colour());
        QToolTip::hideText();
    }
}

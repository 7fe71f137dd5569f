/*
 * Tests the Auto-Tarvik dialog. It should stack one button per profile in the given order, then
 * the wizard and Cancel buttons, each as wide as the dialog less 20. Every button should close the
 * dialog with its result and chosen profile. ShortenAddress and the address label should drop
 * folders from the left, at '/' separators, behind "...".
 */
#include "ui/main/TdlgAutoTarvik.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QStringList Captions(const QList<QPushButton*>& buttons) {
    QStringList captions;
    for (const QPushButton* b : buttons)
        captions << b->text();
    return captions;
}

// findChildren gives no layout order, so buttons are sorted by their y position to read them as
// they are shown.
QList<QPushButton*> ButtonsTopToBottom(const TdlgAutoTarvik& dlg) {
    QList<QPushButton*> buttons = dlg.findChildren<QPushButton*>();
    std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) { return a->y() < b->y(); });
    return buttons;
}

} // namespace

TEST(AutoTarvikDialog, OneButtonPerProfileThenWizardAndCancel) {
    TdlgAutoTarvik dlg("http://127.0.0.1/", {"Whole Site", "Two Levels", "This Page Only"});
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.windowTitle(), "Auto-Tarvik");
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
    const QList<QPushButton*> buttons = ButtonsTopToBottom(dlg);
    EXPECT_EQ(Captions(buttons),
              QStringList({"Whole Site", "Two Levels", "This Page Only", "Use Tarvik Wizard...", "Cancel"}));
    const int top = dlg.findChild<QWidget*>("pnlAddress")->height();
    // The height is five equal button heights plus the address panel plus 16. With 25-pixel
    // buttons and a 40-pixel panel that is 125 + 40 + 16 = 181.
    EXPECT_EQ(dlg.height(), 5 * buttons[0]->height() + top + 16);
    for (const QPushButton* b : buttons)
        EXPECT_EQ(b->width(), dlg.width() - 20) << b->text().toStdString();
}

TEST(AutoTarvikDialog, ChoicesCloseWithTheirAnswer) {
    struct Case {
        const char* button;
        int result;
        QString chosen;
    };
    // btnProfile2 is the second profile, "Two Levels". The wizard accepts with no profile chosen,
    // and Cancel rejects.
    const Case cases[] = {
        {"btnProfile2", QDialog::Accepted, "Two Levels"},
        {"btnWizard", QDialog::Accepted, ""},
        {"btnCancel", QDialog::Rejected, ""},
    };
    for (const Case& c : cases) {
        TdlgAutoTarvik dlg("http://127.0.0.1/a/", {"Whole Site", "Two Levels"});
        dlg.show();
        QTest::mouseClick(dlg.findChild<QPushButton*>(c.button), Qt::LeftButton);
        EXPECT_EQ(dlg.result(), c.result) << c.button;
        EXPECT_EQ(dlg.ChosenProfile(), c.chosen) << c.button;
        EXPECT_FALSE(dlg.isVisible()) << c.button;
    }
}

TEST(AutoTarvikDialog, LongAddressesGiveWayFromTheLeftAtSeparators) {
    const QFont font;
    const QFontMetrics metrics(font);
    const QString address = "http://127.0.0.1/first/second/third/page.htm";
    // A width exactly equal to the full address keeps it whole; a width equal to the tail's gives
    // that tail.
    EXPECT_EQ(TdlgAutoTarvik::ShortenAddress(address, metrics, metrics.horizontalAdvance(address)), address);
    const QString tail = ".../third/page.htm";
    EXPECT_EQ(TdlgAutoTarvik::ShortenAddress(address, metrics, metrics.horizontalAdvance(tail)), tail);
    // Nothing shorter than the last part is made.
    EXPECT_EQ(TdlgAutoTarvik::ShortenAddress(address, metrics, 1), ".../page.htm");

    // Ten repeated folder names exceed the label's width, so the shown text keeps its last folders
    // and the page name behind "...".
    TdlgAutoTarvik dlg("http://127.0.0.1/" + QString("very-long-folder-name/").repeated(10) + "page.htm", {});
    const QString shown = dlg.findChild<QLabel*>("lblAddress")->text();
    EXPECT_TRUE(shown.startsWith(".../very-long-folder-name/")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("/page.htm"));
}

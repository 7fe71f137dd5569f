/*
 * Tests for the options dialog. Most tests open a fresh TdlgOptions over the settings engine's
 * app, drive its controls by object name, and read back what OK or Cancel left in the app's store
 * under the settings key and in the app's fields. Questions go through the fixture's scripted
 * message sink, whose next answer a test sets before the question is asked. The proxy lookup and
 * the folder browser are replaced through setProxyDetector and setDialogRunner, so no desktop
 * setting or modal loop is involved. The later tests show the dialog and check its drawn pixels,
 * its place on the screen and that no caption is cut.
 */
#include "SettingsEngine.h"
#include "engine/documents/RegistryKeys.h"
#include "platform/RegistryValues.h"
#include "platform/SystemProxy.h"
#include "support/QtPrinters.h"
#include "ui/settings/TdlgOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QAbstractItemView>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The key under which every value checked here is read and written.
const QString kSettings = QString::fromLatin1(kRegSettingsKey);

// Sets an environment variable for one test and restores it afterwards.
struct ScopedVariable {
    QByteArray name, old;
    // had records whether the variable existed, because an unset variable and an empty one must be
    // restored differently.
    bool had;
    ScopedVariable(const char* n, const QByteArray& value) : name(n), old(qgetenv(n)), had(qEnvironmentVariableIsSet(n)) {
        qputenv(n, value);
    }
    ~ScopedVariable() {
        if (had)
            qputenv(name.constData(), old);
        else
            qunsetenv(name.constData());
    }
};

// The settings engine outlives each dialog, so a test can reopen the dialog and see what the
// earlier OK stored.
struct OptionsDialogTest : ::testing::Test {
    SettingsEngine f;
    std::unique_ptr<TdlgOptions> dlg;

    void open() {
        // Replaces any earlier dialog, which is destroyed here, and builds the new one from the
        // current settings.
        dlg = std::make_unique<TdlgOptions>(f.app());
        // The proxy is looked up in the environment only, never in the real desktop's settings.
        dlg->setProxyDetector([] { return DetectSystemProxy(QProcessEnvironment::systemEnvironment(), nullptr); });
    }
    template <class T>
    T* child(const char* name) {
        T* c = dlg->findChild<T*>(name);
        // A missing control fails the test but still returns null.
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    QLineEdit* box(const char* name) { return child<QLineEdit>(name); }
    // The box is cleared and then typed into key by key, so the dialog's reactions to editing run.
    // Typing in the unzip box, for instance, selects its radio button.
    void type(const char* name, const QString& text) {
        box(name)->clear();
        QTest::keyClicks(box(name), text);
    }
    QString stored(const char* name) { return ReadRegValue(f.app().store(), kSettings, name, QString("<none>")); }
    int storedInt(const char* name) { return ReadRegValue(f.app().store(), kSettings, name, -99); }
};

TEST_F(OptionsDialogTest, FillsEveryControlFromTheSettings) {
    TTKApp& app = f.app();
    app.SetProxyAddress("proxy.lan");
    app.SetProxyPort("8080");
    // The stored authorization is split at its first colon. The part before it is the user name,
    // and the rest, colons included, is the password "se:cret".
    app.SetProxyAuthorization("ann:se:cret");
    app.SetMaxURLHistory(7);
    app.SetNoAds(true);
    WriteRegValue(app.store(), kSettings, "Zip Last", true);
    WriteRegValue(app.store(), kSettings, "Last Unzip Folder", true);
    WriteRegValue(app.store(), kSettings, "Zip Folder", QString("/z"));
    open();
    EXPECT_EQ(dlg->windowTitle(), "Tarvik Options");
    EXPECT_TRUE(child<QCheckBox>("cbZipLast")->isChecked());
    EXPECT_FALSE(child<QCheckBox>("cbZipPropertiesFirst")->isChecked());
    // Beep on completion was not set here, so it starts checked.
    EXPECT_TRUE(child<QCheckBox>("cbBeepOnCompletion")->isChecked());
    EXPECT_TRUE(child<QCheckBox>("cbNoAds")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("rbZipFolder")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("rbLastUnzipFolder")->isChecked());
    EXPECT_EQ(box("edZipFolder")->text(), "/z");
    EXPECT_EQ(box("edDownloadsFolder")->text(), app.GetDownloadsFolder());
    EXPECT_EQ(box("edTempFolder")->text(), app.GetTempFolder());
    EXPECT_EQ(box("edIntranetFolder")->text(), app.GetIntranetFolder());
    // Use Proxy is off even though an address is stored, so the address box is filled but
    // disabled.
    EXPECT_FALSE(child<QCheckBox>("cbProxy")->isChecked());
    EXPECT_FALSE(box("edAddress")->isEnabled());
    EXPECT_EQ(box("edAddress")->text(), "proxy.lan");
    EXPECT_EQ(box("edPort")->text(), "8080");
    EXPECT_EQ(box("edProxyUsername")->text(), "ann");
    EXPECT_EQ(box("edProxyPassword")->text(), "se:cret");
    EXPECT_EQ(box("edMaxURLHistory")->text(), "7");
    // The file history was never set and shows its default of 10.
    EXPECT_EQ(box("edMaxFileHistory")->text(), "10");
    auto* agents = child<QComboBox>("cmbUserAgent");
    // The first of the ten entries is current when no agent is stored.
    EXPECT_EQ(agents->currentText(), "Tarvik");
    QStringList choices;
    for (int i = 0; i < agents->count(); ++i)
        choices.append(agents->itemText(i));
    EXPECT_EQ(choices, (QStringList{"Tarvik", "Internet Explorer 4.01", "Netscape Navigator 4.05", "Anonymous",
                                    "Mozilla/4.0 (compatible; MSIE 4.01; Windows 98)",
                                    "Mozilla/4.0 (compatible; MSIE 4.01; Windows NT)",
                                    "Mozilla/4.0 (compatible; MSIE 4.01; Windows 95)",
                                    "Mozilla/4.06 [en] (Win98; I ;Nav)", "Mozilla/4.06 [en] (Win95; I ;Nav)",
                                    "Mozilla/4.06 [en] (WinNT; I)"}));
    // The proxy boxes follow the check box.
    child<QCheckBox>("cbProxy")->click();
    EXPECT_TRUE(box("edAddress")->isEnabled());
    EXPECT_TRUE(box("edPort")->isEnabled());
    EXPECT_TRUE(box("edProxyUsername")->isEnabled());
}

TEST_F(OptionsDialogTest, OkStoresTheBoxesAsTheRulesSay) {
    struct Case {
        const char* name;
        QString address, user, password, urls, files;
        QString storedAddress, storedAuthorization;
        int storedUrls, storedFiles;
    };
    const QList<Case> cases = {
        {"plain", "proxy.lan", "ann", "pw", "30", "5", "proxy.lan", "ann:pw", 30, 5},
        {"scheme dropped, boxes trimmed", "  http://10.1.1.1 ", "ann", "", "x", "y", "10.1.1.1", "", 20, 10},
        {"only lower-case scheme dropped", "HTTP://host", "", "pw", "", "", "HTTP://host", "", 20, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reopens the dialog and overwrites the values the previous case stored.
        open();
        child<QCheckBox>("cbProxy")->setChecked(true);
        type("edAddress", c.address);
        type("edProxyUsername", c.user);
        type("edProxyPassword", c.password);
        type("edMaxURLHistory", c.urls);
        type("edMaxFileHistory", c.files);
        // The saved signal fires once per OK.
        QSignalSpy saved(dlg.get(), &TdlgOptions::saved);
        child<QPushButton>("btnOK")->click();
        EXPECT_EQ(dlg->result(), QDialog::Accepted);
        EXPECT_EQ(saved.count(), 1);
        EXPECT_EQ(stored("Proxy Address"), c.storedAddress);
        EXPECT_EQ(stored("Proxy Authorization"), c.storedAuthorization);
        EXPECT_EQ(storedInt("Max URL History"), c.storedUrls);
        EXPECT_EQ(storedInt("Max File History"), c.storedFiles);
        // OK also updates the app's MaxURLHistory field, not only the store.
        EXPECT_EQ(f.app().MaxURLHistory, c.storedUrls);
    }
}

TEST_F(OptionsDialogTest, OkStoresChoicesAndFoldersCancelStoresNothing) {
    QTemporaryDir elsewhere;
    open();
    child<QCheckBox>("cbZipLast")->click();
    child<QCheckBox>("cbNoAds")->click();
    child<QCheckBox>("cbBeepOnCompletion")->click();
    child<QCheckBox>("cbProxy")->click();
    type("edPort", " 3128 ");
    child<QComboBox>("cmbUserAgent")->setCurrentIndex(3);
    type("edDownloadsFolder", elsewhere.filePath("dl"));
    type("edTempFolder", elsewhere.filePath("scratch"));
    // Typing in the downloads or intranet box leaves the zip and unzip choices alone.
    child<QRadioButton>("rbLastZipFolder")->click();
    type("edIntranetFolder", elsewhere.filePath("web"));
    EXPECT_TRUE(child<QRadioButton>("rbLastZipFolder")->isChecked());
    // Typing in the unzip box chooses it.
    type("edUnzipFolder", "/u");
    EXPECT_TRUE(child<QRadioButton>("rbUnzipFolder")->isChecked());

    // The whole store is exported before Cancel, so any value Cancel wrote would show up as a
    // difference.
    const QByteArray before = f.app().store().exportText();
    child<QPushButton>("btnCancel")->click();
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_EQ(f.app().store().exportText(), before);

    open();
    child<QCheckBox>("cbZipLast")->click();
    child<QCheckBox>("cbNoAds")->click();
    child<QCheckBox>("cbProxy")->click();
    type("edPort", " 3128 ");
    child<QComboBox>("cmbUserAgent")->setCurrentIndex(3);
    type("edDownloadsFolder", elsewhere.filePath("dl"));
    type("edTempFolder", elsewhere.filePath("scratch"));
    child<QRadioButton>("rbLastZipFolder")->click();
    type("edUnzipFolder", "/u");
    child<QPushButton>("btnOK")->click();
    // The second round repeats the edits except for the beep check box and then confirms with OK.
    EXPECT_EQ(storedInt("Zip Last"), 1);
    EXPECT_EQ(storedInt("No Ads"), 1);
    EXPECT_EQ(storedInt("Use Proxy"), 1);
    EXPECT_EQ(stored("Proxy Port"), "3128");
    EXPECT_EQ(stored("User Agent"), "Anonymous");
    // Settings stored now reach the transfers that start afterwards.
    EXPECT_EQ(f.app().ResolvedUserAgent(), QByteArray());
    // Folders are stored with a trailing slash, and the temporary folder also gets a program
    // subfolder appended.
    EXPECT_EQ(stored("Downloads Folder"), elsewhere.filePath("dl") + "/");
    EXPECT_EQ(stored("Temp Folder"), elsewhere.filePath("scratch") + "/Tarvik/");
    EXPECT_EQ(storedInt("Last Zip Folder"), 1);
    // An unchosen "Folder" keeps its stored folder; the chosen one is stored.
    EXPECT_EQ(stored("Zip Folder"), "<none>");
    EXPECT_EQ(stored("Unzip Folder"), "/u");
}

TEST_F(OptionsDialogTest, AllowSecureSitesIsOffUntilTickedAndReachesTheEngineOnOk) {
    open();
    // The check box starts unticked. After Cancel, neither the store (-99) nor the app's flag
    // changes.
    EXPECT_FALSE(child<QCheckBox>("cbAllowSecureSites")->isChecked());
    child<QCheckBox>("cbAllowSecureSites")->click();
    child<QPushButton>("btnCancel")->click();
    EXPECT_EQ(storedInt("Allow Secure Sites"), -99);
    EXPECT_FALSE(f.app().AllowSecureSites);

    open();
    child<QCheckBox>("cbAllowSecureSites")->click();
    child<QPushButton>("btnOK")->click();
    EXPECT_EQ(storedInt("Allow Secure Sites"), 1);
    // OK writes both the stored 1 and the app's flag, and a reopened dialog reads the box back as
    // ticked.
    EXPECT_TRUE(f.app().AllowSecureSites);
    open();
    EXPECT_TRUE(child<QCheckBox>("cbAllowSecureSites")->isChecked());
}

TEST_F(OptionsDialogTest, OffersTheSystemProxyOnceWhenNoneIsUsed) {
    // The proxy comes from this environment variable only; the old value is restored when the test
    // ends.
    ScopedVariable proxy("http_proxy", "http://10.1.1.1:3128/");
    const QString question = "Tarvik has determined that your desktop uses the following proxy server to access "
                             "the Internet\n10.1.1.1:3128\n\nTarvik will most likely also need to use this proxy "
                             "server to access the Internet\nDo you want to set this proxy server for Tarvik also?";
    open();
    // The answer is queued before FormActivate asks the question.
    f.messages.answerNext(MessageButton::Yes);
    dlg->FormActivate();
    ASSERT_EQ(f.messages.texts(), QStringList{question});
    EXPECT_EQ(f.messages.shown()[0].buttons, (QList<MessageButton>{MessageButton::Yes, MessageButton::No}));
    // Yes switches to the connection page, fills the address and port split from the variable, and
    // turns the proxy on.
    EXPECT_EQ(child<QTabWidget>("PageControl1")->currentWidget()->objectName(), "tsConnection");
    EXPECT_EQ(box("edAddress")->text(), "10.1.1.1");
    EXPECT_EQ(box("edPort")->text(), "3128");
    EXPECT_TRUE(child<QCheckBox>("cbProxy")->isChecked());
    EXPECT_TRUE(box("edAddress")->isEnabled());
    // A second activation of the same dialog does not ask again.
    dlg->FormActivate();
    EXPECT_EQ(f.messages.texts().size(), 1);
    // Accepting the proposal changes only the dialog's boxes; nothing is written until OK.
    EXPECT_FALSE(ReadRegValue(f.app().store(), kSettings, "Use Proxy", false)); // nothing stored before OK

    // "No" changes nothing; a proxy already in use is not questioned.
    open();
    // A new dialog asks again, so the count reaches 2, and No leaves the boxes empty and the proxy
    // off.
    f.messages.answerNext(MessageButton::No);
    dlg->FormActivate();
    EXPECT_EQ(f.messages.texts().size(), 2);
    EXPECT_FALSE(child<QCheckBox>("cbProxy")->isChecked());
    EXPECT_EQ(box("edAddress")->text(), "");
    // With Use Proxy set in both the app and the store, the new dialog asks nothing and the count
    // stays at 2.
    f.app().SetUseProxy(true);
    WriteRegValue(f.app().store(), kSettings, "Use Proxy", true);
    open();
    dlg->FormActivate();
    EXPECT_EQ(f.messages.texts().size(), 2);
}

TEST_F(OptionsDialogTest, ClearEmptiesTheListAtOnceAndCancelDoesNotBringItBack) {
    RegistryStore& store = f.app().store();
    // One entry in each list, so the checks can see each key exist and then disappear.
    store.setString(TdlgOptions::kRecentURLsKey, "F1", "http://a/");
    store.setString(TdlgOptions::kRecentFilesKey, "F1", "/a.zip");
    open();
    QSignalSpy urls(dlg.get(), &TdlgOptions::urlHistoryCleared);
    QSignalSpy files(dlg.get(), &TdlgOptions::fileHistoryCleared);
    // Answering No keeps the URL list's key.
    f.messages.answerNext(MessageButton::No);
    child<QPushButton>("btnURLHistoryClear")->click();
    EXPECT_TRUE(store.keyExists(TdlgOptions::kRecentURLsKey));
    f.messages.answerNext(MessageButton::Yes);
    // Yes removes the list from the store at once, before OK or Cancel.
    child<QPushButton>("btnURLHistoryClear")->click();
    f.messages.answerNext(MessageButton::Yes);
    child<QPushButton>("btnFileHistoryClear")->click();
    EXPECT_EQ(f.messages.texts(), (QStringList{"Clear all items in your recently typed URL's list?",
                                               "Clear all items in your recently typed URL's list?",
                                               "Clear all items in your recently opened files list?"}));
    // Cancel afterwards does not bring the lists back, and each cleared signal fired exactly once.
    child<QPushButton>("btnCancel")->click();
    EXPECT_EQ(urls.count(), 1);
    EXPECT_EQ(files.count(), 1);
    EXPECT_FALSE(store.keyExists(TdlgOptions::kRecentURLsKey));
    EXPECT_FALSE(store.keyExists(TdlgOptions::kRecentFilesKey));
}

TEST_F(OptionsDialogTest, FolderButtonsBrowseForAFolder) {
    QTemporaryDir chosen;
    open();
    // The runner takes the place of the modal loop. It checks how the folder browser is set up,
    // picks the temporary folder and reports Accepted.
    dlg->setDialogRunner([&](QDialog& d) {
        auto& browse = dynamic_cast<QFileDialog&>(d);
        EXPECT_EQ(browse.windowTitle(), "Browse for Folder");
        EXPECT_TRUE(browse.testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(browse.fileMode(), QFileDialog::Directory);
        browse.setDirectory(chosen.path());
        return int(QDialog::Accepted);
    });
    child<QToolButton>("btnIntranetFolder")->click();
    EXPECT_EQ(box("edIntranetFolder")->text(), chosen.path());
    child<QRadioButton>("rbLastZipFolder")->click();
    child<QToolButton>("btnZipFolder")->click();
    EXPECT_EQ(box("edZipFolder")->text(), chosen.path());
    // Browsing for the zip folder also selects its radio button, even though the "last folder"
    // choice was clicked just before.
    EXPECT_TRUE(child<QRadioButton>("rbZipFolder")->isChecked());
    // Cancelled: the box keeps its text.
    dlg->setDialogRunner([](QDialog&) { return int(QDialog::Rejected); });
    const QString before = box("edTempFolder")->text();
    child<QToolButton>("btnTempFolder")->click();
    EXPECT_EQ(box("edTempFolder")->text(), before);
    // This call only checks that the control exists, through child's expectation.
    child<QToolButton>("TransparentButton1");
}

// The box around the pixels of a picture that are nearly black (the captions' glyphs).
QRect DarkInk(const QImage& picture, const QRect& within) {
    // An empty rectangle united with each dark 1x1 pixel grows into their bounding box. If no
    // pixel is darker than gray 60, the result stays empty.
    QRect box;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (qGray(picture.pixel(x, y)) < 60)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The tabs show their captions 5 pixels from their left edge and 3 from their top (not centred
// by the style); the form around the pages and the two folder panels take the panel colour.
TEST_F(OptionsDialogTest, TabCaptionsSitAtTheirOffsetAndThePanelColourIsBehind) {
    open();
    dlg->setProxyDetector({});
    dlg->show();
    auto* pages = child<QTabWidget>("PageControl1");
    pages->setCurrentWidget(child<QWidget>("tsZipFolders"));
    QTabBar* tabs = pages->tabBar();
    const QImage bar = tabs->grab().toImage();
    const QFontMetrics metrics(tabs->font());
    for (int i = 0; i < tabs->count(); ++i) {
        const QRect tab = tabs->tabRect(i);
        // The tab rectangle is shrunk by 2 pixels on the left, top and right so the tab's frame
        // lines are not taken as ink.
        const QRect ink = DarkInk(bar, tab.adjusted(2, 2, -2, 0));
        ASSERT_FALSE(ink.isEmpty()) << i;
        const QChar first = tabs->tabText(i).at(0);
        // The first glyph's left bearing is added to the 5-pixel offset, and a one-pixel tolerance
        // allows for rounding.
        EXPECT_NEAR(ink.left() - tab.left(), 5 + metrics.leftBearing(first), 1) << tabs->tabText(i).toStdString();
        EXPECT_LT(ink.right(), tab.right()) << tabs->tabText(i).toStdString();
        // The expected top offset is 3 plus the space above the capital letters (ascent minus cap
        // height).
        if (i == tabs->currentIndex()) // the current tab is drawn at its full height
            EXPECT_NEAR(ink.top() - tab.top(), 3 + metrics.ascent() - metrics.capHeight(), 1);
    }

    const QColor panel = QColor::fromRgba(f.app().PanelColor);
    // Precondition: the panel colour differs from the base colour, so a matching pixel shows the
    // panel colour was painted.
    ASSERT_NE(panel, dlg->palette().color(QPalette::Base));
    const QImage form = dlg->grab().toImage();
    // This pixel, one in from the left and two up from the bottom, lies on the form around the
    // pages.
    EXPECT_EQ(QColor(form.pixel(1, form.height() - 2)), panel);
    for (const char* name : {"pnlZipFolder", "pnlUnzipFolder"}) {
        // Point (1, 1) inside each folder panel, mapped to dialog coordinates, is read from the
        // dialog's grab.
        const QPoint inside = child<QWidget>(name)->mapTo(dlg.get(), QPoint(1, 1));
        EXPECT_EQ(QColor(form.pixel(inside)), panel) << name;
    }
}

// The dialog opens centred on the screen, wherever the window that opened it lies.
TEST_F(OptionsDialogTest, OpensCentredOnTheScreen) {
    QWidget owner;
    // The owner sits near the screen's top-left corner, so a dialog centred on the owner would
    // fail the check.
    owner.setGeometry(10, 10, 200, 150);
    owner.show();
    TdlgOptions dialog(f.app(), &owner);
    dialog.setProxyDetector({});
    dialog.show();
    // The dialog's frame centre may differ from the available area's centre by at most 4 pixels in
    // x and y together.
    const QPoint offCentre = dialog.frameGeometry().center() - dialog.screen()->availableGeometry().center();
    EXPECT_LE(offCentre.manhattanLength(), 4) << offCentre.x() << "," << offCentre.y();
}

// No caption of the four pages is cut, and the User-Agent list shows its longest entries whole.
TEST_F(OptionsDialogTest, EveryTextIsShownWhole) {
    open();
    dlg->setProxyDetector({});
    dlg->show();
    auto* pages = child<QTabWidget>("PageControl1");
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        // Processing events lets the newly current page lay out before its widths are measured.
        QCoreApplication::processEvents();
        for (QWidget* w : pages->currentWidget()->findChildren<QWidget*>()) {
            auto* label = qobject_cast<QLabel*>(w);
            // Word-wrapped labels are left out because they may be narrower than their one-line
            // size hint.
            const bool captioned =
                (label && !label->wordWrap()) || qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w);
            if (captioned && w->isVisible())
                EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
        }
    }
    auto* agents = child<QComboBox>("cmbUserAgent");
    agents->showPopup();
    // The open popup's list must be at least as wide as its widest entry.
    EXPECT_GE(agents->view()->width(), agents->view()->sizeHintForColumn(0));
    agents->hidePopup();
}

TEST_F(OptionsDialogTest, FastProtocolIsOffUntilTickedAndOkStoresIt) {
    open();
    QCheckBox* fast = child<QCheckBox>("cbFastProtocol");
    // Fast Protocol starts unticked, and Cancel after ticking it leaves both the store (-99) and
    // the app's flag unchanged.
    EXPECT_FALSE(fast->isChecked());
    fast->click();
    child<QPushButton>("btnCancel")->click();
    EXPECT_EQ(storedInt("Fast Protocol"), -99);
    EXPECT_FALSE(f.app().FastProtocol);

    open();
    child<QCheckBox>("cbFastProtocol")->click();
    child<QPushButton>("btnOK")->click();
    EXPECT_EQ(storedInt("Fast Protocol"), 1);
    // The transfers that start afterwards use it.
    EXPECT_TRUE(f.app().FastProtocol);
    open();
    EXPECT_TRUE(child<QCheckBox>("cbFastProtocol")->isChecked());
}

} // namespace

/*
 * Tests the browser form in two ways: by calling its event handlers directly, and by loading real
 * pages from temporary folders in the embedded web view. BrowserFixture attaches a status label
 * and spies on statusShown so the sequence of status texts can be checked. The handler tests cover
 * the address history, the Stop, Back and Forward buttons and the status line. The loading tests
 * cover framesets, history navigation and Enter in the address box, and, against a local test HTTP
 * server, that a local copy makes no requests until the user asks for an online address. The last
 * tests show the Home view creates its web view only once shown and falls back to an offline page
 * when the home address refuses connections.
 */
#include "ui/main/RunViewFixture.h"
#include "support/TestHttpServer.h"

#include "ui/browser/OfflineGuard.h"
#include "ui/browser/TFormBrowseHome.h"
#include "ui/browser/TFormBrowser.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QToolButton>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace {

// ASSERT_TRUE needs a void function; on failure it leaves only this helper, and the caller carries
// on.
void WriteFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Built by hand in each test rather than via TEST_F; members start in declaration order, so the
// label and form exist before the spy attaches to the form.
struct BrowserFixture : RunViewFixture {
    QLabel statusLine;
    TFormBrowser form{app()};
    QSignalSpy statuses{&form, &TFormBrowser::statusShown};

    BrowserFixture() {
        form.SetStatusLine(&statusLine);
        form.resize(800, 500);
    }
    QToolButton* Button(const char* name) const { return form.findChild<QToolButton*>(name); }
    // First argument of each statusShown emission, oldest first.
    QStringList Statuses() const {
        QStringList texts;
        for (const QList<QVariant>& s : statuses)
            texts << s[0].toString();
        return texts;
    }
    // Shows the view and waits until the page at `address` has finished loading.
    bool Load(const QString& address) {
        // The view is shown first and the spy is made before navigating, so a quick load cannot
        // finish unseen.
        form.show();
        QSignalSpy finished(form.View(), &QWebEngineView::loadFinished);
        form.NavigateTo(address);
        // Returns false after 20 seconds without loadFinished.
        return finished.wait(20000);
    }
};

} // namespace

// a, b, a gives b then a: completing an address already listed leaves the list unchanged.
TEST(BrowserForm, AddressListHoldsEachCompletedAddressOnceNewestFirst) {
    BrowserFixture f;
    f.form.NavigateComplete(QUrl("http://127.0.0.1/a.htm"));
    f.form.NavigateComplete(QUrl("http://127.0.0.1/b.htm"));
    f.form.NavigateComplete(QUrl("http://127.0.0.1/a.htm"));
    EXPECT_EQ(f.form.History(), QStringList({"http://127.0.0.1/b.htm", "http://127.0.0.1/a.htm"}));
    // Addresses that differ in letter case only are one entry, whichever came first.
    struct Case {
        QByteArray first, second;
    };
    // Both orders are tried, so the case-folding does not depend on which spelling came first.
    for (const Case& c : {Case{"http://host/", "HTTP://HOST/"}, Case{"HTTP://OTHER/", "http://other/"}}) {
        BrowserFixture g;
        g.form.NavigateComplete(QUrl::fromEncoded(c.first, QUrl::TolerantMode));
        g.form.NavigateComplete(QUrl::fromEncoded(c.second, QUrl::TolerantMode));
        EXPECT_EQ(g.form.History().size(), 1) << g.form.History().join(' ').toStdString();
    }
    // The last NavigateComplete leaves "Done." on the status line.
    EXPECT_EQ(f.statusLine.text(), "Done.");
}

TEST(BrowserForm, ReactsToTheBrowsersEvents) {
    BrowserFixture f;
    QToolButton* back = f.Button("btnBrowserBack");
    QToolButton* forward = f.Button("btnBrowserForward");
    QToolButton* stop = f.Button("btnBrowserStop");
    // Both history buttons start enabled until a command state change says otherwise.
    EXPECT_TRUE(back->isEnabled());
    EXPECT_TRUE(forward->isEnabled());

    f.form.DownloadComplete();
    EXPECT_FALSE(stop->isEnabled());
    f.form.BeforeNavigate(QUrl("http://127.0.0.1/page.htm"));
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_EQ(f.form.findChild<QComboBox*>("cmbBrowserURL")->currentText(), "http://127.0.0.1/page.htm");
    EXPECT_EQ(f.statusLine.text(), "Opening Page...");
    f.form.DownloadComplete();
    f.form.FrameBeforeNavigate(QUrl("http://127.0.0.1/frame.htm"));
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_EQ(f.statusLine.text(), "Navigating Frame...");
    f.form.FrameNavigateComplete(QUrl("http://127.0.0.1/frame.htm"));
    EXPECT_EQ(f.statusLine.text(), "Done.");
    f.form.StatusTextChange("http://127.0.0.1/link.htm");
    EXPECT_EQ(f.statusLine.text(), "http://127.0.0.1/link.htm");

    struct Case {
        int command;
        bool enabled;
        bool back, forward;
    };
    // Traced: command 1 drives Forward, command 2 drives Back, and command 3 changes neither
    // button.
    for (const Case& c : {Case{1, false, true, false}, Case{2, false, false, false}, Case{3, true, false, false},
                          Case{2, true, true, false}, Case{1, true, true, true}}) {
        f.form.CommandStateChange(c.command, c.enabled);
        EXPECT_EQ(back->isEnabled(), c.back) << c.command << c.enabled;
        EXPECT_EQ(forward->isEnabled(), c.forward) << c.command << c.enabled;
    }
}

// Two frames give two "Navigating Frame..." texts and three "Done." texts in all, while the
// history holds only the top page.
TEST(BrowserForm, FramesetAndBackForwardInTheRealBrowser) {
    BrowserFixture f;
    QTemporaryDir copy;
    WriteFile(copy.filePath("left.htm"), "<html><body>left</body></html>");
    WriteFile(copy.filePath("right.htm"), "<html><body>right</body></html>");
    WriteFile(copy.filePath("index.htm"),
              "<html><frameset cols=\"50%,50%\"><frame src=\"left.htm\"><frame src=\"right.htm\"></frameset></html>");
    WriteFile(copy.filePath("other.htm"), "<html><body>other</body></html>");

    ASSERT_TRUE(f.Load(copy.filePath("index.htm")));
    const QStringList texts = f.Statuses();
    EXPECT_EQ(texts.value(0), "Opening Page...");
    EXPECT_EQ(texts.count("Navigating Frame..."), 2) << texts.join('|').toStdString();
    const qsizetype frame = texts.indexOf("Navigating Frame...");
    EXPECT_GE(texts.indexOf("Done.", frame), 0) << texts.join('|').toStdString();
    EXPECT_EQ(texts.count("Done."), 3) << texts.join('|').toStdString();
    EXPECT_EQ(texts.last(), "Done.");
    EXPECT_EQ(f.form.History(), QStringList({copy.filePath("index.htm")}));

    // Back and Forward follow the browser's history.
    ASSERT_TRUE(f.Load(copy.filePath("other.htm")));
    // Polled rather than read once, since the button state may change after loadFinished.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.Button("btnBrowserBack")->isEnabled(); }));
    EXPECT_FALSE(f.Button("btnBrowserForward")->isEnabled());
    QSignalSpy finished(f.form.View(), &QWebEngineView::loadFinished);
    f.Button("btnBrowserBack")->click();
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.Button("btnBrowserForward")->isEnabled(); }));
    EXPECT_EQ(f.form.View()->url(), QUrl::fromLocalFile(copy.filePath("index.htm")));

    // Enter in the address box goes to its text.
    QLineEdit* edit = f.form.findChild<QComboBox*>("cmbBrowserURL")->lineEdit();
    edit->setText(copy.filePath("other.htm"));
    QSignalSpy again(f.form.View(), &QWebEngineView::loadFinished);
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(again.wait(20000));
    EXPECT_EQ(f.form.View()->url(), QUrl::fromLocalFile(copy.filePath("other.htm")));
}

// Every remote address in the page (stylesheet, script, image, iframe, fetch) points at the test
// server, which must see no request.
TEST(BrowserForm, ALocalCopyNeverReachesTheNetwork) {
    TestHttpServer server;
    server.route("/page.htm", TestHttpReply::Html("<html><body>online</body></html>"));
    BrowserFixture f;
    QTemporaryDir copy;
    const QByteArray online = server.url("/");
    WriteFile(copy.filePath("index.htm"),
              "<html><head><link rel=stylesheet href=\"" + online + "s.css\"><script src=\"" + online +
                  "s.js\"></script></head><body><img src=\"" + online + "i.gif\"><iframe src=\"" + online +
                  "f.htm\"></iframe><script>fetch('" + online + "x').catch(()=>{});</script>"
                  "<img src=\"local.gif\"></body></html>");
    ASSERT_TRUE(f.Load(copy.filePath("index.htm")));
    // Gives subresources time to be requested after the main load ends.
    QTest::qWait(300);
    EXPECT_TRUE(server.requests().isEmpty()) << server.requests().value(0).toStdString();

    EXPECT_TRUE(f.form.Guard().Local());

    // A refresh of the page does not lead online by itself.
    WriteFile(copy.filePath("refresh.htm"), "<html><head><meta http-equiv=\"refresh\" content=\"0; url=" + online +
                                                "page.htm\"></head><body>moving</body></html>");
    ASSERT_TRUE(f.Load(copy.filePath("refresh.htm")));
    QTest::qWait(500);
    EXPECT_TRUE(server.requests().isEmpty());

    // An address the user asks for is fetched.
    ASSERT_TRUE(f.Load(QString::fromLatin1(server.url("/page.htm"))));
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(BrowserForm, HomeViewShowsItsPageOnceShown) {
    QTemporaryDir copy;
    WriteFile(copy.filePath("home.htm"), "<html><body>home</body></html>");
    TFormBrowseHome home;
    EXPECT_EQ(home.windowTitle(), "Home");
    home.NavigateHome(copy.filePath("home.htm"));
    // The web view does not exist until the form is shown, even after NavigateHome.
    EXPECT_EQ(home.View(), nullptr);
    home.resize(400, 300);
    home.show();
    ASSERT_NE(home.View(), nullptr);
    QSignalSpy finished(home.View(), &QWebEngineView::loadFinished);
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(home.View()->url(), QUrl::fromLocalFile(copy.filePath("home.htm")));
}

// Without a connection the Home view shows the program's own page instead of an error.
TEST(BrowserForm, AnUnreachableHomePageGivesWayToTheOfflinePage) {
    QTemporaryDir copy;
    WriteFile(copy.filePath("offline.htm"), "<html><body>offline</body></html>");
    QTcpServer closed;
    // Listening and then closing yields a local port on which connections are refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    TFormBrowseHome home;
    home.SetOfflinePage(copy.filePath("offline.htm"));
    home.NavigateHome(QStringLiteral("http://127.0.0.1:%1/home.htm").arg(port));
    home.resize(400, 300);
    home.show();
    ASSERT_NE(home.View(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return home.View()->url() == QUrl::fromLocalFile(copy.filePath("offline.htm")); }, 20000))
        << home.View()->url().toString().toStdString();
}

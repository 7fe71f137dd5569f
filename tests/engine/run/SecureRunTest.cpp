#include "engine/queue/QueueFixture.h"

#include "support/NginxServer.h"
#include "support/TestCertificates.h"
#include "support/WaitFor.h"

#include "engine/archives/ZipArchives.h"
#include "engine/archives/ZipPacker.h"
#include "engine/run/TThreadDownload.h"
#include "engine/run/TThreadParse.h"
#include "engine/run/TaskRunner.h"
#include "engine/transfer/ConnectionPool.h"
#include "net/FakeResolver.h"
#include "net/TTlsContext.h"
#include "platform/IniFile.h"

#include <QFile>
#include <QFileInfo>

namespace {

void Write(const QString& path, const QByteArray& content) {
    // The site's sec/ and img/ folders do not exist yet, so the parent folder is made first.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

// A whole run of a site that answers only over https and sends its plain addresses there, as most
// sites do today; its pages link to it by both schemes.
class SecureRunTest : public QueueFixture {
protected:
    void SetUp() override {
        QueueFixture::SetUp();
        if (!NginxServer::Available())
            GTEST_SKIP() << "nginx is not installed";
        ASSERT_TRUE(certificates.ok());
        // The same two pages are linked relatively, by http and by https, so the run must merge
        // each address into one queue item whatever its scheme.
        Write(site.path() + "/index.html",
              "<html><head><title>Home</title></head><body>\n"
              "<a href=\"sec/p1.html\">one</a> <a href=\"http://site.test/sec/p2.html\">two</a>\n"
              "<a href=\"https://site.test/sec/p1.html\">one again</a>\n"
              "<img src=\"https://site.test/img/logo.gif\"></body></html>\n");
        Write(site.path() + "/sec/p1.html", "<a href=\"../index.html\">home</a> <a href=\"p2.html\">two</a>\n");
        Write(site.path() + "/sec/p2.html", "<a href=\"http://site.test/index.html\">home</a>\n");
        Write(site.path() + "/img/logo.gif", QByteArray(3000, 'L'));
        const auto certificate = certificates.MakeServer("site", {"site.test"});
        nginx = std::make_unique<NginxServer>(site.path(),
                                              "    if ($scheme = http) { return 301 https://$host$request_uri; }\n",
                                              NginxServer::Tls{certificate.certificateFile, certificate.keyFile});
        ASSERT_TRUE(nginx->started()) << nginx->error().toStdString();

        // No real name lookup is done: the host and both service names map to the local nginx.
        auto resolver = std::make_shared<FakeResolver>();
        resolver->hosts["site.test"] = "127.0.0.1";
        resolver->services["http"] = nginx->port();
        resolver->services["https"] = nginx->securePort();
        TConnectionSetup setup;
        setup.resolver = resolver;
        setup.tls = std::make_shared<TTlsContext>(certificates.authorityFile());
        setup.timeOutSeconds = 10;

        // The start address is plain http, so the very first fetch meets the redirect.
        task->URL = "http://site.test/index.html";
        task->Profile.LoadFrom(IniFile());
        task->IntranetMode = true;
        task->Destination = home() + "copy/";
        app().SetBeepOnCompletion(false);
        pool = std::make_unique<ConnectionPool>(app(), setup);
        pool->SetConnections(3);
        dispatcher = std::make_unique<TThreadDownload>(app(), *pool);
        parser = std::make_unique<TThreadParse>(app());
        archives = std::make_unique<ZipArchives>(app());
        packer = std::make_unique<ZipPacker>(*archives);
        runner = std::make_unique<TaskRunner>(
            app(), TaskRunner::Parts{pool.get(), dispatcher.get(), parser.get(), archives.get(), packer.get()});
    }
    void TearDown() override {
        runner.reset();
        packer.reset();
        archives.reset();
        parser.reset();
        dispatcher.reset();
        pool.reset();
        QueueFixture::TearDown();
    }

    bool RunToTheEnd() {
        // False if the runner refuses to start or the wait runs out; 30000 is passed to WaitFor
        // because a TLS run can take longer than the default wait.
        return runner->StartTask(*task) &&
               WaitFor([&] { return !messages.shown().isEmpty() && runner->RunningTask() == nullptr; }, 30000);
    }
    QByteArray Copied(const QString& path) const {
        // The folder is named by the host alone, with no '+port' part, because the addresses carry
        // no port.
        QFile f(root.path() + "/home/copy/site.test/" + path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    TestCertificates certificates;
    QTemporaryDir site;
    std::unique_ptr<NginxServer> nginx;
    std::unique_ptr<ConnectionPool> pool;
    std::unique_ptr<TThreadDownload> dispatcher;
    std::unique_ptr<TThreadParse> parser;
    std::unique_ptr<ZipArchives> archives;
    std::unique_ptr<ZipPacker> packer;
    std::unique_ptr<TaskRunner> runner;
};

TEST_F(SecureRunTest, ASiteThatMovedToHttpsIsCopiedIntoTheHostsOneFolderWithRelativeLinks) {
    // Allows the https targets of the redirects; the other test leaves this as the fixture set it.
    app().AllowSecureSites = true;
    ASSERT_TRUE(RunToTheEnd());
    EXPECT_EQ(task->Status, tsTaskComplete);
    EXPECT_EQ(task->PageErrors + task->ResourceErrors, 0);

    // Each document is one item, whichever scheme its links named it by.
    QList<QByteArray> addresses;
    for (int n = 0; n < queue().Count(); ++n)
        addresses << queue().AddressLine(n);
    // Four documents: the home page, two pages and the logo.
    EXPECT_EQ(addresses.size(), 4) << addresses.join(' ').toStdString();

    const QByteArray home = Copied("index.html");
    // Every absolute link, whichever scheme it used, is expected to be rewritten relative to the
    // copied page.
    for (const QByteArray link : {"href=\"sec/p1.html\">one<", "href=\"sec/p2.html\">two<",
                                  "href=\"sec/p1.html\">one again<", "src=\"img/logo.gif\""})
        EXPECT_TRUE(home.contains(link)) << link.constData() << "\n" << home.constData();
    // Nothing leads back to the site, and the page keeps no base that would.
    EXPECT_FALSE(home.contains("site.test")) << home.constData();
    // Upper-casing the page makes the check catch a base tag in any letter case.
    EXPECT_FALSE(home.toUpper().contains("<BASE"));
    EXPECT_TRUE(Copied("sec/p1.html").contains("href=\"../index.html\""));
    EXPECT_TRUE(Copied("sec/p1.html").contains("href=\"p2.html\""));
    EXPECT_TRUE(Copied("sec/p2.html").contains("href=\"../index.html\""));
    EXPECT_EQ(Copied("img/logo.gif"), QByteArray(3000, 'L'));
}

TEST_F(SecureRunTest, WithSecureSitesOffTheRedirectedStartPageFails) {
    ASSERT_TRUE(RunToTheEnd());
    // Item 0 is the start page; LoadDetails is called before its Result is read.
    TTKQItem* start = queue().Item(0);
    queue().LoadDetails(start);
    EXPECT_EQ(start->State, qsError);
    EXPECT_EQ(start->Result, "Moved to a secure site (https); secure sites are off");
    // The redirect was refused, so nothing was saved for the start page.
    EXPECT_FALSE(QFileInfo::exists(root.path() + "/home/copy/site.test/index.html"));
}

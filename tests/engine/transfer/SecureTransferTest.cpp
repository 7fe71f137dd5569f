/*
 * Runs a connection slot against a real nginx serving a 20000-byte image over TLS. A name resolver
 * sends site.test to the loopback address, and the TLS context is built from the test certificate
 * authority's file. Each test makes a server certificate, starts nginx with it and queues an item.
 * A good certificate leads to a saved file, while a failing one leaves the slot in error with the
 * check's reason as both item result and connection status. The AllowSecureSites setting decides
 * whether https items, and redirects to them, are fetched at all.
 */
#include "engine/transfer/ConnectionWorkerFixture.h"

#include "net/TTlsContext.h"
#include "support/NginxServer.h"
#include "support/TestCertificates.h"

// Items of secure sites: fetched over TLS when the setting allows it, refused with the reason
// when the server's certificate fails its check.
class SecureTransferTest : public ConnectionWorkerFixture {
protected:
    void SetUp() override {
        ConnectionWorkerFixture::SetUp();
        // Without nginx every test here is skipped rather than failed.
        if (!NginxServer::Available())
            GTEST_SKIP() << "nginx is not installed";
        ASSERT_TRUE(certificates.ok());
        QDir().mkpath(site.path() + "/img");
        QFile image(site.path() + "/img/logo.gif");
        ASSERT_TRUE(image.open(QIODevice::WriteOnly));
        image.write(QByteArray(20000, 'L'));
        image.close();
        resolver->hosts["site.test"] = "127.0.0.1";
        // The unknown-issuer case relies on certificates outside this authority failing the check.
        setup.tls = std::make_shared<TTlsContext>(certificates.authorityFile());
        app().AllowSecureSites = true;
    }

    // nginx with `server` as its certificate, reached as "https://site.test/".
    std::unique_ptr<NginxServer> Serve(const TestCertificates::Server& server) {
        auto nginx = std::make_unique<NginxServer>(site.path(), QString(),
                                                   NginxServer::Tls{server.certificateFile, server.keyFile});
        EXPECT_TRUE(nginx->started()) << nginx->error().toStdString();
        resolver->services["https"] = nginx->securePort();
        return nginx;
    }

    TestCertificates certificates;
    QTemporaryDir site;
};

TEST_F(SecureTransferTest, AnItemIsSavedOnlyFromAServerWhoseCertificatePassesItsCheck) {
    // Each case sets the names the certificate is for, the days it is valid, and whether its
    // issuer is unknown; an empty result means the item must be saved.
    const struct {
        const char* name;
        QStringList names;
        int fromDays, toDays;
        bool unknownIssuer;
        QByteArray result; // empty: saved
    } cases[] = {
        {"good", {"site.test"}, -1, 30, false, ""},
        {"expired", {"site.test"}, -30, -1, false, "Certificate expired"},
        {"wrong host", {"other.test"}, -1, 30, false, "Certificate is for another host"},
        {"unknown issuer", {"site.test"}, -1, 30, true, "Certificate from an unknown issuer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // nginx lives for one case only; the file and the queue are cleared so no earlier case's
        // outcome is seen.
        auto nginx = Serve(certificates.MakeServer(c.name, c.names, c.fromDays, c.toDays, c.unknownIssuer));
        const QByteArray url = "https://site.test/img/logo.gif";
        QFile::remove(FileOf(url));
        queue().ClearQueue();
        TTKQItem* item = QueueItem(url);
        ASSERT_TRUE(Run(item));
        Loaded(item);
        if (c.result.isEmpty()) {
            EXPECT_EQ(item->State, qsSaved);
            EXPECT_EQ(item->Result, "200 OK");
            EXPECT_EQ(QFileInfo(FileOf(url)).size(), 20000);
            // The file lies in the host's folder, as the http address's would.
            EXPECT_EQ(FileOf(url), FileOf("http://site.test/img/logo.gif"));
        } else {
            EXPECT_EQ(Slot().Connection().State(), hsError);
            EXPECT_EQ(item->Result, c.result);
            EXPECT_EQ(Slot().Connection().Status(), QString::fromLatin1(c.result));
            EXPECT_FALSE(Exists(FileOf(url)));
            // An empty access log shows the refused certificate stopped the item before any HTTP
            // request reached nginx.
            EXPECT_TRUE(nginx->accessLog().isEmpty());
        }
    }
}

TEST_F(SecureTransferTest, WithSecureSitesOffAnHttpsItemIsNeverFetched) {
    auto nginx = Serve(certificates.MakeServer("good", {"site.test"}));
    app().AllowSecureSites = false;
    TTKQItem* item = QueueItem("https://site.test/img/logo.gif");
    ASSERT_TRUE(Run(item));
    EXPECT_EQ(Slot().Connection().State(), hsError);
    // With the setting off, the https address is refused as invalid before any connection is made.
    EXPECT_EQ(Slot().Connection().Status(), "Invalid URL");
    EXPECT_TRUE(nginx->accessLog().isEmpty());
}

// A plain address the server sends on to its secure one: followed when secure sites are allowed,
// and saved in the one folder of the host.
TEST_F(SecureTransferTest, ARedirectToTheSecureSiteIsFollowedWhenAllowed) {
    const auto certificate = certificates.MakeServer("good", {"site.test"});
    // One nginx answers both schemes, sending every plain request to the same path on the secure
    // site with a 301.
    auto nginx = std::make_unique<NginxServer>(
        site.path(), "    if ($scheme = http) { return 301 https://site.test$request_uri; }\n",
        NginxServer::Tls{certificate.certificateFile, certificate.keyFile});
    ASSERT_TRUE(nginx->started()) << nginx->error().toStdString();
    resolver->services["http"] = nginx->port();
    resolver->services["https"] = nginx->securePort();
    // The same plain address is tried with the setting on and off.
    for (const bool allowed : {true, false}) {
        SCOPED_TRACE(allowed ? "allowed" : "off");
        app().AllowSecureSites = allowed;
        const QByteArray url = "http://site.test/img/logo.gif";
        QFile::remove(FileOf(url));
        queue().ClearQueue();
        TTKQItem* item = QueueItem(url);
        ASSERT_TRUE(Run(item));
        Loaded(item);
        if (allowed) {
            EXPECT_EQ(item->State, qsSaved);
            EXPECT_EQ(QFileInfo(FileOf(url)).size(), 20000);
        } else {
            EXPECT_NE(item->State, qsSaved);
            EXPECT_FALSE(Exists(FileOf(url)));
            // The item says why, and no box asks about an invalid address.
            EXPECT_EQ(item->Result, "Moved to a secure site (https); secure sites are off");
            EXPECT_EQ(Slot().Connection().State(), hsError);
            EXPECT_TRUE(shown.texts().isEmpty()) << shown.texts().join('|').toStdString();
        }
    }
}

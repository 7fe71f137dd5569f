#include "FakeResolver.h"
#include "NetErrors.h"
#include "net/SocketErrors.h"
#include "net/TTlsContext.h"
#include "net/TagHTTP.h"
#include "net/TagWinsock.h"
#include "support/NginxServer.h"
#include "support/QtPrinters.h"
#include "support/TestCertificates.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// The body of the test page: large enough to take several records of the secure layer.
QByteArray PageBody() {
    QByteArray body;
    for (int i = 0; i < 4000; ++i)
        body += "line " + QByteArray::number(i) + " of the secure page\n";
    return body;
}

class SecureHttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!NginxServer::Available())
            GTEST_SKIP() << "nginx is not installed";
        ASSERT_TRUE(certificates.ok());
        QFile page(site.path() + "/page.html");
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write(PageBody());
        page.close();
        resolver->hosts["site.test"] = "127.0.0.1";
        resolver->hosts["www.site.test"] = "127.0.0.1";
        winsock.Load();
        http.SetTimeOut(10);
        http.SetTlsContext(std::make_shared<TTlsContext>(certificates.authorityFile()));
        http.SetSecureAllowed(true);
    }

    std::unique_ptr<NginxServer> Serve(const TestCertificates::Server& server) {
        auto nginx = std::make_unique<NginxServer>(site.path(), QString(),
                                                   NginxServer::Tls{server.certificateFile, server.keyFile});
        EXPECT_TRUE(nginx->started()) << nginx->error().toStdString();
        return nginx;
    }

    TestCertificates certificates;
    QTemporaryDir site;
    TagWinsock winsock;
    std::shared_ptr<FakeResolver> resolver = std::make_shared<FakeResolver>();
    TagHTTP http{&winsock, resolver};
};

// A good certificate fetches the page; every kind of bad one ends the request before anything is
// sent, with the reason as the error's message.
TEST_F(SecureHttpTest, TheServersCertificateDecidesWhetherThePageIsFetched) {
    const struct {
        const char* name;
        QStringList names;
        int fromDays, toDays;
        bool unknownIssuer;
        QByteArray host;
        int code; // 0: fetched
    } cases[] = {
        {"good, by name", {"site.test"}, -1, 30, false, "site.test", 0},
        {"good, by address", {"127.0.0.1"}, -1, 30, false, "127.0.0.1", 0},
        {"expired", {"site.test"}, -30, -1, false, "site.test", SocketCode::CertificateExpired},
        {"not yet valid", {"site.test"}, 2, 30, false, "site.test", SocketCode::CertificateNotYetValid},
        {"another host", {"other.test"}, -1, 30, false, "site.test", SocketCode::CertificateWrongHost},
        {"another address", {"127.0.0.2"}, -1, 30, false, "127.0.0.1", SocketCode::CertificateWrongHost},
        {"a wildcard", {"*.site.test"}, -1, 30, false, "www.site.test", 0},
        {"a wildcard one label deep only", {"*.test"}, -1, 30, false, "www.site.test",
         SocketCode::CertificateWrongHost},
        {"unknown issuer", {"site.test"}, -1, 30, true, "site.test", SocketCode::CertificateUnknownIssuer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto nginx = Serve(certificates.MakeServer(c.name, c.names, c.fromDays, c.toDays, c.unknownIssuer));
        http.SetURL("https://" + c.host + ':' + QByteArray::number(nginx->securePort()) + "/page.html");
        int status = -1;
        int code = 0;
        QString message;
        try {
            status = http.Get();
        } catch (const ESocketError& e) {
            code = e.Code();
            message = e.Message();
        }
        EXPECT_EQ(code, c.code) << message.toStdString();
        if (c.code == 0) {
            EXPECT_EQ(status, 200);
            EXPECT_TRUE(http.BodyComplete());
            EXPECT_EQ(http.Body(), PageBody());
        } else {
            EXPECT_EQ(message, SocketErrorMessage(c.code));
            // Nothing was asked of a server that could not prove who it is.
            EXPECT_TRUE(nginx->accessLog().isEmpty()) << nginx->accessLog().join('\n').toStdString();
        }
        EXPECT_FALSE(http.HasSocket());
    }
}

TEST_F(SecureHttpTest, SecureAddressesAreRefusedUnlessAllowed) {
    http.SetSecureAllowed(false);
    EXPECT_EQ(ErrorOf([&] { http.SetURL("https://site.test/page.html"); }), "Invalid URL");
    http.SetSecureAllowed(true);
    http.SetURL("HTTPS://site.test:8443/a/b.htm");
    EXPECT_TRUE(http.SecureURL());
    EXPECT_EQ(http.Server(), "site.test:8443");
    EXPECT_EQ(http.Path(), "/a/b.htm");
    http.SetURL("http://site.test/");
    EXPECT_FALSE(http.SecureURL());
}

// A plain server on the secure port: the exchange fails, it is no certificate's fault.
TEST_F(SecureHttpTest, APlainServerOnTheSecurePortFailsTheSecureExchange) {
    auto nginx = Serve(certificates.MakeServer("plain", {"site.test"}));
    http.SetURL("https://site.test:" + QByteArray::number(nginx->port()) + "/page.html");
    EXPECT_EQ(ErrorOf([&] { http.Get(); }), SocketErrorMessage(SocketCode::SecureFailed));
}

// A proxy that opens one tunnel: it answers CONNECT with `answer` and, when that is a success,
// relays bytes between the client and `target` until either side closes.
class TunnelProxy {
public:
    TunnelProxy(quint16 target, QByteArray answer) : target_(target), answer_(std::move(answer)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 4);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~TunnelProxy() {
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    quint16 port() const { return port_; }
    QByteArray request() const { return request_; }

private:
    void Serve() {
        const int client = ::accept(fd_, nullptr, nullptr);
        if (client < 0)
            return;
        char buffer[16384];
        while (!request_.contains("\r\n\r\n")) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request_.append(buffer, n);
        }
        ::send(client, answer_.constData(), size_t(answer_.size()), MSG_NOSIGNAL);
        if (answer_.startsWith("HTTP/1.0 200")) {
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(target_);
            if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
                bool open = true;
                while (open && ::poll(fds, 2, 5000) > 0) {
                    for (int i = 0; i < 2 && open; ++i) {
                        if (!fds[i].revents)
                            continue;
                        const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
                        open = n > 0 && ::send(fds[1 - i].fd, buffer, size_t(n), MSG_NOSIGNAL) == n;
                    }
                }
            }
            ::close(server);
        }
        ::close(client);
    }

    quint16 target_;
    QByteArray answer_;
    int fd_ = -1;
    quint16 port_ = 0;
    QByteArray request_;
    std::thread thread_;
};

TEST_F(SecureHttpTest, ThroughAProxyTheSecureConnectionGoesThroughATunnel) {
    auto nginx = Serve(certificates.MakeServer("tunnelled", {"site.test"}));
    const QByteArray target = "site.test:" + QByteArray::number(nginx->securePort());
    const struct {
        const char* name;
        QByteArray answer;
        int code;
    } cases[] = {
        {"tunnel opened", "HTTP/1.0 200 Connection established\r\n\r\n", 0},
        {"tunnel refused", "HTTP/1.0 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n",
         SocketCode::TunnelRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TunnelProxy proxy(nginx->securePort(), c.answer);
        http.SetProxy("127.0.0.1:" + QByteArray::number(proxy.port()));
        http.SetProxyUserName("user");
        http.SetProxyPassword("secret");
        http.SetURL("https://" + target + "/page.html");
        int code = 0;
        int status = -1;
        try {
            status = http.Get();
        } catch (const ESocketError& e) {
            code = e.Code();
        }
        EXPECT_EQ(code, c.code);
        // The proxy learns the server and the proxy's own credentials, never the page asked for.
        EXPECT_TRUE(proxy.request().startsWith("CONNECT " + target + " HTTP/1.0\r\n")) << proxy.request().data();
        EXPECT_TRUE(proxy.request().contains("Proxy-Authorization: Basic " + QByteArray("user:secret").toBase64()));
        EXPECT_FALSE(proxy.request().contains("page.html"));
        if (c.code == 0) {
            EXPECT_EQ(status, 200);
            EXPECT_EQ(http.Body(), PageBody());
            EXPECT_TRUE(nginx->accessLog().value(0).startsWith("GET /page.html 200"));
        }
    }
}

} // namespace

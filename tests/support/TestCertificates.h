#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Certificates made by a test at run time: a certificate authority of its own and server
// certificates it signs, written as PEM files into a temporary folder (for nginx, and for the
// client's test-only trust of that authority). Keys are P-256: fast to make.
class TestCertificates {
public:
    struct Server {
        QString certificateFile; // the certificate, then the authority's (the chain nginx sends)
        QString keyFile;
    };

    TestCertificates();
    ~TestCertificates();

    bool ok() const { return authority_ != nullptr; }
    // The PEM file of the authority: what a client told to trust it loads.
    QString authorityFile() const { return authorityFile_; }

    // A server certificate for `names` (host names, or IPv4 addresses), valid from `fromDays` to
    // `toDays` days from now, signed by this authority, or by a stranger when `unknownIssuer`.
    Server MakeServer(const QString& label, const QStringList& names, int fromDays = -1, int toDays = 30,
                      bool unknownIssuer = false);

private:
    struct Authority;
    QTemporaryDir dir_;
    std::unique_ptr<Authority> authority_;
    std::unique_ptr<Authority> stranger_;
    QString authorityFile_;
};

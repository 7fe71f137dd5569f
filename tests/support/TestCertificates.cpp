/*
 * Builds a throwaway certificate hierarchy with OpenSSL. The constructor makes two self-signed
 * P-256 authorities, and MakeServer issues server certificates signed by one of them, writing the
 * chain and key as PEM files into the temporary folder. Only the first authority's certificate is
 * written as authorityFile_, so certificates from the second chain up to nothing a client was told
 * to trust. If making or writing the first authority fails, it is reset and ok() reports false.
 */
#include "support/TestCertificates.h"

#include <QFile>

#include <cstring>

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

EVP_PKEY* NewKey() {
    return EVP_EC_gen("P-256");
}

// Builds an extension from OpenSSL configuration text in a context that names the issuer and
// subject, which the "hash" and "keyid" values need. A value that fails to parse is skipped
// without any report.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    if (X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value)) {
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
}

// Version value 2 means X.509 v3, which extensions require. Validity is relative to now: fromDays
// -1 and toDays 365 give a certificate valid from a day ago for a year. The issuer and signature
// are left to the caller.
X509* NewCertificate(EVP_PKEY* key, const QByteArray& commonName, long serial, int fromDays, int toDays) {
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), long(fromDays) * 86400);
    X509_gmtime_adj(X509_getm_notAfter(cert), long(toDays) * 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.constData()), -1, -1, 0);
    return cert;
}

// Copies the PEM text out before BIO_free, because BIO_get_mem_data points into the BIO's own
// buffer.
QByteArray Pem(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray text(data, size);
    BIO_free(bio);
    return text;
}

QByteArray Pem(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray text(data, size);
    BIO_free(bio);
    return text;
}

bool WriteFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

} // namespace

struct TestCertificates::Authority {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    explicit Authority(const QByteArray& name) {
        key = NewKey();
        cert = NewCertificate(key, name, 1, -1, 365);
        X509_set_issuer_name(cert, X509_get_subject_name(cert));
        AddExtension(cert, cert, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert, cert, NID_key_usage, "critical,keyCertSign,cRLSign");
        // Server certificates add authorityKeyIdentifier with "keyid", which copies this
        // identifier from the issuer certificate.
        AddExtension(cert, cert, NID_subject_key_identifier, "hash");
        X509_sign(cert, key, EVP_sha256());
    }
    ~Authority() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

TestCertificates::TestCertificates() {
    authority_ = std::make_unique<Authority>("Tarvik Test Authority");
    stranger_ = std::make_unique<Authority>("Stranger Authority");
    authorityFile_ = dir_.path() + "/authority.pem";
    if (!authority_->cert || !WriteFile(authorityFile_, Pem(authority_->cert)))
        authority_.reset();
}

TestCertificates::~TestCertificates() = default;

TestCertificates::Server TestCertificates::MakeServer(const QString& label, const QStringList& names, int fromDays,
                                                      int toDays, bool unknownIssuer) {
    // Function-static, so serials stay distinct across all instances and calls: 101, 102, and so
    // on.
    static long serial = 100;
    const Authority& issuer = unknownIssuer ? *stranger_ : *authority_;
    EVP_PKEY* key = NewKey();
    X509* cert = NewCertificate(key, names.value(0).toLatin1(), ++serial, fromDays, toDays);
    X509_set_issuer_name(cert, X509_get_subject_name(issuer.cert));
    QStringList alternatives;
    for (const QString& name : names) {
        const bool address = !name.isEmpty() && name.front().isDigit();
        alternatives << (address ? "IP:" : "DNS:") + name;
    }
    AddExtension(cert, issuer.cert, NID_subject_alt_name, alternatives.join(',').toLatin1().constData());
    AddExtension(cert, issuer.cert, NID_basic_constraints, "CA:FALSE");
    AddExtension(cert, issuer.cert, NID_ext_key_usage, "serverAuth");
    AddExtension(cert, issuer.cert, NID_authority_key_identifier, "keyid");
    X509_sign(cert, issuer.key, EVP_sha256());
    // Each non-alphanumeric character of the label becomes '_', so "my host" gives my_host.crt and
    // my_host.key. Labels that map to the same name overwrite each other's files.
    QString name = label;
    for (QChar& c : name)
        if (!c.isLetterOrNumber())
            c = '_';
    Server server;
    server.certificateFile = dir_.path() + "/" + name + ".crt";
    server.keyFile = dir_.path() + "/" + name + ".key";
    // The server certificate comes first, then the issuer's, so nginx sends the chain a client
    // needs to reach the authority.
    WriteFile(server.certificateFile, Pem(cert) + Pem(issuer.cert));
    WriteFile(server.keyFile, Pem(key));
    X509_free(cert);
    EVP_PKEY_free(key);
    return server;
}

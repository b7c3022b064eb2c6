#include "test_tls_identity.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

struct TestTlsFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    void operator()(X509* certificate) const { X509_free(certificate); }
    void operator()(BIO* bio) const { BIO_free(bio); }
    void operator()(X509_EXTENSION* extension) const { X509_EXTENSION_free(extension); }
};
using TestTlsKey = std::unique_ptr<EVP_PKEY, TestTlsFree>;
using TestTlsCertificate = std::unique_ptr<X509, TestTlsFree>;

void testTlsCheck(bool ok, const char* step) {
    if (!ok)
        throw std::runtime_error(std::string("test TLS identity: ") + step + " failed");
}

TestTlsKey testTlsNewKey() {
    TestTlsKey key(EVP_EC_gen("P-256"));
    testTlsCheck(key != nullptr, "key generation");
    return key;
}

void testTlsAddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    std::unique_ptr<X509_EXTENSION, TestTlsFree> extension(
        X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    testTlsCheck(extension && X509_add_ext(certificate, extension.get(), -1) == 1, "extension");
}

TestTlsCertificate testTlsCertificate(EVP_PKEY* key, const char* commonName, long serial, X509* issuer,
                                      EVP_PKEY* issuerKey, bool authority) {
    TestTlsCertificate certificate(X509_new());
    testTlsCheck(certificate != nullptr, "certificate");
    X509* cert = certificate.get();
    testTlsCheck(X509_set_version(cert, 2) == 1, "version");
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    testTlsCheck(X509_set_pubkey(cert, key) == 1, "public key");
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                               -1, -1, 0);
    X509* signer = issuer ? issuer : cert;
    testTlsCheck(X509_set_issuer_name(cert, X509_get_subject_name(signer)) == 1, "issuer");
    if (authority) {
        testTlsAddExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        testTlsAddExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        testTlsAddExtension(cert, signer, NID_subject_key_identifier, "hash");
    } else {
        testTlsAddExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
        testTlsAddExtension(cert, signer, NID_key_usage, "critical,digitalSignature");
        testTlsAddExtension(cert, signer, NID_ext_key_usage, "serverAuth");
        testTlsAddExtension(cert, signer, NID_subject_alt_name, "IP:127.0.0.1");
    }
    testTlsCheck(X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signature");
    return certificate;
}

QByteArray testTlsPem(const std::function<int(BIO*)>& write) {
    std::unique_ptr<BIO, TestTlsFree> bio(BIO_new(BIO_s_mem()));
    testTlsCheck(bio && write(bio.get()) == 1, "PEM output");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, static_cast<qsizetype>(size));
}

}  // namespace

TestTlsIdentity TestTlsIdentity::generate() {
    const TestTlsKey caKey = testTlsNewKey();
    const TestTlsCertificate ca = testTlsCertificate(caKey.get(), "Tarno test CA", 1, nullptr, nullptr, true);
    const TestTlsKey serverKey = testTlsNewKey();
    const TestTlsCertificate server =
        testTlsCertificate(serverKey.get(), "127.0.0.1", 2, ca.get(), caKey.get(), false);
    TestTlsIdentity identity;
    identity.caCertificatePem = testTlsPem([&](BIO* bio) { return PEM_write_bio_X509(bio, ca.get()); });
    identity.serverCertificatePem =
        testTlsPem([&](BIO* bio) { return PEM_write_bio_X509(bio, server.get()); });
    identity.serverKeyPem = testTlsPem([&](BIO* bio) {
        return PEM_write_bio_PrivateKey(bio, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    return identity;
}

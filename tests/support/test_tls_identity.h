#pragma once

#include <QByteArray>

// A throw-away certificate authority and a server certificate it signed for 127.0.0.1 (as its
// IP address alternative name), made with OpenSSL when a test asks for them. No key is kept
// anywhere but in memory.
struct TestTlsIdentity {
    QByteArray caCertificatePem;
    QByteArray serverCertificatePem;
    QByteArray serverKeyPem;

    // P-256 keys, valid from an hour ago for a day. Throws std::runtime_error when OpenSSL fails.
    static TestTlsIdentity generate();
};

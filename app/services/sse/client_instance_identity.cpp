#include "services/sse/client_instance_identity.h"

#include <QRandomGenerator>

const ClientInstanceIdentity& ClientInstanceIdentity::instance() {
    static const ClientInstanceIdentity identity(generate());
    return identity;
}

QString ClientInstanceIdentity::generate() {
    std::array<quint8, 16> bytes{};
    QRandomGenerator* random = QRandomGenerator::system();
    for (quint8& b : bytes)
        b = static_cast<quint8>(random->bounded(256));
    return format(bytes);
}

QString ClientInstanceIdentity::format(std::array<quint8, 16> bytes) {
    bytes[6] = static_cast<quint8>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<quint8>((bytes[8] & 0x3F) | 0x80);
    static constexpr char digits[] = "0123456789abcdef";
    QString out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += QLatin1Char('-');
        out += QLatin1Char(digits[bytes[static_cast<size_t>(i)] >> 4]);
        out += QLatin1Char(digits[bytes[static_cast<size_t>(i)] & 0x0F]);
    }
    return out;
}

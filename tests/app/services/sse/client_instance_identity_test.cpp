#include "services/sse/client_instance_identity.h"

#include <gtest/gtest.h>
#include <QRegularExpression>
#include <QSet>

namespace {

const QRegularExpression& uuidV4Pattern() {
    static const QRegularExpression re(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    return re;
}

}  // namespace

TEST(ClientInstanceIdentityTest, InstanceIsStableForTheProcess) {
    const QString first = ClientInstanceIdentity::instance().clientInstanceId();
    EXPECT_EQ(first, ClientInstanceIdentity::instance().clientInstanceId());
    EXPECT_EQ(&ClientInstanceIdentity::instance(), &ClientInstanceIdentity::instance());
    EXPECT_TRUE(uuidV4Pattern().match(first).hasMatch()) << first.toStdString();
}

TEST(ClientInstanceIdentityTest, GeneratedIdsAreVersion4AndDistinct) {
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = ClientInstanceIdentity::generate();
        ASSERT_EQ(id.size(), 36);
        ASSERT_TRUE(uuidV4Pattern().match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200);
}

TEST(ClientInstanceIdentityTest, FormatSetsVersionAndVariantBits) {
    struct Case {
        quint8 fill;
        const char* expected;
    };
    const Case cases[] = {
        {0x00, "00000000-0000-4000-8000-000000000000"},
        {0xFF, "ffffffff-ffff-4fff-bfff-ffffffffffff"},
        {0xA5, "a5a5a5a5-a5a5-45a5-a5a5-a5a5a5a5a5a5"},
    };
    for (const Case& c : cases) {
        std::array<quint8, 16> bytes{};
        bytes.fill(c.fill);
        EXPECT_EQ(ClientInstanceIdentity::format(bytes), QString::fromLatin1(c.expected));
    }
    std::array<quint8, 16> ordered{};
    for (int i = 0; i < 16; ++i)
        ordered[static_cast<size_t>(i)] = static_cast<quint8>(i * 17);
    EXPECT_EQ(ClientInstanceIdentity::format(ordered),
              QStringLiteral("00112233-4455-4677-8899-aabbccddeeff"));
}

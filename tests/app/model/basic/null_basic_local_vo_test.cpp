#include "model/basic/null_basic_local_vo.h"
#include "model/basic/node_change_notify_vo.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>

namespace {

TEST(NullBasicLocalVo, MarksAMissingRecord) {
    const NullBasicLocalVo missing(QStringLiteral("42"));
    EXPECT_EQ(missing.vname(), QStringLiteral("#异常#"));
    EXPECT_FALSE(missing.isActive());
    EXPECT_EQ(JsonWriter::write(missing.toJson()),
              QStringLiteral(R"({"id":"42","name":"#异常#","sts":"N","tenantId":null})"));
}

TEST(NodeChangeNotifyVo, StrictReadAllKeysWritten) {
    const NodeChangeNotifyVo notice =
        NodeChangeNotifyVo::fromJson(JsonReader::parse(QByteArray(R"({"nodeId":"N1"})")));
    EXPECT_EQ(JsonWriter::write(notice.toJson()),
              QStringLiteral(R"({"itemId":null,"nodeId":"N1","createDate":null,"createUserId":null})"));
    EXPECT_THROW(NodeChangeNotifyVo::fromJson(JsonReader::parse(QByteArray(R"({"itemId":1})"))),
                 FormatException);
}

}  // namespace

#include "dao/common_dao.h"
#include "dao/basic_dao.h"
#include "dao/file_dao.h"
#include "dao/tenant_settings_dao.h"
#include "http_test_fixture.h"
#include "model/sys/common_message.h"
#include "model/sys/common_page.h"
#include "model/sys/file_vo.h"
#include "utils/app_global_keys.h"
#include "utils/errors.h"
#include "utils/info_utils.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

namespace {

JsonValue commonDaoJson(const char* text) {
    return JsonReader::parse(QByteArray(text));
}

QString commonDaoWrite(const JsonValue& value) {
    return JsonWriter::write(value);
}

class CommonDaoHolder : public SearchPageHolder {
public:
    bool changed = false;
    bool isChanged() const override { return changed; }
    void clearChanged() override { changed = false; }
    JsonObject toJson(const CommonPage& page) const override {
        return JsonObject{{"like#name#3", "螺丝"},
                          {"currentPage", page.currentPage},
                          {"pageSize", page.pageSize},
                          {"begin", page.begin}};
    }
};

}  // namespace

TEST(CommonMessageTest, ReadsTheEnvelopeStrictly) {
    const CommonMessage full = CommonMessage::fromJson(
        commonDaoJson(R"({"success":true,"message":"保存成功","errorCode":103,"result":"N-001","extra":1})"));
    EXPECT_TRUE(full.success);
    EXPECT_EQ(full.message, QStringLiteral("保存成功"));
    EXPECT_EQ(full.errorCode, 103);
    EXPECT_EQ(full.result, JsonValue(QStringLiteral("N-001")));
    EXPECT_EQ(full.resultText, QStringLiteral("N-001"));
    EXPECT_EQ(commonDaoWrite(full.toJson()),
              QStringLiteral(R"({"success":true,"message":"保存成功","errorCode":103,"result":"N-001"})"));

    const CommonMessage bare =
        CommonMessage::fromJson(commonDaoJson(R"({"success":false,"message":null,"result":{"id":"1"}})"));
    EXPECT_FALSE(bare.success);
    EXPECT_EQ(bare.message, QString());
    EXPECT_FALSE(bare.errorCode);
    EXPECT_FALSE(bare.resultText);
    EXPECT_EQ(bare.result[u"id"], JsonValue(QStringLiteral("1")));

    for (const char* wrong :
         {R"({"message":"x"})", R"({"success":"true"})", R"({"success":true,"message":5})",
          R"({"success":true,"errorCode":"103"})", R"({"success":true,"errorCode":1.5})", R"([])"}) {
        SCOPED_TRACE(wrong);
        EXPECT_THROW(CommonMessage::fromJson(commonDaoJson(wrong)), FormatException);
    }
}

TEST(CommonPageTest, ReadsWritesAndMovesBetweenPages) {
    const CommonPage page = CommonPage::fromJson(commonDaoJson(
        R"({"dataList":[{"id":"a"},{"id":"b"}],"begin":40,"end":60.9,"currentPage":3,"carrier":{"k":1},"total":45,"pageTotal":3})"));
    ASSERT_TRUE(page.dataList);
    EXPECT_EQ(page.dataList->size(), 2u);
    EXPECT_EQ(page.end, 60);
    EXPECT_EQ(page.pageSize, 20);
    EXPECT_EQ(page.currentTotal, 0);
    EXPECT_EQ(commonDaoWrite(page.toJson()),
              QStringLiteral(
                  R"({"dataList":[{"id":"a"},{"id":"b"}],"begin":40,"end":60,"currentPage":3,"pageSize":20,)"
                  R"("currentTotal":0,"total":45,"pageTotal":3,"carrier":{"k":1}})"));
    EXPECT_EQ(
        commonDaoWrite(CommonPage().toJson()),
        QStringLiteral(
            R"({"dataList":null,"begin":0,"end":0,"currentPage":0,"pageSize":20,"currentTotal":0,"total":0,"pageTotal":0,"carrier":null})"));
    EXPECT_THROW(CommonPage::fromJson(commonDaoJson(R"({"dataList":[1]})")), FormatException);
    EXPECT_THROW(CommonPage::fromJson(commonDaoJson(R"({"total":"5"})")), FormatException);

    CommonPage moving;
    moving.syncPageParameters(3);
    EXPECT_EQ(moving.currentPage, 3);
    EXPECT_EQ(moving.begin, 40);
    EXPECT_EQ(moving.end, 60);
    moving.pageSize = 50;
    moving.resetToFirstPage();
    EXPECT_EQ(moving.currentPage, 1);
    EXPECT_EQ(moving.begin, 0);
    EXPECT_EQ(moving.end, 50);
}

TEST(FileVoTest, ReadsAndWritesItsTwelveKeys) {
    const FileVo file = FileVo::fromJson(commonDaoJson(
        R"({"id":"f1","ext":".png","originalName":"图纸.png","fileSize":1024.7,"tenantId":12,"url":"https://o/f1.png",)"
        R"("createDate":"2024-03-05T08:09:10.250","createUserId":"u1","unknown":true})"));
    EXPECT_EQ(file.fileSize, 1024);
    EXPECT_EQ(file.createDate, QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10, 250)));
    EXPECT_EQ(commonDaoWrite(file.toJson()),
              QStringLiteral(
                  R"({"id":"f1","ext":".png","originalName":"图纸.png","bucketName":null,"endpoint":null,)"
                  R"("flag":null,"fileType":null,"fileSize":1024,"tenantId":12,"url":"https://o/f1.png",)"
                  R"("createDate":"2024-03-05T08:09:10.250","createUserId":"u1"})"));
    const FileVo zoned = FileVo::fromJson(commonDaoJson(R"({"createDate":"2024-03-05 08:00:00+08:00"})"));
    EXPECT_EQ(zoned.toJson()[u"createDate"], JsonValue(QStringLiteral("2024-03-05T00:00:00.000Z")));
    EXPECT_THROW(FileVo::fromJson(commonDaoJson(R"({"createDate":"yesterday"})")), FormatException);
    EXPECT_THROW(FileVo::fromJson(commonDaoJson(R"({"id":7})")), FormatException);
}

TEST(CommonDaoTest, FindsTheListInAReplyBody) {
    struct Case {
        const char* body;
        const char* list;  // nullptr: nothing
    };
    const std::vector<Case> cases = {
        {R"([1,2])", "[1,2]"},
        {R"({"success":true,"result":{"rows":[{"id":"r"}]}})", R"([{"id":"r"}])"},
        {R"({"data":{"total":3},"rows":[4]})", "[4]"},
        {R"({"result":null,"data":[5],"list":[6]})", "[5]"},
        {R"({"result":{"data":{"list":[7]}}})", "[7]"},
        {R"({"success":true,"result":"text"})", nullptr},
        {R"("text")", nullptr},
        {"null", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const auto list = CommonDao::listResponseData(commonDaoJson(c.body));
        if (c.list) {
            ASSERT_TRUE(list);
            EXPECT_EQ(JsonValue(*list), commonDaoJson(c.list));
        } else {
            EXPECT_FALSE(list);
        }
    }
    struct Failure {
        const char* body;
        QString message;
    };
    for (const Failure& f :
         {Failure{R"({"success":false})", QStringLiteral("接口返回失败")},
          Failure{R"({"success":false,"message":"无数据权限","result":[1]})", QStringLiteral("无数据权限")},
          Failure{R"({"success":false,"message":404})", QStringLiteral("404")}}) {
        SCOPED_TRACE(f.body);
        try {
            CommonDao::listResponseData(commonDaoJson(f.body));
            ADD_FAILURE() << "expected a state error";
        } catch (const StateError& e) {
            EXPECT_EQ(e.message(), f.message);
        }
    }
}

TEST(CommonDaoTest, EncodesParametersIntoTheQuery) {
    const JsonObject params{{"ids", JsonArray{1, 2}}, {"name", "a b"}};
    EXPECT_EQ(CommonDao::encodedUrl(QStringLiteral("biz/r/list.ajax?sts=Y"), params),
              QStringLiteral("biz/r/list.ajax?sts=Y&ids=1&ids=2&name=a+b"));
    EXPECT_EQ(CommonDao::encodedUrl(QStringLiteral("biz/r/list.ajax"), params),
              QStringLiteral("biz/r/list.ajax?ids=1&ids=2&name=a+b"));
    EXPECT_EQ(CommonDao::encodedUrl(QStringLiteral("p"), {}), QStringLiteral("p"));
    EXPECT_EQ(CommonDao::encodedUrl(QStringLiteral("p"), JsonObject{{"ids", JsonArray{}}}),
              QStringLiteral("p"));
    EXPECT_EQ(
        CommonDao::encodedUrl(
            QStringLiteral("p"),
            JsonObject{{"date#>=", "2024-01-01 00:00"}, {"none", JsonValue()}, {"名", "值&"}, {"on", false}}),
        QStringLiteral("p?date%23%3E%3D=2024-01-01+00%3A00&none=null&%E5%90%8D=%E5%80%BC%26&on=false"));
}

class CommonDaoServerTest : public HttpFixture {};

TEST_F(CommonDaoServerTest, LoadsOnlyStatus200AndReadsEnvelopesOfTheServersStatuses) {
    server.routeJson(QStringLiteral("r/one.ajax"), commonDaoJson(R"({"id":"n1"})"));
    server.route(QStringLiteral("r/denied.ajax"),
                 [](const RecordedRequest&) { return FakeReply::noRight(); });
    server.route(QStringLiteral("r/list.ajax"), [](const RecordedRequest&) {
        return FakeReply::success(commonDaoJson(R"({"rows":[{"id":"a"}]})"));
    });
    server.route(QStringLiteral("r/busy.ajax"),
                 [](const RecordedRequest&) { return FakeReply::businessError(QStringLiteral("忙")); });
    server.route(QStringLiteral("r/refused.ajax"),
                 [](const RecordedRequest&) { return FakeReply::failure(QStringLiteral("已停用")); });

    EXPECT_EQ(awaitTask(CommonDao::load(QStringLiteral("r/one.ajax"))),
              commonDaoJson(R"({"id":"n1"})").toObject());
    EXPECT_FALSE(awaitTask(CommonDao::load(QStringLiteral("r/denied.ajax"))));
    EXPECT_EQ(notices, QStringList{QStringLiteral("无权限")});

    const auto rows =
        awaitTask(CommonDao::loadList(QStringLiteral("r/list.ajax"), JsonValue(JsonObject{{"k", 1}})));
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->size(), 1);
    EXPECT_EQ(server.lastRequest(QStringLiteral("r/list.ajax"))->body, QByteArray(R"({"k":1})"));
    EXPECT_FALSE(awaitTask(CommonDao::loadList(QStringLiteral("r/busy.ajax"))));
    try {
        awaitTask(CommonDao::loadList(QStringLiteral("r/refused.ajax")));
        ADD_FAILURE() << "a refused list fails";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("已停用"));
    }

    ASSERT_TRUE(awaitTask(
        CommonDao::loadListByUrl(QStringLiteral("r/list.ajax"), JsonObject{{"ids", JsonArray{"x", "y"}}})));
    const auto byUrl = server.lastRequest(QStringLiteral("r/list.ajax"));
    EXPECT_EQ(byUrl->rawQuery, QStringLiteral("ids=x&ids=y"));
    EXPECT_TRUE(byUrl->body.isEmpty());
    EXPECT_EQ(byUrl->method, QStringLiteral("POST"));

    const CommonMessage busy =
        awaitTask(CommonDao::postByUrl(QStringLiteral("r/busy.ajax"), JsonObject{{"id", "1"}}));
    EXPECT_FALSE(busy.success);
    EXPECT_EQ(busy.message, QStringLiteral("忙"));
    EXPECT_EQ(server.lastRequest(QStringLiteral("r/busy.ajax"))->rawQuery, QStringLiteral("id=1"));

    notices.clear();
    const CommonMessage silent = awaitTask(CommonDao::loadByUrl(QStringLiteral("r/refused.ajax"), true));
    EXPECT_FALSE(silent.success);
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(CommonDaoServerTest, SavesRecordsAndMapsAndLetsTransportFailuresThrough) {
    server.route(QStringLiteral("w/save.do"), [](const RecordedRequest& r) {
        return FakeReply::success(JsonValue(QString::fromUtf8(r.body)), QStringLiteral("保存成功"));
    });
    FileVo record;
    record.id = QStringLiteral("f9");
    const CommonMessage saved = awaitTask(CommonDao::doSave(QStringLiteral("w/save.do"), record));
    EXPECT_TRUE(saved.success);
    EXPECT_EQ(saved.resultText, commonDaoWrite(record.toJson()));
    const CommonMessage json =
        awaitTask(CommonDao::postByJson(QStringLiteral("w/save.do"), JsonObject{{"b", 2}, {"a", 1}}));
    EXPECT_EQ(json.resultText, QStringLiteral(R"({"b":2,"a":1})"));

    server.route(QStringLiteral("w/missing.do"),
                 [](const RecordedRequest&) { return FakeReply::text(404, "none"); });
    EXPECT_THROW(awaitTask(CommonDao::doSave(QStringLiteral("w/missing.do"), JsonValue(JsonObject{}))),
                 HttpException);
    EXPECT_EQ(notices, QStringList{QStringLiteral("服务器响应异常: 404")});
}

TEST_F(CommonDaoServerTest, SearchesPagesAndStartsOverAfterAChangeOfConditions) {
    int status = 200;
    server.route(QStringLiteral("biz/r/page.ajax"), [&status](const RecordedRequest&) {
        if (status != 200)
            return FakeReply::noRight();
        return FakeReply::json(
            commonDaoJson(R"({"dataList":[{"id":"a"}],"currentPage":1,"total":1,"pageTotal":1})"));
    });
    auto holder = std::make_shared<CommonDaoHolder>();
    holder->changed = true;
    CommonPage page;
    page.syncPageParameters(3);

    status = 297;
    const CommonPage unchanged =
        awaitTask(BasicDao::searchPage(QStringLiteral("biz/r/page.ajax"), holder, page));
    EXPECT_EQ(unchanged.currentPage, 1);  // reset before sending, returned as sent
    EXPECT_TRUE(holder->changed);
    const JsonValue sent = server.lastRequest(QStringLiteral("biz/r/page.ajax"))->json();
    EXPECT_EQ(sent[u"currentPage"], JsonValue(1));
    EXPECT_EQ(sent[u"begin"], JsonValue(0));

    status = 200;
    page.syncPageParameters(3);
    const CommonPage found = awaitTask(BasicDao::searchPage(QStringLiteral("biz/r/page.ajax"), holder, page));
    EXPECT_FALSE(holder->changed);
    EXPECT_EQ(found.total, 1);
    ASSERT_TRUE(found.dataList);

    // Unchanged conditions keep the page.
    awaitTask(BasicDao::searchPage(QStringLiteral("biz/r/page.ajax"), holder, page));
    EXPECT_EQ(server.lastRequest(QStringLiteral("biz/r/page.ajax"))->json()[u"begin"], JsonValue(40));
}

TEST_F(CommonDaoServerTest, ProcessErrorGoesToLoginOnlyForErrorCode103) {
    QWidget screen;
    QList<QWidget*> navigations;
    InfoUtils::setLoginNavigator([&](QWidget* from) { navigations.append(from); });
    const auto restore = qScopeGuard([] { InfoUtils::setLoginNavigator({}); });
    for (const char* body :
         {R"({"success":false,"errorCode":"103"})", R"({"success":false,"errorCode":500})", "[]"}) {
        const CommonMessage m = BasicDao::processError(&screen, commonDaoJson(body));
        EXPECT_FALSE(m.success);
        EXPECT_EQ(m.message, QStringLiteral("系统错误"));
    }
    EXPECT_TRUE(navigations.isEmpty());
    BasicDao::processError(&screen, commonDaoJson(R"({"success":false,"errorCode":103})"));
    BasicDao::processError(&screen, commonDaoJson(R"({"success":false,"errorCode":103.0})"));
    EXPECT_EQ(navigations, (QList<QWidget*>{&screen, &screen}));
}

TEST_F(CommonDaoServerTest, UploadsFilesUnderTheirBaseNameOnly) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("secret-project/图纸 A.png"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("PNGDATA");
    file.close();
    server.route(QStringLiteral("core/config/upload_fw/doUpload.do"), [](const RecordedRequest&) {
        return FakeReply::json(commonDaoJson(R"({"id":"f1","ext":".png","flag":"file"})"));
    });
    const auto stored =
        awaitTask(FileDao::uploadFile(path, QStringLiteral("o 1"), QStringLiteral("node"), {}));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->id, QStringLiteral("f1"));
    const auto wire = server.lastRequest(QStringLiteral("core/config/upload_fw/doUpload.do"));
    ASSERT_TRUE(wire);
    EXPECT_EQ(wire->rawQuery, QStringLiteral("flag=file&objectType=node&objectId=o+1"));
    EXPECT_TRUE(wire->header("content-type").startsWith("multipart/form-data; boundary="));
    ASSERT_EQ(wire->parts.size(), 1);
    EXPECT_EQ(wire->parts[0].name, QStringLiteral("file"));
    EXPECT_EQ(wire->parts[0].fileName, QStringLiteral("图纸 A.png"));
    EXPECT_EQ(wire->parts[0].content, "PNGDATA");

    for (const auto& [local, sent] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("C:\\Users\\li\\Desktop\\a.pdf"), QStringLiteral("a.pdf")},
             {QStringLiteral("/home/li/b.pdf"), QStringLiteral("b.pdf")},
             {QStringLiteral("c.pdf"), QStringLiteral("c.pdf")}})
        EXPECT_EQ(FileDao::uploadFileName(local), sent);
}

TEST_F(CommonDaoServerTest, UploadsAPictureOncePerContent) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("p.jpg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("JPEGDATA");
    file.close();
    const QString md5 =
        QString::fromLatin1(QCryptographicHash::hash("JPEGDATA", QCryptographicHash::Md5).toHex());
    JsonValue known;
    server.route(QStringLiteral("core/config/upload/check_md5.do"),
                 [&known](const RecordedRequest&) { return FakeReply::success(known); });
    server.route(QStringLiteral("core/config/upload/doUpload.do"), [](const RecordedRequest&) {
        return FakeReply::json(commonDaoJson(R"({"id":"new","ext":".jpg"})"));
    });

    known = commonDaoJson(R"({"id":"old","ext":".jpg"})");
    EXPECT_EQ(awaitTask(FileDao::uploadPic(path)), QStringLiteral("old.jpg"));
    EXPECT_EQ(server.lastRequest(QStringLiteral("core/config/upload/check_md5.do"))->rawQuery,
              QStringLiteral("flag=pic&md5=") + md5);
    EXPECT_EQ(server.requestCount(QStringLiteral("core/config/upload/doUpload.do")), 0);

    known = JsonValue();
    EXPECT_EQ(awaitTask(FileDao::uploadPic(path)), QStringLiteral("new.jpg"));
    EXPECT_EQ(server.lastRequest(QStringLiteral("core/config/upload/doUpload.do"))->rawQuery,
              QStringLiteral("flag=pic"));

    // Failures are reported, never thrown.
    QWidget home;
    homeKey().bind(&home);
    const auto unbind = qScopeGuard([&] { homeKey().unbind(&home); });
    server.route(QStringLiteral("core/config/upload/doUpload.do"),
                 [](const RecordedRequest&) { return FakeReply::json(commonDaoJson(R"({"id":"new"})")); });
    EXPECT_FALSE(awaitTask(FileDao::uploadPic(path)));
    EXPECT_FALSE(awaitTask(FileDao::uploadPic(folder.filePath(QStringLiteral("missing.jpg")))));
    const auto bars = home.findChildren<InfoBar*>();
    ASSERT_EQ(bars.size(), 2);
    EXPECT_EQ(bars[0]->text(), QStringLiteral("文件上传失败"));
    EXPECT_EQ(bars[0]->severity(), AdaptiveSeverity::error);
}

TEST_F(CommonDaoServerTest, ListsTheFilesOfAnObject) {
    JsonValue reply = commonDaoJson(R"({"success":true,"result":[{"id":"a","ext":".pdf"},{"id":"b"}]})");
    server.route(QStringLiteral("biz/product/upload_fr/file_list.ajax"),
                 [&reply](const RecordedRequest&) { return FakeReply::json(reply); });
    const auto files = awaitTask(
        FileDao::selectFiles(QStringLiteral("n1"), QStringLiteral("node"), QStringLiteral("biz/product")));
    ASSERT_TRUE(files);
    ASSERT_EQ(files->size(), 2u);
    EXPECT_EQ((*files)[0].ext, QStringLiteral(".pdf"));
    EXPECT_EQ(server.lastRequest(QStringLiteral("biz/product/upload_fr/file_list.ajax"))->rawQuery,
              QStringLiteral("objectType=node&objectId=n1"));
    reply = commonDaoJson(R"({"success":true,"result":[]})");
    EXPECT_FALSE(awaitTask(
        FileDao::selectFiles(QStringLiteral("n1"), QStringLiteral("node"), QStringLiteral("biz/product"))));
}

TEST_F(CommonDaoServerTest, ReadsAndSavesTenantSettings) {
    bool ok = true;
    server.route(QStringLiteral("support/s/tenant_setting.ajax"), [&ok](const RecordedRequest&) {
        return ok ? FakeReply::success(commonDaoJson(R"({"biz_send_anywhere_allow":true})"))
                  : FakeReply::failure("x");
    });
    server.route(QStringLiteral("tenant/w/setting.ajax"), [&ok](const RecordedRequest&) {
        return ok ? FakeReply::success() : FakeReply::failure("x");
    });
    TenantSettingsDao dao(dio->dio());
    const JsonObject settings = awaitTask(dao.load(12, HttpCancelToken()));
    EXPECT_EQ(settings.value(u"biz_send_anywhere_allow"), JsonValue(true));
    EXPECT_EQ(server.lastRequest(QStringLiteral("support/s/tenant_setting.ajax"))->rawQuery,
              QStringLiteral("tenantId=12"));
    awaitTask(dao.save(12, JsonObject{{"k", "v"}}, HttpCancelToken()));
    const auto saved = server.lastRequest(QStringLiteral("tenant/w/setting.ajax"));
    EXPECT_EQ(saved->rawQuery, QStringLiteral("tenantId=12"));
    EXPECT_EQ(saved->body, QByteArray(R"({"k":"v"})"));

    ok = false;
    try {
        awaitTask(dao.load(12, HttpCancelToken()));
        ADD_FAILURE();
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("tenant_settings_unavailable"));
    }
    try {
        awaitTask(dao.save(12, {}, HttpCancelToken()));
        ADD_FAILURE();
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("tenant_settings_save_failed"));
    }
    HttpCancelToken cancelled;
    cancelled.cancel(QStringLiteral("closed"));
    EXPECT_THROW(awaitTask(dao.load(12, cancelled)), HttpException);
}

TEST_F(CommonDaoServerTest, InsertsAMasterDataRecordAndReadsBackTheStoredOne) {
    JsonValue reply = commonDaoJson(R"({"success":true,"result":{"id":"r9","name":"质检员","tenantId":12}})");
    server.route(QStringLiteral("basic/role/w/insert.do"),
                 [&reply](const RecordedRequest&) { return FakeReply::json(reply); });
    const auto draft =
        BasicLocalVo::fromJsonByNamespace(QStringLiteral("role"), commonDaoJson(R"({"name":"质检员"})"));
    const BasicLocalVoPtr stored = awaitTask(
        CommonDao::insertBasicVo(QStringLiteral("basic/role/w/insert.do"), QStringLiteral("role"), *draft));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->id, QStringLiteral("r9"));
    EXPECT_EQ(stored->tenantId, 12);
    EXPECT_EQ(server.lastRequest(QStringLiteral("basic/role/w/insert.do"))->json(), draft->toJson());

    for (const char* body :
         {R"({"success":false,"message":"重名","result":{"id":"r9"}})", R"({"success":true})"}) {
        SCOPED_TRACE(body);
        reply = commonDaoJson(body);
        EXPECT_FALSE(awaitTask(CommonDao::insertBasicVo(QStringLiteral("basic/role/w/insert.do"),
                                                        QStringLiteral("role"), *draft)));
    }
}

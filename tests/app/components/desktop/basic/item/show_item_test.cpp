#include "components/desktop/basic/item/show_item.h"
#include "components/desktop/basic/item/image_preview.h"
#include "components/desktop/basic/item/item_images.h"
#include "components/desktop/basic/item/picture_cache.h"

#include "app/components/desktop/basic/picker_test_support.h"
#include "components/desktop/common/lazy_tooltip.h"
#include "model/biz/item_vo.h"
#include "model/sys/user_detail_vo.h"
#include "state/bloc_provider.h"
#include "state/user_detail_bloc.h"

#include <QBuffer>
#include <QDir>
#include <QImage>

// Item pictures come from the picture host, here the fixture server under "pic/".
class ShowItemTest : public PickerWindowTest {
protected:
    void SetUp() override {
        qputenv("TARNO_OSS_DOMAIN", (server.baseUrl() + QStringLiteral("pic/")).toUtf8());
        PickerWindowTest::SetUp();
        addUnits();
        for (const auto& [path, colour, edge] :
             {std::tuple{"a1b2_mini.png", Qt::red, 8}, std::tuple{"a1b2.png", Qt::blue, 64}}) {
            QImage image(edge, edge, QImage::Format_RGB32);
            image.fill(colour);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            server.route(QStringLiteral("pic/") + QString::fromLatin1(path),
                         [png](const RecordedRequest&) { return FakeReply::text(200, png, "image/png"); });
        }
        server.route(QStringLiteral("pic/text_mini.png"),
                     [](const RecordedRequest&) { return FakeReply::text(200, "not a picture"); });
        provider->local(QStringLiteral("series"))->add(pickerRecord("s1", "轴承系列"));
    }
    void TearDown() override {
        PickerWindowTest::TearDown();
        qunsetenv("TARNO_OSS_DOMAIN");
    }
    std::shared_ptr<ItemVo> addItem(const QString& id, const QString& name) {
        auto item = std::make_shared<ItemVo>();
        item->id = id;
        item->name = name;
        item->sts = QStringLiteral("Y");
        item->typeId = QStringLiteral("s1");
        item->unitId = QStringLiteral("xiang");
        item->picPath = QStringLiteral("a1b2.png");
        provider->local(QStringLiteral("item"))->add(item);
        processEventsFor(std::chrono::milliseconds(0));
        return item;
    }
    void defineItemProps(std::vector<PropDefineVo> props) {
        UserDetailVo detail = provider->userDetailBLoC().value();
        detail.customizePropMap =
            KeyedLists<PropDefineVo>{{QStringLiteral("item_content"), std::move(props)}};
        provider->updateUserDetail(detail, std::nullopt);
    }
    static PropDefineVo textProp(const QString& prop, const QString& label, bool list) {
        PropDefineVo d;
        d.location = QStringLiteral("item_content");
        d.prop = prop;
        d.vname = label;
        d.propType = QStringLiteral("text");
        d.required = d.search = d.form = false;
        d.list = list;
        return d;
    }
    static bool loaded(const QString& url) {
        return waitUntil([&] { return PictureCache::instance().state(url) != PictureCache::State::loading; });
    }
};

TEST_F(ShowItemTest, PicturesComeFromThePictureHostOnceAndBadRepliesFail) {
    const QString thumb = item_images::pictureUrl(QStringLiteral("a1b2_mini.png"));
    ASSERT_TRUE(thumb.startsWith(server.baseUrl())) << thumb.toStdString();
    PictureCache& cache = PictureCache::instance();
    cache.request(thumb);
    cache.request(thumb);
    ASSERT_TRUE(loaded(thumb));
    EXPECT_EQ(cache.state(thumb), PictureCache::State::loaded);
    EXPECT_EQ(cache.image(thumb).pixelColor(0, 0), QColor(Qt::red));
    cache.request(thumb);
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(server.requestCount(QStringLiteral("pic/a1b2_mini.png")), 1);

    for (const QString& path : {QStringLiteral("text_mini.png"), QStringLiteral("gone_mini.png")}) {
        const QString url = item_images::pictureUrl(path);
        cache.request(url);
        ASSERT_TRUE(loaded(url));
        EXPECT_EQ(cache.state(url), PictureCache::State::failed) << path.toStdString();
        EXPECT_TRUE(cache.image(url).isNull());
    }
    // Only web addresses are fetched.
    cache.request(QStringLiteral("file:///etc/passwd"));
    EXPECT_EQ(cache.state(QStringLiteral("file:///etc/passwd")), PictureCache::State::failed);
}

TEST_F(ShowItemTest, ImagePreviewShowsTheThumbnailAndOnHoverTheFullPictureWithNameAndSeries) {
    ImagePreviewConfig config;
    config.picPath = QStringLiteral("a1b2.png");
    config.size = 40;
    config.name = QStringLiteral("深沟球轴承");
    config.seriesId = QStringLiteral("s1");
    auto* preview = new ImagePreview(config, clock, window.get());
    place(preview);
    auto* thumb = qobject_cast<NetworkPicture*>(preview->thumbnail());
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->url(), item_images::pictureUrl(QStringLiteral("a1b2_mini.png")));
    ASSERT_TRUE(waitUntil([&] { return thumb->state() == PictureCache::State::loaded; }));
    EXPECT_EQ(thumb->size(), QSize(40, 40));
    EXPECT_EQ(thumb->pixmap().toImage().pixelColor(20, 20), QColor(Qt::red));
    ASSERT_NE(preview->tooltip(), nullptr);
    EXPECT_EQ(preview->tooltip()->resolvedStyle().waitDuration, std::chrono::milliseconds(600));

    std::unique_ptr<QWidget> large(preview->buildPreview(nullptr));
    auto* full = large->findChild<NetworkPicture*>(QStringLiteral("imagePreviewFull"));
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->url(), item_images::pictureUrl(QStringLiteral("a1b2.png")));
    // A faint box with a ring stands in until the picture is there.
    if (full->state() == PictureCache::State::loading) {
        EXPECT_EQ(full->size(), QSize(380, 195));
    }
    ASSERT_TRUE(waitUntil([&] { return full->state() == PictureCache::State::loaded; }));
    EXPECT_EQ(full->pixmap().width(), 380);
    EXPECT_EQ(large->findChild<QLabel*>(QStringLiteral("imagePreviewName"))->text(),
              QStringLiteral("深沟球轴承"));
    EXPECT_EQ(large->findChild<ShowBasic*>(QStringLiteral("imagePreviewSeries"))->shownText(),
              QStringLiteral("轴承系列"));
}

TEST_F(ShowItemTest, ImagePreviewWithoutAPathShowsTheDefaultPictureAndATooltipOnlyForText) {
    auto* bare = new ImagePreview({QString(), 32, std::nullopt, std::nullopt}, clock, window.get());
    EXPECT_EQ(bare->tooltip(), nullptr);
    EXPECT_FALSE(bare->thumbnail()->pixmap().isNull());
    EXPECT_EQ(qobject_cast<NetworkPicture*>(bare->thumbnail()), nullptr);

    auto* named =
        new ImagePreview({QString(), 32, QStringLiteral("无图产品"), std::nullopt}, clock, window.get());
    ASSERT_NE(named->tooltip(), nullptr);
    EXPECT_EQ(named->tooltip()->resolvedStyle().waitDuration, std::chrono::milliseconds(300));
    std::unique_ptr<QWidget> large(named->buildPreview(nullptr));
    EXPECT_EQ(large->findChild<NetworkPicture*>(), nullptr);
    EXPECT_EQ(large->findChild<QLabel*>(QStringLiteral("imagePreviewName"))->text(),
              QStringLiteral("无图产品"));

    // A picture the host cannot give shows the error box in the large preview.
    auto* broken =
        new ImagePreview({QStringLiteral("gone.png"), 32, std::nullopt, std::nullopt}, clock, window.get());
    std::unique_ptr<QWidget> failed(broken->buildPreview(nullptr));
    auto* full = failed->findChild<NetworkPicture*>(QStringLiteral("imagePreviewFull"));
    ASSERT_TRUE(waitUntil([&] { return full->state() == PictureCache::State::failed; }));
    EXPECT_TRUE(full->text().contains(QStringLiteral("图片加载失败")));
    EXPECT_EQ(full->size(), QSize(380, 195));
}

TEST_F(ShowItemTest, ItemDetailsListOnlyTheLinesTheItemHas) {
    defineItemProps({textProp(QStringLiteral("color"), QStringLiteral("颜色"), true),
                     textProp(QStringLiteral("hidden"), QStringLiteral("内部"), false),
                     textProp(QStringLiteral("absent"), QStringLiteral("材质"), true)});
    ItemVo bare;
    bare.name = QStringLiteral("垫片");
    std::unique_ptr<QWidget> few(ShowItemMessage::details(bare, nullptr));
    EXPECT_EQ(ShowItemMessage::detailLabels(few.get()), (QStringList{"产品名称: ", "产品系列: ", "单位: "}));

    ItemVo full;
    full.name = QStringLiteral("深沟球轴承");
    full.typeId = QStringLiteral("s1");
    full.code = QStringLiteral("6204");
    full.unitId = QStringLiteral("xiang");
    full.singleWeight = Decimal::parse(QStringLiteral("0.125"));
    full.singleWeightUnitId = QStringLiteral("kg");
    full.memo = QStringLiteral("进口");
    full.customizeProps = JsonObject{{QStringLiteral("color"), JsonValue(QStringLiteral("银色"))},
                                     {QStringLiteral("hidden"), JsonValue(QStringLiteral("x"))}};
    std::unique_ptr<QWidget> all(ShowItemMessage::details(full, nullptr));
    EXPECT_EQ(
        ShowItemMessage::detailLabels(all.get()),
        (QStringList{"产品名称: ", "产品系列: ", "产品编码: ", "单位: ", "只重: ", "颜色: ", "备注: "}));
    QStringList texts;
    for (const QLabel* label : all->findChildren<QLabel*>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("轴承系列")));
    EXPECT_TRUE(texts.contains(QStringLiteral("银色")));
    EXPECT_TRUE(texts.contains(QStringLiteral("进口")));
    EXPECT_FALSE(texts.contains(QStringLiteral("x")));
}

TEST_F(ShowItemTest, ShowItemIconSaysLoadingUntilHistoryBringsTheItem) {
    ShowItemOptions options;
    options.iconOnly = true;
    auto* icon = new ShowItem(QStringLiteral("i1"), options, clock, window.get());
    place(icon);
    EXPECT_EQ(icon->iconTooltip(), QStringLiteral("加载中..."));
    EXPECT_EQ(icon->message()->item(), nullptr);
    EXPECT_EQ(icon->message()->tooltip()->config().builder(icon), nullptr);
    EXPECT_FALSE(icon->label()->pixmap().isNull());

    addItem(QStringLiteral("i1"), QStringLiteral("深沟球轴承"));
    EXPECT_EQ(icon->iconTooltip(), QStringLiteral("所属产品: 深沟球轴承"));
    ASSERT_NE(icon->message()->item(), nullptr);
    std::unique_ptr<QWidget> details(icon->message()->tooltip()->config().builder(nullptr));
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(ShowItemMessage::detailLabels(details.get()).first(), QStringLiteral("产品名称: "));

    ShowItemOptions text;
    text.emptyText = QStringLiteral("-");
    auto* name = new ShowItem(QStringLiteral("i2"), text, clock, window.get());
    EXPECT_EQ(name->label()->shownText(), QStringLiteral("-"));
    EXPECT_TRUE(name->iconTooltip().isEmpty());
    addItem(QStringLiteral("i2"), QStringLiteral("垫片"));
    EXPECT_EQ(name->label()->shownText(), QStringLiteral("垫片"));
    EXPECT_NE(name->message()->item(), nullptr);
}

TEST_F(ShowItemTest, ShowItemRowShowsThumbnailNameAndSeriesOnceTheItemIsKnown) {
    auto* row = new ShowItemRow(QStringLiteral("i1"), clock, window.get());
    place(row);
    EXPECT_EQ(row->name()->shownText(), QString());
    EXPECT_EQ(qobject_cast<NetworkPicture*>(static_cast<ImagePreview*>(row->picture())->thumbnail()),
              nullptr);
    addItem(QStringLiteral("i1"), QStringLiteral("深沟球轴承"));
    EXPECT_EQ(row->name()->shownText(), QStringLiteral("深沟球轴承"));
    EXPECT_EQ(row->series()->shownText(), QStringLiteral("轴承系列"));
    auto* thumb = qobject_cast<NetworkPicture*>(static_cast<ImagePreview*>(row->picture())->thumbnail());
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->url(), item_images::pictureUrl(QStringLiteral("a1b2_mini.png")));
    ASSERT_NE(row->message()->item(), nullptr);

    const QString folder = QStringLiteral(QT_TESTCASE_BUILDDIR) + QStringLiteral("/pickers_gallery");
    QDir().mkpath(folder);
    ASSERT_TRUE(waitUntil([&] { return thumb->state() == PictureCache::State::loaded; }));
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/show_item_row.png")));
}

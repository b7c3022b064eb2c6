#include "components/desktop/product/tag/global_tag_keyboard_listener.h"

#include "core_state_fixture.h"
#include "fake_clock.h"
#include "host_channel.h"
#include "rxdart/biz_tag_card_scan_bloc.h"
#include "services/windows/biz_tag_windows_raw_input.h"
#include "start_mes_app.h"
#include "state/bloc_provider.h"
#include "state/local_tenant_bloc.h"
#include "test_wait.h"
#include "utils/async.h"
#include "utils/biz_tag_scan_diagnostics.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"

#include <gtest/gtest.h>
#include <QCoroFuture>
#include <QKeyEvent>
#include <QPromise>
#include <QWindow>

namespace {

const QString kListenerCard = QStringLiteral("04C0FFEE000105");

// The host's raw-input readers as the listener drives them.
class GlobalTagListenerFakeRawInput : public BizTagWindowsRawInput {
public:
    QFuture<void> start(EventCallback callback) override {
        ++starts;
        this->callback = std::move(callback);
        return readyFuture();
    }
    QFuture<void> stop() override {
        ++stops;
        callback = {};
        return readyFuture();
    }
    int starts = 0;
    int stops = 0;
    EventCallback callback;
};

// A signed-out state holder over a fixture server, and the listener bound to it.
class GlobalTagKeyboardListenerTest : public CoreStateTest {
protected:
    void SetUp() override {
        CoreStateTest::SetUp();
        routeSignedOut();
        start();
        InfoUtils::setNoticePresenter([this](const QString& text, AdaptiveSeverity severity, InfoAlignment) {
            toasts << adaptiveSeverities().name(severity) + u':' + text;
            return true;
        });
        provider->bizTagScanDiagnostics().setEnabled(true);
        auto raw = std::make_unique<GlobalTagListenerFakeRawInput>();
        rawInput = raw.get();
        GlobalTagKeyboardListenerContext context;
        context.isTenantEntered = [this] { return entered; };
        context.route = [] { return QStringLiteral("/home"); };
        context.loadTag = [this](BizTagVo probe) -> QCoro::Task<BizTagDao::TagReply> {
            probes << *probe.cardNo;
            co_return BizTagDao::TagReply(reply);
        };
        context.openDialog = [this](BizTagVo tag) -> QCoro::Task<> {
            opened << tag.id.value_or(QString());
            if (dialogGate) {
                QFuture<void> closed = dialogGate->future();
                co_await closed;
            }
        };
        listener = std::make_unique<GlobalTagKeyboardListener>(*provider, std::move(context), std::move(raw),
                                                               clock, [this] { return nowUs; });
        // A form that claims every card, above the global loader.
        form = provider->bizTagCardScanBLoC().registerConsumer(
            QStringLiteral("biz_tag_binder"),
            [this](BizTagCardScanEvent event) -> QCoro::Task<bool> {
                claimed << event.cardNo;
                co_return true;
            },
            100, [this] { return formOpen; });
    }
    void TearDown() override {
        form->dispose();
        listener.reset();
        InfoUtils::setNoticePresenter({});
        CoreStateTest::TearDown();
    }

    void typeCard(const QString& card, qint64 gapMs = 20) {
        for (const QChar c : card) {
            nowUs += gapMs * 1000;
            QKeyEvent event(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(c));
            listener->handleKeyEvent(event);
        }
        nowUs += gapMs * 1000;
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        listener->handleKeyEvent(enter);
    }
    void rawCard(qint64 device, const QString& card) {
        qint64 at = clock.elapsedMs();
        for (const QChar c : card)
            rawInput->callback({BizTagWindowsRawInputEventType::key, device, c.unicode(), at += 5});
        rawInput->callback({BizTagWindowsRawInputEventType::key, device, 13, at += 5});
    }

    FakeClock clock;
    qint64 nowUs = 0;
    bool entered = true;
    bool formOpen = true;
    QStringList toasts;
    QStringList claimed;
    QStringList probes;
    QStringList opened;
    BizTagDao::TagReply reply{CommonMessage(true, QString()), std::nullopt};
    std::shared_ptr<QPromise<void>> dialogGate;
    GlobalTagListenerFakeRawInput* rawInput = nullptr;
    std::unique_ptr<GlobalTagKeyboardListener> listener;
    std::unique_ptr<BizTagCardScanRegistration> form;
};

TEST_F(GlobalTagKeyboardListenerTest, KeyboardCardReachesTheClaimingForm) {
    typeCard(kListenerCard.toLower());
    ASSERT_TRUE(waitUntil([&] { return !claimed.isEmpty(); }));
    EXPECT_EQ(claimed, QStringList{kListenerCard});
    EXPECT_TRUE(probes.isEmpty()) << "the global loader is not asked";
}

TEST_F(GlobalTagKeyboardListenerTest, CardsOutsideAnEnterpriseAreRefused) {
    entered = false;
    typeCard(kListenerCard);
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("warning:请先进入企业后再读卡")});
    EXPECT_TRUE(claimed.isEmpty());
    const QString log = provider->bizTagScanDiagnostics().snapshot().join(u'\n');
    EXPECT_TRUE(log.contains(QStringLiteral("isTenantEntered=false route=/home")));
}

TEST_F(GlobalTagKeyboardListenerTest, OneReaderOnBothRoadsGivesOneCard) {
    typeCard(kListenerCard, 5);
    clock.advance(std::chrono::milliseconds(100));
    rawCard(7, kListenerCard);
    ASSERT_TRUE(waitUntil([&] { return !claimed.isEmpty(); }));
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(claimed.size(), 1);
    clock.advance(std::chrono::milliseconds(400));
    rawCard(7, kListenerCard);
    ASSERT_TRUE(waitUntil([&] { return claimed.size() == 2; }));
}

TEST_F(GlobalTagKeyboardListenerTest, RawInputFollowsTheSwitchAndTheAppState) {
    EXPECT_EQ(rawInput->starts, 1);
    qint64 at = 0;
    for (const QChar c : kListenerCard.left(5))
        rawInput->callback({BizTagWindowsRawInputEventType::key, 3, c.unicode(), at += 5});
    EXPECT_EQ(listener->rawInputBuffers().bufferOf(3), kListenerCard.left(5));
    listener->handleApplicationState(Qt::ApplicationInactive);
    EXPECT_EQ(listener->rawInputBuffers().deviceCount(), 0) << "leaving the foreground drops half-read cards";

    BizTagScanDiagnostics& diagnostics = provider->bizTagScanDiagnostics();
    diagnostics.setWindowsRawInputEnabled(false);
    EXPECT_FALSE(listener->windowsRawInputEnabled());
    EXPECT_EQ(rawInput->stops, 1);
    EXPECT_EQ(diagnostics.windowsRawInputStatus(), BizTagWindowsRawInputStatus::disabled);
    listener->handleWindowsRawInputEvent({BizTagWindowsRawInputEventType::key, 3, '1', 100});
    EXPECT_EQ(listener->rawInputBuffers().deviceCount(), 0) << "switched off: events are ignored";
    diagnostics.setWindowsRawInputEnabled(true);
    EXPECT_EQ(rawInput->starts, 2);
}

TEST_F(GlobalTagKeyboardListenerTest, KeysReachTheListenerThroughTheirWindowOnly) {
    QWindow window;
    QKeyEvent event(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    listener->eventFilter(&window, &event);
    QObject plain;
    QKeyEvent again(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    listener->eventFilter(&plain, &again);
    EXPECT_EQ(listener->keyboard().buffer(), QStringLiteral("A"));
}

TEST_F(GlobalTagKeyboardListenerTest, GlobalLoaderOutcomes) {
    formOpen = false;
    BizTagVo enabled;
    enabled.id = QStringLiteral("tag-005");
    enabled.tagStatusType = QStringLiteral("STOCK");
    BizTagVo disabled = enabled;
    disabled.sts = QStringLiteral("n");
    struct Case {
        const char* name;
        CommonMessage envelope;
        std::optional<BizTagVo> tag;
        QString notice;
        bool opens;
    };
    CommonMessage refused(false, QStringLiteral("服务器拒绝"));
    CommonMessage empty(true, QString());
    CommonMessage text(true, QString());
    text.result = JsonValue(QStringLiteral("tag-005"));
    CommonMessage object(true, QString());
    object.result = enabled.toJson();
    CommonMessage objectDisabled(true, QString());
    objectDisabled.result = disabled.toJson();
    const std::vector<Case> cases = {
        {"refused", refused, std::nullopt, QStringLiteral("error:服务器拒绝"), false},
        {"no data", empty, std::nullopt, QStringLiteral("warning:该卡片未绑定任何业务信息"), false},
        {"no tag record", text, enabled, QStringLiteral("error:读卡返回数据异常"), false},
        {"disabled", objectDisabled, disabled,
         QStringLiteral("warning:该卡片已禁用或生命周期结束，不能继续使用"), false},
        {"enabled", object, enabled, QString(), true},
    };
    for (const auto& c : cases) {
        toasts.clear();
        opened.clear();
        reply = BizTagDao::TagReply{c.envelope, c.tag};
        EXPECT_TRUE(awaitTask(listener->handleGlobalCardScan({kListenerCard, std::nullopt, clock.now()})))
            << c.name;
        EXPECT_EQ(toasts, c.notice.isEmpty() ? QStringList() : QStringList{c.notice}) << c.name;
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0) << c.name;
    }
    EXPECT_EQ(probes.last(), kListenerCard);
}

TEST_F(GlobalTagKeyboardListenerTest, OneTagDialogAtATime) {
    BizTagVo tag;
    tag.id = QStringLiteral("tag-001");
    CommonMessage object(true, QString());
    object.result = tag.toJson();
    reply = BizTagDao::TagReply{object, tag};
    dialogGate = std::make_shared<QPromise<void>>();
    dialogGate->start();
    startDetached([](GlobalTagKeyboardListener* l, QDateTime at) -> QCoro::Task<> {
        BizTagCardScanEvent event{kListenerCard, std::nullopt, at};
        co_await l->handleGlobalCardScan(std::move(event));
    }(listener.get(), clock.now()));
    ASSERT_TRUE(waitUntil([&] { return listener->dialogOpen(); }));
    awaitTask(listener->handleGlobalCardScan({kListenerCard, std::nullopt, clock.now()}));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("warning:正在处理上一张标签，请先关闭当前窗口")});
    EXPECT_EQ(opened.size(), 1);
    dialogGate->finish();
    ASSERT_TRUE(waitUntil([&] { return !listener->dialogOpen(); }));
    EXPECT_TRUE(provider->bizTagScanDiagnostics().snapshot().last().contains(
        QStringLiteral("[DIALOG] tag action dialog closed tagId=tag-001")));
}

}  // namespace

namespace {

// A host channel as the host program hands it to the app.
class GlobalTagListenerFakeChannel : public HostChannel {
public:
    explicit GlobalTagListenerFakeChannel(QString name) : _name(std::move(name)) {}
    QString name() const override { return _name; }
    void sendToHost(const QByteArray& message) override { sent << message; }
    QList<QByteArray> sent;

private:
    QString _name;
};

TEST(GlobalTagRawInputPipeTest, TheEntryFindsTheRawInputChannel) {
    GlobalTagListenerFakeChannel support(QStringLiteral("app.channel.remote_support"));
    GlobalTagListenerFakeChannel raw(MethodChannelBizTagWindowsRawInput::channelName);
    EXPECT_FALSE(bizTagRawInputPipe({&support}));
    const auto pipe = bizTagRawInputPipe({&support, &raw});
    ASSERT_TRUE(pipe);
    pipe->sendToHost(QByteArray("start"));
    EXPECT_EQ(raw.sent, QList<QByteArray>{QByteArray("start")});
    EXPECT_TRUE(support.sent.isEmpty());
    QByteArray received;
    pipe->setReceiver([&](const QByteArray& message) { received = message; });
    raw.onMessageFromHost(QByteArray("key"));
    EXPECT_EQ(received, QByteArray("key"));
    pipe->setReceiver({});
    EXPECT_FALSE(raw.onMessageFromHost);
}

}  // namespace

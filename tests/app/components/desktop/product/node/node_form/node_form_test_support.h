#pragma once

#include "components/desktop/product/node/node_form/node_form_frame.h"
#include "components/desktop/product/state/product_view_state.h"
#include "dao/dao_utils.h"
#include "model/basic/local/attri_val_vo.h"
#include "model/basic/local/tooling_vo.h"
#include "model/biz/item_vo.h"
#include "model/biz/node_vo.h"
#include "utils/app_global_keys.h"
#include "utils/info_utils.h"
#include "utils/json_reader.h"

#include "app/components/desktop/basic/picker_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QSignalSpy>

// The node forms against the fixture server: a signed-in user with node and price rights,
// the tenant's visible scheduling fields, units, areas and a product view with one product.
class NodeFormTest : public PickerWindowTest {
protected:
    NodeFormTest() {
        rights = {QStringLiteral("basic_node_r"), QStringLiteral("basic_node_w"),
                  QStringLiteral("biz_product_price_w")};
    }
    void SetUp() override {
        CoreStateTest::SetUp();
        JsonObject user = signedInUser(rights);
        user.insert(QStringLiteral("tenantModel"),
                    JsonReader::parse(QString(
                        QStringLiteral(R"({"id":101,"configuration":{"qum_process_visible_fields":)") +
                        visibleFields + QStringLiteral("}}"))));
        routeUser(user);
        routeDictionaries();
        start();
        window = std::make_unique<QWidget>();
        window->resize(1200, 820);
        auto* layout = new QVBoxLayout(window.get());
        other = new QLineEdit(window.get());
        other->setObjectName(QStringLiteral("other"));
        layout->addWidget(other);
        addUnits();
        BlocProvider& p = *provider;
        if (LocalBLoC* areas = p.local(QStringLiteral("managedArea"))) {
            areas->add(pickerRecord(QStringLiteral("W1"), QStringLiteral("一车间")));
            areas->add(pickerRecord(QStringLiteral("H1"), QStringLiteral("成品仓")));
        }
        homeKey().bind(&home);
        DaoUtils::setConfirmPostDialog(
            [this](QObject*, ConfirmPostRequest request) -> QCoro::Task<std::optional<CommonMessage>> {
                confirmations << request.content;
                if (!confirmDelete)
                    co_return std::nullopt;
                co_return co_await request.action();
            });
        InfoUtils::setNoticePresenter([this](const QString& text, AdaptiveSeverity, InfoAlignment) {
            QMutexLocker lock(&toastMutex);
            toasts << text;
            return true;
        });
        view = std::make_unique<ProductViewState>(ProductViewStateOptions{}, viewPorts());
        product = std::make_shared<ItemVo>();
        product->id = QStringLiteral("I1");
        product->itemMid = QStringLiteral("M1");
        product->name = QStringLiteral("演示产品");
        view->setItemVo(product);
        folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots/node_forms");
        QDir().mkpath(folder);
    }
    void TearDown() override {
        window.reset();
        view.reset();
        processEventsFor(std::chrono::milliseconds(150));
        InfoUtils::setNoticePresenter({});
        DaoUtils::setConfirmPostDialog({});
        homeKey().unbind(&home);
        CoreStateTest::TearDown();
    }

    // The dictionaries the forms show, each by its key.
    void routeDictionaries() {
        const JsonValue all = JsonReader::parse(QStringLiteral(R"({
            "process_required_flag":{"Y":{"value":"Y","text":"必需工序"},"N":{"value":"N","text":"可选工序"}},
            "basic_item_wagesWay":{"J":{"value":"J","text":"计件"},"T":{"value":"T","text":"计时"}},
            "basic_unit_type":{"B":{"value":"B","text":"计数单位"},"W":{"value":"W","text":"重量单位"}}})"));
        server.route(QStringLiteral("application/g/load_dictionary.ajax"), [all](const RecordedRequest& r) {
            const JsonValue* entries = all.toObject().find(r.queryValue(QStringLiteral("dickey")));
            return entries ? FakeReply::json(*entries) : FakeReply::json(JsonValue(JsonObject()));
        });
    }
    static ProductViewPorts viewPorts() {
        ProductViewPorts p;
        p.load = [](QString) -> QCoro::Task<std::optional<JsonObject>> { co_return std::nullopt; };
        p.loadList = [](QString) -> QCoro::Task<std::optional<JsonArray>> { co_return std::nullopt; };
        p.hasResource = [](const QString&) { return true; };
        p.findItem = [](const QString&) { return std::shared_ptr<ItemVo>(); };
        p.infoToast = [](const QString&) {};
        p.errorToast = [](const QString&) {};
        p.readPreference = [](const QString&) { return std::optional<qint64>(); };
        p.writePreference = [](const QString&, qint64) {};
        return p;
    }

    // The editor's save callback: records each node and answers `answer`.
    NodeFormArgs args(std::shared_ptr<NodeVo> node = nullptr) {
        NodeFormArgs a;
        a.viewState = view.get();
        a.node = std::move(node);
        a.onSaved = [this](std::shared_ptr<NodeVo> saved) -> QCoro::Task<bool> {
            savedNodes.push_back(saved);
            co_return answer;
        };
        return a;
    }

    void show(QWidget* form) {
        window->layout()->addWidget(form);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        processEventsFor(std::chrono::milliseconds(0));
    }
    void shoot(QWidget* widget, const QString& name) {
        // The dictionaries arrive from the fixture server meanwhile.
        processEventsFor(std::chrono::milliseconds(300));
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        ASSERT_TRUE(widget->grab().save(path)) << path.toStdString();
    }
    QStringList shownToasts() {
        QMutexLocker lock(&toastMutex);
        return toasts;
    }
    template <class W>
    W* find(QWidget* root, const QString& name) {
        return root->findChild<W*>(name);
    }
    // Types as the user would (insert() edits like typing, also for Chinese text).
    static void type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        if (text.isEmpty())
            edit->del();
        else
            edit->insert(text);
        processEventsFor(std::chrono::milliseconds(0));
    }
    QList<RecordedRequest> requestsTo(const QString& path) const {
        QList<RecordedRequest> out;
        for (const RecordedRequest& r : server.requests()) {
            if (r.path == path)
                out << r;
        }
        return out;
    }

    QString visibleFields = QStringLiteral(R"(["machineRequired","batchQuantity","toolingCount"])");
    QWidget home;
    bool confirmDelete = true;
    QStringList confirmations;
    QMutex toastMutex;
    QStringList toasts;
    bool answer = true;
    std::vector<std::shared_ptr<NodeVo>> savedNodes;
    std::unique_ptr<ProductViewState> view;
    std::shared_ptr<ItemVo> product;
    QString folder;
};

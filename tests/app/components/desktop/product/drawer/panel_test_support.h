#pragma once

#include "components/desktop/product/state/product_view_state.h"
#include "model/biz/item_vo.h"
#include "utils/errors.h"
#include "utils/json_reader.h"

#include "core_state_fixture.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroSignal>
#include <QDir>
#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <QSet>
#include <QWidget>
#include <memory>

namespace panel_test {

inline void saveShot(QWidget& widget, const QString& name) {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(widget.grab().save(folder + u'/' + name));
}

// A reply the test hands over when it wants: the port awaits its future.
template <class T>
struct Gate {
    std::shared_ptr<QPromise<T>> promise = std::make_shared<QPromise<T>>();
    Gate() { promise->start(); }
    QFuture<T> future() const { return promise->future(); }
    void open(T value) {
        promise->addResult(std::move(value));
        promise->finish();
    }
};

// A gate dropped unanswered (its test ended early) fails the waiting port instead of reading
// a result that never came.
template <class T>
QCoro::Task<T> awaitGate(QFuture<T> future) {
    if (!future.isFinished()) {
        QFutureWatcher<T> watcher;
        watcher.setFuture(future);
        co_await qCoro(&watcher, &QFutureWatcherBase::finished);
    }
    if (future.isCanceled() || future.resultCount() == 0)
        throw StateError(QStringLiteral("The test dropped the gate unanswered"));
    co_return future.result();
}

// A product view state whose product loads from `graph` (production mode by default). The
// graph-reading right "basic_node_r" is always held: without it the view loads nothing.
class ViewFixture {
public:
    explicit ViewFixture(QString graph, QSet<QString> rights = {})
        : _graph(std::move(graph)), rights(std::move(rights)) {
        this->rights.insert(QStringLiteral("basic_node_r"));
        ProductViewPorts ports;
        ports.load = [this](QString) -> QCoro::Task<std::optional<JsonObject>> {
            co_return JsonReader::parse(_graph).toObject();
        };
        ports.loadList = [](QString) -> QCoro::Task<std::optional<JsonArray>> { co_return JsonArray(); };
        ports.hasResource = [this](const QString& r) { return this->rights.contains(r); };
        ports.findItem = [](const QString&) { return std::shared_ptr<ItemVo>(); };
        ports.infoToast = [](const QString&) {};
        ports.errorToast = [](const QString&) {};
        state = std::make_unique<ProductViewState>(ProductViewStateOptions{}, ports);
    }

    std::shared_ptr<ItemVo> item() {
        return std::make_shared<ItemVo>(ItemVo::fromJson(JsonReader::parse(_graph)));
    }

    QString _graph;
    QSet<QString> rights;
    std::unique_ptr<ProductViewState> state;
};

// The panels show names through the app's dictionaries (customers, users, units), so their
// widget tests run with the app-wide state holder mounted against the fixture server.
class ProviderTest : public CoreStateTest {
protected:
    void SetUp() override {
        CoreStateTest::SetUp();
        routeUser(signedInUser());
        start();
    }
};

}  // namespace panel_test

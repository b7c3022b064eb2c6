#pragma once

#include "components/desktop/product/state/product_view_state.h"
#include "model/biz/item_vo.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFuture>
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

template <class T>
QCoro::Task<T> awaitGate(QFuture<T> future) {
    co_return co_await future;
}

// A product view state whose product loads from `graph` (production mode by default).
class ViewFixture {
public:
    explicit ViewFixture(QString graph, QSet<QString> rights = {})
        : _graph(std::move(graph)), rights(std::move(rights)) {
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

}  // namespace panel_test

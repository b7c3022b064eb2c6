#pragma once

#include "login_test_fixture.h"

#include "components/desktop/data_table/basic_data_table.h"
#include "dao/dao_utils.h"
#include "model/basic/local/managed_area_vo.h"
#include "model/sys/role_vo.h"
#include "state/local_bloc.h"
#include "utils/app_global_keys.h"

#include "fake_clock.h"

#include "utils/json_writer.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

// A signed-in user of tenant 101 with the given rights, the role and managed-area
// dictionaries, and a confirmation dialog that accepts (counting what it was asked).
class ConfigPagesTest : public LoginTest {
protected:
    void TearDown() override {
        widgets.clear();
        homeKey().unbind(&home);
        LoginTest::TearDown();
    }

    void startWith(const QStringList& rights, qint64 tenantId = 101) {
        JsonArray codes;
        for (const QString& r : rights)
            codes.append(JsonValue(r));
        JsonObject u = user();
        u.insert(QStringLiteral("resources"), JsonValue(std::move(codes)));
        server.route(QStringLiteral("application/g/update_tenant_list.ajax"),
                     [u](const RecordedRequest&) { return FakeReply::json(JsonValue(u)); });
        start();
        provider->localTenantBLoC().update(tenantId);
        homeKey().bind(&home);
        DaoUtils::setConfirmPostDialog(
            [this](QObject*, ConfirmPostRequest request) -> QCoro::Task<std::optional<CommonMessage>> {
                confirmations << request.content;
                if (!confirmAnswer)
                    co_return std::nullopt;
                auto action = request.action;
                auto task = action();
                co_return co_await std::move(task);
            });
    }
    void addRole(const QString& id, const std::optional<QString>& nameCn) {
        JsonObject r{{QStringLiteral("id"), id},
                     {QStringLiteral("sts"), QStringLiteral("Y")},
                     {QStringLiteral("name"), id}};
        if (nameCn)
            r.insert(QStringLiteral("nameCn"), *nameCn);
        provider->local(QStringLiteral("role"))
            ->add(std::make_shared<RoleVo>(RoleVo::fromJson(JsonValue(r))));
    }
    void addArea(const QString& id, const QString& name, const QString& type) {
        JsonObject a{{QStringLiteral("id"), id},
                     {QStringLiteral("sts"), QStringLiteral("Y")},
                     {QStringLiteral("name"), name},
                     {QStringLiteral("type"), type}};
        provider->local(QStringLiteral("managedArea"))
            ->add(std::make_shared<ManagedAreaVo>(ManagedAreaVo::fromJson(JsonValue(a))));
    }
    template <class W>
    W& show(std::unique_ptr<W> widget, QSize size = QSize(1280, 720)) {
        W& w = *widget;
        w.resize(size);
        w.show();
        widgets.push_back(std::move(widget));
        processEventsFor(std::chrono::milliseconds(0));
        return w;
    }
    void shoot(QWidget* widget, const QString& name) {
        processEventsFor(std::chrono::milliseconds(30));
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
    static QString cellText(BasicDataTable* table, int row, int column) {
        return table->view()->model()->index(row, column).data().toString();
    }
    static QWidget* cellWidget(BasicDataTable* table, int row, int column) {
        return table->view()->indexWidget(table->view()->model()->index(row, column));
    }
    // The texts of a painted cell's runs, line after line.
    static QStringList paintedTexts(BasicDataTable* table, int row, int column) {
        QStringList out;
        if (const std::optional<DataCell> cell = table->paintedCell(row, column))
            for (const DataCellLine& line : cell->lines)
                for (const DataCellRun& run : line)
                    out << run.text;
        return out;
    }
    // The labels of a painted cell's links (the menu's entries apart).
    static QStringList paintedLinks(BasicDataTable* table, int row, int column) {
        QStringList out;
        if (const std::optional<DataCell> cell = table->paintedCell(row, column))
            for (const RowButtonItem& item : splitRowButtons(cell->maxActions, cell->actions).links)
                out << item.label;
        return out;
    }
    // A left click through the view at a point of a cell (its centre by default).
    static void clickCell(BasicDataTable* table, int row, int column, std::optional<QPoint> at = std::nullopt) {
        const QRect rect = table->view()->visualRect(table->view()->model()->index(row, column));
        QTest::mouseClick(table->view()->viewport(), Qt::LeftButton, {}, at.value_or(rect.center()));
    }
    static QPushButton* buttonNamed(QWidget* root, const QString& text) {
        for (QPushButton* b : root->findChildren<QPushButton*>()) {
            if (b->text() == text && b->isVisibleTo(root))
                return b;
        }
        return nullptr;
    }

    FakeClock clock;
    QWidget home;
    bool confirmAnswer = true;
    QStringList confirmations;
    std::vector<std::unique_ptr<QWidget>> widgets;
};

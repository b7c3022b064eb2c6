#pragma once

#include "components/desktop/common/select_box.h"
#include "model/basic/local/team_vo.h"
#include "model/basic/local/unit_vo.h"
#include "state/local_bloc.h"
#include "state/local_unit_bloc.h"

#include "app/components/desktop/common/control_test_support.h"
#include "core_state_fixture.h"
#include "fake_clock.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

// A master-data record of any kind for the pickers' tests.
inline BasicLocalVoPtr pickerRecord(const QString& id, const QString& name, const QString& sts = "Y") {
    auto r = std::make_shared<TeamVo>();
    r->id = id;
    r->name = name;
    r->sts = sts;
    return r;
}

inline std::shared_ptr<UnitVo> pickerUnit(const QString& id, const QString& name, const QString& type = "B",
                                          std::optional<QString> referUnitId = std::nullopt,
                                          std::optional<QString> quantity = std::nullopt) {
    auto u = std::make_shared<UnitVo>();
    u->id = id;
    u->name = name;
    u->sts = QStringLiteral("Y");
    u->unitType = type;
    u->referUnitId = std::move(referUnitId);
    if (quantity)
        u->quantity = Decimal::parse(*quantity);
    return u;
}

// A shown, active window for pickers, and the field operations the tests share. The
// app-wide state holder runs against the fixture server with a signed-in user who holds
// `rights`.
class PickerWindowTest : public CoreStateTest {
protected:
    QStringList rights{QStringLiteral("basic_unit_r"), QStringLiteral("basic_unit_w")};

    void SetUp() override {
        CoreStateTest::SetUp();
        routeUser(signedInUser(rights));
        start();
        window = std::make_unique<QWidget>();
        window->resize(640, 520);
        auto* layout = new QVBoxLayout(window.get());
        other = new QLineEdit(window.get());
        other->setObjectName(QStringLiteral("other"));
        layout->addWidget(other);
    }
    void TearDown() override {
        window.reset();
        // Loads the pickers started finish before the client goes.
        processEventsFor(std::chrono::milliseconds(150));
        CoreStateTest::TearDown();
    }
    // Serves the server dictionary of the type: value -> (text, colour class).
    void routeDictionary(const QString& type, const QList<std::tuple<QString, QString, QString>>& entries) {
        JsonObject data;
        for (const auto& [value, text, webClass] : entries)
            data.insert(value, JsonValue(JsonObject{{QStringLiteral("value"), value},
                                                    {QStringLiteral("text"), text},
                                                    {QStringLiteral("webClass"), webClass}}));
        server.route(
            QStringLiteral("application/g/load_dictionary.ajax"), [type, data](const RecordedRequest& r) {
                if (r.queryValue(QStringLiteral("dickey")) != type)
                    return FakeReply::json(JsonValue(JsonObject{{QStringLiteral("success"), false}}), 500);
                return FakeReply::json(JsonValue(data));
            });
    }
    // The units 个 (base), 盒 = 10 个, 箱 = 12 盒, kg and 吨 = 1000 kg (both weight).
    void addUnits() {
        LocalUnitBloc& units = provider->unitBloc();
        units.add(pickerUnit("ge", "个"));
        units.add(pickerUnit("he", "盒", "B", QStringLiteral("ge"), QStringLiteral("10")));
        units.add(pickerUnit("xiang", "箱", "B", QStringLiteral("he"), QStringLiteral("12")));
        units.add(pickerUnit("kg", "kg", "W"));
        units.add(pickerUnit("t", "吨", "W", QStringLiteral("kg"), QStringLiteral("1000")));
        processEventsFor(std::chrono::milliseconds(0));
    }

    void place(QWidget* w) {
        window->layout()->addWidget(w);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void open(SelectBox* box) {
        box->lineEdit()->setFocus(Qt::MouseFocusReason);
        clock.advance(std::chrono::milliseconds(20));
        ASSERT_TRUE(box->listOpen()) << "focus " << box->lineEdit()->hasFocus() << " active "
                                     << window->isActiveWindow() << " enabled " << box->isEnabled();
    }
    void closeList() {
        other->setFocus(Qt::MouseFocusReason);
        processEventsFor(std::chrono::milliseconds(0));
    }
    static QStringList shownLabels(SelectBox* box) {
        QStringList out;
        for (const SelectBoxItem& item : box->localItems())
            out.append(item.label);
        return out;
    }

    FakeClock clock;
    std::unique_ptr<QWidget> window;
    QLineEdit* other = nullptr;
};

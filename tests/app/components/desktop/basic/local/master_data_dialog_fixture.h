#pragma once

#include "app/pages/desktop/config/config_test_fixture.h"

#include "components/desktop/basic/local/master_data_dialog.h"
#include "components/desktop/basic/select_local.h"
#include "components/desktop/common/simple_inputs.h"

#include <QLineEdit>
#include <QSignalSpy>

// A signed-in user with every master-data right; a dialog shown outside the workspace whose
// completion the test reads from `completed`.
class MasterDataDialogTest : public ConfigPagesTest {
protected:
    void SetUp() override {
        ConfigPagesTest::SetUp();
        startWith({QStringLiteral("sys_user_r"), QStringLiteral("sys_user_w")});
    }
    template <class D>
    D& open(std::unique_ptr<D> dialog, QSize size = QSize(520, 480)) {
        D& d = show(std::move(dialog), size);
        spy = std::make_unique<QSignalSpy>(&d, &MasterDataDialog::completed);
        return d;
    }
    // Presses "保存" and waits until the save has ended.
    void save(MasterDataDialog& dialog) {
        QPointer<MasterDataDialog> guard(&dialog);
        awaitTask([](QPointer<MasterDataDialog> d) -> QCoro::Task<> {
            if (d)
                co_await d->save();
        }(guard));
        processEventsFor(std::chrono::milliseconds(0));
    }
    static void typeInto(QWidget& root, const QString& objectName, const QString& text) {
        auto* input = root.findChild<TextInput*>(objectName);
        ASSERT_NE(input, nullptr) << objectName.toStdString();
        input->lineEdit()->setFocus();
        input->lineEdit()->selectAll();
        // Typed as one edit: the key simulation knows no Chinese keys.
        input->lineEdit()->insert(text);
    }
    static QString shownText(QWidget* root, const QString& objectName) {
        auto* input = root->findChild<TextInput*>(objectName);
        return input ? input->lineEdit()->text() : QStringLiteral("<none>");
    }
    static QStringList errors(QWidget* root) {
        QStringList out;
        for (TextInput* input : root->findChildren<TextInput*>()) {
            if (!input->errorText().isEmpty())
                out << input->errorText();
        }
        return out;
    }
    BasicLocalVoPtr result() const {
        return spy && !spy->isEmpty() ? spy->last().at(0).value<BasicLocalVoPtr>() : BasicLocalVoPtr();
    }
    // The insert and update paths answer with the posted record, stored under an id.
    void routeStore(const QString& typePath, const QString& storedId = QStringLiteral("new-1")) {
        for (const char* action : {"/w/insert.do", "/w/update.do"}) {
            server.route(QStringLiteral("basic/") + typePath + QLatin1String(action),
                         [storedId](const RecordedRequest& request) {
                             JsonObject stored = request.json().toObject();
                             if (!stored.value(u"id").isString())
                                 stored.insert(QStringLiteral("id"), JsonValue(storedId));
                             stored.insert(QStringLiteral("tenantId"), JsonValue(qint64(101)));
                             return FakeReply::success(JsonValue(stored), QStringLiteral("保存成功"));
                         });
        }
    }

    std::unique_ptr<QSignalSpy> spy;
};

#pragma once

#include "test_wait.h"
#include "utils/info_utils.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>
#include <memory>

// A phone-sized window for the mobile inputs, the notices they raise, and screenshots.
class MobileFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        InfoUtils::setNoticePresenter([this](const QString& text, AdaptiveSeverity, InfoAlignment alignment) {
            notices.append({text, alignment});
            return true;
        });
        window = std::make_unique<QWidget>();
        window->resize(390, 720);
    }
    void TearDown() override {
        window.reset();
        InfoUtils::setNoticePresenter({});
    }
    void showWindow() {
        window->show();
        processEventsFor(std::chrono::milliseconds(0));
    }
    // Writes the window as shown to screenshots/<name>.png beside the test program.
    void screenshot(const QString& name, QWidget* widget = nullptr) {
        processEventsFor(std::chrono::milliseconds(0));
        const QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
        QDir().mkpath(folder.path());
        EXPECT_TRUE(
            (widget ? widget : window.get())->grab().save(folder.filePath(name + QStringLiteral(".png"))));
    }

    std::unique_ptr<QWidget> window;
    QList<QPair<QString, InfoAlignment>> notices;
};

#pragma once

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QWidget>

// A picture of the widget for review, in the build folder's screenshots.
inline void saveCustomerReceivableScreenshot(QWidget* widget, const QString& name) {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(widget->grab().save(folder + QLatin1Char('/') + name));
}

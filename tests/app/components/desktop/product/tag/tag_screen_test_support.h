#pragma once

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

// Writes the widget as shown into the test program's folder, screenshots/<name>.png.
inline void saveTagScreenshot(QWidget& widget, const char* name) {
    widget.show();
    QCoreApplication::processEvents();
    const QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
    QDir().mkpath(folder.path());
    const QString path = folder.filePath(QString::fromUtf8(name) + QStringLiteral(".png"));
    const QImage image = widget.grab().toImage();
    ASSERT_FALSE(image.isNull()) << name;
    EXPECT_TRUE(image.save(path)) << path.toStdString();
}

#include "pages/desktop/share/share_page.h"

#include "utils/info_utils.h"

#include "test_wait.h"

#include <gtest/gtest.h>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

TEST(SharePageTest, ShowsAndCopiesTheSameAddressEachTime) {
    QStringList notices;
    InfoUtils::setNoticePresenter([&](const QString& text, AdaptiveSeverity, InfoAlignment) {
        notices << text;
        return true;
    });
    SharePage page;
    page.resize(600, 760);
    page.show();
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_TRUE(SharePage::downloadUrl().endsWith(QStringLiteral("/downloads.html")));
    EXPECT_EQ(page.addressLabel()->text(), SharePage::downloadUrl());
    EXPECT_EQ(page.qrCode()->size(), QSize(220, 220));
    // The code is drawn: dark modules on white.
    const QImage qr = page.qrCode()->grab().toImage();
    EXPECT_EQ(qr.pixelColor(2, 2), QColor(Qt::white));
    int dark = 0;
    for (int y = 0; y < qr.height(); ++y) {
        for (int x = 0; x < qr.width(); ++x)
            dark += qr.pixelColor(x, y) == QColor(Qt::black) ? 1 : 0;
    }
    EXPECT_GT(dark, qr.width() * qr.height() / 5);

    QGuiApplication::clipboard()->setText(QStringLiteral("other"));
    for (int i = 0; i < 2; ++i)
        QTest::mouseClick(page.shareButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), page.addressLabel()->text());
    EXPECT_EQ(notices, (QStringList{"分享链接已复制到剪贴板", "分享链接已复制到剪贴板"}));
    QStringList steps;
    for (int n = 1; n <= 3; ++n) {
        QWidget* step = page.findChild<QWidget*>(QStringLiteral("shareStep-%1").arg(n));
        ASSERT_NE(step, nullptr);
        steps << step->findChildren<QLabel*>().at(1)->text();
    }
    EXPECT_EQ(steps, (QStringList{"扫描二维码", "下载应用", "安装应用"}));

    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(page.grab().save(folder + QStringLiteral("/share_page.png")));
    InfoUtils::setNoticePresenter({});
}

}  // namespace

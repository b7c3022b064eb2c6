#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class RoutePageRegistry;

// How to get the mobile app: a QR code of the download page, the page's address with a
// button that copies it, and the three steps of installing. No state, no request.
class SharePage : public QWidget {
    Q_OBJECT
public:
    explicit SharePage(QWidget* parent = nullptr);

    // The download page: the maker's web address + "downloads.html"; the environment
    // variable TARNO_SHARE_DOWNLOAD_URL overrides it.
    static QString downloadUrl();

    QLabel* addressLabel() const { return _address; }
    QPushButton* shareButton() const { return _share; }
    QWidget* qrCode() const { return _qr; }

    static void registerRoute(RoutePageRegistry& screens);

private:
    QLabel* _address;
    QPushButton* _share;
    QWidget* _qr;
};

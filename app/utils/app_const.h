#pragma once

#include <QColor>
#include <QMap>
#include <QString>

// Badge colours of a status value: fill and text.
struct StatusColor {
    QColor background;
    QColor foreground;
};

// The app's built-in settings. One instance per app scope, never changed once made:
// start-up creates it first thing (initialize); everything later reads it through
// instance(). Both throw StateError without an installed app scope. Each setting has a
// built-in default and may be overridden by the environment variable "TARNO_" plus the
// setting's name in upper snake case (baseUrl -> TARNO_BASE_URL).
class AppConst {
public:
    AppConst(QString projectName, QString baseUrl, QString company, QString homeShortUrl, QString ossDomain);

    // The built-in defaults with the environment's overrides applied.
    static AppConst fromEnvironment();
    static AppConst defaults();

    // Creates the scope's instance from `values` unless one exists; returns the instance.
    static const AppConst& initialize(const AppConst& values);
    // The scope's instance; created from the environment on first use when start-up
    // has not created it.
    static const AppConst& instance();

    const QString& projectName() const { return _projectName; }
    // The server API base URL; its path ends in "kyv-qum-webapi/".
    const QString& baseUrl() const { return _baseUrl; }
    const QString& company() const { return _company; }
    // The web host, without scheme.
    const QString& homeShortUrl() const { return _homeShortUrl; }
    // The picture host, ending in "/"; a stored picture's relative path is appended to it.
    const QString& ossDomain() const { return _ossDomain; }

    // Text colours and badge colours of dictionary values by their webClass.
    static const QMap<QString, QColor>& dicColors();
    static const QMap<QString, StatusColor>& dicStsColors();

    // The environment variable that overrides a setting: "TARNO_" + UPPER_SNAKE name.
    static QString environmentName(QStringView settingName);

private:
    QString _projectName;
    QString _baseUrl;
    QString _company;
    QString _homeShortUrl;
    QString _ossDomain;
};

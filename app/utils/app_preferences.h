#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

class QSettings;

// The key-value preferences store: an INI file in the app's config folder. Reads give
// none for an absent key or a value of another type; writes are on disk when they return.
class AppPreferences {
public:
    // Opens the store; throws StateError when the file cannot be read or is malformed.
    static std::unique_ptr<AppPreferences> open(const QString& filePath);
    // The store's file: "preferences.ini" in the app's config folder.
    static QString defaultFilePath();
    ~AppPreferences();

    const QString& filePath() const { return _filePath; }

    bool containsKey(const QString& key) const;
    QVariant get(const QString& key) const;  // invalid when absent
    std::optional<QString> getString(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;

    // Each returns whether the value reached the file.
    bool setString(const QString& key, const QString& value);
    bool setBool(const QString& key, bool value);
    bool setInt(const QString& key, qint64 value);
    bool setDouble(const QString& key, double value);
    bool setStringList(const QString& key, const QStringList& value);
    bool remove(const QString& key);

private:
    AppPreferences(QString filePath, std::unique_ptr<QSettings> settings);
    bool write(const QString& key, const QVariant& value);

    QString _filePath;
    std::unique_ptr<QSettings> _settings;
};

// What the app's initialisation sets up and the whole app reads: the preferences store
// and the app's data folder (documents folder + "/Tarno"). Both belong to the installed
// app scope.
class AppSp {
public:
    // Throws StateError before the app's initialisation has opened the store.
    static AppPreferences& presf();
    static bool hasPresf();
    static const QString& docmentDir();

    static void setPresf(std::shared_ptr<AppPreferences> preferences);
    static void setDocmentDir(const QString& folder);
};

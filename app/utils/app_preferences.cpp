#include "utils/app_preferences.h"

#include "utils/app_scope.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

// Preference keys are flat: '/' and '\' would make INI groups.
QString appPreferencesKey(const QString& key) {
    QString k = key;
    k.replace(QLatin1Char('/'), QLatin1Char('_'));
    k.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return k;
}

// What the initialisation set up, in the installed app scope.
struct AppSpState {
    std::shared_ptr<AppPreferences> presf;
    QString docmentDir;
};

const AppSpState* appSpState() {
    AppScope* scope = AppScope::current();
    return scope ? scope->find<AppSpState>() : nullptr;
}

}  // namespace

std::unique_ptr<AppPreferences> AppPreferences::open(const QString& filePath) {
    const QFileInfo info(filePath);
    if (info.exists() && !info.isFile())
        throw StateError(QStringLiteral("preferences file is not a file: ") + filePath);
    if (info.exists() && !info.isReadable())
        throw StateError(QStringLiteral("preferences file is not readable: ") + filePath);
    QDir().mkpath(info.absolutePath());
    auto settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
    settings->allKeys();  // loads the file
    switch (settings->status()) {
        case QSettings::NoError:
            break;
        case QSettings::AccessError:
            throw StateError(QStringLiteral("preferences file cannot be accessed: ") + filePath);
        case QSettings::FormatError:
            throw StateError(QStringLiteral("preferences file is malformed: ") + filePath);
    }
    return std::unique_ptr<AppPreferences>(new AppPreferences(filePath, std::move(settings)));
}

QString AppPreferences::defaultFilePath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("preferences.ini"));
}

AppPreferences::AppPreferences(QString filePath, std::unique_ptr<QSettings> settings)
    : _filePath(std::move(filePath)), _settings(std::move(settings)) {}

AppPreferences::~AppPreferences() = default;

bool AppPreferences::containsKey(const QString& key) const {
    return _settings->contains(appPreferencesKey(key));
}

QVariant AppPreferences::get(const QString& key) const {
    return _settings->value(appPreferencesKey(key));
}

std::optional<QString> AppPreferences::getString(const QString& key) const {
    const QVariant v = get(key);
    if (!v.isValid() || v.typeId() == QMetaType::QStringList)
        return std::nullopt;
    if (v.typeId() != QMetaType::QString && !v.canConvert<QString>())
        return std::nullopt;
    return v.toString();
}

std::optional<bool> AppPreferences::getBool(const QString& key) const {
    const QVariant v = get(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString text = v.toString();
    if (text == u"true")
        return true;
    if (text == u"false")
        return false;
    return std::nullopt;
}

std::optional<qint64> AppPreferences::getInt(const QString& key) const {
    const QVariant v = get(key);
    if (!v.isValid())
        return std::nullopt;
    bool ok = false;
    const qint64 n = v.toString().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

std::optional<double> AppPreferences::getDouble(const QString& key) const {
    const QVariant v = get(key);
    if (!v.isValid())
        return std::nullopt;
    bool ok = false;
    const double n = v.toString().toDouble(&ok);
    return ok ? std::optional<double>(n) : std::nullopt;
}

std::optional<QStringList> AppPreferences::getStringList(const QString& key) const {
    // Lists are kept as JSON arrays of texts: INI would lose an empty list and read a
    // one-element list back as a text.
    const QVariant v = get(key);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    try {
        const JsonValue json = JsonReader::parse(v.toString());
        const JsonArray* array = json.asArray();
        if (!array)
            return std::nullopt;
        QStringList out;
        for (const JsonValue& item : *array) {
            if (!item.isString())
                return std::nullopt;
            out.append(item.toString());
        }
        return out;
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

bool AppPreferences::setString(const QString& key, const QString& value) {
    return write(key, value);
}
bool AppPreferences::setBool(const QString& key, bool value) {
    return write(key, value);
}
bool AppPreferences::setInt(const QString& key, qint64 value) {
    return write(key, value);
}
bool AppPreferences::setDouble(const QString& key, double value) {
    return write(key, value);
}
bool AppPreferences::setStringList(const QString& key, const QStringList& value) {
    JsonArray array;
    for (const QString& item : value)
        array.append(item);
    return write(key, JsonWriter::write(JsonValue(std::move(array))));
}

bool AppPreferences::remove(const QString& key) {
    _settings->remove(appPreferencesKey(key));
    _settings->sync();
    return _settings->status() == QSettings::NoError;
}

bool AppPreferences::write(const QString& key, const QVariant& value) {
    _settings->setValue(appPreferencesKey(key), value);
    _settings->sync();
    return _settings->status() == QSettings::NoError;
}

AppPreferences& AppSp::presf() {
    const AppSpState* state = appSpState();
    if (!state || !state->presf)
        throw StateError(QStringLiteral("AppSp.presf is not initialised"));
    return *state->presf;
}

bool AppSp::hasPresf() {
    const AppSpState* state = appSpState();
    return state && state->presf;
}

const QString& AppSp::docmentDir() {
    static const QString none;
    const AppSpState* state = appSpState();
    return state ? state->docmentDir : none;
}

void AppSp::setPresf(std::shared_ptr<AppPreferences> preferences) {
    AppScope::require().service<AppSpState>().presf = std::move(preferences);
}

void AppSp::setDocmentDir(const QString& folder) {
    AppScope::require().service<AppSpState>().docmentDir = folder;
}

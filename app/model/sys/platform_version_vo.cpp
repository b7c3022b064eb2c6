#include "model/sys/platform_version_vo.h"

#include "utils/errors.h"
#include "utils/json_fields.h"

namespace {

template <class T>
T platformVersionRequired(const std::optional<T>& value, const char* key) {
    if (!value)
        throw FormatException(QStringLiteral("PlatformVersionVo.%1 is required").arg(QLatin1String(key)));
    return *value;
}

}  // namespace

PlatformVersionVo PlatformVersionVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"PlatformVersionVo");
    PlatformVersionVo vo;
    vo.platform = platformVersionRequired(r.string(u"platform"), "platform");
    vo.id = platformVersionRequired(r.integer(u"id"), "id");
    vo.version = platformVersionRequired(r.string(u"version"), "version");
    vo.publishDate = platformVersionRequired(r.string(u"publishDate"), "publishDate");
    vo.detail = r.string(u"detail");
    vo.sts = r.boolean(u"sts").value_or(false);
    vo.prompt = r.boolean(u"prompt").value_or(false);
    vo.webUrl = r.string(u"webUrl");
    vo.downloadUrl = r.string(u"downloadUrl");
    return vo;
}

JsonValue PlatformVersionVo::toJson() const {
    JsonRecordWriter w;
    w.put(QStringLiteral("platform"), std::optional<QString>(platform));
    w.put(QStringLiteral("id"), std::optional<qint64>(id));
    w.put(QStringLiteral("version"), std::optional<QString>(version));
    w.put(QStringLiteral("publishDate"), std::optional<QString>(publishDate));
    w.put(QStringLiteral("detail"), detail);
    w.put(QStringLiteral("sts"), std::optional<bool>(sts));
    w.put(QStringLiteral("prompt"), std::optional<bool>(prompt));
    w.put(QStringLiteral("webUrl"), webUrl);
    w.put(QStringLiteral("downloadUrl"), downloadUrl);
    return w.toValue();
}

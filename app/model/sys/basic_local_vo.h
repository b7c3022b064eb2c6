#pragma once

#include "utils/json_value.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class BasicLocalVo;
using BasicLocalVoPtr = std::shared_ptr<BasicLocalVo>;

// The base of every local master-data record. Records are mutable and have no
// equality of their own; dictionaries and screens share them through BasicLocalVoPtr.
class BasicLocalVo {
public:
    virtual ~BasicLocalVo() = default;

    std::optional<QString> id;
    std::optional<qint64> tenantId;
    std::optional<QString> name;
    // "Y" marks an active record.
    std::optional<QString> sts;

    // Display name; by default the name, or the empty text.
    virtual QString vname() const;
    virtual JsonValue toJson() const = 0;

    bool isActive() const { return sts && *sts == u"Y"; }

    using Reader = std::function<BasicLocalVoPtr(const JsonValue&)>;

    // Reads a record of the kind that the namespace names. Throws UnsupportedError
    // "Unsupported namespace: <ns>" for a namespace without reader, and FormatException
    // when a value has the wrong JSON type.
    static BasicLocalVoPtr fromJsonByNamespace(const QString& ns, const JsonValue& json);
    // The namespaces that fromJsonByNamespace reads, in table order. The table is fixed.
    static QStringList readerNamespaces();

protected:
    BasicLocalVo() = default;
    BasicLocalVo(const BasicLocalVo&) = default;
    BasicLocalVo(BasicLocalVo&&) = default;
    BasicLocalVo& operator=(const BasicLocalVo&) = default;
    BasicLocalVo& operator=(BasicLocalVo&&) = default;
};

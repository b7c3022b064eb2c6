#pragma once

#include "components/common/search_data/search_data_holder.h"
#include "components/common/search_data/search_vo.h"

#include <QSet>
#include <QString>
#include <any>
#include <functional>
#include <memory>
#include <optional>

class AppClock;
class ConditionProp;
class DictionaryBLoC;
class LocalBLoC;
class QWidget;

// What the input controls of the builders read: the server dictionaries, the local
// master-data lists by key, and the clock of the date pickers.
struct ConditionInputContext {
    DictionaryBLoC* dictionaries = nullptr;
    std::function<LocalBLoC*(const QString& key)> locals;
    AppClock* clock = nullptr;
};

using SearchVoChanged = std::function<void(const SearchVoPtr&)>;

// One way of filtering a field: its label, its wire key, the search record it makes of an
// input value, and the control that edits the value.
class ConditionBuilder {
public:
    virtual ~ConditionBuilder() = default;
    virtual QString label() const = 0;
    virtual QString toSearchKey(const QString& field) const = 0;
    // Nothing when the value makes no condition. The value is what the control reports
    // (text, Decimal, date texts, DictionaryVo or a list of them, local records, bool,
    // field options) or the raw value of an earlier record.
    virtual SearchVoPtr toSearchVo(const ConditionProp& prop, const std::any& value) const = 0;
    // The control, showing `current` and reporting toSearchVo of every change.
    virtual QWidget* build(SearchVoChanged onChanged, const ConditionProp& prop, const SearchVoPtr& current,
                           const ConditionInputContext& context, QWidget* parent) const = 0;
};
using ConditionBuilderPtr = std::shared_ptr<const ConditionBuilder>;

class TextLikeConditionBuilder : public ConditionBuilder {
public:
    QString label() const override { return QStringLiteral("包含"); }
    QString toSearchKey(const QString& field) const override {
        return QStringLiteral("like#") + field + QStringLiteral("#3");
    }
    SearchVoPtr toSearchVo(const ConditionProp& prop, const std::any& value) const override;
    QWidget* build(SearchVoChanged onChanged, const ConditionProp& prop, const SearchVoPtr& current,
                   const ConditionInputContext& context, QWidget* parent) const override;
};

class TextSimpleConditionBuilder : public TextLikeConditionBuilder {
public:
    QString label() const override { return QStringLiteral("等于"); }
    QString toSearchKey(const QString& field) const override { return QStringLiteral("simple#") + field; }
};

// The five number comparisons: ">" "#GT", ">=" "#GTE", "<" "#LT", "<=" "#LTE", "=" "#EQ".
class DecimalConditionBuilder : public ConditionBuilder {
public:
    QString label() const override { return _label; }
    QString toSearchKey(const QString& field) const override {
        return QStringLiteral("simple#") + field + _suffix;
    }
    SearchVoPtr toSearchVo(const ConditionProp& prop, const std::any& value) const override;
    QWidget* build(SearchVoChanged onChanged, const ConditionProp& prop, const SearchVoPtr& current,
                   const ConditionInputContext& context, QWidget* parent) const override;

protected:
    DecimalConditionBuilder(QString label, QString suffix)
        : _label(std::move(label)), _suffix(std::move(suffix)) {}

private:
    QString _label;
    QString _suffix;
};
class DecimalGtConditionBuilder : public DecimalConditionBuilder {
public:
    DecimalGtConditionBuilder() : DecimalConditionBuilder(QStringLiteral(">"), QStringLiteral("#GT")) {}
};
class DecimalGteConditionBuilder : public DecimalConditionBuilder {
public:
    DecimalGteConditionBuilder() : DecimalConditionBuilder(QStringLiteral(">="), QStringLiteral("#GTE")) {}
};
class DecimalLtConditionBuilder : public DecimalConditionBuilder {
public:
    DecimalLtConditionBuilder() : DecimalConditionBuilder(QStringLiteral("<"), QStringLiteral("#LT")) {}
};
class DecimalLteConditionBuilder : public DecimalConditionBuilder {
public:
    DecimalLteConditionBuilder() : DecimalConditionBuilder(QStringLiteral("<="), QStringLiteral("#LTE")) {}
};
class DecimalEqConditionBuilder : public DecimalConditionBuilder {
public:
    DecimalEqConditionBuilder() : DecimalConditionBuilder(QStringLiteral("="), QStringLiteral("#EQ")) {}
};

// One day: "等于" "date#f", and its Begin "#>=" and End "#<=" kin.
class DateConditionBuilder : public ConditionBuilder {
public:
    QString label() const override { return QStringLiteral("等于"); }
    QString toSearchKey(const QString& field) const override { return QStringLiteral("date#") + field; }
    SearchVoPtr toSearchVo(const ConditionProp& prop, const std::any& value) const override;
    QWidget* build(SearchVoChanged onChanged, const ConditionProp& prop, const SearchVoPtr& current,
                   const ConditionInputContext& context, QWidget* parent) const override;
};
class DateBeginConditionBuilder : public DateConditionBuilder {
public:
    QString label() const override { return QStringLiteral("开始"); }
    QString toSearchKey(const QString& field) const override {
        return QStringLiteral("date#") + field + QStringLiteral("#>=");
    }
};
class DateEndConditionBuilder : public DateConditionBuilder {
public:
    QString label() const override { return QStringLiteral("结束"); }
    QString toSearchKey(const QString& field) const override {
        return QStringLiteral("date#") + field + QStringLiteral("#<=");
    }
};
class DateBetweenConditionBuilder : public DateConditionBuilder {
public:
    QString label() const override { return QStringLiteral("区间"); }
    QString toSearchKey(const QString& field) const override {
        return QStringLiteral("dateBetween#") + field;
    }
    SearchVoPtr toSearchVo(const ConditionProp& prop, const std::any& value) const override;
    QWidget* build(SearchVoChanged onChanged, const ConditionProp& prop, const SearchVoPtr& current,
                   const ConditionInputContext& context, QWidget* parent) const override;
};

class DictionaryConditionBuilder : public ConditionBuilder {
public:
    explicit DictionaryConditionBuilder(std::optional<QSet<QString>> allowedValues = std::nullopt)
        : _allowed(std::move(allowedValues)) {}
    QString label() const override { return QStringLiteral("单选"); }
    QString toSearchKey(const QString& field) const override { return QStringLiteral("simple#") + field; }
    SearchVoPtr toSearchVo(const ConditionProp& prop, const std::any& value) const override;
    QWidget* build(SearchVoChanged onChanged, const ConditionProp& prop, const SearchVoPtr& current,
                   const ConditionInputContext& context, QWidget* parent) const override;
    const std::optional<QSet<QString>>& allowedValues() const { return _allowed; }

private:
    std::optional<QSet<QString>> _allowed;
};
// The bare field as key ("hasTask").
class DictionaryConditionFixedBuilder : public DictionaryConditionBuilder {
public:
    using DictionaryConditionBuilder::DictionaryConditionBuilder;
    QString toSearchKey(const QString& field) const override { return field; }
};
class DictionaryMutilConditionBuilder : public ConditionBuilder {
public:
    explicit DictionaryMutilConditionBuilder(std::optional<QSet<QString>> allowedValues = std::nullopt)
        : _allowed(std::move(allowedValues)) {}
    QString label() const override { return QStringLiteral("多选"); }
    QString toSearchKey(const QString& field) const override { return QStringLiteral("eqin#") + field; }
    SearchVoPtr toSearchVo(const ConditionProp& prop, const std::any& value) const override;
    QWidget* build(SearchVoChanged onChanged, const ConditionProp& prop, const SearchVoPtr& current,
                   const ConditionInputContext& context, QWidget* parent) const override;

private:
    std::optional<QSet<QString>> _allowed;
};

class LocalVoConditionBuilder : public ConditionBuilder {
public:
    QString label() const override { return QStringLiteral("单选"); }
    QString toSearchKey(const QString& field) const override { return QStringLiteral("simple#") + field; }
    SearchVoPtr toSearchVo(const ConditionProp& prop, const std::any& value) const override;
    QWidget* build(SearchVoChanged onChanged, const ConditionProp& prop, const SearchVoPtr& current,
                   const ConditionInputContext& context, QWidget* parent) const override;
};
class LocalVoMultiConditionBuilder : public ConditionBuilder {
public:
    QString label() const override { return QStringLiteral("多选"); }
    QString toSearchKey(const QString& field) const override { return QStringLiteral("in#") + field; }
    SearchVoPtr toSearchVo(const ConditionProp& prop, const std::any& value) const override;
    QWidget* build(SearchVoChanged onChanged, const ConditionProp& prop, const SearchVoPtr& current,
                   const ConditionInputContext& context, QWidget* parent) const override;
};

// Yes or no over the dictionary "common_yon". Throws ArgumentError "Expected bool or null"
// for any other value.
class BooleanConditionBuilder : public ConditionBuilder {
public:
    QString label() const override { return QStringLiteral("等于"); }
    QString toSearchKey(const QString& field) const override { return QStringLiteral("simple#") + field; }
    SearchVoPtr toSearchVo(const ConditionProp& prop, const std::any& value) const override;
    QWidget* build(SearchVoChanged onChanged, const ConditionProp& prop, const SearchVoPtr& current,
                   const ConditionInputContext& context, QWidget* parent) const override;
};

class FieldOptionConditionBuilder : public ConditionBuilder {
public:
    explicit FieldOptionConditionBuilder(QList<FieldOption> options) : _options(std::move(options)) {}
    QString label() const override { return QStringLiteral("多选"); }
    QString toSearchKey(const QString& field) const override { return field; }
    SearchVoPtr toSearchVo(const ConditionProp& prop, const std::any& value) const override;
    QWidget* build(SearchVoChanged onChanged, const ConditionProp& prop, const SearchVoPtr& current,
                   const ConditionInputContext& context, QWidget* parent) const override;
    const QList<FieldOption>& options() const { return _options; }

private:
    QList<FieldOption> _options;
};

// One filterable field of a list page: its label, its server field, its ways of filtering
// and the condition entered now. `searchKeys` holds every key its builders can make, so
// that switching builders never leaves a condition under the old key.
class ConditionProp : public SearchConditionSource {
public:
    ConditionProp(QList<ConditionBuilderPtr> builders, QString name, QString field,
                  ConditionBuilderPtr currentBuilder = {}, std::optional<QString> parame = std::nullopt,
                  SearchVoPtr searchVo = {});

    const QString& name() const { return _name; }
    const QString& field() const { return _field; }
    const std::optional<QString>& parame() const { return _parame; }
    const QList<ConditionBuilderPtr>& builders() const { return _builders; }
    const ConditionBuilderPtr& currentBuilder() const { return _currentBuilder; }
    void setCurrentBuilder(ConditionBuilderPtr builder) { _currentBuilder = std::move(builder); }
    const SearchVoPtr& searchVo() const { return _searchVo; }
    void setSearchVo(SearchVoPtr vo) { _searchVo = std::move(vo); }

    QStringList searchKeys() const override { return _searchKeys; }
    SearchVoPtr currentSearchVo() const override { return _searchVo; }

private:
    QList<ConditionBuilderPtr> _builders;
    QString _name;
    QString _field;
    std::optional<QString> _parame;
    ConditionBuilderPtr _currentBuilder;
    SearchVoPtr _searchVo;
    QStringList _searchKeys;
};
using ConditionPropPtr = std::shared_ptr<ConditionProp>;

// The kinds of condition property, each with its builders.
ConditionPropPtr makeTextConditionProp(QString name, QString field);
ConditionPropPtr makeDecimalConditionProp(QString name, QString field);
ConditionPropPtr makeDateConditionProp(QString name, QString field, bool defaultToBetween = false);
ConditionPropPtr makeDictionaryConditionProp(QString dictionaryType, QString name, QString field);
ConditionPropPtr makeDictionaryAllowedConditionProp(QString dictionaryType, QString name, QString field,
                                                    QSet<QString> allowedValues);
ConditionPropPtr makeDictionaryConditionFixedProp(QString dictionaryType, QString name, QString field);
ConditionPropPtr makeLocalVoConditionProp(QString localKey, QString name, QString field);
ConditionPropPtr makeBooleanConditionProp(QString name, QString field);
// "汇总字段" on "groupFields" with the eight summary fields.
ConditionPropPtr makeFieldOptionConditionProp();

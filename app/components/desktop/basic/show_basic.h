#pragma once

#include "model/sys/basic_local_vo.h"
#include "model/sys/dictionary_vo.h"
#include "utils/app_text_styles.h"
#include "utils/decimal.h"

#include <QLabel>
#include <QString>
#include <QWidget>
#include <optional>

class LocalBLoC;
class LocalUnitBloc;
class UnitVo;

// How a value display shows its text; each member takes what it needs.
struct ShowBasicOptions {
    std::optional<TextStyle> style;
    // Shown instead of the name when the dictionary lacks the id.
    QString emptyText;
    QString prefix;
    QString suffix;
    // 0: no limit.
    int maxLines = 1;
    bool elide = true;
    // A tooltip with the text shown.
    bool tooltip = false;
};

// A read-only view of one master-data record by id: the record's display name from the
// local dictionary of its namespace, rebuilt when that record changes; an id the
// dictionary lacks shows the fallback and is asked from history, once per build.
class ShowBasic : public QLabel {
    Q_OBJECT
public:
    ShowBasic(QString ns, std::optional<QString> id, ShowBasicOptions options = {},
              QWidget* parent = nullptr);

    void setId(std::optional<QString> id);
    const std::optional<QString>& id() const { return _id; }
    const QString& ns() const { return _ns; }
    // The record's display name without asking history; none when the dictionary lacks it.
    std::optional<QString> getText() const;
    // The plain text shown (rich text stripped).
    QString shownText() const;

protected:
    // The view of a record or of its absence.
    virtual void buildWidget(const BasicLocalVoPtr& record);
    LocalBLoC* dictionary() const { return _dictionary; }
    const ShowBasicOptions& options() const { return _options; }
    void applyStyle();
    void build();
    // Builds the view again without asking history (members whose view differs call it
    // once they are made: the base's build ran before they were).
    void refreshView();

private:
    QString _ns;
    std::optional<QString> _id;
    ShowBasicOptions _options;
    LocalBLoC* _dictionary = nullptr;
};

// The members over one namespace each; the name with the member's defaults.
#define TARNO_SHOW_BASIC_MEMBER(Name, Namespace)                                                           \
    class Name : public ShowBasic {                                                                        \
    public:                                                                                                \
        explicit Name(std::optional<QString> id, ShowBasicOptions options = {}, QWidget* parent = nullptr) \
            : ShowBasic(QStringLiteral(Namespace), std::move(id), std::move(options), parent) {}           \
    };
TARNO_SHOW_BASIC_MEMBER(ShowItemNoTootltip, "item")
TARNO_SHOW_BASIC_MEMBER(ShowItemSeries, "series")
TARNO_SHOW_BASIC_MEMBER(ShowMachineType, "machineType")
TARNO_SHOW_BASIC_MEMBER(ShowPartner, "partner")
TARNO_SHOW_BASIC_MEMBER(ShowCustomer, "customer")
TARNO_SHOW_BASIC_MEMBER(ShowSupplier, "supplier")
TARNO_SHOW_BASIC_MEMBER(ShowEmploye, "employe")
TARNO_SHOW_BASIC_MEMBER(ShowEmployeType, "employeType")
TARNO_SHOW_BASIC_MEMBER(ShowTeam, "team")
TARNO_SHOW_BASIC_MEMBER(ShowShelf, "shelf")
TARNO_SHOW_BASIC_MEMBER(ShowAttri, "attribute")
TARNO_SHOW_BASIC_MEMBER(ShowAttriVal, "attriVal")
TARNO_SHOW_BASIC_MEMBER(ShowFactoryArea, "factoryArea")
TARNO_SHOW_BASIC_MEMBER(ShowManagedArea, "managedArea")
TARNO_SHOW_BASIC_MEMBER(ShowMaterialSeries, "materialSeries")
TARNO_SHOW_BASIC_MEMBER(ShowMaterialType, "materialType")
#undef TARNO_SHOW_BASIC_MEMBER

// A machine's name with a tooltip of the same text.
class ShowMachine : public ShowBasic {
public:
    explicit ShowMachine(std::optional<QString> id, ShowBasicOptions options = {}, QWidget* parent = nullptr);
};

// A process template's name followed by the suffix, which a missing template goes without.
class ShowTemplate : public ShowBasic {
public:
    explicit ShowTemplate(std::optional<QString> id, ShowBasicOptions options = {},
                          QWidget* parent = nullptr);

protected:
    void buildWidget(const BasicLocalVoPtr& record) override;
};

// A user's name followed by the badge of records the agent created.
class ShowUser : public QWidget {
public:
    ShowUser(std::optional<QString> id, std::optional<bool> createByAi, ShowBasicOptions options = {},
             QWidget* parent = nullptr);
    ShowBasic* name() const { return _name; }

private:
    ShowBasic* _name;
};

// Any namespace the caller names.
class ShowLocalByNamespace : public ShowBasic {
public:
    ShowLocalByNamespace(QString ns, std::optional<QString> id, ShowBasicOptions options = {},
                         QWidget* parent = nullptr)
        : ShowBasic(std::move(ns), std::move(id), std::move(options), parent) {}
};

// A unit's name; a derived counted unit adds its conversion note in a smaller size.
class ShowUnit : public ShowBasic {
public:
    explicit ShowUnit(std::optional<QString> id, ShowBasicOptions options = {}, QWidget* parent = nullptr);

protected:
    void buildWidget(const BasicLocalVoPtr& record) override;
};

namespace show_basic {

// A counted unit ("B") that refers to another unit with a quantity other than 1.
bool isDerivedBaseUnit(const UnitVo& unit);

// The two tooltip lines of a quantity in a derived unit, following the chain for at most
// six steps (a circular chain ends there): "1箱 = 12盒，1盒 = 10个" and "共 3箱 = 36盒 = 360个".
// Empty for a unit that is not derived or not known.
QStringList unitChainLines(const LocalUnitBloc& units, const std::optional<QString>& unitId,
                           const Decimal& value);

// The text of ShowItemNumber before its unit name: none means the view shows `emptyText`
// (or "0"). A unit chain that cannot convert gives "未知".
struct ItemNumberText {
    QString text;
    // The value shown, for the tooltip; none when the text is a fallback.
    std::optional<Decimal> value;
    bool withUnit = false;
};
ItemNumberText itemNumberText(const LocalUnitBloc* units, const std::optional<Decimal>& number,
                              const std::optional<Decimal>& amount, const std::optional<QString>& unitId,
                              const std::optional<QString>& unitText, bool showUnit, const QString& emptyText,
                              int fixedNum);

// The text colour of a server dictionary's colour class; invalid for an unknown class.
QColor dicColor(const QString& webClass);
// Background and text of a status badge class; invalid colours for an unknown class.
std::pair<QColor, QColor> dicStsColors(const QString& webClass);

}  // namespace show_basic

// The text of a server dictionary entry, optionally in its class colour; until the
// dictionary arrives only the prefix and suffix show.
class ShowDic : public QLabel {
    Q_OBJECT
public:
    ShowDic(QString type, std::optional<QString> value, bool colored = false, ShowBasicOptions options = {},
            QWidget* parent = nullptr);
    void setValue(std::optional<QString> value);

private:
    void build(const std::optional<DictionaryEntries>& entries);

    QString _type;
    std::optional<QString> _value;
    bool _colored;
    ShowBasicOptions _options;
};

// A server dictionary entry as a coloured status badge; nothing until it is known.
class ShowStsDic : public QLabel {
    Q_OBJECT
public:
    ShowStsDic(QString type, std::optional<QString> value, std::optional<int> maxWidth = std::nullopt,
               QWidget* parent = nullptr);

private:
    void build(const std::optional<DictionaryEntries>& entries);

    QString _type;
    std::optional<QString> _value;
};

struct ShowItemNumberConfig {
    // Already in the unit shown.
    std::optional<Decimal> number;
    // In base units, converted into `unitId`; wins over `number`.
    std::optional<Decimal> amount;
    std::optional<QString> unitId;
    std::optional<QString> unitText;
    bool showUnit = true;
    std::optional<TextStyle> style;
    QString emptyText = QStringLiteral("0");
    int fixedNum = 4;
    bool showTooltip = true;
};

// A quantity with its unit's name; hovering a derived unit spells out its chain.
class ShowItemNumber : public QWidget {
    Q_OBJECT
public:
    explicit ShowItemNumber(ShowItemNumberConfig config, QWidget* parent = nullptr);
    QString shownText() const;
    // The tooltip built on demand; empty when there is none.
    QString tooltipText() const;

protected:
    bool event(QEvent* event) override;

private:
    ShowItemNumberConfig _config;
    std::optional<Decimal> _value;
    QLabel* _plain = nullptr;
    ShowUnit* _unit = nullptr;
};

struct ShowPriceInfoConfig {
    std::optional<Decimal> price;
    std::optional<QString> unitId;
    std::optional<Decimal> total;
    bool canSeePrice = false;
    std::optional<TextStyle> style;
    Qt::Alignment alignment = Qt::AlignRight;
    QString currency = QStringLiteral("元");
    QString noRightText = QStringLiteral("无权限");
};

// A unit price over its total, or "无权限" without the price right.
class ShowPriceInfo : public QWidget {
    Q_OBJECT
public:
    explicit ShowPriceInfo(ShowPriceInfoConfig config, QWidget* parent = nullptr);
    QStringList lines() const;

private:
    QList<QLabel*> _lines;
};

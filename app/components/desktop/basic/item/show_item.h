#pragma once

#include "components/desktop/basic/show_basic.h"

#include <QWidget>
#include <memory>

class AppClock;
class ItemVo;
class LazyTooltip;

// Decorates a view of an item with the item-details tooltip: name, series, code, unit,
// single weight, the tenant's listed custom item properties and the memo. Without an item
// the tooltip stays closed.
class ShowItemMessage : public QWidget {
    Q_OBJECT
public:
    ShowItemMessage(QWidget* child, std::shared_ptr<const ItemVo> item, AppClock& clock,
                    QWidget* parent = nullptr);
    void setItem(std::shared_ptr<const ItemVo> item);
    const std::shared_ptr<const ItemVo>& item() const { return _item; }
    LazyTooltip* tooltip() const { return _tooltip; }
    // The details of an item as the tooltip shows them.
    static QWidget* details(const ItemVo& item, QWidget* parent);
    // The labels of the detail lines, in order ("产品名称: ", ...).
    static QStringList detailLabels(const QWidget* details);

private:
    std::shared_ptr<const ItemVo> _item;
    LazyTooltip* _tooltip = nullptr;
};

struct ShowItemOptions {
    std::optional<TextStyle> style;
    QString emptyText;
    int maxLines = 1;
    bool elide = true;
    // An information icon whose tooltip names the item instead of the name.
    bool iconOnly = false;
};

// An item's name (or an information icon) carrying the item-details tooltip; an id the
// item dictionary lacks shows the fallback and is asked from history.
class ShowItem : public QWidget {
    Q_OBJECT
public:
    ShowItem(std::optional<QString> id, ShowItemOptions options, AppClock& clock, QWidget* parent = nullptr);
    explicit ShowItem(std::optional<QString> id, ShowItemOptions options = {}, QWidget* parent = nullptr);

    void setId(std::optional<QString> id);
    ShowBasic* label() const { return _label; }
    ShowItemMessage* message() const { return _message; }
    // The icon's own tooltip text ("所属产品: …" or "加载中..."); empty in text mode.
    QString iconTooltip() const;

private:
    void onRecord(const BasicLocalVoPtr& record);

    ShowItemOptions _options;
    ShowBasic* _label = nullptr;
    ShowItemMessage* _message = nullptr;
};

// An item as a row: its thumbnail, then its name (with the details tooltip) over its series.
class ShowItemRow : public QWidget {
    Q_OBJECT
public:
    ShowItemRow(std::optional<QString> id, AppClock& clock, QWidget* parent = nullptr);
    explicit ShowItemRow(std::optional<QString> id, QWidget* parent = nullptr);

    QWidget* picture() const { return _picture; }
    ShowBasic* name() const { return _name; }
    ShowItemSeries* series() const { return _series; }
    ShowItemMessage* message() const { return _message; }

private:
    void onRecord(const BasicLocalVoPtr& record);

    AppClock& _clock;
    QWidget* _pictureHost;
    QWidget* _picture = nullptr;
    QString _shownPicPath;
    ShowBasic* _name = nullptr;
    ShowItemSeries* _series = nullptr;
    ShowItemMessage* _message = nullptr;
};

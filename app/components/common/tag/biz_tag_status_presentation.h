#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

// How a tag status ("tagStatusType") is shown: text and two colours.
struct BizTagStatusPresentation {
    QString text;
    QColor background;
    QColor foreground;

    // Exact, case-sensitive match of the four known statuses; anything else is shown
    // trimmed in neutral colours, "-" when blank.
    static BizTagStatusPresentation resolve(const std::optional<QString>& status);
};

// A small rounded badge with a tag status, cut with an ellipsis when too narrow.
class BizTagStatusBadge : public QWidget {
    Q_OBJECT
public:
    BizTagStatusBadge(const std::optional<QString>& status, qreal fontSize, QMargins padding, qreal radius,
                      QWidget* parent = nullptr);

    void setStatus(const std::optional<QString>& status);
    const BizTagStatusPresentation& presentation() const { return _presentation; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont badgeFont() const;

    BizTagStatusPresentation _presentation;
    qreal _fontSize;
    QMargins _padding;
    qreal _radius;
};

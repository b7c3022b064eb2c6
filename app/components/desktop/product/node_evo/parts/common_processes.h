#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppClock;
class BaseProcessVo;
class QScrollArea;

// One shown step of a node's process strip.
struct CommonProcessColumn {
    QString label;         // the step's name, or the node's under a system template
    QString tooltipLabel;  // the step's vname, or the node's name under a system template
    QString role;          // employee type, else team, else "未设置"
};

// Names of master-data records by namespace; empty while the dictionary lacks them.
using CommonProcessNames = std::function<QString(const QString& ns, const QString& id)>;

// The app's dictionaries: names and whether a process template is a system one.
CommonProcessNames commonProcessAppNames();
bool commonProcessSystemTemplate(const std::optional<QString>& templateId);

// The main steps of a node (group 1, or neither group nor parent), in list order.
std::vector<CommonProcessColumn> commonProcessColumns(
    const std::optional<std::vector<std::shared_ptr<BaseProcessVo>>>& processes, bool systemTemplate,
    const QString& nodeName, const CommonProcessNames& names);

// The strip's line through one column: from its left edge on through the gap to the next
// column, or to its middle for the last; the dot 10 in from the left.
struct CommonProcessLine {
    double from = 0;
    double to = 0;
    double dotX = 0;
};
CommonProcessLine commonProcessLine(int index, int count);

// The process strip of a node: one column per main step with its name, a line in the type's
// colour and the step's role; "无工艺~~" without steps. Its tooltip lists every step.
class CommonProcesses : public QWidget {
    Q_OBJECT
public:
    static constexpr double columnWidth = 84;
    static constexpr double columnGap = 10;
    static constexpr double stripHeight = 56;

    CommonProcesses(const std::optional<std::vector<std::shared_ptr<BaseProcessVo>>>& processes,
                    QColor mainColor, const std::optional<QString>& templateId, const QString& nodeName,
                    AppClock& clock, CommonProcessNames names = commonProcessAppNames(),
                    QWidget* parent = nullptr);

    const std::vector<CommonProcessColumn>& columns() const { return _columns; }
    // The tooltip's content for the strip; none without steps.
    QWidget* buildTooltip(QWidget* parent) const;
    QScrollArea* scrollArea() const { return _scroll; }

private:
    std::vector<CommonProcessColumn> _columns;
    QColor _color;
    QScrollArea* _scroll = nullptr;
};

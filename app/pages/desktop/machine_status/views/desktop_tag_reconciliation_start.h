#pragma once

#include "model/machine_status/tag_reconciliation_models.h"
#include "model/sys/basic_local_vo.h"

#include <QFrame>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class AppClock;
class LocalBLoC;
class QLabel;
class QProgressBar;
class QPushButton;
class SelectLocal;

// "开始标签核对": the managed areas of this run, chosen among the candidates. Completes with
// the chosen ids on "开始核对" and false on "取消".
class DesktopTagReconciliationStartDialog : public QWidget {
    Q_OBJECT

public:
    // `dictionary` (may be null) names the chosen areas.
    DesktopTagReconciliationStartDialog(std::vector<BasicLocalVoPtr> candidates, QStringList selection,
                                        LocalBLoC* dictionary, AppClock& clock, QWidget* parent = nullptr);

    const QStringList& selection() const { return _selection; }
    SelectLocal* picker() const { return _picker; }
    QPushButton* startButton() const { return _start; }
    QPushButton* cancelButton() const { return _cancel; }
    // Replaces the selection, as a change of the picker does.
    void setSelection(QStringList ids);

private:
    QStringList _selection;
    SelectLocal* _picker = nullptr;
    QPushButton* _start = nullptr;
    QPushButton* _cancel = nullptr;
};

// The line above the canvas while a task is known outside reconciliation mode.
class DesktopTagReconciliationTaskStatus : public QFrame {
    Q_OBJECT

public:
    explicit DesktopTagReconciliationTaskStatus(std::function<void()> retry, QWidget* parent = nullptr);

    void setTask(const TagReconciliationTask& task, bool loading);
    QLabel* text() const { return _text; }
    QPushButton* retryButton() const { return _retry; }
    QProgressBar* progress() const { return _progress; }

private:
    QLabel* _text = nullptr;
    QPushButton* _retry = nullptr;
    QProgressBar* _progress = nullptr;
};

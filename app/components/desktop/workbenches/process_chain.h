#pragma once

#include <QLabel>
#include <QStringList>

// The process names of a task on one line ("未设置" for none), cut with an ellipsis when
// too long; the whole text is the tooltip.
class ProcessChain : public QLabel {
    Q_OBJECT
public:
    explicit ProcessChain(QStringList labels, QWidget* parent = nullptr);
    const QString& fullText() const { return _full; }

    static QString chainText(const QStringList& labels);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString _full;
};

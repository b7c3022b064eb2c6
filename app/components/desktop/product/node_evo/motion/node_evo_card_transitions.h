#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

class AppClock;
class AppTimer;

enum class NodeEvoEase { outCubic, inCubic };

// The eased progress of a transition at t in 0..1: ease-out cubic (0.215, 0.61, 0.355, 1.0)
// or ease-in cubic (0.55, 0.055, 0.675, 0.19).
double nodeEvoEase(NodeEvoEase ease, double t);

// The short transitions of one painted card (font sizes, gaps, fades), each under a key: a
// painter asks for the value a key shows now given where it should end, and a changed end
// starts a transition from what is shown. Frames run on the app's clock while any moves.
class NodeEvoCardTransitions : public QObject {
    Q_OBJECT
public:
    explicit NodeEvoCardTransitions(AppClock& clock, QObject* parent = nullptr);
    ~NodeEvoCardTransitions() override;

    // What `key` shows now. A first request shows `target` at once, unless `from` is given:
    // then it moves from there (an element that animates its appearance).
    double to(const QString& key, double target, std::chrono::milliseconds duration,
              NodeEvoEase ease = NodeEvoEase::outCubic, std::optional<double> from = std::nullopt);
    // The value a key shows now without changing it; none for an unknown key.
    std::optional<double> current(const QString& key) const;
    bool running() const;

Q_SIGNALS:
    // Each frame while a transition moves, and once when the last one ends.
    void repaintRequested();

private:
    struct Transition {
        double from = 0;
        double target = 0;
        qint64 startMs = 0;
        qint64 durationMs = 0;
        NodeEvoEase ease = NodeEvoEase::outCubic;
    };
    double valueOf(const Transition& t) const;
    bool moving(const Transition& t) const;
    void schedule();
    void tick();

    AppClock& _clock;
    QHash<QString, Transition> _transitions;
    std::unique_ptr<AppTimer> _frameTimer;
};

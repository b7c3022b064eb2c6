#pragma once

#include <QSet>
#include <QString>
#include <functional>
#include <optional>

class BizTagScanDiagnostics;
class QKeyEvent;

// What the keyboard parser needs to know about the focus when a key arrives.
struct GlobalTagKeyFocus {
    // An input method is composing text in the focused field.
    bool composing = false;
    // The focused field hides what is typed (passwords): records mask the characters.
    bool sensitive = false;
};

// Reads card numbers out of the app's keyboard stream: a reader that works like a
// keyboard types 14 hexadecimal characters, each within 200 ms of the previous one, and
// Enter. The characters still reach the focused control; only an Enter whose card a
// focused input took as text is consumed.
class GlobalTagKeyboardParser {
public:
    static constexpr qint64 idleTimeoutUs = 200'000;
    static constexpr int cardLength = 14;

    // Monotonic microseconds.
    using Clock = std::function<qint64()>;
    // Offers a committed card to the focused inputs; true when one took it as text.
    using Capture = std::function<bool(const QString& cardNo)>;
    // Hands a committed card on, whatever the capture answered.
    using Submit = std::function<void(const QString& cardNo)>;

    using Focus = GlobalTagKeyFocus;

    GlobalTagKeyboardParser(BizTagScanDiagnostics& diagnostics, Clock clock, Capture capture, Submit submit);

    // True when the event is consumed. The same Enter key-down handed in twice (the app's
    // filter and a field's own Enter handling) answers the first result again.
    bool handleKeyEvent(const QKeyEvent& event, const Focus& focus = {});
    void reset(const QString& reason);

    const QString& buffer() const { return _buffer; }
    // A description of the buffer for records: masked when it holds hidden input.
    QString bufferForRecord() const;

    static QString describeCharacter(const std::optional<QString>& text);
    static QString describeLogicalKey(int key);

private:
    bool commitIfCard();
    void record(const QString& category, const QString& message) const;
    void recordKey(const QKeyEvent& event, const QString& kind, std::optional<qint64> deltaMs,
                   const Focus& focus) const;

    BizTagScanDiagnostics& _diagnostics;
    Clock _clock;
    Capture _capture;
    Submit _submit;
    QString _buffer;
    bool _bufferHidden = false;
    std::optional<qint64> _lastKeyDownUs;
    std::optional<qint64> _previousEventUs;
    QSet<int> _pressed;
    // The last Enter key-down handled, told apart by its object and its contents.
    struct EnterIdentity {
        const QKeyEvent* event = nullptr;
        quint64 timestamp = 0;
        int key = 0;
        quint32 scanCode = 0;
        friend bool operator==(const EnterIdentity&, const EnterIdentity&) = default;
    };
    std::optional<EnterIdentity> _lastEnter;
    bool _lastEnterResult = false;
};

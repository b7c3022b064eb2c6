#include "components/desktop/product/tag/global_tag_keyboard_parser.h"

#include "components/common/tag/nfc_card_no.h"
#include "utils/biz_tag_scan_diagnostics.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QStringList>
#include <algorithm>

namespace {

QString globalTagKeyboardParserQuoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString globalTagKeyboardParserKind(const QKeyEvent& event) {
    if (event.type() == QEvent::KeyRelease)
        return QStringLiteral("KeyUpEvent");
    return event.isAutoRepeat() ? QStringLiteral("KeyRepeatEvent") : QStringLiteral("KeyDownEvent");
}

}  // namespace

GlobalTagKeyboardParser::GlobalTagKeyboardParser(BizTagScanDiagnostics& diagnostics, Clock clock,
                                                 Capture capture, Submit submit)
    : _diagnostics(diagnostics)
    , _clock(std::move(clock))
    , _capture(std::move(capture))
    , _submit(std::move(submit)) {}

QString GlobalTagKeyboardParser::describeCharacter(const std::optional<QString>& text) {
    if (!text)
        return QStringLiteral("<null>");
    QString escaped;
    QStringList units;
    for (const QChar c : *text) {
        switch (c.unicode()) {
            case u'\\':
                escaped += QStringLiteral("\\\\");
                break;
            case u'\r':
                escaped += QStringLiteral("\\r");
                break;
            case u'\n':
                escaped += QStringLiteral("\\n");
                break;
            case u'\t':
                escaped += QStringLiteral("\\t");
                break;
            default:
                escaped += c;
        }
        units << QStringLiteral("0x") + QString::number(c.unicode(), 16);
    }
    return globalTagKeyboardParserQuoted(escaped) + QLatin1Char('(') + units.join(QLatin1Char(',')) +
           QLatin1Char(')');
}

QString GlobalTagKeyboardParser::describeLogicalKey(int key) {
    const QString label = QKeySequence(key).toString(QKeySequence::PortableText);
    return (label.isEmpty() ? QStringLiteral("<empty>") : label) + QStringLiteral("/0x") +
           QString::number(static_cast<uint>(key), 16);
}

QString GlobalTagKeyboardParser::bufferForRecord() const {
    return globalTagKeyboardParserQuoted(_bufferHidden ? QString(_buffer.size(), QLatin1Char('*')) : _buffer);
}

void GlobalTagKeyboardParser::record(const QString& category, const QString& message) const {
    _diagnostics.record(category, message);
}

void GlobalTagKeyboardParser::recordKey(const QKeyEvent& event, const QString& kind,
                                        std::optional<qint64> deltaMs, const Focus& focus) const {
    QStringList pressed;
    QList<int> keys = _pressed.values();
    std::sort(keys.begin(), keys.end());
    for (const int key : keys)
        pressed << describeLogicalKey(key);
    const std::optional<QString> character =
        event.text().isEmpty() ? std::nullopt : std::optional<QString>(event.text());
    record(QStringLiteral("KEY"),
           QStringLiteral("type=") + kind + QStringLiteral(" deltaMs=") +
               (deltaMs ? QString::number(*deltaMs) : QStringLiteral("-")) + QStringLiteral(" eventTimeUs=") +
               QString::number(event.timestamp() * 1000) + QStringLiteral(" synthesized=") +
               (event.spontaneous() ? QStringLiteral("false") : QStringLiteral("true")) +
               QStringLiteral(" physical=") + QString::number(event.nativeScanCode()) +
               QStringLiteral(" logical=") + describeLogicalKey(event.key()) + QStringLiteral(" character=") +
               (focus.sensitive && character ? QStringLiteral("<masked>") : describeCharacter(character)) +
               QStringLiteral(" pressed=[") + pressed.join(QLatin1Char(',')) + QStringLiteral("] locks=[]") +
               QStringLiteral(" focus=<none> bufferLength=") + QString::number(_buffer.size()) +
               QStringLiteral(" buffer=") + bufferForRecord());
}

void GlobalTagKeyboardParser::reset(const QString& reason) {
    if (_diagnostics.enabled())
        record(QStringLiteral("BUFFER"),
               QStringLiteral("reset reason=") + reason + QStringLiteral(" previousLength=") +
                   QString::number(_buffer.size()) + QStringLiteral(" previous=") + bufferForRecord());
    _buffer.clear();
    _bufferHidden = false;
    _lastKeyDownUs.reset();
}

bool GlobalTagKeyboardParser::handleKeyEvent(const QKeyEvent& event, const Focus& focus) {
    const bool keyDown = event.type() == QEvent::KeyPress && !event.isAutoRepeat();
    const bool enter = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    const EnterIdentity identity{&event, event.timestamp(), event.key(), event.nativeScanCode()};
    // The second delivery of one Enter changes nothing, not even the timing.
    if (keyDown && enter && _lastEnter == identity)
        return _lastEnterResult;

    const qint64 now = _clock();
    const std::optional<qint64> deltaMs =
        _previousEventUs ? std::optional<qint64>((now - *_previousEventUs) / 1000) : std::nullopt;
    _previousEventUs = now;
    if (event.type() == QEvent::KeyPress)
        _pressed.insert(event.key());
    else if (event.type() == QEvent::KeyRelease)
        _pressed.remove(event.key());
    const QString kind = globalTagKeyboardParserKind(event);
    if (_diagnostics.enabled())
        recordKey(event, kind, deltaMs, focus);

    if (!keyDown) {
        if (_diagnostics.enabled())
            record(QStringLiteral("DECISION"),
                   QStringLiteral("ignore ") + kind + QStringLiteral("; only key-down events are parsed"));
        return false;
    }
    if (focus.composing) {
        reset(QStringLiteral("IME composing owns keyboard input"));
        return false;
    }
    if (_lastKeyDownUs && now - *_lastKeyDownUs > idleTimeoutUs)
        reset(QStringLiteral("idle timeout ") + QString::number((now - *_lastKeyDownUs) / 1000) +
              QStringLiteral("ms > 200ms"));
    _lastKeyDownUs = now;

    if (enter) {
        if (_diagnostics.enabled())
            record(QStringLiteral("DECISION"), QStringLiteral("enter recognized; committing buffer length=") +
                                                   QString::number(_buffer.size()));
        _lastEnter = identity;
        _lastEnterResult = commitIfCard();
        return _lastEnterResult;
    }

    const QString text = event.text();
    if (text.size() != 1) {
        if (_diagnostics.enabled())
            record(QStringLiteral("DECISION"),
                   QStringLiteral("ignore unusable character=") +
                       describeCharacter(text.isEmpty() ? std::nullopt : std::optional<QString>(text)) +
                       QStringLiteral("; buffer=") + bufferForRecord());
        return false;
    }
    if (NfcCardNo::isHexCharacter(text)) {
        if (_buffer.size() >= cardLength) {
            reset(QStringLiteral("buffer reached 14 before next hex character"));
            _lastKeyDownUs = now;
        }
        _buffer += text.toUpper();
        _bufferHidden = _bufferHidden || focus.sensitive;
        if (_diagnostics.enabled())
            record(QStringLiteral("BUFFER"),
                   QStringLiteral("append=") + (focus.sensitive ? QStringLiteral("*") : text.toUpper()) +
                       QStringLiteral(" length=") + QString::number(_buffer.size()) +
                       QStringLiteral(" value=") + bufferForRecord());
        return false;
    }
    reset(QStringLiteral("non-hex character=") +
          (focus.sensitive ? QStringLiteral("<masked>") : describeCharacter(text)) +
          QStringLiteral(" logical=") + describeLogicalKey(event.key()));
    return false;
}

bool GlobalTagKeyboardParser::commitIfCard() {
    const QString text = _buffer;
    const auto cardNo = NfcCardNo::normalize(text);
    if (!cardNo) {
        reset(QStringLiteral("commit rejected raw=") + bufferForRecord() + QStringLiteral(" length=") +
              QString::number(text.size()));
        return false;
    }
    reset(QStringLiteral("commit accepted cardNo=") + *cardNo);
    const bool captured = _capture ? _capture(*cardNo) : false;
    if (_submit)
        _submit(*cardNo);
    return captured;
}

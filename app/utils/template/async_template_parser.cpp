#include "utils/template/async_template_parser.h"

#include "utils/debug_print.h"
#include "utils/errors.h"
#include "utils/template/template_pending.h"

#include <QCoroFuture>
#include <QRegularExpression>
#include <exception>
#include <limits>
#include <utility>

namespace {

bool asyncTemplateParserIsQuote(QChar c) {
    return c == u'\'' || c == u'"';
}

// Walks an expression keeping track of quoted runs and parenthesis depth.
class AsyncTemplateParserScanner {
public:
    explicit AsyncTemplateParserScanner(QStringView text) : _text(text) {}

    // Advances over the character at i; answers whether it stands at top level
    // (outside quotes, depth 0 before the character is counted).
    bool step(qsizetype i) {
        const QChar c = _text[i];
        const bool escaped = i > 0 && _text[i - 1] == u'\\';
        if (_quote != QChar()) {
            if (c == _quote && !escaped)
                _quote = QChar();
            return false;
        }
        if (asyncTemplateParserIsQuote(c) && !escaped) {
            _quote = c;
            return false;
        }
        const bool top = _depth == 0;
        if (c == u'(')
            ++_depth;
        else if (c == u')')
            --_depth;
        return top;
    }
    int depth() const { return _depth; }
    bool inQuote() const { return _quote != QChar(); }

private:
    QStringView _text;
    QChar _quote;
    int _depth = 0;
};

// Cuts the text at every top-level occurrence of the separator.
QStringList asyncTemplateParserSplit(const QString& text, QStringView separator) {
    QStringList parts;
    AsyncTemplateParserScanner scanner(text);
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool top = scanner.step(i);
        if (top && QStringView(text).mid(i).startsWith(separator)) {
            parts.append(text.mid(start, i - start));
            // The separator's further characters cannot open quotes or parentheses.
            for (qsizetype k = 1; k < separator.size(); ++k)
                scanner.step(i + k);
            i += separator.size() - 1;
            start = i + 1;
        }
    }
    parts.append(text.mid(start));
    return parts;
}

// The index of the ")" matching the "(" at `open`, or -1.
qsizetype asyncTemplateParserMatchingParen(const QString& text, qsizetype open) {
    AsyncTemplateParserScanner scanner(QStringView(text).mid(open));
    for (qsizetype i = open; i < text.size(); ++i) {
        const int before = scanner.depth();
        const bool inQuote = scanner.inQuote();
        scanner.step(i - open);
        if (!inQuote && text[i] == u')' && before == 1)
            return i;
    }
    return -1;
}

bool asyncTemplateParserNumber(const QString& text, TemplateValue* out) {
    static const QRegularExpression number(
        QRegularExpression::anchoredPattern(QStringLiteral("[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)")));
    if (!number.match(text).hasMatch())
        return false;
    if (!text.contains(u'.')) {
        bool ok = false;
        const qint64 value = text.toLongLong(&ok);
        if (ok) {
            *out = value;
            return true;
        }
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return false;
    *out = value;
    return true;
}

}  // namespace

AsyncTemplateParser& AsyncTemplateParser::shared() {
    // Filled once at start-up, read-only afterwards.
    static AsyncTemplateParser instance(false);
    return instance;
}

std::unique_ptr<AsyncTemplateParser> AsyncTemplateParser::scoped() {
    auto parser = std::make_unique<AsyncTemplateParser>(true);
    const AsyncTemplateParser& source = shared();
    parser->_methods = source._methods;
    parser->_methodOrder = source._methodOrder;
    parser->_accessors = source._accessors;
    return parser;
}

void AsyncTemplateParser::registerMethod(const QString& name, TemplateMethod method) {
    if (!_methods.contains(name))
        _methodOrder.append(name);
    _methods.insert(name, std::move(method));
}

void AsyncTemplateParser::registerAccessor(std::type_index type,
                                           std::function<bool(const BasicLocalVo*)> matches,
                                           TemplateAccessor accessor) {
    for (AccessorEntry& entry : _accessors) {
        if (entry.type == type) {
            entry.matches = std::move(matches);
            entry.accessor = std::move(accessor);
            return;
        }
    }
    _accessors.push_back(AccessorEntry{type, std::move(matches), std::move(accessor)});
}

QCoro::Task<TemplateValue> resolveTemplateValue(TemplateValue value) {
    while (value.isPending()) {
        QFuture<TemplateValue> future = value.pending()->future;
        value = co_await future;
    }
    co_return value;
}

QCoro::Task<QString> AsyncTemplateParser::render(QString templateText, TemplateValue data) const {
    static const QRegularExpression placeholder(QStringLiteral("\\{\\{(.*?)\\}\\}"));
    QString out;
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = placeholder.globalMatch(templateText);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(templateText).mid(last, match.capturedStart() - last);
        const QString expression = match.captured(1).trimmed();
        const TemplateValue value = co_await evalExpression(expression, data);
        out += value.toText();
        last = match.capturedEnd();
    }
    if (last == 0)
        co_return templateText;
    out += QStringView(templateText).mid(last);
    co_return out;
}

QCoro::Task<TemplateValue> AsyncTemplateParser::evalExpression(QString expression, TemplateValue data) const {
    const QStringList alternatives = asyncTemplateParserSplit(expression, u"??");
    for (const QString& alternative : alternatives) {
        const QString chain = alternative.trimmed();
        TemplateValue value = co_await evalChain(chain, data);
        if (value.isNull() || (value.isText() && value.text()->isEmpty()))
            continue;
        co_return value;
    }
    co_return TemplateValue();
}

QCoro::Task<TemplateValue> AsyncTemplateParser::evalChain(QString chain, TemplateValue data) const {
    chain = chain.trimmed();
    if (chain.isEmpty())
        co_return TemplateValue();

    static const QRegularExpression callHead(QStringLiteral("\\A([a-zA-Z0-9_]+)\\("));
    TemplateValue value;
    QString remainder;
    TemplateValue number;
    if (chain.size() >= 2 && asyncTemplateParserIsQuote(chain.front()) && chain.back() == chain.front()) {
        co_return TemplateValue(chain.mid(1, chain.size() - 2));
    } else if (asyncTemplateParserNumber(chain, &number)) {
        co_return number;
    } else if (const QRegularExpressionMatch m = callHead.match(chain);
               m.hasMatch() && asyncTemplateParserMatchingParen(chain, m.capturedEnd() - 1) >= 0) {
        const qsizetype open = m.capturedEnd() - 1;
        const qsizetype close = asyncTemplateParserMatchingParen(chain, open);
        const QString name = m.captured(1);
        const QString argumentText = chain.mid(open + 1, close - open - 1);
        value = co_await call(name, argumentText, data);
        remainder = chain.mid(close + 1);
    } else {
        const qsizetype point = chain.indexOf(u'.');
        const QString key = point < 0 ? chain : chain.left(point);
        if (point < 0 && key == u"true")
            co_return TemplateValue(true);
        if (point < 0 && key == u"false")
            co_return TemplateValue(false);
        if (point >= 0)
            remainder = chain.mid(point);
        if (const TemplateMapPtr map = data.mapPtr())
            value = map->value(key);
        value = co_await resolveTemplateValue(std::move(value));
    }

    while (remainder.startsWith(u'.')) {
        const qsizetype next = remainder.indexOf(u'.', 1);
        const QString name = (next < 0 ? remainder.mid(1) : remainder.mid(1, next - 1)).trimmed();
        remainder = next < 0 ? QString() : remainder.mid(next);
        if (value.isNull())
            co_return TemplateValue();
        if (const TemplateMapPtr map = value.mapPtr()) {
            TemplateValue entry = map->value(name);
            value = co_await resolveTemplateValue(std::move(entry));
        } else
            value = co_await property(std::move(value), name);
    }
    co_return value;
}

QCoro::Task<TemplateValue> AsyncTemplateParser::call(QString name, QString argumentText,
                                                     TemplateValue data) const {
    const auto found = _methods.constFind(name);
    if (found == _methods.constEnd()) {
        if (_strict)
            throw StateError(QStringLiteral("Unknown configured expression function"));
        co_return TemplateValue();
    }
    const TemplateMethod method = *found;

    // Every argument starts before the first is awaited.
    std::vector<QCoro::Task<TemplateValue>> pending;
    if (!argumentText.trimmed().isEmpty()) {
        for (const QString& piece : asyncTemplateParserSplit(argumentText, u","))
            pending.push_back(evalExpression(piece, data));
    }
    TemplateList args;
    args.reserve(static_cast<qsizetype>(pending.size()));
    for (auto& task : pending)
        args.append(co_await std::move(task));

    try {
        TemplateValue result = co_await method(std::move(args));
        co_return co_await resolveTemplateValue(std::move(result));
    } catch (...) {
        if (_strict)
            throw;
        debugPrint(QStringLiteral("Error executing ") + name + QStringLiteral(" (") + argumentText +
                   QStringLiteral("): ") + describeError(std::current_exception()));
    }
    co_return TemplateValue();
}

QCoro::Task<TemplateValue> AsyncTemplateParser::property(TemplateValue value, QString name) const {
    const BasicLocalVoPtr record = value.record();
    if (!record)
        co_return TemplateValue();
    const AccessorEntry* entry = nullptr;
    for (const AccessorEntry& candidate : _accessors) {
        if (candidate.matches(record.get())) {
            entry = &candidate;
            break;
        }
    }
    if (!entry)
        co_return TemplateValue();
    const TemplateAccessor accessor = entry->accessor;
    try {
        TemplateValue result = co_await accessor(value, name);
        co_return co_await resolveTemplateValue(std::move(result));
    } catch (...) {
        if (_strict)
            throw;
        debugPrint(QStringLiteral("Error accessing property '") + name + QStringLiteral("' on ") +
                   value.typeName() + QStringLiteral(": ") + describeError(std::current_exception()));
    }
    co_return TemplateValue();
}

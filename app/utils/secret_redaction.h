#pragma once

#include <QString>
#include <QStringView>

// The one policy of what counts as a secret in anything written to a log: every
// redaction (the HTTP log, the error log) asks it.

// What a secret value is replaced with.
QString redactedSecretText();

// A key that names a password, secret, key, token, cookie, session, authorization,
// credential or SMS code, in any case and spelling (passwordConfirm, x-api-key,
// accessToken, smsCode, JSESSIONID, remember-me). Ordinary words that merely contain
// "key" ("keyword", "dickey") are no secret names.
bool isSecretKeyName(QStringView name);

// Whether the value of a secret key in `key=value` text is masked: a bare flag
// ("remember-me=true") carries no secret.
bool isMaskedSecretPairValue(QStringView value);

// Free text with the values named by secret keys masked: JSON members ("password": …),
// `key=value` pairs (queries, cookies), header lines and `key: value` pairs that start a
// line or follow a separator, and bearer tokens. A secret word inside prose stays
// ("Local-cache lane cookie: 3 rows" is no header).
QString redactSecretsInText(const QString& text);

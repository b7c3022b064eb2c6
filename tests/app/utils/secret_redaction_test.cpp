#include "utils/secret_redaction.h"

#include <gtest/gtest.h>

TEST(SecretRedactionTest, KnowsSecretKeyNamesInAnySpelling) {
    for (const char* name :
         {"password",      "passwordConfirm", "PASSWD",      "pwd",           "x-api-key",
          "api_key",       "apiKey",          "accessToken", "refresh_token", "Authorization",
          "Cookie",        "Set-Cookie",      "smsCode",     "sms_code",      "clientSecret",
          "privateKeyPem", "credential",      "authword",    "JSESSIONID",    "remember-me"}) {
        EXPECT_TRUE(isSecretKeyName(QString::fromUtf8(name))) << name;
    }
    for (const char* name :
         {"username", "keyword", "dickey", "remark", "monkey", "md5", "endpoint", "tenantId"})
        EXPECT_FALSE(isSecretKeyName(QString::fromUtf8(name))) << name;
}

TEST(SecretRedactionTest, MasksValuesNamedBySecretKeysButNotProse) {
    struct Case {
        const char* text;
        const char* logged;
    };
    for (const Case& c : {
             // JSON members, strings with escapes and bare values.
             Case{R"({"username":"138","password":"pa ss\"wo rd","smscode":null})",
                  R"({"username":"138","password":"<redacted>","smscode":"<redacted>"})"},
             Case{R"({"apiKey": "sk-1", "keyword": "螺丝"})",
                  R"({"apiKey": "<redacted>", "keyword": "螺丝"})"},
             // Query and cookie pairs; a bare flag stays.
             Case{"GET /a?user=1&access_token=t-9&remember-me=true#f",
                  "GET /a?user=1&access_token=<redacted>&remember-me=true#f"},
             Case{"sent JSESSIONID=abc123; remember-me=xyz789",
                  "sent JSESSIONID=<redacted>; remember-me=<redacted>"},
             // Header lines take the rest of the line; a key after a separator up to the next one.
             Case{"Cookie: a=1; b=2\nAccept: */*", "Cookie: <redacted>\nAccept: */*"},
             Case{"  Authorization: Basic dXNlcjpwdw==", "  Authorization: <redacted>"},
             Case{"headers {Accept: json, X-Api-Key: k-77, Host: h}",
                  "headers {Accept: json, X-Api-Key: <redacted>, Host: h}"},
             Case{"auth failed: token: t-5", "auth failed: token: <redacted>"},
             Case{"call with Bearer abc.def-1", "call with Bearer <redacted>"},
             // Prose keeps its words.
             Case{"Local-cache lane cookie: 3 rows", "Local-cache lane cookie: 3 rows"},
             Case{"token bucket refilled; password policy: strong",
                  "token bucket refilled; password policy: strong"},
             Case{"Time 10:30, key frames: 4", "Time 10:30, key frames: 4"},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(redactSecretsInText(QString::fromUtf8(c.text)), QString::fromUtf8(c.logged));
    }
}

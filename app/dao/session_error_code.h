#pragma once

class JsonValue;

// True when the reply body is a map whose "errorCode" is the number 103, the server's
// word for an ended login. Numbers compare by value, so 103.0 counts as 103; the text
// "103" does not.
bool isSessionOverErrorCode(const JsonValue& body);

#pragma once

#include <QString>

// Settings of the login page. Each has a built-in default and may be overridden by the
// environment variable "TARNO_" plus its name in upper snake case, as the app's other
// settings (termsOfUseDocumentUrl -> TARNO_TERMS_OF_USE_DOCUMENT_URL).
class LoginSettings {
public:
    // The two agreement documents (PDF) the consent row links to.
    static QString termsOfUseDocumentUrl();
    static QString privacyPolicyDocumentUrl();
    // The short publisher name at the left of the header strip.
    static QString publisherCaption();
};

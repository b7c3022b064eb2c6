#pragma once

#include <QString>

class FakeMesServer;
struct RecordedRequest;

// The demo account: signs in with this phone number and password.
inline constexpr const char* demoSessionUsername = "13800000000";
inline constexpr const char* demoSessionPassword = "123456";

// Sign-in ("login_check?remember-me=true") and sign-out ("logout") with a cookie
// session, as the server speaks them. The signed-in user is data/demo_user.json.
void installDemoSessionRoutes(FakeMesServer& server, const QString& dataFolder);

// Whether the request carries a session cookie that sign-in issued and sign-out has
// not ended (for demo routes that answer only signed-in users).
bool demoSessionActive(const RecordedRequest& request);

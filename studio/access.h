// Who may talk to the studio's server: a caller holding this run's token (from
// the printed URL, then a cookie) and naming the server by its loopback address,
// so that a page of another site can neither read nor drive it, even through a
// name that resolves to 127.0.0.1.
#pragma once

#include <string>
#include <vector>

namespace studio {

constexpr const char* kTokenCookie = "voxtera_studio";

// 32 lowercase hex digits from the system's random source; throws when there is none.
std::string newToken();

// "127.0.0.1:PORT" or "localhost:PORT", exactly.
bool hostAllowed(const std::string& hostHeader, int port);

// The values of every cookie called `name` in a Cookie header, in its order:
// a page of another port on 127.0.0.1 can add one of the same name on a longer
// path, which the browser sends first.
std::vector<std::string> cookieValues(const std::string& cookieHeader, const std::string& name);

// Compares in time independent of where the texts differ.
bool sameToken(const std::string& a, const std::string& b);

// What the server learns of a request before routing it.
struct RequestFacts {
    std::string method, path;
    std::string host, cookie, token;  // token: the ?token= parameter, "" when none
    std::string origin, fetchSite, contentType;
};

// What to do with a request: let it through, answer the token URL with the
// cookie and a redirect, or refuse it with `status` and `message`.
struct AccessDecision {
    enum class Kind { Allow, SetCookie, Refuse } kind = Kind::Refuse;
    int status = 403;
    std::string message;
};

// The one place that decides who may talk to the server. A request that can
// change anything must also come from the studio's own page: its Origin is this
// server, the browser does not call it cross-site, and its body is declared JSON
// (which a page of another origin cannot send without a preflight, never granted).
AccessDecision decideAccess(const RequestFacts& request, const std::string& token, int port);

// Set-Cookie value that keeps the token for the session, out of reach of scripts
// and of requests started by other sites.
std::string tokenCookie(const std::string& token);

}  // namespace studio

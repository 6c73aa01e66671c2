/*
 * Decides whether an HTTP request may reach the studio and makes the token that decision rests on.
 * decideAccess runs its checks in a fixed order: the host name, then the token in the cookie,
 * then, for methods other than GET and HEAD, the origin, the fetch site and the body type. The
 * first check that fails settles the answer. Nothing is kept between calls, so the caller holds
 * the token and passes it in with the port.
 */
#include "studio/access.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace studio {

std::string newToken() {
    unsigned char bytes[16];
    std::FILE* f = std::fopen("/dev/urandom", "rb");
    if (!f) throw std::runtime_error("cannot open /dev/urandom for the access token");
    const size_t got = std::fread(bytes, 1, sizeof bytes, f);
    std::fclose(f);
    // A short read is an error, because the rest of the uninitialised array would otherwise become
    // part of the token.
    if (got != sizeof bytes) throw std::runtime_error("cannot read /dev/urandom for the access token");
    static const char digits[] = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        // High half first: byte 0x3f adds "3f", so 16 bytes give 32 digits.
        token += digits[b >> 4];
        token += digits[b & 15];
    }
    return token;
}

bool hostAllowed(const std::string& hostHeader, int port) {
    const std::string p = ":" + std::to_string(port);
    // The whole text must match: for port 8080, "localhost:8080" passes, but "localhost" and
    // "LOCALHOST:8080" do not.
    return hostHeader == "127.0.0.1" + p || hostHeader == "localhost" + p;
}

std::vector<std::string> cookieValues(const std::string& header, const std::string& name) {
    std::vector<std::string> values;
    size_t at = 0;
    while (at < header.size()) {
        while (at < header.size() && (header[at] == ' ' || header[at] == ';')) ++at;
        const size_t end = header.find(';', at);
        const std::string pair = header.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const size_t eq = pair.find('=');
        // Only the first "=" splits the pair, so a value may itself contain "=". A piece without
        // one is skipped.
        if (eq != std::string::npos && pair.substr(0, eq) == name) values.push_back(pair.substr(eq + 1));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return values;
}

bool sameToken(const std::string& a, const std::string& b) {
    // Two empty texts do not match, so a request without a token cannot equal an unset one.
    if (a.size() != b.size() || a.empty()) return false;
    unsigned char diff = 0;
    // Differences gather in diff with no early exit, so each character is looked at wherever the
    // first mismatch lies.
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

std::string tokenCookie(const std::string& token) {
    return std::string(kTokenCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict";
}

namespace {

bool changesState(const std::string& method) { return method != "GET" && method != "HEAD"; }

// "application/json", with any parameters (charset) and case allowed.
bool declaresJson(const std::string& contentType) {
    std::string type = contentType.substr(0, contentType.find(';'));
    while (!type.empty() && type.back() == ' ') type.pop_back();
    // The cast matters: std::tolower is undefined for a negative char.
    for (char& c : type) c = char(std::tolower(static_cast<unsigned char>(c)));
    return type == "application/json";
}

AccessDecision refused(int status, const std::string& message) {
    return AccessDecision{AccessDecision::Kind::Refuse, status, message};
}

bool holdsToken(const std::string& cookieHeader, const std::string& token) {
    bool found = false;
    // sameToken stands left of ||, so a match already found does not skip the remaining
    // comparisons.
    for (const std::string& value : cookieValues(cookieHeader, kTokenCookie)) found = sameToken(value, token) || found;
    return found;
}

}  // namespace

AccessDecision decideAccess(const RequestFacts& r, const std::string& token, int port) {
    const std::string self = "127.0.0.1:" + std::to_string(port);
    if (!hostAllowed(r.host, port))
        return refused(403, "403: this server answers only to " + self + " or localhost:" + std::to_string(port) + "\n");
    if (!holdsToken(r.cookie, token)) {
        // The token in the URL counts only for a GET of "/", which trades it for the cookie; other
        // requests need the cookie itself.
        if (sameToken(r.token, token) && r.method == "GET") {
            if (r.path == "/") return AccessDecision{AccessDecision::Kind::SetCookie, 303, ""};
            return refused(404, "404: no page here; the token opens the studio at / (the URL `voxtera studio` printed)\n");
        }
        return refused(403, "403: missing or wrong token; open the URL `voxtera studio` printed\n");
    }
    if (!changesState(r.method)) return AccessDecision{AccessDecision::Kind::Allow, 200, ""};
    if (r.origin != "http://" + r.host)
        return refused(403, "403: a " + r.method + " must come from the studio's own page (Origin http://" + r.host +
                                "), not " + (r.origin.empty() ? std::string("without an Origin") : "from " + r.origin) +
                                "\n");
    // An absent value passes, as not every client sends this header; the origin check above still
    // applies.
    if (!r.fetchSite.empty() && r.fetchSite != "same-origin")
        return refused(403, "403: a " + r.method + " must come from the studio's own page, not a " + r.fetchSite +
                                " request\n");
    if (!declaresJson(r.contentType))
        return refused(415, "415: send the body as Content-Type: application/json, not " +
                                (r.contentType.empty() ? std::string("without a Content-Type") : r.contentType) + "\n");
    return AccessDecision{AccessDecision::Kind::Allow, 200, ""};
}

}  // namespace studio

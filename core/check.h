// Checks of the plug-in's own invariants in debug builds: on failure they print
// the expression, both operands and where, then abort. With NDEBUG they compile
// to nothing and do not evaluate their operands.
#pragma once

#ifndef NDEBUG
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace vx::check_detail {

// The operands may differ in type, but both need an operator<< for an ostream.
template <typename A, typename B>
[[noreturn]] void failBinary(const char* expression, const A& a, const B& b, const char* file, int line) {
    std::ostringstream text;
    text << a << " vs " << b;
    std::fprintf(stderr, "%s:%d: check failed: %s (%s)\n", file, line, expression, text.str().c_str());
    std::abort();
}

[[noreturn]] inline void fail(const char* expression, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, expression);
    std::abort();
}

}  // namespace vx::check_detail

// This is an expression of type void, so it can also stand in a comma expression or a conditional.
#define VX_DCHECK(condition) \
    ((condition) ? static_cast<void>(0) : ::vx::check_detail::fail(#condition, __FILE__, __LINE__))
// The operands are bound to references first, so each is evaluated once even when it is printed
// afterwards. The do-while makes one statement that takes a semicolon, also in an if without
// braces before an else.
#define VX_DCHECK_OP_(a, op, b)                                                               \
    do {                                                                                      \
        const auto& vxCheckA_ = (a);                                                          \
        const auto& vxCheckB_ = (b);                                                          \
        if (!(vxCheckA_ op vxCheckB_))                                                        \
            ::vx::check_detail::failBinary(#a " " #op " " #b, vxCheckA_, vxCheckB_, __FILE__, __LINE__); \
    } while (false)
#else
#define VX_DCHECK(condition) static_cast<void>(0)
#define VX_DCHECK_OP_(a, op, b) static_cast<void>(0)
#endif

// With a at 3 and b at 5 this prints "a == b (3 vs 5)". An operand that is itself a macro appears
// expanded in the text, since it passes through two macros; VX_DCHECK prints it as written.
#define VX_DCHECK_EQ(a, b) VX_DCHECK_OP_(a, ==, b)
#define VX_DCHECK_NE(a, b) VX_DCHECK_OP_(a, !=, b)
#define VX_DCHECK_LT(a, b) VX_DCHECK_OP_(a, <, b)
#define VX_DCHECK_LE(a, b) VX_DCHECK_OP_(a, <=, b)
#define VX_DCHECK_GT(a, b) VX_DCHECK_OP_(a, >, b)
#define VX_DCHECK_GE(a, b) VX_DCHECK_OP_(a, >=, b)

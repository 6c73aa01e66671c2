// The interaction callbacks and the string-copy utility of the in-data.
#include <cstring>
#include <iterator>

#include "host/host_state.h"

namespace vhost {

namespace {

// A copy of `text` the host owns for as long as the definitions stand.
const char* keepString(Host::State& s, const char* text) {
    // The pointer is kept in stored definitions, so ownedStrings must not move its strings as it
    // grows.
    s.ownedStrings.emplace_back(text ? text : "");
    return s.ownedStrings.back().c_str();
}

// Appends one parameter definition. The call is recorded and counted before its arguments are
// checked, so refused calls appear in the log and count towards addParamFailAt too.
PF_Err addParam(PF_ProgPtr ref, PF_ParamIndex index, PF_ParamDefPtr def) {
    Host::State* s = activeState();
    if (!s) return PF_Err_BAD_CALLBACK_PARAM;
    std::string name;
    // The name may fill its array without a terminator, hence the bounded length.
    if (def) name.assign(def->name, strnlen(def->name, sizeof def->name));
    record(*s, "add_param", {index, def ? def->param_type : -1, def ? def->uu.id : -1}, name);
    const int call = ++s->addParamCalls;
    if (ref != s->effectRef() || !def) return PF_Err_BAD_CALLBACK_PARAM;
    // -1 means "append", the one position accepted.
    if (index != -1) return PF_Err_INVALID_INDEX;
    if (s->faults.addParamFailAt == call) return s->faults.addParamCode;

    // The strings a popup or checkbox points to belong to the caller, so the stored definition is
    // pointed at copies the host owns.
    PF_ParamDef stored = *def;
    std::string choices;
    if (stored.param_type == PF_Param_POPUP) {
        if (stored.u.pd.u.namesptr) choices = stored.u.pd.u.namesptr;
        stored.u.pd.u.namesptr = keepString(*s, choices.c_str());
    } else if (stored.param_type == PF_Param_CHECKBOX) {
        stored.u.bd.u.nameptr = keepString(*s, stored.u.bd.u.nameptr);
    }
    // These lists grow together, so one index finds a parameter in all of them. A hidden flag that
    // already exists for the new index is kept.
    s->definitions.push_back(stored);
    s->values.push_back(stored);
    s->choiceStrings.push_back(choices);
    if (s->hidden.size() < s->definitions.size()) s->hidden.push_back(false);
    s->arrayStale = true;
    return PF_Err_NONE;
}

// Fills `def` with the parameter's value at `time`; a scale of 0 stands for the host's own time
// scale.
PF_Err checkoutParam(PF_ProgPtr ref, PF_ParamIndex index, A_long time, A_long step, A_u_long scale,
                     PF_ParamDef* def) {
    Host::State* s = activeState();
    if (!s) return PF_Err_BAD_CALLBACK_PARAM;
    record(*s, "checkout_param", {index, time, step, scale});
    if (ref != s->effectRef() || !def) return PF_Err_BAD_CALLBACK_PARAM;
    if (index < 0 || size_t(index) >= s->values.size()) return PF_Err_INVALID_INDEX;
    WorldPtr world;
    *def = parameterAt(*s, index, time, scale ? scale : s->in.time_scale, world);
    // The loan holds a reference to the world, so it lives at least until the check-in. One record
    // may be lent several times.
    s->loans.emplace(def, Loan{index, world});
    ++s->balance.checkouts;
    return PF_Err_NONE;
}

PF_Err checkinParam(PF_ProgPtr ref, PF_ParamDef* def) {
    Host::State* s = activeState();
    if (!s) return PF_Err_BAD_CALLBACK_PARAM;
    int index = -1;  // -1: a record the host did not lend
    auto range = s->loans.equal_range(def);
    if (range.first != range.second) {
        // Equal keys keep their insertion order, so the last is the most recent loan of this
        // record.
        auto latest = std::prev(range.second);
        index = latest->second.index;
        s->loans.erase(latest);
    }
    record(*s, "checkin_param", {index});
    if (ref != s->effectRef() || !def) return PF_Err_BAD_CALLBACK_PARAM;
    // A record that was never lent is counted as well, which leaves the balance uneven.
    ++s->balance.checkins;
    return PF_Err_NONE;
}

// A planned failure comes before the owner's handler, which then is not called; whatever the
// handler returns goes to the plug-in.
PF_Err progress(PF_ProgPtr ref, A_long current, A_long total) {
    Host::State* s = activeState();
    if (!s) return PF_Err_BAD_CALLBACK_PARAM;
    record(*s, "progress", {current, total});
    const int call = ++s->progressCalls;
    if (ref != s->effectRef()) return PF_Err_BAD_CALLBACK_PARAM;
    if (s->faults.progressFailAt == call) return s->faults.progressCode;
    if (s->owner->onProgress) return s->owner->onProgress(current, total);
    return PF_Err_NONE;
}

A_long ansiStrcpy(A_char* dest, const A_char* src) {
    Host::State* s = activeState();
    if (s) record(*s, "strcpy", {}, src ? src : "");
    if (!dest || !src) return 0;
    const size_t length = std::strlen(src);
    // Copies the terminator too, so `dest` needs room for length + 1 characters.
    std::memcpy(dest, src, length + 1);
    return A_long(length);
}

}  // namespace

PF_InteractCallbacks interactCallbacks() { return PF_InteractCallbacks{checkoutParam, checkinParam, addParam, progress}; }

PF_UtilCallbacks utilityCallbacks() { return PF_UtilCallbacks{PF_ANSICallbacks{ansiStrcpy}}; }

}  // namespace vhost

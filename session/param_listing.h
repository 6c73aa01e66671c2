// The listing of `voxtera params`: every registered control with what the host
// received for it, its current value and whether it is hidden.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "composition/control_values.h"

namespace vshot {

struct ListedControl {
    int index = 0;
    vshot::RegisteredControl registered;
    PF_ParamDef value{};             // current value
    std::vector<std::string> group;  // enclosing group names, outermost first
    std::string field;               // settings field name, "" for none
    std::string closes;              // group ends: the name of the group they close
    bool hidden = false;        // the host's hidden flag on this record
    bool insideHidden = false;  // a group around it is hidden, so the host hides it too
};

// `controls`, `values`, `hidden` and `fieldNames` are indexed by host index; index 0
// (the input layer) is not listed. Group paths follow the group starts and ends as
// registered.
std::vector<ListedControl> listControls(const std::vector<vshot::RegisteredControl>& controls,
                                        const std::vector<PF_ParamDef>& values, const std::vector<bool>& hidden,
                                        const std::vector<std::string>& fieldNames);

nlohmann::json controlJson(const ListedControl& control);
nlohmann::json controlsJson(const std::vector<ListedControl>& controls);
// Every column, one row per control.
std::string controlsWideTable(const std::vector<ListedControl>& controls);
// Fits 100 columns: index, field, value, default, valid range and whether the host
// hides it (itself or through its group); group starts as heading rows, group ends
// left out.
std::string controlsTable(const std::vector<ListedControl>& controls);

// The controls whose field, name or group path holds `text`, ignoring case.
std::vector<ListedControl> controlsMatching(const std::vector<ListedControl>& controls, const std::string& text);

}  // namespace vshot

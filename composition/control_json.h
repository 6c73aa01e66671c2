// A control's value written back as a composition file, a look and the studio
// hold it, so each writes it the same: numbers as they are (whole ones without
// a fraction), a popup's choice by name, a checkbox true or false, a colour
// [red, green, blue] in bytes. Layers are named by their composition, not here.
#pragma once

#include <nlohmann/json.hpp>

#include "composition/keyframes.h"
#include "composition/param_catalog.h"

namespace vshot {

nlohmann::ordered_json numberJson(double v);

// `value` in the form the composition reader reads (composition/effect_reader.h).
nlohmann::ordered_json controlValueJson(const ParamInfo& info, const Value& value);

}  // namespace vshot

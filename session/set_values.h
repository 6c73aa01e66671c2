// --set KEY=VALUE: KEY is a control's settings field name, VALUE is read as a
// composition file's value is (composition/control_value_reader.h) and checked against
// the catalog, with no plug-in loaded. Everything is checked before any value
// reaches the host, so a bad --set changes nothing.
#pragma once

#include <string>
#include <vector>

#include "composition/keyframes.h"
#include "composition/param_catalog.h"
#include "hostapi/effect_api.h"

namespace vhost {
class Host;
}

namespace vshot {

struct SetArgument {
    std::string text;  // as typed
    std::string key;   // the field name it resolved to
    std::string value;
    int index = 0;
};

struct SetValue {
    int index = 0;
    PF_ParamType kind = PF_Param_FIX_SLIDER;
    double number = 0;  // slider, in the control's units
    A_long choice = 0;  // popup, 1-based
    bool on = false;    // checkbox
    PF_Pixel color{255, 0, 0, 0};
};

// `fieldNames` is indexed by control index, "" where a control has no field.
// ShotInputError when the text is not KEY=VALUE or KEY is no field (with close matches).
SetArgument parseSetArgument(const std::string& text, const std::vector<std::string>& fieldNames);

// ShotInputError naming the key, the control and what it allows.
SetValue checkSetValue(const SetArgument& arg, const ParamInfo& info);
std::vector<SetValue> checkSetValues(const std::vector<SetArgument>& args, const ParamCatalog& catalog);

void applySetValues(vhost::Host& host, const std::vector<SetValue>& values);

// A checked value in a composition's value form (composition/param_catalog.h), and back.
Value valueOf(const SetValue& value);
SetValue setValueOf(const ParamInfo& info, const Value& value);

// Field names close to `key` (edit distance or containment), best first.
std::vector<std::string> closeFieldNames(const std::string& key, const std::vector<std::string>& fieldNames);

}  // namespace vshot

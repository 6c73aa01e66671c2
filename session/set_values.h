// --set KEY=VALUE: KEY is a control's settings field name, VALUE is read as a
// composition file's value is (composition/control_value_reader.h) and checked against
// the catalog, with no plug-in loaded. Everything is checked before any value
// reaches the host, so a bad --set changes nothing.
#pragma once

#include <string>
#include <vector>

#include "composition/composition_model.h"

namespace vshot {

struct SetArgument {
    std::string text;  // as typed
    std::string key;   // the field name it resolved to
    std::string value;
    int index = 0;
};

// `fieldNames` is indexed by control index, "" where a control has no field.
// ShotInputError when the text is not KEY=VALUE or KEY is no field (with close matches).
SetArgument parseSetArgument(const std::string& text, const std::vector<std::string>& fieldNames);

// The value as a constant track of the effect (its path "--set FIELD"); ShotInputError naming the key, the
// control and what it allows.
EffectParam checkSetValue(const SetArgument& arg, const ParamInfo& info);
std::vector<EffectParam> checkSetValues(const std::vector<SetArgument>& args, const ParamCatalog& catalog);

// A value as the host holds it: a choice's number and the colour's bytes
// whole, a checkbox 0 or 1, a number in the first place alone.
Value heldValue(const ParamInfo& info, const Value& value);

// Field names close to `key` (edit distance or containment), best first.
std::vector<std::string> closeFieldNames(const std::string& key, const std::vector<std::string>& fieldNames);

}  // namespace vshot

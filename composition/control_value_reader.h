// A control's value as a user gives it, read into the one value form and checked
// against the catalog: JSON from a composition file, a look or the studio's
// document, or text typed after --set or into the page. A JSON string reads as
// the same text typed, so every front takes the same forms and refuses the same
// values; only the sentence around a refusal is the front's.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "composition/composition_model.h"
#include "composition/keyframes.h"
#include "composition/param_catalog.h"

namespace vshot {

enum class ValueFault {
    NotANumber,
    OutsideRange,
    NoSuchChoice,
    NotOnOrOff,
    NotAColour,
    ChannelNotANumber,    // of a colour list, at `channel`
    ChannelOutsideRange,  // of a colour list, at `channel`
    NotALayerName,
    NoSuchLayer,
    NotFootage,  // names a camera or light layer
};

struct ValueRefused : std::runtime_error {
    ValueRefused(ValueFault fault, const nlohmann::json& given, int channel = -1);
    ValueFault fault;
    nlohmann::json given;  // the value (or the colour channel) as the user gave it
    int channel;           // of a colour list, or -1
    std::string layerType; // NotFootage: "camera" or "light"
};

// `layers` are those a layer control may name (a composition's; none elsewhere).
// A layer value is the layer's index, -1 for none (null). ValueRefused otherwise.
Value readControlValue(const ParamInfo& info, const nlohmann::json& given, const std::vector<LayerEntry>& layers = {});
Value readControlValue(const ParamInfo& info, const std::string& typed);

// What is wrong and what is allowed, as a file's reader says it after its
// "FILE:LINE:COLUMN: PATH: " (of the channel's element for a channel fault).
std::string inFileWords(const ParamInfo& info, const ValueRefused& refusal, const std::vector<LayerEntry>& layers = {});
// As --set and the page say it after the control's name: "takes a number from 1 to 179; ...".
std::string typedWords(const ParamInfo& info, const ValueRefused& refusal, const std::vector<LayerEntry>& layers = {});

// "a number", "a string", "true", "a list", ... for "expected X, found Y".
std::string jsonKind(const nlohmann::json& value);

}  // namespace vshot

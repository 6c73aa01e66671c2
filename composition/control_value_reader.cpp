/*
 * Reads one control value from JSON into the three-number Value form and words the refusals.
 * readControlValue picks a reader by the control's kind; that reader returns a Value with its
 * unused places zero, or throws ValueRefused with the fault and the offending JSON. Whoever
 * catches it passes it on, with the same ParamInfo and layers, to inFileWords or typedWords, which
 * choose the sentence by kind and then by fault. Nothing is kept between calls.
 */
#include "composition/control_value_reader.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "composition/color_parse.h"
#include "composition/composition_error.h"
#include "composition/control_values.h"
#include "composition/text_match.h"
#include "hostapi/fixed_point.h"

namespace vshot {
namespace {

using Json = nlohmann::json;

// Being noreturn lets checkbox, layer and readControlValue end in a refusal with no return value
// after it.
[[noreturn]] void refuse(ValueFault fault, const Json& given, int channel = -1) {
    throw ValueRefused(fault, given, channel);
}

// The whole text has to be a number: "12" and "1e2" read, "12px" and "12 " do not. Empty text is
// caught first because strtod would consume nothing and pass it as 0, and leading space because
// strtod would skip it.
std::optional<double> numberInText(const std::string& s) {
    if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // strtod also accepts "inf" and "nan" and overflows "1e999" to infinity, so the result has to
    // be finite as well.
    if (*end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Booleans, null, lists and objects give nothing here, which leaves the choice of fault to the
// caller.
std::optional<double> numberGiven(const Json& given) {
    if (given.is_number()) return given.get<double>();
    if (given.is_string()) return numberInText(given.get<std::string>());
    return std::nullopt;
}

// In 16.16, as the plug-in receives it: 179.000001 is 179 there.
bool withinRange(const ParamInfo& p, double v) {
    // Both sides are rounded to whole 16.16 steps: 179.000001 * 65536 is about 11730944.07 and
    // rounds to 11730944, the same step as 179.
    const double fixed = std::round(v * kFixedOne);
    return fixed >= std::round(p.validMin * kFixedOne) && fixed <= std::round(p.validMax * kFixedOne);
}

Value number(const ParamInfo& p, const Json& given) {
    const std::optional<double> v = numberGiven(given);
    if (!v) refuse(ValueFault::NotANumber, given);
    if (!withinRange(p, *v)) refuse(ValueFault::OutsideRange, given);
    // The value goes on as given, neither clamped nor rounded to the 16.16 step it was compared
    // in.
    return {*v, 0, 0};
}

// Names are tried before numbers, so a choice whose name is itself a number wins over the choice
// at that position. 0 can stand for "not found" throughout because choices count from 1.
Value popup(const ParamInfo& p, const Json& given) {
    int choice = 0;
    if (given.is_string()) choice = choiceNamed(p.choices, given.get<std::string>());
    if (!choice)
        if (const std::optional<double> n = numberGiven(given)) choice = choiceNumbered(*n, p.choices.size());
    if (!choice) refuse(ValueFault::NoSuchChoice, given);
    return {double(choice), 0, 0};
}

// Takes JSON true and false, or text in any case. The texts "1" and "0" are accepted, but the JSON
// numbers 1 and 0 are refused.
Value checkbox(const Json& given) {
    if (given.is_boolean()) return {given.get<bool>() ? 1.0 : 0.0, 0, 0};
    if (!given.is_string()) refuse(ValueFault::NotOnOrOff, given);
    const std::string v = lowered(given.get<std::string>());
    if (v == "on" || v == "1" || v == "true") return {1, 0, 0};
    if (v == "off" || v == "0" || v == "false") return {0, 0, 0};
    refuse(ValueFault::NotOnOrOff, given);
}

// Channels of a list may hold fractions: a keyed colour passes between bytes.
Value colour(const Json& given) {
    if (given.is_string()) {
        const std::optional<Rgb> rgb = parseColor(given.get<std::string>());
        if (!rgb) refuse(ValueFault::NotAColour, given);
        return {double(rgb->red), double(rgb->green), double(rgb->blue)};
    }
    if (!given.is_array() || given.size() != 3) refuse(ValueFault::NotAColour, given);
    Value rgb{};
    for (size_t i = 0; i < 3; ++i) {
        // The fault carries the single element and its index, not the whole list, so the message
        // and its place can point at that channel.
        if (!given[i].is_number()) refuse(ValueFault::ChannelNotANumber, given[i], int(i));
        rgb[i] = given[i].get<double>();
        // Written as a negation so that a NaN channel is refused too; testing for below 0 or above
        // 255 would let it through.
        if (!(rgb[i] >= 0 && rgb[i] <= 255)) refuse(ValueFault::ChannelOutsideRange, given[i], int(i));
    }
    return rgb;
}

const char* typeWord(LayerType type) {
    return type == LayerType::Camera ? "camera" : type == LayerType::Light ? "light" : "footage";
}

// Names compare exactly, case included, and the topmost layer with the name decides: if that one
// is a camera, a footage layer of the same name further down is not considered.
Value layer(const Json& given, const std::vector<LayerEntry>& layers) {
    if (given.is_null()) return {-1, 0, 0};
    if (!given.is_string()) refuse(ValueFault::NotALayerName, given);
    const std::string name = given.get<std::string>();
    for (size_t i = 0; i < layers.size(); ++i) {
        if (layers[i].name != name) continue;
        if (layers[i].type == LayerType::Footage) return {double(i), 0, 0};
        // Built here and not through refuse, because the layer's type has to be added before the
        // throw.
        ValueRefused refusal(ValueFault::NotFootage, given);
        refusal.layerType = typeWord(layers[i].type);
        throw refusal;
    }
    refuse(ValueFault::NoSuchLayer, given);
}

// ---- the words ----

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// A string as typed, a number as written; anything else by its kind.
std::string givenText(const Json& given) {
    if (given.is_string()) return given.get<std::string>();
    if (given.is_number()) return numberText(given.get<double>());
    return jsonKind(given);
}

// The limits pass through 16.16 so that formatUnits can trim them: 1.0 and 179.0 give "1 to 179".
std::string rangeText(const ParamInfo& p) {
    return formatUnits(fixedFromDouble(p.validMin)) + " to " + formatUnits(fixedFromDouble(p.validMax));
}

std::string choiceList(const ParamInfo& p) { return joined(p.choices, ", "); }

// Names keep the order of the composition; with no footage layer the text is "none", so the
// sentence around it still reads.
std::string layerList(const std::vector<LayerEntry>& layers) {
    std::string text;
    for (const LayerEntry& l : layers)
        if (l.type == LayerType::Footage) text += (text.empty() ? "" : ", ") + quoted(l.name);
    return text.empty() ? "none" : text;
}

const char* const kOnOrOffTexts = "on/off, 1/0 or true/false";

std::string colourList(const ParamInfo& p) { return p.field + " is a list [red, green, blue] of numbers 0 to 255"; }

// OutsideRange is handled first because both a number and numeric text can cause it. After that, a
// value that is no string has the wrong JSON type, and a string is text that did not parse.
std::string numberInFile(const ParamInfo& p, const ValueRefused& r) {
    if (r.fault == ValueFault::OutsideRange)
        return givenText(r.given) + " is outside the valid range of " + p.field + ": " + rangeText(p);
    if (!r.given.is_string()) return "expected a number, found " + jsonKind(r.given);
    return quoted(givenText(r.given)) + " is not a number; " + p.field + " takes a number from " + rangeText(p);
}

// Text is quoted and a number is shown bare, so a refused "7" and a refused 7 can be told apart;
// other JSON kinds get only the list of choices.
std::string popupInFile(const ParamInfo& p, const ValueRefused& r) {
    const std::string choices =
        choiceList(p) + " (or their numbers 1 to " + std::to_string(p.choices.size()) + ")";
    if (r.given.is_string()) return quoted(givenText(r.given)) + " is not a choice of " + p.field + "; choices: " + choices;
    if (r.given.is_number()) return givenText(r.given) + " is not a choice of " + p.field + "; choices: " + choices;
    return p.field + " takes one of " + choices;
}

std::string checkboxInFile(const ParamInfo& p, const ValueRefused& r) {
    if (!r.given.is_string()) return "expected true or false, found " + jsonKind(r.given);
    return quoted(givenText(r.given)) + " is not on or off; " + p.field + " takes true or false, or as text " +
           kOnOrOffTexts;
}

// With a channel fault, the refusal's value is the one list element, so these two messages speak
// of that element; for NotAColour it is everything the user gave.
std::string colourInFile(const ParamInfo& p, const ValueRefused& r) {
    switch (r.fault) {
        case ValueFault::ChannelNotANumber: return "expected a number, found " + jsonKind(r.given);
        case ValueFault::ChannelOutsideRange:
            return givenText(r.given) + " is outside the allowed range: " + p.field + " channels are 0 to 255";
        default: break;
    }
    const std::string forms = colourList(p) + ", or a colour as text: " + colorForms();
    return r.given.is_string() ? quoted(givenText(r.given)) + " is not a colour; " + forms : forms;
}

// Serves both inFileWords and typedWords. The default case answers NotALayerName, where the value
// was neither null nor a string.
std::string layerWords(const ParamInfo& p, const ValueRefused& r, const std::vector<LayerEntry>& layers) {
    switch (r.fault) {
        case ValueFault::NoSuchLayer:
            return "no layer is named " + quoted(givenText(r.given)) + "; footage layers: " + layerList(layers);
        case ValueFault::NotFootage:
            return quoted(givenText(r.given)) + " is a " + r.layerType + " layer; " + p.field +
                   " names a footage layer (" + layerList(layers) + ")";
        default: return p.field + " names a footage layer (" + layerList(layers) + "), or null for none";
    }
}

}  // namespace

// what() is only a general sentence; the fields stored beside it are what inFileWords and
// typedWords build their messages from.
ValueRefused::ValueRefused(ValueFault fault, const Json& given, int channel)
    // Typed text need not be UTF-8 (`--set objectType=Sph\xff`): shown with replacement marks, never a throw.
    : std::runtime_error("the value " + given.dump(-1, ' ', false, Json::error_handler_t::replace) + " is refused"),
      fault(fault),
      given(given),
      channel(channel) {}

Value readControlValue(const ParamInfo& info, const Json& given, const std::vector<LayerEntry>& layers) {
    switch (info.kind) {
        case ParamKind::Number: return number(info, given);
        case ParamKind::Popup: return popup(info, given);
        case ParamKind::Checkbox: return checkbox(given);
        case ParamKind::Color: return colour(given);
        case ParamKind::Layer: return layer(given, layers);
    }
    // Reached only when the kind matches no case above, since each case returns or throws.
    refuse(ValueFault::NotANumber, given);
}

// The text is wrapped as a JSON string, not parsed as JSON. No layers are passed, so a layer
// control refuses whatever is typed, and null for "none" cannot be given this way.
Value readControlValue(const ParamInfo& info, const std::string& typed) { return readControlValue(info, Json(typed)); }

std::string inFileWords(const ParamInfo& info, const ValueRefused& refusal, const std::vector<LayerEntry>& layers) {
    switch (info.kind) {
        case ParamKind::Number: return numberInFile(info, refusal);
        case ParamKind::Popup: return popupInFile(info, refusal);
        case ParamKind::Checkbox: return checkboxInFile(info, refusal);
        case ParamKind::Color: return colourInFile(info, refusal);
        case ParamKind::Layer: break;
    }
    return layerWords(info, refusal, layers);
}

// Each sentence follows the control's name. For a range of 1 to 179, "200" gives "takes a number
// from 1 to 179; 200 is outside that range", while "abc" is quoted and called not a number.
std::string typedWords(const ParamInfo& info, const ValueRefused& refusal, const std::vector<LayerEntry>& layers) {
    const std::string given = givenText(refusal.given);
    switch (info.kind) {
        case ParamKind::Number:
            return "takes a number from " + rangeText(info) + "; " +
                   (refusal.fault == ValueFault::OutsideRange ? given + " is outside that range"
                                                              : quoted(given) + " is not a number");
        case ParamKind::Popup:
            return "has no choice " + quoted(given) + "; choices: " + choiceList(info) + " (or 1-" +
                   std::to_string(info.choices.size()) + ")";
        case ParamKind::Checkbox: return std::string("is a checkbox: ") + kOnOrOffTexts;
        // The list form that colourInFile offers is left out, since typed text arrives as a string
        // and never as a JSON list.
        case ParamKind::Color: return "takes a colour: " + colorForms();
        case ParamKind::Layer: break;
    }
    return layerWords(info, refusal, layers);
}

// A boolean is named by its value, so a sentence can read "expected a number, found true".
std::string jsonKind(const Json& value) {
    if (value.is_null()) return "null";
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    if (value.is_number()) return "a number";
    if (value.is_string()) return "a string";
    if (value.is_array()) return "a list";
    return "an object";
}

}  // namespace vshot

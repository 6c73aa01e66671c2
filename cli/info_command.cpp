/*
 * Gathers a plug-in's about text and PiPL into one PluginInfo and prints it as JSON or as an
 * aligned table. readPluginInfo does the loading and parsing, and the two formatters work from the
 * struct it returns without touching the plug-in again. runInfo picks the formatter, and
 * addInfoCommand ties it to the command line. A property the PiPL lacks stays an empty optional up
 * to the formatter, which shows it as null or "(absent)".
 */
#include "cli/info_command.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <ostream>

#include "cli/exit_status.h"
#include "cli/subcommand.h"
#include "errors/errors.h"
#include "media/video_files.h"
#include "session/plugin_session.h"

namespace vcli {
namespace {

using nlohmann::json;

// An absent value becomes null instead of a missing key, so a reader of the JSON finds the same
// keys for every plug-in.
template <typename T, typename Fn>
json optionalJson(const std::optional<T>& v, Fn fn) {
    return v ? json(fn(*v)) : json(nullptr);
}

// Eight digits, the prefix and the terminator take 11 bytes, so a 32-bit value always fits the
// buffer.
std::string hex32(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08x", v);
    return buf;
}

// Unpacks the word's bit fields: three numbers from bits 19, 15 and 11, the stage from bit 9 and
// the build from the low nine bits. 0x00088601 gives "0x00088601 (1.1.0 release build 1)". The
// two-bit mask keeps the stage index within the four names.
std::string versionWordText(uint32_t v) {
    static const char* const stages[] = {"develop", "alpha", "beta", "release"};
    return hex32(v) + " (" + std::to_string((v >> 19) & 0x7) + "." + std::to_string((v >> 15) & 0xF) + "." +
           std::to_string((v >> 11) & 0xF) + " " + stages[(v >> 9) & 0x3] + " build " + std::to_string(v & 0x1FF) +
           ")";
}

struct FlagName {
    uint32_t bit;
    const char* name;
};

// Clears each named bit from rest, so bits without a name still show, as one hex remainder. With
// the out-flags 2 names, 9 gives "0x00000009 (SUPPORTS_QUERY_DYNAMIC_FLAGS | 0x00000008)"; 0 gives
// the hex word alone.
std::string flagsText(uint32_t v, std::initializer_list<FlagName> names) {
    std::string list;
    uint32_t rest = v;
    for (const FlagName& f : names)
        if (v & f.bit) {
            list += (list.empty() ? "" : " | ") + std::string(f.name);
            rest &= ~f.bit;
        }
    if (rest) list += (list.empty() ? "" : " | ") + hex32(rest);
    return hex32(v) + (list.empty() ? "" : " (" + list + ")");
}

std::string orAbsent(const std::optional<std::string>& s) { return s ? *s : "(absent)"; }

}  // namespace

PluginInfo readPluginInfo(const std::string& pluginPath) {
    PluginInfo info;
    {
        // The session lives only in this block. The about text and the bytes are kept in info, so
        // the parsing below needs no open session.
        vshot::PluginSession session(pluginPath);
        vshot::checkPluginResult(session.host().about(info.about), "about");
        try {
            info.piplBytes = session.host().piplBytes();
        } catch (const std::exception& e) {
            throw verrors::Failure(std::string("cannot read the PiPL of ") + pluginPath + ": " + e.what());
        }
    }
    // A try of its own, so bytes that were read but do not parse are reported as damage and not as
    // a failure to read.
    try {
        info.pipl = vhost::parsePipl(info.piplBytes);
    } catch (const std::exception& e) {
        throw verrors::Failure(std::string("the PiPL of ") + pluginPath + " is damaged: " + e.what());
    }
    return info;
}

json infoJson(const PluginInfo& info) {
    const vhost::PiplInfo& p = info.pipl;
    auto text = [](const std::string& s) { return s; };
    auto number = [](uint32_t v) { return v; };
    auto dotted = [](const vhost::PiplVersion& v) { return v.text(); };
    // nlohmann::json sorts object keys by default, so the order written here is not the order
    // printed.
    return json{
        {"name", optionalJson(p.name, text)},
        {"category", optionalJson(p.category, text)},
        {"matchName", optionalJson(p.matchName, text)},
        {"entryPoint", optionalJson(p.entryPoint, text)},
        {"piplVersion", optionalJson(p.piplVersion, dotted)},
        {"apiVersion", optionalJson(p.apiVersion, dotted)},
        {"version", optionalJson(p.version, number)},
        {"outFlags", optionalJson(p.outFlags, number)},
        {"outFlags2", optionalJson(p.outFlags2, number)},
        {"about", info.about},
        {"pipl", vhost::hexString(info.piplBytes)},
        {"outputs", vmedia::writableFormats()},
        {"video", vmedia::videoBuilt()},
    };
}

std::string infoText(const PluginInfo& info) {
    const vhost::PiplInfo& p = info.pipl;
    // Pads the label to 14 columns, so "name" is followed by ten spaces.
    auto line = [](const char* label, const std::string& value) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%-14s", label);
        return std::string(buf) + value + "\n";
    };
    std::string out;
    out += line("name", orAbsent(p.name));
    out += line("category", orAbsent(p.category));
    out += line("match name", orAbsent(p.matchName));
    out += line("entry point", orAbsent(p.entryPoint));
    out += line("PiPL version", p.piplVersion ? p.piplVersion->text() : "(absent)");
    out += line("API version", p.apiVersion ? p.apiVersion->text() : "(absent)");
    out += line("version", p.version ? versionWordText(*p.version) : "(absent)");
    out += line("out-flags", p.outFlags ? flagsText(*p.outFlags, {{1u << 1, "WIDE_TIME_INPUT"},
                                                                  {1u << 19, "I_USE_SHUTTER_ANGLE"},
                                                                  {1u << 26, "SEND_UPDATE_PARAMS_UI"}})
                                        : "(absent)");
    out += line("out-flags 2", p.outFlags2 ? flagsText(*p.outFlags2, {{1, "SUPPORTS_QUERY_DYNAMIC_FLAGS"},
                                                                      {2, "I_USE_3D_CAMERA"},
                                                                      {4, "I_USE_3D_LIGHTS"}})
                                           : "(absent)");
    out += line("about", info.about);
    out += line("PiPL", std::to_string(info.piplBytes.size()) + " bytes, " + std::to_string(p.properties.size()) +
                            " properties");
    return out;
}

int runInfo(const std::string& pluginPath, bool json, std::ostream& out) {
    // Reading finishes before the first write, so a plug-in that fails here leaves nothing on out.
    PluginInfo info = readPluginInfo(pluginPath);
    // infoText holds no outputs or video lines, so the text form adds them here, with the label
    // padded by hand to the same 14 columns; infoJson has both already.
    if (json) out << infoJson(info).dump(2) << "\n";
    else out << infoText(info) << "outputs       " << vmedia::writableFormats() << "\n" << vmedia::videoSupportText();
    return kExitOk;
}

Subcommand addInfoCommand(CLI::App& app, CommandContext& context) {
    // Shared ownership, because CLI11 writes through this reference while parsing and the lambda
    // reads it afterwards, both after this function has returned.
    auto json = std::make_shared<bool>(false);
    CLI::App* info = app.add_subcommand(
        "info",
        "Load the plug-in, send global set-up, about and global set-down, read its PiPL and print effect name, "
        "category, match name, entry point, PiPL version, effect API version, version word, global out-flags, "
        "out-flags 2 and the about text.");
    info->add_flag("--json", *json,
                   "Print one JSON object with the keys name, category, matchName, entryPoint, piplVersion, "
                   "apiVersion, version, outFlags, outFlags2, about, pipl. piplVersion and apiVersion are strings "
                   "(\"2.0\", \"12.10\"); version, outFlags and outFlags2 are numbers; pipl is the PiPL's bytes "
                   "as one lowercase hex string; a property the PiPL lacks is null. Also outputs (the file "
                   "extensions this build writes) and video (whether it reads and writes video).");

    info->add_option("--plugin", context.pluginPath, kPluginHelp);
    return {info, [json, &context] { return runInfo(context.pluginPath, *json, std::cout); }};
}

}  // namespace vcli

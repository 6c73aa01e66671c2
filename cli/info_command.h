// `voxtera info`: what a host learns of the plug-in before using it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/pipl_parse.h"

namespace vcli {

struct PluginInfo {
    vhost::PiplInfo pipl;
    std::vector<uint8_t> piplBytes;
    std::string about;
};

// Loads the plug-in, sends global set-up, about and global set-down, reads the PiPL.
PluginInfo readPluginInfo(const std::string& pluginPath);

nlohmann::json infoJson(const PluginInfo& info);
std::string infoText(const PluginInfo& info);

int runInfo(const std::string& pluginPath, bool json, std::ostream& out);

}  // namespace vcli
